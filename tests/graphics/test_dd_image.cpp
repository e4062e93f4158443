// The surface image: making the surface from the bits with its colour key,
// reading it back, buffer management and the dispatch of the drawing slots.
#include <atomic>
#include <thread>

#include "graphics/D3DInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/TriangleDevice.h"
#include "tests/graphics/DisplayTestUtil.h"

using namespace displaytest;

namespace {

using SurfaceImageTest = DisplayFixture;

// In 5-6-5 the first translucent pixel is black, which an opaque pixel also uses, so the key
// cannot stay at 0. It must move to a value that neither opaque colour (black 0, white 0xFFFF)
// reads back as. Both translucent pixels then carry that key.
TEST_F(SurfaceImageTest, KeyMovesWhenAnOpaquePixelSharesTheFirstTranslucentColour565) {
    ASSERT_EQ(Open(plat::PixelFormat::R5G6B5()), Kavo::RESULT_OK);
    DDImage anImage(mDisplay.get());
    // First translucent pixel is black, and there are opaque black pixels.
    uint32_t bits[4] = {0x00000000, 0xFF000000, 0xFFFFFFFF, 0x00123456};
    anImage.SetBits(bits, 4, 1);
    // Pixels 0 and 3 have alpha 0, which is what sets mHasTrans before the surface is made.
    ASSERT_TRUE(anImage.mHasTrans);
    ASSERT_TRUE(anImage.CreateSurfaceFromBits());
    uint32_t lo = 0, hi = 0;
    ASSERT_EQ(anImage.mSurface->GetColorKey(lo, hi), plat::DD_OK);
    // The key is a single colour rather than a range, so the low and high bounds match.
    EXPECT_EQ(lo, hi);
    EXPECT_NE(lo, 0u);       // moved away from black
    EXPECT_NE(lo, 0xFFFFu);  // and from the other visible colour
    // Both translucent pixels are written as the key, even though their RGB parts (black and
    // 0x123456) differ.
    EXPECT_EQ(Get(anImage, 0, 0), lo);
    EXPECT_EQ(Get(anImage, 3, 0), lo);
    EXPECT_EQ(Get(anImage, 1, 0), 0u);

    // Drawn with the key, the opaque black pixel shows.
    auto aDest = SurfaceImage(4, 1, 0x1234);
    // Source pixels equal to the key leave the destination's 0x1234 in place. The opaque black
    // pixel is copied as a real 0.
    aDest->Blit(&anImage, 0, 0, Rect(0, 0, 4, 1), Color::White, Kavo::DRAWMODE_NORMAL);
    EXPECT_EQ(Get(*aDest, 0, 0), 0x1234u);
    EXPECT_EQ(Get(*aDest, 1, 0), 0u);
    EXPECT_EQ(Get(*aDest, 2, 0), 0xFFFFu);
    EXPECT_EQ(Get(*aDest, 3, 0), 0x1234u);
}

// With no translucent pixel, no key is set, and GetColorKey reports DDERR_NOCOLORKEY instead of a
// value.
TEST_F(SurfaceImageTest, ImagesWithoutTransparencyGetNoKey) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    DDImage anImage(mDisplay.get());
    uint32_t bits[2] = {0xFF102030, 0xFF405060};
    anImage.SetBits(bits, 2, 1);
    ASSERT_TRUE(anImage.CreateSurfaceFromBits());
    uint32_t lo, hi;
    EXPECT_EQ(anImage.mSurface->GetColorKey(lo, hi), plat::DDERR_NOCOLORKEY);
    // The 32-bit surface reads back with the top byte zero, so 0xFF102030 becomes 0x00102030.
    EXPECT_EQ(Get(anImage, 0, 0), 0x00102030u);  // alpha byte dropped
}

// The first translucent pixel here is the half-alpha 0x80112233. In 32 bits its whole value, alpha
// byte included, becomes the key. The fully transparent pixel 2 is written with that same value,
// while the opaque black pixel reads back as 0 with no alpha byte.
TEST_F(SurfaceImageTest, A32BitKeyKeepsItsAlphaByte) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    DDImage anImage(mDisplay.get());
    uint32_t bits[3] = {0xFF000000, 0x80112233, 0x00000000};
    anImage.SetBits(bits, 3, 1);
    anImage.ForceTransAlpha(true, false);  // drawn as keyed, not blended
    ASSERT_TRUE(anImage.CreateSurfaceFromBits());
    uint32_t lo, hi;
    ASSERT_EQ(anImage.mSurface->GetColorKey(lo, hi), plat::DD_OK);
    EXPECT_EQ(lo, 0x80112233u);
    EXPECT_EQ(Get(anImage, 1, 0), 0x80112233u);
    EXPECT_EQ(Get(anImage, 2, 0), 0x80112233u);
    EXPECT_EQ(Get(anImage, 0, 0), 0u);
}

