// Sprite particles, the remover and swap flyers and the collection bursts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EffectsTestUtil.h"
#include "effects/CollectionBlowEffect.h"
#include "effects/EffectRemover.h"
#include "effects/EffectSinus.h"
#include "effects/EffectSound.h"
#include "effects/Particle.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "app/ModVal.h"
#include "platform/CrtRand.h"
#include "platform/Desktop.h"
#include "platform/WinDefs.h"

using Kavo::Color;
using Kavo::Particle;
using Kavo::Point;

namespace {

// Fixture on a 64 by 64 app that collects every effect sound name into sSounds and deletes the
// images made through Resource when the test ends.
class FlyingEffectsTest : public fxtest::EffectsTest {
protected:
    void SetUp() override {
        fxtest::EffectsTest::SetUp();
        // A 64 by 64 screen is small enough that sparkles burst near a corner land partly off it.
        app.mWidth = 64;
        app.mHeight = 64;
        // sSounds is static and shared by every test, so it is emptied before the hook starts
        // filling it again.
        sSounds.clear();
        Kavo::SetEffectSoundHook([](const std::string& name) { sSounds.push_back(name); });
    }
    void TearDown() override {
        // The hook is cleared first so later tests outside this fixture record nothing into
        // sSounds.
        Kavo::SetEffectSoundHook(nullptr);
        for (Kavo::MemoryImage* image : mImages) delete image;
        fxtest::EffectsTest::TearDown();
    }
    // A resource image of one colour, kept until the test ends.
    Kavo::MemoryImage* Resource(const char* name, int w, int h, uint32_t pixel) {
        Kavo::MemoryImage* image = fxtest::MakeFilled(w, h, pixel);
        mImages.push_back(image);
        // Registered under its name so effects that load that resource get this image.
        fxtest::FakeResources()[name] = image;
        return image;
    }

    // Static so the capture-less hook lambda in SetUp can reach it.
    static inline std::vector<std::string> sSounds;
    std::vector<Kavo::MemoryImage*> mImages;
};

// Logs the remover's callbacks as strings so a test can compare their order and target indices in
// one check.
struct RemoverLog : Kavo::EffectRemoverListener {
    std::vector<std::string> events;
    void OnRemoverFinished() override { events.push_back("finished"); }
    void OnRemoverTargetReached(Kavo::EffectRemover*, int i) override { events.push_back("reached " + std::to_string(i)); }
};

// Counts completions, to check the sinus reports its arrival once or not at all.
struct SwapLog : Kavo::SwapListener {
    int done = 0;
    void OnSwapEffectDone() override { ++done; }
};

// One tick and one fractional update of 1.0, as the effect lists run them.
template <class Effect>
void Step(Effect& effect) {
    effect.Update();
    effect.UpdateF(1.0f);
}

}  // namespace

TEST(SpriteParticle, MovesWithGravityFadesByStepAndEndsAfter85Updates) {
    Particle p(2.0f, -1.0f, 0.5f, nullptr);
    // With speed (2, -1) and gravity 0.5, a fraction of 2 first sets vy to -1 + 0.5 x 2 = 0, then
    // moves by the new speed: x = 2 x 2 = 4 and y stays 0.
    p.UpdateF(2.0f);
    EXPECT_FLOAT_EQ(p.mVY, 0.0f);  // the new speed moves the particle
    EXPECT_FLOAT_EQ(p.mX, 4.0f);
    EXPECT_FLOAT_EQ(p.mY, 0.0f);
    EXPECT_FLOAT_EQ(p.mAlpha, 252.0f);  // the fade ignores the fraction
    // Counting the update above: from 252 at 3 per update, alpha reaches 0 after 84 more, 85 in
    // all.
    int updates = 1;
    while (!p.IsFinished() && updates < 1000) {
        p.UpdateF(1.0f);
        ++updates;
    }
    EXPECT_EQ(updates, 85);
    const float x = p.mX;
    p.UpdateF(1.0f);
    EXPECT_EQ(p.mX, x);  // a faded particle stays put
    // mTicks also stops at 85, so a finished particle neither moves nor counts.
    EXPECT_EQ(p.mTicks, 85);

    Particle bright(0, 0, 0, nullptr);
    // A negative decay raises alpha: 255 + 1 = 256 ends this kind at once.
    bright.mDecay = -1.0f;
    bright.UpdateF(1.0f);
    EXPECT_TRUE(bright.IsFinished());  // brightened past 255

    Kavo::Particle2 p2(1, 0, 0, nullptr, Kavo::Rect(0, 0, 1, 1));
    p2.mDecay = -1.0f;
    p2.UpdateF(1.0f);
    EXPECT_FLOAT_EQ(p2.mAlpha, 256.0f);  // no such end for the second kind
}

