// Transformed blits into a surface: mirrored, rotated (bilinear, 16.16 fixed
// point) and stretched (nearest neighbour, the display's Blt, or a smooth
// stretch through a temporary image).
#include <algorithm>
#include <cmath>

#include "graphics/D3DInterface.h"
#include "graphics/SourceSpan.h"
#include "graphics/SurfaceDraw.h"

namespace Kavo {

using namespace surface;

void DDImage::BlitMirrored(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                           const Color& theColor, int theDrawMode) {
    if (theImage == nullptr) return;
    CommitBits();
    if (Is3DTarget()) {
        if (MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage))
            mDDInterface->mD3DInterface->DrawImageMirrored(aSrc, float(theX), float(theY), theSrcRect,
                                                           theColor, theDrawMode, false);
        return;
    }
    if (theDrawMode == DRAWMODE_NORMAL) SurfaceBlitMirrored(theImage, theX, theY, theSrcRect, theColor);
    else if (theDrawMode == DRAWMODE_ADDITIVE)
        SurfaceBlitMirroredAdditive(theImage, theX, theY, theSrcRect, theColor);
    else return;
    if (mSurface) DropMemoryCopies();
}

// Rotated draw with a fixed order of exits: a null image, a video-only target, the 3D path, and
// then a generic fallback. When none of these apply, its own bilinear loop writes straight into
// the locked surface. On the 3D path, only MemoryImage sources are drawn; other image kinds are
// dropped.
void DDImage::BlitRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                          const Rect& theClipRect, const Color& theColor, int theDrawMode,
                          double theRot, float theRotCenterX, float theRotCenterY) {
    if (theImage == nullptr) return;
    SetDrawn(theImage);
    CommitBits();
    if (mVideoOnly) return;
    if (Is3DTarget()) {
        if (MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage))
            mDDInterface->mD3DInterface->DrawImageRotated(aSrc, theX, theY, theSrcRect, theClipRect,
                                                          theColor, theDrawMode, theRot,
                                                          theRotCenterX, theRotCenterY);
        return;
    }
    // The direct loop below only produces three colour channels per output pixel. Images with
    // alpha or transparency, and displays in 3D mode, therefore go through the MemoryImage
    // version.
    if (mDDInterface == nullptr || mHasAlpha || mHasTrans || mDDInterface->mIs3D) {
        MemoryImage::BlitRotated(theImage, theX, theY, theSrcRect, theClipRect, theColor,
                                 theDrawMode, theRot, theRotCenterX, theRotCenterY);
        return;
    }
    // The box is in destination coordinates. It is clipped to the clip rect and then to this
    // image, so every X and Y written by the loop lies inside the surface.
    DRect aBox = MemoryImage::CalcRotatedBlitBounds(theX, theY, theSrcRect, theRot, theRotCenterX,
                                                    theRotCenterY);
    // A NaN or infinite placement has no box (a NaN would pass the
    // intersection as the whole clip).
    if (!std::isfinite(aBox.mX) || !std::isfinite(aBox.mY) || !std::isfinite(aBox.mWidth) ||
        !std::isfinite(aBox.mHeight))
        return;
    aBox = aBox.Intersection(DRect(theClipRect.mX, theClipRect.mY, theClipRect.mWidth,
                                   theClipRect.mHeight));
    aBox = aBox.Intersection(DRect(0, 0, mWidth, mHeight));
    if (aBox.mWidth <= 0 || aBox.mHeight <= 0) return;
    MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage);
    // aPixel does no bounds check of its own. It relies on this test and on the columns kept by
    // SampleRange, including the sx+1 and sy+1 neighbours it reads.
    if (aSrc == nullptr || !SourceRectInside(theSrcRect, aSrc->mWidth, aSrc->mHeight)) return;
    aSrc->CommitBits();
    const uint32_t* aBits;
    const uint8_t* aIndices = nullptr;
    // For palettised sources, aBits is the colour table and aIndices maps each pixel to an entry.
    // aPixel resolves both cases the same way.
    if (aSrc->mColorTable != nullptr) {
        aBits = aSrc->mColorTable;
        aIndices = aSrc->mColorIndices;
    } else {
        aBits = aSrc->GetBits();
    }
    if (aBits == nullptr) return;

    const double aCos = std::cos(theRot), aSin = std::sin(theRot);
    // Per-column source step in 16.16 fixed point. Example: theRot 0 gives du 65536 (one source
    // pixel per destination column) and dv 0. A quarter turn gives du near 0 and dv near 65536.
    const int64_t du = int64_t(aCos * 65536), dv = int64_t(aSin * 65536);
    // If the lock fails, nothing is drawn and the memory copies are kept.
    SurfaceLock aLock(*this);
    if (!aLock.Valid()) {
        return;
    }
    const Target& t = aLock.Get();
    const int aSrcW = aSrc->mWidth;
    auto aPixel = [&](int64_t x, int64_t y) {
        // x and y are relative to the source rect's origin, not the image's.
        size_t i = size_t(theSrcRect.mY + y) * size_t(aSrcW) + size_t(theSrcRect.mX + x);
        return aIndices ? aBits[aIndices[i]] : aBits[i];
    };
    const bool aWhite = theColor == Color::White;
    const uint32_t ca = uint32_t(theColor.mAlpha);
    const uint32_t aComp[3] = {uint32_t(theColor.mRed), uint32_t(theColor.mGreen), uint32_t(theColor.mBlue)};
    uint32_t kM[3];
    // Colour premultiplied by its alpha, used only by the additive branch. Example: red 200 with
    // alpha 128 gives 200*128/255 = 100.
    for (int m = 0; m < 3; m++) kM[m] = aComp[m] * ca / 255;
    const bool aRGBOrder = gRGBOrder != 0;
    // Bit just above each channel in the weighted sums. Red sits at bits 16-23 times a weight
    // below 256, so it tops out under bit 32; green under 24; blue under 16. C[m] >> (aTop[m] -
    // bits) keeps that channel's top bits.
    const int aTop[3] = {32, 24, 16};

    const int Y0 = int(aBox.mY), X0 = int(aBox.mX);
    for (int r = 0; double(r) < aBox.mHeight; r++) {
        const int Y = Y0 + r;
        const double ex = X0 - theRotCenterX - theX, ey = Y - theRotCenterY - theY;
        const int64_t u0 = int64_t((theRotCenterX + ex * aCos - ey * aSin) * 65536);
        const int64_t v0 = int64_t((theRotCenterY + ex * aSin + ey * aCos) * 65536);
        // Column range within the box. The two SampleRange calls narrow it to the columns whose u,
        // then v, samples fall inside the source rect. A row with none is skipped.
        int64_t aFirst = 0, aLast = int64_t(aBox.mWidth - 1);
        if (!SampleRange(u0, du, theSrcRect.mWidth, true, aFirst, aLast)) continue;
        if (!SampleRange(v0, dv, theSrcRect.mHeight, false, aFirst, aLast)) continue;
        for (int64_t k = aFirst; k <= aLast; k++) {
            const int64_t u = u0 + k * du, v = v0 + k * dv;
            const int64_t sx = u >> 16, sy = v >> 16;
            const uint32_t p[4] = {aPixel(sx, sy), aPixel(sx + 1, sy), aPixel(sx, sy + 1),
                                   aPixel(sx + 1, sy + 1)};
            // Each fraction has its low bit forced on, keeping fx, fy, gx and gy in 1..65535. A
            // fraction of 0 would make gx 65536, and gx*gy could then reach 2^32 and wrap in 32
            // bits.
            const uint32_t fx = (uint32_t(u) & 0xFFFE) | 1, fy = (uint32_t(v) & 0xFFFE) | 1;
            const uint32_t gx = 0x10000 - fx, gy = 0x10000 - fy;
            // Bilinear area weights (0..65535) scaled by each sample's alpha and reduced to about
            // 0..254. Example: all four samples opaque with fx = fy = 0x8001 gives 63 for each
            // weight, so wsum is 252.
            uint32_t w[4] = {((p[0] >> 24) * ((gx * gy) >> 16)) >> 16,
                             ((p[1] >> 24) * ((fx * gy) >> 16)) >> 16,
                             ((p[2] >> 24) * ((gx * fy) >> 16)) >> 16,
                             ((p[3] >> 24) * ((fx * fy) >> 16)) >> 16};
            const int X = X0 + int(k);
            const uint32_t d = t.Get(X, Y);
            uint32_t out = 0;
            if (theDrawMode == DRAWMODE_NORMAL && !aWhite)
                for (uint32_t& wi : w) wi = (wi * ca) >> 8;
            // Crb and Cg keep red+blue and green packed for the fast 32-bit path. C holds each
            // channel alone for the per-channel paths. At most 255 times about 255 per product, so
            // none of them overflow.
            const uint32_t wsum = w[0] + w[1] + w[2] + w[3];
            uint32_t Crb = 0, Cg = 0, C[3] = {0, 0, 0};
            for (int i = 0; i < 4; i++) {
                Crb += (p[i] & 0x00FF00FF) * w[i];
                Cg += (p[i] & 0x0000FF00) * w[i];
                C[0] += (p[i] & 0x00FF0000) * w[i];
                C[1] += (p[i] & 0x0000FF00) * w[i];
                C[2] += (p[i] & 0x000000FF) * w[i];
            }
            if (theDrawMode == DRAWMODE_NORMAL && aWhite) {
                // 16-bit RGB-ordered target with a spread layout. m holds 8-bit channels as
                // 0x00RRGGBB, and S repacks its top bits into the form chosen by t.mSpread. The
                // destination is spread, scaled by the leftover weight and masked, and Fold turns
                // the sum into the written pixel.
                if (aRGBOrder && t.mBpp == 16 && t.mSpread != 0) {
                    const uint32_t m = ((Crb >> 8) & 0x00FF00FF) | ((Cg >> 8) & 0x0000FF00);
                    const uint32_t S = t.mSpread == kSpread565
                                           ? (((m & 0xFC00) << 11) | ((m >> 3) & 0x1F) | ((m >> 8) & 0xF800))
                                           : (((m >> 3) & 0x1F) | ((m >> 9) & 0x7C00) | ((m & 0xF800) << 10));
                    out = Fold(((((256 - wsum) >> 3) * Spread(d, t.mSpread)) >> 5 & t.mSpread) + S);
                } else if (aRGBOrder && t.mBpp == 32) {
                    out = ((((d & 0x00FF00FF) * (256 - wsum)) + Crb) >> 8 & 0x00FF00FF) |
                          ((((d & 0x0000FF00) * (256 - wsum)) + Cg) >> 8 & 0x0000FF00);
                } else {
                    // Generic layout: each channel's top bits from C are moved to the channel's
                    // shift, plus the destination channel scaled by the leftover weight.
                    for (int m = 0; m < 3; m++) {
                        const Channel& ch = t.mChannels[m];
                        out += ((C[m] >> (aTop[m] - ch.mBits)) << ch.mShift) +
                               ((((d & ch.mMask) * (256 - wsum)) >> 8) & ch.mMask);
                    }
                }
            } else if (theDrawMode == DRAWMODE_NORMAL) {
                for (int m = 0; m < 3; m++) {
                    const Channel& ch = t.mChannels[m];
                    // Tinted colour: the channel sum is multiplied by (component + 1) and shifted
                    // to the channel width. Blue is divided by 256 first, so its top bit sits at
                    // 16.
                    uint32_t aTerm = m < 2 ? ((C[m] >> 8) * (aComp[m] + 1)) >> (aTop[m] - ch.mBits)
                                           : ((C[2] / 256) * (aComp[2] + 1)) >> (16 - ch.mBits);
                    out += (aTerm << ch.mShift) + ((((d & ch.mMask) * (256 - wsum)) >> 8) & ch.mMask);
                }
            } else {
                // Additive: each channel's contribution is scaled by the premultiplied tint and
                // handed to AddTerms together with the destination pixel.
                const uint32_t aTerms[3] = {
                    ((C[0] >> (32 - t.mChannels[0].mBits)) * kM[0]) >> 8,
                    (C[1] * kM[1]) >> (32 - t.mChannels[1].mBits),
                    (C[2] * kM[2]) >> (24 - t.mChannels[2].mBits)};
                out = t.AddTerms(d, aTerms);
            }
            t.Put(X, Y, out);
        }
    }
    DropMemoryCopies();  // the surface now holds the only current pixels
}

