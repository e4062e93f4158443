#pragma once
// Thin subclasses of the toolkit's buttons, check box and slider that the UI
// description loader builds and dresses from a named style. They behave and
// draw exactly as their bases; each only carries one (empty) name per image a
// style can give it.
#include <string>

#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"

namespace Kavo {

class ZURButtonWidget : public ButtonWidget {
public:
    std::string mButtonImageName, mOverImageName, mDownImageName, mDisabledImageName;

    ZURButtonWidget(int id, ButtonListener* listener);
    ~ZURButtonWidget() override;
};

class ZURDialogButton : public DialogButton {
public:
    std::string mButtonImageName, mOverImageName, mDownImageName, mDisabledImageName;

    ZURDialogButton(Image* frameImage, int id, ButtonListener* listener);
    ~ZURDialogButton() override;
};

class ZURCheckbox : public Checkbox {
public:
    std::string mUncheckedImageName, mCheckedImageName;

    ZURCheckbox(Image* unchecked, Image* checked, int id, CheckboxListener* listener);
    ~ZURCheckbox() override;
};

class ZURSlider : public Slider {
public:
    std::string mTrackImageName, mThumbImageName;

    ZURSlider(Image* track, Image* thumb, int id, SliderListener* listener);
    ~ZURSlider() override;
};

}  // namespace Kavo
