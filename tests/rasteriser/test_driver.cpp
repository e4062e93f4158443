// The driver: strip walk, variant selection, the table, the fan, and what it
// does with hostile input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "graphics/MemoryImage.h"
#include "graphics/rasteriser/Rasteriser.h"

using namespace Kavo;
using rtest::TriV;
using rtest::Canvas;

namespace {

// Records what the driver dispatches instead of drawing it.
struct Dispatched {
    // The slot of TriangleFuncTable that was called, which is the index the driver computed.
    int index;
    RasterVertex v[3];
};
// Shared by every recorder; Recording() empties it, and each case clears it again before drawing.
std::vector<Dispatched> gCalls;

// Each table slot gets its own instantiation, so the index is known without inspecting the
// arguments; only the three vertices are kept, copied by value.
template <int I>
void Record(QUILLORY_FILLER_PARAMS) {
    (void)bits, (void)pitch, (void)texture, (void)colour, (void)clip;
    gCalls.push_back({I, {vertices[0], vertices[1], vertices[2]}});
}

// Fold expression that assigns Record<I> to every slot from 0 to kTriangleFuncCount - 1.
template <int... I>
void InstallRecorders(std::integer_sequence<int, I...>) {
    ((TriangleFuncTable[I] = Record<I>), ...);
}

class Driver : public ::testing::Test {
protected:
    // Rebuilt before and after each test, so recorders or nulled slots installed by one test never
    // reach the next.
    void SetUp() override { InitTriangleFuncTable(); }
    void TearDown() override { InitTriangleFuncTable(); }

    // Must be called inside the test body, after SetUp, or SetUp would put the real fillers back
    // over the recorders.
    static void Recording() {
        InstallRecorders(std::make_integer_sequence<int, kTriangleFuncCount>());
        gCalls.clear();
    }

    // Draws strip into a w × h canvas through the driver.
    static void Draw(Canvas& canvas, const std::vector<TriVertex>& strip,
                     const RasterTextureView* tex = nullptr, Color colour = Color::White,
                     uint32_t format = RASTER_8888, bool bilinear = false, bool gouraud = true,
                     DrawMode mode = DRAWMODE_NORMAL, Rect clip = Rect(0, 0, 1 << 20, 1 << 20)) {
        // The default clip of 2^20 on each side is far larger than any canvas, so only the canvas
        // width and height, passed as the destination size, limit the drawing.
        DrawTrianglesSoftwareView(strip.data(), int(strip.size()), tex, &colour, mode, &clip,
                                  canvas.Bits(), canvas.pitch, format, bilinear, gouraud,
                                  canvas.width, canvas.height);
    }
};


int32_t Fx(float f) { return int32_t(f * 65536); }

}  // namespace

