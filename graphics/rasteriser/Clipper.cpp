// Built with floating-point contraction off (no fused multiply-add), so that
// every compiler cuts triangles at the same float values.
#include "graphics/rasteriser/Clipper.h"

#include <cstdint>

namespace Kavo {

ClipVertexPool gClipVertexPool;

namespace {

// One colour byte of a crossing. t lies in [0, 1], so the value stays within
// the two bytes; the clamp only keeps a NaN (from a NaN coordinate, whose
// polygon the driver drops anyway) away from the integer conversion.
uint32_t LerpByte(uint32_t from, uint32_t to, float t) {
    float value = float(int(from)) + t * float(int(to) - int(from));
    if (!(value >= 0.0f)) return from;
    if (value > 255.0f) return 255;
    return uint32_t(value);  // truncates toward zero
}

const TriVertex* MakeCrossing(const TriVertex* o, const TriVertex* in, float t) {
    if (gClipVertexPool.count >= kClipPoolSize) return nullptr;
    TriVertex& c = gClipVertexPool.vertices[gClipVertexPool.count++];
    c.x = o->x + t * (in->x - o->x);
    c.y = o->y + t * (in->y - o->y);
    c.u = o->u + t * (in->u - o->u);
    c.v = o->v + t * (in->v - o->v);
    uint32_t colour = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        colour |= LerpByte((o->color >> shift) & 0xFF, (in->color >> shift) & 0xFF, t) << shift;
    c.color = colour;
    return &c;
}

// One Sutherland-Hodgman pass. IsOutside says which side of the bound a
// vertex lies on (a NaN coordinate compares false, so it counts as inside);
// Cross makes the crossing from the outside vertex toward the inside one.
template <typename IsOutside, typename Cross>
int ClipPass(ClipList& output, const ClipList& input, IsOutside isOutside, Cross cross) {
    int n = 0;
    auto emit = [&](const TriVertex* v) {
        if (v && n < kClipListSize - 1) output[n++] = v;
    };
    if (input[0]) {
        for (int i = 0; i < kClipListSize && input[i]; ++i) {
            const TriVertex* s = input[i];
            const TriVertex* p = (i + 1 < kClipListSize && input[i + 1]) ? input[i + 1] : input[0];
            bool sOut = isOutside(s), pOut = isOutside(p);
            if (!sOut && !pOut) {
                emit(s);
            } else if (sOut && !pOut) {
                emit(cross(s, p));
            } else if (!sOut && pOut) {
                emit(s);
                emit(cross(p, s));
            }
        }
    }
    output[n] = nullptr;
    return n;
}

}  // namespace

const TriVertex* ClipPolygonEdge(const TriVertex* outside, const TriVertex* inside, float bound) {
    float t = (bound - outside->x) / (inside->x - outside->x);
    return MakeCrossing(outside, inside, t);
}

const TriVertex* ClipPolygonEdgeY(const TriVertex* outside, const TriVertex* inside, float bound) {
    float t = (bound - outside->y) / (inside->y - outside->y);
    return MakeCrossing(outside, inside, t);
}

namespace {

// A pass against one bound: kVertical compares x (else y); kKeepBelow keeps
// coordinates at or below the bound (else at or above it).
template <bool kVertical, bool kKeepBelow>
int ClipSide(ClipList& output, const ClipList& input, float bound) {
    return ClipPass(
        output, input,
        [bound](const TriVertex* v) {
            const float c = kVertical ? v->x : v->y;
            return kKeepBelow ? c > bound : c < bound;
        },
        [bound](const TriVertex* o, const TriVertex* i) {
            return kVertical ? ClipPolygonEdge(o, i, bound) : ClipPolygonEdgeY(o, i, bound);
        });
}

}  // namespace

int ClipLeft(ClipList& output, const ClipList& input, float left) {
    return ClipSide<true, false>(output, input, left);
}
int ClipRight(ClipList& output, const ClipList& input, float right) {
    return ClipSide<true, true>(output, input, right);
}
int ClipTop(ClipList& output, const ClipList& input, float top) {
    return ClipSide<false, false>(output, input, top);
}
int ClipBottom(ClipList& output, const ClipList& input, float bottom) {
    return ClipSide<false, true>(output, input, bottom);
}

int ClipTriangleToRect(const TriVertex* const triangle[3], ClipList& output, float left,
                       float right, float top, float bottom) {
    ClipList start = {triangle[0], triangle[1], triangle[2], nullptr};
    ClipList work;
    gClipVertexPool.count = 0;
    if (ClipLeft(work, start, left) < 3) return 0;
    if (ClipRight(output, work, right) < 3) return 0;
    if (ClipTop(work, output, top) < 3) return 0;
    return ClipBottom(output, work, bottom);
}

}  // namespace Kavo
