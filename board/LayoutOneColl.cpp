/*
 * One-collection rules on top of Layout_t, built around mCurrentLayer, the only layer in play.
 * Shuffle sets it to the topmost occupied layer and gives each layer its own set of kinds. Hover,
 * blocking and pair finding admit only tiles on that layer. Removing a pair sweeps the rest of the
 * layer away and steps down to the next layer that still has tiles. Undo moves the layer back up
 * before the base undo restores tiles, and the board counts as cleared once mCurrentLayer falls
 * below 0.
 */
#include "board/LayoutOneColl.h"

#include <algorithm>

#include "board/RandomOrder.h"
#include "board/TileDeck.h"

namespace Kavo {

int LayoutOneColl_t::TopLayer() const {
    int top = -1;
    // Scans every kMaxTiles slot rather than only mItemsCount.
    for (int t = 0; t < kMaxTiles; ++t)
        if (C(t).present) top = std::max(top, C(t).layer);
    // Never negative: a board with no present tile yields layer 0.
    return std::max(top, 0);
}

bool LayoutOneColl_t::LayerHasTiles(int layer) const {
    for (int t = 0; t < mItemsCount; ++t)
        if (C(t).present && C(t).layer == layer) return true;
    return false;
}

bool LayoutOneColl_t::TilesMatch(int a, int b, bool kindsGiven) {
    if (kindsGiven) return LooseMatchKinds(a + 1, b + 1);
    if (!ValidTile(a) || !ValidTile(b)) return false;
    return LooseMatchKinds(C(a).kind, C(b).kind);
}

bool LayoutOneColl_t::CanRemovePair(int a, int b) {
    if (!ValidTile(a) || !ValidTile(b) || !C(a).present || !C(b).present) return false;
    // Needs matching kinds and both tiles uncovered; no free side is required.
    return TilesMatch(a, b) && IsUncovered(a) && IsUncovered(b);
}

bool LayoutOneColl_t::IsTileFree(int t) { return ValidTile(t) && C(t).present && !IsHiddenByLayerAbove(t); }

// Any tile off the current layer counts as blocked, whatever its neighbours.
bool LayoutOneColl_t::IsTileBlocked(const CellRecord*, int t) { return C(t).layer != mCurrentLayer; }

bool LayoutOneColl_t::IsCleared() { return mCurrentLayer == -1; }

void LayoutOneColl_t::MouseMove(int x, int y) {
    int previous = mHovered;
    int t = TileAt(x, y);
    mHovered = mUnderMouse = t;
    // Hovering the same tile again reports no hover, just as leaving all tiles does.
    if (t < 0 || t == previous) {
        mListener->OnHover(nullptr);
        return;
    }
    // A tile off the current layer clears the hover without calling the listener.
    if (C(t).layer != mCurrentLayer) {
        mHovered = -1;
        return;
    }
    ShowHoverHighlight(t);
    mListener->OnHover(&C(t));
}

void LayoutOneColl_t::Shuffle(bool) {
    std::vector<int> deck;
    CopyDeck(deck);
    RandomOrder(deck);
    mCurrentLayer = TopLayer();
    std::vector<std::vector<int>> lists(size_t(std::max(mLayerCount, 0)));
    for (int t = 0; t < kMaxTiles; ++t)
        if (C(t).present && C(t).layer >= 0 && C(t).layer < int(lists.size())) lists[size_t(C(t).layer)].push_back(t);
    size_t n = 0;
    for (auto& list : lists) {
        if (list.empty()) continue;
        RandomOrder(list);
        // Each layer collects up to 42 distinct kinds by reading the shuffled deck. Reading
        // continues from where the previous layer stopped, because n is shared, and wraps with
        // modulo kDeckSize.
        size_t want = std::min(list.size(), size_t(kMaxLayerKinds));
        std::vector<int> collected;
        while (collected.size() < want) {
            int kind = deck[n % kDeckSize];
            ++n;
            if (std::find(collected.begin(), collected.end(), kind) == collected.end()) collected.push_back(kind);
        }
        // Tiles 0 and 1 share collected[0], the layer's pair, and collected[1] is never given.
        // With 45 tiles, 42 kinds are collected: tiles 2..41 get kinds 2..41, and tile 42 gets
        // 2+(42-42)%40 = 2, tile 43 gets 3. With 42 or fewer tiles, collected.size() equals the
        // list size, so the modulo branch never runs.
        for (size_t i = 0; i < list.size(); ++i) {
            size_t k;
            if (i < 2)
                k = 0;
            else if (i < collected.size())
                k = i;
            else
                k = 2 + (i - collected.size()) % (collected.size() - 2);
            SetTileKind(list[i], collected[k]);
        }
    }
    // Pairs are then searched only on the new current layer.
    FindRemovablePairs();
}

void LayoutOneColl_t::FindRemovablePairs() {
    mHintIndex = -1;
    mPairs.clear();
    std::vector<int> onLayer;
    for (int t = 0; t < mItemsCount; ++t)
        if (C(t).present && C(t).special == 0 && C(t).layer == mCurrentLayer) onLayer.push_back(t);
    for (size_t x = 0; x < onLayer.size(); ++x)
        for (size_t y = x + 1; y < onLayer.size(); ++y)
            if (TilesMatch(onLayer[x], onLayer[y])) mPairs.push_back({onLayer[x], onLayer[y]});
    // Shuffled so the pair offered as a hint varies.
    RandomOrder(mPairs);
}

void LayoutOneColl_t::RemoveSelectedPair() {
    int first = mSelected, second = mHovered;
    EmptyPending();
    // The hovered tile is recorded first; Undo reads that first record to find the layer to go
    // back to.
    RemoveTile(second, kActionRemoved, true);
    RemoveTile(first, kActionRemoved, true);
    mListener->OnPairRemoved(&C(first));
    CellList collected;
    if (mCurrentLayer >= 0 && mCurrentLayer < int(mDrawLists.size())) {
        // The layer's remaining tiles are removed and recorded in the same step, so one Undo
        // returns the whole layer.
        for (CellRecord* cell : mDrawLists[size_t(mCurrentLayer)]) {
            if (!cell->present) continue;
            int t = cell->tileIndex;
            RemoveTile(t, kActionRemoved, true);
            collected.push_back(&C(t));
        }
    }
    PushStep();
    // Layers without tiles are passed over: an empty layer has no pair.
    --mCurrentLayer;
    while (mCurrentLayer >= 0 && !LayerHasTiles(mCurrentLayer)) --mCurrentLayer;
    mHovered = mSelected = mUnderMouse = -1;
    FindRemovablePairs();
    mHintIndex = -1;
    mListener->OnMoveDone();
    CellList none;
    // The listener receives the swept tiles; the second list is always empty here.
    mListener->OnOneCollStep(collected, none);
}

void LayoutOneColl_t::Undo() {
    if (mHistory.empty()) return;
    int restored = -1;
    const UndoStep& step = mHistory.back();
    // step refers into mHistory, so it is read before Layout_t::Undo pops it. The first record's
    // tile lies on the layer that the step cleared.
    if (!step.moves.empty() && ValidTile(step.moves.front().tile)) restored = C(step.moves.front().tile).layer;
    // Back to the layer the step gives back (the layers between were empty).
    mCurrentLayer = restored >= 0 ? restored : mCurrentLayer + 1;
    Layout_t::Undo();
}

}  // namespace Kavo
