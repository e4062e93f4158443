// MemoryImage: blits at float positions, rotated, stretched, through a matrix
// and onto triangles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/KavoAppBase.h"
#include "app/Matrix.h"
#include "graphics/MemoryImage.h"
#include "graphics/MemoryImageBlend.h"
#include "graphics/SourceSpan.h"
#include "graphics/rasteriser/Rasteriser.h"

namespace Kavo {

namespace {

// Blue, red and green of an ARGB pixel in the 16-bit lanes 0, 1 and 2 of a
// word, so that one multiply weighs all three.
inline uint64_t SpreadRGB(uint32_t thePixel) {
    // Blue stays in bits 0..7 and red in 16..23, while green moves from bits 8..15 to 32..39:
    // 0xFF112233 becomes 0x0000002200110033. A weight up to 255 then multiplies all three at once,
    // with no lane passing 255 * 255.
    return (thePixel & 0x00FF00FFull) | (uint64_t(thePixel & 0xFF00u) << 24);
}

}  // namespace

// A float-positioned blit is a rotation by 0 radians, so the rotation centre does not matter.
void MemoryImage::BlitF(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                        const Rect& theClipRect, const Color& theColor, int theDrawMode) {
    BlitRotated(theImage, theX, theY, theSrcRect, theClipRect, theColor, theDrawMode, 0.0, 0.0f,
                0.0f);
}

// Rotates each corner of the w x h source rect about (theRotCenterX, theRotCenterY), measured from
// the rect's top-left at (theX, theY), and returns the box around the four. Example at a quarter
// turn (c 0, s 1) with the centre at 0: corner (X, Y) lands at (theX + Y, theY - X), so the box
// spans theX .. theX + h and theY - w .. theY.
DRect MemoryImage::CalcRotatedBlitBounds(float theX, float theY, const Rect& theSrcRect,
                                         double theRot, float theRotCenterX,
                                         float theRotCenterY) {
    const double c = std::cos(theRot), s = std::sin(theRot);
    const double cx = theRotCenterX, cy = theRotCenterY;
    const double w = theSrcRect.mWidth, h = theSrcRect.mHeight;
    const double aCorners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    double aLeft = 0, aTop = 0, aRight = 0, aBottom = 0;
    for (int i = 0; i < 4; i++) {
        double X = aCorners[i][0], Y = aCorners[i][1];
        double px = theX + cx + (X - cx) * c + (Y - cy) * s;
        double py = theY + cy - (X - cx) * s + (Y - cy) * c;
        // i == 0 seeds the extremes from the first corner.
        if (i == 0 || px < aLeft) aLeft = px;
        if (i == 0 || px > aRight) aRight = px;
        if (i == 0 || py < aTop) aTop = py;
        if (i == 0 || py > aBottom) aBottom = py;
    }
    return DRect(aLeft, aTop, aRight - aLeft, aBottom - aTop);
}

void MemoryImage::BlitRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                              const Rect& theClipRect, const Color& theColor, int theDrawMode,
                              double theRot, float theRotCenterX, float theRotCenterY) {
    // mDrawn is set before the source and rect checks.
    theImage->mDrawn = true;
    MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage);
    // When SourceRectInside fails, nothing is drawn and BitsChanged is not called.
    if (aSrc == nullptr || !SourceRectInside(theSrcRect, aSrc->mWidth, aSrc->mHeight)) return;

    Rect aClip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    DRect aBounds = CalcRotatedBlitBounds(theX, theY, theSrcRect, theRot, theRotCenterX,
                                          theRotCenterY);
    // A NaN or infinite placement has no bounds (a NaN would pass the
    // intersection as the whole clip).
    if (!std::isfinite(aBounds.mX) || !std::isfinite(aBounds.mY) ||
        !std::isfinite(aBounds.mWidth) || !std::isfinite(aBounds.mHeight))
        return;
    // Bounds are clipped to the clip rect; the row loop below still tests rows and columns against
    // aClip itself.
    aBounds = aBounds.Intersection(DRect(aClip.mX, aClip.mY, aClip.mWidth, aClip.mHeight));
    if (aBounds.mWidth <= 0 || aBounds.mHeight <= 0) return;

    uint32_t* aBits = GetBits();
    // Sources without a pixel form build their bits first; palette sources are still read through
    // PixelAt below.
    if (!aSrc->HasPixelForm()) aSrc->GetBits();
    const uint8_t* aClamp = blend::ClampTable(mApp);

    // Destination-to-source mapping in 16.16 fixed point: one column to the right advances the
    // source u by cos and v by sin.
    const double c = std::cos(theRot), s = std::sin(theRot);
    const double cx = theRotCenterX, cy = theRotCenterY;
    const int64_t du = int64_t(c * 65536), dv = int64_t(s * 65536);
    const int64_t n_u = theSrcRect.mWidth, n_v = theSrcRect.mHeight;
    // aLeft and aTop are truncated; column i of a row is destination x aLeft + i.
    const int aLeft = int(aBounds.mX), aTop = int(aBounds.mY);
    const int64_t aLastColumn = int64_t(aBounds.mWidth - 1);
    const bool aWhite = theColor == Color::White;
    // Every mode other than normal draws additively here.
    const bool anAdditive = theDrawMode != DRAWMODE_NORMAL;
    const int sw = aSrc->mWidth;
    // Index of the source rect's top-left among the source's pixels; iu and iv below count from
    // it.
    const int aSrcBase = theSrcRect.mY * sw + theSrcRect.mX;
    // Additive colour factors: colour channel * colour alpha / 255.
    const int ar = theColor.mRed * theColor.mAlpha / 255;
    const int ag = theColor.mGreen * theColor.mAlpha / 255;
    const int ab = theColor.mBlue * theColor.mAlpha / 255;

    // The row loop, once for each way of reading the source's pixels and
    // for the plain opaque-white case; the arithmetic is the same in all.
    auto aRows = [&](auto aFetch, auto aPlain) {
        // aFetch reads one source pixel by index. aPlain is std::true_type only for a white normal
        // blit from a bits source, so its tests are fixed in each instantiation of the loop.
        for (int aRow = 0; aRow < aBounds.mHeight; aRow++) {
            const int Y = aTop + aRow;
            if (Y < aClip.mY || Y >= aClip.mY + aClip.mHeight) continue;
            // The inverse rotation of the row's first pixel about the centre gives its position
            // relative to the source rect. At rotation 0, zu is (aLeft - theX) * 65536 and zv is
            // (Y - theY) * 65536.
            const double dX = aLeft - theX - cx, dY = Y - theY - cy;
            const int64_t zu = int64_t((cx + dX * c - dY * s) * 65536);
            const int64_t zv = int64_t((cy + dX * s + dY * c) * 65536);
            int64_t aFirst = 0, aLast = aLastColumn;
            // SampleRange narrows [aFirst, aLast] by u, then by v; a false return from either
            // skips the row.
            if (!SampleRange(zu, du, n_u, true, aFirst, aLast)) continue;
            if (!SampleRange(zv, dv, n_v, false, aFirst, aLast)) continue;
            // Then to the clip rect's columns, counted from aLeft.
            aFirst = std::max<int64_t>(aFirst, aClip.mX - aLeft);
            aLast = std::min<int64_t>(aLast, aClip.mX + aClip.mWidth - 1 - aLeft);
            if (aFirst > aLast) continue;

            uint32_t* aDestRow = aBits + size_t(Y) * size_t(mWidth) + size_t(aLeft);
            // u and v at the first column drawn.
            int64_t u = zu + aFirst * du, v = zv + aFirst * dv;
            for (int64_t i = aFirst; i <= aLast; i++, u += du, v += dv) {
                const int iu = int(u >> 16), iv = int(v >> 16);
                // Odd fractions below 1: each product fits 32 bits unsigned.
                const uint32_t fu = (uint32_t(u) & 0xFFFEu) | 1u, fv = (uint32_t(v) & 0xFFFEu) | 1u;
                const uint32_t aWeights[4] = {((65536u - fu) * (65536u - fv)) >> 16, (fu * (65536u - fv)) >> 16,
                                              ((65536u - fu) * fv) >> 16, (fu * fv) >> 16};
                const int anIndex = aSrcBase + iv * sw + iu;
                // Top-left, top-right, bottom-left and bottom-right, matching the weights; the 2 x
                // 2 block reads row iv + 1 and column iu + 1.
                const uint32_t aTexels[4] = {aFetch(anIndex), aFetch(anIndex + 1), aFetch(anIndex + sw),
                                             aFetch(anIndex + sw + 1)};
                // Blue, red and green are summed side by side in 16-bit lanes
                // of one word: with the weights adding up to at most 255 no
                // lane reaches 65536.
                uint32_t& d = aDestRow[i];
                // The AND keeps an alpha of 255 only when all four texels have it.
                if (aPlain && (aTexels[0] & aTexels[1] & aTexels[2] & aTexels[3]) >= 0xFF000000u) {
                    // Four opaque texels: their weights add up to 251 or more
                    // (the weighted sum below), so the pixel is replaced; no
                    // lane exceeds 255 * 255.
                    uint64_t aSum = 0;
                    // Weights are scaled to 0..255, so each colour ends in the upper byte of its
                    // lane: blue at bit 8, red at bit 24 and green at bit 40, which the shifts
                    // below read.
                    for (int t = 0; t < 4; t++)
                        aSum += SpreadRGB(aTexels[t]) * ((aWeights[t] * 255u) >> 16);
                    d = 0xFF000000u | ((uint32_t(aSum >> 24) & 0xFFu) << 16) | ((uint32_t(aSum >> 40) & 0xFFu) << 8) |
                        ((uint32_t(aSum) >> 8) & 0xFFu);
                    continue;
                }
                int C = 0;
                uint64_t aSum = 0;
                for (int t = 0; t < 4; t++) {
                    // Each texel's weight times its alpha, in 0..255 units; a tinted normal blit
                    // scales it further by the colour alpha over 256.
                    uint32_t k = (aWeights[t] * (aTexels[t] >> 24)) >> 16;
                    if (!aPlain && !aWhite && !anAdditive) k = (k * uint32_t(theColor.mAlpha)) >> 8;
                    // C, the summed weight, is this pixel's coverage.
                    C += int(k);
                    aSum += SpreadRGB(aTexels[t]) * k;
                }
                // Blue is in bits 0..15, red in 16..31 and green from bit 32; each lane holds the
                // sum of colour times k.
                int SR = int((aSum >> 16) & 0xFFFFu), SG = int(aSum >> 32), SB = int(aSum & 0xFFFFu);
                // No coverage leaves the pixel.
                if (C <= 0) continue;
                // Additive: the weighted colour >> 8, scaled by the colour factors unless white,
                // is added with saturation, and the destination alpha stays.
                if (!aPlain && anAdditive) {
                    int xr = SR >> 8, xg = SG >> 8, xb = SB >> 8;
                    if (!aWhite) xr = (xr * ar) >> 8, xg = (xg * ag) >> 8, xb = (xb * ab) >> 8;
                    d = (d & 0xFF000000u) | blend::AddRGB(d, xr, xg, xb, aClamp);
                    continue;
                }
                // Tint as (S (c + 1)) >> 8, so a channel of 255 leaves the sum unchanged.
                if (!aPlain && !aWhite) {
                    SR = (SR * (theColor.mRed + 1)) >> 8;
                    SG = (SG * (theColor.mGreen + 1)) >> 8;
                    SB = (SB * (theColor.mBlue + 1)) >> 8;
                }
                // Coverage of 251 or more counts as opaque, and the pixel is replaced with alpha
                // 255.
                if (C >= 251) {
                    d = 0xFF000000u | (uint32_t(std::min(SR >> 8, 255)) << 16) |
                        (uint32_t(std::min(SG >> 8, 255)) << 8) | uint32_t(std::min(SB >> 8, 255));
                    continue;
                }
                const int dA = int(d >> 24);
                // Combined alpha on a 1..256 scale, stored as A - 1. Example: dA 0 with C 128
                // gives A 128 and a stored 127; dA 255 gives 256 - 128 / 256 = 256 and a stored
                // 255.
                const int A = 256 - (256 - dA) * (256 - C) / 256;
                auto ch = [&](int theSum, int theShift) {
                    int dc = int((d >> theShift) & 0xFF);
                    // Straight-colour result: the source's weighted sum plus the destination
                    // colour, weighted by its alpha and by the uncovered part, all over A. Example
                    // with dA 255, C 128, destination 100 and a source sum of 200 * 128: (25600 +
                    // 99 * 128) / 256 = 149.
                    return uint32_t(std::min((theSum + (dc * dA / 256) * (256 - C)) / A, 255)) << theShift;
                };
                d = (uint32_t(A - 1) << 24) | ch(SR, 16) | ch(SG, 8) | ch(SB, 0);
            }
        }
    };
    // Only a bits source can take the plain path; a palette source goes through PixelAt with every
    // general step on.
    const bool aPlain = aWhite && !anAdditive;
    if (const uint32_t* aSrcBits = aSrc->mBits) {
        auto aFetch = [aSrcBits](int theIndex) { return aSrcBits[theIndex]; };
        if (aPlain) aRows(aFetch, std::true_type());
        else aRows(aFetch, std::false_type());
    } else {
        aRows([aSrc](int theIndex) { return aSrc->PixelAt(theIndex); }, std::false_type());
    }
    // BitsChanged runs once the rows are done, even if none were drawn.
    BitsChanged();
}

