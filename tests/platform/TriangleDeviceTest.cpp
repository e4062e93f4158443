// The software textured-triangle device: coverage rules, sampling, blending,
// modulation, lines, textures, scenes and injected failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <random>
#include <limits>
#include <cmath>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/DisplayDevice.h"
#include "platform/TriangleDevice.h"

namespace {

using namespace plat;

// Each test starts from reset 3D and display configs, a 16 x 16 X8R8G8B8 system-memory target
// cleared to opaque black, and a triangle device drawing into it. TearDown resets the configs
// again, so injected failures and recording stay within one test.
class TriangleDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDisplayConfig();
        Reset3DConfig();
        ASSERT_EQ(CreateDisplayDevice(mDisplay), DD_OK);
        ASSERT_EQ(mDisplay->SetCooperativeLevel(nullptr, COOP_NORMAL), DD_OK);
        MakeTarget(PixelFormat::X8R8G8B8(), 16, 16);
        std::shared_ptr<Direct3D> d3d;
        ASSERT_EQ(QueryDirect3D(mDisplay.get(), d3d), DD_OK);
        ASSERT_EQ(d3d->CreateDevice(mTarget, mDevice), DD_OK);
        ASSERT_EQ(mDevice->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f), DD_OK);
    }
    // Releases the device, then its target, then the display: the reverse of the order SetUp made
    // them in.
    void TearDown() override {
        mDevice.reset();
        mTarget.reset();
        mDisplay.reset();
        Reset3DConfig();
        ResetDisplayConfig();
    }

    // Replaces mTarget only; a device has to be created again on the new target, as the 16-bit
    // test does.
    void MakeTarget(const PixelFormat& f, int w, int h) {
        SurfaceDesc d;
        d.mFlags = DESC_CAPS | DESC_WIDTH | DESC_HEIGHT | DESC_PIXELFORMAT;
        d.mCaps = CAPS_OFFSCREEN | CAPS_3DDEVICE | CAPS_SYSTEMMEMORY;
        d.mWidth = w;
        d.mHeight = h;
        d.mFormat = f;
        ASSERT_EQ(mDisplay->CreateSurface(d, mTarget), DD_OK);
    }

    // Locks and unlocks the target for every read. b comes from the target's format: 4 bytes here,
    // 2 for R5G6B5. The b bytes at y times the pitch plus x times b are copied into a zeroed
    // value.
    uint32_t Pixel(int x, int y) {
        SurfaceDesc d;
        EXPECT_EQ(mTarget->Lock(d, LOCK_WAIT | LOCK_READONLY), DD_OK);
        uint32_t v = 0;
        const int b = d.mFormat.mBitsPerPixel / 8;
        std::memcpy(&v, static_cast<uint8_t*>(d.mPixels) + y * d.mPitch + x * b, size_t(b));
        mTarget->Unlock();
        return v;
    }
    // Which pixels differ from the clear colour, as rows of '#' and '.'.
    std::vector<std::string> Coverage(uint32_t background = 0) {
        std::vector<std::string> rows;
        for (int y = 0; y < mTarget->Height(); y++) {
            std::string r;
            // Only the low 24 bits are compared, so the top byte never matters. The default
            // background of 0 is the black SetUp clears to.
            for (int x = 0; x < mTarget->Width(); x++) r += (Pixel(x, y) & 0xFFFFFF) != background ? '#' : '.';
            rows.push_back(r);
        }
        return rows;
    }
    int Lit(uint32_t background = 0) {
        int n = 0;
        for (const std::string& r : Coverage(background))
            for (char c : r) n += c == '#';
        return n;
    }

    // Puts x, y, colour c and texture coordinates u, v into a vertex; the remaining members always
    // get the fixed values shown.
    static TLVertex V(float x, float y, uint32_t c = 0xFFFFFFFF, float u = 0, float v = 0) {
        return TLVertex{x, y, 0, 1, c, 0, u, v};
    }
    // A quad from (x, y) of w x h as a strip, texture from (0, 0) to (u1, v1).
    void Quad(float x, float y, float w, float h, uint32_t c = 0xFFFFFFFF, float u1 = 1, float v1 = 1) {
        // The corners run top-left, bottom-left, top-right, bottom-right, so the strip's two
        // triangles share the bottom-left to top-right diagonal and together fill the rectangle.
        TLVertex q[4] = {V(x, y, c, 0, 0), V(x, y + h, c, 0, v1), V(x + w, y, c, u1, 0),
                         V(x + w, y + h, c, u1, v1)};
        ASSERT_EQ(mDevice->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, q, 4, 0), DD_OK);
    }
    // argb must hold w * h texels, row by row. Each row is copied to the locked pitch, which may
    // be wider than w * 4 bytes.
    std::shared_ptr<Texture3D> Texture(int w, int h, const std::vector<uint32_t>& argb) {
        std::shared_ptr<Texture3D> t;
        EXPECT_EQ(mDevice->CreateTexture(w, h, PixelFormat::A8R8G8B8(), t), DD_OK);
        TextureDesc d;
        EXPECT_EQ(t->Lock(d, LOCK_WRITEONLY), DD_OK);
        for (int y = 0; y < h; y++)
            std::memcpy(static_cast<uint8_t*>(d.mPixels) + y * d.mPitch, &argb[size_t(y * w)], size_t(w) * 4);
        EXPECT_EQ(t->Unlock(), DD_OK);
        return t;
    }
    // Turns blending on as well, so every later draw blends with these factors until blending is
    // switched off.
    void Blend(uint32_t src, uint32_t dst) {
        mDevice->SetRenderState(RS_ALPHABLENDENABLE, 1);
        mDevice->SetRenderState(RS_SRCBLEND, src);
        mDevice->SetRenderState(RS_DESTBLEND, dst);
    }

    std::shared_ptr<DisplayDevice> mDisplay;
    std::shared_ptr<Surface> mTarget;
    std::shared_ptr<TriangleDevice> mDevice;
};

TEST_F(TriangleDeviceTest, HalfPixelQuadCoversExactlyItsPixels) {
    struct Case {
        float x, y, w, h;
    } cases[] = {{2 - 0.5f, 3 - 0.5f, 5, 4}, {-0.5f, -0.5f, 1, 1}, {10 - 0.5f, 0 - 0.5f, 6, 16}};
    for (const Case& c : cases) {
        mDevice->Clear(CLEAR_TARGET, 0xFF000000u, 1);
        mDevice->BeginScene();
        Quad(c.x, c.y, c.w, c.h);
        mDevice->EndScene();
        auto rows = Coverage();
        // First case: the quad spans 1.5 to 6.5 across and 2.5 to 6.5 down. So x0 = int(1.5 + 0.5)
        // = 2 and y0 = 3, and exactly columns 2 to 6 of rows 3 to 6 must be lit. The other cases
        // sit at the corner and run to the right edge.
        int x0 = int(c.x + 0.5f), y0 = int(c.y + 0.5f);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                bool inside = x >= x0 && x < x0 + c.w && y >= y0 && y < y0 + c.h;
                EXPECT_EQ(rows[y][x] == '#', inside) << "quad at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
    }
}

