// One 1024 x 768 game frame, 3D mode beside 2D mode: a full-screen
// background and 144 textured 64 x 80 tiles with translucent edges, drawn
// through the drawing context onto the screen image, then presented.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/DisplayDevice.h"
#include "platform/TriangleDevice.h"

namespace {

using namespace Kavo;

constexpr int kW = 1024, kH = 768;
constexpr int kTileW = 64, kTileH = 80, kTiles = 144;
// Only its address is passed to InitDisplay as the window.
int gWindow = 0;

// Resets the display and 3D configuration and sets a 1024 x 768 desktop before InitDisplay. mIs3D
// is only a request, so callers check it after init.
std::unique_ptr<DDInterface> OpenDisplay(bool is3D) {
    plat::ResetDisplayConfig();
    plat::Reset3DConfig();
    plat::GetDisplayConfig().mDesktopWidth = kW;
    plat::GetDisplayConfig().mDesktopHeight = kH;
    auto aDisplay = std::make_unique<DDInterface>(nullptr);
    aDisplay->mSettings.mWidth = kW;
    aDisplay->mSettings.mHeight = kH;
    aDisplay->mIs3D = is3D;
    aDisplay->InitDisplay(&gWindow, true);
    return aDisplay;
}

std::unique_ptr<MemoryImage> MakeImage(int w, int h, bool tile) {
    auto anImage = std::make_unique<MemoryImage>();
    std::vector<uint32_t> aBits(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t a = 255;
            // Tiles get a 4-pixel border of alpha 96; the background stays opaque.
            if (tile && (x < 4 || y < 4 || x >= w - 4 || y >= h - 4)) a = 96;
            aBits[size_t(y) * size_t(w) + size_t(x)] =
                (a << 24) | uint32_t(((x * 4) & 255) << 16 | ((y * 3) & 255) << 8 | 0x40);
        }
    anImage->SetBits(aBits.data(), w, h);
    return anImage;
}

// Arg 0: 2D mode; arg 1: 3D mode.
void BM_GameFrame(benchmark::State& state) {
    const bool is3D = state.range(0) != 0;
    auto aBackground = MakeImage(kW, kH, false);
    auto aTile = MakeImage(kTileW, kTileH, true);
    auto aDisplay = OpenDisplay(is3D);
    // If the display fell back to the other mode, the run is skipped, not timed under the wrong
    // label.
    if (aDisplay->mIs3D != is3D) {
        state.SkipWithError("the display did not start in the wanted mode");
        return;
    }
    {
        // Graphics is scoped so it ends before the display it draws on is reset.
        Graphics g(aDisplay->GetScreenImage());
        for (auto _ : state) {
            g.DrawImage(aBackground.get(), 0, 0);
            // 16 tiles per row, 62 pixels apart, so 64-wide tiles overlap by 2; rows are 80 apart,
            // giving 9 rows. Tile 17 lands at (70, 88).
            for (int i = 0; i < kTiles; i++) g.DrawImage(aTile.get(), 8 + (i % 16) * 62, 8 + (i / 16) * 80);
            aDisplay->PresentFrame();
        }
    }
    // Iterations as a rate: frames per second.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    aDisplay.reset();
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1)->ArgNames({"3D"})->Unit(benchmark::kMillisecond);

}  // namespace