// Nearest-neighbour stretch from the source's native alpha data into theClipped, writing only
// where that overlaps this image. Sampling always advances left to right; mirrored only reverses
// which destination column each sample lands in.
void DDImage::StretchNearest(MemoryImage* theSrc, const Rect& theClipped, const DRect& theSrcRect,
                             const Color& theColor, int theDrawMode, bool mirrored) {
    if (mVideoOnly || mDDInterface == nullptr) return;
    theSrc->CommitBits();
    // Returns when the source has no colour table, no native alpha data and no bits.
    if (theSrc->mColorTable == nullptr && theSrc->mNativeAlphaData == nullptr &&
        theSrc->GetBits() == nullptr)
        return;
    // The loop combines these pixels with the target's own channel masks and takes alpha from the
    // top byte.
    const uint32_t* aNative = theSrc->GetNativeAlphaData(mDDInterface);
    const uint8_t* aIndices = theSrc->mColorTable != nullptr ? theSrc->mColorIndices : nullptr;
    if (aNative == nullptr || theSrc->mWidth <= 0 || theSrc->mHeight <= 0) return;
    const Rect aDest = theClipped.Intersection(Rect(0, 0, mWidth, mHeight));
    if (aDest.mWidth <= 0 || aDest.mHeight <= 0) return;
    SurfaceLock aLock(*this);
    if (!aLock.Valid()) return;
    const Target& t = aLock.Get();

    const int64_t u0 = int64_t(theSrcRect.mX * 65536), v0 = int64_t(theSrcRect.mY * 65536);
    // 16.16 step from the source-rect size to the clipped size. Example: 50 source columns into
    // 100 gives du 32768, so column i samples source x = mX + i/2.
    const int64_t du = int64_t(theSrcRect.mWidth * 65536 / theClipped.mWidth);
    const int64_t dv = int64_t(theSrcRect.mHeight * 65536 / theClipped.mHeight);
    const bool aWhite = theColor == Color::White;
    const uint32_t ca = uint32_t(theColor.mAlpha);
    const uint32_t aComp[3] = {uint32_t(theColor.mRed), uint32_t(theColor.mGreen), uint32_t(theColor.mBlue)};
    uint32_t cM[3];
    for (int m = 0; m < 3; m++) cM[m] = aComp[m] * ca / 255;
    const int aMaxX = theSrc->mWidth - 1, aMaxY = theSrc->mHeight - 1;

    // j is relative to theClipped's top edge. Only rows that also lie inside this image are
    // visited.
    for (int j = aDest.mY - theClipped.mY; j < aDest.mY - theClipped.mY + aDest.mHeight; j++) {
        const int sy = int(std::clamp<int64_t>((v0 + j * dv) >> 16, 0, aMaxY));
        const int Y = theClipped.mY + j;
        // Every column of theClipped is walked and off-surface ones are skipped one by one. With
        // mirroring, the visible columns are not a prefix of i.
        for (int i = 0; i < theClipped.mWidth; i++) {
            const int X = mirrored ? theClipped.mX + theClipped.mWidth - 1 - i : theClipped.mX + i;
            if (X < aDest.mX || X >= aDest.mX + aDest.mWidth) continue;
            const int sx = int(std::clamp<int64_t>((u0 + i * du) >> 16, 0, aMaxX));
            const size_t si = size_t(sy) * size_t(theSrc->mWidth) + size_t(sx);
            const uint32_t s = aIndices ? aNative[aIndices[si]] : aNative[si];
            const uint32_t a = s >> 24;
            const uint32_t d = t.Get(X, Y);
            uint32_t out = 0;
            if (theDrawMode == DRAWMODE_NORMAL) {
                if (aWhite) {
                    // An alpha byte of 0 is skipped. s is added unscaled, so its colour channels
                    // act as already weighted by its alpha.
                    if (s <= 0x00FFFFFF) continue;
                    out = s;
                    for (const Channel& ch : t.mChannels)
                        out += (((d & ch.mMask) * (256 - a)) >> 8) & ch.mMask;
                } else {
                    // The tint alpha combines with the pixel's alpha. Example: a 255 and ca 128
                    // give a2 128.
                    const uint32_t a2 = a * ca / 255;
                    if (a2 == 0) continue;
                    for (int m = 0; m < 3; m++) {
                        const uint32_t M = t.mChannels[m].mMask;
                        out += ((((d & M) * (256 - a2)) + ((s & M) * cM[m])) >> 8) & M;
                    }
                }
            } else {
                // Additive mode skips all-zero pixels. Each channel is shifted down to 0-based
                // before scaling by the premultiplied tint.
                if (s == 0) continue;
                uint32_t aTerms[3];
                for (int m = 0; m < 3; m++) {
                    const Channel& ch = t.mChannels[m];
                    const uint32_t v = (s & ch.mMask) >> ch.mShift;
                    aTerms[m] = aWhite ? v : (v * cM[m]) >> 8;
                }
                out = t.AddTerms(d, aTerms);
            }
            t.Put(X, Y, out);
        }
    }
}

