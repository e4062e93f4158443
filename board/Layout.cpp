// Layout_t: construction, layout files, geometry, drawing and the per-tick update.
#include "board/Layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/TileDeck.h"
#include "board/Tileset.h"
#include "graphics/Graphics.h"
#include "resources/IniFile.h"

namespace Kavo {

namespace {

// One shared do-nothing listener, so mListener is never null. SetListener(nullptr) and the
// constructor both point here.
LayoutListener& NoListener() {
    static LayoutListener none;
    return none;
}

// Rounds toward negative infinity, unlike C++ division. For example, FloorDiv(-7, 3): q is -2, the
// remainder -1 is non-zero and the signs differ, so the result is -3. TileAt needs this for points
// left of or above a layer's origin.
int FloorDiv(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Flattens a cell into an index of the per-cell vectors sized kMaxLayers*kMaxRows*kMaxCols. The
// caller must pass coordinates inside those bounds.
int CellKey(int l, int r, int c) { return (l * kMaxRows + r) * kMaxCols + c; }

}  // namespace

// The per-tile vectors are sized to kMaxTiles once, so a tile index can be used directly as a
// subscript everywhere below.
Layout_t::Layout_t()
    : mListener(&NoListener()), mArt(&DefaultBoardArt()), mTilesets(&GetTilesetRegistry()) {
    std::memset(mGrid, 0, sizeof mGrid);
    std::memset(mScreen, 0, sizeof mScreen);
    mTiles.resize(kMaxTiles);
    mPictures.resize(kMaxTiles);
    mBlinks.resize(kMaxTiles);
    mCellOwner.assign(size_t(kMaxLayers * kMaxRows * kMaxCols), -1);
    mOriginHead.assign(size_t(kMaxLayers * kMaxRows * kMaxCols), -1);
    mOriginNext.assign(size_t(kMaxTiles), -1);
    ResetAllTileRecords();
    mSelectHighlight = mArt->MakeHighlight(false);
    mHoverHighlight = mArt->MakeHighlight(true);
}

Layout_t::~Layout_t() = default;

// The highlights are rebuilt because the old ones came from the previous art. Passing null
// restores the default art.
void Layout_t::SetArt(BoardArt* art) {
    mArt = art ? art : &DefaultBoardArt();
    mSelectHighlight = mArt->MakeHighlight(false);
    mHoverHighlight = mArt->MakeHighlight(true);
}

void Layout_t::SetTilesets(TilesetRegistry* registry) {
    mTilesets = registry ? registry : &GetTilesetRegistry();
}

void Layout_t::SetListener(LayoutListener* listener) { mListener = listener ? listener : &NoListener(); }

const Tileset* Layout_t::CurrentSet() const { return mTilesets->Current(); }

const TileFace* Layout_t::FaceOf(int faceIndex) const {
    const Tileset* set = CurrentSet();
    return set ? set->Face(faceIndex) : nullptr;
}

int Layout_t::GroupOfFace(int faceIndex) const {
    const TileFace* f = FaceOf(faceIndex);
    return f ? f->group : 0;
}

// Resets only positions and tileIndex on all four cells of every record. The owner map is marked
// stale so FindTileAt rebuilds it.
void Layout_t::ResetAllTileRecords() {
    for (int t = 0; t < kMaxTiles; ++t) {
        for (auto& cell : mTiles[size_t(t)].cell) {
            cell.column = cell.row = cell.layer = 0;
            cell.tileIndex = t;
        }
    }
    mCellOwnerDirty = true;
}

// Wipes every tile record, then builds screen positions for the whole maximum grid and the deck.
// The highlights are remade from the current art.
void Layout_t::Init() {
    std::memset(mGrid, 0, sizeof mGrid);
    for (auto& rec : mTiles) rec = TileRecord{};
    ResetAllTileRecords();
    std::memset(mScreen, 0, sizeof mScreen);
    BuildScreenPositions(kMaxLayers, kMaxRows, kMaxCols);
    BuildTileDeck();
    mSelectHighlight = mArt->MakeHighlight(false);
    mHoverHighlight = mArt->MakeHighlight(true);
}

void Layout_t::BuildScreenPositions(int layers, int rows, int cols) {
    layers = std::clamp(layers, 0, kMaxLayers);
    rows = std::clamp(rows, 0, kMaxRows);
    cols = std::clamp(cols, 0, kMaxCols);
    // Each layer up is shifted 6 pixels right and 5 pixels up, so stacked tiles show their lower
    // edges. For example, layer 1, row 0, column 0 lies at x 57, y 80.
    for (int l = 0; l < layers; ++l)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                mScreen[l][r][c] = {51 + kCellWidth * c + 6 * l, 85 + kCellHeight * r - 5 * l, 51, 64};
}

// Coordinates outside the grid count as free. AddLayout relies on this when it probes row+1 and
// column+1 at the edges.
bool Layout_t::Occupied(int l, int r, int c) const {
    if (l < 0 || l >= kMaxLayers || r < 0 || r >= kMaxRows || c < 0 || c >= kMaxCols) return false;
    return mGrid[l][r][c] != 0;
}

// A tile covers a 2x2 block of cells: cell[0] is the origin, [1] is to its right, [2] is below it
// and [3] is diagonal. Only the records change here; mGrid is set separately by SetCellsOccupied.
void Layout_t::SetTilePosition(int t, int layer, int row, int column) {
    TileRecord& rec = mTiles[size_t(t)];
    static const int dr[4] = {0, 0, 1, 1};
    static const int dc[4] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        rec.cell[i].layer = layer;
        rec.cell[i].row = row + dr[i];
        rec.cell[i].column = column + dc[i];
        rec.cell[i].tileIndex = t;
    }
    mCellOwnerDirty = true;
}

// Out-of-grid cells are skipped. When clearing (value 0), a cell stays set while another present
// tile still covers it.
void Layout_t::SetCellsOccupied(int t, int value) {
    for (const CellRecord& cell : mTiles[size_t(t)].cell)
        if (cell.layer >= 0 && cell.layer < kMaxLayers && cell.row >= 0 && cell.row < kMaxRows &&
            cell.column >= 0 && cell.column < kMaxCols)
            mGrid[cell.layer][cell.row][cell.column] =
                value != 0 || OtherPresentTileCovers(t, cell.layer, cell.row, cell.column) ? 1 : 0;
}

// Rows row-1..row and columns column-1..column are the only origins whose 2x2 block can include
// this cell.
bool Layout_t::OtherPresentTileCovers(int t, int layer, int row, int column) const {
    // A layout may lay two tiles of a layer over the same cells: a cell
    // stays taken while any present tile lies on it.
    return AnyTilePlacedIn(layer, row - 1, row, column - 1, column,
                           [&](int other) { return other != t && C(other).present; });
}

int Layout_t::PresentTileAt(int layer, int row, int column) const {
    // The tiles whose first, second or third cell is this one; the lowest
    // index wins, as in FindTileAt, but only among the present ones.
    int best = -1;
    // The predicate returns false so the scan visits every candidate and keeps the lowest present
    // index, instead of stopping at the first.
    auto consider = [&](int r, int c) {
        AnyTilePlacedIn(layer, r, r, c, c, [&](int t) {
            if (C(t).present && C(t).row == r && C(t).column == c && (best < 0 || t < best)) best = t;
            return false;
        });
    };
    consider(row, column);
    if (column > 0) consider(row, column - 1);
    if (row > 0) consider(row - 1, column);
    return best;
}

// The layer, row and column are clamped so that a bad record still indexes mScreen. The picture
// centre sits 29,34 from the cell's screen corner, and all four cells share that point.
void Layout_t::PlacePicture(int t) {
    CellRecord& c = C(t);
    int l = std::clamp(c.layer, 0, kMaxLayers - 1);
    int r = std::clamp(c.row, 0, kMaxRows - 1);
    int col = std::clamp(c.column, 0, kMaxCols - 1);
    float x = float(mScreen[l][r][col].x) + 29.0f;
    float y = float(mScreen[l][r][col].y) + 34.0f;
    if (c.picture) {
        c.picture->x = x;
        c.picture->y = y;
    }
    for (CellRecord& cell : mTiles[size_t(t)].cell) {
        cell.x = x;
        cell.y = y;
    }
}

void Layout_t::SetSpecial(int t, int special) {
    for (CellRecord& cell : mTiles[size_t(t)].cell) cell.special = special;
}

// The TilePicture is created on the first appearance and kept after removal, so re-adding reuses
// it. Removing a tile drops only its blink. A call with an unchanged state does nothing.
void Layout_t::SetPresent(int t, bool present) {
    if (!ValidTile(t)) return;
    CellRecord& c = C(t);
    if (c.present == present) return;
    if (present) {
        if (!mPictures[size_t(t)]) mPictures[size_t(t)] = std::make_unique<TilePicture>();
        c.picture = mPictures[size_t(t)].get();
    } else {
        DeleteBlink(t);
    }
    for (CellRecord& cell : mTiles[size_t(t)].cell) cell.present = present;
}

void Layout_t::DeleteBlink(int t) {
    mBlinks[size_t(t)].reset();
    C(t).blink = nullptr;
}

// Clears only the first mItemsCount tiles. The grid and counts are then rebuilt from nothing
// present.
void Layout_t::ClearTiles() {
    for (int t = 0; t < mItemsCount; ++t) SetPresent(t, false);
    mItemsCount = 0;
    RebuildGrid();
    RecountPresent();
    mCellOwnerDirty = true;
}

// State 0 fades in from alpha 0. Any other state starts at 255 (Update fades state 1 out).
void Layout_t::StartFade(int state) {
    mFadeState = state;
    mAlpha = state == 0 ? 0.0f : 255.0f;
}

// Kinds are 1-based: kind 0 is ignored, and kind k uses face k-1 of the current tileset.
void Layout_t::SetTileKind(int t, int kind) {
    if (kind == 0 || !ValidTile(t)) return;
    const TileFace* face = FaceOf(kind - 1);
    CellRecord& c = C(t);
    c.face = face;
    if (c.picture) c.picture->image = face ? face->faceImage.get() : nullptr;
    for (CellRecord& cell : mTiles[size_t(t)].cell) cell.kind = kind;
}

void Layout_t::ApplyTileset(const Tileset* set) {
    for (int t = 0; t < mItemsCount; ++t) {
        CellRecord& c = C(t);
        if (!c.picture) continue;
        // Special tiles take their face from kSpecialKind, with the index clamped to 0..6. Plain
        // tiles use kind-1. Tiles without a picture are skipped.
        int faceIndex = c.special != 0 ? kSpecialKind[std::clamp(c.special, 0, 6)] - 1 : c.kind - 1;
        const TileFace* face = set ? set->Face(faceIndex) : nullptr;
        c.face = face;
        c.picture->image = face ? face->faceImage.get() : nullptr;
    }
}

// Only present tiles get the blank face. Removed tiles keep theirs.
void Layout_t::SetAllFacesBlank() {
    const TileFace* blank = FaceOf(kBlankFace);
    for (int t = 0; t < mItemsCount; ++t) {
        CellRecord& c = C(t);
        if (!c.present) continue;
        c.face = blank;
        if (c.picture) c.picture->image = blank ? blank->faceImage.get() : nullptr;
    }
}

// Every present tile writes 1 here, so the cover check in SetCellsOccupied never clears a cell
// during a rebuild.
void Layout_t::RebuildGrid() {
    std::memset(mGrid, 0, sizeof mGrid);
    for (int t = 0; t < mItemsCount; ++t)
        if (C(t).present) SetCellsOccupied(t, 1);
}

// Playable means plain (special 0) or gold. Every other special is a bonus tile and is left out.
void Layout_t::RecountPresent() {
    mTilesPresent = CountPresent();
    mPlayablePresent = 0;
    for (int t = 0; t < mItemsCount; ++t)
        if (C(t).present && (C(t).special == 0 || C(t).special == kSpecialGold)) ++mPlayablePresent;
}

int Layout_t::CountPresent() const {
    int n = 0;
    for (int t = 0; t < mItemsCount; ++t) n += C(t).present ? 1 : 0;
    return n;
}

int Layout_t::CountPresentNonGold() const {
    int n = 0;
    for (int t = 0; t < mItemsCount; ++t) n += (C(t).present && C(t).special != kSpecialGold) ? 1 : 0;
    return n;
}

bool Layout_t::HasBonusTiles() const {
    for (int t = 0; t < mItemsCount; ++t)
        if (C(t).present && C(t).special != 0 && C(t).special != kSpecialGold) return true;
    return false;
}

int Layout_t::CountPlayable() {
    RecountPresent();
    return mPlayablePresent;
}

// Removed gold tiles count here too, because presence is not checked.
bool Layout_t::HasGoldTiles() const {
    for (int t = 0; t < mItemsCount; ++t)
        if (C(t).special == kSpecialGold) return true;
    return false;
}

// Resets timing, combo, selection and blink state. The tiles and the history are left alone.
void Layout_t::ResetState() {
    mTick = mComboCount = mLastRemovalTick = mComboTimer = 0;
    mComboMode = false;
    mSelected = mHovered = mUnderMouse = mBonusTile = -1;
    mSwapPair[0] = mSwapPair[1] = -1;
    mAwaitedEnd = kEndNone;
    ClearBlinkEffects();
}

void Layout_t::ClearBlinkEffects() {
    for (int t = 0; t < kMaxTiles; ++t)
        if (mBlinks[size_t(t)]) DeleteBlink(t);
}

void Layout_t::ClearHistory() {
    mHistory.clear();
    mPendingPushedAt = -1;
}

// ---- layout files ----

namespace {

struct LayoutLine {
    int layer, row, column, field4, group;
};

}  // namespace

bool Layout_t::Load(const std::string& name) { return LoadPath("Layouts/" + name); }

// Every key is checked before anything is stored. Any refusal returns false with mLoadError set,
// and the model is left as it was.
bool Layout_t::LoadPath(const std::string& path) {
    mLoadError.clear();
    IniFile_t ini;
    ini.Load(path, true);
    if (ini.sections.empty()) {
        mLoadError = path + ": missing or empty";
        return false;
    }
    IniSection* info = ini.GetSection("info");
    std::string layoutName;
    info->GetString("LAYOUTNAME", "", layoutName);
    int items = info->GetInt("ITEMSCOUNT", 0);
    int layers = info->GetInt("LAYERCOUNT", 0);
    int rows = info->GetInt("ROWCOUNT", 0);
    int cols = info->GetInt("COLCOUNT", 0);

    auto refuse = [&](const std::string& key, const std::string& rule) {
        mLoadError = path + ": key \"" + key + "\": " + rule;
        return false;
    };
    if (items < 0 || items > kMaxTiles) return refuse("ITEMSCOUNT", "must be 0..3000");
    if (layers < 0 || layers > kMaxLayers) return refuse("LAYERCOUNT", "must be 0..10");
    if (items > 0 && layers < 1) return refuse("LAYERCOUNT", "must be at least 1 when there are tiles");
    if (rows < 0 || rows > kMaxRows) return refuse("ROWCOUNT", "must be 0..24");
    if (cols < 0 || cols > kMaxCols) return refuse("COLCOUNT", "must be 0..38");

    // Lines are parsed into this buffer first, so a bad line found late has not yet changed any
    // tile.
    std::vector<LayoutLine> lines(static_cast<size_t>(items));
    for (int i = 0; i < items; ++i) {
        char key[16];
        // Tile lines are keyed "0", "1" and so on up to ITEMSCOUNT-1.
        std::snprintf(key, sizeof key, "%d", i);
        if (!info->HasKey(key)) return refuse(key, "tile line missing");
        std::string text;
        info->GetString(key, "", text);
        LayoutLine& ln = lines[size_t(i)];
        char tail = 0;
        // Trailing text after the fifth number is accepted, since only fewer than five conversions
        // fail. For example, "2;4;6;1;0" gives layer 2, row 4, column 6, type 1 and group 0.
        if (std::sscanf(text.c_str(), "%d;%d;%d;%d;%d%c", &ln.layer, &ln.row, &ln.column, &ln.field4,
                        &ln.group, &tail) < 5)
            return refuse(key, "needs five integers \"layer;row;column;type;group\"");
        if (ln.layer < 0 || ln.layer >= layers) return refuse(key, "layer outside 0..LAYERCOUNT-1");
        // The tile also covers row+1 and column+1. With ROWCOUNT 24, origin rows 0..22 are
        // allowed.
        if (ln.row < 0 || ln.row > rows - 2) return refuse(key, "row outside 0..ROWCOUNT-2");
        if (ln.column < 0 || ln.column > cols - 2) return refuse(key, "column outside 0..COLCOUNT-2");
        if (ln.field4 < 1 || ln.field4 > 7) return refuse(key, "type outside 1..7");
        if (ln.group < 0 || ln.group >= layers) return refuse(key, "deal group outside 0..LAYERCOUNT-1");
    }

    // The layout is sound: from here on the model changes.
    ResetState();
    mLayoutName = layoutName;
    mItemsCount = items;
    mLayerCount = layers;
    mRowCount = rows;
    mColCount = cols;
    std::memset(mGrid, 0, sizeof mGrid);
    ResetAllTileRecords();
    // All kMaxTiles slots are marked absent, not just the old count, so no tile from a bigger
    // earlier layout survives.
    for (int t = 0; t < kMaxTiles; ++t) SetPresent(t, false);

    for (int i = 0; i < items; ++i) {
        const LayoutLine& ln = lines[size_t(i)];
        SetTilePosition(i, ln.layer, ln.row, ln.column);
        // File types 1..7 map to specials 0..6, where type 1 is a plain tile.
        int special = ln.field4 - 1;
        for (CellRecord& cell : mTiles[size_t(i)].cell) cell.dealGroup = ln.group;
        SetSpecial(i, special);
        SetCellsOccupied(i, 1);
        SetPresent(i, true);
        PlacePicture(i);
        // Special tiles get a fixed kind from kSpecialKind and lose any face.
        if (special != 0) {
            C(i).face = nullptr;
            for (CellRecord& cell : mTiles[size_t(i)].cell) cell.kind = kSpecialKind[special];
        }
    }
    ClearHistory();
    EmptyPending();
    mHintIndex = mHovered = mSelected = -1;
    // The grid is rebuilt after every tile is placed. The draw order needs the final counts, and
    // visibility is worked out after the draw order.
    RebuildGrid();
    RecountPresent();
    BuildDrawOrder();
    UpdateVisibility();
    return true;
}

// ---- geometry ----

void Layout_t::RebuildCellOwners() const {
    // Walks from the highest index down, so lower indices overwrite and win in mCellOwner. Only
    // cells 0..2 record an owner, not the diagonal cell[3]. Prepending to the per-origin lists
    // leaves each list in ascending index order. Absent tiles are included.
    std::fill(mCellOwner.begin(), mCellOwner.end(), -1);
    std::fill(mOriginHead.begin(), mOriginHead.end(), -1);
    for (int t = std::min(mItemsCount, kMaxTiles) - 1; t >= 0; --t) {
        const TileRecord& rec = mTiles[size_t(t)];
        const CellRecord& origin = rec.cell[0];
        mOriginNext[size_t(t)] = -1;
        if (origin.layer >= 0 && origin.layer < kMaxLayers && origin.row >= 0 && origin.row < kMaxRows &&
            origin.column >= 0 && origin.column < kMaxCols) {
            int key = CellKey(origin.layer, origin.row, origin.column);
            mOriginNext[size_t(t)] = mOriginHead[size_t(key)];
            mOriginHead[size_t(key)] = t;
        }
        for (int i = 0; i < 3; ++i) {
            const CellRecord& cell = rec.cell[i];
            if (cell.layer < 0 || cell.layer >= kMaxLayers || cell.row < 0 || cell.row >= kMaxRows ||
                cell.column < 0 || cell.column >= kMaxCols)
                continue;
            mCellOwner[size_t(CellKey(cell.layer, cell.row, cell.column))] = t;
        }
    }
    mCellOwnerDirty = false;
}

void Layout_t::TilesPlacedIn(int layer, int r0, int r1, int c0, int c1, std::vector<int>& out) const {
    AnyTilePlacedIn(layer, r0, r1, c0, c1, [&](int t) {
        out.push_back(t);
        return false;
    });
}

// The owner map is rebuilt lazily on the first lookup after a change. The result may be a removed
// tile. An out-of-grid cell returns -1.
int Layout_t::FindTileAt(int layer, int row, int column) const {
    if (layer < 0 || layer >= kMaxLayers || row < 0 || row >= kMaxRows || column < 0 || column >= kMaxCols)
        return -1;
    if (mCellOwnerDirty) RebuildCellOwners();
    return mCellOwner[size_t(CellKey(layer, row, column))];
}

int Layout_t::TileAt(int x, int y) const {
    int layers = std::min(mLayerCount, kMaxLayers);
    int rows = std::min(mRowCount, kMaxRows);
    int cols = std::min(mColCount, kMaxCols);
    // Only cells whose tile (origin at the cell, or one row or column up-left)
    // can hold the point are looked at; the scan order is that of a full
    // sweep, so the first hit is the same.
    for (int l = layers - 1; l >= 0; --l) {
        int ox = x - 51 - 6 * l;
        int oy = y - 85 + 5 * l;
        int c0 = std::max(0, FloorDiv(ox - (kTileHitWidth - 1), kCellWidth));
        int c1 = std::min(cols - 1, FloorDiv(ox, kCellWidth) + 1);
        int r0 = std::max(0, FloorDiv(oy - (kTileHitHeight - 1), kCellHeight));
        int r1 = std::min(rows - 1, FloorDiv(oy, kCellHeight) + 1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                if (!mGrid[l][r][c]) continue;
                int t = PresentTileAt(l, r, c);
                if (t < 0) continue;
                const CellRecord& cell = C(t);
                if (cell.layer < 0 || cell.layer >= kMaxLayers || cell.row < 0 || cell.row >= kMaxRows ||
                    cell.column < 0 || cell.column >= kMaxCols)
                    continue;
                const TileScreenPos& p = mScreen[cell.layer][cell.row][cell.column];
                // The hit box is half-open, kTileHitWidth by kTileHitHeight from the tile's screen
                // corner.
                if (x >= p.x && x < p.x + kTileHitWidth && y >= p.y && y < p.y + kTileHitHeight) return t;
            }
        }
    }
    return -1;
}

