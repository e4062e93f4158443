#include <gtest/gtest.h>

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
