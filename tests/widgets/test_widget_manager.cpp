/*
 * Exercises the widget manager's pointer routing, capture, focus, key table, modal stack, mouse
 * remapping, drawing and update passes. ManagerTest places a full-screen backdrop that takes no
 * pointer events at the root, with two 50 x 50 children: a at (100,100) and b at (300,100). A
 * press at (110,110) therefore lands on a at local (10,10). Each LogWidget appends "name:event" to
 * a shared log, which the tests compare in order. The drawing tests give a manager a MemoryImage
 * to draw into and use widgets that record draws, queue overlays or report changed areas.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <utility>

#include "WidgetTestSupport.h"

using namespace widget_test;

namespace {

class ManagerTest : public ::testing::Test {
protected:
    FakeHost host;
    std::vector<std::string> log;
    WidgetManager m{nullptr};
    LogWidget screen{"screen", &log};
    LogWidget a{"a", &log};
    LogWidget b{"b", &log};

    void SetUp() override {
        SetUpManager(m);
        screen.Resize(0, 0, 800, 600);
        screen.mMouseVisible = false;  // a backdrop that takes no clicks
        a.Resize(100, 100, 50, 50);
        b.Resize(300, 100, 50, 50);
        m.AddWidget(&screen);
        screen.AddWidget(&a);
        screen.AddWidget(&b);
        log.clear();
    }
    void TearDown() override {
        screen.RemoveAllWidgets();
        m.RemoveAllWidgets();
    }
};

// Entering a sends enter, then move in local coordinates. Crossing to b sends a:leave before
// b:enter. MouseExit leaves whatever is hovered and clears mOverWidget.
TEST_F(ManagerTest, HoverEntersMovesAndLeaves) {
    m.MouseMove(110, 120);
    m.MouseMove(111, 120);
    m.MouseMove(111, 120);  // no change: no move event
    m.MouseMove(310, 120);
    m.MouseExit(0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:move 10,20", "a:move 11,20",
                                             "a:leave", "b:enter", "b:move 10,20", "b:leave"}));
    EXPECT_EQ(m.mOverWidget, nullptr);
    EXPECT_FALSE(b.mIsOver);
}

// Code 1 presses button 0 and code -1 presses button 1 (see ClickCodeSplit). The widget pressed
// first receives every press, drag and release until no button is held. The drag position 210 is
// 310 - 100, measured from a's origin.
TEST_F(ManagerTest, CaptureHoldsUntilEveryButtonIsReleased) {
    m.MouseMove(110, 110);
    m.MouseDown(110, 110, 1);
    m.MouseMove(310, 110);    // a drag of the captured widget
    m.MouseDown(310, 110, -1);  // goes to a, not to b
    m.MouseUp(310, 110, 1);
    EXPECT_EQ(m.mLastDownWidget, &a);
    // Only this last release, with no button left held, ends the capture.
    m.MouseUp(310, 110, -1);
    EXPECT_EQ(m.mLastDownWidget, nullptr);
    EXPECT_EQ(m.mDownButtons, 0);
    // The drag leaves a once the pointer is off it; the second press runs the
    // hover handling (b is entered) but goes to the captured a, with the
    // position relative to the widget under the pointer.
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:move 10,10", "a:down 10,10 1",
                                             "a:drag 210,10", "a:leave", "b:enter", "b:move 10,10",
                                             "a:down 10,10 -1", "a:up 210,10 1",
                                             "a:up 210,10 -1"}));
}

// During a capture, leaving a's rectangle clears its hover flag. Coming back over it restores both
// the flag and mOverWidget while the button is still down.
TEST_F(ManagerTest, DragReentersTheCapturedWidget) {
    m.MouseMove(110, 110);
    m.MouseDown(110, 110, 1);
    m.MouseMove(200, 110);
    EXPECT_FALSE(a.mIsOver);
    m.MouseMove(120, 110);
    EXPECT_TRUE(a.mIsOver);
    EXPECT_EQ(m.mOverWidget, &a);
    m.MouseUp(120, 110, 1);
}

// Releases with no matching press reach no widget and leave the button state at 0.
TEST_F(ManagerTest, ReleaseWithoutPressReachesNoWidget) {
    m.MouseMove(110, 110);
    log.clear();
    m.MouseUp(110, 110, 1);
    m.MouseUp(110, 110, -1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(m.mDownButtons, 0);
}

// The press lands only on the backdrop, which ignores the pointer. Nothing captures it, but the
// held button is still recorded, and the release clears it.
TEST_F(ManagerTest, PressOnNothingOnlySetsTheBit) {
    m.MouseDown(500, 500, 1);
    EXPECT_EQ(m.mDownButtons, 1);
    EXPECT_EQ(m.mLastDownWidget, nullptr);
    m.MouseMove(110, 110);  // no capture: plain hover
    EXPECT_EQ(m.mOverWidget, &a);
    m.MouseUp(110, 110, 1);
    EXPECT_EQ(m.mDownButtons, 0);
}

// Disabling the captured widget sends leave first. It then sends one up per held button, at the
// last local position, and drops the capture.
TEST_F(ManagerTest, DisablingTheCapturedWidgetReleasesEachHeldButton) {
    m.MouseMove(110, 110);
    m.MouseDown(110, 110, 1);
    m.MouseDown(110, 110, -1);
    m.MouseDown(110, 110, 3);
    log.clear();
    a.SetDisabled(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a:leave", "a:up 10,10 1", "a:up 10,10 -1",
                                             "a:up 10,10 3"}));
    EXPECT_EQ(m.mLastDownWidget, nullptr);
    EXPECT_FALSE(a.mIsDown);
    log.clear();
    m.MouseDown(110, 110, 1);  // disabled widgets take no presses
    EXPECT_TRUE(log.empty());
    m.MouseUp(110, 110, 1);
    a.SetDisabled(false);  // the pointer rests on it: hovered again
    EXPECT_EQ(m.mOverWidget, &a);
}

// Once dialog becomes the base modal widget, a lies below it. a loses the hover and its presses
// reach nobody. After the modal is removed, a new move restores the hover.
TEST_F(ManagerTest, ModalDialogUnderThePointer) {
    m.MouseMove(110, 110);
    LogWidget dialog("dialog", &log);
    dialog.Resize(400, 300, 100, 100);
    m.AddWidget(&dialog);
    log.clear();
    m.AddBaseModal(&dialog);
    EXPECT_EQ(log, (std::vector<std::string>{"a:leave"}));
    log.clear();
    m.MouseDown(110, 110, 1);
    m.MouseUp(110, 110, 1);
    EXPECT_TRUE(log.empty());
    // Below the modal widget everything still updates and draws.
    int before = a.mUpdates;
    m.UpdateFrame();
    EXPECT_EQ(a.mUpdates, before + 1);
    m.RemoveBaseModal(&dialog);
    EXPECT_EQ(m.mBaseModalWidget, nullptr);
    m.MouseMove(111, 110);
    EXPECT_EQ(m.mOverWidget, &a);
    m.RemoveWidget(&dialog);
}

// Each AddBaseModal pushes an entry onto mPreModalInfoList. Removal acts only on the current top,
// so closing d1 while d2 is on top is ignored and both entries stay. Popping the last entry gives
// focus back to a, which lost it when d1 went up.
TEST_F(ManagerTest, ModalStackRestoresFocusAndIgnoresOutOfOrderClose) {
    a.mWantsFocus = true;
    m.SetFocus(&a);
    LogWidget d1("d1", &log), d2("d2", &log);
    m.AddWidget(&d1);
    m.AddWidget(&d2);
    m.AddBaseModal(&d1);
    EXPECT_EQ(m.mFocusWidget, nullptr);  // focus below the modal widget is taken
    m.AddBaseModal(&d2);
    m.RemoveBaseModal(&d1);  // not on top: nothing
    EXPECT_EQ(m.mBaseModalWidget, &d2);
    EXPECT_EQ(m.mPreModalInfoList.size(), 2u);
    m.RemoveBaseModal(&d2);
    EXPECT_EQ(m.mBaseModalWidget, &d1);
    m.RemoveBaseModal(&d1);
    EXPECT_EQ(m.mBaseModalWidget, nullptr);
    EXPECT_EQ(m.mFocusWidget, &a);
    EXPECT_TRUE(a.mHasFocus);
    m.RemoveWidget(&d1);
    m.RemoveWidget(&d2);
}

// Removing d1 from the manager blanks the previous-modal pointer saved in d2's entry instead of
// leaving it dangling. Popping d2 then restores no modal widget and empties the list.
TEST_F(ManagerTest, ModalEntriesOfRemovedWidgetsAreClearedAway) {
    LogWidget d1("d1", &log), d2("d2", &log);
    m.AddWidget(&d1);
    m.AddWidget(&d2);
    m.AddBaseModal(&d1);
    m.AddBaseModal(&d2);
    m.RemoveWidget(&d1);  // removed out of order, without RemoveBaseModal
    EXPECT_EQ(m.mPreModalInfoList.back().mPrevBaseModalWidget, nullptr);
    m.RemoveBaseModal(&d2);
    EXPECT_TRUE(m.mPreModalInfoList.empty());
    EXPECT_EQ(m.mBaseModalWidget, nullptr);
    m.RemoveWidget(&d2);
}

// Of the three held keys, only 17 and 65 get a keyup before lostfocus, and the whole key table is
// cleared. The focus widget itself is kept. A second LostFocus sends nothing, and GotFocus tells
// only a.
TEST_F(ManagerTest, AppFocusLossReleasesHeldKeys) {
    a.mWantsFocus = true;
    m.SetFocus(&a);
    for (int key : {9, 17, 65}) m.KeyDown(key);
    log.clear();
    m.LostFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"a:keyup 17", "a:keyup 65", "a:lostfocus"}));
    for (int k = 0; k < WidgetManager::KEY_TABLE_SIZE; k++) EXPECT_FALSE(m.mKeyDown[k]) << k;
    EXPECT_EQ(m.mFocusWidget, &a);
    log.clear();
    m.LostFocus();  // already unfocused: nothing
    m.GotFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"a:gotfocus"}));
}

// Key codes 255, -1, 1000 and 300 still reach the focused widget, but none of them sets an entry
// in the key table.
TEST_F(ManagerTest, KeyTableAndTabWithCtrl) {
    m.SetFocus(&a);
    log.clear();
    m.KeyDown(255);
    m.KeyDown(-1);
    m.KeyDown(1000);
    m.KeyUp(300);
    for (int k = 0; k < WidgetManager::KEY_TABLE_SIZE; k++) EXPECT_FALSE(m.mKeyDown[k]);
    m.KeyDown(17);
    m.KeyChar('\t');  // dropped while Ctrl is held
    m.KeyChar('x');
    m.KeyUp(9);  // swallowed while Ctrl is held
    m.KeyUp(17);
    m.KeyUp(9);
    EXPECT_EQ(log, (std::vector<std::string>{"a:keydown 255", "a:keydown -1", "a:keydown 1000",
                                             "a:keyup 300", "a:keydown 17", "a:char x",
                                             "a:keyup 17", "a:keyup 9"}));
}

// Tab moves focus to mTabNext. With Shift (16) held down, it moves to mTabPrev instead.
TEST_F(ManagerTest, TabMovesFocusToNeighbours) {
    a.mTabNext = &b;
    b.mTabPrev = &a;
    m.SetFocus(&a);
    m.KeyDown(9);
    EXPECT_EQ(m.mFocusWidget, &b);
    m.KeyUp(9);
    m.KeyDown(16);
    m.KeyDown(9);
    EXPECT_EQ(m.mFocusWidget, &a);
}

// SetFocus on a widget outside this manager's tree is not ignored: it clears the focus, and a
// loses it.
TEST_F(ManagerTest, FocusOnlyForWidgetsOfThisManager) {
    LogWidget stranger("s", &log);
    m.SetFocus(&a);
    m.SetFocus(&stranger);
    EXPECT_EQ(m.mFocusWidget, nullptr);
    EXPECT_FALSE(a.mHasFocus);
}

// A press gives focus only to a widget whose mWantsFocus is set. Pressing a changes nothing, while
// pressing b focuses it.
TEST_F(ManagerTest, PressGivesFocusToWidgetsThatWantIt) {
    b.mWantsFocus = true;
    m.MouseDown(110, 110, 1);
    m.MouseUp(110, 110, 1);
    EXPECT_EQ(m.mFocusWidget, nullptr);
    m.MouseDown(310, 110, 1);
    m.MouseUp(310, 110, 1);
    EXPECT_EQ(m.mFocusWidget, &b);
    m.MouseWheel(-2);
    EXPECT_EQ(log.back(), "b:wheel -2");
}

// Insets of 10 on each side shrink a's hit area to 110..140 in screen terms, so (105,105) misses.
// The returned local position is still measured from a's own origin: 115 - 100 = 15 and 112 - 100
// = 12.
TEST_F(ManagerTest, InsetsAndAcceptsPointShapeTheHitArea) {
    a.mMouseInsets = Insets(10, 10, 10, 10);
    EXPECT_EQ(m.GetWidgetAt(105, 105, nullptr, nullptr), nullptr);
    int lx = 0, ly = 0;
    EXPECT_EQ(m.GetWidgetAt(115, 112, &lx, &ly), &a);
    EXPECT_EQ(lx, 15);
    EXPECT_EQ(ly, 12);
    a.mVisible = false;
    EXPECT_EQ(m.GetWidgetAt(115, 115, nullptr, nullptr), nullptr);
}

// The backdrop ignores the pointer, but its descendants are still searched. inner sits at (5,5)
// inside a, which is at (100,100), so (107,108) hits inner at local (2,3).
TEST_F(ManagerTest, ChildrenAreSearchedEvenUnderAMouseInvisibleParent) {
    LogWidget inner("inner", &log);
    inner.Resize(5, 5, 10, 10);
    a.AddWidget(&inner);
    int lx, ly;
    EXPECT_EQ(m.GetWidgetAt(107, 108, &lx, &ly), &inner);
    EXPECT_EQ(lx, 2);
    EXPECT_EQ(ly, 3);
    a.RemoveWidget(&inner);
}

// The captured widget gets one up per held button at its last local position, and both the capture
// and the button state are cleared.
TEST_F(ManagerTest, ReleaseHeldButtonsEndsTheCapture) {
    m.MouseDown(110, 110, 1);
    log.clear();
    m.ReleaseHeldButtons();
    EXPECT_EQ(log, (std::vector<std::string>{"a:up 10,10 1"}));
    EXPECT_EQ(m.mLastDownWidget, nullptr);
    EXPECT_EQ(m.mDownButtons, 0);
}

// KeyDown records how many update passes have run so far, 2 here.
TEST_F(ManagerTest, InputRemembersTheUpdateNumber) {
    m.UpdateFrame();
    m.UpdateFrame();
    m.KeyDown(65);
    EXPECT_EQ(m.mLastInputUpdateCnt, 2);
    m.KeyUp(65);
}

// The popup command widget stays while presses land inside it. A press anywhere else removes it
// from the manager and clears the pointer.
TEST_F(ManagerTest, PopupClosesOnPressOutside) {
    LogWidget popup("popup", &log);
    popup.Resize(500, 500, 50, 50);
    m.SetPopupCommandWidget(&popup);
    m.MouseDown(510, 510, 1);
    m.MouseUp(510, 510, 1);
    EXPECT_TRUE(m.HasWidget(&popup));
    m.MouseDown(110, 110, 1);
    m.MouseUp(110, 110, 1);
    EXPECT_FALSE(m.HasWidget(&popup));
    EXPECT_EQ(m.mPopupCommandWidget, nullptr);
}

struct RemapCase {
    Rect dest, source;
    int x, y, ex, ey;
};

// Pointer coordinates are scaled from the source rectangle to the destination. With source (5,5)
// 400x300 and destination (10,20) 800x600: x = (105 - 5) * 2 + 10 = 210 and y = (105 - 5) * 2 + 20
// = 220. A source with zero width or zero height leaves the point unchanged.
TEST(WidgetManagerMapping, RemapMouse) {
    RemapCase cases[] = {
        {Rect(0, 0, 800, 600), Rect(0, 0, 800, 600), 17, 33, 17, 33},
        {Rect(0, 0, 1024, 768), Rect(0, 0, 512, 384), 100, 50, 200, 100},
        {Rect(10, 20, 800, 600), Rect(5, 5, 400, 300), 105, 105, 210, 220},
        {Rect(0, 0, 800, 600), Rect(0, 0, 0, 0), 42, 43, 42, 43},    // empty source
        {Rect(0, 0, 800, 600), Rect(0, 0, 100, 0), 42, 43, 42, 43},  // empty height
    };
    for (const RemapCase& c : cases) {
        WidgetManager m(nullptr);
        m.SetMouseRects(c.dest, c.source);
        int x = c.x, y = c.y;
        m.RemapMouse(x, y);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
    }
    // The manager's size grows by the destination's offset: 16 + 800 = 832 and 8 + 600 = 616.
    WidgetManager m(nullptr);
    m.SetMouseRects(Rect(16, 8, 800, 600), Rect(0, 0, 800, 600));
    EXPECT_EQ(m.mWidth, 832);
    EXPECT_EQ(m.mHeight, 616);
}

// Records draws and queues overlays while drawing.
class DrawLog : public LogWidget {
public:
    using LogWidget::LogWidget;
    std::vector<int> mQueue;
    Color mFill{0, 0, 0, 0};
    // The widget fills its rectangle only when mFill has nonzero alpha. It then queues one overlay
    // per mQueue entry, at that priority.
    void Draw(Graphics* g) override {
        Add("draw");
        if (mFill.mAlpha > 0) {
            g->SetColor(mFill);
            g->FillRect(0, 0, mWidth, mHeight);
        }
        for (int p : mQueue) QueueOverlay(p);
    }
    void DrawOverlay(Graphics* g, int priority) override {
        Add("overlay " + std::to_string(priority));
        LogWidget::DrawOverlay(g, priority);
    }
    using LogWidget::DrawOverlay;
};

// A manager drawing into a memory image of w x h pixels.
struct DrawTarget {
    MemoryImage image;
    WidgetManager m{nullptr};
    DrawTarget(int w, int h) {
        image.Create(w, h);
        SetUpManager(m);
        // Without this image, DrawScreen draws nothing and returns false.
        m.mImage = &image;
    }
};

// A queued overlay is drawn before any widget of higher priority. The screen's priority-0 overlay
// comes right after the screen, ahead of the priority-1 dialog. Its priority-5 overlay comes after
// everything. Afterwards the queue is empty, and a pass with nothing dirty draws nothing and
// returns false.
TEST(WidgetManagerDraw, OverlaysByPriority) {
    std::vector<std::string> log;
    DrawTarget target(64, 64);
    WidgetManager& m = target.m;
    DrawLog screen("screen", &log), dialog("dialog", &log);
    screen.Resize(0, 0, 64, 64);
    dialog.Resize(10, 10, 20, 20);
    dialog.mPriority = 1;
    screen.mQueue = {5, 0};
    m.AddWidget(&screen);
    m.AddWidget(&dialog);
    EXPECT_TRUE(m.DrawScreen());
    EXPECT_EQ(log, (std::vector<std::string>{"screen:draw", "screen:overlay 0", "dialog:draw",
                                             "screen:overlay 5"}));
    EXPECT_TRUE(m.mDeferredOverlayWidgets.empty());
    log.clear();
    EXPECT_FALSE(m.DrawScreen());  // nothing dirty: nothing drawn
    EXPECT_TRUE(log.empty());
    dialog.MarkDirty();
    EXPECT_TRUE(m.DrawScreen());
    m.RemoveAllWidgets();
}

// An overlay may queue further overlays and delete widgets while it draws.
class OverlayActor : public DrawLog {
public:
    using DrawLog::DrawLog;
    std::function<void()> mOnOverlay;
    // std::exchange clears the callback before calling it, so the action runs only once even if
    // the overlay is drawn again.
    void DrawOverlay(Graphics* g, int priority) override {
        DrawLog::DrawOverlay(g, priority);
        if (mOnOverlay) std::exchange(mOnOverlay, nullptr)();
    }
    using DrawLog::DrawOverlay;
};

// The priority-3 overlay is queued below the 5 being flushed, yet it is still drawn in the same
// flush, followed by all 64 priority-9 overlays. doomed's priority-8 overlay never appears,
// because doomed is deleted before its turn. Afterwards the queue is empty and the minimum
// priority is back at INT_MAX.
TEST(WidgetManagerDraw, OverlaysQueuedOrForgottenWhileFlushingAreHandledInTheSamePass) {
    std::vector<std::string> log;
    DrawTarget target(64, 64);
    WidgetManager& m = target.m;
    OverlayActor screen("screen", &log), late("late", &log);
    auto* doomed = new DrawLog("doomed", &log);
    screen.Resize(0, 0, 64, 64);
    late.Resize(0, 0, 8, 8);
    doomed->Resize(0, 0, 8, 8);
    screen.mQueue = {5};
    doomed->mQueue = {8};
    // The doomed widget's overlay waits ahead of the screen's in the queue.
    m.AddWidget(doomed);
    m.AddWidget(&screen);
    m.AddWidget(&late);
    // While drawing its overlay the screen queues one below its own priority
    // and many above it (the queue grows past its storage), and deletes a
    // widget whose overlay is still waiting.
    screen.mOnOverlay = [&] {
        late.QueueOverlay(3);
        for (int i = 0; i < 64; i++) late.QueueOverlay(9);
        delete doomed;
    };
    EXPECT_TRUE(m.DrawScreen());
    std::vector<std::string> expected = {"doomed:draw", "screen:draw", "late:draw",
                                         "screen:overlay 5", "late:overlay 3"};
    expected.insert(expected.end(), 64, "late:overlay 9");
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(m.mDeferredOverlayWidgets.empty());
    EXPECT_EQ(m.mMinDeferredOverlayPriority, INT_MAX);
    m.RemoveAllWidgets();
}

TEST(WidgetManagerDraw, OnlyDirtyWidgetsAreDrawnAndKeepTheirPixels) {
    DrawTarget target(40, 20);
    WidgetManager& m = target.m;
    DrawLog left("left", nullptr), right("right", nullptr);
    left.Resize(0, 0, 20, 20);
    right.Resize(20, 0, 20, 20);
    left.mFill = Color(255, 0, 0);
    right.mFill = Color(0, 0, 255);
    m.AddWidget(&left);
    m.AddWidget(&right);
    ASSERT_TRUE(m.DrawScreen());
    EXPECT_EQ(PixelAt(target.image, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(target.image, 25, 5), 0xFF0000FFu);
    left.mFill = Color(0, 255, 0);
    right.mFill = Color(255, 255, 255);
    left.MarkDirty();
    // Only left is marked dirty, so right keeps its blue pixels although its fill is now white.
    ASSERT_TRUE(m.DrawScreen());
    EXPECT_EQ(PixelAt(target.image, 5, 5), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(target.image, 25, 5), 0xFF0000FFu);  // not dirty: not redrawn
    // Children are clipped to their parent's rectangle.
    m.RemoveAllWidgets();
}

// A screen that redraws just what changed and says so (maybe nothing).
class ChangeTeller : public DrawLog {
public:
    using DrawLog::DrawLog;
    // The widget tells the manager that it knows exactly which areas changed and appends mAreas.
    // The test checks whether that report survives the pass.
    std::vector<Rect> mAreas;
    void Draw(Graphics* g) override {
        DrawLog::Draw(g);
        mWidgetManager->mChangedAreasKnown = true;
        for (const Rect& r : mAreas) mWidgetManager->mChangedAreas.push_back(r);
    }
};

// What the screen said changed holds only while it drew alone; anything
// else drawn, or nothing drawn, leaves the changes unknown.
TEST(WidgetManagerDraw, ChangedAreasAreKnownOnlyWhenTheScreenDrewAlone) {
    struct Case {
        const char* what;
        std::vector<Rect> areas;
        bool otherDrawn, overlay, screenDrawn;
        bool known;
    } cases[] = {
        {"alone, one area", {Rect(1, 2, 3, 4)}, false, false, true, true},
        {"alone, nothing changed", {}, false, false, true, true},
        {"another widget drawn too", {Rect(1, 2, 3, 4)}, true, false, true, false},
        {"an overlay drawn", {Rect(1, 2, 3, 4)}, false, true, true, false},
        {"nothing drawn since", {Rect(1, 2, 3, 4)}, false, false, false, false},
    };
    // Each case starts after a first frame in which both widgets were drawn. Only what the case
    // names is marked before the second DrawScreen. A queued priority-1 overlay counts as
    // something else being drawn.
    for (const Case& c : cases) {
        DrawTarget target(64, 64);
        WidgetManager& m = target.m;
        ChangeTeller screen("screen", nullptr);
        DrawLog other("other", nullptr);
        screen.Resize(0, 0, 32, 64);
        other.Resize(40, 0, 8, 8);  // apart: each drawn alone when marked
        m.AddWidget(&screen);
        m.AddWidget(&other);
        ASSERT_TRUE(m.DrawScreen()) << c.what;  // both: the first frame
        screen.mAreas = c.areas;
        if (c.screenDrawn) screen.MarkDirty();
        if (c.otherDrawn) other.MarkDirty();
        if (c.overlay) screen.mQueue = {1};
        m.DrawScreen();
        EXPECT_EQ(m.mChangedAreasKnown, c.known) << c.what;
        EXPECT_EQ(m.mChangedAreas, c.known ? c.areas : std::vector<Rect>{}) << c.what;
        m.RemoveAllWidgets();
    }
}

// A manager with no mImage draws nothing and returns false.
TEST(WidgetManagerDraw, WithoutADrawImageNothingIsDrawn) {
    WidgetManager m(nullptr);
    DrawLog w("w", nullptr);
    m.AddWidget(&w);
    EXPECT_FALSE(m.DrawScreen());
    m.RemoveWidget(&w);
}

// WidgetFlagMasks takes flags to add, then flags to remove. Adding MARK_DIRTY makes the pass mark
// w dirty. Removing UPDATE stops Update, so the count stays at 2. After LostFocus, the manager's
// own mLostFocusFlagsMod removes UPDATE even though w's own mask is now empty.
TEST(WidgetManagerUpdate, MarkDirtyFlagAndUpdateNumber) {
    WidgetManager m(nullptr);
    LogWidget w("w", nullptr);
    m.AddWidget(&w);
    w.mDirty = false;
    EXPECT_TRUE(m.UpdateFrame());
    EXPECT_EQ(w.mUpdates, 1);
    EXPECT_EQ(w.mLastWMUpdateCount, 1);
    w.mWidgetFlagsMod = WidgetFlagMasks(WIDGETFLAGS_MARK_DIRTY, 0);
    m.UpdateFrame();
    EXPECT_TRUE(w.mDirty);
    w.mWidgetFlagsMod = WidgetFlagMasks(0, WIDGETFLAGS_UPDATE);
    m.UpdateFrame();
    EXPECT_EQ(w.mUpdates, 2);
    m.mLostFocusFlagsMod = WidgetFlagMasks(0, WIDGETFLAGS_UPDATE);
    w.mWidgetFlagsMod = WidgetFlagMasks();
    m.LostFocus();
    m.UpdateFrame();
    EXPECT_EQ(w.mUpdates, 2);
    m.RemoveWidget(&w);
}

}  // namespace
