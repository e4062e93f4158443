#pragma once
// The one skeleton every filler is generated from: vertex order, edge walk,
// the top-left fill rule, set-up and stepping of the attributes, texel fetch,
// and the per-pixel operation chosen at compile time from the variant bits and
// the destination format. Only the filler sources include this.
//
// Fixed point: positions and texel coordinates are 16.16, colour channels
// 8.16. Pixel arithmetic is on unsigned 32-bit values, wrapping, and truncates
// at every step.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/rasteriser/Rasteriser.h"

namespace Kavo::raster {

// 2^48 / d, truncating toward zero; d is a non-zero 16.16 distance.
inline int64_t Reciprocal(int64_t d) { return (int64_t(1) << 48) / d; }

// Bits 32..63 of a × r, where r is a reciprocal: a / d in 16.16. The product
// is formed modulo 2^64, so it is defined for every input.
inline int32_t HighProduct(int64_t a, int64_t r) {
    return int32_t(uint32_t((uint64_t(a) * uint64_t(r)) >> 32));
}

// (a × b) >> 16 on 64 bits, arithmetic shift, low 32 bits kept.
inline int32_t ScaledProduct(int32_t a, int32_t b) {
    return int32_t(uint32_t(uint64_t((int64_t(a) * int64_t(b)) >> 16)));
}

// Ceiling of a 16.16 value as a whole number.
inline int64_t Ceil16(int64_t v) { return (v + 0xFFFF) >> 16; }

inline uint32_t Wrap(int64_t v) { return uint32_t(uint64_t(v)); }

// ---------------------------------------------------------------------------
// Texel fetch

// Nearest texel: index = width × (v >> 16) + (u >> 16) modulo 2^32, read only
// when below texelCount, else 0.
inline uint32_t FetchNearest(const RasterTexture& t, uint32_t u, uint32_t v) {
    uint32_t index = uint32_t(t.width) * (v >> 16) + (u >> 16);
    return index < t.texelCount ? t.texels[index] : 0u;
}

// Bilinear sample at the (already half-texel-shifted) point u, v. The
// integer part of a coordinate is its floor, also at or below zero, so a
// sample left of or above the first texel centre blends with the column or
// row before it (whatever the index formula finds there). The four taps are
// weighted by the bilinear fraction and the tap's alpha; the result carries
// the colour premultiplied by its alpha and the summed weight as alpha.
struct BilinearTaps {
    uint32_t t00, t01, t10, t11;  // top left, top right, bottom left, bottom right
    uint32_t fu, fv;              // fractions 1..0xFFFF, lowest bit set
};

inline BilinearTaps GatherTaps(const RasterTexture& t, uint32_t u, uint32_t v) {
    BilinearTaps k;
    const uint32_t width = uint32_t(t.width);
    const uint32_t index = width * uint32_t(int32_t(v) >> 16) + uint32_t(int32_t(u) >> 16);
    k.fu = (u & 0xFFFE) + 1;
    k.fv = (v & 0xFFFE) + 1;
    const uint32_t last = index + width + 1;
    if (last < t.texelCount && index <= last) {
        // The whole 2 × 2 block is inside (no tap wraps around 2^32).
        const uint32_t* p = t.texels + index;
        k.t00 = p[0];
        k.t01 = p[1];
        k.t10 = p[width];
        k.t11 = p[width + 1];
    } else {
        auto tap = [&t](uint32_t i) { return i < t.texelCount ? t.texels[i] : 0u; };
        k.t00 = tap(index);
        k.t01 = tap(index + 1);
        k.t10 = tap(index + width);
        k.t11 = tap(last);
    }
    return k;
}

// Plain integer form of the filter.
inline uint32_t FilterScalar(const BilinearTaps& k) {
    const uint32_t gu = 0x10000 - k.fu, gv = 0x10000 - k.fv;
    const uint32_t w00 = (((gu * gv) >> 16) * (k.t00 >> 24)) >> 16;
    const uint32_t w01 = (((gv * k.fu) >> 16) * (k.t01 >> 24)) >> 16;
    const uint32_t w10 = (((gu * k.fv) >> 16) * (k.t10 >> 24)) >> 16;
    const uint32_t w11 = (((k.fu * k.fv) >> 16) * (k.t11 >> 24)) >> 16;
    // Every weight is at most 253 and their sum at most 255, so red and blue
    // share one product per tap without spilling into each other.
    const uint32_t rb = (k.t00 & 0xFF00FF) * w00 + (k.t01 & 0xFF00FF) * w01 +
                        (k.t10 & 0xFF00FF) * w10 + (k.t11 & 0xFF00FF) * w11;
    const uint32_t g = (k.t00 & 0xFF00) * w00 + (k.t01 & 0xFF00) * w01 +
                       (k.t10 & 0xFF00) * w10 + (k.t11 & 0xFF00) * w11;
    const uint32_t a = (w00 + w01 + w10 + w11) & 0xFF;
    return (a << 24) | ((rb >> 8) & 0xFF00FF) | ((g >> 8) & 0xFF00);
}

#if defined(__SSE2__)
// The same filter on 16-bit lanes, taps t00 t01 t10 t11 in the four 32-bit
// lanes: every product of the scalar form is (a × b) >> 16 of two 16-bit
// numbers or fits in 16 bits, so the lanes give the same bits.
inline uint32_t FilterSse2(__m128i taps, uint32_t fu, uint32_t fv) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i f = _mm_cvtsi32_si128(int(fu | fv << 16));       // fu fv
    const __m128i g = _mm_sub_epi16(zero, f);                       // 0x10000 − fu, − fv
    const __m128i l = _mm_unpacklo_epi32(f, g);                     // fu fv gu gv
    const __m128i x = _mm_shufflelo_epi16(l, _MM_SHUFFLE(0, 2, 3, 2));  // gu gv gu fu
    const __m128i y = _mm_shufflelo_epi16(l, _MM_SHUFFLE(1, 1, 0, 3));  // gv fu fv fv
    const __m128i alpha = _mm_packs_epi32(_mm_srli_epi32(taps, 24), zero);
    const __m128i w = _mm_mulhi_epu16(_mm_mulhi_epu16(x, y), alpha);  // w00 w01 w10 w11
    const __m128i ww = _mm_unpacklo_epi16(w, w);
    const __m128i wLo = _mm_unpacklo_epi32(ww, ww);  // w00 ×4, w01 ×4
    const __m128i wHi = _mm_unpackhi_epi32(ww, ww);  // w10 ×4, w11 ×4
    // Channels b g r in the low three lanes of each texel; the alpha lane
    // holds 256, so its sum comes out as the summed weight after >> 8.
    const __m128i one = _mm_set_epi16(0x100, 0, 0, 0, 0x100, 0, 0, 0);
    const __m128i colour = _mm_and_si128(taps, _mm_set1_epi32(0x00FFFFFF));
    const __m128i lo = _mm_or_si128(_mm_unpacklo_epi8(colour, zero), one);
    const __m128i hi = _mm_or_si128(_mm_unpackhi_epi8(colour, zero), one);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(lo, wLo), _mm_mullo_epi16(hi, wHi));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_srli_epi16(sum, 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}