TEST_F(TriangleDeviceTest, AdjacentQuadsNeitherOverlapNorLeaveGaps) {
    // Additive blending shows double coverage as a brighter pixel.
    Blend(BLEND_ONE, BLEND_ONE);
    mDevice->BeginScene();
    // The shared edge at x = 4.75 lies between the centres of pixels 4 and 5. Pixel 4 belongs to
    // the first quad alone and pixel 5 to the second. Any pixel at 0x808080 was drawn twice, and
    // any black one was missed.
    Quad(-0.5f, -0.5f, 5.25f, 16, 0xFF404040u);
    Quad(4.75f, -0.5f, 11.25f, 16, 0xFF404040u);
    mDevice->EndScene();
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) ASSERT_EQ(Pixel(x, y) & 0xFFFFFF, 0x404040u) << x << "," << y;
}

TEST_F(TriangleDeviceTest, PointSamplingMapsPixelToTexel) {
    // The one-pixel stripes of the clip test: drawn at (-2, -2) each pixel
    // keeps its own texel's colour.
    std::vector<uint32_t> stripes(64 * 64);
    // Odd indices are white. With a width of 64, i % 2 equals the column's parity, so every row
    // carries the same stripes.
    for (int i = 0; i < 64 * 64; i++) stripes[size_t(i)] = (i % 2) ? 0xFFFFFFFFu : 0xFF000000u;
    auto tex = Texture(64, 64, stripes);
    mDevice->SetTexture(0, tex);
    Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    mDevice->BeginScene();
    // Drawn two texels up and left, pixel x shows texel column x + 2, which has the parity of x.
    // Point sampling must therefore give white on odd columns and black on even ones, and blending
    // with alpha 0xFF keeps them unchanged.
    Quad(-2.5f, -2.5f, 64, 64);
    mDevice->EndScene();
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(Pixel(x, y) & 0xFFFFFF, (x % 2) ? 0xFFFFFFu : 0u) << x << "," << y;
}

// Unscaled textured quads (the hot case): every pixel gets its own texel
// blended over the background, also where the quad runs past the texture's
// edge and the last texel is repeated.
TEST_F(TriangleDeviceTest, UnscaledQuadsBlendEachTexel) {
    std::vector<uint32_t> texels(4 * 4);
    const uint32_t alphas[4] = {255, 128, 0, 37};
    // Alpha depends only on the column (i % 4 with a width of 4). Every row thus has an opaque, a
    // half, a clear and a faint texel, covering the blend's ends and middle.
    for (int i = 0; i < 16; i++)
        texels[size_t(i)] = alphas[i % 4] << 24 | uint32_t(i * 16) << 16 | uint32_t(255 - i * 9) << 8 | 0x5A;
    auto tex = Texture(4, 4, texels);
    const uint32_t background = 0x203040;
    auto expected = [&](int tx, int ty) {
        const uint32_t t = texels[size_t(ty * 4 + tx)], a = t >> 24;
        uint32_t r = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = ((t >> shift) & 255) * a + ((background >> shift) & 255) * (255 - a);
            // Div255 of the weighted sum. For a full channel, c = 255 * 255 = 65025 gives (65025 +
            // 1 + 254) >> 8 = 255, and c = 0 gives 0; the device's output must match this rounding
            // exactly.
            r |= ((c + 1 + (c >> 8)) >> 8) << shift;
        }
        return r;
    };
    for (bool blend : {true, false}) {
        mDevice->SetTexture(0, nullptr);
        Blend(BLEND_ONE, BLEND_ZERO);
        mDevice->BeginScene();
        // The texture is unset first, so this untextured opaque quad, written with ONE/ZERO,
        // paints the whole target the background colour inside the scene.
        Quad(-0.5f, -0.5f, 16, 16, 0xFF000000u | background);
        mDevice->SetTexture(0, tex);
        // Without blending the texel's colour is written as it is and its alpha is ignored, which
        // is what the expected value uses for that pass.
        if (blend) Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        else mDevice->SetRenderState(RS_ALPHABLENDENABLE, 0);
        Quad(1.5f, 0.5f, 4, 4);                        // texels 0..3 on pixels 2..5
        Quad(7.5f, 8.5f, 6, 4, 0xFFFFFFFF, 1.5f, 1);   // 6 pixels: texels 0..3, then 3, 3
        mDevice->EndScene();
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 6; x++) {
                // Pixels 4 and 5 of the stretched quad lie past the texture's last column and must
                // repeat texel 3.
                const int tx = std::min(x, 3);
                const uint32_t want = blend ? expected(tx, y) : texels[size_t(y * 4 + tx)] & 0xFFFFFF;
                if (x < 4) {
                    EXPECT_EQ(Pixel(2 + x, 1 + y) & 0xFFFFFF, want) << blend << " " << x << "," << y;
                }
                EXPECT_EQ(Pixel(8 + x, 9 + y) & 0xFFFFFF, want) << blend << " " << x << "," << y;
            }
        // The pixels just right of each quad (column 6 after 2 to 5, column 14 after 8 to 13) must
        // keep the background.
        EXPECT_EQ(Pixel(6, 1) & 0xFFFFFF, background);
        EXPECT_EQ(Pixel(14, 9) & 0xFFFFFF, background);
    }
}

