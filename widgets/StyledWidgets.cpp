/*
 * Constructors and destructors of the styled subclasses: each hands its arguments unchanged to its
 * base class, and the image-name strings are left empty, since nothing in these definitions
 * assigns them.
 */
#include "widgets/StyledWidgets.h"

namespace Kavo {

ZURButtonWidget::ZURButtonWidget(int id, ButtonListener* listener) : ButtonWidget(id, listener) {}
ZURButtonWidget::~ZURButtonWidget() = default;

ZURDialogButton::ZURDialogButton(Image* frameImage, int id, ButtonListener* listener)
    : DialogButton(frameImage, id, listener) {}
ZURDialogButton::~ZURDialogButton() = default;

ZURCheckbox::ZURCheckbox(Image* unchecked, Image* checked, int id, CheckboxListener* listener)
    : Checkbox(unchecked, checked, id, listener) {}
ZURCheckbox::~ZURCheckbox() = default;

ZURSlider::ZURSlider(Image* track, Image* thumb, int id, SliderListener* listener)
    : Slider(track, thumb, id, listener) {}
ZURSlider::~ZURSlider() = default;

}  // namespace Kavo