// Two samples at once: taps of sample A and of sample B, their fractions;
// A comes out in the lowest 32-bit lane, B in the next.
inline __m128i FilterSse2Pair(__m128i tapsA, __m128i tapsB, uint32_t fuA, uint32_t fvA, uint32_t fuB,
                              uint32_t fvB) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i f = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(fuA | fvA << 16)),
                                         _mm_cvtsi32_si128(int(fuB | fvB << 16)));
    const __m128i l = _mm_unpacklo_epi32(f, _mm_sub_epi16(zero, f));  // fu fv gu gv, A then B
    const __m128i x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(l, _MM_SHUFFLE(0, 2, 3, 2)), _MM_SHUFFLE(0, 2, 3, 2));
    const __m128i y = _mm_shufflehi_epi16(_mm_shufflelo_epi16(l, _MM_SHUFFLE(1, 1, 0, 3)), _MM_SHUFFLE(1, 1, 0, 3));
    const __m128i alpha = _mm_packs_epi32(_mm_srli_epi32(tapsA, 24), _mm_srli_epi32(tapsB, 24));
    const __m128i w = _mm_mulhi_epu16(_mm_mulhi_epu16(x, y), alpha);  // A's four, B's four
    const __m128i one = _mm_set_epi16(0x100, 0, 0, 0, 0x100, 0, 0, 0);
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    // Lanes 0..3: top-left + bottom-left products, lanes 4..7: the right taps.
    auto products = [&](__m128i taps, __m128i ww) {
        const __m128i colour = _mm_and_si128(taps, mask);
        const __m128i lo = _mm_or_si128(_mm_unpacklo_epi8(colour, zero), one);
        const __m128i hi = _mm_or_si128(_mm_unpackhi_epi8(colour, zero), one);
        return _mm_add_epi16(_mm_mullo_epi16(lo, _mm_unpacklo_epi32(ww, ww)),
                             _mm_mullo_epi16(hi, _mm_unpackhi_epi32(ww, ww)));
    };
    const __m128i sA = products(tapsA, _mm_unpacklo_epi16(w, w));
    const __m128i sB = products(tapsB, _mm_unpackhi_epi16(w, w));
    __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(sA, sB), _mm_unpackhi_epi64(sA, sB));
    return _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero);
}

inline void FilterSse2Pair(__m128i tapsA, __m128i tapsB, uint32_t fuA, uint32_t fvA, uint32_t fuB,
                           uint32_t fvB, uint32_t& outA, uint32_t& outB) {
    const __m128i sum = FilterSse2Pair(tapsA, tapsB, fuA, fvA, fuB, fvB);
    outA = uint32_t(_mm_cvtsi128_si32(sum));
    outB = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(sum, 4)));
}

// The 2 × 2 taps at u, v (both already half-texel shifted).
inline __m128i GatherSse2(const RasterTexture& t, uint32_t u, uint32_t v) {
    const uint32_t width = uint32_t(t.width);
    const uint32_t index = width * uint32_t(int32_t(v) >> 16) + uint32_t(int32_t(u) >> 16);
    const uint32_t last = index + width + 1;
    if (last < t.texelCount && index <= last) {
        const uint32_t* p = t.texels + index;
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + width)));
    }
    const BilinearTaps k = GatherTaps(t, u, v);
    return _mm_set_epi32(int(k.t11), int(k.t10), int(k.t01), int(k.t00));
}

inline void FetchBilinearPair(const RasterTexture& t, uint32_t uA, uint32_t vA, uint32_t uB,
                              uint32_t vB, uint32_t& outA, uint32_t& outB) {
    FilterSse2Pair(GatherSse2(t, uA, vA), GatherSse2(t, uB, vB), (uA & 0xFFFE) + 1,
                   (vA & 0xFFFE) + 1, (uB & 0xFFFE) + 1, (vB & 0xFFFE) + 1, outA, outB);
}

inline uint32_t FetchBilinear(const RasterTexture& t, uint32_t u, uint32_t v) {
    return FilterSse2(GatherSse2(t, u, v), (u & 0xFFFE) + 1, (v & 0xFFFE) + 1);
}
#else
inline uint32_t FetchBilinear(const RasterTexture& t, uint32_t u, uint32_t v) {
    return FilterScalar(GatherTaps(t, u, v));
}
#endif

// ---------------------------------------------------------------------------
// Colours inside a pixel operation: three channels as plain numbers. They are
// 0..255 except where interpolated vertex colours run out of range; each
// channel is cut to its own field only when it is placed in a pixel.
struct Rgb {
    uint32_t r, g, b;
};