// The 0x80 alpha in pixel 0 makes CreateSurfaceFromBits refuse. GetSurface then returns null too
// rather than building a surface.
TEST_F(SurfaceImageTest, ImagesWithAlphaStayInSoftware) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    DDImage anImage(mDisplay.get());
    uint32_t bits[2] = {0x80FFFFFF, 0xFF000000};
    anImage.SetBits(bits, 2, 1);
    EXPECT_FALSE(anImage.CreateSurfaceFromBits());
    EXPECT_EQ(anImage.mSurface, nullptr);
    EXPECT_EQ(anImage.GetSurface(), nullptr);
}

// Reading a surface back expands each channel by shifting left and fills the low bits with zero. A
// 5-bit 31 gives 31 << 3 = 0xF8, a 6-bit 63 gives 63 << 2 = 0xFC, and the 32-bit fill gives 0xFE.
// The alpha byte reads back as 0xFF.
TEST_F(SurfaceImageTest, ReadBackLeavesTheLowBitsOfEachChannelZero) {
    struct Case { plat::PixelFormat mFormat; uint32_t mExpect; } cases[] = {
        {plat::PixelFormat::R5G6B5(), 0xFFF8FCF8},
        {plat::PixelFormat::X1R5G5B5(), 0xFFF8F8F8},
        {plat::PixelFormat::X8R8G8B8(), 0xFFFEFEFE},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Open(c.mFormat), Kavo::RESULT_OK);
        DDImage* s = Screen();
        s->DrawLine(1, 1, 6, 4, Color::White, Kavo::DRAWMODE_NORMAL);
        // Drawing on the screen image goes to its surface, which drops the software bits.
        EXPECT_EQ(s->mBits, nullptr);  // the surface holds the only pixels now
        // GetBits rebuilds the bits from the surface, as the non-null result and the pixel values
        // below show.
        uint32_t* aBits = s->GetBits();
        ASSERT_NE(aBits, nullptr);
        // A white line is one step darker than a white fill in the 16-bit formats: (30, 62, 30)
        // gives 0xF0, 0xF8, 0xF0 in 5-6-5 and 0xF0 in each channel in 5-5-5. In 32 bits it matches
        // the fill at 0xFE.
        uint32_t aWhiteLine = c.mFormat.mBitsPerPixel == 32 ? 0xFFFEFEFE
                              : c.mFormat.mGreenMask == 0x07E0 ? 0xFFF0F8F0 : 0xFFF0F0F0;
        EXPECT_EQ(aBits[1 * s->mWidth + 1], aWhiteLine);
        // Pixel (0, 0) is off the line, so it reads back as opaque black.
        EXPECT_EQ(aBits[0], 0xFF000000u);
        // The rebuilt buffer holds one word past width * height, and that word carries
        // kBitsGuardWord.
        EXPECT_EQ(aBits[s->mWidth * s->mHeight], Kavo::kBitsGuardWord);
        // A fill of opaque white reads back with the low bits zero.
        s->FillRect(Rect(0, 0, 1, 1), Color::White, Kavo::DRAWMODE_NORMAL);
        EXPECT_EQ(s->GetBits()[0], c.mExpect);
    }
}

