// Layout files, the grid, screen positions, the hit test, the draw order,
// fading and adding a layout underneath.
#include "BoardTestUtil.h"

namespace boardtest {
namespace {

class LayoutTest : public BoardDataTest {};

// Tile 5 is the only layer-1 tile of six.lay, so it is the one to check against the
// screen-position formula.
TEST_F(LayoutTest, SixTilesLoadWithCountsGridAndPositions) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("six.lay")) << m.GetLoadError();
    EXPECT_EQ(m.GetLayoutName(), "Six");
    EXPECT_EQ(m.GetItemsCount(), 6);
    EXPECT_EQ(m.GetTilesPresent(), 6);
    EXPECT_EQ(m.GetPlayablePresent(), 6);
    EXPECT_EQ(m.GetLayerCount(), 2);
    const CellRecord* top = m.Tile(5);
    EXPECT_EQ(top->layer, 1);
    EXPECT_EQ(top->row, 0);
    EXPECT_EQ(top->column, 3);
    // Screen corner (51 + 24c + 6l, 85 + 31r - 5l), the picture centred 29, 34 in.
    EXPECT_FLOAT_EQ(top->x, 51 + 72 + 6 + 29);
    EXPECT_FLOAT_EQ(top->y, 85 - 5 + 34);
    // A tile spans two rows and two columns: cell[3] of tile 5, which starts at row 0, column 3,
    // lies one row down and one column right, at row 1, column 4.
    const TileRecord& rec = m.TileRec(5);
    EXPECT_EQ(rec.cell[3].row, 1);
    EXPECT_EQ(rec.cell[3].column, 4);
    // The layer-0 tiles of row 0 together fill columns 0 to 7 with no gap, since each covers two
    // columns.
    for (int c = 0; c < 8; ++c) EXPECT_TRUE(m.Occupied(0, 0, c)) << c;
    EXPECT_TRUE(m.Occupied(1, 1, 4));
    // Column 2 is left of tile 5's two columns 3 and 4, so that cell of layer 1 stays empty.
    EXPECT_FALSE(m.Occupied(1, 0, 2));
    EXPECT_FALSE(m.Occupied(0, 2, 2));
}

// A layout with no tile lines is still valid: the hit test finds nothing (-1), and drawing with
// empty draw lists and a null target must not fail.
TEST_F(LayoutTest, EmptyLayoutLoadsAndCountsNothing) {
    UseTempDir();
    WriteLayout("none.lay", LayoutText(1, 4, 4, {}));
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("none.lay")) << m.GetLoadError();
    EXPECT_EQ(m.GetItemsCount(), 0);
    EXPECT_EQ(m.CountPresent(), 0);
    EXPECT_EQ(m.TileAt(100, 100), -1);
    m.Draw(nullptr);
}

// six.lay has fewer tiles than five144.lay. The extra slots from the first load, such as tile 100,
// are only marked absent and keep their picture.
TEST_F(LayoutTest, SecondLoadHidesTheFirstLayoutsExtraTilesKeepingPictures) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("five144.lay"));
    ASSERT_TRUE(m.Load("six.lay"));
    EXPECT_EQ(m.CountPresent(), 6);
    EXPECT_FALSE(m.Tile(100)->present);
    EXPECT_NE(m.Tile(100)->picture, nullptr);
}

// Pairs a broken layout text with a fragment that the load error must contain, so each refusal
// names the rule it broke.
struct Refusal {
    std::string text;
    const char* key;
};

