/*
 * Implements three self-drawn input widgets that report to listeners by id: a check box that flips
 * on each press, a radio button that takes its state from where a press is released, and a slider
 * holding a fraction in 0..1. The check box and radio button share one state painter and one
 * setter, so both draw the same image, sprite-cell or fallback box and notify the same way. The
 * slider grabs its thumb on a press, follows MouseDrag, and reports again on release. In each
 * handler the listener is called last, after the widget's own state is stored.
 */
#include "widgets/Checkbox.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetHost.h"

namespace Kavo {

namespace {

// The checked or unchecked state: two images, or two rectangles of the
// unchecked image, or without images a box with a cross when checked.
void DrawCheckState(Graphics* g, int width, int height, bool checked, Image* uncheckedImage,
                    Image* checkedImage, const Rect& checkedRect, const Rect& uncheckedRect,
                    const Color& outline, const Color& fill, const Color& check) {
    // Two whole images are used only when no source rectangle is set; a nonzero mCheckedRect
    // switches to cutting both states from the unchecked sheet, and any other mix of null images
    // draws nothing.
    if (checkedRect.mWidth == 0 && checkedImage != nullptr && uncheckedImage != nullptr) {
        g->DrawImage(checked ? checkedImage : uncheckedImage, 0, 0);
    } else if (checkedRect.mWidth != 0 && uncheckedImage != nullptr) {
        g->DrawImage(uncheckedImage, 0, 0, checked ? checkedRect : uncheckedRect);
    } else if (checkedImage == nullptr && uncheckedImage == nullptr) {
        // Fallback box: the outline colour fills the whole widget, then the fill colour covers all
        // but a one-pixel border, so a 16x16 box keeps its outline at columns 0 and 15.
        g->SetColor(outline);
        g->FillRect(0, 0, width, height);
        g->SetColor(fill);
        g->FillRect(1, 1, width - 2, height - 2);
        if (!checked) return;
        // The cross runs corner to corner inside the border, from (1,1) to (w-2,h-2) and from
        // (w-1,1) to (1,h-2).
        g->SetColor(check);
        g->DrawLine(1, 1, width - 2, height - 2);
        g->DrawLine(width - 1, 1, 1, height - 2);
    }
}

// SetChecked of the check box and the radio button.
template <typename T>
void StoreChecked(T* w, bool checked, bool tellListener) {
    w->mChecked = checked;
    w->MarkDirty();
    if (tellListener && w->mListener != nullptr) w->mListener->CheckboxChecked(w->mId, checked);
}

}  // namespace

// ---- Checkbox ----

Checkbox::Checkbox(Image* unchecked, Image* checked, int id, CheckboxListener* listener)
    : mListener(listener), mId(id), mUncheckedImage(unchecked), mCheckedImage(checked) {
    mDoFinger = true;
}

Checkbox::~Checkbox() = default;

void Checkbox::SetChecked(bool checked, bool tellListener) {
    StoreChecked(this, checked, tellListener);
}

bool Checkbox::IsChecked() { return mChecked; }

void Checkbox::Draw(Graphics* g) {
    DrawCheckState(g, mWidth, mHeight, mChecked, mUncheckedImage, mCheckedImage, mCheckedRect,
                   mUncheckedRect, mOutlineColor, mBkgColor, mCheckColor);
}

void Checkbox::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    // Every press toggles, whatever the button or click count; the base handler runs first and the
    // listener is called only after the state is stored and marked dirty.
    mChecked = !mChecked;
    MarkDirty();
    if (mListener != nullptr) mListener->CheckboxChecked(mId, mChecked);
}

void Checkbox::MouseDownCode(int x, int y, int clickCode) {
    Widget::MouseDownCode(x, y, clickCode);
}

// ---- RadioButton ----

