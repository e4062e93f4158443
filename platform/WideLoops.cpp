#include "platform/WideLoops.h"

#include <atomic>

namespace plat {

namespace {

bool ProcessorHasAvx2() {
#if PLAT_WIDE_LOOPS
    // Also tells whether the system saves the 256-bit registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

std::atomic<bool> gWideAllowed{true};

}  // namespace

bool WidePixelLoops() {
    static const bool hasAvx2 = ProcessorHasAvx2();
    return hasAvx2 && gWideAllowed.load(std::memory_order_relaxed);
}

bool AllowWidePixelLoops(bool allow) {
    gWideAllowed.store(allow, std::memory_order_relaxed);
    return WidePixelLoops();
}

}  // namespace plat
