#include "graphics/SysFont.h"

#include <algorithm>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/FontFace.h"

namespace Kavo {

namespace {

constexpr int kScreenDotsPerInch = 96;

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
        if (a == 255 || da == 0) {
            thePixels[i] = (a << 24) | (theRGB & 0xFFFFFF);
            continue;
        }
        uint32_t keep = da * (255 - a);  // weight of the pixel below, x255
        uint32_t outA255 = a * 255 + keep;
        auto mix = [&](uint32_t c, uint32_t dc) { return (c * a * 255 + dc * keep) / outA255; };
        thePixels[i] = ((outA255 / 255) << 24) | (mix(r, (d >> 16) & 255) << 16) |
                       (mix(gr, (d >> 8) & 255) << 8) | mix(b, d & 255);
    }
}

}  // namespace

SysFont::SysFont(KavoAppBase* theApp, const std::string& theFace, int thePointSize,
                 int theCharSet, bool bold, bool italics, bool underline)
    : mApp(theApp) {
    (void)theCharSet;
    Init(theFace, thePointSize, kScreenDotsPerInch, bold, italics, underline);
}

SysFont::SysFont(const std::string& theFace, int thePointSize, bool bold, bool italics,
                 bool underline)
    : mApp(gAppBase) {
    Init(theFace, thePointSize, kScreenDotsPerInch, bold, italics, underline);
}

SysFont::SysFont(const SysFont& theSysFont) : Font(theSysFont), mApp(theSysFont.mApp) {
    mFace = theSysFont.mFace->Clone();
    mHeight = theSysFont.mHeight;
    mAscent = theSysFont.mAscent;
}

SysFont::~SysFont() = default;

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
    (void)theClipRect;  // the drawing context clips the image draw
    if (g == nullptr || g->mDestImage == &NullImage) return;
    int w = StringWidth(theString), h = mHeight;
    if (w <= 0 || h <= 0) return;

    // The passes: shadow under the text, each doubled one pixel to the right.
    const size_t aCount = size_t(w) * size_t(h);
    std::vector<uint32_t> aPixels(aCount, 0);
    std::vector<uint8_t> aCoverage(aCount);
    auto aPass = [&](int dx, int dy, uint32_t rgb) {
        std::fill(aCoverage.begin(), aCoverage.end(), 0);
        mFace->RenderCoverage(theString, dx, dy, aCoverage.data(), w, h, w);
        CompositePass(aPixels, aCoverage, rgb);
    };
    const uint32_t aRGB = (uint32_t(theColor.mRed & 255) << 16) |
                          (uint32_t(theColor.mGreen & 255) << 8) | uint32_t(theColor.mBlue & 255);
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
    g->DrawImage(&anImage, theX, theY - mAscent);
}

Font* SysFont::Duplicate() { return new SysFont(*this); }

}  // namespace Kavo
