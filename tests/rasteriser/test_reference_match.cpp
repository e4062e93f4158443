// Every table entry and the whole entry point, compared bit for bit with the
// slow reference on seeded random triangles.
#include <gtest/gtest.h>

#include "Reference.h"
#include "TestSupport.h"
#include "graphics/rasteriser/Rasteriser.h"

using namespace Kavo;
using rtest::Canvas;
using rtest::Rng;

namespace {

// A random texture whose width and height come from rng.Int(1, 9); without withAlpha every texel
// gets alpha 255, so hasAlpha and hasTrans stay false.
struct RandomTexture {
    int width, height;
    std::vector<uint32_t> texels;
    bool hasAlpha = false, hasTrans = false;

    RandomTexture(Rng& rng, bool withAlpha) : width(rng.Int(1, 9)), height(rng.Int(1, 9)) {
        texels.resize(size_t(width * height));
        for (uint32_t& t : texels) {
            uint32_t a = withAlpha ? uint32_t(rng.Channel()) : 255;
            t = a << 24 | (rng.U32() & 0xFFFFFF);
            // Both flags accumulate over all texels: hasAlpha turns on for any alpha strictly
            // between 0 and 255, and hasTrans for any alpha of 0.
            hasAlpha |= a > 0 && a < 255;
            hasTrans |= a == 0;
        }
    }
};

// A 16.16 coordinate in lo..hi pixels, often on whole or half pixels so that
// edges meet pixel centres and vertices share rows.
int32_t Coord(Rng& rng, int lo, int hi) {
    int32_t whole = rng.Int(lo, hi);
    switch (rng.Int(0, 3)) {
        case 0: return whole * 65536;
        case 1: return whole * 65536 + 0x8000;
        default: return whole * 65536 + rng.Int(0, 0xFFFF);
    }
}

// An 8.16 channel: the whole channel value sits above bit 16, and now and then a random fraction
// is added below it.
int32_t Channel816(Rng& rng) {
    int32_t c = rng.Channel() << 16;
    // The driver only makes whole channel values; the fillers take any.
    if (rng.Chance(20)) c += rng.Int(0, 0xFFFF);
    return c;
}

// Positions reach three pixels past each side of the picture, so clipping is exercised. Texture
// coordinates reach about half a texture past each side, so texels outside the texture are
// addressed too; a width of 4 gives u in -3..7.
RasterVertex RandomVertex(Rng& rng, int w, int h, const RandomTexture& tex) {
    RasterVertex v;
    v.x = Coord(rng, -3, w + 3);
    v.y = Coord(rng, -3, h + 3);
    v.alpha = Channel816(rng);
    v.red = Channel816(rng);
    v.green = Channel816(rng);
    v.blue = Channel816(rng);
    v.u = Coord(rng, -tex.width / 2 - 1, tex.width + tex.width / 2 + 1);
    v.v = Coord(rng, -tex.height / 2 - 1, tex.height + tex.height / 2 + 1);
    return v;
}

// Alpha comes from rng.Channel() in the top byte. For 2-byte formats only the low 16 bits are
// kept, so the value fits one pixel.
uint32_t RandomPixel(Rng& rng, int size) {
    uint32_t p = uint32_t(rng.Channel()) << 24 | (rng.U32() & 0xFFFFFF);
    return size == 2 ? p & 0xFFFF : p;
}

class ReferenceMatch : public ::testing::Test {
protected:
    // The table is filled once, before any test in the suite reads TriangleFuncTable.
    static void SetUpTestSuite() { InitTriangleFuncTable(); }
};

// One format block (32 table entries) per run.
class ReferenceMatchBlock : public ReferenceMatch, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(ReferenceMatchBlock, EveryEntryMatchesBitForBit) {
    constexpr int kW = 21, kH = 17, kTriangles = 1000;
    // GetParam() picks a block of 32 consecutive table indices. Block 2, for example, covers
    // indices 64..95.
    for (int index = GetParam() * 32; index < GetParam() * 32 + 32; ++index) {
        // Each entry gets its own seed, so a failing entry replays alone with the same triangles.
        Rng rng(1000 + uint32_t(index));
        const uint32_t format = rtest::FormatOfIndex(index);
        int drawn = 0;
        for (int n = 0; n < kTriangles; ++n) {
            RandomTexture tex(rng, rng.Chance(70));
            // Rows longer than the picture; the pitch need not be a multiple of
            // the pixel size.
            const int extra = rng.Pick({0, 2, 3, 8, 9});
            Canvas ours(kW, kH, format, extra), theirs(kW, kH, format, extra);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    uint32_t p = RandomPixel(rng, ours.size);
                    ours.Set(x, y, p);
                    theirs.Set(x, y, p);
                }
            // A snapshot taken before drawing, used below to count the triangles that changed at
            // least one byte.
            const std::vector<uint8_t> beforeBytes = ours.bytes;
            RasterVertex v[3];
            for (RasterVertex& vx : v) vx = RandomVertex(rng, kW, kH, tex);
            if (rng.Chance(15)) v[1].y = v[0].y;  // flat tops and bottoms, ties in order
            if (rng.Chance(15)) v[2].y = v[rng.Int(0, 1)].y;
            const RasterColor colour = {rng.Channel(), rng.Channel(), rng.Channel(), rng.Channel()};
            // The clip is the whole picture or a part of it.
            RasterClip clip = {0, 0, kW, kH};
            // The sub-clip keeps right >= left and bottom >= top, but it can have zero width or
            // height, so fillers must also cope with an empty clip.
            if (rng.Chance(40)) {
                clip.left = rng.Int(0, kW / 2);
                clip.top = rng.Int(0, kH / 2);
                clip.right = rng.Int(clip.left, kW);
                clip.bottom = rng.Int(clip.top, kH);
            }
            // texelCount is width × height, so a 3 × 2 texture gives 6.
            const RasterTexture rt = {tex.texels.data(), tex.width,
                                      uint32_t(tex.width * tex.height)};
            // A copy of the vertices, so the check after drawing can confirm the filler left its
            // input array untouched.
            const RasterVertex before[3] = {v[0], v[1], v[2]};
            TriangleFuncTable[index](v, ours.Bits(), ours.pitch, &rt, &colour, &clip);
            // The reference takes the same texture, colour and clip by value, and it draws on its
            // own canvas, which starts with the same pixels.
            ref::FillTriangle(index, v, theirs.Bits(), theirs.pitch,
                              {tex.texels.data(), tex.width, rt.texelCount}, colour,
                              {clip.left, clip.top, clip.right, clip.bottom});
            ASSERT_EQ(ours.bytes, theirs.bytes) << "entry " << index << " triangle " << n;
            ASSERT_EQ(0, std::memcmp(before, v, sizeof v)) << "entry " << index << " changed its vertices";
            drawn += ours.bytes != beforeBytes ? 1 : 0;
        }
        // The comparison means something only if the entry draws.
        if (TriangleFuncTable[index] == NullTriangleVariant)
            EXPECT_EQ(drawn, 0) << "entry " << index;
        else
            EXPECT_GT(drawn, kTriangles / 4) << "entry " << index;
    }
}

