#pragma once
// The builders the factory calls, one per kind of minigame, each defined
// beside its game. A builder makes the game ready for its enter hook, or
// returns none (after a debug output line) when the game cannot be played.
#include "minigames/MiniGame.h"

namespace Kavo {

struct PuzzleDefinition;

MiniGame* BuildNeighbourJigsaw(const PuzzleDefinition& def);  // types 0, 1
MiniGame* BuildFifteenPuzzle(const PuzzleDefinition& def);    // types 2, 3
MiniGame* BuildAnySwapJigsaw(const PuzzleDefinition& def);    // types 5..8
MiniGame* BuildTreeGame();                                     // type 4
MiniGame* BuildAmuletGame();                                   // type 9
// Room set "ispy2" (type 10) or "ispy1" (type 11).
MiniGame* BuildRoomGame(const char* roomSet);
MiniGame* BuildMemoryGame(int level);  // types 12..15, level = type - 12

}  // namespace Kavo
