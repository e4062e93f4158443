// boardplay run as a program: playing, linting, drawing and bad input.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BoardTestUtil.h"
#include "resources/ImageLib.h"

namespace boardtest {
namespace {

namespace fs = std::filesystem;

// Result of one run: exit stays -1 when popen fails or the child does not exit normally, and out
// holds stdout and stderr together.
struct ToolRun {
    int exit = -1;
    std::string out;
};

class BoardPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // /proc/self/exe names the running test binary; the two parent_path calls climb from it
        // two directory levels, where tools/boardplay is looked for.
        const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
        mTool = build / "tools" / "boardplay";
        // A missing tool skips each test of this fixture instead of failing it.
        if (!fs::exists(mTool)) GTEST_SKIP() << "boardplay is not built";
        mData = std::string(QUILLORY_TEST_DATA) + "/board";
    }
    ToolRun Play(const std::string& args) {
        ToolRun r;
        // Arguments are pasted into a shell command unquoted, so the shell splits them on spaces;
        // 2>&1 also sends the tool's error and usage text into out.
        std::string cmd = mTool.string() + " --data " + mData + " " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        std::array<char, 4096> buf;
        // The loop below reads until fread returns 0, at end of stream or on a read error.
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
        int status = pclose(p);
        // pclose gives a wait status; a run ended by a signal maps to -1, which no case expects.
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    fs::path mTool;
    std::string mData;
};

// Each case checks the exit code and one substring; in this table a cleared board exits 0 and a
// stuck one 2, and the stuck five144 run appears twice so two parts of its message are checked
// apart.
TEST_F(BoardPlayTest, PlaysTheBoardClearOrSaysItIsStuck) {
    const struct {
        const char* args;
        int exit;
        const char* says;
    } cases[] = {
        {"--seed 1 five144.lay", 2, "stuck after 23 moves and 0 extra deals: 98 tiles left, no pair, 0 without"},
        {"--seed 1 --shuffles 10 five144.lay", 0, "cleared in 72 moves"},
        {"--type 1 --seed 1 --shuffles 5 five144.lay", 0, "cleared"},
        {"--type 2 --seed 1 five144.lay", 0, "cleared in 5 moves"},
        {"--tileset tilesets/classic.set --seed 3 --shuffles 3 six.lay", 0, "cleared"},
        // Three tiles stacked beside a free one, a deal group per layer: no deal
        // pairs the two free tiles.
        {"--seed 1 --shuffles 3 stack3free.lay", 2, "4 tiles left, no pair, 0 without a partner, a dead end"},
        {"--seed 1 five144.lay", 2, "a shuffle could still free a pair"},
    };
    for (const auto& c : cases) {
        ToolRun r = Play(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    ToolRun r = Play("--seed 1 --shuffles 10 five144.lay");
    // The move-by-move lines are checked on a run that clears.
    EXPECT_NE(r.out.find("move 1: pair "), std::string::npos);
}

// Each bad input exits 1: a missing layout, a tileset with too few faces, an unknown type, a flag
// without its value, or no arguments at all.
TEST_F(BoardPlayTest, BadInputExitsOneWithTheLoadersMessage) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"nosuch.lay", "Layouts/nosuch.lay: missing or empty"},
        {"--tileset tilesets/small.set six.lay", "has 2 faces, needs 49"},
        {"--type 3 six.lay", "usage"},
        {"--seed", "usage"},
        {"", "usage"},
    };
    for (const auto& c : cases) {
        ToolRun r = Play(c.args);
        EXPECT_EQ(r.exit, 1) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST_F(BoardPlayTest, CheckJsonAndPicture) {
    ToolRun r = Play("--check groups.lay");
    EXPECT_NE(r.out.find("check: deal group 1 has 3 tiles"), std::string::npos) << r.out;
    r = Play("--json --seed 2 six.lay");
    // The whole output must equal this text, trailing newline included, so any change of key order
    // or spacing fails.
    EXPECT_EQ(r.out, "{\"layout\":\"six.lay\",\"name\":\"Six\",\"type\":0,\"seed\":2,\"tiles\":6,\"moves\":[[4,5]],"
                     "\"deals\":0,\"result\":\"stuck\",\"tilesLeft\":4,\"lone\":0,\"deadEnd\":false,\"check\":[]}\n");
    const std::string png = (fs::temp_directory_path() / "boardplay_test.png").string();
    r = Play("--png " + png + " --seed 1 six.lay");
    std::unique_ptr<ImageLib::Image> image(ImageLib::ReadPngImage(png));
    ASSERT_NE(image, nullptr) << r.out;
    EXPECT_EQ(image->GetWidth(), 1024);
    EXPECT_EQ(image->GetHeight(), 768);
    // Tile 0's face (its picture centred at 80, 119) differs from the background.
    EXPECT_NE(image->GetBits()[119 * 1024 + 80], image->GetBits()[700 * 1024 + 900]);
    fs::remove(png);
}

}  // namespace
}  // namespace boardtest
