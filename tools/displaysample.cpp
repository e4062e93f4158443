// Opens the game's window and shows a frame drawn through the display:
// fills, lines, an anti-aliased line, a translucent image and the software
// cursor following the mouse.
//
//   displaysample [--fullscreen] [--3d] [--seconds N] [--16]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/DisplayDevice.h"
#include "platform/Window.h"

using namespace Kavo;

namespace {

// Set by the window procedure on close or destroy and by WM_QUIT in the message pump; it ends the
// frame loop.
bool gQuit = false;

plat::LRESULT SampleProc(plat::Window* w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) {
    // Close and destroy only set the quit flag and return 0, skipping the default handling; every
    // other message gets the default handling.
    if (m == plat::WM_CLOSE || m == plat::WM_DESTROY) {
        gQuit = true;
        return 0;
    }
    return plat::DefWindowProc(w, m, wp, lp);
}

// Draws back to front: colour bands, then white lines, the anti-aliased line, and a
// half-transparent black box over them. Two balls orbit in opposite directions, the second added
// to what lies under it. Normal draw mode is restored so the next frame's fills don't add too.
// Band colour example: y=0 gives (20,30,60) and y=736 gives (20,122,182).
void DrawFrame(Graphics& g, MemoryImage& theBall, int theFrame) {
    const int w = 1024, h = 768;
    for (int y = 0; y < h; y += 32) {
        g.SetColor(Color(20, 30 + y / 8, 60 + y / 6));
        g.FillRect(0, y, w, 32);
    }
    g.SetColor(Color(255, 255, 255));
    for (int x = 0; x < w; x += 64) g.DrawLine(x, 0, w - 1 - x, h - 1);
    g.SetColor(Color(255, 220, 80));
    g.DrawLineAA(100, 700, 900, 80);
    g.SetColor(Color(0, 0, 0, 128));
    g.FillRect(312, 284, 400, 200);
    // t advances 1/60 per frame, so one orbit takes about 377 frames. The 64-pixel ball's corner
    // circles (480,352), which puts its centre on the middle of the 1024x768 frame.
    const double t = theFrame / 60.0;
    g.DrawImage(&theBall, int(480 + 300 * std::cos(t)), int(352 + 200 * std::sin(t)));
    g.SetDrawMode(DRAWMODE_ADDITIVE);
    g.DrawImage(&theBall, int(480 + 300 * std::cos(-t)), int(352 + 200 * std::sin(-t)));
    g.SetDrawMode(DRAWMODE_NORMAL);
}

}  // namespace

int main(int argc, char** argv) {
    bool aFullScreen = false, a16 = false, a3D = false;
    // A huge default so the loop runs until the window closes.
    double aSeconds = 1e9;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--fullscreen")) aFullScreen = true;
        else if (!std::strcmp(argv[i], "--16")) a16 = true;
        else if (!std::strcmp(argv[i], "--3d")) a3D = true;
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) aSeconds = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--fullscreen] [--3d] [--seconds N] [--16]\n", argv[0]);
            return 2;
        }
    }
    if (!plat::InitVideo()) {
        std::fprintf(stderr, "no display to open a window on\n");
        return 1;
    }
    if (a16) plat::GetDisplayConfig().mDesktopFormat = plat::PixelFormat::R5G6B5();
    plat::WindowStyle aStyle;
    aStyle.visible = true;
    aStyle.fullscreen = aFullScreen;
    const int aPos = aFullScreen ? 0 : 64;
    plat::Window* aWindow =
        plat::CreateWindow("Quillory display sample", aPos, aPos, 1024, 768, aStyle, SampleProc);
    if (aWindow == nullptr) return 1;

    DDInterface aDisplay(nullptr);
    aDisplay.mSettings.mColorDepth = a16 ? 16 : 32;
    aDisplay.mIs3D = a3D;
    DisplayResult r = aDisplay.InitDisplay(aWindow, !aFullScreen);
    if (r != RESULT_OK) {
        std::fprintf(stderr, "%s %s\n", DDInterface::ResultCodeName(r).c_str(), aDisplay.mErrorString.c_str());
        return 1;
    }

    // A round translucent ball and a small cursor.
    MemoryImage aBall(nullptr), aCursor(nullptr);
    std::vector<uint32_t> aBits(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // d is the distance from the ball's centre as a fraction of its radius. Alpha is
            // 255*(1-d²), so the centre is nearly opaque, d=0.5 gives 191 and d>=1 is fully clear.
            double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            uint32_t a = d >= 1 ? 0 : uint32_t(255 * (1 - d * d));
            aBits[size_t(y) * 64 + x] = (a << 24) | 0x40A0FF;
        }
    aBall.SetBits(aBits.data(), 64, 64);
    std::vector<uint32_t> aCursorBits(16 * 16, 0xFFFFFFFF);
    // White opaque square with one black diagonal, so the cursor shows over both light and dark
    // areas.
    for (int i = 0; i < 16; i++) aCursorBits[size_t(i) * 16 + i] = 0xFF000000;
    aCursor.SetBits(aCursorBits.data(), 16, 16);
    aDisplay.SetCursorImage(&aCursor);

    Graphics g(aDisplay.GetScreenImage());
    std::vector<uint32_t> aFront;
    const auto aStart = std::chrono::steady_clock::now();
    for (int aFrame = 0; !gQuit; aFrame++) {
        plat::Msg m;
        while (plat::PeekMessage(m)) {
            if (m.message == plat::WM_QUIT) gQuit = true;
            plat::DispatchMessage(m);
        }
        int mx = 0, my = 0;
        if (plat::GetCursorClientPos(aWindow, mx, my)) {
            // The cursor is drawn in the display's pixels; the window may show
            // the display scaled and centred (full screen on a larger desktop).
            const int dw = aDisplay.mDisplayWidth, dh = aDisplay.mDisplayHeight;
            const plat::ScreenRect aShown = plat::GetPresentationRect(aWindow, dw, dh);
            if (dw > 0 && dh > 0 && aShown.width > 0 && aShown.height > 0) {
                // Maps window coordinates into display pixels. With a 1024-wide display shown at
                // x=128 and 2048 wide, mouse x 1152 becomes (1152-128)*1024/2048 = 512. The 64-bit
                // product keeps large windows from overflowing, and the size checks above rule out
                // division by zero.
                mx = int(int64_t(mx - aShown.x) * dw / aShown.width);
                my = int(int64_t(my - aShown.y) * dh / aShown.height);
            }
            aDisplay.mCursorX = mx;
            aDisplay.mCursorY = my;
        }
        DrawFrame(g, aBall, aFrame);
        // The warning fires only when 3D was asked for and the display has since cleared its 3D
        // flag.
        if (!aDisplay.PresentFrame() && a3D && !aDisplay.mIs3D)
            std::fprintf(stderr, "3D mode left after a failed draw\n");
        int fw = 0, fh = 0;
        aDisplay.mDD->FrontSize(fw, fh);
        // Windowed mode copies the fixed 1024x768 frame, and full screen copies whatever size the
        // front buffer reports.
        const int aW = aFullScreen ? fw : 1024, aH = aFullScreen ? fh : 768;
        aFront.resize(size_t(aW) * size_t(aH));
        // The row stride is aW*4 bytes because each pixel is one 32-bit word.
        if (aDisplay.mDD->CopyFront(aFront.data(), aW, 0, 0, aW, aH))
            plat::PresentPixels(aWindow, aFront.data(), aW, aH, aW * 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        // Elapsed time is checked after drawing, so at least one frame is always presented.
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - aStart).count() > aSeconds) break;
    }
    plat::DestroyWindow(aWindow);
    return 0;
}
