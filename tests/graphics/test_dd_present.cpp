// Presentation and the software cursor on the in-memory device.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "graphics/MemoryImage.h"
#include "platform/Time.h"
#include "tests/graphics/DisplayTestUtil.h"

using namespace displaytest;
using Kavo::MemoryImage;

namespace {

class Presentation : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        plat::GetDisplayConfig().mDesktopWidth = 256;
        plat::GetDisplayConfig().mDesktopHeight = 192;
        plat::GetDisplayConfig().mVerticalBlankSupported = false;
        mCursor = std::make_unique<MemoryImage>(nullptr);
        std::vector<uint32_t> aRed(64, 0xFFFF0000);
        mCursor->SetBits(aRed.data(), 8, 8);
    }

    // The front buffer pixel at desktop (x, y), 0x00RRGGBB.
    uint32_t Front(int x, int y) {
        uint32_t v = 0;
        EXPECT_TRUE(mDisplay->mDD->CopyFront(&v, 1, x, y, 1, 1));
        return v & 0x00FFFFFF;
    }
    uint32_t Primary(int x, int y) { return Front(x, y); }

    // The red cursor square lies exactly at x0 .. x0 + 7, y0 .. y0 + 7 of the front.
    void ExpectCursorAt(int x0, int y0, uint32_t theBackground, int w = 8, int h = 8) {
        for (int y = std::max(0, y0 - 4); y < y0 + h + 4; y++)
            for (int x = std::max(0, x0 - 4); x < x0 + w + 4; x++) {
                bool in = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
                ASSERT_EQ(Front(x, y), in ? 0xFF0000u : theBackground) << x << "," << y;
            }
    }

    // A 32-bit display (windowed unless said), a green frame presented with
    // the cursor at (x, y).
    void PresentGreenWithTheCursorAt(int x, int y, bool windowed = true, int w = 64, int h = 48) {
        ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8(), w, h, windowed), Kavo::RESULT_OK);
        mDisplay->SetCursorImage(mCursor.get());
        mDisplay->mCursorX = x;
        mDisplay->mCursorY = y;
        Screen()->FillRect(Rect(0, 0, w, h), Color(0, 255, 0), Kavo::DRAWMODE_NORMAL);
        ASSERT_TRUE(mDisplay->PresentFrame());
    }

    // The whole front buffer, 0x00RRGGBB, mFrontWidth pixels a row.
    std::vector<uint32_t> FrontPixels() {
        mDisplay->mDD->FrontSize(mFrontWidth, mFrontHeight);
        std::vector<uint32_t> aPixels(size_t(mFrontWidth) * size_t(mFrontHeight));
        EXPECT_TRUE(mDisplay->mDD->CopyFront(aPixels.data(), mFrontWidth, 0, 0, mFrontWidth, mFrontHeight));
        for (uint32_t& v : aPixels) v &= 0x00FFFFFF;
        return aPixels;
    }

    // Hands the front buffer to the window as the application does after a
    // presentation: all of it, or just the presented areas when those are
    // known (none: nothing changed).
    void ShowOnTheWindow() {
        const std::vector<uint32_t> aFront = FrontPixels();
        if (!mDisplay->mPresentedAreasKnown || mWindow.size() != aFront.size()) {
            mWindow = aFront;
        } else {
            for (const Rect& r : mDisplay->mPresentedAreas)
                for (int y = r.mY; y < r.mY + r.mHeight; y++)
                    for (int x = r.mX; x < r.mX + r.mWidth; x++) {
                        const size_t i = size_t(y) * size_t(mFrontWidth) + size_t(x);
                        mWindow[i] = aFront[i];
                    }
        }
        mDisplay->mPresentedAreas.clear();
        mDisplay->mPresentedAreasKnown = false;
    }

    // The front buffer holds the draw surface's frame with the red cursor
    // square at (x0, y0) (a display at the desktop's corner), and so does
    // the window after ShowOnTheWindow.
    void ExpectFrontAndWindowShowTheFrameWithTheCursorAt(int x0, int y0, const char* theStep) {
        const std::vector<uint32_t> aFront = FrontPixels();
        ASSERT_EQ(mWindow.size(), aFront.size()) << theStep;
        plat::SurfaceDesc d;
        ASSERT_EQ(Screen()->mSurface->Lock(d, plat::LOCK_WAIT), plat::DD_OK);
        for (int y = 0; y < Screen()->mHeight; y++)
            for (int x = 0; x < Screen()->mWidth; x++) {
                const bool aCursor = x >= x0 && x < x0 + 8 && y >= y0 && y < y0 + 8;
                const uint32_t aFrame = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(d.mPixels) +
                                                                          size_t(y) * size_t(d.mPitch))[x];
                const uint32_t aWanted = aCursor ? 0xFF0000u : aFrame & 0x00FFFFFF;
                const size_t i = size_t(y) * size_t(mFrontWidth) + size_t(x);
                if (aFront[i] != aWanted || mWindow[i] != aWanted) {
                    Screen()->mSurface->Unlock();
                    FAIL() << theStep << ": at " << x << "," << y << " front " << std::hex << aFront[i]
                           << ", window " << mWindow[i] << ", wanted " << aWanted;
                }
            }
        Screen()->mSurface->Unlock();
    }

    std::unique_ptr<MemoryImage> mCursor;
    std::vector<uint32_t> mWindow;
    int mFrontWidth = 0, mFrontHeight = 0;
};

