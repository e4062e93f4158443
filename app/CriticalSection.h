#pragma once
// The framework's re-entrant lock: the owning thread may enter it again.
#include "platform/Threads.h"

namespace Kavo {

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock() { mLock.Lock(); }
    bool TryLock() { return mLock.TryLock(); }
    void Unlock() { mLock.Unlock(); }
    // For std::lock_guard and friends.
    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    void unlock() { Unlock(); }

private:
    plat::RecursiveLock mLock;
};

// Holds a CriticalSection for a scope.
class AutoCrit {
public:
    explicit AutoCrit(CriticalSection& cs) : mCs(cs) { mCs.Lock(); }
    ~AutoCrit() { mCs.Unlock(); }
    AutoCrit(const AutoCrit&) = delete;
    AutoCrit& operator=(const AutoCrit&) = delete;

private:
    CriticalSection& mCs;
};

}  // namespace Kavo
