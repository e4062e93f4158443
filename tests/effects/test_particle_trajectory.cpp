// Lines a particle emitter follows: polylines, rectangles, ovals, splines.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/ParticleTrajectory.h"

using Kavo::ParticlePoint;
using Kavo::ParticleTrajectory;
using Kavo::TrajectoryCurve;

namespace {

// Creates a line of the given kind, parses its point text and then overrides the speed, so any
// speed read from the text does not count.
std::unique_ptr<ParticleTrajectory> Line(int type, const std::string& points, float speed = 1.0f) {
    auto line = ParticleTrajectory::Create(type);
    line->Parse(points);
    line->speed = speed;
    return line;
}

// Moves the line to a parameter and reads back where it is.
ParticlePoint At(ParticleTrajectory& line, float parameter) {
    line.MoveTo(parameter);
    return {line.x, line.y};
}

}  // namespace

TEST(ParticleTrajectory, PolylineWalksItsSegments) {
    // The open polyline is 200 long, so 0.75 is 150 along: past the first 100-unit segment and 50
    // down the second, at (100, 50).
    auto open = Line(3, "1;0;0,0,100,0,100,100");
    EXPECT_EQ(At(*open, 0.75f), (ParticlePoint{100, 50}));
    EXPECT_EQ(At(*open, 0.0f), (ParticlePoint{0, 0}));
    EXPECT_FLOAT_EQ(open->lastParameter, 0.0f);

    auto closed = Line(3, "1;1;0,0,100,0,100,100");
    // Closing adds the diagonal back to the origin, 100√2 ≈ 141.42, for 341.42 in all. Then 0.75
    // of that is 256.07, or 56.07 along the diagonal, which lowers each axis by about 39.64 from
    // 100, giving 60 in whole units.
    EXPECT_NEAR(static_cast<Kavo::PolylineTrajectory&>(*closed).Length(), 341.42f, 0.01f);
    // 0.75 of the way round lies on the closing segment back to (0, 0).
    const ParticlePoint p = At(*closed, 0.75f);
    EXPECT_EQ(p, (ParticlePoint{60, 60}));
}

TEST(ParticleTrajectory, RectangleCornersAndWrap) {
    // The text is speed, centre x and y, width and height, so the top-left corner is (400 − 100,
    // 300 − 50) = (300, 250), and half the perimeter on is the opposite corner.
    auto rect = Line(2, "1,400,300,200,100");
    EXPECT_EQ(rect->GetKind(), 2);
    struct Case {
        float parameter;
        float speed;
        ParticlePoint expected;
    } cases[] = {
        {0.0f, 1.0f, {300, 250}},   // top-left
        {0.5f, 1.0f, {500, 350}},   // bottom-right
        {1.5f, 1.0f, {500, 350}},   // wraps past 1
        {-0.5f, 1.0f, {500, 350}},  // negative wraps forward
        {0.25f, 2.0f, {500, 350}},  // speed 2 goes twice as far
        {0.9f, 0.0f, {300, 250}},   // speed 0 stays at the start
    };
    // The parameter times the speed wraps into 0 to 1, so 1.5, −0.5, and 0.25 at speed 2 all land
    // on 0.5.
    for (const Case& c : cases) {
        rect->speed = c.speed;
        EXPECT_EQ(At(*rect, c.parameter), c.expected) << c.parameter << " speed " << c.speed;
    }
}

TEST(ParticleTrajectory, DefaultsBeforeParsing) {
    auto rect = ParticleTrajectory::Create(2);
    // The −1 position and parameter mark a line not yet moved; the default box is centred on (400,
    // 300) at 200×150, so its top-left corner is (400 − 100, 300 − 75).
    EXPECT_EQ(rect->x, -1);
    EXPECT_EQ(rect->y, -1);
    EXPECT_FLOAT_EQ(rect->speed, 1.0f);
    EXPECT_FLOAT_EQ(rect->lastParameter, -1.0f);
    EXPECT_EQ(At(*rect, 0.0f), (ParticlePoint{300, 225}));  // box 400,300 200x150
    // Kind 7 is not a known trajectory, so Create gives nullptr.
    EXPECT_EQ(ParticleTrajectory::Create(7), nullptr);
}

TEST(ParticleTrajectory, TwoPointSplineSitsOnItsLastPoint) {
    auto spline = Line(0, "1;0;10,20,30,40");
    EXPECT_EQ(At(*spline, 0.3f), (ParticlePoint{30, 40}));
}

TEST(ParticleTrajectory, ZeroLengthLinesDoNotDivide) {
    auto still = Line(3, "1;1;50,50,50,50,50,50");
    // A spline of repeated points still reports (5, 5), where the polyline and the rectangle stay
    // at −1.
    EXPECT_EQ(At(*still, 0.4f), (ParticlePoint{-1, -1}));  // nothing to walk: not moved
    auto flat = Line(2, "1,10,10,0,0");
    EXPECT_EQ(At(*flat, 0.4f), (ParticlePoint{-1, -1}));
    auto dot = Line(0, "1;1;5,5,5,5,5,5");
    EXPECT_EQ(At(*dot, 0.4f), (ParticlePoint{5, 5}));
    auto empty = Line(3, "");
    EXPECT_EQ(At(*empty, 0.4f), (ParticlePoint{-1, -1}));
}

