#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AdventureTestUtil.h"
#include "game/LevelCompleteWidget.h"
#include "game/StateDump.h"
#include "widgets/WidgetManager.h"
#include "widgets/ButtonWidget.h"
#include "widgets/DialogListener.h"

using namespace Kavo;

namespace {

// Stands in for the board: records every report of the panel.
class BoardStandIn : public DialogListener {
public:
    void DialogButtonClicked(int dialogId, int buttonId) override { mReports.push_back({dialogId, buttonId}); }
    std::vector<std::pair<int, int>> mReports;
};

class LevelComplete : public advtest::AdventureTest {
protected:
    void SetUp() override {
        AdventureTest::SetUp();
        Copy("adventure/LevelComplete.txt", "ui/LevelComplete.txt");
        Copy("adventure/burst.ini", "particles/levelcomplete.ini");
        Mode().mScore = 5000;  // already holds the level's 1200 pearls
    }
    // Jewels in the level 6, found 4, jewel score 0, pearls 1200; the time
    // bonus of 3 minutes left: (18000 + 1) x 1000 / 6000 truncated.
    std::unique_ptr<LevelCompleteWidget_t> Make() {
        const int results[5] = {6, 4, 0, 1200, (18000 + 1) * 1000 / 6000};
        auto panel = std::make_unique<LevelCompleteWidget_t>("ui/LevelComplete.txt", app.get(), results);
        panel->mDialogListener = &mBoard;
        return panel;
    }
    static std::string Text(Widget* w) { return static_cast<ButtonWidget*>(w)->mLabel; }
    BoardStandIn mBoard;
};

}  // namespace

TEST_F(LevelComplete, ValuesAreFilledHiddenAndStacked) {
    auto panel = Make();
    EXPECT_EQ(panel->mId, 15);
    EXPECT_EQ(Text(panel->mPearlsValue), "4/6");
    EXPECT_EQ(Text(panel->mScoreValue), "1,200");
    EXPECT_EQ(Text(panel->mTimeValue), "3,000");
    EXPECT_EQ(Text(panel->mTotalValue), "4,200");
    // The bonus shows in the game score before its own label is revealed.
    EXPECT_EQ(Text(panel->mGameScoreValue), "8,000");
    EXPECT_EQ(Mode().mScore, 5000);
    for (Widget* w : panel->mRevealOrder) EXPECT_FALSE(w->mVisible);
    // Five labels of 20 px in 150 px: 10 px under each; centred in the width.
    EXPECT_EQ(panel->mRevealOrder[0]->mY, 60);
    EXPECT_EQ(panel->mRevealOrder[1]->mY, 90);
    EXPECT_EQ(panel->mRevealOrder[4]->mY, 180);
    EXPECT_EQ(panel->mRevealOrder[0]->mX, 260);
    // The panel draws its labels itself; only the button is a child.
    EXPECT_FALSE(panel->HasWidget(panel->mScoreValue));
    EXPECT_TRUE(panel->HasWidget(panel->mButtons.at(0)));
}