bool Layout_t::IsAreaFree(int x, int y, int width, int height, bool centred) const {
    // Only two opposite corners of the area are tested.
    if (centred) return TileAt(x - width / 2, y - height / 2) < 0 && TileAt(x + width / 2, y + height / 2) < 0;
    return TileAt(x, y) < 0 && TileAt(x + width, y + height) < 0;
}

void Layout_t::BuildDrawOrder() {
    int layers = std::min(mLayerCount, kMaxLayers);
    // Layers at or above kMaxLayers are never drawn. Every drawQueued flag is cleared first, so
    // only tiles placed in a list carry it.
    mDrawLists.assign(size_t(std::max(layers, 0)), {});
    for (int t = 0; t < kMaxTiles; ++t)
        for (CellRecord& cell : mTiles[size_t(t)].cell) cell.drawQueued = false;
    // Diagonals d = column - row from the upper right to the lower left; the
    // range covers every tile of the grid, however tall.
    const int dHigh = mColCount - 1;
    const int dLow = -(mRowCount - 1);
    for (int l = 0; l < layers; ++l) {
        std::vector<int> onLayer;
        for (int t = 0; t < mItemsCount; ++t)
            if (C(t).layer == l) onLayer.push_back(t);
        // The stable sort keeps index order among tiles on the same diagonal.
        std::stable_sort(onLayer.begin(), onLayer.end(), [&](int a, int b) {
            return C(a).column - C(a).row > C(b).column - C(b).row;
        });
        for (int t : onLayer) {
            int d = C(t).column - C(t).row;
            if (d > dHigh || d < dLow) continue;
            for (CellRecord& cell : mTiles[size_t(t)].cell) cell.drawQueued = true;
            mDrawLists[size_t(l)].push_back(&C(t));
        }
    }
}