TEST_F(Driver, TableHoldsTheNamedFillers) {
    // The expected filler of every offset, per format block.
    struct Row {
        TriangleFunc f[32];
    };
// Offsets 0-3 and 8-11 (untextured, no gouraud) are null variants. Offsets 12-15 repeat 4-7, so
// the blend bit does not change an untextured gouraud filler. Offsets 16-31 are the textured
// forms.
#define QUILLORY_ROW(F, PLAIN, PLAIN_BI)                                                        \
    Row {                                                                                       \
        {NullTriangleVariant, NullTriangleVariant, NullTriangleVariant, NullTriangleVariant,    \
         FillTri##F##Gouraud, FillTri##F##Gouraud, FillTri##F##GouraudModulate,                 \
         FillTri##F##GouraudModulate, NullTriangleVariant, NullTriangleVariant,                 \
         NullTriangleVariant, NullTriangleVariant, FillTri##F##Gouraud, FillTri##F##Gouraud,    \
         FillTri##F##GouraudModulate, FillTri##F##GouraudModulate, PLAIN, PLAIN_BI,             \
         FillTri##F##TexturedModulate, FillTri##F##TexturedModulateBilinear,                    \
         FillTri##F##TexturedGouraud, FillTri##F##TexturedGouraudBilinear,                      \
         FillTri##F##TexturedGouraudModulate, FillTri##F##TexturedGouraudModulateBilinear,      \
         FillTri##F##TexturedBlend, FillTri##F##TexturedBlendBilinear,                          \
         FillTri##F##TexturedBlendModulate, FillTri##F##TexturedBlendModulateBilinear,          \
         FillTri##F##TexturedBlendGouraud, FillTri##F##TexturedBlendGouraudBilinear,            \
         FillTri##F##TexturedBlendGouraudModulate,                                              \
         FillTri##F##TexturedBlendGouraudModulateBilinear }                                     \
    }
    // The 888 block reuses the 8888 plain textured fillers at offsets 16 and 17; every other slot
    // has a filler of its own format.
    const Row rows[4] = {
        QUILLORY_ROW(8888, FillTri8888Textured, FillTri8888TexturedBilinear),
        QUILLORY_ROW(888, FillTri8888Textured, FillTri8888TexturedBilinear),
        QUILLORY_ROW(565, FillTri565Textured, FillTri565TexturedBilinear),
        QUILLORY_ROW(555, FillTri555Textured, FillTri555TexturedBilinear),
    };
#undef QUILLORY_ROW
    // i / 32 picks the format block and i % 32 the feature offset; entry 70, for example, is block
    // 2 (565), offset 6, FillTri565GouraudModulate.
    for (int i = 0; i < kTriangleFuncCount; ++i)
        EXPECT_EQ(TriangleFuncTable[i], rows[i / 32].f[i % 32]) << "entry " << i;
}

TEST_F(Driver, DispatchBuildsTheIndexFromLowBytesAndFormat) {
    Recording();
    const RasterVertex v[3] = {};
    const RasterClip clip = {0, 0, 1, 1};
    // Index = 32 × format block + 16 textured + 8 blend + 4 gouraud + 2 modulate + 1 bilinear. For
    // example, 565 with only gouraud is 64 + 4 = 68, and 555 textured, blend and modulate is 96 +
    // 16 + 8 + 2 = 122.
    struct {
        int textured, blend, gouraud, modulate, bilinear;
        uint32_t format;
        int index;
    } cases[] = {
        {1, 1, 1, 1, 1, RASTER_8888, 31},  {1, 0, 0, 0, 0, RASTER_888, 48},
        {0, 0, 1, 0, 0, RASTER_565, 68},   {1, 1, 0, 1, 0, RASTER_555, 122},
        {0x100, 0, 0x200, 0, 0, RASTER_888, 32},  // only the low byte counts
        {1, 0, 0, 0, 1, 0x1234, 17},              // an unknown format draws as 0x8888
    };
    for (const auto& c : cases) {
        gCalls.clear();
        // Zero and null arguments are enough here, because the recorder only copies the vertices.
        DispatchTriangle(c.textured, c.blend, c.gouraud, c.modulate, v, nullptr, 0, nullptr,
                         nullptr, c.format, c.bilinear, &clip);
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].index, c.index);
    }
}

TEST_F(Driver, EmptyTableDrawsNothing) {
    // With every slot null the driver must skip the call; the bytes, guards included, must equal
    // the copy taken before the draw.
    for (TriangleFunc& f : TriangleFuncTable) f = nullptr;
    Canvas canvas(8, 8, RASTER_8888);
    canvas.Fill(0x11223344);
    const Canvas before = canvas;
    Draw(canvas, {TriV(0, 0), TriV(8, 0), TriV(0, 8)});
    EXPECT_EQ(canvas.bytes, before.bytes);
}

