// The picture puzzles are not built yet.
#include "minigames/MinigameBuilders.h"

namespace Kavo {

MiniGame* BuildNeighbourJigsaw(const PuzzleDefinition& def) { (void)def; return nullptr; }
MiniGame* BuildFifteenPuzzle(const PuzzleDefinition& def) { (void)def; return nullptr; }
MiniGame* BuildAnySwapJigsaw(const PuzzleDefinition& def) { (void)def; return nullptr; }

}  // namespace Kavo
