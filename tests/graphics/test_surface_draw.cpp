// Golden pixels of the surface drawers in 32-bit, 5-6-5 and 5-5-5.
#include <cmath>

#include "graphics/MemoryImage.h"
#include "tests/graphics/DisplayTestUtil.h"

using namespace displaytest;
using Kavo::DRAWMODE_ADDITIVE;
using Kavo::DRAWMODE_NORMAL;
using Kavo::MemoryImage;

namespace {

// A fill or line of one colour and mode onto a surface of one value.
struct PaintCase {
    // mDest is the starting value of every surface pixel; the three expectations are for 32-bit,
    // 5-6-5 and 5-5-5, picked per format with PerFormat.
    const char* mName;
    Color mColor;
    int mMode;
    uint32_t mDest;
    uint32_t mExpect32, mExpect565, mExpect555;
};

class SurfaceDraw : public DisplayFixture {
protected:
    // A software source image of the given pixels (one row).
    std::unique_ptr<MemoryImage> Source(std::vector<uint32_t> thePixels, int theWidth = -1) {
        auto anImage = std::make_unique<MemoryImage>(nullptr);
        // A negative width means a single row. Otherwise the height is the pixel count divided by
        // the width, truncated: 16 pixels at width 4 make a 4×4 image.
        int w = theWidth < 0 ? int(thePixels.size()) : theWidth;
        anImage->SetBits(thePixels.data(), w, int(thePixels.size()) / w);
        return anImage;
    }
    // Opens each format in turn and runs the body.
    template <typename Body>
    void ForEachFormat(Body theBody) {
        for (const FormatCase& f : kFormats) {
            SCOPED_TRACE(f.mName);
            // An ASSERT failure returns from ForEachFormat, so the remaining formats are not run
            // once one format fails to open.
            ASSERT_EQ(Open(f.mFormat), Kavo::RESULT_OK);
            theBody(f.mFormat);
        }
    }
};

TEST_F(SurfaceDraw, BlitGoldenPixels) {
    struct Case {
        const char* mName;
        uint32_t mSrc, mDest;
        Color mColor;
        int mMode;
        uint32_t mExpect32, mExpect565, mExpect555;
    } cases[] = {
        // Opaque copies of the premultiplied native value.
        {"opaque white", 0xFF808080, 0x001F, Color::White, DRAWMODE_NORMAL, 0xFF808080, 0x8410, 0x4210},
        // Alpha 128 red over blue: 32-bit keeps the source alpha in the top byte.
        {"blend white", 0x80FF0000, 0x001F, Color::White, DRAWMODE_NORMAL, 0x8080000F, 0x800F, 0x400F},
        {"blend white 32", 0x80FF0000, 0x000000FF, Color::White, DRAWMODE_NORMAL, 0x8080007F, 0x806F, 0x406F},
        // A red-only colour keeps only the red channel; the top byte is 0.
        {"modulated red", 0xFF808080, 0, Color(255, 0, 0), DRAWMODE_NORMAL, 0x007F0000, 0x7800, 0x3C00},
        // White of alpha 128: the grey blended path with k = 128.
        {"grey alpha 128", 0xFFFFFFFF, 0, Color(255, 255, 255, 128), DRAWMODE_NORMAL, 0x007F7F7F, 0x7BEF, 0x3DEF},
        // Additive: adds the premultiplied colour, saturating.
        {"additive", 0xFF404040, 0x0000, Color::White, DRAWMODE_ADDITIVE, 0x00404040, 0x4208, 0x2108},
        {"additive black", 0xFF000000, 0x1234, Color::White, DRAWMODE_ADDITIVE, 0x1234, 0x1234, 0x1234},
    };
    ForEachFormat([&](const plat::PixelFormat& f) {
        for (const Case& c : cases) {
            auto aSrc = Source({c.mSrc});
            auto aDest = SurfaceImage(1, 1, c.mDest);
            aDest->Blit(aSrc.get(), 0, 0, Rect(0, 0, 1, 1), c.mColor, c.mMode);
            // Worked value for the opaque grey 0x808080 in 5-6-5: 0x80 >> 3 = 16 for red and blue
            // and 0x80 >> 2 = 32 for green, giving (16 << 11) | (32 << 5) | 16 = 0x8410. In 5-5-5
            // all three are 16, giving 0x4210.
            uint32_t anExpect = PerFormat(f, c.mExpect32, c.mExpect565, c.mExpect555);
            EXPECT_EQ(Get(*aDest, 0, 0), anExpect) << c.mName;
            // Every blit case is expected to set mDrawn on its source.
            EXPECT_TRUE(aSrc->mDrawn);
        }
    });
}

TEST_F(SurfaceDraw, AdditiveSaturatesAndSkipsBlackRuns) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        // All three masks together are full white in the open format.
        const uint32_t aWhite = f.mRedMask | f.mGreenMask | f.mBlueMask;
        auto aSrc = Source({0xFFFFFFFF, 0xFF000000, 0xFF000000});
        auto aDest = SurfaceImage(3, 1, aWhite);
        // Pixel 1 gets a value of its own, so it can be seen that the black source pixel leaves it
        // alone.
        Put(*aDest, 1, 0, 0x0421);
        aDest->Blit(aSrc.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, DRAWMODE_ADDITIVE);
        // White added to white must saturate back to white rather than wrap around.
        EXPECT_EQ(Get(*aDest, 0, 0), aWhite);
        EXPECT_EQ(Get(*aDest, 1, 0), 0x0421u);
        EXPECT_EQ(Get(*aDest, 2, 0), aWhite);
    });
}

