// The span loops made for common cases against the general loop: on every
// texture, colour, blend and target they must write the same pixels, in the
// SSE2 form and in the AVX2 form.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/TriangleRaster.h"
#include "tests/platform/PixelLoopForms.h"

namespace {

using namespace plat;
using namespace plat::raster3d;

constexpr int kW = 24, kH = 20, kTex = 8;

struct Format {
    const char* mName;
    int mBytes;
    uint32_t mMask[4];  // alpha, red, green, blue
};
const Format kFormats[] = {
    {"xrgb8888", 4, {0, 0xFF0000, 0xFF00, 0xFF}},
    {"argb8888", 4, {0xFF000000u, 0xFF0000, 0xFF00, 0xFF}},
    {"rgb565", 2, {0, 0xF800, 0x07E0, 0x001F}},
};

// How a quad's texels land on pixels.
enum class Sampling { Centred, Blurred, Either };
struct Placement {
    const char* mName;
    float mX, mY, mW, mH;      // quad corners in pixels
    float mU0, mV0, mU1, mV1;  // texture corners in texels
    bool mSwapUV;              // u runs down the quad, v across (a quarter turn)
    Sampling mSampling;
};
const Placement kPlacements[] = {
    {"unscaled inside", 2.5f, 3.5f, 6, 5, 1, 2, 7, 7, false, Sampling::Centred},
    {"unscaled past every edge", 1.5f, 1.5f, 14, 13, -3, -2, 11, 11, false, Sampling::Centred},
    {"clipped on the left and top", -4.5f, -3.5f, 10, 9, 0, 0, 10, 9, false, Sampling::Centred},
    {"clipped on the right and bottom", 17.5f, 14.5f, 8, 8, 0, 0, 8, 8, false, Sampling::Centred},
    {"mirrored", 4.5f, 4.5f, 8, 8, 8, 8, 0, 0, false, Sampling::Centred},
    {"quarter turn", 3.5f, 2.5f, 6, 8, 0, 0, 6, 8, true, Sampling::Centred},
    {"quarter pixel across", 2.25f, 3.5f, 6, 5, 1, 2, 7, 7, false, Sampling::Blurred},
    {"quarter pixel down", 2.5f, 3.75f, 6, 5, 1, 2, 7, 7, false, Sampling::Blurred},
    {"half texel of texture", 2.5f, 3.5f, 6, 5, 1.5f, 2, 7.5f, 7, false, Sampling::Blurred},
    // Starting on a centre but stepping half a texel.
    {"scaled twice from a centre", 1.5f, 3.5f, 14, 5, 0.25f, 2, 7.25f, 7, false, Sampling::Blurred},
    {"quarter turn scaled twice from a centre", 1.5f, 2.5f, 14, 8, 0.25f, 0, 7.25f, 8, true, Sampling::Blurred},
    {"scaled twice", 1.5f, 1.5f, 16, 16, 0, 0, 8, 8, false, Sampling::Blurred},
    // Off the centre by less than the filter's precision: to the right it
    // reads as the centre, to the left as almost the texel before.
    {"1/1024 pixel right of centre", 2.5f - 1.0f / 1024, 3.5f, 6, 5, 1, 2, 7, 7, false, Sampling::Centred},
    {"1/1024 pixel left of centre", 2.5f + 1.0f / 1024, 3.5f, 6, 5, 1, 2, 7, 7, false, Sampling::Either},
};

struct Pipe {
    const char* mName;
    bool mBlend;
    uint32_t mSrc, mDest;
    int mColorArg, mAlphaArg;
    uint32_t mDiffuse[4];  // corners; all equal is one colour
};
const Pipe kPipes[] = {
    {"opaque white", false, BLEND_ONE, BLEND_ZERO, 0, 0, {~0u, ~0u, ~0u, ~0u}},
    {"alpha white", true, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0, {~0u, ~0u, ~0u, ~0u}},
    {"alpha texture only", true, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, 1, {~0u, ~0u, ~0u, ~0u}},
    {"alpha tinted", true, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0,
     {0x80C0A060u, 0x80C0A060u, 0x80C0A060u, 0x80C0A060u}},
    {"opaque tinted", false, BLEND_ONE, BLEND_ZERO, 0, 0, {0xFF806040u, 0xFF806040u, 0xFF806040u, 0xFF806040u}},
    {"alpha tinted colour, colour's alpha", true, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 2,
     {0xA0C0A060u, 0xA0C0A060u, 0xA0C0A060u, 0xA0C0A060u}},
    {"alpha colour's colour, texture's alpha", true, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2, 1,
     {0x20C0A060u, 0x20C0A060u, 0x20C0A060u, 0x20C0A060u}},
    {"alpha white colour's alpha", true, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 2, {~0u, ~0u, ~0u, ~0u}},
    {"alpha white colour, texture's alpha", true, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2, 1, {~0u, ~0u, ~0u, ~0u}},
    {"alpha gouraud", true, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0,
     {0xFFFFFFFFu, 0x40FF0000u, 0xC000FF80u, 0x10203040u}},
    {"additive alpha", true, BLEND_SRCALPHA, BLEND_ONE, 0, 0, {~0u, ~0u, ~0u, ~0u}},
    {"additive", true, BLEND_ONE, BLEND_ONE, 0, 0, {0xFF806040u, 0xFF806040u, 0xFF806040u, 0xFF806040u}},
    {"colour times destination", true, BLEND_DESTCOLOR, BLEND_INVSRCALPHA, 0, 2, {~0u, ~0u, ~0u, ~0u}},
};

enum class Tex { None, Argb, Palette };

struct Scene {
    int mW = kW, mH = kH, mTexW = kTex, mTexH = kTex;  // target, texture
    std::vector<uint32_t> mTexels;
    std::vector<uint16_t> mRowSpans;  // as the device keeps them
    std::vector<uint8_t> mIndices;
    uint32_t mPalette[256];
    std::vector<uint8_t> mBackground;
};

// The texture's row spans as the device keeps them: each row's first texel
// that is not clear and the one after its last.
void KeepRowSpans(Scene& s) {
    s.mRowSpans.clear();
    for (int y = 0; y < s.mTexH; y++) {
        int first = 0, end = s.mTexW;
        const uint32_t* row = &s.mTexels[size_t(y * s.mTexW)];
        while (first < end && (row[first] >> 24) == 0) first++;
        while (end > first && (row[end - 1] >> 24) == 0) end--;
        s.mRowSpans.push_back(uint16_t(first < end ? first : 0));
        s.mRowSpans.push_back(uint16_t(first < end ? end : 0));
    }
}

Scene MakeScene(uint32_t seed, int w = kW, int h = kH, int texW = kTex, int texH = kTex) {
    std::mt19937 rng(seed);
    // Alpha mostly at the ends, where the loops take their shortcuts.
    auto alpha = [&] {
        const uint32_t k = rng() % 4;
        return k == 0 ? 0u : k == 1 ? 255u : rng() & 255;
    };
    auto argb = [&] { return alpha() << 24 | (rng() & 0xFFFFFF); };
    Scene s;
    s.mW = w, s.mH = h, s.mTexW = texW, s.mTexH = texH;
    for (int i = 0; i < texW * texH; i++) s.mTexels.push_back(argb());
    // A long opaque row (a picture's inside, a background).
    if (texW >= 64)
        for (int x = 0; x < texW; x++) s.mTexels[size_t(texW + x)] |= 0xFF000000u;
    // Clear margins of every width at the ends of the rows, and a clear row,
    // as pictures have around their figures.
    for (int y = 0; y < texH; y++) {
        const int left = (y * 3) % (texW / 2 + 1), right = (y * 5 + 1) % (texW / 2 + 1);
        for (int x = 0; x < texW; x++)
            if (x < left || x >= texW - right || y == texH / 2) s.mTexels[size_t(y * texW + x)] &= 0x00FFFFFFu;
    }
    KeepRowSpans(s);
    for (int i = 0; i < texW * texH; i++) s.mIndices.push_back(uint8_t(rng()));
    for (uint32_t& p : s.mPalette) p = argb();
    for (int i = 0; i < w * h * 4; i++) s.mBackground.push_back(uint8_t(rng()));
    return s;
}

// A quad's corners in strip order: position in pixels, texture in texels.
struct Corner {
    float mX, mY, mU, mV;
};
using Quad = std::array<Corner, 4>;

Quad Corners(const Placement& q) {
    auto corner = [&](float x, float y, float u, float v) {
        if (q.mSwapUV) std::swap(u, v);
        return Corner{x, y, u, v};
    };
    return {corner(q.mX, q.mY, q.mU0, q.mV0), corner(q.mX + q.mW, q.mY, q.mU1, q.mV0),
            corner(q.mX, q.mY + q.mH, q.mU0, q.mV1), corner(q.mX + q.mW, q.mY + q.mH, q.mU1, q.mV1)};
}

// Draws the quad as a strip into a copy of the background.
std::vector<uint8_t> Draw(const Scene& scene, const Format& f, const Pipe& pipe, const Quad& q, Tex tex,
                          bool linear, bool fast) {
    std::vector<uint8_t> pixels = scene.mBackground;
    Target t;
    t.mPixels = pixels.data();
    t.mBytesPerPixel = f.mBytes;
    t.mPitch = scene.mW * f.mBytes;
    for (int k = 0; k < 4; k++) {
        t.mMask[k] = f.mMask[k];
        int shift = 0, bits = 0;
        if (f.mMask[k] != 0)
            while (((f.mMask[k] >> shift) & 1) == 0) shift++;
        for (uint32_t m = f.mMask[k] >> shift; m & 1; m >>= 1) bits++;
        t.mShift[k] = shift;
        t.mBits[k] = std::min(8, bits);
    }
    t.mClipLeft = 1;
    t.mClipTop = 1;
    t.mClipRight = scene.mW - 2;
    t.mClipBottom = scene.mH - 1;
    Pipeline p;
    if (tex == Tex::Palette) {
        p.mIndices = scene.mIndices.data();
        std::memcpy(p.mPaletteARGB, scene.mPalette, sizeof scene.mPalette);
    } else if (tex == Tex::Argb) {
        p.mTexels = scene.mTexels.data();
        // The general loop draws every texel; the fast ones may leave out
        // the clear ends of the rows.
        if (fast) p.mRowSpans = scene.mRowSpans.data();
    }
    p.mTexWidth = scene.mTexW;
    p.mTexHeight = scene.mTexH;
    p.mLinear = linear;
    p.mColorArg = pipe.mColorArg;
    p.mAlphaArg = pipe.mAlphaArg;
    p.mBlend = pipe.mBlend;
    p.mSrcBlend = pipe.mSrc;
    p.mDestBlend = pipe.mDest;
    p.mFastSpans = fast;
    TLVertex v[4];
    for (int k = 0; k < 4; k++) v[k] = TLVertex{q[k].mX, q[k].mY, 0, 1, pipe.mDiffuse[k], 0, q[k].mU / scene.mTexW,
                            q[k].mV / scene.mTexH};
    Rasteriser r(t, p, v, 4);
    r.Triangle(v[0], v[1], v[2]);
    r.Triangle(v[1], v[2], v[3]);
    return pixels;
}

class TriangleRasterTest : public PixelLoopFormTest {};
INSTANTIATE_PIXEL_LOOP_FORMS(TriangleRasterTest);

TEST_P(TriangleRasterTest, FastSpansWriteWhatTheGeneralLoopWrites) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Scene scene = MakeScene(seed);
        for (const Format& f : kFormats) {
            for (const Pipe& pipe : kPipes) {
                for (const Placement& q : kPlacements) {
                    for (Tex tex : {Tex::Argb, Tex::Palette}) {
                        for (bool linear : {false, true}) {
                            const auto general = Draw(scene, f, pipe, Corners(q), tex, linear, false);
                            const auto fast = Draw(scene, f, pipe, Corners(q), tex, linear, true);
                            ASSERT_EQ(general, fast) << seed << " " << f.mName << " " << pipe.mName << " "
                                                     << q.mName << " palette " << (tex == Tex::Palette) << " linear "
                                                     << linear;
                            ASSERT_NE(general, scene.mBackground) << q.mName;
                            if (!linear || q.mSampling == Sampling::Either) continue;
                            // Filtering on texel centres returns the texels;
                            // anywhere else it mixes neighbours.
                            const auto point = Draw(scene, f, pipe, Corners(q), tex, false, true);
                            if (q.mSampling == Sampling::Centred)
                                EXPECT_EQ(fast, point) << f.mName << " " << pipe.mName << " " << q.mName;
                            else
                                EXPECT_NE(fast, point) << f.mName << " " << pipe.mName << " " << q.mName;
                        }
                    }
                }
            }
        }
    }
}

