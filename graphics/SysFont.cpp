/*
 * Draws text by having the platform font face render a coverage mask of the string and blending
 * that mask in passes: an optional black shadow, then the text colour, each optionally repeated
 * one pixel to the right. On a memory image the passes are composited into a straight-alpha ARGB
 * buffer, which is wrapped in a MemoryImage and drawn through Graphics. On a DDImage they are
 * blended straight into the locked display surface, once per clip rectangle. When the 3D renderer
 * is measuring, nothing is drawn: only a hash of the draw and the rectangle it would cover are
 * recorded. Init, called by both non-copy constructors, sets mFace, mHeight and mAscent, which
 * every later call reads.
 */
#include "graphics/SysFont.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/DisplayDevice.h"
#include "platform/FontFace.h"

namespace Kavo {

namespace {

// Both non-copy constructors convert point sizes to pixels at this resolution.
constexpr int kScreenDotsPerInch = 96;

// Text pictures larger than this (the largest image the image files allow) are
// not rendered: such a line can never be shown, and its buffers would not fit
// in memory for absurd point sizes.
constexpr int64_t kMaxTextPixels = int64_t(1) << 24;

// Composites a pass of one colour, weighted by coverage, over straight-alpha
// ARGB pixels: alpha = coverage and colour = the pass's colour where nothing
// was drawn before.
void CompositePass(std::vector<uint32_t>& thePixels, const std::vector<uint8_t>& theCoverage,
                   uint32_t theRGB) {
    const uint32_t r = (theRGB >> 16) & 255, gr = (theRGB >> 8) & 255, b = theRGB & 255;
    for (size_t i = 0; i < thePixels.size(); ++i) {
        uint32_t a = theCoverage[i];
        if (a == 0) continue;
        uint32_t d = thePixels[i];
        uint32_t da = d >> 24;
        // With full coverage, or an empty pixel below, the result is the pass colour with alpha
        // equal to the coverage. The first pass over the zeroed buffer always takes this branch.
        if (a == 255 || da == 0) {
            thePixels[i] = (a << 24) | (theRGB & 0xFFFFFF);
            continue;
        }
        // Worked example: white (255) at a = 128 over opaque black (da = 255). keep = 255 × 127 =
        // 32385 and outA255 = 32640 + 32385 = 65025, so alpha comes out 255. Red is (255 × 128 ×
        // 255 + 0) / 65025 = 128.
        uint32_t keep = da * (255 - a);  // weight of the pixel below, x255
        uint32_t outA255 = a * 255 + keep;
        auto mix = [&](uint32_t c, uint32_t dc) { return (c * a * 255 + dc * keep) / outA255; };
        thePixels[i] = ((outA255 / 255) << 24) | (mix(r, (d >> 16) & 255) << 16) |
                       (mix(gr, (d >> 8) & 255) << 8) | mix(b, d & 255);
    }
}

// Blends one colour by coverage straight into locked surface memory: every
// channel of the display's format moves from its value towards the colour's.
void BlendCoverageIntoSurface(const plat::SurfaceDesc& theDesc, const Rect& theClip,
                              const std::vector<uint8_t>& theCoverage, int theMaskW,
                              int theMaskH, int theX, int theY, uint32_t theRGB) {
    const plat::PixelFormat& f = theDesc.mFormat;
    const int aBytes = f.mBitsPerPixel / 8;
    // Palettised surfaces, pixels outside 2..4 bytes, and surfaces without pixel memory are left
    // untouched, so the text simply does not appear on them.
    if (f.mPalette || aBytes < 2 || aBytes > 4 || theDesc.mPixels == nullptr) return;
    struct Channel {
        uint32_t mask;
        int shift;
        uint32_t max;
        uint32_t value;
    } aChannels[3] = {{f.mRedMask, 0, 0, (theRGB >> 16) & 255},
                      {f.mGreenMask, 0, 0, (theRGB >> 8) & 255},
                      {f.mBlueMask, 0, 0, theRGB & 255}};
    // Finds the lowest set bit of each mask and the field's largest value. For a 565 red mask
    // 0xF800 this gives shift 11 and max 31. A zero mask leaves the channel unused.
    for (Channel& c : aChannels) {
        if (c.mask == 0) continue;
        while (((c.mask >> c.shift) & 1) == 0) c.shift++;
        c.max = c.mask >> c.shift;
    }
    // Clipping to the mask rectangle, the clip and the surface keeps both the coverage index and
    // the row pointer in range.
    Rect aBounds = Rect(theX, theY, theMaskW, theMaskH).Intersection(theClip).Intersection(
        Rect(0, 0, theDesc.mWidth, theDesc.mHeight));
    for (int y = aBounds.mY; y < aBounds.mY + aBounds.mHeight; ++y) {
        uint8_t* aRow = static_cast<uint8_t*>(theDesc.mPixels) + size_t(y) * size_t(theDesc.mPitch);
        for (int x = aBounds.mX; x < aBounds.mX + aBounds.mWidth; ++x) {
            uint32_t a = theCoverage[size_t(y - theY) * size_t(theMaskW) + size_t(x - theX)];
            if (a == 0) continue;
            uint8_t* aPixel = aRow + size_t(x) * size_t(aBytes);
            uint32_t v = 0;
            std::memcpy(&v, aPixel, size_t(aBytes));
            for (const Channel& c : aChannels) {
                if (c.mask == 0) continue;
                // The field is scaled to 0..255, blended and scaled back, truncating at each step.
                // Example: field 16 of 31 gives 131; white at a = 128 gives (32640 + 16637) / 255
                // = 193; back to the field that is 193 × 31 / 255 = 23.
                uint32_t aOld = ((v & c.mask) >> c.shift) * 255 / c.max;
                uint32_t aNew = (c.value * a + aOld * (255 - a)) / 255;
                v = (v & ~c.mask) | (((aNew * c.max / 255) << c.shift) & c.mask);
            }
            std::memcpy(aPixel, &v, size_t(aBytes));
        }
    }
}

}  // namespace

SysFont::SysFont(KavoAppBase* theApp, const std::string& theFace, int thePointSize,
                 int theCharSet, bool bold, bool italics, bool underline)
    : mApp(theApp) {
    (void)theCharSet;
    // The character set takes no part in creating the face.
    Init(theFace, thePointSize, kScreenDotsPerInch, bold, italics, underline);
}

SysFont::SysFont(const std::string& theFace, int thePointSize, bool bold, bool italics,
                 bool underline)
    : mApp(gAppBase) {
    // This constructor takes the global application object.
    Init(theFace, thePointSize, kScreenDotsPerInch, bold, italics, underline);
}

// The face is cloned, so each SysFont owns its own face. mDrawShadow and mDoubleDraw keep their
// defaults (off) and are not copied.
SysFont::SysFont(const SysFont& theSysFont) : Font(theSysFont), mApp(theSysFont.mApp) {
    mFace = theSysFont.mFace->Clone();
    mHeight = theSysFont.mHeight;
    mAscent = theSysFont.mAscent;
}

SysFont::~SysFont() = default;

// The height and ascent are cached from the created face. DrawString uses them for the buffer
// height and for placing the baseline.
void SysFont::Init(const std::string& theFace, int thePointSize, int theDotsPerInch, bool bold,
                   bool italics, bool underline) {
    plat::FontFaceDesc aDesc;
    aDesc.mFaceName = theFace;
    aDesc.mCharHeight = plat::FontPointsToPixels(thePointSize, theDotsPerInch);
    aDesc.mBold = bold;
    aDesc.mItalic = italics;
    aDesc.mUnderline = underline;
    mFace = plat::FontFace::Create(aDesc);
    mHeight = mFace->Height();
    mAscent = mFace->Ascent();
}

// Each '\n' starts a new line, and the widest line wins. Example: "ab\ncdef" returns the width of
// "cdef". A trailing '\n' adds an empty last line.
int SysFont::StringWidth(const std::string& theString) {
    int aWidest = 0;
    size_t aStart = 0;
    while (true) {
        size_t anEnd = theString.find('\n', aStart);
        std::string aLine = theString.substr(aStart, anEnd == std::string::npos ? std::string::npos
                                                                                : anEnd - aStart);
        aWidest = std::max(aWidest, mFace->TextWidth(aLine));
        if (anEnd == std::string::npos) break;
        aStart = anEnd + 1;
    }
    return aWidest;
}

void SysFont::DrawString(Graphics* g, int theX, int theY, const std::string& theString,
                         const Color& theColor, const Rect& theClipRect) {
    // A missing Graphics, or a destination that is the null image, draws nothing.
    if (g == nullptr || g->mDestImage == &NullImage) return;
    if (auto* aSurfaceImage = dynamic_cast<DDImage*>(g->mDestImage)) {
        DrawToSurface(g, aSurfaceImage, theX, theY, theString, theColor, theClipRect);
        return;
    }
    int w = StringWidth(theString), h = mHeight;
    // Empty text and text whose picture would exceed kMaxTextPixels are skipped. The product is
    // formed in 64 bits so it cannot overflow.
    if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxTextPixels) return;

