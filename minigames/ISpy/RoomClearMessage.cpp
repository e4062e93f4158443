/*
 * Turns the clear panel's input into its fly-out: the fly result becomes 1 and the state 2.
 */
#include "minigames/ISpy/RoomClearMessage.h"

#include "effects/EffectSound.h"

namespace Kavo {

RoomClearMessage::RoomClearMessage(const std::string& uiFile) : FlyWidget_t(uiFile, 0, true) {}

void RoomClearMessage::ButtonClicked(int id) {
    if (id != 1) return;
    mFlyResult = 1;
    mState = 2;
}

void RoomClearMessage::ButtonMouseEnter(int id) {
    if (id != -1) PlayEffectSound("MouseEnter");
}

void RoomClearMessage::KeyUp(int key) {
    FlyWidget_t::KeyUp(key);
    // 27 and 13 are the Esc and Enter key codes; the base class handles the key first.
    if (key == 27 || key == 13) ButtonClicked(1);
}

}  // namespace Kavo