TEST_F(LevelComplete, BurstsRevealInOrderAndTheBonusCountsOnce) {
    auto panel = Make();
    std::vector<int> order;
    std::vector<int> scoreAtReveal;
    for (int tick = 0; tick < 3000 && order.size() < 5; ++tick) {
        panel->Update();
        for (int i = 0; i < 5; ++i) {
            if (panel->mRevealOrder[i]->mVisible && std::find(order.begin(), order.end(), i) == order.end()) {
                order.push_back(i);
                scoreAtReveal.push_back(Mode().mScore);
            }
        }
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // Added at the reveal of the time label, and not again.
    EXPECT_EQ(scoreAtReveal, (std::vector<int>{5000, 8000, 8000, 8000, 8000}));
    panel->ButtonClicked(0);
    for (int tick = 0; tick < 200; ++tick) panel->Update();
    EXPECT_EQ(Mode().mScore, 8000);
}

TEST_F(LevelComplete, ClosingBeforeTheTimeRevealStillAddsTheBonusOnce) {
    // A slow burst: the panel fades out long before the first one ends.
    Write("particles/levelcomplete.ini", "[Main]\nTime=5\n[Item1]\nNUMBER=0,5\nLIFE=0,1\n");
    auto panel = Make();
    panel->Update();  // arrives (it starts at rest) and starts the first burst
    ASSERT_EQ(panel->mState, 1);
    ASSERT_EQ(panel->mRevealMarker, 0);
    panel->ButtonClicked(0);
    int ticks = 0;
    while (panel->mState == 1 && ticks < 200) panel->Update(), ++ticks;
    EXPECT_EQ(panel->mFlyResult, 1);
    EXPECT_FALSE(panel->mTimeValue->mVisible);
    EXPECT_EQ(Mode().mScore, 8000);
    // A late burst revealing the time label adds nothing more.
    panel->mRevealIndex = 1;
    panel->mRevealed = false;
    panel->OnEmitterProgress(0, 0.97f);
    EXPECT_TRUE(panel->mTimeValue->mVisible);
    EXPECT_EQ(Mode().mScore, 8000);
}

TEST_F(LevelComplete, ABurstThatNeverFinishesStopsTheReveal) {
    auto panel = Make();
    for (float p : {0.2f, 0.5f, 0.96f, 0.99f, 1.02f}) panel->OnEmitterProgress(0, p);
    EXPECT_TRUE(panel->mScoreValue->mVisible);
    EXPECT_EQ(panel->mRevealIndex, 0);
    EXPECT_FALSE(panel->mTimeValue->mVisible);
    EXPECT_EQ(Mode().mScore, 5000);
}

TEST_F(LevelComplete, AlphaZeroClosesWithResultOneAndReportsToTheBoard) {
    auto panel = Make();
    int ticks = 0;
    while (panel->mAlpha.mValue < 255.0f && ticks < 100) panel->Update(), ++ticks;
    EXPECT_EQ(ticks, 50);  // fully visible 50 ticks after it was made
    panel->ButtonClicked(0);
    ticks = 0;
    while (panel->mAlpha.mValue > 0.0f) panel->Update(), ++ticks;
    EXPECT_EQ(ticks, 50);
    EXPECT_EQ(panel->mState, 2);
    EXPECT_EQ(panel->mFlyResult, 1);
    while (mBoard.mReports.empty() && ticks < 400) panel->Update(), ++ticks;
    ASSERT_FALSE(mBoard.mReports.empty());
    EXPECT_EQ(mBoard.mReports[0], std::make_pair(15, 1));
}

// The state dump places the labels the panel draws itself where they are
// drawn: at the panel's corner plus their place, like its button.
TEST_F(LevelComplete, TheDumpPlacesTheLabelsTheyDrawAtThePanelsCorner) {
    auto panel = Make();
    panel->Resize(390, 234, panel->mWidth, panel->mHeight);
    app->mWidgetManager->AddWidget(panel.get());
    std::string out = "[";
    DumpControls("dialog 15", panel->GetUiLoader(), out, panel.get());
    app->mWidgetManager->RemoveWidget(panel.get());
    auto rect = [&](const std::string& name) {
        const size_t at = out.find("\"rect\":[", out.find("\"name\":\"" + name + "\""));
        int r[2] = {};
        std::sscanf(out.c_str() + at, "\"rect\":[%d,%d", &r[0], &r[1]);
        return std::make_pair(r[0], r[1]);
    };
    EXPECT_EQ(rect("ScoreLblValue"), std::make_pair(390 + panel->mScoreValue->mX, 234 + panel->mScoreValue->mY));
    Widget* ok = panel->mButtons.at(0);
    EXPECT_EQ(rect("Ok"), std::make_pair(390 + ok->mX, 234 + ok->mY));
}
