// The framework's sound manager and its instances (with and without a
// device), its WAV/AU readers and cache files, and the music interfaces over
// fake tables of the two music libraries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "../platform/TempDir.h"
#include "SoundTestSupport.h"
#include "app/Common.h"
#include "platform/Process.h"
#include "platform/Time.h"
#include "sound/FrameworkWave.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"

using namespace Kavo;
using namespace soundtest;

namespace {

// Any non-null value serves as the window; with nullptr the manager stays uninitialized, as the
// first test shows. The tests only pass this pointer to the manager.
plat::Window* const kWindow = reinterpret_cast<plat::Window*>(0x10);

// Each test gets its own temp folder as app data, a memory output at 22050 Hz and a manual clock
// starting at 5000. TearDown returns to the SDL output and clears injected failures so later tests
// start clean.
struct ManagerTest : ::testing::Test {
    TempDir dir;
    plat::ManualClock clock{5000};
    std::unique_ptr<plat::ScopedClock> scoped;
    void SetUp() override {
        plat::ClearSoundFailures();
        plat::SetSoundOutput(plat::SoundOutput::Memory, 22050);
        SetAppDataFolder(dir / "appdata");
        scoped = std::make_unique<plat::ScopedClock>(clock);
    }
    void TearDown() override {
        scoped.reset();
        plat::SetSoundOutput(plat::SoundOutput::Sdl);
        plat::ClearSoundFailures();
    }
    void Copy(const std::string& fixture, const std::string& name) {
        const auto bytes = ReadData(fixture);
        ASSERT_TRUE(plat::WriteFileAtomic(dir / name, bytes.data(), bytes.size()));
    }
    int32_t Volume(SoundInstance* s) {
        // Starts at 1, above every attenuation these tests expect, so a GetVolume that writes
        // nothing is visible.
        int32_t v = 1;
        static_cast<DSoundInstance*>(s)->Buffer()->GetVolume(&v);
        return v;
    }
};

TEST_F(ManagerTest, WithoutWindowNothingLoadsAndInstancesAreSilent) {
    DSoundManager m(nullptr, false);
    EXPECT_FALSE(m.Initialized());
    // Without a window, both loads give 255 and nothing is counted. Slot 255 still hands out a
    // non-null instance, which refuses to play and counts as released. Slot 256 is out of range.
    EXPECT_EQ(m.LoadSound("anything"), 255);
    EXPECT_EQ(m.LoadSound("anything"), 255);
    EXPECT_EQ(m.GetNumSounds(), 0);
    SoundInstance* s = m.GetSoundInstance(255);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->Play(false, true));
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(s->IsReleased());
    EXPECT_EQ(m.GetSoundInstance(256), nullptr);
}

TEST_F(ManagerTest, LoadsWavAndAuAndPlaysInstances) {
    Copy("sine16s.wav", "stereo.wav");
    Copy("mulaw.au", "law.au");
    Copy("linear.au", "lin.au");
    DSoundManager m(kWindow, false);
    ASSERT_TRUE(m.Initialized());
    EXPECT_EQ(m.LoadSound(dir / "stereo"), 255);
    EXPECT_EQ(m.LoadSound(dir / "stereo"), 255);  // by its name again
    EXPECT_TRUE(m.LoadSoundAt(0, dir / "law"));
    EXPECT_TRUE(m.LoadSoundAt(1, dir / "lin"));
    EXPECT_FALSE(m.LoadSoundAt(2, dir / "missing"));
    // A failed load still records its name at the slot.
    EXPECT_EQ(m.GetSoundName(2), dir / "missing");
    EXPECT_EQ(m.GetNumSounds(), 3);
    EXPECT_EQ(m.GetFreeSoundId(), 2);
    plat::WaveFormat f;
    m.GetBuffer(0)->GetFormat(&f);
    EXPECT_EQ(f.bitsPerSample, 16);  // mu-law widens to 16 bits
    m.GetBuffer(1)->GetFormat(&f);
    EXPECT_EQ(f.bitsPerSample, 8);
    SoundInstance* s = m.GetSoundInstance(255);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->Play(false, true));
    std::vector<int16_t> out(2 * 22050);
    // After 1000 frames of the 22050 Hz output, the stereo sine peaks above 10000. A further 22050
    // frames take it past its end, after which the instance is released.
    m.Device()->Render(out.data(), 1000);
    EXPECT_GT(Peak(out, 0, 0, 1000), 10000);
    EXPECT_TRUE(s->IsPlaying());
    m.Device()->Render(out.data(), 22050);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(s->IsReleased());
}

