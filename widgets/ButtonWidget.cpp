/*
 * Draws and runs push buttons in three variants. ButtonWidget draws either state pictures (whole
 * images, or rects cut from mButtonImage) or a bevelled box, with a label in both cases.
 * DialogButton stretches rects of one frame image over its box, and HyperlinkWidget draws text
 * with a shadow, an underline and an alpha fade. Hover fading uses mOverAlpha: Update raises it
 * while the pointer is over and lowers it while the button is neither over nor down, and both Draw
 * methods blend the over picture with it. In each ButtonWidget handler, the ButtonListener call
 * with the id comes last.
 */
#include "widgets/ButtonWidget.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "graphics/Image.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

// Code 0 centres, 1 right-aligns, and any other code left-aligns. With width 100 and text 40, this
// gives x = 30 for 0 and 60 for 1.
int JustifiedLabelX(int justification, int width, int textWidth) {
    if (justification == 0) return (width - textWidth) / 2;
    if (justification == 1) return width - textWidth;
    return 0;
}

// Computes the baseline from the height and the font's ascent minus a sixth of it. With height 30
// and ascent 12: (12+30-2-1)/2 = 19.
int LabelBaseline(int height, int ascent) { return (ascent + height - ascent / 6 - 1) / 2; }

// ---- ButtonWidget ----