// ---------------------------------------------------------------- stretching

bool MemoryImage::CalcStretchRects(const Rect& theDestRect, const Rect& theSrcRect,
                                   const Rect& theClipRect, Rect& theClippedDest,
                                   DRect& theClippedSrc) {
    // Maps the clipped destination back into the source at the same scale. Example: destination
    // (0, 0, 200, 100), source (0, 0, 100, 50) and clip (50, 0, 100, 100) give scale 0.5, so the
    // clipped destination (50, 0, 100, 100) takes the source (25, 0, 50, 50).
    theClippedDest = theDestRect.Intersection(theClipRect);
    if (theClippedDest.mWidth <= 0 || theClippedDest.mHeight <= 0) return false;
    const double aScaleX = double(theSrcRect.mWidth) / theDestRect.mWidth;
    const double aScaleY = double(theSrcRect.mHeight) / theDestRect.mHeight;
    theClippedSrc = DRect((theClippedDest.mX - theDestRect.mX) * aScaleX + theSrcRect.mX,
                          (theClippedDest.mY - theDestRect.mY) * aScaleY + theSrcRect.mY,
                          theClippedDest.mWidth * aScaleX, theClippedDest.mHeight * aScaleY);
    return theClippedSrc.mWidth > 0 && theClippedSrc.mHeight > 0;
}

