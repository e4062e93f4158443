// The minigames' tips: the seen flags, forcing, closing first and replacing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "game/GameApp.h"
#include "game/PlayerProfile.h"
#include "game/TipWidget.h"
#include "game/UsersManager.h"
#include "minigames/MinigameTips.h"
#include "minigames/PuzzleScreens.h"
#include "widgets/WidgetManager.h"

using namespace Kavo;

namespace {

// An empty folder of its own holding the tip window's description.
struct TipFolder {
    // The working directory before the switch, put back by the destructor before the temporary
    // folder is removed.
    std::filesystem::path mOld = std::filesystem::current_path();
    std::filesystem::path mPath;
    TipFolder() {
        char pattern[] = "/tmp/quillory-minitips-XXXXXX";
        // mkdtemp replaces the XXXXXX with unique characters and creates that folder, so each
        // fixture gets a folder of its own.
        mPath = mkdtemp(pattern);
        std::filesystem::create_directories(mPath / "ui");
        std::filesystem::copy_file(std::string(QUILLORY_TEST_DATA) + "/game/ui/tip.txt", mPath / "ui/tip.txt");
        // The tip window's description is then found under ui/ in the new working directory.
        std::filesystem::current_path(mPath);
    }
    ~TipFolder() {
        std::filesystem::current_path(mOld);
        std::filesystem::remove_all(mPath);
    }
};

class TipTest : public ::testing::Test {
protected:
    void SetUp() override {
        player = new PlayerProfile();
        player->mName = "Ada";
        player->mFileKnown = true;
        UsersManager::Instance().AddUser(player);
        // Mode 1 is the mode whose mTipsShown flags Seen reads.
        UsersManager::Instance().mCurrentMode = 1;
    }
    void TearDown() override {
        app.mWidgetManager->RemoveAllWidgets(false, false);
        UsersManager::Release();
    }
    bool Seen(int tip) { return player->mModes[1].mTipsShown[tip]; }

    // Declared before app, so the folder and its working directory exist before GameApp is
    // constructed and are removed only after it is destroyed.
    TipFolder folder;
    GameApp app;
    PlayerProfile* player = nullptr;
};

}  // namespace

TEST_F(TipTest, SeenTipsOpenOnlyWhenForced) {
    app.mGameMode = 0;  // the minigames' tips do not ask for the mode
    ShowMinigameTip(nullptr, 7, 100, 100, false, false, false);
    EXPECT_EQ(app.CurrentTipNumber(), 7);
    // Closing marks the shown tip seen in the current mode's flags.
    app.CloseTip(false);
    EXPECT_TRUE(Seen(7));
    ShowMinigameTip(nullptr, 7, 100, 100, false, false, false);
    // An unforced call for a seen tip leaves the tip number at the 22 it reports after the close.
    EXPECT_EQ(app.CurrentTipNumber(), 22);
    // The fifth argument forces the tip open even though it is seen.
    ShowMinigameTip(nullptr, 7, 100, 100, true, false, false);
    EXPECT_EQ(app.CurrentTipNumber(), 7);
    auto* tip = dynamic_cast<TipWidget*>(app.GetDialog(1024));
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->mArrowShown);
    EXPECT_EQ(tip->mX, 100);  // without the arrow the corner is at the point
    EXPECT_EQ(tip->mY, 100);
}

TEST_F(TipTest, ClosingFirstMarksTheOldTipSeenReplacingDoesNot) {
    ShowMinigameTip(nullptr, 5, 100, 100, false, false, false);
    ShowMinigameTip(nullptr, 13, 300, 200, true, true, false);  // replaces tip 5
    EXPECT_EQ(app.CurrentTipNumber(), 13);
    // Replacing drops tip 5 without marking it seen.
    EXPECT_FALSE(Seen(5));
    ShowMinigameTip(nullptr, 3, 100, 100, true, false, true);  // closes tip 13 first
    EXPECT_TRUE(Seen(13));
    EXPECT_EQ(app.CurrentTipNumber(), 3);
}

TEST_F(TipTest, WithoutAPlayerTheTipOpens) {
    // With no user the seen flags cannot be read, and the unforced tip still opens.
    UsersManager::Release();
    ShowMinigameTip(nullptr, 9, 100, 100, false, false, false);
    EXPECT_EQ(app.CurrentTipNumber(), 9);
    app.CloseTip(false);  // nothing to mark
    EXPECT_EQ(app.CurrentTipNumber(), 22);
}

TEST_F(TipTest, ScreensCloseTheTipFromItsButtonAndTheFifteenBeforeAnother) {
    PuzzleWidjet_t jigsaw;
    ShowMinigameTip(&jigsaw, 5, 100, 100, true, false, false);
    // Button 1 on dialog 1024, the tip's id, closes the tip and marks it seen, as a direct close
    // does.
    jigsaw.DialogButtonClicked(1024, 1);
    EXPECT_EQ(app.CurrentTipNumber(), 22);
    EXPECT_TRUE(Seen(5));
    // The jigsaw replaces an open tip, so tip 8 is never marked.
    jigsaw.ShowTip(8, 100, 100, true, false);
    jigsaw.ShowTip(7, 100, 100, true, false);
    EXPECT_FALSE(Seen(8));  // replaced, not closed
    P15Widjet_t fifteen;
    fifteen.ShowTip(3, 100, 100, true, false);
    EXPECT_TRUE(Seen(7));  // the fifteen closes the open tip first
    EXPECT_EQ(app.CurrentTipNumber(), 3);
}
