#pragma once
// Software triangle rasteriser: textured, vertex-coloured, modulated, blended
// and bilinear triangles into 32-bit ARGB, 32-bit RGB, 565 and 555 pixels.
//
// DrawTrianglesSoftware walks a triangle strip, clips each triangle to the clip
// rectangle, converts the result to 16.16 fixed point and draws it as a fan
// through TriangleFuncTable, whose 128 entries hold one filler per combination
// of features and destination format. Everything here runs on one thread at a
// time: the clipper keeps its new vertices in one shared pool.
#include <cstdint>

#include "graphics/Color.h"

namespace Kavo {

class MemoryImage;

// A vertex as the fillers see it: 16.16 position, 8.16 colour channels and
// 16.16 texel coordinates.
struct RasterVertex {
    int32_t x, y;
    int32_t alpha, red, green, blue;
    int32_t u, v;
};

// The texture of the textured fillers: ARGB words row after row. Every texel
// read is tested against texelCount (width x height).
struct RasterTexture {
    const uint32_t* texels;
    int32_t width;
    uint32_t texelCount;
};

// The draw colour, channels 0..255.
struct RasterColor {
    int32_t alpha, red, green, blue;
};

// Pixel rows top .. bottom - 1 and columns left .. right - 1 that a filler may
// write. Every span is cut to it, so no filler ever writes outside it whatever
// its vertices hold.
struct RasterClip {
    int32_t left, top, right, bottom;
};

// Destination pixel format words; any other value draws as RASTER_8888.
using RasterFormat = uint32_t;
enum : RasterFormat {
    RASTER_8888 = 0x8888,  // 32-bit ARGB, the alpha byte is part of the picture
    RASTER_888 = 0x888,    // 32-bit RGB, the top byte is written as 0xFF
    RASTER_565 = 0x565,    // 16-bit 5-6-5
    RASTER_555 = 0x555,    // 16-bit 5-5-5, bit 15 written as 0
};

// Variant index bits; the format adds 0, 32, 64 or 96.
enum : int {
    RASTER_BILINEAR = 1,
    RASTER_MODULATE = 2,
    RASTER_GOURAUD = 4,
    RASTER_BLEND = 8,
    RASTER_TEXTURED = 16,
};

using TriangleFunc = void (*)(const RasterVertex* vertices, void* bits, int pitch,
                              const RasterTexture* texture, const RasterColor* colour,
                              const RasterClip* clip);

inline constexpr int kTriangleFuncCount = 128;
extern TriangleFunc TriangleFuncTable[kTriangleFuncCount];

// Writes all 128 entries of TriangleFuncTable. Until it has run every
// triangle draws nothing.
void InitTriangleFuncTable();

// Builds the variant index from the flags (each set when its low byte is
// non-zero) and the format, and calls that entry with the three vertices.
void DispatchTriangle(int textured, int blend, int gouraud, int modulate,
                      const RasterVertex* vertices, void* bits, int pitch,
                      const RasterTexture* texture, const RasterColor* colour,
                      RasterFormat format, int bilinear, const RasterClip* clip);

// The texture as the driver needs it: pixels plus the two coverage flags
// (already brought up to date by the caller).
struct RasterTextureView {
    const uint32_t* texels = nullptr;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;  // some texel has an alpha strictly between 0 and 255
    bool hasTrans = false;  // some texel has alpha 0
};

// Draws count vertices of strip as a triangle strip (every second triangle
// with its last two vertices swapped). texture null draws untextured. The
// colour modulates unless it is opaque white. drawMode is accepted and not
// used: software triangles always composite normally. Only pixels inside
// both *clip and the destination's destWidth x destHeight are written.
// bilinear filters the texture and, with a texture, also turns blending on;
// gouraud interpolates the vertices' packed colours.
void DrawTrianglesSoftwareView(const TriVertex* strip, int count, const RasterTextureView* texture,
                               const Color* colour, DrawMode drawMode, const Rect* clip,
                               void* bits, int pitch, RasterFormat format, bool bilinear,
                               bool gouraud, int destWidth, int destHeight);

// The memory images' entry: as above, with a MemoryImage (or null) as the
// texture. The texture's bits are committed first so that its HasAlpha and
// HasTrans flags are current.
void DrawTrianglesSoftware(const TriVertex* strip, int count, MemoryImage* texture,
                           const Color* colour, DrawMode drawMode, const Rect* clip, void* bits,
                           int pitch, RasterFormat format, bool bilinear, bool gouraud,
                           int destWidth, int destHeight);

// The fillers. Names: FillTri, the format, then the features in bit order.
#define QUILLORY_FILLER_PARAMS                                                             \
    const RasterVertex *vertices, void *bits, int pitch, const RasterTexture *texture, \
        const RasterColor *colour, const RasterClip *clip

// X(Name, variant offset) for the fillers that every format block has.
#define QUILLORY_COMMON_FILLERS(X, FMT)                       \
    X(FMT, Gouraud, 4)                                         \
    X(FMT, GouraudModulate, 6)                                 \
    X(FMT, TexturedModulate, 18)                               \
    X(FMT, TexturedModulateBilinear, 19)                       \
    X(FMT, TexturedGouraud, 20)                                \
    X(FMT, TexturedGouraudBilinear, 21)                        \
    X(FMT, TexturedGouraudModulate, 22)                        \
    X(FMT, TexturedGouraudModulateBilinear, 23)                \
    X(FMT, TexturedBlend, 24)                                  \
    X(FMT, TexturedBlendBilinear, 25)                          \
    X(FMT, TexturedBlendModulate, 26)                          \
    X(FMT, TexturedBlendModulateBilinear, 27)                  \
    X(FMT, TexturedBlendGouraud, 28)                           \
    X(FMT, TexturedBlendGouraudBilinear, 29)                   \
    X(FMT, TexturedBlendGouraudModulate, 30)                   \
    X(FMT, TexturedBlendGouraudModulateBilinear, 31)

// The plain textured pair, which the 0x888 block borrows from 0x8888.
#define QUILLORY_PLAIN_TEXTURED_FILLERS(X, FMT) \
    X(FMT, Textured, 16)                         \
    X(FMT, TexturedBilinear, 17)

#define QUILLORY_DECLARE_FILLER(FMT, NAME, OFFSET) void FillTri##FMT##NAME(QUILLORY_FILLER_PARAMS);
QUILLORY_COMMON_FILLERS(QUILLORY_DECLARE_FILLER, 8888)
QUILLORY_PLAIN_TEXTURED_FILLERS(QUILLORY_DECLARE_FILLER, 8888)
QUILLORY_COMMON_FILLERS(QUILLORY_DECLARE_FILLER, 888)
QUILLORY_COMMON_FILLERS(QUILLORY_DECLARE_FILLER, 565)
QUILLORY_PLAIN_TEXTURED_FILLERS(QUILLORY_DECLARE_FILLER, 565)
QUILLORY_COMMON_FILLERS(QUILLORY_DECLARE_FILLER, 555)
QUILLORY_PLAIN_TEXTURED_FILLERS(QUILLORY_DECLARE_FILLER, 555)
#undef QUILLORY_DECLARE_FILLER

// Draws nothing.
void NullTriangleVariant(QUILLORY_FILLER_PARAMS);

}  // namespace Kavo
