// Display initialisation on the in-memory device: pixel-format tables,
// result codes with their last errors, refresh rate, aspect correction.
#include "tests/graphics/DisplayTestUtil.h"

using namespace displaytest;
using Kavo::DisplayResult;
using plat::DisplayCall;

namespace {

using DisplayInit = DisplayFixture;

// For each format, the shifts and widths are checked, then the tables. Each add table runs from 0
// to twice the channel maximum and clamps at that maximum. Each conversion table maps an 8-bit
// value v to mask * v / 255 cut to the mask. gRGBOrder is true when blue sits below green.
TEST_F(DisplayInit, PixelFormatTablesOf565And32Bit) {
    struct Case {
        plat::PixelFormat mFormat;
        int mShifts[3], mBits[3];
    } cases[] = {
        {plat::PixelFormat::R5G6B5(), {11, 5, 0}, {5, 6, 5}},
        {plat::PixelFormat::X1R5G5B5(), {10, 5, 0}, {5, 5, 5}},
        {plat::PixelFormat::X8R8G8B8(), {16, 8, 0}, {8, 8, 8}},
        {plat::PixelFormat::X8B8G8R8(), {0, 8, 16}, {8, 8, 8}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Open(c.mFormat), Kavo::RESULT_OK);
        DDInterface& d = *mDisplay;
        EXPECT_EQ(d.mRGBBits, c.mFormat.mBitsPerPixel);
        EXPECT_EQ(d.mRedShift, c.mShifts[0]);
        EXPECT_EQ(d.mGreenShift, c.mShifts[1]);
        EXPECT_EQ(d.mBlueShift, c.mShifts[2]);
        EXPECT_EQ(d.mRedBits, c.mBits[0]);
        EXPECT_EQ(d.mGreenBits, c.mBits[1]);
        EXPECT_EQ(d.mBlueBits, c.mBits[2]);
        const int* tables[3] = {d.mRedAddTable, d.mGreenAddTable, d.mBlueAddTable};
        for (int k = 0; k < 3; k++) {
            // For a 5-bit channel aMax is 31, so indexes 0 to 62 are checked.
            int aMax = (1 << c.mBits[k]) - 1;
            for (int i = 0; i <= 2 * aMax; i++) ASSERT_EQ(tables[k][i], std::min(i, aMax));
        }
        for (int v : {0, 1, 128, 254, 255}) {
            // For example, 5-6-5 red at v = 128 gives 0xF800 * 128 / 255 = 31868 = 0x7C7C, masked
            // to 0x7800.
            EXPECT_EQ(uint32_t(d.mRedConvTable[v]), uint32_t(uint64_t(c.mFormat.mRedMask) * v / 255) & c.mFormat.mRedMask);
            EXPECT_EQ(uint32_t(d.mGreenConvTable[v]), uint32_t(uint64_t(c.mFormat.mGreenMask) * v / 255) & c.mFormat.mGreenMask);
        }
        EXPECT_EQ(Kavo::gRGBOrder, c.mFormat.mBlueMask < c.mFormat.mGreenMask);
    }
    // 5-6-5: the red saturation table has 63 entries, 0..31 and then 31.
    ASSERT_EQ(Open(plat::PixelFormat::R5G6B5()), Kavo::RESULT_OK);
    EXPECT_EQ(mDisplay->mRedAddTable[31], 31);
    EXPECT_EQ(mDisplay->mRedAddTable[62], 31);
    // At v = 255 the conversion gives the whole mask, 0xF800.
    EXPECT_EQ(mDisplay->mRedConvTable[255], 0xF800);
    EXPECT_EQ(mDisplay->mGreenConvTable[128], (0x07E0 * 128 / 255) & 0x07E0);
}

// mSkip is how many calls of that kind succeed before the injected failure. The CreateSurface
// cases with skips 0 to 3 fail the primary, the draw surface and the two cursor areas in turn.
// mResult is the expected result code as an int, and mError the expected last error.
struct FailureCase {
    bool mWindowed;
    DisplayCall mCall;
    int mSkip;
    int mResult;
    const char* mError;
};

// Failures of the create and query calls give 2, surface and attachment failures 3, the
// cooperative level 4, the display mode 5 and the clipper 1. Each error string names the failing
// call and its context.
TEST_F(DisplayInit, EveryInjectedFailureGivesItsResultAndLastError) {
    const FailureCase cases[] = {
        {true, DisplayCall::Create, 0, 2, "DirectDrawCreateEx: DSERR_GENERIC"},
        {true, DisplayCall::QueryLegacy, 0, 2, "QueryrInterface IID_IDirectDraw: DSERR_GENERIC"},
        {true, DisplayCall::CreateSurface, 0, 3, "CreateSurface Windowed Primary: DSERR_GENERIC"},
        {true, DisplayCall::CreateSurface, 1, 3, "CreateSurface Windowed DrawSurface: DSERR_GENERIC"},
        {true, DisplayCall::CreateClipper, 0, 1, "CreateClipper Windowed: DSERR_GENERIC"},
        {true, DisplayCall::CreateSurface, 2, 3, "CreateSurface OldCursorArea: DSERR_GENERIC"},
        {true, DisplayCall::CreateSurface, 3, 3, "CreateSurface NewCursorArea: DSERR_GENERIC"},
        {false, DisplayCall::SetCooperativeLevel, 0, 4, "SetCooperativeLevel FullScreen: DSERR_GENERIC"},
        {false, DisplayCall::SetDisplayMode, 0, 5, "SetDisplayMode FullScreen: DSERR_GENERIC"},
        {false, DisplayCall::CreateSurface, 0, 3, "CreateSurface FullScreen Primary: DSERR_GENERIC"},
        {false, DisplayCall::GetAttachedSurface, 0, 3, "GetAttachedSurface: DSERR_GENERIC"},
        {false, DisplayCall::CreateSurface, 1, 3, "CreateSurface FullScreen DrawSurface: DSERR_GENERIC"},
        {false, DisplayCall::CreateClipper, 0, 1, "CreateClipper FullScreen: DSERR_GENERIC"},
    };
    for (const FailureCase& c : cases) {
        // Each case starts from a fresh display and configuration, so that no injected failure or
        // state leaks into the next case.
        mDisplay.reset();
        plat::ResetDisplayConfig();
        plat::InjectDisplayFailure(c.mCall, plat::DDERR_GENERIC, c.mSkip);
        DisplayResult r = Open(plat::PixelFormat::X8R8G8B8(), 64, 48, c.mWindowed);
        EXPECT_EQ(int(r), c.mResult) << c.mError;
        EXPECT_EQ(mDisplay->mErrorString, c.mError);
        // After any failure the display stays uninitialised, and PresentFrame refuses.
        EXPECT_FALSE(mDisplay->mInitialized);
        EXPECT_FALSE(mDisplay->PresentFrame());
    }
}

// Without the extended create entry point, the plain one is used and named in the error. Once the
// failure is cleared the init succeeds, with no mDD7 interface.
TEST_F(DisplayInit, LegacyEntryPointFailureIsReportedAsDirectDrawCreate) {
    plat::GetDisplayConfig().mHasCreateEx = false;
    plat::InjectDisplayFailure(DisplayCall::Create, plat::DDERR_OUTOFMEMORY);
    mDisplay = std::make_unique<DDInterface>(nullptr);
    EXPECT_EQ(mDisplay->InitDisplay(&gWindowTag, true), Kavo::RESULT_DD_CREATE_FAIL);
    EXPECT_EQ(mDisplay->mErrorString, "DirectDrawCreate: E_OUTOFMEMORY");
    plat::ClearDisplayFailures();
    EXPECT_EQ(mDisplay->InitDisplay(&gWindowTag, true), Kavo::RESULT_OK);
    EXPECT_EQ(mDisplay->mDD7, nullptr);
}

TEST_F(DisplayInit, A24BitDesktopIsAnInvalidColourDepthWithAMeaningfulError) {
    mDisplay = std::make_unique<DDInterface>(nullptr);
    // Setting this beforehand shows that a failing init replaces any older error string.
    mDisplay->mErrorString = "left over";
    plat::GetDisplayConfig().mDesktopFormat = plat::PixelFormat::R8G8B8();
    EXPECT_EQ(mDisplay->InitDisplay(&gWindowTag, true), Kavo::RESULT_INVALID_COLORDEPTH);
    EXPECT_EQ(mDisplay->mErrorString, "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT");
    // Full screen sets a 32-bit mode and works.
    EXPECT_EQ(mDisplay->InitDisplay(&gWindowTag, false), Kavo::RESULT_OK);
    EXPECT_EQ(mDisplay->mRGBBits, 32);
}

TEST_F(DisplayInit, ResultCodeNames) {
    const char* names[] = {"RESULT_OK", "RESULT_FAIL", "RESULT_DD_CREATE_FAIL", "RESULT_SURFACE_FAIL",
                           "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL",
                           "RESULT_INVALID_COLORDEPTH", "RESULT_UNKNOWN", "RESULT_UNKNOWN"};
    // Codes 0 to 6 have names; 7, 8 and -1 fall back to RESULT_UNKNOWN.
    for (int i = 0; i < 9; i++) EXPECT_EQ(DDInterface::ResultCodeName(i), names[i]);
    EXPECT_EQ(DDInterface::ResultCodeName(-1), "RESULT_UNKNOWN");
}

// The monitor rate is clamped to 60..100, and any rate outside that range, including 0, marks
// vsync as unreliable. The frame time is 1000 / rate in whole milliseconds: 16, 13 and 10.
TEST_F(DisplayInit, RefreshRateIsKeptWithin60To100) {
    struct Case { uint32_t mHz, mRate; int mMs; bool mUnreliable; } cases[] = {
        {0, 60, 16, true}, {50, 60, 16, true}, {60, 60, 16, false}, {75, 75, 13, false},
        {100, 100, 10, false}, {120, 100, 10, true},
    };
    for (const Case& c : cases) {
        mDisplay.reset();
        plat::ResetDisplayConfig();
        plat::GetDisplayConfig().mMonitorHz = c.mHz;
        ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
        EXPECT_EQ(mDisplay->mRefreshRate, c.mRate) << c.mHz;
        EXPECT_EQ(mDisplay->mMillisecondsPerFrame, c.mMs);
        EXPECT_EQ(mDisplay->mSettings.mVSyncUnreliable, c.mUnreliable);
    }
}

// In 3D full screen on a 1920 x 1080 desktop, a 1024 x 768 frame is scaled to the full 1080
// height. That makes it 1024 * 1080 / 768 = 1440 wide, centred at (1920 - 1440) / 2 = 240. The
// primary takes the desktop's size.
TEST_F(DisplayInit, PillarBoxOnAWideDesktopIn3DModeOnly) {
    plat::GetDisplayConfig().mDesktopWidth = 1920;
    plat::GetDisplayConfig().mDesktopHeight = 1080;
    mDisplay = std::make_unique<DDInterface>(nullptr);
    mDisplay->mSettings.mWidth = 1024;
    mDisplay->mSettings.mHeight = 768;
    mDisplay->mIs3D = true;
    EXPECT_EQ(mDisplay->InitDisplay(&gWindowTag, false), Kavo::RESULT_OK);
    EXPECT_TRUE(mDisplay->mIsWidescreen);
    EXPECT_EQ(mDisplay->mDisplayWidth, 1920);
    EXPECT_EQ(mDisplay->mDisplayHeight, 1080);
    EXPECT_EQ(mDisplay->mPresentationRect, Rect(240, 0, 1440, 1080));
    EXPECT_EQ(mDisplay->mPrimarySurface->Width(), 1920);
    uint32_t aFront[4] = {1, 1, 1, 1};
    ASSERT_TRUE(mDisplay->mDD->CopyFront(aFront, 2, 0, 0, 2, 2));
    // Pixel (0, 0) lies in the left bar, so the front buffer shows opaque black there.
    EXPECT_EQ(aFront[0], 0xFF000000u);

    // In 2D the same settings set a 1024 x 768 mode with no bars.
    mDisplay->mIs3D = false;
    EXPECT_EQ(mDisplay->InitDisplay(&gWindowTag, false), Kavo::RESULT_OK);
    EXPECT_FALSE(mDisplay->mIsWidescreen);
    EXPECT_EQ(mDisplay->mDisplayWidth, 1024);
    EXPECT_EQ(mDisplay->mPresentationRect, Rect(0, 0, 1024, 768));
    EXPECT_EQ(mDisplay->mPrimarySurface->Width(), 1024);
}

// The comparison is strict, so equal ratios give false, and 5:4 counts as narrower than 4:3.
TEST_F(DisplayInit, AspectRatiosAreCompared) {
    using Kavo::Ratio;
    EXPECT_TRUE(DDInterface::RatioIsLessThan(Ratio(4, 3), Ratio(16, 9)));
    EXPECT_FALSE(DDInterface::RatioIsLessThan(Ratio(16, 9), Ratio(4, 3)));
    EXPECT_FALSE(DDInterface::RatioIsLessThan(Ratio(4, 3), Ratio(4, 3)));
    EXPECT_TRUE(DDInterface::RatioIsLessThan(Ratio(5, 4), Ratio(4, 3)));
}

TEST_F(DisplayInit, ASecondInitReleasesEverySurfaceOfTheFirst) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    std::weak_ptr<plat::Surface> aPrimary = mDisplay->mPrimarySurface, aDraw = mDisplay->mDrawSurface,
                                 anArea = mDisplay->mOldCursorArea;
    DDImage* anOldScreen = mDisplay->GetScreenImage();
    EXPECT_EQ(mDisplay->mDDImageSet.count(anOldScreen), 1u);
    ASSERT_EQ(mDisplay->InitDisplay(&gWindowTag, true), Kavo::RESULT_OK);
    // Expired weak pointers show that no shared owner of the first init's surfaces is left
    // anywhere.
    EXPECT_TRUE(aPrimary.expired());
    EXPECT_TRUE(aDraw.expired());
    EXPECT_TRUE(anArea.expired());
    // The old screen image's address may be reused by the new one: the set holds
    // exactly the new screen image and the two cursor areas.
    EXPECT_EQ(mDisplay->mDDImageSet.count(mDisplay->GetScreenImage()), 1u);
    EXPECT_EQ(mDisplay->mDDImageSet.size(), 3u);
}

