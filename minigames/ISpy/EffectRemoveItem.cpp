/*
 * Runs a found item's removal in three phases. The constructor centres the effect on the item and
 * loads the animation. Update advances the animation and the fade per tick, and UpdateF moves the
 * flight by frame fractions and ages the sparkles. The effect ends once it is transparent and
 * every sparkle is gone, and only then tells its listener.
 */
#include "minigames/ISpy/EffectRemoveItem.h"

#include <cmath>

#include "app/MTRand.h"
#include "app/ModVal.h"
#include "effects/Particle.h"
#include "effects/ResourceImages.h"
#include "game/BaseDialogWidget.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/ISpy/Item.h"

namespace Kavo {

EffectRemoveItem::EffectRemoveItem(Item_t* item, int endX, int endY, EffectRemoveItemListener* listener)
    : mListener(listener) {
    mImage = item->GetImage();
    const Rect& r = item->mImageRect;
    mStartX = mX = float(r.mX + r.mWidth / 2);
    mStartY = mY = float(r.mY + r.mHeight / 2);
    mTargetX = float(endX);
    mTargetY = float(endY);
    const float dx = mTargetX - mStartX, dy = mTargetY - mStartY;
    mDistance = std::sqrt(dx * dx + dy * dy);
    // Distance per unit of frac: 350 pixels give 5, so the flight lasts about 70 ticks of
    // fractions summing to one.
    mSpeed = mDistance * (1.0f / kFlightTicks);
    mAlpha = 255.0f;
    mPhase = PHASE_ANIMATION;

    mAnimation.Load("data/finditem.anim");
    mSprite.mImage = mImage;
    // One cell per animation frame, each cell the whole item image.
    mSprite.SetCells(int(mAnimation.mFrames.size()),
                     Rect(0, 0, mImage != nullptr ? mImage->GetWidth() : 0, mImage != nullptr ? mImage->GetHeight() : 0));
    mAnimation.SetSprite(&mSprite);
    mAnimation.SetPosition(mStartX, mStartY);
    mAnimation.Restart();
    // An animation without frames never runs out: the item flies at once.
    if (mAnimation.mFrames.empty()) mPhase = PHASE_FLIGHT;
}

EffectRemoveItem::~EffectRemoveItem() {
    for (Particle* sparkle : mSparkles) delete sparkle;
}

bool EffectRemoveItem::Update() {
    if (mFinished) return true;
    if (mPhase == PHASE_ANIMATION) {
        mAnimation.Update();
        if (mAnimation.IsFinished()) mPhase = PHASE_FLIGHT;
    }
    if (mPhase == PHASE_FLIGHT) mAlpha = std::min(mAlpha + mAlphaStep, 255.0f);
    // The fade drops 4 per tick, so 255 reaches 0 after 64 ticks.
    if (mPhase == PHASE_FADE) mAlpha = std::max(mAlpha - mAlphaStep, 0.0f);
    // The mFinished check at the top makes the listener hear this only once.
    if (mAlpha == 0 && mSparkles.empty()) {
        mFinished = true;
        if (mListener != nullptr) mListener->OnItemRemoved();
    }
    return mFinished;
}

void EffectRemoveItem::UpdateF(float frac) {
    if (mPhase == PHASE_FLIGHT) {
        const Vector2 direction = Vector2(mTargetX - mX, mTargetY - mY).Normalize();
        mX += direction.x * mSpeed * frac;
        mY += direction.y * mSpeed * frac;
        // Two sparkles per update in 3D mode, one otherwise.
        SpawnSparkles(mX, mY, EffectsIn3DMode() ? 2 : 1);
        const float dx = mX - mStartX, dy = mY - mStartY;
        // Arrival is judged by distance from the start, so a step past the target still ends the
        // flight.
        if (std::sqrt(dx * dx + dy * dy) >= mDistance) {
            mPhase = PHASE_FADE;
            // The fade starts from full alpha at the end point.
            mAlpha = 255.0f;
            mAlphaStep = kRemoveFadeStep;
        }
        mTransform.LoadIdentity();
        mTransform.Translate(mX, mY);
    }
    // The index advances only when nothing was erased at it.
    for (size_t i = 0; i < mSparkles.size();) {
        Particle* sparkle = mSparkles[i];
        sparkle->UpdateF(frac);
        if (sparkle->IsFinished()) {
            delete sparkle;
            mSparkles.erase(mSparkles.begin() + std::ptrdiff_t(i));
        } else {
            i++;
        }
    }
}

void EffectRemoveItem::Draw(Graphics* g) {
    if (mFinished) return;
    g->PushState();
    g->SetColor(Color(255, 255, 255, TruncToInt(mAlpha)));
    g->SetColorizeImages(true);
    // During the flight the image is drawn through the translation; in the fade it is centred on
    // mX, mY by half its size.
    if (mPhase == PHASE_ANIMATION) {
        mAnimation.DrawTransformed(g);
    } else if (mImage != nullptr && mPhase == PHASE_FLIGHT) {
        g->DrawImageMatrix(mImage, mTransform, 0, 0);
    } else if (mImage != nullptr) {
        g->DrawImage(mImage, TruncToInt(mX - float(mImage->GetWidth() / 2)),
                     TruncToInt(mY - float(mImage->GetHeight() / 2)));
    }
    for (Particle* sparkle : mSparkles) sparkle->Draw(g);
    g->PopState();
}

void EffectRemoveItem::SpawnSparkles(float x, float y, int count) {
    MemoryImage* image = ResourceImageByName("IMAGE_SPARKLE");
    for (int i = 0; i < count; i++) {
        // A random whole-degree angle, converted to radians.
        const float a = float(Rand() % 360) * 0.017453292f;
        // Live-tunable: the speed factors across and down, the gravity divisor.
        const float vx = float(M(0.25f)) * std::cos(a);
        const float vy = -(float(M(0.25f)) * std::sin(a));
        const float gravity = SparkGravity(Rand() % 100, float(M(5000.0f)));
        auto* sparkle = new Particle(vx, vy, gravity, image);
        sparkle->mTint = Color(255, 255, 255, 255);
        sparkle->mAlpha = 255.0f;
        // Each sparkle starts scattered around the given point by RandomInRange(-50, 50).
        sparkle->mX = x + float(RandomInRange(-50, 50));
        sparkle->mY = y + float(RandomInRange(-50, 50));
        mSparkles.push_back(sparkle);
    }
}

}  // namespace Kavo