inline Rgb Channels(uint32_t argb) { return {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF}; }

// Per-channel product (x × y) >> 8.
inline Rgb Mul(const Rgb& x, const Rgb& y) {
    return {(x.r * y.r) >> 8, (x.g * y.g) >> 8, (x.b * y.b) >> 8};
}
inline Rgb Mul(const Rgb& x, uint32_t s) { return {(x.r * s) >> 8, (x.g * s) >> 8, (x.b * s) >> 8}; }

// ---------------------------------------------------------------------------
// Destination formats. Each places an opaque colour, blends a colour weighted
// by w ("S"), adds a colour that already carries its weight over w ("P"), and
// draws the untextured vertex-colour pixel.

// Bits 16..23 of the interpolated channels.
inline Rgb GouraudColour(uint32_t r, uint32_t g, uint32_t b) {
    return {(r >> 16) & 0xFF, (g >> 16) & 0xFF, (b >> 16) & 0xFF};
}

// floor(x / g) for g in 1..256 as a multiply by ceil(2^33 / g): exact for
// every x below 2^25, since x × (m × g − 2^33) < 2^25 × 256 = 2^33. Larger x
// (only from out-of-range colours) divide.
struct Reciprocals {
    uint64_t m[257];
    constexpr Reciprocals() : m() {
        for (uint64_t g = 1; g <= 256; ++g) m[g] = ((uint64_t(1) << 33) + g - 1) / g;
    }
};
inline constexpr Reciprocals kReciprocals{};

inline uint32_t DivideSmall(uint32_t x, uint32_t g) {
    return x < (1u << 25) ? uint32_t((uint64_t(x) * kReciprocals.m[g]) >> 33) : x / g;
}

struct Format8888 {
    using Pixel = uint32_t;
    static constexpr int kShift = 2;

    static uint32_t Pack(const Rgb& c) {
        return 0xFF000000u | ((c.r & 0xFF) << 16) | ((c.g & 0xFF) << 8) | (c.b & 0xFF);
    }
    static void Opaque(Pixel& d, const Rgb& c) { d = Pack(c); }

    // Over on non-premultiplied colours: the destination counts by its own
    // alpha, the written alpha is the union of both coverages. q is the
    // weighted source per channel. A pixel whose divisor comes to 0 (weight 0
    // over alpha 0) is left as it is, the limit of the formula.
    static void Composite(Pixel& d, uint32_t w, uint32_t qr, uint32_t qg, uint32_t qb) {
        const uint32_t dst = d;
        const uint32_t da = dst >> 24;
        const uint32_t f = 256 - w;
        const uint32_t g = 256 - (((256 - da) * f) >> 8);
        if (g == 0) return;
        const uint32_t pr = (((dst >> 16) & 0xFF) * da) >> 8;
        const uint32_t pg = (((dst >> 8) & 0xFF) * da) >> 8;
        const uint32_t pb = ((dst & 0xFF) * da) >> 8;
        // g is 1..256 here (w is below 256 on every path that composites).
        const uint32_t r = DivideSmall(pr * f + 256 * qr, g) & 0xFF;
        const uint32_t gr = DivideSmall(pg * f + 256 * qg, g) & 0xFF;
        const uint32_t b = DivideSmall(pb * f + 256 * qb, g) & 0xFF;
        d = ((g - 1) << 24) | (r << 16) | (gr << 8) | b;
    }
    static void BlendS(Pixel& d, const Rgb& s, uint32_t w) {
        Composite(d, w, (s.r * w) >> 8, (s.g * w) >> 8, (s.b * w) >> 8);
    }
    static void BlendP(Pixel& d, const Rgb& p, uint32_t w) { Composite(d, w, p.r, p.g, p.b); }

    // Forms on a packed ARGB word whose channels are within 0..255.
    static void OpaqueWord(Pixel& d, uint32_t argb) { d = argb | 0xFF000000u; }
    static void BlendSWord(Pixel& d, uint32_t argb, uint32_t w) { BlendS(d, Channels(argb), w); }
    static void BlendPWord(Pixel& d, uint32_t argb, uint32_t w) { BlendP(d, Channels(argb), w); }

    // The untextured vertex-colour blend of raw 8.16 channels: each channel
    // keeps a different number of fraction bits into its weighted source.
    static void GouraudBlend(Pixel& d, uint32_t w, uint32_t r, uint32_t g, uint32_t b) {
        Composite(d, w, (r * w) >> 24, ((g >> 8) * w) >> 16, ((b >> 16) * w) >> 8);
    }
};

struct Format888 {
    using Pixel = uint32_t;
    static constexpr int kShift = 2;

    static void Opaque(Pixel& d, const Rgb& c) { d = Format8888::Pack(c); }
    // The destination counts as opaque and is weighted by 255 − w.
    static uint32_t Keep(uint32_t channel, uint32_t w) { return (channel * (255 - w)) >> 8; }
    static void Mix(Pixel& d, uint32_t r, uint32_t g, uint32_t b, uint32_t w) {
        const uint32_t dst = d;
        r += Keep((dst >> 16) & 0xFF, w);
        g += Keep((dst >> 8) & 0xFF, w);
        b += Keep(dst & 0xFF, w);
        d = 0xFF000000u | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
    }
    static void BlendS(Pixel& d, const Rgb& s, uint32_t w) {
        Mix(d, (s.r * w) >> 8, (s.g * w) >> 8, (s.b * w) >> 8, w);
    }
    static void BlendP(Pixel& d, const Rgb& p, uint32_t w) { Mix(d, p.r, p.g, p.b, w); }

