/*
 * Default widget behaviour: colour slots that grow on demand, and visibility, enabled-state and
 * geometry changes that mark the right areas dirty and ask the WidgetManager to recheck hover.
 * Packed click codes are split into button and count and passed to the virtual MouseDown and
 * MouseUp, so subclasses need to override only those. Tab focus moves and text and digit helpers
 * complete it; the text helpers centre on the widget's own width and return the box they drew.
 */
#include "widgets/Widget.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

namespace {
// Fallback for unset slots and the fill for slots created when mColors grows.
const Color kOpaqueBlack(0, 0, 0, 255);
}

Widget::Widget() = default;

Widget::~Widget() {
    // An owner that forgot to remove the widget must not leave a dangling
    // pointer in its parent or in the manager.
    if (mParent != nullptr) mParent->RemoveWidget(this);
}

void Widget::ZOrderChanged() {}

// Showing marks only the widget; hiding uses the full variant so whatever it covered is redrawn.
void Widget::SetVisible(bool visible) {
    if (mVisible == visible) return;
    mVisible = visible;
    if (visible)
        MarkDirty();
    else
        MarkDirtyFull();
    if (mWidgetManager != nullptr) mWidgetManager->RecheckHover();
}

// Clearing first drops slots at or beyond count; each entry goes through the virtual SetColor.
void Widget::SetColors(const int colors[][4], int count) {
    mColors.clear();
    for (int i = 0; i < count; i++)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    MarkDirty();
}

void Widget::SetColorsRGB(const int colors[][3], int count) {
    mColors.clear();
    for (int i = 0; i < count; i++) SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2]));
    MarkDirty();
}

// Negative indices are ignored; a higher index grows the vector with opaque black, e.g. index 4 on
// an empty vector gives five slots, 0 to 3 black.
void Widget::SetColor(int index, const Color& color) {
    if (index < 0) return;
    if (static_cast<size_t>(index) >= mColors.size()) mColors.resize(index + 1, kOpaqueBlack);
    mColors[index] = color;
    MarkDirty();
}

Color Widget::GetColorOr(int index, const Color& fallback) {
    if (index < 0 || static_cast<size_t>(index) >= mColors.size()) return fallback;
    return mColors[index];
}

// The reference into mColors stays valid only until the vector grows.
const Color& Widget::GetColor(int index) {
    if (index < 0 || static_cast<size_t>(index) >= mColors.size()) return kOpaqueBlack;
    return mColors[index];
}

// Disabling makes the manager forget the widget. Enabling while the last known pointer lies inside
// the widget's absolute rectangle replays that position, so hover is picked up without waiting for
// a mouse move.
void Widget::SetDisabled(bool disabled) {
    if (mDisabled == disabled) return;
    mDisabled = disabled;
    if (disabled && mWidgetManager != nullptr) mWidgetManager->ForgetWidget(this);
    MarkDirty();
    if (!disabled && mWidgetManager != nullptr) {
        WidgetManager* m = mWidgetManager;
        Point p = GetAbsPos();
        if (Rect(p.mX, p.mY, mWidth, mHeight).Contains(m->mLastMouseX, m->mLastMouseY))
            m->MousePosition(m->mLastMouseX, m->mLastMouseY);
    }
}

void Widget::SetFingerCursor(bool on) {
    if (mWidgetManager == nullptr) return;
    GetWidgetHost()->SetCursor(on ? CURSOR_HAND : CURSOR_POINTER);
}

