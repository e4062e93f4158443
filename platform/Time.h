#pragma once
// Time services: the wrapping 32-bit millisecond tick, the high-resolution
// counter, sleeping, and a clock that tests can replace.
#include <atomic>
#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary start; wraps at 2^32 like the Windows tick count.
uint32_t GetTickCount();
// The multimedia timer's milliseconds (the same clock as GetTickCount).
uint32_t TimeGetTime();
// High-resolution counter and its ticks per second.
int64_t QueryPerformanceCounter();
// 0 when the current clock has no high-resolution counter.
int64_t QueryPerformanceFrequency();
// Suspends the calling thread (through the current clock).
void Sleep(uint32_t ms);
// CPU time-stamp counter (cycles); falls back to a nanosecond count.
uint64_t ReadTimeStampCounter();

// Timer resolution requests; nested calls are counted, nothing else changes on Linux.
void TimeBeginPeriod(uint32_t ms);
void TimeEndPeriod(uint32_t ms);
// Number of begin-period requests not yet ended.
int TimePeriodDepth();

// Signed distance from tick b to tick a; correct across a wrap when they lie
// less than 2^31 ms apart. Compare ticks only through this.
inline int32_t TickDiff(uint32_t a, uint32_t b) { return int32_t(a - b); }
// True when tick now has reached or passed target.
inline bool TickReached(uint32_t now, uint32_t target) { return TickDiff(now, target) >= 0; }

// The source of every reading above. The system clock is the default.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t TickMs() = 0;
    virtual int64_t Counter() = 0;
    virtual int64_t Frequency() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};

Clock& SystemClock();
// Installs a clock (null restores the system clock); returns the previous one.
// The caller keeps ownership and must keep it alive while installed.
Clock* SetClock(Clock* clock);
Clock& CurrentClock();

// A clock that moves only when told: Sleep and Advance add to it. Its counter
// runs at the given frequency (0: the machine has no high-resolution counter).
class ManualClock : public Clock {
public:
    explicit ManualClock(uint32_t startTick = 0, int64_t frequency = 1000000)
        : mBaseTick(startTick), mFrequency(frequency) {}
    uint32_t TickMs() override;
    int64_t Counter() override;
    int64_t Frequency() override { return mFrequency; }
    void Sleep(uint32_t ms) override { Advance(ms); }
    void Advance(uint32_t ms) { mMicros.fetch_add(int64_t(ms) * 1000); }
    void AdvanceMicros(int64_t us) { mMicros.fetch_add(us); }
    // Makes TickMs return tick now; the counter keeps running from where it is.
    void SetTick(uint32_t tick);

private:
    std::atomic<uint32_t> mBaseTick;
    std::atomic<int64_t> mMicros{0};
    const int64_t mFrequency;
};

// Installs a clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : mPrevious(SetClock(&clock)) {}
    ~ScopedClock() { SetClock(mPrevious); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* mPrevious;
};

}  // namespace plat
