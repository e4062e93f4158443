/*
 * Maps a minigame type to its builder. Picture puzzle types pick a catalogue record by a fixed
 * index and pass it on, and the other types call their own builder. Create rejects types out of
 * range and logs a line for games that cannot be built. It also stamps the type on screen-based
 * games for the state dump, and runs the enter hook for every game except the room games.
 */
#include "minigames/MinigameFactory.h"

#include "app/Common.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/MinigameBuilders.h"
#include "minigames/PuzzleCatalogue.h"
#include "platform/Debug.h"

namespace Kavo {

namespace {

// The valid types are 0..15; Create's unsigned compare also rejects negative types, because -1
// converts to a huge unsigned value.
constexpr int TYPE_COUNT = 16;

using PuzzleBuilder = MiniGame* (*)(const PuzzleDefinition&);

// A picture puzzle of the catalogue record at index (wrapped by the
// catalogue); none while the catalogue is empty.
MiniGame* BuildPuzzle(int type, PuzzleBuilder build, int index) {
    // Pick wraps the index, so index 7 still finds a record when the catalogue holds fewer than
    // eight.
    const PuzzleDefinition* def = PuzzleCatalogue::Pick(index);
    if (def == nullptr) {
        plat::OutputDebugString(StrFormat("Minigame %d: no puzzle definitions\n", type).c_str());
        return nullptr;
    }
    return build(*def);
}

MiniGame* Build(int type) {
    switch (type) {
    case 0: return BuildPuzzle(type, BuildNeighbourJigsaw, 0);
    case 1: return BuildPuzzle(type, BuildNeighbourJigsaw, 7);
    case 2: return BuildPuzzle(type, BuildFifteenPuzzle, 1);
    case 3: return BuildPuzzle(type, BuildFifteenPuzzle, 2);
    case 4: return BuildTreeGame();
    case 5: return BuildPuzzle(type, BuildAnySwapJigsaw, 4);
    case 6: return BuildPuzzle(type, BuildAnySwapJigsaw, 6);
    case 7: return BuildPuzzle(type, BuildAnySwapJigsaw, 3);
    case 8: return BuildPuzzle(type, BuildAnySwapJigsaw, 5);
    case 9: return BuildAmuletGame();
    case 10: return BuildRoomGame("ispy2");
    case 11: return BuildRoomGame("ispy1");
    // Reached only for 12..15 after Create's range check, which gives levels 0..3.
    default: return BuildMemoryGame(type - 12);
    }
}

}  // namespace

MiniGame* MinigameFactory::Create(int type) {
    if (static_cast<unsigned>(type) >= TYPE_COUNT) return nullptr;
    MiniGame* game = Build(type);
    if (game == nullptr) {
        plat::OutputDebugString(StrFormat("Minigame %d cannot be played\n", type).c_str());
        return nullptr;
    }
    // Games that are not screens keep no type.
    if (auto* screen = dynamic_cast<MiniGameScreen*>(game)) screen->mGameType = type;
    // Room games are not started here; the board starts them later.
    if (!IsRoomGame(type)) game->Start();
    return game;
}

bool MinigameFactory::IsRoomGame(int type) { return type == 10 || type == 11; }

}  // namespace Kavo
