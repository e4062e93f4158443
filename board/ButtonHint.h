#pragma once
// The board's hint button: a click starts a recharge during which the button
// is disabled and shows the recharge as a bar (the normal look grows from the
// left over the disabled look); at the end the listener hears
// ButtonRecharged.
#include "widgets/ButtonWidget.h"

namespace Kavo {

class ButtonHint : public ButtonWidget {
public:
    ButtonHint(int id, ButtonListener* listener);

    // Takes the look of a described button: rectangle, source rectangles,
    // state images, transparencies, label colours, font and label.
    void CopyLook(ButtonWidget& from);
    void MouseUpCode(int x, int y, int clickCode) override;
    void Update() override;
    void Draw(Graphics* g) override;
    bool IsRecharging() const { return mRecharging; }
    // Held, the button is disabled whether or not it recharges (the board
    // takes no move); released, it is disabled only while it recharges.
    void SetHeld(bool held);

    bool mRunning = true;  // the recharge counts only while set
    bool mRecharging = false;
    bool mHeld = false;
    int mRemaining = 6000;
    int mPeriod = 6000;
};

}  // namespace Kavo
