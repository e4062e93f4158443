#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "ShellTestApp.h"
#include "app/Buffer.h"
#include "app/Common.h"
#include "graphics/D3DTester.h"
#include "graphics/DDInterface.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"

using namespace shelltest;
namespace fs = std::filesystem;

namespace {

struct ParamApp : TestApp {
    void HandleCmdLineParam(const std::string& key, const std::string& value) override {
        mParams.push_back(key + "=" + value);
    }
    std::vector<std::string> mParams;
};

}  // namespace

TEST(CommandLine, PairsFromTheOptionText) {
    const struct {
        const char* text;
        std::vector<std::string> pairs;
    } cases[] = {
        {"-recnum=3 -demofile=\"a b.dmo\"", {"-recnum=3", "-demofile=a b.dmo"}},
        {"-play=", {"-play="}},
        {"  -screensaver   -record ", {"-screensaver=", "-record="}},
        {"\"-changedir=C:\\my games\"", {"-changedir=C:\\my games"}},
        {"-a=b=c", {"-a=bc"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        ParamApp app;
        app.ParseCommandLineText(c.text);
        EXPECT_EQ(app.mParams, c.pairs) << c.text;
    }
}

TEST(CommandLine, ProgramNameIsSkipped) {
    const struct {
        const char* line;
        std::vector<std::string> pairs;
    } cases[] = {{"\"/opt/my game/q\" -play", {"-play="}},
                 {"/opt/q -record -screensaver", {"-record=", "-screensaver="}},
                 {"/opt/q", {}},
                 {"\"/opt/unclosed -play", {}}};
    for (const auto& c : cases) {
        ParamApp app;
        app.mCommandLine = c.line;
        app.ParseCommandLine();
        EXPECT_TRUE(app.mCmdLineParsed);
        EXPECT_EQ(app.mParams, c.pairs) << c.line;
    }
}

TEST(CommandLine, OptionsTakeEffect) {
    TestApp app;
    app.HandleCmdLineParam("-screensaver", "");
    app.HandleCmdLineParam("-changedir", "/tmp/elsewhere");
    app.HandleCmdLineParam("-record", "");
    EXPECT_TRUE(app.mIsScreenSaver);
    EXPECT_EQ(app.mChangeDirTo, "/tmp/elsewhere");
    EXPECT_TRUE(app.mRecordingDemo);
    app.HandleCmdLineParam("-play", "");
    EXPECT_TRUE(app.mPlayingDemo);
    EXPECT_FALSE(app.mRecordingDemo);
}

TEST(CommandLineDeathTest, UnknownOptionEndsWithAnErrorCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestApp app;
            app.HandleCmdLineParam("-Play", "");
        },
        ::testing::ExitedWithCode(1), "Invalid command line parameter: -Play");
}

TEST(ResourceErrorDeathTest, MissingManifestEndsWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestApp app;
            app.LoadResourceManifest();  // no manifest in the tests' folder
            std::exit(3);
        },
        ::testing::ExitedWithCode(1), "Resource file not found: properties");
}

TEST(Registry, SettingsRoundTripInWholeSteps) {
    RegistryScope scope;
    {
        TestApp app;
        app.mRegKey = "ShellTest";
        app.mMusicVolume = 0.857;
        app.mSfxVolume = 0.85;
        app.mIsWindowed = false;
        app.mPreferredX = 12;
        app.mPreferredY = -3;
        app.mWaitForVSync = true;
        app.Mute(false);
        app.Mute(true);  // automatic mutes are not stored
        app.WriteToRegistry();
        int v = 0;
        EXPECT_TRUE(app.RegistryReadInt("MusicVolume", &v));
        EXPECT_EQ(v, 86);  // the nearest whole step
    }
    TestApp app;
    app.mRegKey = "ShellTest";
    app.ReadFromRegistry();
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.86);
    EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.85);
    EXPECT_FALSE(app.mIsWindowed);
    EXPECT_EQ(app.mPreferredX, 12);
    EXPECT_EQ(app.mPreferredY, -3);
    EXPECT_TRUE(app.mWaitForVSync);
    EXPECT_EQ(app.mMuteCount, 1);
    EXPECT_TRUE(app.mLastShutdownWasGraceful);
    int inProgress = 0;
    EXPECT_TRUE(app.RegistryReadInt("InProgress", &inProgress));
    EXPECT_EQ(inProgress, 1);  // set while running
}