TEST_F(TriangleDeviceTest, LinearFilteringAtTexelCentresKeepsTexels) {
    std::vector<uint32_t> t = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    auto tex = Texture(2, 2, t);
    mDevice->SetTexture(0, tex);
    // At unscaled size each pixel centre falls on a texel centre, so linear filtering must give
    // the texels exactly.
    mDevice->SetTextureStageState(0, TSS_MAGFILTER, FILTER_LINEAR);
    mDevice->SetTextureStageState(0, TSS_MINFILTER, FILTER_LINEAR);
    mDevice->BeginScene();
    Quad(-0.5f, -0.5f, 2, 2);
    // v runs only to 0.5, so the single row samples along texel row 0's centres, while u spreads 2
    // texels over pixels 4 to 7.
    Quad(3.5f, -0.5f, 4, 1, 0xFFFFFFFF, 1, 0.5f);  // 2 texels stretched over 4 pixels
    mDevice->EndScene();
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(0, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    // Clamped at the edges, a blend in between.
    EXPECT_EQ(Pixel(4, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(7, 0) & 0xFFFFFF, 0x00FF00u);
    // Pixel 5's centre is at u = 0.375. That is 0.75 texels in, a quarter of a texel past red's
    // centre, so expect about three quarters red (near 0xBF) and a quarter green (near 0x40). The
    // bounds leave room for rounding.
    const uint32_t mid = Pixel(5, 0);
    EXPECT_GT((mid >> 16) & 255, 0x80u);
    EXPECT_GT((mid >> 8) & 255, 0x20u);
}

TEST_F(TriangleDeviceTest, BlendModesAndModulation) {
    // Example, "alpha": texel alpha 0x80 over blue gives red 255 x 128 / 255 = 0x80 and blue 255 x
    // 127 / 255 = 0x7F, so 0x80007F. "Alpha modulated" gets the same alpha from diffuse 0x80 times
    // texel 0xFF. SELECTARG1 keeps the texel's 0xFF, giving pure red. "Texel times colour" gives
    // 0x80 x 0x80 / 255 = 0x40 and 0x80 x 0xFF / 255 = 0x80.
    struct Case {
        const char* name;
        uint32_t dst, tex, diffuse, src, dest, alphaOp, expected;
    } cases[] = {
        {"alpha", 0xFF0000FF, 0x80FF0000, 0xFFFFFFFF, BLEND_SRCALPHA, BLEND_INVSRCALPHA, TOP_SELECTARG1, 0x80007F},
        {"additive", 0xFF404040, 0xFF404040, 0xFFFFFFFF, BLEND_ONE, BLEND_ONE, TOP_SELECTARG1, 0x808080},
        {"alpha-add", 0xFF404040, 0x80808080, 0xFFFFFFFF, BLEND_SRCALPHA, BLEND_ONE, TOP_SELECTARG1, 0x808080},
        {"alpha modulated", 0xFF0000FF, 0xFFFF0000, 0x80FFFFFF, BLEND_SRCALPHA, BLEND_INVSRCALPHA, TOP_MODULATE, 0x80007F},
        {"alpha not modulated", 0xFF0000FF, 0xFFFF0000, 0x80FFFFFF, BLEND_SRCALPHA, BLEND_INVSRCALPHA, TOP_SELECTARG1, 0xFF0000},
        {"colour modulated", 0xFF000000, 0xFFFFFFFF, 0xFF804020, BLEND_SRCALPHA, BLEND_INVSRCALPHA, TOP_MODULATE, 0x804020},
        {"texel times colour", 0xFF000000, 0xFF808080, 0xFF80FF00, BLEND_SRCALPHA, BLEND_INVSRCALPHA, TOP_MODULATE, 0x408000},
    };
    // Each case first paints the destination colour opaque, with ONE/ZERO and no texture. It then
    // draws a one-texel texture with the case's diffuse, blend factors and alpha operation over
    // it, and reads a pixel inside both.
    for (const Case& c : cases) {
        mDevice->SetTexture(0, nullptr);
        Blend(BLEND_ONE, BLEND_ZERO);
        mDevice->BeginScene();
        Quad(-0.5f, -0.5f, 4, 4, c.dst);
        Blend(c.src, c.dest);
        mDevice->SetTextureStageState(0, TSS_ALPHAOP, c.alphaOp);
        mDevice->SetTexture(0, Texture(1, 1, {c.tex}));
        Quad(-0.5f, -0.5f, 4, 4, c.diffuse);
        mDevice->EndScene();
        EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, c.expected) << c.name;
    }
}

TEST_F(TriangleDeviceTest, GouraudAndDiffuseWithoutTexture) {
    mDevice->BeginScene();
    // Black vertices on the left and red on the right, so red must never drop from left to right
    // along a row.
    TLVertex q[4] = {V(-0.5f, -0.5f, 0xFF000000), V(-0.5f, 15.5f, 0xFF000000), V(15.5f, -0.5f, 0xFFFF0000),
                     V(15.5f, 15.5f, 0xFFFF0000)};
    ASSERT_EQ(mDevice->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, q, 4, 0), DD_OK);
    mDevice->EndScene();
    uint32_t prev = 0;
    for (int x = 0; x < 16; x++) {
        uint32_t r = (Pixel(x, 5) >> 16) & 255;
        EXPECT_GE(r, prev);
        prev = r;
    }
    // The end pixels sit half a pixel inside the vertices, so only values near 0 and near 0xFF are
    // expected, not exact ones.
    EXPECT_LT((Pixel(0, 5) >> 16) & 255, 16u);
    EXPECT_GT((Pixel(15, 5) >> 16) & 255, 0xE0u);
}

TEST_F(TriangleDeviceTest, LinesLightStartButNotEnd) {
    mDevice->BeginScene();
    TLVertex line[3] = {V(0, 0), V(10, 0), V(10.5f, 0.5f)};
    // Only the first two vertices are used. The segment from (0, 0) to (10, 0) lights columns 0 to
    // 9 but not its end pixel 10.
    ASSERT_EQ(mDevice->DrawPrimitive(PT_LINESTRIP, FVF_TLVERTEX, line, 2, 0), DD_OK);
    mDevice->EndScene();
    auto rows = Coverage();
    EXPECT_EQ(rows[0], "##########......");
    mDevice->BeginScene();
    // The third vertex adds a segment starting at (10, 0), which lights pixel 10 as its start. Its
    // end (10.5, 0.5) stays unlit, so row 1 stays dark.
    ASSERT_EQ(mDevice->DrawPrimitive(PT_LINESTRIP, FVF_TLVERTEX, line, 3, 0), DD_OK);
    mDevice->EndScene();
    rows = Coverage();
    EXPECT_EQ(rows[0], "###########.....");
    EXPECT_EQ(rows[1], "................");
    // Steep and reversed lines.
    mDevice->Clear(CLEAR_TARGET, 0xFF000000u, 1);
    mDevice->BeginScene();
    TLVertex steep[2] = {V(3, 9), V(3, 2)};
    ASSERT_EQ(mDevice->DrawPrimitive(PT_LINELIST, FVF_TLVERTEX, steep, 2, 0), DD_OK);
    mDevice->EndScene();
    // Drawn upwards from (3, 9) to (3, 2): rows 9 down to 3, seven pixels, with the start lit and
    // the end not.
    EXPECT_EQ(Lit(), 7);
    EXPECT_NE(Pixel(3, 9) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(3, 2) & 0xFFFFFF, 0u);
}

TEST_F(TriangleDeviceTest, ViewportClipsAndIsClampedToTheTarget) {
    Viewport3D v;
    v.mX = 4;
    v.mY = 4;
    v.mWidth = 1000;
    v.mHeight = 1000;
    ASSERT_EQ(mDevice->SetViewport(v), DD_OK);
    // The 1000 x 1000 size is clamped to what remains of the 16 x 16 target past (4, 4): 12 x 12.
    EXPECT_EQ(mDevice->GetViewport().mWidth, 12);
    EXPECT_EQ(mDevice->GetViewport().mHeight, 12);
    mDevice->BeginScene();
    Quad(-100, -100, 1000, 1000);
    mDevice->EndScene();
    EXPECT_EQ(Lit(), 12 * 12);
    EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, 0u);
    // Clear fills the viewport only.
    mDevice->Clear(CLEAR_TARGET, 0xFF123456u, 1);
    // Pixel (3, 3) lies outside the viewport, so it keeps the black from SetUp even through the
    // clear.
    EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0x123456u);
}

namespace {

// Triangles of every kind, inside, across and beyond a 16 x 16 target, from
// a fixed seed: sizes from a sliver to the whole target, corners on and off
// pixel centres, some turned, some textured.
std::vector<std::array<TLVertex, 3>> ScatteredTriangles(int count) {
    // The fixed seed yields the same triangles on every call, which the comparisons below rely on
    // when they draw the set twice.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-6.0f, 22.0f), size(0.2f, 14.0f), uv(0.0f, 1.0f);
    std::vector<std::array<TLVertex, 3>> out;
    for (int i = 0; i < count; i++) {
        const float x = pos(rng), y = pos(rng);
        const float w = size(rng), h = size(rng);
        // Halves are pixel edges, as pictures are drawn; the rest anywhere.
        const bool onEdges = i % 3 == 0;
        // Every third triangle snaps each coordinate to floor(v) - 0.5, a pixel edge; for example,
        // 7.8 becomes 6.5.
        auto at = [&](float v) { return onEdges ? std::floor(v) - 0.5f : v; };
        // Alpha is 0x80 with a random colour, so blended triangles show every overlap.
        const uint32_t c = 0x80000000u | (uint32_t(rng()) & 0x00FFFFFFu);
        // Odd i moves the second corner down by h, and i % 4 == 0 moves the third right by w. Each
        // triangle is right-angled, but the right angle falls on different corners.
        out.push_back({TLVertex{at(x), at(y), 0, 1, c, 0, uv(rng), uv(rng)},
                       TLVertex{at(x + w), at(y + (i % 2 ? h : 0)), 0, 1, c, 0, uv(rng), uv(rng)},
                       TLVertex{at(x + (i % 4 ? 0 : w)), at(y + h), 0, 1, c, 0, uv(rng), uv(rng)}});
    }
    return out;
}

}  // namespace

