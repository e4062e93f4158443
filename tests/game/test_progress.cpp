// The progress operations on the current player's record of the current mode.
#include <gtest/gtest.h>

#include "game/StageList.h"
#include "game/UsersManager.h"
#include "tests/game/GameDataTestUtil.h"

using namespace gametest;
using Kavo::ModeProgress;
using Kavo::PlayerProfile;
using Kavo::StageList;
using Kavo::UsersManager;

namespace {

// Empties the list, then appends one stage per count, each holding that many level entries in its
// first level set; {4, 5, 6} gives stages 0, 1 and 2 with 4, 5 and 6 levels.
void FillStages(StageList& list, const std::vector<int>& levelCounts) {
    list.Clear();
    for (int count : levelCounts) {
        auto stage = std::make_unique<Kavo::Stage>();
        for (int i = 0; i < count; i++) stage->mLevels[0].push_back(std::make_unique<Kavo::LevelEntry>());
        list.mStages.push_back(std::move(stage));
    }
}

// Each test starts with a simple stage list of 4, 5 and 6 levels and one player, Anna, registered
// with the shared UsersManager singleton; the tests call mode() straight after SetUp, so they rely
// on that player being current.
class Progress : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        FillStages(app->mSimpleStages, {4, 5, 6});
        auto* p = new PlayerProfile();
        p->mName = "Anna";
        users().AddUser(p);
    }
    static UsersManager& users() { return UsersManager::Instance(); }
    // Dereferences CurrentMode without a check, so it is only usable while a player is current;
    // the no-player test selects index 0 again before calling it.
    static ModeProgress& mode() { return *UsersManager::Instance().CurrentMode(); }
};

}  // namespace

TEST_F(Progress, PearlsAndScoreNeverGoBelowZero) {
    // Pearls clamp at zero: 30 - 50 gives 0, not -20. Score 100 - 30 gives 70, and adding
    // INT32_MAX to 70 clamps at INT32_MAX instead of wrapping.
    users().AddPearls(30);
    users().AddPearls(-50);
    EXPECT_EQ(mode().mPearls, 0);
    users().AddScore(100);
    users().AddScore(-30);
    EXPECT_EQ(mode().mScore, 70);
    users().AddScore(INT32_MAX);
    EXPECT_EQ(mode().mScore, INT32_MAX);  // stops at the end of the range
}

// The level order comes from the application's stage list of its game mode.
TEST_F(Progress, LevelOrderFollowsTheApplicationsCurrentStageList) {
    // Stage 0 of the simple list has 4 levels, so a reset builds the identity order 0..3.
    users().ResetProgress();
    EXPECT_EQ(mode().mLevelOrder, (std::vector<int>{0, 1, 2, 3}));
    // With mGameMode 1, BuildLevelOrder reads the adventure list instead, whose single stage of 2
    // levels gives {0, 1}.
    FillStages(app->mAdventureStages, {2});
    app->mGameMode = 1;
    users().BuildLevelOrder();
    EXPECT_EQ(mode().mLevelOrder, (std::vector<int>{0, 1}));
    mode().mStage = 7;  // beyond the list: no levels
    users().BuildLevelOrder();
    EXPECT_TRUE(mode().mLevelOrder.empty());
}

TEST_F(Progress, PostponedLevelMovesToTheEnd) {
    users().ResetProgress();
    // Postponing the entry at position 1 moves it to the end: {0, 1, 2, 3} becomes {0, 2, 3, 1},
    // so position 1 now lays out level 2.
    mode().mLevel = 1;
    users().PostponeLevel();
    EXPECT_EQ(mode().mLevelOrder, (std::vector<int>{0, 2, 3, 1}));
    EXPECT_EQ(users().CurrentLayoutIndex(), 2);
    mode().mLevelOrder[1] = -1;
    EXPECT_EQ(users().CurrentLayoutIndex(), 1);  // a done entry plays the level itself
    // {0, -1, 3, 1} still has three unplayed entries; only {-1, -1, 3, -1}, with one entry left,
    // counts as the last level.
    EXPECT_FALSE(users().IsLastLevelLeft());
    mode().mLevelOrder = {-1, -1, 3, -1};
    EXPECT_TRUE(users().IsLastLevelLeft());
}

