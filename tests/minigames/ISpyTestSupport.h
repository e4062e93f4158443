#pragma once
// Shared pieces of the hidden-object tests: an application without a window
// whose images are made in memory by path (an opaque block inside a
// transparent margin), and the room fixtures' folder as the current directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/CrtRand.h"

namespace ispytest {

inline const std::string kDataDir = std::string(QUILLORY_TEST_DATA) + "/ispy";

struct FakeImage {
    int w = 0, h = 0;
    int margin = 0;  // transparent pixels around the opaque block
    uint32_t colour = 0xFF804020;
};

// w x h pixels, transparent within `margin` of every edge, opaque inside.
inline void FillWithMargin(Kavo::MemoryImage* image, const FakeImage& spec) {
    std::vector<uint32_t> bits(size_t(spec.w) * size_t(spec.h), 0);
    for (int y = spec.margin; y < spec.h - spec.margin; y++)
        for (int x = spec.margin; x < spec.w - spec.margin; x++) bits[size_t(y) * size_t(spec.w) + size_t(x)] = spec.colour;
    image->SetBits(bits.data(), spec.w, spec.h, true);
}

// Drawing may be a step or two off per channel.
inline bool NearPixel(uint32_t a, uint32_t b, int tolerance = 3) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

// Images by exact path; every other path is missing. Loads are recorded.
class FakeImageApp : public Kavo::KavoAppBase {
public:
    FakeImageApp() {
        mWidth = 1024;
        mHeight = 768;
    }
    Kavo::DDImage* GetImage(const std::string& path, bool) override {
        mLoaded.push_back(path);
        auto it = mImages.find(path);
        if (it == mImages.end()) return nullptr;
        auto* image = new Kavo::DDImage(nullptr);
        FillWithMargin(image, it->second);
        return image;
    }
    std::map<std::string, FakeImage> mImages;
    std::vector<std::string> mLoaded;
};

// The fixture folder is the current directory: the room files name their
// folders relative to it, as the game's do.
class ISpyTest : public ::testing::Test {
protected:
    void SetUp() override {
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(kDataDir);
        plat::CrtSrand(1);
    }
    void TearDown() override { std::filesystem::current_path(mOldDir); }

    // Every item of the room fixtures as a 20 x 20 image with a 4-pixel
    // margin, and both backgrounds.
    void AddRoomImages() {
        for (const char* name : {"a", "b", "c", "d", "e", "f", "extra", "under", "over", "offscreen"})
            app.mImages[std::string("roomA/") + name] = FakeImage{20, 20, 4};
        app.mImages["roomA/back"] = FakeImage{64, 48, 0, 0xFF336699};
        for (const char* name : {"x", "y"}) app.mImages[std::string("roomB/") + name] = FakeImage{20, 20, 4};
        app.mImages["roomB/back"] = FakeImage{64, 48, 0, 0xFF996633};
    }

    // A seed whose first draw of the C runtime generator is `value`.
    static unsigned SeedGiving(int value) {
        for (unsigned seed = 0;; seed++) {
            plat::CrtLcg lcg(seed);
            if (lcg.Next() == value) return seed;
        }
    }

    FakeImageApp app;
    std::filesystem::path mOldDir;
};

}  // namespace ispytest
