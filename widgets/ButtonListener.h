#pragma once

namespace Kavo {

// Events of a push button; every call carries the button's id.
// A listener may delete the control (or the dialog holding it) from any of
// these calls: the control touches nothing of itself once a call returns.
class ButtonListener {
public:
    virtual void ButtonPressedCount(int id, int clickCount) {
        (void)clickCount;
        ButtonPress(id);
    }
    virtual void ButtonPress(int id) { (void)id; }
    // Released over the button while the application has focus.
    virtual void ButtonClicked(int id) { (void)id; }
    // Every update while the button is down and the pointer is over it.
    virtual void ButtonHeld(int id) { (void)id; }
    virtual void ButtonMouseEnter(int id) { (void)id; }
    virtual void ButtonMouseLeave(int id) { (void)id; }
    virtual void ButtonMouseMove(int id, int x, int y) { (void)id, (void)x, (void)y; }
    // A button that re-enabled itself after a countdown.
    virtual void ButtonRecharged(int id) { (void)id; }

protected:
    ~ButtonListener() = default;
};

}  // namespace Kavo
