#pragma once
// The sound output the framework's two sound stacks play through: a device
// with a primary buffer, a 3D listener and secondary buffers of PCM that a
// mixer sums into one interleaved 16-bit stereo stream. Calls answer with the
// DirectSound result codes the sound code expects.
//
// Two outputs exist: SDL audio (the mixer runs in SDL's callback thread) and a
// memory output that nothing drives by itself; tests pump it with Render. The
// mixer never allocates, waits for a lock or touches a file: buffer states are
// atomics, and releasing a buffer waits (on the releasing thread) until no
// mix pass can still see it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class Window;

// Result codes (HRESULT values).
constexpr int32_t DS_OK = 0;
constexpr int32_t DSERR_GENERIC = int32_t(0x80004005u);
constexpr int32_t DSERR_NOINTERFACE = int32_t(0x80004002u);
constexpr int32_t DSERR_OUTOFMEMORY = int32_t(0x8007000Eu);
constexpr int32_t DSERR_INVALIDPARAM = int32_t(0x80070057u);
constexpr int32_t DSERR_ALLOCATED = int32_t(0x8878000Au);
constexpr int32_t DSERR_CONTROLUNAVAIL = int32_t(0x8878001Eu);
constexpr int32_t DSERR_INVALIDCALL = int32_t(0x88780032u);
constexpr int32_t DSERR_PRIOLEVELNEEDED = int32_t(0x88780046u);
constexpr int32_t DSERR_NODRIVER = int32_t(0x88780078u);
constexpr int32_t DSERR_BUFFERLOST = int32_t(0x88780096u);
constexpr int32_t DSERR_UNINITIALIZED = int32_t(0x887800AAu);

// Buffer capability flags.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_STATIC = 0x2;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x8;
constexpr uint32_t DSBCAPS_CTRL3D = 0x10;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr uint32_t DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000;

// Status bits.
constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x2;
constexpr uint32_t DSBSTATUS_LOOPING = 0x4;

constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;
// The notification offset that fires whenever the buffer stops.
constexpr uint32_t DSBPN_OFFSETSTOP = 0xFFFFFFFFu;

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 100000;

constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;

// 3D modes.
constexpr uint32_t DS3DMODE_NORMAL = 0;
constexpr uint32_t DS3DMODE_HEADRELATIVE = 1;
constexpr uint32_t DS3DMODE_DISABLE = 2;

// WAVEFORMATEX: 18 bytes when written little-endian.
struct WaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

struct BufferDesc {
    uint32_t size = 36;
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    const WaveFormat* format = nullptr;
};

struct Vector3f {
    float x = 0, y = 0, z = 0;
};

// DS3DBUFFER (64 bytes).
struct Buffer3DParams {
    uint32_t size = 64;
    Vector3f position;
    Vector3f velocity;
    uint32_t insideConeAngle = 0;
    uint32_t outsideConeAngle = 360;
    Vector3f coneOrientation{0, 1, 0};
    int32_t coneOutsideVolume = 0;
    float minDistance = 0.1f;
    float maxDistance = 15.0f;
    uint32_t mode = DS3DMODE_NORMAL;
};
static_assert(sizeof(Buffer3DParams) == 64);

// DS3DLISTENER (64 bytes).
struct ListenerParams {
    uint32_t size = 64;
    Vector3f position;
    Vector3f velocity;
    Vector3f orientFront{0, 0, 1};
    Vector3f orientTop{0, 1, 0};
    float distanceFactor = 1.0f;
    float rolloffFactor = 1.0f;
    float dopplerFactor = 1.0f;
};
static_assert(sizeof(ListenerParams) == 64);

// What a notification sets: a manual-reset flag. Setting it bumps the wake
// signal it is tied to; a set flag stays set (and wakes nobody again) until
// it is reset.
class WakeSignal;
class SoundEvent {
public:
    explicit SoundEvent(WakeSignal* wake = nullptr) : mWake(wake) {}
    SoundEvent(const SoundEvent&) = delete;
    SoundEvent& operator=(const SoundEvent&) = delete;
    void Set();
    void Reset() { mSet.store(false, std::memory_order_release); }
    bool IsSet() const { return mSet.load(std::memory_order_acquire); }

private:
    std::atomic<bool> mSet{false};
    WakeSignal* mWake;
};

// A counter threads wait on without any lock: Notify bumps it and wakes every
// waiter; Wait returns once it differs from the value the waiter last saw.
class WakeSignal {
public:
    uint32_t Value() const { return mValue.load(std::memory_order_acquire); }
    void Notify();
    // Waits until the value differs from `seen` or timeoutMs passed
    // (INFINITE_WAIT: no limit). Spurious returns are possible.
    void Wait(uint32_t seen, uint32_t timeoutMs);

private:
    std::atomic<uint32_t> mValue{0};
};

struct NotifyPosition {
    uint32_t offset = 0;  // a byte offset, or DSBPN_OFFSETSTOP
    SoundEvent* event = nullptr;
};

class SoundDevice;
struct BufferCore;

