/*
 * Draws and drives a scroll bar whose value runs from 0 to mMaxValue minus the page size, together
 * with its two arrow buttons. Every setter goes through ClampValue, which keeps the value in
 * range, enables or disables the bar and arrows, may hide them, and tells the ScrollListener when
 * clamping moved the value. Pixel geometry is worked out on demand: the track is the bar's length
 * minus two square arrows, and the thumb gets the page's share of it. Clicks, drags, repeated
 * track paging from Update and arrow presses all end as SetValue calls.
 */
#include "widgets/ScrollbarWidget.h"

#include "graphics/Graphics.h"

namespace Kavo {

namespace {
// Raised edge: white highlight one pixel inside the top and left, black outer bottom and right
// edges, and grey just inside those.
void DrawBevel(Graphics* g, int x, int y, int w, int h) {
    g->SetColor(Color(255, 255, 255));
    g->FillRect(x + 1, y + 1, w - 2, 1);
    g->FillRect(x + 1, y + 1, 1, h - 2);
    g->SetColor(Color(0, 0, 0));
    g->FillRect(x, y + h - 1, w, 1);
    g->FillRect(x + w - 1, y, 1, h);
    g->SetColor(Color(132, 132, 132));
    g->FillRect(x + 1, y + h - 2, w - 2, 1);
    g->FillRect(x + w - 2, y + 1, 1, h - 2);
}
}  // namespace

// ---- ScrollbuttonWidget ----

ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener)
    : ButtonWidget(id, listener) {}

ScrollbuttonWidget::~ScrollbuttonWidget() = default;

void ScrollbuttonWidget::Draw(Graphics* g) {
    g->SetColor(Color(212, 212, 212));
    g->FillRect(0, 0, mWidth, mHeight);
    int shift = 0;
    // A press is drawn sunken, with a flat grey outline and the arrow nudged one pixel down and
    // right, only while the pointer is still over the enabled button.
    if (mIsDown && mIsOver && !mDisabled) {
        shift = 1;
        g->SetColor(Color(132, 132, 132));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    } else {
        DrawBevel(g, 0, 0, mWidth, mHeight);
    }
    g->SetColor(mDisabled ? Color(132, 132, 132) : Color(0, 0, 0));
    // Type 3 or 4 forces a horizontal arrow; button 0 always points backward (up or left), button
    // 1 only for type 1 or 3.
    bool horizontal = mHorizontal || mType == 3 || mType == 4;
    bool backward = mId == 0 || (mId == 1 && (mType == 1 || mType == 3));
    int cx = mWidth / 2 + shift, cy = mHeight / 2 + shift;
    // Four strips 1, 3, 5 and 7 pixels wide form the triangle; when backward, step equals i, so a
    // vertical arrow fills rows cy-2 to cy+1 with the one-pixel tip on top.
    for (int i = 0; i < 4; i++) {
        int step = backward ? i : 3 - i;
        if (horizontal)
            g->FillRect(cx - 2 + step, cy - i, 1, 2 * i + 1);
        else
            g->FillRect(cx - i, cy - 2 + step, 2 * i + 1, 1);
    }
}

// ---- ScrollbarWidget ----

ScrollbarWidget::ScrollbarWidget(int id, ScrollListener* listener)
    : mId(id), mScrollListener(listener) {
    // Starts disabled until a maximum larger than the page size is set; both arrows report to this
    // bar as ids 0 and 1.
    mDisabled = true;
    mUpButton = new ScrollbuttonWidget(0, this);
    mDownButton = new ScrollbuttonWidget(1, this);
    mUpButton->mDisabled = true;
    mDownButton->mDisabled = true;
    AddWidget(mUpButton);
    AddWidget(mDownButton);
}

// The buttons are detached first, so their own destructors find no parent.
ScrollbarWidget::~ScrollbarWidget() {
    RemoveWidget(mUpButton);
    RemoveWidget(mDownButton);
    delete mUpButton;
    delete mDownButton;
}

// Switching on hides the bar at once, and the next ClampValue shows it again when the page is
// smaller than the maximum; switching off changes no visibility.
void ScrollbarWidget::SetHideWhenUnneeded(bool on) {
    mHideWhenUnneeded = on;
    if (!on) return;
    SetVisible(false);
    mUpButton->SetVisible(false);
    mDownButton->SetVisible(false);
}

