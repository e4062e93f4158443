// The vector form of the bilinear filter gives the bits of the plain form.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "graphics/rasteriser/FillTriangle.h"

using namespace Kavo::raster;

#if defined(__SSE2__)
TEST(BilinearForms, VectorFilterMatchesPlainFilter) {
    rtest::Rng rng(3);
    const uint32_t fractions[] = {1, 3, 0x7FFF, 0x8001, 0xFFFD, 0xFFFF};
    for (int n = 0; n < 200000; ++n) {
        BilinearTaps k;
        uint32_t* taps[4] = {&k.t00, &k.t01, &k.t10, &k.t11};
        for (uint32_t* t : taps) *t = uint32_t(rng.Channel()) << 24 | (rng.U32() & 0xFFFFFF);
        k.fu = rng.Chance(20) ? fractions[rng.Int(0, 5)] : (rng.U32() & 0xFFFE) + 1;
        k.fv = rng.Chance(20) ? fractions[rng.Int(0, 5)] : (rng.U32() & 0xFFFE) + 1;
        const __m128i v = _mm_set_epi32(int(k.t11), int(k.t10), int(k.t01), int(k.t00));
        ASSERT_EQ(FilterSse2(v, k.fu, k.fv), FilterScalar(k)) << n;
    }
}
#endif
