// MemoryImage: fills, lines and unscaled blits into the 32-bit bits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/KavoAppBase.h"
#include "graphics/MemoryImage.h"
#include "graphics/LineWalkAA.h"
#include "graphics/MemoryImageBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
// Defined only when the compiler targets SSE2. Every vector loop below leaves its last pixels to a
// scalar loop, and leaves the whole row to it when its conditions fail.
#define KAVO_BLEND_SSE2 1
#endif

namespace Kavo {

namespace {

// Gate for the vector paths, whose lane arithmetic is only matched to the scalar rules for
// channels in 0..255.
bool InByteRange(int v) { return v >= 0 && v <= 255; }

// True when the table saturates exactly like min(i, 255) over all 512 entries,
// so a saturating byte add gives the same results as the lookups.
bool IsPlainClampTable(const uint8_t* theTable) {
    // Built once on first use, with the same entries as the built-in table of blend::ClampTable,
    // so an application table equal to it also takes the vector path.
    static const struct Plain {
        uint8_t mEntries[512];
        Plain() {
            for (int i = 0; i < 512; i++) mEntries[i] = uint8_t(i < 256 ? i : 255);
        }
    } sPlain;
    // All 512 bytes are compared on every call, so theTable needs 512 readable entries; a single
    // differing entry sends the blit to the table lookups.
    return std::memcmp(theTable, sPlain.mEntries, sizeof sPlain.mEntries) == 0;
}

#if KAVO_BLEND_SSE2
// Four source pixels starting at i.
inline __m128i Load4(const blend::BitsSource& theSrc, size_t i) {
    // Unaligned load of four consecutive pixels; the caller keeps i + 3 inside the source.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(theSrc.mBits + i));
}
// _mm_set_epi32 takes its highest lane first, so lane 0 holds pixel i, the same order an unaligned
// load of bits gives.
inline __m128i Load4(const blend::PaletteSource& theSrc, size_t i) {
    return _mm_set_epi32(int(theSrc[i + 3]), int(theSrc[i + 2]), int(theSrc[i + 1]),
                         int(theSrc[i]));
}
// Unaligned, since destination rows start wherever theX puts them.
inline __m128i LoadDest4(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void StoreDest4(uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Asks for a destination row ahead of time: blits jump between rows far apart.
inline void PrefetchRow(const uint32_t* p, int theCount) {
    // One request per 16 pixels, that is per 64 bytes of the row.
    for (int n = 0; n < theCount; n += 16)
        _mm_prefetch(reinterpret_cast<const char*>(p + n), _MM_HINT_T0);
}
// From row y of theHeight rows: the rows a few below it (all of them up to
// there on the first row).
constexpr int kPrefetchRows = 3;
// Example with kPrefetchRows 3: row 0 asks for rows 1, 2 and 3, row 1 for row 4, row 2 for row 5.
// Each row is requested once, and none at or past theHeight.
inline void PrefetchAhead(const uint32_t* theRow, size_t thePitch, int y, int theHeight,
                          int theCount) {
    for (int n = y == 0 ? 1 : kPrefetchRows; n <= kPrefetchRows && y + n < theHeight; n++)
        PrefetchRow(theRow + size_t(n) * thePitch, theCount);
}
// Bytes of two pixels widened to 16-bit lanes (b, g, r, a, b, g, r, a).
inline __m128i Lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
// Lo16 widens the first two pixels of v and Hi16 the last two, each byte zero-extended to a word.
inline __m128i Hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// Each pixel's alpha lane copied into its four lanes.
inline __m128i Alpha16(__m128i v16) {
    // Mask 0xFF picks word 3 of each 64-bit half, which is the pixel's alpha lane, and copies it
    // into all four words.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v16, 0xFF), 0xFF);
}
#endif

// Fraction taken toward minus infinity: Frac(-1.25) is 0.75 and Frac(2.5) is 0.5.
double Frac(double v) { return v - std::floor(v); }

// Pixels of theRect that lie inside a width x height image.
Rect InsideImage(const Rect& theRect, int theWidth, int theHeight) {
    // A rect wholly outside the image gives a non-positive width or height, which the callers test
    // before drawing.
    return theRect.Intersection(Rect(0, 0, theWidth, theHeight));
}

}  // namespace

// ---------------------------------------------------------------- fills

void MemoryImage::FillRect(const Rect& theRect, const Color& theColor, int) {
    // BitsChanged at the end runs even when the clipped rect is empty.
    uint32_t* aBits = GetBits();
    Rect r = InsideImage(theRect, mWidth, mHeight);
    if (r.mWidth > 0 && r.mHeight > 0) {
        // An opaque colour replaces the pixels, alpha included, with no blending.
        if (theColor.mAlpha == 255) {
            uint32_t aPixel = 0xFF000000u | (uint32_t(theColor.mRed) << 16) |
                              (uint32_t(theColor.mGreen) << 8) | uint32_t(theColor.mBlue);
            for (int y = r.mY; y < r.mY + r.mHeight; y++)
                std::fill_n(aBits + size_t(y) * size_t(mWidth) + size_t(r.mX), r.mWidth, aPixel);
        } else {
            // The channels are multiplied by k once here, so the opaque rule below needs one
            // multiply per channel. Example: red 200 at k 128 over a red of 100 gives (25600 +
            // 12800) >> 8 = 150.
            const int k = theColor.mAlpha;
            const int sr = theColor.mRed * k, sg = theColor.mGreen * k, sb = theColor.mBlue * k;
            auto aPixel = [&](uint32_t* p) {
                const uint32_t d = *p;
                // Only opaque pixels with 0 < k < 255 take this shortcut. A k of 0 leaves pixels
                // alone through blend::Over, and any other destination alpha goes through its full
                // rule.
                if ((d >> 24) == 255 && k > 0 && k < 255) {
                    // The over rule onto an opaque pixel: A = 255 and w = k.
                    *p = 0xFF000000u |
                         uint32_t(((sr + int((d >> 16) & 0xFF) * (256 - k)) >> 8) & 0xFF) << 16 |
                         uint32_t(((sg + int((d >> 8) & 0xFF) * (256 - k)) >> 8) & 0xFF) << 8 |
                         uint32_t(((sb + int(d & 0xFF) * (256 - k)) >> 8) & 0xFF);
                } else {
                    *p = blend::Over(d, theColor.mRed, theColor.mGreen, theColor.mBlue, k);
                }
            };
#if KAVO_BLEND_SSE2
            // Four opaque pixels at a time: every term stays below 65536, so the
            // 16-bit lanes give the same integers as the rule above.
            const bool aFast = k > 0 && k < 255 && InByteRange(theColor.mRed) &&
                               InByteRange(theColor.mGreen) && InByteRange(theColor.mBlue);
            // Highest lane first, so the words read b, g, r, 0 per pixel, as Lo16 and Hi16 lay
            // them out. The alpha word gets only d times (256 - k), and the OR below replaces it.
            const __m128i aSrc16 = _mm_set_epi16(0, short(sr), short(sg), short(sb), 0,
                                                 short(sr), short(sg), short(sb));
            const __m128i aInv16 = _mm_set1_epi16(short(256 - k));
            const __m128i anAlphaMask = _mm_set1_epi32(int(0xFF000000u));
#endif
            for (int y = r.mY; y < r.mY + r.mHeight; y++) {
                uint32_t* p = aBits + size_t(y) * size_t(mWidth) + size_t(r.mX);
                int x = 0;
#if KAVO_BLEND_SSE2
                if (aFast) {
                    for (; x + 4 <= r.mWidth; x += 4, p += 4) {
                        const __m128i d = LoadDest4(p);
                        const __m128i anA = _mm_and_si128(d, anAlphaMask);
                        // cmpeq sets all 16 bytes only when each of the four alpha bytes is 255. A
                        // group with any other alpha is done pixel by pixel, and each of its
                        // pixels takes either the shortcut or blend::Over.
                        if (_mm_movemask_epi8(_mm_cmpeq_epi32(anA, anAlphaMask)) != 0xFFFF) {
                            for (int i = 0; i < 4; i++) aPixel(p + i);
                            continue;
                        }
                        // (d (256 - k) + c k) >> 8 per word. The largest sum, 255 (256 - k) + 255
                        // k = 65280, still fits an unsigned word under the logical shift, and the
                        // result fits a byte, so the pack never saturates.
                        const __m128i lo = _mm_srli_epi16(
                            _mm_add_epi16(_mm_mullo_epi16(Lo16(d), aInv16), aSrc16), 8);
                        const __m128i hi = _mm_srli_epi16(
                            _mm_add_epi16(_mm_mullo_epi16(Hi16(d), aInv16), aSrc16), 8);
                        // The OR sets every alpha to 255, the alpha the scalar rule writes.
                        StoreDest4(p, _mm_or_si128(_mm_packus_epi16(lo, hi), anAlphaMask));
                    }
                }
#endif
                // Handles the 0 to 3 pixels after the last group, or the whole row when aFast is
                // false or SSE2 is absent.
                for (; x < r.mWidth; x++, p++) aPixel(p);
            }
        }
    }
    BitsChanged();
}

// Sets the clipped pixels to 0, transparent black, with no blending; BitsChanged runs even when
// nothing is inside.
void MemoryImage::ClearRect(const Rect& theRect) {
    uint32_t* aBits = GetBits();
    Rect r = InsideImage(theRect, mWidth, mHeight);
    if (r.mWidth > 0 && r.mHeight > 0) {
        for (int y = r.mY; y < r.mY + r.mHeight; y++)
            std::fill_n(aBits + size_t(y) * size_t(mWidth) + size_t(r.mX), r.mWidth, 0u);
    }
    BitsChanged();
}

// Blends theColor into each span with a weight taken from one coverage byte per pixel; the draw
// mode and the int before theCoverage are not read. The first byte of theCoverage belongs to image
// pixel (theCoverX, theCoverY), and each row is theCoverPitch bytes.
void MemoryImage::FillSpansWithCoverage(const Span* theSpans, int theSpanCount,
                                        const Color& theColor, int, const uint8_t* theCoverage,
                                        int theCoverX, int theCoverY, int theCoverPitch) {
    uint32_t* aBits = GetBits();
    for (int i = 0; i < theSpanCount; i++) {
        const Span& s = theSpans[i];
        if (s.mY < 0 || s.mY >= mHeight) continue;
        // Spans are clipped to the image columns; a span wholly outside gives x1 <= x0 and draws
        // no pixel.
        int x0 = std::max(s.mX, 0), x1 = std::min(s.mX + s.mWidth, mWidth);
        uint32_t* aRow = aBits + size_t(s.mY) * size_t(mWidth);
        // Offset so that aCover[x] is the byte for image column x on row s.mY.
        const uint8_t* aCover =
            theCoverage + ptrdiff_t(s.mY - theCoverY) * theCoverPitch - theCoverX;
        for (int x = x0; x < x1; x++) {
            // Coverage 255 keeps the full alpha and coverage 0 drops it. At alpha 255 these give
            // 255 * 256 >> 8 = 255 and 255 >> 8 = 0; alpha 128 at coverage 127 gives 64.
            int k = (theColor.mAlpha * (aCover[x] + 1)) >> 8;
            if (k > 0)
                aRow[x] = blend::Over(aRow[x], theColor.mRed, theColor.mGreen, theColor.mBlue, k);
        }
    }
    BitsChanged();
}

// ---------------------------------------------------------------- lines

void MemoryImage::DrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                           const Color& theColor, int theDrawMode) {
    // A horizontal line becomes a one-pixel-high FillRect spanning both TruncToInt ends,
    // inclusive. FillRect does not read its mode argument, so it blends with the over rule in
    // every mode and calls BitsChanged itself.
    if (theStartY == theEndY) {
        int x1 = TruncToInt(std::min(theStartX, theEndX)), x2 = TruncToInt(std::max(theStartX, theEndX));
        FillRect(Rect(x1, TruncToInt(theStartY), x2 - x1 + 1, 1), theColor, theDrawMode);
        return;
    }
    // Vertical lines likewise become a one-pixel-wide FillRect.
    if (theStartX == theEndX) {
        int y1 = TruncToInt(std::min(theStartY, theEndY)), y2 = TruncToInt(std::max(theStartY, theEndY));
        FillRect(Rect(TruncToInt(theStartX), y1, 1, y2 - y1 + 1), theColor, theDrawMode);
        return;
    }
    // Modes other than normal and additive draw nothing, though BitsChanged still runs.
    if (theDrawMode == DRAWMODE_NORMAL)
        NormalDrawLine(theStartX, theStartY, theEndX, theEndY, theColor);
    else if (theDrawMode == DRAWMODE_ADDITIVE)
        AdditiveDrawLine(theStartX, theStartY, theEndX, theEndY, theColor);
    BitsChanged();
}

namespace {

// The Bresenham walk shared by both line modes; thePlot(x, y) draws a pixel.
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, bool additive, int theWidth,
              int theHeight, Plot thePlot) {
    // Equal extents make y the major axis.
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    // Work in (major, minor) coordinates.
    double M1 = xMajor ? x1 : y1, m1 = xMajor ? y1 : x1;
    double M2 = xMajor ? x2 : y2, m2 = xMajor ? y2 : x2;
    // The walk always runs toward larger major values, so swapping the endpoints gives the same
    // pixels.
    if (M1 > M2) std::swap(M1, M2), std::swap(m1, m2);
    const double dM = std::fabs(M2 - M1), dm = std::fabs(m2 - m1);
    const int aMinorStep = m2 >= m1 ? 1 : -1;
    // Bresenham terms, doubled: inc1 is added when the minor coordinate stays, inc2 (never
    // positive) when it steps.
    const int inc1 = TruncToInt(2 * dm);
    const int inc2 = TruncToInt(2 * (dm - dM));
    // Additive lines start from the plain 2 dm - dM. Normal lines add Frac(m1) * inc1, so a start
    // partway into a minor pixel reaches its first step sooner.
    int e = additive ? TruncToInt(2 * dm - dM) : TruncToInt(Frac(m1) * inc1 + TruncToInt(2 * dm - dM));

    // The truncated box of the two endpoints; the walk stops as soon as a step leaves it, so the
    // error term cannot carry the line past its far end.
    const int aMinLo = TruncToInt(std::min(m1, m2)), aMinHi = TruncToInt(std::max(m1, m2));
    const int aMajLo = TruncToInt(M1), aMajHi = TruncToInt(M2);
    int pM = TruncToInt(M1), pm = TruncToInt(m1);
    // M only counts steps, floor(M2 - M1) + 1 of them; pM holds the integer position.
    for (double M = M1; M <= M2; M += 1.0) {
        if (pM < aMajLo || pM > aMajHi || pm < aMinLo || pm > aMinHi) break;
        int x = xMajor ? pM : pm, y = xMajor ? pm : pM;
        // Pixels outside the image are skipped but the walk goes on, so a line entering from off
        // the image keeps its course.
        if (x >= 0 && y >= 0 && x < theWidth && y < theHeight) thePlot(x, y);
        // Example with dM 4 and dm 2 in additive mode: e starts at 0, inc1 is 4 and inc2 is -4.
        // The minor coordinate steps after the second and the fourth pixel.
        if (e <= 0) {
            e += inc1;
        } else {
            pm += aMinorStep;
            e += inc2;
        }
        pM++;
    }
}

}  // namespace

void MemoryImage::NormalDrawLine(double theStartX, double theStartY, double theEndX,
                                 double theEndY, const Color& theColor) {
    uint32_t* aBits = GetBits();
    const int r = theColor.mRed, g = theColor.mGreen, b = theColor.mBlue, a = theColor.mAlpha;
    const size_t w = size_t(mWidth);
    // An opaque line writes its pixels outright, with each channel scaled by 255/256 and rounded:
    // 255 becomes (65025 + 127) >> 8 = 254, while 100 stays 100.
    if (a == 255) {
        const uint32_t aPixel = 0xFF000000u | (uint32_t((r * 255 + 127) >> 8) << 16) |
                                (uint32_t((g * 255 + 127) >> 8) << 8) |
                                uint32_t((b * 255 + 127) >> 8);
        WalkLine(theStartX, theStartY, theEndX, theEndY, false, mWidth, mHeight,
                 [&](int x, int y) { aBits[size_t(y) * w + size_t(x)] = aPixel; });
        return;
    }
    // The colour is premultiplied by alpha and rounded, then given the same 255/256 scaling; the
    // destination keeps (256 - a)/256 of each channel, rounded. Example: red 200 at alpha 128 over
    // 50 gives pr 100 and sr 100, plus (6400 + 127) >> 8 = 25, so 125.
    const int pr = (r * a + 128) >> 8, pg = (g * a + 128) >> 8, pb = (b * a + 128) >> 8;
    const int sr = (pr * 255 + 127) >> 8, sg = (pg * 255 + 127) >> 8, sb = (pb * 255 + 127) >> 8;
    WalkLine(theStartX, theStartY, theEndX, theEndY, false, mWidth, mHeight, [&](int x, int y) {
        uint32_t& d = aBits[size_t(y) * w + size_t(x)];
        auto ch = [&](int s, int shift) {
            int dc = int((d >> shift) & 0xFF);
            return uint32_t((s + ((dc * (256 - a) + 127) >> 8)) & 0xFF) << shift;
        };
        // Alpha is written as 255 whatever the destination held.
        d = 0xFF000000u | ch(sr, 16) | ch(sg, 8) | ch(sb, 0);
    });
}

void MemoryImage::AdditiveDrawLine(double theStartX, double theStartY, double theEndX,
                                   double theEndY, const Color& theColor) {
    uint32_t* aBits = GetBits();
    // The application's saturation table when mApp is set, otherwise the built-in min(i, 255)
    // table.
    const uint8_t* aClamp = blend::ClampTable(mApp);
    const int a = theColor.mAlpha;
    // Integer division: red 200 at alpha 128 adds 25600 / 255 = 100.
    const int ar = theColor.mRed * a / 255, ag = theColor.mGreen * a / 255,
              ab = theColor.mBlue * a / 255;
    const size_t w = size_t(mWidth);
    WalkLine(theStartX, theStartY, theEndX, theEndY, true, mWidth, mHeight, [&](int x, int y) {
        uint32_t& d = aBits[size_t(y) * w + size_t(x)];
        // Each channel saturates through the table, and the alpha becomes 255.
        d = 0xFF000000u | blend::AddRGB(d, ar, ag, ab, aClamp);
    });
}

void MemoryImage::DrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                             const Color& theColor, int theDrawMode) {
    // Axis-aligned lines take the non-antialiased path through a qualified call, which does not
    // dispatch to an override.
    if (theStartY == theEndY || theStartX == theEndX) {
        MemoryImage::DrawLine(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode);
        return;
    }
    // Only normal mode is drawn antialiased; other modes only call BitsChanged.
    if (theDrawMode == DRAWMODE_NORMAL)
        NormalDrawLineAA(theStartX, theStartY, theEndX, theEndY, theColor);
    BitsChanged();
}

