// Transformed image draws and vertex-colour fills through the software
// triangle rasteriser, beside pixman doing the same work on the same input:
// a 128 x 128 ARGB image with alpha, rotated by 30 degrees or scaled by 1.7,
// composited (over) into a 1024 x 768 32-bit buffer, nearest and bilinear.
// "pixels/s" counts the destination pixels the image covers, the same for
// both sides. The 3D mode's rasteriser (the triangle device's) draws the same
// image and its palette twin, its span loops for the common cases beside its
// general loop; the span loops in their SSE2 form ("wide:0") and their AVX2
// form ("wide:1", the SSE2 form again on a processor without AVX2).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/rasteriser/Rasteriser.h"
#include "platform/TriangleRaster.h"
#include "platform/WideLoops.h"

using namespace Kavo;

namespace {

constexpr int kDestW = 1024, kDestH = 768, kTex = 128;

// A round sprite: opaque middle, a soft translucent rim, transparent corners.
const std::vector<uint32_t>& Texture() {
    static const std::vector<uint32_t> texels = [] {
        std::vector<uint32_t> t(kTex * kTex);
        for (int y = 0; y < kTex; ++y)
            for (int x = 0; x < kTex; ++x) {
                const double d = std::hypot(x - 63.5, y - 63.5);
                const uint32_t a = d < 48 ? 255 : d < 64 ? uint32_t(255 * (64 - d) / 16) : 0;
                const uint32_t r = uint32_t(x * 2), g = uint32_t(y * 2), b = uint32_t((x ^ y) & 255);
                t[size_t(y * kTex + x)] = a << 24 | r << 16 | g << 8 | b;
            }
        return t;
    }();
    return texels;
}

// The same colours with every alpha 255: an opaque picture.
const std::vector<uint32_t>& OpaqueTexture() {
    static const std::vector<uint32_t> texels = [] {
        std::vector<uint32_t> t = Texture();
        for (uint32_t& x : t) x |= 0xFF000000u;
        return t;
    }();
    return texels;
}

// The same pixels premultiplied, as pixman expects them.
std::vector<uint32_t> Premultiplied() {
    std::vector<uint32_t> p = Texture();
    for (uint32_t& t : p) {
        const uint32_t a = t >> 24;
        const uint32_t r = ((t >> 16) & 255) * a / 255, g = ((t >> 8) & 255) * a / 255, b = (t & 255) * a / 255;
        t = a << 24 | r << 16 | g << 8 | b;
    }
    return p;
}

std::vector<uint32_t> Destination() {
    std::vector<uint32_t> d(size_t(kDestW) * kDestH);
    for (size_t i = 0; i < d.size(); ++i) d[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return d;
}

enum Placement { kRotate30 = 0, kScale17 = 1, kShiftQuarter = 2, kUnscaled = 3, kShiftQuarterHairOff = 4 };

// Forward transform of the image about its centre, placed at the middle of
// the destination: a 2 x 2 matrix.
void Matrix(Placement p, double m[4]) {
    if (p == kRotate30) {
        const double a = 30 * M_PI / 180;
        m[0] = std::cos(a), m[1] = -std::sin(a), m[2] = std::sin(a), m[3] = std::cos(a);
    } else if (p == kScale17) {
        m[0] = 1.7, m[1] = 0, m[2] = 0, m[3] = 1.7;
    } else if (p == kShiftQuarterHairOff) {
        // Texels a hair wider than pixels: the step across is one 65536th
        // of a texel short of one.
        m[0] = 65536 / 65535.5, m[1] = 0, m[2] = 0, m[3] = 1;
    } else {
        m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1;
    }
}

double CoveredPixels(Placement p) { return p == kScale17 ? kTex * kTex * 1.7 * 1.7 : kTex * kTex; }

// The strip the image blits hand to the rasteriser: the corners around the
// origin, transformed, moved to the position minus half a pixel.
std::vector<TriVertex> Strip(Placement p) {
    double m[4];
    Matrix(p, m);
    const double cx = kDestW / 2.0, cy = kDestH / 2.0, h = kTex / 2.0;
    const double corners[4][4] = {{-h, -h, 0, 0}, {h, -h, 1, 0}, {-h, h, 0, 1}, {h, h, 1, 1}};
    std::vector<TriVertex> strip(4);
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0], y = corners[i][1];
        // Unscaled, a quarter of a pixel right of the texel centres.
        const double shift = p == kShiftQuarter || p == kShiftQuarterHairOff ? 0.25 : 0;  // kUnscaled: on them
        strip[size_t(i)].x = float(m[0] * x + m[1] * y + cx - 0.5 + shift);
        strip[size_t(i)].y = float(m[2] * x + m[3] * y + cy - 0.5);
        strip[size_t(i)].u = float(corners[i][2]);
        strip[size_t(i)].v = float(corners[i][3]);
        strip[size_t(i)].color = 0xFFFFFFFF;
    }
    return strip;
}

