#pragma once
// One playing sound: a device buffer filled from a wave source, its group and
// volumes, a volume fade driven by the engine's 20 ms tick, a finish callback
// and a process-wide id. StreamingSound_t plays a long wave through a ring of
// eight segments that the engine's worker refills one per notification.
// Every operation runs with the engine's lock held.
#include <atomic>
#include <cstdint>

#include "platform/SoundDevice.h"
#include "resources/VectorMath.h"

namespace Sound {

class SoundEngine;
class Sound_t;
class WaveFile_t;

// Called once when the sound it was set on stops; gets the id and the argument.
using SoundFinishCallback = int (*)(int soundId, int arg);

// Places a 3D sound in the world.
class SoundPositionSource {
public:
    virtual ~SoundPositionSource() = default;
    virtual Matrix4 GetTransform() = 0;
    virtual void EndTransform() = 0;
};

// A manual-reset notification flag of one sound; setting it wakes the worker.
struct SoundNotifyEvent {
    explicit SoundNotifyEvent(plat::WakeSignal* wake) : event(wake) {}
    plat::SoundEvent event;
    Sound_t* owner = nullptr;
};

// The id the next sound will take (for tests: ids are never reused).
int PeekNextSoundId();

class Sound_t {
public:
    // Takes ownership of buffer, source and event only when it returns; a
    // failed fill raises and leaves them with the caller.
    Sound_t(int group, SoundEngine* engine, plat::SoundBuffer* buffer, uint32_t bufferSize, WaveFile_t* source,
            SoundNotifyEvent* event, bool looping, bool deleteWhenStopped);
    virtual ~Sound_t();
    Sound_t(const Sound_t&) = delete;
    Sound_t& operator=(const Sound_t&) = delete;

    virtual void Play(unsigned fadeInMs);
    virtual void Stop();
    virtual void Pause();
    virtual void Resume();
    virtual void Rewind();
    virtual SoundNotifyEvent* GetNotifyEvent() { return mEvent; }
    virtual bool OnNotify();
    virtual void SetFinishCallback(SoundFinishCallback fn, int arg);
    virtual int CallFinishCallback();
    virtual void FadeOut(unsigned ms);
    virtual bool FadeStep(int elapsedMs);
    virtual int GetDuration();
    virtual bool IsStreaming() const { return false; }

    void CheckLost(bool* restored);
    void Fill(bool loop);
    void SetVolume(int volume, bool apply);
    void SetGroupAttenuation(int attenuation, bool apply);
    void SetPosition(unsigned ms);
    plat::SoundBuffer* Get3DBuffer();
    void ApplyPositionSource(SoundPositionSource* source, const plat::Vector3f& position,
                             const plat::Vector3f& coneOrientation);

    int Id() const { return mId; }
    int Group() const { return mGroup; }
    bool IsFinished() const { return mFinished; }
    bool DeleteWhenStopped() const { return mDeleteWhenStopped; }
    void SetDeleteWhenStopped() { mDeleteWhenStopped = true; }
    void MarkFinished() { mFinished = true; }
    bool IsFading() const { return mFading; }
    int FadeVolume() const { return mFadeVolume; }
    int Volume() const { return mVolume; }
    int GroupAttenuation() const { return mGroupAttenuation; }
    bool IsLooping() const { return mLooping; }
    plat::SoundBuffer* Buffer() const { return mBuffer; }
    WaveFile_t* Source() const { return mSource; }

protected:
    plat::SoundBuffer* NeedBuffer() const;
    // volume + group attenuation, within [-9000, 0].
    int TargetVolume() const;
    void StartFadeIn(unsigned fadeInMs);
    void FillSilence(uint8_t* p, uint32_t n) const;

    plat::SoundBuffer* mBuffer = nullptr;
    uint32_t mBufferSize = 0;
    WaveFile_t* mSource = nullptr;
    bool mLooping = false;
    bool mDeleteWhenStopped = false;
    SoundNotifyEvent* mEvent = nullptr;
    SoundEngine* mEngine = nullptr;
    SoundFinishCallback mFinishCallback = nullptr;
    int mFinishArg = 0;
    int mVolume = 0;
    int mGroupAttenuation = 0;
    int mGroup = 0;
    bool mFinished = false;
    bool mFading = false;
    bool mStopAtFadeEnd = false;
    uint32_t mFadeSteps = 0;
    int mFadeStepCount = 0;
    int mFadeVolume = 0;
    int mFadeIncrement = 0;
    int mFadeTarget = 0;
    bool mPaused = false;
    SoundPositionSource* mPositionSource = nullptr;
    plat::Vector3f mSourcePosition;
    plat::Vector3f mSourceConeOrientation;
    int mId = 0;
};

class StreamingSound_t : public Sound_t {
public:
    StreamingSound_t(int group, SoundEngine* engine, plat::SoundBuffer* buffer, uint32_t bufferSize,
                     WaveFile_t* source, uint32_t segmentSize, SoundNotifyEvent* event, bool looping,
                     bool deleteWhenStopped);
    void Play(unsigned fadeInMs) override;
    void Rewind() override;
    bool OnNotify() override;
    bool IsStreaming() const override { return true; }

    bool WaveEnded() const { return mWaveEnded; }
    uint32_t BytesPlayed() const { return mBytesPlayed; }

private:
    uint32_t mLastPlayCursor = 0;
    uint32_t mBytesPlayed = 0;
    uint32_t mSegmentSize = 0;
    uint32_t mWriteCursor = 0;
    bool mWaveEnded = false;
};

}  // namespace Sound
