// Font data: the descriptor commands that build the layers of an image font,
// and the legacy image-plus-width-file fonts.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

// The kerning table starts at zero, holding one signed byte offset for each following character.
CharData::CharData() {
    for (int8_t& k : mKerningOffsets) k = 0;
}

FontLayer::FontLayer(FontData* theFontData) : mFontData(theFontData) {}

// Copies every setting and the whole per-character table, so CreateLayerFrom starts from an exact
// copy of its source layer.
FontLayer::FontLayer(const FontLayer& o)
    : mFontData(o.mFontData),
      mRequiredTags(o.mRequiredTags),
      mExcludedTags(o.mExcludedTags),
      mColorMult(o.mColorMult),
      mColorAdd(o.mColorAdd),
      mImage(o.mImage),
      mDrawMode(o.mDrawMode),
      mOffset(o.mOffset),
      mSpacing(o.mSpacing),
      mMinPointSize(o.mMinPointSize),
      mMaxPointSize(o.mMaxPointSize),
      mPointSize(o.mPointSize),
      mAscent(o.mAscent),
      mAscentPadding(o.mAscentPadding),
      mHeight(o.mHeight),
      mDefaultHeight(o.mDefaultHeight),
      mLineSpacingOffset(o.mLineSpacingOffset),
      mBaseOrder(o.mBaseOrder) {
    // mCharData is a fixed array and is copied element by element.
    std::copy(std::begin(o.mCharData), std::end(o.mCharData), std::begin(mCharData));
}

FontData::FontData() {
    // Each byte starts out mapped to itself; SetCharMap and the legacy loader overwrite single
    // entries.
    for (int i = 0; i < 256; ++i) mCharMap[i] = uint8_t(i);
}

FontData::~FontData() = default;

// Besides storing the message, pops it up through the app with the file header. While a statement
// is being read, the line number and statement text are added.
bool FontData::Error(const std::string& theError) {
    mError = theError;
    if (mApp != nullptr) {
        std::string aText = mFontErrorHeader + theError;
        if (!mCurrentLine.empty())
            aText += " on Line " + StrFormat("%d:\r\n\r\n", mCurrentLineNum) + mCurrentLine;
        mApp->Popup(aText);
    }
    return false;
}

bool FontData::LoadFontDescriptor(KavoAppBase* theApp, const std::string& theFontDescFileName) {
    // Runs only once per FontData. It returns true whenever it ran, even when the descriptor
    // failed; the outcome is kept in mInitialized.
    if (mInitialized) return false;
    mApp = theApp;
    mCurrentLine.clear();
    mFontErrorHeader = "Font Descriptor Error in " + theFontDescFileName + "\r\n";
    // The directory of mSourceFile is the base for LayerSetImage file names.
    mSourceFile = theFontDescFileName;
    mInitialized = LoadDescriptor(theFontDescFileName);
    return true;
}

FontLayer* FontData::GetLayer(const DataElement* theElement) {
    // A list argument gives null without reporting. An unknown name reports "Undefined Layer", and
    // the callers here then report their own type error.
    if (theElement->mIsList) return nullptr;
    const std::string& aName = static_cast<const SingleDataElement*>(theElement)->mString;
    auto it = mFontLayerMap.find(StringToUpper(aName));
    if (it == mFontLayerMap.end()) {
        Error("Undefined Layer");
        return nullptr;
    }
    return it->second;
}

bool FontData::DataToColor(const DataElement* theElement, Color* theColor) {
    // A list holds four numbers scaled by 255. For example, (1, 0.5, 0, 1) gives 255, 127, 0, 255,
    // since 127.5 truncates to 127.
    if (theElement->mIsList) {
        DoubleVector v;
        if (!DataToDoubleVector(theElement, &v) || v.size() != 4) return false;
        // trunc(value * 255), kept inside the int range whatever the descriptor says.
        auto aChannel = [](double theValue) {
            const double x = theValue * 255;
            // !(x > -2^31) is true both for NaN, which gives 0, and for values below the range.
            if (!(x > -2147483648.0)) return x != x ? 0 : INT32_MIN;
            return x >= 2147483647.0 ? INT32_MAX : int(x);
        };
        *theColor = Color(aChannel(v[0]), aChannel(v[1]), aChannel(v[2]), aChannel(v[3]));
        return true;
    }
    int aValue = 0;
    if (!StringToInt(static_cast<const SingleDataElement*>(theElement)->mString, aValue))
        return false;
    *theColor = Color(aValue);  // an alpha byte of 0 means opaque
    return true;
}