TEST_F(SurfaceDraw, RunsSkipTransparentAndCopyOpaquePixels) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        // Two fully transparent pixels, opaque red, opaque green and a half-alpha black.
        auto aSrc = Source({0x00FFFFFF, 0x00FFFFFF, 0xFFFF0000, 0xFF00FF00, 0x80000000});
        auto aDest = SurfaceImage(5, 1, 0x0001);
        aDest->Blit(aSrc.get(), 0, 0, Rect(0, 0, 5, 1), Color::White, DRAWMODE_NORMAL);
        EXPECT_EQ(Get(*aDest, 0, 0), 0x0001u);
        EXPECT_EQ(Get(*aDest, 1, 0), 0x0001u);
        // In 32-bit the copied opaque pixel carries a top byte of 0xFF; the 16-bit formats have
        // none.
        uint32_t aRed = Pack(f, 255, 0, 0) | (f.mBitsPerPixel == 32 ? 0xFF000000u : 0);
        EXPECT_EQ(Get(*aDest, 2, 0), aRed);
    });
}

TEST_F(SurfaceDraw, PalettizedTransparentSourceCopiesOnlyVisibleIndices) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    // With alpha only 0 or 255, Palletize leaves a source that has transparency but no partial
    // alpha. The transparent indices must keep 0x123456, and the opaque ones arrive with a top
    // byte of 0xFF.
    auto aSrc = Source({0x00000000, 0xFF00FF00, 0x00000000, 0xFFFF0000});
    ASSERT_TRUE(aSrc->Palletize());
    ASSERT_TRUE(aSrc->mHasTrans);
    ASSERT_FALSE(aSrc->mHasAlpha);
    auto aDest = SurfaceImage(4, 1, 0x123456);
    aDest->Blit(aSrc.get(), 0, 0, Rect(0, 0, 4, 1), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(Get(*aDest, 0, 0), 0x123456u);
    EXPECT_EQ(Get(*aDest, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(Get(*aDest, 2, 0), 0x123456u);
    EXPECT_EQ(Get(*aDest, 3, 0), 0xFFFF0000u);
}

TEST_F(SurfaceDraw, MirroredBlitsReverseTheRow) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        auto aSrc = Source({0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
        auto aDest = SurfaceImage(4, 1, 0);
        // Placed at x = 1, the mirrored 3-pixel row fills x = 1 to 3 as blue, green, red, and
        // pixel 0 stays 0.
        aDest->BlitMirrored(aSrc.get(), 1, 0, Rect(0, 0, 3, 1), Color::White, DRAWMODE_NORMAL);
        uint32_t top = f.mBitsPerPixel == 32 ? 0xFF000000u : 0;
        EXPECT_EQ(Get(*aDest, 0, 0), 0u);
        EXPECT_EQ(Get(*aDest, 1, 0), Pack(f, 0, 0, 255) | top);
        EXPECT_EQ(Get(*aDest, 2, 0), Pack(f, 0, 255, 0) | top);
        EXPECT_EQ(Get(*aDest, 3, 0), Pack(f, 255, 0, 0) | top);
        // One pixel wide: the same as the plain blit.
        auto aPlain = SurfaceImage(1, 1, 0), aMirror = SurfaceImage(1, 1, 0);
        // With colour (10, 200, 30, 200), a one-pixel mirror must give exactly the plain blit's
        // value through the coloured path too.
        aPlain->Blit(aSrc.get(), 0, 0, Rect(1, 0, 1, 1), Color(10, 200, 30, 200), DRAWMODE_NORMAL);
        aMirror->BlitMirrored(aSrc.get(), 0, 0, Rect(1, 0, 1, 1), Color(10, 200, 30, 200), DRAWMODE_NORMAL);
        EXPECT_EQ(Get(*aPlain, 0, 0), Get(*aMirror, 0, 0));
    });
}

TEST_F(SurfaceDraw, VolatileSourcesBlendRawPixels) {
    struct Case { plat::PixelFormat mFormat; uint32_t mExpect; } cases[] = {
        {plat::PixelFormat::X8R8G8B8(), 0x007F0000},
        {plat::PixelFormat::R5G6B5(), 0x7800},
        {plat::PixelFormat::X1R5G5B5(), 0x3C00},
        // Not in blue < green < red order: the per-mask rounding form.
        {plat::PixelFormat::X8B8G8R8(), 0x0000007F},
    };
    // Red 0xFF at alpha 0x80 over black gives 0x7F. In 5-6-5, 0x7F >> 3 = 15 and 15 << 11 =
    // 0x7800; in 5-5-5, 15 << 10 = 0x3C00. In X8B8G8R8 red sits in the low byte.
    for (const Case& c : cases) {
        ASSERT_EQ(Open(c.mFormat), Kavo::RESULT_OK);
        auto aSrc = Source({0x80FF0000, 0x00FFFFFF});
        aSrc->SetVolatile(true);
        auto aDest = SurfaceImage(2, 1, 0);
        // The second source pixel is fully transparent, so 0x1234 must survive the blit.
        Put(*aDest, 1, 0, 0x1234);
        aDest->Blit(aSrc.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, DRAWMODE_NORMAL);
        EXPECT_EQ(Get(*aDest, 0, 0), c.mExpect);
        EXPECT_EQ(Get(*aDest, 1, 0), 0x1234u);
    }
}

TEST_F(SurfaceDraw, OpaqueSurfaceSourcesGoThroughTheDisplaysBlt) {
    ASSERT_EQ(Open(plat::PixelFormat::R5G6B5()), Kavo::RESULT_OK);
    auto aSrc = SurfaceImage(2, 2, 0xF800);
    auto aDest = SurfaceImage(4, 4, 0x001F);
    // The Blt counter is read before and after, so exactly one display Blt is expected for this
    // opaque surface source.
    int aBefore = plat::DisplayCallCount(plat::DisplayCall::Blt);
    ASSERT_TRUE(aDest->LockSurface());  // a blit inside an outer lock keeps it locked
    aDest->SurfaceBlit(aSrc.get(), 1, 1, Rect(0, 0, 2, 2), Color::White);
    EXPECT_TRUE(aDest->mSurface->IsLocked());
    aDest->UnlockSurface();
    EXPECT_EQ(plat::DisplayCallCount(plat::DisplayCall::Blt), aBefore + 1);
    // The 2×2 red source at (1, 1) covers pixels 1 to 2; (0, 0) keeps blue 0x001F.
    EXPECT_EQ(Get(*aDest, 0, 0), 0x001Fu);
    EXPECT_EQ(Get(*aDest, 1, 1), 0xF800u);
    EXPECT_EQ(Get(*aDest, 2, 2), 0xF800u);
}

TEST_F(SurfaceDraw, FillGoldenPixels) {
    const PaintCase cases[] = {
        {"opaque white", Color::White, DRAWMODE_NORMAL, 0, 0x00FEFEFE, 0xFFFF, 0x7FFF},
        {"translucent red", Color(255, 0, 0, 128), DRAWMODE_NORMAL, 0, 0x007F0000, 0x7800, 0x3C00},
        {"alpha 0 keeps colours", Color(255, 255, 255, 0), DRAWMODE_NORMAL, 0x8F123456, 0x00123456, 0x3456, 0x3456},
        {"additive white", Color::White, DRAWMODE_ADDITIVE, 0x00102030, 0x00FFFFFF, 0xFFFF, 0x7FFF},
        {"additive alpha 0", Color(255, 255, 255, 0), DRAWMODE_ADDITIVE, 0x00102030, 0x00102030, 0x2030, 0x2030},
    };
    ForEachFormat([&](const plat::PixelFormat& f) {
        for (const PaintCase& c : cases) {
            auto aDest = SurfaceImage(3, 2, c.mDest);
            aDest->FillRect(Rect(1, 0, 2, 2), c.mColor, c.mMode);
            // In 32-bit, alpha 0 leaves the colour but the top byte goes from 0x8F to 0. Additive
            // white on 0x102030 saturates to 0xFFFFFF.
            uint32_t anExpect = PerFormat(f, c.mExpect32, c.mExpect565, c.mExpect555);
            EXPECT_EQ(Get(*aDest, 1, 0), anExpect) << c.mName;
            EXPECT_EQ(Get(*aDest, 2, 1), anExpect) << c.mName;
            // The 16-bit formats hold only the low 16 bits of mDest, so 0x8F123456 is read back
            // there as 0x3456.
            uint32_t anUntouched = f.mBitsPerPixel == 32 ? c.mDest : c.mDest & 0xFFFF;
            EXPECT_EQ(Get(*aDest, 0, 0), anUntouched) << c.mName;
        }
    });
}

TEST_F(SurfaceDraw, BresenhamLineStaysInsideItsBox) {
    ForEachFormat([&](const plat::PixelFormat&) {
        auto aDest = SurfaceImage(16, 8, 0);
        // From (0.5, 0.5) to (10.5, 3.5) the run is 10 and the rise 3. The line is x-major: one
        // pixel in each column 0 to 10, 11 in all, none below row 3.
        aDest->SurfaceDrawLine(0.5, 0.5, 10.5, 3.5, Color::White);
        int aCount = 0;
        for (int x = 0; x < 16; x++) {
            int aInColumn = 0;
            for (int y = 0; y < 8; y++)
                if (Get(*aDest, x, y) != 0) {
                    aCount++;
                    aInColumn++;
                    EXPECT_LE(y, 3);
                }
            EXPECT_EQ(aInColumn, x <= 10 ? 1 : 0) << x;
        }
        EXPECT_EQ(aCount, 11);
    });
}

TEST_F(SurfaceDraw, AntiAliasedLineEdgesAndSinglePixel) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        const uint32_t aWhite = Pack(f, 255, 255, 255);
        // y-major line along the left edge: the side pixel at x = -1 is left out.
        auto aDest = SurfaceImage(4, 8, 0);
        aDest->SurfaceDrawLineAA(0.5, 0.5, 0.0, 7.5, Color::White);
        EXPECT_NE(Get(*aDest, 0, 0), 0u);
        // Both ends on one pixel: that pixel only.
        auto aDot = SurfaceImage(3, 3, 0);
        aDot->SurfaceDrawLineAA(1.1, 1.2, 1.6, 1.9, Color::White);
        int aSet = 0;
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 3; x++) aSet += Get(*aDot, x, y) != 0;
        EXPECT_EQ(aSet, 1);
        EXPECT_NE(Get(*aDot, 1, 1), 0u);
        // An x-major line on the last row leaves its side pixel out.
        auto aBottom = SurfaceImage(8, 2, 0);
        aBottom->SurfaceDrawLineAA(0, 1, 7, 1.9, Color::White);
        EXPECT_NE(Get(*aBottom, 0, 1), 0u);
        (void)aWhite;
        // Video-only surfaces are left alone.
        auto aVideo = SurfaceImage(3, 3, 0);
        aVideo->mVideoOnly = true;
        aVideo->SurfaceDrawLineAA(0, 0, 2, 1, Color::White);
        EXPECT_EQ(Get(*aVideo, 0, 0), 0u);
    });
}

