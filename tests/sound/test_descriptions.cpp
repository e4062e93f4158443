// Sound descriptions: the key=value parser, the list and its name look-up,
// the wave cache (loading, whole Ogg decoding, dropping) and attenuations.
#include <gtest/gtest.h>

#include <memory>

#include "SoundTestSupport.h"
#include "sound/SoundDescr.h"
#include "sound/SoundErrors.h"
#include "sound/SoundSystem.h"
#include "sound/WaveFile.h"

using namespace Sound;
using namespace soundtest;

namespace {

// Reads `text` through a memory file as a description named "name". The description is returned
// even when Read reports it invalid, so tests can check what the parser kept. `valid` receives
// Read's result only when a pointer is given.
std::unique_ptr<SoundDescr_t> Parse(const std::string& text, bool* valid = nullptr) {
    auto d = std::make_unique<SoundDescr_t>();
    FileDescr_t* f = OpenMemoryFile(text.data(), int(text.size()), false);
    const bool ok = d->Read(f, "name");
    CloseFile(f);
    if (valid != nullptr) *valid = ok;
    return d;
}

TEST(SoundDescr, ParsesKeysAndValues) {
    struct Case {
        const char* text;
        bool valid;
        int group;
        uint32_t flags;
        const char* wave;
        int volume;
    };
    // Each row traces one rule. Keys and group names match without case. A later line replaces an
    // earlier one, so IsLoop=0 clears the flag, but an empty WaveName keeps "a". A key without "="
    // is skipped. An unknown or absent group leaves GroupInvalid and an invalid result. Lines
    // starting with ';', blank lines, tabs and CRLF are ignored. Any non-zero number sets a flag,
    // 2 and -1 included. A value is read from its leading digits, so "1x" sets PlayOnStart,
    // "12abc" gives 12 and "yes" sets nothing. ConnectToModel sets no flag.
    const Case cases[] = {
        {"group = music\n", true, GroupMusic, 0, "", 0},
        {"Group=Effect\nIsLoop=1\nIsLoop=0\n", true, GroupEffect, IsLoop, "", 0},
        {"Group=World\nWaveName=a\nWaveName=\n", true, GroupWorld, 0, "a", 0},
        {"Group=Interf\nWaveName=a\nWaveName=b/c\n", true, GroupInterf, 0, "b/c", 0},
        {"Volume   =  -300\nVolume\nGroup=Dialog\n", true, GroupDialog, 0, "", -300},
        {"Group=Effect\nGroup=Noise\n", false, GroupInvalid, 0, "", 0},
        {"WaveName=x\n", false, GroupInvalid, 0, "x", 0},
        {"; a comment\n\n\tGroup\t=\tEffect\r\nIs3D=2\r\nDelAfterPlay=-1\n", true, GroupEffect, Is3D | DelAfterPlay, "", 0},
        {"Group=Effect\nIsStreamed=yes\nPlayOnStart=1x\nVolume=12abc\n", true, GroupEffect, PlayOnStart, "", 12},
        {"Group=Effect\nConnectToModel=1\nMuteAfterMaxDistance=1\nPlayIfPlay=1\n", true, GroupEffect,
         MuteAfterMaxDistance | PlayIfPlay, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool valid = false;
        auto d = Parse(c.text, &valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(d->mGroup, c.group);
        EXPECT_EQ(d->mFlags, c.flags);
        EXPECT_EQ(d->mWaveName, c.wave);
        EXPECT_EQ(d->mVolume, c.volume);
        EXPECT_EQ(d->mName, "name");
    }
}

TEST(SoundDescr, ParsesThreeDParameters) {
    struct Case {
        const char* text;
        plat::Vector3f position, cone;
        float minD, maxD;
        uint32_t inside, outside, mode;
        int outsideVolume;
    };
    // Absent keys show the defaults: cone (0,1,0), distances 0.1 and 15, angles 0 and 360, mode 0.
    // Position takes the first three numbers, skipping empty fields, and a missing z stays 0.
    // Floats accept exponents, ".5" and "2.". An unreadable MaxDistance gives 0, not the default,
    // and "90deg" reads as 90.
    const Case cases[] = {
        {"Position=1.5, 2", {1.5f, 2, 0}, {0, 1, 0}, 0.1f, 15.0f, 0, 360, 0, 0},
        {"Position=,,3,,4,5,6", {3, 4, 5}, {0, 1, 0}, 0.1f, 15.0f, 0, 360, 0, 0},
        {"ConeOrientation=-1e1,.5,2.\nMinDistance=1e1\nMaxDistance=abc", {0, 0, 0}, {-10, 0.5f, 2}, 10, 0, 0, 360, 0, 0},
        {"InsideConeAngle=30\nOutsideConeAngle=90deg\nMode=2\nConeOutsideVolume=-600", {0, 0, 0}, {0, 1, 0}, 0.1f,
         15.0f, 30, 90, 2, -600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Group=World is appended so that every case parses as a valid description.
        auto d = Parse(std::string(c.text) + "\nGroup=World\n");
        const plat::Buffer3DParams& p = d->mParams3D;
        EXPECT_FLOAT_EQ(p.position.x, c.position.x);
        EXPECT_FLOAT_EQ(p.position.y, c.position.y);
        EXPECT_FLOAT_EQ(p.position.z, c.position.z);
        EXPECT_FLOAT_EQ(p.coneOrientation.x, c.cone.x);
        EXPECT_FLOAT_EQ(p.coneOrientation.y, c.cone.y);
        EXPECT_FLOAT_EQ(p.coneOrientation.z, c.cone.z);
        EXPECT_FLOAT_EQ(p.minDistance, c.minD);
        EXPECT_FLOAT_EQ(p.maxDistance, c.maxD);
        EXPECT_EQ(p.insideConeAngle, c.inside);
        EXPECT_EQ(p.outsideConeAngle, c.outside);
        EXPECT_EQ(p.mode, c.mode);
        EXPECT_EQ(p.coneOutsideVolume, c.outsideVolume);
        EXPECT_EQ(p.size, 64u);
    }
}

TEST(SoundDescr, AttenuationFromPercent) {
    // The values fit 2000·log10(percent/100) truncated toward zero: 50 gives -602.06 → -602 and 40
    // gives -795.9 → -795. Zero and below give -10000, and anything above 100 is held at 0.
    const std::pair<int, int> cases[] = {{-5, -10000}, {0, -10000}, {1, -4000}, {10, -2000}, {40, -795},
                                         {50, -602},   {85, -141},  {100, 0},    {150, 0}};
    for (auto [percent, cb] : cases) EXPECT_EQ(PercentToAttenuation(percent), cb) << percent;
}

// Descriptions are written to `descr` and wave files to `waves`. SetUp registers `waves` as the
// wave storage the descriptions load from. TearDown unregisters it before releasing both storages,
// so the sound code keeps no pointer to a released storage.
struct DescrStorageFixture : ::testing::Test {
    MemStg_t* descr = new MemStg_t(nullptr, "Mem");
    MemStg_t* waves = new MemStg_t(nullptr, "Mem");
    void SetUp() override { SetWaveStorage(waves); }
    void TearDown() override {
        SetWaveStorage(nullptr);
        descr->Release();
        waves->Release();
    }
};

// "broken" has no group and is dropped. Of the case-twins "music" and "MUSIC" only one survives,
// so the count is two. Look-ups ignore case, and a null name gives null.
TEST_F(DescrStorageFixture, ListKeepsValidDescriptionsFoundWithoutCase) {
    WriteMemFile(descr, "Click", "Group=Interf\nWaveName=click\n");
    WriteMemFile(descr, "broken", "WaveName=click\n");
    WriteMemFile(descr, "music", "Group=Music\n");
    WriteMemFile(descr, "MUSIC", "Group=Effect\n");
    SoundDescrList_t list;
    list.Load(descr);
    EXPECT_EQ(list.Size(), 2u);
    ASSERT_NE(list.Find("click"), nullptr);
    EXPECT_EQ(list.Find("CLICK"), list.Find("click"));
    EXPECT_EQ(list.Find("broken"), nullptr);
    EXPECT_EQ(list.Find(nullptr), nullptr);
    // One of the two case-twins stays, the other is gone.
    ASSERT_NE(list.Find("Music"), nullptr);
}

TEST_F(DescrStorageFixture, WavesLoadOggBeforeWavAndDecodeStaticOggWhole) {
    WriteMemFile(waves, "tone.wav", ReadData("sine16s.wav"));
    WriteMemFile(waves, "both.wav", ReadData("sine8m.wav"));
    WriteMemFile(waves, "both.ogg", ReadData("mono.ogg"));
    struct Case {
        const char* text;
        int kind;
        bool decoded;
        uint32_t size;
    };
    // A .wav loads as raw bytes. With both.wav and both.ogg present the Ogg wins, and for a static
    // sound it is decoded whole into a WAV block of 44100 PCM bytes plus 22. A streamed sound
    // keeps the Ogg bytes as they are. A missing wave and a Dialog-group description both leave
    // nothing loaded, even with LoadOnStart.
    const Case cases[] = {
        {"Group=Effect\nWaveName=tone\nLoadOnStart=1", WaveWav, false, uint32_t(ReadData("sine16s.wav").size())},
        {"Group=Effect\nWaveName=both\nLoadOnStart=1", WaveOgg, true, 22 + 44100},
        {"Group=Music\nWaveName=both\nIsStreamed=1\nLoadOnStart=1", WaveOgg, false,
         uint32_t(ReadData("mono.ogg").size())},
        {"Group=Effect\nWaveName=missing\nLoadOnStart=1", WaveNotLoaded, false, 0},
        {"Group=Dialog\nWaveName=tone\nLoadOnStart=1", WaveNotLoaded, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = Parse(c.text);
        EXPECT_EQ(d->mWaveKind, c.kind);
        EXPECT_EQ(d->mDecoded, c.decoded);
        EXPECT_EQ(d->WaveDataSize(), c.size);
        if (c.decoded) {
            // The header carries the decoded format and size.
            WaveWavFile_t w;
            w.InitFromHeader(d->mWaveData->data(), d->WaveDataSize());
            EXPECT_EQ(w.Format().bitsPerSample, 16);
            EXPECT_EQ(w.GetDataSize(), 44100u);
        }
    }
}

TEST_F(DescrStorageFixture, RefusedOggIsBadFormat) {
    WriteMemFile(waves, "bad.ogg", ReadData("notogg.ogg"));
    auto d = Parse("Group=Effect\nWaveName=bad\n");
    try {
        d->LoadWave();
        FAIL() << "no error";
    } catch (const errSnd_e& e) {
        EXPECT_EQ(e.code, 6u);
    }
    // The file was closed again: it opens once more.
    FileDescr_t* f = waves->OpenFile("bad.ogg", 0);
    waves->CloseFile(f);
}

// A name that differs only in case keeps both the cached block and the stored spelling. Another
// name drops the block and the decoded flag. `held` shares the block, so its bytes outlive the
// drop.
TEST_F(DescrStorageFixture, SetWaveNameKeepsTheCacheOnlyForTheSameName) {
    WriteMemFile(waves, "tone.wav", ReadData("sine8m.wav"));
    auto d = Parse("Group=Effect\nWaveName=tone\nLoadOnStart=1");
    const WaveBlock held = d->mWaveData;
    ASSERT_TRUE(held);
    d->SetWaveName("TONE");
    EXPECT_EQ(d->mWaveData, held);
    EXPECT_EQ(d->mWaveName, "tone");
    d->SetWaveName("other");
    EXPECT_FALSE(d->mWaveData);
    EXPECT_EQ(d->WaveDataSize(), 0u);
    EXPECT_FALSE(d->mDecoded);
    EXPECT_EQ(d->mWaveKind, WaveWav);  // the kind stays
    // Whoever still holds the block keeps valid bytes.
    EXPECT_EQ((*held)[0], 'R');
}

TEST_F(DescrStorageFixture, GroupAttenuationFollowsTheGroupVolume) {
    SetGroupVolume(GroupEffect, 50);
    SetGroupVolume(GroupMusic, 10);
    SetGroupVolume(GroupDialog, 100);
    // Effect, World and Interf all follow the Effect volume (50% → -602). Music follows its own
    // 10% → -2000, and Dialog 100% → 0. The result is also stored in mGroupAttenuation.
    const std::pair<const char*, int> cases[] = {
        {"Dialog", 0}, {"Effect", -602}, {"World", -602}, {"Interf", -602}, {"Music", -2000}};
    for (auto [group, cb] : cases) {
        auto d = Parse(std::string("Group=") + group);
        EXPECT_EQ(d->ComputeGroupAttenuation(), cb) << group;
        EXPECT_EQ(d->mGroupAttenuation, cb);
    }
    // Group volumes are global to the sound system, so they are reset for the tests that follow.
    SetGroupVolume(GroupEffect, 0);
    SetGroupVolume(GroupMusic, 0);
    SetGroupVolume(GroupDialog, 0);
}

}  // namespace
