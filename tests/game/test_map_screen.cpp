/*
 * Checks the adventure map screen with three stages of 4, 2 and 0 levels, each with PersAppear 1,
 * and a road file holding road1 and road2. Enter sets the stage and level of the current mode,
 * builds a new MapWidget_t and calls OnEnter, so each check sees the screen as laid out for that
 * point of play. The tests cover where the girl stands and walks on her road, how the map scrolls
 * from her place, from drags, held buttons and updates, which persons show, and how the clouds
 * follow the random sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AdventureTestUtil.h"
#include "game/MapWidget.h"
#include "platform/CrtRand.h"
#include "platform/Files.h"

using namespace Kavo;

namespace {

class MapScreen : public advtest::AdventureTest {
protected:
    void SetUp() override {
        AdventureTest::SetUp();
        // Stage 1: a straight road of 400 px; stage 2: a road from x 1000;
        // stage 3 has no road.
        TrajectorySet roads;
        // road1 runs 400 px along y 300, from x 100 through 300 to 500, so a fraction t of it lies
        // at x 100 + 400 t.
        roads.AddPath(Road("road1", {{100, 300}, {300, 300}, {500, 300}}));
        roads.AddPath(Road("road2", {{1000, 300}, {1200, 300}}));
        const std::vector<uint8_t> bytes = roads.Serialize();
        Write("data/road.tr", std::string(bytes.begin(), bytes.end()));
        // Stages are indexed in the order added: stage 0 has 4 levels, stage 1 has 2, and stage 2
        // has none.
        for (int levels : {4, 2, 0}) AddStage(levels, 1);  // "PersAppear=2" in a stage file
    }
    static std::unique_ptr<Trajectory> Road(const char* name, const std::vector<std::pair<int, int>>& points) {
        auto path = std::make_unique<Trajectory>();
        path->name = name;
        for (auto [x, y] : points) {
            TrajectoryPoint p;
            p.x = x, p.y = y;
            path->points.push_back(p);
        }
        path->pointCount = static_cast<uint32_t>(path->points.size());
        // Segment lengths are computed from the points only after pointCount has been set to match
        // them.
        TrajectorySet::ComputeSegmentLengths(*path);
        return path;
    }
    void AddStage(int levels, int persAppear) {
        auto stage = std::make_unique<Stage>();
        for (int i = 0; i < levels; ++i) stage->mLevels[0].push_back(std::make_unique<LevelEntry>());
        stage->mPersAppear = persAppear;
        // The number is the count before the push, giving StageName0, StageName1 and StageName2.
        stage->mName = "StageName" + std::to_string(app->mAdventureStages.StageCount());
        app->mAdventureStages.mStages.push_back(std::move(stage));
    }
    // Each call builds a new screen; assigning it to a pointer that already holds one destroys the
    // previous screen.
    std::unique_ptr<MapWidget_t> Enter(int stage, int level) {
        Mode().mStage = stage;
        Mode().mLevel = level;
        auto map = std::make_unique<MapWidget_t>(app.get());
        map->OnEnter();
        return map;
    }
    static std::vector<bool> Persons(MapWidget_t& map) {
        std::vector<bool> out;
        for (auto& p : map.mPersons) out.push_back(p->mVisible);
        return out;
    }
};

}  // namespace

TEST_F(MapScreen, TheGirlStandsOnHerStagesRoadAsFarAsTheStageWasPlayed) {
    auto map = Enter(0, 0);
    EXPECT_EQ(map->mGirl->mPath->name, "road1");
    EXPECT_FLOAT_EQ(map->mGirl->mPathT, 0.0f);
    EXPECT_FLOAT_EQ(map->mGirl->mX, 100.0f);
    EXPECT_FLOAT_EQ(map->mGirl->mY, 304.0f);  // no sprite: half height 0, plus 4
    // Level 2 of stage 0's 4 levels puts her at t 0.5, which on road1 is x 100 + 0.5 x 400 = 300.
    map = Enter(0, 2);
    EXPECT_FLOAT_EQ(map->mGirl->mPathT, 0.5f);
    EXPECT_NEAR(map->mGirl->mX, 300.0f, 0.01f);
    // A level number past the stage's levels counts as the next stage's first.
    map = Enter(0, 4);
    EXPECT_FLOAT_EQ(map->mGirl->mPathT, 0.0f);
}

// Stage 2 has no road, so the girl has no path and is hidden, and both her place on the road and
// the map scroll stay at 0.
TEST_F(MapScreen, StageWithoutRoadHidesTheGirlAndNoLevelsPutHerAtTheStart) {
    auto map = Enter(2, 0);
    EXPECT_EQ(map->mGirl->mPath, nullptr);
    EXPECT_NE(map->mGirl->mHidden, 0);
    EXPECT_FLOAT_EQ(map->mGirl->mPathT, 0.0f);
    EXPECT_FLOAT_EQ(map->mScroller.mPosition.mValue, 0.0f);
    // A stage index beyond the list is clamped to the last stage.
    map = Enter(7, 0);
    EXPECT_EQ(map->mGirl->mPath, nullptr);
    map = Enter(1, 0);
    EXPECT_EQ(map->mGirl->mHidden, 0);
}

// The scroll position is her x / 2048 - 0.01, here 1000 / 2048 - 0.01 ≈ 0.4783. It is set at once,
// so mDone is already true.
TEST_F(MapScreen, AGirlAtX1000ScrollsTheMapToAbout048) {
    auto map = Enter(1, 0);
    EXPECT_FLOAT_EQ(map->mGirl->mX, 1000.0f);
    EXPECT_NEAR(map->mScroller.mPosition.mValue, 1000.0f / 2048.0f - 0.01f, 1e-5f);
    EXPECT_TRUE(map->mScroller.mPosition.mDone);
}

// With the two backgrounds asserted, one pixel of drag moves the position by 1/512. Dragging back
// 101 pixels would take it below 0, so it is held at 0.
TEST_F(MapScreen, DraggingOnePixelMovesOneFiveHundredTwelfth) {
    auto map = Enter(0, 0);
    ASSERT_EQ(map->mScroller.BackgroundCount(), 2);
    map->MouseDownCode(500, 400, 1);
    map->MouseDrag(501, 400);
    EXPECT_NEAR(map->mScroller.mPosition.mValue, 1.0f / 512.0f, 1e-6f);
    map->MouseDrag(400, 400);  // clamped at 0
    EXPECT_FLOAT_EQ(map->mScroller.mPosition.mValue, 0.0f);
}

// Every tenth ButtonHeld(4) moves the target by 0.03, and the position follows at 0.002 per
// update, so 5 updates give 0.01. From 0.99 the target stops at 1 instead of 1.02. Ten
// ButtonHeld(3) then take it to 0.97 and turn the step to -0.002.
TEST_F(MapScreen, AHeldScrollButtonMovesTheTargetEveryTenthUpdate) {
    auto map = Enter(0, 0);
    for (int i = 0; i < 9; ++i) map->ButtonHeld(4);
    EXPECT_FLOAT_EQ(map->mScroller.mPosition.mTarget, 0.0f);
    map->ButtonHeld(4);
    EXPECT_FLOAT_EQ(map->mScroller.mPosition.mTarget, 0.03f);
    for (int i = 0; i < 5; ++i) map->Update();
    EXPECT_NEAR(map->mScroller.mPosition.mValue, 0.01f, 1e-6f);
    // Near the end: the target stops at 1 and so does the position.
    map->mScroller.SetPosition(0.99f, true);
    for (int i = 0; i < 10; ++i) map->ButtonHeld(4);
    EXPECT_FLOAT_EQ(map->mScroller.mPosition.mTarget, 1.0f);
    for (int i = 0; i < 20; ++i) map->Update();
    EXPECT_FLOAT_EQ(map->mScroller.mPosition.mValue, 1.0f);
    for (int i = 0; i < 10; ++i) map->ButtonHeld(3);
    EXPECT_NEAR(map->mScroller.mPosition.mTarget, 0.97f, 1e-6f);
    EXPECT_FLOAT_EQ(map->mScroller.mPosition.mStep, -0.002f);
}

// Each release of key 83 moves her 0.03 along the road: 0.03 x 400 = 12 px, so x is 112. Forty
// more releases take t to 1.23, past 1, while x stays where the road ends.
TEST_F(MapScreen, KeySWalksTheGirlUntilTheRoadEnds) {
    auto map = Enter(0, 0);
    map->KeyUp(83);
    EXPECT_FLOAT_EQ(map->mGirl->mPathT, 0.03f);
    EXPECT_NEAR(map->mGirl->mX, 112.0f, 0.01f);
    for (int i = 0; i < 40; ++i) map->KeyUp(83);
    const float x = map->mGirl->mX;
    EXPECT_GT(map->mGirl->mPathT, 1.0f);
    map->KeyUp(83);
    EXPECT_FLOAT_EQ(map->mGirl->mX, x);
}

// The expected visibility of the three persons in order. With PersAppear 1 everywhere, person i
// shows once stage i reaches level 1 and stays shown for later stages.
TEST_F(MapScreen, PersonsShowForStagesPassedAndFromPersAppear) {
    const struct {
        int stage, level;
        std::vector<bool> shown;
    } cases[] = {
        {0, 0, {false, false, false}},
        {0, 1, {true, false, false}},  // from the second level on
        {1, 0, {true, false, false}},
        {1, 1, {true, true, false}},
        {2, 0, {true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + "/" + std::to_string(c.level));
        auto map = Enter(c.stage, c.level);
        EXPECT_EQ(Persons(*map), c.shown);
    }
}

// The seed is set before Enter so the screen draws from it, then set again so the test replays the
// same sequence. That sequence is four draws for the cloud area, one for the count, then five per
// cloud in the order dEndY, dEndX, dStartY, dStartX, d. Any change to the order of the screen's
// random calls breaks these checks.
TEST_F(MapScreen, CloudsComeFromTheCloudAreaInTheirOrderOfDraws) {
    plat::CrtSrand(4242);
    auto map = Enter(0, 0);
    plat::CrtSrand(4242);
    const int area[4] = {RandomInRange(-200, -400), RandomInRange(-300, -600), RandomInRange(600, 1100),
                         RandomInRange(900, 1300)};
    EXPECT_EQ(std::vector<int>(map->mCloudArea, map->mCloudArea + 4), std::vector<int>(area, area + 4));
    const int count = RandomInRange(1, 3);
    ASSERT_EQ(static_cast<int>(map->mClouds.size()), count);
    for (int i = 0; i < count; ++i) {
        const int dEndY = RandomInRange(-50, 50), dEndX = RandomInRange(-200, 200);
        const int dStartY = RandomInRange(-100, 100), dStartX = RandomInRange(-200, 200);
        const int d = RandomInRange(40, 50);
        const Trajectory& path = *map->mCloudPaths[static_cast<size_t>(i)];
        EXPECT_EQ(path.points.front().x, area[0] + dStartX);
        EXPECT_EQ(path.points.front().y, area[1] + dStartY);
        EXPECT_EQ(path.points.back().x, area[2] + dEndX);
        EXPECT_EQ(path.points.back().y, area[3] + dEndY);
        // Each cloud's speed is its path's total length divided by its drawn d.
        EXPECT_FLOAT_EQ(map->mClouds[static_cast<size_t>(i)]->mSpeed, path.totalLength / static_cast<float>(d));
    }
    // A cloud that arrives is replaced: the count stays.
    for (int tick = 0; tick < 5100; ++tick) map->Update();
    EXPECT_EQ(static_cast<int>(map->mClouds.size()), count);
}
