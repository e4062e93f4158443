#pragma once
// Shared pieces of the effects tests: an application without a window whose
// display mode the test picks, the images manager the sprite cache uses, the
// fixture folder as the current directory, and pixel helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/KavoAppBase.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/rasteriser/Rasteriser.h"
#include "resources/ImagesManager.h"
#include "resources/IniFile.h"

namespace fxtest {

inline const std::string kDataDir = std::string(QUILLORY_TEST_DATA) + "/effects";

// Opaque colours of the fixture sheet's cells, in cell order.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                   kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// A w x h image filled with one pixel value.
inline Kavo::MemoryImage* MakeFilled(int w, int h, uint32_t pixel) {
    auto* anImage = new Kavo::MemoryImage();
    std::vector<uint32_t> aBits(size_t(w) * size_t(h), pixel);
    anImage->SetBits(aBits.data(), w, h, true);
    return anImage;
}

// Blits and filters may be a step or two off per channel.
inline bool NearPixel(uint32_t a, uint32_t b, int tolerance = 3) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

inline uint32_t PixelAt(Kavo::MemoryImage& image, int x, int y) {
    return image.GetBits()[size_t(y) * size_t(image.GetWidth()) + size_t(x)];
}

// Images by resource name for the board effects; the test fills the map.
inline std::map<std::string, Kavo::MemoryImage*>& FakeResources() {
    static std::map<std::string, Kavo::MemoryImage*> sImages;
    return sImages;
}

inline Kavo::MemoryImage* FakeResourceLookup(const std::string& name) {
    auto it = FakeResources().find(name);
    return it == FakeResources().end() ? nullptr : it->second;
}

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool sTable = (Kavo::InitTriangleFuncTable(), true);
        (void)sTable;
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(kDataDir);
        app.mDDInterface = new Kavo::DDInterface(&app);
        Kavo::SpriteCache::SetImagesManager(&images);
        Kavo::SetResourceImageLookup(FakeResourceLookup);
        target.Create(64, 64);
        Clear(kBlack);
    }
    void TearDown() override {
        Kavo::SpriteCache::FreeAll();
        Kavo::SpriteCache::SetImagesManager(nullptr);
        Kavo::SetResourceImageLookup(nullptr);
        FakeResources().clear();
        std::filesystem::current_path(mOldDir);
    }

    void Set3D(bool on) { app.mDDInterface->mIs3D = on; }
    void Clear(uint32_t pixel) {
        uint32_t* aBits = target.GetBits();
        std::fill(aBits, aBits + 64 * 64, pixel);
        target.BitsChanged();
    }
    uint32_t At(int x, int y) { return PixelAt(target, x, y); }
    // The pixel at (x, y) is near the colour, with the position in the message.
    ::testing::AssertionResult Near(int x, int y, uint32_t expected, int tolerance = 3) {
        const uint32_t p = At(x, y);
        if (NearPixel(p, expected, tolerance)) return ::testing::AssertionSuccess();
        char text[96];
        std::snprintf(text, sizeof(text), "pixel (%d, %d) is %08x, expected %08x", x, y, p, expected);
        return ::testing::AssertionFailure() << text;
    }

    // Sections from text, for animations that need no file of their own.
    static IniFile_t Ini(const std::string& text) {
        IniFile_t aFile;
        aFile.Parse(text.data(), text.size(), true);
        return aFile;
    }

    Kavo::KavoAppBase app;
    Kavo::ImagesManager images{&app};
    Kavo::MemoryImage target;
    std::filesystem::path mOldDir;
};

}  // namespace fxtest
