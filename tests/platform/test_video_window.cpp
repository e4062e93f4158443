#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Desktop.h"
#include "platform/ScreenCapture.h"
#include "platform/Window.h"

using namespace plat;

namespace {

LRESULT Ignore(Window*, uint32_t, WPARAM, LPARAM) { return 0; }

// A shown window without a caption, its client area at (x, y).
Window* BareWindow(const char* title, int x, int y, int w, int h) {
    WindowStyle style;
    style.visible = true;
    style.caption = false;
    return CreateWindow(title, x, y, w, h, style, Ignore);
}

// Presents `pixels` (w x h; `area` limits it, as in PresentPixels) until the
// screen shows `wanted` where the window's client area is at (x, y), or gives up.
bool PresentUntilShown(Window* window, const std::vector<uint32_t>& pixels, int x, int y, int w, int h,
                       const std::vector<uint32_t>& wanted, const ScreenRect* area = nullptr, int areaCount = 1) {
    std::vector<uint32_t> shot;
    for (int attempt = 0; attempt < 40; attempt++) {
        Msg m;
        while (PeekMessage(m)) DispatchMessage(m);
        if (!PresentPixels(window, pixels.data(), w, h, w * 4, area, areaCount)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!CaptureDesktopArea(x, y, w, h, shot)) return false;
        bool same = true;
        for (size_t i = 0; i < shot.size() && same; i++) same = (shot[i] & 0xFFFFFF) == (wanted[i] & 0xFFFFFF);
        if (same) return true;
    }
    return false;
}

// The lock the X input drivers hold while they run: a test that sends real
// input, or covers the whole display with a window, takes it too, so no
// driver's clicks land on its window nor its keys in a driver's game.
class XInputLock {
public:
    XInputLock() {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kavo-xinput.lock";
        mFd = open(path.c_str(), O_CREAT | O_RDWR, 0666);
        if (mFd >= 0) flock(mFd, LOCK_EX);
    }
    ~XInputLock() {
        if (mFd >= 0) close(mFd);
    }
    XInputLock(const XInputLock&) = delete;
    XInputLock& operator=(const XInputLock&) = delete;

private:
    int mFd = -1;
};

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

namespace {
std::vector<Msg> gClicks;
LRESULT RecordClicks(Window* w, uint32_t message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) gClicks.push_back(Msg{w, message, wparam, lparam});
    return 0;
}
}  // namespace