void Layout_t::SweepList() {
    mSweepList.clear();
    int grid[kMaxLayers][kMaxRows][kMaxCols];
    // Works on a copy of the grid, so clearing swept tiles leaves mGrid intact.
    std::memcpy(grid, mGrid, sizeof grid);
    // Upper-right cell -> present tile (lowest index).
    std::vector<int> upperRight(size_t(kMaxLayers * kMaxRows * kMaxCols), -1);
    // Walks the indices downward, so where two present tiles share an upper-right cell the lowest
    // index is stored.
    for (int t = mItemsCount - 1; t >= 0; --t) {
        const CellRecord& c = C(t);
        if (!c.present || c.layer < 0 || c.layer >= kMaxLayers || c.row < 0 || c.row >= kMaxRows ||
            c.column + 1 < 0 || c.column + 1 >= kMaxCols)
            continue;
        upperRight[size_t(CellKey(c.layer, c.row, c.column + 1))] = t;
    }
    for (int l = 0; l < kMaxLayers; ++l)
        for (int r = 0; r < kMaxRows; ++r)
            for (int col = kMaxCols - 1; col >= 0; --col) {
                if (!grid[l][r][col]) continue;
                int t = upperRight[size_t(CellKey(l, r, col))];
                if (t < 0) continue;
                upperRight[size_t(CellKey(l, r, col))] = -1;
                for (const CellRecord& cell : mTiles[size_t(t)].cell)
                    if (cell.row >= 0 && cell.row < kMaxRows && cell.column >= 0 && cell.column < kMaxCols)
                        grid[l][cell.row][cell.column] = 0;
                mSweepList.push_back(t);
            }
}

