// The factory's hidden-object games: the room set's one room activated,
// selected and loaded, then the screen that the board starts later.
#include "app/Common.h"
#include "minigames/ISpy/ISpyWidget.h"
#include "minigames/ISpy/Room.h"
#include "minigames/ISpy/RoomCatalogue.h"
#include "minigames/MinigameBuilders.h"
#include "platform/Debug.h"

namespace Kavo {

MiniGame* BuildRoomGame(const char* roomSet) {
    auto* screen = new ISpyWidget();
    RoomCatalogue& catalogue = RoomCatalogue::Instance();
    catalogue.ActivateRooms({roomSet}, true);
    Room_t* room = catalogue.SelectRoom(roomSet);
    catalogue.LoadActiveRooms();
    // A room that is missing, has no set, or has nothing left to find once
    // its pictures are loaded could never be finished.
    if (room == nullptr || room->RemainingCount() == 0) {
        plat::OutputDebugString(StrFormat("Room %s cannot be played\n", roomSet).c_str());
        delete screen;
        return nullptr;
    }
    return screen;
}

}  // namespace Kavo