// The alpha of the destination's own bits chooses the path. Fully opaque bits are moved to a
// surface and drawn there. Any half or zero alpha keeps the bits, and the software code draws into
// them.
TEST_F(SurfaceImageTest, DispatchChoosesSurfaceOrSoftware) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    struct Case {
        const char* mName;
        uint32_t mPixel;  // of the destination's bits
        bool mSurface;    // drawn into the surface
    } cases[] = {
        {"opaque", 0xFF000000, true},
        {"with alpha", 0x80000000, false},
        {"with transparency", 0x00000000, false},
    };
    Kavo::MemoryImage aGreen(nullptr);
    uint32_t aGreenBits[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
    aGreen.SetBits(aGreenBits, 2, 2);
    // Each slot: what it leaves at (1, 1) of the surface, and the channel it
    // sets in the bits when the software code draws.
    struct Slot {
        const char* mName;
        void (*mDraw)(DDImage&, Kavo::MemoryImage&);
        // mSurfaceValue is what the surface reads back at (1, 1): 0xFE for fills and lines, and
        // the blit keeps an 0xFF top byte. mBitsChannel is the one colour channel the software
        // path must set there.
        uint32_t mSurfaceValue, mBitsChannel;
    } slots[] = {
        {"FillRect",
         [](DDImage& d, Kavo::MemoryImage&) { d.FillRect(Rect(1, 1, 2, 2), Color(255, 0, 0), Kavo::DRAWMODE_NORMAL); },
         0x00FE0000, 0x00FF0000},
        {"Blit", [](DDImage& d, Kavo::MemoryImage& g) { d.Blit(&g, 1, 1, Rect(0, 0, 2, 2), Color::White, Kavo::DRAWMODE_NORMAL); },
         0xFF00FF00, 0x0000FF00},
        {"DrawLine",
         [](DDImage& d, Kavo::MemoryImage&) { d.DrawLine(0, 0, 3, 3, Color(0, 0, 255), Kavo::DRAWMODE_NORMAL); },
         0x000000FE, 0x000000FF},
    };
    for (const Slot& slot : slots)
        for (const Case& c : cases) {
            DDImage anImage(mDisplay.get());
            // A fresh 4 x 4 image is used for each slot and case, so no surface or bits carry over
            // from the previous run.
            std::vector<uint32_t> bits(16, c.mPixel);
            anImage.SetBits(bits.data(), 4, 4);
            slot.mDraw(anImage, aGreen);
            EXPECT_EQ(anImage.mSurface != nullptr, c.mSurface) << slot.mName << " " << c.mName;
            if (c.mSurface) {
                EXPECT_EQ(anImage.mBits, nullptr) << slot.mName << " " << c.mName;
                EXPECT_EQ(Get(anImage, 1, 1), slot.mSurfaceValue) << slot.mName << " " << c.mName;
            } else {
                ASSERT_NE(anImage.mBits, nullptr) << slot.mName << " " << c.mName;
                // Index 5 is (1, 1) in a row of 4 (1 * 4 + 1). The drawn channel must be set and
                // the other two colour channels zero, while the alpha byte is left unchecked.
                EXPECT_NE(anImage.mBits[5] & slot.mBitsChannel, 0u) << slot.mName << " " << c.mName;
                EXPECT_EQ(anImage.mBits[5] & 0x00FFFFFF & ~slot.mBitsChannel, 0u) << slot.mName << " " << c.mName;
            }
        }
    // This holds once the Blit slot has drawn from aGreen in every case.
    EXPECT_TRUE(aGreen.mDrawn);
}

// Rect(2, 2, 3, 3) clears x and y from 2 to 4. The corner pixels (1, 1) and (5, 5) lie just
// outside it and keep the fill.
TEST_F(SurfaceImageTest, ClearRectClearsTheSurface) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    DDImage* s = Screen();
    s->FillRect(Rect(0, 0, 8, 8), Color::White, Kavo::DRAWMODE_NORMAL);
    s->ClearRect(Rect(2, 2, 3, 3));
    EXPECT_EQ(Get(*s, 1, 1), 0x00FEFEFEu);
    EXPECT_EQ(Get(*s, 2, 2), 0u);
    EXPECT_EQ(Get(*s, 4, 4), 0u);
    EXPECT_EQ(Get(*s, 5, 5), 0x00FEFEFEu);
}

TEST_F(SurfaceImageTest, StraightLinesBecomeFillsAndOthersTheSurfaceLine) {
    ASSERT_EQ(Open(plat::PixelFormat::R5G6B5()), Kavo::RESULT_OK);
    DDImage* s = Screen();
    // A horizontal line is a fill: white fills give (31, 63, 31), lines (30, 62, 30).
    s->DrawLine(5.7, 2, 1.2, 2, Color::White, Kavo::DRAWMODE_NORMAL);
    for (int x = 1; x <= 5; x++) EXPECT_EQ(Get(*s, x, 2), 0xFFFFu) << x;
    EXPECT_EQ(Get(*s, 6, 2), 0u);
    s->DrawLine(3, 10, 3, 7, Color::White, Kavo::DRAWMODE_NORMAL);
    for (int y = 7; y <= 10; y++) EXPECT_EQ(Get(*s, 3, y), 0xFFFFu);
    s->DrawLine(10, 10, 14, 14, Color::White, Kavo::DRAWMODE_NORMAL);
    // 30 << 3 = 240 and 62 << 2 = 248 are the 8-bit inputs that Pack turns back into the 5-6-5
    // value (30, 62, 30).
    EXPECT_EQ(Get(*s, 12, 12), Pack(plat::PixelFormat::R5G6B5(), 30 << 3, 62 << 2, 30 << 3));
}

