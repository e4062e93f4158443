/*
 * Plays the hint animation at an item's centre and finishes after kHintLifeTicks updates. Update
 * returns true once finished, and later calls leave the animation untouched.
 */
#include "minigames/ISpy/EffectHint.h"

#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "minigames/ISpy/Item.h"

namespace Kavo {

EffectHint::EffectHint(Item_t* item) {
    const Rect& r = item->mImageRect;
    mCentreX = r.mX + r.mWidth / 2;
    mCentreY = r.mY + r.mHeight / 2;
    mAnimation.Load("data/ispyhint.anim");
    if (mAnimation.mSprite != nullptr) mAnimation.mSprite->mImage = ResourceImageByName("IMAGE_ISPYHINT");
    mAnimation.SetPositionInt(mCentreX, mCentreY);
    mAnimation.Restart();
    mLife = kHintLifeTicks;
}

bool EffectHint::Update() {
    if (mFinished) return true;
    // Counts down only from above zero; a life of zero or less never ends it.
    if (mLife > 0 && --mLife == 0) mFinished = true;
    mAnimation.Update();
    return mFinished;
}

void EffectHint::Draw(Graphics* g) { mAnimation.DrawTransformed(g); }

}  // namespace Kavo
