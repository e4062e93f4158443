// The flapping wing of the dressed figure and the floating main-menu figure.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EffectsTestUtil.h"
#include "effects/EffectWings.h"
#include "effects/TrajectoryAnimObject.h"
#include "game/ClothesCatalogue.h"

using Kavo::EffectWings;
using Kavo::EffectWingsMainMenu;

namespace {

class WingsTest : public fxtest::EffectsTest {
protected:
    // Deletes the images made by Resource before the base fixture tears down.
    void TearDown() override {
        for (Kavo::MemoryImage* image : mImages) delete image;
        fxtest::EffectsTest::TearDown();
    }
    Kavo::MemoryImage* Resource(const char* name, int w, int h, uint32_t pixel) {
        Kavo::MemoryImage* image = fxtest::MakeFilled(w, h, pixel);
        mImages.push_back(image);
        // Registers the image under its resource name so that code looking up that name finds it.
        fxtest::FakeResources()[name] = image;
        return image;
    }
    std::vector<Kavo::MemoryImage*> mImages;
};

}  // namespace

TEST(EffectWings, PausesClosesOpensAndLetsOffAScenePerOpening) {
    EffectWings wings(100, 100, nullptr);
    std::vector<int> pausesStarted;  // the tick each pause began
    std::vector<int> scenesAt;
    int closedAt = 0;
    for (int tick = 1; tick <= 1100; ++tick) {
        // Values taken before the update, so that a pause start or a new scene is seen on the tick
        // it happens.
        const int pauseBefore = wings.mPause;
        const int scenesBefore = wings.mScenes.Count();
        wings.Update();
        wings.UpdateF(1.0f);
        if (tick <= 100) {
            EXPECT_FLOAT_EQ(wings.mScaleX, 1.0f) << tick;
        }
        // The first tick at which the wing reaches its closed width of 0.05.
        if (closedAt == 0 && wings.mScaleX == 0.05f) closedAt = tick;
        if (wings.mPause > pauseBefore) pausesStarted.push_back(tick);
        // A scene is added by an opening; its (missing) file ends it on the next tick.
        if (wings.mScenes.Count() > scenesBefore) scenesAt.push_back(tick);
        EXPECT_GE(wings.mScaleY, 1.0f - 1e-4f);
        EXPECT_LE(wings.mScaleY, 1.11f);  // about 1.1; not clamped
    }
    EXPECT_NEAR(closedAt, 130, 1);
    ASSERT_GE(pausesStarted.size(), 6u);
    // 100 waiting, then 30 closing before each pause of 150, 30, 160, 50, 50, 100.
    const int lengths[] = {150, 30, 160, 50, 50, 100};
    int expected = 100;
    for (size_t i = 0; i < 6; ++i) {
        expected += 31;  // the move (30 ticks, one more for rounding) ends on the pause's first tick
        EXPECT_NEAR(pausesStarted[i], expected, 6) << i;
        // The next pause is expected from the measured start of this one plus its length, so
        // errors do not add up.
        expected = pausesStarted[i] + lengths[i];
    }
    ASSERT_GE(scenesAt.size(), 3u);
    EXPECT_NEAR(scenesAt[0], 310, 3);  // 100 + 30 + 150 + 30
    EXPECT_EQ(scenesAt[0], pausesStarted[1]);
    // Scenes come with every second opening: the ones that start pauses 1 and 3.
    EXPECT_EQ(scenesAt[1], pausesStarted[3]);
    EXPECT_FALSE(wings.IsFinished());
}

TEST(EffectWings, NoScenesWhenTurnedOff) {
    EffectWings wings(0, 0, nullptr);
    wings.mSpawnsParticles = false;
    // Four hundred ticks run past the first opening, near tick 310, yet with spawning off no scene
    // is added.
    for (int tick = 0; tick < 400; ++tick) wings.Update();
    EXPECT_EQ(wings.mScenes.Count(), 0);
}

TEST_F(WingsTest, WingIsDrawnCentredAndNarrowedInBothModes) {
    Kavo::MemoryImage* image = Resource("IMAGE_WINGS", 40, 20, fxtest::kWhite);
    for (bool threeD : {false, true}) {
        Set3D(threeD);
        Clear(fxtest::kBlack);
        EffectWings wings(32, 32, image);
        Kavo::Graphics g(&target);
        wings.Draw(&g);
        // The 40 by 20 image is centred on (32, 32) and spans x 12..52 and y 22..42. So (32, 24)
        // and (14, 32) fall inside, and (32, 20) falls outside.
        EXPECT_TRUE(Near(32, 32, fxtest::kWhite)) << threeD;
        EXPECT_TRUE(Near(32, 24, fxtest::kWhite)) << threeD;
        EXPECT_TRUE(Near(32, 20, fxtest::kBlack)) << threeD;  // 20 high, centred
        EXPECT_TRUE(Near(14, 32, fxtest::kWhite)) << threeD;  // 40 wide over a 64-pixel target
        // Closed: five per cent of the width.
        wings.mScaleX = 0.05f;
        Clear(fxtest::kBlack);
        wings.Draw(&g);
        // At 0.05 the wing is 2 pixels wide around x = 32, so x 26 and 38 lie outside it.
        EXPECT_TRUE(Near(32, 32, fxtest::kWhite, 130)) << threeD;
        EXPECT_TRUE(Near(26, 32, fxtest::kBlack)) << threeD;
        EXPECT_TRUE(Near(38, 32, fxtest::kBlack)) << threeD;
    }
}

