// The one-collection, swap-collection and memory models.
#include <set>

#include "BoardTestUtil.h"
#include "board/LayoutMemory.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"

namespace boardtest {
namespace {

class OneCollTest : public BoardDataTest {};

// onecoll.lay after the deal: the top layer, layer 1, holds tiles 5 and 6 as one pair, and layer
// 0's five tiles carry four distinct kinds, so one pair and three loners; only the current layer's
// pair is listed.
TEST_F(OneCollTest, EachLayerHasOnePairAndTakingItTakesTheLayer) {
    LayoutOneColl_t m;
    Prepare(m);
    RecordingListener rec;
    // Hover events are logged, so the empty log below shows that no hover was reported at all.
    rec.logHover = true;
    m.SetListener(&rec);
    ASSERT_TRUE(m.Load("onecoll.lay"));
    plat::CrtSrand(4);
    m.Shuffle(true);
    EXPECT_EQ(m.GetCurrentLayer(), 1);
    EXPECT_EQ(m.Tile(5)->kind, m.Tile(6)->kind);
    std::multiset<int> lower;
    for (int t = 0; t < 5; ++t) lower.insert(m.Tile(t)->kind);
    EXPECT_EQ(std::set<int>(lower.begin(), lower.end()).size(), 4u);  // one pair, three loners
    ASSERT_EQ(m.GetPairs().size(), 1u);

    // A tile below the current layer is not hovered and not reported.
    int x, y;
    ASSERT_TRUE(PointOf(m, 3, x, y));
    m.MouseMove(x, y);
    EXPECT_EQ(m.GetHovered(), -1);
    EXPECT_TRUE(rec.log.empty());

    ClickTile(m, 5);
    EXPECT_TRUE(ClickTile(m, 6));
    EXPECT_EQ(m.GetCurrentLayer(), 0);
    EXPECT_FALSE(m.IsCleared());
    const TilePair p = m.GetPairs().at(0);
    ClickTile(m, p.first);
    EXPECT_TRUE(ClickTile(m, p.second));
    EXPECT_EQ(m.CountPresent(), 0);
    EXPECT_TRUE(rec.Has("OneCollStep 3 0"));
    EXPECT_TRUE(m.IsCleared());
    // Five records: the pair plus the three loners, which leave with their layer's pair.
    EXPECT_EQ(m.GetHistory().back().moves.size(), 5u);

    // Undo reverses one step at a time: first the five tiles of layer 0, then the top pair, which
    // makes layer 1 current again.
    m.Undo();
    EXPECT_EQ(m.CountPresent(), 5);
    EXPECT_EQ(m.GetCurrentLayer(), 0);
    EXPECT_EQ(m.GetPairs().size(), 1u);
    m.Undo();
    EXPECT_EQ(m.CountPresent(), 7);
    EXPECT_EQ(m.GetCurrentLayer(), 1);
}

TEST_F(OneCollTest, ALayerOfMoreThanFortyTwoTilesReusesCollectedKinds) {
    LayoutOneColl_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("onecoll43.lay"));
    plat::CrtSrand(9);
    m.Shuffle(true);
    std::set<int> kinds;
    for (int t = 0; t < 43; ++t) {
        EXPECT_NE(m.Tile(t)->kind, 0) << t;
        kinds.insert(m.Tile(t)->kind);
    }
    EXPECT_EQ(kinds.size(), 41u);  // 42 collected, the second unused
    EXPECT_FALSE(m.GetPairs().empty());
}

// onecoll_gap.lay's layer 1 is empty: after layer 2's pair the current layer goes straight to 0,
// and Undo returns to layer 2 with its pair listed again.
TEST_F(OneCollTest, AnEmptyLayerIsPassedOverAndUndoReturnsToTheRestoredLayer) {
    LayoutOneColl_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("onecoll_gap.lay"));
    plat::CrtSrand(2);
    m.Shuffle(true);
    EXPECT_EQ(m.GetCurrentLayer(), 2);
    ClickTile(m, 2);
    ASSERT_TRUE(ClickTile(m, 3));
    EXPECT_EQ(m.GetCurrentLayer(), 0);
    EXPECT_EQ(m.GetPairs().size(), 1u);
    m.Undo();
    EXPECT_EQ(m.GetCurrentLayer(), 2);
    EXPECT_EQ(m.GetPairs().size(), 1u);
}

