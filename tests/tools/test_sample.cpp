#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Has(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

// Runs tests/data/tools/<script> with the build folder and a fresh work
// folder; the folder is removed with the object. Skipped() when the script
// found no display or no xdotool (exit 77), or the program is not built.
class ScriptRun {
public:
    ScriptRun(const std::string& script, const std::string& program) {
        const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
        if (!fs::exists(build / program)) {
            mSkipped = true;
            return;
        }
        std::random_device r;
        mWork = fs::temp_directory_path() / ("kavo_" + script + "_" + std::to_string(r()));
        fs::create_directories(mWork);
        const std::string cmd = std::string("bash ") + QUILLORY_TEST_DATA + "/tools/" + script + " " +
                                build.string() + " " + mWork.string();
        mStatus = std::system(cmd.c_str());
        mSkipped = WIFEXITED(mStatus) && WEXITSTATUS(mStatus) == 77;
    }
    ~ScriptRun() {
        std::error_code e;
        if (!mWork.empty()) fs::remove_all(mWork, e);
    }
    bool Skipped() const { return mSkipped; }
    int Status() const { return mStatus; }
    const fs::path& Work() const { return mWork; }

private:
    fs::path mWork;
    int mStatus = -1;
    bool mSkipped = false;
};

}  // namespace

// The sample program under a real X server (Xvfb in the test command) with
// real input from xdotool: the widgets see keys, characters and clicks (also on
// the scaled full-screen picture), Alt+Enter switches modes both ways, a second start raises the first and ends with 0,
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