ButtonWidget::ButtonWidget(int id, ButtonListener* listener)
    : mId(id), mButtonListener(listener) {
    mHasAlpha = true;
    static const int kColors[][3] = {
        {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    SetColorsRGB(kColors, 6);
}

// The button owns mFont: SetFont stores a duplicate, and Draw may create a system font.
ButtonWidget::~ButtonWidget() { delete mFont; }

bool ButtonWidget::HasStateImage(Image* image, const Rect& rect) const {
    // A state counts as present if it has its own image or a source rect of positive width on
    // mButtonImage.
    return image != nullptr || rect.mWidth > 0;
}

void ButtonWidget::DrawStateImage(Graphics* g, Image* image, const Rect& source, int x, int y) {
    // A positive-width rect wins over the separate image: only mButtonImage is drawn, and nothing
    // is drawn if mButtonImage is null.
    if (source.mWidth > 0) {
        if (mButtonImage != nullptr) g->DrawImage(mButtonImage, x, y, source);
    } else if (image != nullptr) {
        g->DrawImage(image, x, y);
    }
}

void ButtonWidget::SetFont(Font* font) {
    delete mFont;
    // Stores a duplicate, so the caller keeps the font it passed; null clears the font.
    mFont = font != nullptr ? font->Duplicate() : nullptr;
}

bool ButtonWidget::IsButtonDown() { return mIsDown && mIsOver && !mDisabled; }

void ButtonWidget::Update() {
    Widget::Update();
    // While the button is pressed and the pointer is dragged off, the hover fade freezes and no
    // held event is sent.
    if (mIsDown && !mIsOver) return;
    const bool held = mIsDown && mIsOver;
    if (mIsOver) {
        // Fades in only with a positive speed. For example, a speed of 0.25 reaches 1 after four
        // updates.
        if (mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1) {
            mOverAlpha += mOverAlphaFadeInSpeed;
            if (mOverAlpha > 1) mOverAlpha = 1;
            MarkDirty();
        }
    } else if (!mIsDown && mOverAlpha > 0) {
        // With no fade-out speed, the over picture vanishes at once.
        if (mOverAlphaSpeed > 0)
            mOverAlpha -= mOverAlphaSpeed;
        else
            mOverAlpha = 0;
        if (mOverAlpha < 0) mOverAlpha = 0;
        MarkDirty();
    }
    // Listeners are told last: they may delete the button.
    if (held && mButtonListener != nullptr) mButtonListener->ButtonHeld(mId);
}

void ButtonWidget::DrawLabel(Graphics* g, int x, int y, const Color& color) {
    if (mLabel.empty()) return;
    g->SetFont(mFont);
    g->SetColor(color);
    g->DrawString(mLabel, x, y);
}

void ButtonWidget::Draw(Graphics* g) {
    if (mBtnNoDraw) return;
    // A default font is created here only for a non-empty label, and the button deletes it later.
    if (mFont == nullptr && !mLabel.empty())
        mFont = GetWidgetHost()->CreateSysFont("Arial Unicode MS", 10, ANSI_CHARSET, false,
                                               false, false);
    int textWidth = 0, ascent = 0;
    if (mFont != nullptr) {
        textWidth = mFont->StringWidth(mLabel);
        ascent = mFont->GetAscent();
    }
    int x = JustifiedLabelX(mLabelJustify, mWidth, textWidth);
    int y = LabelBaseline(mHeight, ascent);

    // mInverted flips the look, so an inverted button looks pressed while it is not down.
    bool pressedLook = IsButtonDown() != mInverted;
    const Color& labelColor = GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL);

    if (mButtonImage != nullptr || mDownImage != nullptr) {
        bool savedColorize = g->GetColorizeImages();
        Color imageColor(255, 255, 255, mImageAlpha);
        // The images are tinted white with mImageAlpha only when that alpha is below 255; the
        // saved colorize flag is put back before returning.
        if (mImageAlpha < 255) {
            g->SetColorizeImages(true);
            g->SetColor(imageColor);
        }
        bool hasNormal = HasStateImage(mButtonImage, mNormalRect);
        bool hasOver = HasStateImage(mOverImage, mOverRect);
        Color textColor = labelColor;
        textColor.mAlpha = mImageAlpha;
        if (!pressedLook) {
            if (mDisabled && HasStateImage(mDisabledImage, mDisabledRect)) {
                DrawStateImage(g, mDisabledImage, mDisabledRect, 0, 0);
            } else if (mOverAlpha > 0 && hasOver) {
                // During a fade, the normal picture lies under an over picture drawn at partial
                // alpha. For example, mOverAlpha 0.5 draws the over picture at alpha 127.
                if (hasNormal && mOverAlpha < 1)
                    DrawStateImage(g, mButtonImage, mNormalRect, 0, 0);
                bool colorize = g->GetColorizeImages();
                Color color = g->GetColor();
                g->SetColorizeImages(true);
                g->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
                DrawStateImage(g, mOverImage, mOverRect, 0, 0);
                g->SetColorizeImages(colorize);
                g->SetColor(color);
            } else if ((mIsOver || mIsDown) && hasOver) {
                DrawStateImage(g, mOverImage, mOverRect, 0, 0);
            } else if (hasNormal) {
                DrawStateImage(g, mButtonImage, mNormalRect, 0, 0);
            }
            DrawLabel(g, x, y, textColor);
        } else {
            // Without a down picture, the over or normal picture is drawn shifted one pixel
            // down-right to show the press.
            if (HasStateImage(mDownImage, mDownRect))
                DrawStateImage(g, mDownImage, mDownRect, 0, 0);
            else if (hasOver)
                DrawStateImage(g, mOverImage, mOverRect, 1, 1);
            else
                DrawStateImage(g, mButtonImage, mNormalRect, 1, 1);
            Color pressedColor = GetColor(COLOR_LABEL_HILITE);
            pressedColor.mAlpha = mImageAlpha;
            DrawLabel(g, x + 1, y + 1, pressedColor);
        }
        g->SetColorizeImages(savedColorize);
        // Image buttons return before the bevel code, so mFrameNoDraw is never consulted for them.
        return;
    }

    // The bevelled box.
    if (!mFrameNoDraw) {
        g->SetColor(GetColor(COLOR_BKG));
        g->FillRect(0, 0, mWidth, mHeight);
    }
    // Normal look: light top-left, dark bottom-right, shadow inside bottom-right.
    // Pressed look: the edges swapped, shadow inside top-left.
    if (!mFrameNoDraw) {
        const Color& topLeft = GetColor(pressedLook ? COLOR_DARK_OUTLINE : COLOR_LIGHT_OUTLINE);
        const Color& bottomRight =
            GetColor(pressedLook ? COLOR_LIGHT_OUTLINE : COLOR_DARK_OUTLINE);
        g->SetColor(topLeft);
        g->FillRect(0, 0, mWidth - 1, 1);
        g->FillRect(0, 0, 1, mHeight - 1);
        g->SetColor(bottomRight);
        g->FillRect(0, mHeight - 1, mWidth, 1);
        g->FillRect(mWidth - 1, 0, 1, mHeight);
        g->SetColor(GetColor(COLOR_MEDIUM_OUTLINE));
        if (pressedLook) {
            g->FillRect(1, 1, mWidth - 3, 1);
            g->FillRect(1, 1, 1, mHeight - 3);
        } else {
            g->FillRect(1, mHeight - 2, mWidth - 2, 1);
            g->FillRect(mWidth - 2, 1, 1, mHeight - 2);
        }
    }
    // In box mode, the label shifts one pixel with the pressed look, matching the swapped bevel.
    int shift = pressedLook ? 1 : 0;
    DrawLabel(g, x + shift, y + shift, labelColor);
}

void ButtonWidget::SetDisabled(bool disabled) {
    Widget::SetDisabled(disabled);
    // Repaints here only when there is a disabled picture to switch to.
    if (HasStateImage(mDisabledImage, mDisabledRect)) MarkDirty();
}

bool ButtonWidget::ShouldMarkOnHoverChange() {
    // A hover change repaints only if the look changes: the button is held, has an over picture,
    // or has label colours that differ.
    return mIsDown || HasStateImage(mOverImage, mOverRect) ||
           GetColor(COLOR_LABEL) != GetColor(COLOR_LABEL_HILITE);
}

void ButtonWidget::MouseEnter() {
    // Without a fade-in speed, the alpha is reset so Draw takes the instant-hover branch instead
    // of blending.
    if (mOverAlphaFadeInSpeed == 0) mOverAlpha = 0;
    if (ShouldMarkOnHoverChange()) MarkDirty();
    if (mButtonListener != nullptr) mButtonListener->ButtonMouseEnter(mId);
}

void ButtonWidget::MouseLeave() {
    // With a fade-out speed and the alpha still 0 (the instant-hover case), the alpha jumps to 1
    // so Update fades the over picture out. A speed of 0.1 takes ten updates.
    if (mOverAlphaSpeed == 0)
        mOverAlpha = 0;
    else if (mOverAlphaSpeed > 0 && mOverAlpha == 0)
        mOverAlpha = 1;
    if (ShouldMarkOnHoverChange()) MarkDirty();
    if (mButtonListener != nullptr) mButtonListener->ButtonMouseLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y) {
    if (mButtonListener != nullptr) mButtonListener->ButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    MarkDirty();
    if (mButtonListener != nullptr) mButtonListener->ButtonPressedCount(mId, clickCount);
}

void ButtonWidget::MouseDownCode(int x, int y, int clickCode) {
    Widget::MouseDownCode(x, y, clickCode);
}

void ButtonWidget::MouseUp(int, int, int, int) {
    // A click needs the pointer released over the button while the application has focus.
    // MarkDirty comes before the listener, which may delete the button.
    bool appFocused = mWidgetManager != nullptr && mWidgetManager->mHasFocus;
    MarkDirty();
    if (mIsOver && appFocused && mButtonListener != nullptr) mButtonListener->ButtonClicked(mId);
}

void ButtonWidget::MouseUpCode(int x, int y, int clickCode) {
    Widget::MouseUpCode(x, y, clickCode);
}

void ButtonWidget::MouseUpAt(int, int) {}

// ---- DialogButton ----

DialogButton::DialogButton(Image* frameImage, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(frameImage) {
    mDoFinger = true;
    static const int kColors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                     {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    SetColorsRGB(kColors, 6);
}

DialogButton::~DialogButton() = default;

void DialogButton::Draw(Graphics* g) {
    // Without a frame image, the button draws exactly like a plain ButtonWidget.
    if (mComponentImage == nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    // The default font here is 12 point, against 10 for a plain button.
    if (mFont == nullptr && !mLabel.empty())
        mFont = GetWidgetHost()->CreateSysFont("Arial Unicode MS", 12, DEFAULT_CHARSET,
                                               false, false, false);
    Rect box(0, 0, mWidth, mHeight);
    bool pressed = IsButtonDown();
    // Rect mode needs a positive-width NormalRect; otherwise the whole frame image is stretched
    // over the box.
    if (mNormalRect.mWidth > 0) {
        // The disabled rect needs both a positive width and a positive height, unlike the
        // width-only tests elsewhere.
        if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
            g->DrawImageBox(mDisabledRect, box, mComponentImage);
        } else if (pressed) {
            g->DrawImageBox(mDownRect, box, mComponentImage);
        } else if (mOverAlpha > 0) {
            if (mOverAlpha < 1) g->DrawImageBox(mNormalRect, box, mComponentImage);
            bool colorize = g->GetColorizeImages();
            Color color = g->GetColor();
            g->SetColorizeImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
            g->DrawImageBox(mOverRect, box, mComponentImage);
            g->SetColorizeImages(colorize);
            g->SetColor(color);
        } else if (mIsOver) {
            g->DrawImageBox(mOverRect, box, mComponentImage);
        } else {
            g->DrawImageBox(mNormalRect, box, mComponentImage);
        }
    } else {
        g->DrawImageBox(box, mComponentImage);
    }
    if (mLabel.empty() || mFont == nullptr) return;
    // The label is centred, plus the fixed text offsets; a pressed button also adds mTranslateX
    // and mTranslateY.
    int x = (mWidth - mFont->StringWidth(mLabel)) / 2 + mTextOffsetX;
    int ascent = mFont->GetAscent();
    // This baseline also subtracts the font's ascent padding. With height 30, ascent 12 and
    // padding 2: (30+12-2-2-1)/2 = 18.
    int y = (mHeight + ascent - ascent / 6 - mFont->GetAscentPadding() - 1) / 2 + mTextOffsetY;
    if (pressed) {
        x += mTranslateX;
        y += mTranslateY;
    }
    DrawLabel(g, x, y, GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
}

// ---- HyperlinkWidget ----

HyperlinkWidget::HyperlinkWidget(int id, ButtonListener* listener) : ButtonWidget(id, listener) {
    mDoFinger = true;
}

HyperlinkWidget::~HyperlinkWidget() = default;

void HyperlinkWidget::SetAlphaFade(float current, float target, float step) {
    mAlpha = current;
    mAlphaTarget = target;
    mAlphaStep = step;
}

void HyperlinkWidget::Update() {
    ButtonWidget::Update();
    // Steps toward the target and clamps there, so it never overshoots. With a step of 100 toward
    // 255, the alpha goes 100, 200, 255.
    if (mAlphaStep == 0 || mAlpha == mAlphaTarget) return;
    mAlpha += mAlphaStep;
    if ((mAlphaStep > 0 && mAlpha >= mAlphaTarget) || (mAlphaStep < 0 && mAlpha <= mAlphaTarget))
        mAlpha = mAlphaTarget;
}

void HyperlinkWidget::Draw(Graphics* g) {
    if (mFont == nullptr)
        mFont = GetWidgetHost()->CreateSysFont("SansSerif", 10, ANSI_CHARSET, false, false,
                                               false);
    if (mFont == nullptr) return;
    // Faded to 1 of 255 (the board's HUD under a minigame) a label is meant
    // unseen; drawn, each truncated blend of its shadow and glyph layers
    // darkens the ground by a level and leaves a ghost of the text.
    if (mAlpha < 2.0f) return;
    g->SetFont(mFont);
    int textWidth = mFont->StringWidth(mLabel);
    int x = 0;
    // Here 1 centres and 2 right-aligns, which is not JustifiedLabelX's numbering, where 0
    // centres.
    if (mJustify == 1)
        x = (mWidth - textWidth) / 2;
    else if (mJustify == 2)
        x = mWidth - textWidth;
    int y;
    if (mWordWrap)
        y = (mHeight - g->MeasureWordWrappedHeight(mWidth, mLabel, -1)) / 2 - 1;
    else
        y = (mFont->GetAscent() + mHeight) / 2 - 1;

    int alpha = static_cast<int>(mAlpha);
    Color text = mColor, over = mOverColor, shadow = mShadowColor;
    text.mAlpha = over.mAlpha = shadow.mAlpha = alpha;
    auto drawText = [&](int dx, int dy) {
        if (mWordWrap)
            g->DrawWordWrappedInRect(Rect(dx, y + dy, mWidth, mHeight), mLabel, -1,
                                              mJustify - 1);
        else
            g->DrawString(mLabel, x + dx, y + dy);
    };
    // The shadow is drawn only when both offsets are positive, and it is drawn first so the text
    // covers it.
    if (mShadowOffsetX > 0 && mShadowOffsetY > 0) {
        g->SetColor(shadow);
        drawText(mShadowOffsetX, mShadowOffsetY);
    }
    g->SetColor(mIsOver ? over : text);
    drawText(0, 0);
    // Each underline row is one pixel high and uses the single-line x and textWidth.
    for (int i = 0; i < mUnderlineSize; i++) g->FillRect(x, y + mUnderlineOffset + i, textWidth, 1);
}

void HyperlinkWidget::MouseEnter() {
    ButtonWidget::MouseEnter();
    MarkDirtyFull();
}

void HyperlinkWidget::MouseLeave() {
    ButtonWidget::MouseLeave();
    MarkDirtyFull();
}

}  // namespace Kavo
