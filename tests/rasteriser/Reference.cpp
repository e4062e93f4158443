/*
 * A software triangle rasteriser. DrawStrip turns a strip of float vertices into triangles, clips
 * each to a rectangle, converts the result to 16.16 fixed point and passes fan triangles to
 * FillTriangle. It also passes a feature index naming the destination format, texturing, blending,
 * Gouraud colour, constant-colour modulation and bilinear filtering. FillTriangle walks rows
 * between the long edge and the two short edges, interpolating u, v and ARGB with per-row and
 * per-pixel steps, and calls Shade for each covered pixel. Shade samples the texture, applies
 * colour and alpha, and writes 32-bit 8888/888 or 16-bit 565/555 pixels. Under clang,
 * floating-point contraction is off, so products and sums round separately.
 */
#include "Reference.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace ref {
using namespace Kavo;

namespace {

using i64 = int64_t;
using u32 = uint32_t;
using i128 = __int128;

// 2^48 / d: with d a 16.16 difference, High(a, Recip(d)) gives a / d in 16.16. Callers skip it
// whenever d would be zero.
i64 Recip(i64 d) { return (i64(1) << 48) / d; }
// Keeps bits 32..63 of a * r as a signed 32-bit value.
int32_t High(i128 a, i64 r) { return int32_t(u32(uint64_t(a * r) >> 32)); }
// 16.16 multiply in 128 bits, cut to 32 bits: 0x18000 (1.5) times 0x20000 (2.0) gives 0x30000
// (3.0).
int32_t Scaled(i64 a, i64 b) { return int32_t(u32(uint64_t(i128(a) * b >> 16))); }
// Integer ceiling of a 16.16 value for either sign: 0x18000 gives 2, -0x18000 gives -1.
i64 CeilFx(i64 v) { return v >= 0 ? (v + 65535) / 65536 : -((-v) / 65536); }
// Integer floor: 0x18000 gives 1, -0x18000 gives -2.
i64 FloorFx(i64 v) { return v >= 0 ? v / 65536 : -((-v + 65535) / 65536); }

// One block of 32 indices per format; the first two are 32-bit pixels, the rest 16-bit, tested
// elsewhere as fmt <= F888.
enum Fmt { F8888, F888, F565, F555 };

struct Features {
    Fmt fmt;
    bool draws, textured, blend, gouraud, modulate, bilinear;
};

// Unpacks the index DrawStrip builds: index / 32 is the format, then 16 textured, 8 blend, 4
// Gouraud, 2 modulate, 1 bilinear. Example: 81 is F565 with off 17, textured and bilinear.
Features Resolve(int index) {
    Features f{};
    f.fmt = Fmt(index / 32);
    const int off = index % 32;
    f.textured = off >= 16;
    f.gouraud = (off / 4) % 2;
    f.modulate = (off / 2) % 2;
    // Blend and bilinear are read only for textured indices; untextured ones keep them false.
    if (f.textured) {
        f.blend = (off / 8) % 2;
        f.bilinear = off % 2;
        // The 0x888 block uses the 0x8888 plain textured pair.
        if (f.fmt == F888 && (off == 16 || off == 17)) f.fmt = F8888;
    }
    // An untextured index without Gouraud draws nothing.
    f.draws = f.textured || f.gouraud;
    return f;
}

// --- texels -------------------------------------------------------------

u32 TexelAt(const Texture& t, u32 pos) { return pos < t.count ? t.texels[pos] : 0; }

struct Argb {
    u32 a, c[3];  // c: red, green, blue
};

Argb Split(u32 x) { return {x >> 24, {(x >> 16) & 255, (x >> 8) & 255, x & 255}}; }

// Integer parts of the 16.16 u and v pick the texel; a position past the texel array reads as
// zero.
Argb Nearest(const Texture& t, u32 u, u32 v) {
    u32 pos = u32(t.width) * (v / 65536) + u / 65536;
    return Split(TexelAt(t, pos));
}

// Each of four taps is weighted by its area share and its own alpha, so the colour comes out
// premultiplied by the mixed alpha, which Shade relies on.
Argb Bilinear(const Texture& t, u32 u, u32 v) {
    // Read as signed so a coordinate just above or left of zero floors to -1.
    const i64 su = int32_t(u), sv = int32_t(v);
    const i64 iu = FloorFx(su), iv = FloorFx(sv);
    // Low bit cleared, then 1 added: the fraction lies in 1..65535, so no weight is exactly 0 or
    // 0x10000.
    const u32 fu = (u32(su - iu * 65536) & 0xFFFE) + 1;
    const u32 fv = (u32(sv - iv * 65536) & 0xFFFE) + 1;
    const i64 base = i64(t.width) * iv + iu;
    const i64 pos[4] = {base, base + 1, base + t.width, base + t.width + 1};
    const u32 bw[4] = {((0x10000 - fu) * (0x10000 - fv)) >> 16, ((0x10000 - fv) * fu) >> 16,
                       ((0x10000 - fu) * fv) >> 16, (fu * fv) >> 16};
    u32 sum[3] = {0, 0, 0}, wsum = 0;
    for (int i = 0; i < 4; ++i) {
        Argb tap = Split(TexelAt(t, u32(uint64_t(pos[i]))));
        // Alpha in the weight keeps transparent taps from adding colour; wsum ends near the mixed
        // alpha, 0..255.
        u32 w = (bw[i] * tap.a) >> 16;
        wsum += w;
        for (int c = 0; c < 3; ++c) sum[c] += tap.c[c] * w;
    }
    Argb f;
    f.a = wsum & 255;
    for (int c = 0; c < 3; ++c) f.c[c] = (sum[c] >> 8) & 255;
    return f;
}

// --- writing --------------------------------------------------------------

struct Dest {
    // F8888 and F888 read and write 32 bits; the 16-bit formats only the low half of the value.
    Fmt fmt;
    void* px;
    u32 Read() const { return fmt <= F888 ? *static_cast<u32*>(px) : *static_cast<uint16_t*>(px); }
    void Write(u32 value) const {
        if (fmt <= F888)
            *static_cast<u32*>(px) = value;
        else
            *static_cast<uint16_t*>(px) = uint16_t(value);
    }
};

// The 16-bit layouts: field shifts and widths of red, green, blue.
struct Layout16 {
    int shift[3], bits[3];
};
const Layout16 k565 = {{11, 5, 0}, {5, 6, 5}};
const Layout16 k555 = {{10, 5, 0}, {5, 5, 5}};

void WriteOpaque(const Dest& d, const u32 c[3]) {
    if (d.fmt <= F888) {
        // 32-bit layouts are always written with alpha 255.
        d.Write(0xFF000000u | (c[0] & 255) << 16 | (c[1] & 255) << 8 | (c[2] & 255));
        return;
    }
    const Layout16& L = d.fmt == F565 ? k565 : k555;
    u32 out = 0;
    // Each 8-bit channel keeps its top bits: red 200 in 565 becomes 200 >> 3 = 25 at bit 11.
    for (int i = 0; i < 3; ++i) out |= ((c[i] >> (8 - L.bits[i])) & ((1u << L.bits[i]) - 1)) << L.shift[i];
    d.Write(out);
}

// mode S: src is an unweighted colour, weighted by w here; mode P: src
// already carries its weight.
void WriteBlend(const Dest& d, const u32 src[3], u32 w, bool weighted) {
    // w is the source weight 0..255; src is raw colour (weighted false) or already multiplied by w
    // / 256.
    const u32 dst = d.Read();
    if (d.fmt == F8888) {
        const u32 da = dst >> 24;
        const u32 f = 256 - w;
        // F8888 keeps destination alpha: f is what the source lets through, g the combined
        // coverage 0..256, stored as g - 1. Example: w 128 over da 255 gives f 128, g 256, alpha
        // 255.
        const u32 g = 256 - (((256 - da) * f) >> 8);
        // g reaches 0 only for w 0 over da 0, and then the pixel is left as it was.
        if (g == 0) return;
        const Argb D = Split(dst);
        u32 out = (g - 1) << 24;
        for (int i = 0; i < 3; ++i) {
            const u32 q = weighted ? src[i] : (src[i] * w) >> 8;
            const u32 p = (D.c[i] * da) >> 8;
            // The old colour, premultiplied by its alpha, is mixed with the new and divided by g
            // to be a straight colour again.
            out |= (((p * f + 256 * q) / g) & 255) << (16 - 8 * i);
        }
        d.Write(out);
    } else if (d.fmt == F888) {
        const Argb D = Split(dst);
        u32 out = 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
            const u32 s = weighted ? src[i] : (src[i] * w) >> 8;
            // F888 ignores destination alpha and stores 255.
            out |= ((s + ((D.c[i] * (255 - w)) >> 8)) & 255) << (16 - 8 * i);
        }
        d.Write(out);
    } else {
        const Layout16& L = d.fmt == F565 ? k565 : k555;
        // Only 5 bits of the remaining weight are kept: w 128 gives factor 15, so a field is
        // scaled by 15/32.
        const u32 factor = (255 - w) >> 3;
        u32 out = 0;
        for (int i = 0; i < 3; ++i) {
            const u32 mask = (1u << L.bits[i]) - 1;
            const u32 field = (dst >> L.shift[i]) & mask;
            // Source cut to the field width; raw colour is multiplied by w first: 200 at w 128
            // into 5 bits gives 25600 >> 11 = 12.
            const u32 s = weighted ? src[i] >> (8 - L.bits[i]) : (src[i] * w) >> (16 - L.bits[i]);
            out |= ((((field * factor) >> 5) + s) & mask) << L.shift[i];
        }
        d.Write(out);
    }
}