// Every stored volume step, read at a start and written at the end of the
// run, is stored as the same step again (step x 0.01 may lie a hair below the
// step: 29 reads as 0.29, 28.999... hundredths); a volume between steps goes
// to the nearest one.
TEST(Registry, VolumeStepsSurviveAStartAndAnExit) {
    RegistryScope scope;
    for (int step = 0; step <= 100; ++step) {
        TestApp app;
        app.mRegKey = "ShellTest";
        app.RegistryWriteInteger("MusicVolume", step);
        app.RegistryWriteInteger("SfxVolume", 100 - step);
        app.ReadFromRegistry();
        app.WriteToRegistry();
        int music = -1, sfx = -1;
        EXPECT_TRUE(app.RegistryReadInt("MusicVolume", &music));
        EXPECT_TRUE(app.RegistryReadInt("SfxVolume", &sfx));
        EXPECT_EQ(music, step);
        EXPECT_EQ(sfx, 100 - step);
    }
    const struct {
        double volume;
        int stored;
    } between[] = {{0.574, 57}, {0.576, 58}, {0.004, 0}, {0.996, 100}, {0.29 - 1e-9, 29}};
    for (const auto& c : between) {
        TestApp app;
        app.mRegKey = "ShellTest";
        app.mMusicVolume = app.mSfxVolume = c.volume;
        app.WriteVolumesToRegistry();
        int music = -1, sfx = -1;
        EXPECT_TRUE(app.RegistryReadInt("MusicVolume", &music));
        EXPECT_TRUE(app.RegistryReadInt("SfxVolume", &sfx));
        EXPECT_EQ(music, c.stored) << c.volume;
        EXPECT_EQ(sfx, c.stored) << c.volume;
    }
}

TEST(Registry, DamagedValuesAreBroughtIntoRange) {
    RegistryScope scope;
    TestApp app;
    app.mRegKey = "ShellTest";
    app.RegistryWriteInteger("MusicVolume", 250);
    app.RegistryWriteInteger("SfxVolume", -40);
    app.RegistryWriteInteger("Muted", 7);
    app.RegistryWriteString("ScreenMode", "1");  // wrong type: ignored
    app.RegistryWriteInteger("InProgress", 1);
    app.ReadFromRegistry();
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 1.0);
    EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.0);
    EXPECT_EQ(app.mMuteCount, 1);
    EXPECT_TRUE(app.mIsWindowed);
    EXPECT_FALSE(app.mLastShutdownWasGraceful);
}

TEST(Registry, EmptyKeyReadsAndWritesNothing) {
    RegistryScope scope;
    TestApp app;
    app.ReadFromRegistry();
    app.WriteToRegistry();
    EXPECT_FALSE(app.RegistryWriteInteger("X", 1));
    EXPECT_FALSE(scope.FileExists());
}

TEST(Registry, StringTableRedirectsTheKeyAndSubkeysAreSeparate) {
    RegistryScope scope;
    TestApp app;
    app.mRegKey = "Original";
    app.SetString("RegistryKey", L"Redirected");
    app.ReadFromRegistry();
    EXPECT_EQ(app.mRegKey, "Redirected");
    EXPECT_TRUE(app.RegistryWriteString("Test3D\\RuntimeError", "lost"));
    std::string text;
    EXPECT_TRUE(app.RegistryReadString("Test3D\\RuntimeError", &text));
    EXPECT_EQ(text, "lost");
    EXPECT_FALSE(app.RegistryReadString("RuntimeError", &text));
    uint8_t small[2];
    uint32_t len = sizeof small;
    uint32_t type = 0;
    EXPECT_FALSE(app.RegistryRead("Test3D\\RuntimeError", &type, small, &len));  // buffer too small
    EXPECT_TRUE(app.RegistryEraseKey("Test3D"));
    EXPECT_FALSE(app.RegistryReadString("Test3D\\RuntimeError", &text));
    app.RegistryWriteInteger("Is3D", 1);
    app.RegistryEraseValue("Is3D");
    int v = 0;
    EXPECT_FALSE(app.RegistryReadInt("Is3D", &v));
}

// A silent music player that remembers the volume it was given.
class RecordingMusic : public Kavo::MusicInterface {
public:
    void SetVolume(double volume) override { mVolume = volume; }
    double GetVolume() const { return mVolume; }

private:
    double mVolume = 1.0;
};

