#pragma once
// Swap-collection board: the player exchanges the places of two tiles; an
// exchange that puts a tile beside one of its kind collects every such
// touching pair. Tiles left without any neighbour go with a tile of their kind.
#include <vector>

#include "board/Layout.h"

namespace Kavo {

struct SwapMove {
    int tile = 0;
    float targetColumn = 0, targetRow = 0, targetLayer = 0;
    float oldColumn = 0, oldRow = 0, oldLayer = 0;
};

class LayoutSwapColl_t : public Layout_t {
public:
    void GetMatchingTiles(CellList& list) override;
    void Shuffle(bool ensureMove) override;
    void MouseMove(int x, int y) override;
    bool TilesMatch(int a, int b, bool kindsGiven = false) override;
    void FindRemovablePairs() override;
    bool CanRemovePair(int a, int b) override;
    bool IsCleared() override;
    void CompleteSwap() override;
    void UpdateCollection() override;
    void RemoveSelectedPair() override;
    bool IsTileFree(int tile) override;
    void TargetDone(int n) override;
    bool IsTileBlocked(const CellRecord* cell, int tile) override;
    void CompleteChange() override;
    // This model deals on its own terms: two free ordinary tiles.
    bool ShuffleCanFreeAPair() override { return TwoFreeOrdinaryTiles(); }

    bool IsNeighbour(int a, int b) const;
    // Present ordinary tiles other than t that are its neighbours, index order.
    std::vector<int> Neighbours(int t) const;
    bool HasNeighbour(int t) const;
    bool PickMatchingNeighbour(int t, const std::vector<int>& list, int& out);
    int PickKind(const std::vector<int>& listA, const std::vector<int>& listB) const;
    // The first deal-deck kind that matches none of the given kinds; 0 when none.
    int PickKindOf(const std::vector<int>& kindsA, const std::vector<int>& kindsB) const;
    void DealPair(int a, int b, int depth = 0);
    void RemoveIsolated(CellList& removed);
    // The move step: lone tiles flown beside other tiles. Nothing starts it
    // in the game; CollectAfterMoves is its entry.
    void CollectAfterMoves();
    void GatherMoves();
    int NearestOther(int t) const;
    // False when no place beside b is inside the grid and free.
    bool TargetCell(int a, int b, int& layer, int& row, int& column) const;
    void MoveTile(const SwapMove& move);

    int GetPartnerA() const { return mPartnerA; }
    int GetPartnerB() const { return mPartnerB; }
    const std::vector<SwapMove>& GetMoveList() const { return mMoves; }
    // Bad deal attempts made by the last Shuffle (tests read it).
    int GetBadAttempts() const { return mBadAttempts; }
    int GetAttempts() const { return mAttempts; }

    // Fixing rounds one group may take before the attempt is given up.
    static constexpr int kMaxFixRounds = 1000;
    static constexpr int kMaxDealAttempts = 51;

private:
    // Kinds of the tiles in the list (non-zero ones).
    std::vector<int> KindsOf(const std::vector<int>& tiles) const;
    bool PlainKindsMatch(int ka, int kb) const { return PlainMatchFaces(ka - 1, kb - 1); }
    bool IsOrdinaryPresent(int t) const { return C(t).present && C(t).special == 0; }
    // False when the group cannot be fixed (no rounds left or nothing to change).
    bool FixGroup(const std::vector<int>& list);

    std::vector<SwapMove> mMoves;
    int mLanded = 0;
    int mPartnerA = -1, mPartnerB = -1;
    std::vector<int> mDealDeck;
    int mChangeSerial = -1;  // pending serial of an unpushed change bonus
    int mBadAttempts = 0;
    int mAttempts = 0;
};

}  // namespace Kavo
