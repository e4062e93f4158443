// Blits into a locked surface in the display's own pixel format: opaque
// copies, alpha blends through the run tables, coloured blends, additive
// blits, the raw path of volatile sources, and the mirrored twins.
#include <algorithm>
#include <cstring>

#include "graphics/SourceSpan.h"
#include "graphics/SurfaceDraw.h"

namespace Kavo {

using namespace surface;

namespace {

// The source as the loops read it.
struct Source {
    MemoryImage* mImage = nullptr;
    const uint32_t* mNative = nullptr;
    const uint8_t* mIndices = nullptr;  // palettized sources
    int mWidth = 0;

    uint32_t At(int i) const { return mIndices ? mNative[mIndices[i]] : mNative[i]; }
};

// The loops do not clip: a rectangle reaching outside either image is refused.
bool Inside(const Rect& theSrcRect, const MemoryImage& theSrc, int x, int y, const DDImage& theDest) {
    // Example: a 20-pixel-wide rectangle at x = 90 on a 100-pixel-wide destination ends at 110, so
    // it is refused outright rather than cut to 10 pixels.
    return SourceRectInside(theSrcRect, theSrc.mWidth, theSrc.mHeight) && x >= 0 && y >= 0 &&
           x + theSrcRect.mWidth <= theDest.mWidth && y + theSrcRect.mHeight <= theDest.mHeight;
}

// False when the source has no pixel form to read.
bool OpenNative(MemoryImage* theImage, DDInterface* theDisplay, Source& theSource) {
    // With no colour table, no native alpha data and no bits, there is nothing for
    // GetNativeAlphaData to convert from.
    if (theImage->mColorTable == nullptr && theImage->mNativeAlphaData == nullptr &&
        theImage->GetBits() == nullptr)
        return false;
    theSource.mImage = theImage;
    theSource.mNative = theImage->GetNativeAlphaData(theDisplay);
    // Indices are used only alongside a colour table, and they switch Source::At to a palette
    // lookup.
    theSource.mIndices = theImage->mColorTable != nullptr ? theImage->mColorIndices : nullptr;
    theSource.mWidth = theImage->mWidth;
    // The source can still be refused here if the native conversion gives nothing.
    return theSource.mNative != nullptr;
}

// Walks the rows of a source rectangle run by run. classify(s) gives 0 (skip)
// or another class handed to op(pointer, s, class) for every pixel of the run.
// With copyClass, runs of that class are copied as they are (the low 16 bits
// in a 16-bit surface), which is what op would do with them.
template <typename T, typename Classify, typename Op>
void WalkRuns(const Target& t, int x, int y, const Rect& sr, const Source& src,
              const uint8_t* theRuns, bool mirrored, Classify classify, Op op,
              int copyClass = -1) {
    // Mirrored rows are written right to left, starting at the last destination column, while the
    // source is still read left to right.
    const int aStep = mirrored ? -1 : 1;
    for (int r = 0; r < sr.mHeight; r++) {
        int si = (sr.mY + r) * src.mWidth + sr.mX;
        T* dp = t.At<T>(mirrored ? x + sr.mWidth - 1 : x, y + r);
        int aRemaining = sr.mWidth;
        while (aRemaining > 0) {
            // The run byte at the run's first pixel gives its length. A zero byte still advances
            // one pixel, and the run is cut at the row end. Example: a byte of 40 with 10 pixels
            // left gives L = 10.
            int L = std::min(std::max(int(theRuns[si]), 1), aRemaining);
            // The whole run takes the class of its first pixel, so the run table has to group
            // pixels of one class.
            int aClass = classify(src.At(si));
            // The bulk copy needs contiguous source values read in order and written left to
            // right. Mirrored and palettized sources therefore go pixel by pixel through op.
            if (aClass == copyClass && !mirrored && src.mIndices == nullptr) {
                // At 16 bpp each value is narrowed to its low 16 bits, which is what op's opaque
                // case writes too.
                if (sizeof(T) == 4) std::memcpy(dp, src.mNative + si, size_t(L) * 4);
                else
                    for (int i = 0; i < L; i++) dp[i] = T(src.mNative[si + i]);
                si += L;
                dp += L;
            } else if (aClass != 0) {
                // Mirroring only flips the destination step; si always moves forward.
                for (int i = 0; i < L; i++, si++, dp += aStep) op(dp, src.At(si), aClass);
            } else {
                si += L;
                // Skipped runs still move the destination by L in the walk direction.
                dp += aStep * L;
            }
            aRemaining -= L;
        }
    }
}

enum { kSkip = 0, kOpaque = 1, kPartial = 2 };

// Only the top byte counts: 0 is skipped, 255 is copied, and anything between is blended.
int AlphaClass(uint32_t s) {
    uint32_t a = s >> 24;
    return a == 0 ? kSkip : a == 255 ? kOpaque : kPartial;
}

// The blend path (runs of RLAlpha), white or coloured.
template <typename T>
void BlendBlit(const Target& t, int x, int y, const Rect& sr, const Source& src,
               const Color& theColor, bool mirrored) {
    // Run lengths come from the source's alpha run table, which groups pixels by alpha class.
    const uint8_t* aRuns = src.mImage->GetRLAlphaData();
    const bool is16 = sizeof(T) == 2;
    const uint32_t K = t.mSpread;
    if (theColor == Color::White) {
        // White draws the source as it is: opaque runs are copied and partial pixels are blended
        // over the destination.
        WalkRuns<T>(t, x, y, sr, src, aRuns, mirrored, AlphaClass, [&](T* dp, uint32_t s, int c) {
            if (c == kOpaque) {
                *dp = T(s);
                return;
            }
            // The source value s is added unscaled, while the destination is scaled by 256 - a.
            uint32_t a = s >> 24, d = *dp;
            // At 32 bpp, red and blue share one multiply in the 0x00FF00FF lanes, since an 8-bit
            // channel times at most 256 fits in its 16-bit lane. Example: a = 128 and a
            // destination channel of 200 give 200 * 128 >> 8 = 100 before the source is added.
            if (!is16) {
                *dp = T(s + ((((d & 0x00FF00FF) * (256 - a)) >> 8) & 0x00FF00FF) +
                        ((((d & 0x0000FF00) * (256 - a)) >> 8) & 0x0000FF00));
            } else if (K != 0) {
                // Weights are cut to five bits (>> 3, then >> 5) for the spread 16-bit form.
                uint32_t D = ((((256 - a) >> 3) * Spread(d, K)) >> 5) & K;
                *dp = T(Fold(D) + s);
            } else {
                uint32_t out = s;
                // Without a spread form, each channel mask is scaled on its own.
                for (const Channel& ch : t.mChannels) out += (((d & ch.mMask) * (256 - a)) >> 8) & ch.mMask;
                *dp = T(out);
            }
        }, kOpaque);
        return;
    }
    // Colour channels are weighted by the colour's alpha. Example: colour (255, 128, 0) with alpha
    // 128 gives cr = 128, cg = 64 and cb = 0.
    const uint32_t ca = uint32_t(theColor.mAlpha);
    const uint32_t cr = uint32_t(theColor.mRed) * ca / 255, cg = uint32_t(theColor.mGreen) * ca / 255,
                   cb = uint32_t(theColor.mBlue) * ca / 255;
    const uint32_t cM[3] = {cr, cg, cb};
    // When all three weights are equal, the single factor k can scale every channel at once.
    const bool grey = cr == cg && cg == cb;
    const uint32_t k = cr;
    WalkRuns<T>(t, x, y, sr, src, aRuns, mirrored, AlphaClass, [&](T* dp, uint32_t s, int c) {
        uint32_t d = *dp;
        // Opaque pixels under a fully opaque colour are only modulated: each channel is multiplied
        // by its weight over 256, with no destination term.
        if (c == kOpaque && ca == 255) {  // modulated
            if (grey && is16 && K != 0) {
                *dp = T(Fold(((Spread(s & 0xFFFF, K) * (k >> 3)) >> 5) & K));
            } else if (grey && !is16) {
                *dp = T(((((s & 0x00FF00FF) * k) >> 8) & 0x00FF00FF) | ((((s & 0x0000FF00) * k) >> 8) & 0x0000FF00));
            } else {
                uint32_t out = 0;
                for (int m = 0; m < 3; m++) {
                    uint32_t M = t.mChannels[m].mMask;
                    out += (((s & M) * cM[m]) >> 8) & M;
                }
                *dp = T(out);
            }
            return;
        }
        // a2 is the destination's share, set by source alpha times colour alpha. Example: source
        // alpha 255 and colour alpha 128 give 256 - 128 = 128.
        const uint32_t a2 = 256 - (s >> 24) * ca / 255;
        if (grey && is16 && K != 0) {
            *dp = T(Fold((((Spread(s & 0xFFFF, K) * (k >> 3)) + (Spread(d, K) * (a2 >> 3))) >> 5) & K));
        } else if (grey && !is16) {
            *dp = T(((((d & 0x0000FF00) * a2 + (s & 0x0000FF00) * k) >> 8) & 0x0000FF00) |
                    ((((d & 0x00FF00FF) * a2 + (s & 0x00FF00FF) * k) >> 8) & 0x00FF00FF));
        } else {
            // The per-channel fallback adds the destination times a2 to the source times the
            // colour weight, all over 256.
            uint32_t out = 0;
            for (int m = 0; m < 3; m++) {
                uint32_t M = t.mChannels[m].mMask;
                out += ((((d & M) * a2) + ((s & M) * cM[m])) >> 8) & M;
            }
            *dp = T(out);
        }
    });
}

// The additive path (runs of RLAdditive).
template <typename T>
void AdditiveBlit(const Target& t, int x, int y, const Rect& sr, const Source& src,
                  const Color& theColor, bool mirrored, DDInterface* theDisplay) {
    // The additive run table groups pixels by whether their colour part is zero.
    const uint8_t* aRuns = src.mImage->GetRLAdditiveData(theDisplay);
    // A pixel whose RGB bits are all zero adds nothing, whatever its alpha; every other pixel
    // takes the add path.
    auto aClass = [](uint32_t s) { return (s & 0x00FFFFFF) == 0 ? kSkip : kOpaque; };
    if (theColor == Color::White) {
        WalkRuns<T>(t, x, y, sr, src, aRuns, mirrored, aClass, [&](T* dp, uint32_t s, int) {
            // Each channel is shifted down to its own range before AddTerms adds it to the
            // destination.
            uint32_t aTerms[3];
            for (int m = 0; m < 3; m++)
                aTerms[m] = (s & t.mChannels[m].mMask) >> t.mChannels[m].mShift;
            *dp = T(t.AddTerms(*dp, aTerms));
        });
        return;
    }
    const uint32_t ca = uint32_t(theColor.mAlpha);
    // Per-channel weights are the colour scaled by its alpha, as in the blend path.
    const uint32_t k[3] = {uint32_t(theColor.mRed) * ca / 255, uint32_t(theColor.mGreen) * ca / 255,
                           uint32_t(theColor.mBlue) * ca / 255};
    WalkRuns<T>(t, x, y, sr, src, aRuns, mirrored, aClass, [&](T* dp, uint32_t s, int) {
        uint32_t aTerms[3];
        for (int m = 0; m < 3; m++)
            aTerms[m] = k[m] * ((s & t.mChannels[m].mMask) >> t.mChannels[m].mShift) / 256;
        *dp = T(t.AddTerms(*dp, aTerms));
    });
}

// The opaque copy of NativeAlpha values.
template <typename T>
void OpaqueCopy(const Target& t, int x, int y, const Rect& sr, const Source& src) {
    // Sources with transparency skip pixels whose alpha byte is zero, which are the values up to
    // 0x00FFFFFF.
    const bool aTrans = src.mImage->mHasTrans;
    for (int r = 0; r < sr.mHeight; r++) {
        int si = (sr.mY + r) * src.mWidth + sr.mX;
        T* dp = t.At<T>(x, y + r);
        // The whole-row memcpy applies only at 32 bpp with no transparency and no palette.
        if (sizeof(T) == 4 && !aTrans && src.mIndices == nullptr) {
            std::memcpy(dp, src.mNative + si, size_t(sr.mWidth) * 4);
            continue;
        }
        for (int i = 0; i < sr.mWidth; i++) {
            uint32_t v = src.At(si + i);
            if (!aTrans || v > 0x00FFFFFF) dp[i] = T(v);
        }
    }
}

// Raw 32-bit ARGB pixels of a volatile source, blended pixel by pixel.
void RawBlit(const Target& t, int x, int y, const Rect& sr, MemoryImage* theSrc) {
    // This path reads the 32-bit ARGB pixels themselves rather than the native alpha form, so no
    // run tables are involved.
    const uint32_t* aBits = nullptr;
    const uint8_t* aIndices = nullptr;
    if (theSrc->mColorTable != nullptr) {
        aBits = theSrc->mColorTable;
        aIndices = theSrc->mColorIndices;
    } else {
        aBits = theSrc->GetBits();
    }
    // A source with neither a colour table nor bits draws nothing.
    if (aBits == nullptr) return;
    const int w = theSrc->mWidth;
    const bool aRGBOrder = gRGBOrder != 0;
    for (int r = 0; r < sr.mHeight; r++) {
        for (int i = 0; i < sr.mWidth; i++) {
            int si = (sr.mY + r) * w + sr.mX + i;
            uint32_t s = aIndices ? aBits[aIndices[si]] : aBits[si];
            uint32_t a = s >> 24;
            // Each pixel is blended on its own, and alpha 0 leaves the destination as it is.
            if (a == 0) continue;
            uint32_t d = t.Get(x + i, y + r);
            uint32_t out;
            uint32_t cb[3] = {(s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF};
            // The spread 16-bit path uses the top five alpha bits (s >> 27, from 0 to 31) as the
            // weight: D + (S - D) * w / 32.
            if (t.mBpp == 16 && aRGBOrder && t.mSpread != 0) {
                // The ARGB channels are rearranged into the spread layout that t.mSpread selects.
                uint32_t S = t.mSpread == kSpread565
                                 ? (((s & 0xFC00) << 11) | ((s >> 3) & 0x1F) | ((s >> 8) & 0xF800))
                                 : (((s >> 3) & 0x1F) | ((s >> 9) & 0x7C00) | ((s & 0xF800) << 10));
                uint32_t D = Spread(d, t.mSpread);
                D = (D + (((S - D) * (s >> 27)) >> 5)) & t.mSpread;
                out = Fold(D);
            } else if (t.mBpp == 16) {
                out = 0;
                for (int m = 0; m < 3; m++) {
                    uint32_t M = t.mChannels[m].mMask;
                    // The 16-bit channel path scales the destination by 256 - a and adds the 8-bit
                    // source channel scaled into the mask by a, with M >> 1 for rounding.
                    out += ((((d & M) * (256 - a)) + (M >> 1) + ((cb[m] * a * M) >> 8)) >> 8) & M;
                }
            } else if (aRGBOrder) {
                out = 0;
                // In RGB order, the 32-bit path blends the red/blue lanes and the green lane as d
                // + (s - d) * a / 256.
                for (uint32_t m : {0x00FF00FFu, 0x0000FF00u})
                    out |= ((d & m) + ((((s & m) - (d & m)) * a) >> 8)) & m;
            } else {
                out = 0;
                for (int m = 0; m < 3; m++) {
                    uint32_t M = t.mChannels[m].mMask;
                    out += ((((d & M) * (256 - a)) + (M >> 1) + (((cb[m] * a) >> 8) * M)) >> 8) & M;
                }
            }
            t.Put(x + i, y + r, out);
        }
    }
}

}  // namespace

void DDImage::SurfaceBlit(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                          const Color& theColor) {
    if (theImage == nullptr) return;
    // The source is marked drawn before any check, so it is marked even when the blit is then
    // refused.
    SetDrawn(theImage);
    MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage);
    if (aSrc == nullptr || mDDInterface == nullptr) return;
    if (!Inside(theSrcRect, *aSrc, theX, theY, *this)) return;
    // This is non-null only when the source is itself a surface image, which decides the raw and
    // Blt paths.
    DDImage* aSurfaceSrc = dynamic_cast<DDImage*>(theImage);
    // Pending changes to the source's bits are committed before any of its pixel forms are read.
    aSrc->CommitBits();
    const bool aWhite = theColor == Color::White;

