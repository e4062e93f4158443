// The picture puzzles under a real X server with real input, in the
// minigame host: solved by clicks computed from the state dump, or skipped;
// each reports its end once, and the screenshots show the pieces where the
// dump puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

#include "ScriptRun.h"
#include "resources/ImageLib.h"

namespace fs = std::filesystem;
using tooltest::ReadFile;
using tooltest::ScriptRun;

namespace {

int Count(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1)) ++n;
    return n;
}

// An int field of the minigame's part of a dump (as the game writes it, or
// as the driver saved it, with spaces).
int Field(const std::string& dump, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(dump, m, std::regex("\"" + name + "\"\\s*:\\s*(-?[0-9]+)"))) return -9999;
    return std::stoi(m[1]);
}

// The homes of the dump's cells, in cell order.
std::vector<int> Homes(const std::string& dump) {
    std::vector<int> homes;
    std::smatch m;
    const std::regex cell("\\[([0-9]+),\\s*([0-9]+),\\s*([0-9]+)\\]");
    const size_t from = dump.find("\"cells\":");
    std::string rest = dump.substr(from, dump.find("]]", from) - from + 2);
    for (std::sregex_iterator it(rest.begin(), rest.end(), cell), end; it != end; ++it) homes.push_back(std::stoi((*it)[1]));
    return homes;
}

uint32_t Rgb(const ImageLib::Image& image, int x, int y) { return image.mBits[y * image.mWidth + x] & 0xFFFFFFu; }

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

}  // namespace

// Solving by real clicks takes minutes in the sanitized build and loses turns
// clicked while a piece still turns on a loaded machine: it runs only when
// QUILLORY_SLOW_E2E is set.
TEST(MinigameHostProgram, PicturePuzzlesAreSolvedOrSkippedAndReportOnce) {
    if (std::getenv("QUILLORY_SLOW_E2E") == nullptr) GTEST_SKIP() << "QUILLORY_SLOW_E2E is not set";
    ScriptRun run("run_minigame.sh", "tools/minigamehost");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no host";
    const fs::path& work = run.Work();
    ASSERT_EQ(run.Status(), 0) << ReadFile(work / "0.result") << ReadFile(work / "1.result") << ReadFile(work / "5.result");
    struct Case {
        int type;
        const char* end;
    } cases[] = {{0, "finished solved"}, {1, "finished solved"}, {2, "finished skipped"},
                 {5, "finished solved"}, {6, "finished skipped"}};
    for (const Case& c : cases) {
        const std::string out = ReadFile(work / (std::to_string(c.type) + ".out"));
        EXPECT_EQ(Count(out, "started " + std::to_string(c.type) + " game"), 1) << out;
        EXPECT_EQ(Count(out, c.end), 1) << out;
        EXPECT_EQ(Count(out, "finished solved") + Count(out, "finished skipped"), 1) << out;
        // Only a solved game tells that its finish effect was shown.
        EXPECT_EQ(Count(out, "effect shown"), std::string(c.end) == "finished solved" ? 1 : 0) << out;
        const std::string end = ReadFile(work / (std::to_string(c.type) + ".end.json"));
        EXPECT_EQ(Field(end, "reports"), 1) << end;
        EXPECT_EQ(Field(end, "phase"), 2) << end;
    }
    // The dealt jigsaw: each cell shows the part of the picture the dump says.
    const std::string dealt = ReadFile(work / "0.dealt.json");
    std::unique_ptr<ImageLib::Image> shot(ImageLib::LoadImageFile((work / "0.dealt.png").string(), false));
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    std::unique_ptr<ImageLib::Image> picture(
        ImageLib::LoadImageFile((build / "content/pak/images/postcards/garden.png").string(), false));
    ASSERT_TRUE(shot && picture);
    // The screenshot is the host's window: game points are its pixels.
    ASSERT_EQ(shot->mWidth, 1024);
    ASSERT_EQ(shot->mHeight, 768);
    const std::vector<int> homes = Homes(dealt);
    ASSERT_EQ(homes.size(), 12u);
    int matching = 0;
    for (int i = 0; i < 12; ++i) {
        // A point 40 pixels into the cell, away from the seams and shadows.
        const int px = (homes[size_t(i)] % 4) * 150 + 110, py = (homes[size_t(i)] / 4) * 150 + 110;
        const int lx = 235 + (i % 4) * 150 + 110, ly = 105 + (i / 4) * 150 + 110;
        const uint32_t want = Rgb(*picture, px, py);
        const uint32_t got = Rgb(*shot, lx, ly);
        if (Near(got, want, 24)) ++matching;
    }
    EXPECT_GE(matching, 10);
}

