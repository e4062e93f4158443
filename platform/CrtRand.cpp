#include "platform/CrtRand.h"

#include <atomic>
#include <cstdint>

namespace plat {

namespace {
std::atomic<uint32_t> gCrtState{1};
}

int CrtRand() {
    uint32_t x = gCrtState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = x * 214013u + 2531011u;
    } while (!gCrtState.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return int((next >> 16) & 0x7FFF);
}

void CrtSrand(unsigned int seed) { gCrtState.store(seed, std::memory_order_relaxed); }

}  // namespace plat
