#include "platform/FramePresenter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/PixelLerp.h"
#include "platform/WideLoops.h"
#if PLAT_WIDE_LOOPS
#include <immintrin.h>
#endif

namespace plat {

namespace {

ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

int64_t Area(const ScreenRect& r) { return int64_t(r.width) * r.height; }

// Where destination pixel d of a run of `to` pixels samples a run of `from`
// source pixels: the two source pixels it mixes and the share of the second.
struct Tap {
    int a = 0, b = 0;
    uint32_t f = 0;
};

Tap TapAt(int d, int from, int to) {
    // The centre of pixel d, in 16.16 source pixels, less half a pixel.
    const int64_t s = ((int64_t(2 * d + 1) * from) << 16) / (2 * int64_t(to)) - 32768;
    const int64_t i = s >> 16;
    Tap t;
    t.a = int(std::clamp<int64_t>(i, 0, from - 1));
    t.b = int(std::clamp<int64_t>(i + 1, 0, from - 1));
    t.f = uint32_t(s >> 8) & 255;
    return t;
}

// A tap's weights for the pair of source pixels it mixes, eight sixteen-bit
// lanes: 256 - f for each channel of the first, f for each of the second.
void PairWeights(const Tap& t, uint16_t* w) {
    for (int k = 0; k < 4; k++) {
        w[k] = uint16_t(256 - t.f);
        w[4 + k] = uint16_t(t.f);
    }
}

#if PLAT_WIDE_LOOPS
// ScaleRow's pairs from tap i on, eight at a time up to `pairTo`; returns
// the first tap it left. Each load brings two taps' pairs, the first tap's
// in the low half of the register: after the sums, the halves hold pixels
// 0 2 4 6 and 1 3 5 7, put back in order by one permute.
PLAT_AVX2 int ScalePairsEight(const uint32_t* src, const Tap* taps, const uint16_t* weights, int i, int pairTo,
                              uint32_t* out) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (; i + 8 <= pairTo; i += 8) {
        const Tap* t = taps + i;
        const __m256i* w = reinterpret_cast<const __m256i*>(weights + size_t(i) * 8);
        __m256i p[4];
        for (int k = 0; k < 4; k++) {
            const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + t[2 * k].a));
            const __m128i both = _mm_castpd_si128(
                _mm_loadh_pd(_mm_castsi128_pd(first), reinterpret_cast<const double*>(src + t[2 * k + 1].a)));
            p[k] = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(both), _mm256_loadu_si256(w + k));
        }
        const __m256i even = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_unpacklo_epi64(p[0], p[1]), _mm256_unpackhi_epi64(p[0], p[1])), 8);
        const __m256i odd = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_unpacklo_epi64(p[2], p[3]), _mm256_unpackhi_epi64(p[2], p[3])), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(even, odd), order));
    }
    return i;
}

// MixRows eight pixels at a time; returns the first pixel it left.
PLAT_AVX2 int MixRowsEight(const uint32_t* a, const uint32_t* b, uint32_t f, int n, uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256(), fb = _mm256_set1_epi16(short(f)),
                  fa = _mm256_set1_epi16(short(256 - f));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), fa),
                                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), fb)),
                                             8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), fa),
                                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), fb)),
                                             8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// The first group of eight of n pixels where a and b differ: its first
// pixel, or the first of the pixels left over (fewer than eight).
PLAT_AVX2 int FirstDifferenceEight(const uint32_t* a, const uint32_t* b, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        if (!_mm256_testz_si256(_mm256_xor_si256(x, y), _mm256_xor_si256(x, y))) break;
    }
    return i;
}

// From the end r: the end of the last group of eight pixels after `from`
// where a and b differ, groups ending at r, r - 8, ... while they start
// after `from`.
PLAT_AVX2 int LastDifferenceEight(const uint32_t* a, const uint32_t* b, int from, int r) {
    while (r - 8 > from) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + r - 8));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + r - 8));
        if (!_mm256_testz_si256(_mm256_xor_si256(x, y), _mm256_xor_si256(x, y))) break;
        r -= 8;
    }
    return r;
}
#endif

// Source row `src` sampled at each of n taps. The taps from `pairFrom` to
// `pairTo` mix two pixels side by side (b = a + 1: all but the edges); with
// SSE2 there, `weights` holds their PairWeights, eight for each tap. Eight
// taps at a time when `wide`.
void ScaleRow(const uint32_t* src, const Tap* taps, [[maybe_unused]] const uint16_t* weights,
              [[maybe_unused]] int pairFrom, [[maybe_unused]] int pairTo, int n, uint32_t* out,
              [[maybe_unused]] bool wide) {
    int i = 0;
#if defined(__SSE2__)
    for (; i < pairFrom; i++) out[i] = Lerp(src[taps[i].a], src[taps[i].b], taps[i].f);
#if PLAT_WIDE_LOOPS
    if (wide) i = ScalePairsEight(src, taps, weights, i, pairTo, out);
#endif
    // Four pixels at a time, one load bringing each one's two source pixels:
    // each channel of them in sixteen bits, a * (256 - f) + b * f fits
    // there (at most 255 * 256).
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= pairTo; i += 4) {
        const Tap* t = taps + i;
        const __m128i* w = reinterpret_cast<const __m128i*>(weights + size_t(i) * 8);
        auto pair = [&](int k) {
            const __m128i ab = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + t[k].a));
            return _mm_mullo_epi16(_mm_unpacklo_epi8(ab, zero), _mm_loadu_si128(w + k));
        };
        const __m128i p0 = pair(0), p1 = pair(1), p2 = pair(2), p3 = pair(3);
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1)), 8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(p2, p3), _mm_unpackhi_epi64(p2, p3)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; i++) out[i] = Lerp(src[taps[i].a], src[taps[i].b], taps[i].f);
}

