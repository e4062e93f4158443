// One frame of a turning jigsaw: 16 pieces of a 600 x 450 picture, each
// turned by its own angle, drawn by the board into a 1024 x 768 32-bit
// surface without alpha (0x888), beside pixman compositing the same pieces
// (over) through the same rotations, sampled nearest and bilinear (ours is
// bilinear).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/rasteriser/Rasteriser.h"
#include "minigames/JigsawBoard.h"

using namespace Kavo;

namespace {

constexpr int kPicW = 600, kPicH = 450, kRows = 4, kCols = 4, kDestW = 1024, kDestH = 768;

std::vector<uint32_t> PictureBits() {
    std::vector<uint32_t> bits(size_t(kPicW) * kPicH);
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kPicW; ++x)
            bits[size_t(y * kPicW + x)] = 0xFF000000u | uint32_t(x * 255 / kPicW) << 16 | uint32_t(y * 255 / kPicH) << 8 | uint32_t((x ^ y) & 255);
    return bits;
}

// Each piece half-way through a turn, all at different angles.
float PieceAngle(int i) { return -0.1f - 0.37f * float(i); }

// The board's frame: every piece mid-turn, or at rest on its dealt quarter turn.
void JigsawFrame(benchmark::State& state, bool turning) {
    InitTriangleFuncTable();
    KavoAppBase app;
    MemoryImage picture;
    std::vector<uint32_t> bits = PictureBits();
    picture.SetBits(bits.data(), kPicW, kPicH, true);
    JigsawBoard board;
    board.originX = 212;
    board.originY = 159;
    board.Setup(&picture, kRows, kCols, true, false);
    for (int i = 0; i < kRows * kCols; ++i) {
        JigsawPiece& p = board.pieces[size_t(i)];
        if (turning) {
            p.angle = PieceAngle(i);
            p.targetAngle = p.angle - 1.0f;  // still turning
        } else {
            p.quarters = 1 + i % 3;
            p.angle = p.targetAngle = QuarterTurnAngle(p.quarters);
        }
    }
    MemoryImage screen;
    screen.Create(kDestW, kDestH);
    screen.ForceTransAlpha(false, false);
    for (auto _ : state) {
        Graphics g(&screen);
        board.Draw(&g);
        benchmark::DoNotOptimize(screen.GetBits());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TurningJigsawFrame(benchmark::State& state) { JigsawFrame(state, true); }
BENCHMARK(BM_TurningJigsawFrame)->Unit(benchmark::kMillisecond);

// The same pieces at rest, turned by one to three quarters (the usual frame
// of a turning jigsaw between clicks).
void BM_RestingTurnedJigsawFrame(benchmark::State& state) { JigsawFrame(state, false); }
BENCHMARK(BM_RestingTurnedJigsawFrame)->Unit(benchmark::kMillisecond);

// pixman with the given filter: nearest (less work than ours) or bilinear
// (the same sampling as ours).
void PixmanFrame(benchmark::State& state, pixman_filter_t filter) {
    const int pw = kPicW / kCols, ph = kPicH / kRows;
    std::vector<uint32_t> bits = PictureBits();
    std::vector<uint32_t> dest(size_t(kDestW) * kDestH, 0xFF202020u);
    std::vector<pixman_image_t*> pieces;
    std::vector<std::vector<uint32_t>> pieceBits;
    for (int i = 0; i < kRows * kCols; ++i) {
        std::vector<uint32_t> b(size_t(pw) * ph);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) b[size_t(y * pw + x)] = bits[size_t((i / kCols * ph + y) * kPicW + i % kCols * pw + x)];
        pieceBits.push_back(std::move(b));
        pieces.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, pw, ph, pieceBits.back().data(), pw * 4));
        pixman_image_set_filter(pieces.back(), filter, nullptr, 0);
    }
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kDestW, kDestH, dest.data(), kDestW * 4);
    struct Placed {
        pixman_transform_t t;
        int x, y, w, h;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < kRows * kCols; ++i) {
        const double a = PieceAngle(i), c = std::cos(a), s = std::sin(a);
        const double cx = 212 + (i % kCols) * pw + pw / 2.0, cy = 159 + (i / kCols) * ph + ph / 2.0;
        const int half = int(std::ceil(std::hypot(pw, ph) / 2)) + 1;
        Placed p;
        p.x = int(cx) - half, p.y = int(cy) - half, p.w = 2 * half, p.h = 2 * half;
        pixman_f_transform ft;
        ft.m[0][0] = c, ft.m[0][1] = s;
        ft.m[1][0] = -s, ft.m[1][1] = c;
        ft.m[0][2] = pw / 2.0 - (c * (cx - p.x) + s * (cy - p.y));
        ft.m[1][2] = ph / 2.0 - (-s * (cx - p.x) + c * (cy - p.y));
        ft.m[2][0] = 0, ft.m[2][1] = 0, ft.m[2][2] = 1;
        pixman_transform_from_pixman_f_transform(&p.t, &ft);
        placed.push_back(p);
    }
    for (auto _ : state) {
        for (int i = 0; i < kRows * kCols; ++i) {
            const Placed& p = placed[size_t(i)];
            pixman_image_set_transform(pieces[size_t(i)], &p.t);
            pixman_image_composite32(PIXMAN_OP_OVER, pieces[size_t(i)], nullptr, d, 0, 0, 0, 0, p.x, p.y, p.w, p.h);
        }
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* p : pieces) pixman_image_unref(p);
    pixman_image_unref(d);
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TurningJigsawFrame_Pixman(benchmark::State& state) { PixmanFrame(state, PIXMAN_FILTER_NEAREST); }
BENCHMARK(BM_TurningJigsawFrame_Pixman)->Unit(benchmark::kMillisecond);

void BM_TurningJigsawFrame_PixmanBilinear(benchmark::State& state) { PixmanFrame(state, PIXMAN_FILTER_BILINEAR); }
BENCHMARK(BM_TurningJigsawFrame_PixmanBilinear)->Unit(benchmark::kMillisecond);

}  // namespace
