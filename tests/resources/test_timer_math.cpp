/*
 * Tests timers on a hand-driven clock, plus point transforms. plat::ScopedClock makes the timers
 * read a plat::ManualClock, so advancing it gives exact elapsed values. Timer_t picks its
 * implementation from the shared timer state, which the tests change and then restore.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "platform/Time.h"
#include "resources/Timer.h"
#include "resources/VectorMath.h"

TEST(SimpleTimer, MillisecondsAsSecondsAcrossAWrap) {
    plat::ManualClock clock(0xFFFFFF00u);  // 256 ms before the count wraps
    plat::ScopedClock use(clock);
    SimpleTimer_t t;
    t.Start();
    // After 1500 ms the 32-bit count has wrapped, yet elapsed time must still read 1.5 s.
    clock.Advance(1500);
    EXPECT_NEAR(t.Elapsed(), 1.5, 1e-9);
    // The call returns the time and restarts, so the next 20 ms reads as 0.02 s.
    EXPECT_NEAR(t.ElapsedAndRestart(), 1.5, 1e-9);
    clock.Advance(20);
    EXPECT_NEAR(t.Elapsed(), 0.02, 1e-9);
}

TEST(ExactTimer, CounterTicksOverFrequency) {
    // The manual clock uses the frequency the timer state reports, so 250000 µs of counter ticks
    // convert to 0.25 s.
    plat::ManualClock clock(0, GetTimerState().frequency);
    plat::ScopedClock use(clock);
    ExactTimer_t t;
    t.Start();
    clock.AdvanceMicros(250000);
    EXPECT_NEAR(t.ElapsedAndRestart(), 0.25, 1e-6);
    clock.AdvanceMicros(1000);
    EXPECT_NEAR(t.Elapsed(), 0.001, 1e-6);
}

TEST(Timer, PicksTheImplementationAndCountsPeriodRequestsOnce) {
    TimerState& state = GetTimerState();
    const TimerState saved = state;
    // liveCount and hasCounter are shared state. They are set here, and the saved copy is restored
    // at the end so other tests see no change.
    state.liveCount = 0;  // as if no other timer lived
    const int depth = plat::TimePeriodDepth();

    state.hasCounter = false;
    auto a = std::make_unique<Timer_t>();
    EXPECT_NE(dynamic_cast<SimpleTimer_t*>(a->Get()), nullptr);
    state.hasCounter = true;
    auto b = std::make_unique<Timer_t>();
    EXPECT_NE(dynamic_cast<ExactTimer_t*>(b->Get()), nullptr);
    // With two live timers, the time-period depth is only one above where it started. It drops
    // back only after both timers are destroyed.
    EXPECT_EQ(plat::TimePeriodDepth(), depth + 1);
    EXPECT_EQ(state.liveCount, 2);
    a.reset();
    EXPECT_EQ(plat::TimePeriodDepth(), depth + 1);
    b.reset();
    EXPECT_EQ(plat::TimePeriodDepth(), depth);

    state = saved;
}

TEST(TransformPoint, Table) {
    Matrix4 identity;
    Matrix4 moved;
    // m[12..14] hold the translation and m[15] the divisor w. moved maps (1,2,3) to (2,0,6), w of
    // 0 gives FLT_MAX in every component, and w of 2 halves (2,4,6) to (1,2,3).
    moved.m[12] = 1, moved.m[13] = -2, moved.m[14] = 3;
    Matrix4 flat;
    flat.m[15] = 0;
    Matrix4 halved;
    halved.m[15] = 2;
    struct Case {
        const Matrix4* m;
        Vector3 in, out;
    } cases[] = {
        {&identity, {1, 2, 3}, {1, 2, 3}},
        {&moved, {1, 2, 3}, {2, 0, 6}},
        {&flat, {1, 2, 3}, {FLT_MAX, FLT_MAX, FLT_MAX}},
        {&halved, {2, 4, 6}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        const Vector3 r = TransformPoint(c.in, *c.m);
        EXPECT_FLOAT_EQ(r.x, c.out.x);
        EXPECT_FLOAT_EQ(r.y, c.out.y);
        EXPECT_FLOAT_EQ(r.z, c.out.z);
    }
}

TEST(TransformPointChecked, IgnoresTranslationAndRefusesTinyW) {
    Matrix4 moved;
    moved.m[12] = 5, moved.m[13] = 6, moved.m[14] = 7;
    // The translation is not applied here. A w of 0.0001 throws, but a NaN w does not.
    EXPECT_EQ(TransformPointChecked(moved, Vector3(1, 2, 3)), Vector3(1, 2, 3));
    Matrix4 tiny;
    tiny.m[15] = 0.0001f;
    EXPECT_THROW(TransformPointChecked(tiny, Vector3(1, 2, 3)), Math::InvalidSecondArgument_e);
    Matrix4 nan;
    nan.m[15] = NAN;
    EXPECT_NO_THROW(TransformPointChecked(nan, Vector3(1, 2, 3)));
}
