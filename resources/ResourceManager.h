#pragma once
// The resource manager: reads a resource manifest (an XML file of groups of
// Image, Sound and Font elements) into records keyed by id, loads a group's
// data all at once or one resource at a time, hands the data out by id and
// releases a group's data while keeping its records.
//
// Every failure is kept as the manager's error text; only the first one
// counts until a load starts afresh. While a manifest is being read the text
// carries " on Line " n and " in File '" name "'".
//
// No lock: one thread at a time reads a manifest or loads through a manager;
// other threads may read records that are already loaded.
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Image.h"
#include "graphics/SharedImage.h"

namespace Kavo {

class Font;
class KavoAppBase;
class MemoryImage;
class SoundManager;
class XMLParser;
struct XMLElement;

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(const std::string& theWhat) : mWhat(theWhat) {}
    const char* what() const noexcept override { return mWhat.c_str(); }

    std::string mWhat;
};

// Group names compare with letter case ignored.
struct ResGroupNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class ResourceManager {
public:
    enum ResType { ResType_Image = 0, ResType_Sound = 1, ResType_Font = 2 };

    class BaseRes {
    public:
        BaseRes() = default;
        BaseRes(const BaseRes&) = delete;
        BaseRes& operator=(const BaseRes&) = delete;
        virtual ~BaseRes() = default;
        // Releases the loaded data; the record stays.
        virtual void DeleteResource() {}

        int mType = ResType_Image;
        std::string mId;
        std::string mResGroup;
        std::string mPath;
        std::map<std::string, std::string> mXMLAttributes;
        bool mFromProgram = false;  // "!program": the data does not come from a file
    };

    // How an image is read and kept after loading.
    struct ImageFlags {
        bool mPalletize = true;
        bool mA4R4G4B4 = false;
        bool mA8R8G8B8 = false;
        bool mMinSubdivide = false;
        bool mDDSurface = false;
        bool mPurgeBits = false;
        // Read without looking for an alpha companion beside the file.
        bool mNoAlpha = false;
    };

    class ImageRes : public BaseRes, public ImageFlags {
    public:
        ImageRes() { mType = ResType_Image; }
        void DeleteResource() override;

        SharedImageHandle mImage;
        std::string mAlphaImage;
        std::string mAlphaGridImage;
        std::string mVariant;
        int mRows = 1;
        int mCols = 1;
        uint32_t mAlphaColor = 0xFFFFFF;
        CelAnimation mAnimInfo;
    };

    class SoundRes : public BaseRes {
    public:
        SoundRes() { mType = ResType_Sound; }
        void DeleteResource() override;

        int mSoundId = -1;
        double mVolume = -1.0;  // below 0: not given
        int mPanning = 0;
        KavoAppBase* mApp = nullptr;  // whose sound manager holds the sound
    };

    class FontRes : public BaseRes {
    public:
        FontRes() { mType = ResType_Font; }
        ~FontRes() override;
        void DeleteResource() override;

        Font* mFont = nullptr;  // owned
        // The image of a font made from an image. A "!ref:" copy of such a
        // font draws from the same image, so the copy's record holds it too.
        std::shared_ptr<Image> mImage;
        std::string mImagePath;
        std::string mTags;
        bool mSysFont = false;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        bool mShadow = false;
        int mSize = 0;
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::vector<BaseRes*>;
    using ResGroupMap = std::map<std::string, ResList, ResGroupNameLess>;

    explicit ResourceManager(KavoAppBase* theApp);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // ---- reading a manifest ----
    virtual bool ParseCommonResource(XMLElement& theElement, BaseRes* theRes, ResMap& theMap);
    virtual bool ParseSoundResource(XMLElement& theElement);
    virtual bool ParseImageResource(XMLElement& theElement);
    virtual bool ParseFontResource(XMLElement& theElement);
    virtual bool ParseSetDefaults(XMLElement& theElement);
    virtual bool ParseResources();

    // ---- releasing ----
    virtual void DeleteResources(const std::string& theGroup);
    virtual void DeleteMap(ResMap& theMap, const std::string& theGroup);

    // ---- loading one record ----
    virtual bool DoLoadImage(ImageRes* theRes);
    virtual bool DoLoadFont(FontRes* theRes);
    virtual bool DoLoadSound(SoundRes* theRes);

    virtual ~ResourceManager();

    // ---- loading a group ----
    virtual bool LoadNextResource();
    // Called after every successful load.
    virtual void ResourceLoaded(BaseRes* theRes);
    virtual void StartLoadResources(const std::string& theGroup);
    virtual bool LoadResources(const std::string& theGroup);

    // ---- throwing getters ----
    virtual SharedImageHandle GetImageThrow(const std::string& theId);
    virtual int GetSoundThrow(const std::string& theId);
    virtual Font* GetFontThrow(const std::string& theId);

    // True when no error has been recorded.
    bool ParseResourcesFile(const std::string& theFilename);
    bool HadError() const { return mHasFailed; }
    std::string GetErrorText() const { return mError; }
    // Records theErrorText unless an error is recorded already; always false.
    bool Fail(const std::string& theErrorText);

    // Records of the group that are not made by the program; with an empty
    // group, every record of the manager.
    int GetNumResources(const std::string& theGroup);
    // The image of theId, loaded on demand; empty when the id is unknown, the
    // record is made by the program or loading fails.
    SharedImageHandle LoadImage(const std::string& theId);
    // The loaded font of theId or null; loads and records nothing.
    Font* GetFont(const std::string& theId);

    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    ResGroupMap mResGroupMap;

protected:
    // The list of a group, created on first use.
    ResList* GetGroupList(const std::string& theGroup);
    bool DoParseResources();
    // The record holds its data.
    static bool IsLoaded(const BaseRes* theRes);
    bool ApplyAlphaImage(ImageRes* theRes, MemoryImage* theImage, bool theGrid);
    // The application's sound manager, null without one.
    SoundManager* GetSoundManager() const;

    XMLParser* mXMLParser = nullptr;  // only while a manifest is read
    std::string mError;
    bool mHasFailed = false;
    KavoAppBase* mApp = nullptr;
    std::string mCurResGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    ResList* mCurResGroupList = nullptr;
    size_t mCurResGroupPos = 0;
};

}  // namespace Kavo
