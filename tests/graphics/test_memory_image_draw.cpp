/*
 * Golden-pixel tests for MemoryImage drawing: FillRect, ClearRect, FillSpansWithCoverage,
 * DrawLine, DrawLineAA and Blit, each checked against exact expected words on small images.
 * Expected values are worked by hand in the comments so that a change in rounding or in how a mode
 * or colour picks its path shows up as a single wrong pixel. Images start from a known fill or
 * pixel list, one call is made, and every pixel is compared, so writes outside the target area
 * fail too.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ImageTestUtil.h"
#include "app/KavoAppBase.h"
#include "graphics/MemoryImage.h"

using namespace Kavo;
using testutil::MakeFilled;
using testutil::MakeImage;
using testutil::Pixels;
using Img = std::unique_ptr<MemoryImage>;

// Each case fills columns 1 and 2 of row 0 on a 3x2 image; the other four pixels must stay as they
// were. For 0x80000000 under blue at alpha 64: A = 128 + 127 * 64 / 255 = 159 and w = 255 * 64 /
// 159 = 102, so blue = (255 * 102) >> 8 = 101, which is 0x65.
TEST(MemoryImageFill, GoldenPixels) {
    struct Case {
        uint32_t dest;
        Color color;
        int mode;
        uint32_t want;
    } cases[] = {
        {0x00000000, Color(255, 255, 255, 255), 0, 0xFFFFFFFF},  // opaque stores the colour
        {0x12345678, Color(1, 2, 3, 255), 0, 0xFF010203},
        {0x00000000, Color(255, 0, 0, 128), 0, 0x80FE0000},  // over: A=128, w=255
        {0x00000000, Color(255, 0, 0, 128), 1, 0x80FE0000},  // mode is not looked at
        {0x80000000, Color(0, 0, 255, 64), 0, 0x9F000065},   // A=159, w=102
        {0xFF000000, Color(255, 255, 255, 128), 0, 0xFF7F7F7F},
        {0xFF102030, Color(255, 255, 255, 0), 0, 0xFF102030},  // weight 0 changes nothing
    };
    for (const Case& c : cases) {
        Img anImage(MakeFilled(3, 2, c.dest));
        anImage->FillRect(Rect(1, 0, 2, 1), c.color, c.mode);
        EXPECT_EQ(Pixels(anImage.get()), (std::vector<uint32_t>{c.dest, c.want, c.want, c.dest,
                                                                 c.dest, c.dest}))
            << std::hex << c.want;
    }
}

TEST(MemoryImageFill, ClearAndCoverageSpans) {
    Img anImage(MakeFilled(4, 1, 0xFF000000));
    // ClearRect stores zero, so alpha 0 as well as black.
    anImage->ClearRect(Rect(3, 0, 1, 1));
    EXPECT_EQ(anImage->GetBits()[3], 0u);

    Img aSpans(MakeFilled(4, 2, 0xFF000000));
    const uint8_t aCoverage[] = {0, 255, 127, 9, /* row 2 */ 1, 2, 3, 255};
    Span aSpan[] = {{1, 5, 3}};  // y = 1, x = 5..7 in coverage space
    // coverage origin (4, 0): byte for (x, y) = (y - 0) * 4 + (x - 4)
    aSpan[0] = {0, 0, 4};
    // The expected row-0 words match a weight equal to the coverage byte with source-over
    // rounding. Coverage 255 gives (255 * 255) >> 8 = 254, coverage 127 gives 126, coverage 9
    // gives 8, and coverage 0 leaves the pixel.
    aSpans->FillSpansWithCoverage(aSpan, 1, Color(255, 0, 0, 255), 0, aCoverage, 0, 0, 4);
    EXPECT_EQ(Pixels(aSpans.get()),
              (std::vector<uint32_t>{0xFF000000, 0xFFFE0000, 0xFF7E0000, 0xFF080000, 0xFF000000,
                                     0xFF000000, 0xFF000000, 0xFF000000}));
    Span aSecond[] = {{1, 3, 1}};
    // In mode 1 the span at row 1, column 3 reads coverage 255 and adds 254 to the blue channel.
    aSpans->FillSpansWithCoverage(aSecond, 1, Color(0, 0, 255, 255), 1, aCoverage, 0, 0, 4);
    EXPECT_EQ(aSpans->GetBits()[7], 0xFF0000FEu);
}

