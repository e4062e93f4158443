// Paths: splines, built paths, trajectory files and their text source, and
// the three moving animations.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "EffectsTestUtil.h"
#include "effects/LineMoveObj.h"
#include "effects/ScrollAnimObject.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "effects/TrajectorySource.h"

using Kavo::Trajectory;
using Kavo::TrajectoryAnimObject;
using Kavo::TrajectorySet;

namespace {

std::string FixturePath(const std::string& name) { return fxtest::kDataDir + "/" + name; }

// Reduces a path to its integer (x, y) pairs, so a whole path can be compared in one EXPECT_EQ
// while scale, angle and length are ignored.
std::vector<std::pair<int, int>> Points(const Trajectory& path) {
    std::vector<std::pair<int, int>> out;
    for (const auto& p : path.points) out.emplace_back(p.x, p.y);
    return out;
}

// Reads in binary mode so that CR LF endings reach the parser unchanged.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Spline, ThreePointsGiveTheNaturalSpline) {
    // Worked by hand: D = (15, 0, -15).
    const int P[] = {0, 10, 0};
    // The first argument is the number of segments, one fewer than the points. Four coefficients
    // per segment follow, constant term first: segment 0 is 0, D0 = 15, 3*(10-0) - 2*15 - 0 = 0,
    // 2*(0-10) + 15 + 0 = -5. The natural-spline slopes (15, 0, -15) solve 2*15+0 = 30, 15+0-15 =
    // 0, 0-30 = -30.
    const std::vector<float> c = Kavo::ComputeSplineCoefficients(2, P);
    const std::vector<float> expected = {0, 15, 0, -5, 10, 0, -15, 5};
    ASSERT_EQ(c.size(), expected.size());
    for (size_t i = 0; i < c.size(); i++) EXPECT_NEAR(c[i], expected[i], 1e-5) << i;
    // At t = 1 a segment's coefficients add up to its end point: 0+15+0-5 = 10 and 10+0-15+5 = 0.
    EXPECT_FLOAT_EQ(Kavo::EvaluateSpline(c, 0, 1.0f), 10.0f);
    EXPECT_FLOAT_EQ(Kavo::EvaluateSpline(c, 1, 1.0f), 0.0f);
    // One point makes no segments.
    EXPECT_TRUE(Kavo::ComputeSplineCoefficients(0, P).empty());
}

TEST(Spline, NormalizeKeepsTheZeroVector) {
    // A zero vector is returned unchanged rather than divided by its zero length; (3, -4) has
    // length 5 and gives (0.6, -0.8).
    EXPECT_EQ(Kavo::Vector2(0, 0).Normalize(), Kavo::Vector2(0, 0));
    EXPECT_EQ(Kavo::Vector2(3, -4).Normalize(), Kavo::Vector2(0.6f, -0.8f));
}

TEST(BuiltPaths, PointsOfLinesArcsAndWaves) {
    const struct {
        std::unique_ptr<Trajectory> path;
        std::vector<std::pair<int, int>> points;
    } cases[] = {
        {std::unique_ptr<Trajectory>(TrajectorySet::MakeWave(-10, 0, 10, 0, 10)),
         {{-10, 0}, {0, 10}, {10, 0}, {0, -10}, {-10, 0}}},
        // Bend 0: straight through the midpoint.
        {std::unique_ptr<Trajectory>(TrajectorySet::MakeArc(0, 0, 20, 10, 0)),
         {{0, 0}, {10, 5}, {20, 10}}},
        {std::unique_ptr<Trajectory>(TrajectorySet::MakeArc(0, 0, 0, 40, 15)),
         {{0, 0}, {-15, 20}, {0, 40}}},
        // Equal ends: no normal, all three points coincide.
        {std::unique_ptr<Trajectory>(TrajectorySet::MakeArc(7, 7, 7, 7, 30)), {{7, 7}, {7, 7}, {7, 7}}},
        {std::unique_ptr<Trajectory>(TrajectorySet::MakeLine(1, 2, 3, 4)), {{1, 2}, {3, 4}}},
    };
    // Each built path must have an unnamed path, a pointCount kept in step with the points vector,
    // and a first point at scale 1.
    for (const auto& c : cases) {
        EXPECT_EQ(Points(*c.path), c.points);
        EXPECT_EQ(c.path->pointCount, c.points.size());
        EXPECT_TRUE(c.path->name.empty());
        EXPECT_EQ(c.path->points[0].scale, 1.0f);
    }
}