// The cursor's 64 x 64 area around (x, y).
Rect CursorArea(int x, int y) { return Rect(x - 32, y - 32, 64, 64); }

TEST_F(Presentation, WindowedFrameLandsAtTheClientOrigin) {
    plat::GetDisplayConfig().mWindowGeometry = [](plat::WindowHandle, int& x, int& y, int& w, int& h) {
        x = 100; y = 50; w = 64; h = 48;
        return true;
    };
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    Screen()->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255), Kavo::DRAWMODE_NORMAL);
    Screen()->FillRect(Rect(10, 5, 1, 1), Color::White, Kavo::DRAWMODE_NORMAL);
    uint64_t aSerial = mDisplay->mDD->FrontSerial();
    ASSERT_TRUE(mDisplay->PresentFrame());
    EXPECT_GT(mDisplay->mDD->FrontSerial(), aSerial);
    EXPECT_EQ(Front(99, 50), 0u);
    EXPECT_EQ(Front(100, 50), 0x0000FEu);
    EXPECT_EQ(Front(110, 55), 0xFEFEFEu);
    EXPECT_EQ(Front(163, 97), 0x0000FEu);
    EXPECT_EQ(Front(164, 97), 0u);
}

// Over the last presentation, a window gets just the areas the caller says
// changed; anything that may have touched the front buffer in between (the
// cursor, another place of the window, a part presented alone) brings the
// whole frame again.
TEST_F(Presentation, WindowGetsJustTheChangedAreasOverTheLastPresentation) {
    static int sX = 100;
    sX = 100;
    plat::GetDisplayConfig().mWindowGeometry = [](plat::WindowHandle, int& x, int& y, int& w, int& h) {
        x = sX; y = 50; w = 64; h = 48;
        return true;
    };
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    auto fill = [&](uint32_t colour) {
        Screen()->FillRect(Rect(0, 0, 64, 48), Color((colour >> 16) & 255, (colour >> 8) & 255, colour & 255),
                           Kavo::DRAWMODE_NORMAL);
    };
    const std::vector<Rect> areas = {Rect(2, 3, 4, 5), Rect(60, 40, 10, 10)};
    // What the front shows at (x, y) of the frame: an area's pixel and one
    // outside them both.
    auto shown = [&](int x, int y) { return Front(sX + x, 50 + y); };
    struct Step {
        const char* what;
        std::function<void()> between;
        bool justAreas;
    } steps[] = {
        {"the first frame", [] {}, false},
        {"over the last presentation", [] {}, true},
        {"again", [] {}, true},
        {"the cursor moved", [&] { mDisplay->SetCursorPos(5, 5); }, false},
        {"after it", [] {}, true},
        {"the window moved", [&] { sX = 120; }, false},
        {"a part presented alone", [&] {
             Rect part(0, 0, 8, 8);
             ASSERT_TRUE(mDisplay->PresentFrame(&part));
         }, false},
        {"then", [] {}, true},
    };
    uint32_t colour = 0x101010;
    for (const Step& step : steps) {
        step.between();
        colour += 0x102030;
        fill(colour);
        mDisplay->mChangedAreas = areas;
        ASSERT_TRUE(mDisplay->PresentFrame()) << step.what;
        mDisplay->mChangedAreas.clear();
        const uint32_t drawn = shown(3, 4);
        EXPECT_EQ(drawn, shown(61, 41)) << step.what;  // the second area, cut at the edge
        EXPECT_EQ(shown(30, 20) == drawn, !step.justAreas) << step.what;
        if (step.justAreas) {
            ASSERT_EQ(mDisplay->mPresentedAreas.size(), 2u) << step.what;
            EXPECT_EQ(mDisplay->mPresentedAreas[0], Rect(sX + 2, 53, 4, 5)) << step.what;
            EXPECT_EQ(mDisplay->mPresentedAreas[1], Rect(sX + 60, 90, 4, 8)) << step.what;
        } else {
            EXPECT_TRUE(mDisplay->mPresentedAreas.empty()) << step.what;
        }
    }
}

