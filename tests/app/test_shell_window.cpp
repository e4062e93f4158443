#include <gtest/gtest.h>

#include <cstdlib>

#include "ShellTestApp.h"
#include "graphics/DDImage.h"
#include "platform/DisplayDevice.h"
#include "widgets/Dialog.h"

using namespace shelltest;

namespace {

// A dialog that counts its deletions.
struct CountedDialog : Kavo::Dialog {
    CountedDialog(int id, bool modal, int* deaths)
        : Kavo::Dialog(nullptr, nullptr, id, modal, "Header", "Some lines", "Footer", Kavo::Dialog::BUTTONS_YES_NO),
          mDeaths(deaths) {}
    ~CountedDialog() override { ++*mDeaths; }
    int GetPreferredHeight(int width) override { return width / 4; }
    int* mDeaths;
};

struct ModalHooks : TestApp {
    void ModalOpen() override { mModal += 'O'; }
    void ModalClose() override { mModal += 'C'; }
    void ButtonPress(int id) override { mPressed.push_back(id); }
    std::string mModal;
    std::vector<int> mPressed;
};

}  // namespace

TEST(Dialogs, LayoutOfANewDialog) {
    TestApp app;
    int deaths = 0;
    auto* d = new CountedDialog(7, false, &deaths);
    app.AddDialog(7, d);
    EXPECT_EQ(d->mX, 256);
    EXPECT_EQ(d->mY, 153);
    EXPECT_EQ(d->mWidth, 512);
    EXPECT_EQ(d->mHeight, 128);
    EXPECT_EQ(app.GetDialog(7), d);
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_TRUE(app.KillDialog(7));
    EXPECT_FALSE(app.KillDialog(7));
    EXPECT_EQ(deaths, 0);  // deleted after the step
    app.ProcessDeferredDeletes();
    EXPECT_EQ(deaths, 1);
}

TEST(Dialogs, ReplacementUnderAnIdAndTheSameDialogAgain) {
    ModalHooks app;
    int deaths = 0;
    auto* first = new CountedDialog(3, true, &deaths);
    app.AddDialog(3, first);
    app.AddDialog(3, first);  // the very same dialog: kept, not deleted
    app.ProcessDeferredDeletes();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(app.GetDialog(3), first);
    auto* second = new CountedDialog(3, true, &deaths);
    app.AddDialogObject(second);
    EXPECT_EQ(app.GetDialog(3), second);
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_EQ(app.mModal, "OCO");
    app.ProcessDeferredDeletes();
    EXPECT_EQ(deaths, 1);
    second->mResult = -1;
    EXPECT_TRUE(app.RemoveDialog(3, true, false));
    EXPECT_EQ(second->mResult, 0);  // -1 becomes 0
    EXPECT_FALSE(app.RemoveDialog(3, true, false));
    delete second;
}

TEST(Dialogs, YesNoButtonsBecomeApplicationButtons) {
    ModalHooks app;
    app.DialogButtonPress(5, 1000);
    app.DialogButtonPress(5, 1001);
    app.DialogButtonPress(5, 1002);
    EXPECT_EQ(app.mPressed, (std::vector<int>{2005, 3005}));
}

TEST(Dialogs, DoDialogMakesAndShows) {
    TestApp app;
    Kavo::Dialog* d = app.DoDialog(9, false, "H", "L", "F", Kavo::Dialog::BUTTONS_OK_CANCEL);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mId, 9);
    EXPECT_EQ(app.GetDialog(9), d);
    EXPECT_EQ(d->mDialogListener, static_cast<Kavo::DialogListener*>(&app));
}

TEST(WindowPlacement, CentredOrKeptInsideTheWorkArea) {
    const Kavo::Rect work(0, 30, 1920, 1050);
    const struct {
        int prefX, prefY, w, h;
        int x, y;
    } cases[] = {
        {-1, -1, 1024, 768, 448, 30 + int(0.382 * (1050 - 768))},
        {100, 200, 1024, 768, 100, 200},
        {0, 0, 1024, 768, 4, 34},                      // at least 4 from the edges
        {1500, 900, 1024, 768, 1920 - 1024 - 4, 1080 - 768 - 4},  // pulled back inside
    };
    for (const auto& c : cases) {
        int x = 0, y = 0;
        Kavo::KavoAppBase::PlaceWindow(c.prefX, c.prefY, work, c.w, c.h, x, y);
        EXPECT_EQ(x, c.x) << c.prefX;
        EXPECT_EQ(y, c.y) << c.prefY;
    }
}