// Rows a and b mixed f/256 of the way to b; eight pixels at a time when
// `wide`.
void MixRows(const uint32_t* a, const uint32_t* b, uint32_t f, int n, uint32_t* out, [[maybe_unused]] bool wide) {
    int i = 0;
#if PLAT_WIDE_LOOPS
    if (wide) i = MixRowsEight(a, b, f, n, out);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), fb = _mm_set1_epi16(short(f)), fa = _mm_set1_epi16(short(256 - f));
    auto half = [&](__m128i aw, __m128i bw) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(aw, fa), _mm_mullo_epi16(bw, fb)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i r = _mm_packus_epi16(half(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero)),
                                           half(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
    }
#endif
    for (; i < n; i++) out[i] = Lerp(a[i], b[i], f);
}

const uint32_t* Row(const uint32_t* base, int pitch, int y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(base) + size_t(y) * size_t(pitch));
}
uint32_t* Row(uint32_t* base, int pitch, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(base) + size_t(y) * size_t(pitch));
}

// The first of n pixels where a and b differ, n when none does; sixteen
// bytes at a time, thirty-two when `wide`.
int FirstDifference(const uint32_t* a, const uint32_t* b, int n, [[maybe_unused]] bool wide) {
    int i = 0;
#if PLAT_WIDE_LOOPS
    if (wide) i = FirstDifferenceEight(a, b, n);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) != 0xFFFF) break;
    }
#endif
    while (i < n && a[i] == b[i]) i++;
    return i;
}

// The last of the pixels from `from` to n - 1 where a and b differ, given
// that a[from] and b[from] do.
int LastDifference(const uint32_t* a, const uint32_t* b, int from, int n, [[maybe_unused]] bool wide) {
    int r = n;
#if PLAT_WIDE_LOOPS
    if (wide) r = LastDifferenceEight(a, b, from, r);
#endif
#if defined(__SSE2__)
    while (r - 4 > from) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + r - 4));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + r - 4));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) != 0xFFFF) break;
        r -= 4;
    }
#endif
    do r--;
    while (a[r] == b[r]);
    return r;
}

}  // namespace

std::vector<ScreenRect> FrameDiff::Changes(const uint32_t* pixels, int width, int height, int pitch,
                                           const ScreenRect* within) {
    std::vector<ScreenRect> out;
    if (pixels == nullptr || width <= 0 || height <= 0) return out;
    if (width != mWidth || height != mHeight) {
        mLast.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; y++)
            std::memcpy(&mLast[size_t(y) * size_t(width)], Row(pixels, pitch, y), size_t(width) * 4);
        mWidth = width;
        mHeight = height;
        out.push_back({0, 0, width, height});
        return out;
    }
    ScreenRect area{0, 0, width, height};
    if (within != nullptr) area = Intersect(area, *within);
    if (area.width <= 0 || area.height <= 0) return out;
    const int x0 = area.x, n = area.width, yEnd = area.y + area.height;
    const bool wide = WidePixelLoops();
    for (int top = area.y; top < yEnd; top += kBand) {
        const int bandEnd = std::min(top + kBand, yEnd);
        int left = INT_MAX, right = -1, first = -1, last = -1;
        for (int y = top; y < bandEnd; y++) {
            const uint32_t* cur = Row(pixels, pitch, y) + x0;
            uint32_t* old = &mLast[size_t(y) * size_t(width)] + x0;
            // Rows alike are the rule: the library's compare tells them
            // fastest; a row that differs is searched from both ends.
            if (std::memcmp(cur, old, size_t(n) * 4) == 0) continue;
            const int l = FirstDifference(cur, old, n, wide);
            const int r = LastDifference(cur, old, l, n, wide);
            std::memcpy(old + l, cur + l, size_t(r - l + 1) * 4);
            left = std::min(left, x0 + l);
            right = std::max(right, x0 + r);
            if (first < 0) first = y;
            last = y;
        }
        if (right < 0) continue;
        const ScreenRect band{left, first, right - left + 1, last - first + 1};
        if (!out.empty()) {
            // A change that goes on from the band above joins its rectangle
            // when that costs little more than two would.
            ScreenRect& above = out.back();
            if (above.y + above.height == band.y) {
                const int ux0 = std::min(above.x, band.x);
                const int ux1 = std::max(above.x + above.width, band.x + band.width);
                const ScreenRect joined{ux0, above.y, ux1 - ux0, above.height + band.height};
                if (Area(joined) * 4 <= (Area(above) + Area(band)) * 5) {
                    above = joined;
                    continue;
                }
            }
        }
        out.push_back(band);
    }
    return out;
}