TEST_F(Presentation, FullScreenFlipsTheBackBuffer) {
    ASSERT_EQ(Open(plat::PixelFormat::R5G6B5(), 64, 48, false), Kavo::RESULT_OK);
    EXPECT_EQ(mDisplay->mPrimarySurface->Width(), 64);
    Screen()->FillRect(Rect(0, 0, 64, 48), Color(255, 0, 0), Kavo::DRAWMODE_NORMAL);
    int aFlips = plat::DisplayCallCount(plat::DisplayCall::Flip);
    ASSERT_TRUE(mDisplay->PresentFrame());
    EXPECT_EQ(plat::DisplayCallCount(plat::DisplayCall::Flip), aFlips + 1);
    EXPECT_EQ(Front(5, 5), 0xFF0000u);
    // A failing flip is reported with its context.
    plat::InjectDisplayFailure(plat::DisplayCall::Flip, plat::DDERR_SURFACELOST);
    EXPECT_FALSE(mDisplay->PresentFrame());
    EXPECT_EQ(mDisplay->mErrorString, "Redraw FullScreen Flip: DDERR_SURFACELOST");
    EXPECT_FALSE(mDisplay->mInRedraw);
}

// Full screen flips the whole frame in; over the last presentation only the
// changed areas and the cursor's places differ, and just those are handed to
// the window. Whatever the cursor thread drew on the front buffer brings the
// whole frame again.
TEST_F(Presentation, FullScreenTellsJustTheChangedAreasAndTheCursorPlaces) {
    PresentGreenWithTheCursorAt(40, 40, false, 256, 192);
    ASSERT_FALSE(mDisplay->mIsWindowed);
    // As the game has it in full screen: the flip is the wait for the
    // vertical blank.
    mDisplay->mSettings.mWaitForVSync = true;
    mDisplay->mSettings.mTimedVSyncInWindow = false;
    ShowOnTheWindow();
    const std::vector<Rect> areas = {Rect(100, 20, 30, 10), Rect(240, 180, 40, 40)};
    const std::vector<Rect> clipped = {Rect(100, 20, 30, 10), Rect(240, 180, 16, 12)};
    auto plus = [](std::vector<Rect> a, std::initializer_list<Rect> b) {
        a.insert(a.end(), b);
        return a;
    };
    struct Step {
        const char* what;
        std::function<void()> between;
        int cursorX, cursorY;
        bool justAreas;
        std::vector<Rect> presented;
    } steps[] = {
        {"over the last presentation", [] {}, 40, 40, true, clipped},
        {"again", [] {}, 40, 40, true, clipped},
        {"the cursor moved without drawing", [&] {
             mDisplay->mCursorX = 200;
             mDisplay->mCursorY = 150;
         }, 200, 150, true, plus(clipped, {CursorArea(40, 40), CursorArea(200, 150)})},
        {"the cursor drawn on the front buffer", [&] { mDisplay->SetCursorPos(120, 100); }, 120, 100, false, {}},
        {"after it", [] {}, 120, 100, true, clipped},
    };
    uint8_t shade = 0;
    for (const Step& step : steps) {
        step.between();
        shade += 40;
        for (const Rect& r : areas) Screen()->FillRect(r, Color(shade, 0, 255 - shade), Kavo::DRAWMODE_NORMAL);
        mDisplay->mChangedAreas = areas;
        const int flips = plat::DisplayCallCount(plat::DisplayCall::Flip);
        ASSERT_TRUE(mDisplay->PresentFrame()) << step.what;
        mDisplay->mChangedAreas.clear();
        EXPECT_EQ(plat::DisplayCallCount(plat::DisplayCall::Flip), flips + 1) << step.what;
        EXPECT_EQ(mDisplay->mPresentedAreasKnown, step.justAreas) << step.what;
        EXPECT_EQ(mDisplay->mPresentedAreas, step.presented) << step.what;
        ShowOnTheWindow();
        ExpectFrontAndWindowShowTheFrameWithTheCursorAt(step.cursorX - 4, step.cursorY - 4, step.what);
    }
}