TEST_F(ManagerTest, InstanceVolumeFollowsTheProductOfVolumes) {
    Copy("sine8m.wav", "a.wav");
    DSoundManager m(kWindow, false);
    ASSERT_TRUE(m.LoadSoundAt(3, dir / "a"));
    SoundInstance* s = m.GetSoundInstance(3);
    // SetVolume takes a linear factor, which the buffer receives as an attenuation: 1 gives 0, 0
    // gives -10000, and 0.5 and 0.1 fall in between.
    const std::pair<double, int32_t> cases[] = {{1, 0}, {0.5, -605}, {0.1, -1682}, {0, -10000}};
    for (auto [v, cb] : cases) {
        s->SetVolume(v);
        EXPECT_EQ(Volume(s), cb) << v;
    }
    s->SetVolume(1);
    m.SetVolume(0.5);  // the manager's factor reaches every channel
    EXPECT_EQ(Volume(s), -605);
    // SetBaseVolume changes the factor for sound 3, as seen on an instance created afterwards.
    m.SetBaseVolume(3, 0.1);
    EXPECT_EQ(Volume(m.GetSoundInstance(3)), -1956);  // 0.5 x 0.1 of a new instance
}

TEST_F(ManagerTest, PitchStaysInTheDevicesRange) {
    Copy("sine8m.wav", "a.wav");
    DSoundManager m(kWindow, false);
    ASSERT_TRUE(m.LoadSoundAt(0, dir / "a"));
    auto* s = static_cast<DSoundInstance*>(m.GetSoundInstance(0));
    EXPECT_EQ(s->NativeFrequency(), 22050u);
    // Every 12 semitones double or halve the 22050 Hz native rate. ±200 semitones fall outside the
    // range and are held at 100000 and 100 Hz.
    const std::pair<double, uint32_t> cases[] = {{12, 44100}, {-12, 11025}, {200, 100000}, {-200, 100}};
    for (auto [semitones, hz] : cases) {
        s->AdjustPitch(semitones);
        uint32_t f = 0;
        s->Buffer()->GetFrequency(&f);
        EXPECT_NEAR(f, hz, 1) << semitones;
    }
}

TEST_F(ManagerTest, ChannelsAreReusedAfterTheSweep) {
    Copy("sine8m.wav", "a.wav");
    DSoundManager m(kWindow, false);
    ASSERT_TRUE(m.LoadSoundAt(0, dir / "a"));
    std::vector<SoundInstance*> all;
    // All 32 channels are filled with looping instances, so the 33rd request finds none free.
    for (int i = 0; i < 32; ++i) {
        all.push_back(m.GetSoundInstance(0));
        ASSERT_NE(all.back(), nullptr);
        all.back()->Play(true, true);  // looping: never ends by itself
    }
    EXPECT_EQ(m.GetSoundInstance(0), nullptr);
    // Restarted without looping, this instance ends within 4000 frames, which frees its channel
    // for a new instance.
    all[5]->Play(false, true);
    std::vector<int16_t> out(2 * 4000);
    m.Device()->Render(out.data(), 4000);  // the non-looping one has ended
    EXPECT_NE(m.GetSoundInstance(0), nullptr);  // its channel is taken over
    // Stopping all keeps the auto-release flags: the sweep a second later
    // deletes every one of them (the fresh instance never played: it stays).
    m.StopAllSounds();
    clock.Advance(1001);
    EXPECT_NE(m.GetSoundInstance(0), nullptr);
    int live = 0;
    for (int i = 0; i < 32; ++i) live += m.Channel(i) != nullptr ? 1 : 0;
    // Two channels remain: the never-played instance from before StopAllSounds and the one created
    // after the clock moved on.
    EXPECT_EQ(live, 2);
}

