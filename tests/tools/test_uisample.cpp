#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "ScriptRun.h"
#include "resources/ImageLib.h"

namespace fs = std::filesystem;
using tooltest::Has;
using tooltest::ReadFile;
using tooltest::ScriptRun;

namespace {

// The pixel (x, y) of a screenshot as 0xRRGGBB.
uint32_t Rgb(const ImageLib::Image& image, int x, int y) {
    return image.mBits[y * image.mWidth + x] & 0xFFFFFFu;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d < -2 || d > 2) return false;
    }
    return true;
}

}  // namespace

// The UI sample under a real X server with real input: a click on the styled
// button and on the check box and a drag of the slider reach the screen as
// listener calls, and the screenshot shows the level pictures under and over
// the controls and the check box checked.
TEST(UiSampleProgram, ShowsTheDescriptionAndReportsRealInput) {
    ScriptRun run("run_uisample.sh", "tools/uisample");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no sample";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    const std::string out = ReadFile(work / "out.txt");
    EXPECT_TRUE(Has(out, "ready")) << out;
    EXPECT_TRUE(Has(out, "button enter 1")) << out;
    EXPECT_TRUE(Has(out, "button press 1")) << out;
    EXPECT_TRUE(Has(out, "button clicked 1")) << out;
    EXPECT_TRUE(Has(out, "checkbox 3 1")) << out;
    EXPECT_TRUE(Has(out, "count finished 25000")) << out;
    EXPECT_TRUE(Has(out, "shutdown")) << out;
    // The slider follows the drag to its far end.
    double last = -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("slider 4 ", 0) == 0) last = std::stod(line.substr(9));
    EXPECT_GT(last, 0.6) << out;
    EXPECT_EQ(ReadFile(work / "exit.txt"), "exit 0\n") << ReadFile(work / "err.txt");

    std::unique_ptr<ImageLib::Image> shot(ImageLib::LoadImageFile((work / "shot.png").string(), false));
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->mWidth, 640);
    ASSERT_EQ(shot->mHeight, 480);
    EXPECT_TRUE(Near(Rgb(*shot, 595, 435), 0xFF00FF)) << std::hex << Rgb(*shot, 595, 435);  // level 1
    EXPECT_TRUE(Near(Rgb(*shot, 5, 5), 0x144650)) << std::hex << Rgb(*shot, 5, 5);          // level 0
    EXPECT_TRUE(Near(Rgb(*shot, 5, 45), 0x19555F)) << std::hex << Rgb(*shot, 5, 45);
    EXPECT_TRUE(Near(Rgb(*shot, 52, 152), 0x1EC83C)) << std::hex << Rgb(*shot, 52, 152);   // checked
}