ScreenRect ScaledArea(const ScreenRect& changed, int srcWidth, int srcHeight, const ScreenRect& placed) {
    if (srcWidth <= 0 || srcHeight <= 0 || placed.width <= 0 || placed.height <= 0) return {0, 0, 0, 0};
    if (placed.width == srcWidth && placed.height == srcHeight)
        return Intersect({placed.x + changed.x, placed.y + changed.y, changed.width, changed.height}, placed);
    // A destination pixel mixes the source pixels at floor(s) and floor(s) + 1,
    // s = (d + 1/2) * from / to - 1/2; the ranges below hold every d whose
    // pair meets the changed span, with a pixel to spare for the rounding.
    auto span = [](int start, int length, int from, int to, int& d0, int& d1) {
        const int64_t end = int64_t(start) + length;
        d0 = int((int64_t(2 * start - 1) * to) / (2 * int64_t(from))) - 2;
        d1 = int(((2 * end + 1) * to + 2 * int64_t(from) - 1) / (2 * int64_t(from))) + 2;
    };
    int dx0 = 0, dx1 = 0, dy0 = 0, dy1 = 0;
    span(changed.x, changed.width, srcWidth, placed.width, dx0, dx1);
    span(changed.y, changed.height, srcHeight, placed.height, dy0, dy1);
    return Intersect({placed.x + dx0, placed.y + dy0, dx1 - dx0, dy1 - dy0}, placed);
}

void ScaleFrame(const uint32_t* src, int srcWidth, int srcHeight, int srcPitch, uint32_t* dest,
                int destWidth, int destHeight, int destPitch, const ScreenRect& placed,
                const ScreenRect& clip) {
    if (src == nullptr || dest == nullptr || srcWidth <= 0 || srcHeight <= 0) return;
    const ScreenRect r = Intersect(Intersect(clip, placed), {0, 0, destWidth, destHeight});
    if (r.width <= 0 || r.height <= 0) return;
    if (placed.width == srcWidth && placed.height == srcHeight) {
        for (int y = r.y; y < r.y + r.height; y++)
            std::memcpy(Row(dest, destPitch, y) + r.x, Row(src, srcPitch, y - placed.y) + (r.x - placed.x),
                        size_t(r.width) * 4);
        return;
    }
    // The columns once; each source row is scaled across once, into one of
    // two lines, and each destination row mixes the two lines it lies between.
    std::vector<Tap> cols(static_cast<size_t>(r.width));
    for (int i = 0; i < r.width; i++) cols[size_t(i)] = TapAt(r.x + i - placed.x, srcWidth, placed.width);
    // The run of columns whose two source pixels lie side by side.
    int pairFrom = 0;
    while (pairFrom < r.width && cols[size_t(pairFrom)].b != cols[size_t(pairFrom)].a + 1) pairFrom++;
    int pairTo = pairFrom;
    while (pairTo < r.width && cols[size_t(pairTo)].b == cols[size_t(pairTo)].a + 1) pairTo++;
#if defined(__SSE2__)
    std::vector<uint16_t> weights(size_t(r.width) * 8);
    for (int i = pairFrom; i < pairTo; i++) PairWeights(cols[size_t(i)], &weights[size_t(i) * 8]);
    const uint16_t* colWeights = weights.data();
#else
    const uint16_t* colWeights = nullptr;
#endif
    const bool wide = WidePixelLoops();
    std::vector<uint32_t> lines(size_t(r.width) * 2);
    int lineRow[2] = {-1, -1};
    // The line of source row sy, made in the slot that does not hold `keep`.
    auto line = [&](int sy, int keep) -> const uint32_t* {
        for (int k = 0; k < 2; k++)
            if (lineRow[k] == sy) return &lines[size_t(k) * size_t(r.width)];
        const int k = lineRow[0] == keep ? 1 : 0;
        uint32_t* out = &lines[size_t(k) * size_t(r.width)];
        ScaleRow(Row(src, srcPitch, sy), cols.data(), colWeights, pairFrom, pairTo, r.width, out, wide);
        lineRow[k] = sy;
        return out;
    };
    for (int y = r.y; y < r.y + r.height; y++) {
        const Tap t = TapAt(y - placed.y, srcHeight, placed.height);
        uint32_t* out = Row(dest, destPitch, y) + r.x;
        const uint32_t* top = line(t.a, t.b);
        if (t.f == 0 || t.b == t.a) {
            std::memcpy(out, top, size_t(r.width) * 4);
            continue;
        }
        const uint32_t* bottom = line(t.b, t.a);
        MixRows(top, bottom, t.f, r.width, out, wide);
    }
}

}  // namespace plat
