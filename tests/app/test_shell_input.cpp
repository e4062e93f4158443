#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "ShellTestApp.h"
#include "app/Common.h"
#include "platform/Desktop.h"

using namespace shelltest;
using namespace plat;

namespace {

std::vector<uint32_t> Queued(const TestApp& app) {
    std::vector<uint32_t> r;
    for (const auto& q : app.mDeferredMessages) r.push_back(q.mMessage);
    return r;
}

}  // namespace

TEST(InputQueue, CoalescingRules) {
    const struct {
        const char* name;
        std::vector<uint32_t> sent;
        std::vector<uint32_t> queued;
    } cases[] = {
        {"nothing after close", {WM_KEYDOWN, WM_CLOSE, WM_KEYDOWN, WM_TIMER}, {WM_KEYDOWN, WM_CLOSE}},
        {"one timer in a row", {WM_TIMER, WM_TIMER, WM_TIMER}, {WM_TIMER}},
        {"timers apart", {WM_TIMER, WM_KEYUP, WM_TIMER}, {WM_TIMER, WM_KEYUP, WM_TIMER}},
        {"display change once", {WM_SYSCOLORCHANGE, WM_KEYUP, WM_DISPLAYCHANGE, WM_SYSCOLORCHANGE},
         {WM_SYSCOLORCHANGE, WM_KEYUP}},
        {"mouse and wheel queued", {WM_MOUSEMOVE, WM_LBUTTONDBLCLK, WM_MOUSEWHEEL, WM_MBUTTONDBLCLK},
         {WM_MOUSEMOVE, WM_LBUTTONDBLCLK, WM_MOUSEWHEEL}},
        {"answered at once", {WM_PAINT, WM_ERASEBKGND, WM_SETCURSOR, WM_ENABLE}, {}},
    };
    for (const auto& c : cases) {
        TestApp app;
        for (uint32_t m : c.sent) app.Send(m, m == WM_ENABLE ? 1 : 0);
        EXPECT_EQ(Queued(app), c.queued) << c.name;
    }
}

