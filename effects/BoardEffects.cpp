/*
 * Steps and draws the board's short-lived effects, one Update per tick. The blink cell and the
 * tile fade drive a FadingPicture. The ring and the announcement keep their own scale and alpha
 * and draw through DrawImageThrough. The mode sign and the hint play an AnimObject2 that is loaded
 * and restarted in the constructor.
 */
#include "effects/BoardEffects.h"

#include <algorithm>

#include "app/Matrix.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/CrtRand.h"

namespace Kavo {

namespace {

// Tick counts below 1 would divide by zero: they count as 1.
int AtLeastOne(int ticks) { return std::max(ticks, 1); }
float AtLeastOne(float ticks) { return ticks >= 1.0f ? ticks : 1.0f; }

const char* const kRingImages[] = {"IMAGE_RING_BLUE", "IMAGE_RING_GREEN", "IMAGE_RING_PURPLE",
                                   "IMAGE_RING_YELLOW", "IMAGE_RING_RED"};

// The whole image through the transform, centred on its origin.
void DrawImageThrough(Graphics* g, MemoryImage* image, const Transform2D& transform) {
    // Nothing is drawn when IsDrawableTransform rejects the transform.
    if (!IsDrawableTransform(transform)) return;
    if (EffectsIn3DMode())
        g->DrawImageTransformF(image, transform, 0, 0);
    else
        g->DrawImageTransform(image, transform, 0, 0);
}

}  // namespace

// An overshoot is clamped to the target: from 0 at 6.375 toward 255 the value lands on 255 after
// 40 steps. A step of 0 never finishes a value that differs from the target.
bool ValueFader::Step() {
    if (mDone) return true;
    mValue += mStep;
    if ((mStep > 0 && mValue >= mTarget) || (mStep < 0 && mValue <= mTarget)) mValue = mTarget;
    mDone = mValue == mTarget;
    return mDone;
}

EffectBlinkCell::EffectBlinkCell(int x, int y, MemoryImage* image, int startDelay, int fadeTicks,
                                 bool centred, int maxBlinks)
    : mStartDelay(startDelay), mFadeTicks(AtLeastOne(fadeTicks)), mMaxBlinks(maxBlinks) {
    mPicture.mCentred = centred;
    mPicture.mX = float(x);
    mPicture.mY = float(y);
    mPicture.SetImage(image);
    mPicture.mAlpha = 0;
    mPicture.mTarget = 255;
    // Integer division: fadeTicks 40 gives a step of 6, not 6.375.
    mPicture.mStep = float(255 / mFadeTicks);
}

bool EffectBlinkCell::Update() {
    if (mDelayCounter < mStartDelay) {
        mDelayCounter++;
        return mFinished;
    }
    // When a fade has finished, the truncated alpha shows which way it went. A non-zero alpha
    // turns round to fade out; a zero alpha ends one blink, so maxBlinks 3 finishes on the third
    // return to 0.
    if (mPicture.Update()) {
        if (TruncToInt(mPicture.mAlpha) != 0) {
            mPicture.mAlpha = 255;
            mPicture.mTarget = 0;
            mPicture.mStep = float(-255 / mFadeTicks);
        } else {
            mPicture.mAlpha = 0;
            mPicture.mTarget = 255;
            mPicture.mStep = float(255 / mFadeTicks);
            mBlinks++;
            if (mMaxBlinks != 0 && mBlinks >= mMaxBlinks) mFinished = true;
        }
    }
    return mFinished;
}

void EffectBlinkCell::Draw(Graphics* g) { mPicture.Draw(g, mDrawAlpha); }

SimpleEffect2::SimpleEffect2(int x, int y, MemoryImage* image, void* owner, int delay,
                             int fadeTicks)
    : mOwner(owner), mDelay(delay) {
    mTag = 1;
    mPicture.mCentred = true;
    mPicture.mX = float(x);
    mPicture.mY = float(y);
    mPicture.SetImage(image);
    mPicture.mAlpha = 255;
    mPicture.mTarget = 0;
    mPicture.mStep = -255.0f / float(AtLeastOne(fadeTicks));
}

bool SimpleEffect2::Update() {
    if (mFinished) return true;
    // With delay 2, the first two updates return false without fading.
    if (mDelay > 0) {
        mDelay--;
        return false;
    }
    mPicture.Update();
    mFinished = mPicture.mAlpha == mPicture.mTarget;
    return mFinished;
}

void SimpleEffect2::Draw(Graphics* g) {
    if (!mFinished) mPicture.Draw(g, mDrawAlpha);
}

EffectChange3One::EffectChange3One(int x, int y, EffectChangeCallback* callback, bool additive)
    : mX(float(x + 5)), mY(float(y - 5)), mCallback(callback), mAdditive(additive) {
    // The product is 5 only when CrtRand returns CRT_RAND_MAX; mapping that case to 0 keeps the
    // index within the five names.
    int anIndex = plat::CrtRand() * 5 / plat::CRT_RAND_MAX;
    if (anIndex == 5) anIndex = 0;
    mImage = ResourceImageByName(kRingImages[anIndex]);
    // From 0.35 at 0.02 the ring needs 108 updates to reach 2.5, but its alpha, falling 5 per
    // update, is 0 after 51.
    mScale = 0.35f + float(plat::CrtRand()) * 0.05f / float(plat::CRT_RAND_MAX);
    mScaleStep = 0.02f + float(plat::CrtRand()) * 0.01f / float(plat::CRT_RAND_MAX);
}

bool EffectChange3One::Update() {
    if (mFinished) return true;
    mTicks++;
    mScale += mScaleStep;
    mAlpha = std::max(0.0f, mAlpha - 5.0f);
    mFinished = mScale >= mTargetScale;
    if (mFinished && mCallback != nullptr) mCallback->OnEffectDone();
    return mFinished;
}

void EffectChange3One::Draw(Graphics* g) {
    if (mFinished || mImage == nullptr) return;
    g->PushState();
    g->SetColorizeImages(true);
    if (mAdditive) g->SetDrawMode(DRAWMODE_ADDITIVE);
    Transform2D aTransform;
    // Scale comes before translate, so the image grows about its origin and then moves to (mX,
    // mY).
    aTransform.Scale(mScale, mScale);
    aTransform.Translate(mX, mY);
    g->SetColor(Color(255, 255, 255, int(mAlpha)));
    DrawImageThrough(g, mImage, aTransform);
    g->PopState();
}

EffectGo::EffectGo(MemoryImage* image, int x, int y, int holdTicks, EffectGoListener* listener,
                   int fadeOutTicks)
    : mImage(image), mX(float(x)), mY(float(y)), mHoldTicks(holdTicks),
      mFadeOutTicks(float(fadeOutTicks)), mListener(listener) {}

bool EffectGo::Update() {
    if (mFinished) return true;
    // Only the alpha fader ends phase 1, so a fadeOutTicks below mGrowTicks stops the scale short
    // of mGrownScale.
    if (mPhase == 1) {
        mScaleFader.Step();
        mFinished = mAlphaFader.Step();
        if (mFinished && mListener != nullptr) mListener->OnEffectGoFinished(this);
        return mFinished;
    }
    mCounter++;
    // The counter restarts at 0 once the wait ends, so holdTicks counts from the start of the
    // fade-in.
    if (mWaitTicks > 0) {
        if (mCounter == mWaitTicks) {
            mWaitTicks = 0;
            mCounter = 0;
            if (mListener != nullptr) mListener->OnEffectGoDelayElapsed(this);
        }
        return false;
    }
    if (!mAlphaFader.Step()) return false;
    if (mCounter < mHoldTicks) return false;
    // Alpha goes from 255 to 0 over fadeOutTicks and scale from 1 to mGrownScale over mGrowTicks,
    // which is 0.1 / 75 per update with the defaults.
    mAlphaFader = {255.0f, 0.0f, -255.0f / AtLeastOne(mFadeOutTicks), false};
    mScaleFader = {1.0f, mGrownScale, (mGrownScale - 1.0f) / AtLeastOne(mGrowTicks), false};
    mPhase = 1;
    return false;
}

void EffectGo::Draw(Graphics* g) {
    if (mImage == nullptr) return;
    g->PushState();
    Transform2D aTransform;
    aTransform.Scale(mScaleFader.mValue, mScaleFader.mValue);
    aTransform.Translate(mX, mY);
    g->SetColorizeImages(true);
    g->SetColor(Color(255, 255, 255, TruncToInt(mAlphaFader.mValue)));
    DrawImageThrough(g, mImage, aTransform);
    g->PopState();
}

EffectMode::EffectMode(int x, int y, int layer) : mLayer(layer) {
    mAnimation.Load("data/effectmode.anim");
    // The description is the shared one: every user of the file sees this image.
    if (mAnimation.mSprite != nullptr) mAnimation.mSprite->mImage = ResourceImageByName("IMAGE_EFFECTMODE");
    mAnimation.SetPositionInt(x, y);
    // A new AnimObject2 counts as not started until Restart.
    mAnimation.Restart();
}

bool EffectMode::Update() {
    // The animation's result is dropped, so the sign never finishes.
    mAnimation.Update();
    return false;
}

void EffectMode::DrawFaded(Graphics* g, float alpha) {
    // SetColor resets every frame colour, so alpha fades whichever frame is showing.
    mAnimation.SetColor(Color(255, 255, 255, TruncToInt(alpha)));
    mAnimation.DrawTransformed(g);
}

HintEffect::HintEffect(float x, float y) {
    mAnimation.Load("data/hint.anim");
    mAnimation.SetPosition(x, y);
    mAnimation.Restart();
    mDrawMode = 1;
}

bool HintEffect::Update() {
    mAnimation.Update();
    // The check comes before the increment, so update 502 is the first to see 501 and return true.
    if (mTicks > 500) mFinished = true;
    mTicks++;
    return mFinished;
}

void HintEffect::DrawTransformed(Graphics* g) {
    mAnimation.SetColor(Color(255, 255, 255, 255));
    mAnimation.DrawTransformed(g);
}

}  // namespace Kavo
