#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "game/GameApp.h"
#include "game/TermTable.h"
#include "tests/platform/TempDir.h"

using Kavo::FormatTerm;
using Kavo::TermArg;
using Kavo::TermTable;

namespace {

// A term table loaded from text written to a temporary file.
class TermsTest : public ::testing::Test {
protected:
    void TearDown() override {
        TermTable::Release();
        std::error_code e;
        std::filesystem::remove(mPath, e);
    }
    bool LoadText(const std::string& text) {
        mPath = (std::filesystem::temp_directory_path() /
                 ("quillory_terms_" + std::to_string(::getpid()) + ".txt")).string();
        std::ofstream(mPath, std::ios::binary) << text;
        return TermTable::Instance()->Load(mPath);
    }
    std::string mPath;
};

}  // namespace

TEST_F(TermsTest, ValuesAreTrimmedAndKeysCompareExactly) {
    ASSERT_TRUE(LoadText("[Menu]\r\nQuit =   Leave the game  \t\r\nEmpty=\r\n"));
    TermTable* terms = TermTable::Instance();
    EXPECT_EQ(terms->GetText("Quit"), "Leave the game");
    EXPECT_EQ(terms->GetText("Empty"), "");
    EXPECT_EQ(terms->GetText("quit"), "quit");       // other letter case: the key itself
    EXPECT_EQ(terms->GetText("Missing"), "Missing");
}

// Sections come in the reader's name order, not file order: "b" is read
// after "A" even though it is written first, so its value wins.
TEST_F(TermsTest, TheSectionReadLastWins) {
    ASSERT_TRUE(LoadText("[b]\nTitle=from b\n[A]\nTitle=from A\n[0]\nTitle=from 0\n"));
    EXPECT_EQ(TermTable::Instance()->GetText("Title"), "from b");
}

TEST_F(TermsTest, MissingFileLeavesTheTableAsItWas) {
    ASSERT_TRUE(LoadText("[x]\nKept=yes\n"));
    EXPECT_FALSE(TermTable::Instance()->Load("/nonexistent/termins.txt"));
    EXPECT_EQ(TermTable::Instance()->GetText("Kept"), "yes");
}

TEST_F(TermsTest, ReleaseStartsAnEmptyTable) {
    ASSERT_TRUE(LoadText("[x]\nKept=yes\n"));
    TermTable::Release();
    EXPECT_EQ(TermTable::Instance()->GetText("Kept"), "Kept");
}

struct FormatCase {
    const char* format;
    std::vector<TermArg> args;
    const char* expected;
};

