#pragma once
// The framework's re-entrant lock: the owning thread may enter it again.
// Lock/TryLock/Unlock (and lock/try_lock/unlock for the standard guards).
#include "platform/Threads.h"

namespace Kavo {

class CriticalSection : public plat::RecursiveLock {};

// Holds a CriticalSection for a scope.
class AutoCrit : public plat::LockGuard {
public:
    explicit AutoCrit(CriticalSection& cs) : plat::LockGuard(cs) {}
};

}  // namespace Kavo