TEST_F(Driver, StripWindingSwapsEverySecondTriangle) {
    Recording();
    Canvas canvas(64, 64, RASTER_8888);
    // Strip triangle k uses vertices k, k+1 and k+2, with the first two swapped on odd k to keep
    // one winding, so the second triangle is (1, 3, 2). Fewer than three vertices draw nothing.
    const std::vector<TriVertex> strip = {TriV(1, 1), TriV(9, 2), TriV(3, 10), TriV(12, 11), TriV(5, 20)};
    const auto at = [&](int i) { return std::array<int32_t, 2>{Fx(strip[i].x), Fx(strip[i].y)}; };
    struct Expect {
        int count;
        std::vector<std::array<int, 3>> triangles;
    } cases[] = {
        {2, {}}, {3, {{0, 1, 2}}}, {4, {{0, 1, 2}, {1, 3, 2}}}, {5, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}}};
    for (const Expect& e : cases) {
        gCalls.clear();
        Draw(canvas, std::vector<TriVertex>(strip.begin(), strip.begin() + e.count));
        ASSERT_EQ(gCalls.size(), e.triangles.size()) << e.count << " vertices";
        for (size_t t = 0; t < gCalls.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(gCalls[t].v[k].x, at(e.triangles[t][size_t(k)])[0]);
                EXPECT_EQ(gCalls[t].v[k].y, at(e.triangles[t][size_t(k)])[1]);
            }
    }
}

TEST_F(Driver, ClippedPentagonIsDrawnAsAFan) {
    Recording();
    Canvas canvas(10, 10, RASTER_8888);
    // One corner beyond the bottom-right corner of the picture.
    Draw(canvas, {TriV(2, 2), TriV(14, 4), TriV(4, 14)});
    // The right and bottom bounds each cut off part of the triangle, giving five vertices and so
    // three fan triangles.
    ASSERT_EQ(gCalls.size(), 3u);
    // Fan around the first vertex: (0,1,2), (0,2,3), (0,3,4).
    EXPECT_EQ(std::memcmp(&gCalls[0].v[0], &gCalls[1].v[0], sizeof(RasterVertex)), 0);
    EXPECT_EQ(std::memcmp(&gCalls[0].v[2], &gCalls[1].v[1], sizeof(RasterVertex)), 0);
    EXPECT_EQ(std::memcmp(&gCalls[1].v[2], &gCalls[2].v[1], sizeof(RasterVertex)), 0);
    EXPECT_EQ(std::memcmp(&gCalls[0].v[0], &gCalls[2].v[0], sizeof(RasterVertex)), 0);
    // The fan hub is the first clipped vertex, the untouched (2, 2).
    EXPECT_EQ(gCalls[0].v[0].x, Fx(2));
    EXPECT_EQ(gCalls[0].v[0].y, Fx(2));
}

TEST_F(Driver, FeaturesSelectTheVariant) {
    Recording();
    Canvas canvas(16, 16, RASTER_8888);
    // solid sets neither texture flag, alpha sets the one for partial alpha, and holes sets the
    // one for fully transparent texels, as the case names below use them.
    std::vector<uint32_t> opaque(4, 0xFF808080), translucent(4, 0x80808080);
    RasterTextureView solid{opaque.data(), 2, 2, false, false};
    RasterTextureView alpha{translucent.data(), 2, 2, true, false};
    RasterTextureView holes{opaque.data(), 2, 2, false, true};
    const std::vector<TriVertex> tri = {TriV(1, 1), TriV(9, 2), TriV(3, 10)};
    struct {
        const char* what;
        const RasterTextureView* tex;
        Color colour;
        uint32_t format;
        bool bilinear, gouraud;
        int index;
    } cases[] = {
        {"opaque white does not modulate", nullptr, Color::White, RASTER_8888, false, true, 4},
        {"alpha 254 modulates", nullptr, Color(255, 255, 255, 254), RASTER_8888, false, true, 6},
        {"opaque texture without bilinear does not blend", &solid, Color::White, RASTER_8888, false, false, 16},
        {"bilinear always blends", &solid, Color::White, RASTER_8888, true, false, 25},
        {"partial alpha blends", &alpha, Color::White, RASTER_888, false, false, 56},
        {"transparent texels blend", &holes, Color(1, 2, 3, 4), RASTER_565, false, true, 64 + 30},
        {"untextured bilinear keeps its bit", nullptr, Color::White, RASTER_555, true, true, 96 + 5},
        {"unknown format draws as 32-bit ARGB", &solid, Color::White, 0x4444, false, false, 16},
    };
    // Colour (1, 2, 3, 4) is not opaque white, so modulate is set: 565 block 64 + textured 16 +
    // blend 8 + gouraud 4 + modulate 2 = 94. Bilinear forces blend on a textured draw: 16 + 8 + 1
    // = 25.
    for (const auto& c : cases) {
        gCalls.clear();
        Draw(canvas, tri, c.tex, c.colour, c.format, c.bilinear, c.gouraud);
        ASSERT_EQ(gCalls.size(), 1u) << c.what;
        EXPECT_EQ(gCalls[0].index, c.index) << c.what;
    }
}

