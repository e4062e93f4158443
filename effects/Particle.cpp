#include "effects/Particle.h"

#include <cmath>

#include "app/Matrix.h"
#include "effects/ParticleNumbers.h"
#include "effects/SpriteDescription.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

float SparkGravity(int draw, double divisor) {
    if (divisor == 0 || !std::isfinite(divisor)) return 0.0f;
    return FiniteOr0(double(draw) / divisor);
}

namespace {

// Graphics state for one sprite particle: tinted, its alpha in the tint,
// additive on request. The caller pushes and pops the state.
void SetUpTint(Graphics* g, Color tint, int alpha, bool additive) {
    g->SetColorizeImages(true);
    tint.mAlpha = alpha;
    g->SetColor(tint);
    if (additive) g->SetDrawMode(DRAWMODE_ADDITIVE);
}

// Draws src of image at (x, y): plainly at scale 1, else scaled and centred
// on (x, y). In 3D mode at float coordinates, `times` times over.
void DrawSprite(Graphics* g, MemoryImage* image, const Rect& src, float x, float y, float scale, int times) {
    const bool in3D = EffectsIn3DMode();
    if (scale == 1.0f) {
        if (in3D) {
            for (int i = 0; i < times; ++i) g->DrawImageF(image, x, y, src);
        } else {
            g->DrawImage(image, SaturateToInt(x), SaturateToInt(y), src);
        }
        return;
    }
    Transform2D tf;
    tf.Scale(scale, scale);
    tf.Translate(x, y);
    if (in3D) {
        for (int i = 0; i < times; ++i) g->DrawImageTransformF(image, tf, src, 0, 0);
    } else {
        g->DrawImageTransform(image, tf, src, 0, 0);
    }
}

}  // namespace

Particle::Particle(float vx, float vy, float gravity, MemoryImage* image)
    : mVX(vx), mVY(vy), mGravity(gravity), mImage(image) {}

void Particle::UpdateF(float frac) {
    if (mAlpha <= 0) return;
    ++mTicks;
    mVY += frac * mGravity;
    mX += frac * mVX;
    mY += frac * mVY;
    mAlpha -= mDecay;
    // A negative decay brightens past the top: the particle is done then.
    if (mAlpha > 255) mAlpha = 0;
    if (mCelPeriod > 0 && mTicks % mCelPeriod == 0) {
        const int cols = mImage != nullptr ? mImage->mNumCols : 0;
        mCel = cols > 0 ? (mCel + 1) % cols : 0;
    }
}

void Particle::Draw(Graphics* g) {
    if (mAlpha <= 0 || mImage == nullptr) return;
    g->PushState();
    SetUpTint(g, mTint, SaturateToInt(mAlpha), mAdditive);
    // Twice in 3D mode: an additive spark shines twice as bright there.
    DrawSprite(g, mImage, mImage->GetCelRect(mCel), mX, mY, mScale, mScale == 1.0f ? 2 : 1);
    g->PopState();
}

Particle2::Particle2(float vx, float vy, float gravity, MemoryImage* image, Rect sourceRect)
    : mVX(vx), mVY(vy), mGravity(gravity), mImage(image), mSourceRect(sourceRect) {}

void Particle2::UpdateF(float frac) {
    if (mAlpha <= 0) return;
    ++mTicks;
    mVY += frac * mGravity;
    mX += frac * mVX;
    mY += frac * mVY;
    mAlpha -= mDecay;
}

void Particle2::DrawFaded(Graphics* g, float alphaFactor) {
    if (mAlpha <= 0 || mImage == nullptr) return;
    g->PushState();
    const int alpha = SaturateToInt(float(SaturateToInt(mAlpha)) * alphaFactor * 0.003921569);
    SetUpTint(g, mTint, alpha, mAdditive);
    DrawSprite(g, mImage, mSourceRect, mX, mY, mScale, 2);
    g->PopState();
}

}  // namespace Kavo