TEST(FormatTerm, AcceptedConversions) {
    const FormatCase cases[] = {
        {"%d:%02d", {3, 7}, "3:07"},
        {"Well done, %s!", {std::string("Ann")}, "Well done, Ann!"},
        {"100%%", {}, "100%"},
        {"%i|%u|%+d|% d|%-4d|%5.3d", {1, 2, 3, 4, 5, 6}, "1|2|+3| 4|5   |  006"},
        {"[%-5s][%5s][%.2s]", {std::string("ab"), std::string("cd"), std::string("xyz")},
         "[ab   ][   cd][xy]"},
        {"Stage %d", {2, 99, std::string("extra")}, "Stage 2"},  // extra arguments ignored
        {"plain", {}, "plain"},
        {"", {1}, ""},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(FormatTerm(c.format, c.args), c.expected) << c.format;
}

// Formats from data never reach printf unchecked: whatever is not accepted
// gives the text back as it stands.
TEST(FormatTerm, RefusedFormatsGiveTheTextUnchanged) {
    const FormatCase cases[] = {
        {"%n", {1}, "%n"},
        {"%x", {255}, "%x"},
        {"%p", {1}, "%p"},
        {"%f", {1}, "%f"},
        {"%*d", {3, 4}, "%*d"},
        {"%ld", {1}, "%ld"},
        {"%s", {5}, "%s"},                          // an int for a text
        {"%d", {std::string("5")}, "%d"},           // a text for a number
        {"%d %d %d", {1, 2}, "%d %d %d"},           // too few arguments
        {"50%", {1}, "50%"},                        // lone '%' at the end
        {"%100d", {1}, "%100d"},                    // width of three digits
        {"%.100d", {1}, "%.100d"},
        {"%05s", {std::string("a")}, "%05s"},       // only '-' goes with a text
    };
    for (const FormatCase& c : cases) EXPECT_EQ(FormatTerm(c.format, c.args), c.expected) << c.format;
}

TEST(FormatTerm, LongTextsAreNotCut) {
    const std::string name(1000, 'n');
    EXPECT_EQ(FormatTerm("<%s>", {name}), "<" + name + ">");
    EXPECT_EQ(FormatTerm("%99d", {1}).size(), 99u);
}

// Each test runs in a fresh folder of its own with a "data" folder inside,
// the working folder restored and the folder removed afterwards.
class GameAppTerms : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mDir.Path().empty());
        std::filesystem::create_directories(mData);
        std::filesystem::current_path(mDir.Path());
    }
    void TearDown() override { std::filesystem::current_path(mOldDir); }
    const std::filesystem::path mOldDir = std::filesystem::current_path();
    TempDir mDir;
    const std::filesystem::path mData = mDir / "data";
};

// The game's window is named by the term "GameName"; without a term file the
// key itself names it.
TEST_F(GameAppTerms, TheWindowTitleComesFromTheTermFile) {
    {
        Kavo::GameApp app;
        EXPECT_EQ(app.mTitle, "GameName - 1.0");
    }
    std::ofstream("termins.txt", std::ios::binary) << "[Main]\r\nGameName = Mahjong Garden \r\n";
    {
        Kavo::GameApp app;
        EXPECT_EQ(app.mTitle, "Mahjong Garden - 1.0");
        EXPECT_EQ(TermTable::Instance()->GetText("GameName"), "Mahjong Garden");
    }
}

// A start-up folder given on the command line ("-changedir") holds the terms
// the game shows: once the application is there (before its window is made)
// they replace what the program's own folder gave, and name the window.
TEST_F(GameAppTerms, TheStartupFolderGivesTheTerms) {
    const std::filesystem::path& data = mData;
    std::ofstream("termins.txt", std::ios::binary) << "[Main]\nGameName=Program folder\nOnlyHere=x\n";
    std::ofstream(data / "termins.txt", std::ios::binary) << "[Main]\nGameName=Data folder\nTipHint=Look\n";
    {
        Kavo::GameApp app;
        EXPECT_EQ(app.mTitle, "Program folder - 1.0");
        std::filesystem::current_path(data);
        app.PreDisplayHook();
        EXPECT_EQ(app.mTitle, "Data folder - 1.0");
        EXPECT_EQ(TermTable::Instance()->GetText("TipHint"), "Look");
        EXPECT_EQ(TermTable::Instance()->GetText("OnlyHere"), "OnlyHere");
    }
}

// The start-up folder's terms may live only in its main.pak, which opens after
// the change of folder: they are read again before the window shows.
TEST_F(GameAppTerms, TermsThatAppearAfterTheChangeOfFolderAreReadBeforeTheWindow) {
    const std::filesystem::path& data = mData;
    {
        Kavo::GameApp app;
        std::filesystem::current_path(data);  // what "-changedir" does
        EXPECT_EQ(TermTable::Instance()->GetText("TipHint"), "TipHint");
        // What opening the folder's archive makes readable.
        std::ofstream("termins.txt", std::ios::binary) << "[Main]\nGameName=Packed\nTipHint=Look\n";
        app.PreDisplayHook();
        EXPECT_EQ(TermTable::Instance()->GetText("TipHint"), "Look");
        EXPECT_EQ(app.mTitle, "Packed - 1.0");
    }
}