// Lines as maps of set pixels on a black w x h image.
std::vector<uint32_t> LineMap(int w, int h, double x1, double y1, double x2, double y2,
                              const Color& c, int mode, bool aa = false) {
    // Returns every pixel of the image, so stray writes outside the line fail the comparison too.
    Img anImage(MakeFilled(w, h, 0xFF000000));
    if (aa) anImage->DrawLineAA(x1, y1, x2, y2, c, mode);
    else anImage->DrawLine(x1, y1, x2, y2, c, mode);
    return Pixels(anImage.get());
}

// B is the opaque black background. W is what an opaque white diagonal stores in normal mode, 254
// per channel after the >> 8 blend.
constexpr uint32_t B = 0xFF000000, W = 0xFFFEFEFE;

TEST(MemoryImageLine, StraightLinesAreFills) {
    // From 7.9 down to 2.2: pixels 2 to 7.
    auto aRow = LineMap(10, 1, 7.9, 0, 2.2, 0, Color::White, 0);
    EXPECT_EQ(aRow, (std::vector<uint32_t>{B, B, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, B, B}));
    auto aColumn = LineMap(1, 3, 0, 2.5, 0, 1.0, Color::White, 7);
    EXPECT_EQ(aColumn, (std::vector<uint32_t>{B, ~0u, ~0u}));
}

TEST(MemoryImageLine, DiagonalGoldenPixels) {
    // An opaque white line stores 254 per channel.
    EXPECT_EQ(LineMap(3, 3, 0, 0, 2, 2, Color::White, 0),
              (std::vector<uint32_t>{W, B, B, B, W, B, B, B, W}));
    // From (0, 0) to (4, 2) two pixels are set per row, with the last row ending on (4, 2) alone.
    EXPECT_EQ(LineMap(5, 3, 0, 0, 4, 2, Color::White, 0),
              (std::vector<uint32_t>{W, W, B, B, B, B, B, W, W, B, B, B, B, B, W}));
    // A fractional start moves the decision term in normal mode only.
    EXPECT_EQ(LineMap(5, 3, 0.5, 0.5, 4.5, 2.5, Color::White, 0),
              (std::vector<uint32_t>{W, B, B, B, B, B, W, W, B, B, B, B, B, W, W}));
    const uint32_t A = 0xFFFFFFFF;
    // Additive white saturates black to 255 per channel. The same fractional start as normal mode
    // gives the unshifted pattern here.
    EXPECT_EQ(LineMap(5, 3, 0.5, 0.5, 4.5, 2.5, Color::White, 1),
              (std::vector<uint32_t>{A, A, B, B, B, B, B, A, A, B, B, B, B, B, A}));
    // Other modes draw nothing.
    EXPECT_EQ(LineMap(3, 3, 0, 0, 2, 2, Color::White, 2), std::vector<uint32_t>(9, B));
}

TEST(MemoryImageLine, ColourRules) {
    Img aBlue(MakeFilled(2, 2, 0xFF0000FF));
    // Red at alpha 128 over opaque blue gives 127 red and 127 left of blue, so 0xFF7F007F.
    aBlue->DrawLine(0, 0, 1, 1, Color(255, 0, 0, 128), 0);
    EXPECT_EQ(aBlue->GetBits()[0], 0xFF7F007Fu);
    Img aGrey(MakeFilled(2, 2, 0x00808080));
    // Additive lines set alpha to 255 and saturate red and green at 255; blue keeps 0x80.
    aGrey->DrawLine(0, 0, 1, 1, Color(255, 255, 0, 255), 1);
    EXPECT_EQ(aGrey->GetBits()[0], 0xFFFFFF80u);
    aGrey->DrawLine(0, 1, 1, 0, Color(200, 0, 0, 128), 1);
    EXPECT_EQ(aGrey->GetBits()[2], 0xFFE48080u);  // 128 + 200 * 128 / 255
}

TEST(MemoryImageLine, AntiAliasedGoldenPixels) {
    const uint32_t F = 0xFFFEFEFE, c127 = 0xFF7E7E7E, c128 = 0xFF7F7F7F;
    // The ends get full weight (254). Pixels beside the line split the weight, giving 126 or 127.
    EXPECT_EQ(LineMap(5, 3, 0, 0, 4, 2, Color::White, 0, true),
              (std::vector<uint32_t>{F, c127, B, B, B, B, c128, F, c127, B, B, B, B, c128, c127}));
    // Additive anti-aliased diagonals draw nothing; straight ones are fills.
    EXPECT_EQ(LineMap(5, 3, 0, 0, 4, 2, Color::White, 1, true), std::vector<uint32_t>(15, B));
    EXPECT_EQ(LineMap(3, 1, 0, 0, 2, 0, Color::White, 1, true),
              std::vector<uint32_t>(3, 0xFFFFFFFF));
}