TEST(BuiltPaths, LengthsAreMeasuredAlongTheSpline) {
    std::unique_ptr<Trajectory> line(TrajectorySet::MakeLine(0, 0, 100, 0));
    EXPECT_NEAR(line->totalLength, 100.0f, 0.01f);
    // A segment's length is stored on its first point, so the last point of a line carries none.
    EXPECT_EQ(line->points[1].length, 0.0f);
    std::unique_ptr<Trajectory> same(TrajectorySet::MakeArc(7, 7, 7, 7, 30));
    EXPECT_EQ(same->totalLength, 0.0f);
    // The wave's two halves are mirror images.
    std::unique_ptr<Trajectory> wave(TrajectorySet::MakeWave(-10, 0, 10, 0, 10));
    // Segment 0 runs from (-10, 0) to (0, 10) and segment 3 from (0, -10) back to (-10, 0), mirror
    // images across the x axis.
    EXPECT_NEAR(wave->points[0].length, wave->points[3].length, 1e-3);
    // Each quarter's chord is 10*sqrt(2), about 14.14, and a curve through the same ends is at
    // least as long, so four quarters exceed 56.
    EXPECT_GT(wave->totalLength, 4 * 14.0f);
}

TEST(TrajectoryFile, TrajgenOutputReadsBackByExactName) {
    TrajectorySet set(FixturePath("paths.dat"));
    // The fixture holds four paths, and Find matches names exactly and case-sensitively: "Arc" and
    // "loop" are found, "arc" and "LOOP" are not.
    ASSERT_EQ(set.PathCount(), 4);
    Trajectory* arc = set.Find("Arc");
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(Points(*arc), (std::vector<std::pair<int, int>>{{10, 10}, {50, 40}, {90, 10}}));
    EXPECT_FLOAT_EQ(arc->points[1].scale, 1.5f);
    EXPECT_FLOAT_EQ(arc->points[1].angle, 0.25f);
    EXPECT_FLOAT_EQ(arc->points[2].scaleBlend, 0.5f);
    // The total is the sum of the two segment lengths on points 0 and 1; point 2 ends the path.
    EXPECT_FLOAT_EQ(arc->totalLength, arc->points[0].length + arc->points[1].length);
    EXPECT_EQ(set.Find("arc"), nullptr);
    EXPECT_EQ(set.Find("LOOP"), nullptr);
    EXPECT_NE(set.Find("loop"), nullptr);
    // A path of one point has no length.
    EXPECT_EQ(set.Find("Single")->totalLength, 0.0f);
    // The lengths are the game's own: a rebuilt path measures the same.
    std::unique_ptr<Trajectory> line(TrajectorySet::MakeLine(0, 0, 100, 0));
    // Exact float equality: the stored length and the one MakeLine computes must agree bit for
    // bit.
    EXPECT_EQ(set.Find("Line")->totalLength, line->totalLength);
}

