/*
 * Counts a hyperlink's label toward a target by a fixed step on each update. On reaching or
 * overshooting the target it snaps to it and tells the listener once; the shown text is the
 * truncated value with comma separators.
 */
#include "game/NumberLabelWidget.h"

#include <cmath>

#include "app/Common.h"

namespace Kavo {

namespace {

// The value truncated toward zero, kept inside int's range.
int TruncatedInt(float value) {
    // NaN gives 0 and out-of-range values give the int limits, so the float-to-int conversion
    // stays defined.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return int(value);
}

}  // namespace

NumberLabelWidget::NumberLabelWidget(int id, ButtonListener* listener)
    : HyperlinkWidget(id, listener) {}

void NumberLabelWidget::Update() {
    HyperlinkWidget::Update();
    if (mCurrentValue == mTargetValue) return;
    mCurrentValue += mStep;
    if ((mStep > 0 && mCurrentValue >= mTargetValue) ||
        (mStep < 0 && mCurrentValue <= mTargetValue)) {
        mCurrentValue = mTargetValue;
        if (mListener != nullptr) mListener->OnCountFinished(this);
    }
    mLabel = CommaSeparate(TruncatedInt(mCurrentValue));
}

}  // namespace Kavo