// ---- drawing and update ----

void Layout_t::DrawTile(Graphics* g, int t, const Color& tint, int alpha) {
    // The picture is dereferenced without a check; Draw filters out tiles without one. The drawing
    // order is overlay, face, blink, shade, shuffle effect, then highlights. The hover highlight
    // is skipped on the selected tile.
    CellRecord& c = C(t);
    mListener->DrawTileOverlay(g, &c);
    mArt->DrawPicture(g, *c.picture, tint);
    if (c.blink) c.blink->Draw(g, alpha);
    if (mShadeBlocked && IsTileBlocked(&c, t)) mArt->DrawShade(g, c.x, c.y, alpha);
    if (c.shuffleEffect) c.shuffleEffect->Draw(g, tint);
    if (t == mHovered && t != mSelected && mHoverHighlight) mHoverHighlight->Draw(g, tint);
    if (t == mSelected && mSelectHighlight) mSelectHighlight->Draw(g, tint);
}

void Layout_t::Draw(Graphics* g) {
    int alpha = int(mAlpha);
    Color tint(255, 255, 255, alpha);
    for (size_t l = 0; l < mDrawLists.size(); ++l) {
        for (CellRecord* cell : mDrawLists[l]) {
            if (!cell->present || !cell->picture || !cell->visible) continue;
            DrawTile(g, cell->tileIndex, tint, alpha);
        }
        // The listener draws after each layer, so its art sits between layers.
        mListener->DrawLayer(int(l), g);
    }
}