// In the 32-bit format, an additive anti-aliased line on the screen surface leaves every pixel
// around it at 0.
TEST_F(SurfaceImageTest, AdditiveAntiAliasedSurfaceLinesDrawNothing) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    DDImage* s = Screen();
    s->DrawLineAA(1, 1, 20, 9, Color::White, Kavo::DRAWMODE_ADDITIVE);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 22; x++) ASSERT_EQ(Get(*s, x, y), 0u);
}

// The screen image uses the display's surface rather than one of its own. BitsChanged writes the
// changed bits into that surface, and none of the buffer-freeing calls below drop it.
TEST_F(SurfaceImageTest, BitsChangedNeverReleasesAnAdoptedSurface) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    DDImage* s = Screen();
    std::shared_ptr<plat::Surface> aSurface = s->mSurface;
    uint32_t* aBits = s->GetBits();
    ASSERT_NE(aBits, nullptr);
    aBits[0] = 0xFF123456;
    s->BitsChanged();
    EXPECT_EQ(s->mSurface, aSurface);
    // The changed pixel reaches the surface, and the read drops the 0xFF top byte.
    EXPECT_EQ(Get(*s, 0, 0), 0x00123456u);  // the changed bits reach the surface
    s->DeleteExtraBuffers();
    s->DeleteNativeData();
    s->PurgeBits();
    EXPECT_EQ(s->mSurface, aSurface);
}

// An image's own surface is thrown away by BitsChanged, and the bits become the only copy. Pixel 1
// still holds the surface value that the earlier GetBits read back, with 0xFF alpha added.
TEST_F(SurfaceImageTest, BitsChangedDropsAnOwnSurfaceWithoutReadingIt) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    auto anImage = SurfaceImage(2, 1, 0x00ABCDEF);
    // After the surface fill mBits is null, so this read is needed before writing mBits[0]
    // directly.
    anImage->GetBits();
    anImage->mBits[0] = 0xFF010203;
    anImage->BitsChanged();
    EXPECT_EQ(anImage->mSurface, nullptr);
    EXPECT_EQ(anImage->GetBits()[0], 0xFF010203u);
    EXPECT_EQ(anImage->GetBits()[1], 0xFFABCDEFu);
}

// Asking for the state the image is already in changes nothing. Switching to video memory drops
// the surface. The next GetSurface builds it again in video memory from the kept pixels.
TEST_F(SurfaceImageTest, SetVideoMemoryKeepsThePixelsAndRemakesTheSurface) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    auto anImage = SurfaceImage(2, 2, 0x00336699);
    plat::Surface* aBefore = anImage->mSurface.get();
    anImage->SetVideoMemory(false);  // unchanged: nothing happens
    EXPECT_EQ(anImage->mSurface.get(), aBefore);
    anImage->SetVideoMemory(true);
    EXPECT_EQ(anImage->mSurface, nullptr);
    ASSERT_NE(anImage->GetSurface(), nullptr);
    EXPECT_TRUE(anImage->mSurface->Caps() & plat::CAPS_VIDEOMEMORY);
    EXPECT_EQ(Get(*anImage, 1, 1), 0x00336699u);
}

// With mWantSurface set, PurgeBits makes the surface from the bits before freeing them. In 5-6-5,
// red 0xFFFF0000 becomes 0xF800, and blue reads back as 0xFF0000F8.
TEST_F(SurfaceImageTest, PurgeBitsKeepsOnlyTheSurface) {
    ASSERT_EQ(Open(plat::PixelFormat::R5G6B5()), Kavo::RESULT_OK);
    DDImage anImage(mDisplay.get());
    uint32_t bits[2] = {0xFFFF0000, 0xFF0000FF};
    anImage.SetBits(bits, 2, 1);
    anImage.mWantSurface = true;
    anImage.PurgeBits();
    EXPECT_EQ(anImage.mBits, nullptr);
    ASSERT_NE(anImage.mSurface, nullptr);
    EXPECT_EQ(Get(anImage, 0, 0), 0xF800u);
    EXPECT_EQ(anImage.GetBits()[1], 0xFF0000F8u);
}

