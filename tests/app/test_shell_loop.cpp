#include <gtest/gtest.h>

#include <thread>

#include "ShellTestApp.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "platform/DisplayDevice.h"
#include "resources/ResourceManager.h"

using namespace shelltest;

namespace {

// Runs the loop on the manual clock until `ms` milliseconds have passed;
// every step itself takes 50 microseconds. Returns the number of steps.
int RunFor(TestApp& app, ClockScope& clock, uint32_t ms) {
    const uint32_t end = clock.Now() + ms;
    int guard = 0;
    while (plat::TickDiff(clock.Now(), end) < 0 && ++guard < 1000000) {
        bool updated = false;
        app.UpdateAppStep(&updated);
        clock.Clock().AdvanceMicros(50);
    }
    return guard;
}

}  // namespace

TEST(MainLoop, UpdatesPerSecondAtDifferentSpeeds) {
    const struct {
        double speed;
        int frameTime;
        int minUpdates, maxUpdates;
    } cases[] = {{1.0, 10, 99, 101}, {2.0, 10, 198, 202}, {0.5, 10, 49, 51}, {1.0, 20, 49, 51}, {0.0, 10, 0, 0}};
    for (const auto& c : cases) {
        ClockScope clock;
        TestApp app;
        app.mUpdateMultiplier = c.speed;
        app.mFrameTime = c.frameTime;
        app.mLoaded = true;
        RunFor(app, clock, 100);  // settle
        const int before = app.mUpdateCount;
        RunFor(app, clock, 1000);
        const int updates = app.mUpdateCount - before;
        EXPECT_GE(updates, c.minUpdates) << "speed " << c.speed << " frame " << c.frameTime;
        EXPECT_LE(updates, c.maxUpdates) << "speed " << c.speed << " frame " << c.frameTime;
    }
}

TEST(MainLoop, StallIsCappedAndDrawForcedDuringCatchUp) {
    ClockScope clock;
    TestApp app;
    app.mLoaded = true;
    app.mWidget->mAlwaysDirty = true;
    RunFor(app, clock, 200);
    app.mTrace.clear();
    const int before = app.mUpdateCount;
    clock.Clock().Advance(2000);  // a 2 s stall
    RunFor(app, clock, 30);
    // 200 ms of the stall are caught up, not 2000 (plus the 30 ms run here;
    // the forced draws wait for their present's slot meanwhile).
    const int caughtUp = app.mUpdateCount - before;
    EXPECT_GE(caughtUp, 20);
    EXPECT_LE(caughtUp, 24);
    // The count of updates in a row is raised before it is tested against
    // the limit of 10, so the forced draw comes after nine updates.
    EXPECT_EQ(app.mTrace.substr(0, 10), "UUUUUUUUUD");
}

TEST(MainLoop, NoForcedDrawBeforeLoadingCompletionWasHandled) {
    ClockScope clock;
    TestApp app;
    app.mWidget->mAlwaysDirty = true;
    RunFor(app, clock, 200);
    app.mTrace.clear();
    clock.Clock().Advance(2000);
    RunFor(app, clock, 8);
    EXPECT_EQ(app.mTrace.substr(0, 12), "UUUUUUUUUUUU");
}

TEST(MainLoop, PresentsOnlyWhenDirtyOrOncePerSecond) {
    ClockScope clock;
    TestApp app;
    app.mLoaded = true;
    RunFor(app, clock, 3000);
    const int idleDraws = app.mDrawCount;
    EXPECT_GE(idleDraws, 2);
    EXPECT_LE(idleDraws, 4);
    app.mWidget->mAlwaysDirty = true;
    const int before = app.mDrawCount;
    RunFor(app, clock, 1000);
    // One present per refresh when something changes (60 Hz without a display).
    EXPECT_GE(app.mDrawCount - before, 58);
    EXPECT_LE(app.mDrawCount - before, 61);
}

// Presents return at once here, so the loop paces them itself: in a window and
// in full screen, with timer and vsync timing, a screen that changes all the
// time gets one present per refresh period, 100 updates a second, and the
// rest of the time the loop sleeps instead of drawing again.
TEST(MainLoop, PresentsArePacedToTheRefreshInEveryMode) {
    const struct {
        bool windowed, vsyncUpdates;
    } cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        ClockScope clock;
        TestApp app;
        app.mLoaded = true;
        app.mVSyncUpdates = c.vsyncUpdates;
        app.mWaitForVSync = !c.windowed;
        app.mRefreshRate = 60;
        app.mIsPhysWindowed = c.windowed;
        app.mWidget->mAlwaysDirty = true;
        RunFor(app, clock, 300);
        const int updates = app.mUpdateCount, draws = app.mDrawCount;
        const int steps = RunFor(app, clock, 1000);
        EXPECT_GE(app.mUpdateCount - updates, 97) << c.windowed << c.vsyncUpdates;
        EXPECT_LE(app.mUpdateCount - updates, 103) << c.windowed << c.vsyncUpdates;
        EXPECT_GE(app.mDrawCount - draws, 57) << c.windowed << c.vsyncUpdates;
        EXPECT_LE(app.mDrawCount - draws, 61) << c.windowed << c.vsyncUpdates;
        // Each step takes 50 us here: a loop that spun would take 20000 a second.
        EXPECT_LE(steps, 1500) << c.windowed << c.vsyncUpdates;
        EXPECT_FALSE(app.mVSyncBroken) << c.windowed << c.vsyncUpdates;
    }
}

