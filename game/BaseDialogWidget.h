#pragma once
// The base of every screen, panel and dialog of the game: a frameless dialog
// without texts or buttons that listens to every kind of control with empty
// defaults, so a UI description can connect any control to the screen that
// owns it. Screens override only what they need.
#include <string>

#include "widgets/CheckboxListener.h"
#include "widgets/Dialog.h"
#include "widgets/DialogListener.h"
#include "widgets/EditListener.h"
#include "widgets/ListListener.h"
#include "widgets/SliderListener.h"

namespace plat {
class CrtLcg;
}

namespace Kavo {

// Told by the screen transitions; the game application mixes it in as well.
class TransitionCallback {
public:
    virtual ~TransitionCallback() = default;
    // The screen switcher calls it with 0 on the incoming screen.
    virtual void OnTransitionStart(int stage) { (void)stage; }
    virtual void Reserved1(int value) { (void)value; }
    virtual void Reserved2(int value) { (void)value; }
};

class BaseDialogWidget : public Dialog,
                         public TransitionCallback,
                         public ListListener,
                         public CheckboxListener,
                         public SliderListener,
                         public EditListener,
                         public DialogListener {
public:
    // Screen arguments the screens keep their own state in; the screen
    // switcher writes the first two before it shows some screens.
    int mScreenArgs[6] = {0, 0, 0, 0, 0, 0};

    // No frame image, no button image, no texts, no buttons.
    BaseDialogWidget(int dialogId, bool modal);
    ~BaseDialogWidget() override;

    // Empty; nothing calls it.
    virtual void ScreenHook() {}
    // The screen has been entered (after it was shown and added).
    virtual void OnEnter() {}
    // The screen has been left (after it was hidden, before it is removed).
    virtual void OnLeave() {}
    // Appends the screen's controls to the test state dump (a JSON array
    // being written); nothing by default.
    virtual void DumpState(std::string& controls) { (void)controls; }
};

// An integer from a up to b excluded, from the C runtime generator:
// a + trunc(r * (b - a) / 32767), where a result equal to b becomes a.
int RandomInRange(int a, int b);
// The same from a generator of the caller's own.
int RandomInRange(plat::CrtLcg& gen, int a, int b);

}  // namespace Kavo
