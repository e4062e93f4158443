#pragma once
// The screen-switch cover: the window darkens to black, the screens are
// exchanged while it is black (OnIceCovered), and the black fades away
// (OnIceMelted). It is updated even under a modal dialog and redrawn every
// tick; its black layer is drawn as a deferred overlay above the widgets.
#include "board/BackShadow.h"
#include "widgets/Widget.h"

namespace Kavo {

class IceWidgetListener {
public:
    virtual ~IceWidgetListener() = default;
    virtual void OnIceCovered() = 0;
    virtual void OnIceMelted() = 0;
};

class IceWidget : public Widget {
public:
    explicit IceWidget(IceWidgetListener* listener);

    // Starts covering; the alpha goes on from where it is.
    void Start();
    void Update() override;
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g) override;

    IceWidgetListener* mListener;
    bool mDone = false;
    BackShadow mOverlay;
    int mState = 0;  // 0 covering, 1 uncovering
};

}  // namespace Kavo