void MemoryImage::StretchBlit(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                              const Rect& theClipRect, const Color& theColor, int theDrawMode,
                              bool fastStretch) {
    theImage->mDrawn = true;
    MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage);
    if (aSrc == nullptr || !SourceRectInside(theSrcRect, aSrc->mWidth, aSrc->mHeight)) return;
    Rect aDest;
    DRect aSrcRect;
    Rect aClip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (!CalcStretchRects(theDestRect, theSrcRect, aClip, aDest, aSrcRect)) return;
    // The temporary image has the clipped destination's size and the same mApp, so its later Blit
    // uses the same clamp table.
    if (theColor != Color::White || theDrawMode != DRAWMODE_NORMAL) {
        // The stretches themselves draw plain: a tinted or additive stretch is
        // stretched into a clear image of the clipped size first, which is then
        // blitted with the colour and mode, as the surface image does.
        MemoryImage aStretched(mApp);
        aStretched.Create(aDest.mWidth, aDest.mHeight);
        // mHasAlpha makes an additive Blit weight its amounts by the stretched pixels' alpha.
        aStretched.mHasAlpha = true;
        aStretched.mHasTrans = true;
        const Rect aWhole(0, 0, aDest.mWidth, aDest.mHeight);
        if (fastStretch) {
            aStretched.FastStretchBlit(aSrc, aWhole, aSrcRect, Color::White);
        } else {
            // The slow stretch writes into the temporary image's own bits, with its width as the
            // pitch.
            aStretched.SlowStretchBlit(aStretched.GetBits(), aDest.mWidth, aDest.mWidth,
                                       aDest.mHeight, aWhole, aSrc, aSrcRect);
            aStretched.BitsChanged();
        }
        // The stretched pixels go to the clipped destination's corner, with the caller's colour
        // and mode.
        Blit(&aStretched, aDest.mX, aDest.mY, aWhole, theColor, theDrawMode);
        return;
    }
    if (fastStretch) {
        // theColor is white on this path.
        FastStretchBlit(aSrc, aDest, aSrcRect, theColor);
    } else {
        uint32_t* aBits = GetBits();
        // The destination's own bits, with its width as the pitch.
        SlowStretchBlit(aBits, mWidth, mWidth, mHeight, aDest, aSrc, aSrcRect);
        BitsChanged();
    }
}