TEST(MainLoop, LoadingThreadThrottlesPresentsAndCompletionIsHandledOnce) {
    ClockScope clock;
    TestApp app;
    app.mWidget->mAlwaysDirty = true;
    app.StartLoadingThread();
    app.StartLoadingThread();  // one thread only
    EXPECT_TRUE(app.mLoadingThrottle);
    EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 0.0);
    RunFor(app, clock, 1000);
    EXPECT_LE(app.mDrawCount.load(), 21);  // at most one present per 50 ms
    EXPECT_GE(app.mDrawCount.load(), 10);
    app.mNumLoadingThreadTasks = 4;
    app.mCompletedLoadingThreadTasks = 4;
    EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 1.0);
    app.mCompletedLoadingThreadTasks = 1;
    EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 0.25);
    app.mReleaseLoading = true;
    while (!app.mLoadingThreadCompleted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    RunFor(app, clock, 100);
    EXPECT_EQ(app.mCompletions, 1);
    EXPECT_TRUE(app.mLoaded);
    EXPECT_FALSE(app.mLoadingThrottle);
    EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 1.0);
    app.WaitForLoadingThread();
}

namespace {

int gLoopWindowTag = 0;

// A screen that, as the game's kept frames do, draws over the frame it left
// just what changed (a square stepping along a row each update) and tells
// the widget manager where; whole when anything else drew on the image.
class SteppingSquare : public Kavo::Widget {
public:
    static constexpr uint32_t kBack = 0x204060, kSquare = 0xE0C020;
    void Update() override {
        mStep++;
        MarkDirty();
    }
    void Draw(Kavo::Graphics* g) override {
        const Kavo::Rect now((mStep * 5) % (mWidth - 8), 20, 8, 8);
        Kavo::WidgetManager* manager = mWidgetManager;
        g->SetColor(Kavo::Color(int(kBack >> 16), int(kBack >> 8 & 0xFF), int(kBack & 0xFF)));
        if (mDrawn && manager->mDrawnAlone == this) {
            g->FillRect(mLast);
            manager->mChangedAreas.push_back(mLast);
            manager->mChangedAreas.push_back(now);
            manager->mChangedAreasKnown = true;
        } else {
            g->FillRect(0, 0, mWidth, mHeight);
        }
        g->SetColor(Kavo::Color(int(kSquare >> 16), int(kSquare >> 8 & 0xFF), int(kSquare & 0xFF)));
        g->FillRect(now);
        mLast = now;
        mDrawn = true;
        mDraws++;
    }
    int mStep = 0, mDraws = 0;
    Kavo::Rect mLast;
    bool mDrawn = false;
};

}  // namespace

// While the loading thread runs, frames are drawn every update but presented
// at most every 50 ms. Each presentation must still bring the window the
// whole picture: the changes of the frames drawn in between as well as its
// own (the window holds just what presentations gave it).
TEST(MainLoop, FramesDrawnButNotPresentedStillReachTheWindow) {
    constexpr int kW = 64, kH = 48;
    ClockScope clock;
    TestApp app;
    app.mWaitForVSync = false;  // a window that is given just what changed
    plat::ResetDisplayConfig();
    plat::GetDisplayConfig().mDesktopFormat = plat::PixelFormat::X8R8G8B8();
    auto* display = new Kavo::DDInterface(&app);
    app.mDDInterface = display;
    display->mSettings.mWidth = kW;
    display->mSettings.mHeight = kH;
    ASSERT_EQ(display->InitDisplay(&gLoopWindowTag, true), Kavo::RESULT_OK);
    app.mWidgetManager->mImage = display->GetScreenImage();
    app.mWidget->SetVisible(false);
    SteppingSquare square;
    square.Resize(0, 0, kW, kH);
    app.mWidgetManager->AddWidget(&square);
    app.StartLoadingThread();

    // Pixels of the draw surface and of the front buffer that differ.
    auto differing = [&] {
        std::vector<uint32_t> front(size_t(kW) * kH);
        EXPECT_TRUE(display->mDD->CopyFront(front.data(), kW, 0, 0, kW, kH));
        plat::SurfaceDesc d;
        EXPECT_EQ(display->mDrawSurface->Lock(d, plat::LOCK_WAIT | plat::LOCK_READONLY), plat::DD_OK);
        int count = 0;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const uint32_t drawn =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(d.mPixels) + y * d.mPitch)[x];
                count += (drawn & 0xFFFFFF) != (front[size_t(y * kW + x)] & 0xFFFFFF);
            }
        display->mDrawSurface->Unlock();
        return count;
    };
    int presents = 0, worst = 0;
    for (int step = 0; step < 40000 && presents < 12; step++) {
        const int before = app.mDrawCount;
        bool updated = false;
        app.UpdateAppStep(&updated);
        clock.Clock().AdvanceMicros(50);
        if (app.mDrawCount == before) continue;
        presents++;
        worst = std::max(worst, differing());
    }
    EXPECT_EQ(presents, 12);
    EXPECT_GE(square.mDraws, 3 * presents);  // most frames drawn were not presented
    EXPECT_EQ(worst, 0) << "pixels the window never got";

    app.mReleaseLoading = true;
    app.WaitForLoadingThread();
    app.mWidgetManager->RemoveWidget(&square);
    app.mWidgetManager->mImage = nullptr;
    delete display;
    app.mDDInterface = nullptr;
    plat::ResetDisplayConfig();
}

