// The effects sample under a real X server with xdotool key presses: the
// state it prints when paused and the screenshot it takes must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

struct PausedState {
    int effects = -1, arrived = -1, animCell = -1;
    float flyerX = 0, flyerY = 0, blink = 0, fade = 0, go = 0;
};

// The n-th "paused ..." line of the output.
bool ReadPaused(const std::string& out, int n, PausedState& s) {
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("paused ", 0) != 0 || n-- > 0) continue;
        return std::sscanf(line.c_str(), "paused effects %d flyer %f %f arrived %d anim %d blink %f fade %f go %f",
                           &s.effects, &s.flyerX, &s.flyerY, &s.arrived, &s.animCell, &s.blink, &s.fade,
                           &s.go) == 8;
    }
    return false;
}

uint32_t Mix(uint32_t under, uint32_t over, float alpha) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = float(under >> shift & 255), b = float(over >> shift & 255);
        out |= uint32_t(std::lround(a + (b - a) * alpha / 255.0f)) << shift;
    }
    return out;
}

::testing::AssertionResult Near(const ImageLib::Image& shot, int x, int y, uint32_t expected, int tolerance) {
    const uint32_t p = shot.GetBits()[size_t(y) * size_t(shot.GetWidth()) + size_t(x)];
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int(p >> shift & 255) - int(expected >> shift & 255);
        if (d > tolerance || d < -tolerance) {
            char text[96];
            std::snprintf(text, sizeof(text), "(%d, %d) is %06x, expected %06x", x, y, p & 0xFFFFFF,
                          expected & 0xFFFFFF);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(EffectSample, ShowsAnimationFlyerAndBoardEffectsWhereItSaysTheyAre) {
    ScriptRun run("run_effectsample.sh", "tools/effectsample");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no sample";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    const std::string out = ReadFile(work / "out.txt");
    EXPECT_TRUE(Has(out, "started anim 1 path 1")) << out;
    EXPECT_TRUE(Has(ReadFile(work / "trajgen.txt"), "trajgen: 1 paths written to " + (work / "flight.dat").string()));
    EXPECT_NE(ReadFile(work / "dump.txt").find("path Flight: 5 points"), std::string::npos);

    PausedState s;
    ASSERT_TRUE(ReadPaused(out, 0, s)) << out;
    EXPECT_EQ(s.effects, 3);
    EXPECT_GT(s.go, 250.0f);  // faded in, holding
    EXPECT_GT(s.flyerY, 290.0f);
    EXPECT_LT(s.flyerY, 430.0f);

    std::unique_ptr<ImageLib::Image> shot(ImageLib::ReadPngImage((work / "shot.png").string()));
    ASSERT_NE(shot, nullptr) << out;
    ASSERT_EQ(shot->GetWidth(), 640);
    const uint32_t background = 0xFF203050;
    EXPECT_TRUE(Near(*shot, 20, 460, background, 2));
    // The animation's cell: red, green or blue by the frame it was paused on.
    const uint32_t cells[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    ASSERT_GE(s.animCell, 0);
    ASSERT_LE(s.animCell, 3);
    EXPECT_TRUE(Near(*shot, 120, 120, cells[s.animCell], 6));
    EXPECT_TRUE(Near(*shot, 120, 160, background, 2));
    // The flyer's white cell, 32 pixels, centred where it says it is.
    EXPECT_TRUE(Near(*shot, int(std::lround(s.flyerX)), int(std::lround(s.flyerY)), 0xFFFFFFFF, 6));
    EXPECT_TRUE(Near(*shot, 300, 120, Mix(background, 0xFFFFE000, s.go), 8));
    EXPECT_TRUE(Near(*shot, 450, 120, Mix(background, 0xFF2060FF, s.blink), 10));
    EXPECT_TRUE(Near(*shot, 560, 120, Mix(background, 0xFF20E040, s.fade), 10));

    // After the announcement grew away two effects are left.
    EXPECT_TRUE(Has(out, "go finished")) << out;
    PausedState after;
    ASSERT_TRUE(ReadPaused(out, 1, after)) << out;
    EXPECT_EQ(after.effects, 2);
    EXPECT_TRUE(Has(out, "exit 0")) << out;
}