TEST_F(Driver, ConvertsToFixedPoint) {
    Recording();
    Canvas canvas(64, 64, RASTER_8888);
    std::vector<uint32_t> texels(10 * 4, 0xFF000000);
    RasterTextureView tex{texels.data(), 10, 4, false, false};
    // u and v are scaled by the texture size: 0.5 × width 10 = 5.0 and 0.25 × height 4 = 1.0, both
    // in 16.16. Colour bytes go into bits 16..23, so alpha 0x80 becomes 0x800000 and blue 0x04 of
    // the second vertex becomes 0x40000.
    Draw(canvas, {TriV(1.5f, 2.25f, 0x80FF4020, 0.5f, 0.25f), TriV(30, 3, 0x01020304, 1, 1), TriV(4, 40)}, &tex,
         Color::White, RASTER_8888, false, true);
    ASSERT_EQ(gCalls.size(), 1u);
    const RasterVertex& v = gCalls[0].v[0];
    EXPECT_EQ(v.x, 0x18000);
    EXPECT_EQ(v.y, 0x24000);
    EXPECT_EQ(v.alpha, 0x800000);
    EXPECT_EQ(v.red, 0xFF0000);
    EXPECT_EQ(v.green, 0x400000);
    EXPECT_EQ(v.blue, 0x200000);
    EXPECT_EQ(v.u, 5 * 65536);
    EXPECT_EQ(v.v, 65536);
    EXPECT_EQ(gCalls[0].v[1].blue, 0x40000);
}

TEST_F(Driver, DrawModeIsIgnored) {
    Canvas normal(16, 16, RASTER_8888), additive(16, 16, RASTER_8888);
    normal.Fill(0x80404040);
    additive.Fill(0x80404040);
    const std::vector<TriVertex> tri = {TriV(0, 0, 0x80FF8000), TriV(16, 1, 0x4000FF80), TriV(2, 16, 0xC08080FF)};
    Draw(normal, tri, nullptr, Color::White, RASTER_8888, false, true, DRAWMODE_NORMAL);
    Draw(additive, tri, nullptr, Color::White, RASTER_8888, false, true, DRAWMODE_ADDITIVE);
    EXPECT_EQ(normal.bytes, additive.bytes);
    // The inequality proves the triangle was drawn, so equal bytes mean the additive mode changed
    // nothing.
    EXPECT_NE(normal.At(4, 4), 0x80404040u);
}

