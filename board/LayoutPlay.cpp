// Layout_t: hover, clicks, pair removal, combos, bridges, bonus tiles and undo.
#include <algorithm>

#include "board/Layout.h"

namespace Kavo {

namespace {
// Only these four specials arm a bonus when chosen; kSpecialGold and bridge specials do not.
bool IsBonusSpecial(int s) {
    return s == kSpecialSwap || s == kSpecialChange || s == kSpecialRemover || s == kSpecialInstant;
}
}  // namespace

void Layout_t::ShowHoverHighlight(int t) {
    if (!mHoverHighlight) return;
    // The highlight follows the tile's picture when it has one, otherwise the cell position.
    mHoverHighlight->SetPos(C(t).picture ? C(t).picture->GetX() : C(t).x,
                            C(t).picture ? C(t).picture->GetY() : C(t).y);
    mHoverHighlight->Restart();
}

void Layout_t::MouseMove(int x, int y) {
    int previous = mHovered;
    int t = TileAt(x, y);
    mHovered = mUnderMouse = t;
    if (t >= 0) {
        if (mBonusMode == 0) {
            // With no bonus armed, a tile can be hovered only when it is uncovered and has a free
            // side. In a bonus mode any tile with special 0 can be hovered, even a blocked one.
            if (!IsUncovered(t) || !HasFreeSide(t)) mHovered = -1;
        } else if (C(t).special != 0) {
            mHovered = -1;
        }
    }
    // Staying on the same tile also sends a null hover.
    if (mHovered >= 0 && mHovered != previous) {
        ShowHoverHighlight(mHovered);
        mListener->OnHover(&C(mHovered));
    } else {
        mListener->OnHover(nullptr);
    }
}

bool Layout_t::Click(int, int) {
    // The blocked-click notice comes first and does not stop the click from being handled.
    if (mBonusMode == 0 && mUnderMouse >= 0 && IsUncovered(mUnderMouse) && !HasFreeSide(mUnderMouse))
        mListener->OnBlockedClick();
    // A second, different tile was clicked. Mode 0 tries the pair, 1 starts a swap, 2 completes a
    // change; mode 3 falls through to the second switch.
    if (mSelected >= 0 && mHovered >= 0 && mSelected != mHovered) {
        switch (mBonusMode) {
            case 0:
                if (CanRemovePair(mHovered, mSelected)) {
                    RemoveSelectedPair();
                    return true;
                }
                // After a mismatch, the second switch runs and selects the newly clicked tile if
                // it is free, so the listener sees OnNoMatch and then OnSelect.
                mListener->OnNoMatch();
                break;
            case 1:
                if (mBonusTile < 0) return false;
                StartSwap();
                return true;
            case 2:
                if (mBonusTile < 0) return false;
                CompleteChange();
                return true;
            default:
                break;
        }
    }
    switch (mBonusMode) {
        case 0:
            if (mHovered >= 0 && IsTileFree(mHovered)) {
                int s = C(mHovered).special;
                if (IsBonusSpecial(s)) {
                    int bonus = mHovered;
                    EmptyPending();
                    // An instant bonus is removed and pushed as its own step straight away. The
                    // other bonuses stay on the board until their effect runs.
                    if (s == kSpecialInstant) {
                        RemoveTile(bonus, kActionInstant, true);
                        PushStep();
                    }
                    // Select() arms the mode from mSelected. Clearing afterwards leaves no
                    // selection, so the next click picks a target.
                    mSelected = bonus;
                    Select();
                    mHovered = mSelected = -1;
                    return false;
                }
                mSelected = mHovered;
                mHovered = -1;
                Select();
                return true;
            }
            mListener->OnNoMatch();
            return false;
        case 1:
        case 2:
            if (mHovered < 0 || mBonusTile < 0) return false;
            // Clicking the bonus tile itself cancels the armed mode.
            if (mHovered == mBonusTile) {
                mListener->OnBonusCancelled(mBonusMode, &C(mBonusTile));
                mBonusMode = 0;
                mBonusTile = -1;
                return true;
            }
            if (mBonusMode == 1)
                mListener->OnSwapFirstChosen();
            else
                mListener->OnChangeFirstChosen();
            // The first target becomes mSelected. The next different click reaches the first
            // switch, which starts the swap or completes the change.
            mSelected = mHovered;
            Select();
            return true;
        default:
            // In remover mode a single target click starts the remover.
            if (mHovered < 0 || mBonusTile < 0) return false;
            if (mHovered == mBonusTile) {
                mListener->OnBonusCancelled(3, &C(mBonusTile));
                mBonusMode = 0;
                mBonusTile = -1;
                return true;
            }
            StartRemover();
            return true;
    }
}

void Layout_t::Select() {
    if (mSelected < 0) {
        mListener->OnSelect(nullptr);
        return;
    }
    CellRecord& c = C(mSelected);
    // Only ordinary and gold tiles get the selection highlight.
    if ((c.special == 0 || c.special == kSpecialGold) && mSelectHighlight) {
        mSelectHighlight->SetPos(c.picture ? c.picture->GetX() : c.x, c.picture ? c.picture->GetY() : c.y);
        mSelectHighlight->Restart();
        if (mHoverHighlight) mSelectHighlight->TakeStateFrom(*mHoverHighlight);
    }
    mListener->OnSelect(&c);
    if (!IsBonusSpecial(c.special)) return;
    int tile = mSelected;
    mBonusTile = tile;
    // Code 4 stays for kSpecialInstant, which leaves mBonusMode unchanged.
    int code = 4;
    switch (c.special) {
        case kSpecialSwap:
            mBonusMode = 1;
            code = 1;
            break;
        case kSpecialChange:
            mBonusMode = 2;
            code = 2;
            break;
        case kSpecialRemover:
            mBonusMode = 3;
            code = 3;
            break;
        default:
            break;
    }
    // The bonus tile is not kept as a pairing partner.
    mSelected = mHovered = -1;
    mListener->OnBonusTile(code, &C(tile));
}

// ---- steps ----

void Layout_t::EmptyPending() {
    // Starts a new step. -1 marks it as not yet in history, and the serial counts every step
    // begun.
    mPending = UndoStep{};
    mPendingPushedAt = -1;
    ++mPendingSerial;
}

void Layout_t::PushStep() {
    mHistory.push_back(mPending);
    // The index lets CreditMove add later credits to the pushed entry as well as to mPending.
    mPendingPushedAt = int(mHistory.size()) - 1;
}

void Layout_t::CreditMove(int pearls, int score) {
    mPending.creditPearls += pearls;
    mPending.creditScore += score;
    if (mPendingPushedAt >= 0 && mPendingPushedAt < int(mHistory.size())) {
        mHistory[size_t(mPendingPushedAt)].creditPearls += pearls;
        mHistory[size_t(mPendingPushedAt)].creditScore += score;
    }
}

// The kind is read before any change. Inserting at the front lets a caller put a record ahead of
// earlier ones, which matters because Undo applies records in order.
void Layout_t::Remember(int tile, int action, bool atEnd) {
    MoveRecord rec;
    rec.tile = tile;
    rec.kind = C(tile).kind;
    rec.action = action;
    if (atEnd)
        mPending.moves.push_back(rec);
    else
        mPending.moves.insert(mPending.moves.begin(), rec);
}

void Layout_t::RecordMove(int tile, int action, bool atEnd) {
    // Invalid indices are skipped here; Remember itself reads C(tile) without a check.
    if (!ValidTile(tile)) return;
    Remember(tile, action, atEnd);
}

void Layout_t::ForgetTile(int t) {
    if (mHovered == t) mHovered = -1;
    if (mUnderMouse == t) mUnderMouse = -1;
    if (mSelected == t) mSelected = -1;
}

void Layout_t::RemoveTile(int tile, int action, bool record) {
    if (!ValidTile(tile)) return;
    if (record) Remember(tile, action, true);
    // Clears hover, mouse and selection indices that point at the tile, so none refers to a
    // removed tile.
    ForgetTile(tile);
    SetPresent(tile, false);
    SetCellsOccupied(tile, 0);
    RecountPresent();
    UpdateVisibility();
}

void Layout_t::RemoveTileByCell(CellRecord* cell, int action) {
    if (cell) RemoveTile(cell->tileIndex, action, true);
}

CellRecord* Layout_t::GetUndoTile(int n) {
    // n indexes the newest step's records. Null is returned when there is no history or n is out
    // of range.
    if (mHistory.empty() || n < 0 || n >= int(mHistory.back().moves.size())) return nullptr;
    int t = mHistory.back().moves[size_t(n)].tile;
    return ValidTile(t) ? &C(t) : nullptr;
}

// ---- removal and combos ----

void Layout_t::RemoveSelectedPair() {
    // The selected tile is recorded before the hovered one.
    int first = mSelected, second = mHovered;
    EmptyPending();
    RemoveTile(first, kActionRemoved, true);
    RemoveTile(second, kActionRemoved, true);
    // Runs after both removals, because a bridge falls only when no present tile with that end
    // special remains.
    int fell = RemoveBridge(first, second);
    mListener->OnPairRemoved(&C(first));
    if (fell >= 1) mListener->OnPairBonus();
    PushStep();
    mHovered = mSelected = mUnderMouse = mHintIndex = -1;
    FindRemovablePairs();
    // Outside combo mode, removals less than kComboGap ticks apart raise the count and slower ones
    // reset it to 0. Inside combo mode each removal lowers it by one, never below 0.
    if (!mComboMode) {
        if (mTick - mLastRemovalTick < kComboGap)
            ++mComboCount;
        else
            mComboCount = 0;
    } else {
        mComboCount = std::max(mComboCount - 1, 0);
    }
    if (!mComboMode) {
        // Trace: one slow removal then three quick ones give 0, 1, 2, 3. OnCombo fires at 2 and at
        // 3, and reaching 3 turns combo mode on.
        if (mComboCount >= 2) mListener->OnCombo(mComboCount, &C(second));
        if (mComboCount == 3) {
            mComboMode = true;
            mComboTimer = kComboModeTicks;
            mListener->OnComboMode(&C(second));
        }
    }
    // In combo mode the first pair in mPairs blinks as the next move.
    if (mComboMode) BlinkNextPair();
    mLastRemovalTick = mTick;
    mListener->OnMoveDone();
}

void Layout_t::BlinkNextPair() {
    if (mPairs.empty()) return;
    int a = mPairs.front().first, b = mPairs.front().second;
    // Blinks on other present tiles are deleted; blinks on absent tiles are left alone.
    for (int t = 0; t < mItemsCount; ++t)
        if (t != a && t != b && C(t).present && mBlinks[size_t(t)]) DeleteBlink(t);
    for (int t : {a, b}) {
        CellRecord& c = C(t);
        mBlinks[size_t(t)] = mArt->MakeBlink(c.x, c.y, mComboTimer / 100);
        c.blink = mBlinks[size_t(t)].get();
    }
}

// ---- bridges ----

bool Layout_t::IsBridgeIntact(int start, int s, bool useStart, bool needPresent) {
    // Ends are c (start, or the first tile with special s) and d (the next tile with special s).
    // When both ends share a y, every tile index strictly between them must be present with
    // special s+1. Otherwise the cells on c's column from upper+2 to lower-2 must hold present s+1
    // tiles; rows 2 and 10 check rows 4 through 8.
    int c = -1;
    if (useStart) {
        c = start;
    } else {
        for (int t = 0; t < mItemsCount; ++t)
            if (C(t).special == s) {
                c = t;
                break;
            }
    }
    if (c < 0) return false;
    int d = -1;
    for (int t = 0; t < mItemsCount; ++t)
        if (t != c && C(t).special == s) {
            d = t;
            break;
        }
    if (d < 0) return false;
    // Fails only when both ends are absent; one present end is enough.
    if (needPresent && !C(c).present && !C(d).present) return false;
    if (C(c).y == C(d).y) {
        for (int t = std::min(c, d) + 1; t < std::max(c, d); ++t)
            if (C(t).special != s + 1 || !C(t).present) return false;
        return true;
    }
    int layer = C(c).layer;
    // The layer comes from c unless only d is still present.
    if (!C(c).present && C(d).present) layer = C(d).layer;
    int upper = std::min(C(c).row, C(d).row), lower = std::max(C(c).row, C(d).row);
    int column = C(c).column;
    for (int r = upper + 2; r <= lower - 2; ++r) {
        int t = FindTileAt(layer, r, column);
        if (t < 0 || C(t).special != s + 1 || !C(t).present) return false;
    }
    return true;
}

// Returns how many tiles fell. For each removed tile whose special lies between 1 and below
// kSpecialGold, it waits until no tile with that special is present. It then checks the bridge
// from that tile without needing presence, and removes every present s+1 tile, recorded as
// kActionBridge in the current step.
int Layout_t::RemoveBridge(int a, int b) {
    if (!ValidTile(a) || !ValidTile(b)) return 0;
    if (C(a).special == 0 && C(b).special == 0) return 0;
    int count = 0;
    auto fall = [&](int tile) {
        int s = C(tile).special;
        if (s == 0 || s >= kSpecialGold) return;
        for (int t = 0; t < mItemsCount; ++t)
            if (C(t).present && C(t).special == s) return;
        if (!IsBridgeIntact(tile, s, true, false)) return;
        for (int t = 0; t < mItemsCount; ++t)
            if (C(t).present && C(t).special == s + 1) {
                RemoveTile(t, kActionBridge, true);
                ++count;
            }
    };
    fall(a);
    // A second end with the same special is not run again.
    if (C(b).special != C(a).special) fall(b);
    return count;
}

// ---- bonus tiles ----

void Layout_t::StartSwap() {
    // Saves the two targets, then records the bonus and both targets with their current kinds into
    // a new step and removes the bonus. Both pictures are hidden. The step is pushed only in
    // CompleteSwap, after the owner's effect ends (mAwaitedEnd).
    mSwapPair[0] = mSelected;
    mSwapPair[1] = mHovered;
    EmptyPending();
    RecordMove(mBonusTile, kActionRemoved, true);
    RecordMove(mSelected, kActionRemoved, true);
    RecordMove(mHovered, kActionRemoved, true);
    RemoveTile(mBonusTile, kActionRemoved, true);
    mAwaitedEnd = kEndSwap;
    mListener->OnSwapStart(&C(mSelected), &C(mHovered), &C(mBonusTile));
    for (int t : mSwapPair)
        if (C(t).picture) C(t).picture->shown = false;
    mHovered = mSelected = mUnderMouse = mHintIndex = mBonusTile = -1;
}

void Layout_t::CompleteSwap() {
    int a = mSwapPair[0], b = mSwapPair[1];
    if (!ValidTile(a) || !ValidTile(b)) return;
    // The kinds are exchanged; the pending step still holds the kinds before the swap, which Undo
    // restores.
    int ka = C(a).kind, kb = C(b).kind;
    SetTileKind(a, kb);
    SetTileKind(b, ka);
    for (int t : {a, b})
        if (C(t).picture) C(t).picture->shown = true;
    mSwapPair[0] = mSwapPair[1] = -1;
    mAwaitedEnd = kEndNone;
    PushStep();
    FindRemovablePairs();
    mBonusMode = 0;
    mListener->OnSwapDone();
    UpdateVisibility();
}

void Layout_t::CompleteChange() {
    int first = mSelected, second = mHovered;
    if (!ValidTile(first) || !ValidTile(second) || mBonusTile < 0) return;
    // Every present tile other than first whose kind loosely matches B takes kind A, including
    // second itself. Each is recorded with its old kind before it changes.
    int A = C(first).kind, B = C(second).kind;
    EmptyPending();
    Remember(mBonusTile, kActionRemoved, true);
    CellList changed;
    for (int t = 0; t < mItemsCount; ++t) {
        if (t == first || !C(t).present) continue;
        // Kinds go in minus one with kindsGiven set; the overrides shown add the one back.
        if (!TilesMatch(C(t).kind - 1, B - 1, true)) continue;
        changed.push_back(&C(t));
        Remember(t, kActionRemoved, true);
        SetTileKind(t, A);
    }
    int bonus = mBonusTile;
    RemoveTile(bonus, kActionRemoved, true);
    mListener->OnChangeStart(changed, &C(bonus));
    PushStep();
    mHovered = mSelected = mUnderMouse = mBonusTile = mHintIndex = -1;
    FindRemovablePairs();
    mBonusMode = 0;
    mListener->OnChangeDone();
}

void Layout_t::StartRemover() {
    mRemoverList.clear();
    // Collects every present ordinary tile matching the target's kind, including the target
    // itself. Nothing is removed and no step is pushed here.
    int K = C(mHovered).kind;
    EmptyPending();
    RecordMove(mBonusTile, kActionRemoved, true);
    CellList tiles;
    for (int t = 0; t < mItemsCount; ++t) {
        if (!C(t).present || C(t).special != 0) continue;
        if (!TilesMatch(C(t).kind - 1, K - 1, true)) continue;
        tiles.push_back(&C(t));
        mRemoverList.push_back(t);
    }
    int bonus = mBonusTile;
    RemoveTile(bonus, kActionRemoved, true);
    // The owner's remover effect flies only to a list that holds tiles.
    if (!tiles.empty()) mAwaitedEnd = kEndRemover;
    // RemoverDone later pushes the step and resets the mode.
    mListener->OnRemoverStart(tiles, &C(bonus));
    mHovered = mSelected = mUnderMouse = mBonusTile = mHintIndex = -1;
}

void Layout_t::RemoverDone() {
    mRemoverList.clear();
    mAwaitedEnd = kEndNone;
    PushStep();
    FindRemovablePairs();
    mBonusMode = 0;
    mListener->OnRemoverDone();
    UpdateVisibility();
}

// ---- undo ----

void Layout_t::Undo() {
    // The last step is copied by value, then replayed into a fresh pending step. Absent tiles come
    // back with their recorded kind, present tiles get their kind reset, moved tiles return to
    // their old position, and every touched tile's cells are marked occupied.
    if (mHistory.empty()) return;
    EmptyPending();
    UndoStep step = mHistory.back();
    // Records apply in order and the last one of a tile wins: operations that
    // record a tile's later state within a move put that record in front.
    for (const MoveRecord& rec : step.moves) {
        if (!ValidTile(rec.tile)) continue;
        mPending.moves.push_back(rec);
        int t = rec.tile;
        if (!C(t).present) {
            SetPresent(t, true);
            SetTileKind(t, rec.kind);
            // Bringing back an instant bonus is reported as a cancel with code 4.
            if (rec.action == kActionInstant) mListener->OnBonusCancelled(4, &C(t));
        } else {
            SetTileKind(t, rec.kind);
        }
        if (rec.action == kActionMoved) {
            // The cells at the current position are released before the tile moves back.
            SetCellsOccupied(t, 0);
            SetTilePosition(t, int(rec.oldLayer), int(rec.oldRow), int(rec.oldColumn));
            PlacePicture(t);
        }
        SetCellsOccupied(t, 1);
    }
    // The credits the move earned go back with its records.
    mPending.creditPearls = step.creditPearls;
    mPending.creditScore = step.creditScore;
    // The history shrinks by one only after every record has been applied.
    mHistory.pop_back();
    RecountPresent();
    FindRemovablePairs();
    UpdateVisibility();
}

}  // namespace Kavo
