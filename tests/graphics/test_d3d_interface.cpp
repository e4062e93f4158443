// The 3D renderer on the software triangle device: device limits, texture
// layouts and formats, vertex streams, clipping, failures and the pixels the
// screen image gets in 3D mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DisplayTestUtil.h"
#include "app/Common.h"
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/ImageTexture.h"
#include "graphics/MemoryImage.h"
#include "platform/TriangleDevice.h"

namespace {

using namespace Kavo;
using displaytest::gWindowTag;

// Each test starts from reset display and 3D configurations and an empty 3D error log; TearDown
// drops the display before resetting them again.
class D3DFixture : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetDisplayConfig();
        plat::Reset3DConfig();
        ResetD3DErrorLog();
    }
    void TearDown() override {
        mDisplay.reset();
        plat::Reset3DConfig();
        plat::ResetDisplayConfig();
        gLast3DError.clear();
    }

    // Builds a fresh 3D display of w x h on a desktop of format f; any earlier display is dropped
    // first, so D3D() and Screen() refer to the latest one.
    DisplayResult Open3D(int w = 64, int h = 48, const plat::PixelFormat& f = plat::PixelFormat::X8R8G8B8()) {
        mDisplay.reset();
        plat::GetDisplayConfig().mDesktopFormat = f;
        mDisplay = std::make_unique<DDInterface>(nullptr);
        mDisplay->mSettings.mWidth = w;
        mDisplay->mSettings.mHeight = h;
        mDisplay->mIs3D = true;
        return mDisplay->InitDisplay(&gWindowTag, true);
    }
    D3DInterface& D3D() { return *mDisplay->mD3DInterface; }
    DDImage* Screen() { return mDisplay->GetScreenImage(); }

    // The 64 x 48 frame a drawing gives on a 32-bit desktop, in 2D or in 3D mode.
    std::vector<uint32_t> Frame32(bool is3D, const std::function<void(Graphics&)>& theDraw) {
        // Every call makes its own display, so the 2D frame and the 3D frame of one test come from
        // separate displays.
        mDisplay.reset();
        plat::GetDisplayConfig().mDesktopFormat = plat::PixelFormat::X8R8G8B8();
        mDisplay = std::make_unique<DDInterface>(nullptr);
        mDisplay->mSettings.mWidth = 64;
        mDisplay->mSettings.mHeight = 48;
        mDisplay->mIs3D = is3D;
        EXPECT_EQ(mDisplay->InitDisplay(&gWindowTag, true), RESULT_OK);
        {
            // The Graphics object lives only for theDraw and is gone before PresentFrame runs.
            Graphics g(Screen());
            theDraw(g);
        }
        EXPECT_TRUE(mDisplay->PresentFrame());
        std::vector<uint32_t> aPixels;
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) aPixels.push_back(DrawPixel(x, y));
        return aPixels;
    }

    // Reads the draw surface, not an image; a 4-byte value loses its top byte so expectations can
    // be written as 0xRRGGBB, while a 2-byte value is returned as stored.
    uint32_t DrawPixel(int x, int y) {
        plat::SurfaceDesc d;
        EXPECT_EQ(mDisplay->mDrawSurface->Lock(d, plat::LOCK_WAIT), plat::DD_OK);
        const int b = d.mFormat.mBitsPerPixel / 8;
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(d.mPixels) + y * d.mPitch + x * b, size_t(b));
        mDisplay->mDrawSurface->Unlock();
        return b == 4 ? (v & 0xFFFFFF) : v;
    }

    // Images live until after the display, which drops their textures.
    MemoryImage* Image(int w, int h, uint32_t fill) {
        mImages.push_back(std::make_unique<MemoryImage>());
        MemoryImage* anImage = mImages.back().get();
        std::vector<uint32_t> aBits(size_t(w) * size_t(h), fill);
        anImage->SetBits(aBits.data(), w, h);
        return anImage;
    }

    std::vector<std::unique_ptr<MemoryImage>> mImages;
    std::unique_ptr<DDInterface> mDisplay;
};

// Each case sets the device's texture caps and reopens the display, which derives the global
// limits: a maximum of 0 gives 64 for both sizes and aspect 1, a 2048 maximum is held to 1024, a
// minimum of 0 becomes 1 and an aspect of 0 becomes 65536; in these cases palette8 is offered
// exactly when TEXCAPS_ALPHAPALETTE is set.
TEST_F(D3DFixture, DeviceCapsGiveTextureLimits) {
    struct Case {
        uint32_t minW, maxW, aspect, texCaps;
        int wantMin, wantMax, wantAspect;
        bool palette;
    } cases[] = {
        {1, 0, 8, plat::TEXCAPS_ALPHAPALETTE, 64, 64, 1, true},  // no size caps
        {1, 2048, 8, plat::TEXCAPS_ALPHAPALETTE, 1, 1024, 8, true},
        {0, 512, 0, 0, 1, 512, 65536, false},
    };
    for (const Case& c : cases) {
        plat::DeviceCaps3D& caps = plat::Get3DConfig().mCaps;
        caps.mMinTextureWidth = caps.mMinTextureHeight = c.minW;
        caps.mMaxTextureWidth = caps.mMaxTextureHeight = c.maxW;
        caps.mMaxTextureAspectRatio = c.aspect;
        caps.mTextureCaps = c.texCaps;
        ASSERT_EQ(Open3D(), RESULT_OK) << mDisplay->mErrorString;
        EXPECT_EQ(gMinTextureWidth, c.wantMin);
        EXPECT_EQ(gMaxTextureWidth, c.wantMax);
        EXPECT_EQ(gMaxTextureHeight, c.wantMax);
        EXPECT_EQ(gMaxTextureAspectRatio, c.wantAspect);
        EXPECT_EQ((gTextureFormats & TEXFMT_PALETTE8) != 0, c.palette);
        EXPECT_EQ(gTextureFormats & 7, 3);  // no 16-bit opaque format for a 32-bit desktop
    }
    // Without size caps every image is cut into 64 x 64 pieces.
    plat::Get3DConfig().mCaps.mMaxTextureWidth = 0;
    ASSERT_EQ(Open3D(), RESULT_OK);
    // 100 x 70 at 64 x 64 needs two columns and two rows, and every piece keeps the full 64 x 64
    // even where the image ends sooner.
    auto anImage = Image(100, 70, 0xFF102030);
    ASSERT_TRUE(D3D().PrepareImageTexture(anImage));
    ImageTexture& t = *anImage->mTexture;
    EXPECT_EQ(t.mColumns, 2);
    EXPECT_EQ(t.mRows, 2);
    for (const TexturePiece& p : t.mPieces) {
        EXPECT_EQ(p.mWidth, 64);
        EXPECT_EQ(p.mHeight, 64);
    }
    // With 2048 the pieces stay within 1024.
    plat::Get3DConfig().mCaps.mMaxTextureWidth = plat::Get3DConfig().mCaps.mMaxTextureHeight = 2048;
    ASSERT_EQ(Open3D(), RESULT_OK);
    // 1500 pixels cannot fit one piece, and no piece may pass the 1024 limit derived above.
    auto aWide = Image(1500, 10, 0xFF102030);
    ASSERT_TRUE(D3D().PrepareImageTexture(aWide));
    for (const TexturePiece& p : aWide->mTexture->mPieces) EXPECT_LE(p.mWidth, 1024);
}

