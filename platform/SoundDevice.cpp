/*
 * Mixes PCM sound buffers in software into 16-bit stereo output, either from an SDL audio callback
 * or, with the memory output, with no audio device opened. Control calls on application threads
 * and the mixer share each BufferCore through atomics: a state word carrying a generation, a 32.32
 * play phase, and Q15 left/right gains derived from volume, pan and the 3D model. The device
 * publishes cores through an array of atomic slots; removal and notification changes wait on the
 * odd/even mMixSeq counter so that no running mix pass still holds the old data. Most calls first
 * ask Fail for an injected error code, and the master volume is process-wide rather than per
 * device.
 */
#include "platform/SoundDevice.h"

#include <SDL.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/CallFailures.h"
#include "platform/Threads.h"

namespace plat {

// ---------------------------------------------------------------- signals

void WakeSignal::Notify() {
    // The counter is bumped before the wake, so a waiter that loads after the bump sees a changed
    // value and never sleeps; INT_MAX wakes every waiter.
    mValue.fetch_add(1, std::memory_order_acq_rel);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&mValue), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Callers read the value, check their condition, then pass that reading as `seen`; the early
// return and the kernel's own compare mean a Notify in between is not lost. Timeouts, signals and
// spurious wakes simply return, so callers must recheck.
void WakeSignal::Wait(uint32_t seen, uint32_t timeoutMs) {
    if (mValue.load(std::memory_order_acquire) != seen) return;
    timespec ts{};
    timespec* tsp = nullptr;
    if (timeoutMs != INFINITE_WAIT) {
        ts.tv_sec = timeoutMs / 1000;
        // The futex timeout is relative; for example 1500 ms becomes tv_sec 1 and tv_nsec
        // 500000000.
        ts.tv_nsec = long(timeoutMs % 1000) * 1000000L;
        tsp = &ts;
    }
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&mValue), FUTEX_WAIT_PRIVATE, seen, tsp, nullptr, 0);
}

// Only the false-to-true transition notifies, so repeated Sets before a reset wake waiters once;
// with a null mWake the flag is just latched.
void SoundEvent::Set() {
    if (!mSet.exchange(true, std::memory_order_acq_rel) && mWake != nullptr) mWake->Notify();
}

// ---------------------------------------------------------------- globals

namespace {

// Settings read by SoundDevice::Create and the failure table consulted by Fail, all guarded by
// mMutex.
struct SoundGlobals {
    std::mutex mMutex;
    CallFailures<int(SoundCall::Count)> mFailures;
    SoundOutput mOutput = SoundOutput::Sdl;
    uint32_t mMemoryRate = 44100;
};

// A function-local static, constructed on first use in a thread-safe way.
SoundGlobals& Globals() {
    static SoundGlobals g;
    return g;
}

// Master volume in Q15 (32768 is unity), read once per Render pass; gMasterBits keeps the clamped
// double's exact bits for GetProcessMasterVolume.
std::atomic<int32_t> gMasterQ15{32768};
std::atomic<uint64_t> gMasterBits{0x3FF0000000000000ull};  // 1.0

// A nonzero result is an injected error code that the caller returns at once instead of doing its
// work.
int32_t Fail(SoundCall call) {
    SoundGlobals& g = Globals();
    std::lock_guard<std::mutex> lock(g.mMutex);
    return g.mFailures.Next(int(call));
}

// Converts centibels to a Q15 gain; for example -600 gives 10^-0.3 ≈ 0.501, which is 16423.
int32_t GainQ15(int32_t cb) { return int32_t(std::lround(CentibelGain(cb) * 32768.0)); }

}  // namespace

// Hundredths of a decibel: -2000 gives 0.1, anything at or below DSBVOLUME_MIN is silent, and
// positive values are capped at unity.
double CentibelGain(int32_t cb) {
    if (cb <= DSBVOLUME_MIN) return 0.0;
    if (cb >= 0) return 1.0;
    return std::pow(10.0, cb / 2000.0);
}

// A memory rate of 0 falls back to 44100. Create copies these values, so devices that already
// exist keep their output and rate.
void SetSoundOutput(SoundOutput output, uint32_t memoryRate) {
    SoundGlobals& g = Globals();
    std::lock_guard<std::mutex> lock(g.mMutex);
    g.mOutput = output;
    g.mMemoryRate = memoryRate == 0 ? 44100 : memoryRate;
}

SoundOutput GetSoundOutput() {
    SoundGlobals& g = Globals();
    std::lock_guard<std::mutex> lock(g.mMutex);
    return g.mOutput;
}

// Registered under the mutex; subsequent Fail calls for `call` consult it.
void InjectSoundFailure(SoundCall call, int32_t code, int skip, int times) {
    SoundGlobals& g = Globals();
    std::lock_guard<std::mutex> lock(g.mMutex);
    g.mFailures.Add(int(call), code, skip, times);
}

void ClearSoundFailures() {
    SoundGlobals& g = Globals();
    std::lock_guard<std::mutex> lock(g.mMutex);
    g.mFailures.Clear();
}

int SoundCallCount(SoundCall call) {
    SoundGlobals& g = Globals();
    std::lock_guard<std::mutex> lock(g.mMutex);
    return g.mFailures.Count(int(call));
}

