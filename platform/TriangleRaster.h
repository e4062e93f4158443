#pragma once
// Scan conversion and span loops of the textured-triangle device (internal to
// platform/TriangleDevice.cpp).
#include <cstdint>

#include "platform/TriangleDevice.h"

namespace plat::raster3d {

// Where pixels go: a locked 16- or 32-bit surface and the rectangle that may
// be written (viewport within the surface).
struct Target {
    uint8_t* mPixels = nullptr;
    int mPitch = 0;
    int mBytesPerPixel = 4;
    uint32_t mMask[4] = {};  // alpha, red, green, blue
    int mShift[4] = {};
    int mBits[4] = {};
    int mClipLeft = 0, mClipTop = 0, mClipRight = 0, mClipBottom = 0;
};

// Everything a draw call's pixels depend on, fixed for the call.
struct Pipeline {
    // Texture: ARGB words, or palette indices with their ARGB table.
    const uint32_t* mTexels = nullptr;
    const uint8_t* mIndices = nullptr;
    uint32_t mPaletteARGB[256] = {};
    int mTexWidth = 0, mTexHeight = 0;
    // With mTexels: for each texture row, its first texel that is not clear
    // and the one after its last (both 0 for a clear row); or null.
    const uint16_t* mRowSpans = nullptr;
    bool mLinear = false;
    // What each of colour and alpha is made of: 0 texture x diffuse,
    // 1 texture, 2 diffuse.
    int mColorArg = 0, mAlphaArg = 0;
    bool mBlend = false;
    uint32_t mSrcBlend = BLEND_ONE, mDestBlend = BLEND_ZERO;
    // Span loops made for common cases (XRGB targets, one colour, opaque or
    // alpha-blended, point-sampled or filtered textures; filtered textures
    // drawn unscaled on texel centres point-sampled). Off, every span takes
    // the general loop; both give the same pixels.
    bool mFastSpans = true;
};

// Chooses the span loop for the pipeline and the colours of the call.
class Rasteriser {
public:
    Rasteriser(const Target& target, const Pipeline& pipeline, const TLVertex* vertices,
               int count);
    void Triangle(const TLVertex& a, const TLVertex& b, const TLVertex& c);
    void Line(const TLVertex& a, const TLVertex& b);

    // One span: n pixels of row y from x; attributes at the first pixel and
    // their steps, 16 fractional bits (u and v in texels).
    struct Span {
        int64_t u, v, du, dv;
        int64_t c[4], dc[4];  // alpha, red, green, blue
    };
    using SpanFn = void (*)(const Target&, const Pipeline&, uint32_t flatColor, uint8_t* row,
                            int x, int n, const Span& s);

private:
    const Target& mTarget;
    const Pipeline& mPipe;
    SpanFn mSpan = nullptr;
    // For a filtered texture: the point-sampling loop, taken by spans whose
    // every sample falls on a texel centre (the filter then returns that
    // texel unchanged).
    SpanFn mCentredSpan = nullptr;
    uint32_t mFlat = 0xFFFFFFFF;
    // What the chosen span loop reads of a span: texture coordinates, and
    // the interpolated colour (Gouraud only).
    bool mTextured = false, mGouraud = false;
};

}  // namespace plat::raster3d