// The global limits are set directly, without a display, so ComputeLayout sees only these values.
TEST_F(D3DFixture, PieceLayouts) {
    gMinTextureWidth = gMinTextureHeight = 1;
    gMaxTextureWidth = gMaxTextureHeight = 1024;
    gMaxTextureAspectRatio = 1024;
    // The last column is what remains after the full pieces, rounded up to a power of two: 640 =
    // 512 + 128, 800 = 3 * 256 + 32, 300 = 256 + 44 with 44 becoming 64, and 2000 leaves 976,
    // which becomes 1024.
    struct Case {
        int width, pieceWidth, lastColumn, columns;
    } cases[] = {{640, 512, 128, 2}, {800, 256, 32, 4}, {1000, 1024, 1024, 1}, {300, 256, 64, 2},
                 {1, 1, 1, 1}, {2000, 1024, 1024, 2}};
    for (const Case& c : cases) {
        ImageTexture t;
        t.ComputeLayout(c.width, 16);
        EXPECT_EQ(t.mPieceWidth, c.pieceWidth) << c.width;
        EXPECT_EQ(t.mColumns, c.columns) << c.width;
        EXPECT_EQ(t.mPieces.back().mWidth, c.lastColumn) << c.width;
    }
    // With a 4:1 aspect limit 640 x 480 splits into a 512 x 512 piece and a 128 x 512 one; the
    // total U and V are image size over piece size, 640 / 512 = 1.25 and 480 / 512 = 0.9375.
    gMaxTextureAspectRatio = 4;
    ImageTexture t;
    t.ComputeLayout(640, 480);
    ASSERT_EQ(t.mPieces.size(), 2u);
    EXPECT_EQ(t.mPieces[0].mWidth, 512);
    EXPECT_EQ(t.mPieces[0].mHeight, 512);
    EXPECT_EQ(t.mPieces[1].mWidth, 128);
    EXPECT_EQ(t.mPieces[1].mHeight, 512);
    EXPECT_FLOAT_EQ(t.mMaxTotalU, 1.25f);
    EXPECT_FLOAT_EQ(t.mMaxTotalV, 0.9375f);
    // An aspect limit of 1 makes the 128-wide column square; "minsubdivide" rounds up.
    gMaxTextureAspectRatio = 1;
    int w = 128, h = 512;
    // ChooseTextureSize rewrites w and h in place, which is why both are set again before the
    // second call.
    ChooseTextureSize(w, h, true, true, 0);
    EXPECT_EQ(w, 512);
    w = 640;
    h = 100;
    ChooseTextureSize(w, h, false, true, MemoryImage::TextureHint_MinSubdivide);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1024);
}

