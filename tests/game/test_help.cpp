// The help book and the help window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/GameApp.h"
#include "game/HelpPageBook.h"
#include "game/HelpWidget.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"

using namespace Kavo;

namespace {

// Fixture folder named by the QUILLORY_TEST_DATA build definition; it ends in a slash, so file
// names are appended directly.
const std::string kHelp = std::string(QUILLORY_TEST_DATA) + "/game/help/";

// The help files where the game opens them, in a folder of the test's own.
struct HelpFolder {
    // Initialized before the constructor body runs, so it holds the folder the test started in,
    // before the switch to the temporary one.
    std::filesystem::path mOld = std::filesystem::current_path();
    std::filesystem::path mPath;
    HelpFolder() {
        // mkdtemp rewrites the X's in place, so the pattern has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/quillory-help-XXXXXX";
        mPath = mkdtemp(pattern);
        // From here on, relative paths in the tests, such as data/help.txt, resolve to the copies
        // made below.
        std::filesystem::current_path(mPath);
        std::filesystem::create_directories(mPath / "UI");
        std::filesystem::create_directories(mPath / "data");
        // Help.txt and help.txt are two different fixtures: one goes to UI/, the other to data/,
        // which the first test loads. The term list is stored as termins.txt, the name the third
        // test loads.
        std::filesystem::copy_file(kHelp + "Help.txt", mPath / "UI/Help.txt");
        std::filesystem::copy_file(kHelp + "help.txt", mPath / "data/help.txt");
        std::filesystem::copy_file(kHelp + "terms.txt", mPath / "termins.txt");
    }
    ~HelpFolder() {
        // The old folder is restored before the temporary one is removed, so later tests run where
        // the suite started.
        std::filesystem::current_path(mOld);
        std::filesystem::remove_all(mPath);
    }
};

// Keeps every report as a (dialog id, button id) pair in arrival order, so tests compare whole
// sequences and catch extra or missing reports.
struct Answers : DialogListener {
    std::vector<std::pair<int, int>> mReports;
    void DialogButtonClicked(int dialogId, int buttonId) override { mReports.push_back({dialogId, buttonId}); }
};

// A missing button gives "(none)", so the label comparison fails instead of dereferencing null.
std::string Label(ButtonWidget* b) { return b != nullptr ? b->mLabel : "(none)"; }

}  // namespace

TEST(HelpBook, ReadsTextsAndPicturesAndSkipsShortItems) {
    HelpFolder folder;
    HelpPageBook book;
    book.Load("data/help.txt");
    ASSERT_EQ(book.PageCount(), 3);
    const HelpPage& first = *book.mPages[0];
    ASSERT_EQ(first.mTexts.size(), 2u);
    EXPECT_EQ(first.mTexts[0].mKey, "HelpHello");
    EXPECT_EQ(first.mTexts[0].mColor, Color(0x10, 0x20, 0x30, 255));
    EXPECT_EQ(first.mTexts[0].mJustification, 0);
    EXPECT_EQ(first.mTexts[0].mFont, nullptr);  // not a resource id
    EXPECT_EQ(first.mTexts[1].mColor, Color(0x20, 0x30, 0x40, 255));  // no alpha: opaque
    EXPECT_EQ(first.mTexts[1].mJustification, -1);
    ASSERT_EQ(first.mPictures.size(), 1u);
    EXPECT_EQ(first.mPictures[0]->mX, 5);
    EXPECT_EQ(first.mPictures[0]->mSourceRect, Rect(1, 2, 3, 4));
    // Too few pieces: the short text and the picture without a name are left
    // out, and reading goes on with the next key.
    const HelpPage& second = *book.mPages[1];
    ASSERT_EQ(second.mTexts.size(), 1u);
    EXPECT_EQ(second.mTexts[0].mKey, "HelpAfter");
    EXPECT_TRUE(second.mPictures.empty());
}

// The same book is loaded three times, and each Load replaces the pages of the one before. A count
// beyond the sections gives empty pages, a huge count is cut to kMaxPages, and a missing file
// leaves no pages at all.
TEST(HelpBook, PageCountBeyondTheSectionsGivesEmptyPagesAndIsBounded) {
    IniFile_t file;
    std::string text = "[Main]\nPagesCount=5\n[Page0]\nText0=1,2,3,4,K,0,0\n";
    file.Parse(text.data(), text.size(), true);
    HelpPageBook book;
    book.Load(file);
    EXPECT_EQ(book.PageCount(), 5);
    EXPECT_TRUE(book.mPages[4]->mTexts.empty());
    IniFile_t huge;
    text = "[Main]\nPagesCount=2000000000\n";
    huge.Parse(text.data(), text.size(), true);
    book.Load(huge);
    EXPECT_EQ(book.PageCount(), HelpPageBook::kMaxPages);
    book.Load("no/such/file.txt");
    EXPECT_EQ(book.PageCount(), 0);
}

