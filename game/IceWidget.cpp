#include "game/IceWidget.h"

#include "widgets/WidgetContainer.h"

namespace Kavo {

IceWidget::IceWidget(IceWidgetListener* listener) : mListener(listener) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_UPDATE | WIDGETFLAGS_MARK_DIRTY;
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
    if (!mDone) mOverlay.Draw(g);
}

}  // namespace Kavo
