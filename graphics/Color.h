#pragma once
// Small value types passed around by every drawing operation.
#include <cstdint>
#include <type_traits>

namespace Kavo {

struct Color {
    int mRed, mGreen, mBlue, mAlpha;

    static const Color White;
    static const Color Black;

    Color() : mRed(0), mGreen(0), mBlue(0), mAlpha(255) {}
    // Packed 0xAARRGGBB; an alpha byte of 0 means opaque.
    explicit Color(int packed)
        : mRed((packed >> 16) & 255), mGreen((packed >> 8) & 255), mBlue(packed & 255),
          mAlpha((packed >> 24) & 255) {
        if (mAlpha == 0) mAlpha = 255;
    }
    // Packed 0xRRGGBB plus an alpha that is kept as given.
    Color(int packedRGB, int alpha)
        : mRed((packedRGB >> 16) & 255), mGreen((packedRGB >> 8) & 255), mBlue(packedRGB & 255),
          mAlpha(alpha) {}
    Color(int r, int g, int b) : mRed(r), mGreen(g), mBlue(b), mAlpha(255) {}
    Color(int r, int g, int b, int a) : mRed(r), mGreen(g), mBlue(b), mAlpha(a) {}
    explicit Color(const int rgb[3]) : mRed(rgb[0]), mGreen(rgb[1]), mBlue(rgb[2]), mAlpha(255) {}

    int GetRed() const { return mRed; }
    int GetGreen() const { return mGreen; }
    int GetBlue() const { return mBlue; }
    int GetAlpha() const { return mAlpha; }

    // 0xAARRGGBB, components not masked.
    uint32_t ToInt() const {
        return (uint32_t(mAlpha) << 24) | (uint32_t(mRed) << 16) | (uint32_t(mGreen) << 8) |
               uint32_t(mBlue);
    }

    // Components 0..3; any other index gives one shared spare int.
    int& operator[](int i);
    int operator[](int i) const;

    bool operator==(const Color& o) const {
        return mRed == o.mRed && mGreen == o.mGreen && mBlue == o.mBlue && mAlpha == o.mAlpha;
    }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

// Pixels x .. x + width - 1, y .. y + height - 1.
template <typename T>
struct TRect {
    T mX = 0, mY = 0, mWidth = 0, mHeight = 0;

    TRect() = default;
    TRect(T x, T y, T w, T h) : mX(x), mY(y), mWidth(w), mHeight(h) {}

    // The overlap; all zeros when apart, zero width or height when only touching.
    TRect Intersection(const TRect& o) const {
        // Integer edges are summed in 64 bits: a rectangle may reach past the
        // int range. The result always fits (it lies inside both).
        using W = std::conditional_t<std::is_integral_v<T>, int64_t, T>;
        W left = mX > o.mX ? mX : o.mX;
        W r1 = W(mX) + W(mWidth), r2 = W(o.mX) + W(o.mWidth);
        W right = r1 < r2 ? r1 : r2;
        W w = right - left;
        if (w < 0) return TRect();
        W top = mY > o.mY ? mY : o.mY;
        W b1 = W(mY) + W(mHeight), b2 = W(o.mY) + W(o.mHeight);
        W bottom = b1 < b2 ? b1 : b2;
        W h = bottom - top;
        if (h < 0) return TRect();
        return TRect(T(left), T(top), T(w), T(h));
    }
    bool Contains(T x, T y) const {
        return x >= mX && y >= mY && x < mX + mWidth && y < mY + mHeight;
    }
    bool operator==(const TRect& o) const {
        return mX == o.mX && mY == o.mY && mWidth == o.mWidth && mHeight == o.mHeight;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};
using Rect = TRect<int>;
using DRect = TRect<double>;

struct Point {
    int mX = 0, mY = 0;
    Point() = default;
    Point(int x, int y) : mX(x), mY(y) {}
    bool operator==(const Point& o) const { return mX == o.mX && mY == o.mY; }
};

// One run of pixels (x .. x + width - 1, y).
struct Span {
    int mY = 0, mX = 0, mWidth = 0;
};

// A corner of a textured triangle; colour 0 means no vertex colour.
struct TriVertex {
    float x = 0, y = 0, u = 0, v = 0;
    uint32_t color = 0;
};
static_assert(sizeof(TriVertex) == 20);

// 0 normal (alpha composite), 1 additive (saturating).
using DrawMode = int;
enum : int { DRAWMODE_NORMAL = 0, DRAWMODE_ADDITIVE = 1 };

}  // namespace Kavo
