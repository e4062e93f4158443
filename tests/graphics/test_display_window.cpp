// End to end: a frame drawn through Graphics into the screen image, presented
// into a real window, and read back from the X desktop as a player sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "platform/DisplayDevice.h"
#include "platform/ScreenCapture.h"
#include "platform/Window.h"

namespace {

using namespace Kavo;

// Window procedure that handles no message itself and passes every one to the default handler.
plat::LRESULT QuietProc(plat::Window* w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// Copies the front buffer into the window, as the application does after a frame.
void ShowFront(DDInterface& theDisplay, plat::Window* theWindow, int w, int h) {
    // One 32-bit pixel per entry. The size is widened to size_t before multiplying.
    std::vector<uint32_t> aFront(size_t(w) * size_t(h));
    ASSERT_TRUE(theDisplay.mDD->CopyFront(aFront.data(), w, 0, 0, w, h));
    // The stride is w * 4 because each row holds w tightly packed 32-bit pixels.
    ASSERT_TRUE(plat::PresentPixels(theWindow, aFront.data(), w, h, w * 4));
}

// Drains every pending message, then sleeps 5 ms, until theMs milliseconds have passed. Pump(25)
// therefore gives the window system about five chances to map and repaint the window.
void Pump(int theMs) {
    auto anEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(theMs);
    while (std::chrono::steady_clock::now() < anEnd) {
        plat::Msg m;
        while (plat::PeekMessage(m)) plat::DispatchMessage(m);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(DisplayWindow, ThePlayerSeesTheFrameDrawnThroughGraphics) {
    // Skips rather than fails when video cannot start, as on a machine with no X display.
    if (!plat::InitVideo()) GTEST_SKIP() << "no X display to open a window on";
    plat::ResetDisplayConfig();
    constexpr int W = 96, H = 64;
    plat::WindowStyle aStyle;
    aStyle.visible = true;
    // With no caption, the W x H area captured at the window's position is expected to hold only
    // the drawn frame.
    aStyle.caption = false;
    plat::Window* aWindow = plat::CreateWindow("display test", 40, 30, W, H, aStyle, QuietProc);
    ASSERT_NE(aWindow, nullptr);

    DDInterface aDisplay(nullptr);
    aDisplay.mSettings.mWidth = W;
    aDisplay.mSettings.mHeight = H;
    ASSERT_EQ(aDisplay.InitDisplay(aWindow, true), RESULT_OK);

    // Draws the left half (x 0..47) red and the right half (x 48..95) blue, then an 8 x 8 green
    // square covering x 10..17, y 20..27.
    Graphics g(aDisplay.GetScreenImage());
    g.SetColor(Color(255, 0, 0));
    g.FillRect(0, 0, W / 2, H);
    g.SetColor(Color(0, 0, 255));
    g.FillRect(W / 2, 0, W / 2, H);
    g.SetColor(Color(0, 255, 0));
    g.FillRect(10, 20, 8, 8);

    std::vector<uint32_t> aShot;
    bool aSeen = false;
    // Presents, copies and pumps up to 40 times, because a freshly created window may not be
    // mapped or painted yet. It stops as soon as pixel (2,2), in the red half, reads 0xFE0000,
    // which means the window shows the frame.
    for (int aTry = 0; aTry < 40 && !aSeen; aTry++) {
        ASSERT_TRUE(aDisplay.PresentFrame());
        ShowFront(aDisplay, aWindow, W, H);
        Pump(25);
        int x = 0, y = 0;
        // The position is read again on every try, since the window manager may place the window
        // after it is mapped.
        ASSERT_TRUE(plat::GetWindowPosition(aWindow, x, y));
        if (plat::CaptureDesktopArea(x, y, W, H, aShot))
            aSeen = aShot[size_t(2) * W + 2] == 0xFE0000u;
    }
    ASSERT_TRUE(aSeen) << "the window never showed the frame";
    // Opaque fills keep 254 in an 8-bit channel.
    EXPECT_EQ(aShot[size_t(5) * W + 5], 0xFE0000u);
    // x = W - 5 = 91, which lies in the blue half.
    EXPECT_EQ(aShot[size_t(5) * W + W - 5], 0x0000FEu);
    // (14,24) lies inside the green square; (19,24) is just right of it, back in the red half.
    EXPECT_EQ(aShot[size_t(24) * W + 14], 0x00FE00u);
    EXPECT_EQ(aShot[size_t(24) * W + 19], 0xFE0000u);
    plat::DestroyWindow(aWindow);
}

}  // namespace
