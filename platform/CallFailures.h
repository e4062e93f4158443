#pragma once
// Failures injected into the calls of a simulated device, for tests: every
// kind of call is counted and can be made to fail with a given code after a
// number of successful calls, a number of times in a row. Not locked: the
// device guards it with its own lock, except that a call made while no
// failure is injected is counted by CountUnarmed without it.
#include <atomic>
#include <cstdint>
#include <vector>

namespace plat {

template <int N>
class CallFailures {
public:
    // Counts the call and answers with the code of a due failure, or 0.
    int32_t Next(int theCall) {
        mCounts[theCall].fetch_add(1, std::memory_order_relaxed);
        auto& aList = mInjections[theCall];
        for (auto it = aList.begin(); it != aList.end(); ++it) {
            if (it->mSkip > 0) {
                it->mSkip--;
                continue;
            }
            const int32_t aCode = it->mCode;
            if (it->mTimes > 0 && --it->mTimes == 0) {
                aList.erase(it);
                mArmed.fetch_sub(1, std::memory_order_release);
            }
            return aCode;
        }
        return 0;
    }
    // Counts the call when no failure is injected at all (it cannot fail
    // then): true. False when one is: the call is for Next, under the lock.
    bool CountUnarmed(int theCall) {
        if (mArmed.load(std::memory_order_acquire) != 0) return false;
        // Not a locked add: calls from two threads at once may count as one
        // (counts are read by tests, which make their calls on one thread).
        mCounts[theCall].store(mCounts[theCall].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return true;
    }
    // `times` failures in a row (negative = every later call) after `skip` successes.
    void Add(int theCall, int32_t theCode, int theSkip, int theTimes) {
        if (theTimes == 0) return;
        mInjections[theCall].push_back({theCode, theSkip, theTimes});
        mArmed.fetch_add(1, std::memory_order_release);
    }
    void Clear() {
        for (auto& aList : mInjections) aList.clear();
        mArmed.store(0, std::memory_order_release);
    }
    void Reset() {
        Clear();
        for (auto& c : mCounts) c.store(0, std::memory_order_relaxed);
    }
    int Count(int theCall) const { return mCounts[theCall].load(std::memory_order_relaxed); }

private:
    struct Injection {
        int32_t mCode;
        int mSkip;
        int mTimes;
    };
    std::vector<Injection> mInjections[N];
    std::atomic<int> mCounts[N] = {};
    std::atomic<int> mArmed{0};  // injections listed
};

}  // namespace plat