// Measuring puts no pixel and gives bounds that hold every pixel the same
// draw puts, a pixel or two to spare; nothing within the viewport gives none.
TEST_F(TriangleDeviceTest, MeasuringBoundsWhatADrawWouldPut) {
    auto tex = Texture(2, 2, {0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    mDevice->SetTexture(0, tex);
    mDevice->SetTextureStageState(0, TSS_MAGFILTER, FILTER_LINEAR);
    Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    for (const auto& tri : ScatteredTriangles(60)) {
        for (uint32_t type : {PT_TRIANGLELIST, PT_LINESTRIP}) {
            mDevice->Clear(CLEAR_TARGET, 0xFF000000u, 1);
            mDevice->BeginScene();
            // Draws between BeginMeasure and EndMeasure are measured, not drawn; the Lit check
            // that follows confirms no pixel changed.
            mDevice->BeginMeasure();
            ASSERT_EQ(mDevice->DrawPrimitive(type, FVF_TLVERTEX, tri.data(), 3, 0), DD_OK);
            int x = 0, y = 0, w = 0, h = 0;
            // any is false when nothing measured falls in the viewport; otherwise x, y, w, h give
            // the bounds' corner and size.
            const bool any = mDevice->EndMeasure(x, y, w, h);
            ASSERT_EQ(Lit(), 0);
            // The same draw again after EndMeasure, this time really drawn, gives the pixels the
            // bounds must hold.
            ASSERT_EQ(mDevice->DrawPrimitive(type, FVF_TLVERTEX, tri.data(), 3, 0), DD_OK);
            mDevice->EndScene();
            const auto rows = Coverage();
            // The lit pixels' bounds as half-open ranges. Starting at left = 16 and right = 0
            // leaves left >= right when nothing is lit.
            int left = 16, top = 16, right = 0, bottom = 0;
            for (int py = 0; py < 16; py++)
                for (int px = 0; px < 16; px++)
                    if (rows[size_t(py)][size_t(px)] == '#') {
                        left = std::min(left, px);
                        top = std::min(top, py);
                        right = std::max(right, px + 1);
                        bottom = std::max(bottom, py + 1);
                    }
            if (left >= right) continue;  // nothing put (beyond the target, or too thin)
            ASSERT_TRUE(any);
            EXPECT_LE(x, left);
            EXPECT_LE(y, top);
            EXPECT_GE(x + w, right);
            EXPECT_GE(y + h, bottom);
            // Horizontally the bounds must also stay inside the 16-pixel target.
            EXPECT_GE(x, 0);
            EXPECT_LE(x + w, 16);
        }
    }
    // Wholly beyond the viewport: nothing; a corner not a number: all of it.
    mDevice->BeginScene();
    mDevice->BeginMeasure();
    // The quad from (20, 20) lies wholly past the 16 x 16 viewport.
    Quad(20, 20, 4, 4);
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_FALSE(mDevice->EndMeasure(x, y, w, h));
    mDevice->BeginMeasure();
    // With a NaN x the measured bounds must span the viewport's full width, 0 to 16.
    TLVertex odd[3] = {V(2, 2), V(std::numeric_limits<float>::quiet_NaN(), 3), V(4, 8)};
    ASSERT_EQ(mDevice->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, odd, 3, 0), DD_OK);
    EXPECT_TRUE(mDevice->EndMeasure(x, y, w, h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 16);
    mDevice->EndScene();
}

// Limits (rectangles that do not overlap) keep pixels out as a viewport
// does: inside each, every draw and clear puts exactly what it puts without
// them; outside all of them nothing changes.
TEST_F(TriangleDeviceTest, LimitsLeaveThePixelsInsideThemAsTheyWouldBe) {
    std::vector<uint32_t> texels(8 * 8);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = (i % 3 ? 0xFF000000u : 0x40000000u) | uint32_t(i * 0x050301);
    auto tex = Texture(8, 8, texels);
    // Each run first clears the whole target with no limits, so every pixel outside the limits
    // keeps 0x102030. It then sets the limits and draws a clear, the scattered triangles and two
    // pictures. The run with no limits is the reference.
    auto draw = [&](const std::vector<Viewport3D>& limits, bool linear) {
        mDevice->SetLimits({});
        mDevice->Clear(CLEAR_TARGET, 0xFF102030u, 1);
        mDevice->SetLimits(limits);
        mDevice->SetTexture(0, tex);
        mDevice->SetTextureStageState(0, TSS_MAGFILTER, linear ? FILTER_LINEAR : FILTER_POINT);
        Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        mDevice->BeginScene();
        // This clear, made inside the scene and under the limits, may touch only pixels inside
        // them, just like the draws.
        mDevice->Clear(CLEAR_TARGET, 0xFF405060u, 1);
        for (const auto& tri : ScatteredTriangles(80))
            EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, tri.data(), 3, 0), DD_OK);
        Quad(1.5f, 2.5f, 8, 8);
        Quad(3.25f, 0.75f, 8, 8);
        mDevice->EndScene();
        // Limits are dropped again before the pixels are read and before the next run.
        mDevice->SetLimits({});
        std::vector<uint32_t> out;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) out.push_back(Pixel(x, y) & 0xFFFFFF);
        return out;
    };
    // An empty list means no limits at all. A list holding only a zero-height rectangle keeps
    // every pixel out, so that run leaves the whole target at 0x102030.
    const std::vector<std::vector<Viewport3D>> cases = {
        {{3, 4, 7, 5}},
        {{0, 0, 16, 1}, {15, 1, 1, 15}, {5, 5, 1, 1}},
        {{0, 9, 16, 7}, {2, 2, 4, 4}},
        {{0, 0, 1, 0}},  // an empty one: nothing
    };
    for (bool linear : {false, true}) {
        const std::vector<uint32_t> whole = draw({}, linear);
        for (const auto& limits : cases) {
            const std::vector<uint32_t> part = draw(limits, linear);
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++) {
                    bool inside = false;
                    for (const Viewport3D& v : limits)
                        inside = inside || (x >= v.mX && x < v.mX + v.mWidth && y >= v.mY && y < v.mY + v.mHeight);
                    const uint32_t expected = inside ? whole[size_t(y * 16 + x)] : 0x102030u;
                    ASSERT_EQ(part[size_t(y * 16 + x)], expected)
                        << x << "," << y << " with " << limits.size() << " limits, linear " << linear;
                }
        }
    }
}

