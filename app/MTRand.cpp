/*
 * Implements a Mersenne Twister whose state is seeded by SRand, refilled in one pass by Regenerate
 * whenever Next has used up all N words, and tempered into 31-bit results. The free functions all
 * go through one function-local static generator.
 */
#include "app/MTRand.h"

namespace Kavo {

void MersenneTwister::SRand(uint32_t seed) {
    mState[0] = seed == 0 ? 4357u : seed;
    for (int i = 1; i < N; ++i)
        mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + uint32_t(i);
    // An index of N makes the next Next call regenerate before reading, so reseeding always starts
    // from a full refill.
    mIndex = N;
}

void MersenneTwister::Regenerate() {
    for (int i = 0; i < N; ++i) {
        const uint32_t y = (mState[i] & 0x80000000u) | (mState[(i + 1) % N] & 0x7FFFFFFFu);
        mState[i] = mState[(i + 397) % N] ^ (y >> 1) ^ ((y & 1) ? 0x9908B0DFu : 0u);
    }
    mIndex = 0;
}

uint32_t MersenneTwister::Next() {
    if (mIndex >= N) Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y & 0x7FFFFFFFu;
}

MersenneTwister& GlobalMersenneTwister() {
    static MersenneTwister gGenerator(4357);
    return gGenerator;
}

namespace {
// Built during static construction, as the demo seeds rely on.
[[maybe_unused]] MersenneTwister& gBuiltEarly = GlobalMersenneTwister();
}  // namespace

void SeedRand(uint32_t seed) { GlobalMersenneTwister().SRand(seed); }

int Rand() { return int(GlobalMersenneTwister().Next()); }

int RandRange(int n) {
    if (n == 0) return 0;
    // Example: n = 6 with Rand() = 20 gives 20 % 6 = 2.
    return int(uint32_t(Rand()) % uint32_t(n));
}

double RandFloat(double x) { return x * Rand() / 2147483647.0; }

}  // namespace Kavo