void MemoryImage::FastStretchBlit(MemoryImage* theImage, const Rect& theClippedDest,
                                  const DRect& theClippedSrc, const Color& theColor) {
    // Any colour other than white draws nothing; StretchBlit only calls this with white.
    if (theColor != Color::White) return;
    uint32_t* aBits = GetBits();
    const uint32_t* aSrcBits = theImage->GetBits();
    // Nearest neighbour: the source position advances by a fixed step per destination pixel, is
    // truncated, and is held at the last row or column. Example: 4 destination pixels from 2
    // source pixels step by 0.5 and read columns 0, 0, 1, 1.
    const double aStepX = theClippedSrc.mWidth / theClippedDest.mWidth;
    const double aStepY = theClippedSrc.mHeight / theClippedDest.mHeight;
    const int aMaxX = theImage->mWidth - 1, aMaxY = theImage->mHeight - 1;
    double sy = theClippedSrc.mY;
    for (int y = 0; y < theClippedDest.mHeight; y++, sy += aStepY) {
        uint32_t* d = aBits + size_t(theClippedDest.mY + y) * size_t(mWidth) +
                      size_t(theClippedDest.mX);
        const int iy = std::min(int(sy), aMaxY);
        const uint32_t* aSrcRow = aSrcBits + size_t(iy) * size_t(theImage->mWidth);
        double sx = theClippedSrc.mX;
        for (int x = 0; x < theClippedDest.mWidth; x++, sx += aStepX) {
            uint32_t s = aSrcRow[std::min(int(sx), aMaxX)];
            int sA = int(s >> 24);
            // Transparent source pixels are skipped; the rest use the over rule with their own
            // alpha.
            if (sA == 0) continue;
            d[x] = blend::Over(d[x], int((s >> 16) & 0xFF), int((s >> 8) & 0xFF), int(s & 0xFF),
                               sA);
        }
    }
    BitsChanged();
}

