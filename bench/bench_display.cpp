// The display's frame path: presenting a full frame (draw surface -> primary
// -> window pixels) and a screen of tiles blitted through the drawing context
// onto the screen image, with memcpy and pixman doing the same work beside.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "platform/DisplayDevice.h"
#include "platform/Window.h"

namespace {

using namespace Kavo;

constexpr int kW = 1024, kH = 768;
constexpr int kTileW = 64, kTileH = 80, kTiles = 144;
int gWindow = 0;

std::unique_ptr<DDInterface> OpenDisplay() {
    plat::ResetDisplayConfig();
    plat::GetDisplayConfig().mDesktopWidth = kW;
    plat::GetDisplayConfig().mDesktopHeight = kH;
    auto aDisplay = std::make_unique<DDInterface>(nullptr);
    aDisplay->mSettings.mWidth = kW;
    aDisplay->mSettings.mHeight = kH;
    aDisplay->InitDisplay(&gWindow, true);
    return aDisplay;
}

// Where the i-th tile goes: a 16 x 9 grid, overlapping like a board.
void TilePos(int i, int& x, int& y) {
    x = 8 + (i % 16) * 62;
    y = 8 + (i / 16) * 80;
}

std::vector<uint32_t> TileBits(bool translucentEdge) {
    std::vector<uint32_t> aBits(size_t(kTileW) * kTileH);
    for (int y = 0; y < kTileH; y++)
        for (int x = 0; x < kTileW; x++) {
            uint32_t a = 255;
            if (translucentEdge && (x < 4 || y < 4 || x >= kTileW - 4 || y >= kTileH - 4)) a = 96;
            aBits[size_t(y) * kTileW + x] = (a << 24) | uint32_t((x * 4) << 16 | (y * 3) << 8 | 0x40);
        }
    return aBits;
}

void BM_PresentFrame(benchmark::State& state) {
    auto aDisplay = OpenDisplay();
    aDisplay->GetScreenImage()->FillRect(Rect(0, 0, kW, kH), Color(20, 40, 60), DRAWMODE_NORMAL);
    std::vector<uint32_t> aWindow(size_t(kW) * kH);
    for (auto _ : state) {
        aDisplay->PresentFrame();
        aDisplay->mDD->CopyFront(aWindow.data(), kW, 0, 0, kW, kH);
        benchmark::DoNotOptimize(aWindow.data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond);

// The whole way into a real window's streaming texture (needs an X display).
void BM_PresentFrameToWindow(benchmark::State& state) {
    if (!plat::InitVideo()) {
        state.SkipWithError("no X display");
        return;
    }
    plat::WindowStyle aStyle;
    aStyle.visible = true;
    plat::Window* aWindow = plat::CreateWindow(
        "bench", 0, 0, kW, kH, aStyle,
        [](plat::Window* w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) { return plat::DefWindowProc(w, m, wp, lp); });
    auto aDisplay = OpenDisplay();
    aDisplay->GetScreenImage()->FillRect(Rect(0, 0, kW, kH), Color(20, 40, 60), DRAWMODE_NORMAL);
    std::vector<uint32_t> aFront(size_t(kW) * kH);
    for (auto _ : state) {
        aDisplay->PresentFrame();
        aDisplay->mDD->CopyFront(aFront.data(), kW, 0, 0, kW, kH);
        plat::PresentPixels(aWindow, aFront.data(), kW, kH, kW * 4);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    aDisplay.reset();
    plat::DestroyWindow(aWindow);
}
BENCHMARK(BM_PresentFrameToWindow)->Unit(benchmark::kMillisecond);

// The same two copies of a frame with memcpy.
void BM_PresentFrameMemcpy(benchmark::State& state) {
    std::vector<uint32_t> aDraw(size_t(kW) * kH, 0x00142A3C), aPrimary(aDraw.size()), aWindow(aDraw.size());
    for (auto _ : state) {
        std::memcpy(aPrimary.data(), aDraw.data(), aDraw.size() * 4);
        std::memcpy(aWindow.data(), aPrimary.data(), aDraw.size() * 4);
        benchmark::DoNotOptimize(aWindow.data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentFrameMemcpy)->Unit(benchmark::kMillisecond);

// 144 opaque 64 x 80 tiles through Graphics onto the screen image. Arg 0: software
// tiles (the surface copy loop); arg 1: tiles with surfaces (the display's Blt).
void BM_TileScreen(benchmark::State& state) {
    auto aDisplay = OpenDisplay();
    std::vector<uint32_t> aBits = TileBits(false);
    std::unique_ptr<MemoryImage> aTile;
    if (state.range(0) == 0) {
        aTile = std::make_unique<MemoryImage>(nullptr);
    } else {
        auto aSurfaceTile = std::make_unique<DDImage>(aDisplay.get());
        aTile = std::move(aSurfaceTile);
    }
    aTile->SetBits(aBits.data(), kTileW, kTileH);
    if (state.range(0) == 1) static_cast<DDImage*>(aTile.get())->CreateSurfaceFromBits();
    Graphics g(aDisplay->GetScreenImage());
    for (auto _ : state) {
        for (int i = 0; i < kTiles; i++) {
            int x, y;
            TilePos(i, x, y);
            g.DrawImage(aTile.get(), x, y);
        }
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TileScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Tiles with translucent edges: the blend path through the alpha runs.
void BM_TileScreenBlend(benchmark::State& state) {
    auto aDisplay = OpenDisplay();
    std::vector<uint32_t> aBits = TileBits(true);
    MemoryImage aTile(nullptr);
    aTile.SetBits(aBits.data(), kTileW, kTileH);
    Graphics g(aDisplay->GetScreenImage());
    for (auto _ : state) {
        for (int i = 0; i < kTiles; i++) {
            int x, y;
            TilePos(i, x, y);
            g.DrawImage(&aTile, x, y);
        }
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TileScreenBlend)->Unit(benchmark::kMicrosecond);

// pixman on the same tiles: SRC for the opaque ones, OVER (premultiplied) for the blended ones.
void BM_TileScreenPixman(benchmark::State& state) {
    const bool blend = state.range(0) == 1;
    std::vector<uint32_t> aBits = TileBits(blend);
    for (uint32_t& p : aBits) {  // pixman wants premultiplied colour
        uint32_t a = p >> 24;
        auto c = [&](int sh) { return (((p >> sh) & 0xFF) * a / 255) << sh; };
        p = (a << 24) | c(16) | c(8) | c(0);
    }
    std::vector<uint32_t> aScreen(size_t(kW) * kH, 0);
    pixman_image_t* aDst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, aScreen.data(), kW * 4);
    pixman_image_t* aSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTileW, kTileH, aBits.data(), kTileW * 4);
    for (auto _ : state) {
        for (int i = 0; i < kTiles; i++) {
            int x, y;
            TilePos(i, x, y);
            pixman_image_composite32(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, aSrc, nullptr, aDst, 0, 0, 0,
                                     0, x, y, kTileW, kTileH);
        }
        benchmark::DoNotOptimize(aScreen.data());
    }
    pixman_image_unref(aSrc);
    pixman_image_unref(aDst);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TileScreenPixman)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
