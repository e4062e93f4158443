/*
 * Holds the particle-scene effects, the floating texts and the full-screen shade. EffectParticle
 * and EffectMultiply each wrap one loaded scene and finish when it does. EffectBonusChange runs
 * four coloured flash scenes per tile and finishes when all are done. BonusText and ScoreEffect2
 * fade a number out by whole ticks, and Shadow fades a black fill in or out.
 */
#include "effects/ParticleEffects.h"

#include "app/KavoAppBase.h"
#include "board/Layout.h"
#include "effects/ParticleNumbers.h"
#include "game/ResourceIds.h"
#include "graphics/Graphics.h"

namespace Kavo {

namespace {

// The shared shape of the scene wrappers.
bool UpdateScene(DrawObject& effect, ParticleSystem& scene) {
    // The finished state latches: once it is set, the scene is not updated again.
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
        // Any other type, negatives included, gets the plain scene.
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

EffectBonusChange::EffectBonusChange(const std::vector<const CellRecord*>& tiles, BonusChangeListener* listener)
    : mListener(listener) {
    static const char* const kFlashes[] = {"particles/flashfxred.ini", "particles/flashfxblue.ini",
                                           "particles/flashfxgreen.ini", "particles/flashfxyellow.ini"};
    for (const CellRecord* tile : tiles) {
        for (const char* file : kFlashes)
            mFlashes.push_back(new EffectParticle(SaturateToInt(tile->x), SaturateToInt(tile->y), file));
    }
}

EffectBonusChange::~EffectBonusChange() {
    // The listener hears at deletion, not at finishing, while the flashes still exist; in an
    // owning effect list that happens in the update that sees the effect finished.
    if (mListener != nullptr) mListener->OnBonusChangeDone();
    for (EffectParticle* flash : mFlashes) delete flash;
}

bool EffectBonusChange::Update() {
    if (mFinished) return true;
    // Every flash is updated each tick. The effect ends only when none is still running, and at
    // once when there were no tiles.
    mFinished = true;
    for (EffectParticle* flash : mFlashes) {
        flash->Update();
        if (!flash->IsFinished()) mFinished = false;
    }
    return mFinished;
}

void EffectBonusChange::Draw(Graphics* g) {
    for (EffectParticle* flash : mFlashes) flash->Draw(g);
}

void EffectBonusChange::UpdateF(float frac) {
    for (EffectParticle* flash : mFlashes) flash->UpdateF(frac);
}

namespace {
Font* NamedFont(const char* name) { return ResourceFontById(ResourceIdByName(name)); }
}  // namespace

BonusText::BonusText(int value, int x, int y) : mY(float(y)), mX(float(x)), mText(std::to_string(value)) {}

bool BonusText::Update() {
    ++mTicks;
    // Once the tick count reaches 50 the alpha drops by 4 per tick; before that it holds.
    if (mTicks >= 50) mAlpha -= 4;
    mFinished = mAlpha <= 0;
    return mFinished;
}

void BonusText::Draw(Graphics* g) {
    Font* font = NamedFont("FONT_DEFAULT");
    if (font == nullptr) return;  // fonts not loaded: nothing to write with
    g->SetFont(font);
    Color c = mColor;
    c.mAlpha = SaturateToInt(mAlpha);
    g->SetColor(c);
    g->DrawString(mText, SaturateToInt(mX), SaturateToInt(mY));
}

ScoreEffect2::ScoreEffect2(const Record& record)
    : mText(std::to_string(record.value)), mX(float(record.x)), mY(float(record.y)), mScore(record.value) {}

bool ScoreEffect2::Update() {
    if (mFinished) return true;
    ++mTicks;
    if (mTicks >= 40) mFadeStep = 4;
    mAlpha -= mFadeStep;
    // Clamping at 0 lets the equality test below end the effect even when the step overshoots.
    if (mAlpha < 0) mAlpha = 0;
    mFinished = mAlpha == 0;
    return mFinished;
}

void ScoreEffect2::UpdateF(float frac) {
    // The text rises half a pixel per unit of frame fraction.
    if (!mFinished) mY -= frac * 0.5f;
}

void ScoreEffect2::Draw(Graphics* g) {
    if (mFinished) return;
    Font* font = NamedFont("FONT_NUMBERS");
    if (font == nullptr) return;
    g->PushState();
    g->SetFont(font);
    g->SetColorizeImages(true);
    g->SetColor(Color(255, 255, 255, SaturateToInt(mAlpha)));
    g->DrawString(mText, SaturateToInt(mX), SaturateToInt(mY));
    g->PopState();
}

void Shadow::Update() {
    if (!mFallingOut) {
        mAlpha += mStep;
        // Fading in stops at the cap and never marks the shade done.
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
    // Without an application the fill has zero size.
    const int w = gAppBase != nullptr ? gAppBase->mWidth : 0;
    const int h = gAppBase != nullptr ? gAppBase->mHeight : 0;
    g->FillRect(0, 0, w, h);
}

}  // namespace Kavo