TEST(TrajectoryFile, DamagedFilesAreRefusedAndChangeNothing) {
    const char* cases[] = {"truncated.dat", "overcount.dat", "nanlength.dat", "missing.dat"};
    for (const char* name : cases) {
        // Each damaged file is loaded into a set that already holds the four good paths, so a
        // refused load must leave them untouched.
        TrajectorySet set(FixturePath("paths.dat"));
        EXPECT_FALSE(set.Load(FixturePath(name), false)) << name;
        EXPECT_EQ(set.PathCount(), 4) << name;
        EXPECT_NE(set.Find("Line"), nullptr) << name;
    }
    // Hand-made damage: counts beyond the bytes, negative lengths.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } bytes[] = {
        {"empty", {}},
        {"huge path count", {0xff, 0xff, 0xff, 0xff}},
        {"short name", {1, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'}},
    };
    for (const auto& c : bytes) {
        TrajectorySet set;
        // Each of these buffers must be refused and leave a fresh set empty.
        EXPECT_FALSE(set.LoadFromMemory(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(set.PathCount(), 0) << c.what;
    }
    TrajectorySet source;
    auto path = std::unique_ptr<Trajectory>(TrajectorySet::MakeLine(0, 0, 10, 0));
    // The path is serialized with a segment length of -1, so the refusal comes from the loader's
    // own check.
    path->points[0].length = -1;
    source.AddPath(std::move(path));
    const std::vector<uint8_t> negative = source.Serialize();
    TrajectorySet set;
    EXPECT_FALSE(set.LoadFromMemory(negative.data(), negative.size()));
}

TEST(TrajectoryFile, ANameWithoutNulKeepsItsTwentyBytes) {
    TrajectorySet source;
    auto path = std::make_unique<Trajectory>();
    // Twenty-six letters, more than the twenty-byte name field holds.
    path->name = "abcdefghijklmnopqrstuvwxyz";
    path->points.resize(1);
    path->pointCount = 1;
    source.AddPath(std::move(path));
    const std::vector<uint8_t> bytes = source.Serialize();
    TrajectorySet set;
    ASSERT_TRUE(set.LoadFromMemory(bytes.data(), bytes.size()));
    // The first twenty letters come back whole, with no byte dropped for a terminator.
    EXPECT_EQ(set.PathAt(0)->name, "abcdefghijklmnopqrst");
}

TEST(TrajectorySource, RoundTripsThroughTheFile) {
    TrajectorySet fromText;
    std::string error;
    ASSERT_TRUE(Kavo::ParseTrajectorySource(ReadText(FixturePath("paths.txt")), fromText, error)) << error;
    TrajectorySet fromFile(FixturePath("paths.dat"));
    // The text source and the binary fixture must describe the same paths: equal serialized bytes
    // and equal dumps.
    EXPECT_EQ(fromText.Serialize(), fromFile.Serialize());
    EXPECT_EQ(Kavo::DumpTrajectories(fromText), Kavo::DumpTrajectories(fromFile));
}

TEST(TrajectorySource, BadLinesAreRefusedWithTheirNumber) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"ok 1,1\nabcdefghijklmnopqrst 1,1\n", "line 2: name 'abcdefghijklmnopqrst' is longer than 19 bytes"},
        {"a 1,1\n\n; note\na 2,2\n", "line 4: name 'a' is given twice"},
        {"a 1.5,1\n", "line 1: point '1.5,1' is not x,y"},
        {"a 1,1 2\n", "line 1: point '2' is not x,y"},
        {"a 1,1:2:x\n", "line 1: point '1,1:2:x' is not x,y"},
        {"a 1,1:1:0:1:1:9\n", "line 1: point '1,1:1:0:1:1:9' is not x,y"},
        {"a 99999999999,1\n", "line 1: point '99999999999,1' is not x,y"},
        {"a\n", "line 1: path 'a' has no points"},
    };
    for (const auto& c : cases) {
        TrajectorySet set;
        std::string error;
        EXPECT_FALSE(Kavo::ParseTrajectorySource(c.text, set, error)) << c.text;
        // The error only has to begin with the expected text; more may follow it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(set.PathCount(), 0) << c.text;
    }
    // A name of 19 bytes is the longest that fits.
    TrajectorySet set;
    std::string error;
    // A CR LF line ending is also accepted here.
    EXPECT_TRUE(Kavo::ParseTrajectorySource("abcdefghijklmnopqrs 1,1\r\n", set, error)) << error;
}

TEST(PathMover, ArrivesWhenTheDistanceParameterPassesOne) {
    std::unique_ptr<Trajectory> line(TrajectorySet::MakeLine(0, 0, 100, 0));
    // The mover's parameter passes one only on the 101st update. After 100 updates of 1 it stands
    // at x = 100 but has not arrived.
    TrajectoryAnimObject mover(0, 0, line->totalLength, line.get(), false, Kavo::Rect());
    mover.Restart();
    for (int i = 1; i <= 100; i++) {
        mover.UpdateF(1.0f);
        ASSERT_FALSE(mover.HasArrived()) << i;
    }
    EXPECT_NEAR(mover.mX, 100.0f, 0.1f);
    mover.UpdateF(1.0f);
    EXPECT_TRUE(mover.HasArrived());
    EXPECT_FALSE(mover.IsMoving());
    EXPECT_FLOAT_EQ(mover.mX, 100.0f);
    // Updates run the frames only; Restart goes back to the start.
    mover.Update();
    EXPECT_TRUE(mover.HasArrived());
    mover.Restart();
    EXPECT_FALSE(mover.HasArrived());
    EXPECT_FLOAT_EQ(mover.mX, 0.0f);
    // After Restart one update of 10 covers a tenth of the line, about x = 10.
    mover.UpdateF(10.0f);
    EXPECT_NEAR(mover.mX, 10.0f, 0.1f);
}