namespace {

bool SingleChar(const std::string& s, uint8_t* c) {
    // Each character entry must be exactly one byte, so "AB" is refused.
    if (s.size() != 1) return false;
    *c = uint8_t(s[0]);
    return true;
}

}  // namespace

bool FontData::ExecuteFontCommand(const ListDataElement& theParams) {
    const auto& p = theParams.mElementVector;
    // ParseStatement has already refused a list in the command position, so p[0] is a single
    // token.
    const std::string& aCmd = static_cast<const SingleDataElement*>(p[0])->mString;
    const size_t aCount = p.size();
    // Command names match without regard to case.
    auto is = [&](const char* name) { return strcasecmp(aCmd.c_str(), name) == 0; };
    auto badType = [&]() { return Error("Invalid Paramater Type"); };
    auto wrongCount = [&]() { return Error("Invalid Number of Parameters"); };
    auto getInt = [&](size_t i, int* out) {
        // A list is refused, and text converts through StringToInt.
        if (p[i]->mIsList) return false;
        return StringToInt(static_cast<const SingleDataElement*>(p[i])->mString, *out);
    };
    auto getName = [&](size_t i, std::string* out) {
        if (p[i]->mIsList) return false;
        *out = StringToUpper(static_cast<const SingleDataElement*>(p[i])->mString);
        return true;
    };
    // A layer plus one int argument: LayerSetXxx layer value.
    auto layerInt = [&](int FontLayer::*theField) {
        if (aCount != 3) return wrongCount();
        FontLayer* aLayer = GetLayer(p[1]);
        int aValue = 0;
        if (aLayer == nullptr || !getInt(2, &aValue)) return badType();
        // The member pointer selects which layer field is set.
        aLayer->*theField = aValue;
        return true;
    };
    // A per-character command: layer, characters and a list of values. Each
    // entry is tried; bad entries are skipped and reported at the end.
    auto perChar = [&](auto theGetValues, auto theApply) {
        if (aCount != 4) return wrongCount();
        FontLayer* aLayer = GetLayer(p[1]);
        StringVector aChars;
        if (aLayer == nullptr || !DataToStringVector(p[2], &aChars)) return badType();
        auto aValues = theGetValues(p[3]);
        if (!aValues.first) return badType();
        // A size mismatch fails before anything is applied. After that, entries around a bad one
        // are still applied.
        if (aChars.size() != aValues.second.size()) return Error("List Size Mismatch");
        bool anyBad = false;
        for (size_t i = 0; i < aChars.size(); ++i) {
            uint8_t c = 0;
            if (!SingleChar(aChars[i], &c) || !theApply(*aLayer, c, aValues.second[i])) anyBad = true;
        }
        return anyBad ? badType() : true;
    };
    // Returns a success flag with the values, so perChar can accept any list converter.
    auto intValues = [&](const DataElement* e) {
        IntVector v;
        bool ok = DataToIntVector(e, &v);
        return std::make_pair(ok, v);
    };

    // Define uses the parser's own handler.
    if (is("Define")) return HandleDefine(theParams);

    // Defines a list of rectangles laid side by side. For example, rect (10 20 0 30) with widths
    // (4 6) gives (10,20,4,30) and (14,20,6,30); the input rect's width is unused.
    if (is("CreateHorzSpanRectList")) {
        if (aCount != 4) return wrongCount();
        std::string aName;
        IntVector aRect, aWidths;
        if (!getName(1, &aName) || !DataToIntVector(p[2], &aRect) || aRect.size() != 4 ||
            !DataToIntVector(p[3], &aWidths))
            return badType();
        // Five elements per width (the entry list plus four values) are counted before anything is
        // built.
        if (!CountElements(5 * aWidths.size(), aName)) return false;
        auto* aList = new ListDataElement();
        int64_t aX = 0;  // 64 bits: the widths of a descriptor can add up past the int range
        for (int w : aWidths) {
            auto* anEntry = new ListDataElement();
            for (int64_t v : {aRect[0] + aX, int64_t(aRect[1]), int64_t(w), int64_t(aRect[3])})
                anEntry->mElementVector.push_back(new SingleDataElement(StrFormat("%lld", (long long)v)));
            aList->mElementVector.push_back(anEntry);
            aX += w;
        }
        // Unlike HandleDefine, the old value is deleted only after the new list is complete.
        auto it = mDefineMap.find(aName);
        if (it != mDefineMap.end()) delete it->second;
        mDefineMap[aName] = aList;
        return true;
    }
    if (is("SetDefaultPointSize")) {
        if (aCount != 2) return wrongCount();
        if (!getInt(1, &mDefaultPointSize)) return badType();
        return true;
    }
    if (is("SetCharMap")) {
        if (aCount != 3) return wrongCount();
        StringVector aFrom, aTo;
        // SetCharMap (from...) (to...) sends each single character in the first list to the
        // matching character in the second.
        if (!DataToStringVector(p[1], &aFrom) || !DataToStringVector(p[2], &aTo)) return badType();
        if (aFrom.size() != aTo.size()) return Error("List Size Mismatch");
        bool anyBad = false;
        for (size_t i = 0; i < aFrom.size(); ++i) {
            uint8_t f = 0, t = 0;
            if (SingleChar(aFrom[i], &f) && SingleChar(aTo[i], &t)) mCharMap[f] = t;
            else anyBad = true;
        }
        return anyBad ? badType() : true;
    }
    // CreateLayer name makes an empty layer, while CreateLayerFrom name source copies the source
    // layer's settings.
    if (is("CreateLayer") || is("CreateLayerFrom")) {
        bool aFrom = is("CreateLayerFrom");
        if (aCount != (aFrom ? 3u : 2u)) return wrongCount();
        std::string aName;
        if (!getName(1, &aName)) return badType();
        FontLayer* aSource = nullptr;
        if (aFrom) {
            aSource = GetLayer(p[2]);
            if (aSource == nullptr) return badType();
        }
        if (aSource != nullptr) mFontLayerList.push_back(FontLayer(*aSource));
        else mFontLayerList.push_back(FontLayer(this));
        // With a duplicate name the new layer is still appended, but the name keeps pointing at
        // the older layer.
        if (mFontLayerMap.count(aName) != 0) {
            // Reported, yet the new layer stays and reading goes on.
            Error("Layer Already Exists");
            return true;
        }
        mFontLayerMap[aName] = &mFontLayerList.back();
        return true;
    }
    if (is("LayerRequireTags") || is("LayerExcludeTags")) {
        if (aCount != 3) return wrongCount();
        FontLayer* aLayer = GetLayer(p[1]);
        StringVector aTags;
        if (aLayer == nullptr || !DataToStringVector(p[2], &aTags)) return badType();
        // Tags are appended upper-cased; earlier tags are kept.
        StringVector& aDest = is("LayerRequireTags") ? aLayer->mRequiredTags : aLayer->mExcludedTags;
        for (const std::string& t : aTags) aDest.push_back(StringToUpper(t));
        return true;
    }
    if (is("LayerPointRange")) {
        if (aCount != 4) return wrongCount();
        FontLayer* aLayer = GetLayer(p[1]);
        int aMin = 0, aMax = 0;
        if (aLayer == nullptr || !getInt(2, &aMin) || !getInt(3, &aMax)) return badType();
        // Both bounds are stored as given.
        aLayer->mMinPointSize = aMin;
        aLayer->mMaxPointSize = aMax;
        return true;
    }
    if (is("LayerSetPointSize")) return layerInt(&FontLayer::mPointSize);
    if (is("LayerSetHeight")) return layerInt(&FontLayer::mHeight);
    if (is("LayerSetImage")) {
        if (aCount != 3) return wrongCount();
        FontLayer* aLayer = GetLayer(p[1]);
        std::string aFileName;
        if (aLayer == nullptr || !DataToString(p[2], &aFileName)) return badType();
        // The file name is resolved against the descriptor's directory. Without an app nothing
        // loads, and the command fails.
        std::string aPath = GetPathFrom(aFileName, GetFileDir(mSourceFile));
        SharedImageHandle aHandle;
        bool isNew = false;
        if (mApp != nullptr) aHandle = mApp->GetSharedImage(aPath, "", &isNew);
        MemoryImage* anImage = aHandle.GetImage();
        if (anImage == nullptr) return Error("Failed to Load Image");
        // Palletize runs only for an image this call loaded first, so a shared image is not
        // converted again.
        if (isNew) anImage->Palletize();
        aLayer->mImage = aHandle;
        return true;
    }
    if (is("LayerSetDrawMode")) {
        if (aCount != 3) return wrongCount();
        FontLayer* aLayer = GetLayer(p[1]);
        int aMode = 0;
        // Only draw modes 0 and 1 are accepted.
        if (aLayer == nullptr || !getInt(2, &aMode) || (aMode != 0 && aMode != 1)) return badType();
        aLayer->mDrawMode = aMode;
        return true;
    }
    if (is("LayerSetColorMult") || is("LayerSetColorAdd")) {
        if (aCount != 3) return wrongCount();
        FontLayer* aLayer = GetLayer(p[1]);
        Color aColor;
        if (aLayer == nullptr || !DataToColor(p[2], &aColor)) return badType();
        (is("LayerSetColorMult") ? aLayer->mColorMult : aLayer->mColorAdd) = aColor;
        return true;
    }
    if (is("LayerSetAscent")) return layerInt(&FontLayer::mAscent);
    if (is("LayerSetAscentPadding")) return layerInt(&FontLayer::mAscentPadding);
    if (is("LayerSetLineSpacingOffset")) return layerInt(&FontLayer::mLineSpacingOffset);
    if (is("LayerSetOffset")) {
        if (aCount != 3) return wrongCount();
        FontLayer* aLayer = GetLayer(p[1]);
        IntVector v;
        // The offset needs exactly two ints.
        if (aLayer == nullptr || !DataToIntVector(p[2], &v) || v.size() != 2) return badType();
        aLayer->mOffset = Point(v[0], v[1]);
        return true;
    }
    if (is("LayerSetCharWidths")) {
        return perChar(intValues, [](FontLayer& l, uint8_t c, int w) {
            l.mCharData[c].mWidth = w;
            return true;
        });
    }
    if (is("LayerSetSpacing")) return layerInt(&FontLayer::mSpacing);
    // ImageMap gives each character a rectangle (x y w h) in the layer image, and CharOffsets
    // gives each an (x y) shift. Both take four parameters. ImageMap needs LayerSetImage first.
    if (is("LayerSetImageMap") || is("LayerSetCharOffsets")) {
        const bool isMap = is("LayerSetImageMap");
        const size_t aWant = isMap ? 4 : 2;
        if (aCount != 4) return wrongCount();
        FontLayer* aLayer = GetLayer(p[1]);
        StringVector aChars;
        ListDataElement aValues;
        if (aLayer == nullptr || !DataToStringVector(p[2], &aChars) || !DataToList(p[3], &aValues))
            return badType();
        if (aChars.size() != aValues.mElementVector.size()) return Error("List Size Mismatch");
        MemoryImage* anImage = aLayer->GetImage();
        if (isMap && anImage == nullptr) return Error("Layer image not set");
        bool anyBad = false;
        for (size_t i = 0; i < aChars.size(); ++i) {
            uint8_t c = 0;
            IntVector v;
            if (!SingleChar(aChars[i], &c) || !DataToIntVector(aValues.mElementVector[i], &v) ||
                v.size() != aWant) {
                anyBad = true;
                continue;
            }
            if (!isMap) {
                aLayer->mCharData[c].mOffset = Point(v[0], v[1]);
                continue;
            }
            // Compared in 64 bits so that huge values cannot wrap into range.
            if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0 ||
                int64_t(v[0]) + v[2] > anImage->GetWidth() ||
                int64_t(v[1]) + v[3] > anImage->GetHeight())
                return Error("Image rectangle out of bounds");
            aLayer->mCharData[c].mImageRect = Rect(v[0], v[1], v[2], v[3]);
        }
        if (isMap) {
            // The default height is the largest rect height plus y offset over all 256 characters:
            // a height of 12 with an offset of 3 gives 15. Offsets set earlier count too.
            int64_t aMax = 0;  // offsets come from the descriptor: summed in 64 bits
            for (const CharData& cd : aLayer->mCharData)
                aMax = std::max(aMax, int64_t(cd.mImageRect.mHeight) + cd.mOffset.mY);
            aLayer->mDefaultHeight = int(std::min<int64_t>(aMax, INT32_MAX));
        }
        return anyBad ? badType() : true;
    }
    // Each pair is a two-character string such as "AV" with an advance change applied when V
    // follows A.
    if (is("LayerSetKerningPairs")) {
        if (aCount != 4) return wrongCount();
        FontLayer* aLayer = GetLayer(p[1]);
        StringVector aPairs;
        IntVector aValues;
        if (aLayer == nullptr || !DataToStringVector(p[2], &aPairs) ||
            !DataToIntVector(p[3], &aValues))
            return badType();
        if (aPairs.size() != aValues.size()) return Error("List Size Mismatch");
        bool anyBad = false;
        for (size_t i = 0; i < aPairs.size(); ++i) {
            if (aPairs[i].size() != 2) {
                anyBad = true;
                continue;
            }
            // Only the low byte is kept as a signed offset: -3 stays -3, 200 becomes -56 and 300
            // becomes 44.
            aLayer->mCharData[uint8_t(aPairs[i][0])].mKerningOffsets[uint8_t(aPairs[i][1])] =
                int8_t(uint8_t(aValues[i] & 0xFF));
        }
        return anyBad ? badType() : true;
    }
    if (is("LayerSetBaseOrder")) return layerInt(&FontLayer::mBaseOrder);
    if (is("LayerSetCharOrders")) {
        return perChar(intValues, [](FontLayer& l, uint8_t c, int order) {
            l.mCharData[c].mOrder = order;
            return true;
        });
    }
    // Any other name fails and stops reading.
    return Error("Unknown Command");
}

