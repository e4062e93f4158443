#pragma once

namespace Kavo {

// A listener may delete the control (or the dialog holding it) from any of
// these calls: the control touches nothing of itself once a call returns.
class DialogListener {
public:
    virtual void DialogButtonPress(int dialogId, int buttonId) { (void)dialogId, (void)buttonId; }
    virtual void DialogButtonClicked(int dialogId, int buttonId) {
        (void)dialogId, (void)buttonId;
    }

protected:
    ~DialogListener() = default;
};

}  // namespace Kavo
