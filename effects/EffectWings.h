#pragma once
// The heroine's wings. EffectWings flaps one wing image on the dressed figure
// (its width closes and opens, its height swells a little, with pauses of
// varied length) and lets off a small scene after each opening.
// EffectWingsMainMenu floats the main menu's figure along a small loop,
// alternating two pictures, with a larger scene every second. Both run until
// their owner deletes them; each keeps its scenes in an owning list.
#include <memory>

#include "effects/DrawObject.h"

namespace Kavo {

class MemoryImage;
class TrajectoryAnimObject;
struct Trajectory;

class EffectWings : public DrawObject {
public:
    // The image (not owned) is drawn centred on (x, y).
    EffectWings(int x, int y, MemoryImage* image);

    bool Update() override;
    void UpdateF(float frac) override;
    void Draw(Graphics* g) override;

    static constexpr int kPauses[6] = {100, 150, 30, 160, 50, 50};

    bool mSpawnsParticles = true;
    int mPhase = 0;  // 0 closing, 1 opening
    MemoryImage* mImage;
    float mStepX = -0.031666666f;  // 0.95 over 30 ticks
    float mStepY = 0.0033333334f;  // 0.1 over 30 ticks
    float mScaleX = 1.0f, mScaleY = 1.0f;
    int mPause = kPauses[0];
    int mX, mY;
    int mPauseIndex = 0;
    ObjectsManager mScenes;
};

class EffectWingsMainMenu : public DrawObject {
public:
    EffectWingsMainMenu();
    EffectWingsMainMenu(const EffectWingsMainMenu&) = delete;
    EffectWingsMainMenu& operator=(const EffectWingsMainMenu&) = delete;
    ~EffectWingsMainMenu() override;

    bool Update() override;
    void UpdateF(float frac) override;
    void Draw(Graphics* g) override;

    // The float offset of the figure now.
    float FloatX() const;
    float FloatY() const;

    bool mSpawnsParticles = true;
    int mFramePeriod = 20;
    int mFrameCountdown = 20;
    int mImageIndex = 0;
    int mTicks = 0;
    int mX = 0, mY = 0;  // the figure's top-left corner, set by the menu
    MemoryImage* mImages[2] = {nullptr, nullptr};  // resources
    int mSceneOffsetX = 219, mSceneOffsetY = 183;
    ObjectsManager mScenes;
    std::unique_ptr<Trajectory> mLoop;
    TrajectoryAnimObject* mFloater = nullptr;  // owned; never drawn
};

}  // namespace Kavo