void MemoryImage::NormalDrawLineAA(double theStartX, double theStartY, double theEndX,
                                   double theEndY, const Color& theColor) {
    uint32_t* aBits = GetBits();
    const bool anOpaque = theColor.mAlpha == 255;
    WalkLineAA(theStartX, theStartY, theEndX, theEndY, mWidth, mHeight,
               [&](int x, int y, uint32_t theCoverage) {
                   // When the colour is opaque, coverage becomes the over weight directly;
                   // otherwise it is scaled by alpha + 1. Coverage 200 at alpha 127 gives 200 *
                   // 128 >> 8 = 100, and blend::Over leaves the pixel for a weight of 0.
                   const int k = anOpaque ? int(theCoverage)
                                          : (int(theCoverage) * (theColor.mAlpha + 1)) >> 8;
                   uint32_t& d = aBits[size_t(y) * size_t(mWidth) + size_t(x)];
                   d = blend::Over(d, theColor.mRed, theColor.mGreen, theColor.mBlue, k);
               });
}

// ---------------------------------------------------------------- blits

void MemoryImage::Blit(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                       const Color& theColor, int theDrawMode) {
    // mDrawn is set before any check, so a source that is not a MemoryImage, or a blit in an
    // unsupported mode, still marks the image drawn.
    theImage->mDrawn = true;
    MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage);
    if (aSrc == nullptr || (theDrawMode != DRAWMODE_NORMAL && theDrawMode != DRAWMODE_ADDITIVE))
        return;
    // A source with no pixel form gets GetBits first. The blits then read mBits, or the colour
    // table and indices when mBits is null.
    if (!aSrc->HasPixelForm()) aSrc->GetBits();
    // BitsChanged runs after either blit, even when clipping leaves nothing.
    if (theDrawMode == DRAWMODE_NORMAL) NormalBlit(aSrc, theX, theY, theSrcRect, theColor);
    else AdditiveBlit(aSrc, theX, theY, theSrcRect, theColor);
    BitsChanged();
}