double GetProcessMasterVolume() {
    uint64_t bits = gMasterBits.load();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Out-of-range volumes are clamped first; for example 0.5 stores a Q15 value of 16384.
void SetProcessMasterVolume(double volume) {
    volume = std::clamp(volume, 0.0, 1.0);
    uint64_t bits;
    std::memcpy(&bits, &volume, sizeof bits);
    gMasterBits.store(bits);
    gMasterQ15.store(int32_t(std::lround(volume * 32768.0)));
}

// ---------------------------------------------------------------- buffers

// State word: bit 0 playing, bit 1 looping, the rest a generation that every
// Play and Stop advances, so the mixer's end-of-buffer update never overrides
// a newer Play or Stop.
constexpr uint32_t kPlaying = 1, kLooping = 2, kGenStep = 4;

// Per-buffer state shared by control calls and the mixer. bytes, data, size, frames, format and
// flags are fixed once the core is placed; the atomics are written by control calls and read by
// Render. frames ignores a trailing partial frame, so size 10 with blockAlign 4 gives 2 frames.
// slot is the index in the device's slot array, -1 until PlaceCore.
struct BufferCore {
    std::shared_ptr<std::vector<uint8_t>> bytes;  // shared by duplicates
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t frames = 0;
    WaveFormat format;
    uint32_t flags = 0;
    int slot = -1;
    std::atomic<uint32_t> state{0};
    std::atomic<uint64_t> phase{0};  // frame position, 32.32 fixed point
    // The play cursor in bytes as last published by the mixer or SetCurrentPosition, always
    // frame-aligned.
    std::atomic<uint32_t> playByte{0};
    std::atomic<int32_t> volume{0};
    std::atomic<int32_t> pan{0};
    std::atomic<uint32_t> frequency{0};
    std::atomic<int32_t> volume3D{0};
    std::atomic<int32_t> pan3D{0};
    // Q15 gains computed by UpdateGains; the mixer reads only these, never volume or pan.
    std::atomic<int32_t> gainL{32768};
    std::atomic<int32_t> gainR{32768};
    // Replaced only while stopped and after a mix pass.
    std::vector<NotifyPosition> notify;
    Buffer3DParams params3D;  // under the device's edit lock
};

namespace {

// The user and 3D volumes add, with the sum floored at DSBVOLUME_MIN; pan attenuates only the
// opposite side. For example volume -1000 and pan +500 give the left side -1500 (gain 5827) and
// the right side -1000 (gain 10362).
void UpdateGains(BufferCore* c) {
    const int32_t v = std::max(c->volume.load() + c->volume3D.load(), DSBVOLUME_MIN);
    const int32_t p = std::clamp(c->pan.load() + c->pan3D.load(), DSBPAN_LEFT, DSBPAN_RIGHT);
    c->gainL.store(GainQ15(v + std::min(0, -p)));
    c->gainR.store(GainQ15(v + std::min(0, p)));
}

// Sets every event registered at DSBPN_OFFSETSTOP.
void FireStop(BufferCore* c) {
    for (const NotifyPosition& n : c->notify)
        if (n.offset == DSBPN_OFFSETSTOP && n.event != nullptr) n.event->Set();
}

// Fires the offsets among `advanced` bytes played from `start`.
void FireCrossed(BufferCore* c, uint32_t start, uint64_t advanced) {
    // dist is how far the offset lies ahead of start, going round the buffer, so an offset fires
    // when it lies in [start, start+advanced). For example size 1000, start 900 and offset 100
    // give dist 200. An offset equal to start fires on any advance, and an advance of at least
    // size fires each offset once.
    if (advanced == 0) return;
    for (const NotifyPosition& n : c->notify) {
        if (n.offset == DSBPN_OFFSETSTOP || n.event == nullptr) continue;
        const uint32_t dist = (n.offset + c->size - start) % c->size;
        if (dist < advanced) n.event->Set();
    }
}

}  // namespace

// mEdit guards the listener, the primary format, the m3D list and every buffer's params3D, and is
// held by callers of PlaceCore. Update3D takes it itself, so it must not be held when Update3D is
// called.
struct SoundDevice::Shared {
    std::mutex mEdit;
    ListenerParams mListener;
    WaveFormat mPrimary;
    std::vector<BufferCore*> m3D;
};

uint32_t SoundBuffer::GetSize() const { return mCore != nullptr ? mCore->size : 0; }
// A primary buffer has no core and reports only DSBCAPS_PRIMARYBUFFER.
uint32_t SoundBuffer::GetFlags() const { return mCore != nullptr ? mCore->flags : DSBCAPS_PRIMARYBUFFER; }

// Nothing is actually locked: the pointers point straight into the buffer memory, split where the
// range wraps. For example size 1000, offset 800 and 400 bytes give 200 bytes at data+800 and 200
// bytes at data.
int32_t SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2,
                          uint32_t* bytes2, uint32_t flags) {
    if (int32_t f = Fail(SoundCall::Lock)) return f;
    if (mPrimary || ptr1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
    BufferCore* c = mCore;
    // The offset becomes the write cursor, which for a playing buffer is about 10 ms ahead of the
    // play cursor.
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        uint32_t play = 0, write = 0;
        GetCurrentPosition(&play, &write);
        offset = write;
    }
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = c->size;
    if (offset >= c->size || bytes == 0 || bytes > c->size) return DSERR_INVALIDPARAM;
    const uint32_t first = std::min(bytes, c->size - offset);
    *ptr1 = c->data + offset;
    *bytes1 = first;
    const uint32_t rest = bytes - first;
    if (ptr2 != nullptr) *ptr2 = rest > 0 ? c->data : nullptr;
    if (bytes2 != nullptr) *bytes2 = rest;
    // ptr2 and bytes2 have already been written when this error is returned for a wrapping range.
    if (rest > 0 && (ptr2 == nullptr || bytes2 == nullptr)) return DSERR_INVALIDPARAM;
    return DS_OK;
}

