#pragma once
// Inside the platform layer only: one ARGB (or XRGB) pixel mixed towards
// another, the weight of the second f/256 (f in 0..256), each channel
// truncated; two channels at a time. The triangle device's filter and the
// window's scaling share it.
#include <cstdint>

namespace plat {

inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    const uint32_t ag = ((((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    return rb | (ag << 8);
}

}  // namespace plat