    // Forms on a packed ARGB word whose channels are within 0..255: red and
    // blue share one product, green has its own; no sum leaves its byte.
    static uint32_t Scale(uint32_t rgb, uint32_t k) {
        return (((rgb & 0xFF00FF) * k >> 8) & 0xFF00FF) | (((rgb & 0xFF00) * k >> 8) & 0xFF00);
    }
    static void OpaqueWord(Pixel& d, uint32_t argb) { d = argb | 0xFF000000u; }
    static void BlendSWord(Pixel& d, uint32_t argb, uint32_t w) {
        d = 0xFF000000u | (Scale(argb, w) + Scale(d, 255 - w));
    }
    static void BlendPWord(Pixel& d, uint32_t argb, uint32_t w) {
        d = 0xFF000000u | ((argb & 0xFFFFFF) + Scale(d, 255 - w));
    }

    static void GouraudBlend(Pixel& d, uint32_t w, uint32_t r, uint32_t g, uint32_t b) {
        // Bits 16..23 of each channel, packed: always within 0..255.
        BlendSWord(d, (r & 0xFF0000) | ((g >> 8) & 0xFF00) | ((b >> 16) & 0xFF), w);
    }
};

// 16-bit formats: fields of RBits, GBits, BBits from the top down, scaled
// where they lie; a written pixel never has bits above the fields set.
template <int GBits>
struct Format16 {
    using Pixel = uint16_t;
    static constexpr int kShift = 1;
    static constexpr uint32_t kGMask = (1u << GBits) - 1;
    static constexpr int kRPos = 5 + GBits;

    static uint32_t Fields(uint32_t r5, uint32_t g, uint32_t b5) {
        return ((r5 & 31) << kRPos) | ((g & kGMask) << 5) | (b5 & 31);
    }
    // The top bits of each 8-bit channel, no rounding.
    static uint32_t Pack(const Rgb& c) { return Fields(c.r >> 3, c.g >> (8 - GBits), c.b >> 3); }
    static void Opaque(Pixel& d, const Rgb& c) { d = Pixel(Pack(c)); }

    // Destination part: each field × ((255 − w) >> 3) >> 5, then the source
    // part is added field by field.
    static void Mix(Pixel& d, uint32_t w, uint32_t sr, uint32_t sg, uint32_t sb) {
        const uint32_t dst = d;
        const uint32_t f = (255 - w) >> 3;
        const uint32_t r = ((((dst >> kRPos) & 31) * f) >> 5) + sr;
        const uint32_t g = ((((dst >> 5) & kGMask) * f) >> 5) + sg;
        const uint32_t b = (((dst & 31) * f) >> 5) + sb;
        d = Pixel(Fields(r, g, b));
    }
    static void BlendS(Pixel& d, const Rgb& s, uint32_t w) {
        Mix(d, w, (s.r * w) >> 11, (s.g * w) >> (16 - GBits), (s.b * w) >> 11);
    }
    static void BlendP(Pixel& d, const Rgb& p, uint32_t w) {
        Mix(d, w, p.r >> 3, p.g >> (8 - GBits), p.b >> 3);
    }

    static void OpaqueWord(Pixel& d, uint32_t argb) { Opaque(d, Channels(argb)); }
    static void BlendSWord(Pixel& d, uint32_t argb, uint32_t w) { BlendS(d, Channels(argb), w); }
    static void BlendPWord(Pixel& d, uint32_t argb, uint32_t w) { BlendP(d, Channels(argb), w); }

    static void GouraudBlend(Pixel& d, uint32_t w, uint32_t r, uint32_t g, uint32_t b) {
        BlendS(d, GouraudColour(r, g, b), w);
    }
};
using Format565 = Format16<6>;
using Format555 = Format16<5>;

// The untextured vertex-colour pixel, on the raw 8.16 alpha: at most 8.0
// leaves the pixel, above 240.0 writes bits 16..23 of the channels opaque,
// anything between blends with weight a >> 16.
template <class Fmt>
inline void ShadeGouraud(typename Fmt::Pixel& d, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    if (a > 0xF00000)
        Fmt::Opaque(d, GouraudColour(r, g, b));
    else if (a > 0x80000)
        Fmt::GouraudBlend(d, a >> 16, r, g, b);
}

// ---------------------------------------------------------------------------
// The per-pixel operation of one variant.

struct PixelContext {
    RasterTexture texture;
    uint32_t ca, cr, cg, cb;  // the draw colour
};

// Interpolated attributes at one pixel, as unsigned values.
struct Attributes {
    uint32_t u, v, a, r, g, b;
};

template <class Fmt, unsigned Features>
struct PixelOp {
    using Format = Fmt;
    static constexpr bool kTextured = Features & RASTER_TEXTURED;
    static constexpr bool kBlend = Features & RASTER_BLEND;
    static constexpr bool kGouraud = Features & RASTER_GOURAUD;
    static constexpr bool kModulate = Features & RASTER_MODULATE;
    static constexpr bool kBilinear = Features & RASTER_BILINEAR;

    static inline __attribute__((always_inline)) void Run(typename Fmt::Pixel& d,
                                                          const Attributes& at,
                                                          const PixelContext& cx) {
        if constexpr (!kTextured) {
            ShadeGouraud<Fmt>(d, at.a, at.r, at.g, at.b);
        } else {
            Shade(d, kBilinear ? FetchBilinear(cx.texture, at.u, at.v)
                               : FetchNearest(cx.texture, at.u, at.v),
                  at, cx);
        }
    }

