/*
 * Tests demo recording and replay: the bit-level writer, the demo file layout and the loader's
 * checks, record-then-replay runs on the shell's TestApp, hostile hand-built streams, command-line
 * options and playback keys, the crash-time save and the player's dialogs. While mRecordingDemo is
 * set, input and every answer from the registry, files, clipboard, random numbers and synced
 * values are written to mDemoBuffer. While mPlayingDemo is set, the same calls take their answers
 * from mDemoReader in the recorded order instead of asking the machine. A replay therefore matches
 * its recording only if the calls come in the same order, which DemoApp and RunDemo arrange by
 * sending scripted input at fixed update counts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <unistd.h>

#include "ShellTestApp.h"
#include "app/Buffer.h"
#include "app/Common.h"
#include "app/DemoDialogs.h"
#include "app/DemoStream.h"
#include "app/MTRand.h"
#include "platform/CrtRand.h"
#include "platform/Desktop.h"
#include "sound/SoundManager.h"
#include "widgets/EditWidget.h"
#include "widgets/ListWidget.h"

using namespace shelltest;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// A Buffer with nothing written has no byte pointer, so it becomes an empty vector instead of a
// range starting at null.
Bytes StreamBytes(const Kavo::Buffer& b) {
    return b.GetBytes() == nullptr ? Bytes() : Bytes(b.GetBytes(), b.GetBytes() + b.GetByteSize());
}

// Each object makes its own folder under the system temp folder, named from a random number, and
// removes it with all its contents when destroyed; errors while removing are ignored.
class TempDir {
public:
    TempDir() {
        std::random_device r;
        mPath = fs::temp_directory_path() / ("kavo_demo_" + std::to_string(r()));
        fs::create_directories(mPath);
    }
    ~TempDir() {
        std::error_code e;
        fs::remove_all(mPath, e);
    }
    std::string File(const std::string& name) const { return (mPath / name).string(); }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Builds raw streams bit by bit for hostile inputs.
struct Bits {
    Kavo::Buffer b;
    Bits& Put(uint32_t v, int n) {
        b.WriteNumBits(v, n);
        return *this;
    }
    // The event header these hand-built streams use: a 4-bit update delta, one 0 bit, then the
    // command in 5 bits; the loader has to accept events written this way.
    Bits& Long(int command, int delta = 0) { return Put(uint32_t(delta), 4).Put(0, 1).Put(uint32_t(command), 5); }
    Bytes Get() const { return StreamBytes(b); }
};

}  // namespace

// ---- the writer ----

TEST(DemoWriter, EventsAreWrittenBitForBit) {
    // Each case writes one event into an empty stream and compares the exact bytes.
    const struct {
        const char* what;
        void (*write)(Kavo::DemoWriter&);
        Bytes expected;
    } cases[] = {
        {"40 updates: 15 + filler, 15 + filler, 10",
         [](Kavo::DemoWriter& w) { w.Long(40, Kavo::DEMO_CLOSE); },
         {0xEF, 0xBF, 0xAF, 0x0C}},
        {"a 31-pixel move is short",
         [](Kavo::DemoWriter& w) {
             int x = 0, y = 0;
             // PointerMove takes the last position by reference; 31 pixels still fits the short
             // form, while 32 needs the long one.
             w.PointerMove(0, x, y, 31, 0);
         },
         {0xD0, 0x07, 0x00}},
        {"a 32-pixel move is long",
         [](Kavo::DemoWriter& w) {
             int x = 0, y = 0;
             w.PointerMove(0, x, y, 32, 0);
         },
         {0x00, 0x80, 0x00, 0x00, 0x00}},
        {"a move to the last position writes nothing",
         [](Kavo::DemoWriter& w) {
             int x = 7, y = 9;
             // The target equals the last position, so no event is written and the stream stays
             // empty.
             w.PointerMove(0, x, y, 7, 9);
         },
         {}},
        {"char: wide bit 0 and 8 bits", [](Kavo::DemoWriter& w) { w.Char(0, 'A'); }, {0xA0, 0x08, 0x02}},
        {"wheel -2", [](Kavo::DemoWriter& w) { w.Wheel(0, -2); }, {0xA0, 0xFA, 0x03}},
        {"screen mode", [](Kavo::DemoWriter& w) { w.ScreenMode(0, true, 60); }, {0xE0, 0x06, 0xF0, 0x00}},
        {"right double-click press", [](Kavo::DemoWriter& w) { w.Button(0, true, -2); }, {0x70, 0x03}},
    };
    for (const auto& c : cases) {
        Kavo::Buffer stream;
        // A fresh writer for each case, so no delta or last position carries over between cases.
        Kavo::DemoWriter w(stream);
        c.write(w);
        EXPECT_EQ(StreamBytes(stream), c.expected) << c.what;
    }
}

TEST(DemoWriter, QueuedInputIsRecordedInLogicalCoordinates) {
    const struct {
        const char* what;
        uint32_t message;
        plat::WPARAM wparam;
        plat::LPARAM lparam;
        Bytes expected;
    } cases[] = {
        // A press at a new position: a short move, then the button with a
        // timing block of 0.
        {"press", plat::WM_LBUTTONDOWN, 0, plat::MakeLParam(10, 10), {0x50, 0x51, 0xC0, 0x03}},
        {"char", plat::WM_CHAR, 'A', 0, {0xA0, 0x08, 0x02}},
        {"wheel", plat::WM_MOUSEWHEEL, plat::WPARAM(uint32_t(-240) << 16), 0, {0xA0, 0xFA, 0x03}},
    };
    for (const auto& c : cases) {
        TestApp app;
        app.mMouseIn = true;
        // The window shows the screen at twice its size.
        app.mWidgetManager->SetMouseRects(Kavo::Rect(0, 0, 1024, 768), Kavo::Rect(0, 0, 2048, 1536));
        app.mRecordingDemo = true;
        // Sent as a window message and drained, so recording happens on the same path that live
        // input takes.
        app.Send(c.message, c.wparam, c.lparam);
        app.DrainInput();
        EXPECT_EQ(StreamBytes(app.mDemoBuffer), c.expected) << c.what;
    }
}

TEST(DemoWriter, LivePointerIsCutToTheStoredRangeWhileRecording) {
    TestApp app;
    app.mRecordingDemo = true;
    // -20 and 5000 lie outside the stored range; both the widget manager's position and the last
    // recorded demo position are clamped to 0 and 4095, so the live run sees the same position a
    // replay will.
    app.Send(plat::WM_MOUSEMOVE, 0, plat::MakeLParam(-20, 5000));
    app.DrainInput();
    EXPECT_EQ(app.mWidgetManager->mLastMouseX, 0);
    EXPECT_EQ(app.mWidgetManager->mLastMouseY, 4095);
    EXPECT_EQ(app.mLastDemoMouseX, 0);
    EXPECT_EQ(app.mLastDemoMouseY, 4095);
}

// ---- the file ----

TEST(DemoFile, LoaderChecksEveryField) {
    TempDir dir;
    Kavo::Buffer stream;
    stream.WriteByte(0x5A);
    const Bytes good = Kavo::ComposeDemoFile(77, "1.0", {{"start", 3}, {"end", 90}}, 100, stream);
    // The fixed header is 14 bytes (4 magic, 4 version, 4 seed, 2 text length, as version1 below
    // shows) followed by the 3 version-text bytes, so the marker block's 4-byte size starts at 17
    // and its count at 21.
    const size_t nameEnd = 14 + 3;  // offset of the marker block size
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    // A version 1 file: the same header, then the total update count and the stream, with no
    // marker block between them.
    Bytes version1 = {0x78, 0xEF, 0xBE, 0x42, 1, 0, 0, 0, 77, 0, 0, 0, 3, 0, '1', '.', '0', 100, 0, 0, 0, 0x5A};
    Bytes blockShortOfCount = good;
    // Byte 21 is the low byte of the marker count.
    blockShortOfCount[nameEnd + 4] = 3;  // count 3, two markers present
    Bytes tooBig = good;
    // Setting the low byte of the block size to 0xFF claims more bytes than the file holds.
    tooBig[nameEnd] = 0xFF;  // block size beyond the file
    // All four size bytes 0xFF read as -1 in a signed size.
    Bytes negative = with(nameEnd, {0xFF, 0xFF, 0xFF, 0xFF});
    // Dropping the single stream byte makes the file end right after the total.
    Bytes endsAfterTotal(good.begin(), good.end() - 1);
    Bytes otherVersion = good;
    // Bytes 14 and 15 hold '1' and '.', so changing byte 16 turns "1.0" into "1.1".
    otherVersion[16] = '1';  // "1.1"
    const struct {
        const char* what;
        Bytes file;
        std::string error;  // empty: loads
    } cases[] = {
        {"good", good, ""},
        {"bad magic", with(0, {0x79}), "Invalid demo file."},
        {"other version text", otherVersion, "This demo file appears to be for '1.1'"},
        {"version 1 has no marker block", version1, ""},
        {"marker block too big", tooBig, "Invalid demo file."},
        {"negative marker block", negative, "Invalid demo file."},
        {"marker block short of its count", blockShortOfCount, "Invalid demo file."},
        {"file ends after the total count", endsAfterTotal, "Invalid demo file."},
        {"file ends inside the header", Bytes(good.begin(), good.begin() + 10), "Invalid demo file."},
    };
    for (const auto& c : cases) {
        TestApp app;
        app.mProductVersion = "1.0";
        app.mDemoFileName = dir.File("case.dmo");
        WriteFile(app.mDemoFileName, c.file);
        std::string error;
        // LoadDemoFile returns true exactly when the error text stays empty; on success the seed,
        // total and stream must come through as written.
        EXPECT_EQ(app.LoadDemoFile(error), c.error.empty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (!c.error.empty()) continue;
        EXPECT_EQ(app.mRandSeed, 77u) << c.what;
        EXPECT_EQ(app.mDemoTotalUpdates, 100) << c.what;
        EXPECT_EQ(StreamBytes(app.mDemoBuffer), Bytes{0x5A}) << c.what;
    }
}

TEST(DemoFile, MarkersMissingFileAndSizeLimit) {
    TempDir dir;
    TestApp app;
    app.mDemoFileName = dir.File("none.dmo");
    std::string error;
    EXPECT_FALSE(app.LoadDemoFile(error));
    // A file that isn't there gets its own message naming the path, unlike the single "Invalid
    // demo file." used for bad content.
    EXPECT_EQ(error, "Demo file not found: " + app.mDemoFileName);

    Kavo::Buffer stream;
    stream.WriteByte(1);
    // Markers keep their order, names and update counts.
    WriteFile(dir.File("m.dmo"), Kavo::ComposeDemoFile(5, "", {{"a", 10}, {"bb", 20}}, 30, stream));
    app.mDemoFileName = dir.File("m.dmo");
    ASSERT_TRUE(app.LoadDemoFile(error)) << error;
    ASSERT_EQ(app.mDemoMarkers.size(), 2u);
    EXPECT_EQ(app.mDemoMarkers[1].mName, "bb");
    EXPECT_EQ(app.mDemoMarkers[1].mUpdateCount, 20);

    // Bit positions are 32-bit: a file above 128 MiB is refused unread.
    const std::string big = dir.File("big.dmo");
    WriteFile(big, Kavo::ComposeDemoFile(5, "", {}, 30, stream));
    // Padding the file to one byte past DEMO_FILE_MAX_SIZE is enough to make the load fail with
    // the generic message.
    fs::resize_file(big, uintmax_t(Kavo::DEMO_FILE_MAX_SIZE) + 1);
    app.mDemoFileName = big;
    EXPECT_FALSE(app.LoadDemoFile(error));
    EXPECT_EQ(error, "Invalid demo file.");
}

TEST(DemoFile, VersionTextIsCutTo255) {
    Kavo::Buffer stream;
    stream.WriteByte(1);
    const std::string longName(300, 'v');
    // The stored 300 bytes are read as 255; the rest is taken for the fields
    // that follow, so such a file never loads.
    const Bytes file = Kavo::ComposeDemoFile(5, longName, {}, 30, stream);
    Kavo::DemoFileInfo info;
    Kavo::Buffer out;
    std::string error;
    // The expected version given is the first 255 characters, so the failure comes from the
    // misread fields after the text, not from a version mismatch.
    EXPECT_FALSE(Kavo::ParseDemoFile(file.data(), file.size(), longName.substr(0, 255), info, out, error));
    EXPECT_EQ(error, "Invalid demo file.");
    EXPECT_EQ(info.mVersionText.size(), 255u);
}

// ---- record and replay on the shell's test app ----

namespace {

// A scripted run: input arrives at fixed update counts, and some updates ask
// the outside world (registry, files, clipboard, synced values) and draw
// random numbers. Everything the run sees goes into mLog with its update count.
class DemoApp : public TestApp {
public:
    // Every DemoApp uses the same registry key and version and keeps its demo as run.dmo in the
    // given folder, so a recording and its replay find the same file.
    explicit DemoApp(const std::string& folder) : mFolder(folder) {
        mRegKey = "DemoTest";
        mProductVersion = "1.0";
        mDemoFileName = folder + "/run.dmo";
    }

    // Widget events are logged first, stamped with the update they arrived in. The values used at
    // each step differ between recording and replay (3 or 50, "abc" or "xyz!", true or false, a
    // long string or "other"), so the replay's log matches only if every answer comes from the
    // stream.
    void UpdateFrames() override {
        TakeWidgetEvents();
        const int n = mUpdateCount;
        std::string line;
        if (n == 5) {
            int v = -1;
            // At update 5: a registry write, reading it back, reading a value that doesn't exist,
            // and erasing a key that doesn't exist.
            line = "regwrite " + std::to_string(RegistryWriteInteger("Clicks", mRecordingDemo ? 3 : 50));
            line += " read " + std::to_string(RegistryReadInt("Clicks", &v)) + " " + std::to_string(v);
            std::string s;
            line += " missing " + std::to_string(RegistryReadString("Missing", &s));
            line += " erase " + std::to_string(RegistryEraseKey("NoSuchKey"));
        } else if (n == 10) {
            const std::string path = mFolder + "/saves/save.dat";
            // At update 10 the file goes into a saves folder that the replay test deletes first,
            // so a replayed read that reached the disk would find nothing.
            line = "write " + std::to_string(WriteBytesToFile(path, mRecordingDemo ? "abc" : "xyz!", mRecordingDemo ? 3 : 4));
            line += " exists " + std::to_string(FileExists(path));
            Kavo::Buffer b;
            const bool ok = ReadBufferFromFile(path, b);
            line += " read " + std::to_string(ok) + " " +
                    std::string(reinterpret_cast<const char*>(b.GetBytes()), size_t(b.GetByteSize()));
            line += " missing " + std::to_string(ReadBufferFromFile(mFolder + "/none.dat", b));
        } else if (n == 15) {
            CopyToClipboard("clip text");
            // At update 15: the clipboard, a synced bool and a synced string; the recorded string
            // of mSyncedTextLength 's' characters comes back at most 32767 long.
            line = "clip " + GetClipboard();
            bool b = mRecordingDemo;
            DemoSyncBool(b);
            line += " bool " + std::to_string(b);
            std::string s = mRecordingDemo ? std::string(mSyncedTextLength, 's') : "other";
            DemoSyncString(s);
            line += " string " + std::to_string(s.size());
        } else if (n == 20 || n == 60) {
            // Both random sources are drawn at 20 and 60; the replay is seeded differently, so
            // equal deals can only come from the stream.
            line = "deal " + std::to_string(plat::CrtRand()) + " " + std::to_string(Kavo::Rand());
        }
        if (!line.empty()) mLog.push_back(std::to_string(n) + " " + line);
        // The base update still runs after the log line, so the update count advances.
        TestApp::UpdateFrames();
    }
    void LoadingThreadCompleted() override {
        // Logs the update count at which loading completes, which the loading test compares
        // between recording and replay.
        mLog.push_back(std::to_string(mUpdateCount) + " loaded");
        TestApp::LoadingThreadCompleted();
    }
    void TakeWidgetEvents() {
        // Only events past mTaken are logged, so each widget event is logged once even though this
        // runs every update and again after the loop.
        for (size_t i = mTaken; i < mWidget->mEvents.size(); ++i)
            mLog.push_back(std::to_string(mUpdateCount) + " " + mWidget->mEvents[i]);
        mTaken = mWidget->mEvents.size();
    }

    std::string mFolder;
    size_t mSyncedTextLength = 40000;  // cut to 32767 by the stream
    std::vector<std::string> mLog;
    size_t mTaken = 0;
};

struct ScriptedInput {
    int update;
    uint32_t message;
    plat::WPARAM wparam;
    plat::LPARAM lparam;
};

// Input at fixed update counts: pointer moves, a left click, a key with its char, a right click, a
// double click, a wheel turn, and the window close at 70 that ends the run.
const std::vector<ScriptedInput>& Script() {
    using namespace plat;
    static const std::vector<ScriptedInput> s = {
        {8, WM_MOUSEMOVE, 0, MakeLParam(100, 100)},
        {9, WM_MOUSEMOVE, 0, MakeLParam(110, 95)},
        {12, WM_LBUTTONDOWN, 0, MakeLParam(400, 300)},
        {13, WM_LBUTTONUP, 0, MakeLParam(400, 300)},
        {14, WM_KEYDOWN, 'A', 0},
        {14, WM_CHAR, 'a', 0},
        {16, WM_KEYUP, 'A', 0},
        {30, WM_RBUTTONDOWN, 0, MakeLParam(401, 310)},
        {31, WM_RBUTTONUP, 0, MakeLParam(401, 310)},
        {33, WM_LBUTTONDBLCLK, 0, MakeLParam(401, 310)},
        {34, WM_LBUTTONUP, 0, MakeLParam(401, 310)},
        {40, WM_MOUSEWHEEL, WPARAM(uint32_t(-240) << 16), 0},
        {70, WM_CLOSE, 0, 0},
    };
    return s;
}

// Runs the loop until the app shuts down or stops updating; scripted input
// is sent when its update count comes. beforeStep, when given, sees the app
// and how many steps in a row ran no update before every step.
void RunDemo(DemoApp& app, ClockScope& clock, bool sendScript,
             const std::function<void(DemoApp&, int)>& beforeStep = nullptr) {
    size_t next = 0;
    int still = 0, last = -1;
    // 200000 steps bound the run, and 200 steps in a row with no new update count as stopped, so a
    // replay that stalls ends instead of hanging.
    for (int guard = 0; guard < 200000 && !app.mShutdown && still < 200; ++guard) {
        if (beforeStep) beforeStep(app, still);
        // Everything due by the current count is sent before the step, so each input lands in the
        // same update on every run; several inputs can share a count, as at 14.
        while (sendScript && next < Script().size() && Script()[next].update <= app.mUpdateCount) {
            const ScriptedInput& s = Script()[next++];
            app.Send(s.message, s.wparam, s.lparam);
        }
        bool updated = false;
        app.UpdateAppStep(&updated);
        clock.Clock().AdvanceMicros(500);
        // still counts consecutive steps in which mUpdateCount did not change.
        still = app.mUpdateCount == last ? still + 1 : 0;
        last = app.mUpdateCount;
    }
    // Picks up events from the last update, which UpdateFrames does not see again.
    app.TakeWidgetEvents();
}

struct Recording {
    std::vector<std::string> log;
    int updates = 0;
    Bytes file;
};

// A full recording: seed 4242, the screen mode first, then the scripted run; SaveDemoFile writes
// run.dmo, and its bytes are read back for the cutting test.
Recording Record(const std::string& folder, size_t syncedTextLength = 40000) {
    ClockScope clock;
    DemoApp app(folder);
    app.mSyncedTextLength = syncedTextLength;
    app.mLoaded = true;
    app.mRecordingDemo = true;
    app.mRandSeed = 4242;
    Kavo::SeedRand(app.mRandSeed);
    app.StartDemo();
    app.RecordScreenMode();
    RunDemo(app, clock, true);
    app.SaveDemoFile();
    return {app.mLog, app.mUpdateCount, ReadFile(app.mDemoFileName)};
}

}  // namespace

TEST(DemoReplay, ARecordedRunRepeatsWithTheSameAnswers) {
    RegistryScope registry;
    TempDir dir;
    const Recording rec = Record(dir.Path().string());
    ASSERT_FALSE(rec.file.empty());
    EXPECT_GE(rec.updates, 70);
    // What the run saw (spot checks; the replay must match it all).
    const std::vector<std::string> expectedSome = {
        "14 key 65", "14 char 97", "5 regwrite 1 read 1 3 missing 0 erase 0",
        "10 write 1 exists 1 read 1 abc missing 0", "15 clip clip text bool 1 string 32767",
        "40 wheel -2",
    };
    for (const std::string& line : expectedSome)
        EXPECT_NE(std::find(rec.log.begin(), rec.log.end(), line), rec.log.end()) << line;

    // The machine changes between the run and its replay.
    {
        // Changes the live registry, removes the saved file and replaces the clipboard, so any
        // replayed answer taken from the machine would differ from the log.
        TestApp other;
        other.mRegKey = "DemoTest";
        other.RegistryWriteInteger("Clicks", 99);
    }
    fs::remove_all(dir.Path() / "saves");
    plat::SetClipboardText("changed");

    ClockScope clock;
    DemoApp app(dir.Path().string());
    app.mLoaded = true;
    app.mPlayingDemo = true;
    // Seeded with 1, unlike the recording's 4242, so matching deals show that the random numbers
    // come from the stream.
    Kavo::SeedRand(1);
    app.StartDemo();
    app.ReadDemoStartupScreenMode();
    RunDemo(app, clock, false);
    EXPECT_TRUE(app.mShutdown);  // ended by the recorded close
    EXPECT_FALSE(app.mDemoWindowClosed);
    EXPECT_EQ(app.mUpdateCount, rec.updates);
    EXPECT_EQ(app.mLog, rec.log);
    // IsStopped stays false only when every event was read as the calls expected.
    EXPECT_FALSE(app.mDemoReader.IsStopped()) << app.mDemoReader.StopReason();

    // The replay left the machine alone.
    int clicks = 0;
    TestApp live;
    live.mRegKey = "DemoTest";
    ASSERT_TRUE(live.RegistryReadInt("Clicks", &clicks));
    // 99 is the value written just before the replay, not the recording's 3 or the replay's 50.
    EXPECT_EQ(clicks, 99);
    EXPECT_FALSE(fs::exists(dir.Path() / "saves" / "save.dat"));
    EXPECT_EQ(plat::GetClipboardText(), "changed");
}

// A run recorded with its loading ending at update 25 (the loading-done event
// in the stream) replays the same on a machine that has loaded before the
// replay reaches that point (updates run on; the completion waits for the
// event) and on one that is still loading there (updates wait at 25 until it
// is done). Either way the completion comes at the recorded update.
TEST(DemoReplay, LoadingCompletesAtTheRecordedUpdateOnAFasterOrSlowerMachine) {
    constexpr int kLoadedAt = 25;
    RegistryScope registry;
    TempDir dir;
    Recording rec;
    {
        ClockScope clock;
        DemoApp app(dir.Path().string());
        app.mRecordingDemo = true;
        app.mRandSeed = 4242;
        Kavo::SeedRand(app.mRandSeed);
        app.StartDemo();
        app.RecordScreenMode();
        // The hook, not the app, marks loading complete, so the recording stores the completion at
        // update 25.
        RunDemo(app, clock, true, [](DemoApp& a, int) {
            if (a.mUpdateCount >= kLoadedAt) a.mLoadingThreadCompleted = true;
        });
        app.SaveDemoFile();
        rec = {app.mLog, app.mUpdateCount, ReadFile(app.mDemoFileName)};
    }
    const std::string loadedLine = std::to_string(kLoadedAt) + " loaded";
    ASSERT_NE(std::find(rec.log.begin(), rec.log.end(), loadedLine), rec.log.end());
    ASSERT_GE(rec.updates, 70);

    for (const bool loadedFirst : {true, false}) {
        SCOPED_TRACE(loadedFirst ? "loaded before the replay" : "loading after the recorded point");
        ClockScope clock;
        DemoApp app(dir.Path().string());
        app.mPlayingDemo = true;
        // loadedFirst: already complete before the replay starts; otherwise the hook completes
        // loading once 50 steps in a row ran no update.
        app.mLoadingThreadCompleted = loadedFirst;
        Kavo::SeedRand(1);
        app.StartDemo();
        app.ReadDemoStartupScreenMode();
        int heldAt = -1;
        RunDemo(app, clock, false, [&](DemoApp& a, int still) {
            // Still loading: the run holds where the demo's loading ended.
            if (!a.mLoadingThreadCompleted && still >= 50) {
                // Records where the replay was waiting, which must be update 25.
                heldAt = a.mUpdateCount;
                a.mLoadingThreadCompleted = true;
            }
        });
        EXPECT_TRUE(app.mShutdown);  // ended by the recorded close
        EXPECT_EQ(app.mUpdateCount, rec.updates);
        EXPECT_EQ(app.mLog, rec.log);
        // Exactly one completion in either case, at the recorded update.
        EXPECT_EQ(app.mCompletions, 1);
        EXPECT_EQ(heldAt, loadedFirst ? -1 : kLoadedAt);
        EXPECT_FALSE(app.mDemoReader.IsStopped()) << app.mDemoReader.StopReason();
    }
}

TEST(DemoReplay, LargeRecordedRegistryValueIntoASmallBuffer) {
    RegistryScope registry;
    TempDir dir;
    Bytes value(300);
    for (size_t i = 0; i < value.size(); ++i) value[i] = uint8_t(i);
    {
        TestApp app;
        app.mRegKey = "Big";
        app.mRecordingDemo = true;
        app.mDemoFileName = dir.File("big.dmo");
        // The recording stores the write's answer and then the read's 300 bytes, in that order.
        ASSERT_TRUE(app.RegistryWrite("Value", plat::REG_BINARY, value.data(), 300));
        uint8_t buffer[300];
        uint32_t type = 0, length = 300;
        ASSERT_TRUE(app.RegistryRead("Value", &type, buffer, &length));
        app.SaveDemoFile();
    }
    TestApp app;
    app.mRegKey = "Big";
    app.mPlayingDemo = true;
    app.mDemoFileName = dir.File("big.dmo");
    std::string error;
    ASSERT_TRUE(app.LoadDemoFile(error)) << error;
    // The replay makes the calls in the same order: the write takes its recorded answer, so the
    // 4-byte length passed here doesn't matter.
    EXPECT_TRUE(app.RegistryWrite("Value", plat::REG_BINARY, value.data(), 4));
    // 16 extra bytes past the 4 the read may fill, all set to 0xCC, to show that nothing is
    // written at all, even past the given length.
    uint8_t small[4 + 16];
    std::memset(small, 0xCC, sizeof small);
    uint32_t type = 0, length = 4;
    // A recorded value larger than the buffer fails the read without copying anything and leaves
    // playback running.
    EXPECT_FALSE(app.RegistryRead("Value", &type, small, &length));
    EXPECT_EQ(length, 300u);  // the size needed, as the live registry reports
    for (uint8_t b : small) EXPECT_EQ(b, 0xCC);
    EXPECT_FALSE(app.mDemoReader.IsStopped());
}

TEST(DemoReplay, ReplayedWriteReturnsTheRecordedAnswerAndLeavesTheDiskAlone) {
    TempDir dir;
    Bits s;
    // Two file-write events whose answers, 0 then 1, each follow their header as a single bit.
    s.Long(Kavo::DEMO_FILE_WRITE).Put(0, 1).Long(Kavo::DEMO_FILE_WRITE).Put(1, 1);
    WriteFile(dir.File("w.dmo"), Kavo::ComposeDemoFile(1, "", {}, 0, s.b));
    TestApp app;
    app.mPlayingDemo = true;
    app.mDemoFileName = dir.File("w.dmo");
    std::string error;
    ASSERT_TRUE(app.LoadDemoFile(error)) << error;
    // Answers come from the stream in order, false then true, and the disk is never touched.
    EXPECT_FALSE(app.WriteBytesToFile(dir.File("a.dat"), "x", 1));
    EXPECT_TRUE(app.WriteBytesToFile(dir.File("a.dat"), "x", 1));
    EXPECT_FALSE(fs::exists(dir.File("a.dat")));
    // After the window was closed the answers no longer come from the stream.
    app.mDemoWindowClosed = true;
    // The array's initializers run in order, so mRegKey is set before the registry calls use it.
    const struct {
        const char* what;
        bool answer;
    } closed[] = {
        {"write", app.WriteBytesToFile(dir.File("a.dat"), "x", 1)},
        {"exists", app.FileExists(dir.File("none"))},
        {"registry write", (app.mRegKey = "K", app.RegistryWriteInteger("a", 1))},
        {"registry erase", app.RegistryEraseKey("a")},
    };
    // After the close, every write-like call reports success.
    for (const auto& c : closed) EXPECT_TRUE(c.answer) << c.what;
    Kavo::Buffer b;
    b.WriteByte(7);
    // A read fails and keeps the buffer's one byte, and a synced buffer keeps its value.
    EXPECT_FALSE(app.ReadBufferFromFile(dir.File("w.dmo"), b));
    EXPECT_EQ(b.GetByteSize(), 1);
    int v = 0;
    EXPECT_FALSE(app.RegistryReadInt("a", &v));
    app.DemoSyncBuffer(b);
    EXPECT_EQ(StreamBytes(b), Bytes{7});
    EXPECT_FALSE(fs::exists(dir.File("a.dat")));
}

// A save that failed while the demo was recorded was told to the player (the
// game shows a box that the recorded input then answers): its replay tells it
// again, so the replayed input meets the same screen.
TEST(DemoReplay, ASaveThatFailedInTheRecordingIsReportedInItsReplay) {
    // Records the path that each SaveFailed report names, then passes the call on.
    struct ReportingApp : TestApp {
        std::vector<std::string> reported;
        void SaveFailed(const std::string& path, const std::string& why) override {
            reported.push_back(path);
            TestApp::SaveFailed(path, why);
        }
    };
    TempDir dir;
    Bits s;
    s.Long(Kavo::DEMO_FILE_WRITE).Put(0, 1).Long(Kavo::DEMO_FILE_WRITE).Put(1, 1);
    // Then two registry-write events, again a failure followed by a success.
    s.Long(Kavo::DEMO_REGISTRY_WRITE).Put(0, 1).Long(Kavo::DEMO_REGISTRY_WRITE).Put(1, 1);
    WriteFile(dir.File("w.dmo"), Kavo::ComposeDemoFile(1, "", {}, 0, s.b));
    ReportingApp app;
    app.mRegKey = "Replayed";
    app.mPlayingDemo = true;
    app.mDemoFileName = dir.File("w.dmo");
    std::string error;
    ASSERT_TRUE(app.LoadDemoFile(error)) << error;
    EXPECT_FALSE(app.WriteBytesToFile(dir.File("a.dat"), "x", 1));
    EXPECT_TRUE(app.WriteBytesToFile(dir.File("b.dat"), "x", 1));
    EXPECT_FALSE(app.RegistryWriteInteger("a", 1));
    EXPECT_TRUE(app.RegistryWriteInteger("b", 1));
    // Only the two failures are reported: the file's path, and "settings" for the registry write.
    EXPECT_EQ(app.reported, (std::vector<std::string>{dir.File("a.dat"), "settings"}));
    EXPECT_FALSE(app.mDemoReader.IsStopped()) << app.mDemoReader.StopReason();
}

TEST(DemoReplay, BypassedReadsAndOtherThreadsReachTheMachine) {
    TempDir dir;
    WriteFile(dir.File("data.bin"), {1, 2, 3});
    TestApp app;
    app.mRecordingDemo = true;
    Kavo::Buffer b;
    // With the third argument true the read goes straight to the disk and is not recorded.
    ASSERT_TRUE(app.ReadBufferFromFile(dir.File("data.bin"), b, true));
    // Calls made on another thread reach the machine as well and are not recorded either.
    std::thread([&] {
        Kavo::Buffer c;
        EXPECT_TRUE(app.ReadBufferFromFile(dir.File("data.bin"), c));
        EXPECT_TRUE(app.FileExists(dir.File("data.bin")));
    }).join();
    EXPECT_EQ(app.mDemoBuffer.GetByteSize(), 0);  // nothing recorded
    app.mRecordingDemo = false;
    app.mPlayingDemo = true;
    std::thread([&] { EXPECT_TRUE(app.FileExists(dir.File("data.bin"))); }).join();
    ASSERT_TRUE(app.ReadBufferFromFile(dir.File("data.bin"), b, true));
    // During playback the bypassed read still returns the real file's bytes.
    EXPECT_EQ(StreamBytes(b), (Bytes{1, 2, 3}));
}

// ---- hostile streams ----

TEST(DemoHostile, LengthsBeyondTheStreamStopPlayback) {
    // Each stream is one event the call can't use: a length beyond the stream, a negative length,
    // an event other than the one the call expects, a field cut short, or a lone zero byte.
    const struct {
        const char* what;
        Bytes stream;
        std::function<void(TestApp&)> call;
    } cases[] = {
        {"file read of INT_MAX bytes", Bits().Long(Kavo::DEMO_FILE_READ).Put(1, 1).Put(INT_MAX, 32).Put(0, 16).Get(),
         [](TestApp& a) {
             Kavo::Buffer b;
             EXPECT_FALSE(a.ReadBufferFromFile("x", b));
         }},
        {"registry value of INT_MAX bytes",
         Bits().Long(Kavo::DEMO_REGISTRY_READ).Put(1, 1).Put(3, 32).Put(INT_MAX, 32).Get(),
         [](TestApp& a) {
             uint8_t buf[8];
             uint32_t type = 0, length = 8;
             EXPECT_FALSE(a.RegistryRead("x", &type, buf, &length));
         }},
        {"synced buffer of -1 bytes", Bits().Long(Kavo::DEMO_SYNC_BUFFER).Put(0xFFFFFFFF, 32).Get(),
         [](TestApp& a) {
             Kavo::Buffer b;
             b.WriteByte(9);
             a.DemoSyncBuffer(b);
             EXPECT_EQ(b.GetByteSize(), 1);
         }},
        {"another event than the call's", Bits().Long(Kavo::DEMO_KEY_DOWN).Put(65, 8).Get(),
         [](TestApp& a) { EXPECT_TRUE(a.FileExists("x")); }},
        {"registry type cut off", Bits().Long(Kavo::DEMO_REGISTRY_READ).Put(1, 1).Put(3, 16).Get(),
         [](TestApp& a) {
             int v = 0;
             EXPECT_FALSE(a.RegistryReadInt("x", &v));
         }},
        {"nothing left", Bytes{0},
         [](TestApp& a) {
             bool v = false;
             a.DemoSyncBool(v);
             EXPECT_FALSE(v);
         }},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // Each stream is wrapped in a valid file, so loading succeeds and the fault is met only
        // when the call reads the event.
        WriteFile(dir.File("h.dmo"), Kavo::ComposeDemoFile(1, "", {}, 0, [&] {
                      Kavo::Buffer b;
                      b.WriteBytes(c.stream.data(), int(c.stream.size()));
                      return b;
                  }()));
        TestApp app;
        app.mRegKey = "H";
        app.mPlayingDemo = true;
        app.mDemoFileName = dir.File("h.dmo");
        std::string error;
        ASSERT_TRUE(app.LoadDemoFile(error)) << c.what << ": " << error;
        // The stop message goes to stderr and must name update 0, the update in which the event
        // was read.
        testing::internal::CaptureStderr();
        c.call(app);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(app.mDemoReader.IsStopped()) << c.what;
        EXPECT_NE(err.find("Demo playback stopped: "), std::string::npos) << c.what;
        EXPECT_NE(err.find(" at update 0"), std::string::npos) << c.what << ": " << err;
        // Stopped playback: no further update runs.
        EXPECT_FALSE(app.DoUpdateFrames()) << c.what;
    }
}

TEST(DemoHostile, MarkerCountAtIntMaxIsRefused) {
    // A hand-built version 2 header with seed 1 and an empty version text.
    Bytes file = {0x78, 0xEF, 0xBE, 0x42, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    // A marker block of size 4 that holds only a count of INT_MAX, which can't fit in it; the
    // total 0 and one stream byte follow.
    const Bytes block = {4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    file.insert(file.end(), block.begin(), block.end());
    file.insert(file.end(), {0, 0, 0, 0, 0x10});
    Kavo::DemoFileInfo info;
    Kavo::Buffer stream;
    std::string error;
    EXPECT_FALSE(Kavo::ParseDemoFile(file.data(), file.size(), "", info, stream, error));
    EXPECT_EQ(error, "Invalid demo file.");
}

TEST(DemoHostile, ARecordingCutAtEveryByteLoadsOrStopsCleanly) {
    RegistryScope registry;
    TempDir dir;
    // With a 20-character synced string the file is smaller, so the loop below has fewer cuts to
    // try.
    const Recording rec = Record(dir.Path().string(), 20);
    // The file must be longer than a header with no markers plus 4 bytes, so some cuts fall inside
    // the stream.
    const size_t headerSize = Kavo::ComposeDemoHeader(0, "1.0", {}).size() + 4;
    ASSERT_GT(rec.file.size(), headerSize);
    int loaded = 0, stoppedWithMessage = 0;
    for (size_t cut = 0; cut < rec.file.size(); ++cut) {
        const std::string path = dir.File("cut.dmo");
        WriteFile(path, Bytes(rec.file.begin(), rec.file.begin() + long(cut)));
        DemoApp app(dir.Path().string());
        app.mDemoFileName = path;
        app.mLoaded = true;
        app.mPlayingDemo = true;
        std::string error;
        // Cuts in the header or the markers fail to load with the generic message; every other cut
        // loads and runs.
        if (!app.LoadDemoFile(error)) {
            EXPECT_EQ(error, "Invalid demo file.") << cut;
            continue;
        }
        ++loaded;
        testing::internal::CaptureStderr();
        app.ReadDemoStartupScreenMode();
        // The loop's replay and update steps, without its timing.
        for (int still = 0; !app.mShutdown && still < 3;) {
            app.ReplayDemoEvents();
            still = app.DoUpdateFrames() ? 0 : still + 1;
        }
        app.TakeWidgetEvents();
        const std::string err = testing::internal::GetCapturedStderr();
        // A cut demo never reaches the recorded close: it stops at its end,
        // or says where an event was cut.
        EXPECT_FALSE(app.mShutdown) << cut;
        EXPECT_TRUE(app.mDemoReader.IsStopped() || app.mDemoReader.AtEnd()) << cut;
        EXPECT_LE(app.mUpdateCount, rec.updates) << cut;
        if (app.mDemoReader.IsStopped()) {
            ++stoppedWithMessage;
            EXPECT_NE(err.find("Demo playback stopped: "), std::string::npos) << cut;
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(stoppedWithMessage, 0);
}

// ---- command line and playback controls ----

TEST(DemoControls, RecnumKeepsFilesAndPlaynumCountsBack) {
    TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    // The app data folder is global, so the old one is put back at the end.
    const std::string before = Kavo::GetAppDataFolder();
    Kavo::SetAppDataFolder(folder);
    const struct {
        const char* option;
        const char* value;
        std::string file;
        bool threeDeleted;
        bool recording;
    } cases[] = {
        {"-recnum", "3", "kavoapp8.dmo", true, true},
        {"-recnum", "0", "kavoapp8.dmo", false, true},   // keeps 5
        {"-recnum", "-2", "kavoapp8.dmo", false, true},  // keeps 5
        {"-playnum", "1", "kavoapp7.dmo", false, false},
        {"-playnum", "2", "kavoapp6.dmo", false, false},
    };
    // With files 3, 4 and 7 present, recording takes the next number, 8; -playnum n counts back
    // from 8, so 1 gives 7 and 2 gives 6 whether or not that file exists.
    for (const auto& c : cases) {
        // Each case starts from the same three files.
        for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove(e.path());
        for (int n : {3, 4, 7}) WriteFile(folder + "kavoapp" + std::to_string(n) + ".dmo", {1});
        TestApp app;
        app.HandleCmdLineParam(c.option, c.value);
        EXPECT_EQ(app.mDemoFileName, folder + c.file) << c.option << c.value;
        EXPECT_EQ(!fs::exists(folder + "kavoapp3.dmo"), c.threeDeleted) << c.option << c.value;
        EXPECT_EQ(app.mRecordingDemo, c.recording);
        EXPECT_EQ(app.mPlayingDemo, !c.recording);
        app.mRecordingDemo = false;  // nothing to save
    }
    Kavo::SetAppDataFolder(before);
}

TEST(DemoControls, PlaybackKeys) {
    const struct {
        char key;
        int runTo;
    } jumps[] = {{'0', 20000}, {'4', 8000}, {'5', 11000}, {'6', 14000},
                 {'7', 17000}, {'8', 19000}, {'9', 19500}, {'n', 101}};
    // Out of 20000: '0' runs to the end, '4' to '9' stop 12000, 9000, 6000, 3000, 1000 and 500
    // updates before it, and 'n' goes one update past the current 100 and turns on step mode.
    for (const auto& j : jumps) {
        TestApp app;
        app.mPlayingDemo = true;
        app.mDemoTotalUpdates = 20000;
        app.mUpdateCount = 100;
        app.Send(plat::WM_CHAR, plat::WPARAM(j.key));
        EXPECT_EQ(app.mFastForwardToUpdateNum, j.runTo) << j.key;
        EXPECT_EQ(app.mFastForwardStep, j.key == 'n') << j.key;
    }
    ClockScope clock;
    TestApp app;
    app.mPlayingDemo = true;
    // '+' raises the speed from 1.0 to 1.5 and '-' lowers it back; '=' also brings 1.5 back to
    // 1.0.
    app.Send(plat::WM_CHAR, '+');
    EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.5);
    app.Send(plat::WM_CHAR, '-');
    EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.0);
    app.Send(plat::WM_CHAR, '+');
    app.Send(plat::WM_CHAR, '=');
    EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.0);
    app.Send(plat::WM_CHAR, 'm');
    EXPECT_TRUE(app.mFastForwardToMarker);
    // P pauses and restarts the timing clock.
    app.mUpdateFTimeAcc = 55;
    // A pause sets the accumulated time to 0 and mLastTime to now, so the 500 ms before it aren't
    // counted as time to catch up.
    app.mLastTime = clock.Now() - 500;
    app.Send(plat::WM_CHAR, 'P');
    EXPECT_TRUE(app.mPaused);
    EXPECT_EQ(app.mUpdateFTimeAcc, 0);
    EXPECT_EQ(app.mLastTime, clock.Now());
    app.Send(plat::WM_CHAR, 'p');
    EXPECT_FALSE(app.mPaused);
    // S toggles the mute of music and effects.
    app.mMusicVolume = 0.5;
    app.Send(plat::WM_CHAR, 's');
    EXPECT_EQ(app.GetMusicVolume(), 0);
    app.Send(plat::WM_CHAR, 'S');
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.5);
    // Not while recording or in a normal run.
    TestApp normal;
    // Without mPlayingDemo the same key does nothing, even with a total set.
    normal.mDemoTotalUpdates = 5;
    normal.Send(plat::WM_CHAR, '0');
    EXPECT_EQ(normal.mFastForwardToUpdateNum, 0);
}

namespace {

// Sound manager that notes, at each StopAllSounds call, how many mutes are in effect.
class CountingSounds : public Kavo::DSoundManager {
public:
    CountingSounds(Kavo::KavoAppBase* app) : Kavo::DSoundManager(nullptr, false), mApp(app) {}
    void StopAllSounds() override { mTrace += "stop(muted " + std::to_string(mApp->mMuteCount) + ") "; }
    Kavo::KavoAppBase* mApp;
    std::string mTrace;
};

}  // namespace

TEST(DemoControls, FastForwardMutesOnceAndUnmutesAfterStoppingSounds) {
    // A demo of 300 updates with a key at 150 and the close at 300.
    Bits s;
    // Screen mode, then 150 updates of fillers, a pointer move at 150, 150 more updates, and the
    // close at 300.
    s.Long(Kavo::DEMO_SCREEN_MODE).Put(1, 8).Put(100, 8);
    for (int i = 0; i < 10; ++i) s.Long(Kavo::DEMO_FILLER, 15);
    s.Long(Kavo::DEMO_MOUSE_MOVE).Put(100, 12).Put(50, 12);
    for (int i = 0; i < 10; ++i) s.Long(Kavo::DEMO_FILLER, 15);
    s.Long(Kavo::DEMO_CLOSE);
    TempDir dir;
    WriteFile(dir.File("ff.dmo"), Kavo::ComposeDemoFile(1, "", {}, 300, s.b));
    ClockScope clock;
    TestApp app;
    app.mLoaded = true;
    app.mPlayingDemo = true;
    app.mDemoFileName = dir.File("ff.dmo");
    // Handed to the app as its sound manager; mTrace is read through this pointer after the run.
    auto* sounds = new CountingSounds(&app);
    app.mSoundManager = sounds;
    app.StartDemo();
    app.ReadDemoStartupScreenMode();
    app.mFastForwardToUpdateNum = 200;
    int maxMutes = 0;
    for (int i = 0; i < 2000 && app.mUpdateCount < 200; ++i) {
        app.UpdateAppStep(nullptr);
        maxMutes = std::max(maxMutes, app.mMuteCount);
    }
    EXPECT_EQ(app.mUpdateCount, 200);
    // Fast-forwarding mutes once, not once per update: the peak mute count is 1, and sounds are
    // stopped a single time while still muted.
    EXPECT_EQ(maxMutes, 1);
    EXPECT_EQ(sounds->mTrace, "stop(muted 1) ");
    for (int i = 0; i < 5; ++i) app.UpdateAppStep(nullptr);
    EXPECT_EQ(sounds->mTrace, "stop(muted 1) ");  // once
    // Once at 200 the mute is lifted, and the move at 150 was still delivered to the widget.
    EXPECT_EQ(app.mMuteCount, 0);
    EXPECT_FALSE(app.mDemoMute);
    EXPECT_EQ(app.mWidget->mEvents, std::vector<std::string>{"move 100,50"});
}

TEST(DemoControls, JumpToTimeCountsBackFromTheEnd) {
    const struct {
        const char* text;
        int runTo;
    } cases[] = {{"0:10", 3900}, {"10", 3900}, {"1:30", -4100}, {"", 4900}, {"0:0:5", 4400}};
    // The typed time counts back from the end at 100 updates a second, plus 100 more: "0:10" and
    // "10" give 5000 - 1000 - 100 = 3900, an empty text gives 4900, "0:0:5" gives 4400, and "1:30"
    // goes below zero at 5000 - 9000 - 100 = -4100.
    for (const auto& c : cases) EXPECT_EQ(Kavo::DemoJumpTarget(c.text, 5000, 10), c.runTo) << c.text;
}

TEST(DemoControls, MarkerListShowsOnlyMarkersAhead) {
    TestApp app;
    app.mDemoTotalUpdates = 400000;
    app.mDemoMarkers = {{"early", 10}, {"now", 100}, {"later", 200}, {"last", 40000}};
    app.mUpdateCount = 100;
    // Times are what is left to the end at 100 updates a second: 400000 - 200 = 399800 updates is
    // 3998 s, shown as 01:06:38; the marker at 100, where the run is now, is not ahead.
    const std::vector<std::pair<std::string, int>> expected = {{"later (01:06:38)", 200}, {"last (01:00:00)", 40000}};
    EXPECT_EQ(app.DemoMarkerLines(), expected);
}

// ---- the crash save ----

TEST(DemoCrashSave, WritesTheRunSoFarWithAClosingFiller) {
    TempDir dir;
    TestApp app;
    app.mRecordingDemo = true;
    app.mProductVersion = "1.0";
    app.mRandSeed = 99;
    app.mDemoFileName = dir.File("crash/kavoapp.dmo");
    app.StartDemo();
    app.RecordScreenMode();
    app.mUpdateCount = 5;
    // One char event at update 5, after the screen mode at 0.
    app.Send(plat::WM_CHAR, 'x');
    app.DrainInput();
    app.mUpdateCount = 47;  // 42 updates since the last event: three fillers
    // The crash save stops recording and ends the stream with a filler at the final count, giving
    // the same bytes as writing those events directly.
    app.SaveDemoFileAfterCrash();
    EXPECT_FALSE(app.mRecordingDemo);
    EXPECT_FALSE(app.mPlayingDemo);
    Kavo::Buffer expected;
    Kavo::DemoWriter w(expected);
    w.ScreenMode(0, true, 100);
    w.Char(5, 'x');
    // A filler at 47 ends the stream in the same way the crash save does.
    w.Long(47, Kavo::DEMO_FILLER);
    EXPECT_EQ(ReadFile(dir.File("crash/kavoapp.dmo")), Kavo::ComposeDemoFile(99, "1.0", {}, 47, expected));
    // The temporary file used while saving is gone afterwards.
    EXPECT_FALSE(fs::exists(dir.File("crash/kavoapp.dmo.crashtmp")));
}

namespace {
TestApp* gCrashApp = nullptr;
// Saves from the signal handler and leaves with _exit, which runs no exit handlers or static
// destructors, giving the parent exit code 3 to check.
extern "C" void CrashHandler(int) {
    gCrashApp->SaveDemoFileAfterCrash();
    _exit(3);
}
}  // namespace

TEST(DemoCrashSaveDeathTest, SavedFromASignalHandler) {
    // The threadsafe style runs the test binary again to produce the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs the test again from the start: the path must not be random.
    const std::string path =
        (fs::temp_directory_path() / ("kavo_demo_signal_" + std::to_string(getuid()) + ".dmo")).string();
    fs::remove(path);
    EXPECT_EXIT(
        {
            TestApp app;
            app.mRecordingDemo = true;
            app.mDemoFileName = path;
            app.StartDemo();
            for (int i = 0; i < 3000; ++i) app.mDemoWriter.Key(i, true, i & 0xFF);
            app.mUpdateCount = 3000;
            gCrashApp = &app;
            std::signal(SIGSEGV, CrashHandler);
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(3), "");
    // Back in the parent, the file written by the handler must load with all 3000 updates.
    TestApp app;
    app.mPlayingDemo = true;
    app.mDemoFileName = path;
    std::string error;
    ASSERT_TRUE(app.LoadDemoFile(error)) << error;
    EXPECT_EQ(app.mDemoTotalUpdates, 3000);
    fs::remove(path);
}

// ---- the player's dialogs ----

TEST(DemoDialogs, JumpToTimeUsesTheLiveRegistryWhilePlaying) {
    RegistryScope registry;
    TestApp app;
    app.mRegKey = "Jump";
    // The stored jump time is written straight into the live registry.
    plat::UserRegistry().SetValue("SOFTWARE\\Jump", "DemoJumpTime", plat::REG_SZ,
                                  reinterpret_cast<const uint8_t*>("1:30"), 4);
    app.mPlayingDemo = true;  // the demo-aware registry would answer from the (empty) stream
    app.mDemoTotalUpdates = 5000;
    const struct {
        int button;
        const char* text;
        int runTo;
        const char* stored;
    } cases[] = {{Kavo::Dialog::ID_OK, "0:10", 3900, "0:10"}, {Kavo::Dialog::ID_CANCEL, "0:20", 3900, "0:10"}};
    const char* shown = "1:30";
    // OK stores "0:10" and runs to 3900; Cancel keeps both the stored text and the earlier target
    // even though "0:20" was typed.
    for (const auto& c : cases) {
        Kavo::DemoJumpDialog dialog(&app);
        // The dialog opens with the last stored text, all of it selected.
        EXPECT_EQ(dialog.mEdit->mString, shown);
        EXPECT_EQ(dialog.mEdit->mHilitePos, 0);  // all selected
        dialog.mEdit->SetText(c.text);
        dialog.ButtonClicked(c.button);
        EXPECT_EQ(dialog.mResult, c.button);
        EXPECT_EQ(app.mFastForwardToUpdateNum, c.runTo) << c.text;
        uint8_t text[16];
        uint32_t type = 0, length = sizeof text;
        ASSERT_TRUE(plat::UserRegistry().QueryValue("SOFTWARE\\Jump", "DemoJumpTime", &type, text, &length));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text), length), c.stored);
        shown = c.stored;
    }
    // Reading and writing the live registry took nothing from the demo stream.
    EXPECT_FALSE(app.mDemoReader.IsStopped());
}

TEST(DemoDialogs, MarkerListRunsToAMarkerAhead) {
    TestApp app;
    app.mDemoTotalUpdates = 1000;
    app.mDemoMarkers = {{"passed", 5}, {"a", 300}, {"b", 700}};
    app.mUpdateCount = 10;
    Kavo::DemoMarkerListDialog dialog(&app);
    // Only markers past update 10 are listed, "a" and "b"; "b" is 300 updates, 3 seconds, from the
    // end.
    ASSERT_EQ(dialog.mList->GetLineCount(), 2);
    EXPECT_EQ(dialog.mList->GetLine(1), "b (00:00:03)");
    dialog.ListClicked(Kavo::DemoMarkerListDialog::LIST_ID, 1, 1);  // a single click does nothing
    EXPECT_EQ(dialog.mResult, Kavo::Dialog::NO_RESULT);
    app.mUpdateCount = 400;  // "a" was passed meanwhile
    // Rows keep the markers they were built with: row 0 is "a", now behind the run, so a double
    // click on it is ignored.
    dialog.ListClicked(Kavo::DemoMarkerListDialog::LIST_ID, 0, 2);
    EXPECT_EQ(dialog.mResult, Kavo::Dialog::NO_RESULT);
    dialog.ListClicked(Kavo::DemoMarkerListDialog::LIST_ID, 1, 2);
    EXPECT_EQ(dialog.mResult, 1);
    EXPECT_EQ(app.mFastForwardToUpdateNum, 700);
}

TEST(DemoDialogs, PlaybackHoldsWhileTypedInputGoesToTheDialog) {
    RegistryScope registry;
    ClockScope clock;
    TestApp app;
    app.mRegKey = "Jump";
    app.mPlayingDemo = true;
    app.mDemoTotalUpdates = 5000;
    const int updates = app.mUpdateCount;
    // Typed while the dialog is up: the digit is text, not a playback key.
    plat::PostMessage(app.mHWnd, plat::WM_CHAR, '5', 0);
    plat::PostMessage(app.mHWnd, plat::WM_KEYDOWN, plat::VK_RETURN, 0);
    app.mLastDrawTick = clock.Now() - 5000;
    app.Send(plat::WM_CHAR, 'j');
    EXPECT_FALSE(app.mDemoDialogOpen);
    // 5 seconds: 5000 - 500 - 100 = 4400, the same result DemoJumpTarget gives.
    EXPECT_EQ(app.mFastForwardToUpdateNum, 5000 - 600);
    // No update runs while the dialog is open, and mLastDrawTick is moved up to now so the 5
    // seconds spent in the dialog aren't caught up.
    EXPECT_EQ(app.mUpdateCount, updates);
    EXPECT_TRUE(plat::TickDiff(clock.Now(), app.mLastDrawTick) <= 0);

    // Esc closes without a change.
    app.mFastForwardToUpdateNum = 0;
    plat::PostMessage(app.mHWnd, plat::WM_KEYDOWN, plat::VK_ESCAPE, 0);
    // 'L' opens the marker list, and the Esc already posted closes it with no jump.
    app.Send(plat::WM_CHAR, 'L');
    EXPECT_FALSE(app.mDemoDialogOpen);
    EXPECT_EQ(app.mFastForwardToUpdateNum, 0);
}

TEST(DemoFileDeathTest, ADemoThatDoesNotLoadEndsWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A demo file that isn't there ends the process with code 1 and prints the not-found message.
    EXPECT_EXIT(
        {
            TestApp app;
            app.mPlayingDemo = true;
            app.mDemoFileName = "/nonexistent/kavo/none.dmo";
            app.StartDemo();
        },
        ::testing::ExitedWithCode(1), "Demo file not found: /nonexistent/kavo/none.dmo");
}
