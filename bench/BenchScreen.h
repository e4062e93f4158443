// What the screen benchmarks share: a 1024 x 768 display without a window
// in 2D or 3D, and a sound manager that numbers sounds and never plays them.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/DisplayDevice.h"
#include "platform/TriangleDevice.h"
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
