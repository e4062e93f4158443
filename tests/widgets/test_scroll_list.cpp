/*
 * Checks ScrollbarWidget geometry, value clamping, auto-repeat and thumb dragging, and ListWidget
 * line handling, highlighting, sorting and scrolling. The host is a fake, and most tests work
 * through a WidgetManager. ScrollLog records scroll positions and list events in the order they
 * arrive. In the list fixture two lists are chained through mNextList and mPrevList. The checks
 * show line changes, highlights, selection, sorting and scroll position on the first list carried
 * over to the second, and a sort key made from the text of both.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"

using namespace widget_test;

namespace {

class ScrollLog : public ScrollListener, public ListListener {
public:
    // Every value reported through ScrollPosition, repeats included.
    std::vector<double> mPositions;
    std::vector<std::string> mLog;
    void ScrollPosition(int, double p) override { mPositions.push_back(p); }
    void ListClicked(int id, int line, int count) override {
        mLog.push_back("click " + std::to_string(id) + " " + std::to_string(line) + " " +
                       std::to_string(count));
    }
    void ListClosed(int id) override { mLog.push_back("closed " + std::to_string(id)); }
    void ListHiliteChanged(int id, int oldLine, int newLine) override {
        mLog.push_back("hilite " + std::to_string(id) + " " + std::to_string(oldLine) + " " +
                       std::to_string(newLine));
    }
};

class ScrollbarTest : public ::testing::Test {
protected:
    FakeHost host;
    ScrollLog listener;
    WidgetManager m{nullptr};
    ScrollbarWidget bar{9, &listener};
    void SetUp() override {
        SetUpManager(m);
        m.AddWidget(&bar);
        // 132 pixels minus a 16 pixel arrow at each end leave a 100 pixel track.
        bar.ResizeWithArrows(0, 0, 16, 132);  // track of 100 pixels
    }
    void TearDown() override { m.RemoveAllWidgets(); }
    // The updates (1..n) after which the value changed.
    std::vector<int> StepTimes(int updates) {
        std::vector<int> times;
        double last = bar.mValue;
        for (int t = 1; t <= updates; t++) {
            m.UpdateFrame();
            if (bar.mValue != last) times.push_back(t);
            last = bar.mValue;
        }
        return times;
    }
};

TEST_F(ScrollbarTest, Geometry) {
    struct {
        double max, page;
        int thumb;
        bool disabled;
    } cases[] = {
        {1000, 10, 8, false},  // at least 8 pixels, not 1
        {100, 10, 10, false},  {100, 50, 50, false},
        {10, 20, 0, true},     // nothing to scroll
        {10, 10, 0, true},     {0, 0, 0, true},
    };
    // Thumb length is track * page / maximum, with an 8 pixel floor: 100 * 10 / 1000 = 1 becomes
    // 8, and 100 * 10 / 100 = 10. When the page covers everything, the bar and both arrows are
    // disabled and there is no thumb.
    for (auto& c : cases) {
        bar.SetMaximum(c.max);
        bar.SetPageSize(c.page);
        EXPECT_EQ(bar.GetTrackLength(), 100);
        EXPECT_EQ(bar.GetThumbLength(), c.thumb) << c.max << "/" << c.page;
        EXPECT_EQ(bar.mDisabled, c.disabled) << c.max << "/" << c.page;
        EXPECT_EQ(bar.mUpButton->mDisabled, c.disabled);
        EXPECT_EQ(bar.mDownButton->mDisabled, c.disabled);
    }
    bar.SetMaximum(100);
    bar.SetPageSize(10);
    bar.SetValue(45);
    // Here one pixel of track equals one value ((100 - 10) pixels for 100 - 10 values), so value
    // 45 puts the thumb 45 pixels below the 16 pixel up arrow, at 61..70.
    EXPECT_EQ(bar.GetThumbOffset(), 16 + 45);
    // Points above 61 compare as -1, points on the thumb as 0, and points from 61 + 10 = 71 down
    // as 1.
    EXPECT_EQ(bar.ComparePointToThumb(0, 60), -1);
    EXPECT_EQ(bar.ComparePointToThumb(0, 61), 0);
    EXPECT_EQ(bar.ComparePointToThumb(0, 71), 1);
}

TEST_F(ScrollbarTest, HideWhenUnneeded) {
    bar.SetHideWhenUnneeded(true);
    // With no maximum yet there is nothing to scroll, so the bar hides at once; it shows with its
    // arrows once the maximum exceeds the page, and hides again when the page exceeds the maximum.
    EXPECT_FALSE(bar.mVisible);
    bar.SetMaximum(100);
    bar.SetPageSize(10);
    EXPECT_TRUE(bar.mVisible);
    EXPECT_TRUE(bar.mUpButton->mVisible);
    bar.SetPageSize(200);
    EXPECT_FALSE(bar.mVisible);
    EXPECT_FALSE(bar.mDownButton->mVisible);
}

TEST_F(ScrollbarTest, ValueClampsAndReportsTwice) {
    bar.SetMaximum(100);
    bar.SetPageSize(10);
    listener.mPositions.clear();
    bar.SetValue(500);
    // The largest value is max - page = 100 - 10 = 90, and the listener hears that value twice
    // from one SetValue.
    EXPECT_EQ(bar.mValue, 90);
    EXPECT_EQ(listener.mPositions, (std::vector<double>{90, 90}));
    EXPECT_TRUE(bar.IsAtEnd());
    bar.SetValue(-3);
    EXPECT_EQ(bar.mValue, 0);
}

TEST_F(ScrollbarTest, ZeroTrackNeverDividesByZero) {
    bar.SetMaximum(100);
    bar.SetPageSize(10);
    // Two 16 pixel arrows fill all 32 pixels and leave a zero track, so there is no thumb and
    // setting the thumb offset leaves the value at 0.
    bar.ResizeWithArrows(0, 0, 16, 32);  // the arrows take everything
    EXPECT_EQ(bar.GetThumbLength(), 0);
    bar.SetThumbOffset(40);
    EXPECT_EQ(bar.mValue, 0);
}

TEST_F(ScrollbarTest, TrackAutoRepeatCadence) {
    bar.SetMaximum(100);
    bar.SetPageSize(10);
    bar.SetValue(90);
    // y 20 is above the thumb, which sits at 16 + 90 = 106 for value 90, so the press pages up by
    // 10 at once.
    m.MouseDown(5, 20, 1);  // above the thumb
    EXPECT_EQ(bar.mValue, 80);
    // While the button is held, the first repeat comes on update 25 and later ones every 5
    // updates: eight more pages, from 80 down to 0.
    EXPECT_EQ(StepTimes(100), (std::vector<int>{25, 30, 35, 40, 45, 50, 55, 60}));
    EXPECT_EQ(bar.mValue, 0);
    EXPECT_EQ(bar.mUpdateMode, 0);  // the thumb reached the pointer
    m.MouseUp(5, 20, 1);
}

TEST_F(ScrollbarTest, ArrowAutoRepeatCadence) {
    bar.SetMaximum(100);
    bar.SetPageSize(10);
    bar.SetValue(50);
    // y 120 is on the down arrow (116..132). It steps by 1 at once, then after the same 25 update
    // delay it steps on every update.
    m.MouseDown(5, 120, 1);  // the down arrow
    EXPECT_EQ(bar.mValue, 51);
    EXPECT_EQ(StepTimes(28), (std::vector<int>{25, 26, 27, 28}));
    m.MouseUp(5, 120, 1);
}

TEST_F(ScrollbarTest, ThumbDrag) {
    bar.SetMaximum(100);
    bar.SetPageSize(10);
    m.MouseDown(5, 20, 1);  // on the thumb at value 0 (16..26)
    EXPECT_TRUE(bar.mPressedOnThumb);
    // Dragging by 45 pixels moves the value by 45, since a pixel equals a value on this track.
    m.MouseMove(5, 20 + 45);
    EXPECT_EQ(bar.mValue, 45);
    // Dragging far past the end clamps the value to 90.
    m.MouseMove(5, 500);
    EXPECT_EQ(bar.mValue, 90);
    m.MouseUp(5, 500, 1);
    EXPECT_FALSE(bar.mPressedOnThumb);
}

class ListTest : public ::testing::Test {
protected:
    FakeHost host;
    FakeFont font;  // 13 pixels a line
    ScrollLog listener;
    WidgetManager m{nullptr};
    ListWidget list{1, &font, &listener};
    ListWidget column{2, &font, &listener};
    void SetUp() override {
        SetUpManager(m);
        // 8 + 13 * 4 pixels fit four 13 pixel lines inside a 4 pixel inset at the top and at the
        // bottom.
        list.Resize(0, 0, 100, 8 + 13 * 4);
        column.Resize(100, 0, 100, 8 + 13 * 4);
        // Chaining makes the second list a column of the first, which takes on its line changes,
        // highlight, selection, sort order and scroll position.
        list.mNextList = &column;
        column.mPrevList = &list;
        m.AddWidget(&list);
        m.AddWidget(&column);
    }
    void TearDown() override { m.RemoveAllWidgets(); }
};

TEST_F(ListTest, SortedInsertKeepsColumnsAligned) {
    list.AddLine("b", true);
    list.AddLine("d", true);
    // A sorted add returns where the line went, and the chained column gets a "-" placeholder for
    // each new line.
    EXPECT_EQ(list.AddLine("c", true), 1);
    EXPECT_EQ(list.mLines, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(column.mLines, (std::vector<std::string>{"-", "-", "-"}));
    column.SetLine(1, "x");
    EXPECT_EQ(column.GetLine(1), "x");
    EXPECT_EQ(list.FindLine("d"), 2);
    EXPECT_EQ(list.FindLine("zz"), -1);
}

TEST_F(ListTest, LineIndexesAreBoundsChecked) {
    list.AddLine("a", false);
    EXPECT_EQ(list.GetLine(-1), "");
    EXPECT_EQ(list.GetLine(5), "");
    // SetLine, RemoveLine and the colour setters ignore out-of-range indexes, and an unknown text
    // changes nothing.
    list.SetLine(5, "x");
    list.SetLine(-2, "x");
    list.RemoveLine(5);
    list.RemoveLine(-3);
    list.SetLineColor(7, Color(1, 2, 3));
    list.SetLineColorByText("nothing", Color(1, 2, 3));
    EXPECT_EQ(list.mLines, (std::vector<std::string>{"a"}));
    EXPECT_EQ(column.mLines.size(), 1u);
    // Removing a real line removes it from the column as well.
    list.RemoveLine(0);
    EXPECT_EQ(list.GetLineCount(), 0);
    EXPECT_EQ(column.GetLineCount(), 0);
}

TEST_F(ListTest, HiliteFollowsThePointerAcrossTheChain) {
    for (const char* s : {"a", "b", "c"}) list.AddLine(s, false);
    m.MouseMove(10, 4 + 13 + 2);
    EXPECT_EQ(list.mHiliteIdx, 1);
    EXPECT_EQ(column.mHiliteIdx, 1);
    EXPECT_EQ(host.mCursors.back(), CURSOR_HAND);
    m.MouseMove(10, 4 + 13 * 3 + 2);  // below the last line
    EXPECT_EQ(list.mHiliteIdx, -1);
    EXPECT_EQ(listener.mLog, (std::vector<std::string>{"hilite 1 -1 1", "hilite 2 -1 1",
                                                       "hilite 1 1 -1", "hilite 2 1 -1"}));
    EXPECT_EQ(host.mCursors.back(), CURSOR_POINTER);
}

TEST_F(ListTest, ClickReportsTheHilitedLineWithoutSelecting) {
    for (const char* s : {"a", "b"}) list.AddLine(s, false);
    m.MouseMove(10, 6);
    listener.mLog.clear();
    // The click reports the highlighted line and the press count (2) but leaves the selection at
    // -1; SetSelect, by contrast, copies the selection to the column.
    m.MouseDown(10, 6, 2);
    m.MouseUp(10, 6, 1);
    EXPECT_EQ(listener.mLog, (std::vector<std::string>{"click 1 0 2"}));
    EXPECT_EQ(list.mSelectIdx, -1);
    list.SetSelect(1);
    EXPECT_EQ(column.mSelectIdx, 1);
}

TEST_F(ListTest, SortKeysPadAndChain) {
    // Numeric text is left-padded to two places, so "9" sorts as "09", ahead of "10"; the key then
    // appends the column's text.
    list.mMaxNumericPlaces = 2;
    list.AddLine("10", false);
    list.AddLine("9", false);
    column.SetLine(0, "ten");
    column.SetLine(1, "nine");
    list.SetLineColor(1, Color(1, 2, 3));
    EXPECT_EQ(list.GetSortKey(1), "09nine");
    // Sorting moves the column's lines and each line's colour along with the lines, in both lists.
    list.SortLines(true);
    EXPECT_EQ(list.mLines, (std::vector<std::string>{"9", "10"}));
    EXPECT_EQ(column.mLines, (std::vector<std::string>{"nine", "ten"}));
    EXPECT_EQ(list.mLineColors[0], Color(1, 2, 3));
    EXPECT_EQ(column.mLineColors[0], Color(1, 2, 3));
    // With mSortFromChild the column's text comes first in the key.
    list.mSortFromChild = true;
    EXPECT_EQ(list.GetSortKey(0), "nine09");
    list.SortLines(false);  // "ten10" before "nine09"
    EXPECT_EQ(list.mLines, (std::vector<std::string>{"10", "9"}));
    EXPECT_EQ(column.mLines, (std::vector<std::string>{"ten", "nine"}));
}

TEST(ListSort, ShorterPrefixFirstAndEqualKeysKeepOrder) {
    ListWidget list(1, nullptr, nullptr);
    // A key that is a prefix of another sorts first, and equal keys keep their insertion order, as
    // the colour on the first "a" shows.
    for (const char* s : {"ab", "a", "b", "a"}) list.AddLine(s, false);
    list.SetLineColor(1, Color(9, 9, 9));
    list.SortLines(true);
    EXPECT_EQ(list.mLines, (std::vector<std::string>{"a", "a", "ab", "b"}));
    EXPECT_EQ(list.mLineColors[0], Color(9, 9, 9));  // the first "a" stays first
}

TEST_F(ListTest, ScrollBarWiring) {
    ScrollbarWidget bar(2, &list);
    list.mScrollbar = &bar;
    m.AddWidget(&bar);
    bar.ResizeWithArrows(200, 0, 16, 100);
    list.Resize(0, 0, 100, 8 + 13 * 4);
    for (int i = 0; i < 20; i++) list.AddLine(std::string("l").append(std::to_string(i)), false);
    // The bar's maximum is the line count, and its page is the four visible lines.
    EXPECT_EQ(bar.mMaxValue, 20);
    EXPECT_DOUBLE_EQ(bar.mPageSize, 4);
    m.SetFocus(&list);
    // One wheel notch down scrolls 5 lines through the bar, and the new position passes on to the
    // column.
    m.MouseWheel(-1);
    EXPECT_EQ(bar.mValue, 5);
    EXPECT_EQ(list.mPosition, 5);
    EXPECT_EQ(column.mPosition, 5);  // down the chain
    m.MouseWheel(1);
    EXPECT_EQ(list.mPosition, 0);
    list.RemoveAll();
    EXPECT_EQ(bar.mMaxValue, 0);
    // The list must drop its pointer here, because bar is a local of this test and goes away while
    // the list lives on in the fixture.
    list.mScrollbar = nullptr;
    m.RemoveWidget(&bar);
}

TEST_F(ListTest, ClosedWhenLeavingTheManager) {
    // Leaving the manager reports ListClosed with the list's id.
    m.RemoveWidget(&column);
    EXPECT_EQ(listener.mLog, (std::vector<std::string>{"closed 2"}));
}

TEST(ListDraw, SelectedLineBackground) {
    FakeHost host;
    FakeFont font;
    MemoryImage image;
    image.Create(50, 40);
    ListWidget list(1, &font, nullptr);
    list.Resize(0, 0, 50, 40);
    list.AddLine("a", false);
    list.AddLine("b", false);
    list.SetSelect(1);
    Graphics g(&image);
    list.Draw(&g);
    EXPECT_EQ(PixelAt(image, 1, 4 + 13 + 3), 0xFF000080u);  // selection background
    EXPECT_EQ(PixelAt(image, 1, 4 + 3), 0xFFFFFFFFu);       // background
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFFFFFFu);           // outline colour 1
}

}  // namespace

namespace {

TEST(ListMends, NestedListIsClosedOnceWhenItsScreenLeaves) {
    FakeHost host;
    ScrollLog listener;
    WidgetManager m(nullptr);
    LogWidget screen("screen", nullptr);
    ListWidget list(3, nullptr, &listener);
    // The list reaches the manager only through its parent screen, and removing the screen closes
    // it exactly once.
    screen.AddWidget(&list);
    m.AddWidget(&screen);
    m.RemoveWidget(&screen);
    EXPECT_EQ(listener.mLog, (std::vector<std::string>{"closed 3"}));
    // Detached here because list is destroyed before screen at the end of the scope, and screen
    // would otherwise still point to it.
    screen.RemoveWidget(&list);
}

TEST(ListMends, NoFontMeansNoLineUnderThePointer) {
    FakeHost host;
    ScrollLog listener;
    WidgetManager m(nullptr);
    SetUpManager(m);
    ListWidget list(3, nullptr, &listener);  // line height 0
    list.Resize(0, 0, 100, 100);
    list.AddLine("a", false);
    m.AddWidget(&list);
    m.MouseMove(10, 50);
    // With a zero line height no line lies under the pointer, and the page size is 1 rather than
    // zero.
    EXPECT_EQ(list.mHiliteIdx, -1);
    EXPECT_EQ(list.mPageSize, 1);
    m.RemoveWidget(&list);
}

}  // namespace
