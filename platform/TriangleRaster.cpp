#include "platform/TriangleRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/PixelLerp.h"
#include "platform/WideLoops.h"
#if PLAT_WIDE_LOOPS
#include <immintrin.h>
#endif

namespace plat::raster3d {

namespace {

enum TexKind { TEX_NONE, TEX_POINT, TEX_LINEAR, TEX_POINT_PAL, TEX_LINEAR_PAL, TEX_KINDS };
enum ColKind { COL_WHITE, COL_FLAT, COL_GOURAUD, COL_KINDS };
enum BlendKind { BL_OFF, BL_ALPHA, BL_ALPHA_ADD, BL_ADD, BL_GENERIC, BL_KINDS };
enum DstKind { DST_32, DST_16, DST_24, DST_KINDS };

constexpr int DstBytes(int d) { return d == DST_32 ? 4 : d == DST_16 ? 2 : 3; }

// x / 255 rounded, for x up to 2 * 255 * 255.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }
// Texture channel times diffuse channel (255 x d = d exactly).
inline uint32_t Mul(uint32_t t, uint32_t d) { return (t * (d + 1)) >> 8; }

inline int Clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

template <int Tex>
inline uint32_t Fetch(const Pipeline& p, int64_t u, int64_t v) {
    const int wMax = p.mTexWidth - 1, hMax = p.mTexHeight - 1;
    auto at = [&](int x, int y) -> uint32_t {
        const size_t i = size_t(y) * size_t(p.mTexWidth) + size_t(x);
        if constexpr (Tex == TEX_POINT_PAL || Tex == TEX_LINEAR_PAL) return p.mPaletteARGB[p.mIndices[i]];
        else return p.mTexels[i];
    };
    if constexpr (Tex == TEX_POINT || Tex == TEX_POINT_PAL) {
        return at(Clamp(int(u >> 16), wMax), Clamp(int(v >> 16), hMax));
    } else {
        const int64_t uu = u - 32768, vv = v - 32768;
        const int x0 = int(uu >> 16), y0 = int(vv >> 16);
        const uint32_t fx = uint32_t(uu >> 8) & 255, fy = uint32_t(vv >> 8) & 255;
        const int xa = Clamp(x0, wMax), xb = Clamp(x0 + 1, wMax);
        const int ya = Clamp(y0, hMax), yb = Clamp(y0 + 1, hMax);
        return Lerp(Lerp(at(xa, ya), at(xb, ya), fx), Lerp(at(xa, yb), at(xb, yb), fx), fy);
    }
}

inline uint32_t Expand(uint32_t ch, int bits) {
    if (bits >= 8) return ch & 255;
    const uint32_t maxv = (1u << bits) - 1;
    return maxv == 0 ? 255 : (ch * 255 + maxv / 2) / maxv;
}

inline uint32_t Factor(uint32_t f, uint32_t sc, uint32_t sa, uint32_t dc, uint32_t da) {
    switch (f) {
        case BLEND_ZERO: return 0;
        case BLEND_SRCCOLOR: return sc;
        case BLEND_INVSRCCOLOR: return 255 - sc;
        case BLEND_SRCALPHA: return sa;
        case BLEND_INVSRCALPHA: return 255 - sa;
        case BLEND_DESTALPHA: return da;
        case BLEND_INVDESTALPHA: return 255 - da;
        case BLEND_DESTCOLOR: return dc;
        case BLEND_INVDESTCOLOR: return 255 - dc;
        default: return 255;
    }
}

template <int Tex, int Col, int Blend, int Dst>
void SpanLoop(const Target& t, const Pipeline& p, uint32_t flat, uint8_t* row, int x, int n,
              const Rasteriser::Span& span) {
    Rasteriser::Span s = span;
    constexpr int kBytes = DstBytes(Dst);
    uint8_t* out = row + size_t(x) * size_t(kBytes);
    const bool hasDstAlpha = t.mMask[0] != 0;
    for (int i = 0; i < n; i++, out += kBytes) {
        // Diffuse.
        uint32_t d[4];
        if constexpr (Col == COL_WHITE) {
            d[0] = d[1] = d[2] = d[3] = 255;
        } else if constexpr (Col == COL_FLAT) {
            d[0] = flat >> 24;
            d[1] = (flat >> 16) & 255;
            d[2] = (flat >> 8) & 255;
            d[3] = flat & 255;
        } else {
            for (int k = 0; k < 4; k++) {
                int64_t c = s.c[k] >> 16;
                d[k] = uint32_t(c < 0 ? 0 : (c > 255 ? 255 : c));
                s.c[k] += s.dc[k];
            }
        }
        // Source colour.
        uint32_t c[4];
        if constexpr (Tex == TEX_NONE) {
            c[0] = d[0];
            c[1] = d[1];
            c[2] = d[2];
            c[3] = d[3];
        } else {
            const uint32_t tex = Fetch<Tex>(p, s.u, s.v);
            s.u += s.du;
            s.v += s.dv;
            const uint32_t tc[4] = {tex >> 24, (tex >> 16) & 255, (tex >> 8) & 255, tex & 255};
            for (int k = 0; k < 4; k++) {
                const int arg = k == 0 ? p.mAlphaArg : p.mColorArg;
                if (arg == 1 || Col == COL_WHITE) c[k] = arg == 2 ? d[k] : tc[k];
                else if (arg == 2) c[k] = d[k];
                else c[k] = Mul(tc[k], d[k]);
            }
        }
        if constexpr (Blend == BL_ALPHA) {
            if (c[0] == 0) continue;
        } else if constexpr (Blend == BL_ALPHA_ADD) {
            if (c[0] == 0) continue;
        }
        // Destination.
        uint32_t pix = 0;
        if constexpr (Dst == DST_16) {
            uint16_t w;
            std::memcpy(&w, out, 2);
            pix = w;
        } else {
            std::memcpy(&pix, out, kBytes);
        }
        uint32_t r[4];
        if constexpr (Blend == BL_OFF) {
            for (int k = 0; k < 4; k++) r[k] = c[k];
        } else {
            uint32_t dst[4];
            for (int k = 0; k < 4; k++) {
                if (t.mMask[k] == 0) {
                    dst[k] = 255;
                    continue;
                }
                uint32_t ch = (pix & t.mMask[k]) >> t.mShift[k];
                dst[k] = Dst == DST_16 ? Expand(ch, t.mBits[k]) : ch;
            }
            for (int k = 0; k < 4; k++) {
                if constexpr (Blend == BL_ALPHA) {
                    r[k] = Div255(c[k] * c[0] + dst[k] * (255 - c[0]));
                } else if constexpr (Blend == BL_ALPHA_ADD) {
                    r[k] = std::min<uint32_t>(255, dst[k] + Div255(c[k] * c[0]));
                } else if constexpr (Blend == BL_ADD) {
                    r[k] = std::min<uint32_t>(255, dst[k] + c[k]);
                } else {
                    const uint32_t fs = Factor(p.mSrcBlend, c[k], c[0], dst[k], dst[0]);
                    const uint32_t fd = Factor(p.mDestBlend, c[k], c[0], dst[k], dst[0]);
                    r[k] = std::min<uint32_t>(255, Div255(c[k] * fs + dst[k] * fd));
                }
            }
        }
        uint32_t o = 0;
        for (int k = hasDstAlpha ? 0 : 1; k < 4; k++) {
            const uint32_t v = Dst == DST_16 ? (r[k] >> (8 - t.mBits[k])) : r[k];
            o |= (v << t.mShift[k]) & t.mMask[k];
        }
        if constexpr (Dst == DST_16) {
            uint16_t w = uint16_t(o);
            std::memcpy(out, &w, 2);
        } else {
            std::memcpy(out, &o, kBytes);
        }
    }
}

// Texel t over XRGB pixel d with alpha a, two channels at a time; each
// channel is Div255(tc * a + dc * (255 - a)).
inline uint32_t BlendXRGB(uint32_t t, uint32_t d, uint32_t a) {
    uint32_t rb = (t & 0xFF00FF) * a + (d & 0xFF00FF) * (255 - a);
    uint32_t g = ((t >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * (255 - a);
    rb = ((rb + 0x00010001 + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    g = ((g + 1 + (g >> 8)) >> 8) & 0xFF;
    return rb | (g << 8);
}

// Four texels over four XRGB pixels, each as BlendXRGB does it; a pixel
// under a clear texel is left as it is.
inline void BlendFourXRGB(const uint32_t* t4, uint32_t* out) {
#if defined(__SSE2__)
    // Sixteen-bit lanes hold every term exactly: tc * a + dc * (255 - a)
    // is at most 255 * 255, and the rounding adds at most 255 more.
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t4));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255), one = _mm_set1_epi16(1);
    auto half = [&](__m128i tw, __m128i dw) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(tw, 0xFF), 0xFF);
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(tw, a), _mm_mullo_epi16(dw, _mm_sub_epi16(c255, a)));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    __m128i r = _mm_packus_epi16(half(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(d, zero)),
                                 half(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(d, zero)));
    r = _mm_and_si128(r, _mm_set1_epi32(0x00FFFFFF));
    const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(t, _mm_set1_epi32(int(0xFF000000u))), zero);
    r = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
#else
    for (int k = 0; k < 4; k++) {
        const uint32_t a = t4[k] >> 24;
        if (a != 0) out[k] = BlendXRGB(t4[k], out[k], a);
    }
#endif
}