TEST(MemoryImageLine, AntiAliasedLineStaysInsideAtTheLeftEdge) {
    // A y-major line going left ends at column 0; its neighbours never reach column -1.
    auto aMap = LineMap(3, 6, 2, 0, 0, 5, Color::White, 0, true);
    EXPECT_EQ(aMap.size(), 18u);
    EXPECT_NE(aMap[5 * 3 + 0], B);
}

// ---------------------------------------------------------------- blits

TEST(MemoryImageBlit, OpaqueDestinationUsesAlphaRuns) {
    // Opaque destination and white colour take the run path. The alpha-0 pixel is skipped, the
    // opaque one is copied, and 0x80FF0000 blends to 127 red and 127 blue. The source is marked
    // drawn.
    Img aSrc(MakeImage(4, 1, {0xFF112233, 0x00445566, 0x80FF0000, 0xFF000000}));
    Img aDest(MakeFilled(5, 1, 0xFF0000FF));
    aDest->Blit(aSrc.get(), 1, 0, Rect(0, 0, 4, 1), Color::White, 0);
    EXPECT_EQ(Pixels(aDest.get()),
              (std::vector<uint32_t>{0xFF0000FF, 0xFF112233, 0xFF0000FF, 0xFF7F007F, 0xFF000000}));
    EXPECT_TRUE(aSrc->mDrawn);
}

TEST(MemoryImageBlit, RunsStartingInsideARunAreCapped) {
    Img aSrc(MakeImage(4, 1, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}));
    Img aDest(MakeFilled(2, 1, 0xFF0000FF));
    // Source pixels 1 to 2 start inside a run of four opaque pixels. The run byte there, 3, must
    // be capped to the width 2.
    aDest->Blit(aSrc.get(), 0, 0, Rect(1, 0, 2, 1), Color::White, 0);
    EXPECT_EQ(Pixels(aDest.get()), (std::vector<uint32_t>{0xFF000002, 0xFF000003}));
}

// Per case, a 1x1 blit in normal mode. For Color(255, 0, 128, 128): k = 128 and red tints to (200
// * 255) >> 8 = 199, then (199 * 128) >> 8 = 99 = 0x63. For white at alpha 254 over 0x80FF0000: k
// = 254 * 128 / 255 = 127 and (254 * 127) >> 8 = 126 = 0x7E.
TEST(MemoryImageBlit, NormalModeGoldenPixels) {
    struct Case {
        uint32_t dest;
        bool destFlags;  // destination has transparency (per-pixel path)
        uint32_t src;
        Color color;
        uint32_t want;
    } cases[] = {
        {0x00000000, true, 0x80FF0000, Color::White, 0x80FE0000},
        {0x00000000, true, 0x00FF0000, Color::White, 0x00000000},
        {0xFF000000, false, 0xFFC86432, Color(128, 128, 128, 255), 0xFF633118},  // grey
        {0xFF000000, false, 0xFFC86432, Color(255, 0, 128, 128), 0xFF63000C},
        {0xFF102030, false, 0xFFC86432, Color(255, 255, 255, 0), 0xFF102030},  // k = 0
        {0xFF000000, false, 0x80FF0000, Color(255, 255, 255, 254), 0xFF7E0000},  // white < 255
    };
    for (const Case& c : cases) {
        Img aSrc(MakeImage(1, 1, {c.src}));
        Img aDest(MakeImage(1, 1, {c.dest}));
        // Forcing both flags sends the destination down the per-pixel path instead of the run
        // path.
        if (c.destFlags) aDest->ForceTransAlpha(true, true);
        aDest->Blit(aSrc.get(), 0, 0, Rect(0, 0, 1, 1), c.color, 0);
        EXPECT_EQ(aDest->GetBits()[0], c.want) << std::hex << c.want;
    }
}