// Real presses from xdotool: a second press 25 pixels away is a single click
// (the Windows box is 4 x 4), one pixel away a double click.
TEST(VideoWindow, DoubleClickNeedsTheSecondPressNearTheFirst) {
    if (!InitVideo() || std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no display or no xdotool";
    const std::string title = "Quillory clicks " + std::to_string(getpid());
    WindowStyle style;
    style.visible = true;
    Window* w = CreateWindow(title, 300, 300, 200, 100, style, RecordClicks);
    ASSERT_NE(w, nullptr);
    auto pump = [](int ms) {
        for (int i = 0; i < ms / 10; ++i) {
            Msg m;
            while (PeekMessage(m)) DispatchMessage(m);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    pump(200);
    const struct {
        int dx;
        uint32_t second;
    } cases[] = {{25, WM_LBUTTONDOWN}, {1, WM_LBUTTONDBLCLK}};
    for (const auto& c : cases) {
        bool seen = false;
        for (int attempt = 0; attempt < 3 && !seen; ++attempt) {  // another test's window may be in the way
            gClicks.clear();
            const std::string cmd = "w=$(timeout 10 xdotool search --sync --name '^" + title +
                                    "$' | head -1) && xdotool windowfocus --sync $w > /dev/null 2>&1; "
                                    "xdotool mousemove --window $w 50 50 click 1 mousemove --window $w " +
                                    std::to_string(50 + c.dx) + " 50 click 1 > /dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) continue;
            pump(300);
            seen = gClicks.size() == 2 && gClicks[0].message == WM_LBUTTONDOWN;
            if (seen) EXPECT_EQ(gClicks[1].message, c.second) << c.dx;
            pump(600);  // past the double-click time before the next pair
        }
        EXPECT_TRUE(seen) << c.dx;
    }
    DestroyWindow(w);
}

namespace {
std::vector<Msg> gKeys;
LRESULT RecordKeys(Window* w, uint32_t message, WPARAM wparam, LPARAM lparam) {
    if ((message >= WM_KEYDOWN && message <= WM_SYSCHAR) || message == WM_CHAR)
        gKeys.push_back(Msg{w, message, wparam, lparam});
    return 0;
}
}  // namespace

// A mode switch remakes the main window while keys are held (Alt+Enter):
// destroying the old window releases them in events that name it, and the
// real releases, made while no window of ours is there, reach nobody. Those
// key-ups go to the new window, and a letter typed there is a plain key with
// its character again, not an Alt chord. Real keys from xdotool, under the
// lock the X drivers share.
TEST(VideoWindow, KeysHeldAcrossARemadeWindowAreReleasedInTheNewOne) {
    if (!InitVideo() || std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no display or no xdotool";
    const XInputLock lock;
    // However the test ends, no key stays held on the shared display for the
    // programs that come after it.
    struct LetGo {
        ~LetGo() { std::system("xdotool keyup q keyup alt keyup a > /dev/null 2>&1"); }
    } letGo;
    auto pump = [](int ms) {
        for (int i = 0; i < ms / 10; ++i) {
            Msg m;
            while (PeekMessage(m)) DispatchMessage(m);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    auto focus = [](const std::string& title) {
        const std::string cmd = "w=$(timeout 10 xdotool search --sync --name '^" + title +
                                "$' | head -1) && xdotool windowfocus --sync $w > /dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    };
    auto seen = [](Window* w, uint32_t message, WPARAM key) {
        return std::any_of(gKeys.begin(), gKeys.end(),
                           [&](const Msg& m) { return m.window == w && m.message == message && m.wparam == key; });
    };
    const std::string first = "Quillory keys " + std::to_string(getpid());
    const std::string second = first + " again";
    WindowStyle style;
    style.visible = true;
    Window* old = CreateWindow(first, 300, 300, 200, 100, style, RecordKeys);
    ASSERT_NE(old, nullptr);
    pump(200);
    // Another test's window may take the focus meanwhile: the keys are let go
    // and pressed again, at most three times.
    bool held = false;
    for (int attempt = 0; attempt < 3 && !held; ++attempt) {
        ASSERT_TRUE(focus(first));
        pump(100);
        gKeys.clear();
        ASSERT_EQ(std::system("xdotool keydown alt keydown q"), 0);
        for (int i = 0; i < 100 && !seen(old, WM_SYSKEYDOWN, 'Q'); ++i) pump(20);
        held = seen(old, WM_SYSKEYDOWN, VK_MENU) && seen(old, WM_SYSKEYDOWN, 'Q');
        if (!held) {
            std::system("xdotool keyup q keyup alt");
            pump(200);
        }
    }
    ASSERT_TRUE(held);

    gKeys.clear();
    DestroyWindow(old);
    EXPECT_EQ(std::system("xdotool keyup q keyup alt"), 0);
    Window* made = CreateWindow(second, 300, 300, 200, 100, style, RecordKeys);
    ASSERT_NE(made, nullptr);
    pump(200);
    focus(second);
    pump(100);
    EXPECT_TRUE(seen(made, WM_KEYUP, 'Q') || seen(made, WM_SYSKEYUP, 'Q'));
    EXPECT_TRUE(seen(made, WM_SYSKEYUP, VK_MENU));

    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
        if (attempt > 0) {
            focus(second);
            pump(100);
        }
        gKeys.clear();
        std::system("xdotool key a");
        for (int i = 0; i < 100 && !seen(made, WM_KEYUP, 'A') && !seen(made, WM_SYSKEYUP, 'A'); ++i) pump(20);
        typed = seen(made, WM_KEYUP, 'A') || seen(made, WM_SYSKEYUP, 'A');
    }
    EXPECT_TRUE(seen(made, WM_KEYDOWN, 'A'));
    EXPECT_TRUE(seen(made, WM_CHAR, 'a'));
    EXPECT_FALSE(seen(made, WM_SYSKEYDOWN, 'A'));
    DestroyWindow(made);
}

TEST(PresentationLayout, FromTheRealDrawable) {
    struct Case {
        const char* mName;
        int mClientW, mClientH, mDrawableW, mDrawableH;
        bool mFullscreen;
        ScreenRect mExpect;
    } cases[] = {
        {"window of the image's size", 1024, 768, 1024, 768, false, {0, 0, 1024, 768}},
        {"larger window centres 1:1", 1100, 800, 1100, 800, false, {38, 16, 1024, 768}},
        {"full screen, same aspect, scaled", 1280, 960, 1280, 960, true, {0, 0, 1280, 960}},
        {"full screen, wider desktop, pillarboxed", 1280, 768, 1280, 768, true, {128, 0, 1024, 768}},
        {"full screen, taller desktop, letterboxed", 1280, 1024, 1280, 1024, true, {0, 32, 1280, 960}},
        // A full-screen request without a window manager: SDL reports the desktop
        // size while the window keeps the image's size; the whole frame is shown.
        {"full screen the window did not take", 1280, 1024, 1024, 768, true, {0, 0, 1024, 768}},
        {"drawable larger than reported", 1024, 768, 1280, 1024, true, {128, 128, 1024, 768}},
        {"drawable smaller than the image", 1280, 1024, 800, 600, true, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        const ScreenRect r = LayoutPresentation(c.mClientW, c.mClientH, c.mDrawableW,
                                                c.mDrawableH, c.mFullscreen, 1024, 768);
        EXPECT_EQ(r.x, c.mExpect.x) << c.mName;
        EXPECT_EQ(r.y, c.mExpect.y) << c.mName;
        EXPECT_EQ(r.width, c.mExpect.width) << c.mName;
        EXPECT_EQ(r.height, c.mExpect.height) << c.mName;
    }
}

// Xvfb runs without a window manager: a full-screen request may leave the
// window at its own size while SDL reports the desktop's. Either way both
// corners of the frame reach the screen.
TEST(VideoWindow, FullScreenShowsTheWholeFrame) {
    if (!InitVideo()) GTEST_SKIP() << "no display";
    const XInputLock lock;
    WindowStyle style;
    style.visible = true;
    Window* w = CreateWindow("Quillory full screen", 0, 0, 64, 48, style, Ignore);
    ASSERT_NE(w, nullptr);
    SetWindowFullscreen(w, true);
    std::vector<uint32_t> pixels(64 * 48, 0x00000000);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            pixels[size_t(y * 64 + x)] = 0x00FF0000;
            pixels[size_t((47 - y) * 64 + 63 - x)] = 0x000000FF;
        }
    int red = 0, blue = 0;
    for (int attempt = 0; attempt < 20 && (red == 0 || blue == 0); attempt++) {
        Msg m;
        while (PeekMessage(m)) DispatchMessage(m);
        ASSERT_TRUE(PresentPixels(w, pixels.data(), 64, 48, 64 * 4));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int dw = 0, dh = 0, bits = 0, hz = 0;
        if (!GetDesktopMode(dw, dh, bits, hz)) break;
        std::vector<uint32_t> shot;
        if (!CaptureDesktopArea(0, 0, dw, dh, shot)) break;
        red = blue = 0;
        for (uint32_t p : shot) {
            red += (p & 0xFFFFFF) == 0xFF0000;
            blue += (p & 0xFFFFFF) == 0x0000FF;
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    DestroyWindow(w);
}

// The window's real size is asked of the X server once and then followed
// by its resize events. A full-screen window resized from outside (as a
// window manager might, while SDL goes on reporting the desktop's size) is
// laid out for its new size as soon as the events are read, not when the
// size asked last grows old.
TEST(VideoWindow, ThePresentationFollowsASizeChangedFromOutside) {
    if (!InitVideo() || std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no display or no xdotool";
    const XInputLock lock;
    const std::string title = "Quillory resized " + std::to_string(getpid());
    WindowStyle style;
    style.visible = true;
    Window* w = CreateWindow(title, 0, 0, 64, 48, style, Ignore);
    ASSERT_NE(w, nullptr);
    SetWindowFullscreen(w, true);
    std::vector<uint32_t> pixels(64 * 48, 0x00336699);
    // Presents and reads the layout until `done` holds or 400 ms (less than
    // the age after which a size is asked again) have passed.
    auto presentUntil = [&](auto done) {
        ScreenRect r{};
        for (int i = 0; i < 20; i++) {
            Msg m;
            while (PeekMessage(m)) DispatchMessage(m);
            EXPECT_TRUE(PresentPixels(w, pixels.data(), 64, 48, 64 * 4));
            r = GetPresentationRect(w, 64, 48);
            if (done(r)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return r;
    };
    // Full screen on the whole desktop: the frame scaled up.
    const ScreenRect before = presentUntil([](const ScreenRect& r) { return r.width > 64; });
    ASSERT_GT(before.width, 64);
    const std::string cmd = "w=$(timeout 10 xdotool search --sync --name '^" + title +
                            "$' | head -1) && xdotool windowsize $w 200 100 > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Laid out for 200 x 100, whatever size SDL reports meanwhile.
    auto forNewSize = [&] {
        int cw = 0, ch = 0;
        GetClientSize(w, cw, ch);
        return LayoutPresentation(cw, ch, 200, 100, true, 64, 48);
    };
    auto same = [](const ScreenRect& a, const ScreenRect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    const ScreenRect after = presentUntil([&](const ScreenRect& r) { return same(r, forNewSize()); });
    const ScreenRect wanted = forNewSize();
    EXPECT_TRUE(same(after, wanted)) << after.x << "," << after.y << " " << after.width << "x" << after.height
                                     << " against " << wanted.x << "," << wanted.y << " " << wanted.width << "x"
                                     << wanted.height;
    DestroyWindow(w);
}

// Only what changed is sent to the window after the first frame; a window
// shown again gets the whole frame back.
TEST(VideoWindow, ChangedPartsReachTheScreenAndAShownWindowIsWhole) {
    if (!InitVideo()) GTEST_SKIP() << "no display";
    constexpr int W = 64, H = 48, X = 100, Y = 80;
    Window* w = BareWindow("Quillory changes", X, Y, W, H);
    ASSERT_NE(w, nullptr);
    std::vector<uint32_t> pixels(size_t(W) * H, 0x0000C000);
    // What the screen shows where the window is, once it shows `pixels`.
    auto shows = [&] { return PresentUntilShown(w, pixels, X, Y, W, H, pixels); };
    EXPECT_TRUE(shows());
    for (int y = 10; y < 14; y++)
        for (int x = 30; x < 34; x++) pixels[size_t(y * W + x)] = 0x00FF00FF;
    EXPECT_TRUE(shows());
    ShowWindow(w, SW_HIDE);
    ShowWindow(w, SW_SHOW);
    EXPECT_TRUE(shows());
    DestroyWindow(w);
}

// A caller that names no changed area says nothing changed: the window keeps
// what it shows, until it needs the whole frame again (shown anew).
TEST(VideoWindow, NoChangedAreaSendsNothingButAShownWindowIsWhole) {
    if (!InitVideo()) GTEST_SKIP() << "no display";
    constexpr int W = 64, H = 48, X = 180, Y = 80;
    Window* w = BareWindow("Quillory nothing changed", X, Y, W, H);
    ASSERT_NE(w, nullptr);
    const ScreenRect none{};
    std::vector<uint32_t> pixels(size_t(W) * H, 0x0000C000);
    // Presents `pixels` (`area` limits it) until the screen shows `colour`
    // all over the window, or gives up.
    auto showsAllOver = [&](uint32_t colour, const ScreenRect* area, int areaCount) {
        return PresentUntilShown(w, pixels, X, Y, W, H, std::vector<uint32_t>(pixels.size(), colour), area, areaCount);
    };
    ASSERT_TRUE(showsAllOver(0x00C000, nullptr, 1));
    std::fill(pixels.begin(), pixels.end(), 0x00FF00FF);
    // Told that nothing changed, the window still shows the first frame.
    ASSERT_TRUE(PresentPixels(w, pixels.data(), W, H, W * 4, &none, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<uint32_t> shot;
    ASSERT_TRUE(CaptureDesktopArea(X, Y, W, H, shot));
    EXPECT_EQ(std::count_if(shot.begin(), shot.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0x00C000; }), 0);
    ShowWindow(w, SW_HIDE);
    ShowWindow(w, SW_SHOW);
    EXPECT_TRUE(showsAllOver(0xFF00FF, &none, 0));
    DestroyWindow(w);
}