// A secondary (or the primary) buffer. Made by SoundDevice::CreateSoundBuffer
// and DuplicateSoundBuffer; Release deletes it.
class SoundBuffer {
public:
    int32_t Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2, uint32_t* bytes2,
                 uint32_t flags);
    int32_t Unlock(void* ptr1, uint32_t bytes1, void* ptr2, uint32_t bytes2);
    int32_t Play(uint32_t flags);
    // Stopping keeps the position; the stop notification fires when it was playing.
    int32_t Stop();
    int32_t GetStatus(uint32_t* status);
    int32_t Restore();
    int32_t SetVolume(int32_t volume);
    int32_t GetVolume(int32_t* volume);
    int32_t SetPan(int32_t pan);
    int32_t GetPan(int32_t* pan);
    // 0 restores the format's own rate.
    int32_t SetFrequency(uint32_t frequency);
    int32_t GetFrequency(uint32_t* frequency);
    int32_t SetCurrentPosition(uint32_t position);
    int32_t GetCurrentPosition(uint32_t* play, uint32_t* write);
    int32_t SetFormat(const WaveFormat* format);  // primary buffer only
    int32_t GetFormat(WaveFormat* format);
    // The notify interface: DSERR_NOINTERFACE without position-notify control.
    int32_t QueryNotify();
    // Only while stopped (DSERR_INVALIDCALL when playing).
    int32_t SetNotificationPositions(uint32_t count, const NotifyPosition* positions);
    // The 3D buffer interface: DSERR_NOINTERFACE without 3D control.
    int32_t Query3D();
    int32_t Set3DParameters(const Buffer3DParams& params);
    int32_t Get3DParameters(Buffer3DParams* params);
    int32_t Set3DPosition(const Vector3f& position);
    int32_t Set3DConeOrientation(const Vector3f& orientation);
    // The 3D listener interface of the primary buffer.
    int32_t QueryListener();
    int32_t SetListenerParameters(const ListenerParams& params);
    uint32_t GetSize() const;
    uint32_t GetFlags() const;
    void Release();

private:
    friend class SoundDevice;
    SoundBuffer() = default;
    ~SoundBuffer() = default;
    SoundDevice* mDevice = nullptr;
    BufferCore* mCore = nullptr;
    bool mPrimary = false;
};

enum class SoundOutput { Sdl, Memory, None };

// Which output CreateSoundDevice makes (SDL by default). Tests choose Memory;
// None makes every creation fail, as on a machine without a device.
void SetSoundOutput(SoundOutput output, uint32_t memoryRate = 44100);
SoundOutput GetSoundOutput();

class SoundDevice {
public:
    // DirectSoundCreate: the device of the current output, or null.
    static int32_t Create(SoundDevice** out);

    void AddRef() { mRefs.fetch_add(1); }
    void Release();

    int32_t SetCooperativeLevel(Window* window, uint32_t level);
    int32_t CreateSoundBuffer(const BufferDesc& desc, SoundBuffer** out);
    int32_t DuplicateSoundBuffer(SoundBuffer* source, SoundBuffer** out);

    // The mixer's output rate (what every buffer is resampled to).
    uint32_t OutputRate() const { return mRate; }
    bool IsMemoryOutput() const { return mSdlDevice == 0; }
    // Mixes `frames` stereo frames into out (interleaved left, right). On the
    // memory output tests call this; SDL's callback calls it otherwise.
    void Render(int16_t* out, uint32_t frames);
    // The primary format last set (recorded; the mix keeps the output rate).
    WaveFormat PrimaryFormat() const;
    int LiveBuffers() const;

private:
    friend class SoundBuffer;
    SoundDevice(uint32_t rate, uint32_t sdlDevice);
    ~SoundDevice();
    // Puts a new buffer into the first free mixer slot (edit lock held);
    // false when every slot is taken.
    bool PlaceCore(BufferCore* core);
    // The buffer object handed out for a placed core; holds a device reference.
    SoundBuffer* WrapCore(BufferCore* core);
    void RemoveCore(BufferCore* core);
    // Returns once no mix pass that began before the call is still running.
    void WaitMixPass();
    void Update3D(BufferCore* core);
    void MixCore(BufferCore* core, int32_t* acc, uint32_t frames);

    static constexpr int kSlots = 1024;
    std::atomic<int> mRefs{1};
    uint32_t mRate;
    uint32_t mSdlDevice;
    std::atomic<BufferCore*> mSlots[kSlots] = {};
    std::atomic<uint32_t> mMixSeq{0};
    std::atomic<int> mSlotEnd{0};  // one past the highest slot ever used
    struct Shared;
    std::unique_ptr<Shared> mShared;  // listener, primary format, edit lock
};

// The calls failures can be injected into (every one counted).
enum class SoundCall {
    Create,
    SetCooperativeLevel,
    CreateBuffer,
    CreatePrimary,
    SetFormat,
    QueryListener,
    SetListener,
    QueryNotify,
    SetNotificationPositions,
    Query3D,
    Set3D,
    Lock,
    Unlock,
    Play,
    Stop,
    GetStatus,
    SetCurrentPosition,
    GetCurrentPosition,
    SetVolume,
    Duplicate,
    Count
};
void InjectSoundFailure(SoundCall call, int32_t code, int skip = 0, int times = 1);
void ClearSoundFailures();
int SoundCallCount(SoundCall call);

// The process's own master volume (0..1) applied to every mix; the system
// mixer is never touched.
double GetProcessMasterVolume();
void SetProcessMasterVolume(double volume);

// Attenuation in hundredths of a decibel to a linear gain: 10^(cB / 2000);
// -10000 and below give 0.
double CentibelGain(int32_t cb);

}  // namespace plat
