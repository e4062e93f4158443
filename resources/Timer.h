#pragma once
// Wall-clock timers in seconds: on the high-resolution counter when the machine
// has one, on the millisecond system time otherwise.
#include <cstdint>

class ITimer_t {
public:
    virtual ~ITimer_t() = default;
    virtual void Start() = 0;
    // Seconds since the last start.
    virtual double Elapsed() = 0;
    // Seconds since the last start; the current reading becomes the new start.
    virtual double ElapsedAndRestart() = 0;
};

class ExactTimer_t : public ITimer_t {
public:
    void Start() override;
    double Elapsed() override;
    double ElapsedAndRestart() override;

private:
    int64_t mStart = 0;
};

class SimpleTimer_t : public ITimer_t {
public:
    void Start() override;
    double Elapsed() override;
    double ElapsedAndRestart() override;

private:
    uint32_t mStart = 0;
};

// What every Timer_t shares; built on first use.
struct TimerState {
    bool hasCounter = false;
    int64_t frequency = 0;
    int liveCount = 0;
};
TimerState& GetTimerState();

// Owns the implementation the machine supports, started on construction.
// While any Timer_t lives the system timer runs at 1 ms resolution.
class Timer_t {
public:
    Timer_t();
    virtual ~Timer_t();
    Timer_t(const Timer_t&) = delete;
    Timer_t& operator=(const Timer_t&) = delete;

    ITimer_t* Get() const { return mImpl; }
    ITimer_t* operator->() const { return mImpl; }

private:
    ITimer_t* mImpl;
};

// The global timer, built during static construction; it paces the fades of
// the sound worker thread.
Timer_t& GetGlobalTimer();