TEST(Volumes, MuteCountsAndSilentDevices) {
    TestApp app;
    app.mSoundManager = new Kavo::DSoundManager(nullptr, false);
    auto* music = new RecordingMusic();
    app.mMusicInterface = music;
    app.SetMusicVolume(0.4);
    app.SetSfxVolume(0.85);
    EXPECT_DOUBLE_EQ(music->GetVolume(), 0.4);
    EXPECT_DOUBLE_EQ(app.mSoundManager->GetVolume(), 0.85);
    app.Mute(false);
    EXPECT_DOUBLE_EQ(music->GetVolume(), 0.0);
    EXPECT_DOUBLE_EQ(app.mSoundManager->GetVolume(), 0.0);
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.4);  // the setting is kept
    app.Unmute(false);
    app.Unmute(false);  // at 0 it stays 0
    EXPECT_EQ(app.mMuteCount, 0);
    EXPECT_DOUBLE_EQ(music->GetVolume(), 0.4);
    app.ToggleMute();
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.0);
    app.ToggleMute();
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.4);
    EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.85);
    app.PlaySample(3);  // nothing to play, nothing breaks
    app.PlaySampleAtPan(3, -100);
}

TEST(SoundManager, SlotsOfTheSilentManager) {
    Kavo::DSoundManager m(nullptr, false);
    EXPECT_FALSE(m.HasDevice());
    EXPECT_EQ(m.GetFreeSoundId(), 0);
    EXPECT_EQ(m.GetNumSounds(), 0);
    const struct {
        int id;
        bool ok;
    } ids[] = {{0, true}, {255, true}, {256, false}, {-1, false}, {-300, false}};
    for (const auto& c : ids) {
        EXPECT_EQ(m.LoadSoundAt(c.id, "x"), c.ok) << c.id;
        EXPECT_EQ(m.SetBaseVolume(c.id, 0.5), c.ok) << c.id;
        EXPECT_EQ(m.SetBasePan(c.id, 10), c.ok) << c.id;
        m.ReleaseSound(c.id);
    }
    EXPECT_DOUBLE_EQ(m.GetBaseVolume(255), 0.5);
    EXPECT_EQ(m.GetBasePan(0), 10);
    // Without a device an instance has no buffer and plays nothing.
    Kavo::SoundInstance* inst = m.GetSoundInstance(0);
    ASSERT_NE(inst, nullptr);
    EXPECT_FALSE(inst->Play(false, true));
    EXPECT_EQ(m.GetNumSounds(), 0);  // no device: nothing is ever loaded
}

TEST(Clipboard, TextRoundTrip) {
    TestApp app;
    app.CopyToClipboard("Caf\xE9");
    EXPECT_EQ(app.GetClipboard(), "Caf\xE9");
}

TEST(StringTable, DefaultsAndReplacement) {
    TestApp app;
    EXPECT_EQ(app.GetString("DIALOG_BUTTON_OK", "x"), "OK");
    EXPECT_EQ(app.GetString("FATAL_ERROR", "FATAL ERROR"), "FATAL ERROR");
    app.SetString("DIALOG_BUTTON_OK", L"Fine");
    EXPECT_EQ(app.GetString("DIALOG_BUTTON_OK", "x"), "Fine");
}

TEST(SecondInstanceDeathTest, EndsWithCodeZeroUnlessScreenSaver) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestApp app;
            app.mNotifyMessage = plat::RegisterWindowMessage("NotifyShellTest");
            app.HandleAlreadyRunning();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    TestApp app;
    app.mOnlyAllowOneCopyToRun = false;  // screen-saver mode
    app.HandleAlreadyRunning();
    SUCCEED();
}

namespace {

// Records every registry call the application makes, in order.
class RecordingRegistry : public plat::Registry {
public:
    RecordingRegistry() : plat::Registry("/nonexistent-kavo/registry.dat") {}
    bool SetValue(const std::string& key, const std::string& name, uint32_t type, const void* data,
                  uint32_t size) override {
        uint32_t v = 0;
        if (size == 4) std::memcpy(&v, data, 4);
        mCalls.push_back("set " + key + " " + name + "=" + std::to_string(v) + " t" + std::to_string(type));
        return true;
    }
    bool QueryValue(const std::string& key, const std::string& name, uint32_t*, void*, uint32_t*) const override {
        mCalls.push_back("get " + key + " " + name);
        return false;
    }
    mutable std::vector<std::string> mCalls;
};

}  // namespace

