/*
 * Builds 2D affine transforms. Matrix3x3 operations premultiply, so each new step applies after
 * the existing ones. Transform2D keeps simple transforms as pre-translation, angle or scale, and
 * post-translation fields, and rebuilds its matrix lazily in GetMatrix. Once a call can't be
 * expressed that way, it switches to editing the stored matrix. Ratio reduces a fraction by its
 * greatest common divisor.
 */
#include "app/Matrix.h"

#include <cmath>

namespace Kavo {

void Matrix3x3::LoadIdentity() {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

Matrix3x3 Matrix3x3::Multiply(const Matrix3x3& o) const {
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
}

Vector2 Matrix3x3::TransformPoint(const Vector2& p) const {
    // Treats the point as the column (x, y, 1), so the third column supplies the translation and
    // the bottom row is ignored.
    return Vector2(m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]);
}

Vector3 Matrix3x3::TransformVector3(const Vector3& v) const {
    return Vector3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                   m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                   m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

void Matrix3x3::Translate(float tx, float ty) {
    Matrix3x3 t;
    t.m[0][2] = tx;
    t.m[1][2] = ty;
    *this = t.Multiply(*this);
}

void Matrix3x3::Rotate(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix3x3 r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    *this = r.Multiply(*this);
}

void Matrix3x3::Scale(float sx, float sy) {
    Matrix3x3 s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    *this = s.Multiply(*this);
}

void Transform2D::Translate(float tx, float ty) {
    if (mComplex) {
        mMatrix.Translate(tx, ty);
        return;
    }
    mDirty = true;
    // Once rotated or scaled, a further translation has to happen after them, so it goes to the
    // post-translation that Rebuild applies last.
    if (mRotated || mScaled) {
        mPostTransX += tx;
        mPostTransY += ty;
    } else {
        mPreTransX += tx;
        mPreTransY += ty;
    }
}

void Transform2D::Rotate(float angle) {
    // The angle parameter only works before the post-translation; a rotation
    // after it needs the matrix.
    if (!mComplex && !mScaled && !HasPostTranslation()) {
        mAngle += angle;
        mDirty = true;
        mRotated = true;
        return;
    }
    if (!mComplex) {
        mComplex = true;
        Rebuild();
    }
    mMatrix.Rotate(angle);
}

void Transform2D::Scale(float sx, float sy) {
    // Scaling stays in the fields only when no rotation or translation precedes it and signs stay
    // non-negative, except when sx makes the x scale exactly -1.
    const bool simple = !mComplex && !mRotated && mPreTransX == 0 && mPreTransY == 0 &&
                        !HasPostTranslation() && sy >= 0 && (sx >= 0 || sx * mScaleX == -1);
    if (simple) {
        mScaleX *= sx;
        mScaleY *= sy;
        mDirty = true;
        mScaled = true;
        return;
    }
    if (!mComplex) {
        mComplex = true;
        Rebuild();
    }
    mMatrix.Scale(sx, sy);
}

void Transform2D::Rebuild() const {
    mMatrix.LoadIdentity();
    mMatrix.m[0][2] = mPreTransX;
    mMatrix.m[1][2] = mPreTransY;
    mDirty = false;
    // Scale and rotation never coexist in the fields: Rotate leaves the simple path once scaled,
    // and Scale leaves it once rotated.
    if (mScaled) {
        mMatrix.m[0][0] = mScaleX;
        mMatrix.m[1][1] = mScaleY;
    } else if (mRotated) {
        mMatrix.Rotate(mAngle);
    }
    if (HasPostTranslation()) mMatrix.Translate(mPostTransX, mPostTransY);
}

const Matrix3x3& Transform2D::GetMatrix() const {
    if (mDirty && !mComplex) Rebuild();
    return mMatrix;
}

void Ratio::Set(int numerator, int denominator) {
    if (numerator == 0 && denominator == 0) {
        mNumerator = mDenominator = 1;
        return;
    }
    // Euclid's algorithm: for 6/4, d goes 6, 4, 2 and the result is 3/2.
    int d = numerator, c = denominator;
    while (c != 0) {
        const int t = d % c;
        d = c;
        c = t;
    }
    mNumerator = numerator / d;
    mDenominator = denominator / d;
}

}  // namespace Kavo
