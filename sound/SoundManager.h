#pragma once
// The framework's sound manager: 256 sound slots (ids 0 to 255) and the
// instances that play them. This build has no output device for it (the game
// plays all its audio through its own sound system), so DSoundManager keeps
// the slots, names, base volumes and pans and plays nothing.
#include <string>

namespace Kavo {

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    virtual void SetPan(int pan) = 0;
    virtual bool Play(bool looping, bool releaseWhenDone) = 0;
};

class SoundManager {
public:
    enum { MAX_SOUNDS = 256 };
    virtual ~SoundManager() = default;

    virtual void SetVolume(double volume) = 0;
    virtual SoundInstance* GetSoundInstance(int id) = 0;
    virtual double GetMasterVolume() = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual void SetCooperativeWindow(const void* window, bool windowed) = 0;
    virtual void StopAllSounds() = 0;
    virtual int GetNumSounds() = 0;
    virtual int GetFreeSoundId() = 0;
    virtual bool LoadSoundAt(int id, const std::string& name) = 0;
    virtual bool SetBaseVolume(int id, double volume) = 0;
    virtual bool SetBasePan(int id, int pan) = 0;
    virtual void ReleaseSound(int id) = 0;
};

class DSoundManager : public SoundManager {
public:
    // Without a window no device is made and nothing is ever audible; this
    // build never makes one.
    DSoundManager(const void* window, bool useFMod);

    void SetVolume(double volume) override { mVolume = volume; }
    SoundInstance* GetSoundInstance(int id) override;
    double GetMasterVolume() override { return mMasterVolume; }
    void SetMasterVolume(double volume) override { mMasterVolume = volume; }
    void SetCooperativeWindow(const void* window, bool windowed) override;
    void StopAllSounds() override {}
    int GetNumSounds() override;
    int GetFreeSoundId() override;
    // Ids outside 0..255 are refused; a device-less manager loads nothing and
    // answers true.
    bool LoadSoundAt(int id, const std::string& name) override;
    bool SetBaseVolume(int id, double volume) override;
    bool SetBasePan(int id, int pan) override;
    void ReleaseSound(int id) override;

    bool HasDevice() const { return false; }
    double GetVolume() const { return mVolume; }
    double GetBaseVolume(int id) const { return Valid(id) ? mSlots[id].baseVolume : 0.0; }
    int GetBasePan(int id) const { return Valid(id) ? mSlots[id].basePan : 0; }

private:
    static bool Valid(int id) { return id >= 0 && id < MAX_SOUNDS; }
    struct Slot {
        bool loaded = false;  // a sound buffer is held (never without a device)
        std::string name;
        double baseVolume = 1.0;
        int basePan = 0;
    };
    Slot mSlots[MAX_SOUNDS];
    double mVolume = 1.0;
    double mMasterVolume = 1.0;
};

}  // namespace Kavo