// The sparks' gravity divisor may be edited while the game runs: edited to 0
// (or to something not finite) it gives no gravity, never an infinite one or
// not a number.
TEST(SpriteParticle, SparkGravityOverAnEditedDivisor) {
    // Each case is draw / divisor: 50 / 5000 = 0.01 and 99 / 5000 = 0.0198; a negative divisor
    // keeps its sign, 50 / -100 = -0.5, while 50 / 1e-300 is beyond float range and gives 0 like
    // the other non-finite results.
    const struct {
        int draw;
        double divisor;
        float gravity;
    } cases[] = {
        {50, 5000.0, 0.01f}, {0, 5000.0, 0.0f},          {99, 5000.0, 0.0198f},
        {50, 0.0, 0.0f},     {0, 0.0, 0.0f},             {50, -0.0, 0.0f},
        {50, INFINITY, 0.0f}, {50, NAN, 0.0f},           {50, 1e-300, 0.0f},
        {50, -100.0, -0.5f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Kavo::SparkGravity(c.draw, c.divisor), c.gravity) << c.draw << " / " << c.divisor;
}

TEST(SpriteParticle, StepsThroughTheFirstRowOfItsSheet) {
    // 12 by 8 pixels in 3 columns and 2 rows; the particle cycles only the 3 cels of row 0.
    Kavo::MemoryImage sheet;
    sheet.Create(12, 8);
    sheet.mNumCols = 3;
    sheet.mNumRows = 2;
    Particle p(0, 0, 0, &sheet);
    // No fade, so all 24 updates run without the particle finishing.
    p.mDecay = 0;
    std::vector<int> cels;
    for (int i = 0; i < 24; ++i) {
        p.UpdateF(1.0f);
        // Sampled every 6th update: the cel moves on once per 6 updates and wraps after column 2,
        // giving 1, 2, 0, 1.
        if ((i + 1) % 6 == 0) cels.push_back(p.mCel);
    }
    EXPECT_EQ(cels, (std::vector<int>{1, 2, 0, 1}));
    // With a period of 1 the next single update advances the cel from 1 to 2.
    p.mCelPeriod = 1;
    p.UpdateF(1.0f);
    EXPECT_EQ(p.mCel, 2);
}

TEST_F(FlyingEffectsTest, SparkDrawsOnceIn2DAndTwiceIn3D) {
    Kavo::MemoryImage* image = fxtest::MakeFilled(4, 4, fxtest::kWhite);
    mImages.push_back(image);
    for (bool threeD : {false, true}) {
        Set3D(threeD);
        Clear(fxtest::kBlack);
        Particle p(0, 0, 0, image);
        p.mTint = Color(100, 40, 0, 255);
        p.mX = 10.7f;
        p.mY = 20.0f;
        Kavo::Graphics g(&target);
        p.Draw(&g);
        // The 3D pixel is the tint added twice over black: 100 + 100 = 0xC8 and 40 + 40 = 0x50.
        const uint32_t expected = threeD ? 0xFFC85000 : 0xFF642800;
        EXPECT_TRUE(Near(threeD ? 12 : 11, 21, expected, 4)) << threeD;
        EXPECT_TRUE(Near(15, 21, fxtest::kBlack)) << threeD;
        EXPECT_FALSE(g.GetColorizeImages());  // the state was put back
    }
}

TEST_F(FlyingEffectsTest, ScaledSparkIsCentredAndFadedSparkUsesTheFactor) {
    Kavo::MemoryImage* image = fxtest::MakeFilled(4, 4, fxtest::kWhite);
    mImages.push_back(image);
    Set3D(false);
    Particle big(0, 0, 0, image);
    big.mTint = Color(255, 255, 255, 255);
    // Scale 2 makes the 4 pixel image 8 wide, centred on (32, 32): it covers 28 to 35, so 26 and
    // 37 stay black.
    big.mScale = 2.0f;
    big.mX = 32;
    big.mY = 32;
    Kavo::Graphics g(&target);
    big.Draw(&g);
    EXPECT_TRUE(Near(28, 28, fxtest::kWhite, 8));
    EXPECT_TRUE(Near(35, 35, fxtest::kWhite, 8));
    EXPECT_TRUE(Near(26, 32, fxtest::kBlack));
    EXPECT_TRUE(Near(37, 32, fxtest::kBlack));

    // alpha 200 x factor 51 / 255 = 40, drawn normally over black.
    for (bool threeD : {false, true}) {
        Set3D(threeD);
        Clear(fxtest::kBlack);
        // The source rect is 3 by 3, so drawn at x 5 it lights 5 to 7 and x 9 stays black.
        Kavo::Particle2 faded(0, 0, 0, image, Kavo::Rect(0, 0, 3, 3));
        faded.mTint = Color(255, 255, 255, 255);
        // The fraction is dropped, so the factor applies to 200.
        faded.mAlpha = 200.9f;
        faded.mAdditive = false;
        faded.mX = 5;
        faded.mY = 5;
        faded.DrawFaded(&g, 51.0f);
        // Twice over in 3D mode: 40 blended over 40.
        EXPECT_TRUE(Near(6, 6, threeD ? 0xFF494949 : 0xFF282828, 4)) << threeD;
        EXPECT_TRUE(Near(9, 6, fxtest::kBlack)) << threeD;
    }
}

TEST_F(FlyingEffectsTest, MissingImageDrawsNothing) {
    Particle p(1, 1, 0, nullptr);
    Kavo::Graphics g(&target);
    p.Draw(&g);
    Kavo::Particle2 p2(1, 1, 0, nullptr, Kavo::Rect(0, 0, 4, 4));
    p2.DrawFaded(&g, 255);
    // Without an image the cel never advances, and nothing reaches the target.
    p.UpdateF(1.0f);
    EXPECT_EQ(p.mCel, 0);
    EXPECT_TRUE(Near(0, 0, fxtest::kBlack));
}

TEST_F(FlyingEffectsTest, RemoverBendsFlyersToBothSidesAndReportsInOrder) {
    Resource("IMAGE_LIGHTNING", 2, 2, fxtest::kWhite);
    RemoverLog log;
    // Starting at (0, 0) with targets 100 and 200 to the right, each flyer gets its own path whose
    // second point carries the bend.
    Kavo::EffectRemover remover(0, 0, {{100, 0}, {200, 0}}, &log);
    ASSERT_EQ(remover.mPaths.size(), 2u);
    // Even flyers bend one way, odd ones the other.
    const int bend0 = remover.mPaths[0]->points[1].y, bend1 = remover.mPaths[1]->points[1].y;
    EXPECT_LT(bend0 * bend1, 0) << bend0 << " " << bend1;
    // The bend is about a sixth of the distance: 100 / 6 = 16 and 200 / 6 = 33.
    EXPECT_NEAR(std::abs(bend0), 100 / 6, 1);
    EXPECT_NEAR(std::abs(bend1), 200 / 6, 1);

    int steps = 0;
    std::vector<int> reachedAt;
    while (!remover.IsFinished() && steps < 2000) {
        const size_t before = log.events.size();
        Step(remover);
        ++steps;
        // Both flyers arrive on the same step, so reachedAt gets one entry for their two reports
        // and one for the finish.
        if (log.events.size() > before) reachedAt.push_back(steps);
        if (steps <= 84) {
            // Each of the two flyers leaves one spark per step while flying.
            EXPECT_EQ(remover.mSparks.size(), size_t(steps) * 2u) << steps;  // nothing faded yet
        }
    }
    // The flights last 84 updates; the sparks of the last tick fade 85 later.
    EXPECT_EQ(log.events, (std::vector<std::string>{"reached 0", "reached 1", "finished"}));
    ASSERT_EQ(reachedAt.size(), 2u);
    EXPECT_EQ(reachedAt[0], 85);
    EXPECT_EQ(steps, 85 + 85);
    // The remover's own tick count stops once the flights end, though it ran 85 more steps for the
    // sparks.
    EXPECT_EQ(remover.mTicks, 85);
    EXPECT_TRUE(remover.mSparks.empty());
    const size_t events = log.events.size();
    Step(remover);
    EXPECT_EQ(log.events.size(), events);  // told once
}

TEST_F(FlyingEffectsTest, RemoverWithSevenTargetsRepeatsItsColours) {
    Resource("IMAGE_LIGHTNING", 2, 2, fxtest::kWhite);
    std::vector<Point> targets;
    for (int i = 0; i < 7; ++i) targets.push_back({10 + i * 5, 50});
    RemoverLog log;
    Kavo::EffectRemover remover(32, 0, targets, &log);
    // Flyer colours repeat every five flyers, so flyer 5 matches flyer 0 and flyer 6 gets green.
    EXPECT_EQ(Kavo::EffectRemover::FlyerColor(5), Kavo::EffectRemover::FlyerColor(0));
    EXPECT_EQ(Kavo::EffectRemover::FlyerColor(6), Color(0, 255, 0, 255));
    for (int t = 0; t < 20; ++t) Step(remover);
    // 20 steps with 7 flyers leave one spark per flyer per step, 140 in all, none faded yet.
    ASSERT_EQ(remover.mSparks.size(), 140u);
    for (size_t i = 0; i < remover.mSparks.size(); ++i) {
        const Color tint = remover.mSparks[i]->mTint;
        const Color white(255, 255, 255, 255);
        // Sparks are added in flyer order each step, so spark i belongs to flyer i % 7; some are
        // white instead of the flyer's colour.
        EXPECT_TRUE(tint == white || tint == Kavo::EffectRemover::FlyerColor(int(i % 7))) << i;
    }
    while (!remover.IsFinished()) Step(remover);
    // Seven arrivals and one finish.
    EXPECT_EQ(log.events.size(), 8u);
    EXPECT_EQ(log.events.back(), "finished");
}

TEST_F(FlyingEffectsTest, RemoverWithoutTargetsFinishesOnItsFirstTick) {
    RemoverLog log;
    Kavo::EffectRemover remover(5, 5, {}, &log);
    // With no flyers the first Update returns true and reports the finish straight away.
    EXPECT_TRUE(remover.Update());
    EXPECT_EQ(log.events, (std::vector<std::string>{"finished"}));
}

TEST_F(FlyingEffectsTest, RemoverDrawsEverySecondSparkIn2DAndAllIn3D) {
    Kavo::MemoryImage* image = Resource("IMAGE_LIGHTNING", 4, 4, fxtest::kWhite);
    // Four sparks at x 4, 14, 24 and 34 are put straight into the remover's list.
    Kavo::EffectRemover remover(0, 0, {}, nullptr);
    for (int i = 0; i < 4; ++i) {
        auto* spark = new Particle(0, 0, 0, image);
        spark->mTint = Color(255, 255, 255, 255);
        spark->mX = float(4 + 10 * i);
        spark->mY = 4;
        remover.mSparks.push_back(spark);
    }
    for (bool threeD : {false, true}) {
        Set3D(threeD);
        Clear(fxtest::kBlack);
        Kavo::Graphics g(&target);
        remover.Draw(&g);
        for (int i = 0; i < 4; ++i) {
            // In 2D only sparks 0 and 2 are drawn; in 3D all four.
            const bool drawn = threeD || i % 2 == 0;
            EXPECT_TRUE(Near(5 + 10 * i, 5, drawn ? fxtest::kWhite : fxtest::kBlack)) << threeD << " " << i;
        }
    }
}

TEST_F(FlyingEffectsTest, SinusBetweenEqualPointsIsDoneAtOnceAndSilent) {
    SwapLog log;
    plat::CrtSrand(7);
    // The comma operator keeps the second value of the sequence seeded with 7.
    const int expected = (plat::CrtRand(), plat::CrtRand());
    plat::CrtSrand(7);
    Kavo::EffectSinus sinus(10, 10, 10, 10, 0, &log);
    // The first draw after reseeding and constructing yields that second value, so the
    // construction consumed exactly one.
    EXPECT_EQ(plat::CrtRand(), expected);  // the construction made one draw
    EXPECT_TRUE(sinus.IsFinished());
    Step(sinus);
    // Already finished, it never calls the swap listener.
    EXPECT_EQ(log.done, 0);
}

TEST_F(FlyingEffectsTest, SinusTellsOnArrivalAndEndsWhenItsSparklesFade) {
    Resource("IMAGE_SPARKLE", 24, 24, fxtest::kWhite);
    SwapLog log;
    Kavo::EffectSinus sinus(0, 0, 300, 0, 0, &log);
    int steps = 0, toldAt = 0;
    size_t mostSparks = 0;
    while (!sinus.IsFinished() && steps < 1000) {
        Step(sinus);
        ++steps;
        // Record the first step on which the listener has been told.
        if (log.done == 1 && toldAt == 0) toldAt = steps;
        mostSparks = std::max(mostSparks, sinus.mSparks.size());
        if (steps == 10) {
            EXPECT_EQ(sinus.mSparks.size(), 20u);  // four every second tick
            for (Particle* spark : sinus.mSparks) {
                EXPECT_EQ(spark->mCelPeriod, 1);
                EXPECT_LE(spark->mX - sinus.mFlyer->mX, 16.0f + 1);  // offsets 0..15 and 0..25 past a flyer spot
            }
        }
    }
    // The flight lasts 51 updates; the last burst fades 85 later.
    EXPECT_EQ(toldAt, 52);
    // Told exactly once over the whole run.
    EXPECT_EQ(log.done, 1);
    // Bursts come only during the flight, every second step, and none fade before it ends, so at
    // most 25 bursts of four exist at once.
    EXPECT_EQ(mostSparks, 4u * 25u);
    EXPECT_GT(steps, 52 + 80);
    EXPECT_LT(steps, 52 + 90);
}

TEST(EffectSinus, SparkleOffsetIsZeroWhenTheImageLeavesNoRoom) {
    struct Case {
        int range, size, limit;
    } cases[] = {{40, 24, 16}, {50, 24, 26}, {40, 40, 1}, {40, 64, 1}, {50, 50, 1}, {50, 0, 50}};
    // The offset is random from 0 to range - size - 1: 40 - 24 leaves 16 values and 50 - 24 leaves
    // 26; an image as large as the range or larger allows only 0. Each case is drawn 50 times.
    for (const Case& c : cases) {
        for (int i = 0; i < 50; ++i) {
            const int offset = Kavo::EffectSinus::SparkOffset(c.range, c.size);
            EXPECT_GE(offset, 0);
            EXPECT_LT(offset, c.limit) << c.range << " " << c.size;
        }
    }
}

TEST_F(FlyingEffectsTest, SinusWithA64PixelSparkleThrowsItAtTheFlyer) {
    Resource("IMAGE_SPARKLE", 64, 64, fxtest::kWhite);
    // A 64 pixel sparkle is wider than any offset range, so each offset is 0.
    Kavo::EffectSinus sinus(0, 0, 300, 100, 0, nullptr);
    Step(sinus);
    Step(sinus);
    // The first burst of four comes on the second step.
    ASSERT_EQ(sinus.mSparks.size(), 4u);
    // Thrown at the flyer's place of the second tick, then moved once.
    for (Particle* spark : sinus.mSparks) {
        // Undoing one move by the spark's speed puts it back near the flyer, within a 30 pixel
        // slack.
        EXPECT_NEAR(spark->mX - spark->mVX, sinus.mFlyer->mX, 30.0f);
        EXPECT_NEAR(spark->mY - spark->mVY, sinus.mFlyer->mY, 30.0f);
    }
}

TEST_F(FlyingEffectsTest, CollectionBurstsOnScheduleWithFifteenSparklesAndItsSound) {
    Resource("IMAGE_MAIN_STAR_SPARKLE", 8, 8, fxtest::kWhite);
    app.mWidth = 1024;
    app.mHeight = 768;
    Kavo::CollectionBlowEffect blow;
    // Items burst on ticks 2 and 5; the first burst uses item 1, whose position is (500, 400).
    blow.mSchedule = {2, 5};
    blow.mOrder = {1, 0};
    blow.mPositions = {{300, 300}, {500, 400}};
    blow.mItems.resize(2);
    blow.Update();
    EXPECT_TRUE(sSounds.empty());
    blow.Update();
    EXPECT_EQ(sSounds, (std::vector<std::string>{"CollBlow"}));
    // Bursting hides the item; item 0 waits for tick 5.
    EXPECT_EQ(blow.mItems[1].mHidden, 1);
    EXPECT_EQ(blow.mItems[0].mHidden, 0);
    ASSERT_EQ(blow.mSparks.size(), 15u);
    const std::vector<Color> colours = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255),
                                        Color(255, 0, 255, 255), Color(0, 255, 255, 255)};
    for (Particle* spark : blow.mSparks) {
        // Two offsets of -20..19 and -25..24, less half the 8-pixel image.
        EXPECT_GE(spark->mX, 500 - 40 - 4);
        EXPECT_LE(spark->mX, 500 + 38 - 4);
        EXPECT_GE(spark->mY, 400 - 50 - 4);
        EXPECT_LE(spark->mY, 400 + 48 - 4);
        // Each sparkle takes one of these five tints.
        EXPECT_NE(std::find(colours.begin(), colours.end(), spark->mTint), colours.end());
    }
    int ticks = 2;
    while (!blow.mFinished && ticks < 1000) {
        // Fractional update before the tick, the same order as the first two ticks.
        blow.UpdateF(1.0f);
        blow.Update();
        ++ticks;
    }
    EXPECT_EQ(sSounds.size(), 2u);
    EXPECT_EQ(blow.mItems[0].mHidden, 1);
    EXPECT_EQ(blow.mNext, 2);
    // The second burst at tick 5 fades 85 ticks later, which finishes the effect.
    EXPECT_EQ(ticks, 5 + 85);
}

