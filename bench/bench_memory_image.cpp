// The software blits of memory images, each beside a well-known peer doing the
// same work on the same pixels: pixman composites (OVER, ADD, solid fill,
// rotated bilinear) and memcpy of the rows for the opaque copy.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/MemoryImage.h"

namespace {

using namespace Kavo;

// Screen size, the blitted tile's side and the rotated image's side, all in pixels.
constexpr int kW = 1024, kH = 768, kTile = 64, kRotSize = 128;
constexpr double kAngle = 0.3;

// A tile with an opaque middle, a translucent rim and transparent corners.
std::vector<uint32_t> TilePixels(int theSize, bool withAlpha) {
    std::vector<uint32_t> aBits(size_t(theSize) * theSize);
    for (int y = 0; y < theSize; y++)
        for (int x = 0; x < theSize; x++) {
            uint32_t a = 255;
            if (withAlpha) {
                // Distance to the nearest edge sets alpha: 0 under 2 pixels, 30 per pixel from 2
                // to 7 (60 to 210), opaque from 8 on. For example, x = 5, y = 20 in a 64 tile
                // gives distance 5 and alpha 150.
                int aEdge = std::min(std::min(x, y), std::min(theSize - 1 - x, theSize - 1 - y));
                a = aEdge < 2 ? 0 : aEdge < 8 ? uint32_t(aEdge * 30) : 255;
            }
            aBits[size_t(y) * theSize + x] = a << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 3) << 8 | 0x40;
        }
    return aBits;
}

std::unique_ptr<MemoryImage> MakeImage(int w, int h, const std::vector<uint32_t>& thePixels) {
    auto anImage = std::make_unique<MemoryImage>(nullptr);
    anImage->SetBits(thePixels.data(), w, h, true);
    return anImage;
}

std::unique_ptr<MemoryImage> Screen() {
    // Every screen starts as opaque 0xFF204060, the same colour the pixman and memcpy peers start
    // from.
    return MakeImage(kW, kH, std::vector<uint32_t>(size_t(kW) * kH, 0xFF204060));
}

// pixman wants premultiplied colour.
std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& thePixels) {
    std::vector<uint32_t> anOut(thePixels.size());
    for (size_t i = 0; i < thePixels.size(); i++) {
        uint32_t p = thePixels[i], a = p >> 24;
        // Each channel is multiplied by alpha over 255 and rounded to nearest: 64 at alpha 120
        // gives (7680 + 127) / 255 = 30.
        auto ch = [&](int s) { return ((((p >> s) & 0xFF) * a + 127) / 255) << s; };
        anOut[i] = a << 24 | ch(16) | ch(8) | ch(0);
    }
    return anOut;
}

// Holds premultiplied source pixels and a screen-sized destination. The pixman images point into
// mSrcBits and mDestBits, so those vectors must not be resized while the images live.
struct PixmanPair {
    std::vector<uint32_t> mSrcBits, mDestBits;
    pixman_image_t* mSrc;
    pixman_image_t* mDest;
    PixmanPair(const std::vector<uint32_t>& theSrc, int theSrcSize) {
        mSrcBits = Premultiplied(theSrc);
        mDestBits.assign(size_t(kW) * kH, 0xFF204060);
        mSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, theSrcSize, theSrcSize, mSrcBits.data(),
                                        theSrcSize * 4);
        // The destination is x8r8g8b8, so its alpha byte is ignored, as on an opaque screen.
        mDest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, mDestBits.data(), kW * 4);
    }
    ~PixmanPair() {
        pixman_image_unref(mSrc);
        pixman_image_unref(mDest);
    }
};

// A 64 x 64 tile blitted onto the screen at positions that walk over it.
void BlitTiles(benchmark::State& state, bool withAlpha, int theDrawMode) {
    auto aScreen = Screen();
    auto aTile = MakeImage(kTile, kTile, TilePixels(kTile, withAlpha));
    // Called once before the loop, so whatever it builds is not part of the timed blits.
    aTile->GetRLAlphaData();
    int i = 0;
    for (auto _ : state) {
        // Positions walk over the screen and keep the tile inside it: for i = 20, x = 1220 % 960 =
        // 260 and y = 740 % 704 = 36.
        aScreen->Blit(aTile.get(), (i * 61) % (kW - kTile), (i * 37) % (kH - kTile),
                      Rect(0, 0, kTile, kTile), Color::White, theDrawMode);
        i++;
        benchmark::ClobberMemory();
    }
}

// The same tile and positions through pixman (premultiplied source).
void CompositeTiles(benchmark::State& state, pixman_op_t theOp) {
    // Uses the alpha tile for both OVER and ADD, matching BlitTiles with withAlpha true.
    PixmanPair p(TilePixels(kTile, true), kTile);
    int i = 0;
    for (auto _ : state) {
        pixman_image_composite32(theOp, p.mSrc, nullptr, p.mDest, 0, 0, 0, 0,
                                 (i * 61) % (kW - kTile), (i * 37) % (kH - kTile), kTile, kTile);
        i++;
        benchmark::ClobberMemory();
    }
}

void BM_AlphaBlit_Ours(benchmark::State& state) { BlitTiles(state, true, DRAWMODE_NORMAL); }
BENCHMARK(BM_AlphaBlit_Ours);
void BM_AlphaBlit_PixmanOver(benchmark::State& state) { CompositeTiles(state, PIXMAN_OP_OVER); }
BENCHMARK(BM_AlphaBlit_PixmanOver);
void BM_AdditiveBlit_Ours(benchmark::State& state) { BlitTiles(state, true, DRAWMODE_ADDITIVE); }
BENCHMARK(BM_AdditiveBlit_Ours);
void BM_AdditiveBlit_PixmanAdd(benchmark::State& state) { CompositeTiles(state, PIXMAN_OP_ADD); }
BENCHMARK(BM_AdditiveBlit_PixmanAdd);
void BM_OpaqueBlit_Ours(benchmark::State& state) { BlitTiles(state, false, DRAWMODE_NORMAL); }
BENCHMARK(BM_OpaqueBlit_Ours);