    // A volatile source with no surface of its own, drawn in white, is blended from its raw bits.
    // Video-only destinations skip this and go on.
    if (aSrc->mIsVolatile && !(aSurfaceSrc != nullptr && aSurfaceSrc->mSurface) && !mVideoOnly &&
        aWhite) {
        SurfaceLock aLock(*this);
        if (aLock.Valid()) RawBlit(aLock.Get(), theX, theY, theSrcRect, aSrc);
        return;
    }
    // An opaque white blit between two surface images goes to the display's Blt, which is reached
    // even for video-only destinations.
    if (!aSrc->mHasAlpha && aWhite && aSurfaceSrc != nullptr && aSurfaceSrc->mSurface) {
        plat::Surface* aDest = GetSurface();
        // Copies from a video-memory source into a system-memory destination skip Blt and fall
        // through to the software path.
        if (aDest != nullptr &&
            !((aDest->Caps() & plat::CAPS_SYSTEMMEMORY) &&
              (aSurfaceSrc->mSurface->Caps() & plat::CAPS_VIDEOMEMORY))) {
            // Both rectangles are given as left, top, right, bottom with equal sizes, so the copy
            // is one to one.
            BltFrom(aSurfaceSrc,
                    {theSrcRect.mX, theSrcRect.mY, theSrcRect.mX + theSrcRect.mWidth,
                     theSrcRect.mY + theSrcRect.mHeight},
                    {theX, theY, theX + theSrcRect.mWidth, theY + theSrcRect.mHeight});
            return;
        }
    }
    // Everything below writes into locked surface memory, which is never done for a video-only
    // surface.
    if (mVideoOnly) return;
    Source aSource;
    if (!OpenNative(aSrc, mDDInterface, aSource)) return;
    SurfaceLock aLock(*this);
    if (!aLock.Valid()) return;
    const Target& t = aLock.Get();
    // Opaque white sources are copied; everything else is blended with the colour through the
    // alpha runs.
    if (!aSrc->mHasAlpha && aWhite) {
        if (t.mBpp == 16) OpaqueCopy<uint16_t>(t, theX, theY, theSrcRect, aSource);
        else OpaqueCopy<uint32_t>(t, theX, theY, theSrcRect, aSource);
        return;
    }
    if (t.mBpp == 16) BlendBlit<uint16_t>(t, theX, theY, theSrcRect, aSource, theColor, false);
    else BlendBlit<uint32_t>(t, theX, theY, theSrcRect, aSource, theColor, false);
}

void DDImage::SurfaceBlitMirrored(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                                  const Color& theColor) {
    if (theImage == nullptr) return;
    SetDrawn(theImage);
    MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage);
    // Mirrored blits have no Blt or raw path, so video-only destinations are refused at once.
    if (aSrc == nullptr || mDDInterface == nullptr || mVideoOnly) return;
    if (!Inside(theSrcRect, *aSrc, theX, theY, *this)) return;
    aSrc->CommitBits();
    Source aSource;
    if (!OpenNative(aSrc, mDDInterface, aSource)) return;
    SurfaceLock aLock(*this);
    if (!aLock.Valid()) return;
    const Target& t = aLock.Get();
    // Opaque sources also go through BlendBlit here, and because the blit is mirrored, WalkRuns
    // writes their opaque runs pixel by pixel.
    if (t.mBpp == 16) BlendBlit<uint16_t>(t, theX, theY, theSrcRect, aSource, theColor, true);
    else BlendBlit<uint32_t>(t, theX, theY, theSrcRect, aSource, theColor, true);
}