TEST(ParticleTrajectory, ShortAndOddPointTexts) {
    struct Case {
        const char* text;
        float speed;
        bool closed;
        size_t points;
    } cases[] = {
        {"2.5;1;1,2,3,4,5", 2.5f, true, 2},  // odd trailing number dropped
        {"2.5", 2.5f, false, 0},
        {"", 0.0f, false, 0},
        {"x;2;1,2", 0.0f, false, 1},  // closed only when exactly 1
        {"1;1;99999999999,1", 1.0f, true, 1},
    };
    for (const Case& c : cases) {
        // Point text is speed;closed;x,y,... : a non-numeric speed reads as 0, and a coordinate
        // too big for an int is clamped to INT32_MAX.
        const Kavo::PointForm form = Kavo::ParsePointForm(c.text);
        EXPECT_FLOAT_EQ(form.speed, c.speed) << c.text;
        EXPECT_EQ(form.closed, c.closed) << c.text;
        EXPECT_EQ(form.points.size(), c.points) << c.text;
    }
    const Kavo::PointForm big = Kavo::ParsePointForm("1;1;99999999999,1");
    EXPECT_EQ(big.points[0].x, INT32_MAX);
    // With only speed and centre given, the box's width and height default to 0.
    const Kavo::BoxForm box = Kavo::ParseBoxForm("1.5,10,20");
    EXPECT_EQ(box.cx, 10);
    EXPECT_EQ(box.cy, 20);
    EXPECT_EQ(box.w, 0);
    EXPECT_EQ(box.h, 0);
}

TEST(TrajectoryCurve, ClosedSplinePassesThroughItsPoints) {
    TrajectoryCurve curve;
    curve.SetClosed(true);
    const ParticlePoint pts[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (const auto& p : pts) curve.AddPoint(float(p.x), float(p.y));
    // Four points, closed, give four segments, one per side, including the one back to the start.
    ASSERT_EQ(curve.SegmentCount(), 4);
    // A symmetric closed curve: every control point is a quarter of the way on.
    const float quarter = curve.GetLength() / 4;
    for (int i = 0; i < 4; ++i) {
        // The 0.001 nudge keeps each lookup just past a joint.
        const ParticlePoint p = curve.PointAtLength(quarter * float(i) + 0.001f);
        EXPECT_NEAR(p.x, pts[i].x, 1) << i;
        EXPECT_NEAR(p.y, pts[i].y, 1) << i;
    }
    // Bulges outside the square, stays inside the circle through its corners.
    EXPECT_GT(curve.GetLength(), 400.0f);
    // The length is bounded below by the square's perimeter of 400 and above by the circle through
    // the corners, whose radius is 100√2 / 2 ≈ 70.71.
    EXPECT_LT(curve.GetLength(), 3.14159f * 2 * 70.7107f);
    const ParticlePoint side = curve.PointAtLength(quarter / 2);
    EXPECT_NEAR(side.x, 50, 1);
    EXPECT_LT(side.y, 0);
    EXPECT_GT(side.y, -21);
    EXPECT_EQ(curve.PointAtLength(curve.GetLength()), (ParticlePoint{0, 0}));
}

TEST(TrajectoryCurve, OpenSplineEndsAndOutOfRange) {
    TrajectoryCurve curve;
    curve.AddPoint(0, 0);
    curve.AddPoint(50, 50);
    curve.AddPoint(100, 0);
    EXPECT_EQ(curve.SegmentCount(), 2);
    // Lengths below 0 and past the end clamp to the first and last points; an empty curve gives
    // (0, 0).
    EXPECT_EQ(curve.PointAtLength(-5), (ParticlePoint{0, 0}));
    EXPECT_EQ(curve.PointAtLength(curve.GetLength() + 1), (ParticlePoint{100, 0}));
    const ParticlePoint mid = curve.PointAtLength(curve.GetLength() / 2);
    EXPECT_NEAR(mid.x, 50, 1);
    EXPECT_NEAR(mid.y, 50, 1);
    TrajectoryCurve none;
    EXPECT_EQ(none.PointAtLength(3), (ParticlePoint{0, 0}));
    curve.Clear();
    EXPECT_FLOAT_EQ(curve.GetLength(), 0.0f);
}

TEST(ParticleTrajectory, OvalGoesRoundTheBox) {
    auto oval = Line(1, "1,400,300,200,100");
    // The oval shares the rectangle's box: parameter 0 is its left middle, 400 − 100 = 300 at y
    // 300, and 0.5 is its right middle at 500.
    EXPECT_EQ(At(*oval, 0.0f), (ParticlePoint{300, 300}));
    const ParticlePoint half = At(*oval, 0.5f);
    EXPECT_NEAR(half.x, 500, 1);
    EXPECT_NEAR(half.y, 300, 1);
}
