/*
 * Checks the 3x3 matrix, the 2D transform built on it, reduced ratios and the Mersenne Twister
 * generator. Matrix and transform steps compose on the left: each new step multiplies in front, so
 * Translate then Scale equals S*T. Transform2D keeps plain scale-and-translate or
 * translate-and-rotate chains as separate parameters. Other chains are flagged mComplex, and every
 * order of steps is checked against the plain matrix product.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "app/MTRand.h"
#include "app/Matrix.h"

using namespace Kavo;

namespace {

void ExpectMatrixNear(const Matrix3x3& a, const Matrix3x3& b, const char* what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5) << what << " [" << r << "][" << c << "]";
}

// Only the top two rows are set; the bottom row stays as the default constructor leaves it, so
// these are affine 2D matrices.
Matrix3x3 Make(float a, float b, float c, float d, float e, float f) {
    Matrix3x3 m;
    m.m[0][0] = a, m.m[0][1] = b, m.m[0][2] = c;
    m.m[1][0] = d, m.m[1][1] = e, m.m[1][2] = f;
    return m;
}

Matrix3x3 T(float x, float y) { return Make(1, 0, x, 0, 1, y); }
Matrix3x3 S(float x, float y) { return Make(x, 0, 0, 0, y, 0); }
// The top row has +sin, so π/2 sends (4,0) to (0·4+1·0, −1·4+0) = (0,−4).
Matrix3x3 R(float a) { return Make(std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0); }

}  // namespace

TEST(Matrix3x3, OperationsComposeOnTheLeft) {
    Matrix3x3 m;
    m.Translate(3, 4);
    m.Scale(2, 5);
    ExpectMatrixNear(m, S(2, 5) * T(3, 4), "scale after translate");
    // (1,1) is translated to (4,5) and scaled by (2,5), giving (8,25); a vector with z 0 skips the
    // translation, giving (2,5,0).
    const Vector2 p = m.TransformPoint(Vector2(1, 1));
    EXPECT_FLOAT_EQ(p.x, 8);
    EXPECT_FLOAT_EQ(p.y, 25);
    const Vector3 v = m.TransformVector3(Vector3(1, 1, 0));
    EXPECT_FLOAT_EQ(v.x, 2);
    EXPECT_FLOAT_EQ(v.y, 5);
    EXPECT_FLOAT_EQ(v.z, 0);
}

TEST(Transform2D, SimpleCasesKeepTheirParameters) {
    Transform2D t;
    t.Scale(2, 3);
    t.Translate(10, 5);
    // Scale followed by translate stays simple, with the translation kept as applied after the
    // scale.
    EXPECT_FALSE(t.mComplex);
    EXPECT_TRUE(t.mScaled);
    EXPECT_EQ(t.mPostTransX, 10);
    EXPECT_EQ(t.mPostTransY, 5);
    ExpectMatrixNear(t.GetMatrix(), Make(2, 0, 10, 0, 3, 5), "scale then translate");

    Transform2D r;
    r.Translate(4, 0);
    // Translate followed by rotate also stays simple, with 4 kept as the translation applied
    // before the rotation.
    r.Rotate(float(M_PI / 2));
    EXPECT_FALSE(r.mComplex);
    EXPECT_EQ(r.mPreTransX, 4);
    const Vector2 p = r.GetMatrix().TransformPoint(Vector2(0, 0));
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, -4, 1e-5);

    Transform2D mirror;
    mirror.Scale(-1, 1);
    EXPECT_FALSE(mirror.mComplex);
    // A second mirror makes the transform complex, although the product is the identity again.
    mirror.Scale(-1, 1);
    EXPECT_TRUE(mirror.mComplex);
    ExpectMatrixNear(mirror.GetMatrix(), Matrix3x3(), "double mirror");
}

TEST(Transform2D, MixingRotationAndScaleGoesComplex) {
    Transform2D a;
    a.Rotate(0.5f);
    a.Scale(2, 2);
    EXPECT_TRUE(a.mComplex);
    ExpectMatrixNear(a.GetMatrix(), S(2, 2) * R(0.5f), "scale after rotate");
    Transform2D b;
    b.Scale(2, 3);
    b.Rotate(0.5f);
    EXPECT_TRUE(b.mComplex);
    ExpectMatrixNear(b.GetMatrix(), R(0.5f) * S(2, 3), "rotate after scale");
}

TEST(Transform2D, EveryOrderMatchesThePlainMatrixProduct) {
    struct Step {
        char op;
        float a, b;
    };
    const std::vector<std::vector<Step>> sequences = {
        {{'t', 3, 4}, {'r', 0.7f, 0}},
        {{'s', 2, 3}, {'t', 10, 5}},
        {{'r', 0.3f, 0}, {'t', 10, 5}, {'r', 0.4f, 0}},  // rotate after a translation
        {{'s', 2, 3}, {'t', 10, 5}, {'s', 4, 0.5f}},     // scale after a translation
        {{'s', -1, 1}, {'t', 7, 0}, {'s', -1, 1}},
        {{'r', 1.0f, 0}, {'t', 1, 2}, {'s', 3, 3}, {'t', -4, 0}, {'r', -0.2f, 0}},
        {{'t', 1, 1}, {'s', 2, 2}},
    };
    for (size_t i = 0; i < sequences.size(); ++i) {
        Transform2D t;
        Matrix3x3 expected;
        for (const Step& s : sequences[i]) {
            switch (s.op) {
            case 't':
                t.Translate(s.a, s.b);
                // Each step premultiplies, matching the way Transform2D composes.
                expected = T(s.a, s.b) * expected;
                break;
            case 'r':
                t.Rotate(s.a);
                expected = R(s.a) * expected;
                break;
            case 's':
                t.Scale(s.a, s.b);
                expected = S(s.a, s.b) * expected;
                break;
            }
        }
        ExpectMatrixNear(t.GetMatrix(), expected, ("sequence " + std::to_string(i)).c_str());
    }
}

TEST(Ratio, LowestTerms) {
    struct Case {
        int a, b, n, d;
    } cases[] = {{640, 480, 4, 3}, {7, 0, 1, 0}, {0, 0, 1, 1}, {0, 5, 0, 1}, {1280, 720, 16, 9}};
    for (const Case& c : cases) {
        Ratio r;
        r.Set(c.a, c.b);
        EXPECT_EQ(r.mNumerator, c.n) << c.a << "/" << c.b;
        EXPECT_EQ(r.mDenominator, c.d) << c.a << "/" << c.b;
    }
    EXPECT_EQ(Ratio().mNumerator, 1);
}

TEST(MersenneTwister, KnownValuesAndSeeds) {
    SeedRand(5489);
    EXPECT_EQ(Rand(), 1351727964);
    SeedRand(0);
    std::vector<int> zero;
    // 700 draws go past one regeneration of the state, and seeds 0 and 4357 must give the same
    // values all the way through.
    for (int i = 0; i < 700; ++i) zero.push_back(Rand());  // across a regeneration
    SeedRand(4357);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(Rand(), zero[size_t(i)]) << i;
    for (int v : zero) EXPECT_GE(v, 0);
}

TEST(MersenneTwister, RangesRepeatAndZeroIsSafe) {
    SeedRand(99);
    std::vector<int> a;
    for (int i = 0; i < 50; ++i) a.push_back(RandRange(6));
    SeedRand(99);
    for (int i = 0; i < 50; ++i) {
        const int v = RandRange(6);
        EXPECT_EQ(v, a[size_t(i)]);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 6);
    }
    // RandRange(0) returns 0, and RandFloat stays within [0, 2.5].
    EXPECT_EQ(RandRange(0), 0);
    const double f = RandFloat(2.5);
    EXPECT_GE(f, 0);
    EXPECT_LE(f, 2.5);
}
