// The loading thread, volumes, muting and the sample hooks.
#include <algorithm>
#include <future>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "platform/CrashHandler.h"
#include "platform/Time.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"

namespace Kavo {

// Calls after the first return at once, so at most one loading thread is made per object. The
// started flag is set before the thread exists, so WaitForLoadingThread and
// GetLoadingThreadProgress see it straight away.
void KavoAppBase::StartLoadingThread() {
    if (mLoadingThreadStarted) return;
    mLoadingThrottle = true;
    mLoadingThreadStarted = true;
    // The thread starts only once mLoadingThread holds it: DoExit on that
    // thread reads the object.
    std::promise<void> stored;
    mLoadingThread = std::thread([this, ready = stored.get_future()] {
        plat::EnsureCrashAltStack();
        ready.wait();
        LoadingThreadProc();
        // mTimeLoaded is the tick taken in the constructor, so the logged time covers start-up as
        // well as the loading work.
        OutputDebug("Resource Loading Time: %d\r\n", static_cast<int>(plat::GetTickCount() - mTimeLoaded));
        // Everything the thread built is complete before the flag is seen.
        mLoadingThreadCompleted.store(true, std::memory_order_release);
    });
    stored.set_value();
}

void KavoAppBase::WaitForLoadingThread() {
    while (mLoadingThreadStarted && !mLoadingThreadCompleted.load(std::memory_order_acquire)) plat::Sleep(20);
    if (mLoadingThread.joinable()) mLoadingThread.join();
}

double KavoAppBase::GetLoadingThreadProgress() {
    if (mLoaded) return 1.0;
    if (!mLoadingThreadStarted) return 0.0;
    const int total = mNumLoadingThreadTasks;
    if (total == 0) return 0.0;
    // Example: 3 of 8 tasks done gives 0.375. A completed count above the total is clamped to 1.0,
    // and a zero total gives 0 instead of a division by zero.
    return std::min(static_cast<double>(mCompletedLoadingThreadTasks) / total, 1.0);
}

// The caller owns the result, and the destructor deletes mMusicInterface. With no sound needed, a
// base MusicInterface is made; otherwise mWantFMod picks between the two backends.
MusicInterface* KavoAppBase::CreateMusicInterface(plat::Window* window) {
    if (mNoSoundNeeded) return new MusicInterface();
    if (mWantFMod) return new FModMusicInterface(window);
    return new BassMusicInterface(window);
}

double KavoAppBase::GetMusicVolume() { return mMusicVolume; }
double KavoAppBase::GetSfxVolume() { return mSfxVolume; }
// Muting is counted, so each Mute needs its own Unmute before sound returns.
bool KavoAppBase::IsMuted() { return mMuteCount > 0; }

double KavoAppBase::GetMasterVolume() { return mSoundManager != nullptr ? mSoundManager->GetMasterVolume() : 0.0; }

void KavoAppBase::SetMasterVolume(double volume) {
    if (mSoundManager != nullptr) mSoundManager->SetMasterVolume(volume);
}

// The stored volume is kept while muted so that unmuting restores it. Only the value sent to the
// backend is forced to 0.
void KavoAppBase::SetMusicVolume(double volume) {
    mMusicVolume = volume;
    if (mMusicInterface != nullptr) mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void KavoAppBase::SetSfxVolume(double volume) {
    mSfxVolume = volume;
    if (mSoundManager != nullptr) mSoundManager->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

// Re-applies both stored volumes so the new mute count reaches the backends at once.
void KavoAppBase::Mute(bool automatic) {
    mMuteCount++;
    if (automatic) mAutoMuteCount++;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

// An extra Unmute at count zero changes nothing. The automatic count falls only together with the
// total.
void KavoAppBase::Unmute(bool automatic) {
    if (mMuteCount > 0) {
        mMuteCount--;
        if (automatic) mAutoMuteCount--;
    }
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

// Unlike Mute, this changes the stored volumes and parks the old ones in the demo fields. Example:
// music 0.7 becomes 0 with 0.7 saved, and a second call restores 0.7.
void KavoAppBase::ToggleMute() {
    if (GetMusicVolume() == 0) {
        SetMusicVolume(mDemoMusicVolume);
    } else {
        mDemoMusicVolume = mMusicVolume;
        SetMusicVolume(0);
    }
    if (GetSfxVolume() == 0) {
        SetSfxVolume(mDemoSfxVolume);
    } else {
        mDemoSfxVolume = mSfxVolume;
        SetSfxVolume(0);
    }
}

// Ids for which the manager gives no instance are ignored.
void KavoAppBase::PlaySample(int id) {
    if (mSoundManager == nullptr) return;
    if (SoundInstance* s = mSoundManager->GetSoundInstance(id)) s->Play(false, true);
}

void KavoAppBase::PlaySampleAtPan(int id, int pan) {
    if (mSoundManager == nullptr) return;
    if (SoundInstance* s = mSoundManager->GetSoundInstance(id)) {
        s->SetPan(pan);
        s->Play(false, true);
    }
}

}  // namespace Kavo
