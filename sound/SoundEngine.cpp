/*
 * Owns the sound device and every live sound, and runs a worker thread that drives fades and
 * answers buffer notifications. Callers set bits in mFlags and ring mWake; on each pass the worker
 * handles at most one pending item, in the order quit, rebuild, tick, one set notification, ping,
 * and then loops again without sleeping. Rebuild is the only place that deletes finished sounds
 * and refreshes the list of notification events the worker scans. Tick and WaitIdle count handled
 * items and wait on mDoneSignal, and mWorkerDone lets them return once the worker has ended. Every
 * access to mSounds here is under the re-entrant mLock.
 */
#include "sound/SoundEngine.h"

#include <chrono>
#include <memory>

#include "resources/Storage.h"
#include "sound/SoundDescr.h"
#include "sound/SoundErrors.h"
#include "sound/WaveFile.h"

namespace Sound {

namespace {

// Set by FailNextThreadStart and consumed by the next Init, which then throws as if the thread
// could not be created.
std::atomic<bool> gFailThreadStart{false};

// Releases a half-made sound's parts when creation fails.
struct Parts {
    WaveFile_t* source = nullptr;
    plat::SoundBuffer* buffer = nullptr;
    SoundNotifyEvent* event = nullptr;
    // Called once the sound object has taken the parts, so the destructor frees nothing; the comma
    // expression clears all three pointers.
    void Release() { source = nullptr, buffer = nullptr, event = nullptr; }
    // Runs on every throw between creation steps; null parts are skipped, so only what was made so
    // far is freed.
    ~Parts() {
        delete source;
        if (buffer != nullptr) buffer->Release();
        delete event;
    }
};

}  // namespace

void SoundEngine::FailNextThreadStart() { gFailThreadStart.store(true); }

SoundEngine::SoundEngine(bool manualTicks) : mManualTicks(manualTicks) {
    // The listener starts far out on the negative Y axis, facing -Z with +Y up; Init hands these
    // values to the primary buffer.
    mListenerParams.position = {0, -10000, 0};
    mListenerParams.orientFront = {0, 0, -1};
    mListenerParams.orientTop = {0, 1, 0};
}

SoundEngine::~SoundEngine() { Close(); }

void SoundEngine::Post(uint32_t flag) {
    // OR-ing keeps flags already pending, so two posts of one flag before the worker looks are
    // handled as one.
    mFlags.fetch_or(flag);
    mWake.Notify();
}

void SoundEngine::Init(plat::Window* window, int cooperativeLevel, int channels, int samplesPerSecond,
                       int bitsPerSample) {
    // The worker starts held back until the device is set up.
    if (mThread.IsRunning()) StopWorker();
    // Init may be called again: any old worker has been ended above, and pending flags are wiped
    // before the new one starts.
    mFlags.store(0);
    // exchange clears the test flag, so only one Init fails.
    if (gFailThreadStart.exchange(false)) throw Thread_t::NotCreated_e();
    // Cleared before Start so Tick or WaitIdle called during Init wait for the worker; restored on
    // failure so they return at once.
    mWorkerDone.store(false);
    if (!mThread.Start([this] { ThreadProc(); })) {
        mWorkerDone.store(true);
        throw Thread_t::NotCreated_e();
    }
    try {
        ReleaseDevice();
        // A missing device is not an error: the worker is released with kRun, and mDevice stays
        // null, so later creation calls return null.
        if (plat::SoundDevice::Create(&mDevice) != plat::DS_OK) {
            mDevice = nullptr;
            Post(kRun);
            return;
        }
        if (mDevice->SetCooperativeLevel(window, uint32_t(cooperativeLevel)) != plat::DS_OK) {
            ReleaseDevice();
            throw errSnd_e(2);
        }
        plat::BufferDesc desc;
        desc.flags = plat::DSBCAPS_PRIMARYBUFFER | plat::DSBCAPS_CTRL3D;
        if (mDevice->CreateSoundBuffer(desc, &mPrimary) != plat::DS_OK) {
            mPrimary = nullptr;
            ReleaseDevice();
            throw errSnd_e(3);
        }
        plat::WaveFormat f;
        f.formatTag = 1;
        f.channels = uint16_t(channels);
        f.samplesPerSec = uint32_t(samplesPerSecond);
        f.bitsPerSample = uint16_t(bitsPerSample);
        // For 2 channels of 16 bits this is 2 * 2 = 4 bytes per frame, and 44100 samples per
        // second gives 176400 bytes per second.
        f.blockAlign = uint16_t(channels * (bitsPerSample / 8));
        f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
        if (mPrimary->SetFormat(&f) != plat::DS_OK) {
            ReleaseDevice();
            throw errSnd_e(4);
        }
        mPrimary->SetVolume(0);
        if (mPrimary->QueryListener() != plat::DS_OK) {
            ReleaseDevice();
            throw errSnd_e(5);
        }
        mHasListener = true;
        mPrimary->SetListenerParameters(mListenerParams);
    } catch (...) {
        StopWorker();
        throw;
    }
    // Only now does the worker leave its holding loop, so it never ticks against a half-set-up
    // device.
    Post(kRun);
}

void SoundEngine::ReleaseDevice() {
    mHasListener = false;
    if (mPrimary != nullptr) mPrimary->Release();
    mPrimary = nullptr;
    if (mDevice != nullptr) mDevice->Release();
    mDevice = nullptr;
}

void SoundEngine::StopWorker() {
    if (!mThread.IsRunning()) return;
    Post(kQuit);
    mThread.Join();
}

void SoundEngine::ThreadProc() {
    using Clock = std::chrono::steady_clock;
    // Held back until Init has finished (or given up).
    for (;;) {
        // The wake value is read before the flags and is the value Wait compares against, so a
        // Post landing between the flag read and the Wait is not slept through.
        const uint32_t seen = mWake.Value();
        const uint32_t f = mFlags.load();
        if (f & kQuit) {
            mWorkerDone.store(true);
            mDoneSignal.Notify();
            return;
        }
        if (f & kRun) break;
        mWake.Wait(seen, plat::INFINITE_WAIT);
    }
    // The first tick comes 20 ms after the run starts; later deadlines advance from this value,
    // not from when a tick was handled.
    auto nextTick = Clock::now() + std::chrono::milliseconds(20);
    for (;;) {
        const uint32_t seen = mWake.Value();
        if (!mManualTicks) {
            const auto now = Clock::now();
            if (now >= nextTick) {
                mFlags.fetch_or(kTick);
                nextTick += std::chrono::milliseconds(20);
                // Example: nextTick 100, now 165: the tick is flagged, nextTick becomes 120, which
                // is still past, so it jumps to 185 and the missed ticks collapse into one.
                if (now >= nextTick) nextTick = now + std::chrono::milliseconds(20);  // missed ticks: one
            }
        }
        const uint32_t f = mFlags.load();
        if (f & kQuit) break;
        // Each handled item clears its own bit and continues, so the flags are re-read and
        // higher-priority work always goes first.
        if (f & kRebuild) {
            mFlags.fetch_and(~uint32_t(kRebuild));
            Rebuild();
            continue;
        }
        if (f & kTick) {
            mFlags.fetch_and(~uint32_t(kTick));
            HandleTick();
            // Counted before mDoneSignal is rung, so a PostAndWait woken by it sees the new count.
            mTicksHandled.fetch_add(1);
            mDoneSignal.Notify();
            continue;
        }
        // Only the first set event in mWatched is handled per pass; any others are found on the
        // following passes.
        SoundNotifyEvent* pending = nullptr;
        for (SoundNotifyEvent* ev : mWatched) {
            if (ev->event.IsSet()) {
                pending = ev;
                break;
            }
        }
        if (pending != nullptr) {
            HandleNotify(pending);
            continue;
        }
        // Ping comes after every other kind, so a pong is counted only on a pass where no rebuild,
        // tick or set notification was pending.
        if (f & kPing) {
            mFlags.fetch_and(~uint32_t(kPing));
            mPongs.fetch_add(1);
            mDoneSignal.Notify();
            continue;
        }
        uint32_t waitMs = plat::INFINITE_WAIT;
        if (!mManualTicks) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count();
            // The +1 keeps the wait from ending just before the deadline; a deadline already past
            // gives 1 ms. With manual ticks the worker sleeps until something is posted.
            waitMs = uint32_t(std::max<long long>(left, 0) + 1);
        }
        mWake.Wait(seen, waitMs);
    }
    // Reached only through kQuit after the run started; the holding loop signals its own end.
    mWorkerDone.store(true);
    mDoneSignal.Notify();
}