// A texel under one diffuse colour (ARGB), each of colour and alpha made as
// the pipeline says: the texture's, the colour's or their product.
inline uint32_t Tinted(const Pipeline& p, uint32_t texel, uint32_t flat) {
    auto ch = [&](int shift, int arg) {
        const uint32_t t = (texel >> shift) & 255, d = (flat >> shift) & 255;
        return (arg == 1 ? t : arg == 2 ? d : Mul(t, d)) << shift;
    };
    return ch(24, p.mAlphaArg) | ch(16, p.mColorArg) | ch(8, p.mColorArg) | ch(0, p.mColorArg);
}

// Source colour t (ARGB) onto an XRGB pixel, opaque or alpha-blended; a
// clear source leaves the pixel as it is.
template <int Blend>
inline void PutXRGB(uint32_t& o, uint32_t t) {
    if constexpr (Blend == BL_OFF) {
        o = t & 0xFFFFFF;
    } else {
        const uint32_t a = t >> 24;
        if (a == 255) {
            o = t & 0xFFFFFF;
        } else if (a != 0) {
            o = BlendXRGB(t, o, a);
        }
    }
}

// Whether a span may leave out the clear texels of its rows (see
// Pipeline::mRowSpans): alpha-blended, with the texel's alpha in the result
// (a clear texel then puts nothing).
template <int Blend, bool Tint>
inline bool SkipsClear(const Pipeline& p) {
    return Blend == BL_ALPHA && p.mRowSpans != nullptr && (!Tint || p.mAlphaArg != 2);
}

// Four source colours onto four XRGB pixels as PutXRGB puts each: opaque
// runs (backgrounds) copied, clear ones skipped, the rest blended together.
template <int Blend>
inline void PutFourXRGB(const uint32_t* t4, uint32_t* out) {
#if defined(__SSE2__)
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t4));
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i alpha = _mm_and_si128(t, alphaMask);
    if (Blend == BL_OFF || _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(t, _mm_set1_epi32(0x00FFFFFF)));
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) != 0xFFFF) {
        BlendFourXRGB(t4, out);
    }
#else
    const uint32_t all = t4[0] & t4[1] & t4[2] & t4[3];
    const uint32_t any = t4[0] | t4[1] | t4[2] | t4[3];
    if (Blend == BL_OFF || (all >> 24) == 255) {
        for (int k = 0; k < 4; k++) out[k] = t4[k] & 0xFFFFFF;
    } else if ((any >> 24) != 0) {
        BlendFourXRGB(t4, out);
    }
#endif
}

#if PLAT_WIDE_LOOPS
// The AVX2 form of the loops above: eight pixels to a register, the same
// sums on the same sixteen-bit lanes (unpacking, packing and the word
// shuffles stay inside each half of a register, so pixel k of eight stays
// pixel k).

// BlendFourXRGB's sums on the channels of two pixels in each half (each
// pixel's alpha in its fourth lane).
PLAT_AVX2 inline __m256i BlendHalfEight(__m256i tw, __m256i dw) {
    const __m256i c255 = _mm256_set1_epi16(255), one = _mm256_set1_epi16(1);
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(tw, 0xFF), 0xFF);
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(tw, a), _mm256_mullo_epi16(dw, _mm256_sub_epi16(c255, a)));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)), 8);
}

