// Wave sources: RIFF parsing (chunk order, sizes, bad files), reads bounded
// by the data chunk, the memory header, and Ogg decoding through storages.
#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "sound/SoundErrors.h"
#include "sound/WaveFile.h"

using namespace Sound;
using namespace soundtest;

namespace {

// A memory storage that counts the closes of its files.
class CountingStg : public MemStg_t {
public:
    // The base storage is built with a null parent and the name "Mem"; closes starts at zero, and
    // tests compare it against a value read just before the operation under test.
    CountingStg() : MemStg_t(nullptr, "Mem") {}
    // Counts each close and then lets the base storage close the file, so a test can check that a
    // file is closed exactly once.
    void CloseFile(FileDescr_t*& file) override {
        closes++;
        MemStg_t::CloseFile(file);
    }
    int closes = 0;
};

// Runs fn and returns the code of any errSnd_e it throws, or 0 when it returns normally; other
// exceptions are not caught and reach the test.
int ErrorCode(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const errSnd_e& e) {
        return int(e.code);
    }
    return 0;
}

TEST(WaveWavFile, ParsesTheFixtureCases) {
    struct Case {
        const char* file;
        int error;  // errSnd_e code Open raises, 0 when it opens
        int channels, bits;
        uint32_t dataSize;
    };
    // Fixtures with an error code are only checked for that code, and the loop moves on without
    // reading them.
    const Case cases[] = {
        {"sine8m.wav", 0, 1, 8, 2205},      {"sine16s.wav", 0, 2, 16, 8820},
        {"data_first.wav", 0, 1, 8, 2205},  {"odd_chunk.wav", 0, 1, 8, 2205},
        {"fmt40.wav", 0, 1, 8, 2205},       {"trailing.wav", 0, 1, 8, 100},
        {"truncated.wav", 0, 1, 8, 500},    {"fmt12.wav", 6, 0, 0, 0},
        {"no_data.wav", 6, 0, 0, 0},        {"adpcm.wav", 6, 0, 0, 0},
        {"mono.ogg", 6, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = ReadData(c.file);
        ASSERT_FALSE(bytes.empty());
        WaveWavFile_t w;
        EXPECT_EQ(ErrorCode([&] { w.OpenMemory(bytes.data(), unsigned(bytes.size())); }), c.error);
        if (c.error != 0) continue;
        EXPECT_EQ(w.Format().channels, c.channels);
        EXPECT_EQ(w.Format().bitsPerSample, c.bits);
        // For example, sine16s.wav has 2 channels of 16 bits, so blockAlign is 2 * 16 / 8 = 4
        // bytes per frame.
        EXPECT_EQ(w.Format().blockAlign, c.channels * c.bits / 8);
        EXPECT_EQ(w.GetDataSize(), c.dataSize);
        // Reading never goes past the data chunk (or the file).
        std::vector<uint8_t> buf(20000, 0xEE);
        unsigned got = 0;
        // The 20000-byte buffer is larger than any fixture's data, so one read drains the whole
        // data chunk, and the returned count and got both equal dataSize.
        EXPECT_EQ(w.Read(buf.data(), unsigned(buf.size()), &got), c.dataSize);
        EXPECT_EQ(got, c.dataSize);
        // Once the data is drained, a further read returns 0.
        EXPECT_EQ(w.Read(buf.data(), 10, &got), 0u);
        // Rewinding gives the same first bytes again.
        const std::vector<uint8_t> first(buf.begin(), buf.begin() + 16);
        // Rewind goes back to the start of the data, so the first 16 bytes read again match those
        // saved from the first read.
        w.Rewind();
        w.Read(buf.data(), 16, &got);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 16), first);
    }
}

TEST(WaveWavFile, TrailingChunkBytesAreNotPcm) {
    const std::vector<uint8_t> bytes = ReadData("trailing.wav");
    WaveWavFile_t w;
    w.OpenMemory(bytes.data(), unsigned(bytes.size()));
    std::vector<uint8_t> buf(1000, 0);
    unsigned got = 0;
    w.Read(buf.data(), 1000, &got);
    // Only the 100 data bytes are copied, so the zeros placed in the buffer stay from index 100
    // onward.
    ASSERT_EQ(got, 100u);
    // The "junk" chunk's 0x7F bytes behind the data stay unread.
    for (unsigned i = 100; i < 1000; ++i) ASSERT_EQ(buf[i], 0) << i;
}