void OursImage(benchmark::State& state, Placement placement, bool bilinear, uint32_t format,
               int fadeAlpha = 255, bool opaque = false) {
    InitTriangleFuncTable();
    std::vector<uint32_t> dest = Destination();
    if (format == RASTER_8888)
        for (size_t i = 0; i < dest.size(); ++i) dest[i] = (dest[i] & 0xFFFFFF) | uint32_t(i % 251) << 24;
    const std::vector<uint32_t>& texels = opaque ? OpaqueTexture() : Texture();
    RasterTextureView tex{texels.data(), kTex, kTex, !opaque, !opaque};
    const std::vector<TriVertex> strip = Strip(placement);
    const Color colour(255, 255, 255, fadeAlpha);
    const Rect clip(0, 0, kDestW, kDestH);
    for (auto _ : state) {
        DrawTrianglesSoftwareView(strip.data(), 4, &tex, &colour, DRAWMODE_NORMAL, &clip, dest.data(),
                                  kDestW * 4, format, bilinear, false, kDestW, kDestH);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] = benchmark::Counter(CoveredPixels(placement), benchmark::Counter::kIsIterationInvariantRate);
}

// A fade (draw colour alpha below 255) is a solid mask for pixman.
void PixmanImage(benchmark::State& state, Placement placement, bool bilinear, uint32_t format,
                 int fadeAlpha = 255, bool opaque = false) {
    std::vector<uint32_t> dest = Destination();
    if (format == RASTER_8888)
        for (size_t i = 0; i < dest.size(); ++i) dest[i] = (dest[i] & 0xFFFFFF) | uint32_t(i % 251) << 24;
    std::vector<uint32_t> src = opaque ? OpaqueTexture() : Premultiplied();
    pixman_image_t* s = pixman_image_create_bits(opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, kTex, kTex,
                                                 src.data(), kTex * 4);
    pixman_image_t* d = pixman_image_create_bits(format == RASTER_8888 ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8,
                                                 kDestW, kDestH, dest.data(), kDestW * 4);
    // pixman maps destination pixels back into the source: the inverse.
    double m[4];
    Matrix(placement, m);
    const double det = m[0] * m[3] - m[1] * m[2];
    const double inv[4] = {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det};
    const double cx = kDestW / 2.0, cy = kDestH / 2.0, h = kTex / 2.0;
    pixman_f_transform ft;
    ft.m[0][0] = inv[0], ft.m[0][1] = inv[1], ft.m[0][2] = h - inv[0] * cx - inv[1] * cy;
    ft.m[1][0] = inv[2], ft.m[1][1] = inv[3], ft.m[1][2] = h - inv[2] * cx - inv[3] * cy;
    ft.m[2][0] = 0, ft.m[2][1] = 0, ft.m[2][2] = 1;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    // The bounding box of the transformed image.
    const std::vector<TriVertex> strip = Strip(placement);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const TriVertex& v : strip) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    const int bx = int(std::floor(x0)), by = int(std::floor(y0));
    const int bw = int(std::ceil(x1)) - bx + 1, bh = int(std::ceil(y1)) - by + 1;
    const pixman_color_t maskColour = {0, 0, 0, uint16_t(fadeAlpha * 257)};
    pixman_image_t* mask = fadeAlpha < 255 ? pixman_image_create_solid_fill(&maskColour) : nullptr;
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, bx, by, 0, 0, bx, by, bw, bh);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.counters["pixels/s"] = benchmark::Counter(CoveredPixels(placement), benchmark::Counter::kIsIterationInvariantRate);
}

