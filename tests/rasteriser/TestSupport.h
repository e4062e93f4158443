#pragma once
// Helpers shared by the rasteriser tests: seeded random inputs and small
// destination buffers with guard bytes around them.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/rasteriser/Rasteriser.h"

namespace rtest {

struct Rng {
    std::mt19937 gen;
    explicit Rng(uint32_t seed) : gen(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    uint32_t U32() { return gen(); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    template <size_t N>
    int Pick(const int (&values)[N]) { return values[Int(0, int(N) - 1)]; }
    // A channel value that lands on the interesting thresholds often.
    int Channel() {
        static const int kEdges[] = {0, 1, 7, 8, 9, 127, 128, 239, 240, 241, 254, 255};
        return Chance(50) ? Pick(kEdges) : Int(0, 255);
    }
};

inline int PixelSize(uint32_t format) { return format == 0x565 || format == 0x555 ? 2 : 4; }
inline uint32_t FormatOfIndex(int index) {
    static const uint32_t kFormats[4] = {0x8888, 0x888, 0x565, 0x555};
    return kFormats[index / 32];
}

// A destination of width x height pixels with `extra` spare bytes at the end
// of every row and guard bytes before and after.
struct Canvas {
    static constexpr int kGuard = 64;
    int width, height, pitch, size;
    std::vector<uint8_t> bytes;

    Canvas(int w, int h, uint32_t format, int extra = 0)
        : width(w), height(h), pitch(w * PixelSize(format) + extra), size(PixelSize(format)),
          bytes(size_t(kGuard * 2 + pitch * h), 0xA5) {}
    void* Bits() { return bytes.data() + kGuard; }
    uint32_t At(int x, int y) const {
        const uint8_t* p = bytes.data() + kGuard + y * pitch + x * size;
        if (size == 2) return uint32_t(p[0] | p[1] << 8);
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    void Set(int x, int y, uint32_t value) {
        uint8_t* p = bytes.data() + kGuard + y * pitch + x * size;
        if (size == 2) {
            p[0] = uint8_t(value);
            p[1] = uint8_t(value >> 8);
        } else {
            std::memcpy(p, &value, 4);
        }
    }
    void Fill(uint32_t value) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Set(x, y, value);
    }
    bool GuardsIntact() const {
        for (int i = 0; i < kGuard; ++i)
            if (bytes[size_t(i)] != 0xA5 || bytes[bytes.size() - 1 - size_t(i)] != 0xA5) return false;
        return true;
    }
};

inline Kavo::RasterVertex Vertex(double x, double y, uint32_t argb = 0, double u = 0, double v = 0) {
    Kavo::RasterVertex r;
    r.x = int32_t(x * 65536);
    r.y = int32_t(y * 65536);
    r.alpha = int32_t((argb >> 24) << 16);
    r.red = int32_t(argb & 0xFF0000);
    r.green = int32_t(((argb >> 8) & 0xFF) << 16);
    r.blue = int32_t((argb & 0xFF) << 16);
    r.u = int32_t(u * 65536);
    r.v = int32_t(v * 65536);
    return r;
}

inline Kavo::TriVertex TriV(float x, float y, uint32_t colour = 0xFFFFFFFF, float u = 0, float v = 0) {
    Kavo::TriVertex t;
    t.x = x;
    t.y = y;
    t.u = u;
    t.v = v;
    t.color = colour;
    return t;
}

// Draws `filler` over a 4 × 4 picture filled with `dest`, with all three
// vertices carrying the attributes of `like`, so every pixel sees exactly
// them; returns pixel (1, 1).
inline uint32_t DrawAlike(Kavo::TriangleFunc filler, uint32_t format, uint32_t dest,
                          const Kavo::RasterTexture* texture, const Kavo::RasterColor& colour,
                          Kavo::RasterVertex like, bool* guardsIntact = nullptr) {
    Canvas canvas(4, 4, format);
    canvas.Fill(dest);
    Kavo::RasterVertex v[3] = {like, like, like};
    v[0].x = 0, v[0].y = 0;
    v[1].x = 16 << 16, v[1].y = 0;
    v[2].x = 0, v[2].y = 16 << 16;
    const Kavo::RasterClip clip = {0, 0, 4, 4};
    filler(v, canvas.Bits(), canvas.pitch, texture, &colour, &clip);
    if (guardsIntact) *guardsIntact = canvas.GuardsIntact();
    return canvas.At(1, 1);
}

}  // namespace rtest
