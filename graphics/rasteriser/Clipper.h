#pragma once
// Sutherland-Hodgman clipping of one triangle against a rectangle, on the
// floating-point input vertices. The vertices that clipping makes live in one
// shared pool that is reset by every ClipTriangleToRect, so a clipped polygon
// stays valid until the next triangle is clipped (one thread at a time).
#include "graphics/Color.h"

namespace Kavo {

inline constexpr int kClipListSize = 64;
inline constexpr int kClipPoolSize = 64;

// Vertex lists are arrays of kClipListSize pointers ended by a null pointer.
using ClipList = const TriVertex* [kClipListSize];

struct ClipVertexPool {
    TriVertex vertices[kClipPoolSize];
    int count = 0;
};
extern ClipVertexPool gClipVertexPool;

// Clips the triangle to left <= x <= right, top <= y <= bottom and writes the
// polygon into output. Returns its vertex count: 0, or 3 to 7.
int ClipTriangleToRect(const TriVertex* const triangle[3], ClipList& output, float left,
                       float right, float top, float bottom);

// One pass each; the input list is null-terminated, so is the output.
int ClipLeft(ClipList& output, const ClipList& input, float left);
int ClipRight(ClipList& output, const ClipList& input, float right);
int ClipTop(ClipList& output, const ClipList& input, float top);
int ClipBottom(ClipList& output, const ClipList& input, float bottom);

// The vertex where the edge from the outside vertex to the inside vertex
// crosses x = bound (ClipPolygonEdge) or y = bound (ClipPolygonEdgeY), made in
// the next pool record. Null when the pool is full.
const TriVertex* ClipPolygonEdge(const TriVertex* outside, const TriVertex* inside, float bound);
const TriVertex* ClipPolygonEdgeY(const TriVertex* outside, const TriVertex* inside, float bound);

}  // namespace Kavo