// Many small sprites (the 128 x 128 image shrunk to 24 x 24, turned by
// different angles, faded), as particles and effects draw them: the cost per
// triangle (clipping, set-up, reciprocals) shows here.
constexpr int kSprites = 400, kSpriteSize = 24;

std::vector<std::vector<TriVertex>> SpriteStrips() {
    std::vector<std::vector<TriVertex>> strips;
    for (int i = 0; i < kSprites; ++i) {
        const double a = i * 0.37, c = std::cos(a) * kSpriteSize / 2, s = std::sin(a) * kSpriteSize / 2;
        const double cx = 40 + (i * 97) % (kDestW - 80), cy = 40 + (i * 61) % (kDestH - 80);
        const double corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
        std::vector<TriVertex> strip(4);
        for (int k = 0; k < 4; ++k) {
            strip[size_t(k)].x = float(cx + c * corners[k][0] - s * corners[k][1] - 0.5);
            strip[size_t(k)].y = float(cy + s * corners[k][0] + c * corners[k][1] - 0.5);
            strip[size_t(k)].u = float(corners[k][2]);
            strip[size_t(k)].v = float(corners[k][3]);
            strip[size_t(k)].color = 0xFFFFFFFF;
        }
        strips.push_back(strip);
    }
    return strips;
}