namespace {

// Four accumulators per cell: blue, green, red, alpha.
struct Cell {
    // c[ch] sums byte ch of the pixel, the one 8 ch bits up, times its weights.
    int c[4] = {0, 0, 0, 0};
};

// Padding cells before and after the input, so the growing branch of ResampleAxis may index -2 ..
// theCount + 1.
constexpr int kBorder = 2;

// One axis of the separable resample: theCount input cells become theOutCount
// output cells covering the fractional input span [theStart, theStart +
// theLength). theOutput(out, in, weight) adds input cell `in` (-2 .. theCount
// + 1; the caller reads zero outside 0 .. theCount - 1) to output cell `out`;
// theUnit is the weight of a whole cell (257 or 256).
template <typename Output>
void ResampleAxis(int theCount, double theStart, double theLength, int theOutCount, int theUnit,
                  Output theOutput) {
    // Shrinking applies when the output has no more cells than the input span.
    if (theOutCount <= theLength) {
        // Shrinking: every input cell spreads over the output cells it covers.
        const double aScale = theOutCount / theLength;
        for (int i = 0; i < theCount; i++) {
            // Input cell i covers [a, b) in output units. Example: 4 inputs over a length of 4
            // into 3 outputs give scale 0.75, so input 1 covers 0.75 .. 1.5 and gives int(0.25 *
            // 257) = 64 to output 0 and int(0.5 * 257) = 128 to output 1.
            double a = (i - theStart) * aScale, b = a + aScale;
            a = std::max(a, 0.0);
            b = std::min(b, double(theOutCount));
            if (b <= a) continue;
            int aCell = int(std::floor(a));
            // A cell covers at most two outputs, since aScale is at most 1.
            if (b <= aCell + 1) {
                theOutput(aCell, i, int((b - a) * theUnit));
            } else {
                theOutput(aCell, i, int((aCell + 1 - a) * theUnit));
                if (aCell + 1 < theOutCount) theOutput(aCell + 1, i, int((b - aCell - 1) * theUnit));
            }
        }
        return;
    }
    // Growing: every output cell interpolates between its two nearest inputs.
    const double aStep = theOutCount > 1 ? (theLength - 1) / (theOutCount - 1)
                                         : theLength / theOutCount;
    // A step of (L - 1) / (N - 1) puts the first output at theStart and the last at theStart + L -
    // 1: L 2 and N 5 sample at theStart + 0, 0.25, 0.5, 0.75 and 1. A single output steps by L.
    for (int j = 0; j < theOutCount; j++) {
        double p = theStart + j * aStep;
        int i = int(std::floor(p));
        double f = p - i;
        // Holds i and i + 1 inside -2 .. theCount + 1; f is left as it was.
        i = std::clamp(i, -kBorder, theCount + kBorder - 2);
        // The weights are truncated, so the two add up to theUnit or one less.
        theOutput(j, i, int((1 - f) * theUnit));
        theOutput(j, i + 1, int(f * theUnit));
    }
}

}  // namespace