// One covered pixel; at = u, v, alpha, red, green, blue.
void Shade(const Features& f, const u32 at[6], const Dest& d, const Texture& tex,
           const RasterColor& col) {
    const u32 C[4] = {u32(col.alpha), u32(col.red), u32(col.green), u32(col.blue)};
    if (!f.textured) {
        const u32 a = at[2];
        // Untextured alpha is 16.16 in 0..255: 8 or less draws nothing, above 240 is opaque,
        // between them it blends with weight a >> 16.
        if (a <= 0x80000) return;
        u32 c[3];
        for (int i = 0; i < 3; ++i) c[i] = (at[3 + i] >> 16) & 255;
        if (a > 0xF00000) {
            WriteOpaque(d, c);
            return;
        }
        const u32 w = a >> 16;
        if (d.fmt == F8888) {
            // Red keeps 16 fraction bits, green 8, blue none.
            const u32 q[3] = {(at[3] * w) >> 24, ((at[4] >> 8) * w) >> 16, ((at[5] >> 16) * w) >> 8};
            WriteBlend(d, q, w, true);
        } else {
            WriteBlend(d, c, w, false);
        }
        return;
    }
    const Argb x = f.bilinear ? Bilinear(tex, at[0], at[1]) : Nearest(tex, at[0], at[1]);
    // With blending, a sample of alpha 8 or less leaves the pixel untouched.
    if (f.blend && x.a <= 8) return;
    u32 m[3] = {x.c[0], x.c[1], x.c[2]};
    bool hasAlpha = true;
    u32 alpha = 0;
    // Colour is the texel scaled by the Gouraud colour, the constant colour or both, and alpha
    // comes from the same source; with neither, only texel alpha can weigh the write.
    if (f.gouraud && f.modulate) {
        // C times a 16.16 channel, shifted by 24, gives a 0..255 factor.
        for (int i = 0; i < 3; ++i) m[i] = (m[i] * ((C[1 + i] * at[3 + i]) >> 24)) >> 8;
        alpha = (C[0] * at[2]) >> 24;
    } else if (f.gouraud) {
        for (int i = 0; i < 3; ++i) m[i] = (m[i] * (at[3 + i] >> 16)) >> 8;
        alpha = at[2] >> 16;
    } else if (f.modulate) {
        for (int i = 0; i < 3; ++i) m[i] = (m[i] * C[1 + i]) >> 8;
        alpha = C[0];
    } else {
        hasAlpha = false;
    }
    if (!f.blend && !hasAlpha) {
        WriteOpaque(d, m);
        return;
    }
    // Weight: colour alpha times texel alpha when both exist, texel alpha alone when only
    // blending, colour alpha scaled by 255/256 when only modulating.
    const u32 w = f.blend ? (hasAlpha ? (alpha * x.a) >> 8 : x.a) : (alpha * 255) >> 8;
    // Bilinear colour is already premultiplied by texel alpha; multiplying by colour alpha makes
    // it carry all of w, so WriteBlend takes it as weighted.
    if (f.bilinear && hasAlpha)
        for (int i = 0; i < 3; ++i) m[i] = (m[i] * alpha) >> 8;
    if (w >= 240)
        WriteOpaque(d, m);
    else
        WriteBlend(d, m, w, f.bilinear);
}

}  // namespace

