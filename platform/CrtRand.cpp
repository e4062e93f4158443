/*
 * Implements the shared C-runtime generator; each draw advances the state in a compare-and-swap
 * retry loop.
 */
#include "platform/CrtRand.h"

namespace plat {

int CrtLcg::Next() {
    uint32_t x = state_.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = x * 214013u + 2531011u;
    } while (!state_.compare_exchange_weak(x, next, std::memory_order_relaxed));
    // Example: seed 1 gives next 2745024, and 2745024 >> 16 is 41.
    return int((next >> 16) & 0x7FFF);
}

CrtLcg& ProcessCrtLcg() {
    static CrtLcg instance;
    return instance;
}

int CrtRand() { return ProcessCrtLcg().Next(); }

void CrtSrand(unsigned int seed) { ProcessCrtLcg().Seed(seed); }

}  // namespace plat
