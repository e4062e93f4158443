/*
 * Reads an XML resource manifest into image, sound and font records, groups them by the id of
 * their Resources element, loads groups on demand, and hands out what is loaded. Parsing and
 * loading share mCurResGroup and mCurResGroupList. mXMLParser is set only while ParseResourcesFile
 * runs. Fail latches the first error into mError until StartLoadResources or LoadResources clears
 * it. A manifest must be parsed before its groups are loaded. Each record is owned by exactly one
 * of the three maps, while group lists only point at records. DeleteResources releases loaded data
 * but keeps the records, so a group can be loaded again.
 */
#include "resources/ResourceManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/Font.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "resources/ImageLib.h"
#include "resources/StrParse.h"
#include "resources/XMLParser.h"
#include "sound/SoundManager.h"

namespace Kavo {

namespace {

// "1,2,3": every comma-separated item read with atoi from its start.
std::vector<int> ReadIntList(const std::string& theText) {
    // Returns an empty list for empty text, not one item. For "1,2,3" the items are taken at 0, 2
    // and 4. The last find returns npos, and substr then takes the rest of the text.
    std::vector<int> aList;
    if (theText.empty()) return aList;
    size_t aStart = 0;
    for (;;) {
        size_t aComma = theText.find(',', aStart);
        aList.push_back(AtoiSaturated(theText.substr(aStart, aComma - aStart).c_str()));
        if (aComma == std::string::npos) break;
        aStart = aComma + 1;
    }
    return aList;
}

// The pointer refers into the element's attribute map and is valid only while the element lives.
const std::string* FindAttribute(const XMLElement& theElement, const char* theName) {
    auto anItr = theElement.attributes.find(theName);
    return anItr == theElement.attributes.end() ? nullptr : &anItr->second;
}

bool HasAttribute(const XMLElement& theElement, const char* theName) {
    return theElement.attributes.count(theName) != 0;
}

// Cels along one side of a grid.
constexpr int kMaxCelsAcross = 65535;

bool StartsWith(const std::string& theText, const char* thePrefix) {
    // compare clamps the count to the text's length, so a text shorter than the prefix compares
    // unequal.
    return theText.compare(0, std::char_traits<char>::length(thePrefix), thePrefix) == 0;
}

}  // namespace

bool ResGroupNameLess::operator()(const std::string& a, const std::string& b) const {
    return StringLessNoCase(a, b);
}

// ---------------------------------------------------------------- records

void ResourceManager::ImageRes::DeleteResource() { mImage.Release(); }

void ResourceManager::SoundRes::DeleteResource() {
    // The application may have let its sound manager go already.
    if (mSoundId >= 0 && mApp != nullptr && mApp->mSoundManager != nullptr)
        mApp->mSoundManager->ReleaseSound(mSoundId);
    // -1 marks the record as unloaded; IsLoaded and GetSoundThrow test for it.
    mSoundId = -1;
}

// Safe after an earlier DeleteResource, which leaves mFont null and mImage empty.
ResourceManager::FontRes::~FontRes() { FontRes::DeleteResource(); }

void ResourceManager::FontRes::DeleteResource() {
    // The font first: its layers point at the image.
    delete mFont;
    mFont = nullptr;
    mImage.reset();
}

// ---------------------------------------------------------------- manager

ResourceManager::ResourceManager(KavoAppBase* theApp) : mApp(theApp) {}

ResourceManager::~ResourceManager() {
    // Loaded data is released before each record is deleted.
    for (ResMap* aMap : {&mImageMap, &mSoundMap, &mFontMap}) {
        for (auto& anEntry : *aMap) {
            anEntry.second->DeleteResource();
            delete anEntry.second;
        }
        aMap->clear();
    }
}

bool ResourceManager::Fail(const std::string& theErrorText) {
    if (mHasFailed) return false;
    mHasFailed = true;
    mError = theErrorText;
    if (mXMLParser != nullptr) {
        int aLine = mXMLParser->GetCurrentLine();
        if (aLine > 0) mError += StrFormat(" on Line %d", aLine);
        std::string aFile = mXMLParser->GetFileName();
        if (!aFile.empty()) mError += " in File '" + aFile + "'";
    }
    return false;
}

ResourceManager::ResList* ResourceManager::GetGroupList(const std::string& theGroup) {
    // operator[] creates an empty list for a group not seen before.
    return &mResGroupMap[theGroup];
}

bool ResourceManager::IsLoaded(const BaseRes* theRes) {
    switch (theRes->mType) {
        case ResType_Image:
            return static_cast<const ImageRes*>(theRes)->mImage.GetImage() != nullptr;
        case ResType_Sound:
            return static_cast<const SoundRes*>(theRes)->mSoundId != -1;
        case ResType_Font:
            return static_cast<const FontRes*>(theRes)->mFont != nullptr;
    }
    return false;
}

// ---------------------------------------------------------------- manifest

bool ResourceManager::ParseCommonResource(XMLElement& theElement, BaseRes* theRes,
                                          ResMap& theMap) {
    // Takes ownership of theRes. It is deleted when the path is missing or the id is a duplicate;
    // otherwise the map owns it. If the caller fails after this succeeds, the record stays
    // registered in the map and its group.
    const std::string* aPath = FindAttribute(theElement, "path");
    if (aPath == nullptr || aPath->empty()) {
        delete theRes;
        return Fail("No path specified.");
    }
    theRes->mXMLAttributes = theElement.attributes;
    theRes->mFromProgram = false;
    // Paths starting with '!' ("!program", "!sys:", "!ref:") are kept verbatim; all others get the
    // current default path in front.
    if ((*aPath)[0] == '!') {
        theRes->mPath = *aPath;
        if (*aPath == "!program") theRes->mFromProgram = true;
    } else {
        theRes->mPath = mDefaultPath + *aPath;
    }
    const std::string* anId = FindAttribute(theElement, "id");
    // Without an id, the id is derived by GetFileName from the full path, after the default
    // prefix.
    theRes->mId = mDefaultIdPrefix + (anId != nullptr ? *anId : GetFileName(theRes->mPath, true));
    theRes->mResGroup = mCurResGroup;
    if (!theMap.emplace(theRes->mId, theRes).second) {
        delete theRes;
        return Fail("Resource already defined.");
    }
    // Set lazily, for parsing that did not come through DoParseResources.
    if (mCurResGroupList == nullptr) mCurResGroupList = GetGroupList(mCurResGroup);
    mCurResGroupList->push_back(theRes);
    return true;
}

bool ResourceManager::ParseSetDefaults(XMLElement& theElement) {
    // SetDefaults affects only elements that follow it, since later paths and ids are built from
    // these values when each element is parsed.
    if (const std::string* aPath = FindAttribute(theElement, "path"))
        mDefaultPath = RemoveTrailingSlash(*aPath) + '/';
    if (const std::string* aPrefix = FindAttribute(theElement, "idprefix"))
        mDefaultIdPrefix = RemoveTrailingSlash(*aPrefix);
    return true;
}

bool ResourceManager::ParseImageResource(XMLElement& theElement) {
    ImageRes* aRes = new ImageRes();
    if (!ParseCommonResource(theElement, aRes, mImageMap)) return false;

    aRes->mPalletize = !HasAttribute(theElement, "nopal");
    aRes->mA4R4G4B4 = HasAttribute(theElement, "a4r4g4b4");
    aRes->mA8R8G8B8 = HasAttribute(theElement, "a8r8g8b8");
    aRes->mMinSubdivide = HasAttribute(theElement, "minsubdivide");
    aRes->mDDSurface = HasAttribute(theElement, "ddsurface");
    bool is3D = mApp != nullptr && mApp->Is3DAccelerated();
    // The 3D and 2D variants apply only when the application reports that state; with no
    // application, nobits2d applies.
    aRes->mPurgeBits = HasAttribute(theElement, "nobits") ||
                       (is3D && HasAttribute(theElement, "nobits3d")) ||
                       (!is3D && HasAttribute(theElement, "nobits2d"));
    if (const std::string* aValue = FindAttribute(theElement, "alphaimage"))
        aRes->mAlphaImage = mDefaultPath + *aValue;
    aRes->mAlphaColor = 0xFFFFFF;
    if (const std::string* aValue = FindAttribute(theElement, "alphacolor")) {
        unsigned int aColor = 0xFFFFFF;
        // Hex colour such as "FF00FF". Text that does not parse keeps 0xFFFFFF.
        if (std::sscanf(aValue->c_str(), "%x", &aColor) == 1) aRes->mAlphaColor = aColor;
    }
    if (const std::string* aValue = FindAttribute(theElement, "variant")) aRes->mVariant = *aValue;
    if (const std::string* aValue = FindAttribute(theElement, "alphagrid"))
        aRes->mAlphaGridImage = mDefaultPath + *aValue;

    const std::string* aRows = FindAttribute(theElement, "rows");
    const std::string* aCols = FindAttribute(theElement, "cols");
    aRes->mRows = aRows != nullptr ? AtoiSaturated(aRows->c_str()) : 1;
    aRes->mCols = aCols != nullptr ? AtoiSaturated(aCols->c_str()) : 1;
    // A grid of no cels would divide cel sizes by zero; no image has more
    // cels across than kMaxCelsAcross.
    if (aRes->mRows < 1 || aRes->mCols < 1 || aRes->mRows > kMaxCelsAcross ||
        aRes->mCols > kMaxCelsAcross) {
        // Clamped to at least 1 before failing, because the record stays registered and later code
        // divides by these values; rows=0 becomes 1.
        aRes->mRows = aRes->mRows < 1 ? 1 : aRes->mRows;
        aRes->mCols = aRes->mCols < 1 ? 1 : aRes->mCols;
        return Fail("Invalid rows/cols.");
    }

    int anAnimType = CelAnimation::AnimType_None;
    if (const std::string* aValue = FindAttribute(theElement, "anim")) {
        // Matched without regard to case, so "Loop" and "LOOP" are both accepted.
        std::string aType = StringToLower(*aValue);
        if (aType == "none") anAnimType = CelAnimation::AnimType_None;
        else if (aType == "once") anAnimType = CelAnimation::AnimType_Once;
        else if (aType == "pingpong") anAnimType = CelAnimation::AnimType_PingPong;
        else if (aType == "loop") anAnimType = CelAnimation::AnimType_Loop;
        else return Fail("Invalid animation type.");
    }
    // Starts from a fresh animation, so a record never keeps values from elsewhere.
    aRes->mAnimInfo = CelAnimation();
    aRes->mAnimInfo.mAnimType = anAnimType;
    if (anAnimType != CelAnimation::AnimType_None) {
        int aBeginDelay = 0, anEndDelay = 0;
        if (const std::string* aValue = FindAttribute(theElement, "framedelay"))
            aRes->mAnimInfo.mFrameDelay = AtoiSaturated(aValue->c_str());
        if (const std::string* aValue = FindAttribute(theElement, "begindelay"))
            aBeginDelay = AtoiSaturated(aValue->c_str());
        if (const std::string* aValue = FindAttribute(theElement, "enddelay"))
            anEndDelay = AtoiSaturated(aValue->c_str());
        if (const std::string* aValue = FindAttribute(theElement, "perframedelay"))
            aRes->mAnimInfo.mPerFrameDelay = ReadIntList(*aValue);
        if (const std::string* aValue = FindAttribute(theElement, "framemap")) {
            aRes->mAnimInfo.mFrameMap = ReadIntList(*aValue);
            // Every frame must name a cel of the grid.
            long long aCelCount = (long long)aRes->mRows * aRes->mCols;
            for (int aCel : aRes->mAnimInfo.mFrameMap) {
                if (aCel < 0 || aCel >= aCelCount) {
                    aRes->mAnimInfo = CelAnimation();
                    return Fail("Invalid frame map.");
                }
            }
        }
        // The frame count is the longer side of the grid: 1 row by 8 cols gives 8.
        int aNumFrames = aRes->mRows > aRes->mCols ? aRes->mRows : aRes->mCols;
        // The total time of one pass must fit an int: it is at most the
        // number of played frames times the longest delay.
        long long aPlayed = aRes->mAnimInfo.mFrameMap.empty() ? aNumFrames
                                                               : (long long)aRes->mAnimInfo.mFrameMap.size();
        if (anAnimType == CelAnimation::AnimType_PingPong && aNumFrames > 1)
            aPlayed = 2LL * aNumFrames - 2;
        long long aLongest = aRes->mAnimInfo.mFrameDelay;
        for (int aDelay : aRes->mAnimInfo.mPerFrameDelay) aLongest = std::max<long long>(aLongest, aDelay);
        // At least 1, so the frame count alone is still checked. For example, 1000 frames with a
        // 3000000 delay is 3e9, which exceeds INT_MAX and fails.
        aLongest = std::max<long long>({aLongest, aBeginDelay, anEndDelay, 1});
        if (aPlayed * aLongest > INT_MAX) {
            aRes->mAnimInfo = CelAnimation();
            return Fail("Invalid frame delay.");
        }
        aRes->mAnimInfo.BuildFrameMap(aNumFrames, aBeginDelay, anEndDelay);
    }
    return true;
}

bool ResourceManager::ParseSoundResource(XMLElement& theElement) {
    SoundRes* aRes = new SoundRes();
    if (!ParseCommonResource(theElement, aRes, mSoundMap)) return false;
    // -1 means no volume was given; DoLoadSound applies only values of 0 and above. A pan of 0 is
    // likewise never applied.
    aRes->mVolume = -1.0;
    if (const std::string* aValue = FindAttribute(theElement, "volume"))
        std::sscanf(aValue->c_str(), "%lf", &aRes->mVolume);
    aRes->mPanning = 0;
    if (const std::string* aValue = FindAttribute(theElement, "pan"))
        std::sscanf(aValue->c_str(), "%d", &aRes->mPanning);
    return true;
}

bool ResourceManager::ParseFontResource(XMLElement& theElement) {
    FontRes* aRes = new FontRes();
    if (!ParseCommonResource(theElement, aRes, mFontMap)) return false;
    if (const std::string* aValue = FindAttribute(theElement, "image")) aRes->mImagePath = *aValue;
    if (const std::string* aValue = FindAttribute(theElement, "tags")) aRes->mTags = *aValue;
    // DoLoadFont later strips these 5 characters to get the face name.
    if (StartsWith(aRes->mPath, "!sys:")) {
        aRes->mSysFont = true;
        const std::string* aSize = FindAttribute(theElement, "size");
        aRes->mSize = aSize != nullptr ? AtoiSaturated(aSize->c_str()) : 0;
        if (aRes->mSize < 1) return Fail("SysFont needs point size");
        aRes->mBold = HasAttribute(theElement, "bold");
        aRes->mItalic = HasAttribute(theElement, "italic");
        aRes->mShadow = HasAttribute(theElement, "shadow");
        aRes->mUnderline = HasAttribute(theElement, "underline");
    }
    return true;
}

// Reads the children of one Resources element until its end tag. Each child must be closed at
// once, by an empty or self-closing element, and text among the children fails.
bool ResourceManager::ParseResources() {
    for (;;) {
        XMLElement anElement;
        if (!mXMLParser->NextElement(&anElement)) return false;
        if (anElement.kind == XMLElement::START) {
            bool aResult;
            if (anElement.value == "Image") aResult = ParseImageResource(anElement);
            else if (anElement.value == "Sound") aResult = ParseSoundResource(anElement);
            else if (anElement.value == "Font") aResult = ParseFontResource(anElement);
            else if (anElement.value == "SetDefaults") aResult = ParseSetDefaults(anElement);
            else return Fail("Invalid Section '" + anElement.value + "'");
            // The handler has already recorded its error, and ParseCommonResource has already
            // freed its record if it failed.
            if (!aResult) return false;

            XMLElement anEnd;
            if (!mXMLParser->NextElement(&anEnd)) {
                // A parser error is recorded with the parser's own text.
                if (mXMLParser->HasFailed()) return false;
                return Fail("Unexpected element found.");
            }
            if (anEnd.kind != XMLElement::END) return Fail("Unexpected element found.");
        } else if (anElement.kind == XMLElement::TEXT) {
            return Fail("Element Not Expected '" + anElement.value + "'");
        } else if (anElement.kind == XMLElement::END) {
            return true;
        }
    }
}

bool ResourceManager::DoParseResources() {
    // Handles each top-level Resources element in turn and skips end tags. It stops when the
    // parser has nothing left, reports an error, or a group fails.
    while (!mXMLParser->HasFailed()) {
        XMLElement anElement;
        if (!mXMLParser->NextElement(&anElement)) break;
        if (anElement.kind == XMLElement::START) {
            if (anElement.value != "Resources") {
                Fail("Invalid Section '" + anElement.value + "'");
                break;
            }
            const std::string* anId = FindAttribute(anElement, "id");
            if (anId == nullptr || anId->empty()) {
                Fail("No id specified.");
                break;
            }
            mCurResGroup = *anId;
            mCurResGroupList = GetGroupList(mCurResGroup);
            if (!ParseResources()) break;
        } else if (anElement.kind == XMLElement::TEXT) {
            Fail("Element Not Expected '" + anElement.value + "'");
            break;
        }
    }
    return !mHasFailed;
}

bool ResourceManager::ParseResourcesFile(const std::string& theFilename) {
    // The parser is owned locally; mXMLParser is cleared before return so that later Fail calls
    // add no line or file.
    std::unique_ptr<XMLParser> aParser = std::make_unique<XMLParser>();
    mXMLParser = aParser.get();
    if (!mXMLParser->OpenFile(theFilename)) {
        // No line and no file name belong to a file that is not there.
        mXMLParser = nullptr;
        Fail("Resource file not found: " + theFilename);
        return false;
    }

    XMLElement anElement;
    for (;;) {
        if (!mXMLParser->NextElement(&anElement)) {
            if (mXMLParser->HasFailed()) Fail(mXMLParser->GetErrorText());
            else Fail("Expecting ResourceManifest tag");
            break;
        }
        // Elements before the first start tag are skipped; that first start tag must be
        // ResourceManifest.
        if (anElement.kind == XMLElement::START) {
            if (anElement.value != "ResourceManifest") Fail("Expecting ResourceManifest tag");
            break;
        }
    }

    // Its result is already folded into mHasFailed, which is what this method returns.
    DoParseResources();

    // A parser error reaches mError only if nothing else failed first, since Fail keeps the first
    // message.
    if (mXMLParser->HasFailed()) Fail(mXMLParser->GetErrorText());
    mXMLParser = nullptr;
    mCurResGroupList = nullptr;
    return !mHasFailed;
}

// ---------------------------------------------------------------- loading

void ResourceManager::StartLoadResources(const std::string& theGroup) {
    mError.clear();
    mHasFailed = false;
    mCurResGroup = theGroup;
    // An unknown group gets an empty list, so loading it succeeds and loads nothing.
    mCurResGroupList = GetGroupList(theGroup);
    mCurResGroupPos = 0;
}

bool ResourceManager::LoadNextResource() {
    if (mHasFailed || mCurResGroupList == nullptr) return false;
    // Returns true after each resource it loads, and false when the list is exhausted or a load
    // failed; mHasFailed tells which. The position advances before loading, so a failed resource
    // is not retried. Program and already-loaded records are skipped, so reloading a group loads
    // only what was released.
    while (mCurResGroupPos < mCurResGroupList->size()) {
        BaseRes* aRes = (*mCurResGroupList)[mCurResGroupPos++];
        if (aRes->mFromProgram || IsLoaded(aRes)) continue;
        switch (aRes->mType) {
            case ResType_Image: return DoLoadImage(static_cast<ImageRes*>(aRes));
            case ResType_Sound: return DoLoadSound(static_cast<SoundRes*>(aRes));
            case ResType_Font: return DoLoadFont(static_cast<FontRes*>(aRes));
        }
    }
    return false;
}

// Called after each successful load; it does nothing here.
void ResourceManager::ResourceLoaded(BaseRes* theRes) { (void)theRes; }

bool ResourceManager::LoadResources(const std::string& theGroup) {
    mError.clear();
    mHasFailed = false;
    StartLoadResources(theGroup);
    while (LoadNextResource()) {
    }
    return !mHasFailed;
}

bool ResourceManager::ApplyAlphaImage(ImageRes* theRes, MemoryImage* theImage, bool theGrid) {
    // Copies the low 8 bits of each alpha-image pixel into the top byte of the matching image
    // pixel. For a grid, the one alpha cel is applied to every cel.
    const std::string& anAlphaPath = theGrid ? theRes->mAlphaGridImage : theRes->mAlphaImage;
    std::unique_ptr<ImageLib::Image> anAlpha(ImageLib::LoadImageFile(anAlphaPath, true));
    if (anAlpha == nullptr)
        return Fail(StrFormat("Failed to load image: %s", anAlphaPath.c_str()));

    int aWidth = theImage->GetWidth(), aHeight = theImage->GetHeight();
    // One cel of the grid, or the whole image.
    int aCelWidth = theGrid ? aWidth / theRes->mCols : aWidth;
    int aCelHeight = theGrid ? aHeight / theRes->mRows : aHeight;
    if (anAlpha->mWidth != aCelWidth || anAlpha->mHeight != aCelHeight || anAlpha->mBits == nullptr) {
        return Fail(StrFormat(theGrid ? "GridAlphaImage size mismatch between %s and %s"
                                      : "AlphaImage size mismatch between %s and %s",
                              theRes->mPath.c_str(), anAlphaPath.c_str()));
    }
    uint32_t* aBits = theImage->GetBits();
    // With no bits or an empty cel there is nothing to change, which counts as success.
    if (aBits == nullptr || aCelWidth == 0 || aCelHeight == 0) return true;
    int aCelsAcross = theGrid ? theRes->mCols : 1;
    int aCelsDown = theGrid ? theRes->mRows : 1;
    for (int aCelRow = 0; aCelRow < aCelsDown; aCelRow++) {
        for (int aCelCol = 0; aCelCol < aCelsAcross; aCelCol++) {
            for (int y = 0; y < aCelHeight; y++) {
                const uint32_t* aSrc = anAlpha->mBits + size_t(y) * aCelWidth;
                // Row index (celRow × celHeight + y) × width plus celCol × celWidth, computed in
                // size_t so large images do not overflow int.
                uint32_t* aDest = aBits + (size_t(aCelRow) * aCelHeight + y) * aWidth +
                                  size_t(aCelCol) * aCelWidth;
                for (int x = 0; x < aCelWidth; x++)
                    aDest[x] = (aDest[x] & 0x00FFFFFF) | ((aSrc[x] & 0xFF) << 24);
            }
        }
    }
    // Reported after the bits have been edited in place.
    theImage->BitsChanged();
    return true;
}

bool ResourceManager::DoLoadImage(ImageRes* theRes) {
    // With no application the handle stays empty and the load fails.
    bool isNew = false;
    SharedImageHandle aHandle;
    if (mApp != nullptr)
        aHandle = mApp->GetSharedImage(theRes->mPath, theRes->mVariant, &isNew, !theRes->mNoAlpha,
                                       theRes->mAlphaColor);
    MemoryImage* anImage = aHandle.GetImage();
    if (anImage == nullptr)
        return Fail(StrFormat("Failed to load image: %s", theRes->mPath.c_str()));

    // Alpha images are applied only when this load created the shared image, so an image already
    // shared with another record is not masked a second time.
    if (isNew) {
        if (!theRes->mAlphaImage.empty() && !ApplyAlphaImage(theRes, anImage, false)) return false;
        if (!theRes->mAlphaGridImage.empty() && !ApplyAlphaImage(theRes, anImage, true))
            return false;
    }

    anImage->CommitBits();
    theRes->mImage = aHandle;
    anImage->mPurgeBits = theRes->mPurgeBits;

    DDImage* aDDImage = dynamic_cast<DDImage*>(anImage);
    if (theRes->mDDSurface) {
        anImage->CommitBits();
        // An image without alpha goes to a surface and gives up its bits.
        if (!anImage->mHasAlpha) {
            if (aDDImage != nullptr) aDDImage->mWantSurface = true;
            anImage->mPurgeBits = true;
        }
    }

    if (theRes->mPalletize) {
        // With a surface already present, palettising is only requested; otherwise it is done now.
        if (aDDImage != nullptr && aDDImage->mSurface != nullptr) anImage->mWantPal = true;
        else anImage->Palletize();
    }

    if (theRes->mA4R4G4B4) anImage->mTextureHints |= MemoryImage::TextureHint_A4R4G4B4;
    if (theRes->mA8R8G8B8) anImage->mTextureHints |= MemoryImage::TextureHint_A8R8G8B8;
    if (theRes->mMinSubdivide) anImage->mTextureHints |= MemoryImage::TextureHint_MinSubdivide;

    if (theRes->mAnimInfo.mAnimType != CelAnimation::AnimType_None) {
        // Replaces any animation the image already had with a copy of the record's.
        delete anImage->mAnimInfo;
        anImage->mAnimInfo = new CelAnimation(theRes->mAnimInfo);
    }
    anImage->mNumRows = theRes->mRows;
    anImage->mNumCols = theRes->mCols;

    // Purged last, after every step that needs the bits.
    if (anImage->mPurgeBits) anImage->PurgeBits();
    ResourceLoaded(theRes);
    return true;
}

bool ResourceManager::DoLoadFont(FontRes* theRes) {
    Font* aFont = nullptr;
    // The font comes from one of four sources, chosen in this order: a "!sys:" system font, an
    // image font over the "image" attribute, a copy of another font for "!ref:", or an image font
    // read from the path.
    if (theRes->mSysFont) {
        bool isWin9x = IsWin9x();
        SysFont* aSysFont = new SysFont(theRes->mPath.substr(5), theRes->mSize,
                                        theRes->mBold && !isWin9x, theRes->mItalic,
                                        theRes->mUnderline);
        aSysFont->mDrawShadow = theRes->mShadow;
        // On Win9x, bold is drawn twice instead of asking for a bold face.
        if (isWin9x && theRes->mBold) aSysFont->mDoubleDraw = true;
        aFont = aSysFont;
    } else if (!theRes->mImagePath.empty()) {
        // A second load after a failed one replaces the image it kept.
        theRes->mImage.reset(mApp != nullptr ? mApp->GetImage(theRes->mImagePath) : nullptr);
        if (theRes->mImage == nullptr)
            return Fail(StrFormat("Failed to load image: %s", theRes->mImagePath.c_str()));
        aFont = new ImageFont(theRes->mImage, theRes->mPath);
    } else if (StartsWith(theRes->mPath, "!ref:")) {
        std::string aRefId = theRes->mPath.substr(5);
        // GetFont returns null both for an unknown id and for a font not yet loaded, so the
        // referenced font must load first. A non-null result also means the map lookup below finds
        // an existing entry and inserts nothing.
        Font* aRefFont = GetFont(aRefId);
        if (aRefFont == nullptr) return Fail("Ref font not found: " + aRefId);
        aFont = aRefFont->Duplicate();
        // The copy shares the font's layers; when they draw from the other
        // record's image, this record keeps that image alive as well.
        theRes->mImage = static_cast<FontRes*>(mFontMap[aRefId])->mImage;
    } else {
        aFont = new ImageFont(mApp, theRes->mPath);
    }

    if (ImageFont* anImageFont = dynamic_cast<ImageFont*>(aFont)) {
        // Applies to every ImageFont, including a copy made for "!ref:". On failure the font is
        // deleted and mFont stays null.
        if (anImageFont->mFontData == nullptr || !anImageFont->mFontData->mInitialized) {
            delete aFont;
            return Fail(StrFormat("Failed to load font: %s", theRes->mPath.c_str()));
        }
        if (!theRes->mTags.empty()) {
            // Tags are split on commas and whitespace, and empty pieces are skipped: "bold, big"
            // adds "bold" and "big". PrepareLayers runs only when tags were given.
            const std::string aSeparators = ", \r\n\t";
            size_t aStart = theRes->mTags.find_first_not_of(aSeparators);
            while (aStart != std::string::npos) {
                size_t anEnd = theRes->mTags.find_first_of(aSeparators, aStart);
                anImageFont->AddTag(theRes->mTags.substr(aStart, anEnd - aStart));
                aStart = theRes->mTags.find_first_not_of(aSeparators, anEnd);
            }
            anImageFont->PrepareLayers();
        }
    }

    theRes->mFont = aFont;
    ResourceLoaded(theRes);
    return true;
}

SoundManager* ResourceManager::GetSoundManager() const {
    return mApp != nullptr ? mApp->mSoundManager : nullptr;
}

bool ResourceManager::DoLoadSound(SoundRes* theRes) {
    SoundManager* aSoundManager = GetSoundManager();
    if (aSoundManager == nullptr)
        return Fail(StrFormat("Failed to load sound: %s", theRes->mPath.c_str()));
    int anId = aSoundManager->GetFreeSoundId();
    if (anId < 0) return Fail("Out of free sound ids");
    if (!aSoundManager->LoadSoundAt(anId, theRes->mPath))
        return Fail(StrFormat("Failed to load sound: %s", theRes->mPath.c_str()));
    if (theRes->mVolume >= 0) aSoundManager->SetBaseVolume(anId, theRes->mVolume);
    if (theRes->mPanning != 0) aSoundManager->SetBasePan(anId, theRes->mPanning);
    theRes->mSoundId = anId;
    // The application is kept so that DeleteResource can reach the sound manager later.
    theRes->mApp = mApp;
    ResourceLoaded(theRes);
    return true;
}

// ---------------------------------------------------------------- access

SharedImageHandle ResourceManager::GetImageThrow(const std::string& theId) {
    // A record that exists but is not loaded counts as missing. Fail records the message only if
    // no earlier failure is already recorded.
    auto anItr = mImageMap.find(theId);
    if (anItr != mImageMap.end()) {
        ImageRes* aRes = static_cast<ImageRes*>(anItr->second);
        if (aRes->mImage.GetImage() != nullptr) return aRes->mImage;
    }
    Fail(StrFormat("Image resource not found: %s", theId.c_str()));
    throw ResourceManagerException(GetErrorText());
}

int ResourceManager::GetSoundThrow(const std::string& theId) {
    auto anItr = mSoundMap.find(theId);
    if (anItr != mSoundMap.end()) {
        SoundRes* aRes = static_cast<SoundRes*>(anItr->second);
        if (aRes->mSoundId != -1) return aRes->mSoundId;
    }
    Fail(StrFormat("Sound resource not found: %s", theId.c_str()));
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFontThrow(const std::string& theId) {
    auto anItr = mFontMap.find(theId);
    if (anItr != mFontMap.end()) {
        FontRes* aRes = static_cast<FontRes*>(anItr->second);
        if (aRes->mFont != nullptr) return aRes->mFont;
    }
    Fail(StrFormat("Font resource not found: %s", theId.c_str()));
    throw ResourceManagerException(GetErrorText());
}

SharedImageHandle ResourceManager::LoadImage(const std::string& theId) {
    // Loads on demand. The handle is empty for an unknown id, a "!program" image, or a failed
    // load.
    auto anItr = mImageMap.find(theId);
    if (anItr == mImageMap.end()) return SharedImageHandle();
    ImageRes* aRes = static_cast<ImageRes*>(anItr->second);
    if (aRes->mImage.GetImage() != nullptr) return aRes->mImage;
    if (aRes->mFromProgram || !DoLoadImage(aRes)) return SharedImageHandle();
    return aRes->mImage;
}

Font* ResourceManager::GetFont(const std::string& theId) {
    // Null both for an unknown id and for a font not yet loaded.
    auto anItr = mFontMap.find(theId);
    if (anItr == mFontMap.end()) return nullptr;
    return static_cast<FontRes*>(anItr->second)->mFont;
}

// ---------------------------------------------------------------- counting, releasing

int ResourceManager::GetNumResources(const std::string& theGroup) {
    int aCount = 0;
    for (const ResMap* aMap : {&mSoundMap, &mFontMap, &mImageMap}) {
        // With no group, every record counts, "!program" ones included; for a named group they are
        // excluded.
        if (theGroup.empty()) {
            aCount += int(aMap->size());
            continue;
        }
        for (const auto& anEntry : *aMap)
            if (anEntry.second->mResGroup == theGroup && !anEntry.second->mFromProgram) aCount++;
    }
    return aCount;
}

void ResourceManager::DeleteMap(ResMap& theMap, const std::string& theGroup) {
    // Releases only the loaded data; the records stay in the maps and group lists.
    for (auto& anEntry : theMap)
        if (theGroup.empty() || anEntry.second->mResGroup == theGroup)
            anEntry.second->DeleteResource();
}

void ResourceManager::DeleteResources(const std::string& theGroup) {
    DeleteMap(mImageMap, theGroup);
    DeleteMap(mSoundMap, theGroup);
    DeleteMap(mFontMap, theGroup);
}

}  // namespace Kavo
