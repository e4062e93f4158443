// Effects wrapping particle scenes, and the screen shadow.
#include <gtest/gtest.h>

#include <string>

#include "EffectsTestUtil.h"
#include "board/Layout.h"
#include "effects/ParticleEffects.h"

using Kavo::EffectMultiply;

namespace {
// Borrows the shared effects fixture for its render target, app size and pixel checks.
class ParticleEffectsTest : public fxtest::EffectsTest {};
}  // namespace

// Types 0, 1 and 2 have their own scenes; an unlisted type such as 7 and a negative one both fall
// back to the plain doneitem scene.
TEST(EffectMultiply, SceneByType) {
    struct Case {
        int type;
        const char* file;
    } cases[] = {
        {0, "particles/doneitemstrawberry.ini"},
        {1, "particles/doneitembilberry.ini"},
        {2, "particles/doneitemmushroom.ini"},
        {7, "particles/doneitem.ini"},
        {-1, "particles/doneitem.ini"},
    };
    for (const Case& c : cases) EXPECT_STREQ(EffectMultiply::SceneFor(c.type), c.file) << c.type;
}

TEST_F(ParticleEffectsTest, MissingSceneFinishesAndStopsForwarding) {
    // A missing scene file must still end: the first Update reports finished, and later Draw and
    // UpdateF calls draw nothing at (10, 20).
    Kavo::EffectParticle effect(10, 20, "particles/nosuchscene.ini");
    EXPECT_FALSE(effect.IsFinished());
    EXPECT_TRUE(effect.Update());
    EXPECT_TRUE(effect.IsFinished());
    Kavo::Graphics g(&target);
    effect.Draw(&g);
    effect.UpdateF(1.0f);
    EXPECT_TRUE(Near(10, 20, fxtest::kBlack));
}

TEST_F(ParticleEffectsTest, ShadowRisesFallsAndCovers) {
    Kavo::Shadow shadow;
    // Twenty-five updates take the rising alpha to its cap of 80.
    for (int i = 0; i < 25; ++i) shadow.Update();
    EXPECT_FLOAT_EQ(shadow.mAlpha, 80.0f);
    shadow.FadeOut();
    int updates = 0;
    // The fade from 80 must set mDone on update 20 exactly; the cap of 100 only stops a broken
    // fade from hanging the test.
    while (!shadow.mDone && updates < 100) {
        shadow.Update();
        ++updates;
    }
    EXPECT_EQ(updates, 20);
    EXPECT_FLOAT_EQ(shadow.mAlpha, 0.0f);

    Kavo::Shadow dark;
    // At full alpha the shadow covers the area given by mWidth and mHeight, so the far corner of a
    // white 64×64 target turns black.
    dark.mAlpha = 255;
    app.mWidth = 64;
    app.mHeight = 64;
    Clear(fxtest::kWhite);
    Kavo::Graphics g(&target);
    dark.Draw(&g);
    EXPECT_TRUE(Near(63, 63, fxtest::kBlack));
}

TEST(FloatingNumbers, RiseFadeAndFinishOnTheirTick) {
    Kavo::ScoreEffect2 score({40, 100, 200});
    EXPECT_EQ(score.mText, "40");
    // UpdateF(2) lifts the number one unit, from 200 to 199; it then holds full alpha for 39
    // updates and finishes on update 103.
    score.UpdateF(2.0f);
    EXPECT_FLOAT_EQ(score.mY, 199.0f);
    int updates = 0;
    while (!score.IsFinished() && updates < 500) {
        score.Update();
        ++updates;
        if (updates <= 39) {
            EXPECT_FLOAT_EQ(score.mAlpha, 255.0f) << updates;
        }
    }
    EXPECT_EQ(updates, 103);
    score.UpdateF(2.0f);
    EXPECT_FLOAT_EQ(score.mY, 199.0f);  // no longer rising

    Kavo::BonusText bonus(1000, 5, 50);
    EXPECT_EQ(bonus.mText, "1000");
    bonus.UpdateF(3.0f);
    EXPECT_FLOAT_EQ(bonus.mY, 47.0f);
    updates = 0;
    while (!bonus.IsFinished() && updates < 500) {
        bonus.Update();
        ++updates;
    }
    EXPECT_EQ(updates, 113);
}

// Three tiles give twelve flashes. The listener is told only when the effect is destroyed at the
// end of the block, not when Update first reports done.
TEST_F(ParticleEffectsTest, BonusChangeOwnsFourFlashesPerTileAndTellsItsListener) {
    struct Listener : Kavo::BonusChangeListener {
        int done = 0;
        void OnBonusChangeDone() override { ++done; }
    } listener;
    Kavo::CellRecord tiles[3];
    {
        Kavo::EffectBonusChange effect({&tiles[0], &tiles[1], &tiles[2]}, &listener);
        ASSERT_EQ(effect.mFlashes.size(), 12u);
        EXPECT_TRUE(effect.Update());  // every (empty) flash finished after its first tick
        EXPECT_EQ(listener.done, 0);
    }
    EXPECT_EQ(listener.done, 1);
    Kavo::EffectBonusChange none({}, nullptr);
    EXPECT_TRUE(none.Update());
}