// In full screen the back buffer, shown two presentations ago, gets just
// what changed since (both presentations' areas, its cursor's place and the
// new one's): after every flip the front buffer holds the whole frame with
// the cursor where it is, whatever moved where.
TEST_F(Presentation, FullScreenBackBufferGetsWhatChangedSinceItWasShown) {
    PresentGreenWithTheCursorAt(40, 40, false, 256, 192);
    mDisplay->mSettings.mWaitForVSync = true;
    mDisplay->mSettings.mTimedVSyncInWindow = false;
    ShowOnTheWindow();
    Rect square(10, 10, 12, 12);
    int cursorX = 40, cursorY = 40;
    for (int step = 0; step < 12; ++step) {
        std::vector<Rect> changed;
        if (step % 4 != 3) {  // every fourth presentation changes nothing
            Screen()->FillRect(square, Color(0, 255, 0), Kavo::DRAWMODE_NORMAL);
            changed.push_back(square);
            square = Rect(10 + 17 * step % 220, 10 + 29 * step % 160, 12, 12);
            Screen()->FillRect(square, Color(20 * step, 0, 255), Kavo::DRAWMODE_NORMAL);
            changed.push_back(square);
        }
        if (step % 3 == 1) {  // the cursor moved without drawing
            cursorX = 30 + 13 * step % 200;
            cursorY = 20 + 7 * step % 150;
            mDisplay->mCursorX = cursorX;
            mDisplay->mCursorY = cursorY;
        }
        mDisplay->mChangedAreas = changed;
        mDisplay->mChangedAreasKnown = true;
        ASSERT_TRUE(mDisplay->PresentFrame());
        mDisplay->mChangedAreas.clear();
        mDisplay->mChangedAreasKnown = false;
        ShowOnTheWindow();
        const std::string what = "step " + std::to_string(step);
        ExpectFrontAndWindowShowTheFrameWithTheCursorAt(cursorX - 4, cursorY - 4, what.c_str());
    }
    // Just what changed: a mark on the back buffer away from it comes to the
    // front with the next flip.
    plat::SurfaceDesc d;
    ASSERT_EQ(mDisplay->mSecondarySurface->Lock(d, plat::LOCK_WAIT), plat::DD_OK);
    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.mPixels) + 180 * d.mPitch)[250] = 0x123456;
    mDisplay->mSecondarySurface->Unlock();
    Screen()->FillRect(Rect(0, 0, 4, 4), Color(1, 2, 3), Kavo::DRAWMODE_NORMAL);
    mDisplay->mChangedAreas = {Rect(0, 0, 4, 4)};
    mDisplay->mChangedAreasKnown = true;
    const uint32_t before = Front(1, 1);
    ASSERT_TRUE(mDisplay->PresentFrame());
    EXPECT_EQ(Front(250, 180), 0x123456u);
    EXPECT_NE(Front(1, 1), before);
}

