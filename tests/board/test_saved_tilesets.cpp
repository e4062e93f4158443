// The saved board inside player files, and tile sets.
#include <set>

#include "BoardTestUtil.h"
#include "app/Buffer.h"
#include "graphics/Image.h"

namespace boardtest {
namespace {

// Gives each save test a repeatable board: Play deals five144.lay with the C runtime seed fixed at
// 11, so the hints, and with them the saved bytes, come out the same on every run.
class SavedBoardTest : public BoardDataTest {
protected:
    // Deals five144.lay and removes `pairs` pairs by hints.
    void Play(Layout_t& m, int pairs) {
        ASSERT_TRUE(m.Load("five144.lay"));
        plat::CrtSrand(11);
        m.Shuffle(true);
        for (int i = 0; i < pairs; ++i) {
            ASSERT_TRUE(m.NextHint());
            m.SetSelected(m.GetHintTile(false)->tileIndex);
            m.SetHovered(m.GetHintTile(true)->tileIndex);
            m.RemoveSelectedPair();
        }
    }
    // Copies the buffer into a vector so two saves can be compared with EXPECT_EQ and single bytes
    // read or patched by offset.
    static std::vector<uint8_t> Bytes(const Buffer& b) {
        return std::vector<uint8_t>(b.GetBytes(), b.GetBytes() + b.GetByteSize());
    }
};

TEST_F(SavedBoardTest, RoundTripRestoresTilesAndHistoryAndUndoWorksAfter) {
    Layout_t m, restored;
    Prepare(m);
    Prepare(restored);
    Play(m, 10);
    Buffer buffer;
    m.SaveState(buffer);
    // 16 bytes of counts, 6 bytes for each of the 144 tiles, a 4-byte step count, then 7 bytes per
    // step: one byte and two 3-byte records (tile, kind, action, as the offsets in
    // BrokenBoardsAreRefusedAndChangeNothing show). Ten steps give 16 + 864 + 4 + 70 = 954.
    EXPECT_EQ(buffer.GetByteSize(), 16 + 144 * 6 + 4 + 10 * (1 + 2 * 3));
    ASSERT_TRUE(restored.LoadState(buffer));
    EXPECT_EQ(restored.GetItemsCount(), 144);
    EXPECT_EQ(restored.CountPresent(), 124);
    for (int t = 0; t < 144; ++t) {
        const CellRecord* a = m.Tile(t);
        const CellRecord* b = restored.Tile(t);
        ASSERT_EQ(a->present, b->present) << t;
        ASSERT_EQ(a->kind, b->kind) << t;
        ASSERT_EQ(a->special, b->special) << t;
        ASSERT_EQ(a->layer, b->layer) << t;
        ASSERT_EQ(a->row, b->row) << t;
        ASSERT_EQ(a->column, b->column) << t;
        ASSERT_FLOAT_EQ(a->x, b->x) << t;
    }
    ASSERT_EQ(restored.GetHistory().size(), 10u);
    const MoveRecord last = restored.GetHistory().back().moves[0];
    restored.BuildDrawOrder();
    restored.Undo();
    EXPECT_TRUE(restored.Tile(last.tile)->present);
    EXPECT_EQ(restored.Tile(last.tile)->kind, last.kind);
    EXPECT_EQ(restored.CountPresent(), 126);
    Buffer again;
    // The source board is undone too, so both boards hold nine steps; identical bytes show that
    // Undo after LoadState leaves the same state as Undo on the board that played.
    m.Undo();
    restored.SaveState(again);
    Buffer original;
    m.SaveState(original);
    EXPECT_EQ(Bytes(again), Bytes(original));
}

TEST_F(SavedBoardTest, EmptyHistoryWritesAStepCountOfZero) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("six.lay"));
    Buffer buffer;
    m.SaveState(buffer);
    auto bytes = Bytes(buffer);
    // six.lay has six tiles and no step is taken: 16 + 6 * 6 + 4 = 56 bytes, the last four being
    // the zero step count.
    ASSERT_EQ(bytes.size(), 16u + 36u + 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(bytes[0], 6);
}

TEST_F(SavedBoardTest, EmptyBytesGiveTheEmptyBoard) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("six.lay"));
    Buffer empty;
    // An empty buffer is accepted and leaves an empty board with no history, whereas the cut-short
    // buffers below are refused.
    ASSERT_TRUE(m.LoadState(empty));
    EXPECT_EQ(m.GetItemsCount(), 0);
    EXPECT_TRUE(m.GetHistory().empty());
}

