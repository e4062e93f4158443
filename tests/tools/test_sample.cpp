#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;
using tooltest::Has;
using tooltest::ReadFile;
using tooltest::ScriptRun;

// The sample program under a real X server (Xvfb in the test command) with
// real input from xdotool: the widgets see keys, characters and clicks (also on
// the scaled full-screen picture), Alt+Enter switches modes both ways, a second start raises the first and ends with 0
// saying so on stderr,
// and the click count is kept in the registry file between runs.
TEST(SampleProgram, ReactsToRealInputAndKeepsItsSettings) {
    ScriptRun run("run_sample.sh", "tools/kavosample");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no sample";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    const std::string run1 = ReadFile(work / "run1.txt"), run2 = ReadFile(work / "run2.txt");
    const std::string second = ReadFile(work / "run1.txt.second");
    EXPECT_TRUE(Has(run1, "started windowed 1 clicks 0")) << run1;
    EXPECT_TRUE(Has(run1, "key 72")) << run1;   // H
    EXPECT_TRUE(Has(run1, "char 104")) << run1; // h
    EXPECT_TRUE(Has(run1, "char 105")) << run1; // i
    EXPECT_TRUE(Has(run1, "clicked 1")) << run1;
    EXPECT_TRUE(Has(run1, "second instance")) << run1;
    EXPECT_TRUE(Has(second, "second exit 0")) << second;
    EXPECT_TRUE(Has(second, "KavoSample is already running; it was brought to the front")) << second;
    EXPECT_EQ(second.find("started"), std::string::npos) << second;
    EXPECT_TRUE(Has(run1, "windowed 0")) << run1;
    EXPECT_TRUE(Has(run1, "clicked 2")) << run1;  // in full screen, scaled
    EXPECT_TRUE(Has(run1, "windowed 1")) << run1;
    EXPECT_TRUE(Has(run1, "key 27")) << run1;
    EXPECT_TRUE(Has(run1, "exit 0")) << run1;
    // The second run starts with the count the first one kept.
    EXPECT_TRUE(Has(run2, "started windowed 1 clicks 2")) << run2;
    EXPECT_TRUE(Has(run2, "clicked 3")) << run2;
    EXPECT_TRUE(Has(run2, "exit 0")) << run2;
}

