#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScriptRun.h"

using tooltest::ReadFile;
using tooltest::ScriptRun;

// A free-play level of the game played to its end with real clicks on the
// pairs the board state names: every pair takes two tiles and earns twice
// its value, and the cleared board's score is its pearls.
TEST(GameBoard, ALevelPlaysToItsEndWithRealClicks) {
    ScriptRun run("run_board.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    const std::string result = ReadFile(run.Work() / "result.txt");
    EXPECT_EQ(result.rfind("ok 8 pairs", 0), 0u) << result << ReadFile(run.Work() / "game.txt");
    EXPECT_EQ(ReadFile(run.Work() / "exit.txt"), "exit 0\n") << ReadFile(run.Work() / "game.txt");
}

// An adventure level of the content played by hand: banner, appearance, the
// help page, Shuffle, Hint, a pair and its Undo, the pause panel, a jewel
// and every pair to the level-complete panel; then the same level with no
// time left ends in the lose panel. The jewels show only a minute or two into
// the level, so the run takes minutes in the sanitized build: it runs only
// when QUILLORY_SLOW_E2E is set.
TEST(GameBoard, AnAdventureLevelPlaysByHandToItsEndAndTimeUpLoses) {
    if (std::getenv("QUILLORY_SLOW_E2E") == nullptr) GTEST_SKIP() << "QUILLORY_SLOW_E2E is not set";
    ScriptRun run("run_board_play.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    const std::string result = ReadFile(run.Work() / "result.txt");
    EXPECT_EQ(result.rfind("ok\n", 0), 0u) << result << ReadFile(run.Work() / "play.game.txt")
                                          << ReadFile(run.Work() / "timeup.game.txt");
    EXPECT_NE(result.find("exit 0\nok the time ran out"), std::string::npos) << result;
}

// The test-board hook on a content whose free-play stage list is empty: the
// board cannot start, and the game goes on to the main menu instead of
// crashing on the title screen whose images it released.
TEST(GameBoard, TheTestHookWithoutAStageListGoesOnToTheMenu) {
    ScriptRun run("run_board_nolist.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    EXPECT_EQ(ReadFile(run.Work() / "result.txt"), "ok menu\n") << ReadFile(run.Work() / "game.txt");
}