TEST(MainLoop, MinimisedUpdatesLeaveTheWidgetsAlone) {
    ClockScope clock;
    TestApp app;
    app.mLoaded = true;
    app.mWidget->mAlwaysDirty = true;
    app.mMinimized = true;
    RunFor(app, clock, 500);
    EXPECT_GE(app.mUpdateCount, 45);  // game time goes on
    EXPECT_EQ(app.mWidget->mUpdates, 0);
    EXPECT_LE(app.mWidget->mDraws, 1);  // the first draw of the new widget only
}

TEST(MainLoop, ShutdownFromAnotherThreadTakesEffectAtTheNextStep) {
    ClockScope clock;
    TestApp app;
    std::thread([&app] { app.Shutdown(); }).join();
    EXPECT_TRUE(app.mShutdownRequested);
    EXPECT_FALSE(app.mShutdown);
    app.mUpdateAppState = 1;
    app.Process(true);
    EXPECT_TRUE(app.mShutdown);
    EXPECT_FALSE(app.mShutdownRequested);
    // Further steps leave at once.
    bool updated = true;
    EXPECT_FALSE(app.UpdateAppStep(&updated));
    EXPECT_FALSE(updated);
}

TEST(MainLoop, ShutdownTwiceRunsOnce) {
    struct CountingApp : TestApp {
        void ShutdownHook() override { mHooks++; }
        int mHooks = 0;
    } app;
    app.Shutdown();
    app.Shutdown();
    EXPECT_EQ(app.mHooks, 1);
}

TEST(MainLoop, DeferredDeletesWaitForTheirOwnStep) {
    struct Probe : Kavo::Widget {
        explicit Probe(int* deaths) : mDeaths(deaths) {}
        ~Probe() override { ++*mDeaths; }
        int* mDeaths;
    };
    TestApp app;
    int deaths = 0;
    app.mUpdateAppDepth = 1;  // the outer loop's step
    auto* outer = new Probe(&deaths);
    app.DeferDeleteWidget(outer);
    app.DeferDeleteWidget(outer);  // given up twice, deleted once
    app.mUpdateAppDepth = 2;       // a modal wait inside it
    auto* inner = new Probe(&deaths);
    app.DeferDeleteWidget(inner);
    app.ProcessDeferredDeletes();
    EXPECT_EQ(deaths, 1);  // only the inner one
    app.mUpdateAppDepth = 1;
    app.ProcessDeferredDeletes();
    EXPECT_EQ(deaths, 2);
    app.ProcessDeferredDeletes();
    EXPECT_EQ(deaths, 2);
}

TEST(MainLoop, ElapsedTimeIsWrapSafeAndCapped) {
    ClockScope clock(0xFFFFFF00u);
    TestApp app;
    app.mLastTime = 0;
    app.AccumulateElapsedTime();
    clock.Clock().Advance(0x180);  // across the wrap of the tick count
    app.AccumulateElapsedTime();
    EXPECT_DOUBLE_EQ(app.mUpdateFTimeAcc, 200.0);
    app.mUpdateFTimeAcc = 0;
    clock.Clock().Advance(30);
    app.AccumulateElapsedTime();
    EXPECT_DOUBLE_EQ(app.mUpdateFTimeAcc, 30.0);
}