TEST(PathMover, ARelativeMoverStartedOnTheFirstPointFollowsThePath) {
    TrajectorySet set(FixturePath("paths.dat"));
    Trajectory* arc = set.Find("Arc");
    ASSERT_NE(arc, nullptr);
    TrajectoryAnimObject plain(0, 0, arc->totalLength, arc, false, Kavo::Rect());
    // Started on the Arc's first point (10, 10), a relative mover follows the same places as the
    // absolute one; started at (110, 210) it follows them shifted by (100, 200).
    TrajectoryAnimObject relative(10, 10, arc->totalLength, arc, true, Kavo::Rect());
    TrajectoryAnimObject shifted(110, 210, arc->totalLength, arc, true, Kavo::Rect());
    for (int i = 0; i < 105; i++) {
        plain.UpdateF(1.0f);
        relative.UpdateF(1.0f);
        shifted.UpdateF(1.0f);
        ASSERT_FLOAT_EQ(plain.mX, relative.mX) << i;
        ASSERT_FLOAT_EQ(plain.mY, relative.mY) << i;
        ASSERT_NEAR(shifted.mX, plain.mX + 100, 1e-3) << i;
        ASSERT_NEAR(shifted.mY, plain.mY + 200, 1e-3) << i;
    }
    EXPECT_FLOAT_EQ(plain.mX, 90.0f);
    EXPECT_FLOAT_EQ(plain.mY, 10.0f);
    // The scale follows the points' scales (blended by the segment's first point).
    EXPECT_FLOAT_EQ(plain.mScale, 2.0f);
}

TEST(PathMover, ShortAndEmptyPathsKeepTheMoverInPlace) {
    Trajectory single;
    single.points.resize(1);
    single.points[0].x = 5;
    single.points[0].y = 6;
    single.pointCount = 1;
    Trajectory empty;
    Trajectory flat;  // every segment of no length
    flat.points.resize(3);
    flat.pointCount = 3;
    for (auto& p : flat.points) p.x = 4;
    const struct {
        Trajectory* path;
        float x, y;
    } cases[] = {{&single, 5, 6}, {&empty, 0, 0}, {&flat, 4, 0}, {nullptr, 0, 0}};
    for (const auto& c : cases) {
        // Expected outcomes: a single point puts the mover on (5, 6), an empty or null path leaves
        // it at its start (0, 0), and a flat path holds it on its first point (4, 0). Each case
        // must keep the scale finite.
        TrajectoryAnimObject mover(0, 0, 10, c.path, true, Kavo::Rect());
        mover.Restart();
        for (int i = 0; i < 3; i++) mover.UpdateF(1.0f);
        EXPECT_EQ(mover.mX, c.x);
        EXPECT_EQ(mover.mY, c.y);
        EXPECT_TRUE(std::isfinite(mover.mScale));
    }
    // A segment of no length in the middle is stepped over.
    Trajectory gap;
    // Points 0 and 1 both sit at the origin, so segment 0 has no length and segment 1 alone spans
    // the 10 units to (10, 0).
    gap.points.resize(3);
    gap.pointCount = 3;
    gap.points[2].x = 10;
    gap.points[1].length = 10;
    gap.totalLength = 10;
    TrajectoryAnimObject mover(0, 0, 10, &gap, false, Kavo::Rect());
    // An update of 0 leaves the mover on the first point.
    mover.UpdateF(0.0f);
    EXPECT_FLOAT_EQ(mover.mX, 0.0f);
    mover.UpdateF(50.0f);
    EXPECT_TRUE(std::isfinite(mover.mX));
    EXPECT_NEAR(mover.mX, 5.0f, 1.0f);
}

namespace {
class Arrivals : public Kavo::LineMoveObjListener {
public:
    // Counts arrivals and records whether the mover already reported itself finished while the
    // listener ran.
    void OnLineMoveArrived(Kavo::LineMoveObj* obj) override {
        mCount++;
        mFinishedThen = obj->IsFinished();
    }
    int mCount = 0;
    bool mFinishedThen = false;
};
}  // namespace