TEST_F(SurfaceDraw, RotatedBlitAtAngleZeroLeavesOutTheFarEdges) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    std::vector<uint32_t> aWhite(16, 0xFFFFFFFF);
    auto aSrc = Source(aWhite, 4);
    auto aDest = SurfaceImage(8, 8, 0);
    // The white 4×4 source at (2, 2) spans 2 to 5, but only columns 3 and 4 and rows 2 to 4 are
    // drawn, at 255 × 254 >> 8 = 253 (0xFD).
    aDest->BlitF(aSrc.get(), 2, 2, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL);
    for (int y = 2; y < 6; y++)
        for (int x = 2; x < 6; x++) {
            bool aDrawn = x >= 3 && x <= 4 && y <= 4;
            EXPECT_EQ(Get(*aDest, x, y), aDrawn ? 0x00FDFDFDu : 0u) << x << "," << y;
        }
    // Additive with white adds 255/256 of the sampled colour.
    auto anAdd = SurfaceImage(8, 8, 0);
    anAdd->BlitF(aSrc.get(), 2, 2, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, DRAWMODE_ADDITIVE);
    // 253 × 255 >> 8 = 252, giving 0xFC in each channel.
    EXPECT_EQ(Get(*anAdd, 3, 3), 0x00FCFCFCu);
    // One pixel wide: nothing at angle 0.
    auto aThin = SurfaceImage(8, 8, 0);
    // In a one-column source the first column is also the last, so no column is left to draw.
    aThin->BlitF(aSrc.get(), 2, 2, Rect(0, 0, 1, 4), Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) ASSERT_EQ(Get(*aThin, x, y), 0u);
}

