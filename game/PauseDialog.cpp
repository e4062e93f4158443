/*
 * Closes the pause panel on any input, each path going through Close, which sets result 1 and
 * state 2.
 */
#include "game/PauseDialog.h"

namespace Kavo {

PauseDialog::PauseDialog(const std::string& uiFile) : FlyWidget_t(uiFile, 0, true) {}

void PauseDialog::Close() {
    mFlyResult = 1;
    mState = 2;
}

void PauseDialog::KeyUp(int key) {
    if (key == 32) Close();
}

void PauseDialog::MouseUpCode(int x, int y, int clickCode) {
    // The base class handles the click first, whatever it hit.
    FlyWidget_t::MouseUpCode(x, y, clickCode);
    Close();
}

void PauseDialog::ButtonClicked(int id) {
    (void)id;
    Close();
}

}  // namespace Kavo
