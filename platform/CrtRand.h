#pragma once
// The Windows C runtime's rand(): the game's formulas assume this generator.
// CrtLcg is the generator as an object; CrtRand/CrtSrand drive the one
// process-wide instance. Subsystems that reseed for reproducible output
// (the particle emitters) keep an instance of their own, so the deals and
// shuffles that share the process-wide state are never reset by them.
#include <atomic>
#include <cstdint>

namespace plat {

constexpr int CRT_RAND_MAX = 32767;

// x = x * 214013 + 2531011; result (x >> 16) & 0x7FFF. Starts as if seeded
// with 1. Draws are atomic, so one instance may be shared between threads.
class CrtLcg {
public:
    explicit CrtLcg(uint32_t seed = 1) : state_(seed) {}
    CrtLcg(const CrtLcg&) = delete;
    CrtLcg& operator=(const CrtLcg&) = delete;

    int Next();
    void Seed(uint32_t seed) { state_.store(seed, std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> state_;
};

// The process-wide instance behind CrtRand/CrtSrand.
CrtLcg& ProcessCrtLcg();

int CrtRand();
// Sets the process-wide state; the runtime starts as if seeded with 1.
void CrtSrand(unsigned int seed);

}  // namespace plat
