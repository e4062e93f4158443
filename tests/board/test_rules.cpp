// Free tiles, covers, visibility and the matching rules of each model.
#include "BoardTestUtil.h"
#include "board/LayoutMemory.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"

namespace boardtest {
namespace {

class RulesTest : public BoardDataTest {};

// One cover and free-side case: the grid size, the tiles as layer, row and column triples, the
// tile to ask about and the expected answers.
struct FreeCase {
    const char* what;
    int layers, rows, cols;
    std::vector<std::vector<int>> tiles;
    int tile;
    bool uncovered, freeSide;
};

TEST_F(RulesTest, CoverAndFreeSidesFollowTheCellsAround) {
    const FreeCase cases[] = {
        {"column 0 is always a free side", 1, 4, 8, {{0, 0, 0}, {0, 0, 2}}, 0, true, true},
        {"left neighbour one row down still blocks", 1, 6, 8, {{0, 1, 0}, {0, 0, 2}, {0, 0, 4}}, 1, true, false},
        {"left open, right blocked", 1, 4, 8, {{0, 0, 2}, {0, 0, 4}}, 0, true, true},
        {"both sides blocked", 1, 4, 8, {{0, 0, 0}, {0, 0, 2}, {0, 0, 4}}, 1, true, false},
        {"half-offset tile above covers", 2, 4, 8, {{0, 0, 2}, {1, 1, 3}}, 0, false, true},
        {"covered tile answers by its right side", 2, 4, 8, {{0, 0, 0}, {0, 0, 2}, {0, 0, 4}, {1, 0, 2}}, 1, false, false},
        {"covered tile with an open right side", 2, 4, 8, {{0, 0, 0}, {0, 0, 2}, {1, 0, 2}}, 1, false, true},
        {"top layer is never covered", 2, 4, 8, {{0, 0, 0}, {1, 0, 0}}, 1, true, true},
        {"right grid edge is open", 1, 4, 6, {{0, 0, 2}, {0, 0, 4}}, 1, true, true},
        {"bottom grid edge", 1, 4, 6, {{0, 2, 2}, {0, 2, 0}, {0, 2, 4}}, 0, true, false},
    };
    UseTempDir();
    // Each case overwrites the same file and loads it into a fresh model, so no state carries
    // between cases.
    for (const FreeCase& fc : cases) {
        WriteLayout("case.lay", LayoutText(fc.layers, fc.rows, fc.cols, fc.tiles));
        Layout_t m;
        Prepare(m);
        ASSERT_TRUE(m.Load("case.lay")) << fc.what << ": " << m.GetLoadError();
        EXPECT_EQ(m.IsUncovered(fc.tile), fc.uncovered) << fc.what;
        EXPECT_EQ(m.HasFreeSide(fc.tile), fc.freeSide) << fc.what;
        // A tile is free only when it is both uncovered and has a free side.
        EXPECT_EQ(m.IsTileFree(fc.tile), fc.uncovered && fc.freeSide) << fc.what;
        auto snap = Snapshot(m);
        // OracleCovered recomputes cover from a plain snapshot of the model, so IsUncovered is
        // checked against an independent count.
        EXPECT_EQ(!OracleCovered(snap, fc.tile), fc.uncovered) << fc.what;
    }
}

// Two tiles of layer 1 lie on the same cells over tile 0. Taking one of them
// leaves the other on the cells: the tile below stays covered, and the one
// left is the tile the pointer finds there.
TEST_F(RulesTest, OverlappingTilesKeepTheirSharedCellsTakenWhileOneIsLeft) {
    UseTempDir();
    // Tiles 1 and 2 share layer 1, row 0, column 2 over tile 0. Tiles 3 and 4 lie apart at columns
    // 10 and 14.
    WriteLayout("overlap.lay", LayoutText(2, 4, 18, {{0, 0, 2}, {1, 0, 2}, {1, 0, 2}, {0, 0, 10}, {0, 0, 14}}));
    Layout_t m;
    Prepare(m);
    RecordingListener listener;
    m.SetListener(&listener);
    ASSERT_TRUE(m.Load("overlap.lay")) << m.GetLoadError();
    // The kinds pair tile 1 with tile 3 (kind 3) and tile 2 with tile 4 (kind 4). Tile 0's kind 7
    // matches nothing.
    const int kinds[5] = {7, 3, 4, 3, 4};
    for (int t = 0; t < 5; ++t) m.SetTileKind(t, kinds[t]);
    m.FindRemovablePairs();
    ClickTile(m, 1);
    ClickTile(m, 3);
    ASSERT_FALSE(m.Tile(1)->present);
    // Tile 2 still holds the cell that tile 1 gave up.
    EXPECT_TRUE(m.Occupied(1, 0, 2));
    EXPECT_FALSE(m.IsUncovered(0)) << "tile 2 still lies on tile 0";
    EXPECT_FALSE(m.IsTileFree(0));
    int x = 0, y = 0;
    ASSERT_TRUE(PointOf(m, 2, x, y)) << "the tile left on the cells can be pointed at";
    EXPECT_EQ(m.TileAt(int(m.Tile(0)->x), int(m.Tile(0)->y)), 2);
    ClickTile(m, 2);
    ClickTile(m, 4);
    ASSERT_FALSE(m.Tile(2)->present);
    // With both overlapping tiles gone the cell is free, and tile 0 becomes free.
    EXPECT_FALSE(m.Occupied(1, 0, 2));
    EXPECT_TRUE(m.IsTileFree(0));
    // Undo puts back the last pair (tiles 2 and 4), so the cell is taken and tile 0 covered again.
    m.Undo();
    EXPECT_TRUE(m.Occupied(1, 0, 2));
    EXPECT_FALSE(m.IsUncovered(0));
}

TEST_F(RulesTest, NineCellsAboveHideATileUnlessAtColumnZero) {
    UseTempDir();
    // Four layer-1 tiles sit one row and one column off tile 0's corners on every side, around its
    // cells at rows 2 to 3 and columns 2 to 3. Tile 5 sits at column 0 and tile 6 lies to the
    // right.
    WriteLayout("hide.lay", LayoutText(2, 6, 8,
                                       {{0, 2, 2}, {1, 1, 1}, {1, 1, 3}, {1, 3, 1}, {1, 3, 3}, {0, 2, 0}, {1, 2, 5}}));
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("hide.lay"));
    EXPECT_TRUE(m.IsHiddenByLayerAbove(0));
    EXPECT_FALSE(m.Tile(0)->visible);
    EXPECT_FALSE(m.IsHiddenByLayerAbove(5));  // column 0
    EXPECT_FALSE(m.IsHiddenByLayerAbove(1));  // top layer
    // Removing tile 4, at row 3, column 3, opens part of the area above tile 0. The tile is then
    // no longer hidden and is drawn again.
    m.RemoveTile(4, 0, false);
    EXPECT_FALSE(m.IsHiddenByLayerAbove(0));
    EXPECT_TRUE(m.Tile(0)->visible);
}

// The expected result for the plain model, for the one-collection and memory models (loose), and
// for the swap model, which matches only equal faces.
struct MatchCase {
    int faceA, faceB;
    bool plain, loose, equalOnly;
};

TEST_F(RulesTest, MatchingRulesOfEachModel) {
    // Face indexes (kind - 1); the default tile set has faces 27..30 group 1, 35..38 group 2.
    const MatchCase cases[] = {
        {5, 5, true, true, true},       {5, 6, false, false, false},  {27, 30, true, false, false},
        {35, 38, true, false, false},   {27, 35, false, false, false}, {47, 47, true, true, true},
        {47, 26, false, false, false},  {43, 48, false, true, false},  {-1, -1, false, false, false},
        {-1, 5, false, false, false},
    };
    Layout_t plain;
    LayoutOneColl_t one;
    LayoutMemory_t memory;
    LayoutSwapColl_t swap;
    for (Layout_t* m : {static_cast<Layout_t*>(&plain), static_cast<Layout_t*>(&one),
                        static_cast<Layout_t*>(&memory), static_cast<Layout_t*>(&swap)})
        Prepare(*m);
    for (const MatchCase& mc : cases) {
        EXPECT_EQ(plain.TilesMatch(mc.faceA, mc.faceB, true), mc.plain) << mc.faceA << "/" << mc.faceB;
        EXPECT_EQ(one.TilesMatch(mc.faceA, mc.faceB, true), mc.loose) << mc.faceA << "/" << mc.faceB;
        EXPECT_EQ(memory.TilesMatch(mc.faceA, mc.faceB, true), mc.loose) << mc.faceA << "/" << mc.faceB;
        EXPECT_EQ(swap.TilesMatch(mc.faceA, mc.faceB, true), mc.equalOnly) << mc.faceA << "/" << mc.faceB;
    }
}

TEST_F(RulesTest, TilesWithoutAKindNeverMatch) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("six.lay"));
    // Loaded tiles have kind 0 until a kind is set. With no kinds, nothing matches and no pair is
    // found.
    EXPECT_EQ(m.Tile(0)->kind, 0);
    EXPECT_FALSE(m.TilesMatch(0, 4));
    m.FindRemovablePairs();
    EXPECT_TRUE(m.GetPairs().empty());
}

