// What the screen benchmarks share: a 1024 x 768 display without a window
// in 2D or 3D, the content archive opened once for the process, a sound
// manager that numbers sounds and never plays them, and pictures
// premultiplied for pixman.
#pragma once

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/DisplayDevice.h"
#include "platform/TriangleDevice.h"
#include "resources/PakInterface.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace benchscreen {

constexpr int kW = 1024, kH = 768;

inline std::unique_ptr<Kavo::DDInterface> OpenDisplay(bool is3D) {
    static int window = 0;
    plat::ResetDisplayConfig();
    plat::Reset3DConfig();
    plat::GetDisplayConfig().mDesktopWidth = kW;
    plat::GetDisplayConfig().mDesktopHeight = kH;
    auto display = std::make_unique<Kavo::DDInterface>(nullptr);
    display->mSettings.mWidth = kW;
    display->mSettings.mHeight = kH;
    display->mIs3D = is3D;
    display->InitDisplay(&window, true);
    return display;
}

// The display in the wanted mode, or null with the benchmark skipped.
inline std::unique_ptr<Kavo::DDInterface> OpenDisplayOrSkip(benchmark::State& state, bool is3D) {
    auto display = OpenDisplay(is3D);
    if (display->mIs3D == is3D) return display;
    state.SkipWithError("the display did not start in the wanted mode");
    return nullptr;
}

// Each iteration: step(), then the manager's screen drawn and presented.
template <typename Step>
void TimeFrames(benchmark::State& state, Kavo::DDInterface& display, Kavo::WidgetManager& manager, Step step) {
    manager.mImage = display.GetScreenImage();
    for (auto _ : state) {
        step();
        manager.DrawScreen();
        display.PresentFrame();
    }
    manager.mImage = nullptr;
}

inline void CountFps(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The folder of the bundled content (main.pak, termins.txt, the staged files
// under content/pak/): $QUILLORY_BENCH_CONTENT, else this build's.
inline std::filesystem::path ContentDir() {
    const char* dir = std::getenv("QUILLORY_BENCH_CONTENT");
    return dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : std::filesystem::path(QUILLORY_CONTENT_DIR);
}

// The archive at `path` in the process's archive list (the list is made when
// there is none): added once, whichever benchmarks ask for it; false when it
// does not open.
inline bool OpenContentPak(const std::string& path) {
    static std::unique_ptr<PakInterface> sPak;
    static std::set<std::string> sAdded;
    if (sAdded.count(path) != 0) return true;
    if (GetPakInterface() == nullptr) sPak = std::make_unique<PakInterface>();
    if (GetPakInterface() == nullptr || !GetPakInterface()->AddPakFile(path)) return false;
    sAdded.insert(path);
    return true;
}

// A copy of w x h ARGB pixels premultiplied, as a pixman image owning them
// (none for no pixels).
struct PixmanPicture {
    std::vector<uint32_t> mBits;
    pixman_image_t* mImage = nullptr;
    int mW = 0, mH = 0;
    PixmanPicture(const uint32_t* bits, int w, int h) {
        if (bits == nullptr || w <= 0 || h <= 0) return;
        mW = w, mH = h;
        mBits.assign(bits, bits + size_t(w) * size_t(h));
        for (uint32_t& p : mBits) {
            const uint32_t a = p >> 24;
            auto c = [&](int sh) { return (((p >> sh) & 0xFF) * a / 255) << sh; };
            p = (a << 24) | c(16) | c(8) | c(0);
        }
        mImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, mW, mH, mBits.data(), mW * 4);
    }
    ~PixmanPicture() {
        if (mImage != nullptr) pixman_image_unref(mImage);
    }
    PixmanPicture(const PixmanPicture&) = delete;
    PixmanPicture& operator=(const PixmanPicture&) = delete;
    void Over(pixman_image_t* dst, int sx, int sy, int x, int y, int w, int h) const {
        if (mImage != nullptr) pixman_image_composite32(PIXMAN_OP_OVER, mImage, nullptr, dst, sx, sy, 0, 0, x, y, w, h);
    }
};

// Sound resources are only numbered: nothing is played.
class SilentSounds : public Kavo::DSoundManager {
public:
    SilentSounds() : Kavo::DSoundManager(nullptr, false) {}
    int GetFreeSoundId() override { return mNext < 256 ? mNext : -1; }
    bool LoadSoundAt(int id, const std::string&) override {
        mNext = id + 1;
        return true;
    }
    bool SetBaseVolume(int, double) override { return true; }
    bool SetBasePan(int, int) override { return true; }
    void ReleaseSound(int) override {}
    int mNext = 1;
};

}  // namespace benchscreen
