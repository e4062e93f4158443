// Layout_t: the saved board inside a player file.
#include <algorithm>

#include "app/Buffer.h"
#include "board/Layout.h"

namespace Kavo {

// Writes four longs (tile count, layers, rows, columns), then six fields per tile in index order,
// then the undo history. LoadState reads them back in the same order. The tile coordinates, kind
// and special are each cast to one byte.
void Layout_t::SaveState(Buffer& buffer) const {
    buffer.WriteLong(mItemsCount);
    buffer.WriteLong(mLayerCount);
    buffer.WriteLong(mRowCount);
    buffer.WriteLong(mColCount);
    for (int t = 0; t < mItemsCount; ++t) {
        const CellRecord& c = C(t);
        buffer.WriteBoolean(c.present);
        buffer.WriteByte(uint8_t(c.kind));
        buffer.WriteByte(uint8_t(c.special));
        buffer.WriteByte(uint8_t(c.column));
        buffer.WriteByte(uint8_t(c.row));
        buffer.WriteByte(uint8_t(c.layer));
    }
    // A record names its tile in one byte and a step counts its records in
    // one byte: a history that does not fit is not saved at all rather than
    // saved wrong.
    bool fits = true;
    for (const UndoStep& step : mHistory) {
        if (step.moves.size() > 255) fits = false;
        for (const MoveRecord& rec : step.moves)
            if (rec.tile < 0 || rec.tile > 255 || rec.kind < 0 || rec.kind > 255 || rec.action < 0 ||
                rec.action > 255)
                fits = false;
    }
    // A step count of zero makes LoadState restore the board with an empty history.
    if (!fits) {
        buffer.WriteLong(0);
        return;
    }
    // History format: the step count as a long, then for each step one count byte followed by
    // three bytes per record (tile, kind, action). Only these three fields of a record are
    // written; a record's position fields are not.
    buffer.WriteLong(int(mHistory.size()));
    for (const UndoStep& step : mHistory) {
        buffer.WriteByte(uint8_t(step.moves.size()));
        for (const MoveRecord& rec : step.moves) {
            buffer.WriteByte(uint8_t(rec.tile));
            buffer.WriteByte(uint8_t(rec.kind));
            buffer.WriteByte(uint8_t(rec.action));
        }
    }
}

namespace {

// Holds one tile as read from the buffer, so the model is touched only after the whole buffer has
// passed every check.
struct SavedTile {
    bool present;
    int kind, special, column, row, layer;
};

// Whole unread bytes, from the bit size and the bit read position; a trailing partial byte rounds
// down.
int BytesLeft(const Buffer& b) { return (b.GetDataBitSize() - b.GetReadBitPos()) / 8; }

}  // namespace

// A buffer with no bytes left is accepted and gives an empty board with no history. Any failed
// bound returns false before anything in the model changes.
bool Layout_t::LoadState(Buffer& buffer) {
    int items = 0, layers = 0, rows = 0, cols = 0;
    std::vector<SavedTile> tiles;
    std::vector<UndoStep> history;
    if (BytesLeft(buffer) > 0) {
        if (BytesLeft(buffer) < 16) return false;
        items = buffer.ReadLong();
        layers = buffer.ReadLong();
        rows = buffer.ReadLong();
        cols = buffer.ReadLong();
        if (items < 0 || items > kMaxTiles || layers < 0 || layers > kMaxLayers || rows < 0 || rows > kMaxRows ||
            cols < 0 || cols > kMaxCols || (items > 0 && layers < 1))
            return false;
        // Six bytes per tile plus four for the step count that follows the tiles.
        if (BytesLeft(buffer) < items * 6 + 4) return false;
        tiles.resize(size_t(items));
        for (SavedTile& t : tiles) {
            t.present = buffer.ReadBoolean();
            t.kind = buffer.ReadByte();
            t.special = buffer.ReadByte();
            t.column = buffer.ReadByte();
            t.row = buffer.ReadByte();
            t.layer = buffer.ReadByte();
            // A tile covers two rows and two columns, so it may start no later than rows - 2: with
            // rows = 10, row 8 is the last start, covering rows 8 and 9.
            if (t.kind > 49 || t.special > 6 || t.layer >= layers || t.row > rows - 2 || t.column > cols - 2)
                return false;
        }
        int steps = buffer.ReadLong();
        // Each step takes at least its count byte, so a count above the bytes left cannot be
        // complete; this also bounds the resize.
        if (steps < 0 || steps > BytesLeft(buffer)) return false;
        history.resize(size_t(steps));
        for (UndoStep& step : history) {
            if (BytesLeft(buffer) < 1) return false;
            int n = buffer.ReadByte();
            if (BytesLeft(buffer) < n * 3) return false;
            step.moves.resize(size_t(n));
            for (MoveRecord& rec : step.moves) {
                rec.tile = buffer.ReadByte();
                rec.kind = buffer.ReadByte();
                rec.action = buffer.ReadByte();
                // A record must name a loaded tile.
                if (rec.tile >= items || rec.kind > 49 || rec.action > 3) return false;
            }
        }
    }

    // The board is sound: from here on the model changes.
    mTick = mComboCount = mLastRemovalTick = mComboTimer = 0;
    mComboMode = false;
    mSelected = mHovered = mUnderMouse = mBonusTile = -1;
    ClearBlinkEffects();
    mItemsCount = items;
    mLayerCount = layers;
    mRowCount = rows;
    mColCount = cols;
    for (int t = 0; t < items; ++t) {
        const SavedTile& s = tiles[size_t(t)];
        // Presence is forced on while the position, kinds and picture are set; the saved presence
        // is applied only after PlacePicture, so absent tiles still get a position and a picture.
        SetPresent(t, false);
        SetPresent(t, true);
        SetTilePosition(t, s.layer, s.row, s.column);
        for (CellRecord& cell : mTiles[size_t(t)].cell) {
            cell.kind = s.kind;
            cell.special = s.special;
        }
        PlacePicture(t);
        for (CellRecord& cell : mTiles[size_t(t)].cell) cell.present = s.present;
    }
    mCellOwnerDirty = true;
    mHistory = std::move(history);
    EmptyPending();
    // The pending step starts as a copy of the last saved step.
    if (!mHistory.empty()) mPending.moves = mHistory.back().moves;
    RebuildGrid();
    RecountPresent();
    return true;
}

}  // namespace Kavo
