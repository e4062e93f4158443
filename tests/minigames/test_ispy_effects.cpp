// The hidden-object effects: the hint marker's place and life.
#include <gtest/gtest.h>

#include "ISpyTestSupport.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "minigames/ISpy/EffectHint.h"
#include "minigames/ISpy/Item.h"
#include "resources/ImagesManager.h"

namespace {

// SetUp sets gHintImage and TearDown clears it; HintLookup, installed as the resource image
// lookup, returns it only for "IMAGE_ISPYHINT" and null for any other name.
Kavo::MemoryImage* gHintImage = nullptr;
Kavo::MemoryImage* HintLookup(const std::string& name) { return name == "IMAGE_ISPYHINT" ? gHintImage : nullptr; }

class ISpyEffectsTest : public ispytest::ISpyTest {
protected:
    void SetUp() override {
        ISpyTest::SetUp();
        // The sprite cache must know the images manager before the item loads its images; TearDown
        // undoes this in reverse, freeing the cache before detaching it.
        Kavo::SpriteCache::SetImagesManager(&images);
        hintImage.Create(32, 16);
        gHintImage = &hintImage;
        Kavo::SetResourceImageLookup(HintLookup);
        // With a 31 by 21 image, integer halving puts the hint centre at 100 + 31/2 = 115 and 200
        // + 21/2 = 210.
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
    // Updates 1 to kHintLifeTicks - 1 leave the marker alive, and the next one ends it, so it
    // lasts exactly kHintLifeTicks updates.
    for (int tick = 1; tick < Kavo::kHintLifeTicks; tick++) {
        hint.Update();
        ASSERT_FALSE(hint.IsFinished()) << tick;
    }
    hint.Update();
    EXPECT_TRUE(hint.IsFinished());
    const int frame = hint.mAnimation.mFrame;
    hint.Update();  // a finished marker stands still
    EXPECT_EQ(hint.mAnimation.mFrame, frame);
    // The extra update after the end leaves mLife at zero.
    EXPECT_EQ(hint.mLife, 0);
}

}  // namespace

// The found-item effect and the room-cleared message.
#include <functional>

#include "ISpyScreenSupport.h"
#include "effects/Particle.h"
#include "graphics/Graphics.h"
#include "minigames/ISpy/EffectRemoveItem.h"
#include "minigames/ISpy/RoomClearMessage.h"

namespace {

// Counts OnItemRemoved calls so a test can check the effect tells its listener exactly once.
class RemovedCounter : public Kavo::EffectRemoveItemListener {
public:
    void OnItemRemoved() override { removed++; }
    int removed = 0;
};

class RemoveItemTest : public ispytest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A 40 by 20 image puts the centre at (120, 210) and makes each animation cell the rect
        // (0, 0, 40, 20).
        app.mImages["cup"] = ispytest::FakeImage{40, 20, 2};
        item.mImageFile = "cup";
        item.SetPosition(100, 200);  // centre (120, 210)
        item.LoadImages("");
    }
    // Ticks, each with one whole fractional update, until the effect ends.
    static int RunToEnd(Kavo::EffectRemoveItem& effect, int limit = 2000) {
        int ticks = 0;
        // The limit stops a stuck effect from hanging the test; callers expect fewer than 2000
        // ticks.
        while (!effect.IsFinished() && ticks < limit) {
            effect.Update();
            // No fractional step runs once Update has ended the effect.
            if (!effect.IsFinished()) effect.UpdateF(1.0f);
            ticks++;
        }
        return ticks;
    }
    Kavo::Item_t item;
    RemovedCounter counter;
};