TEST_F(SurfaceDraw, RotatedBlitWritersGoldenPixels) {
    // Angle 0 at an integral position: each drawn pixel takes its source pixel with
    // the weight 254; destination black.
    struct Case {
        const char* mName;
        uint32_t mSrc;
        Color mColor;
        int mMode;
        uint32_t mExpect32, mExpect565, mExpect555;
    } cases[] = {
        {"white", 0xFF808080, Color::White, DRAWMODE_NORMAL, 0x007F7F7F, 0x7BEF, 0x3DEF},
        // The factor is the component + 1 and the weights are scaled by the colour alpha.
        {"red colour", 0xFF808080, Color(255, 0, 0), DRAWMODE_NORMAL, 0x007E0000, 0x7800, 0x3C00},
        // Additive adds 255/256 of the sample, each channel cut to its width.
        {"additive", 0xFF808080, Color::White, DRAWMODE_ADDITIVE, 0x007E7E7E, 0x73EF, 0x39EF},
    };
    ForEachFormat([&](const plat::PixelFormat& f) {
        for (const Case& c : cases) {
            std::vector<uint32_t> aPixels(16, c.mSrc);
            auto aSrc = Source(aPixels, 4);
            auto aDest = SurfaceImage(8, 8, 0);
            aDest->BlitF(aSrc.get(), 2, 2, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), c.mColor, c.mMode);
            // Worked value for grey: 0x80 × 254 >> 8 = 127 (0x7F). In 5-6-5, 127 >> 3 = 15 and 127
            // >> 2 = 31 give (15 << 11) | (31 << 5) | 15 = 0x7BEF.
            uint32_t anExpect = PerFormat(f, c.mExpect32, c.mExpect565, c.mExpect555);
            EXPECT_EQ(Get(*aDest, 3, 3), anExpect) << c.mName;
            EXPECT_EQ(Get(*aDest, 2, 2), 0u) << c.mName;  // the first column is left out
        }
    });
    // Not in blue < green < red order: each channel in its own place.
    ASSERT_EQ(Open(plat::PixelFormat::X8B8G8R8()), Kavo::RESULT_OK);
    std::vector<uint32_t> aPixels(16, 0xFF804020);
    auto aSrc = Source(aPixels, 4);
    auto aDest = SurfaceImage(8, 8, 0);
    aDest->BlitF(aSrc.get(), 2, 2, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL);
    // The channels 0x80, 0x40 and 0x20, each × 254 >> 8, give 0x7F, 0x3F and 0x1F. Red lands in
    // the low byte and blue in bits 16 to 23.
    EXPECT_EQ(Get(*aDest, 3, 3), 0x001F3F7Fu);
}

TEST_F(SurfaceDraw, RotatedBlitAtHalfAPixelSamplesBetweenColumns) {
    // Columns red, green, blue, white, three rows; drawn at (0.5, 0) onto black. Column 0
    // lies before the source and is left out; each drawn column mixes two source columns
    // with the weights 127 and 127; the last row is left out.
    struct Px { int x; uint32_t m32, m565, m555; } row[] = {
        {0, 0, 0, 0},
        {1, 0x007E7E00, 0x7BE0, 0x3DE0},  // red + green
        {2, 0x00007E7E, 0x03EF, 0x01EF},  // green + blue
        {3, 0x007E7EFD, 0x7BFF, 0x3DFF},  // blue + white
        {4, 0, 0, 0},
    };
    ForEachFormat([&](const plat::PixelFormat& f) {
        std::vector<uint32_t> aPixels;
        for (int y = 0; y < 3; y++)
            for (uint32_t c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}) aPixels.push_back(c);
        auto aSrc = Source(aPixels, 4);
        auto aDest = SurfaceImage(8, 4, 0);
        aDest->BlitF(aSrc.get(), 0.5f, 0, Rect(0, 0, 4, 3), Rect(0, 0, 8, 4), Color::White,
                     DRAWMODE_NORMAL);
        // For red + green, each channel takes 255 × 127 >> 8 = 126 (0x7E) from one column. For
        // blue + white, blue takes both halves, (255 × 127 + 255 × 127) >> 8 = 253 (0xFD), one
        // more than 126 + 126.
        for (int y = 0; y < 3; y++)
            for (const Px& p : row) {
                uint32_t anExpect = PerFormat(f, p.m32, p.m565, p.m555);
                EXPECT_EQ(Get(*aDest, p.x, y), y < 2 ? anExpect : 0u) << p.x << "," << y;
            }
    });
}

