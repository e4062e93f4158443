/*
 * Implements a swap-and-collect variant of the board: exchanging the kinds of two tiles brings
 * same-kind tiles next to each other, and such neighbour pairs are removed. CanRemovePair decides
 * whether a swap would create a neighbour match and stores the partners in mPartnerA and
 * mPartnerB. RemoveSelectedPair then starts the owner's swap effect, and CompleteSwap exchanges
 * the kinds, collects, removes lone tiles and pushes one undo step. The change bonus
 * (CompleteChange) leaves its records pending for UpdateCollection to join. Lone tiles can also be
 * slid beside others (GatherMoves); once TargetDone has counted every landing, CollectAfterMoves
 * runs. mAwaitedEnd names the owner callback that is awaited. Shuffle deals kinds so that, as far
 * as it can, no two neighbours share a kind.
 */
#include "board/LayoutSwapColl.h"

#include <algorithm>
#include <cstdlib>

#include "board/RandomOrder.h"
#include "platform/CrtRand.h"

namespace Kavo {

// Neighbours share a layer and lie within one column and two rows, or two columns and one row. For
// example, columns and rows (4,4) and (5,6) give dc 1 and dr 2, so they are neighbours; (4,4) and
// (6,6) are not. A tile counts as its own neighbour, so callers exclude o == t.
bool LayoutSwapColl_t::IsNeighbour(int a, int b) const {
    const CellRecord& ca = C(a);
    const CellRecord& cb = C(b);
    if (ca.layer != cb.layer) return false;
    int dc = std::abs(ca.column - cb.column), dr = std::abs(ca.row - cb.row);
    return (dc <= 1 && dr <= 2) || (dc <= 2 && dr <= 1);
}

// The scan only gathers tiles, because the predicate returns false. Sorting by index keeps the
// callers' iteration order independent of the scan order.
std::vector<int> LayoutSwapColl_t::Neighbours(int t) const {
    // Neighbours lie within two rows and two columns: only those places are
    // looked at.
    const CellRecord& c = C(t);
    std::vector<int> out;
    AnyTilePlacedIn(c.layer, c.row - 2, c.row + 2, c.column - 2, c.column + 2, [&](int o) {
        if (o != t && IsOrdinaryPresent(o) && IsNeighbour(t, o)) out.push_back(o);
        return false;
    });
    std::sort(out.begin(), out.end());
    return out;
}

// Stops at the first neighbour, because the predicate returns true.
bool LayoutSwapColl_t::HasNeighbour(int t) const {
    const CellRecord& c = C(t);
    return AnyTilePlacedIn(c.layer, c.row - 2, c.row + 2, c.column - 2, c.column + 2,
                           [&](int o) { return o != t && IsOrdinaryPresent(o) && IsNeighbour(t, o); });
}

// Kindless tiles (kind 0) are skipped, so neighbours that are not dealt yet exclude no kind in
// PickKind.
std::vector<int> LayoutSwapColl_t::KindsOf(const std::vector<int>& tiles) const {
    std::vector<int> kinds;
    for (int t : tiles)
        if (C(t).kind != 0) kinds.push_back(C(t).kind);
    return kinds;
}

// In this model only exactly equal kinds match. Kind 0 never matches, and when kinds are passed
// directly a negative kind never matches.
bool LayoutSwapColl_t::TilesMatch(int a, int b, bool kindsGiven) {
    if (kindsGiven) return a >= 0 && a == b;
    if (!ValidTile(a) || !ValidTile(b)) return false;
    return C(a).kind != 0 && C(a).kind == C(b).kind;
}

// No free-side rule here: a tile is free when it is present and not hidden by the layer above.
bool LayoutSwapColl_t::IsTileFree(int t) { return ValidTile(t) && C(t).present && !IsHiddenByLayerAbove(t); }

bool LayoutSwapColl_t::IsTileBlocked(const CellRecord*, int t) { return !IsUncovered(t); }

bool LayoutSwapColl_t::IsCleared() {
    if (HasGoldTiles()) {
        for (int t = 0; t < mItemsCount; ++t)
            if (C(t).present && C(t).special == kSpecialGold) return false;
        return true;
    }
    return CountPlayable() <= 2;
}

// In normal mode a covered tile cannot be hovered; in bonus mode a special tile cannot.
// mUnderMouse keeps the raw tile. The listener is told of the tile only when the hover changes;
// otherwise it gets null.
void LayoutSwapColl_t::MouseMove(int x, int y) {
    int previous = mHovered;
    int t = TileAt(x, y);
    mHovered = mUnderMouse = t;
    if (t >= 0) {
        if (mBonusMode == 0) {
            if (!IsUncovered(t)) mHovered = -1;
        } else if (C(t).special != 0) {
            mHovered = -1;
        }
    }
    if (mHovered >= 0 && mHovered != previous) {
        ShowHoverHighlight(mHovered);
        mListener->OnHover(&C(mHovered));
    } else {
        mListener->OnHover(nullptr);
    }
}

// Draws at random among the matching tiles; on false, out is left unchanged.
bool LayoutSwapColl_t::PickMatchingNeighbour(int t, const std::vector<int>& list, int& out) {
    std::vector<int> matching;
    for (int o : list)
        if (PlainKindsMatch(C(t).kind, C(o).kind)) matching.push_back(o);
    if (matching.empty()) return false;
    out = matching[size_t(plat::CrtRand()) % matching.size()];
    return true;
}

// Swapping puts a's kind in b's place, so mPartnerA is a neighbour of b, other than a, that
// matches a; mPartnerB works the same way the other way round. The partners are reset only after
// the validity check, and CompleteSwap reads them.
bool LayoutSwapColl_t::CanRemovePair(int a, int b) {
    if (!ValidTile(a) || !ValidTile(b) || !IsOrdinaryPresent(a) || !IsOrdinaryPresent(b)) return false;
    mPartnerA = mPartnerB = -1;
    std::vector<int> na = Neighbours(a), nb = Neighbours(b);
    na.erase(std::remove(na.begin(), na.end(), b), na.end());
    nb.erase(std::remove(nb.begin(), nb.end(), a), nb.end());
    int p = -1;
    if (PickMatchingNeighbour(a, nb, p)) mPartnerA = p;
    if (PickMatchingNeighbour(b, na, p)) mPartnerB = p;
    return mPartnerA >= 0 || mPartnerB >= 0;
}

// mSwapPair holds the hovered tile, then the selected one. Their pictures stay hidden while the
// owner's swap effect runs, until CompleteSwap.
void LayoutSwapColl_t::RemoveSelectedPair() {
    mSwapPair[0] = mHovered;
    mSwapPair[1] = mSelected;
    EmptyPending();
    mAwaitedEnd = kEndSwap;
    mListener->OnSwapStart(&C(mSelected), &C(mHovered), nullptr);
    for (int t : mSwapPair)
        if (C(t).picture) C(t).picture->shown = false;
    mHovered = mSelected = mUnderMouse = mHintIndex = -1;
}

// Each removal is recorded before SetTileKind exchanges the kinds, so the step's records hold the
// kinds from before the swap.
void LayoutSwapColl_t::CompleteSwap() {
    int h = mSwapPair[0], s = mSwapPair[1];
    if (!ValidTile(h) || !ValidTile(s)) return;
    int kh = C(h).kind, ks = C(s).kind;
    CellList collected;
    if (mPartnerA >= 0) {
        collected.push_back(&C(s));
        collected.push_back(&C(mPartnerA));
        RemoveTile(s, kActionRemoved, true);
        RemoveTile(mPartnerA, kActionRemoved, true);
        RecordMove(h, kActionRemoved, true);
    }
    if (mPartnerB >= 0) {
        collected.push_back(&C(h));
        collected.push_back(&C(mPartnerB));
        RemoveTile(h, kActionRemoved, true);
        RemoveTile(mPartnerB, kActionRemoved, true);
        RecordMove(s, kActionRemoved, true);
    }
    // A swap exchanges kinds only; both tiles keep their places.
    SetTileKind(h, ks);
    SetTileKind(s, kh);
    for (int t : {h, s})
        if (C(t).picture) C(t).picture->shown = true;
    mSwapPair[0] = mSwapPair[1] = -1;
    mAwaitedEnd = kEndNone;
    CellList isolated;
    RemoveIsolated(isolated);
    FindRemovablePairs();
    // The owner hears of targets only when the swap collected something. The lone tiles go at the
    // end of the list and get their own count.
    if (!collected.empty()) {
        // The owner takes the lone tiles off with an effect and collects again.
        if (!isolated.empty()) mAwaitedEnd = kEndCollection;
        collected.insert(collected.end(), isolated.begin(), isolated.end());
        mListener->OnTargetsChanged(collected, 0);
        mListener->OnTargetCount(isolated);
    }
    mPartnerA = mPartnerB = -1;
    // All of the swap's records form a single undo step.
    PushStep();
    mHovered = mSelected = mUnderMouse = -1;
    mBonusMode = 0;
    mListener->OnSwapDone();
}

// The whole scan repeats while anything was removed, because a removal can leave other tiles
// without a neighbour. Each lone tile goes with the lowest-index present ordinary tile of its
// kind, if there is one.
void LayoutSwapColl_t::RemoveIsolated(CellList& removed) {
    for (bool again = true; again;) {
        again = false;
        for (int b = 0; b < mItemsCount; ++b) {
            if (!IsOrdinaryPresent(b) || HasNeighbour(b)) continue;
            // These records hold kinds the move may already have changed:
            // in front, so that undo ends on the kinds recorded before.
            RemoveTile(b, kActionRemoved, false);
            RecordMove(b, kActionRemoved, false);
            removed.push_back(&C(b));
            again = true;
            for (int o = 0; o < mItemsCount; ++o)
                if (o != b && IsOrdinaryPresent(o) && C(o).kind == C(b).kind) {
                    RemoveTile(o, kActionRemoved, false);
                    RecordMove(o, kActionRemoved, false);
                    removed.push_back(&C(o));
                    break;
                }
        }
    }
}

// Hint pairs (g, n): h is another uncovered tile of g's kind, and n is a random uncovered
// neighbour of h. Swapping g with n puts g's kind next to h. The checks before each push cap the
// list at 21: at 20 one more is pushed, then both loops stop.
void LayoutSwapColl_t::FindRemovablePairs() {
    mHintIndex = -1;
    mPairs.clear();
    std::vector<int> order(size_t(std::max(mItemsCount, 0)));
    for (int i = 0; i < mItemsCount; ++i) order[size_t(i)] = i;
    RandomOrder(order);
    // Each tile's eligibility is worked out once, and only tiles of equal
    // kind are paired: the (x, y) positions come in the same order as a test
    // of every pair of positions would give them, with the same draws.
    std::vector<int> position(order.size());
    // Rank of each tile in the random order; comparing ranks visits each unordered g, h once.
    for (size_t x = 0; x < order.size(); ++x) position[size_t(order[x])] = int(x);
    std::vector<std::vector<int>> byKind(64);
    for (int g : order)
        if (IsOrdinaryPresent(g) && C(g).kind > 0 && C(g).kind < 64 && IsUncovered(g)) byKind[size_t(C(g).kind)].push_back(g);
    for (size_t x = 0; x < order.size() && mPairs.size() <= 20; ++x) {
        int g = order[x];
        if (!IsOrdinaryPresent(g) || C(g).kind <= 0 || C(g).kind >= 64 || !IsUncovered(g)) continue;
        for (int h : byKind[size_t(C(g).kind)]) {
            if (mPairs.size() > 20) break;
            if (position[size_t(h)] <= int(x)) continue;
            std::vector<int> around = Neighbours(h);
            RandomOrder(around);
            for (int n : around) {
                // Exchanging g with itself would move nothing.
                if (n == g || !IsUncovered(n)) continue;
                mPairs.push_back({g, n});
                break;
            }
        }
    }
    // The final reorder keeps the hint order from following the scan.
    RandomOrder(mPairs);
}

// The selected tile comes first, then each hint partner of it once.
void LayoutSwapColl_t::GetMatchingTiles(CellList& list) {
    if (mSelected < 0) return;
    list.push_back(&C(mSelected));
    for (const TilePair& p : mPairs) {
        int other = p.first == mSelected ? p.second : p.second == mSelected ? p.first : -1;
        if (other < 0) continue;
        if (std::find(list.begin(), list.end(), &C(other)) == list.end()) list.push_back(&C(other));
    }
}

void LayoutSwapColl_t::UpdateCollection() {
    // A change bonus leaves its records unpushed for this collection to join;
    // anything else in the pending step was pushed with its own move already.
    bool keep = mChangeSerial == mPendingSerial && mPendingPushedAt < 0;
    if (!keep) EmptyPending();
    mChangeSerial = -1;
    mAwaitedEnd = kEndNone;
    CellList collected;
    for (int i = 0; i < mItemsCount; ++i) {
        if (!IsOrdinaryPresent(i)) continue;
        // Each tile is taken with its first equal-kind neighbour in index order; a tile already
        // removed is skipped by the check above.
        for (int n : Neighbours(i)) {
            if (C(n).kind != C(i).kind || C(i).kind == 0) continue;
            collected.push_back(&C(i));
            collected.push_back(&C(n));
            RemoveTile(i, kActionRemoved, false);
            RemoveTile(n, kActionRemoved, false);
            RecordMove(i, kActionRemoved, false);
            RecordMove(n, kActionRemoved, false);
            break;
        }
    }
    CellList isolated;
    RemoveIsolated(isolated);
    FindRemovablePairs();
    if (!collected.empty()) {
        if (!isolated.empty()) mAwaitedEnd = kEndCollection;
        collected.insert(collected.end(), isolated.begin(), isolated.end());
        mListener->OnTargetsChanged(collected, 0);
        mListener->OnTargetCount(isolated);
    }
    // An undo step is pushed only when records exist, so a collection of nothing adds no step.
    if (!mPending.moves.empty()) PushStep();
}

// Every present tile of the hovered kind B, including the hovered tile itself, takes the selected
// kind A. Records are made before SetTileKind, so undo brings back B. mChangeSerial marks the
// pending records for UpdateCollection to join.
void LayoutSwapColl_t::CompleteChange() {
    int first = mSelected, second = mHovered;
    if (!ValidTile(first) || !ValidTile(second) || mBonusTile < 0) return;
    int A = C(first).kind, B = C(second).kind;
    EmptyPending();
    CellList changed;
    for (int t = 0; t < mItemsCount; ++t) {
        if (t == first || !C(t).present || C(t).kind != B) continue;
        changed.push_back(&C(t));
        RecordMove(t, kActionRemoved, true);
        SetTileKind(t, A);
    }
    int bonus = mBonusTile;
    RemoveTile(bonus, kActionRemoved, true);
    // The owner's change effect runs over the changed tiles and then collects.
    if (!changed.empty()) mAwaitedEnd = kEndCollection;
    mListener->OnChangeStart(changed, &C(bonus));
    mHovered = mSelected = mUnderMouse = mBonusTile = mHintIndex = -1;
    FindRemovablePairs();
    mBonusMode = 0;
    mChangeSerial = mPendingSerial;
    mListener->OnChangeDone();
}

// ---- the deal ----

int LayoutSwapColl_t::PickKindOf(const std::vector<int>& kindsA, const std::vector<int>& kindsB) const {
    // Returns the first deck kind that matches none of the given kinds; the deck is reordered at
    // random before use. Returns 0 when every kind is excluded.
    for (int kind : mDealDeck) {
        bool excluded = false;
        for (int k : kindsA) excluded = excluded || PlainKindsMatch(kind, k);
        for (int k : kindsB) excluded = excluded || PlainKindsMatch(kind, k);
        if (!excluded) return kind;
    }
    return 0;
}

int LayoutSwapColl_t::PickKind(const std::vector<int>& listA, const std::vector<int>& listB) const {
    return PickKindOf(KindsOf(listA), KindsOf(listB));
}

// Pairs a's kindless neighbours with b's, min(|ra|, |rb|) rounds in all, each pair taking a kind
// that none of its neighbours hold; each new pair then deals its own neighbours. Each round
// prefers two tiles that are not neighbours of each other. The lists start with a and b, so when a
// and b are far apart the first round deals them.
void LayoutSwapColl_t::DealPair(int a, int b, int depth) {
    // Each level gives two kindless tiles a kind, so the depth stays below
    // half the tile count; the guard only keeps a broken board finite.
    if (depth > kMaxTiles) return;
    auto kindless = [&](int t) { return C(t).kind == 0; };
    std::vector<int> ra{a}, rb{b};
    for (int n : Neighbours(a))
        if (kindless(n)) ra.push_back(n);
    for (int n : Neighbours(b))
        if (kindless(n)) rb.push_back(n);
    size_t c = std::min(ra.size(), rb.size());
    RandomOrder(mDealDeck);
    for (size_t round = 0; round < c; ++round) {
        size_t pi = 0, pj = 0;
        bool found = false;
        for (size_t i = 0; i < ra.size() && !found; ++i)
            for (size_t j = 0; j < rb.size() && !found; ++j)
                if (!IsNeighbour(ra[i], rb[j])) {
                    pi = i;
                    pj = j;
                    found = true;
                }
        // Every remaining pair lies next to each other: any two kindless tiles will do.
        for (size_t i = 0; i < ra.size() && !found; ++i)
            for (size_t j = 0; j < rb.size() && !found; ++j)
                if (kindless(ra[i]) && kindless(rb[j])) {
                    pi = i;
                    pj = j;
                    found = true;
                }
        int e = ra[pi], f = rb[pj];
        ra.erase(ra.begin() + std::ptrdiff_t(pi));
        rb.erase(rb.begin() + std::ptrdiff_t(pj));
        // A tile can be a neighbour of both a and b (e == f), and a recursive call may already
        // have dealt e or f: such pairs are skipped.
        if (e != f && kindless(e) && kindless(f)) {
            int k = PickKind(Neighbours(e), Neighbours(f));
            if (k == 0) continue;  // every kind excluded: the attempt ends up bad
            SetTileKind(e, k);
            SetTileKind(f, k);
            DealPair(e, f, depth + 1);
        }
    }
}

// Returns true once no tile of the list has a matching neighbour. Otherwise it splits x from its
// match y: x and some z get a new kind w, and a tile t of another kind pairs with y under a kind
// f. False when nothing can be exchanged or the rounds run out.
bool LayoutSwapColl_t::FixGroup(const std::vector<int>& list) {
    for (int round = 0; round < kMaxFixRounds; ++round) {
        int x = -1, y = -1;
        for (int t : list) {
            if (!IsOrdinaryPresent(t)) continue;
            int partner = -1;
            if (PickMatchingNeighbour(t, Neighbours(t), partner)) {
                x = t;
                y = partner;
                break;
            }
        }
        if (x < 0) return true;
        int t = -1, z = -1;
        for (int cand : list) {
            if (cand == x || cand == y || !IsOrdinaryPresent(cand)) continue;
            for (int o = 0; o < mItemsCount; ++o)
                if (o != cand && o != x && o != y && IsOrdinaryPresent(o) && PlainKindsMatch(C(cand).kind, C(o).kind)) {
                    z = o;
                    break;
                }
            if (z >= 0) {
                t = cand;
                break;
            }
        }
        // Nothing can be exchanged: the group stays as it is, and bad.
        if (t < 0) return false;
        int w = PickKind(Neighbours(x), Neighbours(z));
        std::vector<int> kindsY = KindsOf(Neighbours(y));
        // Adding w keeps y from taking x's new kind, so x and y end up different.
        kindsY.push_back(w);
        int f = PickKindOf(kindsY, KindsOf(Neighbours(t)));
        if (w == 0 || f == 0) return false;
        SetTileKind(x, w);
        SetTileKind(z, w);
        SetTileKind(t, f);
        SetTileKind(y, f);
    }
    return false;
}

// Every present ordinary tile loses its kind and is grouped by deal group. Each attempt deals the
// groups pair by pair, fixes them, and judges the board. It stops at the first good attempt (with
// a hint pair if ensureMove is set), or after kMaxDealAttempts. mAttempts and mBadAttempts count
// the attempts.
void LayoutSwapColl_t::Shuffle(bool ensureMove) {
    mLastRemovalTick = mTick;
    mComboCount = 0;
    CopyDeck(mDealDeck);
    RandomOrder(mDealDeck);
    std::vector<std::vector<int>> lists(size_t(std::max(mLayerCount, 0)));
    for (int t = 0; t < mItemsCount; ++t) {
        if (!IsOrdinaryPresent(t)) continue;
        int g = C(t).dealGroup;
        if (g >= 0 && g < int(lists.size())) lists[size_t(g)].push_back(t);
        for (CellRecord& cell : mTiles[size_t(t)].cell) cell.kind = 0;
    }
    mBadAttempts = 0;
    mAttempts = 0;
    for (int attempt = 1;; ++attempt) {
        mAttempts = attempt;
        bool bad = false;
        for (auto& list : lists) RandomOrder(list);
        for (auto& list : lists) {
            if (list.empty()) continue;
            RandomOrder(mDealDeck);
            // Bounds the pairing to mItemsCount + 1 rounds per group.
            for (int guard = 0; guard <= mItemsCount; ++guard) {
                int t = -1;
                for (int cand : list)
                    if (C(cand).kind == 0) {
                        t = cand;
                        break;
                    }
                if (t < 0) break;
                int u = -1;
                // The partner is the first kindless ordinary tile of any group that is not a
                // neighbour of t; failing that, the last kindless tile of t's own list.
                for (int o = 0; o < mItemsCount; ++o)
                    if (o != t && IsOrdinaryPresent(o) && C(o).kind == 0 && !IsNeighbour(t, o)) {
                        u = o;
                        break;
                    }
                if (u < 0)
                    for (auto it = list.rbegin(); it != list.rend(); ++it)
                        if (*it != t && C(*it).kind == 0) {
                            u = *it;
                            break;
                        }
                if (u < 0) break;
                DealPair(t, u);
                if (C(t).kind == 0) break;  // nothing could be dealt: the attempt is bad
            }
            if (!FixGroup(list)) bad = true;
        }
        FindRemovablePairs();
        // The attempt is bad if an ordinary tile has no kind, or if a special tile already has a
        // matching neighbour.
        for (int t = 0; t < mItemsCount && !bad; ++t) {
            if (C(t).special == 0 && C(t).present && C(t).kind == 0) bad = true;
            if (C(t).present && C(t).special != 0) {
                int partner = -1;
                if (PickMatchingNeighbour(t, Neighbours(t), partner)) bad = true;
            }
        }
        if (bad) ++mBadAttempts;
        bool done = !bad && (!mPairs.empty() || !ensureMove);
        if (done || attempt >= kMaxDealAttempts) break;
    }
}

// ---- the move step ----

int LayoutSwapColl_t::NearestOther(int t) const {
    // Nearest by row plus column distance, on t's layer, of another kind, and not lone itself;
    // ties keep the lowest index. For example, tiles at distances 3 and 2 give the second.
    int best = -1, bestDist = 0;
    for (int o = 0; o < mItemsCount; ++o) {
        if (o == t || !IsOrdinaryPresent(o) || C(o).layer != C(t).layer || C(o).kind == C(t).kind) continue;
        if (!HasNeighbour(o)) continue;
        int dist = std::abs(C(o).row - C(t).row) + std::abs(C(o).column - C(t).column);
        if (best < 0 || dist < bestDist) {
            best = o;
            bestDist = dist;
        }
    }
    return best;
}

// Tries the eight places whose two-cell footprint borders b on the left, right, top or bottom, and
// picks the one nearest a by squared distance. Ties keep the table order. The layer is always b's.
bool LayoutSwapColl_t::TargetCell(int a, int b, int& layer, int& row, int& column) const {
    static const int off[8][2] = {{-2, 0}, {-2, 1}, {2, 0}, {2, 1}, {0, -2}, {1, -2}, {0, 2}, {1, 2}};
    const CellRecord& cb = C(b);
    const CellRecord& ca = C(a);
    bool found = false;
    float bestDist = 0;
    for (const auto& o : off) {
        int c = cb.column + o[0], r = cb.row + o[1], l = cb.layer;
        // Only places inside the grid whose four cells are free (a's own
        // cells count as free: a is the tile that moves).
        if (c < 0 || r < 0 || c > mColCount - 2 || r > mRowCount - 2) continue;
        bool freePlace = true;
        for (int dr = 0; dr < 2; ++dr)
            for (int dc = 0; dc < 2; ++dc) {
                int rr = r + dr, cc = c + dc;
                bool ownCell = ca.layer == l && rr >= ca.row && rr <= ca.row + 1 && cc >= ca.column && cc <= ca.column + 1;
                if (Occupied(l, rr, cc) && !ownCell) freePlace = false;
            }
        if (!freePlace) continue;
        float dl = float(l - ca.layer), dr = float(r - ca.row), dc = float(c - ca.column);
        float dist = dl * dl + dr * dr + dc * dc;
        if (!found || dist < bestDist) {
            found = true;
            bestDist = dist;
            layer = l;
            row = r;
            column = c;
        }
    }
    return found;
}

// The old cells are freed before the tile moves, and the new ones are taken after.
void LayoutSwapColl_t::MoveTile(const SwapMove& move) {
    SetCellsOccupied(move.tile, 0);
    SetTilePosition(move.tile, int(move.targetLayer), int(move.targetRow), int(move.targetColumn));
    SetCellsOccupied(move.tile, 1);
    PlacePicture(move.tile);
}

// Each lone tile slides beside the nearest other-kind tile that has a neighbour. Targets are found
// first, then every move is applied to the model at once. Pictures stay hidden until TargetDone
// reports the landing, and kEndLanding is awaited.
void LayoutSwapColl_t::GatherMoves() {
    mLanded = 0;
    mMoves.clear();
    for (int i = 0; i < mItemsCount; ++i) {
        if (!IsOrdinaryPresent(i) || HasNeighbour(i)) continue;
        int a = NearestOther(i);
        if (a < 0) continue;
        int l, r, c;
        if (!TargetCell(i, a, l, r, c)) continue;
        if (C(i).picture) C(i).picture->shown = false;
        SwapMove m;
        m.tile = i;
        m.targetColumn = float(c);
        m.targetRow = float(r);
        m.targetLayer = float(l);
        m.oldColumn = float(C(i).column);
        m.oldRow = float(C(i).row);
        m.oldLayer = float(C(i).layer);
        mMoves.push_back(m);
    }
    if (!mMoves.empty()) {
        for (const SwapMove& m : mMoves) MoveTile(m);
        UpdateVisibility();
        mAwaitedEnd = kEndLanding;
        mListener->OnTargetAppear(mMoves);
    }
}

// Each tile with a matching neighbour is removed with a random one. If nothing was removed, no
// step is pushed and nothing moves. Otherwise the new lone tiles are gathered, and their move
// records, with old and new places, join the removals in one step.
void LayoutSwapColl_t::CollectAfterMoves() {
    EmptyPending();
    CellList collected;
    for (int i = 0; i < mItemsCount; ++i) {
        if (!IsOrdinaryPresent(i)) continue;
        int y = -1;
        if (!PickMatchingNeighbour(i, Neighbours(i), y)) continue;
        RemoveTileByCell(&C(i), kActionRemoved);
        RemoveTileByCell(&C(y), kActionRemoved);
        collected.push_back(&C(i));
        collected.push_back(&C(y));
    }
    if (collected.empty()) return;
    GatherMoves();
    for (const SwapMove& m : mMoves) {
        MoveRecord rec;
        rec.tile = m.tile;
        rec.kind = C(m.tile).kind;
        rec.action = kActionMoved;
        rec.oldColumn = m.oldColumn;
        rec.oldRow = m.oldRow;
        rec.oldLayer = m.oldLayer;
        rec.newColumn = m.targetColumn;
        rec.newRow = m.targetRow;
        rec.newLayer = m.targetLayer;
        mPending.moves.push_back(rec);
    }
    mListener->OnTargetsChanged(collected, 0);
    PushStep();
    mHovered = mSelected = mUnderMouse = -1;
    FindRemovablePairs();
}

// Out-of-range indices are ignored. When the last move lands, collection runs, and it may start
// another round of moves.
void LayoutSwapColl_t::TargetDone(int n) {
    if (n < 0 || n >= int(mMoves.size())) return;
    int t = mMoves[size_t(n)].tile;
    if (C(t).picture) C(t).picture->shown = true;
    ++mLanded;
    if (mLanded == int(mMoves.size())) {
        mAwaitedEnd = kEndNone;
        CollectAfterMoves();
    }
}

}  // namespace Kavo
