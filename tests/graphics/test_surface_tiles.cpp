// Tiles drawn through the drawing context onto the screen image, pixel by
// pixel in 32-bit, 5-6-5 and 5-5-5: software tiles, surface tiles, keyed
// corners, translucent edges, colourised tiles and tiles cut by the screen edge.
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "tests/graphics/DisplayTestUtil.h"

using namespace displaytest;
using Kavo::Graphics;
using Kavo::MemoryImage;

namespace {

constexpr int kTileW = 6, kTileH = 5;
constexpr uint32_t kBody = 0xFF4080C0;   // opaque body pixel
constexpr uint32_t kEdge = 0x60FF0000;   // translucent edge: red of alpha 96
constexpr uint32_t kCorner = 0x00FFFFFF; // transparent corner

// Body pixels carry their position in green so that clipped draws show which
// source pixel landed where.
uint32_t BodyAt(int x, int y) { return kBody | uint32_t((x + y * kTileW) << 2) << 8; }

enum class Edges { None, Corners, Translucent };

std::vector<uint32_t> TileBits(Edges theEdges) {
    std::vector<uint32_t> aBits(size_t(kTileW) * kTileH);
    for (int y = 0; y < kTileH; y++)
        for (int x = 0; x < kTileW; x++) {
            uint32_t p = BodyAt(x, y);
            bool aCorner = (x == 0 || x == kTileW - 1) && (y == 0 || y == kTileH - 1);
            bool anEdge = x == 0 || y == 0 || x == kTileW - 1 || y == kTileH - 1;
            if (theEdges == Edges::Corners && aCorner) p = kCorner;
            if (theEdges == Edges::Translucent && anEdge) p = aCorner ? kCorner : kEdge;
            aBits[size_t(y) * kTileW + size_t(x)] = p;
        }
    return aBits;
}

struct Expect {
    uint32_t m32, m565, m555;
    uint32_t For(const plat::PixelFormat& f) const {
        return PerFormat(f, m32, m565, m555);
    }
};

// The screen's background: opaque blue filled through the context.
const Expect kBackground = {0x000000FE, 0x001F, 0x001F};

class SurfaceTiles : public DisplayFixture {
protected:
    template <typename Body>
    void ForEachFormat(Body theBody) {
        for (const FormatCase& f : kFormats) {
            SCOPED_TRACE(f.mName);
            ASSERT_EQ(Open(f.mFormat), Kavo::RESULT_OK);
            Graphics g(Screen());
            g.SetColor(Color(0, 0, 255));
            g.FillRect(0, 0, 64, 48);
            theBody(f.mFormat);
        }
    }
    std::unique_ptr<MemoryImage> SoftwareTile(Edges theEdges) {
        auto anImage = std::make_unique<MemoryImage>(nullptr);
        std::vector<uint32_t> aBits = TileBits(theEdges);
        anImage->SetBits(aBits.data(), kTileW, kTileH);
        return anImage;
    }
    std::unique_ptr<DDImage> SurfaceTile(Edges theEdges) {
        auto anImage = std::make_unique<DDImage>(mDisplay.get());
        std::vector<uint32_t> aBits = TileBits(theEdges);
        anImage->SetBits(aBits.data(), kTileW, kTileH);
        EXPECT_TRUE(anImage->CreateSurfaceFromBits());
        return anImage;
    }
    uint32_t At(int x, int y) { return Get(*Screen(), x, y); }
};

// 0xFF4080C0 in each format: the software path copies the native value (its
// alpha byte included in 32 bits); a surface copy has no alpha byte.
const Expect kBodySoftware = {0xFF4080C0, 0x4418, 0x2218};
const Expect kBodySurface = {0x004080C0, 0x4418, 0x2218};

TEST_F(SurfaceTiles, OpaqueTilesCopyTheirPixels) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        auto aSoft = SoftwareTile(Edges::None);
        auto aSurf = SurfaceTile(Edges::None);
        int aBlts = plat::DisplayCallCount(plat::DisplayCall::Blt);
        Graphics g(Screen());
        g.Translate(2, 3);
        g.DrawImage(aSoft.get(), 0, 0);
        g.DrawImage(aSurf.get(), 10, 0);
        EXPECT_EQ(plat::DisplayCallCount(plat::DisplayCall::Blt), aBlts + 1);  // surface tile only
        // Top-left body pixel of each tile, then the neighbours outside it.
        EXPECT_EQ(At(2, 3), kBodySoftware.For(f));
        EXPECT_EQ(At(12, 3), kBodySurface.For(f));
        EXPECT_EQ(At(1, 3), kBackground.For(f));
        EXPECT_EQ(At(2, 2), kBackground.For(f));
        EXPECT_EQ(At(2 + kTileW, 3), kBackground.For(f));
        EXPECT_EQ(At(2, 3 + kTileH), kBackground.For(f));
        // Every body pixel of both tiles is the same in the two paths (colour bits).
        const uint32_t aColour = f.mBitsPerPixel == 32 ? 0x00FFFFFF : 0xFFFF;
        for (int y = 0; y < kTileH; y++)
            for (int x = 0; x < kTileW; x++)
                ASSERT_EQ(At(2 + x, 3 + y) & aColour, At(12 + x, 3 + y) & aColour) << x << "," << y;
    });
}