// The game opens its 1024 x 768 screen (full screen by default), runs and
// ends cleanly when the session ends, leaving "InProgress" at 0.
TEST(GameProgram, StartsAndEndsCleanlyOnSessionEnd) {
    ScriptRun run("run_game.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    EXPECT_EQ(ReadFile(work / "exit.txt"), "exit 0\n") << ReadFile(work / "game.txt");
    EXPECT_NE(ReadFile(work / "geometry.txt").find("Geometry: "), std::string::npos);
    plat::Registry registry((work / "config" / "kavo" / "registry.dat").string());
    uint32_t inProgress = 7, size = 4;
    EXPECT_TRUE(registry.QueryValue("SOFTWARE\\Tessaroy", "InProgress", nullptr, &inProgress, &size));
    EXPECT_EQ(inProgress, 0u);
}

// fontsample with descriptors whose metrics or point size are near the int
// range: it lays out in 64 bits and writes its picture (an overflow ends the
// sanitised build with an error).
TEST(FontSample, HugeMetricsAndPointSizesDrawWithoutOverflow) {
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    if (!fs::exists(build / "tools/fontsample") || !fs::exists(build / "tools/fontgen"))
        GTEST_SKIP() << "tools not built";
    std::random_device r;
    const fs::path work = fs::temp_directory_path() / ("kavo_fontsample_" + std::to_string(r()));
    fs::create_directories(work);
    const std::string gen = (build / "tools/fontgen").string() + " --file \"DejaVu Sans\" 12 " + work.string() + " f";
    ASSERT_EQ(std::system((gen + " > /dev/null").c_str()), 0);
    const std::string base = ReadFile(work / "f.txt");
    struct Case {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {{"ascent", "LayerSetAscent Main 15", "LayerSetAscent Main 2147483600"},
                 {"height", "LayerSetHeight Main 19", "LayerSetHeight Main 2147483640"},
                 {"point size", "SetDefaultPointSize 12", "SetDefaultPointSize 2000000000"}};
    for (const Case& c : cases) {
        std::string text = base;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, std::strlen(c.from), c.to);
        std::ofstream(work / "f.txt", std::ios::trunc) << text;
        const std::string run = (build / "tools/fontsample").string() + " " + (work / "f.txt").string() + " " +
                                (work / "out.png").string() + " > /dev/null";
        EXPECT_EQ(std::system(run.c_str()), 0) << c.what;
        EXPECT_TRUE(fs::exists(work / "out.png")) << c.what;
        fs::remove(work / "out.png");
    }
    fs::remove_all(work);
}

namespace {

// The lines of a run up to its end ("shutdown"), without the exit line.
std::string RunLines(const std::string& text) {
    const size_t end = text.find("shutdown\n");
    return end == std::string::npos ? text : text.substr(0, end + 9);
}

}  // namespace

// A run of the sample recorded with real input (typing, moves, three clicks,
// the wheel, Esc) and played back after the registry changed: the replay
// starts as the recording did, sees the same events, deals the same numbers,
// ends with the same update count, event log and screen image by the recorded
// Esc, and leaves the registry as it found it. The game records with
// "-recnum=3" and plays the file back with "-playnum=1" until its recorded close.
TEST(SampleProgram, RecordedRunReplaysTheSameWay) {
    ScriptRun run("run_demo.sh", "tools/kavosample");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no sample";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    const std::string rec = ReadFile(work / "rec.txt"), play = ReadFile(work / "play.txt");
    EXPECT_TRUE(Has(rec, "started windowed 1 clicks 0")) << rec;
    EXPECT_TRUE(Has(rec, "clicked 1")) << rec;
    EXPECT_NE(rec.find("\ndeal "), std::string::npos) << rec;
    EXPECT_NE(rec.find("\nwheel -"), std::string::npos) << rec;
    EXPECT_NE(rec.find("\nstate "), std::string::npos) << rec;
    EXPECT_TRUE(Has(rec, "exit 0")) << rec;
    EXPECT_EQ(RunLines(play), RunLines(rec)) << ReadFile(work / "play.txt.err");
    EXPECT_TRUE(Has(play, "exit 0")) << play;
    // One live click after the recording; the replay's recorded click wrote nothing.
    EXPECT_TRUE(Has(ReadFile(work / "live.txt"), "started windowed 1 clicks 1"));
    EXPECT_TRUE(Has(ReadFile(work / "after.txt"), "started windowed 1 clicks 2")) << ReadFile(work / "after.txt");

    if (!fs::exists(fs::path(fs::read_symlink("/proc/self/exe").parent_path().parent_path()) / "quillory")) return;
    EXPECT_TRUE(Has(ReadFile(work / "game_files.txt"), "kavoapp1.dmo")) << ReadFile(work / "game_files.txt");
    EXPECT_TRUE(Has(ReadFile(work / "game_rec.txt"), "exit 0")) << ReadFile(work / "game_rec.txt");
    EXPECT_TRUE(Has(ReadFile(work / "game_play.txt"), "exit 0")) << ReadFile(work / "game_play.txt");
}

namespace {

// The entries of a state log: "@ UPDATE VARIABLE" lines, each followed by
// the state written, as "UPDATE VARIABLE\nSTATE".
std::vector<std::string> LogEntries(const std::string& log) {
    std::vector<std::string> entries;
    size_t at = 0;
    while ((at = log.find("@ ", at)) != std::string::npos) {
        size_t next = log.find("\n@ ", at);
        next = next == std::string::npos ? log.size() : next + 1;
        entries.push_back(log.substr(at + 2, next - at - 2));
        at = next;
    }
    return entries;
}

}  // namespace

// A real game recorded past its loading (a story page skipped, a minigame
// played and skipped, three pairs taken, closed with Alt+F4) replays to its
// recorded close, writing the same state dumps at the same update counts.
TEST(GameProgram, PlayedGameReplaysTheSameStates) {
    ScriptRun run("run_demo_game.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    const std::string result = ReadFile(work / "result.txt");
    ASSERT_EQ(result.rfind("ok ", 0), 0u) << result << ReadFile(work / "steps.txt");
    EXPECT_EQ(ReadFile(work / "rec_exit.txt"), "exit 0\n") << ReadFile(work / "rec.txt");
    EXPECT_EQ(ReadFile(work / "play_exit.txt"), "exit 0\n") << ReadFile(work / "play.txt");
    const std::vector<std::string> rec = LogEntries(ReadFile(work / "rec.log"));
    const std::vector<std::string> play = LogEntries(ReadFile(work / "play.log"));
    // The recording went into the board, through the minigame and back.
    const auto has = [&](const std::string& text) {
        return std::any_of(rec.begin(), rec.end(), [&](const std::string& e) { return e.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("\"screen\":\"board\"")) << rec.size();
    EXPECT_TRUE(has("\"minigame\":{\"type\":2")) << rec.size();
    EXPECT_TRUE(has("\"tiles\":10,")) << rec.size();  // three pairs of the 16 tiles taken
    size_t first = 0;
    while (first < std::min(rec.size(), play.size()) && rec[first] == play[first]) ++first;
    EXPECT_EQ(first, rec.size()) << "the replay's state " << first << " of " << rec.size() << " differs:\n"
                                 << (first < rec.size() ? rec[first] : std::string("(none)")) << "\nreplayed:\n"
                                 << (first < play.size() ? play[first] : std::string("(none)"));
    EXPECT_EQ(play.size(), rec.size());
}

// The X server killed at 20 random moments of the game's first two seconds
// (before it connects, while it loads, while it presents its first frames):
// every run ends within five seconds with exit code 1 (the lost display's
// end), never by a signal, and leaves no crash report.
TEST(GameProgram, DisplayLostDuringStartUpEndsCleanly) {
    ScriptRun run("run_display_loss.sh", "quillory", "20");
    if (run.Skipped()) GTEST_SKIP() << "no Xvfb or no game";
    ASSERT_EQ(run.Status(), 0);
    std::istringstream runs(ReadFile(run.Work() / "runs.txt"));
    std::string line;
    int count = 0;
    while (std::getline(runs, line)) {
        if (line.find("no server") != std::string::npos) continue;
        ++count;
        int n = 0, killed = 0, ended = 0;
        char code[16] = {}, crash[8] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "run %d killed-after %d exit %15s ended-after %d crash %7s", &n, &killed,
                              code, &ended, crash),
                  5)
            << line;
        EXPECT_STREQ(code, "1") << line;
        EXPECT_LE(ended, 5000) << line;
        EXPECT_STREQ(crash, "no") << line;
    }
    EXPECT_GE(count, 15) << ReadFile(run.Work() / "runs.txt");
}
