#pragma once
// The model of one tile board: up to 3000 tiles, each covering two by two
// cells of a grid of 10 layers, 24 rows and 38 columns, loaded from a layout
// file, dealt from the 144-kind deck and played by mouse moves and clicks.
// The rules run without a window: drawing and the few animations go through
// BoardArt, reports through LayoutListener. The subclasses (one-collection,
// swap-collection, memory) replace some of the virtual rules.
#include <memory>
#include <string>
#include <vector>

#include "board/BoardArt.h"
#include "board/LayoutListener.h"

namespace Kavo {

class Buffer;
class Graphics;
class Tileset;
class TilesetRegistry;
struct TileFace;

constexpr int kMaxTiles = 3000;
constexpr int kMaxLayers = 10;
constexpr int kMaxRows = 24;
constexpr int kMaxCols = 38;
constexpr int kCellWidth = 24;
constexpr int kCellHeight = 31;
// Hit box of a tile image, from its screen-position corner.
constexpr int kTileHitWidth = 58;
constexpr int kTileHitHeight = 69;
// Ticks: a removal within this many of the previous one builds the combo.
constexpr int kComboGap = 250;
constexpr int kComboModeTicks = 3000;

// Specials of a tile (layout field 4 minus 1).
enum TileSpecial {
    kSpecialNone = 0,
    kSpecialSwap = 1,
    kSpecialChange = 2,
    kSpecialBridgeEnd = 3,
    kSpecialRemover = 4,  // also the bridge tile between two bridge ends
    kSpecialInstant = 5,
    kSpecialGold = 6,
};
// The fixed kind each special tile carries (index = special).
constexpr int kSpecialKind[7] = {0, 45, 44, 47, 46, 49, 48};

// One of the four cell records of a tile. The first carries the tile's state
// (picture, effects, position as placed); the others repeat the shared fields.
struct CellRecord {
    bool present = false;
    int column = 0;
    int row = 0;
    int layer = 0;
    int kind = 0;  // 1-based, 0 none yet
    int special = 0;
    TilePicture* picture = nullptr;
    BoardAnim* shuffleEffect = nullptr;  // not owned (the shuffle-effect list owns it)
    const TileFace* face = nullptr;
    bool processed = false;
    int savedLayer = 0;
    float x = 0.0f;  // picture position (centre)
    float y = 0.0f;
    int tileIndex = 0;
    int dealGroup = 0;
    bool drawQueued = false;
    BoardBlink* blink = nullptr;  // owned by the model's blink table
    bool visible = true;
};

// Cells (row, column), (row, column + 1), (row + 1, column), (row + 1, column + 1).
struct TileRecord {
    CellRecord cell[4];
};

struct TilePair {
    int first = 0;
    int second = 0;
};

// Actions of a move record.
enum MoveAction { kActionRemoved = 0, kActionBridge = 1, kActionMoved = 2, kActionInstant = 3 };

struct MoveRecord {
    int tile = 0;
    int kind = 0;
    int action = 0;
    float oldColumn = 0, oldRow = 0, oldLayer = 0;
    float newColumn = 0, newRow = 0, newLayer = 0;
};

// One player move. The credits are what the owner paid out for the move
// (CreditMove); undoing the move hands them back.
struct UndoStep {
    std::vector<MoveRecord> moves;
    int creditPearls = 0;
    int creditScore = 0;
};

struct TileScreenPos {
    int x = 0, y = 0, w = 0, h = 0;
};

class Layout_t {
public:
    Layout_t();
    Layout_t(const Layout_t&) = delete;
    Layout_t& operator=(const Layout_t&) = delete;
    virtual ~Layout_t();

    // Seams: the art draws and makes animations (headless default), the
    // registry gives the current tile set (the global one by default), the
    // listener hears every event (a no-op stands in for none).
    void SetArt(BoardArt* art);
    void SetTilesets(TilesetRegistry* registry);
    void SetListener(LayoutListener* listener);
    LayoutListener* GetListener() const { return mListener; }

    void Init();

    // ---- virtual rules, in slot order ----
    // Reads "Layouts/" + name. False when the file is missing or empty, or
    // when it breaks a rule (GetLoadError says which); the model is unchanged.
    virtual bool Load(const std::string& name);
    virtual void GetMatchingTiles(CellList& list);
    virtual void Undo();
    virtual void Draw(Graphics* g);
    virtual void Update();
    virtual void Shuffle(bool ensureMove);
    virtual bool Click(int x, int y);
    virtual void MouseMove(int x, int y);
    virtual bool TilesMatch(int a, int b, bool kindsGiven = false);
    virtual void FindRemovablePairs();
    virtual bool CanRemovePair(int a, int b);
    virtual bool IsCleared();
    virtual void CompleteSwap();
    virtual void UpdateCollection() {}
    virtual void RemoveSelectedPair();
    virtual bool IsTileFree(int tile);
    virtual void TargetDone(int /*n*/) {}
    virtual bool IsTileBlocked(const CellRecord* cell, int tile);
    virtual void CompleteChange();