TEST(Registry, ReadAndWriteOrder) {
    RecordingRegistry rec;
    plat::SetUserRegistry(&rec);
    TestApp app;
    app.mRegKey = "Tessaroy";
    app.ReadFromRegistry();
    app.mMusicVolume = 0.4;
    app.mSfxVolume = 0.85;
    app.WriteToRegistry();
    const std::vector<std::string> expected = {
        "get SOFTWARE\\Tessaroy MusicVolume", "get SOFTWARE\\Tessaroy SfxVolume",
        "get SOFTWARE\\Tessaroy Muted",       "get SOFTWARE\\Tessaroy ScreenMode",
        "get SOFTWARE\\Tessaroy PreferredX",  "get SOFTWARE\\Tessaroy PreferredY",
        "get SOFTWARE\\Tessaroy CustomCursors", "get SOFTWARE\\Tessaroy WaitForVSync",
        "get SOFTWARE\\Tessaroy InProgress",  "set SOFTWARE\\Tessaroy InProgress=1 t4",
        "set SOFTWARE\\Tessaroy MusicVolume=40 t4", "set SOFTWARE\\Tessaroy SfxVolume=85 t4",
        "set SOFTWARE\\Tessaroy Muted=0 t4",  "set SOFTWARE\\Tessaroy ScreenMode=0 t4",
        "set SOFTWARE\\Tessaroy PreferredX=4294967295 t4", "set SOFTWARE\\Tessaroy PreferredY=4294967295 t4",
        "set SOFTWARE\\Tessaroy CustomCursors=0 t4", "set SOFTWARE\\Tessaroy InProgress=0 t4",
        "set SOFTWARE\\Tessaroy WaitForVSync=0 t4"};
    EXPECT_EQ(rec.mCalls, expected);
    // Shutdown writes the settings once more, as the registry was read.
    app.Shutdown();
    EXPECT_EQ(rec.mCalls.size(), expected.size() + 9);
    plat::SetUserRegistry(nullptr);
}

TEST(ScreenSaverLog, FirstLineOfARunReplacesTheFile) {
    const std::string saved = Kavo::GetAppDataFolder();
    std::random_device r;
    const fs::path dir = fs::temp_directory_path() / ("kavo_scrlog_" + std::to_string(r()));
    Kavo::SetAppDataFolder(dir.string());
    const auto lines = [&] {
        std::ifstream in(dir / "ScrError.txt");
        std::string line;
        std::vector<std::string> all;
        while (std::getline(in, line)) all.push_back(line.substr(0, line.find(' ')));
        return all;
    };
    {
        TestApp app;
        app.LogScreenSaverError("one");
        app.LogScreenSaverError("two");
        EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two"}));
    }
    {
        TestApp app;
        app.mIsScreenSaver = true;
        app.Popup("three");  // popups are logged in screen-saver mode
        EXPECT_EQ(lines(), (std::vector<std::string>{"three"}));
    }
    Kavo::SetAppDataFolder(saved);
    fs::remove_all(dir);
}

TEST(OutsideWorld, FilesWrittenAndReadBackThroughDataPaths) {
    std::random_device r;
    const fs::path dir = fs::temp_directory_path() / ("kavo_files_" + std::to_string(r()));
    const std::string path = dir.string() + "\\saves\\Player.dat";  // folders made on the way
    TestApp app;
    const char bytes[] = "score 42";
    EXPECT_TRUE(app.WriteBytesToFile(path, bytes, 8));
    EXPECT_TRUE(fs::exists(dir / "saves" / "Player.dat"));
    EXPECT_TRUE(app.FileExists(dir.string() + "/SAVES/player.DAT"));
    Kavo::Buffer buf;
    ASSERT_TRUE(app.ReadBufferFromFile(path, buf));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.GetBytes()), buf.GetByteSize()), "score 42");
    EXPECT_FALSE(app.ReadBufferFromFile(dir.string() + "/missing.dat", buf));
    EXPECT_FALSE(app.FileExists(dir.string() + "/missing.dat"));
    fs::remove_all(dir);
}

