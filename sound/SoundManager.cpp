/*
 * Keeps a fixed table of loaded sounds, each slot holding a device buffer, its byte size, its name
 * and a base volume and pan, and hands out playing instances on a fixed set of channels. A load
 * tries a cached wav, a plain wav, mp3 or ogg through FMOD, then au, and writes FMOD and au
 * results back to the cache. Each instance plays a duplicate of its slot's buffer and mixes the
 * manager volume, its own volume and the slot's base volume into one attenuation. Channels are
 * reclaimed lazily once their instances report released.
 */
#include "sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/Common.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "resources/PakInterface.h"
#include "sound/MusicLibraries.h"

namespace Kavo {

namespace {

constexpr uint32_t kLoadedFlags = 0x80EA;  // static, software, frequency, pan, volume, global focus
// Files and decoded samples above 256 MiB are refused.
constexpr long kMaxFileBytes = 256L << 20;
const std::string kEmpty;

// The whole file through the pak layer; false when it cannot be read.
bool ReadPakFile(const std::string& path, std::vector<uint8_t>& out) {
    PakFileHandle* f = PakFOpen(path.c_str(), "rb");
    if (f == nullptr) return false;
    // The size comes from seeking to the end; a failed seek, a negative tell or an oversize file
    // gives false, and the handle is closed on every path past the open.
    bool ok = PakFSeek(f, 0, SEEK_END) == 0;
    const long size = ok ? PakFTell(f) : -1;
    ok = ok && size >= 0 && size <= kMaxFileBytes && PakFSeek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(size_t(size));
        // An empty file succeeds with an empty vector.
        ok = size == 0 || PakFRead(out.data(), 1, size_t(size), f) == size_t(size);
    }
    PakFClose(f);
    return ok;
}

uint64_t CurrentWriteTime(const std::string& path) {
    uint64_t t = 0;
    // The call's result is ignored; t starts at 0.
    plat::GetWriteFileTime(path, t);
    return t;
}

}  // namespace

// ---------------------------------------------------------------- instance

DSoundInstance::DSoundInstance(DSoundManager* manager, plat::SoundBuffer* source)
    : mManager(manager), mSource(source) {
    if (source != nullptr && manager->mDevice != nullptr) {
        // Each instance plays its own duplicate of the slot's buffer; a failed duplicate leaves an
        // instance that plays nothing.
        if (manager->mDevice->DuplicateSoundBuffer(source, &mBuffer) != plat::DS_OK) {
            mBuffer = nullptr;  // plays nothing rather than ending the program
        } else {
            uint32_t f = 0;
            // The duplicate's frequency is the base for AdjustPitch; if the query fails the
            // default stays.
            if (mBuffer->GetFrequency(&f) == plat::DS_OK) mNativeFrequency = f;
        }
    }
    UpdateVolume();
}

DSoundInstance::~DSoundInstance() {
    if (mBuffer != nullptr) mBuffer->Release();
}

void DSoundInstance::UpdateVolume() {
    if (mBuffer == nullptr) return;
    const double product = mManager->mVolume * mVolume * mBaseVolume;
    // Example: a product of 1 gives log10(10) - 1 = 0, full volume; 0.5 gives log10(5.5) - 1 ≈
    // -0.26, about -605; 0 gives -2333.
    int att = int((std::log10(product * 9 + 1) - 1) * 2333);
    // Anything under -2000, products below about 0.043, becomes -10000, the lowest value the clamp
    // allows.
    if (att < -2000) att = -10000;
    mBuffer->SetVolume(std::clamp(att, -10000, 0));
}

void DSoundInstance::SetVolume(double volume) {
    mVolume = volume;
    UpdateVolume();
}

void DSoundInstance::SetBaseVolume(double volume) {
    mBaseVolume = volume;
    UpdateVolume();
}

void DSoundInstance::SetPan(int pan) {
    mPan = pan;
    // Pans add: own 3000 plus base 8000 is clamped to 10000.
    if (mBuffer != nullptr) mBuffer->SetPan(std::clamp(mPan + mBasePan, -10000, 10000));
}