// The player's name is filled into HelpHello, so with no player it reads "Hello, !". Other
// conversions, such as the %d in HelpPlain, stay as written, and a key the term table lacks comes
// back as the key itself.
TEST(HelpBook, TextsNameThePlayerAndShowOtherConversionsAsWritten) {
    HelpFolder folder;
    TermTable::Instance()->Load("termins.txt");
    HelpTextItem hello, plain, missing;
    hello.mKey = "HelpHello";
    plain.mKey = "HelpPlain";
    missing.mKey = "NoSuchKey";
    EXPECT_EQ(HelpPageBook::ItemText(hello), "Hello, !");
    auto* player = new PlayerProfile();
    player->mName = "Ada";
    // Only from here on is there a player, so the same item now reads with the name Ada.
    UsersManager::Instance().AddUser(player);
    EXPECT_EQ(HelpPageBook::ItemText(hello), "Hello, Ada!");
    EXPECT_EQ(HelpPageBook::ItemText(plain), "%d pairs");
    EXPECT_EQ(HelpPageBook::ItemText(missing), "NoSuchKey");
    UsersManager::Release();
    TermTable::Release();
}

// Each ButtonClicked(1) turns one page. The label and Previous's visibility are recorded before
// each click, so entry i describes page i. The third click, on Done, reports as dialog 333 with
// button 1 and leaves mResult at 1000.
TEST(HelpWindow, NextReadsNextNextDoneAndDoneClosesWithOne) {
    HelpFolder folder;
    GameApp app;
    // With false as the second argument the don't-show box stays hidden; the next test passes true
    // and its label shows.
    HelpWidget_t help(&app, false);
    Answers answers;
    help.mDialogListener = &answers;
    EXPECT_TRUE(help.mIsModal);
    EXPECT_FALSE(help.mLoader->GetWidget("DontShow")->mVisible);
    // With several pages, Close stays hidden; only the single-page case shows it.
    EXPECT_FALSE(help.mClose->mVisible);
    std::vector<std::string> labels;
    std::vector<bool> prev;
    for (int page = 0; page < 3; ++page) {
        labels.push_back(Label(help.mNext));
        prev.push_back(help.mPrev->mVisible);
        help.ButtonClicked(1);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Next", "Next", "Done"}));
    EXPECT_EQ(prev, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(answers.mReports, (std::vector<std::pair<int, int>>{{333, 1}}));
    EXPECT_EQ(help.mResult, 1000);
}

// A mouse press on the window turns a page like Next, and button 3 goes back one page, hiding
// Previous again on the first page. No report comes until a press on the last page, which acts as
// Done.
TEST(HelpWindow, PressesTurnPagesAndPreviousGoesBack) {
    HelpFolder folder;
    GameApp app;
    HelpWidget_t help(&app, true);
    Answers answers;
    help.mDialogListener = &answers;
    EXPECT_TRUE(help.mLoader->GetWidget("DontShowLbl")->mVisible);
    help.MouseDownCode(50, 50, 1);
    EXPECT_EQ(help.mBook.mPage, 1);
    help.ButtonClicked(3);
    EXPECT_EQ(help.mBook.mPage, 0);
    EXPECT_FALSE(help.mPrev->mVisible);
    help.MouseDownCode(50, 50, 1);
    help.MouseDownCode(50, 50, 1);
    EXPECT_EQ(Label(help.mNext), "Done");
    EXPECT_TRUE(answers.mReports.empty());
    help.MouseDownCode(50, 50, 1);  // past the last page: as the Done button
    EXPECT_EQ(answers.mReports, (std::vector<std::pair<int, int>>{{333, 1}}));
}

// SkipPages(2) moves to page 2 before single-page mode is set. After that only Close shows,
// presses no longer turn the page, and button 2 reports with its own id, {333, 2}.
TEST(HelpWindow, SinglePageShowsOnlyCloseAndIgnoresPresses) {
    HelpFolder folder;
    GameApp app;
    HelpWidget_t help(&app, false);
    Answers answers;
    help.mDialogListener = &answers;
    help.SkipPages(2);
    help.SetSinglePage(true);
    EXPECT_TRUE(help.mClose->mVisible);
    EXPECT_FALSE(help.mNext->mVisible);
    EXPECT_FALSE(help.mPrev->mVisible);
    help.MouseDownCode(50, 50, 1);
    EXPECT_EQ(help.mBook.mPage, 2);
    EXPECT_TRUE(answers.mReports.empty());
    help.ButtonClicked(2);
    EXPECT_EQ(answers.mReports, (std::vector<std::pair<int, int>>{{333, 2}}));
}

TEST(HelpWindow, TheDontShowBoxRecordsThatHelpIsNotWanted) {
    HelpFolder folder;
    GameApp app;
    auto* player = new PlayerProfile();
    player->mName = "Ada";
    UsersManager::Instance().AddUser(player);
    // The hidden-help flag is kept per mode, so mode 1 picks which entry of the player's mModes
    // checkbox 1 sets and clears.
    UsersManager::Instance().mCurrentMode = 1;
    HelpWidget_t help(&app, true);
    help.CheckboxChecked(1, true);
    EXPECT_TRUE(player->mModes[1].mHelpHidden);
    help.CheckboxChecked(1, false);
    EXPECT_FALSE(player->mModes[1].mHelpHidden);
    UsersManager::Release();
}