TEST_F(LayoutTest, LayoutsBreakingARuleAreRefusedAndChangeNothing) {
    const std::string head = "[info]\nITEMSCOUNT=1\nLAYERCOUNT=2\nROWCOUNT=4\nCOLCOUNT=4\n";
    // The cases cover ITEMSCOUNT above 3000 or negative, LAYERCOUNT 0 or 11, ROWCOUNT 25 and
    // COLCOUNT 39. They also cover fewer tile lines than ITEMSCOUNT, short or non-numeric tile
    // lines, and layer, row, column, type (0 or 8) or group (2) out of range. Row 3 and column 3
    // are refused in a 4 by 4 grid because the tile's second row or column would be 4.
    const Refusal cases[] = {
        {"[info]\nITEMSCOUNT=3001\nLAYERCOUNT=1\nROWCOUNT=4\nCOLCOUNT=4\n", "ITEMSCOUNT"},
        {"[info]\nITEMSCOUNT=-1\nLAYERCOUNT=1\nROWCOUNT=4\nCOLCOUNT=4\n", "ITEMSCOUNT"},
        {"[info]\nITEMSCOUNT=1\nLAYERCOUNT=11\nROWCOUNT=4\nCOLCOUNT=4\n0=0;0;0;1;0\n", "LAYERCOUNT"},
        {"[info]\nITEMSCOUNT=1\nLAYERCOUNT=0\nROWCOUNT=4\nCOLCOUNT=4\n0=0;0;0;1;0\n", "LAYERCOUNT"},
        {"[info]\nITEMSCOUNT=1\nLAYERCOUNT=1\nROWCOUNT=25\nCOLCOUNT=4\n0=0;0;0;1;0\n", "ROWCOUNT"},
        {"[info]\nITEMSCOUNT=1\nLAYERCOUNT=1\nROWCOUNT=4\nCOLCOUNT=39\n0=0;0;0;1;0\n", "COLCOUNT"},
        {"[info]\nITEMSCOUNT=2\nLAYERCOUNT=1\nROWCOUNT=4\nCOLCOUNT=4\n0=0;0;0;1;0\n", "\"1\""},
        {(head + "0=0;0;0;1\n"), "\"0\""},
        {(head + "0=x;0;0;1;0\n"), "\"0\""},
        {(head + "0=2;0;0;1;0\n"), "layer"},
        {(head + "0=-1;0;0;1;0\n"), "layer"},
        {(head + "0=0;3;0;1;0\n"), "row"},
        {(head + "0=0;0;3;1;0\n"), "column"},
        {(head + "0=0;0;-1;1;0\n"), "column"},
        {(head + "0=0;0;0;0;0\n"), "type"},
        {(head + "0=0;0;0;8;0\n"), "type"},
        {(head + "0=0;0;0;1;2\n"), "group"},
    };
    UseTempDir();
    WriteLayout("good.lay", LayoutText(1, 4, 4, {{0, 0, 0}, {0, 0, 2}}));
    Layout_t m;
    Prepare(m);
    // A good two-tile layout is loaded first, so every refusal below can be checked to leave it in
    // place.
    ASSERT_TRUE(m.Load("good.lay"));
    for (const Refusal& r : cases) {
        const std::string& text = r.text;
        WriteLayout("bad.lay", text);
        EXPECT_FALSE(m.Load("bad.lay")) << text;
        // The error names the file under the Layouts directory as well as the offending key.
        EXPECT_NE(m.GetLoadError().find("Layouts/bad.lay"), std::string::npos) << m.GetLoadError();
        EXPECT_NE(m.GetLoadError().find(r.key), std::string::npos) << text << " -> " << m.GetLoadError();
        EXPECT_EQ(m.GetItemsCount(), 2);
        EXPECT_EQ(m.CountPresent(), 2);
    }
    // A missing file fails the same way and also leaves the loaded board untouched.
    EXPECT_FALSE(m.Load("missing.lay"));
    EXPECT_EQ(m.CountPresent(), 2);
}

TEST_F(LayoutTest, HitTestPrefersUpperLayersThenTheUpperLeftTile) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("six.lay"));
    const CellRecord* top = m.Tile(5);
    // The centre of tile 5 lies over layer-0 tiles too, but the upper layer wins.
    EXPECT_EQ(m.TileAt(int(top->x), int(top->y)), 5);
    // Tiles 0 and 1 overlap in x 99..108: the upper-left one wins.
    EXPECT_EQ(m.TileAt(100, 100), 0);
    EXPECT_EQ(m.TileAt(110, 100), 1);
    // Tile 0's corner is at x 51, so x 50 is left of every tile.
    EXPECT_EQ(m.TileAt(50, 100), -1);
    EXPECT_EQ(m.TileAt(-5000, 90000), -1);
}

// SweepTileAt is the brute-force reference, and the scan steps 7 pixels across and 6 down over the
// whole board area. ASSERT stops at the first point where the two disagree.
TEST_F(LayoutTest, FastHitTestAgreesWithAFullSweep) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("five144.lay"));
    // Remove a few tiles so that lower ones show through.
    for (int t : {130, 140, 141, 60, 61}) m.RemoveTile(t, 0, false);
    for (int y = 20; y < 520; y += 6)
        for (int x = 30; x < 720; x += 7) ASSERT_EQ(m.TileAt(x, y), SweepTileAt(m, x, y)) << x << "," << y;
}

TEST_F(LayoutTest, TallLayoutIsDrawnWhole) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("tall.lay"));
    size_t drawn = 0;
    for (const auto& list : m.GetDrawLists()) drawn += list.size();
    // All 24 tiles of the tall layout end up in some draw list.
    EXPECT_EQ(drawn, 24u);
    // Upper right first: tile (row 0, column 2) before (row 0, column 0).
    const auto& list = m.GetDrawLists()[0];
    EXPECT_EQ(list.front()->tileIndex, 1);
    EXPECT_EQ(list.back()->tileIndex, 22);
}