// Covers rows first..end-1 and, in each, columns ceil(left)..ceil(right)-1, both cut to clip; x, y
// are 16.16 pixels, u, v 16.16 texels, colours 16.16 channels.
void FillTriangle(int index, const RasterVertex v[3], void* bits, int pitch, const Texture& tex,
                  const RasterColor& colour, const Clip& clip) {
    const Features f = Resolve(index);
    if (!f.draws) return;

    struct P {
        i64 x, y;
        i64 at[6];
    };
    P p[3];
    for (int i = 0; i < 3; ++i) {
        p[i].x = v[i].x;
        p[i].y = v[i].y;
        i64 c[4] = {v[i].alpha, v[i].red, v[i].green, v[i].blue};
        // For Gouraud with modulation, each vertex channel is scaled by the constant colour's k /
        // 256 before interpolation.
        if (f.gouraud && f.modulate) {
            const u32 k[4] = {u32(colour.alpha), u32(colour.red), u32(colour.green), u32(colour.blue)};
            for (int j = 0; j < 4; ++j) c[j] = int32_t((u32(c[j]) * k[j]) >> 8);
        }
        p[i].at[0] = v[i].u;
        p[i].at[1] = v[i].v;
        for (int j = 0; j < 4; ++j) p[i].at[2 + j] = c[j];
    }
    // A stable sort by y of the three vertices.
    int o[3] = {0, 1, 2};
    // Insertion sort keeps equal-y vertices in their given order, so ties always resolve alike.
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && p[o[j - 1]].y > p[o[j]].y; --j) std::swap(o[j - 1], o[j]);
    const P &top = p[o[0]], &mid = p[o[1]], &bot = p[o[2]];

    const i64 first = CeilFx(top.y), end = CeilFx(bot.y), midLine = CeilFx(mid.y);
    // No row between top and bottom; this also keeps Recip's divisor nonzero.
    if (first == end) return;
    const i64 r = Recip(bot.y - top.y);
    // Long-edge x change per row in 16.16: 10 pixels over 4 rows gives 0x28000 (2.5).
    const i64 slope = High(bot.x - top.x, r);
    i64 vstep[6], hstep[6], aLong0[6];
    for (int k = 0; k < 6; ++k) vstep[k] = High(bot.at[k] - top.at[k], r);
    const i64 dy = mid.y - top.y;
    const i64 xAtMid = top.x + Scaled(slope, dy);
    // Mid vertex on the long edge: no width, and mid.x - xAtMid below would be zero.
    if (xAtMid == mid.x) return;
    // 16.16 distance from top.y down to the first covered row, where both edges start.
    const i64 prestep = first * 65536 - top.y;
    const i64 xLong0 = top.x + Scaled(slope, prestep);
    for (int k = 0; k < 6; ++k) aLong0[k] = top.at[k] + Scaled(vstep[k], prestep);
    const i64 rW = Recip(mid.x - xAtMid);
    // Per-pixel step: each attribute's difference between the mid vertex and the long edge at
    // mid.y, over the row width there.
    for (int k = 0; k < 6; ++k) hstep[k] = High(mid.at[k] - (top.at[k] + Scaled(vstep[k], dy)), rW);
    const bool longLeft = xAtMid < mid.x;

    i64 topSlope = 0, topX0 = 0, botSlope = 0, botX0 = 0;
    // Short-edge slopes are built only when rows lie on that side of midLine, which also keeps dy
    // and bot.y - mid.y nonzero.
    if (midLine != first) {
        topSlope = High(mid.x - top.x, Recip(dy));
        topX0 = top.x + Scaled(topSlope, prestep);
    }
    if (end != midLine) {
        botSlope = High(bot.x - mid.x, Recip(bot.y - mid.y));
        botX0 = mid.x + Scaled(botSlope, midLine * 65536 - mid.y);
    }

    const int size = f.fmt <= F888 ? 4 : 2;
    // Byte pitch to whole pixels, rounding down when negative: -10 with 4-byte pixels gives -3.
    const i64 rowPixels = (pitch >= 0 ? pitch / size : -((-pitch + size - 1) / size));
    // n counts rows from first, so edge and attribute positions are exact products, not running
    // sums.
    for (i64 y = std::max<i64>(first, clip.top); y < std::min<i64>(end, clip.bottom); ++y) {
        const i64 n = y - first;
        const int32_t xLong = int32_t(u32(uint64_t(xLong0 + n * slope)));
        // Above midLine the top short edge ends the span, from midLine on the bottom one.
        const int32_t xShort = y < midLine ? int32_t(u32(uint64_t(topX0 + n * topSlope)))
                                           : int32_t(u32(uint64_t(botX0 + (y - midLine) * botSlope)));
        const i64 xl = longLeft ? xLong : xShort, xr = longLeft ? xShort : xLong;
        const i64 c0 = std::max<i64>(CeilFx(xl), clip.left);
        const i64 c1 = std::min<i64>(CeilFx(xr), clip.right);
        if (c0 >= c1) continue;
        // 16.16 distance from the long edge to the first drawn column, where the per-pixel steps
        // start.
        const int32_t offset = int32_t(u32(uint64_t(c0 * 65536 - xLong)));
        for (i64 x = c0; x < c1; ++x) {
            u32 at[6];
            for (int k = 0; k < 6; ++k) {
                const i64 along = aLong0[k] + n * vstep[k];
                at[k] = u32(uint64_t(along + Scaled(int32_t(u32(uint64_t(hstep[k]))), offset) +
                                     (x - c0) * hstep[k]));
            }
            if (f.bilinear) {
                // Half a texel back so the four taps centre on texel centres.
                at[0] -= 0x8000;
                at[1] -= 0x8000;
            }
            char* row = static_cast<char*>(bits) + rowPixels * size * y;
            Shade(f, at, Dest{f.fmt, row + size * x}, tex, colour);
        }
    }
}