    // A textured pixel whose texel or sample x has been fetched.
    static inline __attribute__((always_inline)) void Shade(typename Fmt::Pixel& d, uint32_t x,
                                                            const Attributes& at,
                                                            const PixelContext& cx) {
        const uint32_t xa = x >> 24;
        if constexpr (kBlend) {
            if (xa <= 8) return;
        }
        constexpr bool kHasAlpha = kGouraud || kModulate;
        if constexpr (!kHasAlpha) {
            // The colour is the texel's or the sample's own, every channel
            // within 0..255: the formats work on the packed word.
            if (!kBlend || xa >= 240)
                Fmt::OpaqueWord(d, x);
            else if constexpr (kBilinear)
                Fmt::BlendPWord(d, x, xa);
            else
                Fmt::BlendSWord(d, x, xa);
            return;
        }
        Rgb m = Channels(x);
        // The alpha that does not come from the texture, if any.
        uint32_t alpha = 255;
        if constexpr (kGouraud && kModulate) {
            m = Mul(m, Rgb{(cx.cr * at.r) >> 24, (cx.cg * at.g) >> 24, (cx.cb * at.b) >> 24});
            alpha = (cx.ca * at.a) >> 24;
        } else if constexpr (kGouraud) {
            m = Mul(m, Rgb{at.r >> 16, at.g >> 16, at.b >> 16});
            alpha = at.a >> 16;
        } else if constexpr (kModulate) {
            m = Mul(m, Rgb{cx.cr, cx.cg, cx.cb});
            alpha = cx.ca;
        }
        uint32_t w;
        if constexpr (kBlend)
            w = kHasAlpha ? (alpha * xa) >> 8 : xa;
        else
            w = (alpha * 255) >> 8;
        if constexpr (kBilinear) {
            // The sample already carries the texel alpha; the other alpha
            // is applied here, and the result is added unweighted.
            if constexpr (kHasAlpha) m = Mul(m, alpha);
            if (w >= 240)
                Fmt::Opaque(d, m);
            else
                Fmt::BlendP(d, m, w);
        } else {
            if (w >= 240)
                Fmt::Opaque(d, m);
            else
                Fmt::BlendS(d, m, w);
        }
    }
};

// ---------------------------------------------------------------------------
// Whole-span forms of the commonest 32-bit cases. Each gives the same bits as
// the pixel operation, four pixels at a time, and returns how many pixels it
// drew (the attributes advanced past them); the caller draws the rest.

// The range of v + i × s (modulo 2^32) over i = 0..n−1 when no value wraps
// around 2^32: then every value lies between the first and the last.
inline bool LinearRange(uint32_t v, uint32_t s, int n, uint32_t& lo, uint32_t& hi) {
    const int64_t last = int64_t(v) + int64_t(n - 1) * int32_t(s);
    if (last < 0 || last > int64_t(0xFFFFFFFF)) return false;
    lo = v < uint32_t(last) ? v : uint32_t(last);
    hi = v < uint32_t(last) ? uint32_t(last) : v;
    return true;
}

#if defined(__SSE2__)
// Four lanes v, v + s, v + 2s, v + 3s, wrapping like the scalar steps.
inline __m128i Lanes(uint32_t v, uint32_t s) {
    return _mm_set_epi32(int(v + 3 * s), int(v + 2 * s), int(v + s), int(v));
}

// Per channel of four 888 pixels: (x × w) >> 8 + (d × (255 − w)) >> 8, w
// 0..255 in each 32-bit lane; the sums stay below 255, so no channel carries
// into the next, as in the packed-word form. The top byte comes out 0xFF.
inline __m128i Mix888x4(__m128i x, __m128i d, __m128i w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wv = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    const __m128i wLo = _mm_unpacklo_epi32(wv, wv), wHi = _mm_unpackhi_epi32(wv, wv);
    const __m128i k = _mm_set1_epi16(255);
    auto half = [&](__m128i xs, __m128i ds, __m128i ws) {
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(xs, ws), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(ds, _mm_sub_epi16(k, ws)), 8));
    };
    const __m128i lo = half(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(d, zero), wLo);
    const __m128i hi = half(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(d, zero), wHi);
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int(0xFF000000u)));
}

// Per channel of four 888 pixels: x + (d × (255 − w)) >> 8, where x already
// carries its weight w (a bilinear sample); the sums stay below 255 as well.
inline __m128i MixWeighted888x4(__m128i x, __m128i d, __m128i w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wv = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    const __m128i k = _mm_set1_epi16(255);
    auto half = [&](__m128i xs, __m128i ds, __m128i ws) {
        return _mm_add_epi16(xs, _mm_srli_epi16(_mm_mullo_epi16(ds, _mm_sub_epi16(k, ws)), 8));
    };
    const __m128i lo = half(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(wv, wv));
    const __m128i hi = half(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(wv, wv));
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int(0xFF000000u)));
}

inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Untextured vertex colours (slots alpha, red, green, blue) over a span
// whose alpha is opaque throughout, or, on 888, blends throughout.
template <class Fmt>
inline int GouraudSpanSse2(uint32_t* dst, int n, uint32_t (&at)[4], const uint32_t (&step)[4]) {
    uint32_t lo, hi;
    if (n < 4 || !LinearRange(at[0], step[0], n, lo, hi)) return 0;
    const bool opaque = lo > 0xF00000;
    if (!opaque && !(std::is_same_v<Fmt, Format888> && lo > 0x80000 && hi <= 0xF00000)) return 0;
    __m128i a = Lanes(at[0], step[0]), r = Lanes(at[1], step[1]), g = Lanes(at[2], step[2]),
            b = Lanes(at[3], step[3]);
    const __m128i a4 = _mm_set1_epi32(int(step[0] * 4)), r4 = _mm_set1_epi32(int(step[1] * 4)),
                  g4 = _mm_set1_epi32(int(step[2] * 4)), b4 = _mm_set1_epi32(int(step[3] * 4));
    const __m128i maskR = _mm_set1_epi32(0xFF0000), maskG = _mm_set1_epi32(0xFF00),
                  maskB = _mm_set1_epi32(0xFF), top = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i colour =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(r, maskR), _mm_and_si128(_mm_srli_epi32(g, 8), maskG)),
                         _mm_and_si128(_mm_srli_epi32(b, 16), maskB));
        __m128i* p = reinterpret_cast<__m128i*>(dst + i);
        if (opaque)
            _mm_storeu_si128(p, _mm_or_si128(colour, top));
        else
            _mm_storeu_si128(p, Mix888x4(colour, _mm_loadu_si128(p), _mm_srli_epi32(a, 16)));
        a = _mm_add_epi32(a, a4);
        r = _mm_add_epi32(r, r4);
        g = _mm_add_epi32(g, g4);
        b = _mm_add_epi32(b, b4);
    }
    for (int k = 0; k < 4; ++k) at[k] += step[k] * uint32_t(i);
    return i;
}

