#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScriptRun.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;
using tooltest::Has;
using tooltest::ReadFile;
using tooltest::ScriptRun;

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
