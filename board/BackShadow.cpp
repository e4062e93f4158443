/*
 * Ramps the black cover's alpha by its step once per tick, and fills the whole screen with that
 * alpha while it is above 0.
 */
#include "board/BackShadow.h"

#include "app/KavoAppBase.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"

namespace Kavo {

void BackShadow::Update() {
    mAlpha += mStep;
    if (mStep > 0 && mAlpha >= mMaximum) {
        mAlpha = mMaximum;
        mDone = true;
    } else if (mAlpha <= 0) {
        mAlpha = 0;
        mDone = true;
    }
}

void BackShadow::Draw(Graphics* g) {
    if (mAlpha <= 0) return;
    // With no application, a 1024 x 768 area is filled.
    const int w = gAppBase != nullptr ? gAppBase->mWidth : 1024;
    const int h = gAppBase != nullptr ? gAppBase->mHeight : 768;
    g->PushState();
    g->SetColor(Color(0, 0, 0, static_cast<int>(mAlpha)));
    g->FillRect(0, 0, w, h);
    g->PopState();
}

}  // namespace Kavo
