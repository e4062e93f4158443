#pragma once
// Source-side checks shared by the in-memory and the surface drawers.
#include <algorithm>
#include <cstdint>

#include "graphics/Color.h"

namespace Kavo {

// The source rect lies inside a width x height image and is not empty.
inline bool SourceRectInside(const Rect& r, int theWidth, int theHeight) {
    return r.mX >= 0 && r.mY >= 0 && r.mWidth > 0 && r.mHeight > 0 &&
           int64_t(r.mX) + r.mWidth <= theWidth && int64_t(r.mY) + r.mHeight <= theHeight;
}

// Narrows [theFirst, theLast], the pixel indexes of a destination row, to the
// pixels whose 2 x 2 sample stays inside n texels along one axis, for a 16.16
// start z and step; false when no pixel of the row samples inside.
inline bool SampleRange(int64_t z, int64_t step, int64_t n, bool isU, int64_t& theFirst,
                        int64_t& theLast) {
    const int64_t one = 65536;
    if (step >= 1) {
        if ((z >> 16) >= n - 1) return false;
        theFirst = std::max<int64_t>(theFirst, (one - z) / step);
        theLast = std::min<int64_t>(theLast, (n * one - z - 0x17FFF) / step);
    } else if (step <= -1) {
        if (z < 0) return false;
        theFirst = std::max<int64_t>(theFirst, (n * one - z - 0x27FFF) / step);
        theLast = std::min<int64_t>(theLast, isU ? (0x7FFF - z) / step : -(z / step));
    } else if (z < 0 || z >= (n - 1) * one) {
        return false;
    }
    return true;
}

}  // namespace Kavo