void Widget::ResizeRect(const Rect& rect) { Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

// Unchanged geometry does nothing; the old area is marked fully dirty before the move and the new
// one after it.
void Widget::Resize(int x, int y, int width, int height) {
    if (mX == x && mY == y && mWidth == width && mHeight == height) return;
    MarkDirtyFull();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
    if (mWidgetManager != nullptr) mWidgetManager->RecheckHover();
}

void Widget::Move(int x, int y) { Resize(x, y, mWidth, mHeight); }

bool Widget::WantsFocus() { return mWantsFocus; }

void Widget::DrawOverlay(Graphics* g, int) { DrawOverlay(g); }
void Widget::DrawOverlay(Graphics*) {}

void Widget::GotFocus() { mHasFocus = true; }
void Widget::LostFocus() { mHasFocus = false; }

void Widget::KeyChar(char) {}

// Key 9 moves focus to mTabNext, or to mTabPrev while key 16 is held; a missing neighbour leaves
// focus alone.
void Widget::KeyDown(int key) {
    if (key != 9 || mWidgetManager == nullptr) return;
    Widget* target = mWidgetManager->IsKeyDown(16) ? mTabPrev : mTabNext;
    if (target != nullptr) mWidgetManager->SetFocus(target);
}

void Widget::KeyUp(int) {}
void Widget::MouseEnter() {}
void Widget::MouseLeave() {}
void Widget::MouseMove(int, int) {}

// Code 3 always means a middle single click, other non-negative codes are left clicks counting the
// code, negative ones are right clicks, e.g. -2 a right double click; INT_MIN has no positive
// negation and maps to INT_MAX.
void Widget::SplitClickCode(int clickCode, int& button, int& clickCount) {
    if (clickCode == 3) {
        button = 2;
        clickCount = 1;
    } else if (clickCode >= 0) {
        button = 0;
        clickCount = clickCode;
    } else {
        button = 1;
        clickCount = clickCode == INT_MIN ? INT_MAX : -clickCode;
    }
}

// Only the first click of a series records its position.
void Widget::MouseDown(int x, int y, int, int clickCount) {
    if (clickCount == 1) {
        mLastClickX = x;
        mLastClickY = y;
    }
}

void Widget::MouseDownCode(int x, int y, int clickCode) {
    int button, count;
    SplitClickCode(clickCode, button, count);
    MouseDown(x, y, button, count);
}

void Widget::MouseUp(int, int, int, int) {}

void Widget::MouseUpCode(int x, int y, int clickCode) {
    // MouseUpAt runs before the split MouseUp.
    MouseUpAt(x, y);
    int button, count;
    SplitClickCode(clickCode, button, count);
    MouseUp(x, y, button, count);
}

void Widget::MouseUpAt(int, int) {}
void Widget::MouseDrag(int, int) {}
void Widget::MouseWheel(int) {}
bool Widget::AcceptsPoint(int, int) { return true; }

// y is the baseline: the returned box starts one ascent above it and is one font height tall;
// without a font the width counts as 0 and the box is empty.
Rect Widget::DrawCenteredLine(Graphics* g, int y, const std::string& text) {
    Font* font = g->GetFont();
    int textWidth = font != nullptr ? font->StringWidth(text) : 0;
    int x = (mWidth - textWidth) / 2;
    g->DrawString(text, x, y);
    if (font == nullptr) return Rect(x, y, 0, 0);
    return Rect(x, y - font->GetAscent(), textWidth, font->GetHeight());
}

// The shadow goes first so the text lands on top; the box covers both, e.g. offset (2, -1) raises
// its top by 1, adds 2 to its width and 1 to its height.
Rect Widget::DrawCenteredLineShadowed(Graphics* g, int y, const std::string& text,
                                      const Color& textColor, const Color& shadowColor,
                                      const Point& offset) {
    Font* font = g->GetFont();
    int textWidth = font != nullptr ? font->StringWidth(text) : 0;
    int x = (mWidth - textWidth) / 2;
    g->SetColor(shadowColor);
    g->DrawString(text, x + offset.mX, y + offset.mY);
    g->SetColor(textColor);
    g->DrawString(text, x, y);
    int ascent = font != nullptr ? font->GetAscent() : 0;
    int height = font != nullptr ? font->GetHeight() : 0;
    return Rect(x + std::min(offset.mX, 0), y - ascent + std::min(offset.mY, 0),
                textWidth + std::abs(offset.mX), height + std::abs(offset.mY));
}

void Widget::DrawTaggedString(Graphics* g, const std::string& text, int x, int y, int width,
                              int justification) {
    // Forces coloured-string mode for the call, then restores the caller's setting.
    bool saved = g->mWriteColoredString;
    g->mWriteColoredString = true;
    g->DrawColourTaggedString(text, x, y, width, justification);
    g->mWriteColoredString = saved;
}

int Widget::DrawWordWrapped(Graphics* g, const Rect& rect, const std::string& text,
                            int lineSpacing, int justification) {
    bool saved = g->mWriteColoredString;
    g->mWriteColoredString = true;
    int h = g->DrawWordWrappedInRect(rect, text, lineSpacing, justification);
    g->mWriteColoredString = saved;
    return h;
}

int Widget::GetWordWrappedHeight(Graphics* g, int width, const std::string& text,
                                 int lineSpacing) {
    return g->MeasureWordWrappedHeight(width, text, lineSpacing);
}

int Widget::CountDigits(int value) {
    int count = 1;
    // p is 64-bit so passing INT_MAX cannot overflow; 1000 passes p = 10, 100 and 1000 and gives
    // 4, and anything below 10, negatives included, gives 1.
    for (long long p = 10; p <= value; p *= 10) count++;
    return count;
}

// The strip holds ten equal cells; each digit is drawn by clipping to one cell and shifting the
// strip left by digit times the cell width. For 305 the divisor starts at 100 and yields 3, 0, 5,
// spaced cellWidth plus spacing apart; a fresh Graphics copy per digit keeps the clips from
// stacking.
void Widget::DrawNumber(Graphics* g, int value, int x, int y, Image* digitStrip, int spacing) {
    // Only values of 0 and more have cells in the strip.
    if (digitStrip == nullptr || value < 0) return;
    int cellWidth = digitStrip->GetWidth() / 10;
    int digits = CountDigits(value);
    long long divisor = 1;
    for (int i = 1; i < digits; i++) divisor *= 10;
    int offset = 0;
    for (int i = 0; i < digits; i++) {
        int digit = static_cast<int>((value / divisor) % 10);
        divisor /= 10;
        Graphics clip(*g);
        clip.ClipRect(x + offset, y, cellWidth, digitStrip->GetHeight());
        clip.DrawImage(digitStrip, x + offset - cellWidth * digit, y);
        offset += cellWidth + spacing;
    }
}

// Parent coordinates and half-open: the right and bottom edges lie outside.
bool Widget::Contains(int x, int y) {
    return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

// The widget's rectangle in parent coordinates, shrunk by mMouseInsets.
Rect Widget::GetInsetRect() {
    return Rect(mX + mMouseInsets.mLeft, mY + mMouseInsets.mTop,
                mWidth - mMouseInsets.mLeft - mMouseInsets.mRight,
                mHeight - mMouseInsets.mTop - mMouseInsets.mBottom);
}

// Outside a manager nothing is queued.
void Widget::QueueOverlay(int priority) {
    if (mWidgetManager != nullptr) mWidgetManager->AddOverlay(this, priority);
}

}  // namespace Kavo