// Two triangles that tile the clip rectangle cover each of its pixels once,
// the last column and row included; a draw of a picture onto itself through
// the centre-origin placement the image blits use covers the whole picture.
TEST_F(Driver, RectangleCoversEveryPixelOfTheClip) {
    for (float shift : {0.0f, -0.5f}) {
        Canvas canvas(13, 9, RASTER_888);
        canvas.Fill(0);
        // With shift -0.5 the quad spans -0.5..12.5 by -0.5..8.5, yet every pixel, the last column
        // and row included, must still get the texel colour, and no write may reach the guards.
        const float l = shift, t = shift, r = 13 + shift, b = 9 + shift;
        std::vector<uint32_t> texels(13 * 9, 0xFF00FF00);
        RasterTextureView tex{texels.data(), 13, 9, false, false};
        Draw(canvas, {TriV(l, t, 0, 0, 0), TriV(r, t, 0, 1, 0), TriV(l, b, 0, 0, 1), TriV(r, b, 0, 1, 1)}, &tex,
             Color::White, RASTER_888, false, false);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x) EXPECT_EQ(canvas.At(x, y), 0xFF00FF00u) << x << "," << y << " shift " << shift;
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST_F(Driver, ClipIsCutToTheDestination) {
    // Eight spare bytes per row make the pitch 40, so bytes 0..31 of each row are pixels and bytes
    // 32..39 must keep their 0xA5.
    Canvas canvas(8, 6, RASTER_8888, 8);
    canvas.Fill(0);
    const std::vector<TriVertex> quad = {TriV(-50, -50, 0xFFFF0000), TriV(80, -50, 0xFFFF0000),
                                         TriV(-50, 80, 0xFFFF0000), TriV(80, 80, 0xFFFF0000)};
    // A clip much larger than the picture, and one partly off it.
    Draw(canvas, quad, nullptr, Color::White, RASTER_8888, false, true, DRAWMODE_NORMAL, Rect(-100, -100, 500, 500));
    EXPECT_TRUE(canvas.GuardsIntact());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas.At(x, y), 0xFFFF0000u);
    // The spare bytes at the end of each row are not pixels.
    for (int y = 0; y < 6; ++y)
        for (int i = 0; i < 8; ++i) EXPECT_EQ(canvas.bytes[size_t(Canvas::kGuard + y * canvas.pitch + 32 + i)], 0xA5);

    Canvas part(8, 6, RASTER_8888);
    part.Fill(0);
    // Only pixels with x >= 5 and y >= 3 fall inside both the clip and the canvas; every other
    // pixel keeps 0.
    Draw(part, quad, nullptr, Color::White, RASTER_8888, false, true, DRAWMODE_NORMAL, Rect(5, 3, 10, 10));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(part.At(x, y), x >= 5 && y >= 3 ? 0xFFFF0000u : 0u);
}

TEST_F(Driver, NonFiniteTrianglesAreDropped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        Canvas canvas(8, 8, RASTER_8888);
        canvas.Fill(0);
        // Triangle 0 holds the bad vertex, triangle 1 (vertices 1, 3, 2) is fine.
        Draw(canvas, {TriV(bad, 0), TriV(0, 0), TriV(0, 8), TriV(8, 0)});
        EXPECT_EQ(canvas.At(1, 1), 0xFFFFFFFFu);
        EXPECT_TRUE(canvas.GuardsIntact());
        // u, v matter only with a texture.
        std::vector<uint32_t> texels(4, 0xFF0000FF);
        RasterTextureView tex{texels.data(), 2, 2, false, false};
        Canvas textured(8, 8, RASTER_8888);
        textured.Fill(0);
        // A bad u drops a textured triangle and leaves 0, while the untextured draw below ignores
        // u and paints white.
        Draw(textured, {TriV(0, 0, 0, bad, 0), TriV(8, 0), TriV(0, 8)}, &tex, Color::White, RASTER_8888, false, false);
        EXPECT_EQ(textured.At(1, 1), 0u);
        Canvas untextured(8, 8, RASTER_8888);
        untextured.Fill(0);
        Draw(untextured, {TriV(0, 0, 0xFFFFFFFF, bad, 0), TriV(8, 0), TriV(0, 8)});
        EXPECT_EQ(untextured.At(1, 1), 0xFFFFFFFFu);
    }
}