// Pixel (0, 0) lies on the line (0, 0) to (1, 1) yet keeps its value, so nothing is drawn into the
// bits either.
TEST_F(SurfaceImageTest, DrawingWithoutADisplayKeepsTheBits) {
    // No initialised display: no surface can be made, the bits must survive.
    mDisplay = std::make_unique<DDInterface>(nullptr);
    DDImage anImage(mDisplay.get());
    uint32_t bits[4] = {0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233};
    anImage.SetBits(bits, 2, 2);
    anImage.DrawLine(0, 0, 1, 1, Color::White, Kavo::DRAWMODE_NORMAL);
    ASSERT_NE(anImage.mBits, nullptr);
    EXPECT_EQ(anImage.mBits[0], 0xFF112233u);
}

}  // namespace

namespace {
class DDImageOnDisplay : public displaytest::DisplayFixture {};
}  // namespace

// Images are given their surfaces on the loading thread while the main thread
// draws: the pixel-order flag that every surface creation sets is read by the
// drawers at the same time.
TEST_F(DDImageOnDisplay, SurfacesMadeOnAnotherThreadWhileTheMainThreadDraws) {
    // The loader thread keeps making and destroying surfaced images until aStop is set, while the
    // main thread blends.
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    std::atomic<bool> aStop{false};
    std::thread aLoader([&] {
        std::vector<uint32_t> aBits(16, 0xFF102030);
        while (!aStop) {
            Kavo::DDImage anImage(mDisplay.get());
            anImage.SetBits(aBits.data(), 4, 4);
            anImage.CreateSurfaceFromBits();
        }
    });
    Kavo::MemoryImage aSrc(nullptr);
    std::vector<uint32_t> aPixel(1, 0x80FF0000);
    aSrc.SetBits(aPixel.data(), 1, 1);
    aSrc.SetVolatile(true);
    auto aDest = SurfaceImage(1, 1, 0);
    for (int i = 0; i < 2000; i++) {
        // Resetting the destination to black each time means every blend starts from the same
        // pixel. So half-alpha red must give 0x7F in the red byte on every pass, or the assertion
        // fails.
        Put(*aDest, 0, 0, 0);
        aDest->Blit(&aSrc, 0, 0, Kavo::Rect(0, 0, 1, 1), Kavo::Color::White, Kavo::DRAWMODE_NORMAL);
        ASSERT_EQ(Get(*aDest, 0, 0), 0x007F0000u);
    }
    // Setting the stop flag before join lets the loader's loop end, so the join returns.
    aStop = true;
    aLoader.join();
}

// The 3D configuration is reset before and after the test so that it does not reach other tests.
TEST_F(DDImageOnDisplay, ClearRectOfThe3DScreenGoesThroughTheRenderer) {
    plat::Reset3DConfig();
    mDisplay = std::make_unique<Kavo::DDInterface>(nullptr);
    mDisplay->mSettings.mWidth = 16;
    mDisplay->mSettings.mHeight = 8;
    mDisplay->mIs3D = true;
    ASSERT_EQ(mDisplay->InitDisplay(&displaytest::gWindowTag, true), Kavo::RESULT_OK);
    Kavo::DDImage* aScreen = Screen();
    ASSERT_TRUE(aScreen->Is3DTarget());
    aScreen->FillRect(Kavo::Rect(0, 0, 16, 8), Kavo::Color(255, 255, 255), Kavo::DRAWMODE_NORMAL);
    // Rect(4, 2, 8, 4) covers x = 4 to 11 and y = 2 to 5, which is exactly the aCleared test
    // below.
    aScreen->ClearRect(Kavo::Rect(4, 2, 8, 4));
    // The scene is ended before any pixel of the screen is read back.
    mDisplay->mD3DInterface->FinishScene();
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++) {
            const bool aCleared = x >= 4 && x < 12 && y >= 2 && y < 6;
            // Only the colour bits are compared; the top byte is masked off.
            EXPECT_EQ(Get(*aScreen, x, y) & 0xFFFFFF, aCleared ? 0u : 0xFFFFFFu) << x << "," << y;
        }
    // The display is destroyed before the 3D configuration is reset again.
    mDisplay.reset();
    plat::Reset3DConfig();
}