// gTextureFormats is the mask of texture formats the chooser may pick; 15 lets each case take its
// first choice, and the narrower masks show the fallback when that format is refused.
TEST_F(D3DFixture, TextureFormatChoice) {
    ASSERT_EQ(Open3D(), RESULT_OK);
    struct Case {
        const char* name;
        uint32_t pixel;  // the image's one colour
        int hints, formats;
        bool palettize;
        int expected;
    } cases[] = {
        {"opaque", 0xFF112233, 0, 15, false, TEXFMT_R5G6B5},
        {"alpha", 0x80112233, 0, 15, false, TEXFMT_A8R8G8B8},
        {"transparent", 0x00112233, 0, 15, false, TEXFMT_A8R8G8B8},
        {"a8r8g8b8 hint", 0xFF112233, MemoryImage::TextureHint_A8R8G8B8, 15, false, TEXFMT_A8R8G8B8},
        {"no 565", 0xFF112233, 0, 1 | 2 | 8, false, TEXFMT_A8R8G8B8},
        {"a4r4g4b4 hint", 0x80112233, MemoryImage::TextureHint_A4R4G4B4, 15, false, TEXFMT_A4R4G4B4},
        {"no 8888", 0x80112233, 0, 2 | 4, false, TEXFMT_A4R4G4B4},
        {"palette", 0x80112233, 0, 15, true, TEXFMT_PALETTE8},
        {"palette without palette8", 0x80112233, 0, 7, true, TEXFMT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        gTextureFormats = c.formats;
        // One colour over the whole image makes the choice depend only on its alpha, the hints and
        // the mask.
        auto anImage = Image(8, 8, c.pixel);
        anImage->mTextureHints = c.hints;
        if (c.palettize) {
            ASSERT_TRUE(anImage->Palletize());
        }
        ASSERT_TRUE(D3D().PrepareImageTexture(anImage)) << c.name;
        EXPECT_EQ(anImage->mTexture->mFormat, c.expected) << c.name;
        // RemoveImageTexture leaves mTexture null, checked here for every chosen format, palette
        // included.
        D3D().RemoveImageTexture(anImage);
        EXPECT_EQ(anImage->mTexture, nullptr);
    }
}

TEST_F(D3DFixture, ConversionsAndReadBack) {
    ASSERT_EQ(Open3D(), RESULT_OK);
    // R5G6B5 for 0xFF123456: red 0x12 >> 3 = 2, green 0x34 >> 2 = 0x0D, blue 0x56 >> 3 = 0x0A,
    // packed (2 << 11) | (0x0D << 5) | 0x0A = 0x11AA; read back shifts them up with zero low bits,
    // 0xFF103450. A4R4G4B4 keeps each byte's high nibble: 0x87654321 gives 0x8642 and reads back
    // as 0x80604020.
    struct Case {
        int formats, hints;
        uint32_t pixel, texel, readBack;
    } cases[] = {
        {15, 0, 0xFF123456, 0x11AA, 0xFF103450},          // R5G6B5: 5, 6, 5 high bits
        {15, 0, 0x80123456, 0x80123456, 0x80123456},      // A8R8G8B8 unchanged
        {15, MemoryImage::TextureHint_A4R4G4B4, 0x87654321, 0x8642, 0x80604020},
    };
    for (const Case& c : cases) {
        gTextureFormats = c.formats;
        auto anImage = Image(3, 3, c.pixel);  // a 4 x 4 piece
        anImage->mTextureHints = c.hints;
        ASSERT_TRUE(D3D().PrepareImageTexture(anImage));
        ImageTexture& t = *anImage->mTexture;
        plat::TextureDesc d;
        ASSERT_EQ(t.mPieces[0].mTexture->Lock(d, plat::LOCK_READONLY), plat::DD_OK);
        uint32_t aTexel = 0, anEdge = 0, aBelow = 0;
        const int b = d.mFormat.mBitsPerPixel / 8;
        std::memcpy(&aTexel, d.mPixels, size_t(b));
        // The texel right of the image and the row below it repeat the edge.
        std::memcpy(&anEdge, static_cast<uint8_t*>(d.mPixels) + 3 * b, size_t(b));
        std::memcpy(&aBelow, static_cast<uint8_t*>(d.mPixels) + 3 * d.mPitch, size_t(b));
        t.mPieces[0].mTexture->Unlock();
        EXPECT_EQ(aTexel, c.texel);
        EXPECT_EQ(anEdge, c.texel);
        EXPECT_EQ(aBelow, c.texel);
        // The bits are cleared first, so the checks after ReadBack pass only if it wrote every
        // pixel.
        std::memset(anImage->mBits, 0, 9 * 4);
        ASSERT_TRUE(t.ReadBack(anImage));
        for (int i = 0; i < 9; i++) EXPECT_EQ(anImage->mBits[i], c.readBack) << std::hex << c.pixel;
        // After a change the texture no longer matches the image.
        anImage->BitsChanged();
        // BitsChanged moves the image's change count past the texture's, and ReadBack refuses a
        // texture whose count differs.
        EXPECT_FALSE(t.ReadBack(anImage));
    }
    // Palette8 reads back through the palette.
    gTextureFormats = 15;
    auto aPal = Image(2, 1, 0x80AABBCC);
    // A second, opaque colour gives the palette two entries, and both must come back in order.
    aPal->mBits[1] = 0xFF010203;
    aPal->BitsChanged();
    ASSERT_TRUE(aPal->Palletize());
    ASSERT_TRUE(D3D().PrepareImageTexture(aPal));
    EXPECT_EQ(aPal->mTexture->mFormat, TEXFMT_PALETTE8);
    EXPECT_EQ(aPal->mTexture->mTexMemSize, 2 * 1 + 1024);  // one 2 x 1 piece and the palette
    uint32_t* aBits = aPal->GetBits();  // the palette form becomes bits
    ASSERT_NE(aBits, nullptr);
    std::memset(aBits, 0, 8);
    ASSERT_TRUE(aPal->mTexture->ReadBack(aPal));
    EXPECT_EQ(aBits[0], 0x80AABBCCu);
    EXPECT_EQ(aBits[1], 0xFF010203u);
}

TEST_F(D3DFixture, ReadBackWritesOnlyIntoBitsOfItsOwnSize) {
    ASSERT_EQ(Open3D(), RESULT_OK);
    MemoryImage* anImage = Image(8, 8, 0xFF123456);
    ASSERT_TRUE(D3D().PrepareImageTexture(anImage));
    ImageTexture& t = *anImage->mTexture;

    // Smaller bits with a matching change count: nothing is written.
    const std::vector<uint32_t> aSmall(16, 0xFFABCDEF);
    MemoryImage aSmaller;
    aSmaller.SetBits(aSmall.data(), 4, 4);
    // The change counts are made equal so only the size difference can make ReadBack refuse; the
    // untouched 0xFFABCDEF values show it wrote nothing.
    aSmaller.mBitsChangedCount = t.mBitsChangedCount;
    EXPECT_FALSE(t.ReadBack(&aSmaller));
    for (int i = 0; i < 16; i++) EXPECT_EQ(aSmaller.mBits[i], 0xFFABCDEFu) << i;

    // An image of the texture's size without bits.
    MemoryImage aNoBits;
    aNoBits.mWidth = 8;
    aNoBits.mHeight = 8;
    // Size and change count match but there are no bits: ReadBack refuses and leaves mBits null.
    aNoBits.mBitsChangedCount = t.mBitsChangedCount;
    EXPECT_FALSE(t.ReadBack(&aNoBits));
    EXPECT_EQ(aNoBits.mBits, nullptr);

    // Its own image reads back.
    std::memset(anImage->mBits, 0, 64 * 4);
    ASSERT_TRUE(t.ReadBack(anImage));
    EXPECT_EQ(anImage->mBits[63] & 0xFFFFFF, 0x123456u);  // 32-bit texture on a 32-bit desktop
}

TEST_F(D3DFixture, SourceRectsAreCutToTheImage) {
    // 16 x 16 pieces: a 20 x 12 image is a grid of two columns and one row.
    plat::Get3DConfig().mCaps.mMaxTextureWidth = plat::Get3DConfig().mCaps.mMaxTextureHeight = 16;
    // (-3, -2, 30, 20) is cut to the whole image and the draw moves by the 3 and 2 cut away, to
    // (13, 12); (15, 5, 20, 20) keeps 20 - 15 = 5 columns and 12 - 5 = 7 rows.
    struct Case {
        Rect src;
        Rect lit;  // the pixels drawn at (10, 10)
    } cases[] = {
        {Rect(0, 0, 20, 12), Rect(10, 10, 20, 12)},
        {Rect(-3, -2, 30, 20), Rect(13, 12, 20, 12)},  // moved by the cut
        {Rect(15, 5, 20, 20), Rect(10, 10, 5, 7)},     // past the right and bottom edges
        {Rect(20, 0, 5, 5), Rect()},                   // right of the image
        {Rect(0, 12, 5, 5), Rect()},                   // below it
        {Rect(-10, -10, 10, 10), Rect()},              // above left
    };
    const Rect aFull(0, 0, 64, 48);
    // Each case runs through both the integer DrawImage and the float DrawImageF on a freshly
    // opened display.
    for (bool transformed : {false, true}) {
        for (const Case& c : cases) {
            ASSERT_EQ(Open3D(), RESULT_OK);
            MemoryImage* anImage = Image(20, 12, 0xFFFFFFFF);
            ASSERT_TRUE(D3D().PrepareImageTexture(anImage));
            ASSERT_EQ(anImage->mTexture->mColumns, 2);
            ASSERT_EQ(anImage->mTexture->mRows, 1);
            Screen()->FillRect(aFull, Color(0, 0, 0), DRAWMODE_NORMAL);
            if (transformed)
                D3D().DrawImageF(anImage, 10, 10, c.src, aFull, Color::White, DRAWMODE_NORMAL);
            else
                D3D().DrawImage(anImage, 10, 10, c.src, Color::White, DRAWMODE_NORMAL, false);
            D3D().FinishScene();
            // aWrong counts pixels whose lit state differs from c.lit, stray and missing alike;
            // white on black makes any nonzero pixel lit.
            int aWrong = 0;
            for (int y = 0; y < 48; y++)
                for (int x = 0; x < 64; x++)
                    aWrong += (DrawPixel(x, y) != 0) != c.lit.Contains(x, y);
            EXPECT_EQ(aWrong, 0) << transformed << " " << c.src.mX << "," << c.src.mY << " "
                                 << c.src.mWidth << "x" << c.src.mHeight;
            // A cut that leaves nothing draws nothing and records no device error either.
            EXPECT_EQ(gLast3DError, "");
        }
    }

    // Positions outside the piece grid have no piece.
    ImageTexture& t = *mImages.back()->mTexture;
    // The last case's texture is probed directly; GetPiece gives null for positions left of,
    // above, right of or below the two-column grid.
    const struct {
        int x, y;
    } anOutside[] = {{-1, 0}, {0, -1}, {-16, -16}, {32, 0}, {0, 16}, {100, 100}};
    for (const auto& p : anOutside) {
        int rw = 4, rh = 4;
        float u0, v0, u1, v1;
        EXPECT_EQ(t.GetPiece(p.x, p.y, rw, rh, u0, v0, u1, v1), nullptr) << p.x << "," << p.y;
    }
    // At (19, 11) GetPiece returns the second column's piece and cuts the requested 40 width to 1,
    // the one column left before the image edge at 20.
    int rw = 40, rh = 40;
    float u0, v0, u1, v1;
    EXPECT_EQ(t.GetPiece(19, 11, rw, rh, u0, v0, u1, v1), &t.mPieces[1]);
    EXPECT_EQ(rw, 1);
}

// Record3DDraws makes the device keep each primitive's type, vertices and texture, so the streams
// can be checked before FinishScene draws them.
TEST_F(D3DFixture, VertexStreamsOfRectsAndLines) {
    ASSERT_EQ(Open3D(), RESULT_OK);
    plat::Record3DDraws(true);
    D3D().FillRect(Rect(2, 3, 4, 5), Color(0x10, 0x20, 0x30, 0x40), DRAWMODE_NORMAL);
    D3D().DrawLine(0, 0, 10, 0, Color(255, 255, 255), DRAWMODE_ADDITIVE);
    auto& draws = plat::Recorded3DDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mType, uint32_t(plat::PT_TRIANGLESTRIP));
    ASSERT_EQ(draws[0].mVertices.size(), 4u);
    // Rectangle (2, 3, 4, 5) becomes a strip whose corners sit half a pixel up and left of the
    // pixel edges, 1.5 to 5.5 across and 2.5 to 7.5 down; diffuse packs alpha 0x40 above red,
    // green and blue.
    const float want[4][2] = {{1.5f, 2.5f}, {1.5f, 7.5f}, {5.5f, 2.5f}, {5.5f, 7.5f}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(draws[0].mVertices[size_t(i)].x, want[i][0]);
        EXPECT_EQ(draws[0].mVertices[size_t(i)].y, want[i][1]);
        EXPECT_EQ(draws[0].mVertices[size_t(i)].diffuse, 0x40102030u);
        EXPECT_EQ(draws[0].mVertices[size_t(i)].rhw, 1.0f);
    }
    EXPECT_EQ(draws[0].mTexture, nullptr);
    EXPECT_EQ(draws[1].mType, uint32_t(plat::PT_LINESTRIP));
    // The line from (0, 0) to (10, 0) gets a third vertex at (10.5, 0.5), past its end point;
    // below, pixel (10, 0) is lit while (11, 0) stays dark.
    ASSERT_EQ(draws[1].mVertices.size(), 3u);
    EXPECT_EQ(draws[1].mVertices[2].x, 10.5f);
    EXPECT_EQ(draws[1].mVertices[2].y, 0.5f);
    // Additive mode leaves the destination blend at ONE after the line is drawn.
    EXPECT_EQ(D3D().mD3DDevice->GetRenderState(plat::RS_DESTBLEND), uint32_t(plat::BLEND_ONE));
    // The line lights its end pixel; the rectangle covers exactly its pixels.
    D3D().FinishScene();
    EXPECT_EQ(DrawPixel(10, 0), 0xFFFFFFu);
    EXPECT_EQ(DrawPixel(11, 0), 0u);
    EXPECT_NE(DrawPixel(2, 3), 0u);
    EXPECT_NE(DrawPixel(5, 7), 0u);
    EXPECT_EQ(DrawPixel(6, 7), 0u);
    EXPECT_EQ(DrawPixel(2, 8), 0u);
}

