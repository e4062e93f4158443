// The effects sample under a real X server with xdotool key presses: the
// state it prints when paused and the screenshot it takes must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

void CheckParticles(const fs::path& work, const std::string& out);

TEST(EffectSample, ShowsAnimationFlyerAndBoardEffectsWhereItSaysTheyAre) {
    ScriptRun run("run_effectsample.sh", "tools/effectsample");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no sample";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    const std::string out = ReadFile(work / "out.txt");
    EXPECT_TRUE(Has(out, "started anim 1 path 1 fonts 1")) << out;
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
    CheckParticles(work, out);
}

namespace {

// The live particles of every "particles N effects M" line, in order.
std::vector<std::pair<int, int>> ParticleLines(const std::string& out) {
    std::vector<std::pair<int, int>> lines;
    std::istringstream in(out);
    std::string line;
    int live = 0, effects = 0;
    while (std::getline(in, line))
        if (std::sscanf(line.c_str(), "particles %d effects %d", &live, &effects) == 2) lines.push_back({live, effects});
    return lines;
}

// Pixels in the box whose colour passes the test.
template <class Test>
int Count(const ImageLib::Image& shot, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = shot.GetBits()[size_t(y) * size_t(shot.GetWidth()) + size_t(x)];
            n += test(int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)) ? 1 : 0;
        }
    return n;
}

struct SceneLine {
    float x = 0, y = 0;
    int live = -1;
};

// Every "scene NAME at X Y live N" line of the named scene, in order.
std::vector<SceneLine> SceneLines(const std::string& out, const std::string& name) {
    std::vector<SceneLine> lines;
    std::istringstream in(out);
    std::string line;
    const std::string format = "scene " + name + " at %f %f live %d";
    SceneLine s;
    while (std::getline(in, line))
        if (std::sscanf(line.c_str(), format.c_str(), &s.x, &s.y, &s.live) == 3) lines.push_back(s);
    return lines;
}

}  // namespace

// The particle effects of the same run: live particles rise and all end, and
// the second screenshot shows their colours around their emitters.
void CheckParticles(const fs::path& work, const std::string& out) {
    // Before the particles none; while they play many; at the end none and no effect.
    const auto lines = ParticleLines(out);
    ASSERT_GE(lines.size(), 4u) << out;
    EXPECT_EQ(lines[0].first, 0);
    EXPECT_GT(lines[2].first, 100) << out;
    EXPECT_EQ(lines[2].second, 9);  // two scenes, remover, sinus, two wings, two numbers, bursts
    EXPECT_EQ(lines.back(), std::make_pair(0, 0)) << out;
    EXPECT_TRUE(Has(out, "sound CollBlow")) << out;

    std::unique_ptr<ImageLib::Image> shot(ImageLib::ReadPngImage((work / "shot2.png").string()));
    ASSERT_NE(shot, nullptr) << out;
    auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    // The two scenes from files: the red sparks around their emitter, the
    // green ones around the emitter running along its line, as the paused
    // state put them.
    const auto sparks = SceneLines(out, "sparks"), line = SceneLines(out, "line");
    ASSERT_FALSE(sparks.empty()) << out;
    ASSERT_FALSE(line.empty()) << out;
    EXPECT_GT(sparks[0].live, 0);
    EXPECT_GT(line[0].live, 0);
    EXPECT_FLOAT_EQ(sparks[0].x, 80);
    EXPECT_FLOAT_EQ(sparks[0].y, 240);
    EXPECT_GE(line[0].x, 100);
    EXPECT_LE(line[0].x, 400);
    EXPECT_FLOAT_EQ(line[0].y, 330);
    auto around = [&](const SceneLine& at, auto test) {
        const int x = int(at.x), y = int(at.y);
        return Count(*shot, std::max(x - 45, 0), y - 45, std::min(x + 45, 640), y + 45, test);
    };
    EXPECT_GT(around(sparks[0], [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }), 100);
    EXPECT_GT(around(line[0], [](int r, int g, int b) { return g > 200 && r < 60 && b < 60; }), 100);
    auto vivid = [](int r, int g, int b) { return std::max({r, g, b}) > 150 && std::min({r, g, b}) < 80; };
    // The remover's sparks, white and coloured, around its three flights.
    EXPECT_GT(Count(*shot, 480, 170, 630, 360, white), 10);
    EXPECT_GT(Count(*shot, 480, 170, 630, 360, vivid), 10);
    // The swap sparkles between its two tiles.
    EXPECT_GT(Count(*shot, 250, 190, 440, 340, white), 20);
    // The collection's coloured stars around its three items.
    EXPECT_GT(Count(*shot, 30, 360, 260, 480, vivid), 40);
    // The wing, light blue, centred on its point; the floating figure in pink or violet.
    EXPECT_GT(Count(*shot, 545, 405, 595, 435, [](int r, int g, int b) { return r > 100 && g > 170 && b > 230; }),
              1000);
    EXPECT_GT(Count(*shot, 20, 345, 50, 380, [](int r, int, int b) { return r > 170 && b > 170; }), 800);
    // The points in white and the time bonus in blue.
    EXPECT_GT(Count(*shot, 195, 120, 240, 175, white), 10);
    EXPECT_GT(Count(*shot, 255, 100, 310, 150, [](int r, int g, int b) { return b > 150 && r < 80 && g < 80; }), 5);
}
