/*
 * Tests the time services: wrap-safe tick arithmetic, and a manual clock that replaces the system
 * clock while a ScopedClock is alive. Sleep, ticks and the microsecond-based performance counter
 * then all follow the manual clock. A system clock that moves forward and nested timer-period
 * requests are checked too.
 */
#include <gtest/gtest.h>

#include "platform/Time.h"

TEST(TickDiff, SignedAcrossWrap) {
    struct Case {
        uint32_t a, b;
        int32_t diff;
    } cases[] = {
        {100, 40, 60},
        {40, 100, -60},
        {5, 0xFFFFFFF0u, 21},   // a wrapped past zero
        {0xFFFFFFF0u, 5, -21},
        {0x80000000u, 0x7FFFFFFFu, 1},
    };
    // TickDiff takes the unsigned difference as signed 32-bit. For example, 5 - 0xFFFFFFF0 wraps
    // to 21, and 0x80000000 - 0x7FFFFFFF is 1.
    for (const Case& c : cases) {
        EXPECT_EQ(plat::TickDiff(c.a, c.b), c.diff) << c.a << " - " << c.b;
    }
    EXPECT_TRUE(plat::TickReached(5, 0xFFFFFFF0u));
    EXPECT_FALSE(plat::TickReached(0xFFFFFFF0u, 5));
    EXPECT_TRUE(plat::TickReached(7, 7));
}

TEST(ManualClock, DrivesTheTimeServicesWhileInstalled) {
    // Starts 6 ticks before the 32-bit wrap, so Sleep(10) must land on 4.
    plat::ManualClock clock(0xFFFFFFFAu);
    {
        plat::ScopedClock use(clock);
        EXPECT_EQ(plat::GetTickCount(), 0xFFFFFFFAu);
        plat::Sleep(10);  // advances the manual clock, returns at once
        EXPECT_EQ(plat::GetTickCount(), 4u);
        EXPECT_EQ(plat::TimeGetTime(), 4u);
        EXPECT_EQ(plat::QueryPerformanceFrequency(), 1000000);
        // The frequency is 1000000 per second and the counter started at 0, so the 10 ms of Sleep
        // read as 10000.
        EXPECT_EQ(plat::QueryPerformanceCounter(), 10000);
        clock.AdvanceMicros(1500);
        EXPECT_EQ(plat::QueryPerformanceCounter(), 11500);
        // 1500 µs more brings the counter to 11.5 ms, and the tick count follows it from 4 to 5.
        EXPECT_EQ(plat::GetTickCount(), 5u);
        clock.SetTick(77);
        EXPECT_EQ(plat::GetTickCount(), 77u);
        // SetTick moves only the tick count and leaves the counter at 11500.
        EXPECT_EQ(plat::QueryPerformanceCounter(), 11500);
    }
    EXPECT_EQ(&plat::CurrentClock(), &plat::SystemClock());
}

TEST(ManualClock, CanLackACounter) {
    plat::ManualClock clock(0, 0);
    plat::ScopedClock use(clock);
    EXPECT_EQ(plat::QueryPerformanceFrequency(), 0);
}

TEST(SystemClock, CounterAndTickMoveForward) {
    const int64_t c1 = plat::QueryPerformanceCounter();
    const uint32_t t1 = plat::GetTickCount();
    plat::Sleep(2);
    EXPECT_GT(plat::QueryPerformanceCounter(), c1);
    EXPECT_GE(plat::TickDiff(plat::GetTickCount(), t1), 1);
    EXPECT_GT(plat::QueryPerformanceFrequency(), 0);
}

TEST(TimePeriod, NestedRequestsAreCounted) {
    const int before = plat::TimePeriodDepth();
    plat::TimeBeginPeriod(1);
    plat::TimeBeginPeriod(1);
    EXPECT_EQ(plat::TimePeriodDepth(), before + 2);
    plat::TimeEndPeriod(1);
    plat::TimeEndPeriod(1);
    EXPECT_EQ(plat::TimePeriodDepth(), before);
}
