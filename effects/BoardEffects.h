#pragma once
// The board's moments: a blinking cell, a fading tile, a growing coloured
// ring, a big announcement that fades in, holds and grows away, the looping
// sign of the bonus mode and the hint highlight. Timing is in update ticks.
#include "effects/AnimObject2.h"
#include "effects/DrawObject.h"
#include "effects/Picture.h"

namespace Kavo {

class MemoryImage;

// A value that steps toward a target and stays there.
struct ValueFader {
    float mValue = 0;
    float mTarget = 0;
    float mStep = 0;
    bool mDone = false;

    // True once the value has reached the target.
    bool Step();
};

// A picture blinking between alpha 0 and 255 after a start delay; maxBlinks 0
// blinks for ever (the owner removes it).
class EffectBlinkCell : public DrawObject {
public:
    EffectBlinkCell(int x, int y, MemoryImage* image, int startDelay, int fadeTicks, bool centred,
                    int maxBlinks);
    bool Update() override;
    void Draw(Graphics* g) override;

    FadingPicture mPicture;
    float mDrawAlpha = 255.0f;
    int mDelayCounter = 0;
    int mStartDelay = 0;
    int mFadeTicks = 1;
    int mBlinks = 0;
    int mMaxBlinks = 0;
};

// A tile image fading out where the tile was taken. Tagged 1; the owner
// pointer is the creator's (the board passes the tile).
class SimpleEffect2 : public DrawObject {
public:
    SimpleEffect2(int x, int y, MemoryImage* image, void* owner, int delay, int fadeTicks);
    bool Update() override;
    void Draw(Graphics* g) override;

    void* mOwner = nullptr;
    float mDrawAlpha = 255.0f;  // the factor the picture is drawn with
    FadingPicture mPicture;
    int mDelay = 0;
};

class EffectChangeCallback {
public:
    virtual ~EffectChangeCallback() = default;
    virtual void OnEffectDone() = 0;
};

// A ring of a random colour that grows from about 0.35 to 2.5 and fades out.
class EffectChange3One : public DrawObject {
public:
    EffectChange3One(int x, int y, EffectChangeCallback* callback, bool additive);
    bool Update() override;
    void Draw(Graphics* g) override;

    float mTargetScale = 2.5f;
    float mX = 0, mY = 0;
    float mScale = 0;
    float mScaleStep = 0;
    MemoryImage* mImage = nullptr;  // a resource
    float mAlpha = 255.0f;
    EffectChangeCallback* mCallback = nullptr;
    int mTicks = 0;
    bool mAdditive = false;
};

class EffectGo;

class EffectGoListener {
public:
    virtual ~EffectGoListener() = default;
    virtual void OnEffectGoFinished(EffectGo* effect) = 0;
    virtual void OnEffectGoDelayElapsed(EffectGo* effect) = 0;
};

// An announcement centred on (x, y): after waitTicks it fades in over 40
// ticks, stays until holdTicks (counted from the start of the fade-in), then
// fades out over fadeOutTicks while growing to grownScale over growTicks.
class EffectGo : public DrawObject {
public:
    EffectGo(MemoryImage* image, int x, int y, int holdTicks, EffectGoListener* listener,
             int fadeOutTicks);
    bool Update() override;
    void Draw(Graphics* g) override;

    ValueFader mScaleFader{1.0f, 1.0f, 0.0f, false};
    ValueFader mAlphaFader{0.0f, 255.0f, 6.375f, false};
    MemoryImage* mImage = nullptr;  // not owned
    float mX = 0, mY = 0;
    int mPhase = 0;  // 0 fading in and holding, 1 growing away
    int mCounter = 0;
    int mHoldTicks = 0;
    float mFadeOutTicks = 1;
    EffectGoListener* mListener = nullptr;
    float mGrownScale = 1.1f;
    float mGrowTicks = 75.0f;
    int mWaitTicks = 0;
};

// The sign of the current bonus mode: "data/effectmode.anim" with the image
// IMAGE_EFFECTMODE. Never finishes and draws only through DrawFaded; the
// board keeps it outside its lists.
class EffectMode : public DrawObject {
public:
    EffectMode(int x, int y, int layer);
    bool Update() override;
    virtual void DrawFaded(Graphics* g, float alpha);

    int mLayer = 0;
    AnimObject2 mAnimation;
};

// The hint highlight from "data/hint.anim"; gone after 501 updates.
class HintEffect : public DrawObject {
public:
    HintEffect(float x, float y);
    bool Update() override;
    void DrawTransformed(Graphics* g) override;

    float mAlpha = 255.0f;
    AnimObject2 mAnimation;
    int mTicks = 0;
};

}  // namespace Kavo
