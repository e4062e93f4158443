/*
 * Tests ClipTriangleToRect, which fills a ClipList with pointers to kept input vertices or to new
 * vertices made on the bounds, returns their count and ends the list with a null. Triangles wholly
 * inside come back as the caller's own vertices, and triangles wholly beyond one bound give zero.
 * Random triangles must match ref::ClipTriangle byte for byte and never exceed seven vertices.
 * Further cases pin truncated colour interpolation, a cut that does not depend on edge direction,
 * vertices lying on a bound, NaN input and an empty list.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Reference.h"
#include "TestSupport.h"
#include "graphics/rasteriser/Clipper.h"

using namespace Kavo;
using rtest::TriV;

namespace {


// Bounds default to the square 0..10 and are passed as left, right, top, bottom, the order
// ClipTriangleToRect takes.
int Clip(const TriVertex& a, const TriVertex& b, const TriVertex& c, ClipList& out,
         float l = 0, float r = 10, float t = 0, float bt = 10) {
    const TriVertex* tri[3] = {&a, &b, &c};
    return ClipTriangleToRect(tri, out, l, r, t, bt);
}

// Compares raw bytes, so floats that compare equal but differ in bits, such as 0.0 and -0.0, count
// as different.
bool Same(const TriVertex& a, const TriVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(Clipper, InsideTriangleComesBackUnchanged) {
    // Points lying on a bound count as inside: the output holds the very addresses of a, b and c,
    // so nothing was copied.
    const TriVertex a = TriV(1, 1), b = TriV(10, 2), c = TriV(3, 10);  // b and c on bounds
    ClipList out;
    ASSERT_EQ(Clip(a, b, c, out), 3);
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[1], &b);
    EXPECT_EQ(out[2], &c);
    EXPECT_EQ(out[3], nullptr);
}

TEST(Clipper, OutsideAnyEdgeGivesNothing) {
    ClipList out;
    EXPECT_EQ(Clip(TriV(-5, 1), TriV(-1, 2), TriV(-3, 9), out), 0);
    EXPECT_EQ(Clip(TriV(11, 1), TriV(15, 2), TriV(13, 9), out), 0);
    EXPECT_EQ(Clip(TriV(1, -5), TriV(5, -1), TriV(3, -3), out), 0);
    EXPECT_EQ(Clip(TriV(1, 11), TriV(5, 12), TriV(3, 19), out), 0);
}

TEST(Clipper, CornerCutGivesFiveVertices) {
    ClipList out;
    const TriVertex a = TriV(2, 2), b = TriV(14, 4), c = TriV(4, 14);
    ASSERT_EQ(Clip(a, b, c, out), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(out[i]->x, 0.0f);
        EXPECT_LE(out[i]->x, 10.0f);
        EXPECT_LE(out[i]->y, 10.0f);
    }
    EXPECT_EQ(out[5], nullptr);
}

// Coordinates run from -15 to 20 in steps of 0.05 around the 0..10 square. With seed 5, the 20000
// trials reach the largest possible count, seven, which is three vertices plus at most one for
// each of the four bounds.
TEST(Clipper, NeverMoreThanSevenAndMatchesTheReference) {
    rtest::Rng rng(5);
    int most = 0;
    for (int n = 0; n < 20000; ++n) {
        TriVertex v[3];
        for (TriVertex& t : v)
            t = TriV(float(rng.Int(-300, 400)) / 20, float(rng.Int(-300, 400)) / 20, rng.U32(),
                   float(rng.Int(-100, 100)) / 37, float(rng.Int(-100, 100)) / 41);
        ClipList out;
        const int count = Clip(v[0], v[1], v[2], out);
        const std::vector<TriVertex> expected = ref::ClipTriangle(v[0], v[1], v[2], 0, 10, 0, 10);
        ASSERT_TRUE(count == 0 || (count >= 3 && count <= 7)) << count;
        ASSERT_EQ(size_t(count), expected.size()) << n;
        for (int i = 0; i < count; ++i) ASSERT_TRUE(Same(*out[i], expected[size_t(i)])) << n << " vertex " << i;
        most = std::max(most, count);
    }
    EXPECT_EQ(most, 7);
}

// x = 0 is halfway along the -10..10 span, so blue goes halfway from 0 to 255: 127.5, truncated to
// 0x7F.
TEST(Clipper, CrossingInterpolatesColourBytesTruncated) {
    // Halfway between opaque black and opaque blue.
    ClipList out;
    const TriVertex a = TriV(-10, 5, 0xFF000000), b = TriV(10, 5, 0xFF0000FF), c = TriV(10, 6, 0xFF0000FF);
    ASSERT_EQ(Clip(a, b, c, out), 4);
    const TriVertex& cut = *out[3];
    EXPECT_EQ(cut.x, 0.0f);
    EXPECT_EQ(cut.color, 0xFF00007Fu);
}

TEST(Clipper, SameCutFromEitherDirection) {
    // The edge a-b crosses x = 0; walked from a to b in one winding and from
    // b to a in the other.
    const TriVertex a = TriV(-3.3f, 1.7f, 0x12345678, 0.1f, 0.9f), b = TriV(7.1f, 8.9f, 0x9ABCDEF0, 0.7f, 0.2f),
                    c = TriV(6.0f, 0.5f, 0x55555555, 0.3f, 0.3f);
    ClipList one, two;
    const int n1 = Clip(a, b, c, one, 0, 10, 0, 10);
    std::vector<TriVertex> first;
    for (int i = 0; i < n1; ++i) first.push_back(*one[i]);
    const int n2 = Clip(b, a, c, two, 0, 10, 0, 10);
    int matches = 0;
    for (int i = 0; i < n2; ++i)
        for (const TriVertex& f : first)
            if (Same(*two[i], f)) ++matches;
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(matches, n2);
}

// a and c sit exactly on x = 10 and b lies beyond it, leaving a zero-area polygon along the bound
// that is still returned.
TEST(Clipper, TouchingAlongALineKeepsThePolygon) {
    ClipList out;
    // All inside vertices on the right bound.
    EXPECT_GE(Clip(TriV(10, 1), TriV(15, 5), TriV(10, 9), out), 3);
}

// Every comparison with NaN is false, so the NaN vertex fails each outside test and is kept.
TEST(Clipper, NaNCountsAsInsideAndStaysSafe) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ClipList out;
    const int n = Clip(TriV(nan, 2, 0xFFFFFFFF), TriV(-5, 5, 0x00000000), TriV(5, 8, 0x80808080), out);
    EXPECT_GE(n, 3);
}

// out[0] starts non-null, so the check shows ClipLeft itself writes the terminating null for an
// empty input.
TEST(Clipper, EmptyInputGivesEmptyOutput) {
    ClipList in = {nullptr}, out;
    out[0] = reinterpret_cast<const TriVertex*>(&in);
    EXPECT_EQ(ClipLeft(out, in, 0), 0);
    EXPECT_EQ(out[0], nullptr);
}