TEST_F(FlyingEffectsTest, CollectionDropsSparklesLeavingTheScreenAndSurvivesBadTables) {
    Resource("IMAGE_MAIN_STAR_SPARKLE", 8, 8, fxtest::kWhite);
    Kavo::CollectionBlowEffect blow;
    blow.mSchedule = {1, 2};
    blow.mOrder = {0, 9};  // the second names no item
    blow.mPositions = {{2, 2}};
    blow.mItems.resize(1);
    // Tick 1 bursts item 0 at (2, 2).
    blow.Update();
    EXPECT_EQ(blow.mSparks.size(), 15u);
    // The fractional update drops sparkles that would have a negative coordinate.
    blow.UpdateF(1.0f);
    // Centred 4 pixels up and left of a point near the corner: most are off the screen.
    EXPECT_LT(blow.mSparks.size(), 15u);
    for (Particle* spark : blow.mSparks) {
        EXPECT_GE(spark->mX, 0.0f);
        EXPECT_GE(spark->mY, 0.0f);
    }
    // Tick 2 names item 9, which does not exist: no item is hidden, yet the schedule moves on and
    // the sound still plays.
    blow.Update();
    EXPECT_EQ(blow.mNext, 2);
    EXPECT_EQ(sSounds.size(), 2u);
}