RadioButton::RadioButton(Image* unchecked, Image* checked, int id, CheckboxListener* listener,
                         Image* over, Image* down, Image* disabled)
    : mListener(listener),
      mId(id),
      mUncheckedImage(unchecked),
      mCheckedImage(checked),
      mOverImage(over),
      mDownImage(down),
      mDisabledImage(disabled) {
    mDoFinger = true;
    // Six RGB rows go into the colour table; Draw reads index 1 for the label while hovered and
    // index 0 otherwise.
    static const int kColors[][3] = {
        {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    SetColorsRGB(kColors, 6);
}

RadioButton::~RadioButton() { delete mFont; }

void RadioButton::SetChecked(bool checked, bool tellListener) {
    StoreChecked(this, checked, tellListener);
}

bool RadioButton::IsChecked() { return mChecked; }

void RadioButton::SetFont(Font* font) {
    delete mFont;
    // Keeps its own copy, so the caller stays owner of the font it passed; null clears the label
    // font and Draw then skips the label.
    mFont = font != nullptr ? font->Duplicate() : nullptr;
}

void RadioButton::Draw(Graphics* g) {
    // An image, else a rectangle of the unchecked sheet; false when neither.
    auto drawState = [&](Image* image, const Rect& rect) {
        if (image != nullptr) {
            g->DrawImage(image, 0, 0);
            return true;
        }
        if (rect.mWidth > 0 && mUncheckedImage != nullptr) {
            g->DrawImage(mUncheckedImage, 0, 0, rect);
            return true;
        }
        return false;
    };
    bool disabledDrawn = false;
    int offset = 0;
    bool done = false;
    // Disabled art is drawn first; the pressed or hover image may still draw over it, and the
    // plain check state is painted only when neither of them drew anything.
    if (mDisabled) disabledDrawn = drawState(mDisabledImage, mDisabledRect);
    // Pressed counts only while the pointer is still over the button; the 1-pixel offset then
    // shifts the label down and right.
    if (mIsDown && mIsOver && !mDisabled) {
        offset = 1;
        done = drawState(mDownImage, mDownRect);
    } else if (mIsOver && !mChecked) {
        done = drawState(mOverImage, mOverRect);
    }
    if (!done && !disabledDrawn)
        DrawCheckState(g, mWidth, mHeight, mChecked, mUncheckedImage, mCheckedImage, mCheckedRect,
                       mUncheckedRect, mOutlineColor, mBkgColor, mCheckColor);
    if (mLabel.empty() || mFont == nullptr) return;
    int x = JustifiedLabelX(mLabelJustify, mWidth, mFont->StringWidth(mLabel));
    int y = LabelBaseline(mHeight, mFont->GetAscent());
    g->SetFont(mFont);
    g->SetColor(GetColor(mIsOver ? 1 : 0));
    g->DrawString(mLabel, x + offset, y + offset);
}

void RadioButton::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
}

void RadioButton::MouseDownCode(int x, int y, int clickCode) {
    Widget::MouseDownCode(x, y, clickCode);
}

// Releasing over the button checks it; releasing after moving off sets mChecked to false, so a
// drag away unchecks even a checked button. The listener hears the new state either way.
void RadioButton::MouseUp(int, int, int, int) {
    mChecked = mIsOver;
    MarkDirty();
    if (mListener != nullptr) mListener->CheckboxChecked(mId, mChecked);
}

void RadioButton::MouseUpCode(int x, int y, int clickCode) {
    Widget::MouseUpCode(x, y, clickCode);
}

void RadioButton::MouseUpAt(int, int) {}

// ---- Slider ----

Slider::Slider(Image* track, Image* thumb, int id, SliderListener* listener)
    : mListener(listener), mId(id), mTrackImage(track), mThumbImage(thumb) {}

Slider::~Slider() = default;

void Slider::SetValue(double value) {
    if (value < 0) value = 0;
    if (value > 1) value = 1;
    mVal = value;
    MarkDirtyFull();
}

bool Slider::AlwaysTrue() { return true; }

// The thumb travels over the width minus its own width: width 200, thumb 20 and mVal 0.5 give x
// 90, and mVal 1 puts the thumb's right edge on the widget's.
int Slider::GetThumbX() {
    int thumbWidth = mThumbImage != nullptr ? mThumbImage->GetWidth() : 0;
    return static_cast<int>((mWidth - thumbWidth) * mVal);
}

int Slider::GetThumbY() {
    int thumbHeight = mThumbImage != nullptr ? mThumbImage->GetHeight() : 0;
    return static_cast<int>((mHeight - thumbHeight) * mVal);
}

// Tests only the axis of travel; without a thumb image nothing counts as the thumb, so every press
// jumps.
bool Slider::OnThumb(int x, int y) {
    if (mThumbImage == nullptr) return false;
    if (mHorizontal) {
        int t = GetThumbX();
        return x >= t && x < t + mThumbImage->GetWidth();
    }
    int t = GetThumbY();
    return y >= t && y < t + mThumbImage->GetHeight();
}

// A press off the thumb maps over the widget's full size, not the thumb span: x 50 on a width of
// 200 sets 0.25, and SetValue clamps without notifying the listener.
void Slider::MouseDownCode(int x, int y, int) {
    if (OnThumb(x, y)) {
        GetWidgetHost()->SetCursor(CURSOR_DRAGGING);
        // The grab offset lets MouseDrag keep the same point of the thumb under the pointer
        // instead of snapping the thumb's edge to it.
        mRelX = x - GetThumbX();
        mRelY = y - GetThumbY();
        mDragging = true;
        return;
    }
    // A track of no length has no position to jump to.
    if (mHorizontal)
        SetValue(mWidth > 0 ? static_cast<double>(x) / mWidth : 0);
    else
        SetValue(mHeight > 0 ? static_cast<double>(y) / mHeight : 0);
}

void Slider::MouseMove(int x, int y) {
    GetWidgetHost()->SetCursor(OnThumb(x, y) ? CURSOR_DRAGGING : CURSOR_POINTER);
}

void Slider::MouseLeave() {
    // While dragging, the drag cursor stays even after the pointer leaves the widget.
    if (!mDragging) GetWidgetHost()->SetCursor(CURSOR_POINTER);
}

void Slider::MouseDrag(int x, int y) {
    if (!mDragging) return;
    double value;
    if (mHorizontal) {
        int span = mWidth - (mThumbImage != nullptr ? mThumbImage->GetWidth() : 0);
        // Inverse of GetThumbX: width 200 and thumb 20 give a span of 180, so x 100 grabbed at
        // mRelX 10 yields 0.5.
        value = span > 0 ? static_cast<double>(x - mRelX) / span : 0;
    } else {
        int span = mHeight - (mThumbImage != nullptr ? mThumbImage->GetHeight() : 0);
        value = span > 0 ? static_cast<double>(y - mRelY) / span : 0;
    }
    if (value < 0) value = 0;
    if (value > 1) value = 1;
    // An unchanged value stops here, so during a drag the listener hears only real changes.
    if (value == mVal) return;
    mVal = value;
    MarkDirtyFull();
    if (mListener != nullptr) mListener->SliderValueChanged(mId, mVal);
}

void Slider::MouseUpCode(int x, int y, int clickCode) {
    // The release reaches the listener last (MouseUpAt), so it may delete the slider.
    int button, count;
    SplitClickCode(clickCode, button, count);
    MouseUp(x, y, button, count);
    MouseUpAt(x, y);
}

void Slider::MouseUpAt(int, int) {
    mDragging = false;
    GetWidgetHost()->SetCursor(CURSOR_POINTER);
    // Reports the value again on every release, even when the drag changed nothing, and also after
    // presses that only jumped on the track.
    if (mListener != nullptr) mListener->SliderValueChanged(mId, mVal);
}

void Slider::Draw(Graphics* g) {
    if (mTrackImage != nullptr) {
        if (mHorizontal) {
            // The horizontal track image is three equal columns: left cap, tile, right cap. With a
            // 30-wide image cw is 10; a 100-wide slider gets caps at 0 and 90 and 8 tiles from 10,
            // clipped to 10..90.
            int cw = mTrackImage->GetWidth() / 3, ch = mTrackImage->GetHeight();
            int y0 = (mHeight - ch) / 2;
            g->DrawImage(mTrackImage, 0, y0, Rect(0, 0, cw, ch));
            if (cw > 0) {
                // The clip lives on a copy of the graphics context, so the caller's clip is left
                // as it was.
                Graphics clip(*g);
                clip.ClipRect(cw, y0, mWidth - 2 * cw, ch);
                for (int i = 0; i < (mWidth - cw - 1) / cw; i++)
                    clip.DrawImage(mTrackImage, cw * (i + 1), y0, Rect(cw, 0, cw, ch));
            }
            g->DrawImage(mTrackImage, mWidth - cw, y0, Rect(2 * cw, 0, cw, ch));
        } else {
            // The vertical track uses three equal rows instead, tiled the same way down the
            // height.
            int cw = mTrackImage->GetWidth(), ch = mTrackImage->GetHeight() / 3;
            g->DrawImage(mTrackImage, 0, 0, Rect(0, 0, cw, ch));
            if (ch > 0) {
                Graphics clip(*g);
                clip.ClipRect(0, ch, cw, mHeight - 2 * ch);
                for (int i = 0; i < (mHeight - ch - 1) / ch; i++)
                    clip.DrawImage(mTrackImage, 0, ch * (i + 1), Rect(0, ch, cw, ch));
            }
            g->DrawImage(mTrackImage, 0, mHeight - ch, Rect(0, 2 * ch, cw, ch));
        }
    }
    if (mThumbImage == nullptr) return;
    if (mHorizontal)
        g->DrawImage(mThumbImage, GetThumbX(), (mHeight - mThumbImage->GetHeight()) / 2);
    else
        g->DrawImage(mThumbImage, (mWidth - mThumbImage->GetWidth()) / 2, GetThumbY());
}

}  // namespace Kavo