void SoundEngine::Rebuild() {
    plat::LockGuard lock(mLock);
    // mWatched is rebuilt from scratch; every caller of Rebuild here runs on the worker, which
    // also scans it.
    mWatched.clear();
    for (auto it = mSounds.begin(); it != mSounds.end();) {
        Sound_t* s = *it;
        // This is where delete-when-stopped sounds go away, with erase giving the next iterator.
        if (s->IsFinished() && s->DeleteWhenStopped()) {
            delete s;
            it = mSounds.erase(it);
            continue;
        }
        // Every sound with a notification is watched, however many there are.
        if (SoundNotifyEvent* ev = s->GetNotifyEvent()) {
            mWatched.push_back(ev);
            // A finished sound's stale event is cleared so the worker's scan does not dispatch it
            // again.
            if (s->IsFinished()) ev->event.Reset();
        }
        ++it;
    }
    // Published for WatchedCount, which reads it without the lock.
    mWatchedCount.store(mWatched.size());
}

void SoundEngine::HandleTick() {
    bool stopped = false;
    {
        plat::LockGuard lock(mLock);
        // Sounds a finish callback starts during this tick wait for the next one.
        const std::vector<Sound_t*> sounds(mSounds.begin(), mSounds.end());
        // Each sound gets a 20 ms fade step; a true result or an err_e means it stopped, and the
        // loop ends there, so the remaining sounds wait for the next tick.
        for (Sound_t* s : sounds) {
            try {
                stopped = s->FadeStep(20);
            } catch (const err_e&) {
                stopped = true;
            }
            if (stopped) break;
        }
    }
    // Rebuild takes the lock itself, after this scope has let it go.
    if (stopped) Rebuild();
}

