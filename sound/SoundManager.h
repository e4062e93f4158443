#pragma once
// The framework's own sound stack: 256 loaded sounds (ids 0 to 255), each one
// device buffer with a name, base volume and base pan, played through up to
// 32 instances that duplicate a loaded buffer. Loads ".wav", ".au" and (with
// the FMOD library) ".mp3"/".ogg", keeping decoded sounds as WAV files in a
// cache folder. Without a window no device is made: loads succeed without
// loading anything and instances have no buffer. Main thread only.
#include <cstdint>
#include <string>

#include "platform/SoundDevice.h"
#include "sound/FrameworkWave.h"

namespace plat {
class Window;
}

namespace Kavo {

struct FMOD_INSTANCE;
class DSoundManager;

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    virtual void Release() = 0;
    virtual void SetBaseVolume(double volume) = 0;
    virtual void SetBasePan(int pan) = 0;
    virtual void AdjustPitch(double semitones) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual void SetPan(int pan) = 0;
    virtual bool Play(bool looping, bool autoRelease) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
};

class SoundManager {
public:
    enum { MAX_SOUNDS = 256, MAX_CHANNELS = 32 };
    virtual ~SoundManager() = default;
    virtual bool Initialized() = 0;
    virtual int LoadSound(const std::string& name) = 0;
    virtual bool LoadSoundAt(int id, const std::string& name) = 0;
    virtual void ReleaseSound(int id) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual bool SetBaseVolume(int id, double volume) = 0;
    virtual bool SetBasePan(int id, int pan) = 0;
    virtual SoundInstance* GetSoundInstance(int id) = 0;
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseChannels() = 0;
    virtual double GetMasterVolume() = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual void Reserved() = 0;
    virtual void SetCooperativeWindow(plat::Window* window, bool exclusive) = 0;
    virtual void StopAllSounds() = 0;
    virtual int GetFreeSoundId() = 0;
    virtual int GetNumSounds() = 0;
};

class DSoundInstance : public SoundInstance {
public:
    // Duplicates the source buffer; when that fails the instance has no
    // buffer and its Play answers false.
    DSoundInstance(DSoundManager* manager, plat::SoundBuffer* source);
    ~DSoundInstance() override;
    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override { return mVolume; }
    void UpdateVolume();

    plat::SoundBuffer* Buffer() const { return mBuffer; }
    plat::SoundBuffer* Source() const { return mSource; }
    uint32_t NativeFrequency() const { return mNativeFrequency; }

private:
    DSoundManager* mManager;
    plat::SoundBuffer* mSource;
    plat::SoundBuffer* mBuffer = nullptr;
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    uint32_t mNativeFrequency = 44100;
};

class DSoundManager : public SoundManager {
public:
    DSoundManager(plat::Window* window, bool useFmod);
    ~DSoundManager() override;

    bool Initialized() override { return mDevice != nullptr; }
    int LoadSound(const std::string& name) override;
    bool LoadSoundAt(int id, const std::string& name) override;
    void ReleaseSound(int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(int id, double volume) override;
    bool SetBasePan(int id, int pan) override;
    SoundInstance* GetSoundInstance(int id) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void Reserved() override {}
    void SetCooperativeWindow(plat::Window* window, bool exclusive) override;
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    bool HasDevice() const { return mDevice != nullptr; }
    double GetVolume() const { return mVolume; }
    double GetBaseVolume(int id) const { return Valid(id) ? mBaseVolumes[id] : 0.0; }
    int GetBasePan(int id) const { return Valid(id) ? mBasePans[id] : 0; }
    const std::string& GetSoundName(int id) const;
    plat::SoundBuffer* GetBuffer(int id) const { return Valid(id) ? mBuffers[id] : nullptr; }
    plat::SoundDevice* Device() const { return mDevice; }
    SoundInstance* Channel(int index) const { return index >= 0 && index < MAX_CHANNELS ? mChannels[index] : nullptr; }

    // The cache file of a sound name, empty for names that get no cache.
    static std::string CachePath(const std::string& name);
    // The byte the cache writer scrambles data with.
    static constexpr uint8_t kScramble = 0x5A;

    // Loaders of one id (public for tests); each gives false on any fault.
    bool ReadWav(int id, const std::string& path);
    bool ReadAu(int id, const std::string& path);
    bool WriteCache(int id, const std::string& cachePath, const std::string& sourcePath);

private:
    friend class DSoundInstance;
    static bool Valid(int id) { return id >= 0 && id < MAX_SOUNDS; }
    bool MakeBuffer(int id, const Sound::PcmSound& sound);
    bool DecodeWithFmod(int id, const std::string& path);
    int FindFreeChannel();

    plat::SoundBuffer* mBuffers[MAX_SOUNDS] = {};
    std::string mNames[MAX_SOUNDS];
    plat::SoundBuffer* mPrimary = nullptr;
    uint32_t mSizes[MAX_SOUNDS] = {};
    double mBaseVolumes[MAX_SOUNDS];
    int mBasePans[MAX_SOUNDS] = {};
    DSoundInstance* mChannels[MAX_CHANNELS] = {};
    double mVolume = 1.0;
    uint32_t mLastSweep = 0;
    plat::SoundDevice* mDevice = nullptr;
    bool mUseFmod = false;
    FMOD_INSTANCE* mFmod = nullptr;
};

}  // namespace Kavo