TEST_F(SavedBoardTest, BrokenBoardsAreRefusedAndChangeNothing) {
    Layout_t source;
    Prepare(source);
    ASSERT_TRUE(source.Load("six.lay"));
    // Kinds 1, 1, 2, 2, 3, 3 make tiles 0 and 1 a pair, so removing them leaves one step and a
    // 63-byte save: the 56 bytes above plus 7 for the step.
    for (int t = 0; t < 6; ++t) source.SetTileKind(t, 1 + t / 2);
    source.SetSelected(0);
    source.SetHovered(1);
    source.RemoveSelectedPair();
    Buffer good;
    source.SaveState(good);
    const std::vector<uint8_t> base = Bytes(good);
    // Offsets: counts 0..15, tile t at 16 + 6t (present, kind, special,
    // column, row, layer), step count at 52, the step at 56.
    struct Corruption {
        const char* what;
        size_t at;
        uint8_t value;
        size_t cut;  // bytes kept (0: all)
    };
    // Each case breaks one rule LoadState checks. For example "layer 2 of 2" puts a tile on layer
    // index 2 when the counts allow 0 and 1, "record tile 6" names a seventh tile of a six-tile
    // board, and "more steps than bytes" claims 200 steps with one step's bytes.
    const Corruption cases[] = {
        {"item count 3001", 0, 0xB9, 0},  // with byte 1 = 0x0B below
        {"layer count 11", 4, 11, 0},
        {"row count 25", 8, 25, 0},
        {"column count 39", 12, 39, 0},
        {"kind 50", 16 + 1, 50, 0},
        {"special 7", 16 + 2, 7, 0},
        {"column off the grid", 16 + 3, 7, 0},
        {"row off the grid", 16 + 4, 3, 0},
        {"layer 2 of 2", 16 + 5, 2, 0},
        {"record tile 6", 57, 6, 0},
        {"record kind 50", 58, 50, 0},
        {"action 4", 59, 4, 0},
        {"tiles cut short", 0, 0, 30},
        {"step count missing", 0, 0, 52},
        {"step records cut short", 0, 0, 60},
        {"more steps than bytes", 52, 200, 0},
    };
    for (const Corruption& c : cases) {
        std::vector<uint8_t> bytes = base;
        if (c.cut)
            bytes.resize(c.cut);
        else
            bytes[c.at] = c.value;
        // The item count spans two bytes while a case holds one, so its high byte is patched here
        // by name: 0x0B * 256 + 0xB9 = 3001.
        if (std::string(c.what) == "item count 3001") bytes[1] = 0x0B;
        Layout_t m;
        Prepare(m);
        // The target first holds a full 144-tile deal, so a refused load can be seen to leave its
        // tiles and count untouched.
        ASSERT_TRUE(m.Load("five144.lay"));
        Buffer buffer;
        buffer.SetData(bytes.data(), int(bytes.size()));
        EXPECT_FALSE(m.LoadState(buffer)) << c.what;
        EXPECT_EQ(m.GetItemsCount(), 144) << c.what;
        EXPECT_EQ(m.CountPresent(), 144) << c.what;
    }
}

// Step records give a tile index one byte, so a history naming tile 290 is not written: the whole
// history is dropped, even the earlier step for tiles 0 and 1, while the tiles themselves are
// saved.
TEST_F(SavedBoardTest, AHistoryNamingTileTwoHundredFiftySixIsNotSaved) {
    UseTempDir();
    std::vector<std::vector<int>> tiles;
    // Every second row and column gives 12 * 19 = 228 places per layer; layer 0 fills all 228 and
    // layer 1 takes the remaining 72, stopping at 300.
    for (int l = 0; l < 2; ++l)
        for (int r = 0; r < 24 && tiles.size() < 300; r += 2)
            for (int c = 0; c < 38 && tiles.size() < 300; c += 2) tiles.push_back({l, r, c});
    WriteLayout("big.lay", LayoutText(2, 24, 38, tiles));
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("big.lay"));
    m.SetSelected(0);
    m.SetHovered(1);
    m.RemoveSelectedPair();
    m.SetSelected(250);
    m.SetHovered(290);
    m.RemoveSelectedPair();
    Buffer buffer;
    m.SaveState(buffer);
    ASSERT_EQ(buffer.GetByteSize(), 16 + 300 * 6 + 4);
    Layout_t r;
    Prepare(r);
    ASSERT_TRUE(r.LoadState(buffer));
    EXPECT_TRUE(r.GetHistory().empty());
    EXPECT_FALSE(r.Tile(290)->present);
}