namespace {

// Cuts a blit to the pixels inside both images; false when nothing is left.
bool ClipBlit(int& theX, int& theY, Rect& theSrc, int theDestWidth, int theDestHeight,
              int theSrcWidth, int theSrcHeight) {
    // Clips in source space and then in destination space, moving the other origin by the same
    // amount. Example: a 20x20 source, a 10x10 destination, theX 5 and source rect (-3, 0, 10, 5).
    // The source cut gives (0, 0, 7, 5) and theX 8; the destination cut leaves width 2, so the
    // blit copies (0, 0, 2, 5) to x 8.
    Rect aSrc = theSrc.Intersection(Rect(0, 0, theSrcWidth, theSrcHeight));
    theX += aSrc.mX - theSrc.mX;
    theY += aSrc.mY - theSrc.mY;
    Rect aDest = Rect(theX, theY, aSrc.mWidth, aSrc.mHeight)
                     .Intersection(Rect(0, 0, theDestWidth, theDestHeight));
    // Whatever the destination lost at its left or top is skipped in the source too.
    aSrc.mX += aDest.mX - theX;
    aSrc.mY += aDest.mY - theY;
    aSrc.mWidth = aDest.mWidth;
    aSrc.mHeight = aDest.mHeight;
    theX = aDest.mX;
    theY = aDest.mY;
    theSrc = aSrc;
    // The out parameters are updated even when false is returned.
    return aSrc.mWidth > 0 && aSrc.mHeight > 0;
}

}  // namespace