TEST_F(RemoveItemTest, TheItemSwellsFliesFadesAndTellsOnce) {
    // The target lies 300 across and 400 down from the centre, a 3-4-5 triangle, so mDistance is
    // 500 and mSpeed 500/70.
    Kavo::EffectRemoveItem effect(&item, 120 + 300, 210 + 400, &counter);
    EXPECT_EQ(effect.mStartX, 120.0f);
    EXPECT_EQ(effect.mStartY, 210.0f);
    EXPECT_FLOAT_EQ(effect.mDistance, 500.0f);
    EXPECT_FLOAT_EQ(effect.mSpeed, 500.0f / 70.0f);
    EXPECT_EQ(effect.mPhase, Kavo::EffectRemoveItem::PHASE_ANIMATION);
    EXPECT_EQ(effect.mSprite.mImage, item.GetImage());
    ASSERT_EQ(effect.mSprite.mCells.size(), 4u);  // one cell per frame, each the whole item
    EXPECT_EQ(effect.mSprite.mCells[3], Kavo::Rect(0, 0, 40, 20));
    // Eight ticks of animation (four frames of two ticks), then the flight.
    for (int tick = 1; tick <= 8; tick++) {
        effect.Update();
        effect.UpdateF(1.0f);
    }
    EXPECT_EQ(effect.mPhase, Kavo::EffectRemoveItem::PHASE_FLIGHT);
    EXPECT_EQ(effect.mAlpha, 255.0f);
    int flight = 0;
    // The cap of 200 keeps a flight that never ends from looping forever.
    while (effect.mPhase == Kavo::EffectRemoveItem::PHASE_FLIGHT && flight < 200) {
        effect.Update();
        effect.UpdateF(1.0f);
        flight++;
    }
    EXPECT_NEAR(flight, 70, 1);  // 70 ticks' worth of fractions
    EXPECT_NEAR(effect.mX, 420.0f, 0.5f);
    EXPECT_NEAR(effect.mY, 610.0f, 0.5f);
    // A step of 4 from 255 needs 64 ticks to drop below zero, as the fade test checks.
    EXPECT_EQ(effect.mAlphaStep, 4.0f);
    RunToEnd(effect);
    EXPECT_TRUE(effect.IsFinished());
    EXPECT_TRUE(effect.mSparkles.empty());
    EXPECT_EQ(counter.removed, 1);
    // An Update after the end must not report the removal again.
    effect.Update();
    EXPECT_EQ(counter.removed, 1);
}

TEST_F(RemoveItemTest, AZeroDistanceArrivesOnTheFirstFlightStep) {
    Kavo::EffectRemoveItem effect(&item, 120, 210, &counter);
    // When start and target match, distance and speed are 0, yet the first flight step, here a
    // quarter fraction, still arrives.
    EXPECT_EQ(effect.mSpeed, 0.0f);
    for (int tick = 0; tick < 8; tick++) effect.Update();
    ASSERT_EQ(effect.mPhase, Kavo::EffectRemoveItem::PHASE_FLIGHT);
    effect.UpdateF(0.25f);
    EXPECT_EQ(effect.mPhase, Kavo::EffectRemoveItem::PHASE_FADE);
    EXPECT_EQ(effect.mX, 120.0f);
    EXPECT_EQ(effect.mY, 210.0f);
}

TEST_F(RemoveItemTest, TheFadeTakes64TicksAndTheEndWaitsForTheLastSparkle) {
    Kavo::EffectRemoveItem effect(&item, 120, 210, &counter);
    for (int tick = 0; tick < 8; tick++) effect.Update();
    effect.UpdateF(1.0f);  // arrives and leaves one sparkle
    ASSERT_EQ(effect.mPhase, Kavo::EffectRemoveItem::PHASE_FADE);
    ASSERT_EQ(effect.mSparkles.size(), 1u);
    // Without fractional updates the sparkle never fades: the alpha alone
    // does not end the effect.
    int ticks = 0;
    // Alpha falls 255, 251, ... to 3 after 63 ticks and below zero on the 64th.
    while (effect.mAlpha > 0 && ticks < 100) {
        effect.Update();
        ticks++;
    }
    EXPECT_EQ(ticks, 64);
    EXPECT_FALSE(effect.IsFinished());
    for (int i = 0; i < 10; i++) effect.Update();
    EXPECT_FALSE(effect.IsFinished());
    // The sparkle fades by 3 per fractional update: 85 updates.
    for (int i = 0; i < 85; i++) effect.UpdateF(1.0f);
    EXPECT_TRUE(effect.mSparkles.empty());
    effect.Update();
    EXPECT_TRUE(effect.IsFinished());
    EXPECT_EQ(counter.removed, 1);
}

