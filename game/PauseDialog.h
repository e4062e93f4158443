#pragma once
// The panel that covers the board while the game is paused. Any input closes
// it: a click anywhere on it, one of its buttons or the Space key.
#include "game/FlyWidget.h"

namespace Kavo {

class PauseDialog : public FlyWidget_t {
public:
    explicit PauseDialog(const std::string& uiFile);

    void KeyUp(int key) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    void ButtonClicked(int id) override;

private:
    // Result 1 and out, without a sound.
    void Close();
};

}  // namespace Kavo