TEST_F(D3DFixture, ClippedPolygons) {
    // Clipping works on a plain vertex list without a display; the square spans 0..10 with alpha
    // and red changing along x.
    ClipVertexList aList;
    aList.Add(MakeVertex(0, 0, 0xFF000000, 0, 0));
    aList.Add(MakeVertex(10, 0, 0x80FF0000, 1, 0));
    aList.Add(MakeVertex(10, 10, 0x80FF0000, 1, 1));
    aList.Add(MakeVertex(0, 10, 0xFF000000, 0, 1));
    // ClipPolygonMin keeps x >= 5, the middle of each cut edge: alpha (0xFF + 0x80) / 2 = 0xBF and
    // red (0x00 + 0xFF) / 2 = 0x7F.
    ClipPolygonMin(aList, CLIP_X, 5);
    ASSERT_EQ(aList.Size(), 4);
    // The two new vertices sit at x 5 with u, v and each colour byte halfway.
    int aCut = 0;
    for (int i = 0; i < 4; i++) {
        if (aList[i].x != 5) continue;
        aCut++;
        EXPECT_FLOAT_EQ(aList[i].u, 0.5f);
        EXPECT_EQ(aList[i].diffuse >> 24, 0xBFu);
        EXPECT_EQ((aList[i].diffuse >> 16) & 255, 0x7Fu);
        EXPECT_EQ(aList[i].rhw, 1.0f);
    }
    EXPECT_EQ(aCut, 2);
    // ClipPolygonMax then keeps y <= 4 on the already cut quad, still four vertices.
    ClipPolygonMax(aList, CLIP_Y, 4);
    ASSERT_EQ(aList.Size(), 4);
    for (int i = 0; i < 4; i++) EXPECT_LE(aList[i].y, 4.0f);

    // A list that grows past its inline room keeps every vertex.
    ClipVertexList aBig;
    for (int i = 0; i < 250; i++) aBig.Add(MakeVertex(float(i), 0, 0));
    ASSERT_EQ(aBig.Size(), 250);
    EXPECT_EQ(aBig[249].x, 249.0f);

    // A polygon entirely outside the clip rectangle draws nothing.
    ASSERT_EQ(Open3D(), RESULT_OK);
    plat::Record3DDraws(true);
    const Point aTriangle[3] = {Point(40, 40), Point(50, 40), Point(45, 47)};
    Rect aClip(0, 0, 20, 20);
    // With no offset the triangle lies at x 40..50, outside the 20 x 20 clip, and nothing is
    // recorded; moved by -35 it spans (5, 5) to (15, 12), inside, and one draw is recorded.
    D3D().FillPolygon(aTriangle, 3, &aClip, Color(255, 0, 0), DRAWMODE_NORMAL, 0, 0);
    EXPECT_TRUE(plat::Recorded3DDraws().empty());
    D3D().FillPolygon(aTriangle, 3, &aClip, Color(255, 0, 0), DRAWMODE_NORMAL, -35, -35);
    EXPECT_EQ(plat::Recorded3DDraws().size(), 1u);
}

