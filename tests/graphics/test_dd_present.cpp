// Presentation and the software cursor on the in-memory device.
#include <atomic>
#include <thread>

#include "graphics/MemoryImage.h"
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

    std::unique_ptr<MemoryImage> mCursor;
};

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
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    mDisplay->SetCursorImage(mCursor.get());
    mDisplay->mCursorX = 40;
    mDisplay->mCursorY = 30;
    Screen()->FillRect(Rect(0, 0, 64, 48), Color(0, 255, 0), Kavo::DRAWMODE_NORMAL);
    ASSERT_TRUE(mDisplay->PresentFrame());
    EXPECT_TRUE(mDisplay->mHasOldCursorArea);
    ExpectCursorAt(36, 26, 0x00FE00);
    EXPECT_EQ(Get(*Screen(), 37, 27), 0x00FE00u);  // removed from the draw surface again
    // The next report moves it on the primary alone.
    mDisplay->SetCursorPos(10, 10);
    ExpectCursorAt(6, 6, 0x00FE00);
    EXPECT_EQ(Front(37, 27), 0x00FE00u);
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