namespace {

// Makes the real window and display (message-only window, in-memory display).
struct ModeApp : Kavo::KavoAppBase {
    ModeApp() {
        // SDL's offscreen driver: windows without a desktop, and message
        // boxes that go to stderr instead of waiting for a click.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        mWidth = 640;
        mHeight = 480;
        mColorDepth = 32;
        mPrimaryThreadId = std::this_thread::get_id();
    }
};

struct DisplayScope {
    DisplayScope() { plat::ResetDisplayConfig(); }
    ~DisplayScope() { plat::ResetDisplayConfig(); }
};

}  // namespace

TEST(ModeSwitch, WindowedAndFullScreenAtRunTime) {
    DisplayScope scope;
    ModeApp app;
    app.mIsWindowed = true;
    app.MakeWindow();
    EXPECT_TRUE(app.mIsPhysWindowed);
    ASSERT_NE(app.mDDInterface, nullptr);
    EXPECT_EQ(app.mWidgetManager->mImage, static_cast<Kavo::Image*>(app.mDDInterface->GetScreenImage()));
    app.SwitchWindowed(false);
    EXPECT_FALSE(app.mIsWindowed);
    EXPECT_FALSE(app.mIsPhysWindowed);
    app.SwitchWindowed(true);
    EXPECT_TRUE(app.mIsPhysWindowed);
    app.mForceFullscreen = true;
    app.SwitchWindowed(true);  // refused once full screen was forced
    EXPECT_FALSE(app.mIsPhysWindowed);
}

TEST(ModeSwitch, RefusedFullScreenFallsBackToAWindow) {
    const plat::DisplayCall calls[] = {plat::DisplayCall::SetCooperativeLevel, plat::DisplayCall::SetDisplayMode};
    for (plat::DisplayCall call : calls) {
        DisplayScope scope;
        ModeApp app;
        app.mIsWindowed = false;
        plat::InjectDisplayFailure(call, plat::DDERR_GENERIC);
        app.MakeWindow();
        EXPECT_TRUE(app.mFullScreenFallback) << static_cast<int>(call);
        EXPECT_TRUE(app.mIsWindowed);
        EXPECT_TRUE(app.mIsPhysWindowed);
        EXPECT_NE(app.mWidgetManager->mImage, nullptr);
    }
}

TEST(ModeSwitch, RefusedDesktopDepthForcesFullScreen) {
    DisplayScope scope;
    plat::GetDisplayConfig().mDesktopFormat = plat::PixelFormat::R8G8B8();
    ModeApp app;
    app.mIsWindowed = true;
    app.MakeWindow();
    EXPECT_TRUE(app.mForceFullscreen);
    EXPECT_FALSE(app.mIsWindowed);
    EXPECT_FALSE(app.mIsPhysWindowed);
}

TEST(ModeSwitchDeathTest, FatalDisplayFailuresEndWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DisplayScope scope;
            plat::GetDisplayConfig().mDesktopFormat = plat::PixelFormat::R8G8B8();
            ModeApp app;
            app.mIsWindowed = true;
            app.mFullScreenFallback = true;  // full screen failed already
            app.MakeWindow();
            std::exit(3);
        },
        ::testing::ExitedWithCode(1), "Please set your desktop color depth to 16 bit.");
    EXPECT_EXIT(
        {
            DisplayScope scope;
            plat::InjectDisplayFailure(plat::DisplayCall::Create, plat::DDERR_GENERIC, 0, -1);
            ModeApp app;
            app.mIsWindowed = true;
            app.MakeWindow();
            std::exit(3);
        },
        ::testing::ExitedWithCode(1), "Failed to initialize DirectDraw: ");
}

TEST(Cursors, NumbersOutsideTheTableChangeNothing) {
    TestApp app;
    Kavo::MemoryImage image(&app);
    app.SetCursorImage(13, &image);
    app.SetCursorImage(-1, &image);
    for (Kavo::Image* i : app.mCursorImages) EXPECT_EQ(i, nullptr);
    app.SetCursorImage(12, &image);
    EXPECT_EQ(app.mCursorImages[12], &image);
    app.mCursorImages[12] = nullptr;
}