void Layout_t::Update() {
    ++mTick;
    // A combo ends when its timer runs out or its count reaches 0.
    if (mComboTimer > 0 || (mComboMode && mComboCount != 0)) {
        --mComboTimer;
        if (mComboTimer <= 0 || mComboCount == 0) {
            mComboMode = false;
            mComboCount = 0;
        }
    }
    // Fade state 0 moves toward 255 and state 1 toward 0, each by mFadeStep per tick, then settles
    // in state 2. With a step of 5, a fade-in takes 51 ticks.
    if (mFadeState == 0) {
        mAlpha += mFadeStep;
        if (mAlpha >= 255.0f) {
            mAlpha = 255.0f;
            mFadeState = 2;
        }
    } else if (mFadeState == 1) {
        mAlpha -= mFadeStep;
        if (mAlpha <= 0.0f) {
            mAlpha = 0.0f;
            mFadeState = 2;
        }
    }
    // Highlights advance only while they have a target.
    if (mSelected >= 0 && mSelectHighlight) mSelectHighlight->Advance();
    if (mHovered >= 0 && mHoverHighlight) mHoverHighlight->Advance();
    AdvanceShuffleEffects();
    for (int t = 0; t < kMaxTiles; ++t) {
        BoardBlink* blink = mBlinks[size_t(t)].get();
        if (!blink) continue;
        blink->Advance();
        // A finished blink is freed and unhooked from its tile on the same tick.
        if (blink->IsFinished()) DeleteBlink(t);
    }
}

