#pragma once
// Push button: image states or a bevelled box, label, over fade.
#include <string>

#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"

namespace Kavo {

// x of a label: 0 centred, 1 right-aligned, any other value left-aligned.
int JustifiedLabelX(int justification, int width, int textWidth);
// Baseline of a one-line label centred in a widget of that height.
int LabelBaseline(int height, int ascent);

class ButtonWidget : public Widget {
public:
    int mId;
    std::string mLabel;
    int mLabelJustify = 0;  // 0 centred, 1 right, other left
    Font* mFont = nullptr;  // owned
    Image* mButtonImage = nullptr;
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Rect mNormalRect, mOverRect, mDownRect, mDisabledRect;
    bool mInverted = false;
    bool mBtnNoDraw = false;  // hidden: Draw draws nothing
    bool mFrameNoDraw = false;  // frameless
    ButtonListener* mButtonListener;
    double mOverAlpha = 0;
    double mOverAlphaSpeed = 0;    // fade-out per update
    double mOverAlphaFadeInSpeed = 0;
    int mImageAlpha = 255;

    enum { COLOR_LABEL, COLOR_LABEL_HILITE, COLOR_DARK_OUTLINE, COLOR_LIGHT_OUTLINE,
           COLOR_MEDIUM_OUTLINE, COLOR_BKG };

    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    virtual void DrawStateImage(Graphics* g, Image* image, const Rect& source, int x, int y);
    virtual void SetFont(Font* font);
    virtual bool IsButtonDown();

    bool HasStateImage(Image* image, const Rect& rect) const;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    void MouseUpAt(int x, int y) override;

protected:
    bool ShouldMarkOnHoverChange();
    void DrawLabel(Graphics* g, int x, int y, const Color& color);
};

// A button drawn from a scalable frame image; used by dialogs.
class DialogButton : public ButtonWidget {
public:
    Image* mComponentImage;
    int mTranslateX = 1, mTranslateY = 1;  // label offset while pressed
    int mTextOffsetX = 0, mTextOffsetY = 0;

    DialogButton(Image* frameImage, int id, ButtonListener* listener);
    ~DialogButton() override;
    void Draw(Graphics* g) override;
};

// A text label that reacts like a button and can fade its alpha.
class HyperlinkWidget : public ButtonWidget {
public:
    Color mColor = Color::White;
    Color mOverColor = Color::White;
    Color mShadowColor = Color::Black;
    int mShadowOffsetX = 0, mShadowOffsetY = 0;
    int mUnderlineSize = 1;
    int mUnderlineOffset = 3;
    int mJustify = 1;  // 0 left, 1 centred, 2 right
    bool mWordWrap = false;
    float mAlpha = 255;
    float mAlphaTarget = 255;
    float mAlphaStep = 0;

    HyperlinkWidget(int id, ButtonListener* listener);
    ~HyperlinkWidget() override;
    void SetAlphaFade(float current, float target, float step);

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
};

}  // namespace Kavo
