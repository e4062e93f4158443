// The places where the content's backgrounds let jewels lie: a jewel centred
// on any of them is seen whole, inside the screen and clear of the board's
// top and bottom HUD strips (a jewel under the strips is half hidden and
// hard to click).
#include <gtest/gtest.h>

#include <string>

#include "ContentTestUtil.h"
#include "board/Backgrounds.h"
#include "tools/ContentCheck.h"

namespace {

using namespace contenttest;

struct Size {
    int w = 0, h = 0;
};

// Width and height from a PNG's header (0 x 0 for anything else).
Size PngSize(const fs::path& path) {
    Size s;
    if (!contentcheck::PngSize(path, s.w, s.h)) s = {};
    return s;
}

TEST(ContentJewelPoints, AJewelOnEveryPointIsSeenWholeBetweenTheHudStrips) {
    const int screenW = 1024, screenH = 768;
    const Size top = PngSize(PakDir() / "images/board/top.png");
    const Size bottom = PngSize(PakDir() / "images/board/bottom.png");
    ASSERT_GT(top.h, 0);
    ASSERT_GT(bottom.h, 0);
    // The largest jewel picture.
    Size jewel;
    for (const auto& entry : fs::directory_iterator(PakDir() / "images/jewels")) {
        const Size s = PngSize(entry.path());
        ASSERT_GT(s.w, 0) << entry.path();
        jewel.w = std::max(jewel.w, s.w);
        jewel.h = std::max(jewel.h, s.h);
    }
    Kavo::BackgroundRegistry backs;
    backs.Load((PakDir() / "data/backs.txt").string());
    ASSERT_EQ(backs.mSets.size(), 4u);
    for (const auto& [name, set] : backs.mSets) {
        ASSERT_FALSE(set->mPoints.empty()) << name;
        for (const Kavo::Point& p : set->mPoints) {
            SCOPED_TRACE(name + " " + std::to_string(p.mX) + "," + std::to_string(p.mY));
            // The board puts the picture's top-left corner half its size
            // above and left of the point.
            const int left = p.mX - jewel.w / 2, up = p.mY - jewel.h / 2;
            EXPECT_GE(left, 0);
            EXPECT_LE(left + jewel.w, screenW);
            EXPECT_GE(up, top.h);
            EXPECT_LE(up + jewel.h, screenH - bottom.h);
        }
    }
}

}  // namespace
