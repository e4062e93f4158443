// The board model's per-move work on the 144-tile layout (and a pair search
// on 3000 tiles), each beside the tests' plain oracle doing the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "board/Layout.h"
#include "board/LayoutSwapColl.h"
#include "board/Tileset.h"
#include "platform/CrtRand.h"
#include "tests/board/BoardOracle.h"

using namespace Kavo;

namespace {

// Ends in a slash, so a layout file name can be appended directly; QUILLORY_SOURCE_DIR comes from
// the build.
const std::string kBoardData = std::string(QUILLORY_SOURCE_DIR) + "/tests/data/board/Layouts/";

// One registry for every model this file deals. The Count() check fills it with the default
// tileset only on the first call, so later calls add no duplicate.
TilesetRegistry& Sets() {
    static TilesetRegistry sets;
    if (sets.Count() == 0) {
        sets.Add(Tileset::MakeDefault());
        sets.Select(0);
    }
    return sets;
}

// One static model per Model type, linked to the shared tilesets and initialised once. Every call
// reloads the file and reshuffles into that same instance. A redeal in one benchmark therefore
// resets the board any other benchmark of that type holds by reference.
template <typename Model>
Model& Dealt(const std::string& file, unsigned seed) {
    static Model m;
    static bool ready = false;
    if (!ready) {
        m.SetTilesets(&Sets());
        m.Init();
        ready = true;
    }
    // A load failure is only printed; the shuffle still runs on whatever the model holds.
    if (!m.LoadPath(file)) std::fprintf(stderr, "bench_board: %s\n", m.GetLoadError().c_str());
    // Seeding the CRT generator first makes the deal the same for the same seed.
    plat::CrtSrand(seed);
    m.Shuffle(true);
    return m;
}

// 3000 tiles: ten layers of 300 (overlapping half a tile sideways).
std::string BigLayout() {
    // Cached: the file is written on the first call and its path reused after.
    static std::string path;
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() / "bench_board_3000.lay").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fprintf(f, "[info]\nITEMSCOUNT=3000\nLAYERCOUNT=10\nROWCOUNT=24\nCOLCOUNT=38\n");
    int n = 0;
    // Each layer stops at 300*(l+1) tiles, so it holds exactly 300. Rows step by 2 (12 rows of 37
    // columns). 8 full rows give 296 tiles, then 4 in row 16. Each line is
    // index=layer;row;col;1;0.
    for (int l = 0; l < 10; ++l)
        for (int r = 0; r < 24 && n < 300 * (l + 1); r += 2)
            for (int c = 0; c < 37 && n < 300 * (l + 1); ++c) std::fprintf(f, "%d=%d;%d;%d;1;0\n", n++, l, r, c);
    std::fclose(f);
    return path;
}

// A new seed per iteration, so every timed shuffle is a different deal of the same layout.
void BM_Deal(benchmark::State& state) {
    auto& m = Dealt<Layout_t>(kBoardData + "five144.lay", 1);
    unsigned seed = 1;
    for (auto _ : state) {
        plat::CrtSrand(seed++);
        m.Shuffle(true);
    }
}
BENCHMARK(BM_Deal);

void BM_DealOracle(benchmark::State& state) {
    auto& m = Dealt<Layout_t>(kBoardData + "five144.lay", 1);
    auto snap = boardtest::Snapshot(m);
    for (auto _ : state) {
        // The plain deal's work per attempt: kinds in pairs, then every pair tested.
        for (size_t t = 0; t + 1 < snap.size(); t += 2) snap[t].kind = snap[t + 1].kind = int(t % 42) + 1;
        benchmark::DoNotOptimize(boardtest::OraclePairs(snap));
    }
}
BENCHMARK(BM_DealOracle);