TEST_F(RemoveItemTest, AFramelessAnimationStillEnds) {
    // From this working directory the effect finds a frameless animation and goes straight to the
    // flight phase.
    std::filesystem::current_path(ispytest::kDataDir + "/frameless");
    Kavo::EffectRemoveItem effect(&item, 300, 300, &counter);
    EXPECT_EQ(effect.mPhase, Kavo::EffectRemoveItem::PHASE_FLIGHT);
    EXPECT_LT(RunToEnd(effect), 2000);
    EXPECT_EQ(counter.removed, 1);
}

TEST_F(RemoveItemTest, AMissingAnimationStillEnds) {
    std::filesystem::current_path(ispytest::kDataDir + "/roomA");
    Kavo::EffectRemoveItem effect(&item, 300, 300, nullptr);
    EXPECT_EQ(effect.mPhase, Kavo::EffectRemoveItem::PHASE_FLIGHT);
    EXPECT_LT(RunToEnd(effect), 2000);
}

TEST_F(RemoveItemTest, OneSparklePerFractionalUpdateAndTwoIn3D) {
    for (bool in3D : {false, true}) {
        // mIs3D sets how many sparkles each fractional update adds; it is reset at the end so
        // later tests see it off.
        app.mDDInterface->mIs3D = in3D;
        Kavo::EffectRemoveItem effect(&item, 900, 700, nullptr);
        for (int tick = 0; tick < 8; tick++) effect.Update();
        for (int i = 1; i <= 10; i++) {
            effect.UpdateF(0.1f);
            // Even a 0.1 fraction adds a sparkle, so after update i there are i, or 2i in 3D.
            ASSERT_EQ(int(effect.mSparkles.size()), i * (in3D ? 2 : 1)) << in3D;
        }
        for (Kavo::Particle* p : effect.mSparkles) {
            EXPECT_EQ(p->mImage, &sparkle);
            EXPECT_EQ(p->mTint, Kavo::Color(255, 255, 255, 255));
            EXPECT_LE(std::abs(p->mVX), 0.25f);
            EXPECT_GE(p->mGravity, 0.0f);
            // Gravity lies in [0, 0.02).
            EXPECT_LT(p->mGravity, 100.0f / 5000.0f);
            // 50 pixels around a point of the flight so far.
            EXPECT_LE(std::abs(p->mX - effect.mStartX), 51.0f + std::abs(effect.mX - effect.mStartX));
        }
    }
    app.mDDInterface->mIs3D = false;
}

