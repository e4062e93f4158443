#pragma once
// The panel that flies in when a room is cleared. Button 1, Esc or Enter
// flies it out; once out it reports (its dialog id, 1) to its listener, the
// hidden-object screen, which ends the game.
#include <string>

#include "game/FlyWidget.h"

namespace Kavo {

class RoomClearMessage : public FlyWidget_t {
public:
    explicit RoomClearMessage(const std::string& uiFile);

    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;
    void KeyUp(int key) override;
};

}  // namespace Kavo
