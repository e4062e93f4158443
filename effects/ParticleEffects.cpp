#include "effects/ParticleEffects.h"

#include "app/KavoAppBase.h"
#include "effects/ParticleNumbers.h"
#include "graphics/Graphics.h"

namespace Kavo {

namespace {

// The shared shape of the scene wrappers.
bool UpdateScene(DrawObject& effect, ParticleSystem& scene) {
    if (effect.mFinished) return true;
    scene.Update();
    effect.mFinished = scene.IsFinished();
    return effect.mFinished;
}

}  // namespace

EffectParticle::EffectParticle(int x, int y, const std::string& sceneFile) {
    mScene.Load(sceneFile);
    mScene.SetPosition(float(x), float(y));
}

void EffectParticle::Draw(Graphics* g) {
    if (!mFinished) mScene.Draw(g);
}

bool EffectParticle::Update() { return UpdateScene(*this, mScene); }

void EffectParticle::UpdateF(float frac) {
    if (!mFinished) mScene.UpdateF(frac);
}

const char* EffectMultiply::SceneFor(int type) {
    switch (type) {
        case 0: return "particles/doneitemstrawberry.ini";
        case 1: return "particles/doneitembilberry.ini";
        case 2: return "particles/doneitemmushroom.ini";
        default: return "particles/doneitem.ini";
    }
}

EffectMultiply::EffectMultiply(int x, int y, int type) : mX(float(x)), mY(float(y)) {
    mScene.Load(SceneFor(type));
    mScene.SetPosition(mX, mY);
}

void EffectMultiply::Draw(Graphics* g) {
    if (!mFinished) mScene.Draw(g);
}

bool EffectMultiply::Update() { return UpdateScene(*this, mScene); }

void EffectMultiply::UpdateF(float frac) {
    if (!mFinished) mScene.UpdateF(frac);
}

void Shadow::Update() {
    if (!mFallingOut) {
        mAlpha += mStep;
        if (mAlpha > mMaxAlpha) mAlpha = mMaxAlpha;
        return;
    }
    mAlpha -= mStep;
    if (mAlpha <= 0) {
        mDone = true;
        mAlpha = 0;
    }
}

void Shadow::Draw(Graphics* g) {
    g->SetColor(Color(0, 0, 0, SaturateToInt(mAlpha)));
    const int w = gAppBase != nullptr ? gAppBase->mWidth : 0;
    const int h = gAppBase != nullptr ? gAppBase->mHeight : 0;
    g->FillRect(0, 0, w, h);
}

}  // namespace Kavo
