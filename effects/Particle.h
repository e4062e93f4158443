#pragma once
// Sprite particles: one image (or one cel of a sheet) with a velocity, a
// gravity, an alpha that fades by a fixed step each fractional update, and a
// tint, drawn additively by default. The flying effects and the collection
// bursts are made of them.
#include "effects/DrawObject.h"
#include "graphics/Color.h"

namespace Kavo {

class MemoryImage;

// A spark's gravity: a draw of 0..99 over a divisor that may be tuned while
// the game runs. 0 while the divisor is edited to 0 (or to a number that is
// not finite), where the quotient would be infinite or not a number.
float SparkGravity(int draw, double divisor);

class Particle : public DrawObject {
public:
    // image is not owned; without one the particle draws nothing.
    Particle(float vx, float vy, float gravity, MemoryImage* image);

    void Draw(Graphics* g) override;
    void UpdateF(float frac) override;
    bool IsFinished() override { return mAlpha <= 0; }

    float mVX, mVY;
    float mGravity;  // added to mVY per unit of frame fraction
    float mX = 0, mY = 0;
    float mDecay = 3.0f;  // taken from the alpha per fractional update, whatever the fraction
    bool mGrows = false;  // the owner grows the scale
    int mCel = 0;         // only the sheet's first row is used
    float mAlpha = 255.0f;
    int mTicks = 0;
    MemoryImage* mImage;
    Color mTint{0, 0, 0, 255};
    float mScale = 1.0f;  // 1: drawn from its top-left corner; otherwise centred on (x, y)
    bool mAdditive = true;
    int mCelPeriod = 6;  // fractional updates per cel
};

// A particle with a fixed source rectangle, drawn by its owner through
// DrawFaded with an extra alpha factor.
class Particle2 : public DrawObject {
public:
    Particle2(float vx, float vy, float gravity, MemoryImage* image, Rect sourceRect);

    void UpdateF(float frac) override;
    bool IsFinished() override { return mAlpha <= 0; }
    // alphaFactor 0..255 scales the particle's own alpha.
    void DrawFaded(Graphics* g, float alphaFactor);

    float mVX, mVY;
    float mGravity;
    float mX = 0, mY = 0;
    float mDecay = 3.0f;
    bool mGrows = false;
    float mAlpha = 255.0f;
    int mTicks = 0;
    MemoryImage* mImage;
    Color mTint{0, 0, 0, 255};
    float mScale = 1.0f;
    bool mAdditive = true;
    Rect mSourceRect;
};

}  // namespace Kavo
