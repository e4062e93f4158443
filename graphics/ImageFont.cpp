// Image fonts: active layers by point size and tags, scaling, kerned
// measurement and layered drawing through the shared glyph command pool.
#include "graphics/ImageFont.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/Common.h"
#include "app/CriticalSection.h"
#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/TruncToInt.h"

namespace Kavo {

namespace {

// Whoever holds FontDrawLock owns the pool and the buckets.
struct GlyphCommandPool {
    // Fixed storage for the glyph commands of one DrawStringLayered call; mUsed counts those
    // handed out.
    GlyphDrawCommand mCommands[ImageFont::kGlyphPoolSize];
    int mUsed = 0;
    // Head and tail per draw-order bucket of a singly linked list through mNext, so commands keep
    // their insertion order within a bucket.
    GlyphDrawCommand* mFirst[ImageFont::kNumDrawBuckets] = {};
    GlyphDrawCommand* mLast[ImageFont::kNumDrawBuckets] = {};
};

GlyphCommandPool& Pool() {
    static GlyphCommandPool* aPool = new GlyphCommandPool();  // lives for the whole run
    return *aPool;
}

// Scaled glyph images larger than this are not built: such a layer measures
// but draws nothing.
constexpr int64_t kMaxScaledImagePixels = int64_t(1) << 24;

// Glyphs placed further out than this from the origin are not drawn.
constexpr int64_t kMaxGlyphCoordinate = int64_t(1) << 30;

// The application that builds and copies scaled images: the font data's, or
// the global one for legacy fonts, which have none.
KavoAppBase* ScalingApp(const FontData* theFontData) {
    return theFontData->mApp != nullptr ? theFontData->mApp : gAppBase;
}

}  // namespace

CriticalSection& FontDrawLock() {
    static CriticalSection* aLock = new CriticalSection();  // created before first use, never destroyed
    return *aLock;
}

// An owned scaled image is duplicated, through the scaling application when there is one, so each
// copy frees its own; a borrowed image stays shared with the layer.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& o)
    : mBaseFontLayer(o.mBaseFontLayer), mScaledImage(o.mScaledImage), mOwnsImage(o.mOwnsImage) {
    std::copy(std::begin(o.mScaledCharImageRects), std::end(o.mScaledCharImageRects),
              std::begin(mScaledCharImageRects));
    if (mOwnsImage && mScaledImage != nullptr) {
        KavoAppBase* anApp = ScalingApp(mBaseFontLayer->mFontData);
        mScaledImage = anApp != nullptr ? static_cast<MemoryImage*>(anApp->CopyImage(mScaledImage))
                                        : new MemoryImage(*mScaledImage);
    }
}

// Only an owned scaled image is freed; a borrowed one belongs to its font layer.
ActiveFontLayer::~ActiveFontLayer() {
    if (mOwnsImage) delete mScaledImage;
}

// The new FontData starts with one reference; layers are built at the descriptor's default point
// size.
ImageFont::ImageFont(KavoAppBase* theApp, const std::string& theFontDescFileName) {
    mFontData = new FontData();
    mFontData->mRefCount = 1;
    mFontData->LoadFontDescriptor(theApp, theFontDescFileName);
    mPointSize = mFontData->mDefaultPointSize;
    BuildActiveLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(Image* theFontImage, const std::string& theWidthFileName)
    // A shared pointer that owns nothing: the caller keeps the image alive.
    : ImageFont(std::shared_ptr<Image>(std::shared_ptr<Image>(), theFontImage), theWidthFileName) {}

ImageFont::ImageFont(std::shared_ptr<Image> theFontImage, const std::string& theWidthFileName) {
    mFontData = new FontData();
    mFontData->mRefCount = 1;
    mFontData->LoadLegacyWidthFile(theFontImage, theWidthFileName);
    mPointSize = mFontData->mDefaultPointSize;
    BuildActiveLayers();
    mActiveListValid = true;
}

// Copies share the FontData through its reference count; active layers are copied only when valid,
// otherwise PrepareLayers rebuilds them on first use.
ImageFont::ImageFont(const ImageFont& o)
    : Font(o),
      mFontData(o.mFontData),
      mPointSize(o.mPointSize),
      mTagVector(o.mTagVector),
      mActiveListValid(o.mActiveListValid),
      mScale(o.mScale) {
    mFontData->mRefCount++;
    if (mActiveListValid)
        for (const ActiveFontLayer& A : o.mActiveLayerList) mActiveLayerList.push_back(A);
}

ImageFont::~ImageFont() {
    mActiveLayerList.clear();  // before the layers they point at
    // The last font sharing the data deletes it.
    if (--mFontData->mRefCount == 0) delete mFontData;
}

// Chooses the layers that apply to the current point size and tags, gives each a scaled image and
// glyph rectangles, and derives the font metrics from them; nothing changes until the font data is
// initialised.
void ImageFont::BuildActiveLayers() {
    if (!mFontData->mInitialized) return;
    mActiveLayerList.clear();
    mAscent = mAscentPadding = mHeight = mLineSpacingOffset = 0;
    bool aFirst = true;
    const double S = mScale;
    const int P = mPointSize;

    for (FontLayer& L : mFontData->mFontLayerList) {
        // A layer applies when P lies between its minimum and maximum, a maximum of -1 meaning no
        // upper bound.
        if (P < L.mMinPointSize) continue;
        if (L.mMaxPointSize != -1 && P > L.mMaxPointSize) continue;
        // Every tag the layer requires must be on the font, and no tag on the font may be one the
        // layer excludes.
        bool aTagsMatch = true;
        for (const std::string& t : L.mRequiredTags)
            if (std::find(mTagVector.begin(), mTagVector.end(), t) == mTagVector.end())
                aTagsMatch = false;
        for (const std::string& t : mTagVector)
            if (std::find(L.mExcludedTags.begin(), L.mExcludedTags.end(), t) !=
                L.mExcludedTags.end())
                aTagsMatch = false;
        if (!aTagsMatch) continue;

        mActiveLayerList.emplace_back();
        ActiveFontLayer& A = mActiveLayerList.back();
        A.mBaseFontLayer = &L;
        double aDivisor = 1.0, aFactor = S;

        // At scale 1, a layer of size 0 or of exactly this size borrows its own image and
        // rectangles unscaled.
        if (S == 1.0 && (L.mPointSize == 0 || L.mPointSize == P)) {
            A.mScaledImage = L.GetImage();
            A.mOwnsImage = false;
            for (int c = 0; c < 256; ++c) A.mScaledCharImageRects[c] = L.mCharData[c].mImageRect;
        } else {
            // Sized layers scale by P × S / layer size, unsized ones by S alone: layer 20 pt, P
            // 30, S 1 gives 1.5, so a 10×12 glyph becomes 15×18.
            if (L.mPointSize != 0) {
                aDivisor = L.mPointSize;
                aFactor = P * S;
            }
            // Scaled glyphs are packed side by side in one row: the image is as wide as their sum
            // and as tall as the tallest.
            int64_t aX = 0;
            int aMaxH = 0;
            for (int c = 0; c < 256; ++c) {
                const Rect& r = L.mCharData[c].mImageRect;
                int w = std::max(0, TruncToInt(r.mWidth * aFactor * (1.0 / aDivisor)));
                int h = std::max(0, TruncToInt(r.mHeight * aFactor * (1.0 / aDivisor)));
                A.mScaledCharImageRects[c] = Rect(TruncToInt(double(aX)), 0, w, h);
                aX += w;
                aMaxH = std::max(aMaxH, h);
            }
            // The product is taken in double so it cannot overflow: 256 glyphs of 300×300 give
            // 76800 × 300 = 23,040,000, above 2^24 = 16,777,216.
            if (double(aX) * aMaxH > double(kMaxScaledImagePixels)) {
                // Far beyond any screen: measured, never drawn.
                A.mScaledImage = nullptr;
                A.mOwnsImage = false;
            } else {
                MemoryImage* aSource = L.GetImage();
                auto* anImage = new MemoryImage(ScalingApp(mFontData));
                anImage->Create(int(aX), aMaxH);
                A.mScaledImage = anImage;
                A.mOwnsImage = true;
                // Each glyph is stretched from its source rectangle into its packed slot; without
                // a source image the layer keeps a blank image of the right size.
                if (aSource != nullptr) {
                    Graphics g(anImage);
                    for (int c = 0; c < 256; ++c)
                        g.DrawImage(aSource, A.mScaledCharImageRects[c], L.mCharData[c].mImageRect);
                }
                anImage->Palletize();
            }
        }

        // Metrics use the image's factor: ascent and height take the largest value over layers,
        // padding the smallest and line spacing offset the largest, with the first layer seeding
        // the last two.
        const double k = aFactor * (1.0 / aDivisor);
        int aLayerHeight = L.mHeight != 0 ? L.mHeight : L.mDefaultHeight;
        mAscent = std::max(mAscent, TruncToInt(L.mAscent * k));
        mHeight = std::max(mHeight, TruncToInt(aLayerHeight * k));
        int aPadding = TruncToInt(L.mAscentPadding * k);
        int aLineSpacingOffset = TruncToInt(L.mLineSpacingOffset * k);
        if (aFirst) {
            mAscentPadding = aPadding;
            mLineSpacingOffset = aLineSpacingOffset;
        } else {
            mAscentPadding = std::min(mAscentPadding, aPadding);
            mLineSpacingOffset = std::max(mLineSpacingOffset, aLineSpacingOffset);
        }
        aFirst = false;
    }
}

// Rebuilds lazily after SetPointSize, SetScale or a tag change has marked the list stale.
void ImageFont::PrepareLayers() {
    if (mActiveListValid) return;
    BuildActiveLayers();
    mActiveListValid = true;
}

int ImageFont::StringWidth(const std::string& theString) {
    int aWidth = 0;
    char aPrev = 0;
    for (char c : theString) {
        aWidth = SaturateToInt(int64_t(aWidth) + CharWidthKern(c, aPrev));
        aPrev = c;
    }
    return aWidth;
}

// Returns the widest result over active layers of the scaled width plus the pair's kerning offset
// and the layer spacing; a previous character of 0, or one mapped to 0, adds neither. Layer 20 pt,
// P 30, S 1: width 10 gives 15 and kerning 2 gives 3, so 18.
int ImageFont::CharWidthKern(char theChar, char thePrevChar) {
    PrepareLayers();
    const uint8_t c = mFontData->mCharMap[uint8_t(theChar)];
    const uint8_t p = thePrevChar != 0 ? mFontData->mCharMap[uint8_t(thePrevChar)] : 0;
    const double PS = mPointSize * mScale;
    int aMax = 0;
    for (const ActiveFontLayer& A : mActiveLayerList) {
        const FontLayer& L = *A.mBaseFontLayer;
        const int aKern = p != 0 ? SaturateToInt(int64_t(L.mCharData[p].mKerningOffsets[c]) + L.mSpacing) : 0;
        int aWidth, aKerning;
        if (L.mPointSize != 0) {
            aWidth = TruncToInt(L.mCharData[c].mWidth * PS / L.mPointSize);
            aKerning = p != 0 ? TruncToInt(aKern * PS / L.mPointSize) : 0;
        } else {
            aWidth = TruncToInt(L.mCharData[c].mWidth * mScale);
            aKerning = p != 0 ? TruncToInt(aKern * mScale) : 0;
        }
        aMax = std::max(aMax, SaturateToInt(int64_t(aWidth) + aKerning));
    }
    return aMax;
}

void ImageFont::DrawString(Graphics* g, int theX, int theY, const std::string& theString,
                           const Color& theColor, const Rect& theClipRect) {
    DrawStringLayered(g, theX, theY, theString, theColor, theClipRect, nullptr, nullptr);
}

// Queues one command per glyph per active layer in the shared pool, then draws bucket by bucket so
// lower order values lie beneath higher ones. FontDrawLock is held throughout because every font
// shares the pool.
void ImageFont::DrawStringLayered(Graphics* g, int theX, int theY, const std::string& theString,
                                  const Color& theColor, const Rect& theClipRect,
                                  std::list<Rect>* theDrawnAreas, int* theWidth) {
    (void)theClipRect;  // the drawing context clips every glyph
    AutoCrit aLock(FontDrawLock());
    GlyphCommandPool& aPool = Pool();
    // Buckets and count are reset under the lock so no command left from an earlier call is
    // replayed.
    std::fill(std::begin(aPool.mFirst), std::end(aPool.mFirst), nullptr);
    std::fill(std::begin(aPool.mLast), std::end(aPool.mLast), nullptr);
    aPool.mUsed = 0;

    if (theDrawnAreas != nullptr) theDrawnAreas->clear();
    if (!mFontData->mInitialized) {
        if (theWidth != nullptr) *theWidth = 0;
        return;
    }
    PrepareLayers();
    const bool aColorizeImages = g->GetColorizeImages();
    // Colorizing is forced on so each glyph takes its layer's colour; the caller's setting is put
    // back at the end.
    g->SetColorizeImages(true);

    const double S = mScale;
    const int P = mPointSize;
    int aPen = theX;
    const size_t aLen = theString.size();
    for (size_t i = 0; i < aLen; ++i) {
        const uint8_t c = mFontData->mCharMap[uint8_t(theString[i])];
        // Kerning pairs with the next character here, while CharWidthKern pairs with the previous
        // one; the last character gets none.
        const uint8_t n = i + 1 < aLen ? mFontData->mCharMap[uint8_t(theString[i + 1])] : 0;
        int aCharEnd = aPen;
        bool aDropped = false;
        for (ActiveFontLayer& A : mActiveLayerList) {
            const FontLayer& L = *A.mBaseFontLayer;
            const CharData& cd = L.mCharData[c];
            const double aFactor = L.mPointSize != 0 ? S * P / L.mPointSize : S;
            int aDestX, aDestY, anAdvance, aKerning;
            // At factor 1 the integer path adds offsets exactly, the ascent lifting the glyph's
            // top above the baseline theY.
            if (aFactor != 1.0) {
                aDestX = SaturateToInt(aPen + int64_t(TruncToInt((double(L.mOffset.mX) + cd.mOffset.mX) * aFactor)));
                aDestY = SaturateToInt(theY - int64_t(TruncToInt((double(L.mAscent) - cd.mOffset.mY - L.mOffset.mY) * aFactor)));
                anAdvance = TruncToInt(cd.mWidth * aFactor);
                aKerning = n != 0 ? TruncToInt((double(cd.mKerningOffsets[n]) + L.mSpacing) * aFactor) : 0;
            } else {
                aDestX = SaturateToInt(int64_t(aPen) + L.mOffset.mX + cd.mOffset.mX);
                aDestY = SaturateToInt(int64_t(theY) + cd.mOffset.mY + L.mOffset.mY - L.mAscent);
                anAdvance = cd.mWidth;
                aKerning = n != 0 ? SaturateToInt(int64_t(cd.mKerningOffsets[n]) + L.mSpacing) : 0;
            }
            // A descriptor's colours can be anything: the channel stays in 0..255.
            auto aChannel = [](int v, int mult, int add) {
                // Red 200 with multiplier 128 and addend 10 gives 200 × 128 / 255 + 10 = 110;
                // anything at or above 255 becomes 255.
                int64_t r = int64_t(v) * mult / 255 + add;
                return r >= 255 ? 255 : int(r);
            };
            Color aColor(aChannel(theColor.mRed, L.mColorMult.mRed, L.mColorAdd.mRed),
                         aChannel(theColor.mGreen, L.mColorMult.mGreen, L.mColorAdd.mGreen),
                         aChannel(theColor.mBlue, L.mColorMult.mBlue, L.mColorAdd.mBlue),
                         aChannel(theColor.mAlpha, L.mColorMult.mAlpha, L.mColorAdd.mAlpha));
            // Order is the layer's base order plus the glyph's, shifted by 128 and clamped to
            // 0..255: base 0 and glyph -3 go to bucket 125.
            const int aBucket = int(std::clamp<int64_t>(int64_t(L.mBaseOrder) + cd.mOrder + 128, 0, 255));
            // Once the pool is full, this glyph's remaining layers and all later glyphs get no
            // commands and the pen stops, so the reported width ends at the last glyph fully laid
            // out.
            if (aPool.mUsed >= kGlyphPoolSize) {
                aDropped = true;
                break;
            }
            GlyphDrawCommand& aCmd = aPool.mCommands[aPool.mUsed++];
            // A glyph this far out can lie on no image (images hold at most 2^24
            // pixels); it is not drawn, so no coordinate sum downstream can overflow.
            const bool aReachable = std::abs(int64_t(aDestX)) < kMaxGlyphCoordinate &&
                                    std::abs(int64_t(aDestY)) < kMaxGlyphCoordinate;
            aCmd.mImage = aReachable ? A.mScaledImage : nullptr;
            aCmd.mDestX = aDestX;
            aCmd.mDestY = aDestY;
            aCmd.mSrcRect = A.mScaledCharImageRects[c];
            aCmd.mDrawMode = L.mDrawMode;
            aCmd.mColor = aColor;
            aCmd.mNext = nullptr;
            // Appending at the tail keeps layer order within a bucket.
            if (aPool.mLast[aBucket] != nullptr) aPool.mLast[aBucket]->mNext = &aCmd;
            else aPool.mFirst[aBucket] = &aCmd;
            aPool.mLast[aBucket] = &aCmd;
            if (theDrawnAreas != nullptr)
                theDrawnAreas->push_back(Rect(aDestX, aDestY, aCmd.mSrcRect.mWidth,
                                              aCmd.mSrcRect.mHeight));
            // The pen moves to the farthest advance plus kerning among the layers.
            aCharEnd = std::max(aCharEnd, SaturateToInt(int64_t(aPen) + anAdvance + aKerning));
        }
        if (!aDropped) aPen = aCharEnd;
    }
    if (theWidth != nullptr) *theWidth = SaturateToInt(int64_t(aPen) - theX);

    const Color anOrigColor = g->GetColor();
    // Ascending buckets replay in insertion order; a draw mode of -1 keeps the context's mode, and
    // the mode is restored after every glyph. Unreachable commands set a colour but draw nothing.
    for (int b = 0; b < kNumDrawBuckets; ++b) {
        for (GlyphDrawCommand* aCmd = aPool.mFirst[b]; aCmd != nullptr; aCmd = aCmd->mNext) {
            const int anOldMode = g->GetDrawMode();
            if (aCmd->mDrawMode != -1) g->SetDrawMode(aCmd->mDrawMode);
            g->SetColor(aCmd->mColor);
            if (aCmd->mImage != nullptr)
                g->DrawImage(aCmd->mImage, aCmd->mDestX, aCmd->mDestY, aCmd->mSrcRect);
            g->SetDrawMode(anOldMode);
        }
    }
    g->SetColor(anOrigColor);
    g->SetColorizeImages(aColorizeImages);
}

// Size and scale changes only mark the layer list stale; the next measure or draw rebuilds it.
void ImageFont::SetPointSize(int thePointSize) {
    mPointSize = thePointSize;
    mActiveListValid = false;
}

void ImageFont::SetScale(double theScale) {
    mScale = theScale;
    mActiveListValid = false;
}

int ImageFont::GetDefaultPointSize() { return mFontData->mDefaultPointSize; }

// Tags are stored upper-cased and matched case-insensitively; a duplicate returns false and
// changes nothing.
bool ImageFont::AddTag(const std::string& theTagName) {
    if (HasTag(theTagName)) return false;
    mTagVector.push_back(StringToUpper(theTagName));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& theTagName) {
    auto it = std::find(mTagVector.begin(), mTagVector.end(), StringToUpper(theTagName));
    if (it == mTagVector.end()) return false;
    mTagVector.erase(it);
    mActiveListValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& theTagName) {
    return std::find(mTagVector.begin(), mTagVector.end(), StringToUpper(theTagName)) !=
           mTagVector.end();
}

// An unknown define gives an empty string.
std::string ImageFont::GetDefine(const std::string& theName) {
    DataElement* aValue = mFontData->DescParser::GetDefine(theName);
    return aValue != nullptr ? DescParser::ValueToText(aValue) : std::string();
}

}  // namespace Kavo
