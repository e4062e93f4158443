#pragma once
// A hyperlink whose text is a number counting step by step towards a target,
// shown with thousands separators; a listener hears when the count is done.
#include "widgets/ButtonWidget.h"

namespace Kavo {

class NumberLabelWidget;

class NumberLabelListener {
public:
    virtual void OnCountFinished(NumberLabelWidget* label) { (void)label; }

protected:
    ~NumberLabelListener() = default;
};

class NumberLabelWidget : public HyperlinkWidget {
public:
    // The owner sets these directly.
    NumberLabelListener* mListener = nullptr;
    float mCurrentValue = -100000000.0f;
    float mTargetValue = 0.0f;
    float mStep = 1.0f;  // added per update; its sign gives the direction

    NumberLabelWidget(int id, ButtonListener* listener);

    // One step towards the target; the text follows the value but the label
    // does not mark itself dirty.
    void Update() override;
};

}  // namespace Kavo