TEST_F(ManagerTest, FailedDuplicateGivesASilentInstance) {
    Copy("sine8m.wav", "a.wav");
    DSoundManager m(kWindow, false);
    ASSERT_TRUE(m.LoadSoundAt(0, dir / "a"));
    // With Duplicate failing, the manager still returns an instance, one that will not play.
    plat::InjectSoundFailure(plat::SoundCall::Duplicate, plat::DSERR_OUTOFMEMORY);
    SoundInstance* s = m.GetSoundInstance(0);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->Play(false, false));
}

TEST_F(ManagerTest, CacheIsWrittenReadAndRewrittenWhenStale) {
    Copy("mulaw.au", "law.au");
    const std::string name = "law";
    // A relative name: the sound is found from the current folder.
    const std::string previous = plat::CurrentDir();
    // The current folder is switched to the temp folder so the relative name "law" resolves there;
    // it is restored at the end.
    ASSERT_TRUE(plat::SetCurrentFolder(dir.Path()));
    {
        DSoundManager m(kWindow, false);
        ASSERT_TRUE(m.LoadSoundAt(0, name));
    }
    const std::string cache = DSoundManager::CachePath(name);
    // The first cache is kept to compare with the rewritten one below.
    std::vector<uint8_t> first;
    ASSERT_TRUE(plat::ReadWholeFile(cache, first));
    EXPECT_EQ(std::string(first.begin() + 36, first.begin() + 40), "dep ");
    // Read back from the cache: the same PCM.
    {
        DSoundManager m(kWindow, false);
        ASSERT_TRUE(m.ReadWav(0, cache));
        Sound::PcmSound direct;
        const auto au = ReadData("mulaw.au");
        ASSERT_TRUE(Sound::ParseAu(au.data(), au.size(), direct));
        void *p1, *p2;
        uint32_t n1, n2;
        m.GetBuffer(0)->Lock(0, 0, &p1, &n1, &p2, &n2, plat::DSBLOCK_ENTIREBUFFER);
        // The whole locked buffer must equal the PCM that ParseAu gives from the source, so the
        // cache round-trips the decoded data.
        EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1), direct.pcm);
    }
    // A newer source makes the cache stale: it is decoded again and rewritten.
    Copy("linear.au", "law.au");
    {
        DSoundManager m(kWindow, false);
        // The source file now differs from the one recorded in the cache, so ReadWav refuses the
        // cache. LoadSoundAt then decodes the 8-bit linear file again.
        EXPECT_FALSE(m.ReadWav(0, cache));
        ASSERT_TRUE(m.LoadSoundAt(0, name));
        plat::WaveFormat f;
        m.GetBuffer(0)->GetFormat(&f);
        EXPECT_EQ(f.bitsPerSample, 8);
    }
    std::vector<uint8_t> second;
    ASSERT_TRUE(plat::ReadWholeFile(cache, second));
    // The rewritten cache holds the new decoding, so it differs from the first.
    EXPECT_NE(first, second);
    plat::SetCurrentFolder(previous);
}

TEST_F(ManagerTest, UnsafeNamesGetNoCache) {
    // Refused names: rooted with either slash, with a drive, "ab", and any with a ".." part, even
    // "sub/../x", which stays inside.
    for (const char* name : {"\\abs", "/abs", "C:x", "ab", "..\\up", "a\\..\\..\\up", "sub/../x"})
        EXPECT_EQ(DSoundManager::CachePath(name), "") << name;
    EXPECT_EQ(DSoundManager::CachePath("sounds\\click"), GetAppDataFolder() + "cached\\sounds\\click.wav");
}

TEST(FrameworkWave, MuLawExpansion) {
    // Expected expansions of single bytes; both 0xFF and 0x7F map to 0.
    const std::pair<uint8_t, int16_t> cases[] = {{0xFF, 0}, {0x80, 1020}, {0x00, -1020}, {0x7F, 0}, {0xF0, 120}};
    for (auto [byte, value] : cases) EXPECT_EQ(Sound::MuLawToLinear(byte), value) << int(byte);
}

