// The 3D capability test on the software device: the registry cache, the card
// lists, video memory, the blend tests, the read-back, and the display's
// decision about 3D mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/DDInterface.h"
#include "platform/DisplayDevice.h"
#include "platform/Registry.h"
#include "platform/TriangleDevice.h"
#include "platform/WinDefs.h"

namespace {

using namespace Kavo;
namespace fs = std::filesystem;

// A dummy whose address serves as the window handle for every tester and display call; only its
// address is used.
int gWindow = 0;

// Each test gets a private temporary directory that is both the current directory and the home of
// the user registry file. Card lists written with WriteList and cached verdicts therefore never
// leak between tests.
class TesterFixture : public ::testing::Test {
protected:
    // The platform and error-log resets come first so that each test starts from the default
    // software device and display. The registry file is redirected before the app object exists.
    void SetUp() override {
        plat::ResetDisplayConfig();
        plat::Reset3DConfig();
        ResetD3DErrorLog();
        std::random_device r;
        // A random suffix keeps concurrent runs from sharing a directory.
        mDir = fs::temp_directory_path() / ("quillory_d3dtest_" + std::to_string(r()));
        fs::create_directories(mDir);
        plat::SetUserRegistryFile((mDir / "registry.dat").string());
        mOldDir = fs::current_path();
        fs::current_path(mDir);
        mApp = std::make_unique<KavoAppBase>();
        // CachedString reads the verdict under SOFTWARE, then this key, then Test3D.
        mApp->mRegKey = "Quillory Test\\Game";
        gLast3DError.clear();
    }
    // The app is destroyed while the temporary directory is still current. The error_code overload
    // of remove_all keeps a failed cleanup from throwing out of TearDown.
    void TearDown() override {
        mApp.reset();
        fs::current_path(mOldDir);
        plat::SetUserRegistryFile("");
        std::error_code e;
        fs::remove_all(mDir, e);
        plat::Reset3DConfig();
        plat::ResetDisplayConfig();
    }

    // A fresh tester run with the limits 6 and 14.
    std::unique_ptr<D3DTester> Run() {
        // 6 and 14 are the minimum and recommended video memory in MB. They take part in the cache
        // check, as the first test shows with a minimum of 8.
        auto t = std::make_unique<D3DTester>();
        t->mMinVidMemory = 6;
        t->mRecommendedVidMemory = 14;
        t->Test3DAcceleration(&gWindow, nullptr);
        return t;
    }
    void WriteList(const char* theName, const std::string& theText) {
        std::ofstream(mDir / theName) << theText;
    }
    // Returns "<missing>" when the value does not exist, so an absent value differs from a cached
    // empty string. aSize is the buffer size on input.
    std::string CachedString(const char* theName) {
        char aBuf[4096] = {};
        uint32_t aType = 0, aSize = sizeof(aBuf);
        if (!plat::UserRegistry().QueryValue("SOFTWARE\\Quillory Test\\Game\\Test3D", theName, &aType,
                                              aBuf, &aSize))
            return "<missing>";
        return aBuf;
    }
    // The count accumulates over the whole test and is not reset per run, so checks compare
    // running totals such as 9, 18 and 27.
    int Draws() { return plat::Device3DCallCount(plat::Device3DCall::DrawPrimitive); }