TEST(WaveWavFile, LongFormatChunkDoesNotOverrunTheRecord) {
    const std::vector<uint8_t> bytes = ReadData("fmt40.wav");
    WaveWavFile_t w;
    w.OpenMemory(bytes.data(), unsigned(bytes.size()));
    EXPECT_EQ(w.Format().samplesPerSec, 22050u);
    EXPECT_EQ(w.Format().extraSize, 0);
    // The PCM starts right after the whole fmt chunk.
    EXPECT_EQ(w.DataStart(), 12u + 8 + 40 + 8);
}

TEST(WaveWavFile, MemoryHeaderIsClippedToTheBlock) {
    std::vector<uint8_t> block(22 + 10, 0);
    WaveFormat f;
    f.channels = 1;
    f.samplesPerSec = 1000;
    f.bitsPerSample = 8;
    f.blockAlign = 1;
    f.avgBytesPerSec = 1000;
    // The record takes the first 22 bytes of the block, and the 10 bytes after it hold the PCM.
    WriteFormatRecord(f, block.data());
    block[18] = 0xFF;  // claims 255 bytes of PCM
    for (int i = 0; i < 10; ++i) block[22 + i] = uint8_t(i);
    WaveWavFile_t w;
    // InitFromHeader returns the header length, 22. The data size is clipped to the 10 bytes
    // actually in the block, so 10 bytes at 1000 bytes per second give a duration of 10 ms.
    EXPECT_EQ(w.InitFromHeader(block.data(), unsigned(block.size())), 22);
    EXPECT_EQ(w.GetDataSize(), 10u);
    EXPECT_EQ(w.GetDuration(), 10);
    uint8_t buf[64];
    unsigned got = 0;
    EXPECT_EQ(w.Read(buf, 64, &got), 10u);
    EXPECT_EQ(buf[9], 9);
    // A 21-byte block is one byte short of the header and raises code 7.
    EXPECT_EQ(ErrorCode([&] { w.InitFromHeader(block.data(), 21); }), 7);
}

TEST(WaveWavFile, DurationOfLongDataDoesNotOverflow) {
    std::vector<uint8_t> pcm(5000000, 0x80);
    const std::vector<uint8_t> bytes = MakeWav(pcm, 8000, 1, 8);
    WaveWavFile_t w;
    w.OpenMemory(bytes.data(), unsigned(bytes.size()));
    // 5,000,000 bytes at 8000 bytes per second is 625 s, or 625000 ms; 5,000,000 * 1000 does not
    // fit in 32 bits, so this value checks the duration against that overflow.
    EXPECT_EQ(w.GetDuration(), 625000);
}

TEST(WaveWavFile, ReadsWithoutAFileRaiseBadInitialization) {
    WaveWavFile_t w;
    uint8_t buf[4];
    // Reading before any open raises code 8 instead of returning 0.
    EXPECT_EQ(ErrorCode([&] { w.Read(buf, 4, nullptr); }), 8);
}

TEST(WaveWavFile, FailedOpenClosesTheStorageFileOnce) {
    CountingStg stg;
    WriteMemFile(&stg, "bad.wav", ReadData("fmt12.wav"));
    const int before = stg.closes;
    WaveWavFile_t w;
    // fmt12.wav fails with code 6, and the close count rises by exactly one, so the failed open
    // closes its storage file once.
    EXPECT_EQ(ErrorCode([&] { w.Open(stg.OpenFile("bad.wav", 0)); }), 6);
    EXPECT_EQ(stg.closes - before, 1);
}