TEST_F(SurfaceDraw, RotatedBlitReplacesTheDestinationsMemoryCopies) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    std::vector<uint32_t> aWhite(16, 0xFFFFFFFF);
    auto aSrc = Source(aWhite, 4);
    auto aDest = SurfaceImage(8, 8, 0);
    ASSERT_NE(aDest->GetBits(), nullptr);  // read back: the bits are a copy of the surface
    aDest->BlitF(aSrc.get(), 2, 2, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL);
    const uint32_t* aBits = aDest->GetBits();
    ASSERT_NE(aBits, nullptr);
    // The memory copy carries an opaque top byte of 0xFF over the same 0xFD channels the surface
    // holds; the untouched pixel 0 reads 0xFF000000.
    EXPECT_EQ(aBits[3 * 8 + 3], 0xFFFDFDFDu);
    EXPECT_EQ(aBits[0], 0xFF000000u);
}

TEST_F(SurfaceDraw, RotatedBlitWithNonFinitePlacementDrawsNothing) {
    const float kNaN = std::nanf(""), kInf = INFINITY;
    struct Case {
        float x, y;
        double angle;
        float cx, cy;
    } cases[] = {
        {kNaN, 1, 0, 0, 0},      {1, kNaN, 0.5, 0, 0}, {1, 1, std::nan(""), 0, 0},
        {1, 1, 0.3, kNaN, 0},    {1, 1, 0.3, 0, kInf}, {kInf, 1, 0, 0, 0},
        {-kInf, -kInf, 2, 0, 0}, {1, 1, INFINITY, 0, 0},
    };
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    std::vector<uint32_t> aWhite(16, 0xFFFFFFFF);
    auto aSrc = Source(aWhite, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.angle << " " << c.cx
                                        << " " << c.cy);
        auto aDest = SurfaceImage(8, 8, 0);
        aDest->BlitRotated(aSrc.get(), c.x, c.y, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White,
                           DRAWMODE_NORMAL, c.angle, c.cx, c.cy);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) ASSERT_EQ(Get(*aDest, x, y), 0u) << x << "," << y;
    }
}

TEST_F(SurfaceDraw, LineGoldenPixels) {
    const PaintCase cases[] = {
        {"opaque white", Color::White, DRAWMODE_NORMAL, 0, 0x00FEFEFE, 0xF7DE, 0x7BDE},
        {"translucent red", Color(255, 0, 0, 128), DRAWMODE_NORMAL, 0, 0x007F0000, 0x7800, 0x3C00},
        {"additive white", Color::White, DRAWMODE_ADDITIVE, 0x00102030, 0x00FFFFFF, 0xFFFF, 0x7FFF},
    };
    ForEachFormat([&](const plat::PixelFormat& f) {
        for (const PaintCase& c : cases) {
            auto aDest = SurfaceImage(4, 4, c.mDest);
            aDest->DrawLine(0, 0, 3, 3, c.mColor, c.mMode);
            uint32_t anExpect = PerFormat(f, c.mExpect32, c.mExpect565, c.mExpect555);
            // From (0, 0) to (3, 3) the line is a pure diagonal, so it covers (i, i) for i from 0
            // to 3 and leaves (1, 0) untouched.
            for (int i = 0; i < 4; i++) EXPECT_EQ(Get(*aDest, i, i), anExpect) << c.mName << " " << i;
            uint32_t anUntouched = f.mBitsPerPixel == 32 ? c.mDest : c.mDest & 0xFFFF;
            EXPECT_EQ(Get(*aDest, 1, 0), anUntouched) << c.mName;
        }
    });
}

TEST_F(SurfaceDraw, AntiAliasedLineGoldenPixels) {
    // From (0, 0) to (4, 2): steps of half a row, main and side pixels.
    struct Px { int x, y; uint32_t m32, m565, m555; } pixels[] = {
        {0, 0, 0x00FDFDFD, 0xEF9D, 0x77BD},  // start, weight 255
        {1, 0, 0x007E7E7E, 0x73AE, 0x39CE},  // weight 127
        {1, 1, 0x007F7F7F, 0x7BEF, 0x3DEF},  // side, weight 128
        {2, 1, 0x00FDFDFD, 0xEF9D, 0x77BD},
        {2, 2, 0, 0, 0},                    // side of weight 0
        {3, 1, 0x007E7E7E, 0x73AE, 0x39CE},
        {3, 2, 0x007F7F7F, 0x7BEF, 0x3DEF},
        {4, 2, 0x007E7E7E, 0x73AE, 0x39CE},  // end, 255 - f of the last step
        {2, 0, 0, 0, 0},
        {4, 1, 0, 0, 0},
    };
    ForEachFormat([&](const plat::PixelFormat& f) {
        auto aDest = SurfaceImage(6, 4, 0);
        aDest->DrawLineAA(0, 0, 4, 2, Color::White, DRAWMODE_NORMAL);
        // Worked weights on white: 254 × 255 >> 8 = 253 (0xFD), 254 × 127 >> 8 = 126 (0x7E) and
        // 254 × 128 >> 8 = 127 (0x7F).
        for (const Px& p : pixels) {
            uint32_t anExpect = PerFormat(f, p.m32, p.m565, p.m555);
            EXPECT_EQ(Get(*aDest, p.x, p.y), anExpect) << p.x << "," << p.y;
        }
    });
}