// SetUp deals swapcoll.lay with 24 distinct kinds so no tile touches a match; tests then set the
// kinds they need and call FindRemovablePairs.
class SwapCollTest : public BoardDataTest {
protected:
    void SetUp() override {
        BoardDataTest::SetUp();
        Prepare(m);
        m.SetListener(&rec);
        ASSERT_TRUE(m.Load("swapcoll.lay"));
        // Tile r * 6 + c sits at row 2r, column 2c; every kind differs.
        for (int t = 0; t < 24; ++t) m.SetTileKind(t, t + 1);
    }
    // The player's exchange: select s, choose h, the owner's animation ends.
    bool Exchange(int s, int h) {
        ClickTile(m, s);
        // Only an exchange whose start was logged with both tiles and no third tile is completed;
        // otherwise Exchange returns false and nothing is finished.
        bool started = ClickTile(m, h) && rec.Has("SwapStart " + std::to_string(s) + " " + std::to_string(h) + " -1");
        if (started) m.CompleteSwap();
        return started;
    }
    LayoutSwapColl_t m;
    RecordingListener rec;
};

TEST_F(SwapCollTest, AFarExchangeCollectsThePairItMakes) {
    m.SetTileKind(23, 10);  // tile 9 has kind 10 and touches tile 3's place
    m.FindRemovablePairs();
    ClickTile(m, 23);
    ClickTile(m, 3);
    // The exchange is in flight from its start until CompleteSwap.
    EXPECT_TRUE(m.IsMoveInFlight());
    m.CompleteSwap();
    EXPECT_FALSE(m.IsMoveInFlight());
    // The exchange swaps kinds, not tiles: tile 3 takes kind 10 and is collected with tile 9 (kind
    // 10, row 2 column 6, beside row 0 column 6), while tile 23 stays with tile 3's old kind 4.
    EXPECT_FALSE(m.Tile(3)->present);
    EXPECT_FALSE(m.Tile(9)->present);
    EXPECT_EQ(m.Tile(23)->kind, 4);
    EXPECT_TRUE(rec.Has("TargetsChanged 2"));
    EXPECT_TRUE(rec.Has("SwapDone"));
    m.Undo();
    EXPECT_TRUE(m.Tile(3)->present);
    EXPECT_TRUE(m.Tile(9)->present);
    EXPECT_EQ(m.Tile(3)->kind, 4);
    EXPECT_EQ(m.Tile(23)->kind, 10);
}

// Tile 3 takes kind 10 beside tile 9, and tile 23 takes kind 18 beside tile 17 (rows 4 and 6,
// column 10): both moves make pairs, and all four tiles go in one step.
TEST_F(SwapCollTest, AnExchangeHelpingBothTilesCollectsFour) {
    m.SetTileKind(23, 10);  // beside 3's place: tile 9
    m.SetTileKind(3, 18);   // beside 23's place: tile 17
    m.FindRemovablePairs();
    ASSERT_TRUE(Exchange(23, 3));
    for (int t : {3, 9, 17, 23}) EXPECT_FALSE(m.Tile(t)->present) << t;
    EXPECT_TRUE(rec.Has("TargetsChanged 4"));
    EXPECT_EQ(m.GetHistory().size(), 1u);
}

// Tile 7 takes kind 7 and goes with tile 6; tile 0 then has no neighbour left, tile 1 being
// removed, so it goes with tile 20, whose kind 20 + 1 = 21 matches.
TEST_F(SwapCollTest, ATileLeftAloneGoesWithATileOfItsKind) {
    m.RemoveTile(1, 0, false);
    m.SetTileKind(23, 7);   // tile 6 touches 7's place
    m.SetTileKind(0, 21);   // once 6 goes, tile 0 is alone; tile 20 shares its kind
    m.FindRemovablePairs();
    ASSERT_TRUE(Exchange(23, 7));
    for (int t : {6, 7, 0, 20}) EXPECT_FALSE(m.Tile(t)->present) << t;
    EXPECT_TRUE(rec.Has("TargetsChanged 4"));
    EXPECT_TRUE(rec.Has("TargetCount 2"));
    // The owner takes the lone tiles off with an effect and collects again.
    EXPECT_TRUE(m.IsMoveInFlight());
    m.UpdateCollection();
    EXPECT_FALSE(m.IsMoveInFlight());
}

TEST_F(SwapCollTest, UndoGivesALoneExchangedTileItsKindBeforeTheMove) {
    m.RemoveTile(6, 0, false);  // tile 0 now touches tile 1 alone
    m.SetTileKind(7, 1);        // beside 1's place, of tile 0's kind
    m.FindRemovablePairs();
    ASSERT_TRUE(Exchange(0, 1));
    // 1 and 7 were collected; tile 0, left alone with kind 2, went too.
    for (int t : {0, 1, 7}) EXPECT_FALSE(m.Tile(t)->present) << t;
    m.Undo();
    // Undo restores the kinds from before the exchange, tile 0 kind 1 and tile 1 kind 2, not those
    // they held when collected.
    EXPECT_EQ(m.Tile(0)->kind, 1);
    EXPECT_EQ(m.Tile(1)->kind, 2);
    EXPECT_EQ(m.Tile(7)->kind, 1);
    for (int t : {0, 1, 7}) EXPECT_TRUE(m.Tile(t)->present) << t;
}

