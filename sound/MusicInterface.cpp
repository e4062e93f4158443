/*
 * Plays songs keyed by integer id through one of two sound libraries, behind a base class whose
 * methods do nothing or report failure. Each backend maps an id to a Song holding library handles,
 * current and maximum volume, a per-update volume change and a stop-when-faded flag. Play, fade
 * and volume calls set these fields and push the volume to the library. Update, called repeatedly,
 * advances each fade, clamps it to 0..maxVolume and stops songs that faded out. Calls for an id
 * that was never loaded are ignored.
 */
#include "sound/MusicInterface.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "app/Common.h"
#include "platform/Files.h"
#include "platform/SoundDevice.h"
#include "resources/PakInterface.h"
#include "sound/FrameworkWave.h"

namespace Kavo {

// ---------------------------------------------------------------- silent base

bool MusicInterface::LoadMusic(int, const std::string&) { return false; }
void MusicInterface::PlayMusic(int, int, bool) {}
void MusicInterface::StopMusic(int) {}
void MusicInterface::PauseMusic(int) {}
void MusicInterface::ResumeMusic(int) {}
void MusicInterface::StopAllMusic() {}
void MusicInterface::UnloadMusic(int) {}
void MusicInterface::UnloadAllMusic() {}
void MusicInterface::PauseAllMusic() {}
void MusicInterface::ResumeAllMusic() {}
void MusicInterface::FadeIn(int, int, double, bool) {}
void MusicInterface::FadeOut(int, bool, double) {}
void MusicInterface::FadeOutAll(bool, double) {}
void MusicInterface::SetSongVolume(int, double) {}
void MusicInterface::SetSongMaxVolume(int, double) {}
bool MusicInterface::IsPlaying(int) { return false; }
void MusicInterface::SetVolume(double) {}
void MusicInterface::SetMusicAmplify(int, double) {}
void MusicInterface::Update() {}

namespace {

// Channel states of the library.
constexpr BASS_DWORD kActivePlaying = 1;
constexpr BASS_DWORD kActivePaused = 3;

// A module position in the library's order-and-row form (row 0).
BASS_QWORD OrderPosition(int order) { return 0x80000000u | (BASS_DWORD(order) & 0xFFFFu); }

// Truncates, so 0.756 gives 75.
int Percent(double v) { return int(v * 100); }

}  // namespace

// ---------------------------------------------------------------- BASS

BassMusicInterface::BassMusicInterface(plat::Window* window) : mBass(BASS_INSTANCE::Acquire()) {
    // mNewer chooses between the two library interfaces for flags, initialization, module loading
    // and global volume.
    mModuleFlags = mBass->mNewer ? 0x204 : 4;
    // Initializing the library must not change the master volume.
    const double saved = plat::GetProcessMasterVolume();
    if (mBass->mNewer) {
        mBass->BASS_InitNew(1, 44100, 0, window, nullptr);
        mBass->BASS_SetConfig(0, 2000);
    } else {
        mBass->BASS_InitOld(-1, 44100, 0, window);
    }
    plat::SetProcessMasterVolume(saved);
    mBass->BASS_Start();
}

// Stops and frees the library before releasing the shared instance acquired in the constructor.
BassMusicInterface::~BassMusicInterface() {
    mBass->BASS_Stop();
    mBass->BASS_Free();
    BASS_INSTANCE::Release();
}

// Pointers into the map stay valid until that id is erased.
BassMusicInterface::Song* BassMusicInterface::Find(int songId) {
    auto it = mSongs.find(songId);
    return it != mSongs.end() ? &it->second : nullptr;
}

const BassMusicInterface::Song* BassMusicInterface::FindSong(int songId) const {
    auto it = mSongs.find(songId);
    return it != mSongs.end() ? &it->second : nullptr;
}

// Only the volume argument varies: 0.5 is passed as 50.
void BassMusicInterface::ApplyAttributes(const Song& s) {
    mBass->BASS_ChannelSetAttributes(Handle(s), -1, Percent(s.volume), -101);
}

// The lowercased extension decides: "Theme.MP3" opens as a stream, while a path with no dot or
// with any other extension loads as a module, after a pak-layer open confirms that it exists.
// Loading an id already present replaces its map entry.
bool BassMusicInterface::LoadMusic(int songId, const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    Song s;
    if (ext == "wav" || ext == "ogg" || ext == "mp3") {
        s.stream = mBass->BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
        if (s.stream == 0) return false;
    } else {
        PakFileHandle* f = PakFOpen(path.c_str(), "rb");
        if (f == nullptr) return false;
        PakFClose(f);
        s.module = mBass->mNewer ? mBass->BASS_MusicLoadNew(0, path.c_str(), 0, 0, mModuleFlags, 0)
                                 : mBass->BASS_MusicLoadOld(0, path.c_str(), 0, 0, 4);
        if (s.module == 0) return false;
    }
    mSongs[songId] = s;
    return true;
}

// Stops the channel, seeks to row 0 of order offset (order 5 is position 0x80000005), adds the
// loop value only when looping, and plays with restart 0, keeping the position just set.
void BassMusicInterface::StartModule(Song& s, int offset, bool noLoop, bool fadeForm) {
    const BASS_DWORD h = Handle(s);
    mBass->BASS_ChannelStop(h);
    mBass->BASS_ChannelSetPosition(h, OrderPosition(offset));
    BASS_DWORD flags;
    if (mBass->mNewer)
        flags = (fadeForm ? 0x200 : 0x8200) | (noLoop ? 0 : 4);
    else
        flags = noLoop ? 0 : 4;
    mBass->BASS_ChannelSetFlags(h, flags);
    mBass->BASS_ChannelPlay(h, 0);
}

// An offset of -1 plays on from the current position; 0 restarts from the start; a positive offset
// restarts and then seeks there.
void BassMusicInterface::StartStream(Song& s, int offset, bool noLoop) {
    const BASS_DWORD h = Handle(s);
    mBass->BASS_ChannelSetFlags(h, noLoop ? 0 : 4);
    mBass->BASS_ChannelPlay(h, offset != -1);
    if (offset > 0) mBass->BASS_ChannelSetPosition(h, BASS_QWORD(offset));
}

// Starts at maxVolume with any fade cancelled; noLoop also becomes stopWhenFaded.
void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    s->volume = s->maxVolume;
    s->volumeChange = 0;
    s->stopWhenFaded = noLoop;
    ApplyAttributes(*s);
    mBass->BASS_ChannelStop(Handle(*s));
    if (s->module != 0)
        StartModule(*s, offset, noLoop, false);
    else
        StartStream(*s, offset, noLoop);
}

