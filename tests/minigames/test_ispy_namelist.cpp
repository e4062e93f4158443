// The list panel of names to find: cells and centred texts from the font's
// measures, names beyond the last cell, and the strike line growing over 70
// ticks.
#include <gtest/gtest.h>

#include "ISpyTestSupport.h"
#include "effects/ResourceImages.h"
#include "game/TermTable.h"
#include "graphics/Font.h"
#include "graphics/MemoryImage.h"
#include "minigames/ISpy/ItemNameList.h"

using Kavo::ItemNameEntry;
using Kavo::ItemNameList;

namespace {

// 7 pixels a character; height 20, ascent 15, padding 2: 3 below the glyphs.
class FixedFont : public Kavo::Font {
public:
    FixedFont() {
        mHeight = 20;
        mAscent = 15;
        mAscentPadding = 2;
    }
    int StringWidth(const std::string& text) override { return 7 * int(text.size()); }
    // Duplicate returns a copy of this fixed font, so a holder of the copy measures the same way.
    Kavo::Font* Duplicate() override { return new FixedFont(*this); }
};

// The strike-line picture handed out by the lookup. SetUp points it at the fixture's 140 x 12
// image and TearDown clears it with the lookup.
Kavo::MemoryImage* gLine = nullptr;
// Only IMAGE_LINEDONE resolves; every other resource name gives null.
Kavo::MemoryImage* LineLookup(const std::string& name) { return name == "IMAGE_LINEDONE" ? gLine : nullptr; }

class NameListTest : public ispytest::ISpyTest {
protected:
    // The term table is released and then loaded from terms.txt, so each test sees the same terms.
    // This is where "a" and "b" get the texts "Apple" and "Broad bean".
    void SetUp() override {
        ISpyTest::SetUp();
        line.Create(140, 12);
        gLine = &line;
        Kavo::SetResourceImageLookup(LineLookup);
        Kavo::TermTable::Release();
        ASSERT_TRUE(Kavo::TermTable::Instance()->Load("terms.txt"));
        list.mFont = &font;
    }
    void TearDown() override {
        Kavo::SetResourceImageLookup(nullptr);
        gLine = nullptr;
        Kavo::TermTable::Release();
        ISpyTest::TearDown();
    }
    // The names item0, item1, ... item(n-1), for lists longer than the cells.
    static std::vector<std::string> Names(int n) {
        std::vector<std::string> names;
        for (int i = 0; i < n; i++) names.push_back("item" + std::to_string(i));
        return names;
    }