// Pictures turned by any angle, scaled up or down, at any sub-pixel place,
// their texture coordinates sometimes past the texture's edges: filtered
// samples fall anywhere between texels, inside the texture and clamped at
// its edges.
TEST_P(TriangleRasterTest, TurnedAndScaledPicturesWriteWhatTheGeneralLoopWrites) {
    std::mt19937 rng(11);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const Scene scene = MakeScene(5);
    for (int round = 0; round < 60; round++) {
        const float angle = uniform(0, 6.2832f), scale = uniform(0.4f, 3), cx = uniform(2, kW - 2),
                    cy = uniform(2, kH - 2);
        const float past = round % 2 == 0 ? 0 : uniform(-2, 2);
        const float c = std::cos(angle) * scale, sn = std::sin(angle) * scale, half = kTex / 2.0f;
        Quad q;
        const float corners[4][2] = {{0, 0}, {kTex, 0}, {0, kTex}, {kTex, kTex}};
        for (int k = 0; k < 4; k++) {
            const float dx = corners[k][0] - half, dy = corners[k][1] - half;
            q[k] = {cx + c * dx - sn * dy, cy + sn * dx + c * dy, corners[k][0] + (k % 2 == 0 ? -past : past),
                    corners[k][1] + (k < 2 ? -past : past)};
        }
        for (const Pipe& pipe : kPipes) {
            for (Tex tex : {Tex::Argb, Tex::Palette}) {
                for (bool linear : {false, true}) {
                    const auto general = Draw(scene, kFormats[0], pipe, q, tex, linear, false);
                    ASSERT_EQ(general, Draw(scene, kFormats[0], pipe, q, tex, linear, true))
                        << "round " << round << " " << pipe.mName << " palette " << (tex == Tex::Palette)
                        << " linear " << linear;
                }
            }
        }
    }
}

