/*
 * Checks PageBook, which loads pages of timed text items and pictures from an ini book and plays
 * them item by item on each Update. Characters type out, the item holds, then the next item or
 * page begins, and starts, ends and the book's end are reported to a HistoryListener. BookLog
 * stamps each report with a tick that the tests advance in step with Update, so the event strings
 * show when each report came. TipCounter puts a counting lambda into PageBook::sTipMaker so the
 * tip windows the books build can be counted and their arguments read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdventureTestUtil.h"
#include "game/PageBook.h"
#include "widgets/Widget.h"

using namespace Kavo;

namespace {

const std::string kBooks = advtest::kFixtures + "books/";

// Logs the book's reports with the tick they came in.
class BookLog : public HistoryListener {
public:
    void OnPageItemStart(int item) override { mEvents.push_back("start " + std::to_string(item) + " @" + Now()); }
    void OnPageItemEnd(int item) override { mEvents.push_back("end " + std::to_string(item) + " @" + Now()); }
    void OnBookEnd() override { mEvents.push_back("book end @" + Now()); }
    // Reports carry mTick as the test set it before the Update that made them.
    std::string Now() const { return std::to_string(mTick); }
    int mTick = 0;
    std::vector<std::string> mEvents;
};

// Counts the tip windows the books build.
struct TipCounter {
    int mBuilt = 0;
    std::vector<std::vector<int>> mArgs;
    TipCounter() {
        // The lambda holds this, so the counter must outlive every book that builds tips while it
        // is set; the destructor clears the maker again.
        PageBook::sTipMaker = [this](int w, int h, bool sound, int x, int y) -> Widget* {
            ++mBuilt;
            mArgs.push_back({w, h, sound ? 1 : 0, x, y});
            return new Widget();
        };
    }
    ~TipCounter() { PageBook::sTipMaker = nullptr; }
};

}  // namespace

// story.txt has two pages, and its first item holds 40 characters. All 40 show at tick 195, the
// item ends at 400 and the next starts at 401, and only then is that item's tip window built.
TEST(PageBook, FortyCharactersTypeOutThenHoldAndTheNextItemStarts) {
    TipCounter tips;
    BookLog log;
    PageBook book;
    book.Load(kBooks + "story.txt", &log);
    EXPECT_EQ(book.mX, 40);
    EXPECT_FALSE(book.mShowGirl);
    ASSERT_EQ(book.PageCount(), 2);
    EXPECT_EQ(book.CurrentItem()->mText.size(), 40u);
    EXPECT_EQ(tips.mBuilt, 1);
    EXPECT_EQ(tips.mArgs[0][0], 370);  // w + 70
    EXPECT_EQ(tips.mArgs[0][2], 0);     // no sound unless the owner asks
    int lastCharTick = -1;
    for (log.mTick = 1; log.mTick <= 401; ++log.mTick) {
        book.Update();
        if (lastCharTick < 0 && book.mItem == 0 && book.mVisibleChars == 40) lastCharTick = log.mTick;
        if (log.mTick == 399) EXPECT_EQ(book.mVisibleChars, 40);
    }
    EXPECT_EQ(lastCharTick, 195);
    EXPECT_EQ(log.mEvents, (std::vector<std::string>{"start 0 @1", "end 0 @400", "start 1 @401"}));
    EXPECT_EQ(tips.mBuilt, 2);  // the second item's window came at its start
}

// A skip after 50 ticks shows all 40 characters with mTimer 300, and the item ends at tick 150,
// 100 updates later. The second item is still typing: the first skip shows it whole and the second
// sets mTimer 30, so it ends at the next update and the book moves to page 1.
TEST(PageBook, SkipShowsTheWholeItemAndASecondSkipEndsIt) {
    BookLog log;
    PageBook book;
    book.Load(kBooks + "story.txt", &log);
    for (log.mTick = 1; log.mTick <= 50; ++log.mTick) book.Update();
    book.SkipItem();
    EXPECT_EQ(book.mVisibleChars, 40);
    EXPECT_EQ(book.mTimer, 300);
    EXPECT_FALSE(book.IsPageDone());
    for (; log.mTick <= 149; ++log.mTick) book.Update();
    EXPECT_EQ(log.mEvents.size(), 1u);  // still holding after 99 ticks
    book.Update();                      // the 100th ends it
    EXPECT_EQ(log.mEvents.back(), "end 0 @150");
    // The second item: typing, skip, skip, ends at the next tick.
    book.SkipItem();
    book.SkipItem();
    EXPECT_EQ(book.mTimer, 30);
    ++log.mTick;
    book.Update();
    EXPECT_EQ(log.mEvents.back(), "end 1 @151");
    EXPECT_EQ(book.mPage, 1);
}

TEST(PageBook, TheLastItemOfAPageSkippedToItsEndMakesThePageDone) {
    PageBook book;
    book.Load(kBooks + "story.txt", nullptr);
    // Item 1 is the last of page 0, and setting mItem directly passes over the first item.
    book.mItem = 1;
    book.SkipItem();
    book.SkipItem();
    EXPECT_TRUE(book.IsPageDone());
    // With two pages, NextPage succeeds once. The second call finds no page, marks the book
    // finished, and IsPageDone stays true.
    EXPECT_TRUE(book.NextPage());
    EXPECT_FALSE(book.NextPage());
    EXPECT_TRUE(book.mFinished);
    EXPECT_TRUE(book.IsPageDone());
}

// With a single rectangle in index.txt, every item takes its x and width from it.
TEST(PageBook, OneRectangleMakesEveryItemAnIndexItem) {
    PageBook book;
    book.Load(kBooks + "index.txt", nullptr);
    ASSERT_EQ(book.PageCount(), 1);
    const std::vector<PageItem>& items = book.mPages[0]->mItems;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].mX, 50);
    EXPECT_EQ(items[0].mW, 200);
    EXPECT_EQ(items[0].mKey, "Hello");
    EXPECT_EQ(items[0].mKept, 7);
    EXPECT_EQ(items[0].mColor, Color(255, 0, 0, 255));
    // Five pieces: the fifth is both the show and the hold time.
    EXPECT_EQ(items[0].mShowTime, 250);
    EXPECT_EQ(items[0].mHoldTime, 250);
    // Four coordinates read as rectangle 0 and the key "20".
    EXPECT_EQ(items[1].mX, 50);
    EXPECT_EQ(items[1].mKey, "20");
    EXPECT_EQ(items[1].mShowTime, 0);  // atoi of "Key"
    EXPECT_EQ(items[1].mHoldTime, 0);
}

TEST(PageBook, ExplicitItemsTakeTheirOptionalPieces) {
    PageBook book;
    book.Load(kBooks + "story.txt", nullptr);
    const PageItem& second = book.mPages[0]->mItems.at(1);
    EXPECT_EQ(second.mShowTime, 20);
    EXPECT_EQ(second.mHoldTime, 10);
    EXPECT_EQ(second.mKeptFlag, 1);
    const PageItem& third = book.mPages[1]->mItems.at(0);
    EXPECT_EQ(third.mColor, Color(0, 255, 0, 255));  // the alpha byte counts when not 0
    EXPECT_EQ(third.mColor.mAlpha, 255);
    EXPECT_EQ(book.mPages[0]->mPictures.size(), 1u);
    EXPECT_EQ(book.mPages[0]->mPictures[0]->mX, 10.0f);
}

// Items and pictures with too few pieces are dropped and reading goes on, leaving Good, SecondRect
// and one picture.
TEST(PageBook, MalformedItemsAndPicturesAreSkipped) {
    PageBook book;
    book.Load(kBooks + "malformed.txt", nullptr);
    ASSERT_EQ(book.PageCount(), 1);
    std::vector<std::string> keys;
    for (const PageItem& item : book.mPages[0]->mItems) keys.push_back(item.mKey);
    EXPECT_EQ(keys, (std::vector<std::string>{"Good", "SecondRect"}));
    // The short rectangle keeps its number, its missing numbers 0.
    EXPECT_EQ(book.mPages[0]->mItems[1].mX, 5);
    EXPECT_EQ(book.mPages[0]->mItems[1].mW, 0);
    EXPECT_EQ(book.mPages[0]->mPictures.size(), 1u);
}

// Four books with nothing to play: an ini never parsed, zero pages, a negative count whose Page0
// section is ignored, and one page holding only a picture. Each reports the book's end exactly
// once, however many updates follow. The tick reads 0 because mTick is never advanced here.
TEST(PageBook, BooksWithoutItemsEndOnce) {
    const struct {
        const char* name;
        const char* text;
        int pages;
    } cases[] = {
        {"missing file", nullptr, 0},
        {"no pages", "[Main]\nPagesCount=0\n", 0},
        {"negative count", "[Main]\nPagesCount=-4\n[Page0]\nText0=1,1,1,1,A,ff,0\n", 0},
        {"page without items", "[Main]\nPagesCount=1\n[Page0]\nImage0=1,1,x.png\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile_t file;
        if (c.text != nullptr) file.Parse(c.text, std::string(c.text).size(), true);
        BookLog log;
        PageBook book;
        book.Load(file, c.name, &log);
        EXPECT_EQ(book.PageCount(), c.pages);
        for (int i = 0; i < 10; ++i) book.Update();
        EXPECT_EQ(log.mEvents, (std::vector<std::string>{"book end @0"}));
        EXPECT_TRUE(book.mFinished);
    }
}

// Only Page0 exists, so pages 1 and 2 are empty. Its item with both times 1 starts at tick 1 and
// ends at 2, and the empty pages bring no item reports before the book ends at 3.
TEST(PageBook, MorePagesThanSectionsGiveEmptyPagesAndTheCountIsCapped) {
    IniFile_t file;
    const std::string text = "[Main]\nPagesCount=3\n[Page0]\nText0=1,1,10,10,A,ff,0,1,1\n";
    file.Parse(text.data(), text.size(), true);
    BookLog log;
    PageBook book;
    book.Load(file, "book", &log);
    ASSERT_EQ(book.PageCount(), 3);
    EXPECT_TRUE(book.mPages[1]->mItems.empty());
    for (log.mTick = 1; log.mTick <= 4; ++log.mTick) book.Update();
    EXPECT_EQ(log.mEvents, (std::vector<std::string>{"start 0 @1", "end 0 @2", "book end @3"}));

    // Loading into the same book replaces its three pages, and a count of 5000 is cut to 1000.
    const std::string huge = "[Main]\nPagesCount=5000\n";
    file.Parse(huge.data(), huge.size(), true);
    book.Load(file, "huge", nullptr);
    EXPECT_EQ(book.PageCount(), 1000);
}