    FixedFont font;
    Kavo::MemoryImage line;
    ItemNameList list;
};

// With 2 rows and 6 columns in 870 x 90, each cell is 870 / 6 = 145 wide and 90 / 2 = 45 high.
// "Apple" is 5 x 7 = 35 wide, so its text starts at 50 + 55 = 105. The strike starts at 50 + 2 =
// 52 and y 600 + 4 + 5 = 609.
TEST_F(NameListTest, TwelveCellsFilledRowByRow) {
    list.Layout(50, 600, 870, 90, 2, 6, {"a", "b", "cup"});
    ASSERT_EQ(list.mEntries.size(), 12u);
    const ItemNameEntry& a = *list.mEntries[0];
    EXPECT_EQ(a.mText, "Apple");
    EXPECT_EQ(a.mCellX, 50);
    EXPECT_EQ(a.mCellY, 600);
    EXPECT_EQ(a.mCellWidth, 145);
    EXPECT_EQ(a.mCellHeight, 45);
    EXPECT_EQ(a.mTextX, 50 + (145 - 35) / 2);
    EXPECT_EQ(a.mTextY, 600 + (45 - 3) / 2 + 7);
    // The strike line sits across the cell's top third.
    EXPECT_EQ(a.mStrike.mX, float(50 + (145 - 140) / 2));
    EXPECT_EQ(a.mStrike.mY, float(600 + 12 / 3 + 5));
    EXPECT_FALSE(a.mStrike.mCentred);

    const ItemNameEntry& cup = *list.mEntries[2];
    EXPECT_EQ(cup.mText, "cup");  // no term: the name itself
    EXPECT_EQ(cup.mCellX, 50 + 2 * 145);
    EXPECT_EQ(list.mEntries[1]->mText, "Broad bean");
    // "Broad bean" is 10 characters, 70 wide, centred in the second cell at 195 + 37 = 232.
    EXPECT_EQ(list.mEntries[1]->mTextX, 195 + (145 - 70) / 2);
    // Cells beyond the names are kept but left without a name or text.
    for (size_t i = 3; i < 12; i++) {
        EXPECT_TRUE(list.mEntries[i]->mName.empty()) << i;
        EXPECT_TRUE(list.mEntries[i]->mText.empty()) << i;
    }
}

// Only item0 to item11 get cells. item6 opens the second row at x 0, y 45. Find and StrikeName on
// the unlisted item12 change nothing.
TEST_F(NameListTest, NamesBeyondTheTwelfthAreNotListed) {
    list.Layout(0, 0, 870, 90, 2, 6, Names(13));
    ASSERT_EQ(list.mEntries.size(), 12u);
    EXPECT_EQ(list.mEntries[6]->mName, "item6");
    EXPECT_EQ(list.mEntries[6]->mCellX, 0);
    EXPECT_EQ(list.mEntries[6]->mCellY, 45);
    EXPECT_EQ(list.mEntries[11]->mName, "item11");
    EXPECT_EQ(list.Find("item12"), nullptr);
    list.StrikeName("item12");  // nothing to strike
    for (const auto& entry : list.mEntries) EXPECT_EQ(entry->mState, 0);
}

// "abcd" is 28 wide in a 10-pixel cell, so the text starts left of the cell. The vertical offset
// is (9 - 3) / 2 = 3, plus 7.
TEST_F(NameListTest, TextOfAnOddWidthIsPlacedWithTruncatingDivisions) {
    list.Layout(0, 0, 10, 9, 1, 1, {"abcd"});  // 28 wide in a 10-pixel cell
    EXPECT_EQ(list.mEntries[0]->mTextX, -9);  // (10 - 28) / 2 truncates toward zero
    EXPECT_EQ(list.mEntries[0]->mTextY, 3 + 7);
}

// StrikeName puts the entry in state 1. The Update at tick t shows the first 140 * t / 70 pixels
// of the line, so tick 35 shows 70. The 70th Update gives state 2 with the empty source rect, and
// mTicks then stays at 70.
TEST_F(NameListTest, TheStrikeLineGrowsOverSeventyTicks) {
    list.Layout(0, 0, 870, 90, 2, 6, {"a", "b"});
    list.StrikeName("b");
    ItemNameEntry& b = *list.mEntries[1];
    EXPECT_EQ(b.mState, 1);
    for (int tick = 1; tick < 70; tick++) {
        list.Update();
        ASSERT_EQ(b.mState, 1) << tick;
        ASSERT_EQ(b.mStrike.mSourceRect, Kavo::Rect(0, 0, 140 * tick / 70, 12)) << tick;
    }
    list.Update();
    EXPECT_EQ(b.mState, 2);
    EXPECT_EQ(b.mStrike.mSourceRect, Kavo::Rect());  // the whole line from now on
    list.Update();
    EXPECT_EQ(b.mTicks, 70);
    EXPECT_EQ(list.mEntries[0]->mState, 0);

    // Striking again changes nothing.
    list.StrikeName("b");
    EXPECT_EQ(b.mState, 2);
}

// With a name listed twice, Find and StrikeName both act on the first entry. A second strike on
// the already struck entry does not move on to the next one.
TEST_F(NameListTest, FindGivesTheFirstEntryOfTheName) {
    list.Layout(0, 0, 870, 90, 2, 6, {"a", "a"});
    EXPECT_EQ(list.Find("a"), list.mEntries[0].get());
    list.StrikeName("a");
    list.StrikeName("a");
    EXPECT_EQ(list.mEntries[0]->mState, 1);
    EXPECT_EQ(list.mEntries[1]->mState, 0);
}

}  // namespace