// Long unscaled rows (pictures moved by a fraction of a pixel), across and
// down, inside the texture and past its edges: one weight for the whole row.
TEST_P(TriangleRasterTest, LongRowsMovedByAFractionWriteWhatTheGeneralLoopWrites) {
    const Scene scene = MakeScene(9, 300, 12, 260, 6);
    for (float dx : {0.0f, 0.25f, 0.75f, 1.0f / 1024}) {
        for (float dy : {0.0f, 0.25f, 0.75f}) {
            for (float past : {0.0f, 3.0f}) {
                // One texel to a pixel.
                const float x0 = 5.5f + dx, y0 = 2.5f + dy, x1 = x0 + 260 + 2 * past, y1 = y0 + 6 + 2 * past;
                const Quad q = {Corner{x0, y0, -past, -past}, Corner{x1, y0, 260 + past, -past},
                                Corner{x0, y1, -past, 6 + past}, Corner{x1, y1, 260 + past, 6 + past}};
                for (const Pipe& pipe : kPipes) {
                    for (Tex tex : {Tex::Argb, Tex::Palette}) {
                        const auto general = Draw(scene, kFormats[0], pipe, q, tex, true, false);
                        ASSERT_EQ(general, Draw(scene, kFormats[0], pipe, q, tex, true, true))
                            << dx << " " << dy << " past " << past << " " << pipe.mName << " palette "
                            << (tex == Tex::Palette);
                    }
                }
            }
        }
    }
}

