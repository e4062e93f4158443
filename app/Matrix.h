#pragma once
// Float vectors, the 3 x 3 matrix of affine 2D transforms, the lazily built
// 2D transform, and an integer ratio in lowest terms.
#include <cmath>

#include "resources/VectorMath.h"

namespace Kavo {

using ::Vector3;

struct Vector2 {
    float x = 0, y = 0;
    Vector2() = default;
    Vector2(float ax, float ay) : x(ax), y(ay) {}
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    // The vector divided by its length; itself when the length is 0.
    Vector2 Normalize() const {
        const float aLength = std::sqrt(x * x + y * y);
        return aLength == 0 ? *this : Vector2(x / aLength, y / aLength);
    }
};

// m[row][column]; points are column vectors: (x, y) maps to
// (m00 x + m01 y + m02, m10 x + m11 y + m12). Made as the identity.
class Matrix3x3 {
public:
    float m[3][3];

    Matrix3x3() { LoadIdentity(); }
    void LoadIdentity();
    void Assign(const Matrix3x3& other) { *this = other; }
    // this x other.
    Matrix3x3 Multiply(const Matrix3x3& other) const;
    Matrix3x3 operator*(const Matrix3x3& other) const { return Multiply(other); }
    Vector2 TransformPoint(const Vector2& p) const;
    Vector3 TransformVector3(const Vector3& v) const;
    // Each composes on the left: this := T x this (applied after what is there).
    void Translate(float tx, float ty);
    void Rotate(float angle);
    void Scale(float sx, float sy);
};

// A 2D transform kept as parameters while it is a translation plus at most one
// rotation or one scale; anything else turns it into a plain matrix ("complex").
// Every operation is applied after the earlier ones. The drawing context reads
// the flags and parameters directly to choose a cheaper blit.
class Transform2D {
public:
    mutable Matrix3x3 mMatrix;
    mutable bool mDirty = true;
    bool mComplex = false;
    bool mRotated = false;
    bool mScaled = false;
    float mPreTransX = 0, mPreTransY = 0;    // before the rotation
    float mPostTransX = 0, mPostTransY = 0;  // after the rotation or scale
    float mScaleX = 1, mScaleY = 1;
    float mAngle = 0;  // radians

    Transform2D() = default;
    void Reset() { *this = Transform2D(); }
    void Translate(float tx, float ty);
    void Rotate(float angle);
    void Scale(float sx, float sy);
    // Rebuilds the matrix when the parameters changed.
    const Matrix3x3& GetMatrix() const;

private:
    void Rebuild() const;
    bool HasPostTranslation() const { return mPostTransX != 0 || mPostTransY != 0; }
};

struct Ratio {
    int mNumerator = 1;
    int mDenominator = 1;

    Ratio() = default;
    Ratio(int numerator, int denominator) { Set(numerator, denominator); }
    // Both divided by their greatest common divisor; 0/0 gives 1/1.
    void Set(int numerator, int denominator);
    bool operator==(const Ratio& o) const {
        return mNumerator == o.mNumerator && mDenominator == o.mDenominator;
    }
};

}  // namespace Kavo