TEST(InputQueue, NothingQueuedWhileASystemBoxIsShown) {
    TestApp app;
    app.mSysBoxShown = true;
    app.Send(WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
    EXPECT_TRUE(app.mDeferredMessages.empty());
}

TEST(InputQueue, OneRecordPerStepInArrivalOrder) {
    TestApp app;
    app.mWidgetManager->SetFocus(app.mWidget);
    app.Send(WM_KEYDOWN, 'A');
    app.Send(WM_CHAR, 'a');
    EXPECT_TRUE(app.ProcessDeferredInput(true));
    EXPECT_EQ(app.mWidget->mEvents, (std::vector<std::string>{"key 65"}));
    EXPECT_FALSE(app.ProcessDeferredInput(true));
    ASSERT_EQ(app.mWidget->mEvents.size(), 2u);
    EXPECT_EQ(app.mWidget->mEvents[1], "char 97");
}

TEST(InputQueue, MouseMessagesMoveThenPressWithClickCodes) {
    const struct {
        uint32_t message;
        const char* event;
    } cases[] = {{WM_LBUTTONDOWN, "down 1 10,20"}, {WM_LBUTTONDBLCLK, "down 2 10,20"}, {WM_MBUTTONDOWN, "down 3 10,20"},
                 {WM_RBUTTONDOWN, "down -1 10,20"}, {WM_RBUTTONDBLCLK, "down -2 10,20"}};
    for (const auto& c : cases) {
        TestApp app;
        app.Send(c.message, 0, MakeLParam(10, 20));
        app.DrainInput();
        ASSERT_EQ(app.mWidget->mEvents.size(), 2u) << c.event;
        EXPECT_EQ(app.mWidget->mEvents[0], "move 10,20");
        EXPECT_EQ(app.mWidget->mEvents[1], c.event);
    }
}

TEST(InputQueue, MousePositionsAreRemappedToTheLogicalScreen) {
    TestApp app;
    // A 1024 x 768 screen shown at twice its size, 100 pixels from the left.
    app.mWidgetManager->SetMouseRects(Kavo::Rect(0, 0, 1024, 768), Kavo::Rect(100, 0, 2048, 1536));
    app.Send(WM_MOUSEMOVE, 0, MakeLParam(300, 400));
    app.DrainInput();
    ASSERT_FALSE(app.mWidget->mEvents.empty());
    EXPECT_EQ(app.mWidget->mEvents[0], "move 100,200");
}

// The game's screen shown in part of the window (full screen on a desktop of
// another shape, or a window larger than the screen): a pointer off the
// picture is outside, as past a window's edge. Moving there is a mouse exit for
// the widgets at once, and a move back is an entry; a drag keeps the pointer
// with its widget until the button is let go.
TEST(InputQueue, LeavingThePictureIsAMouseExit) {
    const struct {
        const char* what;
        Kavo::Rect picture;   // in window pixels
        int inX, inY;         // on the picture
        int outX, outY;       // off it
    } cases[] = {
        {"the band below a 5:4 full screen", {0, 32, 1280, 960}, 640, 900, 640, 1010},
        {"the band above it", {0, 32, 1280, 960}, 640, 40, 640, 10},
        {"the band beside a 16:9 full screen", {240, 0, 1440, 1080}, 250, 500, 100, 500},
        {"past the edge of a larger window", {38, 16, 1024, 768}, 40, 20, 30, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp app;
        Kavo::WidgetManager& wm = *app.mWidgetManager;
        wm.SetMouseRects(Kavo::Rect(0, 0, 1024, 768), c.picture);
        auto expectInside = [&](bool inside) {
            EXPECT_EQ(app.mMouseIn, inside);
            EXPECT_EQ(wm.mMouseIn, inside);
            EXPECT_EQ(app.mWidget->mIsOver, inside);
            EXPECT_EQ(wm.mOverWidget, inside ? app.mWidget : nullptr);
        };
        app.Send(WM_MOUSEMOVE, 0, MakeLParam(c.inX, c.inY));
        app.DrainInput();
        expectInside(true);
        app.Send(WM_MOUSEMOVE, 0, MakeLParam(c.outX, c.outY));
        app.DrainInput();
        expectInside(false);
        app.Send(WM_MOUSEMOVE, 0, MakeLParam(c.outX, c.outY + 1));  // still off it: no entry
        app.DrainInput();
        EXPECT_FALSE(app.mMouseIn);
        EXPECT_EQ(wm.mOverWidget, nullptr);
        app.Send(WM_MOUSEMOVE, 0, MakeLParam(c.inX, c.inY));
        app.DrainInput();
        expectInside(true);

        // Pressed on the picture and dragged off it: the widget keeps the
        // pointer until the release there.
        app.Send(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(c.inX, c.inY));
        app.Send(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(c.outX, c.outY));
        app.DrainInput();
        EXPECT_TRUE(app.mMouseIn);
        EXPECT_EQ(wm.mLastDownWidget, app.mWidget);
        app.Send(WM_LBUTTONUP, 0, MakeLParam(c.outX, c.outY));
        app.DrainInput();
        EXPECT_EQ(app.mWidget->mEvents.back(), "up 1");
        expectInside(false);
    }
}

// The window timer finds the pointer off the picture as well (the test's
// window is never under the pointer): with no button held that is a mouse exit
// at once, as for a mouse message; a press made on the picture keeps the
// pointer with its widget through the timer's ticks until its release past the
// window's edge, which is the exit; a button let go out of sight (the focus
// went with it) lets the next tick end it.
TEST(InputQueue, TheWindowTimerLeavesThePictureByTheMouseMessagesRule) {
    const struct {
        const char* what;
        uint32_t down, up;
        bool focusLost;  // the release never arrives
    } cases[] = {
        {"the left button", WM_LBUTTONDOWN, WM_LBUTTONUP, false},
        {"the right button", WM_RBUTTONDOWN, WM_RBUTTONUP, false},
        {"the middle button", WM_MBUTTONDOWN, WM_MBUTTONUP, false},
        {"the left button, focus lost", WM_LBUTTONDOWN, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp app;
        app.mRunning = true;
        Kavo::WidgetManager& wm = *app.mWidgetManager;
        auto expectInside = [&](bool inside) {
            EXPECT_EQ(app.mMouseIn, inside);
            EXPECT_EQ(wm.mMouseIn, inside);
            EXPECT_EQ(app.mWidget->mIsOver, inside);
            EXPECT_EQ(wm.mOverWidget, inside ? app.mWidget : nullptr);
        };
        // No button held: the tick is the exit.
        app.Send(WM_MOUSEMOVE, 0, MakeLParam(40, 50));
        app.DrainInput();
        expectInside(true);
        app.Send(WM_TIMER, 100);
        app.DrainInput();
        expectInside(false);

        // Pressed on the picture: tick after tick the widget keeps the pointer.
        app.Send(WM_MOUSEMOVE, 0, MakeLParam(40, 50));
        app.Send(c.down, 0, MakeLParam(40, 50));
        for (int tick = 0; tick < 3; ++tick) {
            app.Send(WM_TIMER, 100);
            app.DrainInput();
            expectInside(true);
            EXPECT_EQ(wm.mLastDownWidget, app.mWidget);
        }
        if (c.focusLost) {
            app.Send(WM_ACTIVATEAPP, 0);
            app.DrainInput();
            EXPECT_EQ(wm.mDownButtons, 0);
            app.Send(WM_TIMER, 100);
            app.DrainInput();
        } else {
            // Released past the window's edge: the release, then the exit.
            app.Send(c.up, 0, MakeLParam(1100, 50));
            app.DrainInput();
            EXPECT_EQ(wm.mDownButtons, 0);
            EXPECT_EQ(app.mWidget->mEvents.back().substr(0, 3), "up ");
        }
        expectInside(false);
        app.Send(WM_TIMER, 100);
        app.DrainInput();
        expectInside(false);
    }
}

TEST(InputQueue, ButtonReleasesFollowHeldButtons) {
    TestApp app;
    app.Send(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(5, 5));
    app.Send(WM_LBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, MakeLParam(5, 5));
    app.Send(WM_LBUTTONUP, MK_RBUTTON, MakeLParam(5, 5));
    app.DrainInput();
    // The right button is still held: the widget keeps the capture.
    EXPECT_EQ(app.mWidgetManager->mDownButtons, 2);
    EXPECT_EQ(app.mWidgetManager->mLastDownWidget, app.mWidget);
    app.Send(WM_RBUTTONUP, 0, MakeLParam(5, 5));
    app.DrainInput();
    EXPECT_EQ(app.mWidgetManager->mDownButtons, 0);
    EXPECT_EQ(app.mWidget->mEvents.back(), "up -1");
}

TEST(InputQueue, WheelInNotches) {
    TestApp app;
    app.Send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-240)) << 16, 0);
    app.DrainInput();
    app.mWidgetManager->SetFocus(app.mWidget);
    app.Send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(360)) << 16, 0);
    app.DrainInput();
    EXPECT_EQ(app.mWidget->mEvents.back(), "wheel 3");
}

