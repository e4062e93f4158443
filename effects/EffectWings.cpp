/*
 * Runs the two wing effects. Update drives each animation in whole ticks and, when scenes are on,
 * updates its scene list. UpdateF advances only the scenes and the main-menu floater by the frame
 * fraction. Draw paints the scenes first and the figure over them, inside a pushed graphics state.
 * Scenes are added with no delay to an owning list, which deletes each one when it finishes.
 */
#include "effects/EffectWings.h"

#include "app/Matrix.h"
#include "effects/ParticleNumbers.h"
#include "effects/ParticleSystem.h"
#include "effects/ResourceImages.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

namespace {

void AddScene(ObjectsManager& scenes, const char* file, int x, int y) {
    auto* scene = new ParticleSystem();
    scene->Load(file);
    scene->SetPosition(float(x), float(y));
    scenes.Add(scene, 0);
}

}  // namespace

EffectWings::EffectWings(int x, int y, MemoryImage* image) : mImage(image), mX(x), mY(y) {}

bool EffectWings::Update() {
    if (mFinished) return true;
    // The scenes keep playing during a pause, while the wing holds still.
    if (mSpawnsParticles) mScenes.Update();
    if (mPause >= 1) {
        --mPause;
        return false;
    }
    mScaleX += mStepX;
    mScaleY += mStepY;
    // The float steps can overshoot, so the width is clamped; the height steps reverse on the same
    // tick. Counting the first wait from kPauses[0], the waits run 100, 150, 30, 160, 50, 50 and
    // then repeat.
    if (mPhase == 0 && mScaleX <= 0.05f) {
        mScaleX = 0.05f;
        mStepX = -mStepX;
        mStepY = -mStepY;
        mPauseIndex = (mPauseIndex + 1) % 6;
        mPause = kPauses[mPauseIndex];
        mPhase = 1;
    } else if (mPhase == 1 && mScaleX >= 1.0f) {
        mScaleX = 1.0f;
        mStepX = -mStepX;
        mStepY = -mStepY;
        mPauseIndex = (mPauseIndex + 1) % 6;
        mPause = kPauses[mPauseIndex];
        mPhase = 0;
        if (mSpawnsParticles) AddScene(mScenes, "particles/girlwings.ini", mX, mY);
    }
    return false;
}

void EffectWings::UpdateF(float frac) {
    if (mSpawnsParticles) mScenes.UpdateF(frac);
}

void EffectWings::Draw(Graphics* g) {
    if (mFinished) return;
    g->PushState();
    // The scenes go under the wing.
    if (mSpawnsParticles) mScenes.Draw(g);
    Transform2D tf;
    tf.Scale(mScaleX, mScaleY);
    tf.Translate(float(mX), float(mY));
    if (mImage != nullptr) g->DrawImageTransform(mImage, tf, 0, 0);
    g->PopState();
}

EffectWingsMainMenu::EffectWingsMainMenu() {
    mImages[0] = ResourceImageByName("IMAGE_MAIN_GIRL1");
    mImages[1] = ResourceImageByName("IMAGE_MAIN_GIRL2");
    // A closed loop through (-10, 0), (0, 10), (10, 0), (0, -10), once per
    // 500 units of frame fraction.
    mLoop.reset(TrajectorySet::MakeWave(-10, 0, 10, 0, 10));
    mFloater = new TrajectoryAnimObject(0, 0, mLoop->totalLength * 0.2f, mLoop.get(), false, Rect());
    mFloater->mNeverEnding = true;
}

// The floater goes before the loop path it points into.
EffectWingsMainMenu::~EffectWingsMainMenu() {
    delete mFloater;
    mLoop.reset();
    mScenes.Clear();
}

float EffectWingsMainMenu::FloatX() const { return mFloater->mX; }
float EffectWingsMainMenu::FloatY() const { return mFloater->mY; }

bool EffectWingsMainMenu::Update() {
    if (mFinished) return true;
    if (mSpawnsParticles) mScenes.Update();
    mFloater->Update();
    // Restarting on arrival keeps the figure circling the loop.
    if (mFloater->HasArrived()) mFloater->Restart();
    // A countdown tuned to 0 or below stops the pictures from alternating; 20 gives a change every
    // 20 ticks.
    if (mFrameCountdown > 0) {
        --mFrameCountdown;
        if (mFrameCountdown == 0) {
            mFrameCountdown = mFramePeriod;
            mImageIndex = (mImageIndex + 1) % 2;
        }
    }
    if (mSpawnsParticles) {
        ++mTicks;
        // Ticks are counted only while scenes are spawned.
        if (mTicks % 100 == 0)
            AddScene(mScenes, "particles/girlgreatwings2.ini", mX + mSceneOffsetX, mY + mSceneOffsetY);
    }
    return false;
}

void EffectWingsMainMenu::UpdateF(float frac) {
    if (mSpawnsParticles) mScenes.UpdateF(frac);
    mFloater->UpdateF(frac);
}

void EffectWingsMainMenu::Draw(Graphics* g) {
    if (mFinished) return;
    g->PushState();
    if (mSpawnsParticles) mScenes.Draw(g);
    MemoryImage* image = mImages[mImageIndex];
    if (image != nullptr)
        g->DrawImage(image, SaturateToInt(float(mX) + mFloater->mX), SaturateToInt(float(mY) + mFloater->mY));
    g->PopState();
}

}  // namespace Kavo
