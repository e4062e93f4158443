#pragma once
// 3D points and directions through a 4 x 4 matrix with a perspective divide.

struct Vector3 {
    float x = 0, y = 0, z = 0;
    Vector3() = default;
    Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Row-major: m[0..3] is the first row. A point is the row vector [x y z 1]
// multiplied from the left; m[12..14] translate, the fourth column gives w.
struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

namespace Math {
// Thrown when a direction cannot be transformed (w too close to 0).
class InvalidSecondArgument_e {};
}  // namespace Math

// The transformed point; w == 0 gives FLT_MAX in every coordinate.
Vector3 TransformPoint(const Vector3& v, const Matrix4& m);
// The transformed direction (no translation); throws
// Math::InvalidSecondArgument_e when |w| < sqrt(FLT_EPSILON).
Vector3 TransformPointChecked(const Matrix4& m, const Vector3& v);
