/*
 * Both functions take w from the fourth column (m[3], m[7], m[11], m[15]) and scale x, y and z by
 * 1 / w. Only TransformPoint adds the translation m[12..14].
 */
#include "resources/VectorMath.h"

#include <cfloat>
#include <cmath>

Vector3 TransformPoint(const Vector3& v, const Matrix4& mat) {
    const float* m = mat.m;
    const float w = v.x * m[3] + v.y * m[7] + v.z * m[11] + m[15];
    if (w == 0) return Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    const float r = 1 / w;
    return Vector3((v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12]) * r,
                   (v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13]) * r,
                   (v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]) * r);
}

Vector3 TransformPointChecked(const Matrix4& mat, const Vector3& v) {
    const float* m = mat.m;
    const float w = v.x * m[3] + v.y * m[7] + v.z * m[11] + m[15];
    // The threshold is about 3.45e-4, so a w of 0.0001 throws while a w of 0.001 divides.
    if (std::fabs(w) < std::sqrt(FLT_EPSILON)) throw Math::InvalidSecondArgument_e();
    const float r = 1 / w;
    return Vector3((v.x * m[0] + v.y * m[4] + v.z * m[8]) * r,
                   (v.x * m[1] + v.y * m[5] + v.z * m[9]) * r,
                   (v.x * m[2] + v.y * m[6] + v.z * m[10]) * r);
}
