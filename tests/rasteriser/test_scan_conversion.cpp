// Which pixels a triangle covers (the top-left rule with pixel centres on
// integer coordinates), texel addressing, and the limits every filler keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

#include "TestSupport.h"
#include "graphics/rasteriser/Rasteriser.h"

using namespace Kavo;
using rtest::Canvas;
using rtest::Vertex;

namespace {

constexpr int kW = 16, kH = 16;

class ScanConversion : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitTriangleFuncTable(); }
};

// The set of pixels an opaque vertex-colour triangle writes.
std::set<std::pair<int, int>> Covered(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                                      RasterClip clip = {0, 0, kW, kH}) {
    Canvas canvas(kW, kH, RASTER_888);
    canvas.Fill(0);
    RasterVertex v[3] = {a, b, c};
    const RasterColor white = {255, 255, 255, 255};
    FillTri888Gouraud(v, canvas.Bits(), canvas.pitch, nullptr, &white, &clip);
    EXPECT_TRUE(canvas.GuardsIntact());
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (canvas.At(x, y) != 0) out.insert({x, y});
    return out;
}

const uint32_t kOpaque = 0xFFFFFFFF;

}  // namespace

TEST_F(ScanConversion, FillRuleCases) {
    // All three vertices between two rows: nothing.
    EXPECT_TRUE(Covered(Vertex(1, 2.1, kOpaque), Vertex(9, 2.5, kOpaque), Vertex(4, 2.9, kOpaque)).empty());
    // Middle vertex on the long edge: nothing.
    EXPECT_TRUE(Covered(Vertex(1, 1, kOpaque), Vertex(5, 5, kOpaque), Vertex(9, 9, kOpaque)).empty());
    // Top at y = 2.0 draws row 2; bottom at y = 5.0 does not draw row 5.
    auto rows = Covered(Vertex(1, 2, kOpaque), Vertex(12, 2, kOpaque), Vertex(1, 5, kOpaque));
    int minRow = INT_MAX, maxRow = INT_MIN;
    for (auto [x, y] : rows) minRow = std::min(minRow, y), maxRow = std::max(maxRow, y);
    EXPECT_EQ(minRow, 2);
    EXPECT_EQ(maxRow, 4);
    // A span from x = 3.0 to 6.0 writes columns 3, 4, 5 (a rectangle's row).
    auto span = Covered(Vertex(3, 7, kOpaque), Vertex(6, 7, kOpaque), Vertex(3, 8, kOpaque));
    span.merge(Covered(Vertex(6, 7, kOpaque), Vertex(6, 8, kOpaque), Vertex(3, 8, kOpaque)));
    EXPECT_EQ(span, (std::set<std::pair<int, int>>{{3, 7}, {4, 7}, {5, 7}}));
}

TEST_F(ScanConversion, SharedVerticalEdgeBelongsToTheRightTriangle) {
    auto left = Covered(Vertex(1, 1, kOpaque), Vertex(4, 1, kOpaque), Vertex(4, 9, kOpaque));
    auto right = Covered(Vertex(4, 1, kOpaque), Vertex(9, 5, kOpaque), Vertex(4, 9, kOpaque));
    EXPECT_TRUE(left.count({3, 1}));
    EXPECT_FALSE(left.count({4, 1}));
    for (int y = 2; y < 9; ++y) {
        EXPECT_FALSE(left.count({4, y})) << y;
        EXPECT_TRUE(right.count({4, y})) << y;
    }
}

TEST_F(ScanConversion, OrderAndWindingDoNotMatter) {
    rtest::Rng rng(9);
    for (int n = 0; n < 300; ++n) {
        RasterVertex v[3];
        for (RasterVertex& x : v) {
            x = Vertex(0, 0, kOpaque);
            x.x = rng.Int(-2 << 16, (kW + 2) << 16);
            x.y = rng.Int(-2 << 16, (kH + 2) << 16);
        }
        if (v[0].y == v[1].y || v[1].y == v[2].y || v[0].y == v[2].y) continue;
        const auto expected = Covered(v[0], v[1], v[2]);
        int order[3] = {0, 1, 2};
        while (std::next_permutation(order, order + 3))
            EXPECT_EQ(Covered(v[order[0]], v[order[1]], v[order[2]]), expected) << n;
    }
}