// Within a stage the level advances (1); at a stage's end the next stage
// starts with a fresh order (0); after the last stage the game is over (2).
TEST_F(Progress, AdvanceAtStageEnds) {
    // Stages hold 4, 5 and 6 levels. Level 3 is stage 0's last, so it moves to stage 1 level 0
    // (result 0). Level 5 of stage 2 ends the last stage, so the position stays (result 2). Level
    // 4 of stage 2 simply steps to 5 (result 1).
    const struct {
        int stage, level;
        int result, stageAfter, levelAfter;
    } cases[] = {
        {0, 0, 1, 0, 1},
        {0, 3, 0, 1, 0},
        {1, 4, 0, 2, 0},
        {2, 5, 2, 2, 5},
        {2, 4, 1, 2, 5},
    };
    for (const auto& c : cases) {
        users().ResetProgress();
        mode().mStage = c.stage;
        users().BuildLevelOrder();
        mode().mLevel = c.level;
        // Nonzero jewel counters show that every outcome clears them.
        mode().mLevelGarmentJewels = 4;
        mode().mLevelScoreJewels = 2;
        EXPECT_EQ(users().AdvanceLevel(), c.result) << c.stage << "/" << c.level;
        EXPECT_EQ(mode().mStage, c.stageAfter);
        EXPECT_EQ(mode().mLevel, c.levelAfter);
        EXPECT_EQ(mode().mLevelGarmentJewels, 0);
        EXPECT_EQ(mode().mLevelScoreJewels, 0);
        if (c.result == 0) {
            // A new stage gets a fresh order sized to its level count: 5 for stage 1, 6 for stage
            // 2.
            EXPECT_EQ(mode().mLevelOrder.size(), static_cast<size_t>(c.stageAfter == 1 ? 5 : 6));
            EXPECT_EQ(mode().mLevelOrder.front(), 0);
        } else {
            // Within a stage, the level just played is marked -1 rather than removed.
            EXPECT_EQ(mode().mLevelOrder[static_cast<size_t>(c.level)], -1);
        }
    }
}

// A level position outside the order (simple mode picks any open level)
// plays that level and nothing outside the order is read or written.
TEST_F(Progress, LevelOutsideTheOrderPlaysItself) {
    users().ResetProgress();
    // Positions 2, 3 and -1 lie outside this two-entry order, so the layout index is the position
    // itself and postponing leaves the order untouched.
    mode().mLevelOrder = {0, 1};
    for (int level : {2, 3, -1}) {
        mode().mLevel = level;
        EXPECT_EQ(users().CurrentLayoutIndex(), level);
        users().PostponeLevel();
        EXPECT_EQ(mode().mLevelOrder, (std::vector<int>{0, 1}));
    }
    mode().mLevel = 2;
    // Stage 0 has 4 levels, so position 2 is not its last; it advances to 3 without touching the
    // short order.
    EXPECT_EQ(users().AdvanceLevel(), 1);
    EXPECT_EQ(mode().mLevelOrder, (std::vector<int>{0, 1}));
    EXPECT_EQ(mode().mLevel, 3);
}