TEST_F(FlyingEffectsTest, CollectionDrawsItemsLastToFirstThenSparkles) {
    Kavo::MemoryImage* star = Resource("IMAGE_MAIN_STAR_SPARKLE", 2, 2, fxtest::kWhite);
    Kavo::CollectionBlowEffect blow;
    blow.mItems.resize(2);
    for (int i = 0; i < 2; ++i) {
        // Both items share a position; item i shows frame i of the grid sprite.
        Kavo::AnimObject2& item = blow.mItems[size_t(i)];
        item.SetSpriteByName("grid.spr");
        item.mFrames = {i};  // red, green
        item.mFrameCount = 1;
        item.mDelays = {1000};
        item.SetPositionInt(20, 20);
        item.Restart();
    }
    auto* spark = new Particle(0, 0, 0, star);
    spark->mTint = Color(0, 0, 255, 255);
    spark->mAdditive = false;
    spark->mX = 20;
    spark->mY = 20;
    // A blue, non-additive sparkle at (20, 20), so its colour shows as is.
    blow.mSparks.push_back(spark);
    Kavo::Graphics g(&target);
    blow.Draw(&g);
    EXPECT_TRUE(Near(20, 20, fxtest::kBlue));  // the sparkle over the items
    EXPECT_TRUE(Near(22, 22, fxtest::kRed));   // the first item over the second
    // Hiding item 0 leaves item 1's green showing.
    blow.mItems[0].mHidden = 1;
    Clear(fxtest::kBlack);
    blow.Draw(&g);
    EXPECT_TRUE(Near(22, 22, fxtest::kGreen));
}