// Saves replace the file whole and leave no temporary beside it; a save that
// cannot be made returns false, changes nothing and is told on stderr once.
TEST(OutsideWorld, SavesReplaceWholeFilesAndReportAFailureOnce) {
    std::random_device r;
    const fs::path dir = fs::temp_directory_path() / ("kavo_atomic_" + std::to_string(r()));
    TestApp app;
    const std::string path = dir.string() + "\\player.dat";
    ASSERT_TRUE(app.WriteBytesToFile(path, "a long first version", 20));
    ASSERT_TRUE(app.WriteBytesToFile(path, "short", 5));
    EXPECT_EQ(fs::file_size(dir / "player.dat"), 5u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    fs::create_directories(dir / "taken" / "inside");  // a folder where the file should go
    const std::string blocked = dir.string() + "\\taken";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.WriteBytesToFile(blocked, "x", 1));
    EXPECT_FALSE(app.WriteBytesToFile(blocked, "y", 1));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
    EXPECT_NE(err.find("taken"), std::string::npos);
    EXPECT_EQ(err.find("taken"), err.rfind("taken")) << err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    fs::remove_all(dir);
}

TEST(HardwareAcceleration, ChangedChoiceIsKeptOrAskedAbout) {
    RegistryScope scope;
    const struct {
        bool stored, displayIs3D;
        int expected;  // stored value afterwards, -1 none
    } cases[] = {
        {true, false, 0},   // a stored choice follows the display
        {true, true, 1},
        {false, false, -1}, // switched off, nothing stored: nothing written
        {false, true, 1},   // switched on: asked; without a user the answer is yes
    };
    for (const auto& c : cases) {
        TestApp app;
        app.mRegKey = "Accel";
        app.RegistryEraseValue("Is3D");
        if (c.stored) app.RegistryWriteBoolean("Is3D", !c.displayIs3D);
        app.mDDInterface = new Kavo::DDInterface(&app);
        app.mDDInterface->mIs3D = c.displayIs3D;
        app.mUserChanged3DSetting = true;
        app.AskAbout3D();
        int v = -1;
        if (!app.RegistryReadInt("Is3D", &v)) v = -1;
        EXPECT_EQ(v, c.expected) << c.stored << c.displayIs3D;
    }
}

// The mode accepted in Options is stored at once as the end of the run
// stores it: "ScreenMode" as the mode taken (full screen when a window is not
// available), "Is3D" where the end of the run keeps the choice without a
// question (the same value as AskAbout3D then writes), nothing where it asks.
TEST(HardwareAcceleration, AcceptedChoiceIsStoredAsTheEndOfTheRunStoresIt) {
    RegistryScope scope;
    enum { kAsked = -2 };
    const struct {
        int stored;  // Is3D before, -1 none
        bool recommended, displayIs3D, chosen, changedBefore;
        int expected;  // Is3D after Accept, -1 none; kAsked: none, the end of the run asks
    } cases[] = {
        {-1, true, false, true, false, 1},     // recommended: kept without a question
        {-1, true, true, false, false, 0},
        {0, false, false, true, false, 1},     // a stored choice follows the player's
        {1, false, true, false, false, 0},
        {-1, false, false, true, false, kAsked},  // switched on, not recommended, nothing stored
        {-1, false, true, false, false, -1},   // switched off, nothing stored: nothing written
        {0, false, false, false, false, 0},    // unchanged: the stored value stays
        {-1, true, true, true, false, -1},     // unchanged, never stored: nothing written
        {0, false, true, true, true, 1},       // changed earlier in the run (debug key, fallback)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << c.recommended << c.displayIs3D << c.chosen << c.changedBefore);
        auto prepare = [&](TestApp& app) {
            app.mRegKey = "Accel";
            app.RegistryEraseValue("Is3D");
            if (c.stored >= 0) app.RegistryWriteInteger("Is3D", c.stored);
            app.mDDInterface = new Kavo::DDInterface(&app);
            app.mDDInterface->mD3DTester = new Kavo::D3DTester();
            if (!c.recommended) app.mDDInterface->mD3DTester->mWarning = "slow";
            app.mDDInterface->mIs3D = c.displayIs3D;
            app.mUserChanged3DSetting = c.changedBefore;
        };
        auto stored = [](TestApp& app) {
            int v = -1;
            return app.RegistryReadInt("Is3D", &v) ? v : -1;
        };
        TestApp accepted;
        prepare(accepted);
        accepted.WriteAcceptedSettingsToRegistry(true, c.chosen);
        const int atAccept = stored(accepted);
        EXPECT_EQ(atAccept, c.expected == kAsked ? -1 : c.expected);

        // The same choice taken and the run ended.
        TestApp ended;
        prepare(ended);
        ended.Set3DAcceleration(c.chosen, false);
        ended.AskAbout3D();
        if (c.expected != kAsked && c.expected >= 0) EXPECT_EQ(stored(ended), atAccept);
    }
    const struct {
        bool windowed, forced;
        int expected;
    } modes[] = {{true, false, 0}, {false, false, 1}, {true, true, 1}};
    for (const auto& c : modes) {
        TestApp app;
        app.mRegKey = "Accel";
        app.mForceFullscreen = c.forced;
        app.WriteAcceptedSettingsToRegistry(c.windowed, false);
        int v = -1;
        EXPECT_TRUE(app.RegistryReadInt("ScreenMode", &v));
        EXPECT_EQ(v, c.expected) << c.windowed << c.forced;
    }
}