// Alpha rises by 12 a tick from 0. After 21 ticks it is 252 and the fade is still running (state
// 0). The 22nd tick would give 264, so it is clamped to 255 and the state becomes 2. Fading out
// (StartFade(1)) also reaches 0 in 22 ticks.
TEST_F(LayoutTest, FadingInTakesTwentyTwoTicks) {
    Layout_t m;
    Prepare(m);
    m.StartFade(0);
    for (int i = 0; i < 21; ++i) m.Update();
    EXPECT_FLOAT_EQ(m.GetAlpha(), 252.0f);
    EXPECT_EQ(m.GetFadeState(), 0);
    m.Update();
    EXPECT_FLOAT_EQ(m.GetAlpha(), 255.0f);
    EXPECT_EQ(m.GetFadeState(), 2);
    m.StartFade(1);
    for (int i = 0; i < 22; ++i) m.Update();
    EXPECT_FLOAT_EQ(m.GetAlpha(), 0.0f);
}

// Kind 0 means no kind, so setting it is ignored and both the cell and the tile record keep kind
// 7.
TEST_F(LayoutTest, SetTileKindZeroLeavesTheTile) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("six.lay"));
    m.SetTileKind(2, 7);
    m.SetTileKind(2, 0);
    EXPECT_EQ(m.Tile(2)->kind, 7);
    EXPECT_EQ(m.TileRec(2).cell[3].kind, 7);
}

TEST_F(LayoutTest, AddedLayoutGoesUnderneathAndOldTilesSettle) {
    Layout_t board, staging;
    Prepare(board);
    Prepare(staging);
    RecordingListener rec;
    board.SetListener(&rec);
    ASSERT_TRUE(board.Load("six.lay"));
    ASSERT_TRUE(staging.Load("mem001.lay"));
    // mem001.lay adds four tiles, so the board grows from 6 to 10 items. The new tiles take layer
    // 0 and the old ones are re-stacked on top.
    ASSERT_TRUE(board.AddLayout(staging));
    EXPECT_EQ(board.GetItemsCount(), 10);
    // Row-0 tiles sit on the added row; the lone row-2 tile drops back to 0.
    for (int t = 0; t < 4; ++t) EXPECT_EQ(board.Tile(t)->layer, 1) << t;
    EXPECT_EQ(board.Tile(4)->layer, 0);
    EXPECT_EQ(board.Tile(5)->layer, 2);
    for (int t = 6; t < 10; ++t) EXPECT_EQ(board.Tile(t)->layer, 0) << t;
    // Tile 5 moves up to layer 2, so the layer count grows from 2 to 3.
    EXPECT_EQ(board.GetLayerCount(), 3);
    // Adding a layout clears the selection, which the listener sees as a select of tile -1.
    EXPECT_TRUE(rec.Has("Select -1"));
    size_t drawn = 0;
    for (const auto& list : board.GetDrawLists()) drawn += list.size();
    // The draw lists are rebuilt to hold the added tiles as well.
    EXPECT_EQ(drawn, 10u);
}

// stack.lay uses all ten layers at one cell, so putting a layout underneath would need an
// eleventh. The add is refused and the board keeps its tiles and layers.
TEST_F(LayoutTest, AddLayoutRefusesMoreThanTenLayers) {
    UseTempDir();
    std::vector<std::vector<int>> stack;
    for (int l = 0; l < 10; ++l) stack.push_back({l, 0, 0});
    WriteLayout("stack.lay", LayoutText(10, 2, 2, stack));
    WriteLayout("one.lay", LayoutText(1, 2, 2, {{0, 0, 0}}));
    Layout_t board, staging;
    Prepare(board);
    Prepare(staging);
    ASSERT_TRUE(board.Load("stack.lay"));
    ASSERT_TRUE(staging.Load("one.lay"));
    EXPECT_FALSE(board.AddLayout(staging));
    EXPECT_EQ(board.GetItemsCount(), 10);
    EXPECT_EQ(board.Tile(9)->layer, 9);
}

TEST_F(LayoutTest, SweepListTakesEveryTileLayerByLayerRightToLeft) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("six.lay"));
    m.SweepList();
    // Layer 0 comes first, row 0 right to left (3, 2, 1, 0), then the row-2 tile 4, and last the
    // layer-1 tile 5.
    EXPECT_EQ(m.GetSweepList(), (std::vector<int>{3, 2, 1, 0, 4, 5}));
}

}  // namespace
}  // namespace boardtest
