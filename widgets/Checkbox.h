/*
 * Declares the state each control keeps between events: a raw listener pointer and the id handed
 * back in its callbacks, the checked flag or 0..1 value, and image pointers the controls only draw
 * with and do not delete. Rectangles select cells from a shared sheet, and the three colours are
 * used only by the image-less fallback box.
 */
#pragma once
// Check box (toggles on every press), radio button (checked when a press is
// released over it) and slider (a value 0..1 dragged or jumped to).
#include <string>

#include "widgets/CheckboxListener.h"
#include "widgets/SliderListener.h"
#include "widgets/Widget.h"

namespace Kavo {

class Checkbox : public Widget {
public:
    CheckboxListener* mListener;
    int mId;
    bool mChecked = false;
    Image* mUncheckedImage;
    Image* mCheckedImage;
    // When mCheckedRect has a nonzero width, both states are cut from mUncheckedImage and
    // mCheckedImage is not drawn.
    Rect mCheckedRect, mUncheckedRect;
    Color mOutlineColor = Color::White;
    Color mBkgColor{80, 80, 80};
    Color mCheckColor{255, 255, 0};

    Checkbox(Image* unchecked, Image* checked, int id, CheckboxListener* listener);
    ~Checkbox() override;

    // With tellListener false the state is stored and redrawn without a callback.
    virtual void SetChecked(bool checked, bool tellListener = true);
    virtual bool IsChecked();

    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseDownCode(int x, int y, int clickCode) override;
};

class RadioButton : public Widget {
public:
    CheckboxListener* mListener;
    int mId;
    std::string mLabel;
    int mLabelJustify = 0;  // 0 centred, 1 right, other left
    // Set through SetFont, which stores a copy; deleted in the destructor.
    Font* mFont = nullptr;  // owned
    bool mChecked = false;
    Image* mUncheckedImage;  // also the sheet of every source rectangle
    Image* mCheckedImage;
    Image* mOverImage;
    Image* mDownImage;
    Image* mDisabledImage;
    // A rectangle of zero width means no cell for that state, and Draw falls through to the next
    // one.
    Rect mCheckedRect, mUncheckedRect, mOverRect, mDownRect, mDisabledRect;
    Color mOutlineColor = Color::White;
    Color mBkgColor{80, 80, 80};
    Color mCheckColor{255, 255, 0};

    RadioButton(Image* unchecked, Image* checked, int id, CheckboxListener* listener,
                Image* over = nullptr, Image* down = nullptr, Image* disabled = nullptr);
    ~RadioButton() override;

    virtual void SetChecked(bool checked, bool tellListener = true);
    virtual bool IsChecked();
    void SetFont(Font* font);

    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    void MouseUpAt(int x, int y) override;
};

class Slider : public Widget {
public:
    SliderListener* mListener;
    // Kept in range by SetValue and MouseDrag; GetThumbX and GetThumbY scale it over the thumb's
    // free travel.
    double mVal = 0;  // 0..1
    int mId;
    Image* mTrackImage;
    Image* mThumbImage;
    // True only between a press on the thumb and the next MouseUpAt.
    bool mDragging = false;
    int mRelX = 0, mRelY = 0;  // pointer minus thumb position at the grab
    // Selects the axis for the value, the thumb position, the hit test and the track tiling.
    bool mHorizontal = true;

    Slider(Image* track, Image* thumb, int id, SliderListener* listener);
    ~Slider() override;

    virtual void SetValue(double value);
    virtual bool AlwaysTrue();

    int GetThumbX();
    int GetThumbY();

    void Draw(Graphics* g) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    void MouseUpAt(int x, int y) override;
    void MouseDrag(int x, int y) override;

private:
    bool OnThumb(int x, int y);
};

}  // namespace Kavo