namespace {

struct Plane {
    bool vertical;  // compares x (else y)
    bool keepBelow; // inside when the coordinate is at most the bound
    float bound;
};

bool Outside(const TriVertex& v, const Plane& p) {
    const float c = p.vertical ? v.x : v.y;
    return p.keepBelow ? c > p.bound : c < p.bound;
}

// o is the outside end; u, v and each colour byte use the same t, with bytes truncated toward
// zero.
TriVertex Cross(const TriVertex& o, const TriVertex& in, const Plane& p) {
    const float t = p.vertical ? (p.bound - o.x) / (in.x - o.x) : (p.bound - o.y) / (in.y - o.y);
    TriVertex c;
    c.x = o.x + t * (in.x - o.x);
    c.y = o.y + t * (in.y - o.y);
    c.u = o.u + t * (in.u - o.u);
    c.v = o.v + t * (in.v - o.v);
    c.color = 0;
    for (int s = 0; s < 32; s += 8) {
        const int ob = int((o.color >> s) & 255), ib = int((in.color >> s) & 255);
        const float value = float(ob) + t * float(ib - ob);
        c.color |= u32(int(value)) << s;
    }
    return c;
}

}  // namespace

// Clips against left, right, top and bottom in turn; points on a bound count as inside.
std::vector<TriVertex> ClipTriangle(const TriVertex& a, const TriVertex& b, const TriVertex& c,
                                    float left, float right, float top, float bottom) {
    std::vector<TriVertex> poly = {a, b, c};
    const Plane planes[4] = {{true, false, left}, {true, true, right}, {false, false, top},
                             {false, true, bottom}};
    for (int i = 0; i < 4; ++i) {
        std::vector<TriVertex> out;
        for (size_t j = 0; j < poly.size(); ++j) {
            const TriVertex& s = poly[j];
            const TriVertex& n = poly[(j + 1) % poly.size()];
            const bool so = Outside(s, planes[i]), no = Outside(n, planes[i]);
            if (!so) out.push_back(s);
            // The outside vertex always goes first, so an edge gives the same point whichever way
            // it is walked.
            if (so != no) out.push_back(so ? Cross(s, n, planes[i]) : Cross(n, s, planes[i]));
        }
        poly = out;
        // Under 3 vertices after any of the first three planes returns empty; after the last one
        // DrawStrip checks.
        if (i < 3 && poly.size() < 3) return {};
    }
    return poly;
}

