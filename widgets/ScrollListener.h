#pragma once

namespace Kavo {

// A listener may delete the control (or the dialog holding it) from any of
// these calls: the control touches nothing of itself once a call returns.
class ScrollListener {
public:
    virtual void ScrollPosition(int id, double position) { (void)id, (void)position; }

protected:
    ~ScrollListener() = default;
};

}  // namespace Kavo