void DSoundInstance::SetBasePan(int pan) {
    mBasePan = pan;
    if (mBuffer != nullptr) mBuffer->SetPan(std::clamp(mPan + mBasePan, -10000, 10000));
}

void DSoundInstance::AdjustPitch(double semitones) {
    if (mBuffer == nullptr) return;
    // Each semitone multiplies the frequency by about 1.0595, so +12 doubles it, 22050 becoming
    // 44100; the result is clamped to 100..100000.
    const double f = mNativeFrequency * std::pow(1.0594630943592953, semitones);
    mBuffer->SetFrequency(uint32_t(std::clamp(f, 100.0, 100000.0)));
}

bool DSoundInstance::Play(bool looping, bool autoRelease) {
    // Stop rewinds and clears mAutoRelease, so the new flag is set after it.
    Stop();
    // Marked played even without a buffer; IsPlaying then reports false, so an auto-release
    // instance without buffer counts as released at its next check.
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    if (mBuffer == nullptr) return false;
    return mBuffer->Play(looping ? plat::DSBPLAY_LOOPING : 0) == plat::DS_OK;
}

void DSoundInstance::Stop() {
    if (mBuffer != nullptr) {
        mBuffer->Stop();
        mBuffer->SetCurrentPosition(0);
    }
    mAutoRelease = false;
}

bool DSoundInstance::IsPlaying() {
    if (!mHasPlayed || mBuffer == nullptr) return false;
    uint32_t status = 0;
    return mBuffer->GetStatus(&status) == plat::DS_OK && (status & plat::DSBSTATUS_PLAYING) != 0;
}

bool DSoundInstance::IsReleased() {
    // An auto-release instance that has played and stopped is released the first time anyone asks.
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying()) Release();
    return mReleased;
}

void DSoundInstance::Release() {
    Stop();
    mReleased = true;
}

// ---------------------------------------------------------------- manager

DSoundManager::DSoundManager(plat::Window* window, bool useFmod) : mUseFmod(useFmod) {
    // Every slot's base volume starts at 1.0.
    std::fill(std::begin(mBaseVolumes), std::end(mBaseVolumes), 1.0);
    // Without a window or a device the manager runs with no device and instances play nothing.
    if (window == nullptr) return;
    if (plat::SoundDevice::Create(&mDevice) != plat::DS_OK) {
        mDevice = nullptr;
        return;
    }
    if (mUseFmod) {
        mFmod = FMOD_INSTANCE::Acquire();
        mFmod->FSOUND_SetHWND(window);
        mFmod->FSOUND_SetBufferSize(200);
        mFmod->FSOUND_Init(44100, 64, 2);
    }
    // If priority level is refused it falls back to normal and keeps no primary buffer, so the
    // output format is not set.
    if (mDevice->SetCooperativeLevel(window, plat::DSSCL_PRIORITY) != plat::DS_OK) {
        mDevice->SetCooperativeLevel(window, plat::DSSCL_NORMAL);
        return;
    }
    plat::BufferDesc desc;
    desc.size = 20;
    desc.flags = plat::DSBCAPS_PRIMARYBUFFER;
    if (mDevice->CreateSoundBuffer(desc, &mPrimary) != plat::DS_OK) {
        mPrimary = nullptr;
        return;
    }
    plat::WaveFormat f;
    f.channels = 2;
    f.samplesPerSec = 44100;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    // 2 channels of 16 bits are 4 bytes per frame, and 4 * 44100 = 176400 bytes per second; the
    // SetFormat result is ignored.
    f.avgBytesPerSec = 176400;
    mPrimary->SetFormat(&f);
}

DSoundManager::~DSoundManager() {
    // Channels go first, so every duplicate buffer is released before the slot buffers and the
    // device.
    ReleaseChannels();
    for (int i = 0; i < MAX_SOUNDS; ++i) ReleaseSound(i);
    if (mPrimary != nullptr) mPrimary->Release();
    if (mDevice != nullptr) {
        // FMOD is closed and released only when a device was created.
        if (mFmod != nullptr) mFmod->FSOUND_Close();
        mDevice->Release();
        if (mFmod != nullptr) FMOD_INSTANCE::Release();
    }
}