TEST_F(Presentation, FullScreenWithoutSoftwareCursorBlitsAndDrawsNoCursor) {
    mDisplay.reset();
    plat::GetDisplayConfig().mDesktopFormat = plat::PixelFormat::X8R8G8B8();
    mDisplay = std::make_unique<DDInterface>(nullptr);
    mDisplay->mSettings.mWidth = 64;
    mDisplay->mSettings.mHeight = 48;
    mDisplay->mSettings.mSoftwareCursorAllowed = false;
    ASSERT_EQ(mDisplay->InitDisplay(&gWindowTag, false), Kavo::RESULT_OK);
    mDisplay->SetCursorImage(mCursor.get());
    mDisplay->mCursorX = 20;
    mDisplay->mCursorY = 20;
    int aFlips = plat::DisplayCallCount(plat::DisplayCall::Flip);
    Screen()->FillRect(Rect(0, 0, 64, 48), Color(0, 255, 0), Kavo::DRAWMODE_NORMAL);
    ASSERT_TRUE(mDisplay->PresentFrame());
    EXPECT_EQ(plat::DisplayCallCount(plat::DisplayCall::Flip), aFlips);
    EXPECT_EQ(Front(20, 20), 0x00FE00u);
}

TEST_F(Presentation, CursorIsDrawnMovedWithoutTrailsAndRemoved) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    ASSERT_TRUE(mDisplay->PresentFrame());  // black frame on the primary
    EXPECT_TRUE(mDisplay->SetCursorImage(mCursor.get()));
    EXPECT_FALSE(mDisplay->SetCursorImage(mCursor.get()));

    mDisplay->SetCursorPos(20, 20);  // area (-12, -12), image centred at 16
    EXPECT_TRUE(mDisplay->mHasOldCursorArea);
    ExpectCursorAt(16, 16, 0);

    mDisplay->SetCursorPos(30, 20);  // ten pixels to the right
    ExpectCursorAt(26, 16, 0);
    mDisplay->SetCursorPos(33, 24);
    ExpectCursorAt(29, 20, 0);

    mDisplay->RemoveCursor(mDisplay->mPrimarySurface.get(), true);
    EXPECT_FALSE(mDisplay->mHasOldCursorArea);
    for (int y = 10; y < 40; y++)
        for (int x = 10; x < 45; x++) ASSERT_EQ(Front(x, y), 0u) << x << "," << y;
}

TEST_F(Presentation, CursorNearTheCornerIsClipped) {
    ASSERT_EQ(Open(plat::PixelFormat::R5G6B5()), Kavo::RESULT_OK);
    Screen()->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255), Kavo::DRAWMODE_NORMAL);
    ASSERT_TRUE(mDisplay->PresentFrame());
    mDisplay->SetCursorImage(mCursor.get());
    mDisplay->SetCursorPos(2, 2);  // image at (-2, -2)
    EXPECT_TRUE(mDisplay->mHasOldCursorArea);
    EXPECT_EQ(Front(0, 0), 0xFF0000u);
    EXPECT_EQ(Front(5, 5), 0xFF0000u);
    EXPECT_EQ(Front(6, 6), 0x0000FFu);
    mDisplay->SetCursorPos(60, 44);  // near the far corner of the draw buffer
    EXPECT_EQ(Front(0, 0), 0x0000FFu);
    EXPECT_EQ(Front(60, 44), 0xFF0000u);
    EXPECT_EQ(Front(63, 47), 0xFF0000u);
}

