#pragma once
// The sound engine: the device, its primary buffer and 3D listener, every
// live sound, and a worker thread that runs fades on a 20 ms tick and answers
// the sounds' notifications (a static sound stopped, a stream segment played).
//
// The worker sleeps on one wake signal. What wakes it is a set of flags:
// quit, rebuild, tick, and each watched sound's notification flag (set by the
// mixer, which never calls sound code or takes the engine lock). Each wake-up
// handles the lowest pending one in that order; ticks missed while busy are
// coalesced into one. Tests may take the tick away from the clock and fire it
// by hand. The main thread and the worker meet in one re-entrant lock.
#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

#include "platform/SoundDevice.h"
#include "platform/Threads.h"
#include "sound/Sound.h"

class FileDescr_t;
namespace plat {
class Window;
}

namespace Sound {

class SoundDescr_t;

constexpr uint32_t kStreamSegments = 8;
constexpr uint32_t kStreamSegmentSize = 88200;

class SoundEngine {
public:
    // manualTicks: the worker never ticks by itself; tests call Tick.
    explicit SoundEngine(bool manualTicks = false);
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Starts the worker and opens the device. No device is no error (every
    // creation then gives null); errSnd_e 2 to 5 when the device refuses the
    // set-up, and the worker ends again.
    void Init(plat::Window* window, int cooperativeLevel, int channels, int samplesPerSecond, int bitsPerSample);

    Sound_t* CreateStaticSound(SoundDescr_t* description);
    // Owns the file from the call on (also when it raises).
    Sound_t* CreateStreamingSound(SoundDescr_t* description, FileDescr_t* file);
    void Set3DParameters(int id, const plat::Buffer3DParams* params);
    void Set3DParameters(Sound_t* sound, const plat::Buffer3DParams* params);
    void StartSound(int id, unsigned fadeInMs);
    void StopSound(int id, unsigned fadeMs, bool deleteWhenStopped);
    void StopGroup(int group, unsigned fadeMs);
    void SetGroupAttenuation(int group, int attenuation);
    void SetFinishCallback(int id, SoundFinishCallback fn, int arg);
    bool IsPlaying(int id);
    // With the lock held.
    Sound_t* FindSound(int id);
    void SignalRebuild();
    bool OnStreamFinished(Sound_t* sound);
    // Ends the worker (no callback runs from here on) and deletes every sound.
    void Close();

    plat::RecursiveLock& Lock() { return mLock; }
    plat::SoundDevice* Device() const { return mDevice; }
    bool HasDevice() const { return mDevice != nullptr; }

    // Tests: fires one tick and returns once the worker has handled it.
    void Tick();
    // Tests: returns once the worker has nothing pending (every notification
    // raised before the call has been handled).
    void WaitIdle();
    size_t SoundCount();
    size_t WatchedCount() const { return mWatchedCount.load(); }
    // Tests: the next Init fails to create its worker thread.
    static void FailNextThreadStart();

private:
    void ThreadProc();
    void Rebuild();
    void HandleTick();
    void HandleNotify(SoundNotifyEvent* event);
    void ReleaseDevice();
    void StopWorker();
    void Post(uint32_t flag);
    // Posts the flag and waits until the worker has counted it in `handled`
    // (or has ended).
    void PostAndWait(uint32_t flag, const std::atomic<uint32_t>& handled);

    enum : uint32_t { kQuit = 1, kRebuild = 2, kTick = 4, kPing = 8, kRun = 16, kAbandon = 32 };

    plat::SoundDevice* mDevice = nullptr;
    plat::SoundBuffer* mPrimary = nullptr;
    bool mHasListener = false;
    plat::ListenerParams mListenerParams;
    plat::Thread mThread;
    std::list<Sound_t*> mSounds;
    std::vector<SoundNotifyEvent*> mWatched;  // worker only
    std::atomic<size_t> mWatchedCount{0};
    plat::RecursiveLock mLock;
    plat::WakeSignal mWake;        // wakes the worker
    plat::WakeSignal mDoneSignal;  // wakes tests waiting for the worker
    std::atomic<uint32_t> mFlags{0};
    std::atomic<uint32_t> mTicksHandled{0};
    std::atomic<uint32_t> mPongs{0};
    std::atomic<bool> mWorkerDone{true};
    const bool mManualTicks;
};

}  // namespace Sound