void MemoryImage::SlowStretchBlit(uint32_t* theDestBits, int theDestPitchWords, int theDestWidth,
                                  int theDestHeight, const Rect& theClippedDest,
                                  MemoryImage* theSrc, const DRect& theClippedSrc) {
    // Clipped again to the target's own size, since the target may be a temporary image.
    const Rect D = theClippedDest.Intersection(Rect(0, 0, theDestWidth, theDestHeight));
    if (D.mWidth <= 0 || D.mHeight <= 0) return;
    if (!theSrc->HasPixelForm()) theSrc->GetBits();
    const DRect& S = theClippedSrc;

    // Source area.
    const int x0 = std::max(0, int(std::floor(S.mX)));
    const int y0 = std::max(0, int(std::floor(S.mY)));
    // The source window runs from the floors of S's origin, no lower than 0, through the columns
    // and rows S touches, capped by the source's size. Example: S.mX 2.5 with width 3 gives x0 2,
    // four columns 2..5 and aStartX 0.5.
    const int aCols =
        std::min(int(std::ceil(S.mX - std::floor(S.mX) + S.mWidth)), theSrc->mWidth - x0);
    const int aRows =
        std::min(int(std::ceil(S.mY - std::floor(S.mY) + S.mHeight)), theSrc->mHeight - y0);
    if (aCols < 1 || aRows < 1) return;
    const double aStartX = S.mX - x0, aStartY = S.mY - y0;

    // Horizontal pass: aRows rows of D.mWidth cells, with a border of rows.
    const int aRowCells = D.mWidth;
    // Zero-filled. The horizontal pass fills rows kBorder .. kBorder + aRows - 1, leaving kBorder
    // zero rows above and below for the vertical pass.
    std::vector<Cell> aH(size_t(aRows + 2 * kBorder) * size_t(aRowCells));
    for (int r = 0; r < aRows; r++) {
        const int aSrcRow = (y0 + r) * theSrc->mWidth + x0;
        Cell* aOut = &aH[size_t(r + kBorder) * size_t(aRowCells)];
        auto anInput = [&](int i) {
            // Columns outside the window read as 0, transparent black.
            return (i >= 0 && i < aCols) ? theSrc->PixelAt(aSrcRow + i) : 0u;
        };
        // The horizontal unit is 257 and the vertical 256, so a byte b at full weight in both sums
        // to b * 257 * 256, and >> 16 returns b: 255 * 65792 >> 16 = 255.
        ResampleAxis(aCols, aStartX, S.mWidth, aRowCells, 257,
                     [&](int theCell, int i, int theWeight) {
                         uint32_t p = anInput(i);
                         for (int ch = 0; ch < 4; ch++)
                             aOut[theCell].c[ch] += int((p >> (8 * ch)) & 0xFF) * theWeight;
                     });
    }

    // Vertical pass, column by column, then the composite.
    std::vector<Cell> aColumn(size_t(D.mHeight));
    for (int x = 0; x < aRowCells; x++) {
        std::fill(aColumn.begin(), aColumn.end(), Cell());
        // Rows past the border read the outermost border row, which is zero.
        auto anInput = [&](int i) -> const Cell& {
            return aH[size_t(std::clamp(i + kBorder, 0, aRows + 2 * kBorder - 1)) *
                          size_t(aRowCells) +
                      size_t(x)];
        };
        ResampleAxis(aRows, aStartY, S.mHeight, D.mHeight, 256,
                     [&](int theCell, int i, int theWeight) {
                         const Cell& anIn = anInput(i);
                         for (int ch = 0; ch < 4; ch++)
                             aColumn[size_t(theCell)].c[ch] += anIn.c[ch] * theWeight;
                     });
        for (int y = 0; y < D.mHeight; y++) {
            const Cell& aCell = aColumn[size_t(y)];
            // The alpha sum gives the coverage u; 0 leaves the pixel.
            const int u = (aCell.c[3] >> 16) & 0xFFFF;
            if (u <= 0) continue;
            uint32_t& d = theDestBits[size_t(D.mY + y) * size_t(theDestPitchWords) +
                                      size_t(D.mX + x)];
            const int dA = int(d >> 24);
            if (dA != 255) {
                // The cell holds straight colour with coverage u: a destination that
                // keeps transparency takes it with the over rule, so its colour stays
                // straight (white text stays white at its soft edges).
                d = blend::Over(d, (aCell.c[2] >> 16) & 0xFF, (aCell.c[1] >> 16) & 0xFF,
                                (aCell.c[0] >> 16) & 0xFF, u);
                continue;
            }
            // Opaque destination: (c u) >> 8 + (d (256 - u)) >> 8 per channel, with alpha 255.
            auto ch = [&](int theIndex) {
                int c = (aCell.c[theIndex] >> 16) & 0xFFFF;
                int dc = int((d >> (8 * theIndex)) & 0xFF);
                return uint32_t((((c * u) >> 8) + ((dc * (256 - u)) >> 8)) & 0xFF)
                       << (8 * theIndex);
            };
            d = 0xFF000000u | ch(2) | ch(1) | ch(0);
        }
    }
}

