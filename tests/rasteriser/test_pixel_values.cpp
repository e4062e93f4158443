// The pixel arithmetic of each destination format on single pixels: the
// thresholds, products, composites, mixes and packings, with hand-computed
// results.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "graphics/rasteriser/Rasteriser.h"

using namespace Kavo;
using rtest::Canvas;

namespace {

// First table index of each format block; adding a feature offset below gives the entry, so k565 +
// TexturedBlend is 88.
constexpr int k8888 = 0, k888 = 32, k565 = 64, k555 = 96;
// Offsets are sums of the feature bits 16 textured, 8 blend, 4 gouraud, 2 modulate and 1 bilinear,
// so TexturedBlendBilinear is 16 + 8 + 1 = 25.
constexpr int Gouraud = 4, GouraudModulate = 6, Textured = 16, TexturedBilinear = 17,
              TexturedModulate = 18, TexturedGouraudModulate = 22, TexturedBlend = 24,
              TexturedBlendBilinear = 25;

// Packs channels already cut to 5, 6 and 5 bits; texel 0xABCDEF gives R565(0xAB >> 3, 0xCD >> 2,
// 0xEF >> 3) = R565(21, 51, 29).
constexpr uint32_t R565(uint32_t r, uint32_t g, uint32_t b) { return r << 11 | g << 5 | b; }
// Five bits for green as well, with bit 15 clear; 0xABCDEF packs to R555(21, 25, 29).
constexpr uint32_t R555(uint32_t r, uint32_t g, uint32_t b) { return r << 10 | g << 5 | b; }
// A channel in 8.16 fixed point, the form vertex colours take; Fx(8) + 0x8000 is 8.5.
constexpr int32_t Fx(int channel) { return channel << 16; }

// One hand-computed case: the inputs for a single table entry and the pixel it must leave.
struct Case {
    const char* what;
    int index;
    // Fills the whole 4 × 4 canvas, in the format of the index's block.
    uint32_t dest;
    // Every texel of the 4 × 4 texture holds this value.
    uint32_t texel;
    RasterColor colour;  // alpha, red, green, blue
    int32_t va, vr, vg, vb;  // vertex colour, 8.16
    double u, v;             // texel units; every vertex alike
    // Pixel (1, 1) after the draw.
    uint32_t expected;
};

// Draws one entry with every vertex alike and returns pixel (1, 1).
uint32_t Draw(const Case& c) {
    // Sixteen texels at width 4 make a 4 × 4 texture; with count 16, a v of 100 reads past the
    // last texel.
    std::vector<uint32_t> texels(16, c.texel);
    const RasterTexture tex = {texels.data(), 4, 16};
    // rtest::Vertex sets u and v in 16.16; the colour fields it sets are replaced next, so the
    // case's 8.16 values reach the filler unchanged.
    RasterVertex like = rtest::Vertex(0, 0, 0, c.u, c.v);
    like.alpha = c.va;
    like.red = c.vr;
    like.green = c.vg;
    like.blue = c.vb;
    bool guards = false;
    // FormatOfIndex takes index / 32, so the canvas always has the format the chosen filler
    // writes.
    const uint32_t pixel = rtest::DrawAlike(TriangleFuncTable[c.index], rtest::FormatOfIndex(c.index),
                                            c.dest, &tex, c.colour, like, &guards);
    // The triangle spans 16 pixels across a 4-pixel canvas, so intact guards show that the clip
    // kept every write inside.
    EXPECT_TRUE(guards);
    return pixel;
}

// Fields are alpha, red, green, blue.
const RasterColor kWhite = {255, 255, 255, 255};
// Half alpha as well as half colour, so modulating entries also composite.
const RasterColor kHalf = {128, 128, 128, 128};
// Half colour at full alpha: modulate scales the colour with no composite.
const RasterColor kHalfOpaque = {255, 128, 128, 128};
constexpr RasterColor WhiteAlpha(int a) { return {a, 255, 255, 255}; }
// 255 in 8.16.
constexpr int32_t kWhiteV = 255 << 16;

// Texel centre (1, 1) for nearest reads; (0, 100) is past the last texel.
const Case kCases[] = {
    // 32-bit ARGB.
    {"8888 gouraud alpha 8.0 leaves the pixel", k8888 + Gouraud, 0x80102030, 0, kWhite, Fx(8), kWhiteV, 0, 0, 1.5, 1.5, 0x80102030},
    {"8888 gouraud alpha 8.5 composites with weight 8", k8888 + Gouraud, 0xFF000000, 0, kWhite, Fx(8) + 0x8000, kWhiteV, 0, 0, 1.5, 1.5, 0xFF070000},
    {"8888 gouraud alpha 240.0 composites with weight 240", k8888 + Gouraud, 0xFF000000, 0, kWhite, Fx(240), kWhiteV, 0, 0, 1.5, 1.5, 0xFFEF0000},
    {"8888 gouraud alpha 240.5 is opaque", k8888 + Gouraud, 0xFF000000, 0, kWhite, Fx(240) + 0x8000, kWhiteV, 0, 0, 1.5, 1.5, 0xFFFF0000},
    {"8888 gouraud red and green keep fraction bits, blue does not", k8888 + Gouraud, 0xFF000000, 0, kWhite, Fx(239), 0x64FD70, 0x64FD70, 0x64FD70, 1.5, 1.5, 0xFF5E5E5D},
    {"8888 blend texel alpha 8 is skipped", k8888 + TexturedBlend, 0x80102030, 0x08FFFFFF, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0x80102030},
    {"8888 blend texel alpha 9 composites", k8888 + TexturedBlend, 0xFF000000, 0x09FFFFFF, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFF080808},
    {"8888 blend texel alpha 240 is opaque", k8888 + TexturedBlend, 0x00000000, 0xF0112233, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFF112233},
    {"8888 composite over opaque keeps alpha 255", k8888 + TexturedBlend, 0xFF000000, 0x80FFFFFF, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFF7F7F7F},
    {"8888 composite over transparent keeps the source colour", k8888 + TexturedBlend, 0x00000000, 0x80C86432, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0x7FC86432},
    {"8888 modulate draw alpha 241 is opaque", k8888 + TexturedModulate, 0x00000000, 0xFFFFFFFF, WhiteAlpha(241), 0, 0, 0, 0, 1.5, 1.5, 0xFFFEFEFE},
    {"8888 modulate draw alpha 240 composites with weight 239", k8888 + TexturedModulate, 0xFF000000, 0xFFFFFFFF, WhiteAlpha(240), 0, 0, 0, 0, 1.5, 1.5, 0xFFEDEDED},
    {"8888 weight 0 over alpha 0 leaves the pixel", k8888 + TexturedModulate, 0x00123456, 0xFFFFFFFF, WhiteAlpha(0), 0, 0, 0, 0, 1.5, 1.5, 0x00123456},
    {"8888 texel out of range is opaque black", k8888 + Textured, 0x80102030, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 0.5, 100, 0xFF000000},
    {"8888 blend skips a texel out of range", k8888 + TexturedBlend, 0x80102030, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 0.5, 100, 0x80102030},
    {"8888 bilinear on a texel centre", k8888 + TexturedBilinear, 0, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFFFDFDFD},
    {"8888 bilinear midway between four centres", k8888 + TexturedBilinear, 0, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 3.0, 3.0, 0xFFFBFBFB},
    {"8888 blend bilinear writes the sample's colour", k8888 + TexturedBlendBilinear, 0, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFFFDFDFD},
    {"8888 textured gouraud modulate applies the colour twice", k8888 + TexturedGouraudModulate, 0xFF000000, 0xFFFFFFFF, kHalf, kWhiteV, kWhiteV, kWhiteV, kWhiteV, 1.5, 1.5, 0xFF0F0F0F},
    // 32-bit RGB.
    {"888 blend 128 white over black", k888 + TexturedBlend, 0x00000000, 0x80FFFFFF, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFF7F7F7F},
    {"888 blend 128 black over white", k888 + TexturedBlend, 0x00FFFFFF, 0x80000000, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFF7E7E7E},
    {"888 blend alpha 8 keeps the pixel and its top byte", k888 + TexturedBlend, 0x12345678, 0x08FFFFFF, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0x12345678},
    {"888 blend alpha 9 mixes", k888 + TexturedBlend, 0x00000000, 0x09FFFFFF, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFF080808},
    {"888 blend alpha 239 mixes", k888 + TexturedBlend, 0x00000000, 0xEFFFFFFF, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFFEEEEEE},
    {"888 blend alpha 240 writes the texel colour", k888 + TexturedBlend, 0x00000000, 0xF0112233, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFF112233},
    {"888 modulate alpha 240 over black", k888 + TexturedModulate, 0x00000000, 0xFFFFFFFF, WhiteAlpha(240), 0, 0, 0, 0, 1.5, 1.5, 0xFFEDEDED},
    {"888 modulate alpha 241 is opaque", k888 + TexturedModulate, 0x00000000, 0xFFFFFFFF, WhiteAlpha(241), 0, 0, 0, 0, 1.5, 1.5, 0xFFFEFEFE},
    {"888 modulate alpha 0 still darkens by one", k888 + TexturedModulate, 0x00FFFFFF, 0xFFFFFFFF, WhiteAlpha(0), 0, 0, 0, 0, 1.5, 1.5, 0xFFFEFEFE},
    {"888 gouraud alpha 8.0 draws nothing", k888 + Gouraud, 0x00FFFFFF, 0, kWhite, Fx(8), kWhiteV, 0, 0, 1.5, 1.5, 0x00FFFFFF},
    {"888 gouraud alpha 240.0 mixes with weight 240", k888 + Gouraud, 0x00FFFFFF, 0, kWhite, Fx(240), kWhiteV, 0, 0, 1.5, 1.5, 0xFFFD0E0E},
    {"888 gouraud above 240.0 is opaque", k888 + Gouraud, 0x00FFFFFF, 0, kWhite, Fx(240) + 1, kWhiteV, 0, 0, 1.5, 1.5, 0xFFFF0000},
    {"888 gouraud modulate applies the colour once", k888 + GouraudModulate, 0x00000000, 0, kHalf, kWhiteV, kWhiteV, kWhiteV, kWhiteV, 1.5, 1.5, 0xFF3F3F3F},
    {"888 textured gouraud modulate applies it twice", k888 + TexturedGouraudModulate, 0x00000000, 0xFFFFFFFF, kHalf, kWhiteV, kWhiteV, kWhiteV, kWhiteV, 1.5, 1.5, 0xFF0F0F0F},
    {"888 blend skips a texel out of range", k888 + TexturedBlend, 0x12345678, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 0.5, 100, 0x12345678},
    {"888 modulate writes black for a texel out of range", k888 + TexturedModulate, 0x12345678, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 0.5, 100, 0xFF000000},
    {"888 plain textured entry writes an opaque texel", k888 + Textured, 0x00000000, 0x10ABCDEF, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFFABCDEF},
    // 565.
    {"565 textured ignores alpha", k565 + Textured, 0xFFFF, 0x80ABCDEF, kWhite, 0, 0, 0, 0, 1.5, 1.5, R565(21, 51, 29)},
    {"565 textured alpha 0 dark colour", k565 + Textured, 0xFFFF, 0x00070307, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0},
    {"565 textured out of range is black", k565 + Textured, 0xFFFF, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 0.5, 100, 0},
    {"565 blend skips out of range", k565 + TexturedBlend, 0x1234, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 0.5, 100, 0x1234},
    {"565 blend red 128 on white", k565 + TexturedBlend, 0xFFFF, 0x80FF0000, kWhite, 0, 0, 0, 0, 1.5, 1.5, R565(29, 29, 14)},
    {"565 blend alpha 8 leaves white", k565 + TexturedBlend, 0xFFFF, 0x08FF0000, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0xFFFF},
    {"565 blend red 9 on white", k565 + TexturedBlend, 0xFFFF, 0x09FF0000, kWhite, 0, 0, 0, 0, 1.5, 1.5, R565(30, 59, 29)},
    {"565 blend alpha 239", k565 + TexturedBlend, 0xFFFF, 0xEF102030, kWhite, 0, 0, 0, 0, 1.5, 1.5, R565(2, 10, 6)},
    {"565 blend alpha 240 ignores the destination", k565 + TexturedBlend, 0xFFFF, 0xF0102030, kWhite, 0, 0, 0, 0, 1.5, 1.5, R565(2, 8, 6)},
    {"565 gouraud 240.0 on white", k565 + Gouraud, 0xFFFF, 0, kWhite, Fx(240), kWhiteV, 0, 0, 1.5, 1.5, R565(29, 1, 0)},
    {"565 gouraud just above 240.0", k565 + Gouraud, 0xFFFF, 0, kWhite, Fx(240) + 1, kWhiteV, 0, 0, 1.5, 1.5, R565(31, 0, 0)},
    {"565 gouraud 8.0 leaves white", k565 + Gouraud, 0xFFFF, 0, kWhite, Fx(8), kWhiteV, 0, 0, 1.5, 1.5, 0xFFFF},
    {"565 gouraud just above 8.0", k565 + Gouraud, 0xFFFF, 0, kWhite, Fx(8) + 1, kWhiteV, 0, 0, 1.5, 1.5, R565(29, 59, 29)},
    {"565 modulate alpha 240 on black", k565 + TexturedModulate, 0, 0xFFFFFFFF, WhiteAlpha(240), 0, 0, 0, 0, 1.5, 1.5, R565(29, 59, 29)},
    {"565 modulate alpha 241 is white", k565 + TexturedModulate, 0, 0xFFFFFFFF, WhiteAlpha(241), 0, 0, 0, 0, 1.5, 1.5, R565(31, 63, 31)},
    {"565 modulate alpha 0 scales white by 31/32", k565 + TexturedModulate, 0xFFFF, 0xFFFFFFFF, WhiteAlpha(0), 0, 0, 0, 0, 1.5, 1.5, R565(30, 61, 30)},
    {"565 textured gouraud modulate", k565 + TexturedGouraudModulate, 0, 0xFFFFFFFF, kHalfOpaque, kWhiteV, kWhiteV, kWhiteV, kWhiteV, 1.5, 1.5, R565(7, 15, 7)},
    {"565 textured modulate", k565 + TexturedModulate, 0, 0xFFFFFFFF, kHalfOpaque, 0, 0, 0, 0, 1.5, 1.5, R565(15, 31, 15)},
    {"565 gouraud modulate", k565 + GouraudModulate, 0, 0, kHalfOpaque, kWhiteV, kWhiteV, kWhiteV, kWhiteV, 1.5, 1.5, R565(15, 31, 15)},
    {"565 bilinear midway", k565 + TexturedBilinear, 0, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 3.0, 3.0, R565(31, 62, 31)},
    // 555.
    {"555 textured ignores alpha", k555 + Textured, 0xFFFF, 0x80ABCDEF, kWhite, 0, 0, 0, 0, 1.5, 1.5, R555(21, 25, 29)},
    {"555 textured out of range is black", k555 + Textured, 0xFFFF, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 0.5, 100, 0},
    {"555 blend skips out of range", k555 + TexturedBlend, 0x1234, 0xFFFFFFFF, kWhite, 0, 0, 0, 0, 0.5, 100, 0x1234},
    {"555 blend red 128 on white", k555 + TexturedBlend, 0x7FFF, 0x80FF0000, kWhite, 0, 0, 0, 0, 1.5, 1.5, R555(29, 14, 14)},
    {"555 blend alpha 8 leaves white", k555 + TexturedBlend, 0x7FFF, 0x08FF0000, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0x7FFF},
    {"555 blend alpha 240 ignores the destination", k555 + TexturedBlend, 0x7FFF, 0xF0102030, kWhite, 0, 0, 0, 0, 1.5, 1.5, R555(2, 4, 6)},
    {"555 gouraud 240.0 clears bit 15", k555 + Gouraud, 0xFFFF, 0, kWhite, Fx(240), kWhiteV, 0, 0, 1.5, 1.5, R555(29, 0, 0)},
    {"555 gouraud just above 240.0", k555 + Gouraud, 0xFFFF, 0, kWhite, Fx(240) + 1, kWhiteV, 0, 0, 1.5, 1.5, R555(31, 0, 0)},
    {"555 gouraud 8.0 keeps bit 15", k555 + Gouraud, 0xFFFF, 0, kWhite, Fx(8), kWhiteV, 0, 0, 1.5, 1.5, 0xFFFF},
    {"555 gouraud just above 8.0", k555 + Gouraud, 0xFFFF, 0, kWhite, Fx(8) + 1, kWhiteV, 0, 0, 1.5, 1.5, R555(29, 29, 29)},
    {"555 modulate alpha 240 on black", k555 + TexturedModulate, 0, 0xFFFFFFFF, WhiteAlpha(240), 0, 0, 0, 0, 1.5, 1.5, R555(29, 29, 29)},
    {"555 modulate alpha 241 is white", k555 + TexturedModulate, 0, 0xFFFFFFFF, WhiteAlpha(241), 0, 0, 0, 0, 1.5, 1.5, R555(31, 31, 31)},
    {"555 textured gouraud modulate", k555 + TexturedGouraudModulate, 0, 0xFFFFFFFF, kHalfOpaque, kWhiteV, kWhiteV, kWhiteV, kWhiteV, 1.5, 1.5, R555(7, 7, 7)},
    {"555 textured modulate", k555 + TexturedModulate, 0, 0xFFFFFFFF, kHalfOpaque, 0, 0, 0, 0, 1.5, 1.5, R555(15, 15, 15)},
    {"555 textured clears bit 15", k555 + Textured, 0x8000, 0xFF000000, kWhite, 0, 0, 0, 0, 1.5, 1.5, 0},
};

class PixelValues : public ::testing::Test {
protected:
    // Runs once for the suite; Draw reads TriangleFuncTable directly, so the real fillers must be
    // installed.
    static void SetUpTestSuite() { InitTriangleFuncTable(); }
};

}  // namespace