namespace {

// Calls thePixel(destination pixel, source pixel) for every pixel of a clipped blit.
template <typename Source, typename PixelOp>
void ForEachBlitPixel(uint32_t* theDest, size_t theDestWidth, int theX, int theY,
                      const Rect& theSrcRect, int theSrcWidth, Source theSrc, PixelOp thePixel) {
    // There are no bounds checks: theSrcRect and (theX, theY) must already be clipped, as ClipBlit
    // does.
    for (int y = 0; y < theSrcRect.mHeight; y++) {
        uint32_t* d = theDest + size_t(theY + y) * theDestWidth + size_t(theX);
        const size_t aRow = size_t(theSrcRect.mY + y) * size_t(theSrcWidth) + size_t(theSrcRect.mX);
        for (int x = 0; x < theSrcRect.mWidth; x++) thePixel(d[x], theSrc[aRow + size_t(x)]);
    }
}

// Every pixel composited on its own (a destination with transparency, or a colour).
template <typename Source>
void NormalBlitPerPixel(uint32_t* theDest, size_t theDestWidth, int theX, int theY,
                        const Rect& theSrcRect, int theSrcWidth, Source theSrc,
                        const Color& theColor) {
    // Compared with the whole of Color::White; when equal, the source is composited with its own
    // alpha and no colour is applied.
    const bool aWhite = theColor == Color::White;
    // For a grey colour, red stands for all three factors, which equal it anyway.
    const bool aGrey = theColor.mRed == theColor.mGreen && theColor.mGreen == theColor.mBlue;
    const int cr = theColor.mRed, cg = aGrey ? theColor.mRed : theColor.mGreen,
              cb = aGrey ? theColor.mRed : theColor.mBlue;
    ForEachBlitPixel(theDest, theDestWidth, theX, theY, theSrcRect, theSrcWidth, theSrc,
                     [&](uint32_t& d, uint32_t s) {
                         const int sA = int(s >> 24);
                         const int sr = int((s >> 16) & 0xFF), sg = int((s >> 8) & 0xFF),
                                   sb = int(s & 0xFF);
                         if (aWhite) {
                             if (sA != 0) d = blend::Over(d, sr, sg, sb, sA);
                             return;
                         }
                         // Colour alpha scales the source alpha: 128 with a source alpha of 100
                         // gives 12800 / 255 = 50. A weight of 0 leaves the pixel.
                         const int k = theColor.mAlpha * sA / 255;
                         // Channels are modulated as (s c) >> 8, so 255 by 255 gives 254.
                         if (k != 0)
                             d = blend::Over(d, (sr * cr) >> 8, (sg * cg) >> 8, (sb * cb) >> 8, k);
                     });
}

// Copies theCount source pixels from index i on.
// (Runs are short: a plain vector loop beats a library copy here.)
inline void CopyRun(uint32_t* theDest, const blend::BitsSource& theSrc, size_t i, int theCount) {
    // Example with a count of 6: vector stores cover pixels 0..3, then the overlapping store
    // rewrites 2..5 with the same source values. Counts under 4 use only the scalar loop.
    int n = 0;
#if KAVO_BLEND_SSE2
    for (; n + 4 <= theCount; n += 4) StoreDest4(theDest + n, Load4(theSrc, i + size_t(n)));
    if (theCount >= 4 && n < theCount) {  // the last four again, overlapping
        StoreDest4(theDest + theCount - 4, Load4(theSrc, i + size_t(theCount - 4)));
        n = theCount;
    }
#endif
    for (; n < theCount; n++) theDest[n] = theSrc.mBits[i + size_t(n)];
}
inline void CopyRun(uint32_t* theDest, const blend::PaletteSource& theSrc, size_t i,
                    int theCount) {
    // Palette pixels are looked up one at a time.
    for (int n = 0; n < theCount; n++) theDest[n] = theSrc[i + size_t(n)];
}

// Opaque destination, no modulation: the source's alpha runs drive the copy.
template <typename Source>
void NormalBlitRuns(uint32_t* theDest, size_t theDestWidth, int theX, int theY,
                    const Rect& theSrcRect, int theSrcWidth, Source theSrc, const uint8_t* theRuns) {
    // theRuns holds one byte per source pixel, indexed like the source. The byte at a run's first
    // pixel gives the run's length, cut to the pixels left in the row: 10 at x 95 of a 100-wide
    // rect gives 5.
    for (int y = 0; y < theSrcRect.mHeight; y++) {
        uint32_t* d = theDest + size_t(theY + y) * theDestWidth + size_t(theX);
        const size_t aRow = size_t(theSrcRect.mY + y) * size_t(theSrcWidth) + size_t(theSrcRect.mX);
#if KAVO_BLEND_SSE2
        // Asks for destination rows a few below this one before they are written.
        PrefetchAhead(d, theDestWidth, y, theSrcRect.mHeight, theSrcRect.mWidth);
#endif
        int x = 0;
        while (x < theSrcRect.mWidth) {
            const int aRun = std::min(int(theRuns[aRow + size_t(x)]), theSrcRect.mWidth - x);
            // The run's first pixel decides the whole run: alpha 255 copies it, 0 skips it, and
            // any other alpha blends each pixel of the run with its own alpha. The run data must
            // therefore group pixels that fall in the same case.
            const uint32_t anAlpha = theSrc[aRow + size_t(x)] >> 24;
            if (anAlpha == 255) {
                CopyRun(d + x, theSrc, aRow + size_t(x), aRun);
            } else if (anAlpha != 0) {
                int i = 0;
#if KAVO_BLEND_SSE2
                // d (256 - k) and s k stay below 65536 in the 16-bit lanes.
                const __m128i a256 = _mm_set1_epi16(256);
                const __m128i anAlphaMask = _mm_set1_epi32(int(0xFF000000u));
                // The vector form of blend::OverOpaque: (d (256 - k)) >> 8 + (s k) >> 8 per
                // channel, with k the source alpha in every word, then alpha 255.
                auto aBlend4 = [&](int at) {
                    const __m128i s4 = Load4(theSrc, aRow + size_t(x + at));
                    const __m128i d4 = LoadDest4(d + x + at);
                    const __m128i sLo = Lo16(s4), sHi = Hi16(s4);
                    const __m128i kLo = Alpha16(sLo), kHi = Alpha16(sHi);
                    const __m128i lo = _mm_add_epi16(
                        _mm_srli_epi16(_mm_mullo_epi16(Lo16(d4), _mm_sub_epi16(a256, kLo)), 8),
                        _mm_srli_epi16(_mm_mullo_epi16(sLo, kLo), 8));
                    const __m128i hi = _mm_add_epi16(
                        _mm_srli_epi16(_mm_mullo_epi16(Hi16(d4), _mm_sub_epi16(a256, kHi)), 8),
                        _mm_srli_epi16(_mm_mullo_epi16(sHi, kHi), 8));
                    return _mm_or_si128(_mm_packus_epi16(lo, hi), anAlphaMask);
                };
                // Example with a run of 6: aLast blends pixels 2..5 from the unchanged
                // destination, the loop stores 0..3, then aLast is stored at 2..5. Computing aLast
                // after the loop would blend pixels 2 and 3 twice.
                if (aRun >= 4) {
                    // The last four pixels are worked out before anything is stored,
                    // so they may overlap the group before them.
                    const __m128i aLast = aBlend4(aRun - 4);
                    for (; i + 4 <= aRun; i += 4) StoreDest4(d + x + i, aBlend4(i));
                    StoreDest4(d + x + aRun - 4, aLast);
                    i = aRun;
                }
#endif
                // Scalar rule: destination 100 under source 200 at alpha 128 gives 50 + 100 = 150.
                for (; i < aRun; i++)
                    d[x + i] = blend::OverOpaque(d[x + i], theSrc[aRow + size_t(x + i)]);
            }
            x += aRun;
        }
    }
}

// Adds source colour to the destination's colour bytes, saturating through theClamp and keeping
// the destination alpha. A white colour adds the source as it is, weighted by its alpha when
// theSrcHasAlpha. Any other colour first scales each source channel by channel * colour alpha /
// 255.
template <typename Source>
void AdditiveBlitRows(uint32_t* theDest, size_t theDestWidth, int theX, int theY,
                      const Rect& theSrcRect, int theSrcWidth, Source theSrc,
                      const Color& theColor, bool theSrcHasAlpha, const uint8_t* theClamp) {
    const bool aWhite = theColor == Color::White;
    const int cr = aWhite ? 0 : theColor.mRed * theColor.mAlpha / 255;
    const int cg = aWhite ? 0 : theColor.mGreen * theColor.mAlpha / 255;
    const int cb = aWhite ? 0 : theColor.mBlue * theColor.mAlpha / 255;
#if KAVO_BLEND_SSE2
    // Every amount below fits a byte and d + amount stays under 511, so with the
    // plain table the lookups are a saturating byte add; the amounts' alpha byte
    // is 0, which keeps the destination alpha.
    const bool aSimd = IsPlainClampTable(theClamp) &&
                       (aWhite || (InByteRange(cr) && InByteRange(cg) && InByteRange(cb)));
    // Highest lane first, so the words read b, g, r, 0 per pixel like Lo16 and Hi16; the 0 clears
    // the alpha word of every product.
    const __m128i aColor16 = _mm_set_epi16(0, short(cr), short(cg), short(cb), 0, short(cr),
                                           short(cg), short(cb));
#endif
    // theAmounts(s, ar, ag, ab) gives one pixel's amounts, theAmounts4 four of them
    // packed like pixels.
    auto aRows = [&](auto theAmounts, auto theAmounts4) {
        // The per-pixel rule, used for tails and whenever the vector path is off.
        auto aPixel = [&](uint32_t& d, uint32_t s) {
            int ar, ag, ab;
            theAmounts(s, ar, ag, ab);
            d = (d & 0xFF000000u) | blend::AddRGB(d, ar, ag, ab, theClamp);
        };
#if KAVO_BLEND_SSE2
        // The amounts come packed with alpha byte 0, so the saturating add leaves each destination
        // alpha as it was. For sums up to 510 it gives min(d + amount, 255), which is what the
        // plain table returns.
        if (aSimd) {
            for (int y = 0; y < theSrcRect.mHeight; y++) {
                uint32_t* d = theDest + size_t(theY + y) * theDestWidth + size_t(theX);
                const size_t aRow =
                    size_t(theSrcRect.mY + y) * size_t(theSrcWidth) + size_t(theSrcRect.mX);
                PrefetchAhead(d, theDestWidth, y, theSrcRect.mHeight, theSrcRect.mWidth);
                int x = 0;
                for (; x + 4 <= theSrcRect.mWidth; x += 4)
                    StoreDest4(d + x, _mm_adds_epu8(LoadDest4(d + x),
                                                    theAmounts4(Load4(theSrc, aRow + size_t(x)))));
                for (; x < theSrcRect.mWidth; x++) aPixel(d[x], theSrc[aRow + size_t(x)]);
            }
            return;
        }
#else
        (void)theAmounts4;
#endif
        // Scalar rows, used when SSE2 is absent, when the table differs from the plain one, or
        // when a colour factor falls outside a byte.
        ForEachBlitPixel(theDest, theDestWidth, theX, theY, theSrcRect, theSrcWidth, theSrc,
                         aPixel);
    };
    auto R = [](uint32_t s) { return int((s >> 16) & 0xFF); };
    auto G = [](uint32_t s) { return int((s >> 8) & 0xFF); };
    auto B = [](uint32_t s) { return int(s & 0xFF); };
#if KAVO_BLEND_SSE2
    const __m128i aRGBMask = _mm_set1_epi32(0x00FFFFFF);
    // (s x sA) >> 8 per channel.
    auto aByAlpha = [&](__m128i s4) {
        // The alpha word carries (sA sA) >> 8 until the mask clears it; each product is at most
        // 255 * 255 = 65025.
        const __m128i lo = Lo16(s4), hi = Hi16(s4);
        return _mm_and_si128(
            _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(lo, Alpha16(lo)), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(hi, Alpha16(hi)), 8)),
            aRGBMask);
    };
    // Colour bytes unchanged, alpha byte cleared.
    auto aPlain = [&](__m128i s4) { return _mm_and_si128(s4, aRGBMask); };
    // (s x c') >> 8 per channel; the colour's alpha lane is 0.
    auto aByColor = [&](__m128i s4) {
        return _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(Lo16(s4), aColor16), 8),
                                _mm_srli_epi16(_mm_mullo_epi16(Hi16(s4), aColor16), 8));
    };
    // s c' sA / 65536 per channel: s c' fits 16 bits, the high half of its
    // product with sA is the quotient.
    auto aByColorAlpha = [&](__m128i s4) {
        const __m128i lo = Lo16(s4), hi = Hi16(s4);
        // Example: channel 200, factor 128, alpha 255. 25600 * 255 = 6528000, whose high half is
        // 99, the same as 6528000 / 65536 in the scalar rule.
        return _mm_packus_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(lo, aColor16), Alpha16(lo)),
                                _mm_mulhi_epu16(_mm_mullo_epi16(hi, aColor16), Alpha16(hi)));
    };
