/*
 * Widget adds per-widget state and virtual hooks to WidgetContainer. Subclasses override the split
 * MouseDown and MouseUp, while the Code variants decode a packed click code and forward to them.
 * Colours live in an index-addressed vector read back through GetColor or GetColorOr, and tab
 * neighbours are plain pointers followed by KeyDown.
 */
#pragma once
// A visible node of the widget tree: visibility, states, colours, insets,
// tab neighbours, default input handling and text helpers.
#include <string>
#include <vector>

#include "widgets/WidgetContainer.h"

namespace Kavo {

class Image;
class Font;

// Margins that GetInsetRect takes off the widget's rectangle.
struct Insets {
    int mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
    Insets() = default;
    Insets(int l, int t, int r, int b) : mLeft(l), mTop(t), mRight(r), mBottom(b) {}
};

class Widget : public WidgetContainer {
public:
    bool mVisible = true;
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    // Marks a widget that may not paint its whole rectangle; full dirty marking then never treats
    // it as hiding what lies below.
    bool mHasTransparencies = false;
    // Index-addressed slots; SetColor grows the vector, and unset slots read as opaque black.
    std::vector<Color> mColors;
    Insets mMouseInsets;
    bool mDoFinger = false;
    bool mWantsFocus = false;
    // Not owned; KeyDown moves focus to these.
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;
    // Position passed to MouseDown by the last first click of a series.
    int mLastClickX = 0, mLastClickY = 0;

    Widget();
    ~Widget() override;

    virtual void ZOrderChanged();
    virtual void SetVisible(bool visible);
    // Tables of {r, g, b, a} and {r, g, b}.
    virtual void SetColors(const int colors[][4], int count);
    virtual void SetColorsRGB(const int colors[][3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual Color GetColorOr(int index, const Color& fallback);
    virtual const Color& GetColor(int index);
    virtual void SetDisabled(bool disabled);
    virtual void SetFingerCursor(bool on);
    virtual void ResizeRect(const Rect& rect);
    virtual void Resize(int x, int y, int width, int height);
    virtual void Move(int x, int y);
    virtual bool WantsFocus();
    // The default forwards to the one-argument form, which draws nothing.
    virtual void DrawOverlay(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(char c);
    virtual void KeyDown(int key);
    virtual void KeyUp(int key);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int x, int y);
    // button: 0 left, 1 right, 2 middle.
    virtual void MouseDown(int x, int y, int button, int clickCount);
    virtual void MouseDownCode(int x, int y, int clickCode);
    virtual void MouseUp(int x, int y, int button, int clickCount);
    virtual void MouseUpCode(int x, int y, int clickCode);
    virtual void MouseUpAt(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseWheel(int delta);
    virtual bool AcceptsPoint(int x, int y);
    virtual Rect DrawCenteredLineShadowed(Graphics* g, int y, const std::string& text,
                                          const Color& textColor, const Color& shadowColor,
                                          const Point& offset);
    virtual Rect DrawCenteredLine(Graphics* g, int y, const std::string& text);
    virtual void DrawTaggedString(Graphics* g, const std::string& text, int x, int y, int width,
                                  int justification);
    virtual int DrawWordWrapped(Graphics* g, const Rect& rect, const std::string& text,
                                int lineSpacing, int justification);
    virtual int GetWordWrappedHeight(Graphics* g, int width, const std::string& text,
                                     int lineSpacing);
    // Digit count of a non-negative value; anything below 10 gives 1.
    virtual int CountDigits(int value);
    virtual void DrawNumber(Graphics* g, int value, int x, int y, Image* digitStrip, int spacing);
    // Takes parent coordinates, like mX and mY.
    virtual bool Contains(int x, int y);
    virtual Rect GetInsetRect();

    // Asks the manager to call DrawOverlay(g, priority) later in this draw pass.
    void QueueOverlay(int priority);

protected:
    // Splits a click code into {button, click count}.
    static void SplitClickCode(int clickCode, int& button, int& clickCount);
};

}  // namespace Kavo
