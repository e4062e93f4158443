#pragma once
// Compositing rules of the software renderer on 0xAARRGGBB straight-alpha
// pixels. Every division is an integer division.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Kavo {

class KavoAppBase;

namespace blend {

// The application's 512-entry saturation table (a built-in copy without one).
const uint8_t* ClampTable(const KavoAppBase* theApp);

// Saturating lookup; indexes past the table (and below 0) read its last entry.
inline int Clamp(const uint8_t* theTable, int v) {
    return theTable[std::min(unsigned(v), 511u)];
}

// Over, keeping the destination's transparency right: A = dA + (255 - dA) k / 255,
// w = 255 k / A, channel = (s w + d (256 - w)) >> 8, alpha A. A weight k of 0
// (or below) leaves the pixel unchanged.
inline uint32_t Over(uint32_t d, int sr, int sg, int sb, int k) {
    if (k <= 0) return d;
    int dA = int(d >> 24);
    int A, w;
    if (dA == 255 && k <= 255) {
        A = 255, w = k;  // what the divisions below give for an opaque destination
    } else {
        A = dA + (255 - dA) * k / 255;
        if (A <= 0) return d;
        w = 255 * k / A;
    }
    int r = (sr * w + int((d >> 16) & 0xFF) * (256 - w)) >> 8;
    int g = (sg * w + int((d >> 8) & 0xFF) * (256 - w)) >> 8;
    int b = (sb * w + int(d & 0xFF) * (256 - w)) >> 8;
    return (uint32_t(A & 0xFF) << 24) | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) |
           uint32_t(b & 0xFF);
}

// Over onto an opaque destination with k = the source alpha; alpha 255.
inline uint32_t OverOpaque(uint32_t d, uint32_t s) {
    int k = int(s >> 24);
    auto ch = [&](int shift) {
        int dc = int((d >> shift) & 0xFF), sc = int((s >> shift) & 0xFF);
        return uint32_t((((dc * (256 - k)) >> 8) + ((sc * k) >> 8)) & 0xFF) << shift;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// The colour bytes of d plus the amounts, each saturated; alpha byte 0.
inline uint32_t AddRGB(uint32_t d, int ar, int ag, int ab, const uint8_t* theTable) {
    return (uint32_t(Clamp(theTable, int((d >> 16) & 0xFF) + ar)) << 16) |
           (uint32_t(Clamp(theTable, int((d >> 8) & 0xFF) + ag)) << 8) |
           uint32_t(Clamp(theTable, int(d & 0xFF) + ab));
}

// Reads the pixels of a source image in whichever form it holds them.
struct BitsSource {
    const uint32_t* mBits;
    uint32_t operator[](size_t i) const { return mBits[i]; }
};
struct PaletteSource {
    const uint32_t* mTable;
    const uint8_t* mIndices;
    uint32_t operator[](size_t i) const { return mTable[mIndices[i]]; }
};

}  // namespace blend
}  // namespace Kavo