TEST_F(RulesTest, GoldPairsOnlyWithGoldAndClearsTheLevel) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("bonus.lay"));
    // Making ordinary tiles share the gold kind checks that pairing goes by the gold special mark
    // and not by kind alone.
    for (int t = 6; t < 15; ++t) m.SetTileKind(t, 48);  // ordinary tiles of the gold kind
    m.RemoveTile(14, 0, false);                          // it covers gold tile 5
    m.FindRemovablePairs();
    bool goldPair = false;
    for (const TilePair& p : m.GetPairs()) {
        bool a = m.Tile(p.first)->special == kSpecialGold, b = m.Tile(p.second)->special == kSpecialGold;
        // A pair may not join a gold tile with an ordinary one. At least one all-gold pair must
        // exist once tile 5 is uncovered.
        EXPECT_EQ(a, b) << p.first << "," << p.second;
        goldPair = goldPair || (a && b);
    }
    EXPECT_TRUE(goldPair);
    EXPECT_FALSE(m.IsCleared());
    // The level clears only once both tiles 4 and 5 are gone.
    m.RemoveTile(4, 0, false);
    EXPECT_FALSE(m.IsCleared());
    m.RemoveTile(5, 0, false);
    EXPECT_TRUE(m.IsCleared());
}

TEST_F(RulesTest, WithoutGoldTheLevelClearsWhenOnlyBonusTilesAreLeft) {
    Layout_t m;
    Prepare(m);
    // Removing tiles 4 and 5 leaves only bonus tiles, which is enough to count as cleared.
    ASSERT_TRUE(m.Load("bridge_row.lay"));
    m.RemoveTile(4, 0, false);
    EXPECT_FALSE(m.IsCleared());
    m.RemoveTile(5, 0, false);
    EXPECT_TRUE(m.IsCleared());
}

}  // namespace
}  // namespace boardtest
