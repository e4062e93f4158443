// The places where the content's backgrounds let jewels lie: a jewel centred
// on any of them is seen whole, inside the screen and clear of the board's
// top and bottom HUD strips (a jewel under the strips is half hidden and
// hard to click).
#include <gtest/gtest.h>

#include <string>

#include "ContentTestUtil.h"
#include "board/Backgrounds.h"
#include "game/PersonCatalogue.h"
#include "minigames/AmuletModel.h"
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

// The story portrait in the lower left stays clear: no jewel of the board on
// any place of a background, and no loose stone of the amulet game where it
// starts, lies on any person's portrait (the board draws them over it; they
// are found or dragged there, on the face).
TEST(ContentJewelPoints, NoJewelAndNoAmuletStoneLiesOnTheStoryPortrait) {
    auto overlap = [](int ax, int ay, Size a, int bx, int by, Size b) {
        return ax < bx + b.w && bx < ax + a.w && ay < by + b.h && by < ay + a.h;
    };
    Kavo::PersonCatalogue persons;
    persons.Load((PakDir() / "data/Pers.txt").string());
    ASSERT_FALSE(persons.mPersons.empty());
    Size jewel;
    for (const auto& entry : fs::directory_iterator(PakDir() / "images/jewels")) {
        const Size s = PngSize(entry.path());
        jewel.w = std::max(jewel.w, s.w);
        jewel.h = std::max(jewel.h, s.h);
    }
    Kavo::BackgroundRegistry backs;
    backs.Load((PakDir() / "data/backs.txt").string());
    Kavo::AmuletModel amulet;
    amulet.Load(0, 0, (PakDir() / "data/jewels.xml").string(), nullptr);
    ASSERT_GT(amulet.ItemCount(), 0);
    for (const Kavo::Person& person : persons.mPersons) {
        const Size portrait = PngSize(PakDir() / (person.mPortraitPath + ".png"));
        ASSERT_GT(portrait.w, 0) << person.mPortraitPath;
        SCOPED_TRACE(person.mPortraitPath);
        for (const auto& [name, set] : backs.mSets)
            for (const Kavo::Point& p : set->mPoints)
                EXPECT_FALSE(overlap(p.mX - jewel.w / 2, p.mY - jewel.h / 2, jewel, person.mX, person.mY, portrait))
                    << name << " " << p.mX << "," << p.mY;
        for (const Kavo::AmuletItem* item : amulet.mItems) {
            if (item->IsJewel()) continue;
            const Size stone = PngSize(PakDir() / Kavo::AmuletModel::kImageFolder / item->mImageName);
            ASSERT_GT(stone.w, 0) << item->mImageName;
            EXPECT_FALSE(overlap(item->mHomeX, item->mHomeY, stone, person.mX, person.mY, portrait))
                << "stone " << item->mImageName << " at " << item->mHomeX << "," << item->mHomeY;
        }
    }
}

}  // namespace
