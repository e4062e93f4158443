// Whole games played by hints on the 144-tile layout with every model: each
// move must be legal by the plain rules, and undoing every step must give
// the deal back.
#include "BoardTestUtil.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"

namespace boardtest {
namespace {

// Hands the fixture's tileset registry to PlaySeeds, a free function template.
class WholeGameTest : public BoardDataTest {
public:
    TilesetRegistry* Sets() { return &mSets; }
};

// Worked: dc 1 with dr 2 and dc 2 with dr 1 are neighbours; dc 2 with dr 2 is not; tiles on
// different layers never are.
bool OracleNeighbours(const OracleTile& a, const OracleTile& b) {
    if (a.layer != b.layer) return false;
    int dc = std::abs(a.column - b.column), dr = std::abs(a.row - b.row);
    return (dc <= 1 && dr <= 2) || (dc <= 2 && dr <= 1);
}

// Exchanging s and h puts one of them beside a tile of its kind.
bool OracleExchangeHelps(const std::vector<OracleTile>& s, int sel, int hov) {
    // Special tiles never take part in an exchange.
    if (s[size_t(sel)].special != 0 || s[size_t(hov)].special != 0) return false;
    // True when a present non-special tile, other than the two exchanged, sits beside `place` and
    // matches the kind `mover` brings there.
    auto besideMatch = [&](int mover, int place, int other) {
        for (int t = 0; t < int(s.size()); ++t) {
            if (t == place || t == other || !s[size_t(t)].present || s[size_t(t)].special != 0) continue;
            if (OracleNeighbours(s[size_t(t)], s[size_t(place)]) && OracleMatch(s[size_t(t)].kind, s[size_t(mover)].kind))
                return true;
        }
        return false;
    };
    return besideMatch(sel, hov, sel) || besideMatch(hov, sel, hov);
}

bool OracleOneCollPair(const std::vector<OracleTile>& s, int a, int b) {
    // top is the highest layer still holding a present tile; only tiles on it may pair.
    int top = -1;
    for (const auto& t : s)
        if (t.present) top = std::max(top, t.layer);
    const OracleTile& ta = s[size_t(a)];
    const OracleTile& tb = s[size_t(b)];
    // Kinds of 44 and above all match each other; kind 0 matches nothing.
    bool loose = ta.kind > 0 && tb.kind > 0 && (ta.kind == tb.kind || (ta.kind >= 44 && tb.kind >= 44));
    return ta.present && tb.present && ta.layer == top && tb.layer == top && loose && !OracleCovered(s, a) &&
           !OracleCovered(s, b);
}

void PlayAndUndo(Layout_t& m, int type, unsigned seed) {
    ASSERT_TRUE(m.Load("five144.lay"));
    plat::CrtSrand(seed);
    m.Shuffle(true);
    const auto dealt = Snapshot(m);
    int moves = 0;
    // The 400-move bound ends a game whose hints never run out.
    while (!m.IsCleared() && m.NextHint() && moves < 400) {
        int a = m.GetHintTile(false)->tileIndex, b = m.GetHintTile(true)->tileIndex;
        auto before = Snapshot(m);
        // type picks the oracle: 0 plain removal, 1 a helpful exchange, 2 an uncovered pair on the
        // top layer.
        if (type == 0)
            ASSERT_TRUE(OracleRemovable(before, a, b)) << "seed " << seed << " move " << moves;
        else if (type == 1)
            ASSERT_TRUE(OracleExchangeHelps(before, a, b)) << "seed " << seed << " move " << moves;
        else
            ASSERT_TRUE(OracleOneCollPair(before, a, b)) << "seed " << seed << " move " << moves;
        size_t steps = m.GetHistory().size();
        ClickTileOrHover(m, a);
        ASSERT_TRUE(ClickTileOrHover(m, b)) << "seed " << seed << " move " << moves;
        // Exchanges finish only with CompleteSwap, so it is called before the step is counted.
        if (type == 1) m.CompleteSwap();
        // Each move must push exactly one step and lower the present count.
        ASSERT_EQ(m.GetHistory().size(), steps + 1) << "seed " << seed << " move " << moves;
        ASSERT_LT(m.CountPresent(), int(std::count_if(before.begin(), before.end(), [](const OracleTile& t) {
                                        return t.present;
                                    }))) << "seed " << seed;
        ++moves;
    }
    ASSERT_GT(moves, 0) << "seed " << seed;
    while (!m.GetHistory().empty()) m.Undo();
    // After every step is undone, presence and kind must equal the deal tile by tile.
    const auto back = Snapshot(m);
    for (size_t t = 0; t < dealt.size(); ++t) {
        ASSERT_EQ(back[t].present, dealt[t].present) << "seed " << seed << " tile " << t;
        ASSERT_EQ(back[t].kind, dealt[t].kind) << "seed " << seed << " tile " << t;
    }
}

template <typename Model>
void PlaySeeds(WholeGameTest& test, int type) {
    Model m;
    m.SetTilesets(test.Sets());
    m.Init();
    for (unsigned seed = 1; seed <= 200; ++seed) {
        PlayAndUndo(m, type, seed);
        // ASSERT failures inside PlayAndUndo only return from it, so the loop checks for one and
        // stops at the first.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST_F(WholeGameTest, PlainGames) { PlaySeeds<Layout_t>(*this, 0); }
TEST_F(WholeGameTest, SwapCollectionGames) { PlaySeeds<LayoutSwapColl_t>(*this, 1); }
TEST_F(WholeGameTest, OneCollectionGames) { PlaySeeds<LayoutOneColl_t>(*this, 2); }

}  // namespace
}  // namespace boardtest