#else
    // Without SSE2 these only fill aRows' second argument, which that build discards.
    auto aByAlpha = [](int) { return 0; };
    auto aPlain = aByAlpha;
    auto aByColor = aByAlpha;
    auto aByColorAlpha = aByAlpha;
#endif
    if (aWhite) {
        if (theSrcHasAlpha) {
            aRows(
                [&](uint32_t s, int& ar, int& ag, int& ab) {
                    const int sA = int(s >> 24);
                    // (c sA) >> 8, which the vector aByAlpha matches; 255 at alpha 255 adds 254.
                    ar = (R(s) * sA) >> 8, ag = (G(s) * sA) >> 8, ab = (B(s) * sA) >> 8;
                },
                aByAlpha);
        } else {
            // A source without alpha adds its colour bytes unweighted.
            aRows([&](uint32_t s, int& ar, int& ag, int& ab) { ar = R(s), ag = G(s), ab = B(s); },
                  aPlain);
        }
        return;
    }
    if (theSrcHasAlpha) {
        aRows(
            [&](uint32_t s, int& ar, int& ag, int& ab) {
                const int sA = int(s >> 24);
                // Same quotient as aByColorAlpha: 200 with factor 128 at alpha 255 adds 99.
                ar = R(s) * cr * sA / 65536, ag = G(s) * cg * sA / 65536,
                ab = B(s) * cb * sA / 65536;
            },
            aByColorAlpha);
    } else {
        aRows([&](uint32_t s, int& ar, int& ag, int& ab) {
            ar = (R(s) * cr) >> 8, ag = (G(s) * cg) >> 8, ab = (B(s) * cb) >> 8;
        }, aByColor);
    }
}

}  // namespace