TEST_F(SurfaceDraw, FastStretchRepeatsPixelsAndMirrorReversesBlocks) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        auto aSrc = Source({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 2);
        const uint32_t aTop = 0;
        const uint32_t aColours[4] = {Pack(f, 255, 0, 0), Pack(f, 0, 255, 0), Pack(f, 0, 0, 255),
                                      Pack(f, 255, 255, 255)};
        auto aDest = SurfaceImage(4, 4, 0);
        aDest->StretchBlit(aSrc.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                           Color::White, DRAWMODE_NORMAL, true);
        auto aMirror = SurfaceImage(4, 4, 0);
        aMirror->StretchBlitMirrored(aSrc.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                                     Color::White, DRAWMODE_NORMAL, true);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++) {
                // Each 2×2 block of the 4×4 result is one texel, indexed (y / 2) × 2 + x / 2. The
                // mirror uses 1 − x / 2 instead, so at (3, 0) the plain stretch shows green and
                // the mirror red.
                uint32_t s = aColours[(y / 2) * 2 + x / 2], m = aColours[(y / 2) * 2 + 1 - x / 2];
                // The 32-bit top byte is masked off, so only the colour bits are compared.
                uint32_t aMask = f.mBitsPerPixel == 32 ? 0x00FFFFFF : 0xFFFF;
                EXPECT_EQ(Get(*aDest, x, y) & aMask, s | aTop) << x << "," << y;
                EXPECT_EQ(Get(*aMirror, x, y) & aMask, m) << x << "," << y;
            }
        // Half clipped: only the clipped half, from the matching half of the source.
        auto aHalf = SurfaceImage(4, 4, 0);
        // The clip Rect(2, 0, 2, 4) keeps the right half. The plain stretch puts green, from
        // source column 1, at (2, 0), and the mirror puts red, from column 0, at (3, 0).
        aHalf->StretchBlit(aSrc.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(2, 0, 2, 4),
                           Color::White, DRAWMODE_NORMAL, true);
        EXPECT_EQ(Get(*aHalf, 0, 0), 0u);
        EXPECT_EQ(Get(*aHalf, 2, 0) & 0xFFFF, aColours[1] & 0xFFFF);
        auto aHalfMirror = SurfaceImage(4, 4, 0);
        aHalfMirror->StretchBlitMirrored(aSrc.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2),
                                         Rect(2, 0, 2, 4), Color::White, DRAWMODE_NORMAL, true);
        EXPECT_EQ(Get(*aHalfMirror, 0, 0), 0u);
        EXPECT_EQ(Get(*aHalfMirror, 3, 0) & 0xFFFF, aColours[0] & 0xFFFF);
    });
}

TEST_F(SurfaceDraw, StretchPathsGoldenPixels) {
    // Every stretch of a grey source onto black: per format the 32-bit, 5-6-5 and 5-5-5 value.
    struct Case {
        const char* mName;
        Color mColor;
        int mMode;
        bool mFast;
        uint32_t mExpect32, mExpect565, mExpect555;
    } cases[] = {
        {"nearest white", Color::White, DRAWMODE_NORMAL, true, 0xFF808080, 0x8410, 0x4210},
        {"nearest red", Color(255, 0, 0), DRAWMODE_NORMAL, true, 0x007F0000, 0x7800, 0x3C00},
        {"nearest additive", Color::White, DRAWMODE_ADDITIVE, true, 0x00808080, 0x8410, 0x4210},
        {"nearest additive half", Color(255, 255, 255, 128), DRAWMODE_ADDITIVE, true, 0x00404040, 0x4208, 0x2108},
        // The smooth stretch through a temporary image (its weights of 255 make 0x80
        // into 0x7F), drawn with the surface blit in the call's colour and mode.
        {"smooth white", Color::White, DRAWMODE_NORMAL, false, 0xFF7F7F7F, 0x7BEF, 0x3DEF},
        {"smooth additive", Color::White, DRAWMODE_ADDITIVE, false, 0x007F7F7F, 0x7BEF, 0x3DEF},
    };
    ForEachFormat([&](const plat::PixelFormat& f) {
        for (const Case& c : cases) {
            auto aSrc = Source({0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080}, 2);
            auto aDest = SurfaceImage(6, 6, 0);
            aDest->StretchBlit(aSrc.get(), Rect(1, 1, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 6, 6),
                               c.mColor, c.mMode, c.mFast);
            uint32_t anExpect = PerFormat(f, c.mExpect32, c.mExpect565, c.mExpect555);
            // The destination rectangle (1, 1, 4, 4) lies inside the 6×6 surface, so (1, 1) and
            // (4, 4) are drawn corners and (0, 0) and (5, 5) stay 0. Additive at alpha 128 gives
            // 0x80 × 128 >> 8 = 0x40.
            EXPECT_EQ(Get(*aDest, 1, 1), anExpect) << c.mName;
            EXPECT_EQ(Get(*aDest, 4, 4), anExpect) << c.mName;
            EXPECT_EQ(Get(*aDest, 0, 0), 0u) << c.mName;
            EXPECT_EQ(Get(*aDest, 5, 5), 0u) << c.mName;
        }
    });
}