// Listing what it measures, the device names each draw by everything that
// makes its pixels: the same draw over the same texture gets the same name,
// any change another; a draw that puts nothing is not listed.
TEST_F(TriangleDeviceTest, MeasuredDrawsAreNamedByWhatMakesTheirPixels) {
    auto tex = Texture(4, 4, std::vector<uint32_t>(16, 0xFF8040C0u));
    auto other = Texture(4, 4, std::vector<uint32_t>(16, 0xFF8040C0u));
    // Sets the state every measured draw starts from: the full 16 x 16 viewport, tex with point
    // filtering, texel times colour, and alpha blending.
    auto reset = [&] {
        Viewport3D whole;
        whole.mWidth = whole.mHeight = 16;
        mDevice->SetViewport(whole);
        mDevice->SetTexture(0, tex);
        mDevice->SetTextureStageState(0, TSS_MAGFILTER, FILTER_POINT);
        mDevice->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    };
    // Applies one change to that state and measures the same quad at (2.5, 3.5) into a fresh list,
    // which it returns. The target is never drawn on.
    auto measure = [&](const std::function<void()>& change) {
        reset();
        change();
        std::vector<MeasuredDraw> draws;
        mDevice->BeginScene();
        mDevice->BeginMeasure(&draws);
        Quad(2.5f, 3.5f, 4, 4);
        int x, y, w, h;
        mDevice->EndMeasure(x, y, w, h);
        mDevice->EndScene();
        return draws;
    };
    const std::vector<MeasuredDraw> first = measure([] {});
    ASSERT_EQ(first.size(), 1u);
    // Same state, texture and quad give the same hash, so the name does not depend on when the
    // draw is made.
    EXPECT_EQ(measure([] {})[0].mHash, first[0].mHash);
    // The quad spans 2.5 to 6.5 across and lights columns 3 to 6, so the listed bounds must reach
    // from 3 or less to 7 or more.
    EXPECT_LE(first[0].mX, 3);
    EXPECT_GE(first[0].mX + first[0].mWidth, 7);
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"another texture of the same texels", [&] { mDevice->SetTexture(0, other); }},
        {"the texture written", [&] {
             // A lock and unlock that leave the texels untouched must still change the name.
             TextureDesc d;
             ASSERT_EQ(tex->Lock(d, 0), DD_OK);
             ASSERT_EQ(tex->Unlock(), DD_OK);
         }},
        {"filtered", [&] { mDevice->SetTextureStageState(0, TSS_MAGFILTER, FILTER_LINEAR); }},
        {"added", [&] { Blend(BLEND_ONE, BLEND_ONE); }},
        {"opaque", [&] { mDevice->SetRenderState(RS_ALPHABLENDENABLE, 0); }},
        {"colour alone", [&] { mDevice->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG2); }},
        {"another viewport", [&] { mDevice->SetViewport(Viewport3D{0, 0, 15, 16}); }},
    };
    for (const auto& c : changes) {
        const std::vector<MeasuredDraw> changed = measure(c.change);
        ASSERT_EQ(changed.size(), 1u) << c.what;
        EXPECT_NE(changed[0].mHash, first[0].mHash) << c.what;
    }
    // Moved a quarter pixel, or another colour: another name.
    measure([] {});
    // Starts from the same state; the draws below go into one list in the order made.
    std::vector<MeasuredDraw> draws;
    mDevice->BeginScene();
    mDevice->BeginMeasure(&draws);
    Quad(2.75f, 3.5f, 4, 4);
    // This colour differs from white only in the lowest blue bit.
    Quad(2.5f, 3.5f, 4, 4, 0xFFFFFFFEu);
    Quad(30, 30, 4, 4);  // beyond the viewport: not listed
    ASSERT_EQ(mDevice->Clear(CLEAR_TARGET, 0xFF00FF00u, 1), DD_OK);
    int x, y, w, h;
    mDevice->EndMeasure(x, y, w, h);
    mDevice->EndScene();
    // Three entries: the shifted quad, the recoloured quad and the clear. The quad past the
    // viewport adds none.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_NE(draws[0].mHash, first[0].mHash);
    EXPECT_NE(draws[1].mHash, first[0].mHash);
    // A clear while measuring clears nothing and is listed over the viewport.
    EXPECT_EQ(Lit(), 0);
    EXPECT_EQ(draws[2].mX, 0);
    EXPECT_EQ(draws[2].mWidth, 16);
    EXPECT_EQ(draws[2].mHeight, 16);
}

// Blended by its alpha, a picture whose edges are clear is listed where its
// other texels land (a pixel or two to spare, every pixel it puts within),
// not over all its quad; one wholly clear is not listed.
TEST_F(TriangleDeviceTest, AMeasuredPictureIsPlacedWhereItsTexelsThatAreNotClearLand) {
    // Texels that are not clear in columns 2-4 of rows 5-6.
    std::vector<uint32_t> texels(8 * 8, 0x00FFFFFFu);
    for (int y = 5; y <= 6; y++)
        for (int x = 2; x <= 4; x++) texels[size_t(y * 8 + x)] = 0xC0FF8000u;
    auto tex = Texture(8, 8, texels);
    // Positions on and off pixel edges and sizes 6, 8, 12 and 16 for an 8 x 8 texture, with point
    // or linear filtering.
    const struct {
        float x, y, size;
        bool linear;
    } cases[] = {{-0.5f, -0.5f, 8, false}, {3.25f, 1.75f, 8, true}, {-0.5f, -0.5f, 16, true},
                 {0.3f, -2.2f, 12, false}, {4, 4, 6, true}};
    for (const auto& c : cases) {
        mDevice->Clear(CLEAR_TARGET, 0xFF000000u, 1);
        mDevice->SetTexture(0, tex);
        mDevice->SetTextureStageState(0, TSS_MAGFILTER, c.linear ? FILTER_LINEAR : FILTER_POINT);
        Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        std::vector<MeasuredDraw> draws;
        mDevice->BeginScene();
        mDevice->BeginMeasure(&draws);
        Quad(c.x, c.y, c.size, c.size);
        int x, y, w, h;
        // Measuring ends before the real draw of the same quad, whose lit pixels the listed
        // rectangle must hold.
        mDevice->EndMeasure(x, y, w, h);
        Quad(c.x, c.y, c.size, c.size);
        mDevice->EndScene();
        ASSERT_EQ(draws.size(), 1u);
        const MeasuredDraw& d = draws[0];
        const auto rows = Coverage();
        for (int py = 0; py < 16; py++)
            for (int px = 0; px < 16; px++)
                if (rows[size_t(py)][size_t(px)] == '#') {
                    ASSERT_GE(px, d.mX) << c.x << "," << c.y;
                    ASSERT_LT(px, d.mX + d.mWidth) << c.x << "," << c.y;
                    ASSERT_GE(py, d.mY) << c.x << "," << c.y;
                    ASSERT_LT(py, d.mY + d.mHeight) << c.x << "," << c.y;
                }
        // The block is 3 texels wide and 2 tall, so 5 and 4 scaled, plus 4, leave a margin. At
        // size 16 (scale 2) the width may be at most 14 and the height at most 12, both less than
        // the quad's 16.
        const float scale = c.size / 8;
        EXPECT_LE(d.mWidth, int(5 * scale) + 4) << c.x << "," << c.y;
        EXPECT_LE(d.mHeight, int(4 * scale) + 4) << c.x << "," << c.y;
    }
    // Repeated (coordinates beyond the texture) or opaque: its whole quad.
    for (bool repeated : {true, false}) {
        std::vector<MeasuredDraw> draws;
        // With repeated true, blending stays on and u runs to 2, past the texture. With it false,
        // blending is off, so the clear texels are written too.
        mDevice->SetRenderState(RS_ALPHABLENDENABLE, repeated ? 1 : 0);
        mDevice->BeginScene();
        mDevice->BeginMeasure(&draws);
        Quad(-0.5f, -0.5f, 8, 8, 0xFFFFFFFF, repeated ? 2.0f : 1.0f, 1);
        int x, y, w, h;
        mDevice->EndMeasure(x, y, w, h);
        mDevice->EndScene();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_GE(draws[0].mWidth, 8) << repeated;
        EXPECT_GE(draws[0].mHeight, 8) << repeated;
    }
    // Every texel has alpha 0, so a blended draw would change nothing, and it must not be listed.
    auto clear = Texture(8, 8, std::vector<uint32_t>(64, 0x00FFFFFFu));
    mDevice->SetTexture(0, clear);
    Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    std::vector<MeasuredDraw> draws;
    mDevice->BeginScene();
    mDevice->BeginMeasure(&draws);
    Quad(-0.5f, -0.5f, 8, 8);
    int x, y, w, h;
    mDevice->EndMeasure(x, y, w, h);
    mDevice->EndScene();
    EXPECT_TRUE(draws.empty());
}