    // The passes: shadow under the text, each doubled one pixel to the right.
    const size_t aCount = size_t(w) * size_t(h);
    std::vector<uint32_t> aPixels(aCount, 0);
    std::vector<uint8_t> aCoverage(aCount);
    // Every pass clears and re-renders the same w × h mask at its own offset. Whatever an offset
    // pushes past the buffer's edge is cut off.
    auto aPass = [&](int dx, int dy, uint32_t rgb) {
        std::fill(aCoverage.begin(), aCoverage.end(), 0);
        mFace->RenderCoverage(theString, dx, dy, aCoverage.data(), w, h, w);
        CompositePass(aPixels, aCoverage, rgb);
    };
    const uint32_t aRGB = (uint32_t(theColor.mRed & 255) << 16) |
                          (uint32_t(theColor.mGreen & 255) << 8) | uint32_t(theColor.mBlue & 255);
    // The shadow passes come first so that the text composites over them.
    if (mDrawShadow) {
        aPass(1, 1, 0);
        if (mDoubleDraw) aPass(2, 1, 0);
    }
    aPass(0, 0, aRGB);
    if (mDoubleDraw) aPass(1, 0, aRGB);

    MemoryImage anImage(gAppBase);
    anImage.Create(w, h);
    std::copy(aPixels.begin(), aPixels.end(), anImage.GetBits());
    anImage.mHasTrans = true;
    anImage.mHasAlpha = true;
    anImage.BitsChanged();
    // theY is the baseline, so the picture's top lies mAscent above it.
    g->DrawImage(&anImage, theX, theY - mAscent);
}

