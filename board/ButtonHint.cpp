/*
 * Runs a button whose click starts a recharge, during which it stays disabled and draws its
 * progress as a bar, and which tells its listener ButtonRecharged when the recharge ends. A click
 * on an enabled button sets mRecharging and loads mRemaining from mPeriod. Each Update while
 * mRunning then counts one step down. Draw shows the bar only while recharging and when the normal
 * and disabled images both exist; otherwise it falls back to the base drawing. mHeld and
 * mRecharging together decide the disabled state, so either one keeps the button off.
 */
#include "board/ButtonHint.h"

#include <algorithm>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Kavo {

ButtonHint::ButtonHint(int id, ButtonListener* listener) : ButtonWidget(id, listener) {}

// Resize comes first so that the copied geometry applies before the source rectangles and images.
// The recharge fields (mPeriod, mRemaining, mRunning) are left untouched.
void ButtonHint::CopyLook(ButtonWidget& from) {
    Resize(from.mX, from.mY, from.mWidth, from.mHeight);
    mNormalRect = from.mNormalRect;
    mOverRect = from.mOverRect;
    mDownRect = from.mDownRect;
    mDisabledRect = from.mDisabledRect;
    mButtonImage = from.mButtonImage;
    mOverImage = from.mOverImage;
    mDownImage = from.mDownImage;
    mDisabledImage = from.mDisabledImage;
    mHasTransparencies = from.mHasTransparencies;
    SetColor(COLOR_LABEL, from.GetColor(COLOR_LABEL));
    SetColor(COLOR_LABEL_HILITE, from.GetColor(COLOR_LABEL_HILITE));
    SetFont(from.mFont);
    mLabel = from.mLabel;
    mDoFinger = from.mDoFinger;
}

void ButtonHint::SetHeld(bool held) {
    // An unchanged held state returns early, so no repaint is requested.
    if (mHeld == held) return;
    mHeld = held;
    SetDisabled(mHeld || mRecharging);
    MarkDirty();
}

void ButtonHint::MouseUpCode(int x, int y, int clickCode) {
    // Only an enabled button starts a recharge. A click that lands while disabled still reaches
    // the base handler, but the countdown does not restart.
    if (!mDisabled) {
        mDisabled = true;
        mRecharging = true;
        mRemaining = mPeriod;
        MarkDirty();
    }
    ButtonWidget::MouseUpCode(x, y, clickCode);
}

void ButtonHint::Update() {
    if (mRunning && mRecharging) {
        // A period of 0 or less ends the recharge at once.
        if (mRemaining > 0) --mRemaining;
        // With mPeriod 6000 the recharge ends after 6000 running Updates. Pausing with mRunning
        // false freezes mRemaining. A period of 0 ends on the first Update.
        if (mRemaining <= 0) {
            mRecharging = false;
            // Re-enables only if the button is not held, so a held button stays disabled after its
            // recharge.
            SetDisabled(mHeld);
            MarkDirty();
            if (mButtonListener != nullptr) mButtonListener->ButtonRecharged(mId);
        } else {
            // Every running tick of the recharge repaints so the bar can grow.
            MarkDirty();
        }
    }
    ButtonWidget::Update();
}

void ButtonHint::Draw(Graphics* g) {
    const bool hasImages = mButtonImage != nullptr || mDownImage != nullptr;
    if (mBtnNoDraw || !hasImages || !mRecharging || mDisabledImage == nullptr || mButtonImage == nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    // The recharge bar. A source rectangle without width means the whole image.
    auto whole = [](Image* image, const Rect& r) {
        return r.mWidth > 0 ? r : Rect(0, 0, image->GetWidth(), image->GetHeight());
    };
    const Rect normal = whole(mButtonImage, mNormalRect);
    const Rect disabled = whole(mDisabledImage, mDisabledRect);
    // With mPeriod 6000, mRemaining 1500 and mWidth 80, done is 0.75 and b is 60. Normal-image
    // columns 0..59 are drawn from the left, and the disabled image fills from x 60 on. The clamps
    // keep b in 0..mWidth if mRemaining leaves 0..mPeriod.
    const float done = mPeriod > 0 ? 1.0f - float(mRemaining) / float(mPeriod) : 1.0f;
    int b = int(done * float(mWidth));
    if (b < 0) b = 0;
    if (b > mWidth) b = mWidth;
    if (b > 0) g->DrawImage(mButtonImage, 0, 0, Rect(normal.mX, normal.mY, std::min(b, normal.mWidth), normal.mHeight));
    if (b < disabled.mWidth)
        g->DrawImage(mDisabledImage, b, 0, Rect(disabled.mX + b, disabled.mY, disabled.mWidth - b, disabled.mHeight));
    // The label is drawn over the bar, in the hilite colour while the mouse is over the button.
    if (mFont == nullptr || mLabel.empty()) return;
    const int x = JustifiedLabelX(mLabelJustify, mWidth, mFont->StringWidth(mLabel));
    const int y = LabelBaseline(mHeight, mFont->GetAscent());
    DrawLabel(g, x, y, GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
}

}  // namespace Kavo
