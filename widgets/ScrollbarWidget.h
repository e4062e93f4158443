#pragma once
// Scroll bar with two arrow buttons, a proportional thumb and page stepping.
#include "widgets/ButtonWidget.h"
#include "widgets/ScrollListener.h"

namespace Kavo {

// Arrow button of a scroll bar: id 0 up/left, id 1 down/right.
class ScrollbuttonWidget : public ButtonWidget {
public:
    bool mHorizontal = false;
    // 0: by id and orientation; 3 or 4 draw a horizontal arrow; on button 1
    // the value 1 turns the tip up and 3 turns it left.
    int mType = 0;

    ScrollbuttonWidget(int id, ButtonListener* listener);
    ~ScrollbuttonWidget() override;
    void Draw(Graphics* g) override;
};

class ScrollbarWidget : public Widget, public ButtonListener {
public:
    ScrollbuttonWidget* mUpButton;    // owned child
    ScrollbuttonWidget* mDownButton;  // owned child
    bool mHideWhenUnneeded = false;
    int mId;
    double mValue = 0, mMaxValue = 0, mPageSize = 0;
    bool mHorizontal = false;
    bool mPressedOnThumb = false;  // dragging
    int mMouseDownThumbPos = 0;
    int mMouseDownX = 0, mMouseDownY = 0;
    int mUpdateMode = 0;  // track pressed: 0 none, 1 before the thumb, 2 after
    int mUpdateAcc = 0;
    int mButtonAcc = 0;
    int mLastMouseX = 0, mLastMouseY = 0;
    ScrollListener* mScrollListener;

    ScrollbarWidget(int id, ScrollListener* listener);
    ~ScrollbarWidget() override;

    virtual void SetHideWhenUnneeded(bool on);
    virtual void SetMaximum(double value);
    virtual void SetPageSize(double value);
    virtual void SetValue(double value);
    virtual void SetHorizontal(bool on);
    virtual void ResizeWithArrows(int x, int y, int width, int height);
    virtual bool IsAtEnd();
    virtual void ScrollToEnd();
    virtual void DrawThumb(Graphics* g, int x, int y, int width, int height);
    virtual int GetTrackLength();
    virtual int GetThumbLength();
    virtual int GetThumbOffset();
    virtual void ClampValue();
    virtual void SetThumbOffset(int offset);
    virtual int ComparePointToThumb(int x, int y);

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    void ButtonPress(int id) override;
    void ButtonHeld(int id) override;
};

}  // namespace Kavo
