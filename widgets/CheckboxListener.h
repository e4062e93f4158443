#pragma once

namespace Kavo {

// A listener may delete the control (or the dialog holding it) from any of
// these calls: the control touches nothing of itself once a call returns.
class CheckboxListener {
public:
    virtual void CheckboxChecked(int id, bool checked) { (void)id, (void)checked; }

protected:
    ~CheckboxListener() = default;
};

}  // namespace Kavo