void BM_OpaqueBlit_MemcpyRows(benchmark::State& state) {
    std::vector<uint32_t> aScreen(size_t(kW) * kH, 0xFF204060);
    std::vector<uint32_t> aTile = TilePixels(kTile, false);
    int i = 0;
    for (auto _ : state) {
        int x = (i * 61) % (kW - kTile), y = (i * 37) % (kH - kTile);
        // Copies the opaque tile row by row, 64 * 4 = 256 bytes per row, at the same walking
        // positions as the blits.
        for (int r = 0; r < kTile; r++)
            std::memcpy(&aScreen[size_t(y + r) * kW + size_t(x)], &aTile[size_t(r) * kTile],
                        kTile * 4);
        i++;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OpaqueBlit_MemcpyRows);

// ---------------------------------------------------------------- full fill

void BM_Fill_Ours(benchmark::State& state) {
    auto aScreen = Screen();
    for (auto _ : state) {
        aScreen->FillRect(Rect(0, 0, kW, kH), Color(10, 20, 30, 255), DRAWMODE_NORMAL);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Fill_Ours);

void BM_Fill_Pixman(benchmark::State& state) {
    std::vector<uint32_t> aScreen(size_t(kW) * kH, 0xFF204060);
    for (auto _ : state) {
        // pixman_fill takes the stride in 32-bit words and 32 bits per pixel; 0xFF0A141E is
        // Color(10, 20, 30, 255) packed as ARGB.
        pixman_fill(aScreen.data(), kW, 32, 0, 0, kW, kH, 0xFF0A141E);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Fill_Pixman);

void BM_TranslucentFill_Ours(benchmark::State& state) {
    auto aScreen = Screen();
    for (auto _ : state) {
        aScreen->FillRect(Rect(0, 0, kW, kH), Color(10, 20, 30, 128), DRAWMODE_NORMAL);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TranslucentFill_Ours);

void BM_TranslucentFill_PixmanOver(benchmark::State& state) {
    std::vector<uint32_t> aScreen(size_t(kW) * kH, 0xFF204060);
    pixman_image_t* aDest =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, aScreen.data(), kW * 4);
    // The half-alpha colour is premultiplied with integer division and widened to 16 bits: red is
    // 10 * 128 / 255 = 5, times 257 gives 1285; alpha is 128 * 257 = 32896.
    pixman_color_t aColor = {uint16_t(10 * 128 / 255 * 257), uint16_t(20 * 128 / 255 * 257),
                             uint16_t(30 * 128 / 255 * 257), uint16_t(128 * 257)};
    pixman_image_t* aSolid = pixman_image_create_solid_fill(&aColor);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, aSolid, nullptr, aDest, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(aSolid);
    pixman_image_unref(aDest);
}
BENCHMARK(BM_TranslucentFill_PixmanOver);

// ---------------------------------------------------------------- rotated bilinear

void BM_RotatedBilinear_Ours(benchmark::State& state) {
    auto aScreen = Screen();
    auto anImage = MakeImage(kRotSize, kRotSize, TilePixels(kRotSize, true));
    for (auto _ : state) {
        // Places the image at (300, 200) and turns it by kAngle about the point (64, 64) inside
        // it, clipped to the whole screen.
        aScreen->BlitRotated(anImage.get(), 300, 200, Rect(0, 0, kRotSize, kRotSize),
                             Rect(0, 0, kW, kH), Color::White, DRAWMODE_NORMAL, kAngle,
                             kRotSize / 2.0f, kRotSize / 2.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotatedBilinear_Ours);

void BM_RotatedBilinear_Pixman(benchmark::State& state) {
    PixmanPair p(TilePixels(kRotSize, true), kRotSize);
    // Destination pixel -> source pixel: about the image centre placed at (364, 264).
    const double c = std::cos(kAngle), s = std::sin(kAngle);
    // The centre on screen is 300 + 64 = 364 and 200 + 64 = 264, matching the blit above.
    const double cx = 300 + kRotSize / 2.0, cy = 200 + kRotSize / 2.0;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-cx), pixman_double_to_fixed(-cy));
    pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(c), pixman_double_to_fixed(s));
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(kRotSize / 2.0),
                               pixman_double_to_fixed(kRotSize / 2.0));
    // The transform maps destination pixels back to source, which is why it first moves the screen
    // centre to the origin and ends at the image centre.
    pixman_image_set_transform(p.mSrc, &t);
    pixman_image_set_filter(p.mSrc, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // The rotated square's bounds.
    const int aBound = int(std::ceil(kRotSize * (std::fabs(c) + std::fabs(s))));
    // The bound is centred on the rotation centre: x0 = 364 - 80 = 284 and y0 = 264 - 80 = 184.
    const int x0 = int(cx) - aBound / 2, y0 = int(cy) - aBound / 2;
    for (auto _ : state) {
        // Source and destination origins are both (x0, y0), so the transform, built in screen
        // coordinates, receives each destination pixel's own position.
        pixman_image_composite32(PIXMAN_OP_OVER, p.mSrc, nullptr, p.mDest, x0, y0, 0, 0, x0, y0,
                                 aBound, aBound);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotatedBilinear_Pixman);

}  // namespace