void DrawStrip(const TriVertex* strip, int count, const uint32_t* texels, int texWidth,
               int texHeight, bool texHasAlpha, bool texHasTrans, const Color& colour,
               const Rect& clip, void* bits, int pitch, uint32_t format, bool bilinear,
               bool gouraud, int destWidth, int destHeight) {
    const int left = std::max(clip.mX, 0), top = std::max(clip.mY, 0);
    const int right = std::min(clip.mX + clip.mWidth, destWidth);
    const int bottom = std::min(clip.mY + clip.mHeight, destHeight);
    // Empty clip or fewer than 3 vertices: nothing to draw.
    if (right <= left || bottom <= top || count < 3) return;
    const Clip area = {left, top, right, bottom};

    const RasterColor rc = {colour.mAlpha, colour.mRed, colour.mGreen, colour.mBlue};
    // Opaque white means no modulation.
    const bool modulate =
        !(colour.mRed == 255 && colour.mGreen == 255 && colour.mBlue == 255 && colour.mAlpha == 255);
    const bool textured = texels != nullptr;
    const bool blend = textured && (texHasAlpha || texHasTrans || bilinear);
    int index = (textured ? 16 : 0) + (blend ? 8 : 0) + (gouraud ? 4 : 0) + (modulate ? 2 : 0) +
                (bilinear ? 1 : 0);
    // 0x888, 0x565 and 0x555 pick blocks 1 to 3, anything else 8888. Example: white, textured,
    // bilinear into 0x565 is 64 + 16 + 8 + 1 = 89.
    index += format == 0x888 ? 32 : format == 0x565 ? 64 : format == 0x555 ? 96 : 0;
    const Texture tex = {texels, texWidth, u32(texWidth) * u32(texHeight)};

    // Truncates toward zero and saturates outside the int32 range.
    auto fixed = [](float f) -> int32_t {
        if (f <= -2147483648.0f) return INT32_MIN;
        if (f >= 2147483648.0f) return INT32_MAX;
        return int32_t(std::trunc(f));
    };
    auto finite = [&](const TriVertex& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) &&
               (!textured || (std::isfinite(v.u) && std::isfinite(v.v)));
    };
    for (int k = 0; k + 2 < count; ++k) {
        const TriVertex& a = strip[k];
        // Odd triangles swap their last two vertices to keep the strip's winding: k = 1 uses 1, 3,
        // 2.
        const TriVertex& b = strip[k % 2 ? k + 2 : k + 1];
        const TriVertex& c = strip[k % 2 ? k + 1 : k + 2];
        // A triangle with a NaN or infinite coordinate is skipped; the rest of the strip still
        // draws.
        if (!finite(a) || !finite(b) || !finite(c)) continue;
        std::vector<TriVertex> poly =
            ClipTriangle(a, b, c, float(left), float(right), float(top), float(bottom));
        if (poly.size() < 3) continue;
        std::vector<RasterVertex> rv;
        bool ok = true;
        for (const TriVertex& s : poly) {
            ok = ok && finite(s);
            RasterVertex d{};
            // Positions to 16.16 pixels, u and v scaled by texture size to 16.16 texels, Gouraud
            // colour bytes to 16.16.
            d.x = fixed(s.x * 65536.0f);
            d.y = fixed(s.y * 65536.0f);
            if (textured) {
                d.u = fixed(s.u * float(texWidth) * 65536.0f);
                d.v = fixed(s.v * float(texHeight) * 65536.0f);
            }
            if (gouraud) {
                d.alpha = int32_t((s.color >> 24) * 65536);
                d.red = int32_t(((s.color >> 16) & 255) * 65536);
                d.green = int32_t(((s.color >> 8) & 255) * 65536);
                d.blue = int32_t((s.color & 255) * 65536);
            }
            rv.push_back(d);
        }
        // A clipped vertex that came out non-finite drops the whole polygon.
        if (!ok) continue;
        // Fan from the first vertex: (0, j - 1, j) for each further vertex.
        for (size_t j = 2; j < rv.size(); ++j) {
            const RasterVertex tri[3] = {rv[0], rv[j - 1], rv[j]};
            FillTriangle(index, tri, bits, pitch, tex, rc, area);
        }
    }
}

}  // namespace ref
