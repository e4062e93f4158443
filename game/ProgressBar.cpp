/*
 * Moves a bar's value towards a target by a fixed step per tick, clamps on arrival, counts down a
 * hold and then tells the listener; Draw recomputes the filled part from value over maximum each
 * frame.
 */
#include "game/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Kavo {

void ProgressBar::SetImage(Image* image, const Rect& source) {
    mImage = image;
    mSource = source;
    if (mSource.mWidth == 0 && image != nullptr) mSource = Rect(0, 0, image->GetWidth(), image->GetHeight());
}

void ProgressBar::SetValue(float v, bool immediate) {
    if (immediate) {
        mValue = mTarget = v;
        mHoldCounter = 0;
    } else if (v != mValue) {
        // Only the speed's size is kept; its sign is set to point at the target.
        mSpeed = v > mValue ? std::fabs(mSpeed) : -std::fabs(mSpeed);
        mHoldCounter = 0;
        mTarget = v;
    } else {
        // Same value: motion and target both stop here.
        mTarget = mValue = v;
        mSpeed = 0;
    }
}

void ProgressBar::Update() {
    if (mValue != mTarget) {
        mValue += mSpeed;
        // Overshoot is clamped, for example value 0.9, speed 0.25, target 1 gives 1.15, set back
        // to 1, and the hold starts.
        if ((mSpeed > 0 && mValue >= mTarget) || (mSpeed < 0 && mValue <= mTarget)) {
            mValue = mTarget;
            mHoldCounter = mHoldTicks;
        }
    }
    // The listener hears once, on the tick the counter falls to 0; an immediate SetValue clears
    // the counter without telling it.
    if (mHoldCounter >= 1) {
        mHoldCounter--;
        if (mHoldCounter == 0 && mListener != nullptr) mListener->OnValueReached(this);
    }
}

void ProgressBar::GetFillRect() {
    const int extent = mVertical ? mSource.mHeight : mSource.mWidth;
    // Example: value 30, maximum 60, source height 100 fills 50 rows, capped at the full extent.
    const double part = mMaximum > 0 ? static_cast<double>(mValue) / mMaximum * extent : 0.0;
    mFill = (std::isfinite(part) && part > 0) ? static_cast<int>(std::min(part, static_cast<double>(extent))) : 0;
    if (mFill <= 0) {
        mFillRect.mWidth = 0;
        mFillRect.mHeight = 0;
        return;
    }
    if (mVertical) {
        // Vertical fill takes the bottom rows of the source and is drawn lowered by the unfilled
        // height, so the bar grows upwards.
        mFillRect = Rect(mSource.mX, mSource.mY + mSource.mHeight - mFill, mSource.mWidth, mFill);
        mDrawX = mX;
        mDrawY = mY + mYOffset + static_cast<float>(mSource.mHeight - mFill);
    } else {
        mFillRect = Rect(mSource.mX, mSource.mY, mFill, mSource.mHeight);
        mDrawX = mX;
        mDrawY = mY + mYOffset;
    }
}

void ProgressBar::Draw(Graphics* g) {
    GetFillRect();
    if (mFill <= 0 || mImage == nullptr) return;
    g->DrawImage(mImage, static_cast<int>(mDrawX), static_cast<int>(mDrawY), mFillRect);
}

}  // namespace Kavo