    const std::string& GetLoadError() const { return mLoadError; }
    // Load from a file named in full (Load reads "Layouts/" + name).
    bool LoadPath(const std::string& path);

    // ---- tiles, grid, layout ----
    void ClearTiles();
    void SetPresent(int tile, bool present);
    void StartFade(int state);
    void SetTileKind(int tile, int kind);
    void ApplyTileset(const Tileset* set);
    void SetAllFacesBlank();
    // Puts the other model's tiles under this one's; false (nothing changed)
    // when the sum would exceed 3000 tiles or 10 layers.
    bool AddLayout(Layout_t& other);
    int TileAt(int x, int y) const;
    bool IsAreaFree(int x, int y, int width, int height, bool centred) const;
    void ResetState();
    void ClearBlinkEffects();
    void SweepList();
    const std::vector<int>& GetSweepList() const { return mSweepList; }
    int CountPresent() const;
    int CountPresentNonGold() const;
    int GetItemsCount() const { return mItemsCount; }
    bool HasBonusTiles() const;
    int CountPlayable();
    void BuildScreenPositions(int layers, int rows, int cols);
    void RebuildGrid();
    void BuildDrawOrder();
    int FindTileAt(int layer, int row, int column) const;

    // ---- free tiles, matching, deal, hint ----
    bool NothingAbove(int layer, int row, int column) const;
    bool IsUncovered(int tile) const;
    bool HasFreeSide(int tile) const;
    bool IsHiddenByLayerAbove(int tile) const;
    void UpdateVisibility();
    bool TilesNear(int a, int b) const;
    void CopyDeck(std::vector<int>& deck) const;
    void StartShuffleEffect();
    bool StartReDealEffect();
    void ExchangeShuffledKinds();
    bool HasOpenCellAbove(int tile) const;
    bool NextHint();
    CellRecord* GetHintTile(bool second);
    CellRecord* FindPartnerOfSelected();

    // ---- clicks, removal, bonuses, undo ----
    void Select();
    void RemoveTile(int tile, int action, bool record);
    void RemoveTileByCell(CellRecord* cell, int action);
    void RecordMove(int tile, int action, bool atEnd);
    void RemoverDone();
    CellRecord* GetUndoTile(int n);
    void BlinkNextPair();
    int RemoveBridge(int a, int b);
    bool IsBridgeIntact(int start, int s, bool useStart, bool needPresent);
    // Credits the move being reported (its step, also after the step was
    // pushed); Undo hands the credits back in the pending step.
    void CreditMove(int pearls, int score);

    // ---- saved board ----
    void SaveState(Buffer& buffer) const;
    // False (model unchanged) when the bytes do not hold a valid board.
    bool LoadState(Buffer& buffer);