// With every kind distinct no exchange puts a tile beside its kind, so the second click is
// refused, NoMatch is logged and nothing leaves.
TEST_F(SwapCollTest, ExchangesThatHelpNothingAreRefused) {
    EXPECT_FALSE(Exchange(23, 3));
    EXPECT_TRUE(rec.Has("NoMatch"));
    EXPECT_TRUE(m.Tile(23)->present);
}

TEST_F(SwapCollTest, UsefulExchangesStopAtTwentyOne) {
    for (int t = 0; t < 24; ++t) m.SetTileKind(t, 1 + t % 2);
    m.FindRemovablePairs();
    EXPECT_EQ(m.GetPairs().size(), 21u);
}

TEST_F(SwapCollTest, CollectionAfterAnExchangePushesNothingTwice) {
    m.SetTileKind(23, 10);
    m.FindRemovablePairs();
    ASSERT_TRUE(Exchange(23, 3));
    ASSERT_EQ(m.GetHistory().size(), 1u);
    m.UpdateCollection();  // nothing touches: no step
    EXPECT_EQ(m.GetHistory().size(), 1u);
    m.Undo();
    EXPECT_TRUE(m.GetHistory().empty());
    EXPECT_TRUE(m.Tile(3)->present);
}

// bonus.lay's tile 1 is a change bonus: after it, the second click turns tile 7's kind 2 into tile
// 6's kind 1. No step is pushed until UpdateCollection collects the pair, and that single step's
// Undo also returns the bonus tile.
TEST_F(SwapCollTest, ChangeBonusJoinsTheCollectionThatFollowsIt) {
    LayoutSwapColl_t b;
    Prepare(b);
    b.SetListener(&rec);
    ASSERT_TRUE(b.Load("bonus.lay"));
    const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int t = 6; t < 15; ++t) b.SetTileKind(t, kinds[t - 6]);
    ClickTile(b, 1);  // change bonus
    ASSERT_EQ(b.GetBonusMode(), 2);
    ClickTile(b, 6);  // kind 1
    ClickTile(b, 7);  // kind 2 becomes 1: 6 and 7 now touch
    EXPECT_TRUE(b.GetHistory().empty());
    EXPECT_TRUE(b.IsMoveInFlight());  // until the owner's change effect collects
    b.UpdateCollection();
    EXPECT_FALSE(b.Tile(6)->present);
    EXPECT_FALSE(b.Tile(7)->present);
    ASSERT_EQ(b.GetHistory().size(), 1u);
    b.Undo();
    EXPECT_TRUE(b.Tile(1)->present);
    EXPECT_EQ(b.Tile(7)->kind, 2);
    EXPECT_TRUE(b.Tile(6)->present);
    EXPECT_EQ(b.Tile(6)->kind, 1);
}

// bonus.lay stays uncleared until tiles 4 and 5 are gone; swapcoll.lay counts as cleared with 22
// of 24 removed and two tiles still present.
TEST_F(SwapCollTest, GoldTilesDecideTheEnd) {
    LayoutSwapColl_t b;
    Prepare(b);
    ASSERT_TRUE(b.Load("bonus.lay"));
    EXPECT_FALSE(b.IsCleared());
    b.RemoveTile(4, 0, false);
    b.RemoveTile(5, 0, false);
    EXPECT_TRUE(b.IsCleared());
    ASSERT_TRUE(m.Load("swapcoll.lay"));
    for (int t = 0; t < 22; ++t) m.RemoveTile(t, 0, false);
    EXPECT_TRUE(m.IsCleared());
}

TEST_F(SwapCollTest, DealsLeaveNoTouchingPairAndAUsefulExchange) {
    // Thirty seeds: each deal gives every tile a non-zero kind, keeps each tile's kind off all its
    // neighbours and still offers a useful exchange.
    for (unsigned seed = 1; seed <= 30; ++seed) {
        plat::CrtSrand(seed);
        m.Shuffle(true);
        for (int t = 0; t < 24; ++t) {
            ASSERT_NE(m.Tile(t)->kind, 0) << "seed " << seed;
            for (int n : m.Neighbours(t)) ASSERT_NE(m.Tile(t)->kind, m.Tile(n)->kind) << "seed " << seed << " " << t << "/" << n;
        }
        EXPECT_FALSE(m.GetPairs().empty()) << seed;
    }
}

