#pragma once
// Shared pieces of the resource manager tests: a sound manager that records
// what it is asked, small PNG files, and a fixture with an application, a
// manager and a temporary folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DataTestUtil.h"
#include "app/KavoAppBase.h"
#include "resources/ImageLib.h"
#include "resources/ResourceManager.h"
#include "sound/SoundManager.h"

namespace restest {

// A sound manager with a device: 256 slots, each holding the name it was
// loaded with. The application owns it.
class FakeSoundManager : public Kavo::DSoundManager {
public:
    FakeSoundManager() : DSoundManager(nullptr, false) {}
    int GetFreeSoundId() override {
        for (int i = 0; i < 256; i++)
            if (mNames[i].empty()) return i;
        return -1;
    }
    bool LoadSoundAt(int theSfxId, const std::string& theFilename) override {
        if (theSfxId < 0 || theSfxId > 255) return false;
        mNames[theSfxId].clear();
        if (mMissing.count(theFilename)) return false;
        mNames[theSfxId] = theFilename;
        return true;
    }
    bool SetBaseVolume(int theSfxId, double theBaseVolume) override {
        mVolumes[theSfxId] = theBaseVolume;
        return true;
    }
    bool SetBasePan(int theSfxId, int theBasePan) override {
        mPans[theSfxId] = theBasePan;
        return true;
    }
    void ReleaseSound(int theSfxId) override {
        mReleased.push_back(theSfxId);
        mNames[theSfxId].clear();
    }

    std::string mNames[256];
    std::map<int, double> mVolumes;
    std::map<int, int> mPans;
    std::vector<int> mReleased;
    std::map<std::string, bool> mMissing;  // names that fail to load
};

// A PNG of w x h pixels whose pixel (x, y) is pixel(x, y) (0xAARRGGBB).
inline bool WritePng(const std::string& path, int w, int h,
                     const std::function<uint32_t(int, int)>& pixel) {
    ImageLib::Image img;
    img.mWidth = w;
    img.mHeight = h;
    img.mBits = new uint32_t[size_t(w) * h];
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) img.mBits[size_t(y) * w + x] = pixel(x, y);
    return ImageLib::WritePngFile(path, img);
}

// A resource manager that counts its loads.
class CountingManager : public Kavo::ResourceManager {
public:
    using ResourceManager::ResourceManager;
    void ResourceLoaded(BaseRes* theRes) override { mLoaded.push_back(theRes->mId); }
    std::vector<std::string> mLoaded;
};

class ResManTest : public datatest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        app.mSoundManager = &sounds;
    }

    // The manifest text in a file of the temporary folder; returns its path.
    std::string WriteManifest(const std::string& text, const std::string& name = "resources.xml") {
        std::string path = Path(name);
        datatest::WriteFile(path, text);
        return path;
    }
    bool Parse(const std::string& text) { return mgr.ParseResourcesFile(WriteManifest(text)); }
    // The folder as a default path for manifests.
    std::string Dir() const { return dir.string() + "/"; }

    Kavo::KavoAppBase app;
    FakeSoundManager& sounds = *new FakeSoundManager();  // owned by app
    CountingManager mgr{&app};
};

}  // namespace restest
