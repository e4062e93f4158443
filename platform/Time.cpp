/*
 * Every time reading goes through one clock pointer that can be swapped atomically, and the
 * monotonic system clock is the default. The manual clock keeps elapsed microseconds apart from a
 * tick base, so tests can step time and also jump the tick. Period requests are only counted.
 */
#include "platform/Time.h"

#include <time.h>

#include <atomic>
#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace plat {

namespace {

int64_t MonotonicNanos() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class RealClock final : public Clock {
public:
    // Truncating to 32 bits makes the tick wrap after 2^32 ms, about 49.7 days.
    uint32_t TickMs() override { return uint32_t(uint64_t(MonotonicNanos() / 1000000)); }
    int64_t Counter() override { return MonotonicNanos(); }
    int64_t Frequency() override { return 1000000000; }
    void Sleep(uint32_t ms) override {
        timespec req{time_t(ms / 1000), long(ms % 1000) * 1000000};
        timespec rem;
        while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
    }
};

RealClock gRealClock;
std::atomic<Clock*> gClock{&gRealClock};
std::atomic<int> gPeriodDepth{0};

}  // namespace

Clock& SystemClock() { return gRealClock; }

// Null maps back to the real clock, so CurrentClock always has a clock to return.
Clock* SetClock(Clock* clock) { return gClock.exchange(clock ? clock : &gRealClock); }

Clock& CurrentClock() { return *gClock.load(); }

uint32_t GetTickCount() { return CurrentClock().TickMs(); }
uint32_t TimeGetTime() { return CurrentClock().TickMs(); }
int64_t QueryPerformanceCounter() { return CurrentClock().Counter(); }
int64_t QueryPerformanceFrequency() { return CurrentClock().Frequency(); }
void Sleep(uint32_t ms) { CurrentClock().Sleep(ms); }

uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return uint64_t(MonotonicNanos());
#endif
}

void TimeBeginPeriod(uint32_t) { gPeriodDepth.fetch_add(1); }
void TimeEndPeriod(uint32_t) { gPeriodDepth.fetch_sub(1); }
int TimePeriodDepth() { return gPeriodDepth.load(); }

uint32_t ManualClock::TickMs() { return mBaseTick.load() + uint32_t(uint64_t(mMicros.load() / 1000)); }

int64_t ManualClock::Counter() {
    // micros * frequency / 1e6 without overflow for any realistic test span.
    const int64_t us = mMicros.load();
    // Splitting into whole seconds and the rest keeps the product small: 1,500,000 us at 1e6 Hz
    // gives 1*1e6 + 500000*1e6/1e6 = 1,500,000.
    return (us / 1000000) * mFrequency + (us % 1000000) * mFrequency / 1000000;
}

void ManualClock::SetTick(uint32_t tick) {
    // Unsigned wrap keeps the base consistent: with 250 ms elapsed, SetTick(100) stores 2^32-150,
    // and TickMs adds 250 to wrap back to 100.
    mBaseTick.store(tick - uint32_t(uint64_t(mMicros.load() / 1000)));
}

}  // namespace plat