// A viewport only keeps pixels out: inside it every draw puts exactly the
// pixels it puts without one (partial redraws of a screen rely on it).
TEST_F(TriangleDeviceTest, AViewportLeavesThePixelsInsideAsTheyWouldBe) {
    std::vector<uint32_t> texels(8 * 8);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = (i % 3 ? 0xFF000000u : 0x40000000u) | uint32_t(i * 0x050301);
    auto tex = Texture(8, 8, texels);
    // Like the limits case, but through SetViewport: the full viewport for the first clear, then
    // the limit, and no clear inside the scene.
    auto draw = [&](const Viewport3D* limit, bool linear) {
        Viewport3D whole;
        whole.mWidth = whole.mHeight = 16;
        mDevice->SetViewport(whole);
        mDevice->Clear(CLEAR_TARGET, 0xFF102030u, 1);
        if (limit != nullptr) mDevice->SetViewport(*limit);
        mDevice->SetTexture(0, tex);
        mDevice->SetTextureStageState(0, TSS_MAGFILTER, linear ? FILTER_LINEAR : FILTER_POINT);
        Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        mDevice->BeginScene();
        for (const auto& tri : ScatteredTriangles(80))
            EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, tri.data(), 3, 0), DD_OK);
        Quad(1.5f, 2.5f, 8, 8);  // an unscaled picture
        Quad(3.25f, 0.75f, 8, 8);
        mDevice->EndScene();
        std::vector<uint32_t> out;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) out.push_back(Pixel(x, y) & 0xFFFFFF);
        return out;
    };
    // A middle block, the top row, the right column, a single pixel and the bottom seven rows.
    const Viewport3D limits[] = {{3, 4, 7, 5}, {0, 0, 16, 1}, {15, 0, 1, 16}, {5, 5, 1, 1}, {0, 9, 16, 7}};
    for (bool linear : {false, true}) {
        const std::vector<uint32_t> whole = draw(nullptr, linear);
        for (const Viewport3D& v : limits) {
            const std::vector<uint32_t> part = draw(&v, linear);
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++) {
                    // Each run has one viewport, so inside is a single rectangle test; outside it
                    // the pixel must keep the first clear's colour.
                    const bool inside = x >= v.mX && x < v.mX + v.mWidth && y >= v.mY && y < v.mY + v.mHeight;
                    const uint32_t expected = inside ? whole[size_t(y * 16 + x)] : 0x102030u;
                    ASSERT_EQ(part[size_t(y * 16 + x)], expected)
                        << "pixel " << x << "," << y << " viewport " << v.mX << "," << v.mY << " " << v.mWidth
                        << "x" << v.mHeight << (linear ? " filtered" : "");
                }
        }
    }
}

TEST_F(TriangleDeviceTest, HugeAndDegenerateVerticesAreHarmless) {
    mDevice->BeginScene();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Coordinates of ±1e30, NaN and infinity mixed with one ordinary vertex. As a fan the six
    // vertices make four triangles, and as a strip five segments; each draw must still return
    // DD_OK.
    TLVertex bad[6] = {V(1e30f, 1e30f), V(-1e30f, 5), V(3, -1e30f), V(nan, 1), V(inf, 2), V(4, 4)};
    EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLEFAN, FVF_TLVERTEX, bad, 6, 0), DD_OK);
    EXPECT_EQ(mDevice->DrawPrimitive(PT_LINESTRIP, FVF_TLVERTEX, bad, 6, 0), DD_OK);
    // The third corner sits 0.00001 from the second, so the triangle has almost no area.
    TLVertex thin[3] = {V(0, 0, 0xFF000000), V(15, 15, 0xFFFFFFFF), V(15.00001f, 15, 0xFF00FF00)};
    EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, thin, 3, 0), DD_OK);
    mDevice->EndScene();
}

TEST_F(TriangleDeviceTest, SixteenBitTargetAndTextureFormats) {
    // The device is dropped before its target is replaced, then created again on the 8 x 8 R5G6B5
    // target.
    mDevice.reset();
    MakeTarget(PixelFormat::R5G6B5(), 8, 8);
    std::shared_ptr<Direct3D> d3d;
    ASSERT_EQ(QueryDirect3D(mDisplay.get(), d3d), DD_OK);
    ASSERT_EQ(d3d->CreateDevice(mTarget, mDevice), DD_OK);
    mDevice->Clear(CLEAR_TARGET, 0xFF000000u, 1);
    // An A4R4G4B4 texel 0xF84F: alpha 15, red 8, green 4, blue 15.
    std::shared_ptr<Texture3D> t;
    ASSERT_EQ(mDevice->CreateTexture(1, 1, PixelFormat::A4R4G4B4(), t), DD_OK);
    TextureDesc d;
    ASSERT_EQ(t->Lock(d, LOCK_WRITEONLY), DD_OK);
    const uint16_t texel = 0xF84F;
    std::memcpy(d.mPixels, &texel, 2);
    ASSERT_EQ(t->Unlock(), DD_OK);
    mDevice->SetTexture(0, t);
    mDevice->BeginScene();
    Quad(-0.5f, -0.5f, 2, 2);
    mDevice->EndScene();
    // 0x88 red, 0x44 green, 0xFF blue in 5-6-5.
    EXPECT_EQ(Pixel(0, 0), (0x88u >> 3) << 11 | (0x44u >> 2) << 5 | 0x1Fu);
    // The 2 x 2 quad covers pixels 0 and 1 in each direction, so (2, 2) keeps black.
    EXPECT_EQ(Pixel(2, 2), 0u);
}