// Unlock only consults the failure table; writes made through Lock are already visible in the
// buffer.
int32_t SoundBuffer::Unlock(void*, uint32_t, void*, uint32_t) { return Fail(SoundCall::Unlock); }

// The CAS loop clears the old playing and looping bits and advances the generation in a single
// atomic step; for example state 9 (generation 2, playing) with a non-looping Play becomes 13. The
// position is left unchanged, so Play on a stopped buffer resumes where it stopped.
int32_t SoundBuffer::Play(uint32_t flags) {
    if (int32_t f = Fail(SoundCall::Play)) return f;
    if (mPrimary) return DS_OK;
    BufferCore* c = mCore;
    uint32_t s = c->state.load();
    uint32_t next;
    do {
        next = ((s & ~3u) + kGenStep) | kPlaying | ((flags & DSBPLAY_LOOPING) ? kLooping : 0);
    } while (!c->state.compare_exchange_weak(s, next));
    return DS_OK;
}

// After a successful CAS, `s` holds the replaced value, so stop events fire only when the buffer
// was playing. The position is not rewound.
int32_t SoundBuffer::Stop() {
    if (int32_t f = Fail(SoundCall::Stop)) return f;
    if (mPrimary) return DS_OK;
    BufferCore* c = mCore;
    uint32_t s = c->state.load();
    while (!c->state.compare_exchange_weak(s, (s & ~3u) + kGenStep)) {
    }
    if (s & kPlaying) FireStop(c);
    return DS_OK;
}

