#pragma once
// Turns a minigame type 0..15 into a ready game. Picture puzzles get their
// definition from the puzzle catalogue; every game but the room games has
// its enter hook run here (the board starts a room game itself, after its
// covering shadow).
#include "minigames/MiniGame.h"

namespace Kavo {

class MinigameFactory {
public:
    // The new game, owned by the caller; none for a type outside 0..15 and
    // none (with a debug output line) for a game that cannot be played.
    static MiniGame* Create(int type);
    // 10 and 11, the hidden-object rooms.
    static bool IsRoomGame(int type);
};

}  // namespace Kavo
