/*
 * Tests timing and diagnostic helpers: a stopwatch read from a manual clock installed by
 * ScopedClock, a profiler whose results come back as text, a scope depth counter that stops at
 * zero, and a leak tracker that writes a report file. Each profiler test starts the profiler with
 * ProfilerBegin and reads the results after ProfilerEnd.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Perf.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "tests/platform/TempDir.h"

using namespace Kavo;

TEST(CounterStopwatch, MeasuresOnTheCounter) {
    CounterStopwatch never;
    EXPECT_EQ(never.GetElapsedMs(), 0);

    // At a counter rate of one million per second, 2500 µs reads as 2.5 ms.
    plat::ManualClock clock(0, 1000000);
    plat::ScopedClock use(clock);
    CounterStopwatch s;
    s.Start();
    clock.AdvanceMicros(2500);
    EXPECT_DOUBLE_EQ(s.GetElapsedMs(), 2.5);
    s.Stop();
    clock.AdvanceMicros(10000);
    EXPECT_DOUBLE_EQ(s.GetElapsedMs(), 2.5);  // stopped: no longer moves
}

TEST(CounterStopwatch, NoCounterKeepsZero) {
    // A rate of 0 means no counter, so elapsed time and the measured cycle rate both stay 0.
    plat::ManualClock clock(0, 0);
    plat::ScopedClock use(clock);
    CounterStopwatch s;
    s.Start();
    clock.Advance(5);
    EXPECT_EQ(s.GetElapsedMs(), 0);
    EXPECT_EQ(MeasureCpuCyclesPerSecond(), 0);
}

TEST(Profiler, WithoutSamplesOnlyTheTotalLine) {
    ProfilerBegin(false);
    EXPECT_TRUE(ProfilerIsRunning());
    ProfilerEnd();
    EXPECT_FALSE(ProfilerIsRunning());
    const std::string r = ProfilerGetResults();
    EXPECT_EQ(r.rfind("Total Time: ", 0), 0u) << r;
    EXPECT_EQ(r.find('\n'), r.size() - 1) << r;
}

TEST(Profiler, ScopesAreCountedByOutermostEntry) {
    ProfilerBegin(false);
    ProfilerSample("Draw", false);
    ProfilerSample("Draw", false);  // nested: one span
    ProfilerSample("Draw", true);
    ProfilerSample("Draw", true);
    ProfilerSample("Update", true);  // never entered: ignored
    ProfilerEnd();
    const std::string r = ProfilerGetResults();
    // Two outermost spans give 2 calls.
    EXPECT_NE(r.find("\nDraw (2 calls, %"), std::string::npos) << r;
    EXPECT_EQ(r.find("Update"), std::string::npos) << r;
    ProfilerBegin(true);
    // Beginning with true leaves the profiler not running.
    EXPECT_FALSE(ProfilerIsRunning());
}

TEST(Profiler, ScopeDepthNeverGoesBelowZero) {
    // true leaves a scope and false enters one; leaving at 0 stays at 0.
    EXPECT_EQ(ProfilerScopeDepth(true), 0);
    EXPECT_EQ(ProfilerScopeDepth(false), 1);
    EXPECT_EQ(ProfilerScopeDepth(false), 2);
    EXPECT_EQ(ProfilerScopeDepth(true), 1);
    EXPECT_EQ(ProfilerScopeDepth(true), 0);
    EXPECT_EQ(ProfilerScopeDepth(true), 0);
}

TEST(LeakTracker, ReportListsEveryUnfreedAllocation) {
    TempDir tmp;
    LeakTracker t;
    int a, b, c;
    t.Add(&a, 1, "a.cpp", 10);
    t.Add(&b, 2048, "b.cpp", 20);
    t.Add(&c, 5, "c.cpp", 30);
    // c is removed, so only a and b are listed: 1 + 2048 = 2049 bytes, shown as 2KB, and a single
    // byte is written as "byte".
    t.Remove(&c);
    t.WriteReport(tmp / "mem_leaks.txt");
    std::string text;
    ASSERT_TRUE(plat::ReadWholeFile(tmp / "mem_leaks.txt", text));
    EXPECT_EQ(text.rfind("Memory Leak Report for ", 0), 0u);
    EXPECT_NE(text.find("a.cpp(10) : Leak 1 byte\n"), std::string::npos) << text;
    EXPECT_NE(text.find("b.cpp(20) : Leak 2048 bytes\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("c.cpp"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(59, '-') + "\nTotal Unfreed: 2049 bytes (2KB)\n\n"),
              std::string::npos)
        << text;
}
