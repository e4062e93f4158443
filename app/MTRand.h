#pragma once
// The framework's own generator (MT19937 with 31-bit results) and the four
// functions over its one global instance, which a demo reseeds on replay.
#include <cstdint>

namespace Kavo {

class MersenneTwister {
public:
    static constexpr int N = 624;

    explicit MersenneTwister(uint32_t seed = 4357) { SRand(seed); }
    // Seed 0 means 4357.
    void SRand(uint32_t seed);
    // 0 .. 2,147,483,647.
    uint32_t Next();

private:
    void Regenerate();
    uint32_t mState[N];
    int mIndex = N;
};

// The global generator, seeded with 4357 before anything can use it.
MersenneTwister& GlobalMersenneTwister();

void SeedRand(uint32_t seed);
int Rand();
// Rand() modulo n as unsigned numbers; n == 0 gives 0.
int RandRange(int n);
// x * Rand() / 2,147,483,647: 0 .. x inclusive.
double RandFloat(double x);

}  // namespace Kavo
