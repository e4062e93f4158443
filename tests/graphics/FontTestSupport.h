#pragma once
// Shared pieces of the image-font tests: an application whose images are
// made in memory, a font data that keeps its popups, descriptor files in a
// temporary folder and a destination that records every blit.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"

namespace fonttest {

using namespace Kavo;

// Glyph strip used by the tests: 4 glyphs of 10 x 12 pixels at x = 0, 10,
// 20, 30; glyph k has the colour 0xFF000000 | (k + 1) * 0x10101.
inline void FillGlyphStrip(MemoryImage* img, int glyphs = 4, int w = 10, int h = 12) {
    img->Create(glyphs * w, h);
    uint32_t* bits = img->GetBits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < glyphs * w; ++x)
            bits[y * glyphs * w + x] = 0xFF000000u | uint32_t(x / w + 1) * 0x10101u;
    img->BitsChanged();
}

// Images whose file name ends in "glyphs.png" are made in memory; every other
// file is missing. Popups are kept instead of shown.
class FakeApp : public KavoAppBase {
public:
    std::vector<std::string> mLoaded;
    std::vector<std::string> mPopups;
    void Popup(const std::string& text) override { mPopups.push_back(text); }
    DDImage* GetImage(const std::string& thePath, bool) override {
        mLoaded.push_back(thePath);
        if (thePath.size() < 10 || thePath.compare(thePath.size() - 10, 10, "glyphs.png") != 0)
            return nullptr;
        auto* img = new DDImage(nullptr);
        FillGlyphStrip(img);
        return img;
    }
};

// Writes text into a file of the temporary folder and returns its path. The
// name carries the running test's name and a number drawn once per process:
// tests run in parallel processes, and whole test runs may overlap.
inline std::string WriteTempFile(const std::string& name, const std::string& text) {
    static const std::string sRun = std::to_string(std::random_device()());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = ::testing::TempDir() + info->test_suite_name() + "." + info->name() + "." +
                       sRun + "." + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

// A destination that records every blit the drawing context hands it, with a
// copy of the source's pixels when it is a memory image.
class RecordingImage : public Image {
public:
    struct Blitted {
        Image* image;
        int x, y;
        Rect src;
        Color color;
        int mode;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    std::vector<Blitted> mBlits;
    RecordingImage(int w = 400, int h = 200) { mWidth = w, mHeight = h; }
    void Blit(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor,
              int theDrawMode) override {
        Blitted b{theImage, theX, theY, theSrcRect, theColor, theDrawMode, 0, 0, {}};
        if (auto* m = dynamic_cast<MemoryImage*>(theImage)) {
            b.width = m->GetWidth();
            b.height = m->GetHeight();
            for (int i = 0; i < b.width * b.height; ++i) b.pixels.push_back(m->PixelAt(i));
        }
        mBlits.push_back(std::move(b));
    }
};

}  // namespace fonttest
