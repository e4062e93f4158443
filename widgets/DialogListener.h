#pragma once

namespace Kavo {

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