void SysFont::DrawToSurface(Graphics* g, DDImage* theImage, int theX, int theY,
                            const std::string& theString, const Color& theColor,
                            const Rect& theClipRect) {
    plat::Surface* aSurface = theImage->GetSurface();
    if (aSurface == nullptr) return;
    DDInterface* aDisplay = theImage->mDDInterface;
    // Only the 3D display's screen image takes part in the renderer's measuring, limits and scene
    // handling.
    D3DInterface* aRenderer = aDisplay != nullptr && aDisplay->mIs3D && theImage == aDisplay->GetScreenImage()
                                  ? aDisplay->mD3DInterface
                                  : nullptr;
    // The text's top lies one pixel lower than on a memory image. The mask
    // has a margin for glyphs that reach outside their advances.
    const int aTop = theY - mAscent + 1;
    // Example: mHeight 20 gives a margin of 12 pixels on each side of the mask.
    const int aMargin = mHeight / 2 + 2;
    Rect aClip = theClipRect;
    // The hash mixes the string, the face, the translated position, the colour, the pass flags and
    // the clip, so identical draws give identical hashes. The width is capped at 1 << 20.
    if (aRenderer != nullptr && aRenderer->Measuring()) {
        // Measured as the renderer's draws are: its place (the passes reach
        // two pixels right and one down) and what makes its pixels.
        const int X = int(float(theX) + g->mTransX) - aMargin, Y = int(float(aTop) + g->mTransY);
        const int64_t aWidth = int64_t(StringWidth(theString)) + 2 * aMargin + 2;
        const Rect aPlace = Rect(X, Y, int(std::min<int64_t>(aWidth, 1 << 20)), mHeight + 1).Intersection(aClip);
        uint64_t aHash = std::hash<std::string>()(theString);
        for (uint64_t v : {uint64_t(uintptr_t(mFace.get())), uint64_t(uint32_t(X)) << 32 | uint32_t(Y),
                           uint64_t(uint32_t(theColor.ToInt())), uint64_t(mDrawShadow) << 1 | uint64_t(mDoubleDraw),
                           uint64_t(uint32_t(aClip.mX)) << 32 | uint32_t(aClip.mY),
                           uint64_t(uint32_t(aClip.mWidth)) << 32 | uint32_t(aClip.mHeight)})
            aHash = (aHash ^ v) * 0x100000001B3ull + (aHash >> 29);
        if (aPlace.mWidth > 0 && aPlace.mHeight > 0) aRenderer->AddMeasured(aHash, aPlace);
        return;
    }
    // Each limit of the renderer's, or the clip alone.
    std::vector<Rect> aClips;
    // With renderer limits, the text is blended once per non-empty intersection with the clip. If
    // no intersection is non-empty, nothing is drawn.
    if (aRenderer != nullptr && aRenderer->DrawingLimits() != nullptr) {
        for (const Rect& aLimit : *aRenderer->DrawingLimits()) {
            const Rect r = aClip.Intersection(aLimit);
            if (r.mWidth > 0 && r.mHeight > 0) aClips.push_back(r);
        }
        if (aClips.empty()) return;
    } else {
        aClips.push_back(aClip);
    }
    // A locked image is unlocked for the text and locked again afterwards.
    const bool wasLocked = theImage->mLockCount > 0;
    // The surface is unlocked so that the lock below yields its own descriptor. The caller's lock
    // is restored at the end.
    if (wasLocked) aSurface->Unlock();
    // Text on the 3D screen lands on top of everything drawn before: the
    // renderer's open scene is ended first.
    if (aRenderer != nullptr) aRenderer->FinishScene();

    plat::SurfaceDesc aDesc;
    // If the lock fails, drawing is skipped, but the earlier lock state is still restored.
    if (!plat::DDFailed(aSurface->Lock(aDesc, plat::LOCK_WAIT))) {
        const int64_t aWideMaskW = int64_t(StringWidth(theString)) + 2 * aMargin;
        const bool aFits = aWideMaskW * std::max(mHeight, 0) <= kMaxTextPixels;
        // An oversized mask becomes empty. Every pass then returns at once, yet the surface is
        // still unlocked and the memory copies are dropped.
        const int aMaskW = aFits ? int(aWideMaskW) : 0, aMaskH = aFits ? mHeight : 0;
        std::vector<uint8_t> aCoverage(size_t(std::max(aMaskW, 0)) * size_t(std::max(aMaskH, 0)));
        auto aPass = [&](int dx, int dy, uint32_t rgb) {
            if (aCoverage.empty() || theString.empty()) return;
            std::fill(aCoverage.begin(), aCoverage.end(), 0);
            // The glyphs start aMargin into the mask, and the mask is placed aMargin further left,
            // so the text origin lands at theX + dx.
            mFace->RenderCoverage(theString, aMargin, 0, aCoverage.data(), aMaskW, aMaskH, aMaskW);
            // The Graphics translation is added in float and truncated toward zero.
            int X = int(float(theX + dx) + g->mTransX) - aMargin;
            int Y = int(float(aTop + dy) + g->mTransY);
            for (const Rect& c : aClips) BlendCoverageIntoSurface(aDesc, c, aCoverage, aMaskW, aMaskH, X, Y, rgb);
        };
        const uint32_t aRGB = (uint32_t(theColor.mRed & 255) << 16) |
                              (uint32_t(theColor.mGreen & 255) << 8) |
                              uint32_t(theColor.mBlue & 255);
        if (mDrawShadow) {
            aPass(1, 1, 0);
            if (mDoubleDraw) aPass(2, 1, 0);
        }
        aPass(0, 0, aRGB);
        if (mDoubleDraw) aPass(1, 0, aRGB);
        aSurface->Unlock();
        // Only the surface holds the current pixels now.
        theImage->DropMemoryCopies();
    }
    // The surface is locked again into the image's stored descriptor, restoring the lock state the
    // caller had.
    if (wasLocked) aSurface->Lock(theImage->mLockedSurfaceDesc, plat::LOCK_WAIT);
}

// The caller owns the returned copy, whose shadow and double draw are off.
Font* SysFont::Duplicate() { return new SysFont(*this); }

}  // namespace Kavo