// A system box over the full-screen display: presents copy instead of flipping
// while it is up, and the display follows the application's vertical-sync
// wishes without being re-initialised.
TEST(ModeSwitch, DisplayFollowsTheSystemBoxAndVSyncValues) {
    DisplayScope scope;
    ModeApp app;
    app.mIsWindowed = false;
    app.MakeWindow();
    ASSERT_NE(app.mDDInterface, nullptr);
    ASSERT_FALSE(app.mIsPhysWindowed);

    int flips = plat::DisplayCallCount(plat::DisplayCall::Flip);
    app.Redraw(nullptr);
    EXPECT_EQ(plat::DisplayCallCount(plat::DisplayCall::Flip), flips + 1);

    app.FlipToGDISurface();  // as before a message box
    EXPECT_TRUE(app.mSysBoxShown);
    EXPECT_TRUE(app.mDDInterface->mSettings.mSysBoxShown);
    flips = plat::DisplayCallCount(plat::DisplayCall::Flip);
    app.Redraw(nullptr);
    EXPECT_EQ(plat::DisplayCallCount(plat::DisplayCall::Flip), flips);

    app.ResetInputAndTiming();  // the box is gone
    EXPECT_FALSE(app.mDDInterface->mSettings.mSysBoxShown);
    app.Redraw(nullptr);
    EXPECT_EQ(plat::DisplayCallCount(plat::DisplayCall::Flip), flips + 1);

    for (bool wait : {true, false}) {
        app.mWaitForVSync = wait;
        app.mSoftVSyncWait = !wait;
        app.Redraw(nullptr);
        EXPECT_EQ(app.mDDInterface->mSettings.mWaitForVSync, wait);
        EXPECT_EQ(app.mDDInterface->mSettings.mTimedVSyncInWindow, !wait);
    }
}

// The cursor thread gets the pointer in the display's pixels: unchanged in a
// window, scaled back from a full-screen window that shows the display larger.
TEST(ModeSwitch, PointerForTheCursorThreadIsInDisplayPixels) {
    for (bool windowed : {true, false}) {
        DisplayScope scope;
        ModeApp app;
        app.mIsWindowed = windowed;
        app.MakeWindow();
        ASSERT_NE(app.mDDInterface, nullptr);
        const int dw = app.mDDInterface->mDisplayWidth, dh = app.mDDInterface->mDisplayHeight;
        const plat::ScreenRect shown = plat::GetPresentationRect(app.mHWnd, dw, dh);
        ASSERT_GT(shown.width, 0);
        // The window pixel at the middle of the shown picture.
        const int wx = shown.x + shown.width / 2, wy = shown.y + shown.height / 2;
        plat::DispatchMessage(plat::Msg{app.mHWnd, plat::WM_MOUSEMOVE, 0, static_cast<plat::LPARAM>((wy << 16) | wx)});
        EXPECT_NEAR(app.mPointerX.load(), dw / 2, 1) << windowed << " shown " << shown.width << "x" << shown.height;
        EXPECT_NEAR(app.mPointerY.load(), dh / 2, 1) << windowed;
        app.mDeferredMessages.clear();
    }
}

// Full screen in 3D mode on a desktop wider than the game: the display takes
// the desktop's size and shows the draw buffer stretched into a centred
// pillar box. The logical screen stays the draw buffer itself, so widgets are
// drawn from its corner (not shifted by half the width difference, which cut
// the frame), and the middle of the shown picture is the middle of the game.
TEST(ModeSwitch, WiderDesktopInThreeDKeepsTheDrawBufferAtTheOrigin) {
    DisplayScope scope;
    ModeApp app;
    app.mWidth = 480;  // 1:1, narrower than any desktop
    app.mHeight = 480;
    app.mIsWindowed = false;
    app.MakeWindow();
    ASSERT_NE(app.mDDInterface, nullptr);
    app.Set3DAcceleration(true, true);
    ASSERT_TRUE(app.mDDInterface->mIs3D);
    ASSERT_GT(app.mDDInterface->mDisplayWidth, 480);  // aspect-corrected
    EXPECT_EQ(app.mScreenBounds.mX, 0);
    EXPECT_EQ(app.mScreenBounds.mY, 0);
    EXPECT_EQ(app.mScreenBounds.mWidth, 480);
    EXPECT_EQ(app.mScreenBounds.mHeight, 480);
    EXPECT_EQ(app.mWidgetManager->mMouseDestRect.mX, 0);
    EXPECT_EQ(app.mWidgetManager->mMouseDestRect.mY, 0);
    const int dw = app.mDDInterface->mDisplayWidth, dh = app.mDDInterface->mDisplayHeight;
    const plat::ScreenRect shown = plat::GetPresentationRect(app.mHWnd, dw, dh);
    const Kavo::Rect& p = app.mDDInterface->mPresentationRect;
    int x = shown.x + (p.mX + p.mWidth / 2) * shown.width / dw;
    int y = shown.y + (p.mY + p.mHeight / 2) * shown.height / dh;
    app.mWidgetManager->RemapMouse(x, y);
    EXPECT_NEAR(x, 240, 2);
    EXPECT_NEAR(y, 240, 2);
}