void OursSprites(benchmark::State& state, bool bilinear) {
    InitTriangleFuncTable();
    std::vector<uint32_t> dest = Destination();
    const std::vector<uint32_t>& texels = Texture();
    RasterTextureView tex{texels.data(), kTex, kTex, true, true};
    const auto strips = SpriteStrips();
    const Color colour(255, 255, 255, 160);
    const Rect clip(0, 0, kDestW, kDestH);
    for (auto _ : state) {
        for (const auto& strip : strips)
            DrawTrianglesSoftwareView(strip.data(), 4, &tex, &colour, DRAWMODE_NORMAL, &clip, dest.data(),
                                      kDestW * 4, RASTER_888, bilinear, false, kDestW, kDestH);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.counters["sprites/s"] = benchmark::Counter(kSprites, benchmark::Counter::kIsIterationInvariantRate);
}

void PixmanSprites(benchmark::State& state, bool bilinear) {
    std::vector<uint32_t> dest = Destination();
    std::vector<uint32_t> src = Premultiplied();
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTex, kTex, src.data(), kTex * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kDestW, kDestH, dest.data(), kDestW * 4);
    pixman_image_set_filter(s, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    const pixman_color_t maskColour = {0, 0, 0, uint16_t(160 * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&maskColour);
    struct Placed {
        pixman_transform_t t;
        int x, y, w, h;
    };
    std::vector<Placed> placed;
    const double scale = double(kTex) / kSpriteSize;
    for (int i = 0; i < kSprites; ++i) {
        const double a = i * 0.37, c = std::cos(a), sn = std::sin(a);
        const double cx = 40 + (i * 97) % (kDestW - 80), cy = 40 + (i * 61) % (kDestH - 80);
        const int half = kSpriteSize * 3 / 4 + 1;
        Placed p;
        p.x = int(cx) - half, p.y = int(cy) - half, p.w = 2 * half, p.h = 2 * half;
        // Destination (relative to the composite origin p.x, p.y) back to the source.
        pixman_f_transform ft;
        ft.m[0][0] = c * scale, ft.m[0][1] = sn * scale;
        ft.m[1][0] = -sn * scale, ft.m[1][1] = c * scale;
        ft.m[0][2] = kTex / 2.0 - (c * (cx - p.x) + sn * (cy - p.y)) * scale;
        ft.m[1][2] = kTex / 2.0 - (-sn * (cx - p.x) + c * (cy - p.y)) * scale;
        ft.m[2][0] = 0, ft.m[2][1] = 0, ft.m[2][2] = 1;
        pixman_transform_from_pixman_f_transform(&p.t, &ft);
        placed.push_back(p);
    }
    for (auto _ : state) {
        for (const Placed& p : placed) {
            pixman_image_set_transform(s, &p.t);
            pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, 0, 0, 0, 0, p.x, p.y, p.w, p.h);
        }
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.counters["sprites/s"] = benchmark::Counter(kSprites, benchmark::Counter::kIsIterationInvariantRate);
}

// A 512 x 512 square as two vertex-colour triangles, translucent (every pixel
// blends) or opaque.
void OursGouraud(benchmark::State& state, bool translucent) {
    InitTriangleFuncTable();
    std::vector<uint32_t> dest = Destination();
    const uint32_t a = translucent ? 0x80000000u : 0xFF000000u;
    std::vector<TriVertex> strip(4);
    const float xs[4] = {256, 768, 256, 768}, ys[4] = {128, 128, 640, 640};
    const uint32_t colours[4] = {a | 0xFF0000, a | 0x00FF00, a | 0x0000FF, a | 0xFFFFFF};
    for (int i = 0; i < 4; ++i) {
        strip[size_t(i)].x = xs[i];
        strip[size_t(i)].y = ys[i];
        strip[size_t(i)].color = colours[i];
    }
    const Color white = Color::White;
    const Rect clip(0, 0, kDestW, kDestH);
    for (auto _ : state) {
        DrawTrianglesSoftwareView(strip.data(), 4, nullptr, &white, DRAWMODE_NORMAL, &clip, dest.data(),
                                  kDestW * 4, RASTER_888, false, true, kDestW, kDestH);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] = benchmark::Counter(512.0 * 512.0, benchmark::Counter::kIsIterationInvariantRate);
}

// pixman has no per-vertex colour: the nearest peer is a solid colour over
// the same two triangles.
void PixmanSolidTriangles(benchmark::State& state, bool translucent) {
    std::vector<uint32_t> dest = Destination();
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kDestW, kDestH, dest.data(), kDestW * 4);
    const pixman_color_t colour = {0x4000, 0x8000, 0xC000, uint16_t(translucent ? 0x8000 : 0xFFFF)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    const pixman_triangle_t tris[2] = {
        {{pixman_int_to_fixed(256), pixman_int_to_fixed(128)},
         {pixman_int_to_fixed(768), pixman_int_to_fixed(128)},
         {pixman_int_to_fixed(256), pixman_int_to_fixed(640)}},
        {{pixman_int_to_fixed(768), pixman_int_to_fixed(128)},
         {pixman_int_to_fixed(768), pixman_int_to_fixed(640)},
         {pixman_int_to_fixed(256), pixman_int_to_fixed(640)}}};
    for (auto _ : state) {
        pixman_composite_triangles(PIXMAN_OP_OVER, solid, d, PIXMAN_a8, 0, 0, 0, 0, 2, tris);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(d);
    state.counters["pixels/s"] = benchmark::Counter(512.0 * 512.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The round sprite as palette indices: opaque colours in the middle, a rim
// of translucent entries, a clear one outside.
struct PaletteSprite {
    std::vector<uint8_t> mIndices;
    uint32_t mPalette[256];
};
const PaletteSprite& PaletteTexture() {
    static const PaletteSprite sprite = [] {
        PaletteSprite p;
        for (int y = 0; y < kTex; ++y)
            for (int x = 0; x < kTex; ++x) {
                const double d = std::hypot(x - 63.5, y - 63.5);
                p.mIndices.push_back(uint8_t(d < 48 ? (x + y) & 127 : d < 64 ? 128 + int((64 - d) * 7.9) : 255));
            }
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t a = i < 128 ? 255 : i == 255 ? 0 : (i - 128) * 2;
            p.mPalette[i] = a << 24 | (i * 2 & 255) << 16 | (255 - i) << 8 | (i * 5 & 255);
        }
        return p;
    }();
    return sprite;
}

// The image through the triangle device's rasteriser into an X8R8G8B8
// target, filtered: alpha-blended under white or a colour of alpha 128
// (tinted), or opaque; fast span loops (in the form the argument names) or
// the general one.
void Device3DImage(benchmark::State& state, Placement placement, bool palette, bool tinted, bool blend,
                   bool fast, bool opaque = false) {
    plat::AllowWidePixelLoops(state.range(0) != 0);
    std::vector<uint32_t> dest = Destination();
    plat::raster3d::Target t;
    t.mPixels = reinterpret_cast<uint8_t*>(dest.data());
    t.mPitch = kDestW * 4;
    t.mBytesPerPixel = 4;
    const uint32_t masks[4] = {0, 0xFF0000, 0xFF00, 0xFF};
    const int shifts[4] = {0, 16, 8, 0};
    for (int k = 0; k < 4; ++k) t.mMask[k] = masks[k], t.mShift[k] = shifts[k], t.mBits[k] = k == 0 ? 0 : 8;
    t.mClipRight = kDestW;
    t.mClipBottom = kDestH;
    plat::raster3d::Pipeline p;
    if (palette) {
        p.mIndices = PaletteTexture().mIndices.data();
        std::copy(std::begin(PaletteTexture().mPalette), std::end(PaletteTexture().mPalette), p.mPaletteARGB);
    } else {
        p.mTexels = opaque ? OpaqueTexture().data() : Texture().data();
    }
    p.mTexWidth = p.mTexHeight = kTex;
    p.mLinear = true;
    p.mBlend = blend;
    p.mSrcBlend = plat::BLEND_SRCALPHA;
    p.mDestBlend = plat::BLEND_INVSRCALPHA;
    p.mFastSpans = fast;
    std::vector<plat::TLVertex> v;
    for (const TriVertex& c : Strip(placement))
        v.push_back({c.x, c.y, 0, 1, tinted ? 0x80FFE0C0u : 0xFFFFFFFFu, 0, c.u, c.v});
    plat::raster3d::Rasteriser r(t, p, v.data(), 4);
    for (auto _ : state) {
        r.Triangle(v[0], v[1], v[2]);
        r.Triangle(v[1], v[2], v[3]);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    plat::AllowWidePixelLoops(true);
    state.counters["pixels/s"] = benchmark::Counter(CoveredPixels(placement), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// The 3D mode's filtered pictures: span loops for the common cases, then the
// general loop on the same work.
BENCHMARK_CAPTURE(Device3DImage, Rotate30_Argb_Fast, kRotate30, false, false, true, true)->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, Rotate30_Argb_General, kRotate30, false, false, true, false)->ArgName("wide")->Arg(0);
BENCHMARK_CAPTURE(Device3DImage, Rotate30_Palette_Fast, kRotate30, true, false, true, true)->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, Rotate30_Palette_General, kRotate30, true, false, true, false)->ArgName("wide")->Arg(0);
BENCHMARK_CAPTURE(Device3DImage, Scale17_Argb_Fast, kScale17, false, false, true, true)->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, Scale17_Argb_General, kScale17, false, false, true, false)->ArgName("wide")->Arg(0);
BENCHMARK_CAPTURE(Device3DImage, Scale17_Palette_Fast, kScale17, true, false, true, true)->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, Scale17_Palette_General, kScale17, true, false, true, false)->ArgName("wide")->Arg(0);
BENCHMARK_CAPTURE(Device3DImage, ShiftQuarter_Argb_Fast, kShiftQuarter, false, false, true, true)->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, ShiftQuarter_Argb_General, kShiftQuarter, false, false, true, false)->ArgName("wide")->Arg(0);
BENCHMARK_CAPTURE(Device3DImage, ShiftQuarter_Palette_Fast, kShiftQuarter, true, false, true, true)->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, ShiftQuarter_Palette_General, kShiftQuarter, true, false, true, false)->ArgName("wide")->Arg(0);
// Unscaled on the texel centres (filtering reads as point sampling), with
// alpha blending on: a picture with a translucent rim, an opaque one.
BENCHMARK_CAPTURE(Device3DImage, Unscaled_Argb_Fast, kUnscaled, false, false, true, true)->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, Unscaled_Argb_General, kUnscaled, false, false, true, false)->ArgName("wide")->Arg(0);
BENCHMARK_CAPTURE(Device3DImage, Unscaled_Argb_Opaque_Fast, kUnscaled, false, false, true, true, true)->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, Unscaled_Argb_Opaque_General, kUnscaled, false, false, true, false, true)->ArgName("wide")->Arg(0);
// A quarter of a pixel off the centres, each texel a hair wider than a
// pixel (a cloud band of the main menu).
BENCHMARK_CAPTURE(Device3DImage, ShiftQuarterHairOff_Argb_Fast, kShiftQuarterHairOff, false, false, true, true)
    ->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, ShiftQuarterHairOff_Argb_General, kShiftQuarterHairOff, false, false, true, false)
    ->ArgName("wide")->Arg(0);
