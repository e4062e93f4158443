// Layout files from untrusted bytes: load, deal with each model, play a few
// hints, save and restore the board, undo, lint.
#include <cstdint>
#include <string>

#include "FuzzTempFile.h"
#include "app/Buffer.h"
#include "board/Layout.h"
#include "board/LayoutCheck.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"
#include "board/Tileset.h"
#include "platform/CrtRand.h"

using namespace Kavo;

namespace {

// Kept for the whole process: the temp path each input is written to, and one registry with the
// default tileset selected, shared by all three models.
struct World {
    World() {
        file = FuzzTempPath("layoutfuzz", ".lay");
        sets.Add(Tileset::MakeDefault());
        sets.Select(0);
        // The casts let one braced list hold the three model types as Layout_t pointers, so each
        // is given the registry and initialised the same way.
        for (Layout_t* m : {static_cast<Layout_t*>(&plain), static_cast<Layout_t*>(&one),
                            static_cast<Layout_t*>(&swap)}) {
            m->SetTilesets(&sets);
            m->Init();
        }
    }
    std::string file;
    TilesetRegistry sets;
    Layout_t plain;
    LayoutOneColl_t one;
    LayoutSwapColl_t swap;
};

// Takes up to four hint steps, stopping early once NextHint returns false; a hinted pair is
// removed only when CanRemovePair agrees. Ends with one probe and one undo.
void Play(Layout_t& m) {
    for (int i = 0; i < 4 && m.NextHint(); ++i) {
        m.SetSelected(m.GetHintTile(false)->tileIndex);
        m.SetHovered(m.GetHintTile(true)->tileIndex);
        if (m.CanRemovePair(m.GetHovered(), m.GetSelected())) {
            m.RemoveSelectedPair();
            m.CompleteSwap();
        }
    }
    (void)m.TileAt(300, 300);
    (void)m.IsCleared();
    m.Undo();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (!WriteFuzzInput(world.file, data, size)) return 0;
    // Reseeding to 1 on each run makes the shuffles repeat for the same input.
    plat::CrtSrand(1);
    // Only a file the plain model accepts goes further; the other two models load the same file.
    if (!world.plain.LoadPath(world.file)) return 0;
    (void)CheckLayout(world.plain, 2);
    world.plain.Shuffle(true);
    Play(world.plain);
    Buffer buffer;
    // The board is saved and then restored into the same model, and the restored board is undone
    // and swept.
    world.plain.SaveState(buffer);
    world.plain.LoadState(buffer);
    world.plain.Undo();
    world.plain.SweepList();
    if (world.one.LoadPath(world.file)) {
        world.one.Shuffle(true);
        Play(world.one);
    }
    // The swap-collection deal searches neighbours round by round: keep big boards out.
    if (world.plain.GetItemsCount() <= 300 && world.swap.LoadPath(world.file)) {
        world.swap.Shuffle(true);
        Play(world.swap);
        world.swap.UpdateCollection();
    }
    return 0;
}