void ScrollbarWidget::SetMaximum(double value) {
    mMaxValue = value;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetPageSize(double value) {
    mPageSize = value;
    ClampValue();
    MarkDirty();
}

// The listener hears every call, even an unchanged value; if ClampValue just moved the value it
// has already been told once, so it may hear the same clamped value twice.
void ScrollbarWidget::SetValue(double value) {
    mValue = value;
    ClampValue();
    MarkDirty();
    if (mScrollListener != nullptr) mScrollListener->ScrollPosition(mId, mValue);
}

void ScrollbarWidget::SetHorizontal(bool on) {
    mHorizontal = on;
    mUpButton->mHorizontal = on;
    mDownButton->mHorizontal = on;
}

// Arrows are squares as thick as the bar, e.g. a vertical 16x200 bar gets 16x16 arrows at y 0 and
// y 184.
void ScrollbarWidget::ResizeWithArrows(int x, int y, int width, int height) {
    Resize(x, y, width, height);
    if (mHorizontal) {
        mUpButton->Resize(0, 0, height, height);
        mDownButton->Resize(width - height, 0, height, height);
    } else {
        mUpButton->Resize(0, 0, width, width);
        mDownButton->Resize(0, height - width, width, width);
    }
}

// True within one unit of the last position: maximum 100, page 20 and value 79.5 leave 0.5.
bool ScrollbarWidget::IsAtEnd() { return mMaxValue - mPageSize - mValue <= 1; }

void ScrollbarWidget::ScrollToEnd() {
    mValue = mMaxValue - mPageSize;
    ClampValue();
    SetValue(mValue);
}

void ScrollbarWidget::DrawThumb(Graphics* g, int x, int y, int width, int height) {
    g->SetColor(Color(212, 212, 212));
    g->FillRect(x, y, width, height);
    DrawBevel(g, x, y, width, height);
}

// The up button's width serves both orientations because ResizeWithArrows makes the arrows square.
int ScrollbarWidget::GetTrackLength() {
    return (mHorizontal ? mWidth : mHeight) - 2 * mUpButton->mWidth;
}

int ScrollbarWidget::GetThumbLength() {
    // Nothing to scroll, or no track: no thumb (and no division by zero).
    int track = GetTrackLength();
    if (mPageSize >= mMaxValue || track <= 0) return 0;
    // Proportional, rounded, with an 8-pixel floor: track 200, maximum 100 and page 25 give 50,
    // while maximum 1000 and page 10 give 2, raised to 8.
    int length = static_cast<int>(track / mMaxValue * mPageSize + 0.5);
    return length < 8 ? 8 : length;
}

int ScrollbarWidget::GetThumbOffset() {
    int arrow = mUpButton->mWidth;
    // Otherwise the thumb's free travel is scaled by value over the largest value: track 200,
    // thumb 50, value 30, maximum 100 and page 25 give 150*30/75 = 60, plus the arrow width.
    if (mPageSize >= mMaxValue) return arrow;
    return static_cast<int>((GetTrackLength() - GetThumbLength()) * mValue /
                                (mMaxValue - mPageSize) +
                            0.5) +
           arrow;
}

// Only the coordinate along the axis counts: -1 before the thumb, 1 at or past its end, 0 on it.
int ScrollbarWidget::ComparePointToThumb(int x, int y) {
    int c = mHorizontal ? x : y;
    int offset = GetThumbOffset();
    if (c < offset) return -1;
    if (c >= offset + GetThumbLength()) return 1;
    return 0;
}

void ScrollbarWidget::ClampValue() {
    double old = mValue;
    // The upper bound is applied first, so a page at least as large as the maximum leaves the
    // value at 0, not negative.
    if (mValue > mMaxValue - mPageSize) mValue = mMaxValue - mPageSize;
    if (mValue < 0) mValue = 0;
    bool disabled = !(mPageSize < mMaxValue);
    SetDisabled(disabled);
    mUpButton->SetDisabled(disabled);
    mDownButton->SetDisabled(disabled);
    if (mHideWhenUnneeded) {
        SetVisible(!disabled);
        mUpButton->SetVisible(!disabled);
        mDownButton->SetVisible(!disabled);
    }
    if (mValue != old && mScrollListener != nullptr) mScrollListener->ScrollPosition(mId, mValue);
}

// Inverse of GetThumbOffset without rounding; SetValue clamps drags past either end.
void ScrollbarWidget::SetThumbOffset(int offset) {
    int span = GetTrackLength() - GetThumbLength();
    if (span <= 0 || mPageSize >= mMaxValue) {
        SetValue(0);
        return;
    }
    SetValue((mMaxValue - mPageSize) * (offset - mUpButton->mWidth) / span);
}

// While the pointer stays on the pressed side of the thumb, the first repeat page comes 25 updates
// after the press and then one every 5, since the counter drops back to 20; once the thumb reaches
// the pointer the repeat stops.
void ScrollbarWidget::Update() {
    Widget::Update();
    if (mUpdateMode == 0) return;
    int side = ComparePointToThumb(mLastMouseX, mLastMouseY);
    if (side == (mUpdateMode == 1 ? -1 : 1)) {
        if (++mUpdateAcc >= 25) {
            mUpdateAcc = 20;
            SetValue(mUpdateMode == 1 ? mValue - mPageSize : mValue + mPageSize);
        }
    } else {
        mUpdateMode = 0;
        MarkDirty();
    }
}

void ScrollbarWidget::Draw(Graphics* g) {
    int offset = GetThumbOffset();
    int length = GetThumbLength();
    // The track on the pressed side turns dark while paging repeats.
    Color before = mUpdateMode == 1 ? Color(48, 48, 48) : Color(232, 232, 232);
    Color after = mUpdateMode == 2 ? Color(48, 48, 48) : Color(232, 232, 232);
    if (mHorizontal) {
        g->SetColor(before);
        g->FillRect(0, 0, offset, mHeight);
        if (length > 0) DrawThumb(g, offset, 0, length, mHeight);
        g->SetColor(after);
        g->FillRect(offset + length, 0, mWidth - offset - length, mHeight);
    } else {
        g->SetColor(before);
        g->FillRect(0, 0, mWidth, offset);
        if (length > 0) DrawThumb(g, 0, offset, mWidth, length);
        g->SetColor(after);
        g->FillRect(0, offset + length, mWidth, mHeight - offset - length);
    }
}

// A press before or after the thumb pages once and arms repeat paging in Update; a press on the
// thumb records where the drag starts. Every mouse button acts alike.
void ScrollbarWidget::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    if (mDisabled) return;
    int side = ComparePointToThumb(x, y);
    if (side < 0) {
        SetValue(mValue - mPageSize);
        mUpdateMode = 1;
        mUpdateAcc = 0;
    } else if (side > 0) {
        SetValue(mValue + mPageSize);
        mUpdateMode = 2;
        mUpdateAcc = 0;
    } else {
        mPressedOnThumb = true;
        mMouseDownThumbPos = GetThumbOffset();
        mMouseDownX = x;
        mMouseDownY = y;
    }
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::MouseDownCode(int x, int y, int clickCode) {
    Widget::MouseDownCode(x, y, clickCode);
}

void ScrollbarWidget::MouseUp(int, int, int, int) {
    mUpdateMode = 0;
    mPressedOnThumb = false;
    MarkDirty();
}

void ScrollbarWidget::MouseDrag(int x, int y) {
    // The thumb follows the pointer's travel along the axis since the press; the last position is
    // kept for Update's side check.
    if (mPressedOnThumb)
        SetThumbOffset(mMouseDownThumbPos + (mHorizontal ? x - mMouseDownX : y - mMouseDownY));
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::ButtonPress(int id) {
    mButtonAcc = 0;
    SetValue(id == 1 ? mValue + 1 : mValue - 1);
}

// Each held call counts: the 25th steps one unit, and after that every call does, since the
// counter stays at 24.
void ScrollbarWidget::ButtonHeld(int id) {
    if (++mButtonAcc >= 25) {
        mButtonAcc = 24;
        SetValue(id == 1 ? mValue + 1 : mValue - 1);
    }
}

}  // namespace Kavo
