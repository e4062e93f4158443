/*
 * Tests the base mini-game contract. A finish is reported once, and only when a listener is set.
 * The flags start cleared, and the base Skip sets finishedBySkip. A screen's generic entry points
 * reach its widget overrides in order. The file also checks that the factory rejects types outside
 * its table, treats only 10 and 11 as room games and refuses picture puzzles while no definitions
 * are loaded. Last, it checks that the puzzle catalogue orders records by section name and wraps
 * Pick indices as unsigned.
 */
#include <gtest/gtest.h>

#include <string>

#include "MinigameTestUtil.h"
#include "minigames/MiniGame.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/MinigameFactory.h"
#include "minigames/PuzzleCatalogue.h"

using namespace Kavo;

namespace {

using RecordingListener = minitest::FinishCounter;

// Records which widget operation each slot reached.
class RoutedScreen : public MiniGameScreen {
public:
    RoutedScreen() : MiniGameScreen(6, true) {}
    std::string log;
    void OnEnter() override { log += "enter;"; }
    void OnLeave() override { log += "leave;"; }
    // The fraction is scaled by ten and truncated, so UpdateF(0.5f) logs "frac 5".
    void UpdateFrac(float f) override { log += "frac " + std::to_string(int(f * 10)) + ";"; }
    void MouseDownCode(int x, int y, int code) override {
        log += "down " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(code) + ";";
    }
    void MouseUpCode(int x, int y, int code) override {
        log += "up " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(code) + ";";
    }
    void Update() override { log += "update;"; }
};

}  // namespace

TEST(MiniGameContract, TheEndIsReportedOnceAndOnlyToAListener) {
    MiniGame game;
    game.ReportFinished();  // nobody to tell: not counted as told
    EXPECT_FALSE(game.FinishReported());
    RecordingListener board;
    game.listener = &board;
    // A thousand reports with a listener set still count one finish.
    for (int i = 0; i < 1000; ++i) game.ReportFinished();
    EXPECT_EQ(board.finished, 1);
    EXPECT_TRUE(game.FinishReported());
    EXPECT_EQ(board.effectShown, 0);
}

TEST(MiniGameContract, FlagsStartClearAndTheBaseSkipMarksTheSkip) {
    MiniGame game;
    EXPECT_FALSE(game.coversWholeScreen);
    EXPECT_FALSE(game.closing);
    EXPECT_FALSE(game.finishedBySkip);
    EXPECT_EQ(game.listener, nullptr);
    game.Skip();
    EXPECT_TRUE(game.finishedBySkip);
}

TEST(MiniGameContract, ScreenSlotsReachTheWidgetOperations) {
    RoutedScreen screen;
    // Calls go through a MiniGame reference, so each base entry point must reach its override; the
    // expected log fixes both the mapping and the order, e.g. Start gives OnEnter and Stop gives
    // OnLeave.
    MiniGame& game = screen;
    game.Start();
    game.UpdateF(0.5f);
    game.MouseDown(3, 4, -1);
    game.MouseUp(5, 6, 2);
    game.Update();
    game.Stop();
    EXPECT_EQ(screen.log, "enter;frac 5;down 3,4,-1;up 5,6,2;update;leave;");
    EXPECT_EQ(screen.mId, 6);
}

TEST(MinigameFactory, TypesOutsideTheTableGiveNoGame) {
    // -2147483647 - 1 writes INT_MIN without an overflowing literal.
    for (int type : {16, -1, 1000, -2147483647 - 1}) EXPECT_EQ(MinigameFactory::Create(type), nullptr) << type;
}

TEST(MinigameFactory, OnlyTenAndElevenAreRoomGames) {
    // The sweep from -1 to 16 covers the values on both sides of 10 and 11.
    for (int type = -1; type <= 16; ++type)
        EXPECT_EQ(MinigameFactory::IsRoomGame(type), type == 10 || type == 11) << type;
}

TEST(MinigameFactory, PicturePuzzlesNeedADefinition) {
    // Loading a missing file leaves the catalogue empty, so every picture-puzzle type gives
    // nullptr.
    PuzzleCatalogue::Load("no such file");
    for (int type : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_EQ(MinigameFactory::Create(type), nullptr) << type;
}

TEST(PuzzleCatalogue, RecordsFollowTheSortedSectionNames) {
    // QUILLORY_TEST_DATA is a string literal joined to the path, and Load returns the number of
    // records read.
    ASSERT_EQ(PuzzleCatalogue::Load(QUILLORY_TEST_DATA "/minigames/puzzles.txt"), 3);
    const PuzzleDefinition* a = PuzzleCatalogue::Pick(0);
    const PuzzleDefinition* b = PuzzleCatalogue::Pick(1);
    const PuzzleDefinition* c = PuzzleCatalogue::Pick(2);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->name, "A");
    EXPECT_EQ(a->PostCard, "pics\\ant");
    EXPECT_TRUE(a->Rotate);
    EXPECT_TRUE(a->Rand);
    EXPECT_EQ(b->name, "b");
    EXPECT_EQ(b->Rows, 3);
    EXPECT_EQ(b->Cols, 4);
    EXPECT_FALSE(b->Rotate);  // 2 is not 1
    EXPECT_FALSE(b->Rand);
    // A section without keys takes every default.
    EXPECT_EQ(c->name, "c");
    EXPECT_EQ(c->PostCard, "");
    EXPECT_EQ(c->Rows, 2);
    EXPECT_EQ(c->Cols, 2);
    EXPECT_FALSE(c->Rotate);
    EXPECT_TRUE(c->Rand);
}

TEST(PuzzleCatalogue, PickWrapsTheIndexAsUnsigned) {
    ASSERT_EQ(PuzzleCatalogue::Load(QUILLORY_TEST_DATA "/minigames/puzzles.txt"), 3);
    // With three records, 7 wraps to 7 mod 3 = 1.
    EXPECT_EQ(PuzzleCatalogue::Pick(7), PuzzleCatalogue::Pick(1));
    // -1 as unsigned is 4294967295, which leaves 0 modulo 3.
    EXPECT_EQ(PuzzleCatalogue::Pick(-1), PuzzleCatalogue::Pick(0));
    PuzzleCatalogue::Load("no such file");
    EXPECT_EQ(PuzzleCatalogue::Count(), 0);
    EXPECT_EQ(PuzzleCatalogue::Pick(0), nullptr);
    EXPECT_EQ(PuzzleCatalogue::Pick(7), nullptr);
}
