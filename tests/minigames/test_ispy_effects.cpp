// The hidden-object effects: the hint marker's place and life.
#include <gtest/gtest.h>

#include "ISpyTestSupport.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "minigames/ISpy/EffectHint.h"
#include "minigames/ISpy/Item.h"
#include "resources/ImagesManager.h"

namespace {

Kavo::MemoryImage* gHintImage = nullptr;
Kavo::MemoryImage* HintLookup(const std::string& name) { return name == "IMAGE_ISPYHINT" ? gHintImage : nullptr; }

class ISpyEffectsTest : public ispytest::ISpyTest {
protected:
    void SetUp() override {
        ISpyTest::SetUp();
        Kavo::SpriteCache::SetImagesManager(&images);
        hintImage.Create(32, 16);
        gHintImage = &hintImage;
        Kavo::SetResourceImageLookup(HintLookup);
        app.mImages["cup"] = ispytest::FakeImage{31, 21, 2};
        item.mImageFile = "cup";
        item.SetPosition(100, 200);
        item.LoadImages("");
    }
    void TearDown() override {
        Kavo::SpriteCache::FreeAll();
        Kavo::SpriteCache::SetImagesManager(nullptr);
        Kavo::SetResourceImageLookup(nullptr);
        gHintImage = nullptr;
        ISpyTest::TearDown();
    }
    Kavo::ImagesManager images{&app};
    Kavo::MemoryImage hintImage;
    Kavo::Item_t item;
};

TEST_F(ISpyEffectsTest, HintSitsOnTheItemCentreAndLives1500Ticks) {
    Kavo::EffectHint hint(&item);
    EXPECT_EQ(hint.mCentreX, 100 + 15);
    EXPECT_EQ(hint.mCentreY, 200 + 10);
    EXPECT_EQ(hint.mAnimation.mX, 115.0f);
    EXPECT_EQ(hint.mAnimation.mY, 210.0f);
    ASSERT_NE(hint.mAnimation.mSprite, nullptr);
    EXPECT_EQ(hint.mAnimation.mSprite->mImage, &hintImage);
    EXPECT_FALSE(hint.mAnimation.IsFinished());
    for (int tick = 1; tick < Kavo::kHintLifeTicks; tick++) {
        hint.Update();
        ASSERT_FALSE(hint.IsFinished()) << tick;
    }
    hint.Update();
    EXPECT_TRUE(hint.IsFinished());
    const int frame = hint.mAnimation.mFrame;
    hint.Update();  // a finished marker stands still
    EXPECT_EQ(hint.mAnimation.mFrame, frame);
    EXPECT_EQ(hint.mLife, 0);
}

}  // namespace