TEST_F(Progress, LevelResultsClothesAndMinigames) {
    // Negative levels are dropped, so only 0 and 2 are stored. FirstMissingLevel(n) scans 0..n-1
    // for the first level without a result: 1 here, then -1 once 1 is added, and -1 for n = 0.
    users().AddLevelResult(0);
    users().AddLevelResult(-1);  // ignored
    users().AddLevelResult(2);
    EXPECT_EQ(mode().mLevelResults.size(), 2u);
    EXPECT_EQ(users().FirstMissingLevel(3), 1);
    users().AddLevelResult(1);
    EXPECT_EQ(users().FirstMissingLevel(3), -1);
    EXPECT_EQ(users().FirstMissingLevel(0), -1);
    ASSERT_NE(users().FindLevelResult(2), nullptr);
    EXPECT_EQ(users().FindLevelResult(2)->mLevel, 2);
    EXPECT_EQ(users().FindLevelResult(7), nullptr);

    users().AddClothes("hat");
    // A repeated garment is stored once, and an empty name is never found.
    users().AddClothes("hat");
    EXPECT_EQ(mode().mClothes, (std::vector<std::string>{"hat"}));
    EXPECT_TRUE(users().HasClothes("hat"));
    EXPECT_FALSE(users().HasClothes(""));

    users().SetMiniGameStarted(3);
    EXPECT_TRUE(users().IsMiniGameStarted(3));
    // Marking a minigame done clears its started flag; index -1 counts as done and never started.
    users().SetMiniGameDone(3);
    EXPECT_TRUE(users().IsMiniGameDone(3));
    EXPECT_FALSE(users().IsMiniGameStarted(3));
    EXPECT_TRUE(users().IsMiniGameDone(-1));
    EXPECT_FALSE(users().IsMiniGameStarted(-1));
    users().SetMiniGameDone(20);  // outside the states: nothing
    users().SetMiniGameStarted(-5);
    // Nineteen zero entries show that neither out-of-range call wrote anywhere in the array.
    EXPECT_EQ(std::count(std::begin(mode().mMiniGames), std::end(mode().mMiniGames), 0), 19);

    users().MarkSavedGame();
    // MarkSavedGame sets both flags; ClearSavedGame clears both and also empties the level order.
    EXPECT_TRUE(mode().mInProgress && mode().mSavedBoard);
    users().ClearSavedGame();
    EXPECT_FALSE(mode().mInProgress || mode().mSavedBoard);
    EXPECT_TRUE(mode().mLevelOrder.empty());
}

TEST_F(Progress, PlayersFoundByNameInAnyLetterCase) {
    // Names match whole and ignore letter case, so "ANNA" finds Anna but the prefix "Ann" does
    // not; with one player, index 1 is already past the end.
    EXPECT_TRUE(users().HasUser("ANNA"));
    EXPECT_FALSE(users().HasUser("Ann"));
    EXPECT_EQ(users().GetUser(1), nullptr);
    EXPECT_EQ(users().GetUser(-1), nullptr);
}

// Without a current player (none, or an index past the list) every
// operation does nothing and the queries give their fixed answers.
TEST_F(Progress, EveryOperationWithoutAPlayer) {
    // With one player, indices -1, 1 and 99 all leave no current player. The expected answers are
    // fixed ones: last level left, layout 0, advance result 1, first missing level 0, minigame
    // done and a failed profile load.
    for (int current : {-1, 1, 99}) {
        users().SetCurrentUser(current);
        users().AddPearls(5);
        users().AddScore(5);
        users().SetGameType(2);
        users().ResetProgress();
        users().BuildLevelOrder();
        users().ClearSavedGame();
        users().MarkSavedGame();
        users().PostponeLevel();
        users().AddLevelResult(3);
        users().AddClothes("hat");
        users().SetMiniGameStarted(1);
        users().SetMiniGameDone(2);
        users().SaveWithoutBoard();
        EXPECT_EQ(users().CurrentMode(), nullptr);
        EXPECT_TRUE(users().IsLastLevelLeft());
        EXPECT_EQ(users().CurrentLayoutIndex(), 0);
        EXPECT_EQ(users().AdvanceLevel(), 1);
        EXPECT_EQ(users().FindLevelResult(3), nullptr);
        EXPECT_EQ(users().FirstMissingLevel(2), 0);
        EXPECT_FALSE(users().HasClothes("hat"));
        EXPECT_TRUE(users().IsMiniGameDone(2));
        EXPECT_FALSE(users().IsMiniGameStarted(1));
        EXPECT_FALSE(users().LoadProfile());
    }
    users().SetCurrentUser(0);
    // Selecting Anna again shows that her record still equals a default one, so none of the calls
    // above reached it.
    EXPECT_EQ(mode(), ModeProgress());
}
