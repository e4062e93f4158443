#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "resources/ImageLib.h"

namespace fs = std::filesystem;
using tooltest::ReadFile;
using tooltest::ScriptRun;

namespace {

// The numbers after the first "key": in the JSON text (from a position on).
std::vector<int> Numbers(const std::string& text, const std::string& key, size_t from = 0, int count = 4) {
    std::vector<int> out;
    size_t at = text.find("\"" + key + "\":", from);
    if (at == std::string::npos) return out;
    at += key.size() + 3;
    while (static_cast<int>(out.size()) < count) {
        at = text.find_first_of("-0123456789", at);
        if (at == std::string::npos) break;
        size_t used = 0;
        out.push_back(static_cast<int>(std::stod(text.substr(at), &used)));
        at += used;
    }
    return out;
}

// The rectangle of a control of an owner in a dump.
std::vector<int> Rect(const std::string& dump, const std::string& owner, const std::string& name) {
    const size_t at = dump.find("\"owner\":\"" + owner + "\",\"name\":\"" + name + "\"");
    return at == std::string::npos ? std::vector<int>() : Numbers(dump, "rect", at);
}

uint32_t Pixel(const ImageLib::Image& image, int x, int y) { return image.mBits[y * image.mWidth + x] & 0xFFFFFF; }

int Luma(uint32_t c) { return (((c >> 16) & 255) * 3 + ((c >> 8) & 255) * 6 + (c & 255)) / 10; }

// The share of pixels of a rectangle darker than a luma.
double DarkShare(const ImageLib::Image& image, int x, int y, int w, int h, int luma) {
    int dark = 0, all = 0;
    for (int j = std::max(y, 0); j < std::min(y + h, image.mHeight); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, image.mWidth); ++i) {
            ++all;
            if (Luma(Pixel(image, i, j)) < luma) ++dark;
        }
    return all > 0 ? double(dark) / all : 0;
}

// The share of pixels of a rectangle in warm colours (red well above green):
// the girl's dress, skin and hair on the map's greens and blues.
double WarmShare(const ImageLib::Image& image, int x, int y, int w, int h) {
    int warm = 0, all = 0;
    for (int j = std::max(y, 0); j < std::min(y + h, image.mHeight); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, image.mWidth); ++i) {
            ++all;
            const uint32_t c = Pixel(image, i, j);
            if (int((c >> 16) & 255) > int((c >> 8) & 255) + 60) ++warm;
        }
    return all > 0 ? double(warm) / all : 0;
}

}  // namespace

// The adventure from the main menu to the second stage with real input, the
// continue panel after a restart, and a free-play level (run_adventure.sh):
// the girl stands at the start of the first stage's road, the cleared level's
// panel shows its five values and the game score takes the time bonus once,
// the map then shows the second stage's road, the next start offers "2-1",
// and the selection screen shows the free level's best score and time.
// The pictures of the map and the panel are checked against the dumps.
TEST(AdventureProgram, TwoStagesOneBonusAndAFreeLevel) {
    ScriptRun run("run_adventure.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    const std::string result = ReadFile(work / "result.txt");
    ASSERT_EQ(result.rfind("ok ", 0), 0u) << result << ReadFile(work / "game1.txt").substr(0, 4000);

    // The score the player file holds is the panel's game score: the level's
    // pearls and the time bonus, once.
    const std::string player = ReadFile(work / "player.txt");
    const std::string complete = ReadFile(work / "complete.json");
    const auto label = [&](const std::string& dump, const std::string& name) {
        const size_t at = dump.find("\"name\":\"" + name + "\",\"label\":\"");
        if (at == std::string::npos) return std::string();
        const size_t from = at + name.size() + 19;
        std::string text = dump.substr(from, dump.find('"', from) - from);
        std::erase(text, ',');
        return text;
    };
    const int score = std::atoi(label(complete, "score").c_str()), bonus = std::atoi(label(complete, "time").c_str());
    EXPECT_GT(bonus, 0) << complete;
    EXPECT_EQ(std::atoi(label(complete, "gamescore").c_str()), score + bonus) << complete;
    EXPECT_NE(player.find("mode1.stage 1\n"), std::string::npos) << player;
    EXPECT_NE(player.find("mode1.level 0\n"), std::string::npos) << player;
    EXPECT_NE(player.find("mode1.score " + std::to_string(score + bonus) + "\n"), std::string::npos) << player;
    const std::string resume = ReadFile(work / "continue.json");
    EXPECT_NE(resume.find("\"label\":\"2-1\""), std::string::npos) << resume;
    EXPECT_NE(result.find("\"score\": \"Best level total: "), std::string::npos) << result;
    EXPECT_NE(result.find("\"time\": \"Best time: 0:"), std::string::npos) << result;

    // The map: the girl is drawn where the dump puts her (and nowhere near
    // the same colours a girl's width to her right), the Play button where
    // its control is.
    std::unique_ptr<ImageLib::Image> map(ImageLib::LoadImageFile((work / "map.png").string(), false));
    ASSERT_NE(map, nullptr);
    const std::string mapDump = ReadFile(work / "map.json");
    const std::vector<int> girl = Numbers(mapDump, "x", mapDump.find("\"girl\""), 1);
    const std::vector<int> girlY = Numbers(mapDump, "y", mapDump.find("\"girl\""), 1);
    ASSERT_EQ(girl.size(), 1u);
    ASSERT_EQ(girlY.size(), 1u);
    EXPECT_GT(WarmShare(*map, girl[0] - 12, girlY[0] - 30, 24, 60), 0.1) << "no girl at " << girl[0];
    EXPECT_LT(WarmShare(*map, girl[0] + 40, girlY[0] - 30, 24, 60), 0.02) << "a second girl";
    const std::vector<int> play = Rect(mapDump, "map", "PlayLevel");
    ASSERT_EQ(play.size(), 4u);
    EXPECT_GT(DarkShare(*map, play[0] + 10, play[1] + 10, play[2] - 20, play[3] - 20, 160), 0.6);

    // The panel: each value's text is drawn in its rectangle (dark ink on the
    // light panel), the Ok button under them.
    std::unique_ptr<ImageLib::Image> panel(ImageLib::LoadImageFile((work / "complete.png").string(), false));
    ASSERT_NE(panel, nullptr);
    for (const char* name : {"ScoreLblValue", "TimeLblValue", "PearlsLblValue", "TotalScoreLblValue"}) {
        const std::vector<int> r = Rect(complete, "dialog 15", name);
        ASSERT_EQ(r.size(), 4u) << name;
        const double ink = DarkShare(*panel, r[0], r[1], r[2], r[3], 120);
        EXPECT_GT(ink, 0.02) << name;
        EXPECT_LT(ink, 0.5) << name;
    }
    const std::vector<int> ok = Rect(complete, "dialog 15", "Ok");
    ASSERT_EQ(ok.size(), 4u);
    EXPECT_GT(DarkShare(*panel, ok[0] + 10, ok[1] + 10, ok[2] - 20, ok[3] - 20, 160), 0.6);
}
