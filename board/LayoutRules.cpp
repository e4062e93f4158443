// Layout_t: free tiles, matching, the deal, the shuffle and re-deal effects, hints.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "board/Layout.h"
#include "board/RandomOrder.h"
#include "board/TileDeck.h"
#include "board/Tileset.h"
#include "platform/CrtRand.h"

namespace Kavo {

bool Layout_t::NothingAbove(int layer, int row, int column) const {
    if (layer >= mLayerCount - 1) return true;
    return !Occupied(layer + 1, row, column) && !Occupied(layer + 1, row, column + 1) &&
           !Occupied(layer + 1, row + 1, column) && !Occupied(layer + 1, row + 1, column + 1);
}

bool Layout_t::IsUncovered(int t) const {
    if (t >= mItemsCount || !ValidTile(t)) return true;
    const CellRecord& c = C(t);
    return NothingAbove(c.layer, c.row, c.column);
}

bool Layout_t::HasFreeSide(int t) const {
    if (!ValidTile(t)) return false;
    const CellRecord& c = C(t);
    if (c.column == 0) return true;
    if (IsUncovered(t) && !Occupied(c.layer, c.row, c.column - 1) && !Occupied(c.layer, c.row + 1, c.column - 1))
        return true;
    return !Occupied(c.layer, c.row, c.column + 2) && !Occupied(c.layer, c.row + 1, c.column + 2);
}

// An absent tile is never free, in every model.
bool Layout_t::IsTileFree(int t) { return ValidTile(t) && C(t).present && IsUncovered(t) && HasFreeSide(t); }

bool Layout_t::IsTileBlocked(const CellRecord* cell, int t) {
    if (cell && cell->special == kSpecialGold) return false;
    return !IsUncovered(t) || !HasFreeSide(t);
}

bool Layout_t::IsHiddenByLayerAbove(int t) const {
    if (!ValidTile(t)) return false;
    const CellRecord& c = C(t);
    if (c.column == 0 || c.layer >= mLayerCount - 1) return false;
    for (int r = c.row; r <= c.row + 2; ++r)
        for (int col = c.column - 1; col <= c.column + 1; ++col)
            if (!Occupied(c.layer + 1, r, col)) return false;
    return true;
}

void Layout_t::UpdateVisibility() {
    for (int t = 0; t < mItemsCount; ++t) {
        bool visible = C(t).present && !IsHiddenByLayerAbove(t);
        for (CellRecord& cell : mTiles[size_t(t)].cell) cell.visible = visible;
    }
}

bool Layout_t::TilesNear(int a, int b) const {
    return std::abs(C(a).column - C(b).column) <= 1 && std::abs(C(a).row - C(b).row) <= 1;
}

bool Layout_t::PlainMatchFaces(int fa, int fb) const {
    // Kind 0 (face -1) is no kind and never matches.
    if (fa < 0 || fb < 0) return false;
    if (fa >= 44 && fb >= 44 && fa == fb) return true;
    int ga = fa >= 44 ? 0 : GroupOfFace(fa);
    int gb = fb >= 44 ? 0 : GroupOfFace(fb);
    return (ga == gb && (ga == 1 || ga == 2)) || fa == fb;
}

bool Layout_t::LooseMatchKinds(int ka, int kb) {
    if (ka <= 0 || kb <= 0) return false;
    if (ka >= 44 && kb >= 44) return true;
    return ka == kb;
}

bool Layout_t::TilesMatch(int a, int b, bool kindsGiven) {
    if (kindsGiven) return PlainMatchFaces(a, b);
    if (!ValidTile(a) || !ValidTile(b)) return false;
    return PlainMatchFaces(C(a).kind - 1, C(b).kind - 1);
}

bool Layout_t::CanRemovePair(int a, int b) {
    if (!ValidTile(a) || !ValidTile(b) || !C(a).present || !C(b).present) return false;
    return TilesMatch(a, b) && IsUncovered(a) && IsUncovered(b) && HasFreeSide(a) && HasFreeSide(b);
}

bool Layout_t::IsCleared() {
    if (HasGoldTiles()) {
        for (int t = 0; t < mItemsCount; ++t)
            if (C(t).present && C(t).special == kSpecialGold) return false;
        return true;
    }
    for (int t = 0; t < mItemsCount; ++t)
        if (C(t).present && (C(t).special == 0 || C(t).special == kSpecialGold)) return false;
    return true;
}

void Layout_t::FindRemovablePairs() {
    mHintIndex = -1;
    mPairs.clear();
    // Each tile's eligibility (present, ordinary or gold, uncovered, a free
    // side) is worked out once; the pairs come in the same (i, j) order as a
    // test of every pair would give them.
    std::vector<int> candidates;
    for (int t = 0; t < mItemsCount; ++t) {
        const CellRecord& c = C(t);
        if (!c.present || (c.special != 0 && c.special != kSpecialGold)) continue;
        if (!HasFreeSide(t) || !IsUncovered(t)) continue;
        candidates.push_back(t);
    }
    // Matching depends on the two kinds alone: each pair of kinds is asked
    // once (0 unknown, 1 no, 2 yes).
    constexpr int kKinds = 64;
    uint8_t known[kKinds][kKinds] = {};
    for (size_t x = 0; x < candidates.size(); ++x) {
        int i = candidates[x];
        int ki = C(i).kind;
        for (size_t y = x + 1; y < candidates.size(); ++y) {
            int j = candidates[y];
            if (C(i).special != C(j).special) continue;
            int kj = C(j).kind;
            bool match;
            if (ki >= 0 && ki < kKinds && kj >= 0 && kj < kKinds) {
                uint8_t& k = known[ki][kj];
                if (k == 0) k = TilesMatch(i, j) ? 2 : 1;
                match = k == 2;
            } else {
                match = TilesMatch(i, j);
            }
            if (match) mPairs.push_back({i, j});
        }
    }
    RandomOrder(mPairs);
}

void Layout_t::CopyDeck(std::vector<int>& deck) const {
    const auto& d = TileDeck();
    deck.assign(d.begin(), d.end());
}

void Layout_t::Shuffle(bool ensureMove) {
    mComboCount = 0;
    mComboMode = false;
    mLastRemovalTick = mTick;
    ClearBlinkEffects();
    std::vector<int> deck;
    CopyDeck(deck);
    RandomOrder(deck);
    int groups = std::max(mLayerCount, 0);
    for (int attempt = 1;; ++attempt) {
        std::vector<std::vector<int>> lists(static_cast<size_t>(groups));
        for (int t = 0; t < kMaxTiles; ++t) {
            const CellRecord& c = C(t);
            if (!c.present || c.special != 0) continue;
            if (c.dealGroup >= 0 && c.dealGroup < groups) lists[size_t(c.dealGroup)].push_back(t);
        }
        for (auto& list : lists) RandomOrder(list);
        const std::vector<std::vector<int>> dealt = lists;
        int n = 0;
        // A group with an odd number of tiles keeps its last one back. Play
        // may pair tiles across groups, so two groups can each hold one
        // tile of a kind whose partners are gone: those leftovers are dealt
        // together as one more list, and no kind is left without a partner.
        std::vector<int> leftovers;
        for (auto& list : lists) {
            const bool odd = list.size() % 2 == 1;
            DealPairs(list, deck, n);
            if (odd) leftovers.push_back(list.back());
        }
        DealPairs(leftovers, deck, n);
        SeparateStackedMatches(dealt);
        FindRemovablePairs();
        if (!ensureMove || !mPairs.empty() || attempt >= 11) break;
    }
}

bool Layout_t::HasStackedMatch(int t) {
    const CellRecord& c = C(t);
    for (int layer = 0; layer < mLayerCount; ++layer) {
        if (layer == c.layer) continue;
        bool found = AnyTilePlacedIn(layer, c.row - 1, c.row + 1, c.column - 1, c.column + 1, [&](int o) {
            return o < mItemsCount && C(o).present && C(o).special == 0 && TilesMatch(t, o);
        });
        if (found) return true;
    }
    return false;
}

void Layout_t::SeparateStackedMatches(const std::vector<std::vector<int>>& groups) {
    // A trade clears every stacked match of the two tiles and makes none
    // elsewhere, so one pass leaves only stacks no trade can part.
    for (const auto& group : groups) {
        for (int u : group) {
            if (!HasStackedMatch(u)) continue;
            for (int w : group) {
                // A tile not dealt yet (kind 0) has no kind to trade.
                if (w == u || C(w).kind == 0 || TilesMatch(u, w)) continue;
                const int ku = C(u).kind, kw = C(w).kind;
                SetTileKind(u, kw);
                SetTileKind(w, ku);
                if (!HasStackedMatch(u) && !HasStackedMatch(w)) break;
                SetTileKind(u, ku);
                SetTileKind(w, kw);
            }
        }
    }
}

std::vector<std::vector<int>> Layout_t::DealGroupLists() const {
    const int groups = std::max(mLayerCount, 0);
    std::vector<std::vector<int>> lists(static_cast<size_t>(groups));
    for (int t = 0; t < kMaxTiles; ++t) {
        const CellRecord& c = C(t);
        if (!c.present || c.special != 0) continue;
        if (c.dealGroup >= 0 && c.dealGroup < groups) lists[size_t(c.dealGroup)].push_back(t);
    }
    return lists;
}

bool Layout_t::TwoFreeOrdinaryTiles() {
    int free = 0;
    for (int t = 0; t < mItemsCount && free < 2; ++t)
        if (C(t).present && C(t).special == 0 && IsTileFree(t)) ++free;
    return free >= 2;
}

namespace {

// The deal's pairing of one list: each tile, in list order, with the first
// later tile not near it (the next one when all are near, or when the list
// holds two), which leaves the list. Of an odd list the last tile left over
// stays at its end.
template <typename Near, typename OnPair>
void PairInDealOrder(std::vector<int>& list, Near near, OnPair onPair) {
    for (size_t k = 1; k < list.size(); ++k) {
        const int e = list[k - 1];
        size_t partnerPos = k;
        if (list.size() > 2) {
            for (size_t p = k; p < list.size(); ++p)
                if (!near(e, list[p])) {
                    partnerPos = p;
                    break;
                }
        }
        onPair(e, list[partnerPos]);
        list.erase(list.begin() + std::ptrdiff_t(partnerPos));
    }
}

// True when the pairing of the list deals a and b together.
template <typename Near>
bool DealtTogether(std::vector<int> list, Near near, int a, int b) {
    bool together = false;
    PairInDealOrder(list, near, [&](int e, int partner) {
        together = together || (e == a && partner == b) || (e == b && partner == a);
    });
    return together;
}

}  // namespace

bool Layout_t::ShuffleCanFreeAPair() {
    auto near = [this](int a, int b) { return TilesNear(a, b); };
    auto isFree = [this](int t) { return t < mItemsCount && IsTileFree(t); };
    const std::vector<std::vector<int>> lists = DealGroupLists();

    // Two free tiles of one group: the order that puts them first deals them
    // together, unless they lie near each other among other tiles.
    for (const auto& list : lists) {
        std::vector<int> free;
        for (int t : list)
            if (isFree(t)) free.push_back(t);
        for (size_t i = 0; i < free.size(); ++i)
            for (size_t j = i + 1; j < free.size(); ++j)
                if (list.size() == 2 || !near(free[i], free[j])) return true;
    }

    // The last tile of each odd group joins the leftovers, dealt together in
    // group order. A tile can be its group's last when the others, in index
    // order (or backwards), pair among themselves before it.
    std::vector<const std::vector<int>*> odd;
    for (const auto& list : lists)
        if (list.size() % 2 == 1) odd.push_back(&list);
    if (odd.size() < 2) return false;
    auto canBeLast = [&](const std::vector<int>& list, int x) {
        for (bool backwards : {false, true}) {
            std::vector<int> order;
            for (int t : list)
                if (t != x) order.push_back(t);
            if (backwards) std::reverse(order.begin(), order.end());
            order.push_back(x);
            PairInDealOrder(order, near, [](int, int) {});
            if (order.back() == x) return true;
        }
        return false;
    };
    std::vector<std::vector<int>> freeLast(odd.size());
    for (size_t g = 0; g < odd.size(); ++g)
        for (int t : *odd[g])
            if (isFree(t) && canBeLast(*odd[g], t)) freeLast[g].push_back(t);

    // For two such free tiles of two groups, the other odd groups offer a last
    // tile near neither, one near the first and one near the second (the
    // pairing of the leftovers depends on which lie near which); every
    // combination is dealt until one pairs the two.
    for (size_t ga = 0; ga < odd.size(); ++ga)
        for (size_t gb = ga + 1; gb < odd.size(); ++gb)
            for (int a : freeLast[ga])
                for (int b : freeLast[gb]) {
                    std::vector<std::vector<int>> choices(odd.size());
                    choices[ga] = {a};
                    choices[gb] = {b};
                    bool possible = true;
                    for (size_t g = 0; g < odd.size() && possible; ++g) {
                        if (g == ga || g == gb) continue;
                        int pick[3] = {-1, -1, -1};
                        for (int t : *odd[g]) {
                            const int kind = near(t, a) ? 1 : near(t, b) ? 2 : 0;
                            if (pick[kind] < 0 && canBeLast(*odd[g], t)) pick[kind] = t;
                        }
                        for (int t : pick)
                            if (t >= 0) choices[g].push_back(t);
                        possible = !choices[g].empty();
                    }
                    if (!possible) continue;
                    std::vector<size_t> at(odd.size(), 0);
                    for (;;) {
                        std::vector<int> leftovers;
                        for (size_t g = 0; g < odd.size(); ++g) leftovers.push_back(choices[g][at[g]]);
                        if (DealtTogether(leftovers, near, a, b)) return true;
                        size_t g = 0;
                        while (g < odd.size() && ++at[g] == choices[g].size()) at[g++] = 0;
                        if (g == odd.size()) break;
                    }
                }
    return false;
}

void Layout_t::DealPairs(std::vector<int>& list, const std::vector<int>& deck, int& n) {
    PairInDealOrder(list, [this](int a, int b) { return TilesNear(a, b); }, [&](int e, int partner) {
        const int kind = deck[size_t(n % kDeckSize)];
        SetTileKind(e, kind);
        SetTileKind(partner, kind);
        ++n;
    });
}

// ---- shuffle and re-deal effects ----

bool Layout_t::HasOpenCellAbove(int t) const {
    const CellRecord& c = C(t);
    if (c.layer + 1 >= mLayerCount - 1) return true;
    return !(Occupied(c.layer + 1, c.row, c.column) && Occupied(c.layer + 1, c.row, c.column + 1) &&
             Occupied(c.layer + 1, c.row + 1, c.column) && Occupied(c.layer + 1, c.row + 1, c.column + 1));
}

void Layout_t::ReleaseShuffleEffect(int t) {
    for (CellRecord& cell : mTiles[size_t(t)].cell) cell.shuffleEffect = nullptr;
}

void Layout_t::StartShuffleEffect() {
    mShuffleHalfway = false;
    mShufflePhase = 1;
    std::vector<int> tiles;
    for (int t = 0; t < mItemsCount; ++t)
        if (C(t).present && C(t).special != kSpecialGold) tiles.push_back(t);
    PlaceShuffleAnims(tiles);
}

size_t Layout_t::PlaceShuffleAnims(const std::vector<int>& tiles) {
    for (int t = 0; t < kMaxTiles; ++t) ReleaseShuffleEffect(t);
    mShuffleEffects.clear();
    if (tiles.empty()) return 0;
    auto first = mArt->MakeShuffleAnim();
    for (size_t i = 1; i < tiles.size(); ++i) mShuffleEffects.push_back(first->Clone());
    mShuffleEffects.insert(mShuffleEffects.begin(), std::move(first));
    size_t next = 0;
    for (int t : tiles) {
        if (!HasOpenCellAbove(t)) continue;
        BoardAnim* anim = mShuffleEffects[next++].get();
        anim->SetPos(C(t).x + 5.0f, C(t).y - 5.0f);
        anim->Restart();
        for (CellRecord& cell : mTiles[size_t(t)].cell) cell.shuffleEffect = anim;
    }
    return next;
}

bool Layout_t::StartReDealEffect() {
    mReDealList.clear();
    std::vector<int> seen;
    for (int b = 0; b < mItemsCount; ++b) {
        const CellRecord& cb = C(b);
        if (!cb.present || cb.special == kSpecialGold) continue;
        bool known = false;
        for (int k : seen)
            if (TilesMatch(cb.kind - 1, k - 1, true)) {
                known = true;
                break;
            }
        if (known) continue;
        int count = 1;
        for (int o = 0; o < mItemsCount; ++o)
            if (o != b && C(o).present && C(o).special != kSpecialGold && TilesMatch(b, o)) ++count;
        if (count % 2 == 1) {
            mReDealList.push_back(b);
            seen.push_back(cb.kind);
        }
    }
    if (mReDealList.empty() || mReDealList.size() % 2 == 1) return false;
    mShuffleHalfway = false;
    mShufflePhase = 2;
    return PlaceShuffleAnims(mReDealList) > 0;
}

void Layout_t::ExchangeShuffledKinds() {
    if (mHistory.empty()) return;
    const auto& deck = TileDeck();
    for (size_t i = 0; i + 1 < mReDealList.size(); i += 2) {
        int a = mReDealList[i], b = mReDealList[i + 1];
        int index = int(double(plat::CrtRand()) * kDeckSize / plat::CRT_RAND_MAX);
        if (index >= kDeckSize) index = 0;
        int kind = deck[size_t(index)];
        for (int t : {a, b}) {
            MoveRecord rec;
            rec.tile = t;
            rec.kind = C(t).kind;
            rec.action = kActionRemoved;
            // In front: the move itself may have recorded an earlier kind
            // of the tile, which undo must end on.
            mHistory.back().moves.insert(mHistory.back().moves.begin(), rec);
            mPending.moves.insert(mPending.moves.begin(), rec);
        }
        SetTileKind(a, kind);
        SetTileKind(b, kind);
        mListener->OnTilesExchanged(&C(a), &C(b));
    }
    mReDealList.clear();
    FindRemovablePairs();
}

void Layout_t::AdvanceShuffleEffects() {
    if (mShufflePhase != 0) {
        bool anyRunning = false;
        for (int t = 0; t < mItemsCount; ++t) {
            CellRecord& c = C(t);
            if (!c.present || !c.shuffleEffect) continue;
            BoardAnim* anim = c.shuffleEffect;
            if (!mShuffleHalfway && anim->CurrentFrame() == anim->FrameCount() / 2) {
                mShuffleHalfway = true;
                if (mShufflePhase == 1)
                    Shuffle(true);
                else
                    ExchangeShuffledKinds();
                mListener->OnShuffleDealt();
            }
            anim->Advance();
            if (anim->IsFinished())
                ReleaseShuffleEffect(t);
            else
                anyRunning = true;
        }
        if (!anyRunning) {
            if (!mShuffleHalfway && !mReDealList.empty() && mReDealList.size() % 2 == 0) {
                ExchangeShuffledKinds();
                mListener->OnShuffleDealt();
            }
            mShufflePhase = 0;
            mListener->OnShuffleFinished();
        }
        return;
    }
    if (!mShuffleEffects.empty()) {
        bool anyRunning = false;
        for (int t = 0; t < mItemsCount; ++t) {
            BoardAnim* anim = C(t).shuffleEffect;
            if (!anim) continue;
            anim->Advance();
            if (anim->IsFinished())
                ReleaseShuffleEffect(t);
            else
                anyRunning = true;
        }
        if (!anyRunning) {
            for (int t = 0; t < kMaxTiles; ++t) ReleaseShuffleEffect(t);
            mShuffleEffects.clear();
        }
    }
}

// ---- hints ----

bool Layout_t::NextHint() {
    if (mPairs.empty()) return false;
    mHintIndex = (mHintIndex + 1) % int(mPairs.size());
    return true;
}

CellRecord* Layout_t::GetHintTile(bool second) {
    if (mHintIndex < 0 || mHintIndex >= int(mPairs.size())) return nullptr;
    const TilePair& p = mPairs[size_t(mHintIndex)];
    return &C(second ? p.second : p.first);
}

CellRecord* Layout_t::FindPartnerOfSelected() {
    if (mSelected < 0) return nullptr;
    for (const TilePair& p : mPairs) {
        if (p.first == mSelected) return &C(p.second);
        if (p.second == mSelected) return &C(p.first);
    }
    return nullptr;
}

void Layout_t::GetMatchingTiles(CellList& list) {
    if (mSelected < 0) return;
    list.push_back(&C(mSelected));
    auto add = [&](int t) {
        if (!TilesMatch(t, mSelected)) return;
        if (std::find(list.begin(), list.end(), &C(t)) != list.end()) return;
        list.push_back(&C(t));
    };
    for (const TilePair& p : mPairs) {
        add(p.first);
        add(p.second);
    }
}

}  // namespace Kavo
