// The hidden-object rooms are not built yet: the factory gives no game for
// types 10 and 11.
#include "minigames/MinigameBuilders.h"

namespace Kavo {

MiniGame* BuildRoomGame(const char* roomSet) { (void)roomSet; return nullptr; }

}  // namespace Kavo
