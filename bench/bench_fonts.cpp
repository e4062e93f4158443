// Text: measuring and drawing a line with an image font made by fontgen and
// with a system font, word wrapping a paragraph, and beside the system font's
// drawing pixman compositing the same coverage mask in one colour.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "platform/FontFace.h"
#include "tools/FontGen.h"

namespace {

using namespace Kavo;

const char* kLine = "Match the free tiles in pairs: gold pairs give pearls!";
const char* kParagraph =
    "Quillory: match the free tiles in pairs. ^FFC040^Gold^oldclr^ pairs give pearls, and "
    "combos double them. The map leads over stages, story pages and seven minigames, and every "
    "player keeps their own progress and clothes for the heroine.";

// The generated glyph strip served as the layer image.
class StripApp : public KavoAppBase {
public:
    // Set by Fonts before the ImageFont is built; GetImage copies from it.
    const fontgen::Strip* mStrip = nullptr;
    void Popup(const std::string&) override {}
    // Ignores the name and the flag and returns a new DDImage on each call, holding a copy of the
    // strip's pixels; BitsChanged follows because the bits were written directly.
    DDImage* GetImage(const std::string&, bool) override {
        auto* img = new DDImage(nullptr);
        img->Create(mStrip->mWidth, mStrip->mHeight);
        std::copy(mStrip->mPixels.begin(), mStrip->mPixels.end(), img->GetBits());
        img->BitsChanged();
        return img;
    }
};

struct Fonts {
    fontgen::Result mGenerated;
    StripApp mApp;
    std::unique_ptr<ImageFont> mImageFont;
    std::unique_ptr<SysFont> mSysFont;
    // Order matters: the strip pointer is set before the ImageFont is built. The descriptor goes
    // to a temporary file because ImageFont is built from a path, and that file is removed as soon
    // as the font exists.
    Fonts() {
        fontgen::Options opt;
        opt.mName = "bench";
        mGenerated = fontgen::Generate(opt);
        mApp.mStrip = &mGenerated.mMain;
        std::string path = (std::filesystem::temp_directory_path() / "quillory_bench_font.txt").string();
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(mGenerated.mDescriptor.data(), 1, mGenerated.mDescriptor.size(), f);
            std::fclose(f);
        }
        mImageFont = std::make_unique<ImageFont>(&mApp, path);
        std::remove(path.c_str());
        mSysFont = std::make_unique<SysFont>("DejaVu Sans", 12);
    }
};

Fonts& GetFonts() {
    // Built on the first call, shared by every font benchmark and never deleted.
    static Fonts* aFonts = new Fonts();
    return *aFonts;
}

// Draws kLine at (4, 40) into a 512 x 64 canvas on each iteration, so the image-font and
// system-font runs differ only in the font passed.
void DrawLine(benchmark::State& state, Font* font) {
    MemoryImage canvas(nullptr);
    canvas.Create(512, 64);
    Graphics g(&canvas);
    g.SetFont(font);
    g.SetColor(Color(230, 200, 120));
    for (auto _ : state) {
        g.DrawString(kLine, 4, 40);
        benchmark::ClobberMemory();
    }
}

void BM_ImageFontDrawLine(benchmark::State& state) { DrawLine(state, GetFonts().mImageFont.get()); }
void BM_SysFontDrawLine(benchmark::State& state) { DrawLine(state, GetFonts().mSysFont.get()); }

// The peer of the system font's compositing: the line's coverage mask drawn
// in one colour OVER the same destination.
void BM_PixmanGlyphMaskOver(benchmark::State& state) {
    SysFont& font = *GetFonts().mSysFont;
    int w = font.StringWidth(kLine), h = font.GetHeight();
    int stride = (w + 3) & ~3;
    std::vector<uint8_t> mask(size_t(stride) * h, 0);
    // The coverage is rendered once before timing, so the loop measures only the compositing.
    font.mFace->RenderCoverage(kLine, 0, 0, mask.data(), w, h, stride);
    std::vector<uint32_t> dest(512 * 64, 0);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 512, 64, dest.data(), 512 * 4);
    pixman_image_t* msk = pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(mask.data()), stride);
    // Color(230, 200, 120) with each 8-bit channel repeated to fill pixman's 16 bits: 230 = 0xE6
    // becomes 0xE6E6.
    pixman_color_t color = {0xE6E6, 0xC8C8, 0x7878, 0xFFFF};
    pixman_image_t* src = pixman_image_create_solid_fill(&color);
    for (auto _ : state) {
        // The mask goes at x 4 with its top at 40 minus the font's ascent, measured from
        // DrawLine's (4, 40).
        pixman_image_composite32(PIXMAN_OP_OVER, src, msk, dst, 0, 0, 0, 0, 4, 40 - font.GetAscent(), w, h);
        benchmark::ClobberMemory();
    }
    // The images are released after the loop; the vectors behind dst and msk are still alive at
    // that point.
    pixman_image_unref(src);
    pixman_image_unref(msk);
    pixman_image_unref(dst);
}

void MeasureLine(benchmark::State& state, Font* font) {
    // DoNotOptimize keeps the width from being thrown away as unused.
    for (auto _ : state) benchmark::DoNotOptimize(font->StringWidth(kLine));
}
void BM_ImageFontStringWidth(benchmark::State& state) { MeasureLine(state, GetFonts().mImageFont.get()); }
void BM_SysFontStringWidth(benchmark::State& state) { MeasureLine(state, GetFonts().mSysFont.get()); }

void BM_ImageFontWordWrapParagraph(benchmark::State& state) {
    MemoryImage canvas(nullptr);
    canvas.Create(400, 200);
    Graphics g(&canvas);
    g.SetFont(GetFonts().mImageFont.get());
    g.SetColor(Color(255, 255, 255));
    for (auto _ : state) {
        // Wraps kParagraph at a width of 380, starting at (4, 20); the result is kept so the call
        // is not removed.
        benchmark::DoNotOptimize(g.DrawWordWrapped(kParagraph, 4, 20, 380));
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_ImageFontDrawLine);
BENCHMARK(BM_SysFontDrawLine);
BENCHMARK(BM_PixmanGlyphMaskOver);
BENCHMARK(BM_ImageFontStringWidth);
BENCHMARK(BM_SysFontStringWidth);
BENCHMARK(BM_ImageFontWordWrapParagraph);
