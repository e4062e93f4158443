#pragma once
// How a board model reports to its owner. Every operation has an empty
// default; tile arguments are the tile's first cell record, list arguments
// are valid only during the call.
#include <vector>

namespace Kavo {

class Graphics;
struct CellRecord;
struct SwapMove;

using CellList = std::vector<CellRecord*>;

class LayoutListener {
public:
    virtual ~LayoutListener() = default;
    virtual void OnPairRemoved(CellRecord* /*tile*/) {}
    virtual void OnNoMatch() {}
    virtual void OnSelect(CellRecord* /*tile*/) {}
    virtual void OnHover(CellRecord* /*tile*/) {}
    virtual void OnTilesExchanged(CellRecord* /*a*/, CellRecord* /*b*/) {}
    virtual void OnNoMoreMoves() {}
    virtual void OnBlockedClick() {}
    virtual void OnPairBonus() {}
    virtual void OnMoveDone() {}
    virtual void OnLevelCleared() {}
    virtual void OnSwapStart(CellRecord* /*a*/, CellRecord* /*b*/, CellRecord* /*bonus*/) {}
    virtual void OnRemoverStart(const CellList& /*tiles*/, CellRecord* /*bonus*/) {}
    virtual void OnChangeStart(const CellList& /*tiles*/, CellRecord* /*bonus*/) {}
    virtual void OnSwapFirstChosen() {}
    virtual void OnChangeFirstChosen() {}
    virtual void OnShuffleDealt() {}
    virtual void OnSwapDone() {}
    virtual void OnChangeDone() {}
    virtual void OnRemoverDone() {}
    virtual void OnShuffleFinished() {}
    virtual void OnBonusTile(int /*code*/, CellRecord* /*tile*/) {}
    virtual void OnBonusCancelled(int /*code*/, CellRecord* /*tile*/) {}
    virtual void DrawLayer(int /*layer*/, Graphics* /*g*/) {}
    virtual void DrawTileOverlay(Graphics* /*g*/, CellRecord* /*tile*/) {}
    virtual void OnCombo(int /*count*/, CellRecord* /*tile*/) {}
    virtual void OnComboMode(CellRecord* /*tile*/) {}
    virtual void OnTargetsChanged(const CellList& /*tiles*/, int /*unused*/) {}
    virtual void OnTargetCount(const CellList& /*tiles*/) {}
    virtual void OnOneCollStep(const CellList& /*layerTiles*/, const CellList& /*unused*/) {}
    virtual void OnTargetAppear(const std::vector<SwapMove>& /*moves*/) {}
};

}  // namespace Kavo
