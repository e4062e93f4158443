#pragma once
// Number conversions shared by the particle code: particle files are outside
// input, so every float-to-int conversion saturates and non-finite values read
// as 0 instead of being undefined.
#include <string>

namespace Kavo {

// Truncates toward zero; NaN gives 0, out-of-range values the nearest int limit.
int SaturateToInt(double v);
// A finite float, or 0.
float FiniteOr0(double v);
// atoi with the result clamped to the int range instead of overflowing.
int ParseIntSaturated(const std::string& text);
// A decimal number the way the data files write them; 0 when it does not read.
double ParseDecimal(const std::string& text);

}  // namespace Kavo