TEST_F(Presentation, NoCursorImageDrawsNothing) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    mDisplay->SetCursorPos(20, 20);
    EXPECT_FALSE(mDisplay->mHasOldCursorArea);
    ASSERT_TRUE(mDisplay->PresentFrame());
    EXPECT_FALSE(mDisplay->mHasOldCursorArea);
    EXPECT_EQ(Front(20, 20), 0u);
}

TEST_F(Presentation, PresentShowsTheCursorButLeavesTheDrawBufferClean) {
    PresentGreenWithTheCursorAt(40, 30);
    EXPECT_TRUE(mDisplay->mHasOldCursorArea);
    ExpectCursorAt(36, 26, 0x00FE00);
    EXPECT_EQ(Get(*Screen(), 37, 27), 0x00FE00u);  // removed from the draw surface again
    // The next report moves it on the primary alone.
    mDisplay->SetCursorPos(10, 10);
    ExpectCursorAt(6, 6, 0x00FE00);
    EXPECT_EQ(Front(37, 27), 0x00FE00u);
}

// The cursor thread may move the pointer without drawing (a presentation is
// due): a presentation of just the changed areas shows the cursor in its new
// place and no longer in its old one.
TEST_F(Presentation, JustTheChangedAreasCarryTheCursorMovedWithoutDrawing) {
    PresentGreenWithTheCursorAt(40, 30);
    ExpectCursorAt(36, 26, 0x00FE00);
    mDisplay->mCursorX = 14;  // as the cursor thread sets it
    mDisplay->mCursorY = 12;
    mDisplay->mChangedAreas = {Rect(50, 0, 4, 4)};
    ASSERT_TRUE(mDisplay->PresentFrame());
    mDisplay->mChangedAreas.clear();
    EXPECT_FALSE(mDisplay->mPresentedAreas.empty());  // just the areas
    ExpectCursorAt(10, 8, 0x00FE00);
}

// A frame the screen knows changed nothing leaves the front buffer as it is
// and tells the window so; the next change is presented right over it.
TEST_F(Presentation, KnownNothingChangedPresentsNothingYetTheNextChangeIsRight) {
    for (bool windowed : {true, false}) {
        const char* mode = windowed ? "windowed" : "full screen";
        PresentGreenWithTheCursorAt(40, 40, windowed, 256, 192);
        ShowOnTheWindow();
        const uint64_t serial = mDisplay->mDD->FrontSerial();
        mDisplay->mChangedAreasKnown = true;
        ASSERT_TRUE(mDisplay->PresentFrame()) << mode;
        EXPECT_EQ(mDisplay->mDD->FrontSerial(), serial) << mode;
        EXPECT_TRUE(mDisplay->mPresentedAreasKnown) << mode;
        EXPECT_TRUE(mDisplay->mPresentedAreas.empty()) << mode;
        ShowOnTheWindow();
        ExpectFrontAndWindowShowTheFrameWithTheCursorAt(36, 36, mode);

        const Rect area(100, 20, 30, 10);
        Screen()->FillRect(area, Color(0, 0, 255), Kavo::DRAWMODE_NORMAL);
        mDisplay->mChangedAreas = {area};
        ASSERT_TRUE(mDisplay->PresentFrame()) << mode;
        mDisplay->mChangedAreas.clear();
        mDisplay->mChangedAreasKnown = false;
        EXPECT_TRUE(mDisplay->mPresentedAreasKnown) << mode;
        EXPECT_EQ(mDisplay->mPresentedAreas, std::vector<Rect>{area}) << mode;
        ShowOnTheWindow();
        ExpectFrontAndWindowShowTheFrameWithTheCursorAt(36, 36, mode);
    }
}

