#pragma once
// Threads, the re-entrant lock and events (manual and auto reset).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFFu;

// A lock the owning thread may take again; each Lock needs its Unlock.
class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Lock() { mMutex.lock(); }
    bool TryLock() { return mMutex.try_lock(); }
    void Unlock() { mMutex.unlock(); }
    // For std::lock_guard and friends.
    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex mMutex;
};

// Holds a RecursiveLock for a scope.
class LockGuard {
public:
    explicit LockGuard(RecursiveLock& lock) : mLock(lock) { mLock.Lock(); }
    ~LockGuard() { mLock.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    RecursiveLock& mLock;
};

// A signalled/unsignalled flag threads can wait on. A manual-reset event stays
// signalled until Reset; an auto-reset event releases one waiter and clears.
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false)
        : mManual(manualReset), mSet(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was signalled within timeoutMs (INFINITE_WAIT: no limit).
    // Time is real time, whatever clock is installed.
    bool Wait(uint32_t timeoutMs = INFINITE_WAIT);
    bool IsSet();

private:
    std::mutex mMutex;
    std::condition_variable mCond;
    const bool mManual;
    bool mSet;
};

// A thread that runs one function; Join waits for it. The destructor joins.
class Thread {
public:
    Thread() = default;
    explicit Thread(std::function<void()> body) { Start(std::move(body)); }
    ~Thread() { Join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when a thread is already running or could not be created.
    bool Start(std::function<void()> body);
    void Join();
    bool IsRunning() const { return mThread.joinable(); }

private:
    std::thread mThread;
};

// A small number identifying the calling thread.
uint32_t CurrentThreadId();

}  // namespace plat