TEST_F(SurfaceDraw, OpaqueSurfaceStretchGoesThroughTheDisplaysBlt) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        const uint32_t aRed = Pack(f, 255, 0, 0), aBlue = Pack(f, 0, 0, 255);
        auto aSrc = SurfaceImage(2, 1, aRed);
        Put(*aSrc, 1, 0, aBlue);
        auto aDest = SurfaceImage(6, 2, 0);
        ASSERT_NE(aDest->GetBits(), nullptr);  // a memory copy to be dropped
        int aBefore = plat::DisplayCallCount(plat::DisplayCall::Blt);
        aDest->StretchBlit(aSrc.get(), Rect(1, 0, 4, 2), Rect(0, 0, 2, 1), Rect(0, 0, 6, 2),
                           Color::White, DRAWMODE_NORMAL, true);
        EXPECT_EQ(plat::DisplayCallCount(plat::DisplayCall::Blt), aBefore + 1);
        const uint32_t aRow[6] = {0, aRed, aRed, aBlue, aBlue, 0};
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 6; x++) EXPECT_EQ(Get(*aDest, x, y), aRow[x]) << x << "," << y;
        // After the Blt the destination's memory copy is expected to be dropped.
        EXPECT_EQ(aDest->mBits, nullptr);
    });
}

TEST_F(SurfaceDraw, MirroredStretchRectsKeepTheRightSourcePart) {
    Kavo::DRect aSrc;
    Rect aClipped;
    // The clipped result is the right half (x = 2 to 3) of the 4-wide stretch. Because it is
    // mirrored, that half is expected to come from source x = 0, width 1, the left half of the
    // 2-wide source.
    ASSERT_TRUE(DDImage::CalcMirroredStretchRects(Rect(0, 0, 2, 2), Rect(2, 0, 2, 4), Rect(0, 0, 4, 4),
                                                  aSrc, aClipped));
    EXPECT_EQ(aClipped, Rect(2, 0, 2, 4));
    EXPECT_EQ(aSrc.mX, 0.0);
    EXPECT_EQ(aSrc.mWidth, 1.0);
    // A clip that does not meet the 4×4 destination makes the call return false.
    EXPECT_FALSE(DDImage::CalcMirroredStretchRects(Rect(0, 0, 2, 2), Rect(10, 10, 2, 2),
                                                   Rect(0, 0, 4, 4), aSrc, aClipped));
}

TEST_F(SurfaceDraw, RectanglesOutsideEitherImageDrawNothing) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    auto aSrc = Source({0xFFFFFFFF, 0x80FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 2);
    auto aDest = SurfaceImage(4, 4, 0);
    const struct { int x, y; Rect r; } cases[] = {
        {3, 3, Rect(0, 0, 2, 2)}, {-1, 0, Rect(0, 0, 2, 2)}, {0, 0, Rect(1, 1, 2, 2)}, {0, 0, Rect(0, 0, 3, 1)},
    };
    for (const auto& c : cases)
        for (int aMode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE}) {
            // Each case runs past one image. A 2×2 rectangle at (3, 3) overhangs the 4×4
            // destination, x = −1 starts before it, and Rect(1, 1, 2, 2) and Rect(0, 0, 3, 1)
            // overhang the 2×2 source. None may draw even partly, in either mode or direction.
            aDest->Blit(aSrc.get(), c.x, c.y, c.r, Color::White, aMode);
            aDest->BlitMirrored(aSrc.get(), c.x, c.y, c.r, Color::White, aMode);
        }
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) ASSERT_EQ(Get(*aDest, x, y), 0u);
    // Fills and lines are cut to the surface.
    aDest->FillRect(Rect(2, 2, 10, 10), Color::White, DRAWMODE_NORMAL);
    aDest->SurfaceDrawLine(-5, -3, 10, 9, Color::White);
    // The fill Rect(2, 2, 10, 10) is cut to pixels 2 to 3, so (3, 3) holds 0xFEFEFE, the
    // opaque-white fill value from FillGoldenPixels.
    EXPECT_EQ(Get(*aDest, 3, 3), 0x00FEFEFEu);
}

TEST_F(SurfaceDraw, CoverageSpansBlendByCoverageAndColourAlpha) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    auto aDest = SurfaceImage(4, 1, 0);
    Kavo::Span aSpan;
    aSpan.mY = 0;
    aSpan.mX = 1;
    aSpan.mWidth = 2;
    uint8_t aCoverage[4] = {0, 255, 127, 0};
    // The span covers pixels 1 and 2, which take coverage 255 and 127; pixel 0 lies outside it.
    aDest->FillSpansWithCoverage(&aSpan, 1, Color(255, 255, 255, 255), DRAWMODE_NORMAL, aCoverage, 0, 0, 4);
    EXPECT_EQ(Get(*aDest, 0, 0), 0u);
    // C = 254 per channel; A = 255 gives (254 * 255) >> 8, A = 127 gives (254 * 127) >> 8.
    EXPECT_EQ(Get(*aDest, 1, 0), 0x00FDFDFDu);
    EXPECT_EQ(Get(*aDest, 2, 0), 0x007E7E7Eu);
}

}  // namespace