TEST_F(D3DFixture, FailedDrawLeavesThreeDModeAtTheNextPresentation) {
    ASSERT_EQ(Open3D(), RESULT_OK);
    auto anImage = Image(4, 4, 0xFFFF0000);
    // The injected failure hits the next DrawPrimitive, which the screen image's blit reaches
    // through the renderer; gLast3DError names the call, its primitive and the error.
    plat::Inject3DFailure(plat::Device3DCall::DrawPrimitive, plat::DDERR_GENERIC);
    Screen()->Blit(anImage, 1, 1, Rect(0, 0, 4, 4), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(gLast3DError, "DrawPrimitive (Tri) 1: " + GetDirectXErrorName(plat::DDERR_GENERIC));
    // The presentation after the failed draw returns false and turns 3D mode off for the display.
    EXPECT_FALSE(mDisplay->PresentFrame());
    EXPECT_FALSE(mDisplay->mIs3D);
}

TEST_F(D3DFixture, StartFailuresGiveResultSeven) {
    // A failed device creation makes InitDisplay return the 3D failure result and fills
    // mErrorString with the failing call and error name.
    plat::Inject3DFailure(plat::Device3DCall::CreateDevice, plat::DDERR_GENERIC);
    EXPECT_EQ(Open3D(), RESULT_3D_FAIL);
    EXPECT_EQ(mDisplay->mErrorString, "3D init error: CreateDevice IID_IDirect3DHALDevice: " +
                                          GetDirectXErrorName(plat::DDERR_GENERIC));
    // A lost render target makes the frame's draws no-ops.
    ASSERT_EQ(Open3D(), RESULT_OK);
    // After the lost render target the first fill sets gDeviceLost and writes nothing; the next
    // fill finds the flag cleared again.
    plat::Inject3DFailure(plat::Device3DCall::SetRenderTarget, plat::DDERR_SURFACELOST);
    D3D().FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), DRAWMODE_NORMAL);
    EXPECT_EQ(gDeviceLost, 1);
    EXPECT_EQ(DrawPixel(0, 0), 0u);
    D3D().FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), DRAWMODE_NORMAL);
    EXPECT_EQ(gDeviceLost, 0);
}

