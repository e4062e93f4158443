// The picture puzzles inside the game, reached the way a player reaches
// them: a level's story pages end and the stage's minigame opens over the
// board. Each is solved by clicks computed from the state dump or skipped;
// the board hears of its end once, and the level goes on into play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "ScriptRun.h"

using tooltest::ReadFile;
using tooltest::ScriptRun;

namespace {

struct Case {
    int type;
    const char* end;
    bool always;  // false: only with QUILLORY_SLOW_E2E (minutes each in the sanitized build)
};

// Test names and failures say the type, not the case's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << "type " << c.type; }

class QuilloryMinigame : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(QuilloryMinigame, OpensAfterTheStoryPagesReportsOnceAndTheLevelGoesOn) {
    const Case c = GetParam();
    if (!c.always && std::getenv("QUILLORY_SLOW_E2E") == nullptr) GTEST_SKIP() << "QUILLORY_SLOW_E2E is not set";
    ScriptRun run("run_quillory_minigame.sh", "quillory", std::to_string(c.type));
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    const std::string result = ReadFile(run.Work() / "result.txt");
    EXPECT_EQ(result.rfind(std::string("ok ") + c.end, 0), 0u)
        << result << ReadFile(run.Work() / "steps.txt") << ReadFile(run.Work() / "game.txt");
    EXPECT_EQ(ReadFile(run.Work() / "exit.txt"), "exit 0\n") << ReadFile(run.Work() / "game.txt");
}

INSTANTIATE_TEST_SUITE_P(PicturePuzzles, QuilloryMinigame,
                         // The turning jigsaw always: clicks that each wait for their turn.
                         testing::Values(Case{0, "solved", false}, Case{1, "solved", true}, Case{2, "skipped", false},
                                         Case{5, "solved", false}, Case{6, "skipped", false}),
                         [](const testing::TestParamInfo<Case>& info) { return "Type" + std::to_string(info.param.type); });
// The amulet solved, the tree skipped after a delivery, the memory board cleared.
INSTANTIATE_TEST_SUITE_P(AmuletTreeMemory, QuilloryMinigame,
                         testing::Values(Case{9, "solved", false}, Case{4, "skipped", false}, Case{12, "solved", false}),
                         [](const testing::TestParamInfo<Case>& info) { return "Type" + std::to_string(info.param.type); });

// The hidden-object rooms: the greenhouse cleared with a hint and real clicks,
// its message closed with Enter; the study skipped while its first found
// object still flies (no message may open after the skip).
INSTANTIATE_TEST_SUITE_P(HiddenObjectRooms, QuilloryMinigame,
                         testing::Values(Case{10, "solved", false}, Case{11, "skipped", false}),
                         [](const testing::TestParamInfo<Case>& info) { return "Type" + std::to_string(info.param.type); });