TEST(FrameworkWave, ReadersRefuseDamagedFiles) {
    Sound::PcmSound s;
    const auto wav = ReadData("sine8m.wav");
    EXPECT_TRUE(Sound::ParseFrameworkWav(wav.data(), wav.size(), nullptr, s));
    // Each cut, from an empty input to two bytes short of the whole file, must be refused.
    for (size_t cut : {size_t(0), size_t(11), size_t(30), size_t(43), wav.size() - 2}) {
        EXPECT_FALSE(Sound::ParseFrameworkWav(wav.data(), cut, nullptr, s)) << cut;
    }
    const auto adpcm = ReadData("adpcm.wav");
    EXPECT_FALSE(Sound::ParseFrameworkWav(adpcm.data(), adpcm.size(), nullptr, s));
    const auto au = ReadData("mulaw.au");
    EXPECT_TRUE(Sound::ParseAu(au.data(), au.size(), s));
    for (size_t cut : {size_t(0), size_t(23), size_t(50)}) EXPECT_FALSE(Sound::ParseAu(au.data(), cut, s)) << cut;
    // A cache's data is unscrambled with its own byte, and a stale source refuses it.
    Sound::PcmSound src;
    src.format.channels = 1;
    src.format.samplesPerSec = 8000;
    src.format.bitsPerSample = 8;
    src.pcm = {1, 2, 3, 4};
    const auto cache = Sound::BuildCacheWav(src, "C:\\snd\\x.au", 77, 0x5A);
    // The size is 71 header bytes plus the 11-character source path and the 4 PCM bytes. The
    // scramble byte 0x5A sits at 62 plus the path's 11 characters.
    EXPECT_EQ(cache.size(), 71u + 11 + 4);
    EXPECT_EQ(cache[62 + 11], 0x5A);
    // The resolver reports 77 for the recorded path, matching the cache, so the data is accepted
    // and unscrambled back to {1, 2, 3, 4}. Reporting 78 instead makes the cache stale, and it is
    // refused.
    EXPECT_TRUE(Sound::ParseFrameworkWav(cache.data(), cache.size(), [](const std::string& p) {
        return p == "C:\\snd\\x.au" ? uint64_t(77) : 0;
    }, s));
    EXPECT_EQ(s.pcm, src.pcm);
    EXPECT_FALSE(Sound::ParseFrameworkWav(cache.data(), cache.size(), [](const std::string&) { return uint64_t(78); }, s));
}

// ---------------------------------------------------------------- music

std::vector<std::string> gCalls;
// Channel states that the fakes set and FakeActive reports: Stop stores 0, Play 1, Pause 3. An
// unknown handle reads 0.
std::map<BASS_DWORD, BASS_DWORD> gActive;
// Set to false to imitate the older library: BASS_SetConfig is missing and BASS_Init has the
// shorter signature.
bool gNewer = true;
// An entry name the resolvers report as missing.
const char* gMissing = nullptr;

void Log(const std::string& s) { gCalls.push_back(s); }
BASS_BOOL FakeInitNew(int d, BASS_DWORD, BASS_DWORD, void*, const void*) { Log("Init " + std::to_string(d)); return 1; }
BASS_BOOL FakeInitOld(int d, BASS_DWORD, BASS_DWORD, void*) { Log("InitOld " + std::to_string(d)); return 1; }
BASS_BOOL FakeVoid() { return 1; }
BASS_DWORD FakeSetConfig(BASS_DWORD o, BASS_DWORD v) { Log("SetConfig " + std::to_string(o) + " " + std::to_string(v)); return 1; }
BASS_BOOL FakeGlobal(int a, int, int) { Log("SetGlobalVolumes " + std::to_string(a)); return 1; }
BASS_BOOL FakeStop(BASS_DWORD h) { Log("Stop " + std::to_string(h)); gActive[h] = 0; return 1; }
BASS_BOOL FakePlay(BASS_DWORD h, BASS_BOOL r) { Log("Play " + std::to_string(h) + " " + std::to_string(r)); gActive[h] = 1; return 1; }
BASS_BOOL FakePause(BASS_DWORD h) { Log("Pause " + std::to_string(h)); gActive[h] = 3; return 1; }
BASS_BOOL FakeAttr(BASS_DWORD h, int f, int v, int p) {
    Log("Attr " + std::to_string(h) + " " + std::to_string(f) + " " + std::to_string(v) + " " + std::to_string(p));
    return 1;
}
BASS_BOOL FakeSetPos(BASS_DWORD h, BASS_QWORD p) { Log("Pos " + std::to_string(h) + " " + std::to_string(p)); return 1; }
BASS_DWORD FakeActive(BASS_DWORD h) { return gActive[h]; }
BASS_BOOL FakeFlags(BASS_DWORD h, BASS_DWORD f) { Log("Flags " + std::to_string(h) + " " + std::to_string(f)); return 1; }
// Every stream gets handle 20 and every module 30, which is why the logged calls name channel 20.
BASS_DWORD FakeStream(BASS_BOOL, const void* f, BASS_DWORD, BASS_DWORD, BASS_DWORD) {
    Log(std::string("Stream ") + static_cast<const char*>(f));
    return 20;
}
BASS_DWORD FakeMusicLoad(BASS_BOOL, const void*, BASS_QWORD, BASS_DWORD, BASS_DWORD flags, BASS_DWORD) {
    Log("MusicLoad " + std::to_string(flags));
    return 30;
}