TEST_F(TriangleDeviceTest, PaletteTextureUsesEntryFlagsAsAlpha) {
    std::shared_ptr<Texture3D> t;
    ASSERT_EQ(mDevice->CreateTexture(2, 1, PixelFormat::Palette8(), t), DD_OK);
    // Entry flags act as alpha. Entry 1 is opaque; entry 2 is white with alpha 0, so blended it
    // leaves the black target showing.
    PaletteEntry entries[256] = {};
    entries[1] = {0x10, 0x20, 0x30, 0xFF};
    entries[2] = {0xFF, 0xFF, 0xFF, 0x00};
    std::shared_ptr<Palette> pal;
    ASSERT_EQ(mDisplay->CreatePalette(PAL_8BIT | PAL_ALLOW256 | PAL_ALPHA, entries, pal), DD_OK);
    ASSERT_EQ(t->SetPalette(pal), DD_OK);
    // The two texels as one row of pixels at the target's corner.
    auto drawRow = [&] {
        mDevice->BeginScene();
        Quad(-0.5f, -0.5f, 2, 1);
        mDevice->EndScene();
    };
    auto setFirstIndex = [&](uint8_t index) {
        TextureDesc desc;
        ASSERT_EQ(t->Lock(desc, LOCK_WRITEONLY), DD_OK);
        static_cast<uint8_t*>(desc.mPixels)[0] = index;
        ASSERT_EQ(t->Unlock(), DD_OK);
    };
    TextureDesc d;
    ASSERT_EQ(t->Lock(d, LOCK_WRITEONLY), DD_OK);
    static_cast<uint8_t*>(d.mPixels)[0] = 1;
    static_cast<uint8_t*>(d.mPixels)[1] = 2;
    ASSERT_EQ(t->Unlock(), DD_OK);
    mDevice->SetTexture(0, t);
    Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    drawRow();
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(Pixel(1, 0) & 0xFFFFFF, 0u);

    // New entries, another palette, no palette: each draw uses what the
    // texture has now.
    const PaletteEntry green{0x00, 0xC0, 0x00, 0xFF};
    // Changing entry 1 of the palette already set must show in the next draw without setting the
    // palette again.
    ASSERT_EQ(pal->SetEntries(1, 1, &green), DD_OK);
    drawRow();
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0x00C000u);
    // Entry 1 becomes blue for the palette made next, which then replaces pal on the texture.
    entries[1] = {0x00, 0x00, 0x90, 0xFF};
    std::shared_ptr<Palette> other;
    ASSERT_EQ(mDisplay->CreatePalette(PAL_8BIT | PAL_ALLOW256 | PAL_ALPHA, entries, other), DD_OK);
    ASSERT_EQ(t->SetPalette(other), DD_OK);
    drawRow();
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0x000090u);
    // New indices under the palette drawn with last.
    const PaletteEntry grey{0x40, 0x50, 0x60, 0xFF};
    // Setting entry 3 alone changes nothing while the first texel still holds index 1.
    ASSERT_EQ(other->SetEntries(3, 1, &grey), DD_OK);
    drawRow();
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0x000090u);
    setFirstIndex(3);
    drawRow();
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0x405060u);
    setFirstIndex(1);
    // Index 1 again with the palette removed: pixel 0 must come out black.
    ASSERT_EQ(t->SetPalette(nullptr), DD_OK);
    drawRow();
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0u);
}

// The screen's shades and pictures: untextured one-colour quads, an unscaled
// row of opaque and see-through texels, and point-sampled palette textures
// (unscaled and stretched), opaque or blended, give each channel
// Div255(source x alpha + background x (255 - alpha)).
TEST_F(TriangleDeviceTest, ShadesAndPalettePicturesBlendEachPixel) {
    const uint32_t background = 0x203040;
    // Blends one ARGB colour over background with the same Div255 rounding. For example, alpha 128
    // with channel 0xE0 over 0x20 gives 224 x 128 + 32 x 127 = 32736, and (32736 + 1 + 127) >> 8 =
    // 128, or 0x80.
    auto over = [&](uint32_t argb) {
        const uint32_t a = argb >> 24;
        uint32_t r = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = ((argb >> shift) & 255) * a + ((background >> shift) & 255) * (255 - a);
            r |= ((c + 1 + (c >> 8)) >> 8) << shift;
        }
        return r;
    };
    // Paints the whole target the background colour with an untextured opaque quad; each scene
    // calls it before the quad being checked.
    auto clear = [&] {
        mDevice->SetTexture(0, nullptr);
        Blend(BLEND_ONE, BLEND_ZERO);
        Quad(-0.5f, -0.5f, 16, 16, 0xFF000000u | background);
    };
    // Alpha 0 and 255 are the ends: blended, 0 must leave the background and 255 the colour
    // itself. 1 and 254 check the rounding next to them.
    for (uint32_t alpha : {0u, 1u, 128u, 254u, 255u}) {
        for (bool blend : {true, false}) {
            const uint32_t colour = alpha << 24 | 0xE08040u;
            mDevice->BeginScene();
            clear();
            if (blend) Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
            else mDevice->SetRenderState(RS_ALPHABLENDENABLE, 0);
            // Covers columns 2 to 6 and rows 2 to 4, so (2, 2) and (6, 4) are opposite corners
            // inside, and (7, 2) lies just outside.
            Quad(1.5f, 1.5f, 5, 3, colour);
            mDevice->EndScene();
            const uint32_t want = blend ? over(colour) : colour & 0xFFFFFF;
            EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, want) << alpha << " " << blend;
            EXPECT_EQ(Pixel(6, 4) & 0xFFFFFF, want) << alpha << " " << blend;
            EXPECT_EQ(Pixel(7, 2) & 0xFFFFFF, background) << alpha << " " << blend;
        }
    }

    // An unscaled row of ARGB texels: an opaque run of five, then mixed ones.
    std::vector<uint32_t> row(16, 0xFF000000u);
    const uint32_t rowAlphas[10] = {255, 255, 255, 255, 255, 128, 0, 255, 37, 255};
    // Texels 0 to 4 are opaque, and 5 to 9 mix alphas 128, 0, 255 and 37. Texels 10 to 15 keep
    // opaque black and lie past the drawn range.
    for (int i = 0; i < 10; i++) row[size_t(i)] = rowAlphas[i] << 24 | uint32_t(20 * i) << 16 | 0x8000u | uint32_t(250 - 20 * i);
    auto argb = Texture(16, 1, row);
    mDevice->BeginScene();
    clear();
    mDevice->SetTexture(0, argb);
    Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    Quad(0.5f, 5.5f, 10, 1, 0xFFFFFFFF, 10.0f / 16, 1);  // texel i on pixel 1 + i
    mDevice->EndScene();
    for (int i = 0; i < 10; i++) EXPECT_EQ(Pixel(1 + i, 6) & 0xFFFFFF, over(row[size_t(i)])) << i;
    // Pixel 11 is just right of the drawn row.
    EXPECT_EQ(Pixel(11, 6) & 0xFFFFFF, background);

    std::shared_ptr<Texture3D> t;
    ASSERT_EQ(mDevice->CreateTexture(4, 1, PixelFormat::Palette8(), t), DD_OK);
    PaletteEntry entries[256] = {};
    const uint8_t alphas[4] = {255, 128, 0, 37};
    // Entries 1 to 4 carry alphas 255, 128, 0 and 37 in their flags, and the texels hold indices 1
    // to 4.
    for (int i = 0; i < 4; i++) entries[i + 1] = {uint8_t(0x30 * i + 0x10), 0xC0, uint8_t(0xF0 - 0x20 * i), alphas[i]};
    std::shared_ptr<Palette> pal;
    ASSERT_EQ(mDisplay->CreatePalette(PAL_8BIT | PAL_ALLOW256 | PAL_ALPHA, entries, pal), DD_OK);
    ASSERT_EQ(t->SetPalette(pal), DD_OK);
    TextureDesc d;
    ASSERT_EQ(t->Lock(d, LOCK_WRITEONLY), DD_OK);
    for (int i = 0; i < 4; i++) static_cast<uint8_t*>(d.mPixels)[i] = uint8_t(i + 1);
    ASSERT_EQ(t->Unlock(), DD_OK);
    for (bool blend : {true, false}) {
        mDevice->BeginScene();
        clear();
        mDevice->SetTexture(0, t);
        if (blend) Blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        else mDevice->SetRenderState(RS_ALPHABLENDENABLE, 0);
        Quad(1.5f, 0.5f, 4, 1);   // texel i on pixel 2 + i
        Quad(1.5f, 2.5f, 8, 1);   // texel i on pixels 2 + 2i and 3 + 2i
        mDevice->EndScene();
        for (int i = 0; i < 4; i++) {
            const PaletteEntry& e = entries[i + 1];
            // The expected colour comes from the entry, with its flags in the alpha byte, as the
            // device reads them.
            const uint32_t argb = uint32_t(e.mFlags) << 24 | uint32_t(e.mRed) << 16 | uint32_t(e.mGreen) << 8 | e.mBlue;
            const uint32_t want = blend ? over(argb) : argb & 0xFFFFFF;
            EXPECT_EQ(Pixel(2 + i, 1) & 0xFFFFFF, want) << blend << " " << i;
            EXPECT_EQ(Pixel(2 + 2 * i, 3) & 0xFFFFFF, want) << blend << " " << i;
            EXPECT_EQ(Pixel(3 + 2 * i, 3) & 0xFFFFFF, want) << blend << " " << i;
        }
    }
}