// A missing secondary surface is made again in video memory. A flag of false keeps the screen
// image on the draw surface, while true moves it to the secondary as video-only, where GetBits
// yields nothing.
TEST_F(DisplayInit, RecreatingTheScreenImageMakesTheVideoCopyWhenMissing) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    ASSERT_TRUE(mDisplay->mSecondarySurface);  // made by the initialisation
    mDisplay->mSecondarySurface.reset();
    mDisplay->RecreateScreenImage(false);
    ASSERT_TRUE(mDisplay->mSecondarySurface);
    EXPECT_TRUE(mDisplay->mSecondarySurface->Caps() & plat::CAPS_VIDEOMEMORY);
    EXPECT_EQ(Screen()->mSurface, mDisplay->mDrawSurface);
    EXPECT_FALSE(Screen()->mVideoOnly);

    mDisplay->RecreateScreenImage(true);
    EXPECT_EQ(Screen()->mSurface, mDisplay->mSecondarySurface);
    EXPECT_TRUE(Screen()->mVideoOnly);
    EXPECT_EQ(Screen()->GetBits(), nullptr);  // software never reads a video-only surface

    // Without video memory the screen image stays in system memory.
    mDisplay->mSecondarySurface.reset();
    // With no video memory, even a video-only request leaves the screen image on the draw surface,
    // and mVideoOnlyDraw is cleared.
    plat::GetDisplayConfig().mVideoMemoryBytes = 0;
    mDisplay->RecreateScreenImage(true);
    EXPECT_FALSE(mDisplay->mVideoOnlyDraw);
    EXPECT_EQ(Screen()->mSurface, mDisplay->mDrawSurface);
}

}  // namespace