// gMissing is checked before the table. With gNewer false, SetConfig is withheld and Init resolves
// to the older form.
void* BassResolver(const char* name) {
    const std::string n = name;
    if (gMissing != nullptr && n == gMissing) return nullptr;
    static const std::map<std::string, void*> table = {
        {"BASS_Init", reinterpret_cast<void*>(FakeInitNew)},
        {"BASS_SetConfig", reinterpret_cast<void*>(FakeSetConfig)},
        {"BASS_SetGlobalVolumes", reinterpret_cast<void*>(FakeGlobal)},
        {"BASS_ChannelStop", reinterpret_cast<void*>(FakeStop)},
        {"BASS_ChannelPlay", reinterpret_cast<void*>(FakePlay)},
        {"BASS_ChannelPause", reinterpret_cast<void*>(FakePause)},
        {"BASS_ChannelSetAttributes", reinterpret_cast<void*>(FakeAttr)},
        {"BASS_ChannelSetPosition", reinterpret_cast<void*>(FakeSetPos)},
        {"BASS_ChannelIsActive", reinterpret_cast<void*>(FakeActive)},
        {"BASS_ChannelSetFlags", reinterpret_cast<void*>(FakeFlags)},
        {"BASS_StreamCreateFile", reinterpret_cast<void*>(FakeStream)},
        {"BASS_MusicLoad", reinterpret_cast<void*>(FakeMusicLoad)},
    };
    if (!gNewer && n == "BASS_SetConfig") return nullptr;
    if (!gNewer && n == "BASS_Init") return reinterpret_cast<void*>(FakeInitOld);
    auto it = table.find(n);
    if (it != table.end()) return it->second;
    return reinterpret_cast<void*>(FakeVoid);  // entries the interface never calls
}

// Each test starts with an empty log and state table, the newer library and no missing entry.
// TearDown removes the resolver.
struct BassTest : ::testing::Test {
    void SetUp() override {
        gCalls.clear();
        gActive.clear();
        gNewer = true;
        gMissing = nullptr;
        SetBassResolver(BassResolver);
    }
    void TearDown() override { SetBassResolver(nullptr); }
    // True if this exact call text was logged since the log was last cleared.
    bool Called(const std::string& s) { return std::find(gCalls.begin(), gCalls.end(), s) != gCalls.end(); }
};

// The base interface loads nothing and reports nothing playing.
TEST(MusicInterfaceBase, PlaysNothing) {
    MusicInterface m;
    EXPECT_FALSE(m.LoadMusic(1, "x.ogg"));
    m.PlayMusic(1, 0, false);
    m.FadeIn(1, -1, 0.1, false);
    m.Update();
    EXPECT_FALSE(m.IsPlaying(1));
}