// Unscaled a quarter of a pixel off the centres under a colour (the main
// menu's other cloud band).
BENCHMARK_CAPTURE(Device3DImage, ShiftQuarter_Argb_Tinted_Fast, kShiftQuarter, false, true, true, true)
    ->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, ShiftQuarter_Argb_Tinted_General, kShiftQuarter, false, true, true, false)
    ->ArgName("wide")->Arg(0);
BENCHMARK_CAPTURE(Device3DImage, Rotate30_Argb_Tinted_Fast, kRotate30, false, true, true, true)->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, Rotate30_Argb_Tinted_General, kRotate30, false, true, true, false)->ArgName("wide")->Arg(0);
BENCHMARK_CAPTURE(Device3DImage, Scale17_Palette_Opaque_Fast, kScale17, true, false, false, true)->ArgName("wide")->DenseRange(0, 1);
BENCHMARK_CAPTURE(Device3DImage, Scale17_Palette_Opaque_General, kScale17, true, false, false, false)->ArgName("wide")->Arg(0);

// Into the 32-bit back buffer (0x888).
BENCHMARK_CAPTURE(OursImage, Rotate30_Nearest_888, kRotate30, false, RASTER_888);
BENCHMARK_CAPTURE(PixmanImage, Rotate30_Nearest_888, kRotate30, false, RASTER_888);
BENCHMARK_CAPTURE(OursImage, Rotate30_Bilinear_888, kRotate30, true, RASTER_888);
BENCHMARK_CAPTURE(PixmanImage, Rotate30_Bilinear_888, kRotate30, true, RASTER_888);
BENCHMARK_CAPTURE(OursImage, Scale17_Nearest_888, kScale17, false, RASTER_888);
BENCHMARK_CAPTURE(PixmanImage, Scale17_Nearest_888, kScale17, false, RASTER_888);
BENCHMARK_CAPTURE(OursImage, Scale17_Bilinear_888, kScale17, true, RASTER_888);
BENCHMARK_CAPTURE(PixmanImage, Scale17_Bilinear_888, kScale17, true, RASTER_888);
// An opaque picture (no blending for nearest).
BENCHMARK_CAPTURE(OursImage, Rotate30_Nearest_Opaque_888, kRotate30, false, RASTER_888, 255, true);
BENCHMARK_CAPTURE(PixmanImage, Rotate30_Nearest_Opaque_888, kRotate30, false, RASTER_888, 255, true);
BENCHMARK_CAPTURE(OursImage, Rotate30_Bilinear_Opaque_888, kRotate30, true, RASTER_888, 255, true);
BENCHMARK_CAPTURE(PixmanImage, Rotate30_Bilinear_Opaque_888, kRotate30, true, RASTER_888, 255, true);
// Into a software image with its own alpha (0x8888).
BENCHMARK_CAPTURE(OursImage, Rotate30_Bilinear_8888, kRotate30, true, RASTER_8888);
BENCHMARK_CAPTURE(PixmanImage, Rotate30_Bilinear_8888, kRotate30, true, RASTER_8888);
// Faded (modulated by a draw colour of alpha 128).
BENCHMARK_CAPTURE(OursImage, Rotate30_Nearest_Fade_888, kRotate30, false, RASTER_888, 128);
BENCHMARK_CAPTURE(PixmanImage, Rotate30_Nearest_Fade_888, kRotate30, false, RASTER_888, 128);
BENCHMARK_CAPTURE(OursImage, Rotate30_Bilinear_Fade_888, kRotate30, true, RASTER_888, 128);
BENCHMARK_CAPTURE(PixmanImage, Rotate30_Bilinear_Fade_888, kRotate30, true, RASTER_888, 128);
// Many small faded sprites.
BENCHMARK_CAPTURE(OursSprites, Nearest_Fade_888, false);
BENCHMARK_CAPTURE(PixmanSprites, Nearest_Fade_888, false);
BENCHMARK_CAPTURE(OursSprites, Bilinear_Fade_888, true);
BENCHMARK_CAPTURE(PixmanSprites, Bilinear_Fade_888, true);
// Untextured vertex colours.
BENCHMARK_CAPTURE(OursGouraud, Translucent_888, true);
BENCHMARK_CAPTURE(PixmanSolidTriangles, Translucent_888, true);
BENCHMARK_CAPTURE(OursGouraud, Opaque_888, false);
BENCHMARK_CAPTURE(PixmanSolidTriangles, Opaque_888, false);
