/*
 * Saturating and finite-only number conversions for reading particle data.
 */
#include "effects/ParticleNumbers.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "app/Common.h"
#include "resources/StrParse.h"

namespace Kavo {

int SaturateToInt(double v) {
    // The range checks come before the cast because converting an out-of-range double to int is
    // undefined.
    if (std::isnan(v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}

float FiniteOr0(double v) {
    if (!std::isfinite(v)) return 0.0f;
    // A finite double beyond float range becomes infinite here, so the result is checked again.
    const float f = float(v);
    return std::isfinite(f) ? f : 0.0f;
}

int ParseIntSaturated(const std::string& text) { return AtoiSaturated(text.c_str()); }

double ParseDecimal(const std::string& text) {
    double v = 0;
    StringToDouble(text, v);
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace Kavo
