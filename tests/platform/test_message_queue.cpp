/*
 * Tests the window message queue and the desktop helpers around it. Every test window uses Record
 * as its window procedure, so each dispatched message lands in gSeen, and Drain pumps the queue
 * until it is empty. The tests then compare gSeen with what they expect. The fixture creates two
 * invisible windows and discards their creation traffic. Other tests cover posting order,
 * broadcasts from other threads, destruction, timers, default Alt+F4 handling, registered message
 * ids, and named-mutex notification between creators. The remaining tests cover message-box
 * defaults without a user, URL filtering and clipboard round trips.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/Desktop.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"

using namespace plat;

namespace {

// Every message that reaches Record, in dispatch order. Tests clear it before acting, because it
// is shared by all windows and all tests.
std::vector<Msg> gSeen;

LRESULT Record(Window* w, uint32_t m, WPARAM wp, LPARAM lp) {
    gSeen.push_back(Msg{w, m, wp, lp});
    return 0;
}

// Dispatches queued messages until PeekMessage reports none left, so anything posted before the
// call has been delivered by the time it returns.
void Drain() {
    Msg m;
    while (PeekMessage(m)) DispatchMessage(m);
}

class MessageQueueTest : public ::testing::Test {
protected:
    // Creating the windows may queue messages of their own. They are drained and then cleared, so
    // each test counts only the messages it causes.
    void SetUp() override {
        gSeen.clear();
        WindowStyle s;
        s.invisible = true;
        a_ = CreateWindow("a", 0, 0, 0, 0, s, Record);
        b_ = CreateWindow("b", 0, 0, 0, 0, s, Record);
        Drain();
        gSeen.clear();
    }
    void TearDown() override {
        DestroyWindow(a_);
        DestroyWindow(b_);
    }
    Window* a_ = nullptr;
    Window* b_ = nullptr;
};

}  // namespace

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderAtTheirWindow) {
    // Both posts share one queue: the message for a_ must come out before the later one for b_,
    // though they target different windows.
    PostMessage(a_, WM_USER + 1, 1, 2);
    PostMessage(b_, WM_USER + 2, 3, 4);
    Drain();
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].window, a_);
    EXPECT_EQ(gSeen[0].message, WM_USER + 1);
    EXPECT_EQ(gSeen[1].window, b_);
    EXPECT_EQ(gSeen[1].lparam, 4);
}

TEST_F(MessageQueueTest, BroadcastReachesEveryWindowAndPostsFromOtherThreads) {
    // The join finishes the broadcast before Drain runs, so both messages are already queued on
    // this thread's side when they are pumped.
    std::thread([] { PostToAllWindows(WM_USER + 9, 0, 0); }).join();
    Drain();
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_NE(gSeen[0].window, gSeen[1].window);
}

TEST_F(MessageQueueTest, DestroyedWindowGetsDestroyAndLosesItsQueue) {
    PostMessage(a_, WM_USER, 0, 0);
    Window* a = a_;
    // DestroyWindow delivers WM_DESTROY at once, before any Drain, and drops the WM_USER still
    // queued for it, which the second Drain shows by adding nothing.
    DestroyWindow(a_);
    // Cleared so TearDown does not destroy the window a second time.
    a_ = nullptr;
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_DESTROY);
    Drain();
    EXPECT_EQ(gSeen.size(), 1u);
    EXPECT_FALSE(IsWindow(a));
}

TEST_F(MessageQueueTest, TimerFiresOncePerPeriodWhenRead) {
    // A 5 ms period over a 30 ms sleep spans about six periods, yet the expected single WM_TIMER
    // shows that pending ticks fold into one message.
    SetTimer(a_, 100, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Drain();  // a long gap gives one timer message, not six
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_TIMER);
    EXPECT_EQ(gSeen[0].wparam, 100u);
    KillTimer(a_, 100);
    // After KillTimer, a further 10 ms, two periods, must add no WM_TIMER.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Drain();
    EXPECT_EQ(gSeen.size(), 1u);
}

TEST_F(MessageQueueTest, DefaultProcessingAndUserData) {
    int data = 0;
    SetUserData(a_, &data);
    EXPECT_EQ(GetUserData(a_), &data);
    EXPECT_EQ(GetUserData(nullptr), nullptr);
    // An lparam of 1 leaves bit 29, the Alt context bit of a system key message, clear, so default
    // handling must not close the window.
    EXPECT_EQ(DefWindowProc(a_, WM_SYSKEYDOWN, VK_F4, 1), 0);
    Drain();
    EXPECT_TRUE(gSeen.empty());  // F4 without Alt does not close
    // Alt+F4 closes through the default processing, even when the Alt key
    // was already released by the time the message is handled.
    EXPECT_EQ(DefWindowProc(a_, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29)), 0);
    Drain();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_CLOSE);
}

TEST(RegisteredMessages, StableIdsInTheRegisteredRange) {
    // The same name must map to the same id on every call, and different names to different ids,
    // inside 0xC000 to 0xFFFF.
    const uint32_t a = RegisterWindowMessage("NotifyQuillory");
    EXPECT_EQ(a, RegisterWindowMessage("NotifyQuillory"));
    EXPECT_NE(a, RegisterWindowMessage("NotifyOther"));
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
}

TEST(SingleInstance, SecondCreatorNotifiesTheOwner) {
    // XDG_RUNTIME_DIR is pointed at a fresh mkdtemp folder before any mutex exists, and it is
    // unset and the folder removed at the end.
    char tmpl[] = "/tmp/kavo_rt_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    setenv("XDG_RUNTIME_DIR", tmpl, 1);
    gSeen.clear();
    WindowStyle s;
    s.invisible = true;
    Window* w = CreateWindow("main", 0, 0, 0, 0, s, Record);

    bool existed = true;
    NamedMutex* first = CreateNamedMutex("QuilloryMutex", existed);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(existed);
    NamedMutex* second = CreateNamedMutex("QuilloryMutex", existed);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(existed);

    const uint32_t notify = RegisterWindowMessage("NotifyQuillory");
    NotifyMutexOwners(WM_CLOSE, 0, 0);  // only registered messages cross
    NotifyMutexOwners(notify, 0, 0);
    bool got = false;
    // Polls for up to 200 rounds of a 10 ms wait, about two seconds, stopping once the registered
    // message has reached w.
    for (int i = 0; i < 200 && !got; ++i) {
        WaitMessage(10);
        Drain();
        for (const Msg& m : gSeen) got |= m.message == notify && m.window == w;
    }
    EXPECT_TRUE(got);
    for (const Msg& m : gSeen) EXPECT_NE(m.message, WM_CLOSE);
    CloseNamedMutex(second);
    CloseNamedMutex(first);
    // Released: a new creator owns it.
    NamedMutex* again = CreateNamedMutex("QuilloryMutex", existed);
    EXPECT_FALSE(existed);
    CloseNamedMutex(again);
    DestroyWindow(w);
    unsetenv("XDG_RUNTIME_DIR");
    std::string cmd = std::string("rm -rf ") + tmpl;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(Desktop, MessageBoxDefaultsWithoutAUser) {
    const struct {
        unsigned type;
        int answer;
    } cases[] = {{MB_OK | MB_ICONERROR, IDOK}, {MB_OKCANCEL, IDOK}, {MB_YESNO | MB_ICONQUESTION, IDYES},
                 {MB_RETRYCANCEL, IDCANCEL}};
    // With no user to answer, each box type must yield a fixed button, e.g. MB_RETRYCANCEL gives
    // IDCANCEL, not a retry.
    for (const auto& c : cases) EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.answer);
}

TEST(Desktop, OnlyWebAndMailLinksOpen) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {{"http://example.org", true},   {"HTTPS://example.org/x?y", true}, {"mailto:a@b.c", true},
                 {"file:///etc/passwd", false},  {"javascript:x", false},         {"-help", false},
                 {"http://a\nb", false},          {"", false}};
    // Only http, https in any letter case, and mailto pass. Other schemes, a leading dash, an
    // embedded newline and the empty string are refused. The URL is streamed on failure to show
    // which case broke.
    for (const auto& c : cases) EXPECT_EQ(IsOpenableUrl(c.url), c.ok) << c.url;
    EXPECT_FALSE(OpenUrl("file:///etc/passwd"));
}

TEST(Desktop, ClipboardKeepsEightBitText) {
    // Works with and without a display: the text comes back byte for byte.
    const std::string text = "caf\xE9 \x80 5";
    // The text holds bytes above 0x7F, so a round trip that changed encoding would fail the
    // comparison.
    EXPECT_TRUE(SetClipboardText(text));
    EXPECT_EQ(GetClipboardText(), text);
}
