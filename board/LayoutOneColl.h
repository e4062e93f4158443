#pragma once
// One-collection board: play goes layer by layer from the top; on the current
// layer exactly one pair matches, and taking it takes the whole layer.
#include "board/Layout.h"

namespace Kavo {

class LayoutOneColl_t : public Layout_t {
public:
    void Undo() override;
    void Shuffle(bool ensureMove) override;
    void MouseMove(int x, int y) override;
    bool TilesMatch(int a, int b, bool kindsGiven = false) override;
    void FindRemovablePairs() override;
    bool CanRemovePair(int a, int b) override;
    bool IsCleared() override;
    void RemoveSelectedPair() override;
    bool IsTileFree(int tile) override;
    bool IsTileBlocked(const CellRecord* cell, int tile) override;
    // This model deals on its own terms: two free ordinary tiles.
    bool ShuffleCanFreeAPair() override { return TwoFreeOrdinaryTiles(); }

    int TopLayer() const;
    int GetCurrentLayer() const { return mCurrentLayer; }

    // Distinct kinds one layer can collect from the deck; further tiles reuse
    // the collected kinds from the third on.
    static constexpr int kMaxLayerKinds = 42;

private:
    bool LayerHasTiles(int layer) const;
    int mCurrentLayer = -1;
};

}  // namespace Kavo