// Eight texels over eight XRGB pixels as BlendFourXRGB puts four.
PLAT_AVX2 inline __m256i BlendEightXRGB(__m256i t, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i r = _mm256_packus_epi16(BlendHalfEight(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(d, zero)),
                                    BlendHalfEight(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(d, zero)));
    r = _mm256_and_si256(r, _mm256_set1_epi32(0x00FFFFFF));
    const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(t, _mm256_set1_epi32(int(0xFF000000u))), zero);
    return _mm256_blendv_epi8(r, d, clear);
}

// Eight source colours onto eight XRGB pixels as PutFourXRGB puts four.
template <int Blend>
PLAT_AVX2 inline void PutEightXRGB(__m256i t, uint32_t* out) {
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    __m256i* o = reinterpret_cast<__m256i*>(out);
    if (Blend == BL_OFF || _mm256_testc_si256(t, alphaMask)) {
        _mm256_storeu_si256(o, _mm256_and_si256(t, _mm256_set1_epi32(0x00FFFFFF)));
    } else if (!_mm256_testz_si256(t, alphaMask)) {
        _mm256_storeu_si256(o, BlendEightXRGB(t, _mm256_loadu_si256(o)));
    }
}

// The blended part of SpanPointXRGB's unscaled run, pixels i to n - 1 of
// it, texel j of the run at `start + j`: ARGB runs thirty-two at a time
// while they are opaque, then eight at a time.
template <int Blend, bool Pal, bool Tint>
PLAT_AVX2 void PointRunWide(const Pipeline& p, [[maybe_unused]] uint32_t flat, size_t start, uint32_t* out, int i,
                            int n) {
    if constexpr (!Pal && !Tint) {
        const uint32_t* tex = p.mTexels + start;
        const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u)), rgb = _mm256_set1_epi32(0x00FFFFFF);
        for (; i + 32 <= n; i += 32) {
            const __m256i* t = reinterpret_cast<const __m256i*>(tex + i);
            const __m256i a = _mm256_loadu_si256(t), b = _mm256_loadu_si256(t + 1);
            const __m256i c = _mm256_loadu_si256(t + 2), d = _mm256_loadu_si256(t + 3);
            if (!_mm256_testc_si256(_mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, d)), alphaMask))
                break;
            __m256i* o = reinterpret_cast<__m256i*>(out + i);
            _mm256_storeu_si256(o, _mm256_and_si256(a, rgb));
            _mm256_storeu_si256(o + 1, _mm256_and_si256(b, rgb));
            _mm256_storeu_si256(o + 2, _mm256_and_si256(c, rgb));
            _mm256_storeu_si256(o + 3, _mm256_and_si256(d, rgb));
        }
        for (; i + 8 <= n; i += 8)
            PutEightXRGB<Blend>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tex + i)), out + i);
        for (; i + 4 <= n; i += 4) PutFourXRGB<Blend>(tex + i, out + i);
        for (; i < n; i++) PutXRGB<Blend>(out[i], tex[i]);
    } else {
        auto texel = [&](size_t j) -> uint32_t {
            const uint32_t t = Pal ? p.mPaletteARGB[p.mIndices[j]] : p.mTexels[j];
            if constexpr (Tint) return Tinted(p, t, flat);
            else return t;
        };
        alignas(32) uint32_t t8[8];
        for (; i + 8 <= n; i += 8) {
            for (int k = 0; k < 8; k++) t8[k] = texel(start + size_t(i + k));
            PutEightXRGB<Blend>(_mm256_load_si256(reinterpret_cast<const __m256i*>(t8)), out + i);
        }
        for (; i < n; i++) PutXRGB<Blend>(out[i], texel(start + size_t(i)));
    }
}
#endif

// The common case on an X8R8G8B8 target: point-sampled texels (ARGB, or
// palette indices when Pal) under a white diffuse colour, or one colour when
// Tint, opaque or alpha-blended, two channels at a time; the blended runs
// of unscaled rows eight pixels at a time when Wide.
template <int Blend, bool Pal, bool Tint, bool Wide>
void SpanPointXRGB(const Target&, const Pipeline& p, uint32_t flat, uint8_t* row, int x, int n,
                   const Rasteriser::Span& span) {
    Rasteriser::Span s = span;
    uint32_t* out = reinterpret_cast<uint32_t*>(row) + x;
    const int wMax = p.mTexWidth - 1, hMax = p.mTexHeight - 1;
    auto put = [&](int i, uint32_t t) { PutXRGB<Blend>(out[i], t); };
    // The texel at index i of texture row r.
    auto rowStart = [&](int r) { return size_t(r) * size_t(p.mTexWidth); };
    auto texel = [&](size_t i) -> uint32_t {
        const uint32_t t = Pal ? p.mPaletteARGB[p.mIndices[i]] : p.mTexels[i];
        if constexpr (Tint) return Tinted(p, t, flat);
        else return t;
    };
    if (n > 0 && s.dv == 0 && s.du == 65536) {
        // One texel per pixel along one texture row (an unscaled image): when
        // the whole run lies inside the texture, texel i of the run is pixel i.
        const int64_t u0 = s.u >> 16, v0 = s.v >> 16;
        if (u0 >= 0 && u0 + n - 1 <= wMax && v0 >= 0 && v0 <= hMax) {
            const size_t start = rowStart(int(v0)) + size_t(u0);
            int i = 0;
            if (SkipsClear<Blend, Tint>(p)) {
                // Blended clear texels leave their pixels as they are: only
                // the part of the row that is not clear is drawn.
                const int first = p.mRowSpans[2 * v0], end = p.mRowSpans[2 * v0 + 1];
                i = std::clamp(first - int(u0), 0, n);
                n = std::clamp(end - int(u0), i, n);
            }
#if PLAT_WIDE_LOOPS
            if constexpr (Wide && Blend != BL_OFF) {
                PointRunWide<Blend, Pal, Tint>(p, flat, start, out, i, n);
                return;
            }
#endif
            if constexpr (Blend != BL_OFF) {
                // Four pixels at a time: opaque runs (backgrounds) copied,
                // clear ones skipped, the rest blended together.
#if defined(__SSE2__)
                if constexpr (!Pal && !Tint) {
                    // Sixteen at a time while they are all opaque (pictures'
                    // insides, backgrounds): one test, four copies.
                    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u)), rgb = _mm_set1_epi32(0x00FFFFFF);
                    for (; i + 16 <= n; i += 16) {
                        const __m128i* t = reinterpret_cast<const __m128i*>(p.mTexels + start + size_t(i));
                        const __m128i a = _mm_loadu_si128(t), b = _mm_loadu_si128(t + 1);
                        const __m128i c = _mm_loadu_si128(t + 2), d = _mm_loadu_si128(t + 3);
                        const __m128i all = _mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d));
                        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alphaMask), alphaMask)) != 0xFFFF)
                            break;
                        __m128i* o = reinterpret_cast<__m128i*>(out + i);
                        _mm_storeu_si128(o, _mm_and_si128(a, rgb));
                        _mm_storeu_si128(o + 1, _mm_and_si128(b, rgb));
                        _mm_storeu_si128(o + 2, _mm_and_si128(c, rgb));
                        _mm_storeu_si128(o + 3, _mm_and_si128(d, rgb));
                    }
                }