// Returns true when the call is finished: a null image, or a 3D target, where only MemoryImage
// sources are drawn. It returns false so the caller draws in software.
bool DDImage::BeginStretch(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                          const Rect& theClipRect, const Color& theColor, int theDrawMode,
                          bool fastStretch, bool mirror) {
    if (theImage == nullptr) return true;
    SetDrawn(theImage);
    CommitBits();
    if (!Is3DTarget()) return false;
    if (MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage))
        mDDInterface->mD3DInterface->DrawImageStretched(aSrc, theDestRect, theSrcRect, theClipRect,
                                                        theColor, theDrawMode, fastStretch, mirror);
    return true;
}

void DDImage::StretchBlit(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                          const Rect& theClipRect, const Color& theColor, int theDrawMode,
                          bool fastStretch) {
    if (BeginStretch(theImage, theDestRect, theSrcRect, theClipRect, theColor, theDrawMode,
                     fastStretch, false))
        return;
    Rect aClipped;
    DRect aSrc;
    // Produces the clipped destination and the matching fractional source rect. A false result
    // means nothing is visible.
    if (!MemoryImage::CalcStretchRects(theDestRect, theSrcRect, theClipRect, aClipped, aSrc)) return;
    MemoryImage* aMemSrc = dynamic_cast<MemoryImage*>(theImage);
    // The fast path uses the display's Blt for untinted normal draws from a surface-backed source
    // without alpha. Both rects are passed as left, top, right, bottom.
    if (fastStretch) {
        DDImage* aSurfaceSrc = dynamic_cast<DDImage*>(theImage);
        if (aSurfaceSrc != nullptr && theColor == Color::White && theDrawMode == DRAWMODE_NORMAL &&
            !aSurfaceSrc->mHasAlpha && aSurfaceSrc->GetSurface() != nullptr) {
            if (GetSurface() == nullptr) return;
            const bool aRelocked = BltFrom(
                aSurfaceSrc,
                {int(aSrc.mX), int(aSrc.mY), int(aSrc.mX + aSrc.mWidth), int(aSrc.mY + aSrc.mHeight)},
                {aClipped.mX, aClipped.mY, aClipped.mX + aClipped.mWidth,
                 aClipped.mY + aClipped.mHeight});
            // Memory copies are dropped only when BltFrom returns true.
            if (aRelocked) DropMemoryCopies();
            return;
        }
        if (aMemSrc == nullptr) return;
        StretchNearest(aMemSrc, aClipped, aSrc, theColor, theDrawMode, false);
        if (mSurface) DropMemoryCopies();
        return;
    }
    // Same fallback conditions as BlitRotated.
    if (mDDInterface == nullptr || mHasAlpha || mHasTrans || mDDInterface->mIs3D) {
        MemoryImage::StretchBlit(theImage, theDestRect, theSrcRect, theClipRect, theColor,
                                 theDrawMode, false);
        return;
    }
    if (aMemSrc == nullptr) return;
    // Smooth path: the source is stretched into a temporary image the size of the clipped
    // destination (its pitch equals its width). A normal Blit then applies colour and draw mode.
    MemoryImage aTemp(mApp);
    aTemp.Create(aClipped.mWidth, aClipped.mHeight);
    uint32_t* aBits = aTemp.GetBits();
    if (aBits == nullptr) return;
    MemoryImage::SlowStretchBlit(aBits, aClipped.mWidth, aClipped.mWidth, aClipped.mHeight,
                                 Rect(0, 0, aClipped.mWidth, aClipped.mHeight), aMemSrc, aSrc);
    aTemp.BitsChanged();
    Blit(&aTemp, aClipped.mX, aClipped.mY, Rect(0, 0, aClipped.mWidth, aClipped.mHeight), theColor,
         theDrawMode);
    if (mSurface) DropMemoryCopies();
}