TEST_F(RemoveItemTest, EachPhaseDrawsTheItem) {
    Kavo::MemoryImage target;
    target.Create(1024, 768);
    Kavo::Graphics g(&target);
    Kavo::EffectRemoveItem effect(&item, 500, 400, nullptr);
    // Reads a pixel row-major with a stride of 1024.
    auto at = [&](int x, int y) { return target.GetBits()[size_t(y) * 1024 + size_t(x)]; };
    auto clear = [&] {
        std::fill(target.GetBits(), target.GetBits() + 1024 * 768, 0u);
        // The bits were written directly, so the image is told they changed.
        target.BitsChanged();
    };
    effect.Draw(&g);  // the animation: centred on the item's centre
    // The pixel must match within a tolerance of 6.
    EXPECT_TRUE(ispytest::NearPixel(at(120, 210), 0xFF804020u, 6));
    for (int tick = 0; tick < 8; tick++) effect.Update();
    effect.UpdateF(0.0f);  // the flight begins where the item was
    clear();
    effect.Draw(&g);
    EXPECT_TRUE(ispytest::NearPixel(at(120, 210), 0xFF804020u, 6));
    while (effect.mPhase != Kavo::EffectRemoveItem::PHASE_FADE) effect.UpdateF(1.0f);
    clear();
    effect.Draw(&g);  // the fade: centred on where it arrived
    EXPECT_TRUE(ispytest::NearPixel(at(int(effect.mX), int(effect.mY)), 0xFF804020u, 6));
    // Once it has arrived, nothing is drawn at the starting point any more.
    EXPECT_EQ(at(120, 210), 0u);
    for (int tick = 0; tick < 32; tick++) effect.Update();  // half faded
    clear();
    effect.Draw(&g);
    const uint32_t half = at(int(effect.mX), int(effect.mY));
    // After 32 of the 64 fade ticks, alpha is 255 - 128 = 127, so the drawn alpha falls between
    // 100 and 160.
    EXPECT_GT(half >> 24, 100u);
    EXPECT_LT(half >> 24, 160u);
}

class RoomClearTest : public ispytest::ScreenTest {
protected:
    class Closing : public Kavo::DialogListener {
    public:
        void DialogButtonClicked(int dialogId, int buttonId) override {
            reports.push_back({dialogId, buttonId});
        }
        std::vector<std::pair<int, int>> reports;
    };
    // Flies the message in, lets `close` act, then flies it out.
    std::vector<std::pair<int, int>> CloseWith(const std::function<void(Kavo::RoomClearMessage&)>& close) {
        Kavo::RoomClearMessage message("UI/RoomClear.txt");
        Closing listener;
        message.mDialogListener = &listener;
        auto tick = [&message] {
            message.Update();
            message.UpdateFrac(1.0f);
        };
        // Ticks until the message reaches state 1, at most 100 ticks.
        for (int i = 0; i < 100 && message.mState != 1; i++) tick();
        EXPECT_EQ(message.mState, 1);
        close(message);
        // Ticks until the listener hears something, so the result shows whether the close was
        // reported and how often.
        for (int i = 0; i < 100 && listener.reports.empty(); i++) tick();
        return listener.reports;
    }
};

TEST_F(RoomClearTest, EscEnterAndButtonOneCloseAlike) {
    // Each close must report dialog 100, the message's mId, with button 1, exactly once.
    const std::vector<std::pair<int, int>> once = {{100, 1}};
    EXPECT_EQ(CloseWith([](Kavo::RoomClearMessage& m) { m.KeyUp(27); }), once);
    EXPECT_EQ(CloseWith([](Kavo::RoomClearMessage& m) { m.KeyUp(13); }), once);
    EXPECT_EQ(CloseWith([](Kavo::RoomClearMessage& m) { m.ButtonClicked(1); }), once);
    // Button 2 and key 32 lead to no report within 100 ticks.
    EXPECT_TRUE(CloseWith([](Kavo::RoomClearMessage& m) {
                    m.ButtonClicked(2);
                    m.KeyUp(32);
                }).empty());
    // Closing plays no click; only the fly sounds of the panel itself.
    for (const std::string& sound : ispytest::PlayedSounds()) EXPECT_NE(sound, "MouseDown");
}

TEST_F(RoomClearTest, EveryButtonButNoneSaysMouseEnter) {
    Kavo::RoomClearMessage message("UI/RoomClear.txt");
    EXPECT_EQ(message.mId, 100);
    ispytest::PlayedSounds().clear();
    // Five ids give four MouseEnter sounds, so exactly one of them plays nothing.
    for (int id : {1, 2, 0, 77, -1}) message.ButtonMouseEnter(id);
    EXPECT_EQ(ispytest::PlayedSounds(), (std::vector<std::string>(4, "MouseEnter")));
}

}  // namespace
