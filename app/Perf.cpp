/*
 * Provides three timing and diagnostic tools. The stopwatch converts performance-counter ticks to
 * milliseconds. The profiler queues enter and leave samples stamped with the time-stamp counter
 * while running and applies them all in ProfilerEnd, which converts cycles to milliseconds with a
 * rate measured once and kept. The leak tracker keeps a locked map of live allocations and writes
 * them out as a report.
 */
#include "app/Perf.h"

#include <ctime>
#include <vector>

#include "app/Common.h"
#include "platform/Files.h"
#include "platform/Time.h"

namespace Kavo {

void CounterStopwatch::Start() {
    mRunning = true;
    mStart = plat::QueryPerformanceCounter();
}

void CounterStopwatch::Stop() {
    // Stopping a stopwatch that is not running keeps the last measurement.
    if (!mRunning) return;
    Measure();
    mRunning = false;
}

double CounterStopwatch::GetElapsedMs() {
    if (mRunning) Measure();
    return mElapsedMs;
}

void CounterStopwatch::Measure() {
    const int64_t frequency = plat::QueryPerformanceFrequency();
    if (frequency <= 0) return;
    // Ticks become milliseconds: 25,000,000 ticks at 10,000,000 per second give 2500 ms. With no
    // counter the previous value is kept.
    mElapsedMs = double(plat::QueryPerformanceCounter() - mStart) * 1000.0 / double(frequency);
}

CounterStopwatch& GlobalStopwatch() {
    static CounterStopwatch gStopwatch;
    return gStopwatch;
}

int64_t MeasureCpuCyclesPerSecond() {
    const int64_t frequency = plat::QueryPerformanceFrequency();
    if (frequency <= 0) return 0;
    // Spins for one hundredth of a second of the performance counter, then scales the cycles
    // counted by 100: 30,000,000 cycles give 3,000,000,000.
    const int64_t target = plat::QueryPerformanceCounter() + frequency / 100;
    const uint64_t begin = plat::ReadTimeStampCounter();
    while (plat::QueryPerformanceCounter() < target) {
    }
    return int64_t(plat::ReadTimeStampCounter() - begin) * 100;
}

namespace {

struct ScopeStats {
    int calls = 0;
    int nesting = 0;
    uint64_t firstEntry = 0;
    uint64_t totalCycles = 0;
    uint64_t longestCycles = 0;
    double totalMs = 0;
    double longestMs = 0;
};

struct Sample {
    const char* scope;
    uint64_t stamp;
    bool leaving;
};

struct Profiler {
    bool running = false;
    uint64_t start = 0;
    uint64_t overhead = 0;
    int64_t cyclesPerSecond = 0;
    double totalMs = 0;
    std::vector<Sample> pending;
    int depth = 0;
    std::map<std::string, ScopeStats> scopes;
};

Profiler& TheProfiler() {
    static Profiler p;
    return p;
}

void ApplySample(Profiler& p, const Sample& s) {
    if (!s.leaving) {
        ScopeStats& st = p.scopes[s.scope];
        ++st.calls;
        // Only the outermost entry stamps the start, so recursive or nested entries of one scope
        // are timed once, while every entry adds to the call count.
        if (st.nesting++ == 0) st.firstEntry = s.stamp;
        return;
    }
    auto it = p.scopes.find(s.scope);
    // A leave with no earlier entry is ignored.
    if (it == p.scopes.end()) return;
    ScopeStats& st = it->second;
    if (st.nesting > 0 && --st.nesting == 0) {
        const uint64_t d = s.stamp - st.firstEntry;
        st.totalCycles += d;
        if (d > st.longestCycles) st.longestCycles = d;
    }
}

void FlushSamples(Profiler& p) {
    const uint64_t begin = plat::ReadTimeStampCounter();
    for (const Sample& s : p.pending) ApplySample(p, s);
    p.pending.clear();
    // The time spent applying samples is kept as overhead and taken out of the total in
    // ProfilerEnd.
    p.overhead += plat::ReadTimeStampCounter() - begin;
}

}  // namespace

void ProfilerBegin(bool keepStopped) {
    Profiler& p = TheProfiler();
    p.scopes.clear();
    p.pending.clear();
    p.overhead = 0;
    // With keepStopped true, samples are ignored until running is set.
    p.running = !keepStopped;
    p.start = plat::ReadTimeStampCounter();
}

void ProfilerEnd() {
    Profiler& p = TheProfiler();
    const uint64_t now = plat::ReadTimeStampCounter();
    FlushSamples(p);
    p.running = false;
    // The cycle rate is measured on the first end only; 1 stands in when it cannot be measured, so
    // the divisions below never divide by zero.
    if (p.cyclesPerSecond == 0) {
        p.cyclesPerSecond = MeasureCpuCyclesPerSecond();
        if (p.cyclesPerSecond <= 0) p.cyclesPerSecond = 1;
    }
    const double rate = double(p.cyclesPerSecond);
    p.totalMs = double(int64_t(now - p.overhead - p.start)) * 1000.0 / rate;
    for (auto& [name, st] : p.scopes) {
        st.totalMs = double(st.totalCycles) * 1000.0 / rate;
        st.longestMs = double(st.longestCycles) * 1000.0 / rate;
    }
}

bool ProfilerIsRunning() { return TheProfiler().running; }

std::string ProfilerGetResults() {
    const Profiler& p = TheProfiler();
    std::string out = StrFormat("Total Time: %.2f\n", p.totalMs);
    for (const auto& [name, st] : p.scopes) {
        // The share is the scope's percentage of the run: 50 ms of 200 ms prints 25.00. "%%"
        // prints a literal percent sign.
        const double share = p.totalMs != 0 ? st.totalMs * 100 / p.totalMs : 0;
        const double average = st.calls != 0 ? st.totalMs / st.calls : 0;
        out += StrFormat("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n",
                         name.c_str(), st.calls, share, st.totalMs, average, st.longestMs);
    }
    return out;
}

int ProfilerScopeDepth(bool leaving) {
    int& depth = TheProfiler().depth;
    if (!leaving) return ++depth;
    if (depth > 0) --depth;
    return depth;
}

void ProfilerSample(const char* scope, bool leaving) {
    Profiler& p = TheProfiler();
    // Samples arriving while the profiler is stopped are dropped, so they never reach the counts.
    if (!p.running || !scope) return;
    p.pending.push_back({scope, plat::ReadTimeStampCounter(), leaving});
}

LeakTracker::~LeakTracker() {
    // Tracking is switched off after the report, so allocations added later in shutdown are not
    // recorded.
    if (mReportAtExit && mTracking) WriteReport();
    mTracking = false;
}

void LeakTracker::Add(const void* address, int size, const char* file, int line) {
    AutoCrit lock(mLock);
    // A reused address replaces the old entry; a null file is stored as empty text.
    if (mTracking) mAllocations[address] = Allocation{size, file ? file : "", line};
}

void LeakTracker::Remove(const void* address) {
    AutoCrit lock(mLock);
    mAllocations.erase(address);
}

void LeakTracker::WriteReport(const std::string& fileName) {
    AutoCrit lock(mLock);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[32] = "";
    // The date text ends in a newline, so the header line is followed by a blank line.
    std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y\n", &local);  // asctime's form
    std::string report = StrFormat("Memory Leak Report for %s\n", when);
    OutputDebug("\n");
    OutputDebug("%s", report.c_str());
    int total = 0;
    for (const auto& [address, a] : mAllocations) {
        const std::string line = StrFormat("%s(%d) : Leak %d byte%s\n", a.file.c_str(), a.line,
                                           a.size, a.size > 1 ? "s" : "");
        report += line;
        OutputDebug("%s", line.c_str());
        total += a.size;
    }
    report += std::string(59, '-') + "\n";
    // The kilobytes are whole: 3000 bytes print as 2KB.
    report += StrFormat("Total Unfreed: %d bytes (%dKB)\n\n", total, total / 1024);
    // When the file cannot be opened, the report reaches only the debugger output.
    if (FILE* f = plat::OpenFile(fileName, "wt")) {
        std::fwrite(report.data(), 1, report.size(), f);
        std::fclose(f);
    }
}

LeakTracker& GlobalLeakTracker() {
    static LeakTracker gTracker;
    return gTracker;
}

namespace {
// Builds the tracker during this unit's static initialisation. Local statics are destroyed in
// reverse order of construction, so statics built after it are destroyed before its destructor
// writes the report.
[[maybe_unused]] LeakTracker& gTrackerBuiltEarly = GlobalLeakTracker();
}  // namespace

}  // namespace Kavo
