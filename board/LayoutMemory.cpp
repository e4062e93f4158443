/*
 * Memory rules on top of Layout_t: tiles draw face down except the selected one and the revealed
 * one. A second click does not remove anything at once. It stores whether the two tiles match,
 * marks the second as revealed and starts a countdown of kRevealTicks. Update counts it down, then
 * either removes the pair or turns both tiles back. mRevealed, mCountdown and mMatched are shared
 * by Click, Update, MouseMove, Draw and RemoveSelectedPair.
 */
#include "board/LayoutMemory.h"

#include "board/Tileset.h"

namespace Kavo {

bool LayoutMemory_t::Load(const std::string& name) {
    // Clears any reveal still pending before the base load, so a new level never starts partway
    // through a countdown.
    mRevealed = -1;
    mCountdown = 0;
    mMatched = false;
    return Layout_t::Load(name);
}

bool LayoutMemory_t::TilesMatch(int a, int b, bool kindsGiven) {
    // With kindsGiven, a and b are kinds minus one, so one is added back before comparing.
    if (kindsGiven) return LooseMatchKinds(a + 1, b + 1);
    if (!ValidTile(a) || !ValidTile(b)) return false;
    return LooseMatchKinds(C(a).kind, C(b).kind);
}

void LayoutMemory_t::Update() {
    Layout_t::Update();
    if (mCountdown <= 0) return;
    // Pre-decrement makes the action happen on the Update where the count reaches 0. With
    // kRevealTicks at 50, that is the 50th Update after the second click.
    if (--mCountdown > 0) return;
    if (mMatched) {
        RemoveSelectedPair();
    } else {
        // On a mismatch both tiles go face down again and the selection is dropped.
        mSelected = -1;
        mRevealed = -1;
    }
}

void LayoutMemory_t::MouseMove(int x, int y) {
    // Hover is frozen while a reveal runs, so mHovered keeps pointing at the tile that was
    // clicked.
    if (mCountdown > 0) return;
    int previous = mHovered;
    int t = TileAt(x, y);
    mHovered = mUnderMouse = t;
    if (t >= 0 && mBonusMode != 0 && C(t).special != 0) mHovered = -1;
    if (mHovered >= 0 && mHovered != previous) {
        ShowHoverHighlight(mHovered);
        mListener->OnHover(&C(mHovered));
    } else {
        mListener->OnHover(nullptr);
    }
}

bool LayoutMemory_t::Click(int, int) {
    if (mBonusMode == 0 && mUnderMouse >= 0 && IsUncovered(mUnderMouse) && !HasFreeSide(mUnderMouse))
        mListener->OnBlockedClick();
    // The match result is only stored here. RemoveSelectedPair runs from Update when the countdown
    // ends.
    if (mSelected >= 0 && mHovered >= 0 && mSelected != mHovered && mBonusMode == 0) {
        mMatched = CanRemovePair(mHovered, mSelected);
        mCountdown = kRevealTicks;
        mRevealed = mHovered;
        if (!mMatched) mListener->OnNoMatch();
        return true;
    }
    if (mBonusMode != 0) return false;
    if (mHovered >= 0 && IsTileFree(mHovered)) {
        mSelected = mHovered;
        mHovered = -1;
        Select();
        return true;
    }
    mListener->OnNoMatch();
    return false;
}

void LayoutMemory_t::RemoveSelectedPair() {
    int first = mSelected;
    EmptyPending();
    // The revealed tile is recorded and removed before the selected one. Both records go into the
    // same pending step.
    RemoveTile(mRevealed, kActionRemoved, true);
    RemoveTile(first, kActionRemoved, true);
    if (ValidTile(first)) mListener->OnPairRemoved(&C(first));
    PushStep();
    mRevealed = mSelected = -1;
    FindRemovablePairs();
    mHintIndex = -1;
    mMatched = false;
    mListener->OnMoveDone();
}

void LayoutMemory_t::Draw(Graphics* g) {
    int alpha = int(mAlpha);
    Color tint(255, 255, 255, alpha);
    const TileFace* blank = FaceOf(kBlankFace);
    for (size_t l = 0; l < mDrawLists.size(); ++l) {
        for (CellRecord* cell : mDrawLists[l]) {
            if (!cell->present || !cell->picture || !cell->visible) continue;
            int t = cell->tileIndex;
            mListener->DrawTileOverlay(g, cell);
            // Only the selected and revealed tiles show their picture. Every other tile draws the
            // blank face at a fixed offset from its cell position.
            if (t == mSelected || t == mRevealed)
                mArt->DrawPicture(g, *cell->picture, tint);
            else
                mArt->DrawImageAt(g, blank ? blank->faceImage.get() : nullptr, cell->x - 29.0f, cell->y - 34.0f, tint);
            if (cell->blink) cell->blink->Draw(g, alpha);
            if (t == mHovered && t != mSelected && mHoverHighlight) mHoverHighlight->Draw(g, tint);
        }
        // Called after each layer's tiles, so the owner can draw between layers.
        mListener->DrawLayer(int(l), g);
    }
}

}  // namespace Kavo