// ---------------------------------------------------------------- rasteriser draws

void MemoryImage::BlitMatrixHelper(MemoryImage* theSrc, float x, float y,
                                   const Matrix3x3& theMatrix, const Rect& theClipRect,
                                   const Color& theColor, int theDrawMode, const Rect& theSrcRect,
                                   void* theSurface, int thePitch, int thePixelFormat, bool blend,
                                   int theSurfaceWidth, int theSurfaceHeight) {
    // An empty source draws nothing, which also keeps the divisions below off zero.
    if (theSrc->mWidth <= 0 || theSrc->mHeight <= 0) return;
    const float w = float(theSrcRect.mWidth), h = float(theSrcRect.mHeight);
    // Corners are centred on the origin, so theMatrix turns and scales the rect about its centre.
    // Their order is top-left, top-right, bottom-left, bottom-right, matching aTexCoords.
    const float aCorners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
    // Texture coordinates are fractions of the whole source: a rect from x 16 to 48 of a 64-wide
    // source spans 0.25 to 0.75.
    const float u0 = float(theSrcRect.mX) / float(theSrc->mWidth);
    const float u1 = float(theSrcRect.mX + theSrcRect.mWidth) / float(theSrc->mWidth);
    const float v0 = float(theSrcRect.mY) / float(theSrc->mHeight);
    const float v1 = float(theSrcRect.mY + theSrcRect.mHeight) / float(theSrc->mHeight);
    const float aTexCoords[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    TriVertex aVertices[4];
    for (int i = 0; i < 4; i++) {
        Vector2 p = theMatrix.TransformPoint(Vector2(aCorners[i][0], aCorners[i][1]));
        // Moved to (x, y), then back by half a pixel.
        aVertices[i].x = p.x + x - 0.5f;
        aVertices[i].y = p.y + y - 0.5f;
        aVertices[i].u = aTexCoords[i][0];
        aVertices[i].v = aTexCoords[i][1];
        // White vertex colour; the colour argument is passed separately, and Gouraud shading is
        // off.
        aVertices[i].color = 0xFFFFFFFF;
    }
    DrawTrianglesSoftware(aVertices, 4, theSrc, &theColor, theDrawMode, &theClipRect, theSurface,
                          thePitch, RasterFormat(thePixelFormat), blend, false, theSurfaceWidth,
                          theSurfaceHeight);
}

void MemoryImage::BlitTrianglesHelper(MemoryImage* theTexture, const TriVertex* theVertices,
                                      int theNumTriangles, const Rect& theClipRect,
                                      const Color& theColor, int theDrawMode, float tx, float ty,
                                      void* theSurface, int thePitch, int thePixelFormat,
                                      bool blend, int theSurfaceWidth, int theSurfaceHeight) {
    // Each triangle is drawn on its own from three consecutive vertices, moved by (tx, ty) on a
    // copy, so theVertices is not changed.
    for (int t = 0; t < theNumTriangles; t++) {
        TriVertex aTriangle[3];
        bool aGouraud = false;
        for (int i = 0; i < 3; i++) {
            aTriangle[i] = theVertices[t * 3 + i];
            aTriangle[i].x += tx;
            aTriangle[i].y += ty;
            // Any non-zero vertex colour turns on Gouraud shading for this triangle.
            if (aTriangle[i].color != 0) aGouraud = true;
        }
        DrawTrianglesSoftware(aTriangle, 3, theTexture, &theColor, theDrawMode, &theClipRect,
                              theSurface, thePitch, RasterFormat(thePixelFormat), blend, aGouraud,
                              theSurfaceWidth, theSurfaceHeight);
    }
}

void MemoryImage::BlitMatrix(Image* theImage, float x, float y, const Matrix3x3& theMatrix,
                             const Rect& theClipRect, const Color& theColor, int theDrawMode,
                             const Rect& theSrcRect, bool blend) {
    // mDrawn is set even when the image is not a MemoryImage.
    theImage->mDrawn = true;
    MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage);
    if (aSrc == nullptr) return;
    uint32_t* aBits = GetBits();
    Rect aClip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    // Pitch in bytes, four per pixel.
    BlitMatrixHelper(aSrc, x, y, theMatrix, aClip, theColor, theDrawMode, theSrcRect, aBits,
                     mWidth * 4, GetRasterPixelFormat(), blend, mWidth, mHeight);
    BitsChanged();
}

void MemoryImage::BlitTriangles(Image* theTexture, const TriVertex* theVertices,
                                int theNumTriangles, const Rect& theClipRect,
                                const Color& theColor, int theDrawMode, float tx, float ty,
                                bool blend) {
    // A texture that is no memory image leaves the triangles to their vertex colours.
    MemoryImage* aTexture = dynamic_cast<MemoryImage*>(theTexture);
    // A null texture is passed on as null; mDrawn is set on any texture that exists, memory image
    // or not.
    if (theTexture != nullptr) theTexture->mDrawn = true;
    uint32_t* aBits = GetBits();
    Rect aClip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BlitTrianglesHelper(aTexture, theVertices, theNumTriangles, aClip, theColor, theDrawMode, tx,
                        ty, aBits, mWidth * 4, GetRasterPixelFormat(), blend, mWidth, mHeight);
    BitsChanged();
}

}  // namespace Kavo