// The pixel operation of a plain textured pixel (texel or sample colour and
// alpha only) on four 888 pixels: alpha up to 8 leaves the pixel, from 240
// on the colour is written opaque, between it blends; without blending
// every pixel is written opaque (also right for 8888).
template <bool kBlend, bool kWeighted>
inline void StoreTextured4(uint32_t* dst, __m128i x) {
    const __m128i top = _mm_set1_epi32(int(0xFF000000u));
    __m128i* p = reinterpret_cast<__m128i*>(dst);
    if constexpr (!kBlend) {
        _mm_storeu_si128(p, _mm_or_si128(x, top));
    } else {
        const __m128i xa = _mm_srli_epi32(x, 24);
        const __m128i opaque = _mm_cmpgt_epi32(xa, _mm_set1_epi32(239));
        const __m128i skip = _mm_cmplt_epi32(xa, _mm_set1_epi32(9));
        // Runs of opaque or clear texels (most of a typical sprite) need no mix.
        if (_mm_movemask_epi8(opaque) == 0xFFFF) {
            _mm_storeu_si128(p, _mm_or_si128(x, top));
            return;
        }
        if (_mm_movemask_epi8(skip) == 0xFFFF) return;
        const __m128i d = _mm_loadu_si128(p);
        __m128i out = kWeighted ? MixWeighted888x4(x, d, xa) : Mix888x4(x, d, xa);
        out = Select(opaque, _mm_or_si128(x, top), out);
        out = Select(skip, d, out);
        _mm_storeu_si128(p, out);
    }
}

// LinearRange for the values read as signed 32-bit numbers.
inline bool SignedRange(uint32_t v, uint32_t s, int n, int32_t& lo, int32_t& hi) {
    const int64_t first = int32_t(v), last = first + int64_t(n - 1) * int32_t(s);
    if (last < INT32_MIN || last > INT32_MAX) return false;
    lo = int32_t(first < last ? first : last);
    hi = int32_t(first < last ? last : first);
    return true;
}

// Nearest texels of a plain textured span (no vertex colour, no draw
// colour) whose every index provably lies inside the texture.
template <class Fmt, bool kBlend>
inline int NearestSpanSse2(uint32_t* dst, int n, uint32_t (&at)[2], const uint32_t (&step)[2],
                           const RasterTexture& t) {
    uint32_t u0, u1, v0, v1;
    if (n < 4 || !LinearRange(at[0], step[0], n, u0, u1) || !LinearRange(at[1], step[1], n, v0, v1))
        return 0;
    const uint64_t width = uint32_t(t.width);
    if (width * (v1 >> 16) + (u1 >> 16) >= t.texelCount) return 0;
    uint32_t u = at[0], v = at[1];
    const uint32_t su = step[0], sv = step[1];
    const uint32_t* row = t.texels + uint32_t(width) * (v >> 16);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t x0, x1, x2, x3;
        if (sv == 0) {
            x0 = row[u >> 16];
            x1 = row[(u + su) >> 16];
            x2 = row[(u + 2 * su) >> 16];
            x3 = row[(u + 3 * su) >> 16];
            u += 4 * su;
        } else {
            auto fetch = [&] {
                const uint32_t x = t.texels[uint32_t(width) * (v >> 16) + (u >> 16)];
                u += su;
                v += sv;
                return x;
            };
            x0 = fetch();
            x1 = fetch();
            x2 = fetch();
            x3 = fetch();
        }
        // Combined in registers: a load of four just-stored words would wait.
        const __m128i texels = _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(x0)), _mm_cvtsi32_si128(int(x1))),
                                                  _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(x2)), _mm_cvtsi32_si128(int(x3))));
        StoreTextured4<kBlend, false>(dst + i, texels);
    }
    at[0] = u;
    at[1] = v;
    return i;
}

// Bilinear samples of a plain textured span whose every 2 × 2 block provably
// lies inside the texture (u, v already half-texel shifted).
template <class Fmt, bool kBlend>
inline int BilinearSpanSse2(uint32_t* dst, int n, uint32_t (&at)[2], const uint32_t (&step)[2],
                            const RasterTexture& t) {
    int32_t u0, u1, v0, v1;
    if (n < 4 || !SignedRange(at[0], step[0], n, u0, u1) || !SignedRange(at[1], step[1], n, v0, v1))
        return 0;
    const uint32_t width = uint32_t(t.width);
    const int64_t lo = int64_t(width) * (v0 >> 16) + (u0 >> 16);
    const int64_t hi = int64_t(width) * (v1 >> 16) + (u1 >> 16) + width + 1;
    if (lo < 0 || hi >= int64_t(t.texelCount)) return 0;
    uint32_t u = at[0], v = at[1];
    const uint32_t su = step[0], sv = step[1];
    auto taps = [&](uint32_t uu, uint32_t vv) {
        const uint32_t* p = t.texels + (width * uint32_t(int32_t(vv) >> 16) + uint32_t(int32_t(uu) >> 16));
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + width)));
    };
    const __m128i alphaBits = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t us[4], vs[4];
        for (int k = 0; k < 4; ++k) {
            us[k] = u + uint32_t(k) * su;
            vs[k] = v + uint32_t(k) * sv;
        }
        u += 4 * su;
        v += 4 * sv;
        const __m128i t0 = taps(us[0], vs[0]), t1 = taps(us[1], vs[1]), t2 = taps(us[2], vs[2]),
                      t3 = taps(us[3], vs[3]);
        if constexpr (kBlend) {
            // Every tap clear: every weight is 0, and so is each sample's alpha.
            const __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(t0, t1), _mm_or_si128(t2, t3)), alphaBits);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xFFFF) continue;
        }
        auto f = [](uint32_t c) { return (c & 0xFFFE) + 1; };
        const __m128i first = FilterSse2Pair(t0, t1, f(us[0]), f(vs[0]), f(us[1]), f(vs[1]));
        const __m128i second = FilterSse2Pair(t2, t3, f(us[2]), f(vs[2]), f(us[3]), f(vs[3]));
        StoreTextured4<kBlend, true>(dst + i, _mm_unpacklo_epi64(first, second));
    }
    at[0] = u;
    at[1] = v;
    return i;
}
#endif