// While a demo plays, writes are answered from the demo and never reach the
// machine; without a demo to answer from they are answered as after a close.
TEST(OutsideWorld, WritesStayOffTheMachineWhilePlaying) {
    RegistryScope scope;
    std::random_device r;
    const fs::path dir = fs::temp_directory_path() / ("kavo_play_" + std::to_string(r()));
    {
        TestApp app;
        app.mRegKey = "PlayTest";
        app.HandleCmdLineParam("-play", "");
        ASSERT_TRUE(app.mPlayingDemo);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(app.RegistryWriteInteger("Kept", 7));
        EXPECT_TRUE(app.WriteBytesToFile(dir.string() + "\\save.dat", "abc", 3));
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fs::exists(dir / "save.dat"));
    }
    TestApp app;
    app.mRegKey = "PlayTest";
    int v = 0;
    EXPECT_FALSE(app.RegistryReadInt("Kept", &v));
    fs::remove_all(dir);
}

namespace {
std::mutex gBoxLog;
std::vector<std::pair<std::string, std::thread::id>> gBoxes;
int RecordBox(const std::string& text, const std::string&, unsigned) {
    std::lock_guard<std::mutex> g(gBoxLog);
    gBoxes.emplace_back(text, std::this_thread::get_id());
    return plat::IDNO;
}
}  // namespace

// The loading thread reports resource errors with Popup: the box and the
// reset of input and timing happen on the main thread, later.
TEST(Popups, OffTheMainThreadThePostedBoxesAreShownByTheMainThread) {
    plat::SetMessageBoxHandler(RecordBox);
    gBoxes.clear();
    {
        TestApp app;
        app.mUpdateFTimeAcc = 7;
        int answer = 0;
        std::thread loader([&] {
            app.Popup("resource missing");
            answer = app.MsgBox("continue?", "Question", plat::MB_YESNO);
        });
        loader.join();
        EXPECT_EQ(answer, plat::IDYES);  // nobody saw this box: its default answer
        EXPECT_TRUE(gBoxes.empty());
        EXPECT_EQ(app.mUpdateFTimeAcc, 7);  // main-thread state untouched
        plat::Msg m;
        while (plat::PeekMessage(m)) plat::DispatchMessage(m);
        // The popup shows only where a display is (as on the main thread).
        std::vector<std::string> expected;
        if (plat::VideoAvailable()) expected.push_back("resource missing");
        expected.push_back("continue?");
        std::vector<std::string> shown;
        for (const auto& [text, thread] : gBoxes) {
            shown.push_back(text);
            EXPECT_EQ(thread, std::this_thread::get_id()) << text;
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(app.mUpdateFTimeAcc, 0);
        // On the main thread the box is shown at once.
        EXPECT_EQ(app.MsgBox("now", "Question", plat::MB_YESNO), plat::IDNO);
        EXPECT_EQ(gBoxes.size(), expected.size() + 1);
    }
    plat::SetMessageBoxHandler(nullptr);
}

// An error met again (a file loaded several times) is told once a run; a
// different one is told as well. (In screen-saver mode the popups go to the
// log, where they can be counted without a display.)
TEST(Popups, TheSameErrorIsToldOnce) {
    const std::string saved = Kavo::GetAppDataFolder();
    std::random_device r;
    const fs::path dir = fs::temp_directory_path() / ("kavo_popups_" + std::to_string(r()));
    Kavo::SetAppDataFolder(dir.string());
    {
        TestApp app;
        app.mIsScreenSaver = true;
        for (int i = 0; i < 6; i++) app.Popup("FontError");
        app.Popup("another");
    }
    std::ifstream in(dir / "ScrError.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(lines, (std::vector<std::string>{"FontError", "another"}));
    Kavo::SetAppDataFolder(saved);
    fs::remove_all(dir);
}