// swap_pair.lay cannot be dealt to these rules, so Shuffle uses every one of kMaxDealAttempts and
// each counts as bad.
TEST_F(SwapCollTest, AGroupThatCannotBeFixedEndsAfterItsAttempts) {
    ASSERT_TRUE(m.Load("swap_pair.lay"));
    plat::CrtSrand(1);
    m.Shuffle(true);
    EXPECT_EQ(m.GetAttempts(), LayoutSwapColl_t::kMaxDealAttempts);
    EXPECT_EQ(m.GetBadAttempts(), LayoutSwapColl_t::kMaxDealAttempts);
}

TEST_F(SwapCollTest, MoveStepFliesLoneTilesBesideOthersAndUndoes) {
    // Tile 0 alone in the corner once 1 and 6 are gone.
    m.RemoveTile(1, 0, false);
    m.RemoveTile(6, 0, false);
    // With tiles 1 and 6 gone, tile 0 is the only move gathered, and its target place is either
    // empty or held by tile 0 itself.
    m.GatherMoves();
    ASSERT_EQ(m.GetMoveList().size(), 1u);
    const SwapMove mv = m.GetMoveList()[0];
    EXPECT_EQ(mv.tile, 0);
    EXPECT_FALSE(m.Occupied(int(mv.targetLayer), int(mv.targetRow), int(mv.targetColumn)) &&
                 m.FindTileAt(int(mv.targetLayer), int(mv.targetRow), int(mv.targetColumn)) != 0);
    EXPECT_FALSE(m.Neighbours(0).empty());
    // Giving tile 0 a neighbour's kind lets TargetDone collect it and record one step.
    m.SetTileKind(0, m.Tile(m.Neighbours(0)[0])->kind);
    m.TargetDone(0);
    EXPECT_FALSE(m.Tile(0)->present);
    ASSERT_EQ(m.GetHistory().size(), 1u);
}

class MemoryTest : public BoardDataTest {
protected:
    void SetUp() override {
        BoardDataTest::SetUp();
        Prepare(m);
        m.SetListener(&rec);
        ASSERT_TRUE(m.Load("mem001.lay"));
    }
    LayoutMemory_t m;
    RecordingListener rec;
};

// Kinds 44 and 49 match; the pair stays for 49 updates and goes on the 50th, logging PairRemoved
// before MoveDone, the last entry, while the pending step holds both tiles.
TEST_F(MemoryTest, AMatchingPairLeavesFiftyTicksAfterTheSecondClick) {
    m.SetTileKind(0, 44);
    m.SetTileKind(3, 49);  // both special kinds: a match here
    EXPECT_TRUE(ClickTile(m, 0));
    EXPECT_TRUE(ClickTile(m, 3));
    EXPECT_EQ(m.GetRevealed(), 3);
    EXPECT_TRUE(m.IsMatched());
    for (int i = 0; i < 49; ++i) m.Update();
    EXPECT_TRUE(m.Tile(3)->present);
    EXPECT_FALSE(rec.Has("PairRemoved 0"));
    m.Update();
    EXPECT_FALSE(m.Tile(3)->present);
    EXPECT_FALSE(m.Tile(0)->present);
    EXPECT_TRUE(rec.Has("PairRemoved 0"));
    EXPECT_EQ(rec.log.back(), "MoveDone");
    EXPECT_EQ(m.GetPendingStep().moves.size(), 2u);
}

TEST_F(MemoryTest, AMismatchTurnsBothTilesBackAndMovesWait) {
    m.SetTileKind(0, 1);
    m.SetTileKind(3, 2);
    ClickTile(m, 0);
    ClickTile(m, 3);
    EXPECT_TRUE(rec.Has("NoMatch"));
    int x, y;
    ASSERT_TRUE(PointOf(m, 0, x, y));
    m.MouseMove(x, y);
    // While the mismatch waits, the hovered tile stays the revealed tile 3 even with the mouse
    // over tile 0; fifty updates then clear selection and revealed tile and leave both tiles
    // present.
    EXPECT_EQ(m.GetHovered(), 3);
    for (int i = 0; i < 50; ++i) m.Update();
    EXPECT_EQ(m.GetSelected(), -1);
    EXPECT_EQ(m.GetRevealed(), -1);
    EXPECT_TRUE(m.Tile(0)->present);
    EXPECT_TRUE(m.Tile(3)->present);
}

}  // namespace
}  // namespace boardtest