TEST_F(D3DFixture, ScreenImageDrawsThroughTheRenderer) {
    // Runs once on a 32-bit and once on a 5-6-5 desktop; Pack turns the expected 8-bit channels
    // into each format's stored value.
    for (const auto& f : {plat::PixelFormat::X8R8G8B8(), plat::PixelFormat::R5G6B5()}) {
        ASSERT_EQ(Open3D(32, 24, f), RESULT_OK);
        // An image with alpha: opaque red left half, half-transparent blue right half.
        auto anImage = Image(4, 2, 0xFFFF0000);
        for (int y = 0; y < 2; y++) anImage->mBits[y * 4 + 2] = anImage->mBits[y * 4 + 3] = 0x800000FF;
        anImage->BitsChanged();
        Screen()->FillRect(Rect(0, 0, 32, 24), Color(0, 255, 0), DRAWMODE_NORMAL);
        Screen()->Blit(anImage, 5, 6, Rect(0, 0, 4, 2), Color::White, DRAWMODE_NORMAL);
        ASSERT_TRUE(mDisplay->PresentFrame());
        EXPECT_EQ(DrawPixel(5, 6), displaytest::Pack(f, 255, 0, 0));
        EXPECT_EQ(DrawPixel(6, 7), displaytest::Pack(f, 255, 0, 0));
        const uint32_t mixed = DrawPixel(7, 6);
        // Blue at alpha 0x80 over green 255: green keeps 255 * (255 - 128) / 255 = 127 = 0x7F and
        // blue gets 255 * 128 / 255 = 0x80.
        EXPECT_EQ(mixed, displaytest::Pack(f, 0, 0x7F, 0x80)) << std::hex << mixed;
        // Pixels just left of, right of and below the 4 x 2 image at (5, 6) keep the green fill.
        EXPECT_EQ(DrawPixel(4, 6), displaytest::Pack(f, 0, 255, 0));
        EXPECT_EQ(DrawPixel(9, 6), displaytest::Pack(f, 0, 255, 0));
        EXPECT_EQ(DrawPixel(5, 8), displaytest::Pack(f, 0, 255, 0));
        // The renderer keeps the image's texture until the display lets it go.
        EXPECT_NE(anImage->mTexture, nullptr);
        EXPECT_EQ(D3D().mImageSet.count(anImage), 1u);
        // Cleanup releases the textures the renderer holds and nulls the image's mTexture.
        mDisplay->Cleanup();
        EXPECT_EQ(anImage->mTexture, nullptr);
    }
}

}  // namespace