namespace {
// This is the shared body of the plain and mirrored additive blits; only the mirrored flag differs
// between them.
void Additive(DDImage& theDest, Image* theImage, int theX, int theY, const Rect& theSrcRect,
              const Color& theColor, bool mirrored) {
    if (theImage == nullptr) return;
    theImage->mDrawn = true;
    MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage);
    if (aSrc == nullptr || theDest.mDDInterface == nullptr || theDest.mVideoOnly) return;
    if (!Inside(theSrcRect, *aSrc, theX, theY, theDest)) return;
    aSrc->CommitBits();
    Source aSource;
    if (!OpenNative(aSrc, theDest.mDDInterface, aSource)) return;
    SurfaceLock aLock(theDest);
    if (!aLock.Valid()) return;
    const Target& t = aLock.Get();
    if (t.mBpp == 16)
        AdditiveBlit<uint16_t>(t, theX, theY, theSrcRect, aSource, theColor, mirrored, theDest.mDDInterface);
    else
        AdditiveBlit<uint32_t>(t, theX, theY, theSrcRect, aSource, theColor, mirrored, theDest.mDDInterface);
}
}  // namespace

void DDImage::SurfaceBlitAdditive(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                                  const Color& theColor) {
    Additive(*this, theImage, theX, theY, theSrcRect, theColor, false);
}

void DDImage::SurfaceBlitMirroredAdditive(Image* theImage, int theX, int theY,
                                          const Rect& theSrcRect, const Color& theColor) {
    Additive(*this, theImage, theX, theY, theSrcRect, theColor, true);
}

}  // namespace Kavo
