#pragma once
// A slow rasteriser written straight from the arithmetic, pixel by pixel in
// closed form (no stepping), with runtime switches instead of generated code.
// It shares nothing with graphics/rasteriser/ but the vertex and colour types.
#include <cstdint>
#include <vector>

#include "graphics/Color.h"
#include "graphics/rasteriser/Rasteriser.h"

namespace ref {

struct Texture {
    const uint32_t* texels = nullptr;
    int width = 0;
    uint32_t count = 0;
};

struct Clip {
    int left, top, right, bottom;  // right and bottom exclusive
};

// Draws one triangle as table entry `index` (0..127) would.
void FillTriangle(int index, const Kavo::RasterVertex v[3], void* bits, int pitch,
                  const Texture& tex, const Kavo::RasterColor& colour, const Clip& clip);

// The whole entry point: strip walk, clipping, conversion and fan.
void DrawStrip(const Kavo::TriVertex* strip, int count, const uint32_t* texels, int texWidth,
               int texHeight, bool texHasAlpha, bool texHasTrans, const Kavo::Color& colour,
               const Kavo::Rect& clip, void* bits, int pitch, uint32_t format, bool bilinear,
               bool gouraud, int destWidth, int destHeight);

// The clipper alone: returns the polygon (empty when nothing is left).
std::vector<Kavo::TriVertex> ClipTriangle(const Kavo::TriVertex& a, const Kavo::TriVertex& b,
                                          const Kavo::TriVertex& c, float left, float right,
                                          float top, float bottom);

}  // namespace ref