    // ---- state the owner reads or sets ----
    CellRecord* Tile(int t) { return ValidTile(t) ? &mTiles[size_t(t)].cell[0] : nullptr; }
    const CellRecord* Tile(int t) const { return ValidTile(t) ? &mTiles[size_t(t)].cell[0] : nullptr; }
    const TileRecord& TileRec(int t) const { return mTiles[size_t(t)]; }
    const TileScreenPos& ScreenPos(int l, int r, int c) const { return mScreen[l][r][c]; }
    bool Occupied(int layer, int row, int column) const;
    const std::vector<TilePair>& GetPairs() const { return mPairs; }
    const std::vector<UndoStep>& GetHistory() const { return mHistory; }
    const UndoStep& GetPendingStep() const { return mPending; }
    void ClearHistory();
    const std::string& GetLayoutName() const { return mLayoutName; }
    int GetLayerCount() const { return mLayerCount; }
    int GetRowCount() const { return mRowCount; }
    int GetColCount() const { return mColCount; }
    int GetTilesPresent() const { return mTilesPresent; }
    int GetPlayablePresent() const { return mPlayablePresent; }
    int GetSelected() const { return mSelected; }
    int GetHovered() const { return mHovered; }
    int GetUnderMouse() const { return mUnderMouse; }
    int GetHintIndex() const { return mHintIndex; }
    int GetTick() const { return mTick; }
    int GetFadeState() const { return mFadeState; }
    float GetAlpha() const { return mAlpha; }
    int GetBonusMode() const { return mBonusMode; }
    // A move is in flight from its start until the end operation the owner
    // calls when its animation has run: an exchange until CompleteSwap, the
    // remover until RemoverDone, a swap-collection change or collection of
    // lone tiles until UpdateCollection, flown tiles until their last
    // TargetDone. A shuffle or a re-deal is in flight from its start until
    // its deal half-way through the animation: a move taken before the deal
    // would meet kinds that are about to change. The owner takes no move
    // meanwhile. (The instant bonus ends within its click.)
    bool IsMoveInFlight() const {
        return mAwaitedEnd != kEndNone || (mShufflePhase != 0 && !mShuffleHalfway);
    }
    // True when some deal of the shuffle gives two free ordinary tiles one
    // kind, by the deal's own rule: two free tiles of one deal group, or two
    // free tiles that can each be the last of an odd group, whose last tiles
    // are dealt together. Kinds that repeat in the deck by chance do not
    // count. False with no pair left is a dead end that no shuffle mends.
    // The one-collection and swap-collection models deal otherwise and keep
    // the plain count (two free ordinary tiles).
    virtual bool ShuffleCanFreeAPair();
    void SetBonusMode(int mode) { mBonusMode = mode; }
    int GetBonusTile() const { return mBonusTile; }
    int GetComboCount() const { return mComboCount; }
    bool InComboMode() const { return mComboMode; }
    int GetComboTimer() const { return mComboTimer; }
    int GetShufflePhase() const { return mShufflePhase; }
    const std::vector<int>& GetRemoverList() const { return mRemoverList; }
    const std::vector<int>& GetReDealList() const { return mReDealList; }
    const std::vector<std::vector<CellRecord*>>& GetDrawLists() const { return mDrawLists; }
    void SetShadeBlocked(bool on) { mShadeBlocked = on; }
    void SetSelected(int t) { mSelected = t; }
    void SetHovered(int t) { mHovered = t; }

protected:
    bool ValidTile(int t) const { return t >= 0 && t < kMaxTiles; }
    CellRecord& C(int t) { return mTiles[size_t(t)].cell[0]; }
    const CellRecord& C(int t) const { return mTiles[size_t(t)].cell[0]; }
    const Tileset* CurrentSet() const;
    const TileFace* FaceOf(int faceIndex) const;
    int GroupOfFace(int faceIndex) const;
    // The plain rule: equal faces, or both flowers, or both seasons.
    bool PlainMatchFaces(int fa, int fb) const;
    // Equal kinds, or both 44 and above (one-collection and memory).
    static bool LooseMatchKinds(int ka, int kb);
    // Sets the tile's position in all four cells (cells stay unoccupied).
    void SetTilePosition(int t, int layer, int row, int column);
    // Value 1 takes the tile's four cells; 0 frees those no other present
    // tile covers.
    void SetCellsOccupied(int t, int value);
    bool OtherPresentTileCovers(int t, int layer, int row, int column) const;
    // The present tile whose first, second or third cell is this one (lowest
    // index), -1 none.
    int PresentTileAt(int layer, int row, int column) const;
    void PlacePicture(int t);
    void ResetAllTileRecords();
    void EmptyPending();
    void PushStep();
    void RecountPresent();
    // Deals the list pairwise from deck position n on (n advances): each
    // tile with the first later tile not near it, which leaves the list. Of
    // an odd list the last tile then left gets no kind (it keeps its own).
    void DealPairs(std::vector<int>& list, const std::vector<int>& deck, int& n);
    // The present ordinary tiles of each deal group, in index order (the lists
    // the deal starts from).
    std::vector<std::vector<int>> DealGroupLists() const;
    // At least two present ordinary tiles are free.
    bool TwoFreeOrdinaryTiles();
    void ShowHoverHighlight(int t);
    void SetSpecial(int t, int special);
    void AdvanceShuffleEffects();
    void ReleaseShuffleEffect(int t);
    // Gives each listed tile with an open cell above it a running shuffle
    // animation (the earlier ones released); the number started.
    size_t PlaceShuffleAnims(const std::vector<int>& tiles);
    void DeleteBlink(int t);
    void StartSwap();
    void StartRemover();
    // Forgets the tile as hovered, under the mouse and selected: an absent
    // tile is none of these.
    void ForgetTile(int t);
    // After a deal: where two tiles that match lie one on the other, one of
    // them trades kinds with a tile of its deal group so that neither ends on
    // or under a tile it matches; stacks with no such trade stay.
    void SeparateStackedMatches(const std::vector<std::vector<int>>& groups);
    // True when a present ordinary tile on another layer overlaps t and
    // matches it.
    bool HasStackedMatch(int t);
    void Remember(int tile, int action, bool atEnd);
    // Blocked tiles and the current layer test of the draw pass.
    void DrawTile(Graphics* g, int t, const Color& tint, int alpha);
    // True when a tile of the present ones has special 6 among the first ITEMSCOUNT.
    bool HasGoldTiles() const;
    // Same cell-owner index as FindTileAt, rebuilt when positions change.
    void RebuildCellOwners() const;
    // Appends the tiles (below ITEMSCOUNT, any state) whose position lies on
    // the layer within rows r0..r1 and columns c0..c1; not sorted.
    void TilesPlacedIn(int layer, int r0, int r1, int c0, int c1, std::vector<int>& out) const;
    // Calls fn(tile) for each such tile until fn returns true; true when one did.
    template <typename Fn>
    bool AnyTilePlacedIn(int layer, int r0, int r1, int c0, int c1, Fn fn) const {
        if (layer < 0 || layer >= kMaxLayers) return false;
        if (mCellOwnerDirty) RebuildCellOwners();
        if (r0 < 0) r0 = 0;
        if (c0 < 0) c0 = 0;
        if (r1 > kMaxRows - 1) r1 = kMaxRows - 1;
        if (c1 > kMaxCols - 1) c1 = kMaxCols - 1;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                for (int t = mOriginHead[size_t((layer * kMaxRows + r) * kMaxCols + c)]; t >= 0;
                     t = mOriginNext[size_t(t)])
                    if (fn(t)) return true;
        return false;
    }