void SoundEngine::HandleNotify(SoundNotifyEvent* ev) {
    bool rebuild = false;
    {
        plat::LockGuard lock(mLock);
        Sound_t* owner = ev->owner;
        try {
            // OnNotify reports whether the watched set must be rebuilt.
            rebuild = owner->OnNotify();
        } catch (...) {
            // A sound that cannot be refilled or stopped cleanly is stopped.
            try {
                owner->Stop();
            } catch (...) {
            }
            // Resetting the event keeps the worker from picking the same failed sound on every
            // pass.
            ev->event.Reset();
            rebuild = true;
        }
    }
    if (rebuild) Rebuild();
}

Sound_t* SoundEngine::CreateStaticSound(SoundDescr_t* d) {
    // Null when there is no device or description; every later failure throws errSnd_e and Parts
    // frees what was made.
    if (mDevice == nullptr || d == nullptr) return nullptr;
    uint32_t flags = 0x101E8;
    if (d->Has(Is3D)) flags = d->Has(MuteAfterMaxDistance) ? 0x301B8 : 0x101B8;
    if (!d->mWaveData) throw errSnd_e(7);
    Parts parts;
    const WaveBlock block = d->mWaveData;
    // Decoded data always takes the wav source, built from its header by InitFromHeader; raw wav
    // data is parsed with OpenMemory.
    if (d->mWaveKind == WaveWav || d->mDecoded) {
        auto* wav = new WaveWavFile_t();
        parts.source = wav;
        if (d->mDecoded)
            wav->InitFromHeader(block->data(), unsigned(block->size()));
        else
            wav->OpenMemory(block->data(), unsigned(block->size()));
    } else if (d->mWaveKind == WaveOgg) {
        parts.source = new WaveOggFile_t();
        parts.source->OpenMemory(block->data(), unsigned(block->size()));
    } else {
        throw errSnd_e(7);
    }
    parts.source->Keep(block);
    const uint32_t size = parts.source->GetDataSize();
    // An empty sample would need a zero-byte buffer and is refused with code 9.
    if (size == 0) throw errSnd_e(9);
    const plat::WaveFormat format = parts.source->Format();
    plat::BufferDesc desc;
    desc.flags = flags;
    desc.bufferBytes = size;
    desc.format = &format;
    if (mDevice->CreateSoundBuffer(desc, &parts.buffer) != plat::DS_OK) {
        parts.buffer = nullptr;
        throw errSnd_e(22);
    }
    const bool loop = d->Has(IsLoop);
    // Looping sounds get no notification; any other gets one event, built with mWake, that is
    // signalled when the buffer stops.
    if (!loop) {
        if (parts.buffer->QueryNotify() != plat::DS_OK) throw errSnd_e(23);
        parts.event = new SoundNotifyEvent(&mWake);
        const plat::NotifyPosition pos{plat::DSBPN_OFFSETSTOP, &parts.event->event};
        if (parts.buffer->SetNotificationPositions(1, &pos) != plat::DS_OK) throw errSnd_e(24);
    }
    auto* sound = new Sound_t(d->mGroup, this, parts.buffer, size, parts.source, parts.event, loop, d->Has(DelAfterPlay));
    // From here the Sound_t owns buffer, source and event.
    parts.Release();
    // The owner back-pointer is how HandleNotify reaches the sound.
    if (SoundNotifyEvent* ev = sound->GetNotifyEvent()) ev->owner = sound;
    sound->SetFinishCallback(nullptr, 0);
    sound->SetVolume(d->mVolume, false);
    sound->SetGroupAttenuation(d->mGroupAttenuation, true);
    // The lock is taken only to add the sound; its event joins the watched list at the next
    // rebuild.
    plat::LockGuard lock(mLock);
    mSounds.push_back(sound);
    return sound;
}

