#pragma once
// The hint marker of the hidden-object screen: an animation on the centre of
// one item still to find, for 1500 ticks unless the screen drops it sooner.
// The screen owns it (no effect list does).
#include "effects/AnimObject2.h"
#include "effects/DrawObject.h"

namespace Kavo {

class Item_t;

constexpr int kHintLifeTicks = 1500;

class EffectHint : public DrawObject {
public:
    explicit EffectHint(Item_t* item);

    void Draw(Graphics* g) override;
    bool Update() override;

    int mCentreX = 0, mCentreY = 0;
    AnimObject2 mAnimation;  // "data/ispyhint.anim" with "IMAGE_ISPYHINT"
    int mLife = kHintLifeTicks;
};

}  // namespace Kavo
