// The tree game's rules: spawning, flight time, collecting, insect hits,
// delivering into the jars, the jar-full test, the trail and the girl.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TreeTestUtil.h"
#include "effects/Particle.h"
#include "effects/TrajectoryAnimObject.h"
#include "graphics/Graphics.h"

using Kavo::PollenColour;
using Kavo::TreeGame;

namespace {

// Each test gets a game built on the bench's standard paths, with the jars placed and the pollen
// and insect kinds set up from those paths before any tick.
class TreeGameTest : public mgtest::TreeBench {
protected:
    void SetUp() override {
        TreeBench::SetUp();
        MakeStandardPaths();
        game = std::make_unique<TreeGame>(&events);
        game->PlaceJars({10, 20}, {100, 400}, {800, 400}, {110, 350}, {810, 350}, {80, 40});
        game->SetUpKinds(&paths);
    }
    // Ticks through the game's own update until tickCount reaches `tick`.
    void RunTo(int tick) {
        while (game->tickCount < tick) game->Update();
    }
    // Spawns three pollen (blue, yellow, blue from a fresh counter) and puts
    // them on (x, y).
    std::vector<Kavo::TrajectoryAnimObject*> ThreePollenAt(float x, float y) {
        // Tick 100 is a pollen tick, so SpawnPollen adds the three pollen the tests expect.
        game->tickCount = 100;
        game->SpawnPollen();
        for (auto* p : game->pollen) {
            p->mX = x;
            p->mY = y;
        }
        return game->pollen;
    }
    // Loads the trail with count pollen of colour and moves the girl one pixel inside that
    // colour's spot, which is what delivers the load.
    void Deliver(PollenColour colour, float count) {
        game->trail.colour = colour;
        game->trail.Add(count);
        const Kavo::Rect& spot = colour == PollenColour::Blue ? game->blueSpot : game->yellowSpot;
        game->MouseMove(spot.mX + 1, spot.mY + 1);
    }

