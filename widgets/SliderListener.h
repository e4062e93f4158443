#pragma once

namespace Kavo {

// A listener may delete the control (or the dialog holding it) from any of
// these calls: the control touches nothing of itself once a call returns.
class SliderListener {
public:
    // value 0..1
    virtual void SliderValueChanged(int id, double value) { (void)id, (void)value; }

protected:
    ~SliderListener() = default;
};

}  // namespace Kavo