void MemoryImage::NormalBlit(MemoryImage* theImage, int theX, int theY, const Rect& theSrcRect,
                             const Color& theColor) {
    // GetBits is called before clipping; a blit with nothing left returns without drawing.
    uint32_t* aBits = GetBits();
    Rect aSrcRect = theSrcRect;
    if (!ClipBlit(theX, theY, aSrcRect, mWidth, mHeight, theImage->mWidth, theImage->mHeight))
        return;
    const size_t dw = size_t(mWidth);
    const int sw = theImage->mWidth;
    const blend::BitsSource aBitsSrc{theImage->mBits};
    const blend::PaletteSource aPalSrc{theImage->mColorTable, theImage->mColorIndices};
    // A source with null mBits is read through its colour table and indices.
    const bool aPalette = theImage->mBits == nullptr;

    // A destination that may hold transparency, or any colour other than white, needs the full
    // over rule per pixel. Only an opaque destination drawn in white takes the run-driven path,
    // which writes alpha 255.
    if (mHasTrans || mHasAlpha || theColor != Color::White) {
        if (aPalette) NormalBlitPerPixel(aBits, dw, theX, theY, aSrcRect, sw, aPalSrc, theColor);
        else NormalBlitPerPixel(aBits, dw, theX, theY, aSrcRect, sw, aBitsSrc, theColor);
        return;
    }
    // The source's alpha runs, read with the same index as its pixels.
    const uint8_t* aRuns = theImage->GetRLAlphaData();
    if (aPalette) NormalBlitRuns(aBits, dw, theX, theY, aSrcRect, sw, aPalSrc, aRuns);
    else NormalBlitRuns(aBits, dw, theX, theY, aSrcRect, sw, aBitsSrc, aRuns);
}

void MemoryImage::AdditiveBlit(MemoryImage* theImage, int theX, int theY,
                               const Rect& theSrcRect, const Color& theColor) {
    uint32_t* aBits = GetBits();
    Rect aSrcRect = theSrcRect;
    if (!ClipBlit(theX, theY, aSrcRect, mWidth, mHeight, theImage->mWidth, theImage->mHeight))
        return;
    // Chosen by the destination's application.
    const uint8_t* aClamp = blend::ClampTable(mApp);
    const size_t dw = size_t(mWidth);
    const int sw = theImage->mWidth;
    // The source's mHasAlpha decides whether its alpha weights the amounts.
    if (theImage->mBits == nullptr)
        AdditiveBlitRows(aBits, dw, theX, theY, aSrcRect, sw,
                         blend::PaletteSource{theImage->mColorTable, theImage->mColorIndices},
                         theColor, theImage->mHasAlpha, aClamp);
    else
        AdditiveBlitRows(aBits, dw, theX, theY, aSrcRect, sw, blend::BitsSource{theImage->mBits},
                         theColor, theImage->mHasAlpha, aClamp);
}

}  // namespace Kavo