TEST(MainLoop, VSyncPacedUpdatesKeepGameTime) {
    // A 60 Hz display: one update per refresh and two of every three
    // refreshes one more, 100 updates a second in all.
    const struct {
        bool windowed, dirty;
    } cases[] = {{false, true}, {false, false}, {true, false}};
    for (const auto& c : cases) {
        ClockScope clock;
        TestApp app;
        app.mLoaded = true;
        app.mVSyncUpdates = true;
        app.mRefreshRate = 60;
        app.mIsPhysWindowed = c.windowed;
        app.mWidget->mAlwaysDirty = c.dirty;
        RunFor(app, clock, 200);
        const int before = app.mUpdateCount;
        RunFor(app, clock, 1000);
        const int updates = app.mUpdateCount - before;
        EXPECT_GE(updates, 97) << c.windowed << c.dirty;
        EXPECT_LE(updates, 103) << c.windowed << c.dirty;
    }
}

TEST(MainLoop, VSyncDetectorCountsOnlyAtNormalSpeed) {
    // The detector turns vsync timing off when 100 updates come within 800 ms
    // three times in a row; at another speed it does not count.
    ClockScope clock;
    TestApp slow;
    slow.mLoaded = true;
    slow.mVSyncUpdates = true;
    slow.mRefreshRate = 60;
    slow.mIsPhysWindowed = false;
    slow.mUpdateMultiplier = 2.0;
    slow.mWidget->mAlwaysDirty = true;
    RunFor(slow, clock, 300);
    EXPECT_FALSE(slow.mVSyncBroken);
}

namespace {

// Set by the late loader below once it has used the managers; outside the
// application object, which is gone by the time the test reads it.
std::atomic<bool> gLateLoaderStarted{false};
std::atomic<bool> gLateLoaderDone{false};

// A loading thread still busy when the application goes: it waits for the
// shutting-down flag, lingers, then uses the widget and resource managers.
struct LateLoader : TestApp {
    void LoadingThreadProc() override {
        gLateLoaderStarted = true;
        while (!mShutdown.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const bool managersAlive = mWidgetManager->mImage == nullptr && mResourceManager->GetErrorText().empty();
        gLateLoaderDone = managersAlive;
    }
    void StartCursorThread() {
        mCursorThreadRunning = true;
        mCursorThread = std::thread([this] { CursorThreadProc(); });
    }
    bool CursorThreadJoinable() const { return mCursorThread.joinable(); }
};

}  // namespace

TEST(MainLoop, ThreadsEndBeforeTheManagersTheyUseAreDeleted) {
    // Shutdown waits for the cursor thread.
    {
        LateLoader app;
        app.StartCursorThread();
        app.Shutdown();
        EXPECT_FALSE(app.CursorThreadJoinable());
    }
    // The destructor waits for both threads before deleting the managers.
    gLateLoaderStarted = false;
    gLateLoaderDone = false;
    auto* app = new LateLoader();
    app->StartCursorThread();
    app->StartLoadingThread();
    // Running before the destruction starts, so the call reaches this proc.
    while (!gLateLoaderStarted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete app;
    EXPECT_TRUE(gLateLoaderDone.load());
}

namespace {

// A loading thread that ends the program, as a fatal resource error does.
struct ExitingLoader : TestApp {
    void LoadingThreadProc() override { DoExit(1); }
};

}  // namespace

TEST(MainLoopDeathTest, ExitFromTheLoadingThreadEndsWithItsCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ExitingLoader app;
            app.StartLoadingThread();
            for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        },
        ::testing::ExitedWithCode(1), "");
}

// While idle-paused no update runs: the loop must still sleep and read its
// messages, whether the pause began before or after loading completed.
TEST(MainLoop, IdlePauseSleepsAndStillHandlesMessages) {
    for (const bool loaded : {false, true}) {
        ClockScope clock;
        TestApp app;
        app.mLoaded = loaded;
        app.mWidget->mAlwaysDirty = true;
        RunFor(app, clock, 100);
        app.mIdlePaused = true;
        app.mLastScreenSaverCheck = clock.Now();  // no idle check in this second
        const int updates = app.mUpdateCount;
        const int sleeps = app.mSleepCount;
        int steps = 0;
        const uint32_t start = clock.Now();
        while (plat::TickDiff(clock.Now(), start) < 500 && ++steps < 100000) app.UpdateAppStep(nullptr);
        EXPECT_EQ(app.mUpdateCount, updates) << loaded;
        EXPECT_GE(app.mSleepCount - sleeps, 40) << loaded;  // about one sleep per 10 ms tick
        EXPECT_LT(steps, 1000) << loaded;                    // time passes by sleeping, not spinning
        plat::PostMessage(app.mHWnd, plat::WM_CLOSE, 0, 0);
        for (int i = 0; i < 10 && !app.mShutdown; ++i) app.UpdateAppStep(nullptr);
        EXPECT_TRUE(app.mShutdown) << loaded;
    }
}