namespace {
std::vector<std::string> gModValBoxes;
// Records each message box's caption and text instead of showing it, and answers OK so the reload
// goes on.
int RecordModValBox(const std::string& text, const std::string& caption, unsigned) {
    gModValBoxes.push_back(caption + ": " + text);
    return plat::IDOK;
}
}  // namespace

TEST_F(FlyingEffectsTest, TuningValuesReadBackFromTheirSources) {
    // The remover's and the sinus's values are live-tunable sites: a reload
    // reads their source files without an error and keeps the numbers.
    Resource("IMAGE_SPARKLE", 24, 24, fxtest::kWhite);
    Resource("IMAGE_LIGHTNING", 2, 2, fxtest::kWhite);
    Kavo::EffectRemover remover(0, 0, {{50, 50}}, nullptr);
    Kavo::EffectSinus sinus(0, 0, 300, 0, 0, nullptr);
    Step(remover);
    Step(sinus);
    Step(sinus);
    // Two sinus steps give its first burst of four before the reload.
    ASSERT_EQ(sinus.mSparks.size(), 4u);
    gModValBoxes.clear();
    plat::SetMessageBoxHandler(RecordModValBox);
    Kavo::ReparseModValues();
    plat::SetMessageBoxHandler(nullptr);
    // No box from the reload may report an error.
    for (const std::string& box : gModValBoxes) EXPECT_EQ(box.find("ERROR"), std::string::npos) << box;
    Step(sinus);
    Step(sinus);
    // Two more steps after the reload add one more burst of four.
    EXPECT_EQ(sinus.mSparks.size(), 8u);
    // Taking one gravity step back out of vy gives the launch speed, which the reload left at
    // 0.25.
    const float speed = std::hypot(sinus.mSparks.back()->mVX, sinus.mSparks.back()->mVY - sinus.mSparks.back()->mGravity);
    EXPECT_NEAR(speed, 0.25f, 1e-4f);
}