class TilesetTest : public BoardDataTest {};

TEST_F(TilesetTest, FacesFollowSectionNamesAndShortSetsAreSkipped) {
    TilesetRegistry reg;
    reg.Load("tilesets/tilesets.set");
    ASSERT_EQ(reg.Count(), 2);
    Tileset* set = reg.Get(0);
    ASSERT_EQ(set->FaceCount(), 49);
    for (int i = 0; i < 49; ++i) {
        char sprite[32];
        // Face i's sprite is tiles\faceNN with the index in two digits, and its EffectType cycles
        // through 0 to 3.
        std::snprintf(sprite, sizeof sprite, "tiles\\face%02d", i);
        EXPECT_EQ(set->Face(i)->sprite, sprite);
        EXPECT_EQ(set->Face(i)->EffectType, i % 4);
    }
    EXPECT_EQ(set->Face(27)->group, 1);
    EXPECT_EQ(set->Face(38)->group, 2);
    EXPECT_EQ(set->Face(26)->group, 0);
    EXPECT_EQ(set->Face(0)->effect, "fx0");
    EXPECT_EQ(set->Face(49), nullptr);

    Layout_t m;
    m.SetTilesets(&reg);
    m.Init();
    EXPECT_TRUE(m.TilesMatch(27, 30, true));
    EXPECT_TRUE(m.TilesMatch(35, 38, true));
    EXPECT_FALSE(m.TilesMatch(30, 35, true));

    TilesetRegistry none;
    // A missing file leaves the registry empty with no current set, rather than failing.
    none.Load("tilesets/missing.set");
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.Current(), nullptr);
}

TEST_F(TilesetTest, SelectingLoadsTheCurrentSetAndPreviewsOfTheOthers) {
    TilesetRegistry reg;
    reg.Load("tilesets/tilesets.set");
    std::vector<std::string> loaded;
    // The loader only records names and hands out empty images, so the test counts what Select
    // asks for without reading files.
    reg.SetImageLoader([&](const std::string& name) -> Image* {
        loaded.push_back(name);
        return new Image();
    });
    reg.Select(0);
    // 49 faces and 3 effects of the current set, three previews of the other.
    EXPECT_EQ(loaded.size(), 55u);
    EXPECT_NE(reg.Get(0)->Face(10)->faceImage, nullptr);
    EXPECT_NE(reg.Get(0)->Face(1)->effectImage, nullptr);
    EXPECT_EQ(reg.Get(1)->Face(10)->faceImage, nullptr);
    EXPECT_NE(reg.Get(1)->Preview(0), nullptr);
    // The other set's first preview is the image of its face 5.
    EXPECT_EQ(reg.Get(1)->Preview(0), reg.Get(1)->Face(5)->faceImage.get());
    reg.Select(0);
    EXPECT_EQ(loaded.size(), 110u);
    reg.Select(99);
    // An index past the end leaves set 1, the last of the two, current.
    EXPECT_EQ(reg.CurrentIndex(), 1);
    EXPECT_NE(reg.Get(1)->Face(10)->faceImage, nullptr);
    EXPECT_EQ(reg.Get(0)->Face(10)->faceImage, nullptr);

    // Tiles take the face's image; applying the set again refreshes them.
    Layout_t m;
    m.SetTilesets(&reg);
    m.Init();
    ASSERT_TRUE(m.Load("six.lay"));
    m.SetTileKind(0, 11);
    // Kind 11 shows face 10 of the current set, set 1 after Select(99).
    EXPECT_EQ(m.Tile(0)->picture->image, reg.Get(1)->Face(10)->faceImage.get());
    reg.Select(0);
    m.ApplyTileset(reg.Current());
    EXPECT_EQ(m.Tile(0)->picture->image, reg.Get(0)->Face(10)->faceImage.get());
}

}  // namespace
}  // namespace boardtest
