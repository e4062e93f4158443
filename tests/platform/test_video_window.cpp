#include <gtest/gtest.h>

#include <vector>

#include "platform/Desktop.h"
#include "platform/Window.h"

using namespace plat;

namespace {

LRESULT Ignore(Window*, uint32_t, WPARAM, LPARAM) { return 0; }

}  // namespace

// Runs on a real display (Xvfb in the test command) and is skipped without one.
TEST(VideoWindow, ShowsPresentsAndSwitchesModes) {
    if (!InitVideo()) GTEST_SKIP() << "no display";
    WindowStyle style;
    style.visible = true;
    Window* w = CreateWindow("Quillory \xE9", 10, 10, 64, 48, style, Ignore);
    ASSERT_NE(w, nullptr);
    int cw = 0, ch = 0;
    ASSERT_TRUE(GetClientSize(w, cw, ch));
    EXPECT_EQ(cw, 64);
    EXPECT_EQ(ch, 48);
    const ScreenRect r = GetPresentationRect(w, 64, 48);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 64);
    std::vector<uint32_t> pixels(64 * 48, 0x00FF8000);
    EXPECT_TRUE(PresentPixels(w, pixels.data(), 64, 48, 64 * 4));
    const ScreenRect area{8, 8, 100, 100};  // clipped to the image
    EXPECT_TRUE(PresentPixels(w, pixels.data(), 64, 48, 64 * 4, &area));
    EXPECT_NE(GetShowCommand(w), SW_HIDE);
    ShowWindow(w, SW_HIDE);
    EXPECT_EQ(GetShowCommand(w), SW_HIDE);

    Cursor* arrow = LoadSystemCursor(SystemCursor::Arrow);
    uint8_t andMask[128], xorMask[128];
    for (int i = 0; i < 128; ++i) {
        andMask[i] = 0xF0;
        xorMask[i] = 0x0F;
    }
    Cursor* mono = CreateMonoCursor(andMask, xorMask, 11, 4);
    EXPECT_NE(mono, nullptr);
    SetCursor(mono);
    SetCursor(nullptr);
    SetCursor(arrow);
    DestroyCursor(mono);
    DestroyCursor(arrow);

    const std::string text = "na\xEFve \x80";
    EXPECT_TRUE(SetClipboardText(text));
    EXPECT_EQ(GetClipboardText(), text);

    Msg m;
    while (PeekMessage(m)) DispatchMessage(m);
    DestroyWindow(w);
    // Video stays up: the desktop libraries keep process-wide state until exit.
}