TEST_F(WingsTest, MainMenuFigureAlternatesFloatsAndLetsOffScenes) {
    Resource("IMAGE_MAIN_GIRL1", 4, 4, fxtest::kRed);
    Resource("IMAGE_MAIN_GIRL2", 4, 4, fxtest::kGreen);
    EffectWingsMainMenu wings;
    wings.mX = 30;
    wings.mY = 30;
    std::vector<int> changes, scenes;
    float maxDistance = 0;
    std::vector<int> loopsEnded;
    float lastParam = 0;
    for (int tick = 1; tick <= 700; ++tick) {
        const int image = wings.mImageIndex;
        const int count = wings.mScenes.Count();
        wings.Update();
        wings.UpdateF(1.0f);
        if (wings.mImageIndex != image) changes.push_back(tick);
        if (wings.mScenes.Count() > count) scenes.push_back(tick);
        maxDistance = std::max(maxDistance, std::hypot(wings.FloatX(), wings.FloatY()));
        // The floater's distance parameter drops back only when its loop restarts.
        if (wings.mFloater->mDistanceParam < lastParam) loopsEnded.push_back(tick);
        lastParam = wings.mFloater->mDistanceParam;
    }
    ASSERT_GE(changes.size(), 3u);
    // The picture changes every 20 ticks and a scene is added every 100 ticks.
    EXPECT_EQ(changes[0], 20);
    EXPECT_EQ(changes[1], 40);
    EXPECT_EQ(changes[2], 60);
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes[0], 100);
    EXPECT_EQ(scenes[1], 200);
    EXPECT_LT(maxDistance, 13.0f);
    EXPECT_GT(maxDistance, 9.0f);
    // One loop per 500 updates, then back to its start at (-10, 0).
    ASSERT_EQ(loopsEnded.size(), 1u);
    EXPECT_NEAR(loopsEnded[0], 501, 1);

    // Drawn at its corner plus the float offset, in its current picture.
    for (bool threeD : {false, true}) {
        Set3D(threeD);
        Clear(fxtest::kBlack);
        Kavo::Graphics g(&target);
        wings.Draw(&g);
        // The 4 by 4 picture starts at the truncated corner, so (x+1, y+1) lies inside it and
        // (x+5, y+1) outside.
        const int x = int(30 + wings.FloatX()), y = int(30 + wings.FloatY());
        EXPECT_TRUE(Near(x + 1, y + 1, wings.mImageIndex == 0 ? fxtest::kRed : fxtest::kGreen)) << threeD;
        EXPECT_TRUE(Near(x + 5, y + 1, fxtest::kBlack)) << threeD;
    }
}

TEST_F(WingsTest, DressedFigureWearsItsWingsUnderTheGarments) {
    Kavo::MemoryImage* wingImage = Resource("IMAGE_WINGS", 8, 8, fxtest::kBlue);
    Kavo::DressedGirl figure;
    figure.mX = -120;
    figure.mY = -100;
    figure.AddWings();
    ASSERT_NE(figure.mWings, nullptr);
    // The wings stand at the figure's place plus (135, 118): -120 + 135 = 15 and -100 + 118 = 18.
    EXPECT_EQ(figure.mWings->mX, 15);
    EXPECT_EQ(figure.mWings->mY, 18);
    EXPECT_EQ(figure.mWings->mImage, wingImage);
    figure.AddWings();  // replaces the first pair
    for (int tick = 0; tick < 105; ++tick) {
        figure.Update();
        figure.UpdateF(1.0f);
    }
    // One hundred waiting ticks have passed, so the wing has begun closing.
    EXPECT_LT(figure.mWings->mScaleX, 1.0f);  // closing after its first pause

    // A garment drawn over the wings.
    Kavo::ClothesItem dress;
    Kavo::MemoryImage* dressImage = fxtest::MakeFilled(2, 2, fxtest::kRed);
    mImages.push_back(dressImage);
    dress.mImage = dressImage;
    dress.mDrawCount = 1;
    // The figure's place maps this position to (15, 18), the wing's centre.
    dress.mDrawPositions.push_back({135, 118});
    figure.PutOn(&dress);
    Kavo::Graphics g(&target);
    figure.Draw(&g);
    // At the shared centre the 2 by 2 dress covers the wing. At (13, 16), inside the 8 by 8 wing
    // (11..19) but off the dress, only blue shows.
    EXPECT_TRUE(Near(15, 18, fxtest::kRed));
    EXPECT_TRUE(Near(13, 16, fxtest::kBlue));
}
