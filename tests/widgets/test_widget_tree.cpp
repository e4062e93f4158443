/*
 * Tests the widget tree: ordering children by z-order priority, removal during the update loop,
 * dirty marking between overlapping siblings, pointer clean-up when widgets or managers are
 * deleted, and small per-widget helpers for colours, click codes, digit counts, number strips and
 * text. The table-driven suites create children named a, b, c and so on, then compare the
 * resulting mWidgets order. In that list, earlier means drawn further back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "WidgetTestSupport.h"

using namespace widget_test;

namespace {

// Lists child names in mWidgets order. The cast holds only because every child in these tests is a
// LogWidget.
std::vector<std::string> Order(WidgetContainer& c) {
    std::vector<std::string> names;
    for (Widget* w : c.mWidgets) names.push_back(static_cast<LogWidget*>(w)->mName);
    return names;
}

struct ZCase {
    const char* name;
    std::vector<int> priorities;  // children a, b, c, ... in adding order
    std::function<void(WidgetContainer&, std::vector<std::unique_ptr<LogWidget>>&)> op;
    std::vector<std::string> expected;
};

class ZOrderTest : public ::testing::TestWithParam<ZCase> {};

// Each child's mZOrder is set before it is added. The case's operation then runs, and the final
// order is compared.
TEST_P(ZOrderTest, PlacesByPriority) {
    const ZCase& c = GetParam();
    WidgetContainer parent;
    std::vector<std::unique_ptr<LogWidget>> kids;
    for (size_t i = 0; i < c.priorities.size(); i++) {
        kids.push_back(std::make_unique<LogWidget>(std::string(1, char('a' + i)), nullptr));
        kids.back()->mZOrder = c.priorities[i];
        parent.AddWidget(kids.back().get());
    }
    c.op(parent, kids);
    EXPECT_EQ(Order(parent), c.expected);
    parent.RemoveAllWidgets();
}

using Kids = std::vector<std::unique_ptr<LogWidget>>;
// A widget with a higher mZOrder always stays after lower ones. BringToBack on c at priority 5
// cannot pass the priority-0 group. PutBehind moves a priority-5 widget only to the front of its
// own group. A reference that is not a child counts as the end of the list. Moving a non-child
// leaves the list unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, ZOrderTest,
    ::testing::Values(
        ZCase{"AddGoesLastInItsGroup", {0, 0, 5},
              [](WidgetContainer& p, Kids& k) {
                  k.push_back(std::make_unique<LogWidget>("d", nullptr));
                  p.AddWidget(k.back().get());
              },
              {"a", "b", "d", "c"}},
        ZCase{"AddTwiceKeepsOneEntry", {0, 0},
              [](WidgetContainer& p, Kids& k) { p.AddWidget(k[0].get()); },
              {"a", "b"}},
        ZCase{"AddedOrderIsSortedByPriority", {5, 0, 3}, [](WidgetContainer&, Kids&) {},
              {"b", "c", "a"}},
        ZCase{"BringToBackStaysAboveLowerGroups", {0, 0, 5},
              [](WidgetContainer& p, Kids& k) { p.BringToBack(k[2].get()); },
              {"a", "b", "c"}},
        ZCase{"BringToBackWithinGroup", {0, 0, 0},
              [](WidgetContainer& p, Kids& k) { p.BringToBack(k[2].get()); },
              {"c", "a", "b"}},
        ZCase{"BringToFrontBelowHigherGroup", {0, 0, 5},
              [](WidgetContainer& p, Kids& k) { p.BringToFront(k[0].get()); },
              {"b", "a", "c"}},
        ZCase{"PutBehindReference", {0, 0, 0},
              [](WidgetContainer& p, Kids& k) { p.PutBehind(k[2].get(), k[0].get()); },
              {"c", "a", "b"}},
        ZCase{"PutInFrontOfReference", {0, 0, 0},
              [](WidgetContainer& p, Kids& k) { p.PutInFront(k[0].get(), k[1].get()); },
              {"b", "a", "c"}},
        ZCase{"PutInFrontOfLast", {0, 0, 0},
              [](WidgetContainer& p, Kids& k) { p.PutInFront(k[0].get(), k[2].get()); },
              {"b", "c", "a"}},
        ZCase{"PutBehindHigherGroupKeepsPriority", {0, 5, 5},
              [](WidgetContainer& p, Kids& k) { p.PutBehind(k[2].get(), k[0].get()); },
              {"a", "c", "b"}},
        ZCase{"ReferenceNotAChildCountsAsEnd", {0, 0, 0},
              [](WidgetContainer& p, Kids& k) {
                  LogWidget stranger("x", nullptr);
                  p.PutBehind(k[0].get(), &stranger);
              },
              {"b", "c", "a"}},
        ZCase{"NonChildIsLeftAlone", {0, 0},
              [](WidgetContainer& p, Kids& k) {
                  k.push_back(std::make_unique<LogWidget>("z", nullptr));
                  p.BringToFront(k.back().get());
                  p.RemoveWidget(k.back().get());
              },
              {"a", "b"}}),
    [](const ::testing::TestParamInfo<ZCase>& i) { return std::string(i.param.name); });

class ZLog : public LogWidget {
public:
    using LogWidget::LogWidget;
    int mZChanged = 0;
    void ZOrderChanged() override { mZChanged++; }
};

// Each move calls ZOrderChanged on the moved widget, twice in total here, and marks no widget
// dirty.
TEST(WidgetTree, MovesCallZOrderChangedAndMarkNothing) {
    WidgetManager m(nullptr);
    ZLog a("a", nullptr), b("b", nullptr);
    m.AddWidget(&a);
    m.AddWidget(&b);
    a.mDirty = b.mDirty = false;
    m.BringToFront(&a);
    m.PutBehind(&a, &b);
    EXPECT_EQ(a.mZChanged, 2);
    EXPECT_FALSE(a.mDirty);
    EXPECT_FALSE(b.mDirty);
    m.RemoveAllWidgets();
}

// A child that removes widgets from its parent during its own update.
class Remover : public LogWidget {
public:
    using LogWidget::LogWidget;
    // The widget removes the listed siblings from its parent during its own Update. The parent is
    // read first so the loop still has it even when this widget removes itself.
    std::vector<Widget*> mToRemove;
    void Update() override {
        LogWidget::Update();
        Add("update");
        WidgetContainer* parent = mParent;
        for (Widget* w : mToRemove) parent->RemoveWidget(w);
        mToRemove.clear();
    }
};

struct RemovalCase {
    const char* name;
    int remover;                // index of the child that removes
    std::vector<int> removed;   // indexes it removes
    std::vector<std::string> expected;
    std::vector<std::string> next;  // the following pass
};

class RemovalDuringUpdate : public ::testing::TestWithParam<RemovalCase> {};

// A widget removed before its turn is skipped. One removed after its turn, or removing itself, has
// already run. Every survivor runs exactly once. The second pass lists the survivors in order.
TEST_P(RemovalDuringUpdate, NoChildSkippedOrRepeated) {
    const RemovalCase& c = GetParam();
    std::vector<std::string> log;
    WidgetManager m(nullptr);
    SetUpManager(m);
    WidgetContainer* screen = new LogWidget("screen", nullptr);
    m.AddWidget(static_cast<Widget*>(screen));
    std::vector<std::unique_ptr<Remover>> kids;
    for (int i = 0; i < 4; i++) {
        kids.push_back(std::make_unique<Remover>(std::string(1, char('a' + i)), &log));
        screen->AddWidget(kids.back().get());
    }
    for (int r : c.removed) kids[c.remover]->mToRemove.push_back(kids[r].get());
    m.UpdateFrame();
    EXPECT_EQ(log, c.expected);
    log.clear();
    m.UpdateFrame();  // the survivors run once more, in order
    EXPECT_EQ(log, c.next);
    m.RemoveAllWidgets();
    screen->RemoveAllWidgets();
    delete screen;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemovalDuringUpdate,
    ::testing::Values(
        RemovalCase{"Itself", 1, {1}, {"a:update", "b:update", "c:update", "d:update"},
                    {"a:update", "c:update", "d:update"}},
        RemovalCase{"NextSibling", 1, {2}, {"a:update", "b:update", "d:update"},
                    {"a:update", "b:update", "d:update"}},
        RemovalCase{"PreviousSibling", 2, {0}, {"a:update", "b:update", "c:update", "d:update"},
                    {"b:update", "c:update", "d:update"}},
        RemovalCase{"ItselfAndNext", 1, {1, 2}, {"a:update", "b:update", "d:update"},
                    {"a:update", "d:update"}},
        RemovalCase{"LastItself", 3, {3}, {"a:update", "b:update", "c:update", "d:update"},
                    {"a:update", "b:update", "c:update"}}),
    [](const ::testing::TestParamInfo<RemovalCase>& i) { return std::string(i.param.name); });

// back covers the screen. mid sits at (100,100), 200 x 200, and top sits at (150,150), 50 x 50,
// inside mid. Clean resets every flag, the manager's included, so each test sees only its own
// marking.
class DirtyTest : public ::testing::Test {
protected:
    WidgetManager m{nullptr};
    LogWidget back{"back", nullptr}, mid{"mid", nullptr}, top{"top", nullptr};
    void SetUp() override {
        SetUpManager(m);
        back.Resize(0, 0, 800, 600);
        mid.Resize(100, 100, 200, 200);
        top.Resize(150, 150, 50, 50);
        m.AddWidget(&back);
        m.AddWidget(&mid);
        m.AddWidget(&top);
        Clean();
    }
    void TearDown() override { m.RemoveAllWidgets(); }
    void Clean() { back.mDirty = mid.mDirty = top.mDirty = m.mDirty = false; }
};

// Marking the opaque mid also marks top, which overlaps it and lies above. back, below it, is not
// marked. The manager is flagged too.
TEST_F(DirtyTest, OpaqueChildMarksOverlappingWidgetsAboveOnly) {
    mid.MarkDirty();
    EXPECT_TRUE(mid.mDirty);
    EXPECT_TRUE(top.mDirty);
    EXPECT_FALSE(back.mDirty);
    EXPECT_TRUE(m.mDirty);
}

// A widget that is already dirty returns at once, so nothing else is marked.
TEST_F(DirtyTest, AlreadyDirtyChildChangesNothing) {
    mid.mDirty = true;
    mid.MarkDirty();
    EXPECT_FALSE(top.mDirty);
    EXPECT_FALSE(m.mDirty);
}

// With alpha, what lies below shows through, so back is marked as well.
TEST_F(DirtyTest, AlphaChildMarksWidgetsBelowToo) {
    mid.mHasAlpha = true;
    mid.MarkDirty();
    EXPECT_TRUE(back.mDirty);
    EXPECT_TRUE(top.mDirty);
}

TEST_F(DirtyTest, HidingOverOpaqueFullScreenStopsThere) {
    LogWidget under("under", nullptr);
    under.Resize(0, 0, 800, 600);
    m.AddWidget(&under);
    // under is placed below back, so two full-screen widgets lie beneath mid.
    m.BringToBack(&under);
    Clean();
    under.mDirty = false;
    top.SetVisible(false);
    // mid is opaque and covers top's area: it is redrawn, nothing below it.
    EXPECT_TRUE(mid.mDirty);
    EXPECT_FALSE(back.mDirty);
    EXPECT_FALSE(under.mDirty);
    m.RemoveWidget(&under);
}

// A widget with transparencies does not hide what lies under it, so the walk goes on down to back.
TEST_F(DirtyTest, TransparentWidgetDoesNotStopTheDownwardWalk) {
    mid.mHasTransparencies = true;
    top.SetVisible(false);
    EXPECT_TRUE(mid.mDirty);
    EXPECT_TRUE(back.mDirty);
}

// A child's request goes up to its container. The container marks itself, then marks its own
// siblings at the root.
TEST_F(DirtyTest, InnerContainersPassTheRequestUp) {
    LogWidget child("child", nullptr);
    child.Resize(0, 0, 10, 10);
    mid.AddWidget(&child);
    Clean();
    child.mDirty = false;
    child.MarkDirty();
    EXPECT_TRUE(child.mDirty);
    EXPECT_TRUE(mid.mDirty);
    EXPECT_TRUE(top.mDirty);  // mid's siblings above it, at the root
    mid.RemoveWidget(&child);
}

TEST_F(DirtyTest, MarkAllDirtyReachesEveryNode) {
    m.MarkAllDirty();
    EXPECT_TRUE(back.mDirty && mid.mDirty && top.mDirty && m.mDirty);
}

// IsBelow compares positions in drawing order across the whole tree. inner is below b because a,
// its parent, is. A widget outside the tree is below nothing.
TEST(WidgetTree, IsBelowFollowsDrawingOrder) {
    WidgetContainer root;
    LogWidget a("a", nullptr), b("b", nullptr), inner("inner", nullptr), stranger("s", nullptr);
    root.AddWidget(&a);
    root.AddWidget(&b);
    a.AddWidget(&inner);
    EXPECT_TRUE(root.IsBelow(&a, &b));
    EXPECT_TRUE(root.IsBelow(&inner, &b));
    EXPECT_FALSE(root.IsBelow(&b, &inner));
    EXPECT_FALSE(root.IsBelow(&stranger, &a));
    a.RemoveWidget(&inner);
    root.RemoveAllWidgets();
}

TEST(WidgetTree, RemoveAllWidgetsDeletesRecursively) {
    WidgetManager m(nullptr);
    auto* a = new LogWidget("a", nullptr);
    auto* inner = new LogWidget("inner", nullptr);
    a->AddWidget(inner);
    m.AddWidget(a);
    // The two true arguments ask for deletion, which reaches inner through a.
    m.RemoveAllWidgets(true, true);  // ASan reports a leak or double free otherwise
    EXPECT_TRUE(m.mWidgets.empty());
}

TEST(WidgetTree, AbsolutePositionAddsParents) {
    WidgetManager m(nullptr);
    LogWidget a("a", nullptr), b("b", nullptr);
    a.Resize(10, 20, 100, 100);
    b.Resize(3, 4, 5, 5);
    m.AddWidget(&a);
    a.AddWidget(&b);
    EXPECT_EQ(b.GetAbsPos(), Point(13, 24));
    a.RemoveWidget(&b);
    m.RemoveWidget(&a);
}

// Deleting a widget that is still attached removes it from its parent and clears every manager
// pointer to it. The later events and update pass therefore reach no freed widget.
TEST(WidgetTree, DeletedWidgetLeavesNoDanglingPointer) {
    FakeHost host;
    std::vector<std::string> log;
    WidgetManager m(nullptr);
    SetUpManager(m);
    LogWidget screen("screen", &log);
    screen.Resize(0, 0, 800, 600);
    m.AddWidget(&screen);
    auto* button = new LogWidget("button", &log);
    button->Resize(10, 10, 50, 50);
    button->mWantsFocus = true;
    screen.AddWidget(button);
    m.MouseMove(20, 20);
    m.MouseDown(20, 20, 1);
    ASSERT_EQ(m.mOverWidget, button);
    ASSERT_EQ(m.mLastDownWidget, button);
    ASSERT_EQ(m.mFocusWidget, button);
    delete button;  // the owner forgot to remove it
    EXPECT_FALSE(screen.HasWidget(button));
    EXPECT_EQ(m.mOverWidget, nullptr);
    EXPECT_EQ(m.mLastDownWidget, nullptr);
    EXPECT_EQ(m.mFocusWidget, nullptr);
    m.MouseMove(25, 25);
    m.MouseUp(25, 25, 1);
    m.UpdateFrame();
    m.RemoveWidget(&screen);
}

// Deleting the manager clears mWidgetManager throughout the tree. Deleting the parent afterwards
// clears the child's mParent without calling into the freed manager.
TEST(WidgetTree, WidgetsOutliveTheirManagerAndParent) {
    auto* m = new WidgetManager(nullptr);
    auto* parent = new LogWidget("p", nullptr);
    LogWidget child("c", nullptr);
    m->AddWidget(parent);
    parent->AddWidget(&child);
    delete m;
    EXPECT_EQ(parent->mWidgetManager, nullptr);
    EXPECT_EQ(child.mWidgetManager, nullptr);
    delete parent;  // no manager to call back into
    EXPECT_EQ(child.mParent, nullptr);
}

// Adding a widget to a second parent takes it out of the first.
TEST(WidgetTree, AddingToAnotherParentMovesTheWidget) {
    WidgetContainer p1, p2;
    LogWidget w("w", nullptr);
    p1.AddWidget(&w);
    p2.AddWidget(&w);
    EXPECT_FALSE(p1.HasWidget(&w));
    EXPECT_TRUE(p2.HasWidget(&w));
    EXPECT_EQ(w.mParent, &p2);
    p2.RemoveWidget(&w);
}

// SetColor grows mColors to index + 1. Gaps, and indexes outside the table, read as opaque black,
// while GetColorOr returns its fallback instead. SetColorsRGB replaces the whole table with
// exactly the given count.
TEST(WidgetState, ColourTable) {
    LogWidget w("w", nullptr);
    w.SetColor(1, Color(1, 2, 3));
    w.SetColor(5, Color(9, 9, 9));
    ASSERT_EQ(w.mColors.size(), 6u);
    for (int i : {0, 2, 3, 4}) EXPECT_EQ(w.GetColor(i), Color(0, 0, 0, 255)) << i;
    EXPECT_EQ(w.GetColor(40), Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColor(-1), Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColorOr(40, Color(7, 7, 7)), Color(7, 7, 7));
    static const int rgb[][3] = {{10, 20, 30}};
    w.SetColorsRGB(rgb, 1);
    ASSERT_EQ(w.mColors.size(), 1u);
    EXPECT_EQ(w.GetColor(0), Color(10, 20, 30, 255));
}

// Negative indexes, down to INT_MIN, neither resize the table nor write to it, and they read back
// as opaque black.
TEST(WidgetState, NegativeColourIndexIsIgnored) {
    LogWidget w("w", nullptr);
    static const int rgb[][3] = {{10, 20, 30}, {40, 50, 60}};
    w.SetColorsRGB(rgb, 2);
    for (int index : {-1, -7, INT_MIN}) {
        w.SetColor(index, Color(255, 0, 0));
        ASSERT_EQ(w.mColors.size(), 2u) << index;
        EXPECT_EQ(w.GetColor(0), Color(10, 20, 30, 255)) << index;
        EXPECT_EQ(w.GetColor(1), Color(40, 50, 60, 255)) << index;
        EXPECT_EQ(w.GetColor(index), Color(0, 0, 0, 255)) << index;
    }
}

// A positive code n means button 0 with count n, and a negative code -n means button 1 with count
// n. Code 3 means button 2 with count 1. Press and release decode codes the same way.
TEST(WidgetState, ClickCodeSplit) {
    struct Rec : Widget {
        int button = -9, count = -9;
        void MouseDown(int, int, int b, int c) override { button = b, count = c; }
        void MouseUp(int, int, int b, int c) override { button = b, count = c; }
    } w;
    struct {
        int code, button, count;
    } cases[] = {{1, 0, 1}, {2, 0, 2}, {-1, 1, 1}, {-2, 1, 2}, {3, 2, 1},
                 // The most negative code has no positive count: it saturates.
                 {INT_MIN, 1, INT_MAX}};
    for (auto& c : cases) {
        w.MouseDownCode(0, 0, c.code);
        EXPECT_EQ(w.button, c.button) << c.code;
        EXPECT_EQ(w.count, c.count) << c.code;
        w.button = w.count = -9;
        w.MouseUpCode(0, 0, c.code);
        EXPECT_EQ(w.button, c.button) << c.code;
        EXPECT_EQ(w.count, c.count) << c.code;
    }
}

// Only a single-click press records mLastClickX and mLastClickY. The double click at (9,9) leaves
// (5,6) in place.
TEST(WidgetState, LastClickOnlyForSingleClicks) {
    LogWidget w("w", nullptr);
    w.MouseDownCode(5, 6, 1);
    w.MouseDownCode(9, 9, 2);
    EXPECT_EQ(w.mLastClickX, 5);
    EXPECT_EQ(w.mLastClickY, 6);
}

// A negative value counts as one digit here, and INT_MAX has ten.
TEST(WidgetState, CountDigits) {
    LogWidget w("w", nullptr);
    struct {
        int v, n;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {-5, 1}, {2147483647, 10}};
    for (auto& c : cases) EXPECT_EQ(w.CountDigits(c.v), c.n) << c.v;
}

class DrawNumberTest : public ::testing::Test {
protected:
    MemoryImage strip, target;
    LogWidget w{"w", nullptr};
    // Digit d's cell starts at x = 2d.
    void SetUp() override {
        // Ten 2 x 2 cells; cell d is coloured (d * 20, 0, 0).
        strip.Create(20, 2);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 20; x++)
                strip.GetBits()[y * 20 + x] = 0xFF000000u | (uint32_t((x / 2) * 20) << 16);
        strip.BitsChanged();
        target.Create(20, 2);
    }
};

// The digit whose cell was drawn at a pixel (-1 for an untouched pixel).
int DigitAt(MemoryImage& img, int x, int y) {
    // Rounds red / 20 to the nearest digit to absorb small colour error: red 80 gives (80 + 10) /
    // 20 = 4. A zero alpha marks a pixel nothing was drawn on.
    uint32_t p = PixelAt(img, x, y);
    if ((p >> 24) == 0) return -1;
    return (static_cast<int>((p >> 16) & 255) + 10) / 20;
}

// 407 is drawn with spacing 1. Each 2-pixel cell is followed by a 1-pixel gap, so digits start at
// x 0, 3 and 6, and pixels 2, 5, 8 and 9 stay untouched.
TEST_F(DrawNumberTest, DrawsEachDigitCell) {
    Graphics g(&target);
    w.DrawNumber(&g, 407, 0, 0, &strip, 1);
    int expected[] = {4, 4, -1, 0, 0, -1, 7, 7, -1, -1};
    for (int x = 0; x < 10; x++) {
        EXPECT_EQ(DigitAt(target, x, 0), expected[x]) << x;
        EXPECT_EQ(DigitAt(target, x, 1), expected[x]) << x;
    }
}

// Zero draws a single 0 cell, while a negative number draws nothing at all.
TEST_F(DrawNumberTest, ZeroDrawsOneCellAndNegativeNothing) {
    Graphics g(&target);
    w.DrawNumber(&g, 0, 0, 0, &strip, 0);
    EXPECT_EQ(DigitAt(target, 0, 0), 0);
    EXPECT_EQ(DigitAt(target, 1, 0), 0);
    EXPECT_EQ(DigitAt(target, 2, 0), -1);
    w.DrawNumber(&g, -3, 10, 0, &strip, 0);
    for (int x = 10; x < 20; x++) EXPECT_EQ(DigitAt(target, x, 0), -1) << x;
}

// The centred-line helpers measure with the context's font; a context
// without one draws nothing and reports an empty text box.
TEST(WidgetText, HelpersWithoutAFontDrawAndMeasureNothing) {
    const Color kBackground(10, 20, 30);
    MemoryImage image;
    image.Create(100, 30);
    LogWidget w("w", nullptr);
    w.Resize(0, 0, 100, 30);
    Graphics g(&image);
    g.SetColor(kBackground);
    g.FillRect(0, 0, 100, 30);
    const uint32_t background = PixelAt(image, 0, 0);

    FakeFont font;
    g.SetFont(&font);
    // With FakeFont the returned box is 30 x 13 at (35,10), centred in the 100-wide widget: (100 -
    // 30) / 2 = 35.
    EXPECT_EQ(w.DrawCenteredLine(&g, 20, "Hello"), Rect(35, 10, 30, 13));

    g.SetFont(nullptr);
    g.SetColor(Color(255, 255, 255));
    // Without a font, the box collapses to zero size at the centre x of 50 and the given y of 20.
    EXPECT_EQ(w.DrawCenteredLine(&g, 20, "Hello"), Rect(50, 20, 0, 0));
    Rect shadowed = w.DrawCenteredLineShadowed(&g, 20, "Hello", Color(255, 255, 255),
                                               Color(0, 0, 0), Point(2, 3));
    EXPECT_EQ(shadowed.mX, 50);
    EXPECT_EQ(shadowed.mY, 20);
    w.DrawTaggedString(&g, "^FF0000^Red", 0, 20, 100, 0);
    EXPECT_EQ(w.DrawWordWrapped(&g, Rect(0, 0, 100, 30), "some words to wrap", 0, 0), 0);
    EXPECT_EQ(w.GetWordWrappedHeight(&g, 100, "some words to wrap", 0), 0);
    // Every pixel still matches the background, so none of the font-less calls drew anything.
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 100; x++) ASSERT_EQ(PixelAt(image, x, y), background) << x << "," << y;
}

}  // namespace