TEST_F(BassTest, LoadsStreamsByExtensionAndSharesTheLibrary) {
    {
        BassMusicInterface a(nullptr);
        // Each interface holds one reference to a shared library instance; the count drops to 0
        // once both are gone.
        EXPECT_EQ(BASS_INSTANCE::RefCount(), 1);
        {
            BassMusicInterface b(nullptr);
            EXPECT_EQ(BASS_INSTANCE::RefCount(), 2);
        }
        EXPECT_TRUE(Called("Init 1"));
        EXPECT_TRUE(Called("SetConfig 0 2000"));
        // The upper-case OGG extension still loads as a stream.
        EXPECT_TRUE(a.LoadMusic(1, "music/Theme.OGG"));
        EXPECT_TRUE(Called("Stream music/Theme.OGG"));
        EXPECT_FALSE(a.LoadMusic(2, "missing.mod"));  // a module must open first
        EXPECT_EQ(a.FindSong(2), nullptr);
        // The 0.5 volume reaches two config options as 50.
        a.SetVolume(0.5);
        EXPECT_TRUE(Called("SetConfig 6 50"));
        EXPECT_TRUE(Called("SetConfig 5 50"));
    }
    EXPECT_EQ(BASS_INSTANCE::RefCount(), 0);
}

TEST_F(BassTest, FadesRunInUpdate) {
    BassMusicInterface m(nullptr);
    ASSERT_TRUE(m.LoadMusic(1, "a.wav"));
    // A fade-out at volume 0 changes nothing but the stop flag.
    m.FadeOut(1, true, 0.25);
    EXPECT_EQ(m.FindSong(1)->volumeChange, 0);
    EXPECT_TRUE(m.FindSong(1)->stopWhenFaded);
    // A fade-in stops at the maximum.
    m.SetSongMaxVolume(1, 0.5);
    m.FadeIn(1, -1, 0.3, false);
    EXPECT_TRUE(Called("Play 20 0"));
    // Starting from 0 with a 0.3 step, the first update gives 0.3. The second is held at the 0.5
    // maximum, which ends the fade, and the attribute call carries 50.
    m.Update();
    EXPECT_DOUBLE_EQ(m.FindSong(1)->volume, 0.3);
    m.Update();
    EXPECT_DOUBLE_EQ(m.FindSong(1)->volume, 0.5);
    EXPECT_EQ(m.FindSong(1)->volumeChange, 0);
    EXPECT_TRUE(Called("Attr 20 -1 50 -101"));
    EXPECT_TRUE(m.IsPlaying(1));
    // A fade-out below 0 with the stop flag stops the channel at 0.
    m.FadeOut(1, true, 0.3);
    m.Update();
    // The log is cleared so that Stop can only come from the second update, where 0.5 - 0.3 - 0.3
    // falls below 0 and is held at 0.
    gCalls.clear();
    m.Update();
    EXPECT_DOUBLE_EQ(m.FindSong(1)->volume, 0);
    EXPECT_TRUE(Called("Stop 20"));
    EXPECT_FALSE(m.IsPlaying(1));
}

TEST_F(BassTest, PauseAndResumeAllFollowChannelStates) {
    BassMusicInterface m(nullptr);
    m.LoadMusic(1, "a.wav");
    m.PlayMusic(1, 0, false);
    EXPECT_TRUE(Called("Flags 20 4"));
    // Pause stores state 3 for channel 20. ResumeAllMusic reads that state and plays the channel
    // again.
    m.PauseAllMusic();
    EXPECT_TRUE(Called("Pause 20"));
    gCalls.clear();
    m.ResumeAllMusic();
    EXPECT_TRUE(Called("Play 20 0"));
}

TEST_F(BassTest, OlderLibraryUsesGlobalVolumes) {
    gNewer = false;
    BassMusicInterface m(nullptr);
    // The older Init is called with -1, and the volume goes through SetGlobalVolumes because
    // SetConfig is absent.
    EXPECT_TRUE(Called("InitOld -1"));
    m.SetVolume(0.5);
    EXPECT_TRUE(Called("SetGlobalVolumes 20"));
}

TEST_F(BassTest, MissingLibraryOrEntryEndsTheProgram) {
    SetBassResolver(nullptr);
    // Each constructor runs in a death-test child process with SDL's dummy video driver. Without a
    // resolver it exits with code 1 naming the library; with one entry missing it names that
    // entry.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            BassMusicInterface m(nullptr);
        },
        ::testing::ExitedWithCode(1), "Can't find bass.dll.");
    SetBassResolver(BassResolver);
    gMissing = "BASS_ChannelPause";
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            BassMusicInterface m(nullptr);
        },
        ::testing::ExitedWithCode(1), "BASS_ChannelPause function not found in bass.dll");
}