// Nothing drawn, yet the cursor thread moved the pointer (a presentation was
// due): the presentation carries the cursor to its new place and away from
// its old one.
TEST_F(Presentation, CursorMovedWithNothingChangedShowsItOnlyAtItsNewPlace) {
    for (bool windowed : {true, false}) {
        const char* mode = windowed ? "windowed" : "full screen";
        PresentGreenWithTheCursorAt(40, 40, windowed, 256, 192);
        ShowOnTheWindow();
        mDisplay->mCursorX = 200;  // as the cursor thread sets it
        mDisplay->mCursorY = 150;
        mDisplay->mChangedAreasKnown = true;
        ASSERT_TRUE(mDisplay->PresentFrame()) << mode;
        mDisplay->mChangedAreasKnown = false;
        EXPECT_TRUE(mDisplay->mPresentedAreasKnown) << mode;
        EXPECT_EQ(mDisplay->mPresentedAreas, (std::vector<Rect>{CursorArea(40, 40), CursorArea(200, 150)})) << mode;
        ShowOnTheWindow();
        ExpectFrontAndWindowShowTheFrameWithTheCursorAt(196, 146, mode);
    }
}

TEST_F(Presentation, SplitBlitGivesUpForGoodAfterThreeFailures) {
    plat::GetDisplayConfig().mScanLineSupported = false;
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    mDisplay->mSettings.mWaitForVSync = true;
    int aBefore = plat::DisplayCallCount(plat::DisplayCall::GetScanLine);
    for (int i = 0; i < 5; i++) ASSERT_TRUE(mDisplay->PresentFrame());
    EXPECT_EQ(plat::DisplayCallCount(plat::DisplayCall::GetScanLine) - aBefore, 3);
    EXPECT_EQ(mDisplay->mScanLineFailCount, 3);
}

TEST_F(Presentation, SplitBlitCopiesBothHalvesWhenTheBeamPassesTheSplit) {
    static std::atomic<int> sCalls{0};
    sCalls = 0;
    // The beam above the split line, then below it, then wrapped.
    plat::GetDisplayConfig().mScanLine = [](uint32_t& line) {
        int n = sCalls++;
        line = n == 0 ? 5 : n == 1 ? 30 : 2;
        return plat::DD_OK;
    };
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    mDisplay->mSettings.mWaitForVSync = true;
    Screen()->FillRect(Rect(0, 0, 64, 48), Color(255, 255, 255), Kavo::DRAWMODE_NORMAL);
    int aBlts = plat::DisplayCallCount(plat::DisplayCall::Blt);
    ASSERT_TRUE(mDisplay->PresentFrame());
    EXPECT_EQ(mDisplay->mScanLineFailCount, 0);
    EXPECT_GE(plat::DisplayCallCount(plat::DisplayCall::Blt) - aBlts, 2);
    EXPECT_EQ(Front(0, 0), 0xFEFEFEu);
    EXPECT_EQ(Front(63, 47), 0xFEFEFEu);
}

