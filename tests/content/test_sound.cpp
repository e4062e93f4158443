// The sounds of the built content: every description in sounddescr/ has a
// group the sound system knows, every sound name the game plays has a wave
// that decodes (RIFF PCM, 16-bit), every track decodes as Ogg Vorbis, loops
// for 60 to 120 seconds, and no wave is clipped.
#include <gtest/gtest.h>

#include <tremor/ivorbiscodec.h>
#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ContentTestUtil.h"
#include "resources/FileStg.h"
#include "resources/Storage.h"
#include "sound/SoundDescr.h"
#include "sound/SoundErrors.h"
#include "sound/WaveFile.h"
#include "tools/PlayedSounds.h"

namespace {

using namespace contenttest;

struct Wave {
    int channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

uint32_t U32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// A RIFF WAVE file with a PCM "fmt " chunk and a "data" chunk.
bool ReadWav(const fs::path& p, Wave& w, std::string& why) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string b = ss.str();
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        why = "not RIFF WAVE";
        return false;
    }
    size_t at = 12;
    bool fmt = false;
    while (at + 8 <= b.size()) {
        uint32_t len = U32(b, at + 4);
        std::string id = b.substr(at, 4);
        if (at + 8 + len > b.size()) break;
        if (id == "fmt ") {
            if (len < 16 || (uint8_t(b[at + 8]) | uint8_t(b[at + 9]) << 8) != 1) {
                why = "not PCM";
                return false;
            }
            w.channels = uint8_t(b[at + 10]) | uint8_t(b[at + 11]) << 8;
            w.rate = int(U32(b, at + 12));
            w.bits = uint8_t(b[at + 22]) | uint8_t(b[at + 23]) << 8;
            fmt = true;
        } else if (id == "data" && fmt) {
            w.samples.resize(len / 2);
            std::memcpy(w.samples.data(), b.data() + at + 8, w.samples.size() * 2);
            return w.bits == 16 || (why = "not 16-bit", false);
        }
        at += 8 + len + (len & 1);
    }
    why = "no data chunk";
    return false;
}

int Peak(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    return peak;
}

TEST(ContentSound, EverySoundTheGamePlaysHasALevelWave) {
    for (const char* name : contentcheck::kPlayedSounds) {
        SCOPED_TRACE(name);
        Wave w;
        std::string why;
        ASSERT_TRUE(ReadWav(BuildDir() / "sounds" / (std::string(name) + ".wav"), w, why)) << why;
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_GT(w.samples.size(), 1000u);
        // Soft and level: the peak lies between -24 and -6 dBFS, never at full scale.
        int peak = Peak(w.samples);
        EXPECT_GE(peak, 2000);
        EXPECT_LE(peak, 16500);
    }
}

TEST(ContentSound, DescriptionsNameAValidGroup) {
    struct Want {
        const char* file;
        const char* group;
        std::vector<const char*> flags;
    } wants[] = {{"base", "Effect", {"DelAfterPlay=1"}}, {"Background", "Music", {"IsStreamed=1"}}};
    for (const Want& w : wants) {
        std::ifstream in(BuildDir() / "sounddescr" / w.file);
        ASSERT_TRUE(in) << w.file;
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        EXPECT_NE(text.find(std::string("Group=") + w.group), std::string::npos) << w.file;
        for (const char* f : w.flags) EXPECT_NE(text.find(f), std::string::npos) << w.file << " " << f;
    }
}