// Long rows whose step is a few 65536ths of a texel off one texel a pixel
// (a picture at a fraction whose width came out a hair off): the weights
// and the texel under each pixel drift along the row.
TEST_P(TriangleRasterTest, RowsAHairOffUnscaledWriteWhatTheGeneralLoopWrites) {
    const Scene scene = MakeScene(21, 300, 12, 260, 6);
    constexpr int kPixels = 256;
    // Steps (in 65536ths of a texel) up to 16 off one texel, and past that.
    for (int step : {65535, 65534, 65521, 65520, 65519, 65537, 65541, 65552, 65553}) {
        // The middle of the step's range: the rounding of the corners keeps it.
        const float texels = float(kPixels * (double(step) + 0.5) / 65536);
        for (float dx : {0.25f, 0.7f}) {
            for (float dy : {0.0f, 0.5f}) {
                for (float u0 : {0.0f, 1.3f}) {
                    const float x0 = 5.5f + dx, y0 = 2.5f + dy, x1 = x0 + kPixels, y1 = y0 + 6;
                    const Quad q = {Corner{x0, y0, u0, 0}, Corner{x1, y0, u0 + texels, 0}, Corner{x0, y1, u0, 6},
                                    Corner{x1, y1, u0 + texels, 6}};
                    for (int pipeIndex : {0, 1, 2, 3, 4, 5}) {
                        const Pipe& pipe = kPipes[pipeIndex];
                        for (Tex tex : {Tex::Argb, Tex::Palette}) {
                            const auto general = Draw(scene, kFormats[0], pipe, q, tex, true, false);
                            ASSERT_EQ(general, Draw(scene, kFormats[0], pipe, q, tex, true, true))
                                << "step " << step << " at " << dx << "," << dy << " from " << u0 << " "
                                << pipe.mName << " palette " << (tex == Tex::Palette);
                        }
                    }
                }
            }
        }
    }
}

