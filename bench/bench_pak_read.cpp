// Reading a large archive entry through the pak file layer (which unscrambles
// byte by byte) beside a plain memcpy of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

namespace {

// 8 << 20 = 8,388,608 bytes, a single 8 MiB entry.
constexpr size_t kEntrySize = 8 << 20;

struct PakFixture {
    PakFixture() {
        PakWriterEntry entry;
        // The entry is stored under a backslash path; BM_PakRead opens it as bench/big.bin.
        entry.name = "bench\\big.bin";
        entry.data.resize(kEntrySize);
        // Byte i is (i * 131 + 7) truncated to 8 bits, so byte 2 is 269 & 0xFF = 13; source keeps
        // a copy for the memcpy peer.
        for (size_t i = 0; i < kEntrySize; ++i) entry.data[i] = uint8_t(i * 131u + 7u);
        source = entry.data;
        std::vector<uint8_t> bytes;
        BuildPakArchive({entry}, bytes);
        path = (std::filesystem::temp_directory_path() / "quillory_bench_pak_read.pak").string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        pak.AddPakFile(path);
    }
    // The archive file is deleted when the static fixture is destroyed at exit.
    ~PakFixture() { std::remove(path.c_str()); }
    PakInterface pak;
    std::string path;
    std::vector<uint8_t> source;
};

PakFixture& Fixture() {
    static PakFixture fixture;
    return fixture;
}

void BM_PakRead(benchmark::State& state) {
    PakFixture& fx = Fixture();
    std::vector<uint8_t> out(kEntrySize);
    // Open, read and close all sit inside the loop, so their cost is part of every iteration.
    for (auto _ : state) {
        PakFileHandle* h = fx.pak.Open("bench/big.bin", "rb");
        size_t n = fx.pak.Read(out.data(), 1, out.size(), h);
        fx.pak.Close(h);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    // Reports throughput in bytes per second, directly comparable with the memcpy run.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntrySize));
}
BENCHMARK(BM_PakRead);

void BM_MemcpySameBytes(benchmark::State& state) {
    PakFixture& fx = Fixture();
    std::vector<uint8_t> out(kEntrySize);
    for (auto _ : state) {
        std::memcpy(out.data(), fx.source.data(), kEntrySize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntrySize));
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace
