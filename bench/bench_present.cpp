// The window side of a present: a 1024 x 768 frame scaled into the 1280 x 960
// a full-screen window shows it in (bilinear), with pixman doing the same
// scaling beside; and finding what changed between two frames, with memcpy
// (the copy a present made of every frame before) beside. Our loops in their
// SSE2 form ("wide:0") and their AVX2 form ("wide:1", the SSE2 form again on a
// processor without AVX2).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "platform/FramePresenter.h"
#include "platform/WideLoops.h"

namespace {

constexpr int kW = 1024, kH = 768, kDW = 1280, kDH = 960;

std::vector<uint32_t> Picture() {
    std::vector<uint32_t> px(size_t(kW) * kH);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            px[size_t(y) * kW + x] = 0xFF000000u | uint32_t((x * 7) & 255) << 16 | uint32_t((y * 5) & 255) << 8 |
                                     uint32_t((x ^ y) & 255);
    return px;
}

void BM_ScaleFrame(benchmark::State& state) {
    plat::AllowWidePixelLoops(state.range(0) != 0);
    const std::vector<uint32_t> src = Picture();
    std::vector<uint32_t> dest(size_t(kDW) * kDH);
    const plat::ScreenRect placed{0, 0, kDW, kDH};
    for (auto _ : state) {
        plat::ScaleFrame(src.data(), kW, kH, kW * 4, dest.data(), kDW, kDH, kDW * 4, placed, placed);
        benchmark::DoNotOptimize(dest.data());
    }
    plat::AllowWidePixelLoops(true);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScaleFrame)->Unit(benchmark::kMillisecond)->ArgName("wide")->DenseRange(0, 1);

void BM_ScaleFramePixman(benchmark::State& state) {
    std::vector<uint32_t> src = Picture();
    std::vector<uint32_t> dest(size_t(kDW) * kDH);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, src.data(), kW * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kDW, kDH, dest.data(), kDW * 4);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kW) / kDW), pixman_double_to_fixed(double(kH) / kDH));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kDW, kDH);
        benchmark::DoNotOptimize(dest.data());
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScaleFramePixman)->Unit(benchmark::kMillisecond);

// Frames a and b shown in turn: each is compared with the other.
void DiffInTurn(benchmark::State& state, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    plat::AllowWidePixelLoops(state.range(0) != 0);
    plat::FrameDiff diff;
    diff.Changes(a.data(), kW, kH, kW * 4);
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(diff.Changes((flip ? a : b).data(), kW, kH, kW * 4));
        flip = !flip;
    }
    plat::AllowWidePixelLoops(true);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A frame where a 300 x 100 area moved against the last one.
void BM_FrameDiff(benchmark::State& state) {
    std::vector<uint32_t> a = Picture(), b = a;
    for (int y = 200; y < 300; y++)
        for (int x = 400; x < 700; x++) b[size_t(y) * kW + x] ^= 0x10;
    DiffInTurn(state, a, b);
}
BENCHMARK(BM_FrameDiff)->Unit(benchmark::kMillisecond)->ArgName("wide")->DenseRange(0, 1);

// A frame whose top rows changed near both ends (clouds drifting across the
// whole width): every such row is searched from both ends.
void BM_FrameDiffWideRows(benchmark::State& state) {
    std::vector<uint32_t> a = Picture(), b = a;
    for (int y = 0; y < kH * 3 / 8; y++) {
        b[size_t(y) * kW + 8] ^= 0x10;
        b[size_t(y) * kW + kW - 8] ^= 0x10;
    }
    DiffInTurn(state, a, b);
}
BENCHMARK(BM_FrameDiffWideRows)->Unit(benchmark::kMillisecond)->ArgName("wide")->DenseRange(0, 1);

void BM_FrameDiffMemcpy(benchmark::State& state) {
    std::vector<uint32_t> a = Picture(), copy(a.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameDiffMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
