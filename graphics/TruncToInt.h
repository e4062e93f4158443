#pragma once
// Double to int by truncation toward zero, saturating at the int range (NaN
// gives 0): translations, scales and descriptor values can take a coordinate
// past it.
#include <cstdint>

namespace Kavo {

inline int TruncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int(v);
}

}  // namespace Kavo