TEST_F(Driver, HugeCoordinatesStayInsideTheDestination) {
    // Values run from near the float maximum, through values beyond the 16.16 range such as 40000,
    // down to tiny ones. Only the guard bytes are checked, so the test shows that out-of-range
    // input never writes outside the buffer, not what it draws.
    const float values[] = {3e38f, -3e38f, 1e9f, -1e9f, 40000.0f, -40000.0f, 32767.9f, 1e-30f};
    for (uint32_t format : {RASTER_8888, RASTER_888, RASTER_565, RASTER_555}) {
        for (float a : values)
            for (float b : values) {
                Canvas canvas(6, 5, format, 2);
                std::vector<uint32_t> texels(9, 0xFF123456);
                RasterTextureView tex{texels.data(), 3, 3, true, false};
                Draw(canvas, {TriV(a, b, 0xFFFFFFFF, a, b), TriV(3, 2), TriV(b, a, 0x80808080, b, a), TriV(-a, 4)}, &tex,
                     Color(10, 20, 30, 200), format, true, true);
                ASSERT_TRUE(canvas.GuardsIntact()) << a << " " << b;
            }
    }
}

TEST_F(Driver, MemoryImageTextureIsCommittedFirst) {
    MemoryImage texture(nullptr);
    texture.Create(2, 2);
    uint32_t* bits = texture.GetBits();
    for (int i = 0; i < 4; ++i) bits[i] = 0xFFFFFFFF;
    texture.BitsChanged();
    // The committed texels are all opaque, so HasAlpha starts false.
    texture.CommitBits();
    ASSERT_FALSE(texture.mHasAlpha);
    // Now translucent texels, not yet committed: the draw must see HasAlpha.
    for (int i = 0; i < 4; ++i) bits[i] = 0x08FF0000;
    texture.BitsChanged();
    Canvas canvas(8, 8, RASTER_8888);
    canvas.Fill(0xFF000000);
    const Color white = Color::White;
    const Rect clip(0, 0, 8, 8);
    const TriVertex tri[3] = {TriV(0, 0), TriV(8, 0), TriV(0, 8)};
    // The draw must commit the pending change itself: afterwards mHasAlpha is true, and at texel
    // alpha 8 the blend path leaves the black pixel untouched.
    DrawTrianglesSoftware(tri, 3, &texture, &white, DRAWMODE_NORMAL, &clip, canvas.Bits(), canvas.pitch,
                          RASTER_8888, false, false, 8, 8);
    EXPECT_TRUE(texture.mHasAlpha);
    EXPECT_EQ(canvas.At(1, 1), 0xFF000000u);  // blend skips alpha 8

    // No texture: the vertex colours alone.
    DrawTrianglesSoftware(tri, 3, nullptr, &white, DRAWMODE_NORMAL, &clip, canvas.Bits(), canvas.pitch,
                          RASTER_8888, false, true, 8, 8);
    EXPECT_EQ(canvas.At(1, 1), 0xFFFFFFFFu);
}

TEST_F(Driver, GouraudModulateFanSharesVertexColours) {
    // A clipped polygon drawn as several fan triangles gets the same scaling
    // in each: the fillers scale copies, never the driver's vertices.
    for (uint32_t format : {RASTER_8888, RASTER_888, RASTER_565, RASTER_555}) {
        // fan is 10 × 10, so the triangle is clipped and drawn as three fan triangles, while whole
        // is 30 × 30 and draws it as one. Because the vertex colours are uniform, every covered
        // pixel must match; scaling the shared vertices in place would apply the colour again in
        // later fan triangles.
        Canvas fan(10, 10, format), whole(30, 30, format);
        fan.Fill(0);
        whole.Fill(0);
        const std::vector<TriVertex> tri = {TriV(2, 2, 0xFFFFFFFF), TriV(14, 4, 0xFFFFFFFF), TriV(4, 14, 0xFFFFFFFF)};
        Draw(fan, tri, nullptr, Color(128, 128, 128, 255), format);
        Draw(whole, tri, nullptr, Color(128, 128, 128, 255), format);
        const uint32_t expected = whole.At(5, 5);
        for (int y = 3; y < 10; ++y)
            for (int x = 3; x < 10; ++x)
                if (whole.At(x, y) != 0) {
                    EXPECT_EQ(fan.At(x, y), expected) << x << "," << y;
                }
    }
}