namespace {

TEST_F(D3DFixture, ImageDestroyedBeforeTheDisplayLeavesTheTextureSet) {
    ASSERT_EQ(Open3D(), RESULT_OK);
    {
        MemoryImage anImage(nullptr);  // no application to tell
        std::vector<uint32_t> aBits(16, 0xFF00FF00);
        anImage.SetBits(aBits.data(), 4, 4);
        ASSERT_TRUE(D3D().PrepareImageTexture(&anImage));
        EXPECT_EQ(D3D().mImageSet.size(), 1u);
    }
    // The image's destruction inside the block took it out of mImageSet, so Cleanup afterwards
    // finds the set empty.
    EXPECT_TRUE(D3D().mImageSet.empty());
    mDisplay->Cleanup();  // nothing left to free twice
}

// An image dropped on another thread frees its texture only under the display
// lock, which the clean-up's walk over the texture set holds.
TEST_F(D3DFixture, TextureIsRemovedUnderTheDisplayLock) {
    ASSERT_EQ(Open3D(), RESULT_OK);
    MemoryImage* anImage = Image(4, 4, 0xFF00FF00);
    ASSERT_TRUE(D3D().PrepareImageTexture(anImage));
    ImageTexture* aTexture = anImage->mTexture;
    std::thread aLoader;
    {
        // The loader starts while this thread holds mCritSect; the 100 ms sleep gives it time to
        // reach the lock, and the checks show it has not passed it.
        std::lock_guard<std::recursive_mutex> aLock(mDisplay->mCritSect);
        aLoader = std::thread([&] { D3D().RemoveImageTexture(anImage); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Still waiting for the lock: nothing freed or changed yet.
        EXPECT_EQ(anImage->mTexture, aTexture);
        EXPECT_EQ(D3D().mImageSet.count(anImage), 1u);
    }
    // The join comes after the guard's block: joining inside it would wait on a thread that waits
    // for the lock.
    aLoader.join();
    EXPECT_EQ(anImage->mTexture, nullptr);
    EXPECT_TRUE(D3D().mImageSet.empty());
}

}  // namespace

namespace {

// New bits are palettized again, and the second PrepareImageTexture rewrites the existing
// texture's palette, whose first entry holds red, green, blue and the alpha 0x80 in mFlags.
TEST_F(D3DFixture, PaletteImageShowsItsNewColoursAfterAChange) {
    ASSERT_EQ(Open3D(), RESULT_OK);
    MemoryImage* anImage = Image(2, 2, 0x80102030);
    ASSERT_TRUE(anImage->Palletize());
    ASSERT_TRUE(D3D().PrepareImageTexture(anImage));
    ASSERT_EQ(anImage->mTexture->mFormat, TEXFMT_PALETTE8);
    const std::vector<uint32_t> aNew(4, 0x80405060);
    anImage->SetBits(aNew.data(), 2, 2);
    ASSERT_TRUE(anImage->Palletize());
    ASSERT_TRUE(D3D().PrepareImageTexture(anImage));
    const plat::PaletteEntry& e = anImage->mTexture->mPieces[0].mTexture->GetPalette()->Entries()[0];
    EXPECT_EQ(e.mRed, 0x40);
    EXPECT_EQ(e.mGreen, 0x50);
    EXPECT_EQ(e.mBlue, 0x60);
    EXPECT_EQ(e.mFlags, 0x80);
}

}  // namespace

namespace {

// A 2 x 2 image: red, green / blue, white.
constexpr uint32_t kR = 0xFF0000, kG = 0x00FF00, kB = 0x0000FF, kW = 0xFFFFFF;

TEST_F(D3DFixture, TransformedDrawsLandOnTheirPixels) {
    ASSERT_EQ(Open3D(), RESULT_OK);
    MemoryImage* anImage = Image(2, 2, 0xFF000000 | kR);
    anImage->mBits[1] = 0xFF000000 | kG;
    anImage->mBits[2] = 0xFF000000 | kB;
    anImage->mBits[3] = 0xFF000000 | kW;
    anImage->BitsChanged();
    const Rect aSrc(0, 0, 2, 2), aFull(0, 0, 64, 48);
    // Corners at (4, 4) and (6, 6) with texture coordinates 0 and 1 draw the same 2 x 2 square at
    // (4, 4) as the other cases.
    const TriVertex aQuad[6] = {{4, 4, 0, 0, 0}, {6, 4, 1, 0, 0}, {4, 6, 0, 1, 0},
                                {6, 4, 1, 0, 0}, {6, 6, 1, 1, 0}, {4, 6, 0, 1, 0}};
    struct Case {
        const char* name;
        std::function<void(DDImage*)> draw;
        // Expected colours of pixels (3..8, 4) and (4, 5); ~0u = background.
        uint32_t row[6];
        uint32_t below;
    } cases[] = {
        {"stretched 2x", [&](DDImage* s) { s->StretchBlit(anImage, Rect(4, 4, 4, 4), aSrc, aFull, Color::White, 0, true); },
         {0, kR, kR, kG, kG, 0}, kR},
        {"stretched mirrored", [&](DDImage* s) { s->StretchBlitMirrored(anImage, Rect(4, 4, 4, 4), aSrc, aFull, Color::White, 0, true); },
         {0, kG, kG, kR, kR, 0}, kG},
        {"mirrored", [&](DDImage* s) { s->BlitMirrored(anImage, 4, 4, aSrc, Color::White, 0); },
         {0, kG, kR, 0, 0, 0}, kW},
        {"rotated by 0", [&](DDImage* s) { s->BlitRotated(anImage, 4, 4, aSrc, aFull, Color::White, 0, 0, 0, 0); },
         {0, kR, kG, 0, 0, 0}, kB},
        {"float", [&](DDImage* s) { s->BlitF(anImage, 4, 4, aSrc, aFull, Color::White, 0); },
         {0, kR, kG, 0, 0, 0}, kB},
        {"float clipped", [&](DDImage* s) { s->BlitF(anImage, 4, 4, aSrc, Rect(5, 0, 59, 48), Color::White, 0); },
         {0, 0, kG, 0, 0, 0}, 0},
        {"matrix, centred", [&](DDImage* s) { s->BlitMatrix(anImage, 5, 5, Matrix3x3(), aFull, Color::White, 0, aSrc, false); },
         {0, kR, kG, 0, 0, 0}, kB},
        {"triangles", [&](DDImage* s) { s->BlitTriangles(anImage, aQuad, 2, aFull, Color::White, 0, 0, 0, false); },
         {0, kR, kG, 0, 0, 0}, kB},
    };
    // Each case clears to black first; row[i] is the colour at x = 3 + i on row 4, so the 2x
    // stretch doubles each column over x 4..7, mirroring swaps red and green, and the clip from x
    // 5 removes column 4 and the pixel below it.
    for (const Case& c : cases) {
        Screen()->FillRect(aFull, Color(0, 0, 0), DRAWMODE_NORMAL);
        c.draw(Screen());
        D3D().FinishScene();
        for (int i = 0; i < 6; i++) EXPECT_EQ(DrawPixel(3 + i, 4), c.row[i]) << c.name << " x " << 3 + i;
        EXPECT_EQ(DrawPixel(4, 5), c.below) << c.name;
        EXPECT_EQ(gLast3DError, "") << c.name;
    }
}

TEST_F(D3DFixture, TrianglesAcrossSeveralPieces) {
    plat::Get3DConfig().mCaps.mMaxTextureWidth = plat::Get3DConfig().mCaps.mMaxTextureHeight = 64;
    // With 64-pixel pieces the 100-wide image needs two columns: red fills 0..63, the first
    // column, and blue 64..99, the second, so each pixel's colour shows which piece supplied it.
    ASSERT_EQ(Open3D(128, 16), RESULT_OK);
    MemoryImage* anImage = Image(100, 10, 0xFF000000 | kR);
    for (int y = 0; y < 10; y++)
        for (int x = 64; x < 100; x++) anImage->mBits[y * 100 + x] = 0xFF000000 | kB;
    anImage->BitsChanged();
    const TriVertex aQuad[6] = {{0, 0, 0, 0, 0}, {100, 0, 1, 0, 0}, {0, 10, 0, 1, 0},
                                {100, 0, 1, 0, 0}, {100, 10, 1, 1, 0}, {0, 10, 0, 1, 0}};
    plat::Record3DDraws(true);
    Screen()->BlitTriangles(anImage, aQuad, 2, Rect(0, 0, 128, 16), Color::White, 0, 0, 0, false);
    D3D().FinishScene();
    EXPECT_EQ(anImage->mTexture->mColumns, 2);
    EXPECT_EQ(plat::Recorded3DDraws().size(), 4u);  // each triangle once per piece
    for (int x : {0, 30, 63}) EXPECT_EQ(DrawPixel(x, 5), kR) << x;
    for (int x : {64, 80, 99}) EXPECT_EQ(DrawPixel(x, 5), kB) << x;
    // Pixel x 100 and row 10 lie just past the quad's right and bottom edges.
    EXPECT_EQ(DrawPixel(100, 5), 0u);
    EXPECT_EQ(DrawPixel(50, 10), 0u);
}

}  // namespace

namespace {

// The same fills and image draws through the drawing context give the same
// frame in 2D and in 3D mode, within rounding and the 5-6-5 texture that an
// opaque image gets.
TEST_F(D3DFixture, ThreeDFrameMatchesTheTwoDFrame) {
    // The translucent three-pixel border exercises blending, and the source rect (2, 2, 10, 8)
    // crosses that border into the opaque centre.
    MemoryImage* aTile = Image(20, 12, 0xFF3060C0);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 20; x++)
            if (x < 3 || y < 3) aTile->mBits[y * 20 + x] = 0x80E0A020;  // translucent edge
    aTile->BitsChanged();
    MemoryImage* anOpaque = Image(16, 16, 0xFF10F010);
    auto aDraw = [&](Graphics& g) {
        g.SetColor(Color(40, 50, 60));
        g.FillRect(0, 0, 64, 48);
        g.SetColor(Color(200, 0, 0, 128));
        g.FillRect(5, 5, 30, 10);
        g.DrawImage(anOpaque, 40, 20);
        g.DrawImage(aTile, 3, 25);
        g.DrawImage(aTile, 30, 2, Rect(2, 2, 10, 8));
    };
    const std::vector<uint32_t> a2D = Frame32(false, aDraw), a3D = Frame32(true, aDraw);
    for (size_t i = 0; i < a2D.size(); i++) {
        // Shifts 0, 8 and 16 compare blue, green and red; the top byte was already masked off by
        // DrawPixel.
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((a2D[i] >> shift) & 255) - int((a3D[i] >> shift) & 255);
            ASSERT_LE(std::abs(d), 8) << "pixel " << i % 64 << "," << i / 64 << std::hex << " 2D "
                                      << a2D[i] << " 3D " << a3D[i];
        }
    }
}

// A smooth stretch of a soft-edged image on the 2D screen goes through a clear
// temporary image; its edge keeps its colour there, so 2D shows no dark ring
// that 3D lacks.
TEST_F(D3DFixture, SmoothStretchOfASoftBallLooksTheSameIn2DAnd3D) {
    MemoryImage* aBall = Image(24, 24, 0);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 24; x++) {
            // Alpha falls 24 per pixel of distance from the centre (11.5, 11.5): a centre pixel at
            // r about 0.71 gives 259, clamped to 255, and from r 11.5 outward it is 0; the colour
            // is white throughout.
            const double r = std::hypot(x - 11.5, y - 11.5);
            const int a = std::clamp(int(std::lround((11.5 - r) * 24)), 0, 255);
            aBall->mBits[y * 24 + x] = (uint32_t(a) << 24) | 0xFFFFFFu;
        }
    aBall->BitsChanged();
    auto aDraw = [&](Graphics& g) {
        g.SetColor(Color(60, 60, 60));
        g.FillRect(0, 0, 64, 48);
        // Drawing 24 pixels into 36 is a 1.5 stretch that needs smoothing; over the whole frame
        // the worst channel difference may be 4.
        g.DrawImage(aBall, Rect(4, 4, 36, 36), Rect(0, 0, 24, 24));
    };
    const std::vector<uint32_t> frames[2] = {Frame32(false, aDraw), Frame32(true, aDraw)};
    int aWorst = 0;
    for (size_t i = 0; i < frames[0].size(); i++)
        for (int shift = 0; shift < 24; shift += 8)
            aWorst = std::max(aWorst, std::abs(int((frames[0][i] >> shift) & 255) -
                                               int((frames[1][i] >> shift) & 255)));
    EXPECT_LE(aWorst, 4);
}

// On a 32-bit desktop opaque images keep their 32-bit colours in 3D: a smooth
// gradient shows no 16-bit banding.
TEST_F(D3DFixture, OpaqueGradientLooksTheSameIn2DAnd3D) {
    MemoryImage* aGradient = Image(64, 48, 0);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            aGradient->mBits[y * 64 + x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t(x + y);
    aGradient->BitsChanged();
    auto aDraw = [&](Graphics& g) { g.DrawImage(aGradient, 0, 0); };
    const std::vector<uint32_t> frames[2] = {Frame32(false, aDraw), Frame32(true, aDraw)};
    for (size_t i = 0; i < frames[0].size(); i++)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((frames[0][i] >> shift) & 255) - int((frames[1][i] >> shift) & 255);
            // A tolerance of 1 allows only rounding, not the loss of low bits.
            ASSERT_LE(std::abs(d), 1) << "pixel " << i % 64 << "," << i / 64 << std::hex << " 2D " << frames[0][i]
                                      << " 3D " << frames[1][i];
        }
}

}  // namespace