TEST_F(PixelValues, HandComputedResults) {
    // The second Draw runs only when a failure message is built, to print the wrong pixel in hex.
    for (const Case& c : kCases) EXPECT_EQ(Draw(c), c.expected) << c.what << std::hex << " got 0x" << Draw(c);
}

// Offsets 0-3 and 8-11 are the untextured entries without gouraud; whatever the colour and
// vertices, the canvas fill 0x1234 must come back.
TEST_F(PixelValues, NullVariantWritesNothing) {
    for (int block = 0; block < 4; ++block)
        for (int offset : {0, 1, 2, 3, 8, 9, 10, 11}) {
            Case c = {"null", block * 32 + offset, 0x1234, 0xFFFFFFFF, kHalf, kWhiteV, kWhiteV, kWhiteV, kWhiteV, 1.5, 1.5, 0x1234};
            EXPECT_EQ(Draw(c), 0x1234u) << "entry " << c.index;
        }
}

// Interpolated vertex colours may run past 255 (the fillers take any 8.16
// value); each channel is then cut to its own field and never spills into its
// neighbour.
TEST_F(PixelValues, OutOfRangeChannelsStayInTheirFields) {
    // 0x1234 / 65536 is about 0.07, so the red channel is 300.07, past 255.
    const int32_t over = Fx(300) + 0x1234;  // 300.07
    struct {
        int index;
        uint32_t dest, expected;
    } cases[] = {
        {k8888 + Gouraud, 0xFF000000, 0xFF2C0000},  // opaque: red 300 & 0xFF = 44
        {k888 + Gouraud, 0xFF000000, 0xFF2C0000},
        {k565 + Gouraud, 0, R565(44 >> 3, 0, 0)},
        {k555 + Gouraud, 0, R555(44 >> 3, 0, 0)},
    };
    for (const auto& t : cases) {
        // Vertex alpha 255 makes the pixel opaque, so red is written rather than mixed: 300 & 0xFF
        // = 44, and 44 >> 3 = 5 in the 16-bit formats.
        Case c = {"over", t.index, t.dest, 0, kWhite, Fx(255), over, 0, 0, 1.5, 1.5, t.expected};
        EXPECT_EQ(Draw(c), t.expected) << "entry " << t.index;
    }
    // Blending takes bits 16..23 of the channel as well.
    Case mix = {"mix", k888 + Gouraud, 0xFF000000, 0, kWhite, Fx(128), over, 0, 0, 1.5, 1.5, 0};
    // At alpha 128 over black, red becomes (44 × 128) >> 8 = 22, stored in bits 16..23.
    EXPECT_EQ(Draw(mix), 0xFF000000u | ((44u * 128) >> 8) << 16);
}
