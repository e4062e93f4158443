#pragma once
// Bitmap fonts built from font descriptor files (or an image plus a legacy
// width file): FontData holds the parsed layers, shared by every ImageFont
// made from the same font; an ImageFont picks the active layers for its point
// size, scale and tags and measures and draws with them.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/DescParser.h"
#include "graphics/Font.h"
#include "graphics/SharedImage.h"

namespace Kavo {

class CriticalSection;
class FontData;
class Image;
class KavoAppBase;
class MemoryImage;

class CharData {
public:
    CharData();

    Rect mImageRect;              // the glyph's pixels in the layer image
    Point mOffset;                // glyph placement relative to the pen
    int8_t mKerningOffsets[256];  // extra advance when the indexed character follows
    int mWidth = 0;               // advance of the pen
    int mOrder = 0;               // added to the layer's base order
};

class FontLayer {
public:
    explicit FontLayer(FontData* theFontData);
    // Shares the source's shared image; an unshared image pointer is copied
    // without taking ownership.
    FontLayer(const FontLayer& theFontLayer);
    FontLayer& operator=(const FontLayer&) = delete;
    virtual ~FontLayer() = default;

    // The unshared image when there is one, else the shared image (or null).
    MemoryImage* GetImage() const { return mImage.GetImage(); }

    FontData* mFontData;
    StringVector mRequiredTags;  // upper-cased
    StringVector mExcludedTags;  // upper-cased
    CharData mCharData[256];
    Color mColorMult{255, 255, 255, 255};
    Color mColorAdd{0, 0, 0, 0};
    SharedImageHandle mImage;
    int mDrawMode = -1;  // -1: the drawing context's
    Point mOffset;
    int mSpacing = 0;
    int mMinPointSize = -1;
    int mMaxPointSize = -1;
    int mPointSize = 0;  // 0: none
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;  // 0: use mDefaultHeight
    int mDefaultHeight = 0;
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;
};

using FontLayerList = std::list<FontLayer>;
using FontLayerMap = std::map<std::string, FontLayer*>;

class FontData : public DescParser {
public:
    FontData();
    ~FontData() override;

    bool Error(const std::string& theError) override;
    bool HandleCommand(const ListDataElement& theParams) override {
        return ExecuteFontCommand(theParams);
    }

    // Returns true whether or not the file loaded: callers test mInitialized.
    bool LoadFontDescriptor(KavoAppBase* theApp, const std::string& theFontDescFileName);
    bool LoadLegacyWidthFile(MemoryImage* theImage, const std::string& theFileName);
    // The same, sharing ownership of the image: it then lives as long as this
    // data, that is as long as any font made from it or copied from one.
    bool LoadLegacyWidthFile(const std::shared_ptr<Image>& theImage,
                             const std::string& theFileName);
    bool ExecuteFontCommand(const ListDataElement& theParams);

    // Null on failure ("Undefined Layer" for a name that is not registered).
    FontLayer* GetLayer(const DataElement* theElement);
    bool DataToColor(const DataElement* theElement, Color* theColor);

    bool mInitialized = false;
    int mRefCount = 0;
    KavoAppBase* mApp = nullptr;
    int mDefaultPointSize = 0;
    uint8_t mCharMap[256];
    FontLayerList mFontLayerList;
    FontLayerMap mFontLayerMap;
    std::string mSourceFile;
    std::string mFontErrorHeader;
    std::shared_ptr<Image> mLegacyImage;  // the legacy layer's image, when shared
};

class ActiveFontLayer {
public:
    ActiveFontLayer() = default;
    // An owned image is copied, so that each copy owns its own.
    ActiveFontLayer(const ActiveFontLayer& theActiveFontLayer);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

    FontLayer* mBaseFontLayer = nullptr;
    MemoryImage* mScaledImage = nullptr;
    bool mOwnsImage = false;
    Rect mScaledCharImageRects[256];
};

using ActiveFontLayerList = std::list<ActiveFontLayer>;

// One queued glyph of a string being drawn.
struct GlyphDrawCommand {
    Image* mImage = nullptr;
    int mDestX = 0;
    int mDestY = 0;
    Rect mSrcRect;
    int mDrawMode = -1;  // -1: keep the drawing context's
    Color mColor;
    GlyphDrawCommand* mNext = nullptr;
};

// Serialises image-font text drawing (the glyph command pool is shared). Taken
// before the display lock, never while holding it.
CriticalSection& FontDrawLock();

class ImageFont : public Font {
public:
    enum { kGlyphPoolSize = 4096, kNumDrawBuckets = 256 };

    ImageFont(KavoAppBase* theApp, const std::string& theFontDescFileName);
    // A legacy font: an image plus a text file of character widths.
    // The image must outlive the font and every copy of it.
    ImageFont(Image* theFontImage, const std::string& theWidthFileName);
    // The same, sharing ownership of the image with the font and its copies.
    ImageFont(std::shared_ptr<Image> theFontImage, const std::string& theWidthFileName);
    ImageFont(const ImageFont& theImageFont);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int StringWidth(const std::string& theString) override;
    int CharWidth(char theChar) override { return CharWidthKern(theChar, 0); }
    int CharWidthKern(char theChar, char thePrevChar) override;
    void DrawString(Graphics* g, int theX, int theY, const std::string& theString,
                    const Color& theColor, const Rect& theClipRect) override;
    Font* Duplicate() override { return new ImageFont(*this); }

    virtual void BuildActiveLayers();
    virtual void DrawStringLayered(Graphics* g, int theX, int theY, const std::string& theString,
                                   const Color& theColor, const Rect& theClipRect,
                                   std::list<Rect>* theDrawnAreas, int* theWidth);
    virtual void SetPointSize(int thePointSize);
    virtual int GetPointSize() { return mPointSize; }
    virtual void SetScale(double theScale);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::string& theTagName);
    virtual bool RemoveTag(const std::string& theTagName);
    virtual bool HasTag(const std::string& theTagName);
    virtual std::string GetDefine(const std::string& theName);
    virtual void PrepareLayers();

    FontData* mFontData = nullptr;
    int mPointSize = 0;
    StringVector mTagVector;  // upper-cased
    bool mActiveListValid = false;
    ActiveFontLayerList mActiveLayerList;
    double mScale = 1.0;
};

}  // namespace Kavo
