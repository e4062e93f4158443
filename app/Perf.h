#pragma once
// Developer diagnostics: a stopwatch on the high-resolution counter, a scope
// profiler on the CPU time-stamp counter, and the leak tracker.
#include <cstdint>
#include <map>
#include <string>

#include "app/CriticalSection.h"

namespace Kavo {

class CounterStopwatch {
public:
    void Start();
    void Stop();
    // The elapsed milliseconds (measured now when running); 0 when never started.
    double GetElapsedMs();
    void Measure();

private:
    int64_t mStart = 0;
    double mElapsedMs = 0;
    bool mRunning = false;
};

// The global stopwatch of the frame-rate overlay and the debug keys.
CounterStopwatch& GlobalStopwatch();

// Time-stamp cycles per second, measured over 10 ms of the performance
// counter; 0 when there is no performance counter.
int64_t MeasureCpuCyclesPerSecond();

void ProfilerBegin(bool keepStopped);
void ProfilerEnd();
bool ProfilerIsRunning();
// "Total Time: ..." and one line per profiled scope.
std::string ProfilerGetResults();
// Nesting counter of the main loop's brackets: entering adds 1, leaving takes
// 1 when above 0; returns the new value.
int ProfilerScopeDepth(bool leaving);
// Queues an enter or leave of a named scope (the name must outlive the run);
// applied when the profiler ends.
void ProfilerSample(const char* scope, bool leaving);

// Unfreed allocations by address, reported to "mem_leaks.txt" at exit when the
// report switch is on.
class LeakTracker {
public:
    LeakTracker() = default;
    ~LeakTracker();
    LeakTracker(const LeakTracker&) = delete;
    LeakTracker& operator=(const LeakTracker&) = delete;

    void Add(const void* address, int size, const char* file, int line);
    void Remove(const void* address);
    void SetReportAtExit(bool on) { mReportAtExit = on; }
    bool IsTracking() const { return mTracking; }
    // Writes the report into fileName (also to the debugger output).
    void WriteReport(const std::string& fileName = "mem_leaks.txt");

private:
    struct Allocation {
        int size;
        std::string file;
        int line;
    };
    std::map<const void*, Allocation> mAllocations;
    CriticalSection mLock;
    bool mTracking = true;
    bool mReportAtExit = false;
};

LeakTracker& GlobalLeakTracker();

}  // namespace Kavo