void DDImage::StretchBlitMirrored(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                                  const Rect& theClipRect, const Color& theColor, int theDrawMode,
                                  bool fastStretch) {
    if (BeginStretch(theImage, theDestRect, theSrcRect, theClipRect, theColor, theDrawMode,
                     fastStretch, true))
        return;
    Rect aClipped;
    DRect aSrc;
    // Mirrored stretches are always nearest-neighbour in software. fastStretch only reaches the 3D
    // path.
    if (!CalcMirroredStretchRects(theSrcRect, theClipRect, theDestRect, aSrc, aClipped)) return;
    MemoryImage* aMemSrc = dynamic_cast<MemoryImage*>(theImage);
    if (aMemSrc == nullptr) return;
    StretchNearest(aMemSrc, aClipped, aSrc, theColor, theDrawMode, true);
    if (mSurface) DropMemoryCopies();
}

// Because the destination is flipped, trimming its right side removes source columns from the
// left. Example: dest x 0 w 100, source w 200 (sx 2), clip to 80 wide. Source mX moves right by
// (100-80)*2 = 40 and its width becomes 160.
bool DDImage::CalcMirroredStretchRects(const Rect& theSrcRect, const Rect& theClipRect,
                                       const Rect& theDestRect, DRect& theClippedSrc,
                                       Rect& theClippedDest) {
    theClippedDest = theDestRect.Intersection(theClipRect);
    // The intersection is taken first, but a zero-sized destination returns before the divisions
    // below.
    if (theDestRect.mWidth <= 0 || theDestRect.mHeight <= 0) return false;
    const double sx = double(theSrcRect.mWidth) / theDestRect.mWidth;
    const double sy = double(theSrcRect.mHeight) / theDestRect.mHeight;
    theClippedSrc.mX = (theDestRect.mX + theDestRect.mWidth - theClippedDest.mWidth - theClippedDest.mX) * sx +
                       theSrcRect.mX;
    theClippedSrc.mY = (theClippedDest.mY - theDestRect.mY) * sy + theSrcRect.mY;
    theClippedSrc.mWidth = theSrcRect.mWidth + (theClippedDest.mWidth - theDestRect.mWidth) * sx;
    theClippedSrc.mHeight = theSrcRect.mHeight + (theClippedDest.mHeight - theDestRect.mHeight) * sy;
    return theClippedSrc.mWidth > 0 && theClippedSrc.mHeight > 0 && theClippedDest.mWidth > 0 &&
           theClippedDest.mHeight > 0;
}

}  // namespace Kavo