// ---------------------------------------------------------------------------
// The scan conversion.

// One span of n pixels from dst on: the attributes start at `at` and advance
// by `step` per pixel. Everything is copied in, so nothing is reloaded after
// each pixel store.
template <class Op, int kCount, class Pixel, size_t kSlots>
inline __attribute__((always_inline)) void DrawSpan(Pixel* dst, int n, const uint32_t (&start)[kSlots],
                                                    const uint32_t (&stepIn)[kSlots],
                                                    const PixelContext& context) {
    constexpr int kTex = Op::kTextured ? 2 : 0;
    const PixelContext cx = context;
    uint32_t at[kSlots], step[kSlots];
    for (size_t k = 0; k < kSlots; ++k) {
        at[k] = start[k];
        step[k] = stepIn[k];
    }
    // The attributes of one pixel from the slot values.
    auto attributes = [](const uint32_t (&v)[kSlots]) {
        Attributes r{};
        if constexpr (Op::kTextured) {
            r.u = v[0];
            r.v = v[1];
        }
        if constexpr (Op::kGouraud) {
            r.a = v[kTex];
            r.r = v[kTex + 1];
            r.g = v[kTex + 2];
            r.b = v[kTex + 3];
        }
        return r;
    };
    int i = 0;
#if defined(__SSE2__)
    using Fmt = typename Op::Format;
    constexpr bool k32 = std::is_same_v<Fmt, Format888> || std::is_same_v<Fmt, Format8888>;
    if constexpr (k32 && !Op::kTextured && Op::kGouraud) {
        i = GouraudSpanSse2<Fmt>(dst, n, at, step);
    } else if constexpr (k32 && Op::kTextured && !Op::kBilinear && !Op::kGouraud && !Op::kModulate &&
                         (!Op::kBlend || std::is_same_v<Fmt, Format888>)) {
        i = NearestSpanSse2<Fmt, Op::kBlend>(dst, n, at, step, cx.texture);
    } else if constexpr (k32 && Op::kTextured && Op::kBilinear && !Op::kGouraud && !Op::kModulate &&
                         (!Op::kBlend || std::is_same_v<Fmt, Format888>)) {
        // The first pixel or two at the texture's left or top edge sample
        // outside it: those go the general way.
        for (int peeled = 0; i < n; ++peeled) {
            const int done = BilinearSpanSse2<Fmt, Op::kBlend>(dst + i, n - i, at, step, cx.texture);
            i += done;
            if (done > 0 || peeled == 2) break;
            Op::Run(dst[i], attributes(at), cx);
            for (int k = 0; k < kCount; ++k) at[k] += step[k];
            ++i;
        }
    }
    if constexpr (Op::kTextured && Op::kBilinear) {
        // Bilinear samples two at a time.
        for (; i + 1 < n; i += 2) {
            uint32_t next[kSlots];
            for (size_t k = 0; k < kSlots; ++k) next[k] = at[k] + step[k];
            const Attributes a = attributes(at), b = attributes(next);
            uint32_t xa, xb;
            FetchBilinearPair(cx.texture, a.u, a.v, b.u, b.v, xa, xb);
            Op::Shade(dst[i], xa, a, cx);
            Op::Shade(dst[i + 1], xb, b, cx);
            for (int k = 0; k < kCount; ++k) at[k] = next[k] + step[k];
        }
    }
#endif
    for (; i < n; ++i) {
        Op::Run(dst[i], attributes(at), cx);
        for (int k = 0; k < kCount; ++k) at[k] += step[k];
    }
}

