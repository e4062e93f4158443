#include "game/IceWidget.h"

#include "graphics/Graphics.h"
#include "widgets/WidgetContainer.h"

namespace Kavo {

IceWidget::IceWidget(IceWidgetListener* listener) : mListener(listener) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_UPDATE | WIDGETFLAGS_MARK_DIRTY;
    // See-through: marking it dirty redraws the screen beneath, so the black
    // fades over a fresh picture each tick and not over the last darkened one.
    mHasAlpha = true;
}

void IceWidget::Start() {
    mDone = false;
    mState = 0;
    mOverlay.mMaximum = 255.0f;
    mOverlay.mStep = 3.0f;
    mOverlay.mDone = false;
}

void IceWidget::Update() {
    Widget::Update();
    if (mDone) return;
    mOverlay.Update();
    if (mState == 0) {
        if (mOverlay.mDone) {
            mState = 1;
            mLastFrame.reset();
            mOverlay.FadeOut();
            mOverlay.mStep = -3.0f;
            if (mListener != nullptr) mListener->OnIceCovered();
        }
    } else if (mOverlay.mDone) {
        mDone = true;
        if (mListener != nullptr) mListener->OnIceMelted();
    }
}

void IceWidget::Draw(Graphics* g) {
    (void)g;
    QueueOverlay(2);
}

void IceWidget::DrawOverlay(Graphics* g) {
    if (mDone) return;
    if (mState == 0 && mLastFrame != nullptr) {
        g->DrawImage(mLastFrame.get(), 0, 0);
        if (mFrameAlpha > 0 && mFrameAlpha < 255) {
            // The window shows 1 - alpha of the screen: over a picture that
            // holds 1 - frameAlpha of it, black of this alpha gives as much.
            BackShadow rest;
            rest.mAlpha = 255.0f - 255.0f * (255.0f - mOverlay.mAlpha) / (255.0f - mFrameAlpha);
            rest.Draw(g);
            return;
        }
    }
    mOverlay.Draw(g);
}

}  // namespace Kavo
