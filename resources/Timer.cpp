/*
 * Chooses once, on first use, between the high-resolution counter and the millisecond system time,
 * and shares that choice through TimerState. Each Timer_t counts itself in the shared state, so
 * the first one alive raises the system timer to 1 ms and the last one destroyed lowers it again.
 */
#include "resources/Timer.h"

#include "platform/Time.h"

TimerState& GetTimerState() {
    // A function-local static is built once, on the first call, so the frequency is queried only
    // once.
    static TimerState state = [] {
        TimerState s;
        s.frequency = plat::QueryPerformanceFrequency();
        s.hasCounter = s.frequency != 0;
        return s;
    }();
    return state;
}

void ExactTimer_t::Start() { mStart = plat::QueryPerformanceCounter(); }

double ExactTimer_t::Elapsed() {
    const int64_t now = plat::QueryPerformanceCounter();
    // Ticks divided by ticks per second: 25,000,000 ticks at a frequency of 10,000,000 give 2.5 s.
    return double(now - mStart) / double(GetTimerState().frequency);
}

double ExactTimer_t::ElapsedAndRestart() {
    const int64_t now = plat::QueryPerformanceCounter();
    const double seconds = double(now - mStart) / double(GetTimerState().frequency);
    mStart = now;
    return seconds;
}

void SimpleTimer_t::Start() { mStart = plat::TimeGetTime(); }

double SimpleTimer_t::Elapsed() {
    // Unsigned difference: a wrap of the millisecond count changes nothing.
    return double(uint32_t(plat::TimeGetTime() - mStart)) * 0.001;
}

double SimpleTimer_t::ElapsedAndRestart() {
    const uint32_t now = plat::TimeGetTime();
    const double seconds = double(uint32_t(now - mStart)) * 0.001;
    mStart = now;
    return seconds;
}

Timer_t::Timer_t() {
    TimerState& state = GetTimerState();
    if (state.liveCount++ == 0) plat::TimeBeginPeriod(1);
    // The counter timer is chosen only when the frequency is nonzero, so its division never
    // divides by zero.
    if (state.hasCounter)
        mImpl = new ExactTimer_t;
    else
        mImpl = new SimpleTimer_t;
    mImpl->Start();
}

Timer_t::~Timer_t() {
    delete mImpl;
    if (--GetTimerState().liveCount == 0) plat::TimeEndPeriod(1);
}

Timer_t& GetGlobalTimer() {
    static Timer_t gTimer;
    return gTimer;
}

namespace {
// Calls GetGlobalTimer during static initialization, so the global timer exists before the sound
// worker thread reads it.
[[maybe_unused]] Timer_t& gBuiltEarly = GetGlobalTimer();
}  // namespace