// Maps parameter 0..3 to the format of that block of 32 entries. The order must follow the index
// layout that FormatOfIndex uses.
std::string BlockName(const ::testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"ARGB8888", "RGB888", "RGB565", "RGB555"};
    return kNames[info.param];
}
INSTANTIATE_TEST_SUITE_P(Formats, ReferenceMatchBlock, ::testing::Values(0, 1, 2, 3), BlockName);

TEST_F(ReferenceMatch, WholeEntryPointMatchesOnRandomStrips) {
    constexpr int kW = 24, kH = 18;
    // The last value is not one of the four named formats, so both sides are also compared on a
    // format outside them.
    const uint32_t kFormats[] = {0x8888, 0x888, 0x565, 0x555, 0x1234};
    Rng rng(77);
    for (int n = 0; n < 4000; ++n) {
        const uint32_t format = kFormats[rng.Int(0, 4)];
        const bool textured = rng.Chance(75);
        RandomTexture tex(rng, rng.Chance(60));
        const bool bilinear = rng.Chance(50), gouraud = rng.Chance(50);
        Color colour = rng.Chance(40) ? Color::White
                                      : Color(rng.Channel(), rng.Channel(), rng.Channel(), rng.Channel());
        Rect clip(0, 0, kW, kH);
        // A random clip can start off the picture, extend past it, or end before it starts, so
        // both sides must treat it the same way.
        if (rng.Chance(50)) clip = Rect(rng.Int(-4, 10), rng.Int(-4, 8), rng.Int(0, 30), rng.Int(0, 25));
        // A strip of 2 to 7 vertices. Positions are in thousandths of a pixel, up to 12 pixels
        // outside the picture, and u and v run from -0.5 to 1.5.
        std::vector<TriVertex> strip(size_t(rng.Int(2, 7)));
        for (TriVertex& v : strip) {
            v.x = float(rng.Int(-12000, kW * 1000 + 12000)) / 1000.0f;
            v.y = float(rng.Int(-12000, kH * 1000 + 12000)) / 1000.0f;
            v.u = float(rng.Int(-500, 1500)) / 1000.0f;
            v.v = float(rng.Int(-500, 1500)) / 1000.0f;
            v.color = rng.U32();
        }
        const int size = rtest::PixelSize(format);
        Canvas ours(kW, kH, format), theirs(kW, kH, format);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t p = RandomPixel(rng, size);
                ours.Set(x, y, p);
                theirs.Set(x, y, p);
            }
        // The view carries the flags computed while the texels were generated, so both paths see
        // the same alpha and transparency facts.
        RasterTextureView view;
        view.texels = tex.texels.data();
        view.width = tex.width;
        view.height = tex.height;
        view.hasAlpha = tex.hasAlpha;
        view.hasTrans = tex.hasTrans;
        // An untextured draw passes a null texture to both sides. Filter, shading, clip and
        // picture size are identical for both.
        DrawTrianglesSoftwareView(strip.data(), int(strip.size()), textured ? &view : nullptr, &colour,
                                  DRAWMODE_NORMAL, &clip, ours.Bits(), ours.pitch, format, bilinear,
                                  gouraud, kW, kH);
        ref::DrawStrip(strip.data(), int(strip.size()), textured ? tex.texels.data() : nullptr,
                       tex.width, tex.height, tex.hasAlpha, tex.hasTrans, colour, clip, theirs.Bits(),
                       theirs.pitch, format, bilinear, gouraud, kW, kH);
        ASSERT_EQ(ours.bytes, theirs.bytes) << "strip " << n;
    }
}
