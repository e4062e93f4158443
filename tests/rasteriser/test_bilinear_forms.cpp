// The fast forms of the pixel arithmetic give the bits of the plain forms.
#include <gtest/gtest.h>

#include <utility>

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
        // As sample A and as sample B of a pair, beside another sample.
        BilinearTaps other = k;
        std::swap(other.t00, other.t11);
        other.fu = 0x10000 - k.fv;
        const __m128i o = _mm_set_epi32(int(other.t11), int(other.t10), int(other.t01), int(other.t00));
        uint32_t a = 0, b = 0;
        FilterSse2Pair(v, o, k.fu, k.fv, other.fu, other.fv, a, b);
        ASSERT_EQ(a, FilterScalar(k)) << n;
        ASSERT_EQ(b, FilterScalar(other)) << n;
        FilterSse2Pair(o, v, other.fu, other.fv, k.fu, k.fv, a, b);
        ASSERT_EQ(a, FilterScalar(other)) << n;
        ASSERT_EQ(b, FilterScalar(k)) << n;
    }
}
#endif

TEST(DivisionForms, ReciprocalDivisionIsExact) {
    for (uint32_t g = 1; g <= 256; ++g) {
        for (uint32_t x = 0; x < (1u << 16); ++x) ASSERT_EQ(DivideSmall(x, g), x / g) << x << " / " << g;
        // Around multiples of g up to the end of the fast range, and past it.
        for (uint32_t k = (1u << 16) / g; k <= ((1u << 25) + 1000) / g; k += 97) {
            for (uint32_t x : {k * g - 1, k * g, k * g + 1, k * g + g - 1})
                ASSERT_EQ(DivideSmall(x, g), x / g) << x << " / " << g;
        }
    }
    EXPECT_EQ(DivideSmall(0xFFFFFFFFu, 7), 0xFFFFFFFFu / 7);
}
