#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ScriptRun.h"
#include "resources/ImageLib.h"

namespace fs = std::filesystem;
using tooltest::Has;
using tooltest::ReadFile;
using tooltest::ScriptRun;

// The developer keys in the game under a real X server: F3 and Shift+F3 show
// the overlays, F11 writes the screen's picture and Shift+F11 the image dump.
TEST(GameDebugKeys, ScreenshotAndDumpFromTheRunningGame) {
    ScriptRun run("run_debug.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0) << ReadFile(run.Work() / "game.txt");
    const fs::path& work = run.Work();
    std::unique_ptr<ImageLib::Image> shot(ImageLib::ReadPngImage((work / "image1.png").string()));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->mWidth, 1024);
    EXPECT_EQ(shot->mHeight, 768);
    const std::string page = ReadFile(work / "imagelist.html");
    EXPECT_EQ(page.rfind("<HTML><BODY BGCOLOR=EEEEFF>", 0), 0u);
    EXPECT_NE(page.find("</B></FONT><BR>Total Image Allocation: "), std::string::npos);
    EXPECT_NE(page.find("<TD>images/menu/"), std::string::npos);  // the images with their file names
    EXPECT_EQ(page.substr(page.size() - 31), "</TABLE></CENTER></BODY></HTML>");
    const std::string files = ReadFile(work / "dump.txt");
    EXPECT_TRUE(Has(files, "img0000.png")) << files;
    EXPECT_TRUE(Has(files, "thumb0000.jpg")) << files;
}

// `quillory -crash` ends by SIGSEGV, its report names the faulting function,
// and the "Fatal Error!" window closes with "Close Now".
TEST(GameCrashReport, CrashEndsBySignalAndTheReportWindowCloses) {
    ScriptRun run("run_crash.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0) << ReadFile(run.Work() / "game.txt");
    const fs::path& work = run.Work();
    EXPECT_EQ(ReadFile(work / "exit.txt"), "exit 139\n");  // 128 + SIGSEGV
    const std::string report = ReadFile(work / "crash.txt");
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address", 0), 0u) << report;
    EXPECT_NE(report.find("HandleCmdLineParam"), std::string::npos) << report;
    EXPECT_EQ(ReadFile(work / "closed.txt"), "closed\n");
}