Sound_t* SoundEngine::CreateStreamingSound(SoundDescr_t* d, FileDescr_t* file) {
    // The file is closed on every path that does not hand it to the source.
    if (d == nullptr || file == nullptr || mDevice == nullptr) {
        CloseFile(file);
        return nullptr;
    }
    uint32_t flags = d->Has(MuteAfterMaxDistance) ? 0x301A0 : 0x101A0;
    if (d->Has(Is3D)) flags |= plat::DSBCAPS_CTRL3D;
    flags |= plat::DSBCAPS_LOCSOFTWARE;
    Parts parts;
    if (d->mWaveKind == WaveWav) {
        parts.source = new WaveWavFile_t();
    } else if (d->mWaveKind == WaveOgg) {
        parts.source = new WaveOggFile_t();
    } else {
        CloseFile(file);
        throw errSnd_e(7);
    }
    parts.source->Open(file);  // closes the file when it fails
    const plat::WaveFormat format = parts.source->Format();
    // 8 segments of 88200 bytes make a 705600-byte ring buffer.
    const uint32_t size = kStreamSegments * kStreamSegmentSize;
    plat::BufferDesc desc;
    desc.flags = flags;
    desc.bufferBytes = size;
    desc.format = &format;
    if (mDevice->CreateSoundBuffer(desc, &parts.buffer) != plat::DS_OK) {
        parts.buffer = nullptr;
        throw errSnd_e(22);
    }
    if (parts.buffer->QueryNotify() != plat::DS_OK) throw errSnd_e(23);
    parts.event = new SoundNotifyEvent(&mWake);
    plat::NotifyPosition pos[kStreamSegments];
    // Each position is the last byte of a segment: k = 0 gives 88199, k = 7 gives 705599. All
    // eight share one event, so every played segment sets it.
    for (uint32_t k = 0; k < kStreamSegments; ++k) pos[k] = {(k + 1) * kStreamSegmentSize - 1, &parts.event->event};
    if (parts.buffer->SetNotificationPositions(kStreamSegments, pos) != plat::DS_OK) throw errSnd_e(24);
    auto* sound = new StreamingSound_t(d->mGroup, this, parts.buffer, size, parts.source, kStreamSegmentSize,
                                       parts.event, d->Has(IsLoop), d->Has(DelAfterPlay));
    parts.Release();
    sound->GetNotifyEvent()->owner = sound;
    if (d->Has(Is3D)) {
        try {
            Set3DParameters(sound, &d->mParams3D);
        } catch (...) {
            // Deleting the sound frees the parts it now owns before the error goes on.
            delete sound;
            throw;
        }
    }
    sound->SetFinishCallback(nullptr, 0);
    sound->SetVolume(d->mVolume, false);
    sound->SetGroupAttenuation(d->mGroupAttenuation, true);
    plat::LockGuard lock(mLock);
    mSounds.push_back(sound);
    return sound;
}

void SoundEngine::Set3DParameters(int id, const plat::Buffer3DParams* params) {
    plat::LockGuard lock(mLock);
    // Id 0 is never looked up and is treated as bad params.
    Sound_t* s = id != 0 ? FindSound(id) : nullptr;
    if (s == nullptr || params == nullptr) throw errSnd_e(7);
    // The lock is re-entrant, so the inner overload locks again on the same thread.
    Set3DParameters(s, params);
}

void SoundEngine::Set3DParameters(Sound_t* sound, const plat::Buffer3DParams* params) {
    plat::LockGuard lock(mLock);
    if (sound == nullptr || params == nullptr) throw errSnd_e(7);
    plat::SoundBuffer* b = sound->Get3DBuffer();
    // If setting all parameters at once fails, position and cone orientation are set on their own
    // and their results are ignored.
    if (b->Set3DParameters(*params) != plat::DS_OK) {
        b->Set3DPosition(params->position);
        b->Set3DConeOrientation(params->coneOrientation);
    }
}

void SoundEngine::StartSound(int id, unsigned fadeInMs) {
    {
        plat::LockGuard lock(mLock);
        if (Sound_t* s = FindSound(id)) s->Play(fadeInMs);
    }
    // Posted after the lock is let go, so the worker refreshes its watched events.
    SignalRebuild();
}