    fs::path mDir, mOldDir;
    std::unique_ptr<KavoAppBase> mApp;
};

// The warning produced when no card list accepts the device.
const char* kUnknownCard = "Unsupported video card: Quillory Software Triangles";

TEST_F(TesterFixture, OurDevicePassesAndTheVerdictIsCached) {
    auto first = Run();
    EXPECT_EQ(first->mFailureReason, "");
    // No card list and no dated driver file: the card counts as unknown.
    EXPECT_EQ(first->mWarning, kUnknownCard);
    EXPECT_TRUE(first->mFresh);
    EXPECT_EQ(Draws(), 9);  // 2 draws in each of four blend tests, 1 in the clip test
    EXPECT_EQ(CachedString("Warning"), kUnknownCard);
    EXPECT_EQ(CachedString("FailureReason"), "");

    // Same card, same limits: no rendering, the cached texts, not fresh.
    auto second = Run();
    EXPECT_EQ(Draws(), 9);
    EXPECT_EQ(second->mWarning, kUnknownCard);
    EXPECT_FALSE(second->mFresh);

    // A new card is tested again.
    plat::Get3DConfig().mAdapterGuid[0] ^= 0xFF;
    auto third = Run();
    EXPECT_EQ(Draws(), 18);
    EXPECT_TRUE(third->mFresh);

    // Other limits invalidate the cache as well.
    auto other = std::make_unique<D3DTester>();
    other->mMinVidMemory = 8;
    other->mRecommendedVidMemory = 14;
    other->Test3DAcceleration(&gWindow, nullptr);
    EXPECT_EQ(Draws(), 27);
}

TEST_F(TesterFixture, CardLists) {
    // The entry has surrounding spaces and different case, yet it still accepts "Quillory Software
    // Triangles".
    WriteList("vhw.dat", "  quillory software  \n\nSomething Else\n");
    auto t = Run();
    EXPECT_EQ(t->mWarning, "");
    EXPECT_EQ(t->mFailureReason, "");

    // A single tester is reused, and mDriverYear is set directly instead of coming from a run.
    D3DTester aTester;
    struct Case {
        const char* refused;  // null: no file
        const char* accepted;
        int year;
        const char* description;
        bool supported;
    } cases[] = {
        {"Old Card\n", "old card\n", 2005, "The Old Card 3000", false},
        {nullptr, "Radeon\n", 2005, "Radeon 9000", true},
        {nullptr, "Radeon\n", 2005, "GeForce 2", false},
        {nullptr, nullptr, 2001, "Mystery Graphics", false},
        {nullptr, nullptr, 2001, "ATI Rage 128", true},
        {nullptr, nullptr, 2001, "NVIDIA GeForce", true},
        {nullptr, nullptr, 2001, "Matrox Corporation G400", false},  // "ati" inside a word
        {nullptr, nullptr, 0, "Mystery Graphics", false},
        {nullptr, nullptr, 2004, "Mystery Graphics", true},
    };
    for (const Case& c : cases) {
        // Both lists are removed each round so that one case's files never affect the next.
        fs::remove(mDir / "vhwb.dat");
        fs::remove(mDir / "vhw.dat");
        if (c.refused) WriteList("vhwb.dat", c.refused);
        if (c.accepted) WriteList("vhw.dat", c.accepted);
        aTester.mDriverYear = c.year;
        // The cases show four behaviours. An entry in vhwb.dat refuses a card even when vhw.dat
        // accepts it. A present vhw.dat rejects any card it does not name, even with a 2005
        // driver. Without lists, a 2001 driver is accepted only for the known vendor names, and
        // "ati" inside "Corporation" does not count. Year 0 fails and 2004 passes.
        EXPECT_EQ(aTester.IsCardSupported(c.description), c.supported) << c.description;
    }
}

TEST_F(TesterFixture, DriverYearFromTheDriverFile) {
    // The driver file's modification time supplies mDriverYear.
    plat::Get3DConfig().mDriverFolder = mDir.string();
    const fs::path aDriver = mDir / "qtriangles.drv";
    std::ofstream(aDriver) << "driver";
    // 1 June 2001.
    fs::last_write_time(aDriver, fs::file_time_type::clock::now() -
                                     std::chrono::hours(24 * 365 * 25));
    auto t = Run();
    EXPECT_GT(t->mDriverYear, 1990);
    EXPECT_LT(t->mDriverYear, 2002);
    // A dated driver alone does not make the card known, so the unknown-card warning remains.
    EXPECT_EQ(t->mWarning, kUnknownCard);
}

TEST_F(TesterFixture, VideoMemory) {
    WriteList("vhw.dat", "Quillory\n");
    // 4 MB of video memory plus a 1024 x 768 x 32 screen (3 MB) is 7 MB:
    // enough, but below the recommended 14; the warning stays in the results.
    plat::GetDisplayConfig().mVideoMemoryBytes = 4u << 20;
    auto low = Run();
    EXPECT_EQ(low->mFailureReason, "");
    EXPECT_EQ(low->mWarning, "Low video memory.");
    EXPECT_EQ(CachedString("Warning"), "Low video memory.");
    auto cached = Run();
    EXPECT_EQ(cached->mWarning, "Low video memory.");
    EXPECT_FALSE(cached->mFresh);

    // 2 MB plus the 3 MB screen is 5 MB, below the minimum of 6, so the run fails instead of
    // warning.
    plat::GetDisplayConfig().mVideoMemoryBytes = 2u << 20;
    auto none = Run();
    EXPECT_EQ(none->mFailureReason, "Not enough video memory.");
}

TEST_F(TesterFixture, FailuresBecomeTheReason) {
    struct Case {
        plat::Device3DCall call;
        int skip;
        const char* context;
    } cases[] = {
        {plat::Device3DCall::CreateDevice, 0, "CreateDevice"},
        {plat::Device3DCall::EnumTextureFormats, 0, "EnumTextureFormats"},
        {plat::Device3DCall::DrawPrimitive, 3, "DrawPrimitive"},
        {plat::Device3DCall::LockTexture, 0, "Lock Texture"},
    };
    for (const Case& c : cases) {
        // Injected failures persist until cleared, so each case starts clean.
        plat::Clear3DFailures();
        // The skip count lets that many calls of the kind succeed first. DrawPrimitive with 3
        // therefore fails on the fourth draw, inside the second blend test. Each reason takes the
        // form "DXError - <context>: <error name>".
        plat::Inject3DFailure(c.call, plat::DDERR_SURFACELOST, c.skip);
        auto t = Run();
        EXPECT_EQ(t->mFailureReason, std::string("DXError - ") + c.context + ": " +
                                         GetDirectXErrorName(plat::DDERR_SURFACELOST));
    }
    plat::Clear3DFailures();
    // With neither alpha format offered, the run fails. When only A4R4G4B4 is offered, the run
    // passes and the missing A8R8G8B8 becomes just a warning.
    plat::Get3DConfig().mTextureFormats = {plat::PixelFormat::R5G6B5()};
    auto noAlpha = Run();
    EXPECT_EQ(noAlpha->mFailureReason, "A4R4G4B4 and A8R8G8B8 texture formats not supported.");
    plat::Get3DConfig().mTextureFormats = {plat::PixelFormat::A4R4G4B4()};
    auto only4444 = Run();
    EXPECT_EQ(only4444->mFailureReason, "");
    EXPECT_EQ(only4444->mWarning, "A8R8G8B8 texture format not supported.");
}

TEST_F(TesterFixture, ClipTestWarnsWhenTheStripesComeOutWrong) {
    // S_FALSE: the draw reports success but leaves the target untouched.
    const plat::DDResult kNothingDrawn = 1;
    struct Case {
        int viewport;  // the device draws and clears only this square
        bool dropStripes;
        const char* warning;
    } cases[] = {
        {100, false, ""},
        {62, false, ""},  // exactly the checked region
        {61, false, "Clip problem detected."},  // its last column and row stay black
        {100, true, "Clip problem detected."},
    };
    for (const Case& c : cases) {
        plat::Clear3DFailures();
        D3DTester t;
        t.mMinVidMemory = 6;
        t.mRecommendedVidMemory = 14;
        // RunHardwareTest sets up the device without the blend tests, so the viewport can be
        // narrowed before they run.
        ASSERT_TRUE(t.RunHardwareTest(&gWindow, nullptr)) << t.mFailureReason;
        t.mWarning.clear();  // the unknown card's warning
        plat::Viewport3D v;
        v.mWidth = v.mHeight = c.viewport;
        ASSERT_EQ(t.mD3DDevice->SetViewport(v), plat::DD_OK);
        // Blend tests 1 to 4 draw twice each; the ninth draw is the stripes.
        if (c.dropStripes) plat::Inject3DFailure(plat::Device3DCall::DrawPrimitive, kNothingDrawn, 8);
        const int aDraws = Draws();
        EXPECT_TRUE(t.RunBlendTests()) << c.viewport;  // the clip test never fails
        // A dropped stripe draw still counts as a DrawPrimitive call, so the total stays at 9 in
        // every case.
        EXPECT_EQ(Draws() - aDraws, 9) << c.viewport;
        EXPECT_EQ(t.mFailureReason, "") << c.viewport;
        EXPECT_EQ(t.mWarning, c.warning) << c.viewport << " " << c.dropStripes;
    }

    // The whole test with the card listed: the warning is the verdict and is cached.
    plat::Clear3DFailures();
    // With the card listed, no unknown-card warning competes, so the clip warning becomes the
    // cached verdict.
    WriteList("vhw.dat", "Quillory Software\n");
    plat::Inject3DFailure(plat::Device3DCall::DrawPrimitive, kNothingDrawn, 8);
    auto aRun = Run();
    EXPECT_EQ(aRun->mFailureReason, "");
    EXPECT_EQ(aRun->mWarning, "Clip problem detected.");
    EXPECT_TRUE(aRun->mFresh);
    EXPECT_EQ(CachedString("Warning"), "Clip problem detected.");
    EXPECT_EQ(CachedString("FailureReason"), "");
}

TEST_F(TesterFixture, TwentyFourBitDesktopCannotBeTested) {
    plat::GetDisplayConfig().mDesktopFormat = plat::PixelFormat::R8G8B8();
    auto t = Run();
    // The run fails with this reason because the 24-bit desktop cannot be tested.
    EXPECT_EQ(t->mFailureReason, "Can't test 24-bit mode.");
}

TEST_F(TesterFixture, DisplayDecidesThreeDMode) {
    WriteList("vhw.dat", "Quillory\n");
    {
        DDInterface aDisplay(mApp.get());
        aDisplay.mSettings.m3DTestWanted = true;
        ASSERT_EQ(aDisplay.InitDisplay(&gWindow, true), RESULT_OK) << aDisplay.mErrorString;
        // The card is listed, so the test passes without a warning and the display turns on 3D.
        EXPECT_TRUE(aDisplay.mIs3D);
        ASSERT_NE(aDisplay.mD3DTester, nullptr);
        // The test runs once per display.
        const int aDraws = Draws();
        // A second initialisation reuses the display's tester, so no new draws happen.
        ASSERT_EQ(aDisplay.InitDisplay(&gWindow, true), RESULT_OK);
        EXPECT_EQ(Draws(), aDraws);
    }
    // A fresh warning keeps 3D off.
    fs::remove(mDir / "vhw.dat");
    // Without the list, and with a different GUID to defeat the cache, the fresh run produces a
    // warning.
    plat::Get3DConfig().mAdapterGuid[1] ^= 0xFF;
    DDInterface aDisplay(mApp.get());
    aDisplay.mSettings.m3DTestWanted = true;
    ASSERT_EQ(aDisplay.InitDisplay(&gWindow, true), RESULT_OK);
    EXPECT_FALSE(aDisplay.mIs3D);
    EXPECT_EQ(aDisplay.mD3DTester->mWarning, kUnknownCard);
}

TEST_F(TesterFixture, DrawingFailureIsRecordedOncePerText) {
    DDInterface aDisplay(mApp.get());
    // Setting mIs3D directly turns on 3D without a tester run.
    aDisplay.mIs3D = true;
    ASSERT_EQ(aDisplay.InitDisplay(&gWindow, true), RESULT_OK);
    plat::Inject3DFailure(plat::Device3DCall::DrawPrimitive, plat::DDERR_SURFACELOST, 0, -1);
    aDisplay.mD3DInterface->FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), DRAWMODE_NORMAL);
    const std::string aText = "DrawPrimitive (Rect): " + GetDirectXErrorName(plat::DDERR_SURFACELOST);
    EXPECT_EQ(CachedString("RuntimeError"), aText);
    // The value is deleted so the next check can show that the identical error text is not written
    // a second time.
    plat::UserRegistry().DeleteValue("SOFTWARE\\Quillory Test\\Game\\Test3D", "RuntimeError");
    aDisplay.mD3DInterface->FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), DRAWMODE_NORMAL);
    EXPECT_EQ(CachedString("RuntimeError"), "<missing>");
    // After the drawing failure, presenting fails and the display drops out of 3D mode.
    EXPECT_FALSE(aDisplay.PresentFrame());
    EXPECT_FALSE(aDisplay.mIs3D);
}

}  // namespace
