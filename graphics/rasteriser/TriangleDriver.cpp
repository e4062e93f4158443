// The strip walk, clipping, conversion to fixed point, the fan, and the
// variant table.
#include <cmath>
#include <cstdint>

#include "graphics/rasteriser/Clipper.h"
#include "graphics/rasteriser/Rasteriser.h"

namespace Kavo {

// Block b of 32 entries starts at 32 * b, in the order 0x8888, 0x888, 0x565, 0x555 that
// DispatchTriangle adds. As a namespace-scope array it starts all null, and DispatchTriangle skips
// a null entry, so nothing draws before InitTriangleFuncTable.
TriangleFunc TriangleFuncTable[kTriangleFuncCount];

// Fills the untextured slots without vertex colour, so those combinations draw nothing instead of
// reaching another filler.
void NullTriangleVariant(QUILLORY_FILLER_PARAMS) {
    (void)vertices, (void)bits, (void)pitch, (void)texture, (void)colour, (void)clip;
}

namespace {

// One format block of 32 entries, by offset.
struct FormatBlock {
    // Every untextured offset with the gouraud bit gets gouraudModulate when the modulate bit is
    // also set, and gouraud otherwise.
    TriangleFunc gouraud, gouraudModulate;
    TriangleFunc textured[16];  // offsets 16..31
};

// Untextured entries ignore the blend and bilinear bits: offset 14 (blend, gouraud, modulate) gets
// gouraudModulate and offset 3 (modulate, bilinear) gets NullTriangleVariant. textured[k] lands at
// offset 16 + k.
void FillBlock(TriangleFunc* block, const FormatBlock& f) {
    for (int offset = 0; offset < 16; ++offset) {
        TriangleFunc fn = NullTriangleVariant;  // untextured without vertex colour
        if (offset & RASTER_GOURAUD) fn = (offset & RASTER_MODULATE) ? f.gouraudModulate : f.gouraud;
        block[offset] = fn;
    }
    for (int offset = 16; offset < 32; ++offset) block[offset] = f.textured[offset - 16];
}

// A float coordinate × scale as int32, truncated toward zero and clamped to
// the int32 range first (the caller has dropped NaN).
int32_t ToFixed(float value) {
    // The negated compare also sends NaN to INT32_MIN. 2147483648.0f is exactly 2^31 and the
    // largest float below it fits in int32, so the final cast cannot overflow.
    if (!(value > -2147483648.0f)) return INT32_MIN;
    if (value >= 2147483648.0f) return INT32_MAX;
    return int32_t(value);
}

bool IsFinite(const TriVertex& v, bool textured) {
    return std::isfinite(v.x) && std::isfinite(v.y) &&
           (!textured || (std::isfinite(v.u) && std::isfinite(v.v)));
}

}  // namespace

// The row lists the textured fillers in offset order 16..31, so PLAIN and PLAIN_BILINEAR take
// offsets 16 and 17 and the rest follow their flag bits.
void InitTriangleFuncTable() {
#define QUILLORY_TABLE_ROW(FMT, PLAIN, PLAIN_BILINEAR)                                        \
    {FillTri##FMT##Gouraud,                                                                   \
     FillTri##FMT##GouraudModulate,                                                           \
     {PLAIN, PLAIN_BILINEAR, FillTri##FMT##TexturedModulate,                                  \
      FillTri##FMT##TexturedModulateBilinear, FillTri##FMT##TexturedGouraud,                  \
      FillTri##FMT##TexturedGouraudBilinear, FillTri##FMT##TexturedGouraudModulate,           \
      FillTri##FMT##TexturedGouraudModulateBilinear, FillTri##FMT##TexturedBlend,             \
      FillTri##FMT##TexturedBlendBilinear, FillTri##FMT##TexturedBlendModulate,               \
      FillTri##FMT##TexturedBlendModulateBilinear, FillTri##FMT##TexturedBlendGouraud,        \
      FillTri##FMT##TexturedBlendGouraudBilinear, FillTri##FMT##TexturedBlendGouraudModulate, \
      FillTri##FMT##TexturedBlendGouraudModulateBilinear}}
    static const FormatBlock kBlocks[4] = {
        QUILLORY_TABLE_ROW(8888, FillTri8888Textured, FillTri8888TexturedBilinear),
        // The 0x888 block borrows the plain textured pair: neither reads the
        // destination, and both write 0xFF into the top byte.
        QUILLORY_TABLE_ROW(888, FillTri8888Textured, FillTri8888TexturedBilinear),
        QUILLORY_TABLE_ROW(565, FillTri565Textured, FillTri565TexturedBilinear),
        QUILLORY_TABLE_ROW(555, FillTri555Textured, FillTri555TexturedBilinear),
    };
#undef QUILLORY_TABLE_ROW
    // Four blocks of 32 write all 128 slots, so after this no entry is null.
    for (int b = 0; b < 4; ++b) FillBlock(TriangleFuncTable + 32 * b, kBlocks[b]);
}

void DispatchTriangle(int textured, int blend, int gouraud, int modulate,
                      const RasterVertex* vertices, void* bits, int pitch,
                      const RasterTexture* texture, const RasterColor* colour,
                      RasterFormat format, int bilinear, const RasterClip* clip) {
    // Only the low byte of a flag counts: 0x100 reads as unset.
    auto set = [](int flag) { return (flag & 0xFF) != 0; };
    // Example: textured, gouraud, modulate and bilinear with format 0x565 give 16+4+2+1 = 23, plus
    // 64 = 87, which holds FillTri565TexturedGouraudModulateBilinear.
    int index = (set(textured) ? RASTER_TEXTURED : 0) | (set(blend) ? RASTER_BLEND : 0) |
                (set(gouraud) ? RASTER_GOURAUD : 0) | (set(modulate) ? RASTER_MODULATE : 0) |
                (set(bilinear) ? RASTER_BILINEAR : 0);
    // A format word matching none of these keeps offset 0, the 0x8888 block.
    if (format == RASTER_888)
        index += 32;
    else if (format == RASTER_565)
        index += 64;
    else if (format == RASTER_555)
        index += 96;
    if (TriangleFunc fn = TriangleFuncTable[index]) fn(vertices, bits, pitch, texture, colour, clip);
}

void DrawTrianglesSoftwareView(const TriVertex* strip, int count, const RasterTextureView* texture,
                               const Color* colour, DrawMode drawMode, const Rect* clip,
                               void* bits, int pitch, RasterFormat format, bool bilinear,
                               bool gouraud, int destWidth, int destHeight) {
    (void)drawMode;  // software triangles always composite normally

    // Only pixels inside both the clip rectangle and the destination.
    int64_t x0 = clip->mX > 0 ? clip->mX : 0;
    int64_t y0 = clip->mY > 0 ? clip->mY : 0;
    // The far edges are summed in 64 bits so mX + mWidth cannot overflow, then cut to the
    // destination. Example: clip (-10, 5, 50, 20) on a 30 x 100 destination gives columns 0..29
    // and rows 5..24.
    int64_t x1 = int64_t(clip->mX) + clip->mWidth, y1 = int64_t(clip->mY) + clip->mHeight;
    if (x1 > destWidth) x1 = destWidth;
    if (y1 > destHeight) y1 = destHeight;
    // An empty or inverted area returns before any vertex is read.
    if (x1 <= x0 || y1 <= y0) return;
    const RasterClip area = {int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
    // The clipper keeps points up to the rectangle's outer edges; with the
    // fill rule leaving out right and bottom edges, the last pixel column and
    // row are then drawn, and a triangle pair covering the rectangle covers
    // every one of its pixels.
    const float left = float(x0), top = float(y0), right = float(x1), bottom = float(y1);

    const RasterColor rc = {colour->mAlpha, colour->mRed, colour->mGreen, colour->mBlue};
    const bool modulate = *colour != Color::White;
    const bool textured = texture != nullptr;
    // Blending needs a texture; for untextured triangles the table ignores that bit anyway.
    const bool blend = textured && (texture->hasAlpha || texture->hasTrans || bilinear);

    if (count < 3) return;

    RasterTexture rt = {nullptr, 0, 0};
    float texW = 0, texH = 0;
    if (textured) {
        // A missing or non-positive-size texture gets width and texelCount 0, so every texel read
        // fails the texelCount test; texW and texH still take the raw sizes for scaling u and v.
        const bool sized = texture->texels && texture->width > 0 && texture->height > 0;
        rt.texels = texture->texels;
        rt.width = sized ? texture->width : 0;
        rt.texelCount = sized ? uint32_t(texture->width) * uint32_t(texture->height) : 0;
        texW = float(texture->width);
        texH = float(texture->height);
    }

    // Zero-filled so the colour or texel fields a mode leaves unset reach the fillers as 0; sized
    // for the clipper's largest polygon.
    RasterVertex verts[kClipListSize] = {};
    ClipList clipped;
    // Triangle k is vertices k, k+1, k+2, with the last two swapped on odd k: five vertices give
    // (0,1,2), (1,3,2), (2,3,4).
    for (int k = 0; k + 2 < count; ++k) {
        const TriVertex* tri[3] = {&strip[k], &strip[k + 1], &strip[k + 2]};
        if (k & 1) {
            tri[1] = &strip[k + 2];
            tri[2] = &strip[k + 1];
        }
        // A triangle with a non-finite coordinate is dropped on its own and the strip goes on.
        if (!IsFinite(*tri[0], textured) || !IsFinite(*tri[1], textured) ||
            !IsFinite(*tri[2], textured))
            continue;
        const int n = ClipTriangleToRect(tri, clipped, left, right, top, bottom);
        if (n < 3) continue;

        bool finite = true;
        // Vertices made by the clipper are tested again, and the first non-finite one drops the
        // whole polygon.
        for (int i = 0; i < n && finite; ++i) {
            const TriVertex& s = *clipped[i];
            finite = IsFinite(s, textured);
            RasterVertex& d = verts[i];
            d.x = ToFixed(s.x * 65536.0f);
            d.y = ToFixed(s.y * 65536.0f);
            if (textured) {
                // u and v go from texture units to texels, then to 16.16: u 0.5 on a 64-wide
                // texture is texel 32, stored as 2097152.
                d.u = ToFixed(s.u * texW * 65536.0f);
                d.v = ToFixed(s.v * texH * 65536.0f);
            }
            if (gouraud) {
                // Packed ARGB becomes 8.16 channels: 0x80FF4000 gives alpha 0x800000, red 0xFF0000
                // (already in place, so only masked), green 0x400000 and blue 0.
                d.alpha = int32_t((s.color >> 24) << 16);
                d.red = int32_t(s.color & 0xFF0000);
                d.green = int32_t(((s.color >> 8) & 0xFF) << 16);
                d.blue = int32_t((s.color & 0xFF) << 16);
            }
        }
        if (!finite) continue;

        DispatchTriangle(textured, blend, gouraud, modulate, verts, bits, pitch, &rt, &rc, format,
                         bilinear, &area);
        // The polygon draws as a fan around verts[0]; each step overwrites slots 1 and 2 with j-1
        // and j, which are never read again, so a pentagon draws (0,1,2), (0,2,3), (0,3,4).
        for (int j = 3; j < n; ++j) {
            verts[1] = verts[j - 1];
            verts[2] = verts[j];
            DispatchTriangle(textured, blend, gouraud, modulate, verts, bits, pitch, &rt, &rc,
                             format, bilinear, &area);
        }
    }
}

}  // namespace Kavo