// The board's tracks last one to two minutes each and follow one another;
// the menu and puzzle tracks play their loop several times (the
// "Background" description plays a track once).
TEST(ContentSound, TracksDecodeAndJoinTheirEndToTheirStart) {
    const struct {
        const char* track;
        int minMs, maxMs;
    } tracks[] = {{"mainmenu", 240000, 300000}, {"puzzle", 240000, 330000}, {"board1", 60000, 120000},
                  {"board2", 60000, 120000}, {"board3", 60000, 120000}};
    for (const auto& [track, minMs, maxMs] : tracks) {
        SCOPED_TRACE(track);
        fs::path p = BuildDir() / "sounds" / "music" / (std::string(track) + ".ogg");
        FILE* f = std::fopen(p.string().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        OggVorbis_File vf;
        ASSERT_EQ(ov_open(f, &vf, nullptr, 0), 0);  // the decoder owns f from here
        vorbis_info* info = ov_info(&vf, -1);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->rate, 44100);
        const int ch = info->channels;
        ogg_int64_t ms = ov_time_total(&vf, -1);
        EXPECT_GE(ms, minMs);
        EXPECT_LE(ms, maxMs);
        // Decode the whole stream; the loop point joins the end to the start
        // without a jump.
        std::vector<int16_t> pcm;
        char buf[8192];
        int section = 0;
        long got;
        while ((got = ov_read(&vf, buf, sizeof(buf), &section)) > 0) {
            size_t old = pcm.size();
            pcm.resize(old + size_t(got) / 2);
            std::memcpy(pcm.data() + old, buf, size_t(got / 2) * 2);
        }
        EXPECT_EQ(got, 0);
        ov_clear(&vf);
        ASSERT_GT(pcm.size(), size_t(ch) * 44100);
        EXPECT_LT(Peak(pcm), 32000);
        int jump = 0;
        for (int c = 0; c < ch; ++c) jump = std::max(jump, std::abs(int(pcm[pcm.size() - size_t(ch) + size_t(c)]) - int(pcm[size_t(c)])));
        EXPECT_LT(jump, 4000);
    }
}

// The sound system's own readers over the loose folders: every description
// is valid, and every wave the game plays opens and yields all its PCM, the
// tracks through the Ogg decoder.
TEST(ContentSound, TheSoundSystemReadsEveryDescriptionAndWave) {
    Stg_t* descr = OpenStorage((BuildDir() / "sounddescr").string(), 0);
    ASSERT_NE(descr, nullptr);
    StgNameList names;
    descr->Enumerate("*.*", true, false, names);
    EXPECT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        FileDescr_t* file = descr->OpenFile(name, 0);
        Sound::SoundDescr_t d;
        EXPECT_TRUE(d.Read(file, name)) << name;
        descr->CloseFile(file);
    }
    descr->Release();

    Stg_t* waves = OpenStorage((BuildDir() / "sounds").string(), 0);
    ASSERT_NE(waves, nullptr);
    auto drain = [](Sound::WaveFile_t& w) {
        std::vector<uint8_t> buf(65536);
        uint64_t total = 0;
        unsigned got = 0;
        do {
            w.Read(buf.data(), unsigned(buf.size()), &got);
            total += got;
        } while (got > 0 && total < (uint64_t(1) << 30));
        return total;
    };
    std::vector<std::string> wanted;
    for (const char* n : contentcheck::kPlayedSounds) wanted.push_back(n);
    for (const char* t : {"music/mainmenu", "music/puzzle", "music/board1", "music/board2", "music/board3"}) wanted.push_back(t);
    for (const std::string& name : wanted) {
        SCOPED_TRACE(name);
        const bool ogg = waves->IsFilePresent(name + ".ogg");
        ASSERT_TRUE(ogg || waves->IsFilePresent(name + ".wav"));
        FileDescr_t* file = waves->OpenFile(name + (ogg ? ".ogg" : ".wav"), 0);
        try {
            if (ogg) {
                Sound::WaveOggFile_t w;
                w.Open(file);
                EXPECT_GE(w.GetDuration(), 60000);
                EXPECT_EQ(drain(w), w.GetDataSize());
            } else {
                Sound::WaveWavFile_t w;
                w.Open(file);
                EXPECT_GT(w.GetDataSize(), 0u);
                EXPECT_EQ(drain(w), w.GetDataSize());
            }
        } catch (const errSnd_e& e) {
            ADD_FAILURE() << "the wave does not decode: error " << e.code;
        }
    }
    waves->Release();
}

}  // namespace