// Per case, a 1x1 additive blit. The destination alpha is always kept. For the last case the
// source has alpha: 128 * 128 * 128 / 65536 = 32 red and 128 * 64 * 128 / 65536 = 16 green.
TEST(MemoryImageBlit, AdditiveModeGoldenPixels) {
    struct Case {
        uint32_t dest;
        std::vector<uint32_t> src;  // the first pixel is blitted
        Color color;
        uint32_t want;
    } cases[] = {
        {0x80101010, {0x00102030}, Color::White, 0x80203040},  // no HasAlpha: adds alpha-0 pixels
        {0xFF100000, {0x80FF0000}, Color::White, 0xFF8F0000},  // HasAlpha: s * sA >> 8
        {0xFF808080, {0xFFFFFFFF}, Color::White, 0xFFFFFFFF},  // saturates
        {0xFF000000, {0xFF808080}, Color(255, 128, 0, 128), 0xFF402000},
        {0xFF000000, {0x80808080}, Color(255, 128, 0, 128), 0xFF201000},
    };
    for (const Case& c : cases) {
        Img aSrc(MakeImage(int(c.src.size()), 1, c.src));
        Img aDest(MakeImage(1, 1, {c.dest}));
        aDest->Blit(aSrc.get(), 0, 0, Rect(0, 0, 1, 1), c.color, 1);
        EXPECT_EQ(aDest->GetBits()[0], c.want) << std::hex << c.want;
    }
}

TEST(MemoryImageBlit, OtherModesAndSourcesDrawNothing) {
    Img aSrc(MakeFilled(1, 1, 0xFFFFFFFF));
    Img aDest(MakeFilled(1, 1, 0xFF000000));
    // Mode 2 draws nothing but still marks the source drawn.
    aDest->Blit(aSrc.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 2);
    EXPECT_EQ(aDest->GetBits()[0], 0xFF000000u);
    EXPECT_TRUE(aSrc->mDrawn);
    // A plain Image with no pixel storage is also marked drawn and leaves the destination as it
    // was.
    Image aPlain;
    aPlain.mWidth = aPlain.mHeight = 1;
    aDest->Blit(&aPlain, 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_TRUE(aPlain.mDrawn);
    EXPECT_EQ(aDest->GetBits()[0], 0xFF000000u);
}

TEST(MemoryImageBlit, PaletteSourceIsReadThroughItsPalette) {
    Img aSrc(MakeImage(3, 1, {0xFF0000FF, 0x00000000, 0xFF0000FF}));
    ASSERT_TRUE(aSrc->Palletize());
    Img aDest(MakeFilled(3, 1, 0xFF00FF00));
    // The transparent palette entry is skipped. The source keeps no plain bits afterwards, so it
    // was read through the palette.
    aDest->Blit(aSrc.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, 0);
    EXPECT_EQ(Pixels(aDest.get()), (std::vector<uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFF0000FF}));
    EXPECT_EQ(aSrc->mBits, nullptr);  // not converted
    // The transparent entry's RGB is zero, so additive mode adds nothing to the middle pixel.
    aDest->Blit(aSrc.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, 1);
    EXPECT_EQ(aDest->GetBits()[1], 0xFF00FF00u);
}

TEST(MemoryImageBlit, UnclippedBlitStaysInsideBothImages) {
    Img aSrc(MakeFilled(4, 4, 0xFFFFFFFF));
    Img aDest(MakeFilled(3, 3, 0xFF000000));
    // This clips to source (0, 1) onto destination (2, 0) for three rows. Source column -1 does
    // not exist, so destination column 1 stays black.
    aDest->Blit(aSrc.get(), 1, -1, Rect(-1, 0, 6, 6), Color::White, 0);
    // Source pixel (2, 0) lands on (0, 2). Additive white on black saturates to 0xFFFFFFFF.
    aDest->Blit(aSrc.get(), -2, 2, Rect(0, 0, 4, 4), Color::White, 1);
    // The fill row lies wholly above the image and clips to nothing.
    aDest->FillRect(Rect(-5, -5, 100, 1), Color::White, 0);
    auto p = Pixels(aDest.get());
    EXPECT_EQ(p[1], 0xFF000000u);  // source column -1 does not exist
    EXPECT_EQ(p[2], 0xFFFFFFFFu);  // (2, 0) from source (0, 1)
    EXPECT_EQ(p[6], 0xFFFFFFFFu);  // (0, 2) from the additive blit
    EXPECT_EQ(p[4], 0xFF000000u);
    // The guard word after the nine pixels is unchanged, so no blit or fill wrote past the buffer.
    EXPECT_EQ(aDest->mBits[9], kBitsGuardWord);
}