bool FontData::LoadLegacyWidthFile(const std::shared_ptr<Image>& theImage,
                                   const std::string& theFileName) {
    if (mInitialized) return false;
    // Kept even when the width file fails: the layer points at the image.
    mLegacyImage = theImage;
    // The cast gives null for an image that is not a MemoryImage, and the layer then has no image
    // and zero size.
    return LoadLegacyWidthFile(dynamic_cast<MemoryImage*>(theImage.get()), theFileName);
}

bool FontData::LoadLegacyWidthFile(MemoryImage* theImage, const std::string& theFileName) {
    if (mInitialized) return false;
    // Creates the font's single layer, registered under an empty name.
    mFontLayerList.push_back(FontLayer(this));
    FontLayer& aLayer = mFontLayerList.back();
    mFontLayerMap[""] = &aLayer;
    aLayer.mImage = theImage;
    const int anImageWidth = theImage != nullptr ? theImage->GetWidth() : 0;
    const int anImageHeight = theImage != nullptr ? theImage->GetHeight() : 0;
    // Height and ascent default to the image height, and the width file may replace the ascent.
    aLayer.mDefaultHeight = anImageHeight;
    aLayer.mAscent = anImageHeight;

    FILE* aFile = std::fopen(theFileName.c_str(), "r");
    // The layer is already added when opening fails.
    if (aFile == nullptr) return false;
    mSourceFile = theFileName;

    int aSpaceWidth = 0, anAscent = 0;
    // The file starts with the space width and then the ascent; either may be missing.
    int aRead = std::fscanf(aFile, "%d%d", &aSpaceWidth, &anAscent);
    if (aRead >= 1) aLayer.mCharData[uint8_t(' ')].mWidth = aSpaceWidth;
    if (aRead >= 2) aLayer.mAscent = anAscent;

    if (!std::feof(aFile)) {
        int aX = 0;
        while (true) {
            char aChar[2] = {0, 0};
            int aWidth = 0;
            // Each entry is one non-blank character and its width. Characters sit left to right in
            // the image: widths 5 and 7 place the first at x 0 to 5 and the second at x 5 to 12.
            if (std::fscanf(aFile, "%1s%d", aChar, &aWidth) != 2) break;
            CharData& cd = aLayer.mCharData[uint8_t(aChar[0])];
            // The rectangle is kept inside the image, whatever the file says.
            int aLeft = std::clamp(aX, 0, anImageWidth);
            // With image width 10, x 8 and width 5, the rect spans 8 to 10 (width 2), while mWidth
            // stays 5.
            int aRight = int(std::clamp<int64_t>(int64_t(aX) + aWidth, aLeft, anImageWidth));
            cd.mImageRect = Rect(aLeft, 0, aRight - aLeft, anImageHeight);
            cd.mWidth = aWidth;
            // Stops at end of file before advancing x.
            if (std::feof(aFile)) break;
            aX = int(std::clamp<int64_t>(int64_t(aX) + aWidth, INT32_MIN, INT32_MAX));
        }
    }

    // A letter without a width borrows its other case through the char map: A with width 0 and a
    // with width 6 makes A draw as a.
    for (int c = 'A'; c <= 'Z'; ++c) {
        int aLower = std::tolower(c);
        if (aLayer.mCharData[c].mWidth == 0 && aLayer.mCharData[aLower].mWidth != 0)
            mCharMap[c] = uint8_t(aLower);
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        int anUpper = std::toupper(c);
        if (aLayer.mCharData[c].mWidth == 0 && aLayer.mCharData[anUpper].mWidth != 0)
            mCharMap[c] = uint8_t(anUpper);
    }
    // The font counts as loaded even when the entry list ended early.
    mInitialized = true;
    std::fclose(aFile);
    return true;
}

}  // namespace Kavo
