// The story page between a level and its minigame, played the way a player
// plays it: the level cleared by real clicks, Ok on the level-complete panel,
// then the page of the next level before the stage's minigame. Left alone, the
// page types its whole text and keeps it whole two seconds or more; one click
// while it types shows the text whole and still leaves it two seconds.
#include <gtest/gtest.h>

#include <string>

#include "ScriptRun.h"

using tooltest::ReadFile;
using tooltest::ScriptRun;

namespace {

class StoryPage : public testing::TestWithParam<const char*> {};

TEST_P(StoryPage, StaysUntilItsTextIsWholeAndHeld) {
    ScriptRun run("run_story_page.sh", "quillory", GetParam());
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    const std::string result = ReadFile(run.Work() / "result.txt");
    EXPECT_EQ(result.rfind("ok ", 0), 0u) << result << ReadFile(run.Work() / "steps.txt")
                                          << ReadFile(run.Work() / "game.txt");
}

INSTANTIATE_TEST_SUITE_P(LevelToMinigame, StoryPage, testing::Values("watch", "click"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