// Two triangles that split a quadrilateral along a diagonal cover every pixel
// of the quadrilateral once: nothing is drawn twice, nothing is left out.
TEST_F(ScanConversion, TilingQuadsCoverEachPixelOnce) {
    rtest::Rng rng(11);
    for (int n = 0; n < 400; ++n) {
        // A convex quad: corners around a centre at increasing angles.
        RasterVertex q[4];
        const double cx = rng.Int(5, 10), cy = rng.Int(5, 10);
        for (int i = 0; i < 4; ++i) {
            const double angle = (i * 90 + rng.Int(-30, 30)) * 3.14159265 / 180;
            const double radius = rng.Int(20, 60) / 10.0;
            q[i] = Vertex(cx + radius * std::cos(angle), cy + radius * std::sin(angle), kOpaque);
            if (rng.Chance(30)) {  // on pixel centres now and then
                q[i].x &= ~0xFFFF;
                q[i].y &= ~0xFFFF;
            }
        }
        // Skip the rare draw that is not strictly convex.
        bool convex = true;
        for (int i = 0; i < 4; ++i) {
            const RasterVertex &p0 = q[i], &p1 = q[(i + 1) % 4], &p2 = q[(i + 2) % 4];
            convex = convex && double(p1.x - p0.x) * double(p2.y - p1.y) -
                                       double(p1.y - p0.y) * double(p2.x - p1.x) > 0;
        }
        if (!convex) continue;
        const auto a = Covered(q[0], q[1], q[2]);
        const auto b = Covered(q[0], q[2], q[3]);
        for (const auto& p : a) EXPECT_FALSE(b.count(p)) << n << " pixel drawn twice";
        // Every pixel centre strictly inside the quad is drawn by one of them.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                bool inside = true;
                for (int i = 0; i < 4; ++i) {
                    const RasterVertex &p0 = q[i], &p1 = q[(i + 1) % 4];
                    const double cross = double(p1.x - p0.x) * (double(y << 16) - p0.y) -
                                         double(p1.y - p0.y) * (double(x << 16) - p0.x);
                    inside = inside && cross > 1e6;  // clearly inside, away from the edges
                }
                if (inside) {
                    EXPECT_TRUE(a.count({x, y}) || b.count({x, y})) << n << " missing " << x << "," << y;
                }
            }
    }
}

TEST_F(ScanConversion, NearestTexelAddressing) {
    // A 16 x 16 texture: u = 16.0, v = 0 reads the first texel of the second
    // row; v = 16.0 reads past the end, which is 0.
    std::vector<uint32_t> texels(256);
    for (uint32_t i = 0; i < 256; ++i) texels[i] = 0xFF000000 | i;
    const RasterTexture tex = {texels.data(), 16, 256};
    const RasterColor white = {255, 255, 255, 255};
    auto read = [&](double u, double v) {
        return rtest::DrawAlike(FillTri8888Textured, RASTER_8888, 0x12345678, &tex, white, Vertex(0, 0, 0, u, v));
    };
    EXPECT_EQ(read(16.0, 0.0), 0xFF000010u);
    EXPECT_EQ(read(3.5, 2.9), 0xFF000023u);
    EXPECT_EQ(read(0.0, 16.0), 0xFF000000u);
    EXPECT_EQ(read(-1.0, 1.0), 0xFF000000u);  // u = -1 is 0xFFFF0000 unsigned: far past the end
}

// A bilinear coordinate at or below zero takes its floor, so the taps go to
// the column before (read through the index formula); between the first two
// texel centres the sample blends only them.
TEST_F(ScanConversion, BilinearIntegerPartIsTheFloor) {
    std::vector<uint32_t> texels = {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    const RasterTexture tex = {texels.data(), 2, 4};
    const RasterColor white = {255, 255, 255, 255};
    auto sample = [&](double u, double v) {
        return rtest::DrawAlike(FillTri8888TexturedBilinear, RASTER_8888, 0, &tex, white, Vertex(0, 0, 0, u, v));
    };
    // u = 0.5 sits on the first texel centre: iu = 0, fraction 0.
    EXPECT_EQ(sample(0.5, 0.5), 0xFF000000u);
    // u = 0.25, v = 0.5: the sample point is -0.25, floor -1; the taps are
    // index -1 (out of range, reads 0) with a quarter of the weight and the
    // black texel with three quarters: black.
    EXPECT_EQ(sample(0.25, 0.5), 0xFF000000u);
    // u = 1.5 (the blue texel's centre), v = 0.25: the row before the first is
    // out of range and weighs a quarter, blue weighs 191: 255 × 191 >> 8 = 190.
    EXPECT_EQ(sample(1.5, 0.25), 0xFF0000BEu);
}

// Whatever the vertices hold, a filler writes only inside its clip: spans are
// cut to it line by line.
TEST_F(ScanConversion, SpansAreCutToTheClip) {
    const int32_t extremes[] = {INT32_MIN, INT32_MIN / 2, -70000, 0, 3 << 16, 70000, INT32_MAX / 2, INT32_MAX};
    std::vector<uint32_t> texels(9, 0xFFFFFFFF);
    const RasterTexture tex = {texels.data(), 3, 9};
    const RasterColor colour = {200, 100, 150, 250};
    const RasterClip clip = {2, 1, 6, 5};
    for (int index = 0; index < kTriangleFuncCount; ++index) {
        const uint32_t format = rtest::FormatOfIndex(index);
        for (int32_t a : extremes)
            for (int32_t b : extremes) {
                Canvas canvas(8, 7, format);
                canvas.Fill(0);
                RasterVertex v[3] = {Vertex(1, 1, kOpaque), Vertex(5, 2, kOpaque), Vertex(3, 6, kOpaque)};
                v[0].x = a;
                v[1].y = b;
                v[2].x = b;
                v[2].u = a;
                v[1].v = b;
                v[0].red = a;
                TriangleFuncTable[index](v, canvas.Bits(), canvas.pitch, &tex, &colour, &clip);
                ASSERT_TRUE(canvas.GuardsIntact());
                for (int y = 0; y < 7; ++y)
                    for (int x = 0; x < 8; ++x)
                        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) {
                            ASSERT_EQ(canvas.At(x, y), 0u) << "entry " << index << " wrote " << x << "," << y;
                        }
            }
    }
}