// Volume 0 means a later FadeIn rises from silence, since FadeIn keeps the current volume.
void BassMusicInterface::StopMusic(int songId) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    s->volume = 0;
    mBass->BASS_ChannelStop(Handle(*s));
}

void BassMusicInterface::PauseMusic(int songId) {
    if (Song* s = Find(songId)) mBass->BASS_ChannelPause(Handle(*s));
}

void BassMusicInterface::ResumeMusic(int songId) {
    if (Song* s = Find(songId)) mBass->BASS_ChannelPlay(Handle(*s), 0);
}

void BassMusicInterface::StopAllMusic() {
    for (auto& [id, s] : mSongs) {
        s.volume = 0;
        mBass->BASS_ChannelStop(Handle(s));
    }
}

// s stays valid through StopMusic, which does not erase the entry.
void BassMusicInterface::UnloadMusic(int songId) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    StopMusic(songId);
    if (s->stream != 0)
        mBass->BASS_StreamFree(s->stream);
    else
        mBass->BASS_MusicFree(s->module);
    mSongs.erase(songId);
}

void BassMusicInterface::UnloadAllMusic() {
    StopAllMusic();
    for (auto& [id, s] : mSongs) {
        if (s.stream != 0)
            mBass->BASS_StreamFree(s.stream);
        else
            mBass->BASS_MusicFree(s.module);
    }
    mSongs.clear();
}

// Only playing channels are paused and only paused ones resumed, so stopped songs stay stopped.
void BassMusicInterface::PauseAllMusic() {
    for (auto& [id, s] : mSongs)
        if (mBass->BASS_ChannelIsActive(Handle(s)) == kActivePlaying) mBass->BASS_ChannelPause(Handle(s));
}

