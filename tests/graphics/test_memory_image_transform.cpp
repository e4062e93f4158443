/*
 * Checks MemoryImage's software transforms pixel by pixel: the sub-pixel blit BlitF with its
 * compositing and edge rules, rotated blits and their bounds, and nearest and smooth stretches.
 * Expected values come from the coverage-scaled channel of Hit. Other tests compare two paths that
 * should agree: palette against true-colour sources, a clipped stretch against the whole, or a
 * stretch through a clear image against the direct one. Non-finite placements, and rectangles
 * outside the source or the clip, must leave the destination unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ImageTestUtil.h"
#include "graphics/MemoryImage.h"

using namespace Kavo;
using testutil::MakeFilled;
using testutil::MakeImage;
using testutil::Pixels;
using Img = std::unique_ptr<MemoryImage>;

namespace {
// Channel scaled by the coverage 254 of an exact texel hit.
uint32_t Hit(uint32_t p) {
    // Each channel is multiplied by 254 and shifted down 8, so 0xFF becomes 253 (0xFD) and 0x80
    // becomes 127; the alpha byte is forced to 0xFF.
    auto ch = [&](int s) { return uint32_t(((int((p >> s) & 0xFF) * 254) >> 8)) << s; };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}
}  // namespace

TEST(MemoryImageBlitF, IntegerPositionDrawsInnerColumnsAndAllButTheLastRow) {
    std::vector<uint32_t> aSrcPixels;
    // Each source pixel differs in its green channel (3, 15, 27 and so on), so a texel read from
    // the wrong place shows up as a mismatch.
    for (int i = 0; i < 20; i++) aSrcPixels.push_back(0xFF000000u | uint32_t(i * 12 + 3) << 8);
    Img aSrc(MakeImage(5, 4, aSrcPixels));
    Img aDest(MakeFilled(8, 8, 0xFF000000));
    aDest->BlitF(aSrc.get(), 1, 1, Rect(0, 0, 5, 4), Rect(0, 0, 8, 8), Color::White, 0);
    auto p = Pixels(aDest.get());
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            int X = x - 1, Y = y - 1;
            // Drawn at (1, 1), the source columns that appear are 1 to 3 and the rows 0 to 2. The
            // first and last columns and the last row of the 5×4 source are left out.
            bool aDrawn = X >= 1 && X <= 3 && Y >= 0 && Y <= 2;
            uint32_t aWant = aDrawn ? Hit(aSrcPixels[size_t(Y * 5 + X)]) : 0xFF000000u;
            EXPECT_EQ(p[size_t(y * 8 + x)], aWant) << x << "," << y;
        }
    }
    EXPECT_TRUE(aSrc->mDrawn);
}

TEST(MemoryImageBlitF, CompositingRules) {
    struct Case {
        uint32_t src, dest;
        Color color;
        int mode;
        uint32_t want;
    } cases[] = {
        // coverage 254 >= 251: opaque whatever the destination alpha
        {0xFFFF0000, 0x00000000, Color::White, 0, 0xFFFD0000},
        // coverage 127: A' = 127, channel = sum / A', alpha A' - 1
        {0x80FF0000, 0x00000000, Color::White, 0, 0x7EFF0000},
        // additive adds sum >> 8 and keeps the destination alpha
        {0xFFFF0000, 0x40100000, Color::White, 1, 0x40FF0000},
        {0xFF400000, 0x40100000, Color::White, 5, 0x404F0000},
        // colour: contributions * alpha >> 8, sums * (channel + 1) >> 8
        {0xFFFF0000, 0xFF000000, Color(127, 0, 0, 255), 0, 0xFF7E0000},
        {0xFF400000, 0x40100000, Color(255, 255, 255, 128), 1, 0x402F0000},
    };
    // Worked values for the additive cases: 0x10 + 253 saturates at 0xFF, and mode 5 is expected
    // to add the same way, 0x10 + (0x40 × 254 >> 8 = 63) = 0x4F. For the red colour, 253 × (127 +
    // 1) >> 8 = 126 (0x7E). With colour alpha 128 the weight is 254 × 128 >> 8 = 127, so 0x40 ×
    // 127 >> 8 = 31 and 0x10 + 31 = 0x2F.
    for (const Case& c : cases) {
        Img aSrc(MakeFilled(3, 2, c.src));
        Img aDest(MakeFilled(3, 2, c.dest));
        aDest->BlitF(aSrc.get(), 0, 0, Rect(0, 0, 3, 2), Rect(0, 0, 3, 2), c.color, c.mode);
        // Pixel 1 is column 1 of row 0: an inner column in a row that is drawn.
        EXPECT_EQ(aDest->GetBits()[1], c.want) << std::hex << c.want;
        EXPECT_EQ(aDest->GetBits()[0], c.dest);  // first column never drawn
    }
}

TEST(MemoryImageBlitRotated, BoundsOfAQuarterTurn) {
    // A quarter turn about the origin maps the 10×4 rectangle's width onto y from −10 to 0 and its
    // height of 4 onto x from 0 to 4.
    DRect r = MemoryImage::CalcRotatedBlitBounds(0, 0, Rect(0, 0, 10, 4), M_PI / 2, 0, 0);
    EXPECT_NEAR(r.mX, 0, 1e-9);
    EXPECT_NEAR(r.mY, -10, 1e-9);
    EXPECT_NEAR(r.mWidth, 4, 1e-9);
    EXPECT_NEAR(r.mHeight, 10, 1e-9);
}

TEST(MemoryImageBlitRotated, HalfTurnStaysInsideItsBoundsAndClip) {
    Img aSrc(MakeFilled(6, 6, 0xFF00FF00));
    Img aDest(MakeFilled(10, 10, 0xFF000000));
    // The 6×6 source is drawn at (2, 2), turned half a turn about the point (3, 3), and the clip
    // width of 7 cuts it off at x = 7.
    aDest->BlitRotated(aSrc.get(), 2, 2, Rect(0, 0, 6, 6), Rect(0, 0, 7, 10), Color::White, 0,
                       M_PI, 3, 3);
    auto p = Pixels(aDest.get());
    int aDrawn = 0;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) {
            uint32_t v = p[size_t(y * 10 + x)];
            if (v == 0xFF000000u) continue;
            aDrawn++;
            EXPECT_TRUE(x >= 2 && x < 7 && y >= 2 && y < 8) << x << "," << y;
            // Drawn green levels stay near 253, the coverage-254 value of 0xFF, with 2 levels
            // allowed for rounding in the turned sampling.
            EXPECT_NEAR(int((v >> 8) & 0xFF), 253, 2);
        }
    // The bounds' left edge lands just below 2, so trunc(left) is 1 and the
    // row ends at trunc(left) + trunc(width - 1) = 5.
    EXPECT_EQ(aDrawn, 8);
}

// A palette picture is read texel by texel, a true-colour one straight from
// its pixels (opaque texels on their own quick path): both rotate to the
// same pixels, opaque, see-through and tinted alike.
TEST(MemoryImageBlitRotated, PaletteAndTrueColourSourcesRotateAlike) {
    std::vector<uint32_t> aPixels;
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 12; x++)
            aPixels.push_back(x == 5 ? 0x80C04020u : (x + y) % 3 == 0 ? 0xFF2A8C8Cu : (x * y) % 4 ? 0xFFE2B54Au : 0xFF24323Fu);
    const Color aColors[] = {Color::White, Color(200, 120, 60, 180)};
    for (const Color& aColor : aColors)
        for (const int aMode : {0, 1})
            for (const double aRot : {0.0, 0.5, -2.2}) {
                Img aTrue(MakeImage(12, 9, aPixels));
                Img aPal(MakeImage(12, 9, aPixels));
                ASSERT_TRUE(aPal->Palletize());
                // A null mBits after Palletize shows that the second source holds only its palette
                // form, which is what makes the comparison with the true-colour source meaningful.
                ASSERT_EQ(aPal->mBits, nullptr);
                Img aA(MakeFilled(24, 24, 0xFF506070u)), aB(MakeFilled(24, 24, 0xFF506070u));
                aA->BlitRotated(aTrue.get(), 6.3f, 7.7f, Rect(0, 0, 12, 9), Rect(0, 0, 24, 24), aColor, aMode, aRot, 6, 4.5f);
                aB->BlitRotated(aPal.get(), 6.3f, 7.7f, Rect(0, 0, 12, 9), Rect(0, 0, 24, 24), aColor, aMode, aRot, 6, 4.5f);
                EXPECT_EQ(Pixels(aA.get()), Pixels(aB.get())) << aMode << " " << aRot;
                Img aBlank(MakeFilled(24, 24, 0xFF506070u));
                // Comparing against a blank copy stops the test from passing when both blits draw
                // nothing.
                EXPECT_NE(Pixels(aA.get()), Pixels(aBlank.get()));
            }
}

TEST(MemoryImageBlitRotated, OutsideTheClipOrBadSourceDrawsNothing) {
    Img aSrc(MakeFilled(4, 4, 0xFFFFFFFF));
    Img aDest(MakeFilled(4, 4, 0xFF000000));
    // At (20, 20) the rotated 4×4 source lies wholly outside the 4×4 destination.
    aDest->BlitRotated(aSrc.get(), 20, 20, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Color::White, 0,
                       0.3, 0, 0);
    // A source rectangle of size 4 from (2, 2) runs past the 4×4 source, and this call is expected
    // to draw nothing. The next call's clip reaches past the destination yet still draws, as pixel
    // 5 shows.
    aDest->BlitF(aSrc.get(), 0, 0, Rect(2, 2, 4, 4), Rect(0, 0, 4, 4), Color::White, 0);
    aDest->BlitF(aSrc.get(), 0, 0, Rect(0, 0, 4, 4), Rect(-9, -9, 40, 40), Color::White, 0);
    auto p = Pixels(aDest.get());
    // Pixel 0 stays black because BlitF leaves out the first column. Pixel 5, at (1, 1), is an
    // inner texel of the third call.
    EXPECT_EQ(p[0], 0xFF000000u);
    EXPECT_EQ(p[5], Hit(0xFFFFFFFF));
}

TEST(MemoryImageBlitRotated, NonFinitePlacementDrawsNothing) {
    const float kNaN = std::nanf(""), kInf = INFINITY;
    struct Case {
        float x, y;
        double angle;
        float cx, cy;
    } cases[] = {
        {kNaN, 1, 0, 0, 0},    {1, kNaN, 0.5, 0, 0}, {1, 1, std::nan(""), 0, 0},
        {1, 1, 0.3, kNaN, 0},  {1, 1, 0.3, 0, kInf}, {kInf, 1, 0, 0, 0},
        {-kInf, -kInf, 2, 0, 0}, {1, 1, INFINITY, 0, 0},
    };
    Img aSrc(MakeFilled(4, 4, 0xFFFFFFFF));
    // Every case has at least one non-finite value in the position, angle or centre, and each one
    // must leave all 64 pixels black.
    for (const Case& c : cases) {
        Img aDest(MakeFilled(8, 8, 0xFF000000));
        aDest->BlitRotated(aSrc.get(), c.x, c.y, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White,
                           0, c.angle, c.cx, c.cy);
        EXPECT_EQ(Pixels(aDest.get()), std::vector<uint32_t>(64, 0xFF000000u))
            << c.x << " " << c.y << " " << c.angle << " " << c.cx << " " << c.cy;
    }
}

TEST(MemoryImageStretch, FastIsNearestNeighbour) {
    // Texels: opaque red of 200, fully transparent white, opaque blue of 200 and half-alpha red.
    Img aSrc(MakeImage(2, 2, {0xFFC80000, 0x00FFFFFF, 0xFF0000C8, 0x80FF0000}));
    Img aDest(MakeFilled(4, 4, 0xFF000000));
    aDest->StretchBlit(aSrc.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                       Color::White, 0, true);
    // Doubling 2×2 to 4×4 repeats each texel as a 2×2 block. The 0xC8 channels arrive as 0xC7, the
    // transparent texel leaves the black showing, and half-alpha red over black gives 0x7F.
    const uint32_t R = 0xFFC70000, o = 0xFF000000, Bl = 0xFF0000C7, H = 0xFF7F0000;
    EXPECT_EQ(Pixels(aDest.get()),
              (std::vector<uint32_t>{R, R, o, o, R, R, o, o, Bl, Bl, H, H, Bl, Bl, H, H}));
}

TEST(MemoryImageStretch, OutsideTheClipDrawsNothing) {
    Img aSrc(MakeFilled(2, 2, 0xFFFFFFFF));
    Img aDest(MakeFilled(4, 4, 0xFF000000));
    for (bool aFast : {true, false})
        aDest->StretchBlit(aSrc.get(), Rect(5, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                           Color::White, 0, aFast);
    EXPECT_EQ(Pixels(aDest.get()), std::vector<uint32_t>(16, 0xFF000000));
}

TEST(MemoryImageStretch, SmoothGrowAndShrinkOfAUniformImage) {
    // Sizes whose weights split without remainder keep the colour exactly.
    for (int aSize : {2, 3, 13}) {
        Img aSrc(MakeFilled(4, 4, 0xFFFFFFFF));
        Img aDest(MakeFilled(aSize, aSize, 0xFF000000));
        // Sizes 2 and 3 shrink the 4×4 source and 13 grows it; white must come out as 0xFE in
        // every channel with alpha 0xFF.
        aDest->StretchBlit(aSrc.get(), Rect(0, 0, aSize, aSize), Rect(0, 0, 4, 4),
                           Rect(0, 0, aSize, aSize), Color::White, 0, false);
        EXPECT_EQ(Pixels(aDest.get()), std::vector<uint32_t>(size_t(aSize * aSize), 0xFFFEFEFE))
            << aSize;
    }
    // Truncated interpolation weights lose a little inside a growing stretch.
    Img aSrc(MakeFilled(4, 4, 0xFFFFFFFF));
    Img aDest(MakeFilled(8, 8, 0xFF000000));
    aDest->StretchBlit(aSrc.get(), Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Rect(0, 0, 8, 8),
                       Color::White, 0, false);
    auto p = Pixels(aDest.get());
    // Pixel 0 sits on a source texel and keeps 0xFE. Row 1 lies between source rows, where the
    // truncated weights bring it down to 0xFC.
    EXPECT_EQ(p[0], 0xFFFEFEFEu);
    EXPECT_EQ(p[8], 0xFFFCFCFCu);  // u = c = 254
}

TEST(MemoryImageStretch, SmoothGrowInterpolatesColourAndAlpha) {
    Img aSrc(MakeImage(2, 1, {0xFFFFFFFF, 0x00000000}));
    Img aDest(MakeFilled(4, 1, 0xFF000000));
    aDest->StretchBlit(aSrc.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1),
                       Color::White, 0, false);
    // Colour and alpha both fall along the row, so over black the middle pixels show roughly their
    // product. At a third of the way, (2/3)² × 255 ≈ 113 (0x70); at two thirds, (1/3)² × 255 ≈ 28
    // (0x1B).
    EXPECT_EQ(Pixels(aDest.get()),
              (std::vector<uint32_t>{0xFFFEFEFE, 0xFF707070, 0xFF1B1B1B, 0xFF000000}));
}

TEST(MemoryImageStretch, SmoothClippedPartMatchesTheWhole) {
    std::vector<uint32_t> aPixels;
    // The blue channel is i × 16 (0 to 240), so each texel's position shows in its blue level.
    for (int i = 0; i < 16; i++) aPixels.push_back(0xFF000000u | uint32_t(i * 16));
    Img aSrc(MakeImage(4, 4, aPixels));
    Img aWhole(MakeFilled(10, 10, 0xFF000000));
    Img aPart(MakeFilled(10, 10, 0xFF000000));
    aWhole->StretchBlit(aSrc.get(), Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Rect(0, 0, 10, 10),
                        Color::White, 0, false);
    // The part's clip is 4 wide. Columns 0 to 2 must match the whole within 40 blue levels, and
    // column 5, outside the clip, stays black.
    aPart->StretchBlit(aSrc.get(), Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Rect(0, 0, 4, 10),
                       Color::White, 0, false);
    auto w = Pixels(aWhole.get()), p = Pixels(aPart.get());
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 3; x++) EXPECT_NEAR(int(p[y * 10 + x] & 0xFF), int(w[y * 10 + x] & 0xFF), 40);
        EXPECT_EQ(p[y * 10 + 5], 0xFF000000u);
    }
}

namespace {
// A white disc with a soft edge a few pixels wide; its transparent pixels are
// white too, as in image font layers.
Img SoftWhiteDisc(int theSize) {
    std::vector<uint32_t> aPixels;
    const double c = (theSize - 1) / 2.0;
    for (int y = 0; y < theSize; y++)
        for (int x = 0; x < theSize; x++) {
            double r = std::hypot(x - c, y - c);
            // Alpha rises by 80 per pixel inward from radius c, so the soft edge is about 3 pixels
            // wide. For size 12, c = 5.5, and a pixel at distance 4.5 from the centre gets alpha
            // 80.
            int a = std::clamp(int(std::lround((c - r) * 80)), 0, 255);
            // The colour bits are white everywhere, including where alpha is 0.
            aPixels.push_back((uint32_t(a) << 24) | 0xFFFFFFu);
        }
    return Img(MakeImage(theSize, theSize, aPixels));
}
}  // namespace

TEST(MemoryImageStretch, SmoothIntoATransparentDestinationKeepsStraightColour) {
    // Scaled by 1.5 (growing) and by 2/3 (shrinking) into a clear image: every
    // pixel the stretch covers stays white (within the weights' truncation),
    // whatever its coverage.
    struct Case {
        int mFrom, mTo;
    } cases[] = {{12, 18}, {18, 12}};
    for (const Case& c : cases) {
        Img aSrc = SoftWhiteDisc(c.mFrom);
        Img aDest(MakeFilled(c.mTo, c.mTo, 0x00000000));
        aDest->StretchBlit(aSrc.get(), Rect(0, 0, c.mTo, c.mTo), Rect(0, 0, c.mFrom, c.mFrom),
                           Rect(0, 0, c.mTo, c.mTo), Color::White, 0, false);
        // aSoft counts covered pixels of partial alpha, so the check also proves that the soft
        // edge was really stretched into the result.
        int aSoft = 0;
        for (uint32_t p : Pixels(aDest.get())) {
            if ((p >> 24) == 0) continue;
            if ((p >> 24) < 255) aSoft++;
            for (int s : {0, 8, 16}) EXPECT_GE(int((p >> s) & 0xFF), 250) << std::hex << p;
        }
        EXPECT_GT(aSoft, 0) << c.mFrom << " -> " << c.mTo;
    }
}

TEST(MemoryImageStretch, SmoothThroughAClearImageMatchesTheDirectStretch) {
    // Stretching into a clear image and blitting that onto black gives what the
    // stretch straight onto black gives, within rounding: no dark ring.
    Img aSrc = SoftWhiteDisc(12);
    Img aDirect(MakeFilled(18, 18, 0xFF000000));
    aDirect->StretchBlit(aSrc.get(), Rect(0, 0, 18, 18), Rect(0, 0, 12, 12), Rect(0, 0, 18, 18),
                         Color::White, 0, false);
    Img aClear(MakeFilled(18, 18, 0x00000000));
    aClear->StretchBlit(aSrc.get(), Rect(0, 0, 18, 18), Rect(0, 0, 12, 12), Rect(0, 0, 18, 18),
                        Color::White, 0, false);
    Img aVia(MakeFilled(18, 18, 0xFF000000));
    // The clear-destination result is blitted onto opaque black. Every pixel must end opaque, and
    // its blue level must stay within 3 of the direct stretch.
    aVia->Blit(aClear.get(), 0, 0, Rect(0, 0, 18, 18), Color::White, 0);
    auto d = Pixels(aDirect.get()), v = Pixels(aVia.get());
    for (size_t i = 0; i < d.size(); i++) {
        EXPECT_EQ(v[i] >> 24, 0xFFu) << i;
        EXPECT_NEAR(int(v[i] & 0xFF), int(d[i] & 0xFF), 3) << i;
    }
}

// A stretch with a colour or in additive mode draws like the surface image's
// stretch: stretched plain, then blitted with the colour and the mode.
TEST(MemoryImageStretch, TintedAndAdditiveStretchesKeepTheirColourAndMode) {
    Img aSrc(MakeFilled(4, 4, 0xFFFFFFFF));
    struct Case {
        const char* what;
        Color color;
        int mode;
        bool fast;
        uint32_t dest;
        int r, g, b;  // the centre pixel, within 6 levels
    } cases[] = {
        {"red, smooth", Color(255, 0, 0), DRAWMODE_NORMAL, false, 0xFF000000, 255, 0, 0},
        {"red, fast", Color(255, 0, 0), DRAWMODE_NORMAL, true, 0xFF000000, 255, 0, 0},
        {"half alpha", Color(255, 255, 255, 128), DRAWMODE_NORMAL, false, 0xFF000000, 128, 128, 128},
        {"additive green", Color(0, 255, 0), DRAWMODE_ADDITIVE, false, 0xFF404040, 64, 255, 64},
        {"white stays plain", Color::White, DRAWMODE_NORMAL, false, 0xFF000000, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Img aDest(MakeFilled(16, 16, c.dest));
        aDest->StretchBlit(aSrc.get(), Rect(2, 2, 12, 12), Rect(0, 0, 4, 4), Rect(0, 0, 16, 16), c.color,
                           c.mode, c.fast);
        // Pixel (8, 8) lies inside the 12×12 destination rectangle at (2, 2), so it shows the
        // colour and mode over the uniform white source. Additive green over 0x40 keeps red and
        // blue at 64 and saturates green.
        const uint32_t p = Pixels(aDest.get())[8 * 16 + 8];
        EXPECT_NEAR(int((p >> 16) & 0xFF), c.r, 6);
        EXPECT_NEAR(int((p >> 8) & 0xFF), c.g, 6);
        EXPECT_NEAR(int(p & 0xFF), c.b, 6);
        EXPECT_EQ(Pixels(aDest.get())[0], c.dest);  // outside the rectangle nothing changes
    }
}