TEST_F(Presentation, SplitBlitWithAFrozenBeamStillFinishesTheFrame) {
    // The beam is seen above the split line once, then stops below it and
    // never moves again. Every reading costs a millisecond of a manual clock;
    // after 10000 readings the beam is let go so that a frame that waits
    // without bound still ends and the test can report it.
    struct Beam {
        plat::ManualClock mClock{1000};
        int mCalls = 0;
        bool mLetGo = false;
    } aBeam;
    plat::GetDisplayConfig().mScanLine = [&aBeam](uint32_t& line) {
        aBeam.mClock.Advance(1);
        int n = aBeam.mCalls++;
        if (n >= 10000) aBeam.mLetGo = true;
        line = aBeam.mLetGo ? 0 : n == 0 ? 5 : 30;
        return plat::DD_OK;
    };
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    mDisplay->mSettings.mWaitForVSync = true;
    Screen()->FillRect(Rect(0, 0, 64, 48), Color(255, 255, 255), Kavo::DRAWMODE_NORMAL);
    bool aPresented;
    {
        plat::ScopedClock aClock(aBeam.mClock);
        aPresented = mDisplay->PresentFrame();
    }
    EXPECT_FALSE(aBeam.mLetGo) << "the frame waited for the frozen beam without bound";
    EXPECT_TRUE(aPresented);
    // The wait for the beam to wrap gave up after 200 ms; the split itself happened.
    EXPECT_GE(aBeam.mCalls, 200);
    EXPECT_LE(aBeam.mCalls, 210);
    EXPECT_EQ(mDisplay->mScanLineFailCount, 0);
    EXPECT_EQ(Front(0, 0), 0xFEFEFEu);
    EXPECT_EQ(Front(63, 23), 0xFEFEFEu);
    EXPECT_EQ(Front(0, 24), 0xFEFEFEu);
    EXPECT_EQ(Front(63, 47), 0xFEFEFEu);
}

TEST_F(Presentation, CursorSavedAfterClippingToTheScreenRestoresTheRightBackground) {
    // The window's client area starts 10 pixels left of and above the
    // desktop, so the cursor near the window's corner reaches outside the
    // primary: its first save fails and the retry saves the clipped part.
    plat::GetDisplayConfig().mWindowGeometry = [](plat::WindowHandle, int& x, int& y, int& w, int& h) {
        x = -10; y = -10; w = 160; h = 120;
        return true;
    };
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8(), 160, 120), Kavo::RESULT_OK);
    // Every pixel of the frame differs from its neighbours.
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 160; x++) Put(*Screen(), x, y, uint32_t(x) << 16 | uint32_t(y) << 8 | 0x40);
    ASSERT_TRUE(mDisplay->PresentFrame());
    ASSERT_EQ(Front(0, 0), 0x0A0A40u);
    const int kSpan = 64;
    std::vector<uint32_t> aBefore(size_t(kSpan) * kSpan);
    for (int y = 0; y < kSpan; y++)
        for (int x = 0; x < kSpan; x++) aBefore[size_t(y) * kSpan + size_t(x)] = Front(x, y);

    mDisplay->SetCursorImage(mCursor.get());
    mDisplay->SetCursorPos(12, 12);  // area (-20, -20) of the frame, (-30, -30) of the desktop
    ASSERT_TRUE(mDisplay->mHasOldCursorArea);
    EXPECT_EQ(Front(0, 0), 0xFF0000u);  // the image's visible corner at (-2, -2)
    mDisplay->SetCursorPos(120, 90);    // far away: no overlap with the old place
    for (int y = 0; y < kSpan; y++)
        for (int x = 0; x < kSpan; x++)
            ASSERT_EQ(Front(x, y), aBefore[size_t(y) * kSpan + size_t(x)]) << x << "," << y;
    // The cursor now at (116, 86) of the frame.
    EXPECT_EQ(Front(106, 76), 0xFF0000u);
    EXPECT_EQ(Front(113, 83), 0xFF0000u);
    EXPECT_EQ(Front(114, 84), 0x7C5E40u);  // frame (124, 94)
}

TEST_F(Presentation, CursorThreadAndPresentationShareTheLock) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    mDisplay->SetCursorImage(mCursor.get());
    std::atomic<bool> aStop{false};
    std::thread aCursorThread([&] {
        int i = 0;
        while (!aStop) {
            mDisplay->SetCursorPos(10 + (i % 40), 10 + (i % 25));
            i++;
        }
    });
    for (int i = 0; i < 50; i++) {
        Screen()->FillRect(Rect(0, 0, 64, 48), Color(0, 0, i * 5), Kavo::DRAWMODE_NORMAL);
        ASSERT_TRUE(mDisplay->PresentFrame());
    }
    aStop = true;
    aCursorThread.join();
}

}  // namespace