void BassMusicInterface::ResumeAllMusic() {
    for (auto& [id, s] : mSongs)
        if (mBass->BASS_ChannelIsActive(Handle(s)) == kActivePaused) mBass->BASS_ChannelPlay(Handle(s), 0);
}

// Volume is not reset: after StopMusic the fade rises from 0, while a song already at maxVolume
// stays there. A module with an offset of -1 restarts from its beginning with its current flags.
void BassMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    s->volumeChange = speed;
    s->stopWhenFaded = noLoop;
    mBass->BASS_ChannelStop(Handle(*s));
    ApplyAttributes(*s);
    if (s->module != 0) {
        if (offset == -1)
            mBass->BASS_ChannelPlay(Handle(*s), 1);
        else
            StartModule(*s, offset, noLoop, true);
    } else {
        StartStream(*s, offset, noLoop);
    }
}

// A song already at 0 keeps its current volumeChange; stopWhenFaded is set either way.
void BassMusicInterface::FadeOut(int songId, bool stopWhenFaded, double speed) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    if (s->volume != 0) s->volumeChange = -speed;
    s->stopWhenFaded = stopWhenFaded;
}

// Every song gets the negative change, silent or not.
void BassMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
    for (auto& [id, s] : mSongs) {
        s.volumeChange = -speed;
        s.stopWhenFaded = stopWhenFaded;
    }
}

// Not clamped to maxVolume; only a fade step clamps.
void BassMusicInterface::SetSongVolume(int songId, double volume) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    s->volume = volume;
    ApplyAttributes(*s);
}

void BassMusicInterface::SetSongMaxVolume(int songId, double maxVolume) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    s->maxVolume = maxVolume;
    // Lowering the maximum pulls the current volume down; raising it leaves the volume as it is.
    s->volume = std::min(s->volume, maxVolume);
    ApplyAttributes(*s);
}

bool BassMusicInterface::IsPlaying(int songId) {
    Song* s = Find(songId);
    // Paused and stopped channels report false.
    return s != nullptr && mBass->BASS_ChannelIsActive(Handle(*s)) == kActivePlaying;
}

// The older interface scales by mGlobalVolumeScale when BASS_SetGlobalVolumes is available, and
// otherwise falls back to BASS_SetVolume in percent.
void BassMusicInterface::SetVolume(double volume) {
    if (mBass->mNewer) {
        mBass->BASS_SetConfig(6, BASS_DWORD(Percent(volume)));
        mBass->BASS_SetConfig(5, BASS_DWORD(Percent(volume)));
    } else if (mBass->BASS_SetGlobalVolumes != nullptr) {
        const int v = int(mGlobalVolumeScale * volume);
        mBass->BASS_SetGlobalVolumes(v, v, v);
    } else {
        mBass->BASS_SetVolume(BASS_DWORD(Percent(volume)));
    }
}

void BassMusicInterface::SetMusicAmplify(int songId, double amount) {
    if (Song* s = Find(songId)) mBass->BASS_MusicSetAttribute(Handle(*s), 0, BASS_DWORD(Percent(amount)));
}

// One fade step per call. With volume 0.5 and a change of -0.25, the song reaches exactly 0 on the
// second call without stopping, since only going below 0 clamps, and stops on the third if
// stopWhenFaded is set. Rising, 0.9 + 0.25 clamps to a maxVolume of 1.0.
void BassMusicInterface::Update() {
    for (auto& [id, s] : mSongs) {
        if (s.volumeChange == 0) continue;
        s.volume += s.volumeChange;
        if (s.volume > s.maxVolume) {
            s.volume = s.maxVolume;
            s.volumeChange = 0;
        } else if (s.volume < 0) {
            s.volume = 0;
            s.volumeChange = 0;
            if (s.stopWhenFaded) mBass->BASS_ChannelStop(Handle(s));
        }
        ApplyAttributes(s);
    }
}

// ---------------------------------------------------------------- FMOD