TEST(LineMover, MovesAtItsSpeedAndFinishesOnArrival) {
    const struct {
        int x0, y0, x1, y1;
        float speed;
        int updates;  // fractional updates of 1.0 until arrival
    } cases[] = {
        {0, 0, 30, 40, 10, 5},
        {0, 0, 30, 40, 12, 5},
        {5, 5, 5, 5, 1, 1},  // start equals target: the first update arrives
        {100, 0, 0, 0, 25, 4},
    };
    // Distances are 50 for the first two cases and 100 for the last. At speed 10 that is exactly 5
    // updates; at 12 it is 4.17, so 5; at 25 it is 4.
    for (const auto& c : cases) {
        Arrivals arrivals;
        Kavo::LineMoveObj mover(c.x0, c.y0, c.x1, c.y1, c.speed, &arrivals);
        // A new mover starts finished, so it stays at its start until Restart.
        mover.UpdateF(1.0f);  // a new animation is finished: nothing moves
        EXPECT_EQ(mover.mCurrentX, float(c.x0));
        mover.Restart();
        for (int i = 1; i < c.updates; i++) {
            mover.UpdateF(1.0f);
            ASSERT_FALSE(mover.HasArrived()) << i;
        }
        mover.UpdateF(1.0f);
        EXPECT_TRUE(mover.HasArrived());
        EXPECT_TRUE(mover.IsFinished());
        EXPECT_EQ(arrivals.mCount, 1);
        EXPECT_TRUE(arrivals.mFinishedThen);
        // Arrival snaps exactly onto the target, even at speed 12, where five steps would carry it
        // 60 along a 50-long line.
        EXPECT_EQ(mover.mX, float(c.x1));
        EXPECT_EQ(mover.mY, float(c.y1));
        // Updates after arrival must not call the listener again.
        mover.UpdateF(1.0f);
        EXPECT_EQ(arrivals.mCount, 1);
    }
}

class ScrollTest : public fxtest::EffectsTest {};

TEST_F(ScrollTest, OffsetsWrapAfterOneCell) {
    Kavo::SpriteDescription cell;
    cell.mActiveRect = Kavo::Rect(0, 0, 32, 16);
    Kavo::ScrollAnimObject scroll;
    scroll.SetSprite(&cell);
    // SetSprite takes the cell width from the sprite's active rectangle.
    EXPECT_EQ(scroll.mCellWidth, 32);
    scroll.mSpeedX = 1;
    scroll.mSpeedY = -1;
    for (int i = 1; i < 32; i++) scroll.UpdateF(1.0f);
    EXPECT_FLOAT_EQ(scroll.mOffsetX, 31.0f);
    scroll.UpdateF(1.0f);
    // Thirty-one steps of 1 reach 31; the thirty-second reaches the width, 32, and wraps to 0.
    EXPECT_FLOAT_EQ(scroll.mOffsetX, 0.0f);
    // Downwards the offset passes the cell height before it wraps; upwards it wraps on reaching it.
    Kavo::ScrollAnimObject down;
    down.SetSprite(&cell);
    down.mSpeedY = 1;
    for (int i = 0; i < 16; i++) down.UpdateF(1.0f);
    EXPECT_FLOAT_EQ(down.mOffsetY, 16.0f);
    down.UpdateF(1.0f);
    EXPECT_FLOAT_EQ(down.mOffsetY, 0.0f);
    scroll.Restart();
    for (int i = 0; i < 16; i++) scroll.UpdateF(1.0f);
    // After Restart, sixteen upward steps of 1 end on 0: the upward offset wraps on reaching the
    // cell height.
    EXPECT_FLOAT_EQ(scroll.mOffsetY, 0.0f);
}