TEST(WaveOggFile, ReportsSixteenBitFramesOfTheStream) {
    struct Case {
        const char* file;
        int channels;
        uint32_t rate;
        double seconds;
    };
    const Case cases[] = {{"mono.ogg", 1, 22050, 1.0}, {"stereo.ogg", 2, 44100, 0.5}, {"short.ogg", 1, 22050, 0.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = ReadData(c.file);
        WaveOggFile_t o;
        o.OpenMemory(bytes.data(), unsigned(bytes.size()));
        EXPECT_EQ(o.Format().channels, c.channels);
        EXPECT_EQ(o.Format().samplesPerSec, c.rate);
        EXPECT_EQ(o.Format().bitsPerSample, 16);
        EXPECT_EQ(o.Format().blockAlign, 2 * c.channels);
        // Decoded data is 16-bit, so for mono.ogg 22050 frames * 2 bytes * 1 channel gives 44100
        // bytes.
        EXPECT_EQ(o.GetDataSize(), uint32_t(std::lround(c.rate * c.seconds)) * 2 * c.channels);
        EXPECT_NEAR(o.GetDuration(), c.seconds * 1000, 1);
        // The whole stream decodes to its data size, and again after a rewind.
        std::vector<uint8_t> all(o.GetDataSize() + 100);
        unsigned got = 0;
        o.Read(all.data(), unsigned(all.size()), &got);
        EXPECT_EQ(got, o.GetDataSize());
        o.Rewind();
        o.Read(all.data(), 400, &got);
        EXPECT_EQ(got, 400u);
    }
}

TEST(WaveOggFile, ReadAsksForWholeFrames) {
    const std::vector<uint8_t> bytes = ReadData("stereo.ogg");
    WaveOggFile_t o;
    o.OpenMemory(bytes.data(), unsigned(bytes.size()));
    std::vector<uint8_t> buf(1003, 0xAB);
    unsigned got = 0;
    // A stereo 16-bit frame is 4 bytes, so 1003 bytes hold 250 whole frames, 1000 bytes. Read
    // returns frames while got counts bytes, and the last 3 bytes are left untouched.
    const unsigned frames = o.Read(buf.data(), 1003, &got);
    EXPECT_EQ(frames, 250u);
    EXPECT_EQ(got, 1000u);
    EXPECT_EQ(buf[1000], 0xAB);  // nothing beyond the whole frames is written
}

TEST(WaveOggFile, RefusedStreamIsBadFormatWithOneClose) {
    // Both a file that is not Ogg and a valid WAV are refused with code 6, and each closes its
    // file once.
    for (const char* name : {"notogg.ogg", "sine8m.wav"}) {
        SCOPED_TRACE(name);
        CountingStg stg;
        WriteMemFile(&stg, "x.ogg", ReadData(name));
        const int before = stg.closes;
        WaveOggFile_t o;
        EXPECT_EQ(ErrorCode([&] { o.Open(stg.OpenFile("x.ogg", 0)); }), 6);
        EXPECT_EQ(stg.closes - before, 1);
    }
}

TEST(WaveOggFile, CutStreamDeliversWhatItHas) {
    const std::vector<uint8_t> bytes = ReadData("corrupt.ogg");
    WaveOggFile_t o;
    // The cut stream may be refused at open with code 6; if it opens, it must deliver fewer than
    // 44100 bytes before stopping.
    try {
        o.OpenMemory(bytes.data(), unsigned(bytes.size()));
    } catch (const errSnd_e& e) {
        EXPECT_EQ(e.code, 6u);
        return;
    }
    std::vector<uint8_t> buf(200000);
    unsigned got = 0;
    o.Read(buf.data(), unsigned(buf.size()), &got);
    EXPECT_LT(got, 44100u);
}

TEST(WaveOggFile, DestructorClosesTheStorageFileOnce) {
    CountingStg stg;
    WriteMemFile(&stg, "m.ogg", ReadData("mono.ogg"));
    const int before = stg.closes;
    {
        WaveOggFile_t o;
        o.Open(stg.OpenFile("m.ogg", 0));
        // While the object lives the file stays open; the close comes from the destructor at the
        // end of the scope.
        EXPECT_EQ(stg.closes, before);
    }
    EXPECT_EQ(stg.closes - before, 1);
}

TEST(SoundErrors, TextsAreTheLibrarysOwn) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {{0, "Sond unknown errror"},
                          {1, "Error creating direct sound"},
                          {5, "Error creating  listener"},
                          {6, "Bad file format"},
                          {13, "Error reseting file"},
                          {15, "Error reding file"},
                          {20, "Error  duplicating sound buffer"},
                          {23, "Error quering interface"},
                          {24, "Sond unknown errror"},
                          {32, "Error playing sound"},
                          {33, "Sond unknown errror"}};
    // Codes 24 and 33 fall back to the same text as code 0.
    for (const Case& c : cases) EXPECT_STREQ(errSnd_e(c.code).GetMessage(), c.text) << c.code;
    EXPECT_STREQ(errSnd_e(6).GetCategory(), "Sound errror");
    EXPECT_STREQ(err_e().GetCategory(), "UnknownError");
    EXPECT_STREQ(err_e().GetMessage(), "UnknownError");
    // The text of one error survives asking another for its own.
    const char* six = errSnd_e(6).GetMessage();
    errSnd_e(7).GetMessage();
    EXPECT_STREQ(six, "Bad file format");
}

}  // namespace