FModMusicInterface::FModMusicInterface(plat::Window*) : mFmod(FMOD_INSTANCE::Acquire()) {}

FModMusicInterface::~FModMusicInterface() { FMOD_INSTANCE::Release(); }

FModMusicInterface::Song* FModMusicInterface::Find(int songId) {
    auto it = mSongs.find(songId);
    return it != mSongs.end() ? &it->second : nullptr;
}

const FModMusicInterface::Song* FModMusicInterface::FindSong(int songId) const {
    auto it = mSongs.find(songId);
    return it != mSongs.end() ? &it->second : nullptr;
}

// Channel volume is scale × global × song volume, truncated, and a sample plays on the channel
// numbered by its song id. Example: a scale of 255, a global volume of 0.5 and a song volume of
// 0.8 give 102.
void FModMusicInterface::ApplyVolume(int songId, const Song& s) {
    if (s.module != nullptr)
        mFmod->FMUSIC_SetMasterVolume(s.module, int(mModuleVolumeScale * mGlobalVolume * s.volume));
    else
        mFmod->FSOUND_SetVolume(songId, int(mSampleVolumeScale * mGlobalVolume * s.volume));
}

bool FModMusicInterface::LoadMusic(int songId, const std::string& path) {
    FMUSIC_MODULE* m = mFmod->FMUSIC_LoadSong(path.c_str());
    if (m == nullptr) return false;
    Song s;
    s.module = m;
    mSongs[songId] = s;
    return true;
}

// path carries no extension; LoadCachedSample looks for a cached WAV, then for path + ".ogg".
bool FModMusicInterface::LoadSampleMusic(int songId, const std::string& path, bool loop) {
    FSOUND_SAMPLE* sample = LoadCachedSample(path);
    if (sample == nullptr) return false;
    Song s;
    s.sample = sample;
    s.loop = loop;
    mSongs[songId] = s;
    return true;
}

// Joins the intro and loop samples into one sample that loops from the end of the intro to the
// total end, so the intro plays once. Both parts must share frequency and mode, and each failure
// frees whatever was loaded.
bool FModMusicInterface::LoadIntroLoopMusic(int songId, const std::string& introPath, const std::string& loopPath,
                                            bool loop) {
    FSOUND_SAMPLE* intro = LoadCachedSample(introPath);
    FSOUND_SAMPLE* body = LoadCachedSample(loopPath);
    auto freeBoth = [&] {
        if (intro != nullptr) mFmod->FSOUND_Sample_Free(intro);
        if (body != nullptr) mFmod->FSOUND_Sample_Free(body);
    };
    if (intro == nullptr || body == nullptr) {
        freeBoth();
        return false;
    }
    int introFreq = 0, bodyFreq = 0, vol, pan, pri;
    mFmod->FSOUND_Sample_GetDefaults(intro, &introFreq, &vol, &pan, &pri);
    mFmod->FSOUND_Sample_GetDefaults(body, &bodyFreq, &vol, &pan, &pri);
    const unsigned mode = mFmod->FSOUND_Sample_GetMode(intro);
    if (introFreq != bodyFreq || mode != mFmod->FSOUND_Sample_GetMode(body)) {
        freeBoth();
        return false;
    }
    // Lengths are in sample frames and align converts them to bytes: a 1000-frame stereo 16-bit
    // intro is 4000 bytes, so the body is copied at byte 4000.
    const unsigned introLen = mFmod->FSOUND_Sample_GetLength(intro);
    const unsigned bodyLen = mFmod->FSOUND_Sample_GetLength(body);
    const int channels = (mode & FSOUND_MONO) ? 1 : 2;
    const int bits = (mode & FSOUND_8BITS) ? 8 : 16;
    const unsigned align = unsigned(channels * bits / 8);
    FSOUND_SAMPLE* joined =
        mFmod->FSOUND_Sample_Alloc(FSOUND_FREE, int(introLen + bodyLen), mode | FSOUND_LOOP_NORMAL, introFreq, 255, 128, 0);
    if (joined == nullptr) {
        freeBoth();
        return false;
    }
    void *d1 = nullptr, *d2 = nullptr;
    unsigned dl1 = 0, dl2 = 0;
    mFmod->FSOUND_Sample_Lock(joined, 0, int((introLen + bodyLen) * align), &d1, &d2, &dl1, &dl2);
    unsigned at = 0;
    for (FSOUND_SAMPLE* src : {intro, body}) {
        const unsigned bytes = mFmod->FSOUND_Sample_GetLength(src) * align;
        void *s1 = nullptr, *s2 = nullptr;
        unsigned sl1 = 0, sl2 = 0;
        mFmod->FSOUND_Sample_Lock(src, 0, int(bytes), &s1, &s2, &sl1, &sl2);
        // Only the first locked region of each side is copied, capped by the room left in it. at
        // still advances by the full length, so the body lands after the whole intro.
        const unsigned n = std::min({sl1, bytes, dl1 > at ? dl1 - at : 0u});
        if (d1 != nullptr && s1 != nullptr && n > 0) std::memcpy(static_cast<uint8_t*>(d1) + at, s1, n);
        at += bytes;
        mFmod->FSOUND_Sample_Unlock(src, s1, s2, sl1, sl2);
    }
    mFmod->FSOUND_Sample_Unlock(joined, d1, d2, dl1, dl2);
    // The parts are freed once their bytes are in joined, which alone is kept.
    freeBoth();
    mFmod->FSOUND_Sample_SetLoopPoints(joined, int(introLen), int(introLen + bodyLen));
    Song s;
    s.sample = joined;
    s.loop = loop;
    mSongs[songId] = s;
    return true;
}

