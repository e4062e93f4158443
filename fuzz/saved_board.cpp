// Saved boards from untrusted bytes: load, then save, undo and search pairs.
#include <cstdint>

#include "app/Buffer.h"
#include "board/Layout.h"
#include "board/Tileset.h"

using namespace Kavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TilesetRegistry sets;
    // One registry and one model are built on the first call and kept for the process, so each
    // input loads over whatever the previous run left.
    static Layout_t* model = [] {
        sets.Add(Tileset::MakeDefault());
        sets.Select(0);
        auto* m = new Layout_t;
        m->SetTilesets(&sets);
        m->Init();
        return m;
    }();
    Buffer in;
    in.SetData(data, int(size));
    // Input that LoadState rejects ends the run; otherwise the loaded board is saved, rebuilt and
    // searched, then undone until its history is empty.
    if (!model->LoadState(in)) return 0;
    Buffer out;
    model->SaveState(out);
    model->BuildDrawOrder();
    model->UpdateVisibility();
    model->FindRemovablePairs();
    while (!model->GetHistory().empty()) model->Undo();
    (void)model->IsCleared();
    (void)model->TileAt(200, 200);
    return 0;
}