// The amulet, tree and memory games in the host: the amulet's stones are
// dragged into their sockets, the tree's girl carries a pollen into its jar
// before the game is skipped, the memory board is cleared pair by pair. Each
// reports its end once; only the amulet tells that its show was seen.
TEST(MinigameHostProgram, AmuletTreeAndMemoryAreSolvedOrSkippedAndReportOnce) {
    if (std::getenv("QUILLORY_SLOW_E2E") == nullptr) GTEST_SKIP() << "QUILLORY_SLOW_E2E is not set";
    ScriptRun run("run_minigame.sh", "tools/minigamehost", "9 4 12");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no host";
    const fs::path& work = run.Work();
    EXPECT_EQ(run.Status(), 0) << ReadFile(work / "9.result") << ReadFile(work / "4.result")
                               << ReadFile(work / "12.result") << ReadFile(work / "steps.txt");
    struct Case {
        int type;
        const char* end;
        int effectShown;
    } cases[] = {{9, "finished solved", 1}, {4, "finished skipped", 0}, {12, "finished solved", 0}};
    for (const Case& c : cases) {
        const std::string out = ReadFile(work / (std::to_string(c.type) + ".out"));
        EXPECT_EQ(Count(out, "started " + std::to_string(c.type) + " game"), 1) << out;
        EXPECT_EQ(Count(out, c.end), 1) << out;
        EXPECT_EQ(Count(out, "finished solved") + Count(out, "finished skipped"), 1) << out;
        EXPECT_EQ(Count(out, "effect shown"), c.effectShown) << out;
        const std::string end = ReadFile(work / (std::to_string(c.type) + ".end.json"));
        EXPECT_EQ(Field(end, "reports"), 1) << end;
        EXPECT_EQ(Field(end, "phase"), 2) << end;
    }
    // The tree's delivery raised its jar by the load / 50 (the driver checks
    // the amount); the pointer is the ordinary one after the report.
    EXPECT_NE(ReadFile(work / "steps.txt").find("delivered "), std::string::npos)
        << ReadFile(work / "steps.txt");
    EXPECT_EQ(Field(ReadFile(work / "4.end.json"), "cursor"), 0);
    for (const char* shot : {"9.show.png", "4.load.png", "4.delivered.png", "12.half.png"})
        EXPECT_TRUE(fs::exists(work / shot)) << shot;
}

// The hidden-object rooms: each listed object found by a click on its own
// picture, a hint from the hint key and from a hint cell, the room-cleared
// message opened once every flight has ended and closed with Enter or its Ok
// button; a skip while an object flies reports once and opens no message.
TEST(MinigameHostProgram, HiddenObjectRoomsAreClearedByClicksAndReportOnce) {
    ScriptRun run("run_ispy.sh", "tools/minigamehost");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no host";
    const fs::path& work = run.Work();
    ASSERT_EQ(run.Status(), 0) << ReadFile(work / "result.txt");
    EXPECT_EQ(ReadFile(work / "result.txt"), "ok\n");
    for (const char* run : {"10", "11", "11skip"}) {
        const std::string out = ReadFile(work / (std::string(run) + ".out"));
        const int type = std::string(run).substr(0, 2) == "10" ? 10 : 11;
        EXPECT_EQ(Count(out, "started " + std::to_string(type) + " game"), 1) << out;
        EXPECT_EQ(Count(out, "finished solved") + Count(out, "finished skipped"), 1) << out;
    }
    for (const char* type : {"10", "11"}) {
        SCOPED_TRACE(type);
        std::unique_ptr<ImageLib::Image> room(
            ImageLib::LoadImageFile((work / (std::string(type) + ".room.png")).string(), false));
        std::unique_ptr<ImageLib::Image> message(
            ImageLib::LoadImageFile((work / (std::string(type) + ".message.png")).string(), false));
        ASSERT_TRUE(room && message);
        ASSERT_EQ(room->mWidth, 1024);
        // The list panel's teal frame at its left edge, at the top.
        EXPECT_TRUE(Near(Rgb(*room, 64, 60), 0x1F5F66, 24)) << std::hex << Rgb(*room, 64, 60);
        // The first hint cell, available: its teal badge inside a gold ring.
        const uint32_t cell = Rgb(*room, 560 + 22, 714 + 30);
        EXPECT_GT(cell & 0xFF, (cell >> 16) & 0xFF) << std::hex << cell;
        // The message's ivory face over the room, left of its Ok button.
        EXPECT_TRUE(Near(Rgb(*message, 340, 400), 0xFBF4E2, 24)) << std::hex << Rgb(*message, 340, 400);
    }
}

// Started by its link in the tools folder from another folder, without
// -changedir, the host finds the game's content beside itself, shows the
// minigame and ends on SIGTERM.
TEST(MinigameHost, FindsTheContentBesideItself) {
    ScriptRun run("run_minigamehost_outside.sh", "tools/minigamehost");
    if (run.Skipped()) GTEST_SKIP() << "no display or no host";
    ASSERT_EQ(run.Status(), 0);
    EXPECT_EQ(ReadFile(run.Work() / "exit.txt"), "exit 0\n") << ReadFile(run.Work() / "host.txt");
}