const std::string& DSoundManager::GetSoundName(int id) const { return Valid(id) ? mNames[id] : kEmpty; }

int DSoundManager::LoadSound(const std::string& name) {
    // An already loaded name is reused; an empty name never matches.
    for (int i = 0; i < MAX_SOUNDS; ++i)
        if (!name.empty() && mNames[i] == name) return i;
    // A new sound takes the highest free slot, searching down, while GetFreeSoundId searches up
    // from 0.
    for (int i = MAX_SOUNDS - 1; i >= 0; --i) {
        if (mBuffers[i] == nullptr) return LoadSoundAt(i, name) ? i : -1;
    }
    return -1;
}

std::string DSoundManager::CachePath(const std::string& name) {
    // Empty for names of two characters or fewer, absolute paths and drive paths; no cache is used
    // for them.
    if (name.size() <= 2 || name[0] == '\\' || name[0] == '/' || name[1] == ':') return "";
    // A name may not climb out of the cache folder.
    std::string n = name;
    std::replace(n.begin(), n.end(), '/', '\\');
    // Example: "sfx/../x" becomes "sfx\..\x", which contains "\..\", so no cache path is given; a
    // bare "..", a leading "..\" or a trailing "\.." is refused the same way.
    if (n == ".." || n.rfind("..\\", 0) == 0 || n.find("\\..\\") != std::string::npos ||
        (n.size() >= 3 && n.compare(n.size() - 3, 3, "\\..") == 0))
        return "";
    // The name is appended as given, not with its slashes turned.
    return GetAppDataFolder() + "cached\\" + name + ".wav";
}

bool DSoundManager::LoadSoundAt(int id, const std::string& name) {
    if (!Valid(id)) return false;
    ReleaseSound(id);
    // Without a device the slot is emptied and reported as loaded.
    if (mDevice == nullptr) return true;
    mNames[id] = name;
    const std::string cache = CachePath(name);
    if (!cache.empty()) {
        if (ReadWav(id, cache)) return true;
        // A cache miss creates the cache folder so the WriteCache calls below can write into it.
        MkDir(GetFileDir(cache));
    }
    // Plain wav files are not cached; only FMOD-decoded and au files are.
    if (ReadWav(id, name + ".wav")) return true;
    if (mUseFmod) {
        for (const char* ext : {".mp3", ".ogg"}) {
            if (DecodeWithFmod(id, name + ext)) {
                WriteCache(id, cache, name + ext);
                return true;
            }
        }
    }
    if (ReadAu(id, name + ".au")) {
        WriteCache(id, cache, name + ".au");
        return true;
    }
    return false;
}

bool DSoundManager::MakeBuffer(int id, const Sound::PcmSound& s) {
    // Empty PCM, or more bytes than a 32-bit size holds, is refused.
    if (mDevice == nullptr || s.pcm.empty() || s.pcm.size() > UINT32_MAX) return false;
    plat::BufferDesc desc;
    desc.size = 20;
    desc.flags = kLoadedFlags;
    desc.bufferBytes = uint32_t(s.pcm.size());
    desc.format = &s.format;
    plat::SoundBuffer* b = nullptr;
    if (mDevice->CreateSoundBuffer(desc, &b) != plat::DS_OK) return false;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (b->Lock(0, desc.bufferBytes, &p1, &n1, &p2, &n2, 0) != plat::DS_OK) {
        b->Release();
        return false;
    }
    // Only the first locked region, n1 bytes, is filled.
    std::memcpy(p1, s.pcm.data(), n1);
    if (b->Unlock(p1, n1, p2, n2) != plat::DS_OK) {
        b->Release();
        return false;
    }
    // The old buffer is replaced only after the new one is filled, so a failure leaves the slot as
    // it was.
    if (mBuffers[id] != nullptr) mBuffers[id]->Release();
    mBuffers[id] = b;
    mSizes[id] = desc.bufferBytes;
    return true;
}