// ---- adding a layout underneath ----

bool Layout_t::AddLayout(Layout_t& other) {
    // Puts the other layout's tiles under this one. It returns false, with nothing changed, if the
    // tiles would exceed kMaxTiles or the lifted layers would reach kMaxLayers.
    int oldItems = mItemsCount;
    int otherItems = other.mItemsCount;
    if (oldItems + otherItems > kMaxTiles) return false;
    int b = 0;
    for (int t = 0; t < otherItems; ++t) b = std::max(b, other.C(t).layer);
    // b is the other layout's layer count. If its top layer is 1, then b is 2, and an existing
    // layer-0 tile is lifted to layer 2.
    b += 1;
    int highest = -1;
    for (int t = 0; t < oldItems; ++t) highest = std::max(highest, C(t).layer);
    if (highest + b >= kMaxLayers) return false;

    for (int t = 0; t < oldItems; ++t)
        for (CellRecord& cell : mTiles[size_t(t)].cell) {
            cell.processed = false;
            // The original layer is kept as the floor for the drop pass below.
            cell.savedLayer = cell.layer;
            cell.layer += b;
        }
    for (int i = 0; i < otherItems; ++i) {
        int t = oldItems + i;
        const TileRecord& src = other.mTiles[size_t(i)];
        TileRecord& dst = mTiles[size_t(t)];
        for (int k = 0; k < 4; ++k) {
            dst.cell[k].column = src.cell[k].column;
            dst.cell[k].row = src.cell[k].row;
            dst.cell[k].layer = src.cell[k].layer;
            dst.cell[k].kind = src.cell[k].kind;
            dst.cell[k].special = src.cell[k].special;
            // Copied tiles are marked processed so the drop pass leaves them in place. Their deal
            // group becomes 0.
            dst.cell[k].processed = true;
            dst.cell[k].tileIndex = t;
            dst.cell[k].dealGroup = 0;
        }
        SetPresent(t, true);
        if (dst.cell[0].special == kSpecialGold) {
            C(t).face = nullptr;
            C(t).picture->image = nullptr;
        } else {
            int kind = dst.cell[0].kind;
            const TileFace* face = FaceOf(kind - 1);
            C(t).face = face;
            C(t).picture->image = face ? face->faceImage.get() : nullptr;
        }
        PlacePicture(t);
    }
    mItemsCount = oldItems + otherItems;
    mCellOwnerDirty = true;

    int oldLayers = mLayerCount;
    // Lifted layers are handled from the bottom, rebuilding the grid each time so that lower drops
    // are seen. Tiles go in row-major order, and each falls through free layers but never below
    // savedLayer. For example, a tile lifted from 0 to 2 with layers 1 and 0 free beneath drops 2
    // and returns to layer 0.
    for (int L = b; L <= std::min(oldLayers + b - 1, kMaxLayers - 1); ++L) {
        RebuildGrid();
        std::vector<int> onLayer;
        for (int t = 0; t < mItemsCount; ++t)
            if (C(t).present && C(t).layer == L && !C(t).processed) onLayer.push_back(t);
        std::stable_sort(onLayer.begin(), onLayer.end(), [&](int a, int c) {
            return C(a).row != C(c).row ? C(a).row < C(c).row : C(a).column < C(c).column;
        });
        for (int t : onLayer) {
            for (CellRecord& cell : mTiles[size_t(t)].cell) cell.processed = true;
            CellRecord& c = C(t);
            int drop = 0;
            for (int below = L - 1; below >= 0; --below) {
                if (Occupied(below, c.row, c.column) || Occupied(below, c.row, c.column + 1) ||
                    Occupied(below, c.row + 1, c.column) || Occupied(below, c.row + 1, c.column + 1))
                    break;
                ++drop;
            }
            for (CellRecord& cell : mTiles[size_t(t)].cell) cell.layer = std::max(cell.layer - drop, cell.savedLayer);
            PlacePicture(t);
        }
    }
    mCellOwnerDirty = true;
    RebuildGrid();
    int top = -1;
    for (int t = 0; t < mItemsCount; ++t)
        if (C(t).present) top = std::max(top, C(t).layer);
    // The layer count follows the highest present tile after the drops.
    mLayerCount = top + 1;
    mRowCount = std::max(mRowCount, other.mRowCount);
    mColCount = std::max(mColCount, other.mColCount);
    mHovered = mSelected = mUnderMouse = -1;
    // The listener hears that selection and hover were cleared, since the indices reset just
    // above.
    mListener->OnSelect(nullptr);
    mListener->OnHover(nullptr);
    RebuildGrid();
    RecountPresent();
    // The added tiles need a place in the draw lists and a visibility flag.
    BuildDrawOrder();
    UpdateVisibility();
    FindRemovablePairs();
    return true;
}

// ---- globals ----

}  // namespace Kavo