#endif
                for (; i + 4 <= n; i += 4) {
                    if constexpr (!Pal && !Tint) {
                        PutFourXRGB<Blend>(p.mTexels + start + size_t(i), out + i);
                    } else {
                        uint32_t t4[4];
                        for (int k = 0; k < 4; k++) t4[k] = texel(start + size_t(i + k));
                        PutFourXRGB<Blend>(t4, out + i);
                    }
                }
            }
            for (; i < n; i++) put(i, texel(start + size_t(i)));
            return;
        }
    }
    const bool sameRow = s.dv == 0;
    size_t texRow = rowStart(Clamp(int(s.v >> 16), hMax));
    for (int i = 0; i < n; i++, s.u += s.du, s.v += s.dv) {
        if (!sameRow) texRow = rowStart(Clamp(int(s.v >> 16), hMax));
        put(i, texel(texRow + size_t(Clamp(int(s.u >> 16), wMax))));
    }
}

#if defined(__SSE2__)
// Lerp(Lerp(a, b, fx), Lerp(c, d, fx), fy) of texels a b (row above) and c d
// (row below), given as [a, c, b, d]; one channel to each sixteen-bit lane
// of lanes 0-3 (blue, green, red, alpha). Every product and sum is below
// 65536 and each shift is the one Lerp makes, so the result is Lerp's.
inline __m128i Bilinear16(__m128i acbd, uint32_t fx, uint32_t fy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ac = _mm_unpacklo_epi8(acbd, zero), bd = _mm_unpackhi_epi8(acbd, zero);
    const __m128i h = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(ac, _mm_set1_epi16(short(256 - fx))),
                                                   _mm_mullo_epi16(bd, _mm_set1_epi16(short(fx)))),
                                     8);
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(h, _mm_set1_epi16(short(256 - fy))),
                                    _mm_mullo_epi16(_mm_srli_si128(h, 8), _mm_set1_epi16(short(fy))));
    return _mm_srli_epi16(v, 8);
}

// The weights of Tinted on sixteen-bit lanes, two pixels to a register:
// the channel is (t * mul >> 8) + add, with mul d + 1 for the product, 256
// for the texture's channel, 0 (add d) for the colour's.
struct Tint16 {
    __m128i mMul, mAdd;
};
inline Tint16 MakeTint16(const Pipeline& p, uint32_t flat) {
    uint16_t m[8] = {}, a[8] = {};
    for (int k = 0; k < 8; k++) {
        const int arg = k % 4 == 3 ? p.mAlphaArg : p.mColorArg;
        const uint16_t d = uint16_t((flat >> (8 * (k % 4))) & 255);
        m[k] = arg == 1 ? 256 : arg == 2 ? 0 : uint16_t(d + 1);
        a[k] = arg == 2 ? d : 0;
    }
    Tint16 t;
    std::memcpy(&t.mMul, m, sizeof m);
    std::memcpy(&t.mAdd, a, sizeof a);
    return t;
}
inline __m128i ApplyTint16(__m128i c, const Tint16& t) {
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(c, t.mMul), 8), t.mAdd);
}
#endif

#if PLAT_WIDE_LOOPS
// Lerp of two pixels' channels towards the next pixels', weights g and w.
PLAT_AVX2 inline __m256i LerpEight(__m256i a, __m256i b, __m256i g, __m256i w) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, w)), 8);
}

// RowLinearXRGB's filtering eight pixels at a time over m pixels of a
// piece: pixel k filters t0[k], t0[k + 1] and (fy not 0) t1[k], t1[k + 1].
// Returns how many it put, a multiple of eight.
template <int Blend, bool Tint>
PLAT_AVX2 int RowLinearEight(const uint32_t* t0, const uint32_t* t1, uint32_t* o, int m, uint32_t fx,
                             uint32_t fy, const Tint16& tint) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i gx = _mm256_set1_epi16(short(256 - fx)), wx = _mm256_set1_epi16(short(fx));
    const __m256i gy = _mm256_set1_epi16(short(256 - fy)), wy = _mm256_set1_epi16(short(fy));
    const __m256i mul = _mm256_broadcastsi128_si256(tint.mMul), add = _mm256_broadcastsi128_si256(tint.mAdd);
    int k = 0;
    for (; k + 8 <= m; k += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t0 + k));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t0 + k + 1));
        __m256i lo = LerpEight(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), gx, wx);
        __m256i hi = LerpEight(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), gx, wx);
        if (fy != 0) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t1 + k));
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t1 + k + 1));
            lo = LerpEight(lo, LerpEight(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero), gx, wx), gy, wy);
            hi = LerpEight(hi, LerpEight(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero), gx, wx), gy, wy);
        }
        if constexpr (Tint) {
            lo = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(lo, mul), 8), add);
            hi = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(hi, mul), 8), add);
        }
        PutEightXRGB<Blend>(_mm256_packus_epi16(lo, hi), o + k);
    }
    return k;
}
#endif