bool DSoundManager::ReadWav(int id, const std::string& path) {
    if (!Valid(id)) return false;
    std::vector<uint8_t> bytes;
    if (!ReadPakFile(path, bytes)) return false;
    Sound::PcmSound s;
    // CurrentWriteTime is passed in as the parser's write-time lookup.
    if (!Sound::ParseFrameworkWav(bytes.data(), bytes.size(), CurrentWriteTime, s)) return false;
    return MakeBuffer(id, s);
}

bool DSoundManager::ReadAu(int id, const std::string& path) {
    if (!Valid(id)) return false;
    std::vector<uint8_t> bytes;
    if (!ReadPakFile(path, bytes)) return false;
    Sound::PcmSound s;
    if (!Sound::ParseAu(bytes.data(), bytes.size(), s)) return false;
    return MakeBuffer(id, s);
}

bool DSoundManager::WriteCache(int id, const std::string& cachePath, const std::string& sourcePath) {
    if (cachePath.empty() || !Valid(id) || mBuffers[id] == nullptr) return false;
    plat::SoundBuffer* b = mBuffers[id];
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (b->Lock(0, mSizes[id], &p1, &n1, &p2, &n2, 0) != plat::DS_OK) return false;
    Sound::PcmSound s;
    b->GetFormat(&s.format);
    // The slot's PCM is read back from its buffer and written out with the source path and the
    // source's write time.
    s.pcm.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
    b->Unlock(p1, n1, p2, n2);
    const std::vector<uint8_t> file = Sound::BuildCacheWav(s, sourcePath, CurrentWriteTime(sourcePath), kScramble);
    return plat::WriteFileAtomic(cachePath, file.data(), file.size());
}

bool DSoundManager::DecodeWithFmod(int id, const std::string& path) {
    if (!mUseFmod || mFmod == nullptr) return false;
    FSOUND_SAMPLE* sample = mFmod->FSOUND_Sample_Load(FSOUND_FREE, path.c_str(), 0, 0);
    if (sample == nullptr) return false;
    const unsigned mode = mFmod->FSOUND_Sample_GetMode(sample);
    int freq = 0, vol, pan, pri;
    mFmod->FSOUND_Sample_GetDefaults(sample, &freq, &vol, &pan, &pri);
    Sound::PcmSound s;
    // The format comes from the sample's mode bits and its default frequency.
    s.format.channels = (mode & FSOUND_MONO) ? 1 : 2;
    s.format.bitsPerSample = (mode & FSOUND_8BITS) ? 8 : 16;
    s.format.samplesPerSec = uint32_t(freq);
    s.format.blockAlign = uint16_t(s.format.channels * s.format.bitsPerSample / 8);
    s.format.avgBytesPerSec = s.format.samplesPerSec * s.format.blockAlign;
    // The length is in samples: 1000 stereo 16-bit samples give 1000 * 4 = 4000 bytes.
    const uint64_t bytes = uint64_t(mFmod->FSOUND_Sample_GetLength(sample)) * s.format.blockAlign;
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    bool ok = bytes > 0 && bytes <= uint64_t(kMaxFileBytes) &&
              mFmod->FSOUND_Sample_Lock(sample, 0, int(bytes), &p1, &p2, &l1, &l2) != 0;
    if (ok) {
        // At most the computed byte count is copied, even if the lock returned more.
        if (p1 != nullptr) s.pcm.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + std::min<uint64_t>(l1, bytes));
        mFmod->FSOUND_Sample_Unlock(sample, p1, p2, l1, l2);
        ok = MakeBuffer(id, s);
    }
    // The sample is freed on every path after a successful load.
    mFmod->FSOUND_Sample_Free(sample);
    return ok;
}

void DSoundManager::ReleaseSound(int id) {
    if (!Valid(id)) return;
    if (mBuffers[id] != nullptr) mBuffers[id]->Release();
    mBuffers[id] = nullptr;
    mSizes[id] = 0;
    // The name is cleared here, while ReleaseSounds below keeps names, base volumes and pans.
    mNames[id].clear();
}