// FMOD: modules and sample channels.
int gFmodVolume = -1;
// Placeholder module pointer returned for "song.xm"; any other name loads nothing.
FMUSIC_MODULE* const kModule = reinterpret_cast<FMUSIC_MODULE*>(0x40);
FMUSIC_MODULE* FakeLoadSong(const char* name) { return std::string(name) == "song.xm" ? kModule : nullptr; }
FSOUND_BOOL FakeMasterVolume(FMUSIC_MODULE*, int v) {
    gFmodVolume = v;
    return 1;
}
FSOUND_BOOL FakeModuleOp(FMUSIC_MODULE*) { return 1; }
FSOUND_BOOL FakeModuleFlag(FMUSIC_MODULE*, FSOUND_BOOL) { return 1; }
FSOUND_BOOL FakeModuleOrder(FMUSIC_MODULE*, int) { return 1; }
FSOUND_BOOL FakeIsPlayingModule(FMUSIC_MODULE*) { return 0; }

// The module entries are returned before gMissing is checked, so only the other entries can be
// made missing.
void* FmodResolver(const char* name) {
    const std::string n = name;
    if (n == "_FMUSIC_LoadSong@4") return reinterpret_cast<void*>(FakeLoadSong);
    if (n == "_FMUSIC_SetMasterVolume@8") return reinterpret_cast<void*>(FakeMasterVolume);
    if (n == "_FMUSIC_PlaySong@4" || n == "_FMUSIC_StopSong@4") return reinterpret_cast<void*>(FakeModuleOp);
    if (n == "_FMUSIC_SetLooping@8" || n == "_FMUSIC_SetPaused@8") return reinterpret_cast<void*>(FakeModuleFlag);
    if (n == "_FMUSIC_SetOrder@8") return reinterpret_cast<void*>(FakeModuleOrder);
    if (n == "_FMUSIC_IsPlaying@4") return reinterpret_cast<void*>(FakeIsPlayingModule);
    if (gMissing != nullptr && n == gMissing) return nullptr;
    return reinterpret_cast<void*>(FakeVoid);
}

TEST(FModMusic, ModuleVolumesScaleWithTheGlobalVolume) {
    SetFmodResolver(FmodResolver);
    {
        FModMusicInterface m(nullptr);
        EXPECT_FALSE(m.LoadMusic(1, "none.xm"));
        ASSERT_TRUE(m.LoadMusic(2, "song.xm"));
        // Module volume is the song volume times the global volume, in percent: 100 at the start,
        // 50 at global 0.5, 25 after the first 0.5 fade step and 0 after the second.
        m.PlayMusic(2, 0, false);
        EXPECT_EQ(gFmodVolume, 100);
        m.SetVolume(0.5);
        EXPECT_EQ(gFmodVolume, 50);
        m.FadeOut(2, true, 0.5);
        m.Update();
        EXPECT_EQ(gFmodVolume, 25);
        m.Update();
        EXPECT_EQ(gFmodVolume, 0);
        EXPECT_EQ(m.FindSong(2)->volumeChange, -0.5);  // exactly 0 is not below it
        // The third update, with the volume already at 0, ends the fade and the song.
        m.Update();
        EXPECT_EQ(m.FindSong(2)->volumeChange, 0);
        EXPECT_FALSE(m.IsPlaying(2));
        EXPECT_EQ(FMOD_INSTANCE::RefCount(), 1);
    }
    EXPECT_EQ(FMOD_INSTANCE::RefCount(), 0);
    // A missing sample entry also ends construction with code 1.
    gMissing = "_FSOUND_Sample_Lock@28";
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            FModMusicInterface m(nullptr);
        },
        ::testing::ExitedWithCode(1), "\"_FSOUND_Sample_Lock@28\" function not found in fmod.dll");
    // The globals are reset because they outlive this test.
    gMissing = nullptr;
    SetFmodResolver(nullptr);
}

}  // namespace