// The filtered run of an unscaled texture row (one texel per pixel, the
// weights fx, fy the same at every pixel): pixel i filters texels at + i,
// at + i + 1 and the two below them, all inside the texture. A palette
// texture's rows are looked up a piece at a time, then filtered as ARGB
// rows are; with fy 0 the row below has no weight and is not read. Eight
// pixels at a time when Wide.
template <int Blend, bool Pal, bool Tint, bool Wide>
void RowLinearXRGB(const Pipeline& p, uint32_t flat, uint32_t* out, int n, size_t at, uint32_t fx,
                   uint32_t fy) {
    const size_t w = size_t(p.mTexWidth);
    if (SkipsClear<Blend, Tint>(p)) {
        // Pixel i filters columns at + i and at + i + 1 of the row, and of
        // the row below when it has weight: the pixels whose texels are all
        // clear put nothing.
        const size_t row = at / w, col = at % w;
        int lo = INT32_MAX, hi = 0;
        for (size_t r = row; r <= row + (fy != 0 ? 1 : 0); r++) {
            const int first = p.mRowSpans[2 * r], end = p.mRowSpans[2 * r + 1];
            if (first < end) {
                lo = std::min(lo, first);
                hi = std::max(hi, end);
            }
        }
        const int from = std::clamp(lo - 1 - int(col), 0, n), to = std::clamp(hi - int(col), from, n);
        out += from;
        at += size_t(from);
        n = to - from;
    }
    constexpr int kPiece = 64;
    uint32_t above[kPiece + 1], below[kPiece + 1];
    auto filtered = [&](const uint32_t* t0, const uint32_t* t1) {
        uint32_t t = Lerp(t0[0], t0[1], fx);
        if (fy != 0) t = Lerp(t, Lerp(t1[0], t1[1], fx), fy);
        if constexpr (Tint) t = Tinted(p, t, flat);
        return t;
    };
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i gx = _mm_set1_epi16(short(256 - fx)), wx = _mm_set1_epi16(short(fx));
    const __m128i gy = _mm_set1_epi16(short(256 - fy)), wy = _mm_set1_epi16(short(fy));
    const Tint16 tint = Tint ? MakeTint16(p, flat) : Tint16{zero, zero};
    // Two pixels' channels of a row: Lerp(t[k], t[k + 1], fx) for k = 0, 1.
    auto across = [&](__m128i left, __m128i right) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, gx), _mm_mullo_epi16(right, wx)), 8);
    };
#endif
    for (int done = 0; done < n;) {
        const int m = std::min(kPiece, n - done);
        const uint32_t* t0;
        const uint32_t* t1;
        if constexpr (Pal) {
            const uint8_t* i0 = p.mIndices + at + size_t(done);
            for (int k = 0; k <= m; k++) above[k] = p.mPaletteARGB[i0[k]];
            if (fy != 0)
                for (int k = 0; k <= m; k++) below[k] = p.mPaletteARGB[i0[w + size_t(k)]];
            t0 = above;
            t1 = below;
        } else {
            t0 = p.mTexels + at + size_t(done);
            t1 = t0 + w;
        }
        uint32_t* o = out + done;
        int k = 0;
#if PLAT_WIDE_LOOPS
        if constexpr (Wide) k = RowLinearEight<Blend, Tint>(t0, t1, o, m, fx, fy, tint);
#endif
#if defined(__SSE2__)
        for (; k + 4 <= m; k += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t0 + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t0 + k + 1));
            __m128i lo = across(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            __m128i hi = across(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            if (fy != 0) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t1 + k));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t1 + k + 1));
                const __m128i lo1 = across(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero));
                const __m128i hi1 = across(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero));
                lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, gy), _mm_mullo_epi16(lo1, wy)), 8);
                hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, gy), _mm_mullo_epi16(hi1, wy)), 8);
            }
            if constexpr (Tint) {
                lo = ApplyTint16(lo, tint);
                hi = ApplyTint16(hi, tint);
            }
            uint32_t t4[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t4), _mm_packus_epi16(lo, hi));
            PutFourXRGB<Blend>(t4, o + k);
        }
#endif
        for (; k < m; k++) PutXRGB<Blend>(o[k], filtered(t0 + k, t1 + k));
        done += m;
    }
}

// The most a filtered span's step along a row may be off one texel (in
// 65536ths) for SpanLinearXRGB to draw it as unscaled rows: these are at
// least 256 / kMaxRowDrift pixels long.
constexpr int64_t kMaxRowDrift = 16;

// A filtered texture (ARGB, or palette indices when Pal) on an X8R8G8B8
// target under a white diffuse colour, or one colour when Tint, opaque or
// alpha-blended. The coordinates being linear along the span, the pixels
// whose four texels all lie inside the texture form one run: it is filtered
// without clamping, the pixels before and after it through Fetch's clamps.
// Unscaled rows eight pixels at a time when Wide.
template <int Blend, bool Pal, bool Tint, bool Wide>
void SpanLinearXRGB(const Target&, const Pipeline& p, uint32_t flat, uint8_t* row, int x, int n,
                    const Rasteriser::Span& s) {
    uint32_t* out = reinterpret_cast<uint32_t*>(row) + x;
    const int w = p.mTexWidth, wMax = w - 1, hMax = p.mTexHeight - 1;
    // Fetch's sample point: its integer part is the top-left texel, bits
    // 8-15 the weights.
    const int64_t u0 = s.u - 32768, v0 = s.v - 32768;
    auto inside = [&](int i) {
        const int64_t tx = (u0 + i * s.du) >> 16, ty = (v0 + i * s.dv) >> 16;
        return tx >= 0 && tx < wMax && ty >= 0 && ty < hMax;
    };
    auto clamped = [&](int i) {
        uint32_t t = Fetch<Pal ? TEX_LINEAR_PAL : TEX_LINEAR>(p, s.u + i * s.du, s.v + i * s.dv);
        if constexpr (Tint) t = Tinted(p, t, flat);
        PutXRGB<Blend>(out[i], t);
    };
    int first = 0, end = n;
    while (first < n && !inside(first)) clamped(first++);
    while (end > first && !inside(end - 1)) clamped(--end);

    auto texel = [&](size_t i) -> uint32_t { return Pal ? p.mPaletteARGB[p.mIndices[i]] : p.mTexels[i]; };
    int64_t uu = u0 + first * s.du, vv = v0 + first * s.dv;
    if (s.du == 65536 && s.dv == 0 && end > first) {
        RowLinearXRGB<Blend, Pal, Tint, Wide>(p, flat, out + first, end - first,
                                              size_t(vv >> 16) * size_t(w) + size_t(uu >> 16),
                                              uint32_t(uu >> 8) & 255, uint32_t(vv >> 8) & 255);
        return;
    }
    // Nearly unscaled along a row (a picture at a fraction whose width came
    // out a hair off the texture's): less a texel a pixel, the coordinate
    // drifts by du - 65536 a pixel. While it stays within one 256th of a
    // texel (its bits from 8 up the same), every pixel has the same weights
    // and its texels one column on from the pixel before's: that stretch
    // is an unscaled row.
    const int64_t drift = s.du - 65536;
    if (s.dv == 0 && drift != 0 && std::llabs(drift) <= kMaxRowDrift && end > first) {
        const size_t rowAt = size_t(vv >> 16) * size_t(w);
        const uint32_t fy = uint32_t(vv >> 8) & 255;
        int64_t g = uu;  // uu at pixel i, less 65536 (i - first)
        for (int i = first; i < end;) {
            const int64_t cell = g >> 8;
            const int64_t room = drift < 0 ? g - (cell << 8) : (cell << 8) + 255 - g;
            const int len = int(std::min<int64_t>(end - i, room / std::llabs(drift) + 1));
            const int64_t at = g + int64_t(i - first) * 65536;
            RowLinearXRGB<Blend, Pal, Tint, Wide>(p, flat, out + i, len, rowAt + size_t(at >> 16),
                                                  uint32_t(at >> 8) & 255, fy);
            i += len;
            g += int64_t(len) * drift;
        }
        return;
    }
#if defined(__SSE2__)
    const Tint16 tint = Tint ? MakeTint16(p, flat) : Tint16{_mm_setzero_si128(), _mm_setzero_si128()};
#endif
    for (int i = first; i < end; i++, uu += s.du, vv += s.dv) {
        const size_t at = size_t(vv >> 16) * size_t(w) + size_t(uu >> 16);
        const uint32_t fx = uint32_t(uu >> 8) & 255, fy = uint32_t(vv >> 8) & 255;
#if defined(__SSE2__)
        __m128i acbd;
        if constexpr (Pal) {
            acbd = _mm_setr_epi32(int(texel(at)), int(texel(at + size_t(w))), int(texel(at + 1)),
                                  int(texel(at + size_t(w) + 1)));
        } else {
            acbd = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p.mTexels + at)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p.mTexels + at + w)));
        }
        __m128i c = Bilinear16(acbd, fx, fy);
        if constexpr (Tint) c = ApplyTint16(c, tint);
        const uint32_t t = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(c, c)));
