#pragma once
// The Windows C runtime's rand(): the game's formulas assume this generator.
// One process-wide state, 15-bit results.

namespace plat {

constexpr int CRT_RAND_MAX = 32767;

// x = x * 214013 + 2531011; result (x >> 16) & 0x7FFF.
int CrtRand();
// Sets the state; the runtime starts as if seeded with 1.
void CrtSrand(unsigned int seed);

}  // namespace plat