int32_t SoundBuffer::GetStatus(uint32_t* status) {
    if (int32_t f = Fail(SoundCall::GetStatus)) return f;
    if (status == nullptr) return DSERR_INVALIDPARAM;
    *status = 0;
    if (mPrimary) return DS_OK;
    const uint32_t s = mCore->state.load();
    if (s & kPlaying) *status = DSBSTATUS_PLAYING | ((s & kLooping) ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

int32_t SoundBuffer::Restore() { return DS_OK; }

// The range is checked before the primary test, so a primary buffer accepts any in-range volume
// and ignores it.
int32_t SoundBuffer::SetVolume(int32_t volume) {
    if (int32_t f = Fail(SoundCall::SetVolume)) return f;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    if (mPrimary) return DS_OK;
    if (!(mCore->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    mCore->volume.store(volume);
    UpdateGains(mCore);
    return DS_OK;
}

int32_t SoundBuffer::GetVolume(int32_t* volume) {
    if (volume == nullptr) return DSERR_INVALIDPARAM;
    *volume = mPrimary ? 0 : mCore->volume.load();
    return DS_OK;
}

int32_t SoundBuffer::SetPan(int32_t pan) {
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    if (mPrimary || !(mCore->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    mCore->pan.store(pan);
    UpdateGains(mCore);
    return DS_OK;
}

int32_t SoundBuffer::GetPan(int32_t* pan) {
    if (pan == nullptr) return DSERR_INVALIDPARAM;
    *pan = mPrimary ? 0 : mCore->pan.load();
    return DS_OK;
}

// A frequency of 0 restores the buffer's own sample rate; the range is checked after that mapping.
int32_t SoundBuffer::SetFrequency(uint32_t frequency) {
    if (mPrimary || !(mCore->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (frequency == 0) frequency = mCore->format.samplesPerSec;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    mCore->frequency.store(frequency);
    return DS_OK;
}

int32_t SoundBuffer::GetFrequency(uint32_t* frequency) {
    if (frequency == nullptr) return DSERR_INVALIDPARAM;
    if (mPrimary) return DSERR_CONTROLUNAVAIL;
    *frequency = mCore->frequency.load();
    return DS_OK;
}

// The position is rounded down to a frame with a zero fraction; blockAlign 4 and position 1003
// give frame 250 and byte 1000. Changing phase makes the mixer's CAS in MixCore drop its own
// update for that pass.
int32_t SoundBuffer::SetCurrentPosition(uint32_t position) {
    if (int32_t f = Fail(SoundCall::SetCurrentPosition)) return f;
    if (mPrimary) return DSERR_INVALIDCALL;
    BufferCore* c = mCore;
    if (position >= c->size) return DSERR_INVALIDPARAM;
    const uint32_t frame = position / c->format.blockAlign;
    c->phase.store(uint64_t(frame) << 32);
    c->playByte.store(frame * c->format.blockAlign);
    return DS_OK;
}

int32_t SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    if (int32_t f = Fail(SoundCall::GetCurrentPosition)) return f;
    if (mPrimary) return DSERR_INVALIDCALL;
    BufferCore* c = mCore;
    const uint32_t p = c->playByte.load();
    if (play != nullptr) *play = p;
    if (write != nullptr) {
        // The write cursor runs about 10 ms ahead of a playing buffer.
        uint32_t lead = 0;
        // The lead is avgBytesPerSec/100 rounded down to whole frames; 44100 Hz 16-bit stereo
        // gives 1764 bytes. A stopped buffer reports the write cursor equal to the play cursor.
        if (c->state.load() & kPlaying) lead = (c->format.avgBytesPerSec / 100) / c->format.blockAlign * c->format.blockAlign;
        *write = uint32_t((uint64_t(p) + lead) % c->size);
    }
    return DS_OK;
}

// Only the primary buffer accepts a format; it is stored for GetFormat, but nothing in the mixing
// path reads it, and output stays at the device rate.
int32_t SoundBuffer::SetFormat(const WaveFormat* format) {
    if (int32_t f = Fail(SoundCall::SetFormat)) return f;
    if (!mPrimary) return DSERR_INVALIDCALL;
    if (format == nullptr || format->formatTag != 1 || format->channels < 1 || format->channels > 2 ||
        (format->bitsPerSample != 8 && format->bitsPerSample != 16) || format->samplesPerSec == 0)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mDevice->mShared->mEdit);
    mDevice->mShared->mPrimary = *format;
    return DS_OK;
}

int32_t SoundBuffer::GetFormat(WaveFormat* format) {
    if (format == nullptr) return DSERR_INVALIDPARAM;
    if (mPrimary) {
        *format = mDevice->PrimaryFormat();
    } else {
        *format = mCore->format;
    }
    return DS_OK;
}

int32_t SoundBuffer::QueryNotify() {
    if (int32_t f = Fail(SoundCall::QueryNotify)) return f;
    if (mPrimary || !(mCore->flags & DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_NOINTERFACE;
    return DS_OK;
}

// Every position is validated before anything changes, and a count of 0 clears all notifications.
// WaitMixPass lets a running pass finish iterating the old vector before it is replaced.
int32_t SoundBuffer::SetNotificationPositions(uint32_t count, const NotifyPosition* positions) {
    if (int32_t f = Fail(SoundCall::SetNotificationPositions)) return f;
    if (mPrimary || !(mCore->flags & DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_NOINTERFACE;
    if (count > 0 && positions == nullptr) return DSERR_INVALIDPARAM;
    for (uint32_t i = 0; i < count; ++i)
        if (positions[i].offset != DSBPN_OFFSETSTOP && positions[i].offset >= mCore->size) return DSERR_INVALIDPARAM;
    if (mCore->state.load() & kPlaying) return DSERR_INVALIDCALL;
    mDevice->WaitMixPass();
    mCore->notify.assign(positions, positions + count);
    return DS_OK;
}

int32_t SoundBuffer::Query3D() {
    if (int32_t f = Fail(SoundCall::Query3D)) return f;
    if (mPrimary || !(mCore->flags & DSBCAPS_CTRL3D)) return DSERR_NOINTERFACE;
    return DS_OK;
}

int32_t SoundBuffer::Set3DParameters(const Buffer3DParams& params) {
    if (int32_t f = Fail(SoundCall::Set3D)) return f;
    if (mPrimary || !(mCore->flags & DSBCAPS_CTRL3D)) return DSERR_NOINTERFACE;
    // `!(minDistance > 0)` also rejects NaN.
    if (params.size != sizeof(Buffer3DParams) || !(params.minDistance > 0) || params.maxDistance < params.minDistance ||
        params.mode > DS3DMODE_DISABLE)
        return DSERR_INVALIDPARAM;
    {
        std::lock_guard<std::mutex> lock(mDevice->mShared->mEdit);
        mCore->params3D = params;
    }
    // Called after the lock scope ends because Update3D takes mEdit itself.
    mDevice->Update3D(mCore);
    return DS_OK;
}

int32_t SoundBuffer::Get3DParameters(Buffer3DParams* params) {
    if (params == nullptr) return DSERR_INVALIDPARAM;
    if (mPrimary || !(mCore->flags & DSBCAPS_CTRL3D)) return DSERR_NOINTERFACE;
    std::lock_guard<std::mutex> lock(mDevice->mShared->mEdit);
    *params = mCore->params3D;
    return DS_OK;
}

// Only the position changes, with no validation; the gains are then recomputed.
int32_t SoundBuffer::Set3DPosition(const Vector3f& position) {
    if (mPrimary || !(mCore->flags & DSBCAPS_CTRL3D)) return DSERR_NOINTERFACE;
    {
        std::lock_guard<std::mutex> lock(mDevice->mShared->mEdit);
        mCore->params3D.position = position;
    }
    mDevice->Update3D(mCore);
    return DS_OK;
}

int32_t SoundBuffer::Set3DConeOrientation(const Vector3f& orientation) {
    if (mPrimary || !(mCore->flags & DSBCAPS_CTRL3D)) return DSERR_NOINTERFACE;
    {
        std::lock_guard<std::mutex> lock(mDevice->mShared->mEdit);
        mCore->params3D.coneOrientation = orientation;
    }
    mDevice->Update3D(mCore);
    return DS_OK;
}

int32_t SoundBuffer::QueryListener() {
    if (int32_t f = Fail(SoundCall::QueryListener)) return f;
    return mPrimary ? DS_OK : DSERR_NOINTERFACE;
}

int32_t SoundBuffer::SetListenerParameters(const ListenerParams& params) {
    if (int32_t f = Fail(SoundCall::SetListener)) return f;
    if (!mPrimary) return DSERR_NOINTERFACE;
    // The 3D list is copied under the lock and every buffer is updated afterwards, because
    // Update3D takes the lock itself.
    std::vector<BufferCore*> all;
    {
        std::lock_guard<std::mutex> lock(mDevice->mShared->mEdit);
        mDevice->mShared->mListener = params;
        all = mDevice->mShared->m3D;
    }
    for (BufferCore* c : all) mDevice->Update3D(c);
    return DS_OK;
}

// The core leaves its slot and any running mix pass ends before it is deleted. The device pointer
// is saved before `delete this`, because the device Release may free the device; other duplicates
// keep the shared bytes alive.
void SoundBuffer::Release() {
    SoundDevice* d = mDevice;
    if (mCore != nullptr) {
        d->RemoveCore(mCore);
        delete mCore;
    }
    delete this;
    d->Release();
}

// ---------------------------------------------------------------- device

namespace {

void SdlCallback(void* user, Uint8* stream, int len) {
    // len is in bytes; each stereo 16-bit frame is 4 bytes.
    static_cast<SoundDevice*>(user)->Render(reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4);
}

float Length(const Vector3f& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vector3f Sub(const Vector3f& a, const Vector3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3f Cross(const Vector3f& a, const Vector3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

SoundDevice::SoundDevice(uint32_t rate, uint32_t sdlDevice)
    : mRate(rate), mSdlDevice(sdlDevice), mShared(std::make_unique<Shared>()) {
    // Default primary format reported until SetFormat: 22050 Hz, 8-bit stereo.
    mShared->mPrimary.channels = 2;
    mShared->mPrimary.samplesPerSec = 22050;
    mShared->mPrimary.bitsPerSample = 8;
    mShared->mPrimary.blockAlign = 2;
    mShared->mPrimary.avgBytesPerSec = 44100;
}

SoundDevice::~SoundDevice() {
    // Only an SDL-backed device has an open audio device and an audio subsystem reference to
    // release.
    if (mSdlDevice != 0) {
        SDL_CloseAudioDevice(mSdlDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// The output settings are read once under the mutex. None fails, Memory makes a device with no SDL
// device, and otherwise SDL is asked for 44100 Hz signed 16-bit stereo.
int32_t SoundDevice::Create(SoundDevice** out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (int32_t f = Fail(SoundCall::Create)) return f;
    uint32_t memoryRate = 44100;
    SoundOutput output;
    {
        SoundGlobals& g = Globals();
        std::lock_guard<std::mutex> lock(g.mMutex);
        output = g.mOutput;
        memoryRate = g.mMemoryRate;
    }
    if (output == SoundOutput::None) return DSERR_NODRIVER;
    if (output == SoundOutput::Memory) {
        *out = new SoundDevice(memoryRate, 0);
        return DS_OK;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return DSERR_NODRIVER;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = SdlCallback;
    // The device pointer is only known after opening; the callback starts
    // paused, so it is filled in before the first call.
    auto* dev = new SoundDevice(44100, 0);
    want.userdata = dev;
    // Only a frequency change is allowed, so the format and channels match what Render writes,
    // while the rate may differ.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        delete dev;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return DSERR_NODRIVER;
    }
    dev->mSdlDevice = id;
    // mRate must hold the real rate before unpausing, because MixCore derives each buffer's step
    // from it.
    dev->mRate = uint32_t(have.freq);
    SDL_PauseAudioDevice(id, 0);
    *out = dev;
    return DS_OK;
}

// Every buffer object created by this device holds one reference, taken in WrapCore or on primary
// creation; the last Release deletes the device.
void SoundDevice::Release() {
    if (mRefs.fetch_sub(1) == 1) delete this;
}

int32_t SoundDevice::SetCooperativeLevel(Window*, uint32_t level) {
    if (int32_t f = Fail(SoundCall::SetCooperativeLevel)) return f;
    // The window is ignored; only levels 1 to 3 are accepted.
    return (level >= 1 && level <= 3) ? DS_OK : DSERR_INVALIDPARAM;
}

int32_t SoundDevice::CreateSoundBuffer(const BufferDesc& desc, SoundBuffer** out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (desc.flags & DSBCAPS_PRIMARYBUFFER) {
        if (int32_t f = Fail(SoundCall::CreatePrimary)) return f;
        // A primary buffer must not specify bytes or a format; each call makes a new buffer object
        // with no core.
        if (desc.bufferBytes != 0 || desc.format != nullptr) return DSERR_INVALIDPARAM;
        auto* b = new SoundBuffer();
        b->mDevice = this;
        b->mPrimary = true;
        AddRef();
        *out = b;
        return DS_OK;
    }
    if (int32_t f = Fail(SoundCall::CreateBuffer)) return f;
    const WaveFormat* fmt = desc.format;
    // Only PCM (tag 1), 1-2 channels and 8 or 16 bits are accepted; blockAlign must equal
    // channels*bits/8, and the size must be at least one frame and at most 256 MiB.
    if (fmt == nullptr || fmt->formatTag != 1 || fmt->channels < 1 || fmt->channels > 2 ||
        (fmt->bitsPerSample != 8 && fmt->bitsPerSample != 16) || fmt->samplesPerSec < DSBFREQUENCY_MIN ||
        fmt->samplesPerSec > DSBFREQUENCY_MAX || desc.bufferBytes == 0 ||
        fmt->blockAlign != fmt->channels * fmt->bitsPerSample / 8 || desc.bufferBytes < fmt->blockAlign ||
        desc.bufferBytes > (256u << 20))
        return DSERR_INVALIDPARAM;
    if ((desc.flags & DSBCAPS_CTRL3D) && (desc.flags & DSBCAPS_CTRLPAN)) return DSERR_INVALIDPARAM;
    auto* c = new BufferCore();
    // Filled with silence: 0x80 for unsigned 8-bit samples, 0 for 16-bit samples.
    c->bytes = std::make_shared<std::vector<uint8_t>>(desc.bufferBytes, fmt->bitsPerSample == 8 ? 0x80 : 0);
    c->data = c->bytes->data();
    c->size = desc.bufferBytes;
    c->format = *fmt;
    // The caller's avgBytesPerSec is replaced; for example 22050 Hz mono 16-bit gives 44100.
    c->format.avgBytesPerSec = fmt->samplesPerSec * fmt->blockAlign;
    c->frames = c->size / fmt->blockAlign;
    c->flags = desc.flags;
    c->frequency.store(fmt->samplesPerSec);
    {
        std::lock_guard<std::mutex> lock(mShared->mEdit);
        // Fails when every slot is taken. Non-3D buffers need no UpdateGains here, because volume
        // 0 and pan 0 already match the default gains of 32768.
        if (!PlaceCore(c)) {
            delete c;
            return DSERR_OUTOFMEMORY;
        }
    }
    if (c->flags & DSBCAPS_CTRL3D) Update3D(c);
    *out = WrapCore(c);
    return DS_OK;
}

// The duplicate shares the sample bytes and copies the format, flags, frequency, volume, pan and
// 3D parameters. It starts stopped at position 0 with no notifications.
int32_t SoundDevice::DuplicateSoundBuffer(SoundBuffer* source, SoundBuffer** out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (int32_t f = Fail(SoundCall::Duplicate)) return f;
    if (source == nullptr || source->mPrimary) return DSERR_INVALIDPARAM;
    const BufferCore* s = source->mCore;
    auto* c = new BufferCore();
    c->bytes = s->bytes;
    c->data = s->data;
    c->size = s->size;
    c->frames = s->frames;
    c->format = s->format;
    c->flags = s->flags;
    c->frequency.store(s->frequency.load());
    c->volume.store(s->volume.load());
    c->pan.store(s->pan.load());
    {
        std::lock_guard<std::mutex> lock(mShared->mEdit);
        c->params3D = s->params3D;
        if (!PlaceCore(c)) {
            delete c;
            return DSERR_OUTOFMEMORY;
        }
    }
    if (c->flags & DSBCAPS_CTRL3D)
        Update3D(c);
    else
        UpdateGains(c);
    *out = WrapCore(c);
    return DS_OK;
}

// Called with mEdit held. The first free slot is taken, and the slot store publishes the fully
// built core to Render's acquire load. mSlotEnd only grows, so the mixer scans up to the highest
// slot ever used, and freed slots are reused.
bool SoundDevice::PlaceCore(BufferCore* c) {
    for (int i = 0; i < kSlots; ++i) {
        if (mSlots[i].load() == nullptr) {
            c->slot = i;
            break;
        }
    }
    if (c->slot < 0) return false;
    if (c->flags & DSBCAPS_CTRL3D) mShared->m3D.push_back(c);
    mSlots[c->slot].store(c);
    if (c->slot >= mSlotEnd.load()) mSlotEnd.store(c->slot + 1);
    return true;
}

SoundBuffer* SoundDevice::WrapCore(BufferCore* c) {
    auto* b = new SoundBuffer();
    b->mDevice = this;
    b->mCore = c;
    AddRef();
    return b;
}

// Nulling the slot keeps later passes away from the core; WaitMixPass waits out a pass that may
// already hold the pointer.
void SoundDevice::RemoveCore(BufferCore* core) {
    {
        std::lock_guard<std::mutex> lock(mShared->mEdit);
        mSlots[core->slot].store(nullptr);
        auto& v = mShared->m3D;
        v.erase(std::remove(v.begin(), v.end(), core), v.end());
    }
    WaitMixPass();
}

// mMixSeq is odd while Render runs. When it is even no pass is active, and any later pass sees the
// change; otherwise this yields until the counter moves, for example from 7 to 8.
void SoundDevice::WaitMixPass() {
    const uint32_t s = mMixSeq.load();
    if (!(s & 1)) return;
    while (mMixSeq.load() == s) std::this_thread::yield();
}

WaveFormat SoundDevice::PrimaryFormat() const {
    std::lock_guard<std::mutex> lock(mShared->mEdit);
    return mShared->mPrimary;
}

// Counts occupied slots; primary buffers have no core and are not counted.
int SoundDevice::LiveBuffers() const {
    int n = 0;
    for (const auto& s : mSlots) n += s.load() != nullptr ? 1 : 0;
    return n;
}

// A simple 3D model: inverse-distance roll-off between the minimum and the
// maximum distance, the sound cone's outside volume blended in between the
// cone angles, and a pan from the side the sound lies on.
void SoundDevice::Update3D(BufferCore* c) {
    // A snapshot is taken under the lock, and the math runs outside it.
    Buffer3DParams p;
    ListenerParams l;
    {
        std::lock_guard<std::mutex> lock(mShared->mEdit);
        p = c->params3D;
        l = mShared->mListener;
    }
    int32_t vol = 0, pan = 0;
    if (p.mode != DS3DMODE_DISABLE) {
        // In head-relative mode the position is already relative to the listener.
        const Vector3f rel = p.mode == DS3DMODE_HEADRELATIVE ? p.position : Sub(p.position, l.position);
        const float dist = Length(rel);
        const float minD = std::max(p.minDistance, 1e-6f);
        const float rolloff = std::max(l.rolloffFactor, 0.0f);
        if (dist > minD) {
            const float d = std::min(dist, p.maxDistance);
            // For example minimum distance 1, roll-off 1 and distance 10 give gain 0.1, which is
            // -2000 cb; a roll-off of 0 keeps unity. Distances beyond maxDistance are clamped.
            const float gain = minD / (minD + rolloff * (d - minD));
            vol = gain > 0 ? int32_t(2000.0 * std::log10(gain)) : DSBVOLUME_MIN;
            if (dist > p.maxDistance && (c->flags & DSBCAPS_MUTE3DATMAXDISTANCE)) vol = DSBVOLUME_MIN;
        }
        const float coneLen = Length(p.coneOrientation);
        if (dist > 0 && coneLen > 0 && p.insideConeAngle < p.outsideConeAngle) {
            // The angle between the cone's axis and the way to the listener.
            const Vector3f toListener{-rel.x / dist, -rel.y / dist, -rel.z / dist};
            const float cosA = std::clamp(Dot(toListener, p.coneOrientation) / coneLen, -1.0f, 1.0f);
            // acos gives the angle off the axis; doubling it lets it be compared with the full
            // cone angles. A listener 45° off axis gives 90, and with cone angles 60 and 120 that
            // is t = 0.5.
            const float angle = std::acos(cosA) * 2.0f * 180.0f / 3.14159265f;
            float t = 0;
            if (angle >= float(p.outsideConeAngle))
                t = 1;
            else if (angle > float(p.insideConeAngle))
                t = (angle - float(p.insideConeAngle)) / float(p.outsideConeAngle - p.insideConeAngle);
            vol += int32_t(t * float(p.coneOutsideVolume));
        }
        if (dist > 0) {
            // right = top × front; with top (0,1,0) and front (0,0,1) it is (1,0,0). A sound fully
            // to the right pans +3000, which attenuates the left channel.
            const Vector3f right = Cross(l.orientTop, l.orientFront);
            const float rl = Length(right);
            if (rl > 0) pan = int32_t(std::clamp(Dot(rel, right) / (rl * dist), -1.0f, 1.0f) * 3000.0f);
        }
    }
    c->volume3D.store(std::max(vol, DSBVOLUME_MIN));
    c->pan3D.store(pan);
    UpdateGains(c);
}

namespace {

template <int Bits>
inline int32_t Sample(const uint8_t* data, uint32_t index) {
    if constexpr (Bits == 8) {
        // Unsigned 8-bit samples are centred and scaled to the 16-bit range: 0 becomes -32768 and
        // 255 becomes 32512. The index counts samples, not bytes.
        return (int32_t(data[index]) - 128) << 8;
    } else {
        int16_t v;
        std::memcpy(&v, data + size_t(index) * 2, 2);
        return v;
    }
}

// Mixes up to n frames into acc; returns the frames consumed from the source
// as a 32.32 advance and sets ended when a non-looping buffer ran out.
template <int Bits, int Channels, bool Resample>
uint64_t MixLoop(const uint8_t* data, uint32_t frames, uint64_t pos, uint64_t step, int32_t gl, int32_t gr,
                 int32_t* acc, uint32_t n, bool loop, bool& ended) {
    const uint64_t end = uint64_t(frames) << 32;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t idx = uint32_t(pos >> 32);
        int32_t l, r;
        if constexpr (Resample) {
            uint32_t nxt = idx + 1;
            if (nxt >= frames) nxt = loop ? 0 : idx;
            // frac is the top 15 bits of the fractional position, so a fraction of 0x80000000
            // gives 16384, halfway between the two frames. At the last frame the next frame is
            // frame 0 when looping, and the same frame otherwise.
            const int32_t frac = int32_t((pos >> 17) & 0x7FFF);
            const int32_t l0 = Sample<Bits>(data, idx * Channels), l1 = Sample<Bits>(data, nxt * Channels);
            l = l0 + (((l1 - l0) * frac) >> 15);
            if constexpr (Channels == 2) {
                const int32_t r0 = Sample<Bits>(data, idx * 2 + 1), r1 = Sample<Bits>(data, nxt * 2 + 1);
                r = r0 + (((r1 - r0) * frac) >> 15);
            } else {
                r = l;
            }
        } else {
            l = Sample<Bits>(data, idx * Channels);
            if constexpr (Channels == 2)
                r = Sample<Bits>(data, idx * 2 + 1);
            else
                r = l;
        }
        // Gains are Q15, so 32768 passes a sample through unchanged.
        acc[2 * i] += (l * gl) >> 15;
        acc[2 * i + 1] += (r * gr) >> 15;
        pos += step;
        if (pos >= end) {
            if (!loop) {
                ended = true;
                return pos;
            }
            while (pos >= end) pos -= end;
        }
    }
    return pos;
}

using MixFn = uint64_t (*)(const uint8_t*, uint32_t, uint64_t, uint64_t, int32_t, int32_t, int32_t*, uint32_t, bool,
                           bool&);

MixFn PickMix(int bits, int channels, bool resample) {
    if (bits == 8) {
        if (channels == 1) return resample ? MixLoop<8, 1, true> : MixLoop<8, 1, false>;
        return resample ? MixLoop<8, 2, true> : MixLoop<8, 2, false>;
    }
    if (channels == 1) return resample ? MixLoop<16, 1, true> : MixLoop<16, 1, false>;
    return resample ? MixLoop<16, 2, true> : MixLoop<16, 2, false>;
}

}  // namespace

void SoundDevice::MixCore(BufferCore* c, int32_t* acc, uint32_t frames) {
    const uint32_t st = c->state.load(std::memory_order_acquire);
    if (!(st & kPlaying)) return;
    const bool loop = (st & kLooping) != 0;
    // The step is frequency/rate in 32.32; for example 22050 Hz played at 44100 Hz gives
    // 0x80000000.
    const uint64_t step = (uint64_t(c->frequency.load()) << 32) / mRate;
    const uint64_t pos0 = c->phase.load();
    const uint32_t startFrame = uint32_t(pos0 >> 32);
    bool ended = false;
    uint64_t pos = pos0;
    // This happens when SetCurrentPosition landed in a trailing partial frame; for example size
    // 10, blockAlign 4 and position 9 give frame 2, which equals frames.
    if (startFrame >= c->frames) {
        ended = !loop;
        pos = 0;
    } else {
        // The non-resampling loop is chosen only when the step is exactly 1.0.
        MixFn fn = PickMix(c->format.bitsPerSample, c->format.channels, step != (uint64_t(1) << 32));
        pos = fn(c->data, c->frames, pos0, step, c->gainL.load(), c->gainR.load(), acc, frames, loop, ended);
    }
    // Bytes the play cursor moved over (whole loops included).
    const uint32_t align = c->format.blockAlign;
    const uint32_t startByte = startFrame * align;
    uint64_t advanced;
    if (ended) {
        advanced = c->size - std::min(startByte, c->size);
        pos = 0;
    } else {
        // Whole frames moved, including the carried fraction; step 0.5 over 256 frames from a zero
        // fraction gives 128 frames.
        const uint64_t framesDone = (uint64_t(frames) * step + (pos0 & 0xFFFFFFFFu)) >> 32;
        advanced = framesDone * align;
    }
    // A Play, Stop or SetCurrentPosition of another thread since the load wins.
    uint64_t expected = pos0;
    if (c->phase.compare_exchange_strong(expected, pos)) c->playByte.store(uint32_t(pos >> 32) * align);
    FireCrossed(c, startByte % c->size, advanced);
    if (ended) {
        uint32_t s = st;
        // This CAS fails if a Play or Stop changed the state since the load, and then no stop
        // events fire from here.
        if (c->state.compare_exchange_strong(s, (st & ~3u) + kGenStep)) FireStop(c);
    }
}

void SoundDevice::Render(int16_t* out, uint32_t frames) {
    // Mixing runs in 256-frame chunks to keep the accumulator on the stack; it holds interleaved
    // stereo int32 sums.
    constexpr uint32_t kChunk = 256;
    int32_t acc[kChunk * 2];
    mMixSeq.fetch_add(1);  // odd: a pass runs
    const int32_t master = gMasterQ15.load();
    while (frames > 0) {
        const uint32_t n = std::min(frames, kChunk);
        std::memset(acc, 0, sizeof(int32_t) * n * 2);
        // Reread per chunk, so a buffer placed during a pass joins at the next chunk.
        const int slotEnd = mSlotEnd.load();
        for (int i = 0; i < slotEnd; ++i) {
            BufferCore* c = mSlots[i].load(std::memory_order_acquire);
            if (c != nullptr) MixCore(c, acc, n);
        }
        for (uint32_t i = 0; i < n * 2; ++i) {
            // The master gain is applied after summing, then clamped; at unity a sum of 70000
            // becomes 32767, and master 16384 turns 40000 into 20000.
            const int64_t v = (int64_t(acc[i]) * master) >> 15;
            out[i] = int16_t(std::clamp<int64_t>(v, -32768, 32767));
        }
        out += n * 2;
        frames -= n;
    }
    // The counter is even again, which releases any WaitMixPass spinning on this pass.
    mMixSeq.fetch_add(1);
}

}  // namespace plat
