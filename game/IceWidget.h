#pragma once
// The screen-switch cover: the window darkens to black, the screens are
// exchanged while it is black (OnIceCovered), and the black fades away
// (OnIceMelted). It is updated even under a modal dialog and redrawn every
// tick; its black layer is drawn as a deferred overlay above the widgets.
// The screen being left is gone from the widget manager at once, so while the
// window darkens the cover draws a copy of the last frame under the black;
// the copy is dropped once the window is black.
#include <memory>

#include "board/BackShadow.h"
#include "graphics/MemoryImage.h"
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
    // The picture the black rises over (null: none); dropped when covered.
    // frameAlpha: the black already in the picture (a switch made while the
    // black was falling); the cover then adds only what is missing.
    void SetLastFrame(std::unique_ptr<MemoryImage> frame, float frameAlpha = 0) {
        mLastFrame = std::move(frame);
        mFrameAlpha = frameAlpha;
    }

    IceWidgetListener* mListener;
    bool mDone = false;
    BackShadow mOverlay;
    int mState = 0;  // 0 covering, 1 uncovering
    std::unique_ptr<MemoryImage> mLastFrame;
    float mFrameAlpha = 0;
};

}  // namespace Kavo