// Tries the cached WAV under the app data folder first. Otherwise it loads path + ".ogg", writes
// the decoded PCM there as a plain WAV for next time, and returns the .ogg sample.
FSOUND_SAMPLE* FModMusicInterface::LoadCachedSample(const std::string& path) {
    const std::string cachePath = GetAppDataFolder() + "cached\\" + GetFileName(path, true) + ".wav";
    // Creates the cache directory before either the load or the write.
    MkDir(GetFileDir(cachePath));
    if (FSOUND_SAMPLE* cached = mFmod->FSOUND_Sample_Load(FSOUND_FREE, cachePath.c_str(), 0, 0)) return cached;
    FSOUND_SAMPLE* sample = mFmod->FSOUND_Sample_Load(FSOUND_FREE, (path + ".ogg").c_str(), 0, 0);
    if (sample == nullptr) return nullptr;
    const unsigned mode = mFmod->FSOUND_Sample_GetMode(sample);
    int freq = 0, vol, pan, pri;
    mFmod->FSOUND_Sample_GetDefaults(sample, &freq, &vol, &pan, &pri);
    Sound::PcmSound pcm;
    pcm.format.channels = (mode & FSOUND_MONO) ? 1 : 2;
    pcm.format.bitsPerSample = (mode & FSOUND_8BITS) ? 8 : 16;
    pcm.format.samplesPerSec = uint32_t(freq);
    pcm.format.blockAlign = uint16_t(pcm.format.channels * pcm.format.bitsPerSample / 8);
    pcm.format.avgBytesPerSec = pcm.format.samplesPerSec * pcm.format.blockAlign;
    // Frame count times blockAlign gives the byte count.
    const unsigned bytes = mFmod->FSOUND_Sample_GetLength(sample) * pcm.format.blockAlign;
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    mFmod->FSOUND_Sample_Lock(sample, 0, int(bytes), &p1, &p2, &l1, &l2);
    // The lock may return the bytes in two regions; both are appended in order.
    if (p1 != nullptr) pcm.pcm.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + l1);
    if (p2 != nullptr) pcm.pcm.insert(pcm.pcm.end(), static_cast<uint8_t*>(p2), static_cast<uint8_t*>(p2) + l2);
    const std::vector<uint8_t> file = Sound::BuildPlainWav(pcm);
    plat::WriteFileAtomic(cachePath, file.data(), file.size());
    mFmod->FSOUND_Sample_Unlock(sample, p1, p2, l1, l2);
    return sample;
}