TEST(InputQueue, AltEnterSwitchesUnlessTheModeIsForced) {
    const struct {
        bool forcedFullscreen, fallback;
        bool switches;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        TestApp app;
        app.mIsWindowed = true;
        app.mForceFullscreen = c.forcedFullscreen;
        app.mFullScreenFallback = c.fallback;
        app.mWidgetManager->SetFocus(app.mWidget);
        app.Send(WM_SYSKEYDOWN, VK_MENU, 1 << 29);
        app.Send(WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
        app.DrainInput();
        EXPECT_EQ(app.mSwitches.size(), c.switches ? 1u : 0u);
        if (c.switches) {
            EXPECT_FALSE(app.mSwitches[0]);
            EXPECT_FALSE(app.mWidgetManager->mKeyDown[VK_MENU]);  // held keys forgotten
            EXPECT_EQ(app.mWidget->mEvents.back(), "key 18");     // the Enter went nowhere
        } else {
            EXPECT_EQ(app.mWidget->mEvents.back(), "key 13");  // the Enter reaches the widgets
        }
    }
}

TEST(InputQueue, SystemKeysAreKeptFromTheSystemExceptAltF4) {
    TestApp app;
    EXPECT_EQ(app.Send(WM_SYSKEYDOWN, 'X', 1 << 29), 0);
    EXPECT_EQ(app.Send(WM_SYSCHAR, 13), 0);
    EXPECT_EQ(app.Send(WM_SYSCHAR, 'R'), 0);
    EXPECT_TRUE(app.IsAltKeyUsed('r'));
    EXPECT_FALSE(app.IsAltKeyUsed('x'));
    app.Send(WM_SYSKEYDOWN, VK_F4, 1 << 29);  // default processing posts the close
    Msg m;
    bool closed = false;
    while (PeekMessage(m)) closed |= m.message == WM_CLOSE && m.window == app.mHWnd;
    EXPECT_TRUE(closed);
}

TEST(InputQueue, CloseShutsDown) {
    TestApp app;
    app.Send(WM_CLOSE);
    app.DrainInput();
    EXPECT_TRUE(app.mShutdown);
}

TEST(Focus, MinimiseAndDeactivationMuteAndUnmuteInPairs) {
    TestApp app;
    app.Mute(false);  // the user's own mute
    app.Send(WM_SIZE, SIZE_MINIMIZED);
    app.Send(WM_ACTIVATEAPP, 0);
    app.DrainInput();
    EXPECT_EQ(app.mMuteCount, 3);
    EXPECT_EQ(app.mAutoMuteCount, 2);
    EXPECT_EQ(app.mFocusTrace, "L");
    app.Send(WM_SIZE, SIZE_RESTORED);
    app.Send(WM_ACTIVATEAPP, 1);
    app.DrainInput();
    EXPECT_EQ(app.mMuteCount, 1);
    EXPECT_EQ(app.mAutoMuteCount, 0);
    EXPECT_EQ(app.mFocusTrace, "LG");
    EXPECT_TRUE(app.IsMuted());
}

TEST(Focus, LosingFocusReleasesHeldButtonsAndKeys) {
    TestApp app;
    app.Send(WM_KEYDOWN, 'Q');
    app.Send(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(3, 3));
    app.Send(WM_ACTIVATEAPP, 0);
    app.DrainInput();
    EXPECT_EQ(app.mWidgetManager->mDownButtons, 0);
    EXPECT_FALSE(app.mWidgetManager->mKeyDown[int('Q')]);
}

TEST(Focus, MaximisingSwitchesToFullScreen) {
    TestApp app;
    app.Send(WM_SIZE, SIZE_MAXIMIZED);
    app.DrainInput();
    ASSERT_EQ(app.mSwitches.size(), 1u);
    EXPECT_FALSE(app.mSwitches[0]);
}

TEST(ScreenSaver, SmallMovesAreSwallowedTheFourthEnds) {
    TestApp app;
    app.mIsScreenSaver = true;
    for (int i = 1; i <= 3; ++i) {
        LRESULT r = -1;
        EXPECT_TRUE(app.ScreenSaverFilter(WM_MOUSEMOVE, 0, MakeLParam(i, i), app.mHWnd, r));
        EXPECT_EQ(r, 0);
    }
    LRESULT r = -1;
    EXPECT_FALSE(app.ScreenSaverFilter(WM_MOUSEMOVE, 0, MakeLParam(9, 9), app.mHWnd, r));
    Msg m;
    bool closed = false;
    while (PeekMessage(m)) closed |= m.message == WM_CLOSE;
    EXPECT_TRUE(closed);
    // Closing: everything passes from now on.
    EXPECT_FALSE(app.ScreenSaverFilter(WM_MOUSEMOVE, 0, MakeLParam(1, 1), app.mHWnd, r));
}

TEST(ScreenSaver, MonitorWakeNoiseDoesNotEndButAKeyDoes) {
    ClockScope clock;
    TestApp app;
    app.mIsScreenSaver = true;
    app.mMonitorPowerTick = clock.Now();
    LRESULT r = -1;
    for (int i = 0; i < 6; ++i) app.ScreenSaverFilter(WM_MOUSEMOVE, 0, MakeLParam(i * 10, 0), app.mHWnd, r);
    EXPECT_FALSE(app.mScrSaverPassThrough);
    app.ScreenSaverFilter(WM_KEYDOWN, 'A', 0, app.mHWnd, r);
    EXPECT_TRUE(app.mScrSaverPassThrough);
    Msg m;
    while (PeekMessage(m)) {
    }
}

TEST(ScreenSaver, SystemCommandsSwallowedAndBoxesLogged) {
    TestApp app;
    app.mIsScreenSaver = true;
    LRESULT r = -1;
    EXPECT_TRUE(app.ScreenSaverFilter(WM_SYSCOMMAND, SC_SCREENSAVE, 0, app.mHWnd, r));
    EXPECT_TRUE(app.ScreenSaverFilter(WM_SYSCOMMAND, SC_CLOSE, 0, app.mHWnd, r));
    EXPECT_FALSE(app.ScreenSaverFilter(WM_SYSCOMMAND, SC_MONITORPOWER, 0, app.mHWnd, r));
    // Message boxes never appear in screen-saver mode: they answer OK (and
    // are logged in a folder of the test's own).
    const std::string saved = Kavo::GetAppDataFolder();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kavo_scrbox_" + std::to_string(std::random_device()()));
    Kavo::SetAppDataFolder(dir.string());
    EXPECT_EQ(app.MsgBox("text", "caption", MB_YESNO), IDOK);
    EXPECT_TRUE(std::filesystem::exists(dir / "ScrError.txt"));
    Kavo::SetAppDataFolder(saved);
    std::filesystem::remove_all(dir);
}

TEST(WebLinks, TheTimerWatchesTheBrowser) {
    const struct {
        bool active;
        int seconds;
        bool stillOpening, shutDown;
    } cases[] = {
        {false, 7, true, false},   // not yet 8 s
        {false, 9, false, true},   // the browser took the focus: success
        {true, 11, true, false},   // not yet 12 s
        {true, 13, false, false},  // the browser never came: failure
    };
    for (const auto& c : cases) {
        ClockScope clock;
        TestApp app;
        app.mRunning = true;
        app.mActive = c.active;
        app.mIsOpeningURL = true;
        app.mShutdownOnURLOpen = true;
        app.mOpeningURL = "https://example.org/";
        app.mOpeningURLTime = clock.Now();
        app.mLastTimerTime = clock.Now();
        for (int t = 0; t < c.seconds * 10; ++t) {
            clock.Clock().Advance(100);
            app.Send(WM_TIMER, 100);
            app.DrainInput();
        }
        EXPECT_EQ(app.mIsOpeningURL, c.stillOpening) << c.active << " " << c.seconds;
        EXPECT_EQ(app.mShutdown.load(), c.shutDown) << c.active << " " << c.seconds;
    }
}

TEST(WebLinks, OnlyWebAndMailLinksAreOpened) {
    TestApp app;
    EXPECT_FALSE(app.OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(app.mIsOpeningURL);
}

namespace {
int gSaverSeconds = 60;
bool gSaverActive = true, gSaverRunning = false;
void FakeSaver(int& seconds, bool& active, bool& running) {
    seconds = gSaverSeconds;
    active = gSaverActive;
    running = gSaverRunning;
}
}  // namespace

TEST(IdlePause, WindowedPlayPausesForTheSystemScreenSaver) {
    const struct {
        int seconds;
        uint32_t idleMs;
        bool paused;
    } cases[] = {{60, 58000, false}, {60, 58001, true}, {2, 1001, true}, {2, 900, false}, {1, 1001, true}};
    plat::SetScreenSaverQuery(FakeSaver);
    for (const auto& c : cases) {
        ClockScope clock;
        TestApp app;
        gSaverSeconds = c.seconds;
        gSaverActive = true;
        app.mLastUserInputTick = clock.Now();
        app.CheckScreenSaverIdle(clock.Now());
        EXPECT_FALSE(app.mIdlePaused);
        clock.Clock().Advance(c.idleMs);
        app.CheckScreenSaverIdle(clock.Now());
        EXPECT_EQ(app.mIdlePaused, c.paused) << c.seconds << " " << c.idleMs;
    }
    plat::SetScreenSaverQuery(nullptr);
}

TEST(IdlePause, InputResumesAndNothingRunsMeanwhile) {
    plat::SetScreenSaverQuery(FakeSaver);
    gSaverSeconds = 60;
    gSaverActive = true;
    ClockScope clock;
    TestApp app;
    app.mLastUserInputTick = clock.Now();
    app.CheckScreenSaverIdle(clock.Now());
    clock.Clock().Advance(59000);
    app.CheckScreenSaverIdle(clock.Now());
    ASSERT_TRUE(app.mIdlePaused);
    const int updates = app.mUpdateCount;
    EXPECT_FALSE(app.DoUpdateFrames());
    EXPECT_EQ(app.mUpdateCount, updates);
    gSaverRunning = true;  // the system's saver runs: stay paused even after input
    app.mLastUserInputTick = clock.Now();
    app.CheckScreenSaverIdle(clock.Now());
    EXPECT_TRUE(app.mIdlePaused);
    gSaverRunning = false;
    app.mWidget->mDirty = false;
    app.CheckScreenSaverIdle(clock.Now());
    EXPECT_FALSE(app.mIdlePaused);
    EXPECT_TRUE(app.mWidget->mDirty);  // everything is redrawn
    // Not in a full-screen game, and the pause goes when the saver is switched off.
    app.mIsPhysWindowed = false;
    clock.Clock().Advance(70000);
    app.CheckScreenSaverIdle(clock.Now());
    EXPECT_FALSE(app.mIdlePaused);
    plat::SetScreenSaverQuery(nullptr);
}