TEST_F(ScrollTest, TilesFillTheAreaAndNothingElse) {
    IniFile_t file = Ini("[Main]\nSprite=S\nX=4.7\nY=4\nWidth=20\nHeight=10\nSpeedX=2\n[S]\nImageFile=sheet.png\nRects=0,0,8,8\n");
    Kavo::ScrollAnimObject scroll;
    scroll.ReadSection(file.GetSection("Main"), file.GetSection("S"), "scroll.anim");
    // "4.7" is read as the whole number 4.
    EXPECT_EQ(scroll.mOriginX, 4);
    EXPECT_EQ(scroll.mCellWidth, 8);
    EXPECT_FLOAT_EQ(scroll.mSpeedX, 2);
    scroll.Restart();
    Kavo::Graphics g(&target);
    for (int step = 0; step < 4; step++) {
        Clear(fxtest::kBlack);
        scroll.Draw(&g);
        // The area runs from (4, 4) over 20 by 10 pixels, so x 4..23 and y 4..13. Corners and an
        // inside point must be covered at every scroll step, and points just outside must stay
        // black.
        for (auto [x, y] : {std::pair{4, 4}, {23, 13}, {14, 9}, {4, 13}, {23, 4}})
            EXPECT_TRUE(Near(x, y, fxtest::kRed)) << "step " << step;
        for (auto [x, y] : {std::pair{3, 3}, {24, 4}, {4, 14}, {30, 20}})
            EXPECT_TRUE(Near(x, y, fxtest::kBlack)) << "step " << step;
        scroll.UpdateF(1.0f);
    }
}

TEST_F(ScrollTest, WithoutACellNothingIsDrawn) {
    Kavo::Graphics g(&target);
    Kavo::ScrollAnimObject none;
    none.mWidth = 20;
    none.mHeight = 20;
    none.Restart();
    none.Draw(&g);  // no sprite
    Kavo::SpriteDescription empty;
    none.SetSprite(&empty);
    // An empty SpriteDescription gives a cell of width 0.
    EXPECT_EQ(none.mCellWidth, 0);
    none.Draw(&g);  // a zero-sized cell: the tiles would never end
    // Neither draw may touch the target.
    EXPECT_TRUE(Near(5, 5, fxtest::kBlack));
}

TEST(Spline, CoordinatesAtTheEndsOfTheIntRangeDoNotOverflow) {
    // INT32_MAX - INT32_MIN does not fit in an int, so differences must be taken in a wider type
    // for the coefficients to stay finite.
    const int P[] = {INT32_MIN, 10, INT32_MAX};
    const std::vector<float> c = Kavo::ComputeSplineCoefficients(2, P);
    for (float v : c) EXPECT_TRUE(std::isfinite(v));
    Trajectory path;
    path.points.resize(3);
    path.pointCount = 3;
    path.points[0].x = INT32_MAX;
    path.points[2].x = INT32_MIN;
    TrajectorySet::ComputeSegmentLengths(path);
    EXPECT_TRUE(std::isfinite(path.totalLength));
    TrajectoryAnimObject mover(INT32_MIN, 0, 1, &path, true, Kavo::Rect());
    // No check follows: the update only has to run through with a start at INT32_MIN.
    mover.UpdateF(1.0f);
}

// In 2D mode the tiles stand at whole pixels and abut: a cell left of the
// origin (a negative, fractional place) ends where the next one begins, so
// no column of a translucent tile is drawn twice.
TEST_F(ScrollTest, TilesLeftOfTheOriginAbutWithoutADoubleColumn) {
    // Half-transparent white: any column drawn twice would come out brighter than its neighbours.
    std::unique_ptr<Kavo::MemoryImage> image(fxtest::MakeFilled(8, 4, 0x80FFFFFF));
    Kavo::SpriteDescription cell;
    cell.mImage = image.get();
    cell.mActiveRect = Kavo::Rect(0, 0, 8, 4);
    Kavo::ScrollAnimObject scroll;
    scroll.SetSprite(&cell);
    scroll.mWidth = 40;
    scroll.mHeight = 4;
    scroll.Restart();
    Kavo::Graphics g(&target);
    for (float offset : {3.5f, 0.25f, 7.75f}) {
        scroll.mOffsetX = offset;
        Clear(fxtest::kBlack);
        scroll.Draw(&g);
        // Column 0 is the reference and must not be black, proving that something was drawn. Every
        // other column must match it.
        const uint32_t first = At(0, 1);
        EXPECT_FALSE(fxtest::NearPixel(first, fxtest::kBlack)) << offset;
        for (int x = 1; x < 40; ++x) EXPECT_TRUE(Near(x, 1, first)) << "offset " << offset << " column " << x;
    }
    cell.mImage = nullptr;
}
