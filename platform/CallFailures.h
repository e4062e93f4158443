#pragma once
// Failures injected into the calls of a simulated device, for tests: every
// kind of call is counted and can be made to fail with a given code after a
// number of successful calls, a number of times in a row. Not locked: the
// device guards it with its own lock.
#include <cstdint>
#include <vector>

namespace plat {

template <int N>
class CallFailures {
public:
    // Counts the call and answers with the code of a due failure, or 0.
    int32_t Next(int theCall) {
        mCounts[theCall]++;
        auto& aList = mInjections[theCall];
        for (auto it = aList.begin(); it != aList.end(); ++it) {
            if (it->mSkip > 0) {
                it->mSkip--;
                continue;
            }
            const int32_t aCode = it->mCode;
            if (it->mTimes > 0 && --it->mTimes == 0) aList.erase(it);
            return aCode;
        }
        return 0;
    }
    // `times` failures in a row (negative = every later call) after `skip` successes.
    void Add(int theCall, int32_t theCode, int theSkip, int theTimes) {
        if (theTimes == 0) return;
        mInjections[theCall].push_back({theCode, theSkip, theTimes});
    }
    void Clear() {
        for (auto& aList : mInjections) aList.clear();
    }
    void Reset() {
        Clear();
        for (int& c : mCounts) c = 0;
    }
    int Count(int theCall) const { return mCounts[theCall]; }

private:
    struct Injection {
        int32_t mCode;
        int mSkip;
        int mTimes;
    };
    std::vector<Injection> mInjections[N];
    int mCounts[N] = {};
};

}  // namespace plat