// Lines nearly parallel to an axis stay on their side in both paths: the
// start is the end with the smaller real y, the lean comes from the real run.
TEST_F(SurfaceDraw, NearlyAxisParallelAntiAliasedLinesStayOnTheirSide) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    MemoryImage aMemory;
    aMemory.Create(24, 24);
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
    } cases[] = {{"rising x-major", 2.5, 5.7, 20.5, 5.2}, {"leaning y-major", 5.8, 2.5, 5.1, 20.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto aSurface = SurfaceImage(24, 24, 0);
        // Each case resets the shared memory image to opaque black; BitsChanged follows the direct
        // write through GetBits.
        std::fill(aMemory.GetBits(), aMemory.GetBits() + 24 * 24, 0xFF000000u);
        aMemory.BitsChanged();
        aSurface->SurfaceDrawLineAA(c.x1, c.y1, c.x2, c.y2, Color::White);
        aMemory.DrawLineAA(c.x1, c.y1, c.x2, c.y2, Color::White, DRAWMODE_NORMAL);
        // level reads the blue byte from either the surface (through Get) or the memory bits, so
        // both paths are held to one set of expectations.
        auto level = [&](bool surface, int x, int y) {
            return int((surface ? Get(*aSurface, x, y) : aMemory.GetBits()[y * 24 + x]) & 0xFF);
        };
        for (const bool surface : {false, true}) {
            // Only the x-major case starts below y = 3, so y1 picks the branch of checks.
            if (c.y1 > 3) {
                // Row 5 holds the line from end to end, row 6 its fringe; where the
                // line runs above y = 5.6 (x >= 8) row 5 is the stronger one.
                for (int x = 3; x <= 19; x++) {
                    EXPECT_GT(level(surface, x, 5), 100) << surface << " x " << x;
                    if (x >= 8) EXPECT_LT(level(surface, x, 6), level(surface, x, 5)) << surface << " x " << x;
                    EXPECT_EQ(level(surface, x, 4), 0) << surface << " x " << x;
                }
            } else {
                // Column 5 (and its left fringe, 4): nothing ever reaches column 6.
                for (int y = 0; y < 24; y++) EXPECT_EQ(level(surface, 6, y), 0) << surface << " y " << y;
                for (int y = 3; y <= 19; y++)
                    EXPECT_GT(std::max(level(surface, 5, y), level(surface, 4, y)), 100) << surface << " y " << y;
            }
        }
    }
}

// Both paths walk one anti-aliased line: the same pixels are covered, a line
// whose ends share a pixel covers that pixel once, and a line leaning left
// keeps its fringe at the right edge.
TEST_F(SurfaceDraw, AntiAliasedLinesCoverTheSamePixelsInBothPaths) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8()), Kavo::RESULT_OK);
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
    } cases[] = {{"x-major down", 1.3, 2.7, 14.2, 9.1},   {"y-major left", 15.9, 0.2, 9.4, 15.6},
                 {"left at the right edge", 15.5, 0.5, 14.2, 15.5},
                 {"one pixel", 3.2, 3.3, 3.7, 3.9},          {"off the image", -40.5, -3.2, 60.1, 12.8},
                 {"steep from below", 2.5, 30.5, 7.5, -9.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryImage aMemory;
        aMemory.Create(16, 16);
        std::fill(aMemory.GetBits(), aMemory.GetBits() + 16 * 16, 0xFF000000u);
        aMemory.BitsChanged();
        auto aSurface = SurfaceImage(16, 16, 0);
        // The same line is drawn on a black 16×16 surface and a black memory image, and every
        // pixel's blue level must agree within 2. This includes ends far outside the image.
        aSurface->SurfaceDrawLineAA(c.x1, c.y1, c.x2, c.y2, Color::White);
        aMemory.DrawLineAA(c.x1, c.y1, c.x2, c.y2, Color::White, DRAWMODE_NORMAL);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                const int s = int(Get(*aSurface, x, y) & 0xFF), m = int(aMemory.GetBits()[y * 16 + x] & 0xFF);
                EXPECT_LE(std::abs(s - m), 2) << "x " << x << " y " << y;
            }
    }
    // One pixel: drawn once, k = (255 - 64) x 129 >> 8 = 96 (twice over gives about 156).
    MemoryImage aDot;
    aDot.Create(4, 4);
    std::fill(aDot.GetBits(), aDot.GetBits() + 16, 0xFF000000u);
    aDot.BitsChanged();
    aDot.DrawLineAA(1.5, 1.5, 1.9, 1.7, Color(255, 255, 255, 128), DRAWMODE_NORMAL);
    const int aOnce = int(aDot.GetBits()[1 * 4 + 1] & 0xFF);
    EXPECT_NEAR(aOnce, 96, 2);
    // The fringe of a line leaning left from the last column is drawn.
    MemoryImage anEdge;
    anEdge.Create(16, 16);
    std::fill(anEdge.GetBits(), anEdge.GetBits() + 256, 0xFF000000u);
    anEdge.BitsChanged();
    anEdge.DrawLineAA(15.5, 0.5, 14.2, 15.5, Color::White, DRAWMODE_NORMAL);
    int aFringe = 0;
    // Column 14 is scanned over rows 1 to 14 for its largest level, and any nonzero value counts
    // as the fringe.
    for (int y = 1; y < 15; y++) aFringe = std::max(aFringe, int(anEdge.GetBits()[y * 16 + 14] & 0xFF));
    EXPECT_GT(aFringe, 0);
}