template <class Fmt, unsigned Features>
void FillTriangle(const RasterVertex* vertices, void* bits, int pitch,
                  const RasterTexture* texture, const RasterColor* colour,
                  const RasterClip* clip) {
    using Op = PixelOp<Fmt, Features>;
    using Pixel = typename Fmt::Pixel;
    constexpr bool kTextured = Op::kTextured, kGouraud = Op::kGouraud;
    // Attribute slots: u, v when textured, then alpha, red, green, blue.
    constexpr int kTex = kTextured ? 2 : 0;
    constexpr int kCount = kTex + (kGouraud ? 4 : 0);
    constexpr int kSlots = kCount > 0 ? kCount : 1;

    struct V {
        int32_t x, y;
        int32_t a[kSlots];
    };
    V p[3];
    for (int i = 0; i < 3; ++i) {
        const RasterVertex& s = vertices[i];
        p[i].x = s.x;
        p[i].y = s.y;
        if constexpr (kTextured) {
            p[i].a[0] = s.u;
            p[i].a[1] = s.v;
        }
        if constexpr (kGouraud) {
            int32_t c[4] = {s.alpha, s.red, s.green, s.blue};
            if constexpr (Op::kModulate) {
                // The draw colour scales the vertex colours first, on copies:
                // the caller reuses its vertices for every triangle of a fan.
                const uint32_t k[4] = {uint32_t(colour->alpha), uint32_t(colour->red),
                                       uint32_t(colour->green), uint32_t(colour->blue)};
                for (int j = 0; j < 4; ++j) c[j] = int32_t((uint32_t(c[j]) * k[j]) >> 8);
            }
            for (int j = 0; j < 4; ++j) p[i].a[kTex + j] = c[j];
        }
    }

    // Order: top, mid, bottom by y; equal y keeps the order received.
    const V* top = &p[0];
    const V* mid = &p[1];
    if (!(p[0].y <= p[1].y)) {
        top = &p[1];
        mid = &p[0];
    }
    const V* bottom = &p[2];
    if (mid->y > bottom->y) {
        bottom = mid;
        mid = &p[2];
    }
    if (top->y > mid->y) {
        const V* t = top;
        top = mid;
        mid = t;
    }

    const int64_t first = Ceil16(top->y);
    const int64_t end = Ceil16(bottom->y);
    const int64_t midLine = Ceil16(mid->y);
    if (first == end) return;

    // Long edge, top to bottom.
    const int64_t r = Reciprocal(int64_t(bottom->y) - top->y);
    const int32_t slope = HighProduct(int64_t(bottom->x) - top->x, r);
    int32_t vstep[kSlots] = {};
    for (int k = 0; k < kCount; ++k) vstep[k] = HighProduct(int64_t(bottom->a[k]) - top->a[k], r);

    const int32_t dy = int32_t(Wrap(int64_t(mid->y) - top->y));
    const int64_t xAtMid = int64_t(top->x) + ScaledProduct(slope, dy);
    if (xAtMid == mid->x) return;

    const int32_t prestep = int32_t(first * 65536 - top->y);
    uint32_t xLong = Wrap(int64_t(top->x) + ScaledProduct(slope, prestep));
    uint32_t aLong[kSlots] = {};
    for (int k = 0; k < kCount; ++k) aLong[k] = Wrap(int64_t(top->a[k]) + ScaledProduct(vstep[k], prestep));

    // Horizontal steps, from the widest line (at the middle vertex).
    const int64_t rW = Reciprocal(int64_t(mid->x) - xAtMid);
    uint32_t hstep[kSlots] = {};
    for (int k = 0; k < kCount; ++k) {
        const int64_t longAtMid = int64_t(top->a[k]) + ScaledProduct(vstep[k], dy);
        hstep[k] = uint32_t(HighProduct(int64_t(mid->a[k]) - longAtMid, rW));
    }
    const bool longIsLeft = xAtMid < mid->x;

    PixelContext cx;
    if constexpr (kTextured) cx.texture = *texture;
    if constexpr (Op::kModulate) {
        cx.ca = uint32_t(colour->alpha);
        cx.cr = uint32_t(colour->red);
        cx.cg = uint32_t(colour->green);
        cx.cb = uint32_t(colour->blue);
    }
    (void)texture;
    (void)colour;

    Pixel* const base = static_cast<Pixel*>(bits);
    const std::ptrdiff_t stride = std::ptrdiff_t(pitch >> Fmt::kShift);  // pitch rounded down, in pixels
    const int64_t clipLeft = clip->left, clipRight = clip->right;

    // One half: lines from..to-1 with the short edge starting at xShort.
    auto walk = [&](int64_t from, int64_t to, uint32_t xShort, int32_t shortSlope) {
        // Lines outside the clip are stepped over in one go (modulo 2^32,
        // the same as stepping line by line).
        auto advance = [&](int64_t lines) {
            const uint32_t n = Wrap(lines);
            xLong += uint32_t(slope) * n;
            for (int k = 0; k < kCount; ++k) aLong[k] += uint32_t(vstep[k]) * n;
            xShort += uint32_t(shortSlope) * n;
        };
        int64_t line = from;
        if (line < clip->top) {
            const int64_t skip = (to < clip->top ? to : clip->top) - line;
            advance(skip);
            line += skip;
        }
        const int64_t lastLine = to < clip->bottom ? to : clip->bottom;
        for (; line < lastLine; ++line) {
            const int32_t xl = int32_t(longIsLeft ? xLong : xShort);
            const int32_t xr = int32_t(longIsLeft ? xShort : xLong);
            int64_t col = Ceil16(xl), stop = Ceil16(xr);
            if (col < clipLeft) col = clipLeft;
            if (stop > clipRight) stop = clipRight;
            if (col < stop) {
                // Attributes at the first pixel, measured from the long edge.
                const int32_t offset = int32_t(Wrap(col * 65536) - xLong);
                uint32_t at[kSlots] = {};
                for (int k = 0; k < kCount; ++k)
                    at[k] = aLong[k] + uint32_t(ScaledProduct(int32_t(hstep[k]), offset));
                if constexpr (Op::kBilinear) {
                    at[0] -= 0x8000;
                    at[1] -= 0x8000;
                }
                DrawSpan<Op, kCount>(base + stride * line + col, int(stop - col), at, hstep, cx);
            }
            advance(1);
        }
        if (line < to) advance(to - line);
    };

    if (midLine != first) {
        const int32_t shortSlope = HighProduct(int64_t(mid->x) - top->x, Reciprocal(dy));
        walk(first, midLine, Wrap(int64_t(top->x) + ScaledProduct(shortSlope, prestep)), shortSlope);
    }
    if (end != midLine) {
        const int32_t shortSlope =
            HighProduct(int64_t(bottom->x) - mid->x, Reciprocal(int64_t(bottom->y) - mid->y));
        const int32_t midPrestep = int32_t(midLine * 65536 - mid->y);
        walk(midLine, end, Wrap(int64_t(mid->x) + ScaledProduct(shortSlope, midPrestep)), shortSlope);
    }
}

}  // namespace Kavo::raster

// Defines the named filler FillTri<FMT><NAME> as the skeleton instantiated for
// its format and variant offset.
#define QUILLORY_DEFINE_FILLER(FMT, NAME, OFFSET)                                             \
    void FillTri##FMT##NAME(QUILLORY_FILLER_PARAMS) {                                          \
        raster::FillTriangle<raster::Format##FMT, OFFSET>(vertices, bits, pitch, texture, colour, \
                                                          clip);                               \
    }