// RemoveSelectedPair: records, grid, cover, visibility and the pair search.
void BM_RemovalUpdate(benchmark::State& state) {
    auto& m = Dealt<Layout_t>(kBoardData + "five144.lay", 1);
    unsigned seed = 1;
    for (auto _ : state) {
        // When no pair is left, timing pauses and the shared model is redealt with the next seed.
        // Dealt returns the same instance, so m is the new board.
        if (m.GetPairs().empty()) {
            state.PauseTiming();
            Dealt<Layout_t>(kBoardData + "five144.lay", ++seed);
            state.ResumeTiming();
        }
        // Selected and hovered set to the two tiles of the first pair, so RemoveSelectedPair
        // removes that pair.
        m.SetSelected(m.GetPairs()[0].first);
        m.SetHovered(m.GetPairs()[0].second);
        m.RemoveSelectedPair();
    }
}
BENCHMARK(BM_RemovalUpdate);

void BM_RemovalUpdateOracle(benchmark::State& state) {
    auto& m = Dealt<Layout_t>(kBoardData + "five144.lay", 1);
    const auto dealt = boardtest::Snapshot(m);
    auto snap = dealt;
    for (auto _ : state) {
        auto pairs = boardtest::OraclePairs(snap);
        // When no pair is left, the dealt copy is restored. That iteration is timed but removes
        // nothing.
        if (pairs.empty()) {
            snap = dealt;
            continue;
        }
        // Removal in the oracle is only clearing the two tiles' present flags.
        snap[size_t(pairs[0].first)].present = snap[size_t(pairs[0].second)].present = false;
    }
}
BENCHMARK(BM_RemovalUpdateOracle);

void BM_HintSearch(benchmark::State& state) {
    auto& m = Dealt<Layout_t>(kBoardData + "five144.lay", 1);
    for (auto _ : state) {
        m.FindRemovablePairs();
        benchmark::DoNotOptimize(m.NextHint());
    }
}
BENCHMARK(BM_HintSearch);

void BM_HintSearchOracle(benchmark::State& state) {
    auto& m = Dealt<Layout_t>(kBoardData + "five144.lay", 1);
    const auto snap = boardtest::Snapshot(m);
    for (auto _ : state) benchmark::DoNotOptimize(boardtest::OraclePairs(snap));
}
BENCHMARK(BM_HintSearchOracle);

void BM_TileAt(benchmark::State& state) {
    auto& m = Dealt<Layout_t>(kBoardData + "five144.lay", 1);
    int i = 0;
    for (auto _ : state) {
        // Points step 37 and 53 pixels and stay in x 60..619, y 90..449. For example i = 1 gives
        // (97, 143).
        benchmark::DoNotOptimize(m.TileAt(60 + (i * 37) % 560, 90 + (i * 53) % 360));
        ++i;
    }
}
BENCHMARK(BM_TileAt);

void BM_TileAtOracle(benchmark::State& state) {
    auto& m = Dealt<Layout_t>(kBoardData + "five144.lay", 1);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(boardtest::SweepTileAt(m, 60 + (i * 37) % 560, 90 + (i * 53) % 360));
        ++i;
    }
}
BENCHMARK(BM_TileAtOracle);

void BM_SwapCollectionDeal(benchmark::State& state) {
    // Its own static instance, separate from the Layout_t one.
    auto& m = Dealt<LayoutSwapColl_t>(kBoardData + "five144.lay", 1);
    unsigned seed = 1;
    for (auto _ : state) {
        plat::CrtSrand(seed++);
        m.Shuffle(true);
    }
}
BENCHMARK(BM_SwapCollectionDeal);

void BM_PairSearch3000(benchmark::State& state) {
    // Shares the Layout_t instance with the 144-tile benchmarks; this call reloads it with the
    // 3000-tile file.
    auto& m = Dealt<Layout_t>(BigLayout(), 1);
    for (auto _ : state) m.FindRemovablePairs();
}
BENCHMARK(BM_PairSearch3000);

void BM_PairSearch3000Oracle(benchmark::State& state) {
    auto& m = Dealt<Layout_t>(BigLayout(), 1);
    const auto snap = boardtest::Snapshot(m);
    for (auto _ : state) benchmark::DoNotOptimize(boardtest::OraclePairs(snap));
}
BENCHMARK(BM_PairSearch3000Oracle);

}  // namespace