TEST_F(TriangleDeviceTest, TexturesReadBackWhatWasWritten) {
    std::shared_ptr<Texture3D> t;
    ASSERT_EQ(mDevice->CreateTexture(4, 2, PixelFormat::R5G6B5(), t), DD_OK);
    TextureDesc d;
    ASSERT_EQ(t->Lock(d, LOCK_WRITEONLY), DD_OK);
    // Four 2-byte texels per row give a pitch of 8 with no padding.
    EXPECT_EQ(d.mPitch, 8);
    for (int i = 0; i < 8; i++) reinterpret_cast<uint16_t*>(d.mPixels)[i] = uint16_t(0x1234 + i);
    // A texture already locked refuses a second lock. Likewise, an Unlock after the first reports
    // DDERR_NOTLOCKED.
    EXPECT_EQ(t->Lock(d, LOCK_READONLY), DDERR_SURFACEBUSY);
    ASSERT_EQ(t->Unlock(), DD_OK);
    EXPECT_EQ(t->Unlock(), DDERR_NOTLOCKED);
    ASSERT_EQ(t->Lock(d, LOCK_READONLY), DD_OK);
    for (int i = 0; i < 8; i++) EXPECT_EQ(reinterpret_cast<uint16_t*>(d.mPixels)[i], 0x1234 + i);
    t->Unlock();
    // Sizes the caps refuse.
    EXPECT_EQ(mDevice->CreateTexture(3, 4, PixelFormat::A8R8G8B8(), t), D3DERR_TEXTURE_BADSIZE);
    EXPECT_EQ(mDevice->CreateTexture(4096, 4, PixelFormat::A8R8G8B8(), t), D3DERR_TEXTURE_BADSIZE);
    EXPECT_EQ(mDevice->CreateTexture(4, 4, PixelFormat::X8R8G8B8(), t), D3DERR_WRONGTEXTUREFORMAT);
}

TEST_F(TriangleDeviceTest, DrawingWithALockedTextureIsRefused) {
    // A 16-bit texture: its drawn form is only rebuilt at the unlock.
    for (uint32_t flags : {LOCK_WRITEONLY, LOCK_READONLY}) {
        std::shared_ptr<Texture3D> t;
        ASSERT_EQ(mDevice->CreateTexture(2, 2, PixelFormat::R5G6B5(), t), DD_OK);
        TextureDesc d;
        ASSERT_EQ(t->Lock(d, LOCK_WRITEONLY), DD_OK);
        // 0xFF bytes set every bit of each R5G6B5 texel, which draws as white.
        std::memset(d.mPixels, 0xFF, size_t(d.mPitch) * 2);
        ASSERT_EQ(t->Unlock(), DD_OK);
        ASSERT_EQ(mDevice->SetTexture(0, t), DD_OK);
        mDevice->Clear(CLEAR_TARGET, 0xFF000000u, 1);
        ASSERT_EQ(t->Lock(d, flags), DD_OK);
        ASSERT_EQ(mDevice->BeginScene(), DD_OK);
        TLVertex q[4] = {V(-0.5f, -0.5f, 0xFFFFFFFF, 0, 0), V(-0.5f, 3.5f, 0xFFFFFFFF, 0, 1),
                         V(3.5f, -0.5f, 0xFFFFFFFF, 1, 0), V(3.5f, 3.5f, 0xFFFFFFFF, 1, 1)};
        // While the texture is locked, with either flag, the draw is refused and puts no pixel.
        EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, q, 4, 0), D3DERR_TEXTURE_LOCKED)
            << flags;
        EXPECT_EQ(Lit(), 0) << flags;
        // Unlocked, the same draw goes through.
        ASSERT_EQ(t->Unlock(), DD_OK);
        EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLESTRIP, FVF_TLVERTEX, q, 4, 0), DD_OK);
        ASSERT_EQ(mDevice->EndScene(), DD_OK);
        // The 4 x 4 quad lights 16 pixels.
        EXPECT_EQ(Lit(), 16) << flags;
        EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST_F(TriangleDeviceTest, ScenesStatesAndInjectedFailures) {
    TLVertex q[3] = {V(0, 0), V(4, 0), V(0, 4)};
    // Outside a scene both drawing and EndScene fail; inside one, a second BeginScene fails.
    EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, q, 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(mDevice->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(mDevice->BeginScene(), DD_OK);
    EXPECT_EQ(mDevice->BeginScene(), D3DERR_SCENE_IN_SCENE);
    // Point lists and any vertex format other than FVF_TLVERTEX are refused.
    EXPECT_EQ(mDevice->DrawPrimitive(PT_POINTLIST, FVF_TLVERTEX, q, 3, 0), D3DERR_INVALIDPRIMITIVETYPE);
    EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLELIST, 0x144, q, 3, 0), D3DERR_INVALIDVERTEXFORMAT);
    // The three calls show the injected DDERR_GENERIC on the second DrawPrimitive only, with the
    // calls around it succeeding.
    Inject3DFailure(Device3DCall::DrawPrimitive, DDERR_GENERIC, 1);
    EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, q, 3, 0), DD_OK);
    EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, q, 3, 0), DDERR_GENERIC);
    EXPECT_EQ(mDevice->DrawPrimitive(PT_TRIANGLELIST, FVF_TLVERTEX, q, 3, 0), DD_OK);
    // With recording on, the draw is kept with its primitive type and vertices; vertex 1 is (4,
    // 0), so its x is 4.
    Record3DDraws(true);
    mDevice->DrawPrimitive(PT_TRIANGLEFAN, FVF_TLVERTEX, q, 3, 0);
    ASSERT_EQ(Recorded3DDraws().size(), 1u);
    EXPECT_EQ(Recorded3DDraws()[0].mType, uint32_t(PT_TRIANGLEFAN));
    EXPECT_EQ(Recorded3DDraws()[0].mVertices[1].x, 4.0f);
    ASSERT_EQ(mDevice->EndScene(), DD_OK);
    // A lost render target cannot be set.
    mDisplay->LoseVideoSurfaces();
    std::shared_ptr<Surface> video;
    SurfaceDesc d;
    d.mFlags = DESC_CAPS | DESC_WIDTH | DESC_HEIGHT;
    d.mCaps = CAPS_OFFSCREEN | CAPS_3DDEVICE | CAPS_VIDEOMEMORY;
    d.mWidth = d.mHeight = 4;
    ASSERT_EQ(mDisplay->CreateSurface(d, video), DD_OK);
    // Lost after creation, the video-memory surface is refused as a render target, while the
    // system-memory target is still accepted.
    mDisplay->LoseVideoSurfaces();
    EXPECT_EQ(mDevice->SetRenderTarget(video), DDERR_SURFACELOST);
    EXPECT_EQ(mDevice->SetRenderTarget(mTarget), DD_OK);
}

}  // namespace