    std::string mLoadError;
    int mTilesPresent = 0;
    int mPlayablePresent = 0;
    std::vector<TilePair> mPairs;
    std::vector<UndoStep> mHistory;
    UndoStep mPending;
    // History index of the last push of the pending step; -1 while the
    // pending step has not been pushed since it was last emptied.
    int mPendingPushedAt = -1;
    // Counts EmptyPending calls: tells whether the pending step is still the
    // one a given operation started.
    int mPendingSerial = 0;
    std::string mLayoutName;
    int mGrid[kMaxLayers][kMaxRows][kMaxCols];
    std::vector<TileRecord> mTiles;  // kMaxTiles records
    TileScreenPos mScreen[kMaxLayers][kMaxRows + 1][kMaxCols + 1];
    int mItemsCount = 0, mLayerCount = 0, mRowCount = 0, mColCount = 0;
    int mSelected = -1, mHovered = -1, mUnderMouse = -1, mHintIndex = -1;
    LayoutListener* mListener;
    BoardArt* mArt;
    TilesetRegistry* mTilesets;
    std::unique_ptr<BoardAnim> mSelectHighlight, mHoverHighlight;
    int mTick = 0;
    int mFadeState = 2;
    float mAlpha = 255.0f;
    std::vector<std::unique_ptr<BoardAnim>> mShuffleEffects;
    bool mShuffleHalfway = false;
    int mShufflePhase = 0;
    int mBonusMode = 0;
    std::vector<int> mReDealList;
    float mFadeStep = 12.0f;
    std::vector<int> mRemoverList;
    int mSwapPair[2] = {-1, -1};
    std::vector<int> mSweepList;
    bool mShadeBlocked = false;
    int mBonusTile = -1;
    // The end operation the model waits for (IsMoveInFlight).
    enum AwaitedEnd { kEndNone, kEndSwap, kEndRemover, kEndCollection, kEndLanding };
    int mAwaitedEnd = kEndNone;
    int mComboCount = 0, mLastRemovalTick = 0;
    bool mComboMode = false;
    int mComboTimer = 0;
    std::vector<std::vector<CellRecord*>> mDrawLists;

    std::vector<std::unique_ptr<TilePicture>> mPictures;  // kMaxTiles slots
    std::vector<std::unique_ptr<BoardBlink>> mBlinks;     // kMaxTiles slots
    mutable std::vector<int> mCellOwner;  // [layer][row][col] -> FindTileAt, -1 none
    mutable std::vector<int> mOriginHead;  // [layer][row][col] -> first tile placed there, -1 none
    mutable std::vector<int> mOriginNext;  // tile -> next tile with the same position, -1 none
    mutable bool mCellOwnerDirty = true;
};

// The models of the game, made on first use; the game application runs
// their Init after the logos.
Layout_t& GetBoardModel();
class LayoutMemory_t;
class LayoutOneColl_t;
class LayoutSwapColl_t;
LayoutMemory_t& GetMemoryBoardModel();
LayoutOneColl_t& GetOneCollBoardModel();
LayoutSwapColl_t& GetSwapCollBoardModel();

}  // namespace Kavo