// One colour without a texture (fills and shades), opaque or blended, at
// every alpha.
TEST_P(TriangleRasterTest, OneColourFillsWriteWhatTheGeneralLoopWrites) {
    const Scene scene = MakeScene(7);
    for (const Format& f : kFormats) {
        for (uint32_t alpha : {0u, 1u, 128u, 254u, 255u}) {
            for (bool blend : {false, true}) {
                const uint32_t c = alpha << 24 | 0x3080C0u;
                const Pipe pipe{"fill", blend, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 0, {c, c, c, c}};
                for (const Placement& q : {kPlacements[1], kPlacements[2], kPlacements[6]}) {
                    const auto general = Draw(scene, f, pipe, Corners(q), Tex::None, false, false);
                    EXPECT_EQ(general, Draw(scene, f, pipe, Corners(q), Tex::None, false, true))
                        << f.mName << " " << alpha << " " << blend << " " << q.mName;
                    if (alpha >= 128 || !blend) EXPECT_NE(general, scene.mBackground) << q.mName;
                }
            }
        }
    }
}

// Unscaled runs of every length from 0 to 40 (around the steps of 4, 8, 16
// and 32 pixels the loops take), starting anywhere in a texture row, ending
// on its edge or past it, over groups of texels all opaque, all clear or
// mixed, ARGB and palette, under white and tinted, on and off the texel
// centres.
TEST_P(TriangleRasterTest, RunsOfEveryLengthWriteWhatTheGeneralLoopWrites) {
    constexpr int kTexW = 64, kTexH = 4;
    Scene scene = MakeScene(13, 56, 8, kTexW, kTexH);
    // Alpha by groups of four texels: O opaque, C clear, M mixed (opaque,
    // clear and between), X opaque but one translucent texel, Y clear but
    // one opaque texel.
    const char* const kGroups[kTexH] = {"OOOOOOOOOOCCCCMM", "OOCCMMOXCCYOOOOM", "CCCCOOOOOXOOCCCC", "MMMMMMMMMMMMMMMM"};
    std::mt19937 rng(17);
    auto between = [&] { return 1 + rng() % 254; };
    for (int y = 0; y < kTexH; y++) {
        for (int x = 0; x < kTexW; x++) {
            uint32_t a = 0;
            switch (kGroups[y][x / 4]) {
                case 'O': a = 255; break;
                case 'C': a = 0; break;
                case 'X': a = x % 4 == 2 ? between() : 255; break;
                case 'Y': a = x % 4 == 1 ? 255 : 0; break;
                default: a = x % 3 == 0 ? 255 : x % 3 == 1 ? 0 : between(); break;
            }
            uint32_t& t = scene.mTexels[size_t(y * kTexW + x)];
            t = a << 24 | (t & 0xFFFFFF);
            // The palette twin: entries of the same alpha.
            scene.mIndices[size_t(y * kTexW + x)] = uint8_t(a == 255 ? x : a == 0 ? 64 + x : 128 + x);
        }
    }
    for (int i = 0; i < 256; i++) {
        const uint32_t a = i < 64 ? 255 : i < 128 ? 0 : between();
        scene.mPalette[i] = a << 24 | (scene.mPalette[i] & 0xFFFFFF);
    }
    KeepRowSpans(scene);
    // Where pixel centres fall on the texels: on their centres (point
    // sampling, and the filter's centred loop), or off them across, down or
    // both (the filter's unscaled rows).
    const float kOffsets[][2] = {{0, 0}, {0.25f, 0}, {0, 0.5f}, {0.75f, 0.25f}};
    for (int n = 0; n <= 40; n++) {
        for (int u0 : {-1, 0, 1, 3, 9, 17, kTexW - n, kTexW - n + 1}) {
            for (const auto& off : kOffsets) {
                // The destination starts at different places too.
                const float x0 = 2.5f + float(u0 & 3) + off[0], y0 = 1.5f + off[1];
                const Quad q = {Corner{x0, y0, float(u0), 0}, Corner{x0 + float(n), y0, float(u0 + n), 0},
                                Corner{x0, y0 + kTexH, float(u0), kTexH},
                                Corner{x0 + float(n), y0 + kTexH, float(u0 + n), kTexH}};
                // Opaque and blended, white and tinted, the texture's or the
                // colour's alpha.
                for (int pipeIndex : {0, 1, 2, 3, 4, 5}) {
                    const Pipe& pipe = kPipes[pipeIndex];
                    for (Tex tex : {Tex::Argb, Tex::Palette}) {
                        for (bool linear : {false, true}) {
                            // Off the centres, point sampling reads as on them.
                            if (!linear && off[1] != 0) continue;
                            const auto general = Draw(scene, kFormats[0], pipe, q, tex, linear, false);
                            ASSERT_EQ(general, Draw(scene, kFormats[0], pipe, q, tex, linear, true))
                                << "length " << n << " from texel " << u0 << " offset " << off[0] << ","
                                << off[1] << " " << pipe.mName << " palette " << (tex == Tex::Palette)
                                << " linear " << linear;
                            if (n > 0 && pipe.mAlphaArg != 2) EXPECT_NE(general, scene.mBackground);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
