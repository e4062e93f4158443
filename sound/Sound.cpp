/*
 * Plays one wave through a device sound buffer, either as a whole buffer filled at construction
 * or, for StreamingSound_t, as a ring that each notification refills one segment at a time. Each
 * sound takes an id from a shared counter and owns its buffer, source and notify event once
 * constructed. The volume sent to the device is the sound's volume plus its group attenuation,
 * clamped, and fades walk toward it one FadeStep call at a time. Stop resets the event, runs the
 * finish callback, marks the sound finished and asks the engine to rebuild. Operations that touch
 * the device first check for a lost buffer and refill it when it was restored.
 */
#include "sound/Sound.h"

#include <algorithm>
#include <cstring>

#include "platform/Time.h"
#include "sound/SoundEngine.h"
#include "sound/SoundErrors.h"
#include "sound/WaveFile.h"

namespace Sound {

namespace {
// Each construction takes the current value and bumps it, so the first sound gets id 1, the next
// 2, and so on.
std::atomic<int> gNextSoundId{1};
}

// Reads the counter without advancing it.
int PeekNextSoundId() { return gNextSoundId.load(); }

Sound_t::Sound_t(int group, SoundEngine* engine, plat::SoundBuffer* buffer, uint32_t bufferSize,
                 WaveFile_t* source, SoundNotifyEvent* event, bool looping, bool deleteWhenStopped)
    : mBuffer(buffer),
      mBufferSize(bufferSize),
      mSource(source),
      mLooping(looping),
      mDeleteWhenStopped(deleteWhenStopped),
      mEvent(event),
      mEngine(engine),
      mGroup(group),
      mId(gNextSoundId.fetch_add(1)) {
    // A sound built without a buffer skips the fill; later calls that need the device buffer raise
    // error 8 through NeedBuffer.
    if (mBuffer == nullptr) return;
    try {
        Fill(looping);
        // Fill leaves data at offset 0, so playback is set to start there.
        if (mBuffer->SetCurrentPosition(0) != plat::DS_OK) throw errSnd_e(30);
    } catch (...) {
        // The caller still owns what it passed in.
        mBuffer = nullptr;
        mSource = nullptr;
        mEvent = nullptr;
        throw;
    }
}

Sound_t::~Sound_t() {
    // The destructor releases all three owned objects; the event is reset before it is deleted.
    if (mBuffer != nullptr) mBuffer->Release();
    delete mSource;
    if (mEvent != nullptr) {
        mEvent->event.Reset();
        delete mEvent;
    }
}

plat::SoundBuffer* Sound_t::NeedBuffer() const {
    if (mBuffer == nullptr) throw errSnd_e(8);
    return mBuffer;
}

// In 64 bits: a description's Volume may be any int, and the sum of two
// ints near the end of the range must not wrap (a very quiet sound would then
// play at full volume).
int Sound_t::TargetVolume() const {
    // For example, volume -8000 and attenuation -2000 give -10000, which is clamped to -9000.
    return int(std::clamp<int64_t>(int64_t(mVolume) + mGroupAttenuation, -9000, 0));
}

void Sound_t::FillSilence(uint8_t* p, uint32_t n) const {
    // 8-bit PCM is unsigned, so its silence is 0x80; other formats, and a sound without a source,
    // use zero bytes.
    const bool eightBit = mSource != nullptr && mSource->Format().bitsPerSample == 8;
    std::memset(p, eightBit ? 0x80 : 0, n);
}

// Restore is retried until it returns DS_OK, with a 10 ms sleep after a DSERR_BUFFERLOST result;
// `restored` tells callers the contents are gone and must be refilled.
void Sound_t::CheckLost(bool* restored) {
    plat::SoundBuffer* b = NeedBuffer();
    if (restored != nullptr) *restored = false;
    uint32_t status = 0;
    if (b->GetStatus(&status) != plat::DS_OK) throw errSnd_e(16);
    if (!(status & plat::DSBSTATUS_BUFFERLOST)) return;
    for (;;) {
        if (b->Restore() == plat::DSERR_BUFFERLOST) plat::Sleep(10);
        if (b->Restore() == plat::DS_OK) break;
    }
    if (restored != nullptr) *restored = true;
}

// Only the first locked region is written. With loop, a short source repeats: a 300-byte wave in a
// 1000-byte buffer is read as 300+300+300+100 bytes. Without loop it gives 300 bytes and 700 bytes
// of silence.
void Sound_t::Fill(bool loop) {
    plat::SoundBuffer* b = NeedBuffer();
    CheckLost(nullptr);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (b->Lock(0, mBufferSize, &p1, &n1, &p2, &n2, 0) != plat::DS_OK) throw errSnd_e(11);
    auto* out = static_cast<uint8_t*>(p1);
    uint32_t filled = 0;
    try {
        if (mSource != nullptr) {
            mSource->Rewind();
            unsigned got = 0;
            mSource->Read(out, n1, &got);
            filled = got;
            // A source that yields nothing on the first read is not looped, so the whole buffer
            // becomes silence.
            if (filled > 0 && filled < n1 && loop) {
                while (filled < n1) {
                    mSource->Rewind();
                    got = 0;
                    mSource->Read(out + filled, n1 - filled, &got);
                    if (got == 0) break;  // the source gives nothing after a rewind
                    filled += got;
                }
            }
        }
    } catch (...) {
        // The buffer is unlocked before the error propagates, so it is not left locked.
        b->Unlock(p1, n1, p2, n2);
        throw;
    }
    if (filled < n1) FillSilence(out + filled, n1 - filled);
    b->Unlock(p1, n1, p2, n2);
}

// The volume is stored even when it is not applied, so a later Play or fade uses it.
void Sound_t::SetVolume(int volume, bool apply) {
    mVolume = volume;
    if (apply && mBuffer != nullptr) mBuffer->SetVolume(TargetVolume());
}

void Sound_t::SetGroupAttenuation(int attenuation, bool apply) {
    mGroupAttenuation = attenuation;
    if (!apply || mBuffer == nullptr) return;
    if (mFading) {
        if (mFadeIncrement <= 0) return;  // a fade-out keeps going
        mFading = false;                  // a fade-in ends here
    }
    mBuffer->SetVolume(TargetVolume());
}

void Sound_t::SetPosition(unsigned ms) {
    plat::SoundBuffer* b = NeedBuffer();
    const uint32_t bps = mSource != nullptr ? mSource->Format().avgBytesPerSec : 0;
    // The 64-bit product avoids overflow: 500 ms at 176400 bytes/s gives 88200. With no source the
    // rate is 0, so any time maps to position 0.
    const uint64_t pos = uint64_t(ms) * bps / 1000;
    if (pos > UINT32_MAX || b->SetCurrentPosition(uint32_t(pos)) != plat::DS_OK) throw errSnd_e(30);
}

plat::SoundBuffer* Sound_t::Get3DBuffer() {
    plat::SoundBuffer* b = NeedBuffer();
    // Error 23 is raised when the buffer has no 3D interface.
    if (b->Query3D() != plat::DS_OK) throw errSnd_e(23);
    return b;
}

// Fades run in 20 ms steps, at least one. A target of -1000 over 1000 ms gives 50 steps of
// (8000/50)=160, starting from -9000. With 0 ms the fade volume is simply the target, and mFading
// is left as it was.
void Sound_t::StartFadeIn(unsigned fadeInMs) {
    const int target = TargetVolume();
    if (fadeInMs > 0) {
        mFadeSteps = std::max(1u, fadeInMs / 20);
        mFadeStepCount = 0;
        mFadeVolume = -9000;
        mFadeTarget = target;
        mFadeIncrement = (target + 9000) / int(mFadeSteps);
        mFading = true;
        mStopAtFadeEnd = false;
    } else {
        mFadeVolume = target;
    }
}

void Sound_t::Play(unsigned fadeInMs) {
    plat::SoundBuffer* b = NeedBuffer();
    bool restored = false;
    CheckLost(&restored);
    // A restored buffer has lost its data, so it is refilled without looping and rewound before
    // playing.
    if (restored) {
        Fill(false);
        Rewind();
    }
    StartFadeIn(fadeInMs);
    b->SetVolume(mFadeVolume);
    if (b->Play(mLooping ? plat::DSBPLAY_LOOPING : 0) != plat::DS_OK) throw errSnd_e(32);
}

void Sound_t::Stop() {
    plat::SoundBuffer* b = NeedBuffer();
    // The device result is kept and checked last, so the event reset, callback, finished flag and
    // engine rebuild happen even when the device stop fails.
    const int32_t hr = b->Stop();
    if (mEvent != nullptr) mEvent->event.Reset();
    CallFinishCallback();
    mFinished = true;
    if (mEngine != nullptr) mEngine->SignalRebuild();
    if (hr != plat::DS_OK) throw errSnd_e(31);
}

void Sound_t::Pause() {
    // mPaused makes repeated Pause or Resume calls no-ops; the device results are ignored.
    if (mPaused) return;
    mPaused = true;
    NeedBuffer()->Stop();
}

void Sound_t::Resume() {
    if (!mPaused) return;
    mPaused = false;
    NeedBuffer()->Play(mLooping ? plat::DSBPLAY_LOOPING : 0);
}

void Sound_t::Rewind() { SetPosition(0); }

// A non-looping sound stops and rewinds on its notification; looping sounds only reset the event.
// The result is always false.
bool Sound_t::OnNotify() {
    if (mEvent != nullptr) mEvent->event.Reset();
    if (!mLooping) {
        Stop();
        Rewind();
    }
    return false;
}

void Sound_t::SetFinishCallback(SoundFinishCallback fn, int arg) {
    mFinishCallback = fn;
    mFinishArg = arg;
}

// The callback is cleared before it is called, so one SetFinishCallback yields at most one call,
// even if the callback leads back into Stop. Returns the callback's result, or 0 without one.
int Sound_t::CallFinishCallback() {
    if (mFinishCallback == nullptr) return 0;
    SoundFinishCallback fn = mFinishCallback;
    mFinishCallback = nullptr;
    return fn(mId, mFinishArg);
}

// The fade starts from the buffer's current volume, or 0 without a buffer. From -1000 over 500 ms
// it takes 25 steps of (-8000/25)=-320.
void Sound_t::FadeOut(unsigned ms) {
    mFadeSteps = std::max(1u, ms / 20);
    mFadeStepCount = 0;
    int32_t current = 0;
    if (mBuffer != nullptr) mBuffer->GetVolume(&current);
    mFadeVolume = current;
    mFadeTarget = -9000;
    mFading = true;
    mStopAtFadeEnd = true;
    mFadeIncrement = (-9000 - mFadeVolume) / int(mFadeSteps);
}

// The argument is ignored; each call is one step. Rounding leftovers are absorbed by the last
// step. True only when this step ended a fade-out and stopped the sound.
bool Sound_t::FadeStep(int) {
    if (!mFading) return false;
    mFadeStepCount++;
    mFadeVolume += mFadeIncrement;
    if (uint32_t(mFadeStepCount) >= mFadeSteps) mFadeVolume = mFadeTarget;  // the last step lands on the target
    if (mBuffer != nullptr) mBuffer->SetVolume(std::clamp(mFadeVolume, -10000, 0));
    if (uint32_t(mFadeStepCount) < mFadeSteps) return false;
    mFading = false;
    if (!mStopAtFadeEnd) return false;
    Stop();
    return true;
}

int Sound_t::GetDuration() { return mSource != nullptr ? mSource->GetDuration() : 0; }

void Sound_t::ApplyPositionSource(SoundPositionSource* source, const plat::Vector3f& position,
                                  const plat::Vector3f& coneOrientation) {
    mPositionSource = source;
    mSourcePosition = position;
    mSourceConeOrientation = coneOrientation;
    // The source and vectors are stored before this call, so they are kept even when it raises
    // error 23. A null source still requires a 3D buffer.
    plat::SoundBuffer* b = Get3DBuffer();
    if (source == nullptr) return;
    const Vector3 p = TransformPoint(Vector3(position.x, position.y, position.z), source->GetTransform());
    b->Set3DPosition({p.x, p.y, p.z});
    const Vector3 c =
        TransformPointChecked(source->GetTransform(), Vector3(coneOrientation.x, coneOrientation.y, coneOrientation.z));
    b->Set3DConeOrientation({c.x, c.y, c.z});
    // Both uses of the source's transform come before EndTransform.
    source->EndTransform();
}

// ---------------------------------------------------------------- stream

StreamingSound_t::StreamingSound_t(int group, SoundEngine* engine, plat::SoundBuffer* buffer, uint32_t bufferSize,
                                   WaveFile_t* source, uint32_t segmentSize, SoundNotifyEvent* event, bool looping,
                                   bool deleteWhenStopped)
    : Sound_t(group, engine, buffer, bufferSize, source, event, looping, deleteWhenStopped),
      mSegmentSize(segmentSize) {}

// The buffer always plays looping, whatever mLooping is, because it is a ring that OnNotify
// refills; the end of a non-looping wave is found in OnNotify.
void StreamingSound_t::Play(unsigned fadeInMs) {
    plat::SoundBuffer* b = NeedBuffer();
    bool restored = false;
    CheckLost(&restored);
    if (restored) {
        Fill(false);
        Rewind();
    }
    StartFadeIn(fadeInMs);
    b->SetVolume(mFadeVolume);
    if (b->SetCurrentPosition(0) != plat::DS_OK) throw errSnd_e(30);
    if (b->Play(plat::DSBPLAY_LOOPING) != plat::DS_OK) throw errSnd_e(32);
}

void StreamingSound_t::Rewind() {
    // Resets the cursors, the played-byte count and the end flag along with the source, so the
    // counting in OnNotify starts again from zero.
    mLastPlayCursor = mBytesPlayed = mWriteCursor = 0;
    mWaveEnded = false;
    bool restored = false;
    CheckLost(&restored);
    if (restored) Fill(false);
    if (mSource != nullptr) mSource->Rewind();
    if (NeedBuffer()->SetCurrentPosition(0) != plat::DS_OK) throw errSnd_e(30);
}

// Fills the segment at mWriteCursor. A lock that wraps past the buffer end, giving a second
// region, raises 11. Read and rewind failures are turned into codes 15, 13 and 12 after unlocking.
bool StreamingSound_t::OnNotify() {
    plat::SoundBuffer* b = NeedBuffer();
    if (mEvent != nullptr) mEvent->event.Reset();
    bool restored = false;
    CheckLost(&restored);
    if (restored) Fill(false);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (b->Lock(mWriteCursor, mSegmentSize, &p1, &n1, &p2, &n2, 0) != plat::DS_OK) throw errSnd_e(11);
    if (n2 != 0) {
        b->Unlock(p1, n1, p2, n2);
        throw errSnd_e(11);
    }
    auto* out = static_cast<uint8_t*>(p1);
    // Once the wave has ended, segments are filled with silence until playback has passed all of
    // the data.
    if (mWaveEnded) {
        FillSilence(out, n1);
    } else {
        unsigned got = 0;
        try {
            mSource->Read(out, n1, &got);
        } catch (...) {
            b->Unlock(p1, n1, p2, n2);
            throw errSnd_e(15);
        }
        uint32_t filled = got;
        if (filled < n1) {
            if (mLooping) {
                while (filled < n1) {
                    try {
                        mSource->Rewind();
                    } catch (...) {
                        b->Unlock(p1, n1, p2, n2);
                        throw errSnd_e(13);
                    }
                    got = 0;
                    try {
                        mSource->Read(out + filled, n1 - filled, &got);
                    } catch (...) {
                        b->Unlock(p1, n1, p2, n2);
                        throw errSnd_e(12);
                    }
                    if (got == 0) {  // an empty source: silence instead of spinning
                        FillSilence(out + filled, n1 - filled);
                        break;
                    }
                    filled += got;
                }
            } else {
                FillSilence(out + filled, n1 - filled);
                mWaveEnded = true;
            }
        }
    }
    b->Unlock(p1, n1, p2, n2);
    uint32_t play = 0;
    if (b->GetCurrentPosition(&play, nullptr) != plat::DS_OK) throw errSnd_e(21);
    // Played bytes are counted by the change in the play cursor, with wrap. For example, buffer
    // 4000, last cursor 3500, now 500: 500+4000-3500=1000.
    mBytesPlayed += play >= mLastPlayCursor ? play - mLastPlayCursor : play + mBufferSize - mLastPlayCursor;
    mLastPlayCursor = play;
    // The write cursor is not advanced here because Rewind has already zeroed it.
    if (mWaveEnded && mBytesPlayed >= mSource->GetDataSize()) {
        b->Stop();
        Rewind();
        if (mEvent != nullptr) mEvent->event.Reset();
        mEngine->OnStreamFinished(this);
        return false;
    }
    // With segment 1000 and buffer 4000 the cursor goes 0, 1000, 2000, 3000, 0.
    mWriteCursor = (mWriteCursor + mSegmentSize) % mBufferSize;
    return false;
}

}  // namespace Sound