#else
        uint32_t t = Lerp(Lerp(texel(at), texel(at + 1), fx), Lerp(texel(at + w), texel(at + w + 1), fx), fy);
        if constexpr (Tint) t = Tinted(p, t, flat);
#endif
        PutXRGB<Blend>(out[i], t);
    }
}

// An untextured span of one colour (the flat diffuse, ARGB) on an X8R8G8B8
// target, opaque or alpha-blended: the screen fades and shades.
template <int Blend>
void SpanFlatXRGB(const Target&, const Pipeline&, uint32_t flat, uint8_t* row, int x, int n,
                  const Rasteriser::Span&) {
    uint32_t* out = reinterpret_cast<uint32_t*>(row) + x;
    const uint32_t a = flat >> 24, rgb = flat & 0xFFFFFF;
    if (Blend == BL_OFF || a == 255) {
        std::fill(out, out + n, rgb);
        return;
    }
    if (a == 0) return;
    // BlendXRGB with the colour's share worked out once for the span.
    const uint32_t ia = 255 - a, rbSrc = (rgb & 0xFF00FF) * a, gSrc = ((rgb >> 8) & 0xFF) * a;
    for (int i = 0; i < n; i++) {
        const uint32_t d = out[i];
        uint32_t rb = rbSrc + (d & 0xFF00FF) * ia;
        uint32_t g = gSrc + ((d >> 8) & 0xFF) * ia;
        rb = ((rb + 0x00010001 + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
        g = ((g + 1 + (g >> 8)) >> 8) & 0xFF;
        out[i] = rb | (g << 8);
    }
}

using SpanFn = Rasteriser::SpanFn;

// The textured XRGB loops, indexed by 16 wide (AVX2), 8 filtered,
// 4 palette, 2 tinted, 1 alpha-blended.
template <int Index>
constexpr SpanFn TexturedXRGB() {
    constexpr int kBlend = (Index & 1) != 0 ? BL_ALPHA : BL_OFF;
    constexpr bool kTint = (Index & 2) != 0, kPal = (Index & 4) != 0, kWide = (Index & 16) != 0;
    if constexpr ((Index & 8) != 0) return &SpanLinearXRGB<kBlend, kPal, kTint, kWide>;
    else return &SpanPointXRGB<kBlend, kPal, kTint, kWide>;
}
template <size_t... I>
constexpr std::array<SpanFn, sizeof...(I)> TexturedXRGBTable(std::index_sequence<I...>) {
    return {TexturedXRGB<int(I)>()...};
}
constexpr auto kTexturedXRGB = TexturedXRGBTable(std::make_index_sequence<PLAT_WIDE_LOOPS ? 32 : 16>());

template <int Tex, int Col, int Blend>
SpanFn PickDst(int dst) {
    switch (dst) {
        case DST_32: return &SpanLoop<Tex, Col, Blend, DST_32>;
        case DST_16: return &SpanLoop<Tex, Col, Blend, DST_16>;
        default: return &SpanLoop<Tex, Col, Blend, DST_24>;
    }
}
template <int Tex, int Col>
SpanFn PickBlend(int blend, int dst) {
    switch (blend) {
        case BL_OFF: return PickDst<Tex, Col, BL_OFF>(dst);
        case BL_ALPHA: return PickDst<Tex, Col, BL_ALPHA>(dst);
        case BL_ALPHA_ADD: return PickDst<Tex, Col, BL_ALPHA_ADD>(dst);
        case BL_ADD: return PickDst<Tex, Col, BL_ADD>(dst);
        default: return PickDst<Tex, Col, BL_GENERIC>(dst);
    }
}
template <int Tex>
SpanFn PickCol(int col, int blend, int dst) {
    switch (col) {
        case COL_WHITE: return PickBlend<Tex, COL_WHITE>(blend, dst);
        case COL_FLAT: return PickBlend<Tex, COL_FLAT>(blend, dst);
        default: return PickBlend<Tex, COL_GOURAUD>(blend, dst);
    }
}
SpanFn PickSpan(int tex, int col, int blend, int dst) {
    switch (tex) {
        case TEX_NONE: return PickCol<TEX_NONE>(col, blend, dst);
        case TEX_POINT: return PickCol<TEX_POINT>(col, blend, dst);
        case TEX_LINEAR: return PickCol<TEX_LINEAR>(col, blend, dst);
        case TEX_POINT_PAL: return PickCol<TEX_POINT_PAL>(col, blend, dst);
        default: return PickCol<TEX_LINEAR_PAL>(col, blend, dst);
    }
}

// A double as a 16.16 fixed value, kept within a range that cannot overflow
// while it is stepped along a span.
inline int64_t Fix(double v) {
    if (!(v == v)) return 0;
    v = std::clamp(v * 65536.0, -4.0e15, 4.0e15);
    return int64_t(v);
}

// How far the attributes of a row's first pixel are carried forward, by
// steps of at most 2^40: no sum comes near overflowing.
constexpr double kMaxStep = 4096;
constexpr int64_t kMaxStepSize = int64_t(1) << 40;

inline bool Finite(const TLVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

SpanFn ChooseSpan(const Target& target, const Pipeline& pipeline, int tex, int col, int blend) {
    const bool xrgb = pipeline.mFastSpans && target.mBytesPerPixel == 4 && target.mMask[0] == 0 &&
                      target.mMask[1] == 0xFF0000 && target.mMask[2] == 0xFF00 && target.mMask[3] == 0xFF;
    if (xrgb && tex == TEX_NONE && col != COL_GOURAUD && (blend == BL_OFF || blend == BL_ALPHA))
        return blend == BL_OFF ? &SpanFlatXRGB<BL_OFF> : &SpanFlatXRGB<BL_ALPHA>;
    if (xrgb && tex != TEX_NONE && col != COL_GOURAUD && (blend == BL_OFF || blend == BL_ALPHA)) {
        // A white diffuse colour taken as the colour's channel is a tint too.
        const bool tint = col == COL_FLAT || pipeline.mColorArg == 2 || pipeline.mAlphaArg == 2;
        const bool linear = tex == TEX_LINEAR || tex == TEX_LINEAR_PAL;
        const bool pal = tex == TEX_POINT_PAL || tex == TEX_LINEAR_PAL;
        const bool wide = PLAT_WIDE_LOOPS && WidePixelLoops();
        return kTexturedXRGB[(wide ? 16 : 0) | (linear ? 8 : 0) | (pal ? 4 : 0) | (tint ? 2 : 0) |
                             (blend == BL_ALPHA ? 1 : 0)];
    }
    return PickSpan(tex, col, blend,
                    target.mBytesPerPixel == 4 ? DST_32 : target.mBytesPerPixel == 2 ? DST_16 : DST_24);
}

// Whether every bilinear sample of a span has weights (1, 0) in both
// directions: the fractions the filter reads (bits 8-15 of the coordinate
// less half a texel) are zero at the first pixel and stay so because the
// steps are whole texels.
inline bool OnTexelCentres(const Rasteriser::Span& s) {
    return ((s.u - 32768) & 0xFF00) == 0 && ((s.v - 32768) & 0xFF00) == 0 && (s.du & 0xFFFF) == 0 &&
           (s.dv & 0xFFFF) == 0;
}

}  // namespace

Rasteriser::Rasteriser(const Target& target, const Pipeline& pipeline, const TLVertex* vertices,
                       int count)
    : mTarget(target), mPipe(pipeline) {
    int tex = TEX_NONE;
    if (pipeline.mTexels != nullptr || pipeline.mIndices != nullptr) {
        const bool pal = pipeline.mIndices != nullptr;
        tex = pipeline.mLinear ? (pal ? TEX_LINEAR_PAL : TEX_LINEAR) : (pal ? TEX_POINT_PAL : TEX_POINT);
    }
    int col = COL_WHITE;
    if (count > 0) {
        mFlat = vertices[0].diffuse;
        for (int i = 1; i < count; i++)
            if (vertices[i].diffuse != mFlat) col = COL_GOURAUD;
        if (col != COL_GOURAUD && mFlat != 0xFFFFFFFFu) col = COL_FLAT;
    }
    int blend = BL_OFF;
    if (pipeline.mBlend) {
        const uint32_t s = pipeline.mSrcBlend, d = pipeline.mDestBlend;
        if (s == BLEND_SRCALPHA && d == BLEND_INVSRCALPHA) blend = BL_ALPHA;
        else if (s == BLEND_SRCALPHA && d == BLEND_ONE) blend = BL_ALPHA_ADD;
        else if (s == BLEND_ONE && d == BLEND_ONE) blend = BL_ADD;
        else if (!(s == BLEND_ONE && d == BLEND_ZERO)) blend = BL_GENERIC;
    }
    mTextured = tex != TEX_NONE;
    mGouraud = col == COL_GOURAUD;
    mSpan = ChooseSpan(target, pipeline, tex, col, blend);
    if (pipeline.mFastSpans && (tex == TEX_LINEAR || tex == TEX_LINEAR_PAL))
        mCentredSpan = ChooseSpan(target, pipeline, tex == TEX_LINEAR ? TEX_POINT : TEX_POINT_PAL, col, blend);
}

void Rasteriser::Triangle(const TLVertex& a, const TLVertex& b, const TLVertex& c) {
    if (!Finite(a) || !Finite(b) || !Finite(c)) return;
    const double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y, x2 = c.x, y2 = c.y;
    const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0) return;
    // Nothing of it inside the clip: no planes to work out. The rows it puts
    // lie within ceil() of its corners; the columns too, give or take the
    // rounding of an edge, which the pixel to spare covers.
    const Target& t = mTarget;
    if (std::ceil(std::max({y0, y1, y2})) <= double(t.mClipTop) ||
        std::ceil(std::min({y0, y1, y2})) >= double(t.mClipBottom) ||
        std::ceil(std::max({x0, x1, x2})) + 1 <= double(t.mClipLeft) ||
        std::ceil(std::min({x0, x1, x2})) - 1 >= double(t.mClipRight))
        return;

    // Attribute planes: value = a0 + ddx (x - x0) + ddy (y - y0).
    const double tw = mPipe.mTexWidth, th = mPipe.mTexHeight;
    double attr[3][6];
    const TLVertex* vs[3] = {&a, &b, &c};
    for (int i = 0; i < 3; i++) {
        const TLVertex& v = *vs[i];
        attr[i][0] = double(v.u) * tw;
        attr[i][1] = double(v.v) * th;
        attr[i][2] = double(v.diffuse >> 24);
        attr[i][3] = double((v.diffuse >> 16) & 255);
        attr[i][4] = double((v.diffuse >> 8) & 255);
        attr[i][5] = double(v.diffuse & 255);
    }
    double ddx[6], ddy[6];
    for (int k = 0; k < 6; k++) {
        const double d1 = attr[1][k] - attr[0][k], d2 = attr[2][k] - attr[0][k];
        ddx[k] = (d1 * (y2 - y0) - d2 * (y1 - y0)) / area;
        ddy[k] = (d2 * (x1 - x0) - d1 * (x2 - x0)) / area;
    }

    // Sort by y for the edge walk.
    const TLVertex* top = &a;
    const TLVertex* mid = &b;
    const TLVertex* bot = &c;
    if (mid->y < top->y) std::swap(top, mid);
    if (bot->y < mid->y) std::swap(mid, bot);
    if (mid->y < top->y) std::swap(top, mid);

    const double yFirst = std::max(std::ceil(double(top->y)), double(t.mClipTop));
    const double yLast = std::min(std::ceil(double(bot->y)), double(t.mClipBottom));
    if (!(yFirst < yLast)) return;
    auto edgeX = [](const TLVertex* p, const TLVertex* q, double y) {
        // An upright edge (most of them: rectangles) is where it starts; the
        // sum below gives exactly that too.
        if (q->x == p->x) return double(p->x);
        return double(p->x) + (y - double(p->y)) * (double(q->x) - double(p->x)) /
                                  (double(q->y) - double(p->y));
    };
    // The steps are the same on every row. The centred span is set field by
    // field: copied whole, its wide loads would wait on the fields just stored.
    Span s{}, centred{};
    if (mTextured) {
        s.du = centred.du = Fix(ddx[0]);
        s.dv = centred.dv = Fix(ddx[1]);
    }
    if (mGouraud)
        for (int k = 0; k < 4; k++) s.dc[k] = centred.dc[k] = Fix(ddx[2 + k]);
    bool smallSteps = std::llabs(s.du) <= kMaxStepSize && std::llabs(s.dv) <= kMaxStepSize;
    for (int k = 0; k < 4; k++) smallSteps = smallSteps && std::llabs(s.dc[k]) <= kMaxStepSize;
    for (int y = int(yFirst); y < int(yLast); y++) {
        const double yc = y;
        const double xLong = edgeX(top, bot, yc);
        const double xShort = yc < mid->y ? edgeX(top, mid, yc) : edgeX(mid, bot, yc);
        const double xl = std::min(xLong, xShort), xr = std::max(xLong, xShort);
        const double xFirst = std::ceil(xl);
        const double xs = std::max(xFirst, double(t.mClipLeft));
        const double xe = std::min(std::ceil(xr), double(t.mClipRight));
        if (!(xs < xe)) continue;
        const int ix = int(xs);
        // The attributes at the row's first pixel, stepped from there to the
        // first inside the clip as the span loops step: a clip leaves the
        // pixels inside it as they are without it. (A start absurdly far
        // out is worked out where it lies.)
        const double skip = xs - xFirst;
        const bool stepped = smallSteps && skip > 0 && skip <= kMaxStep;
        const double dx = (stepped ? xFirst : xs) - x0, dy = yc - y0;
        const int64_t steps = stepped ? int64_t(skip) : 0;
        if (mTextured) {
            s.u = Fix(attr[0][0] + ddx[0] * dx + ddy[0] * dy) + steps * s.du;
            s.v = Fix(attr[0][1] + ddx[1] * dx + ddy[1] * dy) + steps * s.dv;
        }
        if (mGouraud)
            for (int k = 0; k < 4; k++)
                s.c[k] = Fix(attr[0][2 + k] + ddx[2 + k] * dx + ddy[2 + k] * dy) + steps * s.dc[k];
        uint8_t* row = t.mPixels + size_t(y) * size_t(t.mPitch);
        if (mCentredSpan != nullptr && OnTexelCentres(s)) {
            // The filter's top-left texel is the one under u - 1/2, v - 1/2.
            centred.u = s.u - 32768;
            centred.v = s.v - 32768;
            if (mGouraud)
                for (int k = 0; k < 4; k++) centred.c[k] = s.c[k];
            mCentredSpan(t, mPipe, mFlat, row, ix, int(xe) - ix, centred);
        } else {
            mSpan(t, mPipe, mFlat, row, ix, int(xe) - ix, s);
        }
    }
}

void Rasteriser::Line(const TLVertex& a, const TLVertex& b) {
    if (!Finite(a) || !Finite(b)) return;
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    if (dx == 0 && dy == 0) return;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double major0 = xMajor ? a.x : a.y, major1 = xMajor ? b.x : b.y;
    const double dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const double minor0 = xMajor ? a.y : a.x;
    const Target& t = mTarget;
    const double lo = xMajor ? t.mClipLeft : t.mClipTop;
    const double hi = xMajor ? t.mClipRight : t.mClipBottom;
    // The centres crossed, start included and end excluded, in drawing order.
    double first, last;
    int step;
    if (dMajor > 0) {
        first = std::max(std::ceil(major0), lo);
        last = std::min(std::ceil(major1) - 1, hi - 1);
        step = 1;
    } else {
        first = std::min(std::floor(major0), hi - 1);
        last = std::max(std::floor(major1) + 1, lo);
        step = -1;
    }
    if (step > 0 ? first > last : first < last) return;
    const double tw = mPipe.mTexWidth, th = mPipe.mTexHeight;
    const int count = int(std::fabs(last - first)) + 1;
    for (int i = 0; i < count; i++) {
        const double m = first + double(i) * step;
        const double f = (m - major0) / dMajor;
        const double minor = std::floor(minor0 + f * dMinor + 0.5);
        const double px = xMajor ? m : minor, py = xMajor ? minor : m;
        if (px < t.mClipLeft || px >= t.mClipRight || py < t.mClipTop || py >= t.mClipBottom)
            continue;
        Span s{};
        s.u = Fix((a.u + f * (double(b.u) - a.u)) * tw);
        s.v = Fix((a.v + f * (double(b.v) - a.v)) * th);
        for (int k = 0; k < 4; k++) {
            const int shift = 24 - 8 * k;
            const double ca = double((a.diffuse >> shift) & 255), cb = double((b.diffuse >> shift) & 255);
            s.c[k] = Fix(ca + f * (cb - ca));
        }
        mSpan(t, mPipe, mFlat, t.mPixels + size_t(py) * size_t(t.mPitch), int(px), 1, s);
    }
}

}  // namespace plat::raster3d