TEST_F(SurfaceTiles, KeyedCornersKeepTheBackground) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        auto aSoft = SoftwareTile(Edges::Corners);
        auto aSurf = SurfaceTile(Edges::Corners);
        ASSERT_TRUE(aSoft->mHasTrans);
        ASSERT_FALSE(aSoft->mHasAlpha);
        Graphics g(Screen());
        g.DrawImage(aSoft.get(), 0, 0);
        g.DrawImage(aSurf.get(), 20, 0);
        for (int aLeft : {0, 20}) {
            SCOPED_TRACE(aLeft);
            EXPECT_EQ(At(aLeft, 0), kBackground.For(f));
            EXPECT_EQ(At(aLeft + kTileW - 1, 0), kBackground.For(f));
            EXPECT_EQ(At(aLeft, kTileH - 1), kBackground.For(f));
            EXPECT_EQ(At(aLeft + kTileW - 1, kTileH - 1), kBackground.For(f));
        }
        // Pixel (1, 0) of the tile is body pixel 1: green 0x80 + 4.
        const Expect aSecond = {0xFF4084C0, 0x4438, 0x2218};
        EXPECT_EQ(At(1, 0), aSecond.For(f));
        const uint32_t aColour = f.mBitsPerPixel == 32 ? 0x00FFFFFF : 0xFFFF;
        EXPECT_EQ(At(21, 0) & aColour, aSecond.For(f) & aColour);
    });
}

TEST_F(SurfaceTiles, TranslucentEdgesBlendOverTheBackground) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        auto aTile = SoftwareTile(Edges::Translucent);
        ASSERT_TRUE(aTile->mHasAlpha);
        Graphics g(Screen());
        g.DrawImage(aTile.get(), 4, 4);
        // Red of alpha 96 over the blue background; 32 bits keep the source alpha.
        const Expect anEdge = {0x6060009E, 0x6013, 0x3013};
        EXPECT_EQ(At(5, 4), anEdge.For(f));
        EXPECT_EQ(At(4, 5), anEdge.For(f));
        EXPECT_EQ(At(4 + kTileW - 1, 6), anEdge.For(f));
        EXPECT_EQ(At(4, 4), kBackground.For(f));  // transparent corner
        EXPECT_EQ(At(5, 5), Expect({0xFF409CC0, 0x44F8, 0x2278}).For(f));  // body pixel 7
    });
}

TEST_F(SurfaceTiles, ColourisedTilesTakeTheGreyBlend) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        auto aTile = SoftwareTile(Edges::None);
        Graphics g(Screen());
        g.SetColorizeImages(true);
        g.SetColor(Color(255, 255, 255, 128));
        g.DrawImage(aTile.get(), 0, 0);
        // Half the body colour plus half the background; the top byte is 0.
        EXPECT_EQ(At(0, 0), Expect({0x002040DF, 0x221B, 0x111B}).For(f));
        // A red colour of full alpha keeps only the red channel.
        g.SetColor(Color(255, 0, 0));
        g.DrawImage(aTile.get(), 10, 0);
        EXPECT_EQ(At(10, 0), Expect({0x003F0000, 0x3800, 0x1C00}).For(f));
    });
}

TEST_F(SurfaceTiles, TilesCutByTheScreenEdgeDrawTheirVisiblePart) {
    ForEachFormat([&](const plat::PixelFormat& f) {
        auto aSoft = SoftwareTile(Edges::Translucent);
        auto aSurf = SurfaceTile(Edges::None);
        Graphics g(Screen());
        g.DrawImage(aSoft.get(), -2, -1);
        g.DrawImage(aSurf.get(), 64 - 3, 48 - 2);
        const uint32_t aColour = f.mBitsPerPixel == 32 ? 0x00FFFFFF : 0xFFFF;
        // Screen (0, 0) shows tile pixel (2, 1), body pixel 8.
        auto aBody = [&](int x, int y) {
            uint32_t p = BodyAt(x, y);
            return Expect({p, Pack(f, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF),
                           Pack(f, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)});
        };
        EXPECT_EQ(At(0, 0), aBody(2, 1).For(f));
        EXPECT_EQ(At(3, 0), Expect({0x6060009E, 0x6013, 0x3013}).For(f));  // its right edge
        EXPECT_EQ(At(4, 0), kBackground.For(f));
        // Screen (61, 46) shows the surface tile's (0, 0); the corner shows (2, 1).
        EXPECT_EQ(At(61, 46) & aColour, aBody(0, 0).For(f) & aColour);
        EXPECT_EQ(At(63, 47) & aColour, aBody(2, 1).For(f) & aColour);
        EXPECT_EQ(At(60, 46), kBackground.For(f));
    });
}

}  // namespace