void DSoundManager::ReleaseSounds() {
    for (int i = 0; i < MAX_SOUNDS; ++i) {
        if (mBuffers[i] != nullptr) mBuffers[i]->Release();
        mBuffers[i] = nullptr;
        mSizes[i] = 0;
    }
}

void DSoundManager::SetVolume(double volume) {
    mVolume = volume;
    // Only live channels are updated; each recomputes its attenuation from the new manager volume.
    for (DSoundInstance* c : mChannels)
        if (c != nullptr) c->UpdateVolume();
}

bool DSoundManager::SetBaseVolume(int id, double volume) {
    if (!Valid(id)) return false;
    // Applied only to instances created afterwards, in GetSoundInstance.
    mBaseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(int id, int pan) {
    if (!Valid(id)) return false;
    mBasePans[id] = pan;
    return true;
}

int DSoundManager::FindFreeChannel() {
    const uint32_t now = plat::GetTickCount();
    // Released channels are swept at most once per second.
    if (plat::TickDiff(now, mLastSweep) > 1000) {
        for (DSoundInstance*& c : mChannels) {
            if (c != nullptr && c->IsReleased()) {
                delete c;
                c = nullptr;
            }
        }
        mLastSweep = now;
    }
    for (int i = 0; i < MAX_CHANNELS; ++i)
        if (mChannels[i] == nullptr) return i;
    // With every channel taken, the first released one is reused at once; -1 when all are in use.
    for (int i = 0; i < MAX_CHANNELS; ++i) {
        if (mChannels[i]->IsReleased()) {
            delete mChannels[i];
            mChannels[i] = nullptr;
            return i;
        }
    }
    return -1;
}

SoundInstance* DSoundManager::GetSoundInstance(int id) {
    if (!Valid(id)) return nullptr;
    const int channel = FindFreeChannel();
    if (channel < 0) return nullptr;
    DSoundInstance* inst;
    if (mDevice != nullptr) {
        // With a device, a slot with no buffer gives no instance; without a device an instance
        // that plays nothing is handed out.
        if (mBuffers[id] == nullptr) return nullptr;
        inst = new DSoundInstance(this, mBuffers[id]);
    } else {
        inst = new DSoundInstance(this, nullptr);
    }
    // The channel holds the instance, which is deleted on reclaim or in ReleaseChannels.
    mChannels[channel] = inst;
    inst->SetBasePan(mBasePans[id]);
    inst->SetBaseVolume(mBaseVolumes[id]);
    return inst;
}

void DSoundManager::ReleaseChannels() {
    for (DSoundInstance*& c : mChannels) {
        delete c;
        c = nullptr;
    }
}

double DSoundManager::GetMasterVolume() { return plat::GetProcessMasterVolume(); }

void DSoundManager::SetMasterVolume(double volume) {
    // The level is clamped to 0..1 and rounded down to 1/65535 steps: 0.5 becomes 32767 / 65535 ≈
    // 0.499992.
    plat::SetProcessMasterVolume(uint32_t(std::clamp(volume, 0.0, 1.0) * 65535) / 65535.0);
}

void DSoundManager::SetCooperativeWindow(plat::Window* window, bool) {
    // The second argument is ignored; the level is always set to normal.
    if (mDevice != nullptr) mDevice->SetCooperativeLevel(window, plat::DSSCL_NORMAL);
}

void DSoundManager::StopAllSounds() {
    for (DSoundInstance* c : mChannels) {
        if (c == nullptr) continue;
        // The buffer alone stops: the instance keeps its auto-release flag.
        if (plat::SoundBuffer* b = c->Buffer()) {
            b->Stop();
            b->SetCurrentPosition(0);
        }
    }
}

int DSoundManager::GetFreeSoundId() {
    // Lowest free slot first.
    for (int i = 0; i < MAX_SOUNDS; ++i)
        if (mBuffers[i] == nullptr) return i;
    return -1;
}

int DSoundManager::GetNumSounds() {
    int n = 0;
    // Counts slots that hold a buffer.
    for (plat::SoundBuffer* b : mBuffers) n += b != nullptr ? 1 : 0;
    return n;
}

}  // namespace Kavo
