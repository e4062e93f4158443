#pragma once
// Takes a found item off the room picture: a short animation on the item's
// own image, a flight to the room's end point trailing sparkles, a fade.
// Tells its listener once when the last sparkle has faded too. Owned by the
// screen's effect list.
#include <vector>

#include "app/Matrix.h"
#include "effects/AnimObject2.h"
#include "effects/DrawObject.h"
#include "effects/SpriteDescription.h"

namespace Kavo {

class Item_t;
class MemoryImage;
class Particle;

class EffectRemoveItemListener {
public:
    virtual ~EffectRemoveItemListener() = default;
    // A found item's effect has ended.
    virtual void OnItemRemoved() = 0;
};

// Ticks' worth of frame fractions the flight takes.
constexpr float kFlightTicks = 70.0f;
// Alpha taken off per tick while the item fades at the end point.
constexpr float kRemoveFadeStep = 4.0f;

class EffectRemoveItem : public DrawObject {
public:
    enum Phase { PHASE_ANIMATION = 0, PHASE_FLIGHT = 1, PHASE_FADE = 2 };

    EffectRemoveItem(Item_t* item, int endX, int endY, EffectRemoveItemListener* listener);
    EffectRemoveItem(const EffectRemoveItem&) = delete;
    EffectRemoveItem& operator=(const EffectRemoveItem&) = delete;
    ~EffectRemoveItem() override;

    void Draw(Graphics* g) override;
    bool Update() override;
    void UpdateF(float frac) override;
    void SpawnSparkles(float x, float y, int count);

    float mStartX = 0, mStartY = 0;
    float mTargetX = 0, mTargetY = 0;
    float mX = 0, mY = 0;  // centre of the flying image
    float mDistance = 0;
    float mSpeed = 0;
    float mAlpha = 255.0f;
    float mAlphaStep = 0;
    MemoryImage* mImage = nullptr;  // the item's, not owned
    Matrix3x3 mTransform;
    int mPhase = PHASE_ANIMATION;
    EffectRemoveItemListener* mListener = nullptr;
    std::vector<Particle*> mSparkles;  // owned
    AnimObject2 mAnimation;            // "data/finditem.anim"
    SpriteDescription mSprite;         // every cell the whole item image
};

}  // namespace Kavo