// Loop mode comes from the Song, not from a noLoop argument.
void FModMusicInterface::StartSample(int songId, Song& s) {
    mFmod->FSOUND_PlaySound(songId, s.sample);
    mFmod->FSOUND_SetLoopMode(songId, s.loop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
}

// For samples, offset and noLoop are not used, and unlike the BASS backend, stopWhenFaded is left
// unchanged.
void FModMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    s->volume = s->maxVolume;
    s->volumeChange = 0;
    if (s->module != nullptr) {
        ApplyVolume(songId, *s);
        mFmod->FMUSIC_SetLooping(s->module, !noLoop);
        mFmod->FMUSIC_PlaySong(s->module);
        mFmod->FMUSIC_SetOrder(s->module, offset);
    } else {
        StartSample(songId, *s);
        ApplyVolume(songId, *s);
    }
}

void FModMusicInterface::StopMusic(int songId) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    s->volume = 0;
    if (s->module != nullptr)
        mFmod->FMUSIC_StopSong(s->module);
    else
        mFmod->FSOUND_StopSound(songId);
}

// StopMusic on each id sets every volume to 0.
void FModMusicInterface::StopAllMusic() {
    for (auto& [id, s] : mSongs) StopMusic(id);
}

void FModMusicInterface::PauseMusic(int songId) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    if (s->module != nullptr)
        mFmod->FMUSIC_SetPaused(s->module, 1);
    else
        mFmod->FSOUND_SetPaused(songId, 1);
}

void FModMusicInterface::ResumeMusic(int songId) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    if (s->module != nullptr)
        mFmod->FMUSIC_SetPaused(s->module, 0);
    else
        mFmod->FSOUND_SetPaused(songId, 0);
}

// Nothing already playing is restarted. A module still jumps to offset unless it is -1, and the
// volume starts from its current value.
void FModMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    s->volumeChange = speed;
    if (s->module != nullptr) {
        ApplyVolume(songId, *s);
        mFmod->FMUSIC_SetLooping(s->module, !noLoop);
        if (!mFmod->FMUSIC_IsPlaying(s->module)) mFmod->FMUSIC_PlaySong(s->module);
        if (offset != -1) mFmod->FMUSIC_SetOrder(s->module, offset);
    } else {
        if (!mFmod->FSOUND_IsPlaying(songId)) StartSample(songId, *s);
        ApplyVolume(songId, *s);
    }
}

void FModMusicInterface::FadeOut(int songId, bool stopWhenFaded, double speed) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    s->stopWhenFaded = stopWhenFaded;
    s->volumeChange = -speed;
}

void FModMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
    for (auto& [id, s] : mSongs) {
        s.stopWhenFaded = stopWhenFaded;
        s.volumeChange = -speed;
    }
}

void FModMusicInterface::SetSongVolume(int songId, double volume) {
    Song* s = Find(songId);
    if (s == nullptr) return;
    s->volume = volume;
    ApplyVolume(songId, *s);
}

bool FModMusicInterface::IsPlaying(int songId) {
    Song* s = Find(songId);
    if (s == nullptr) return false;
    return s->module != nullptr ? mFmod->FMUSIC_IsPlaying(s->module) != 0 : mFmod->FSOUND_IsPlaying(songId) != 0;
}

// The global factor is part of every channel volume, so each song is re-applied.
void FModMusicInterface::SetVolume(double volume) {
    mGlobalVolume = volume;
    for (auto& [id, s] : mSongs) ApplyVolume(id, s);
}

// The same fade step as the BASS backend; at 0 it stops either the module or the song's channel.
void FModMusicInterface::Update() {
    for (auto& [id, s] : mSongs) {
        if (s.volumeChange == 0) continue;
        s.volume += s.volumeChange;
        if (s.volume > s.maxVolume) {
            s.volume = s.maxVolume;
            s.volumeChange = 0;
        } else if (s.volume < 0) {
            s.volume = 0;
            s.volumeChange = 0;
            if (s.stopWhenFaded) {
                if (s.module != nullptr)
                    mFmod->FMUSIC_StopSong(s.module);
                else
                    mFmod->FSOUND_StopSound(id);
            }
        }
        ApplyVolume(id, s);
    }
}

}  // namespace Kavo
