// Kinds of minigame that are not built yet: the factory gives no game for
// them. Each kind's own source file takes its builder over from here.
#include "minigames/MinigameBuilders.h"

namespace Kavo {

MiniGame* BuildTreeGame() { return nullptr; }
MiniGame* BuildAmuletGame() { return nullptr; }
MiniGame* BuildMemoryGame(int level) { (void)level; return nullptr; }

}  // namespace Kavo