    mgtest::TreeEvents events;
    // Declared after events, which it holds by pointer, so the game is destroyed before the events
    // it reports to.
    std::unique_ptr<TreeGame> game;
};

TEST_F(TreeGameTest, PollenAndInsectsSpawnOnTheirTicksUpToTheirLimits) {
    // Pollen come three at a time every 100 ticks up to 10, and insects two every 200 ticks up to
    // 5, so tick 400 gives 10 pollen (the fourth batch is cut to one) and 4 insects.
    const struct {
        int tick, pollen, insects;
    } table[] = {
        {99, 0, 0}, {100, 3, 0}, {200, 6, 2}, {300, 9, 2}, {400, 10, 4}, {600, 10, 5}, {800, 10, 5},
    };
    for (const auto& row : table) {
        RunTo(row.tick);
        EXPECT_EQ(int(game->pollen.size()), row.pollen) << "tick " << row.tick;
        EXPECT_EQ(int(game->insects.size()), row.insects) << "tick " << row.tick;
    }
    // Each Update reports one tick to the events.
    EXPECT_EQ(events.ticks, 800);
    // Colours alternate over the spawns.
    for (size_t i = 0; i < game->pollen.size(); i++) EXPECT_EQ(game->pollen[i]->mTag, int(i % 2));
}

TEST_F(TreeGameTest, FlightTakesTheSameTimeWhateverThePathsLength) {
    game->tickCount = 100;
    game->SpawnPollen();
    game->tickCount = 200;
    game->SpawnInsects();
    ASSERT_EQ(game->pollen.size(), 3u);
    ASSERT_EQ(game->insects.size(), 2u);
    // Different lengths: 400 and up to 1350 pixels.
    EXPECT_NE(game->pollen[0]->mPath->totalLength, game->pollen[2]->mPath->totalLength);
    // Counts unit steps until arrival, stopping at 5000 so a flyer that never arrives fails the
    // check instead of hanging.
    auto steps = [&](Kavo::TrajectoryAnimObject* f) {
        int n = 0;
        while (!f->HasArrived() && n < 5000) {
            f->UpdateF(1.0f);
            n++;
        }
        return n;
    };
    // Pollen take about 2000 steps and insects about 1000 however long their path is, so a flyer's
    // speed scales with its path's length.
    for (auto* p : game->pollen) EXPECT_NEAR(steps(p), 2000, 2);
    for (auto* insect : game->insects) EXPECT_NEAR(steps(insect), 1000, 2);
}

TEST_F(TreeGameTest, AReversedFlyerStartsAtItsPathsEnd) {
    auto path = mgtest::MakePath("x", {{0, 0}, {100, 0}});
    // The last argument reverses the flight, so on this 100-long path with 100 as the third
    // argument the flyer starts at x 100, is near 50 after 50 unit steps and is back at 0 within
    // 110.
    Kavo::TrajectoryAnimObject f(0, 0, 100.0f, path.get(), false, Kavo::Rect(0, 0, 1024, 768), true);
    EXPECT_EQ(f.mX, 100.0f);
    for (int i = 0; i < 50; i++) f.UpdateF(1.0f);
    EXPECT_NEAR(f.mX, 50.0f, 1.0f);
    for (int i = 0; i < 60; i++) f.UpdateF(1.0f);
    EXPECT_TRUE(f.HasArrived());
    EXPECT_NEAR(f.mX, 0.0f, 0.5f);
}

TEST_F(TreeGameTest, TheFirstPollenSetsTheColourAndOthersPassThrough) {
    game->MouseMove(500, 300);
    ThreePollenAt(500, 300);
    game->CollectPollen();
    // Blue was first: both blue ones are taken, the yellow one flies on.
    EXPECT_EQ(game->trail.colour, PollenColour::Blue);
    EXPECT_EQ(game->trail.count, 2.0f);
    ASSERT_EQ(game->pollen.size(), 1u);
    EXPECT_EQ(game->pollen[0]->mTag, 1);
    EXPECT_EQ(events.Count("getpollen"), 2);
    EXPECT_EQ(events.taken, 2);
    // One dot shows per carried pollen: with two, dots 0 and 1 are lit and dot 2 is not.
    EXPECT_TRUE(game->trail.dots[1].visible);
    EXPECT_FALSE(game->trail.dots[2].visible);
}

TEST_F(TreeGameTest, AFullLoadStillTakesPollenButCountsNoMore) {
    game->MouseMove(500, 300);
    game->trail.colour = PollenColour::Blue;
    game->trail.Add(10.0f);
    ThreePollenAt(500, 300);
    game->CollectPollen();
    // Ten is the load's limit: the count stays at 10 and its last dot, index 9, stays lit.
    EXPECT_EQ(game->trail.count, 10.0f);
    EXPECT_EQ(events.Count("getpollen"), 2);
    EXPECT_EQ(game->pollen.size(), 1u);
    EXPECT_TRUE(game->trail.dots[9].visible);
}

TEST_F(TreeGameTest, AFullLoadLightsTheShineAndAHitPutsItOut) {
    game->MouseMove(500, 300);
    game->trail.colour = PollenColour::Blue;
    game->trail.Add(9.0f);
    ThreePollenAt(500, 300);
    game->CollectPollen();
    // Reaching the full load sets the shine rising by 8.5 a step, so 30 updates take its alpha
    // from 0 to 255, and the negative step brings it back down in another 30.
    EXPECT_EQ(game->girl.shine.mStep, 8.5f);
    for (int i = 0; i < 30; i++) game->girl.Update();
    EXPECT_EQ(game->girl.shine.mAlpha, 255.0f);
    game->girl.SetShine(false);
    EXPECT_FLOAT_EQ(game->girl.shine.mStep, -8.5f);
    for (int i = 0; i < 30; i++) game->girl.Update();
    EXPECT_NEAR(game->girl.shine.mAlpha, 0.0f, 1e-3f);
}

TEST_F(TreeGameTest, OneHitATickThenNoneForFortyNineTicks) {
    game->MouseMove(500, 300);
    game->trail.colour = PollenColour::Yellow;
    game->trail.Add(4.0f);
    game->tickCount = 200;
    game->SpawnInsects();
    ASSERT_EQ(game->insects.size(), 2u);
    for (auto* insect : game->insects) {
        insect->mX = 500;
        insect->mY = 300;
    }
    game->CheckInsects();  // two insects on the girl: one hit
    EXPECT_EQ(events.Count("insecttouch"), 1);
    // The guard is set to 50 and blocks the next 49 checks; the fiftieth hits again.
    EXPECT_EQ(game->hitGuard, 50);
    // The hit scatters the carried load as grains, one per pollen (4 here), and empties the trail.
    EXPECT_EQ(game->grains.size(), 4u);
    EXPECT_EQ(game->trail.count, 0.0f);
    EXPECT_EQ(game->trail.colour, PollenColour::None);
    EXPECT_EQ(game->effects.Count(), 1);
    for (int i = 0; i < 49; i++) game->CheckInsects();
    EXPECT_EQ(events.Count("insecttouch"), 1);
    // The 50th update hits again, with an empty trail: sound and burst, no grains.
    game->CheckInsects();
    EXPECT_EQ(events.Count("insecttouch"), 2);
    EXPECT_EQ(game->grains.size(), 4u);
    EXPECT_EQ(game->effects.Count(), 2);
}

TEST_F(TreeGameTest, GrainsFadeByTheirDropAtEachFractionalUpdate) {
    game->ScatterPollen(500, 300, 3, 1);
    ASSERT_EQ(game->grains.size(), 3u);
    Kavo::Particle2* grain = game->grains[0];
    // The last argument 1 picks yellow, whose grains take the column at x 12.
    EXPECT_EQ(grain->mSourceRect.mX, 12);  // the yellow column
    EXPECT_GE(grain->mDecay, 1.0f);
    EXPECT_LE(grain->mDecay, 2.0f);
    EXPECT_FALSE(grain->mAdditive);
    const float decay = grain->mDecay;
    for (int i = 0; i < 4; i++) game->UpdateF(0.25f);
    // Each update lowers alpha by the grain's full decay whatever the time fraction, so four
    // quarter-steps with a decay of 1.5 give 255 - 6 = 249.
    EXPECT_FLOAT_EQ(grain->mAlpha, 255.0f - 4 * decay);
    // Even at the smallest decay of 1 the grains fade out in 255 full updates, within the 300
    // allowed.
    for (int i = 0; i < 300 && !game->grains.empty(); i++) game->UpdateF(1.0f);
    EXPECT_TRUE(game->grains.empty());
}

TEST_F(TreeGameTest, FiveFullLoadsFillAJarExactly) {
    for (int load = 1; load <= 5; load++) {
        Deliver(PollenColour::Blue, 10.0f);
        // A full load of 10 adds 10/50 = 0.2 to the jar and the bar moves 0.2/70 per update, so
        // 120 updates finish each rise.
        EXPECT_FLOAT_EQ(game->blueBar.mSpeed, 0.2f / 70.0f);
        for (int i = 0; i < 120; i++) game->blueBar.Update();
        EXPECT_EQ(game->trail.count, 0.0f);
    }
    // Five loads of 0.2 fill the bar to exactly 1.
    EXPECT_EQ(game->blueBar.mValue, 1.0f);
    EXPECT_TRUE(game->JarFull(game->blueBar));
    EXPECT_EQ(events.Count("greattreeinplace"), 5);
    EXPECT_EQ(events.deliveries, 5);
    // A load brought to a full jar gives only the first burst and is lost.
    const int bursts = game->effects.Count();
    Deliver(PollenColour::Blue, 3.0f);
    EXPECT_EQ(game->effects.Count(), bursts + 1);
    EXPECT_EQ(events.Count("greattreeinplace"), 5);
    EXPECT_EQ(game->trail.count, 0.0f);
}

TEST_F(TreeGameTest, KPollenAddKFiftiethsAndASecondDeliveryStartsFromTheShownValue) {
    Deliver(PollenColour::Yellow, 3.0f);
    EXPECT_FLOAT_EQ(game->yellowBar.mTarget, 3.0f / 50.0f);
    for (int i = 0; i < 120; i++) game->yellowBar.Update();
    EXPECT_FLOAT_EQ(game->yellowBar.mValue, 0.06f);
    Deliver(PollenColour::Yellow, 10.0f);
    // Halfway through the 70-update rise: 0.06 + 35 × 0.2/70 = 0.16, below the 0.26 target.
    for (int i = 0; i < 35; i++) game->yellowBar.Update();
    const float shown = game->yellowBar.mValue;
    EXPECT_LT(shown, 0.26f - 0.05f);
    Deliver(PollenColour::Yellow, 10.0f);
    // The new target adds 0.2 to the value shown, not to the earlier target, so 0.16 becomes 0.36
    // rather than 0.46.
    EXPECT_FLOAT_EQ(game->yellowBar.mTarget, shown + 0.2f);
    // A spot entered with the other colour does nothing.
    game->trail.colour = PollenColour::Blue;
    game->trail.Add(5.0f);
    game->MouseMove(game->yellowSpot.mX, game->yellowSpot.mY);
    EXPECT_EQ(game->trail.count, 5.0f);
}

TEST_F(TreeGameTest, BothJarsFullEndTheGameAndStopSpawning) {
    // Passing true sets the value at once; the call with false below animates it instead.
    game->blueBar.SetValue(1.0f, true);
    game->yellowBar.SetValue(0.8f, true);
    game->yellowBar.mSpeed = 0.01f;
    // Blue alone is not enough: the game finishes only when both jars are full.
    game->OnValueReached(&game->blueBar);
    EXPECT_FALSE(game->finished);
    // At speed 0.01 the rise from 0.8 to 1 takes 20 updates, and the bar then holds for 50 more
    // before the end state is set.
    game->yellowBar.SetValue(1.0f, false);
    int updates = 0;
    while (game->endState == 0 && updates < 200) {
        game->Update();
        updates++;
    }
    EXPECT_EQ(updates, 20 + 50);  // the rise, then the bar's hold
    EXPECT_TRUE(game->finished);
    const size_t pollen = game->pollen.size();
    // These 400 ticks would spawn pollen in a running game, so an unchanged count shows spawning
    // has stopped.
    RunTo(game->tickCount + 400);
    EXPECT_EQ(game->pollen.size(), pollen);
}

TEST_F(TreeGameTest, TheColourCounterCarriesIntoTheNextGame) {
    game->tickCount = 100;
    game->SpawnPollen();  // blue, yellow, blue
    game.reset();
    // A fresh game, yet its first pollen is yellow (tag 1, column x 12): after blue, yellow, blue
    // the colour counter outlives the first game.
    TreeGame second(&events);
    second.SetUpKinds(&paths);
    second.tickCount = 100;
    second.SpawnPollen();
    ASSERT_FALSE(second.pollen.empty());
    EXPECT_EQ(second.pollen[0]->mTag, 1);
    EXPECT_EQ(second.pollen[0]->mSprite->mActiveRect.mX, 12);
}

TEST_F(TreeGameTest, AnInsectComingFromTheLeftIsMirrored) {
    // The 39 seeds give many spawns, but the cap keeps five insects, and the loop checks the image
    // of each of those five.
    for (int seed = 1; seed < 40; seed++) {
        Kavo::SeedRand(uint32_t(seed));
        game->tickCount = 200;
        game->SpawnInsects();
    }
    int mirrored = 0, plain = 0;
    for (auto* insect : game->insects) {
        // An insect whose path starts left of the screen, at negative x, must use one of the FLIP
        // images.
        const bool fromLeft = insect->mPath->points[0].x < 0;
        Kavo::MemoryImage* expected = mgtest::TreeImages()[fromLeft ? "IMAGE_INSECT1FLIP" : "IMAGE_INSECT1"];
        Kavo::MemoryImage* expected2 = mgtest::TreeImages()[fromLeft ? "IMAGE_INSECT2FLIP" : "IMAGE_INSECT2"];
        EXPECT_TRUE(insect->mSprite->mImage == expected || insect->mSprite->mImage == expected2);
        (fromLeft ? mirrored : plain)++;
    }
    EXPECT_EQ(mirrored + plain, 5);
}

TEST_F(TreeGameTest, KindsWithoutUsablePathsSpawnNothing) {
    Kavo::TrajectorySet odd;
    // A one-point path has length 0 and a NaN length is unusable; SetUpKinds keeps neither, so
    // both kinds end with no paths.
    odd.AddPath(mgtest::MakePath("Pollen0", {{5, 5}}));  // one point: length 0
    auto nan = mgtest::MakePath("Pollen1", {{0, 0}, {10, 0}});
    nan->totalLength = std::numeric_limits<float>::quiet_NaN();
    odd.AddPath(std::move(nan));
    TreeGame g(&events);
    g.SetUpKinds(&odd);
    EXPECT_TRUE(g.kinds[0]->paths.empty());
    EXPECT_TRUE(g.kinds[1]->paths.empty());
    while (g.tickCount < 1000) g.Update();
    EXPECT_TRUE(g.pollen.empty());
    EXPECT_TRUE(g.insects.empty());
}

TEST_F(TreeGameTest, TheTrailHangsBelowTheGirlAndSwingsAfterHer) {
    // Before any mouse move the trail is parked at x -1000.
    EXPECT_EQ(game->trail.x, -1000.0f);
    game->MouseMove(200, 100);
    // The fourth dot hangs 45 below the girl's y of 100.
    EXPECT_EQ(game->trail.dots[3].y, 145.0f);
    EXPECT_EQ(game->girl.girl.mX, 200.0f);
    game->MouseMove(300, 100);
    EXPECT_EQ(game->trail.dots[0].x, 300.0f);  // the first dot jumps with her
    EXPECT_EQ(game->trail.dots[5].x, 250.0f);  // half the move
    EXPECT_EQ(game->trail.dots[5].targetX, 300.0f);
    game->Update();
    // Each update moves a dot 5% of the way to its target: 250 + 0.05 × 50 = 252.5.
    EXPECT_FLOAT_EQ(game->trail.dots[5].x, 252.5f);
}

TEST_F(TreeGameTest, EverythingDrawsInOrder) {
    // No expectations: the test passes if Draw runs over pollen, insects, a full trail and grains
    // without failing.
    RunTo(400);
    game->MouseMove(500, 300);
    game->trail.colour = PollenColour::Blue;
    game->trail.Add(10.0f);
    game->ScatterPollen(500, 300, 5, 0);
    Kavo::MemoryImage target;
    target.Create(1024, 768);
    Kavo::Graphics g(&target);
    game->Draw(&g);
}

}  // namespace