void SoundEngine::StopSound(int id, unsigned fadeMs, bool deleteWhenStopped) {
    plat::LockGuard lock(mLock);
    Sound_t* s = FindSound(id);
    if (s == nullptr) return;
    // The flag takes effect at a later Rebuild, which deletes the sound once it is finished.
    if (deleteWhenStopped) s->SetDeleteWhenStopped();
    if (fadeMs > 0)
        s->FadeOut(fadeMs);
    else
        s->Stop();
}

void SoundEngine::StopGroup(int group, unsigned fadeMs) {
    plat::LockGuard lock(mLock);
    // A finish callback may start new sounds meanwhile; they are left alone.
    const std::vector<Sound_t*> sounds(mSounds.begin(), mSounds.end());
    // Every sound in the snapshot is marked, whether or not it matches the group.
    for (Sound_t* s : sounds) s->SetDeleteWhenStopped();
    for (Sound_t* s : sounds) {
        // GroupAllButWorld matches every group but GroupWorld; any other value matches only that
        // group.
        const bool match = group == GroupAllButWorld ? s->Group() != GroupWorld : s->Group() == group;
        if (!match) continue;
        // An err_e from one sound is swallowed so the rest are still stopped.
        try {
            if (fadeMs > 0)
                s->FadeOut(fadeMs);
            else
                s->Stop();
        } catch (const err_e&) {
        }
    }
}

void SoundEngine::SetGroupAttenuation(int group, int attenuation) {
    plat::LockGuard lock(mLock);
    // Only sounds already in the list change.
    for (Sound_t* s : mSounds)
        if (s->Group() == group) s->SetGroupAttenuation(attenuation, true);
}

void SoundEngine::SetFinishCallback(int id, SoundFinishCallback fn, int arg) {
    plat::LockGuard lock(mLock);
    if (Sound_t* s = FindSound(id)) s->SetFinishCallback(fn, arg);
}

bool SoundEngine::IsPlaying(int id) {
    plat::LockGuard lock(mLock);
    Sound_t* s = FindSound(id);
    // False for an unknown id, a sound without buffer, or a failed status query.
    if (s == nullptr || s->Buffer() == nullptr) return false;
    uint32_t status = 0;
    if (s->Buffer()->GetStatus(&status) != plat::DS_OK) return false;
    return (status & plat::DSBSTATUS_PLAYING) != 0;
}

Sound_t* SoundEngine::FindSound(int id) {
    // Linear search; the first sound with the id wins.
    for (Sound_t* s : mSounds)
        if (s->Id() == id) return s;
    return nullptr;
}

void SoundEngine::SignalRebuild() { Post(kRebuild); }

bool SoundEngine::OnStreamFinished(Sound_t* sound) {
    plat::LockGuard lock(mLock);
    // The callback runs before the sound is marked finished, with the lock held; the rebuild is
    // only posted and happens later on the worker.
    sound->CallFinishCallback();
    sound->MarkFinished();
    SignalRebuild();
    // Always false.
    return false;
}

void SoundEngine::Close() {
    // The worker ends before any sound is deleted, so no tick or notification reaches a freed
    // sound; a second Close finds nothing to stop, delete or release.
    StopWorker();
    {
        plat::LockGuard lock(mLock);
        for (Sound_t* s : mSounds) delete s;
        mSounds.clear();
        mWatched.clear();
        mWatchedCount.store(0);
    }
    ReleaseDevice();
}

void SoundEngine::Tick() { PostAndWait(kTick, mTicksHandled); }

void SoundEngine::WaitIdle() { PostAndWait(kPing, mPongs); }

void SoundEngine::PostAndWait(uint32_t flag, const std::atomic<uint32_t>& handled) {
    // With no worker (before Init, after Close, or after a failed start) nothing would count the
    // flag, so it returns at once.
    if (mWorkerDone.load()) return;
    // The target is one past the count at the call.
    const uint32_t target = handled.load() + 1;
    Post(flag);
    for (;;) {
        const uint32_t seen = mDoneSignal.Value();
        // The signed difference keeps the test right when the counter wraps: target 0xFFFFFFFF and
        // count 0 give 1, which counts as reached.
        if (int32_t(handled.load() - target) >= 0 || mWorkerDone.load()) return;
        // The 100 ms bound re-checks mWorkerDone even if no signal comes.
        mDoneSignal.Wait(seen, 100);
    }
}

size_t SoundEngine::SoundCount() {
    plat::LockGuard lock(mLock);
    return mSounds.size();
}

}  // namespace Sound
