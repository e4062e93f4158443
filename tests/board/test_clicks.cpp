// Clicks, pair removal, combos, bridges, bonus tiles, undo and the credits a
// move carries.
#include <functional>
#include <memory>

#include "BoardTestUtil.h"
#include "board/LayoutMemory.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"

namespace boardtest {
namespace {

class ClickTest : public BoardDataTest {
protected:
    // Plays the current first hint with two clicks; true when a pair left.
    bool PlayHint(Layout_t& m) {
        // Fails when there is no hint; success is judged by the history growing by exactly one
        // step, so a click that only selects or mismatches counts as no pair.
        if (!m.NextHint()) return false;
        int a = m.GetHintTile(false)->tileIndex, b = m.GetHintTile(true)->tileIndex;
        size_t steps = m.GetHistory().size();
        ClickTile(m, a);
        ClickTile(m, b);
        return m.GetHistory().size() == steps + 1;
    }
    void Ticks(Layout_t& m, int n) {
        // Each Update is one tick; the combo timings below are counted in these.
        for (int i = 0; i < n; ++i) m.Update();
    }
    void Deal(Layout_t& m, const char* name, unsigned seed) {
        ASSERT_TRUE(m.Load(name));
        // Seeding right before Shuffle(true) makes the deal depend only on the layout and the
        // seed.
        plat::CrtSrand(seed);
        m.Shuffle(true);
    }
};

TEST_F(ClickTest, QuickRemovalsBuildAComboThenComboModeCountsDown) {
    Layout_t m;
    Prepare(m);
    RecordingListener rec;
    m.SetListener(&rec);
    Deal(m, "five144.lay", 7);
    // The first pair comes 300 ticks after the deal and starts no combo; each later pair follows
    // 100 ticks after the one before.
    Ticks(m, 300);
    ASSERT_TRUE(PlayHint(m));
    EXPECT_EQ(m.GetComboCount(), 0);
    // Counts rise 1, 2, 3 while the chain grows, then fall 2, 1, 0; combo mode is on from the
    // third of these six pairs.
    const int counts[] = {1, 2, 3, 2, 1, 0};
    for (int i = 0; i < 6; ++i) {
        Ticks(m, 100);
        ASSERT_TRUE(PlayHint(m)) << i;
        EXPECT_EQ(m.GetComboCount(), counts[i]) << i;
        EXPECT_EQ(m.InComboMode(), i >= 2) << i;
        // In combo mode the first tile of the first listed pair carries a blink effect.
        if (i >= 2 && !m.GetPairs().empty()) EXPECT_NE(m.Tile(m.GetPairs()[0].first)->blink, nullptr) << i;
    }
    std::vector<std::string> combos;
    // rfind at position 0 tests the prefix, and substr drops the last space-separated field, so
    // "ComboMode 17" becomes "ComboMode".
    for (const auto& e : rec.log)
        if (e.rfind("Combo", 0) == 0) combos.push_back(e.substr(0, e.rfind(' ')));
    EXPECT_EQ(combos, (std::vector<std::string>{"Combo 2", "Combo 3", "ComboMode"}));
    // With the count at 0, one more tick ends combo mode.
    m.Update();
    EXPECT_FALSE(m.InComboMode());
}

TEST_F(ClickTest, AGapOfTwoHundredFiftyTicksBreaksTheChain) {
    const struct {
        int gap;
        int count;
    } cases[] = {{249, 1}, {250, 0}, {1000, 0}};
    for (const auto& c : cases) {
        Layout_t m;
        Prepare(m);
        Deal(m, "five144.lay", 7);
        Ticks(m, 300);
        ASSERT_TRUE(PlayHint(m));
        Ticks(m, c.gap);
        ASSERT_TRUE(PlayHint(m));
        EXPECT_EQ(m.GetComboCount(), c.count) << c.gap;
    }
}

TEST_F(ClickTest, UncoveredTileWithoutAFreeSideReportsABlockedClick) {
    Layout_t m;
    Prepare(m);
    RecordingListener rec;
    m.SetListener(&rec);
    ASSERT_TRUE(m.Load("mem001.lay"));
    // Tile 1 of mem001.lay is refused: the listener hears BlockedClick then NoMatch, and nothing
    // stays selected.
    EXPECT_FALSE(ClickTile(m, 1));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"BlockedClick", "NoMatch"}));
    EXPECT_EQ(m.GetSelected(), -1);
}

TEST_F(ClickTest, NonMatchingSecondTileBecomesTheSelection) {
    Layout_t m;
    Prepare(m);
    RecordingListener rec;
    m.SetListener(&rec);
    ASSERT_TRUE(m.Load("six.lay"));
    // Kinds 1 and 2 differ, so the second click replaces the selection instead of removing a pair.
    m.SetTileKind(0, 1);
    m.SetTileKind(3, 2);
    EXPECT_TRUE(ClickTile(m, 0));
    EXPECT_TRUE(ClickTile(m, 3));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"Select 0", "NoMatch", "Select 3"}));
    EXPECT_EQ(m.GetSelected(), 3);
}

TEST_F(ClickTest, RowAndColumnBridgesFallWithTheirEndsInOneStep) {
    for (const char* name : {"bridge_row.lay", "bridge_col.lay"}) {
        Layout_t m;
        Prepare(m);
        RecordingListener rec;
        m.SetListener(&rec);
        ASSERT_TRUE(m.Load(name));
        ClickTile(m, 0);
        // Clicking the two ends, tiles 0 and 3, also removes the bridge tiles 1 and 2 in the same
        // step.
        EXPECT_TRUE(ClickTile(m, 3)) << name;
        EXPECT_FALSE(m.Tile(1)->present) << name;
        EXPECT_FALSE(m.Tile(2)->present) << name;
        // Only the last three events are compared; the log must hold at least three.
        std::vector<std::string> tail(rec.log.end() - 3, rec.log.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"PairRemoved 0", "PairBonus", "MoveDone"})) << name;
        // Four records for the two ends and two bridge tiles; the row layout adds one.
        size_t records = m.GetHistory().back().moves.size();
        m.Undo();
        for (int t = 0; t < 4; ++t) EXPECT_TRUE(m.Tile(t)->present) << name << " " << t;
        if (std::string(name) == "bridge_row.lay") {
            // The lone special-4 tile (a remover bonus) falls with the bridge too.
            EXPECT_EQ(records, 5u);
            EXPECT_TRUE(m.Tile(6)->present);
        } else {
            EXPECT_EQ(records, 4u);
        }
    }
}

// Tiles 0 to 3 of bonus.lay act as bonus tiles in these tests: 0 starts mode 1 (swap), 1 mode 2
// (change), 2 mode 3 (remover), and 3 is the instant bonus.
class BonusTest : public ClickTest {
protected:
    void SetUp() override {
        ClickTest::SetUp();
        Prepare(m);
        m.SetListener(&rec);
        ASSERT_TRUE(m.Load("bonus.lay"));
        // Row 2: kinds 1 2 3 4, row 4: 1 2 3 4, the tile on top 5.
        const int kinds[] = {1, 2, 3, 4, 1, 2, 3, 4, 5};
        for (int t = 6; t < 15; ++t) m.SetTileKind(t, kinds[t - 6]);
        // The pair list is rebuilt after the kinds change so it agrees with them.
        m.FindRemovablePairs();
    }
    // Snapshot of tiles 0 to 14 with -1 for an absent tile, so the undo checks cover both kinds
    // and presence.
    std::vector<int> Kinds() {
        std::vector<int> k;
        for (int t = 0; t < 15; ++t) k.push_back(m.Tile(t)->present ? m.Tile(t)->kind : -1);
        return k;
    }
    // Fixture members, so model and listener last the whole test; SetUp registers rec before the
    // load.
    Layout_t m;
    RecordingListener rec;
};

TEST_F(BonusTest, SwapTakesAnyOrdinaryTileButNoSpecialAndUndoes) {
    auto before = Kinds();
    // Clicking a bonus tile selects nothing, hence false, yet enters its mode.
    EXPECT_FALSE(ClickTile(m, 0));
    EXPECT_EQ(m.GetBonusMode(), 1);
    EXPECT_EQ(m.GetBonusTile(), 0);
    EXPECT_TRUE(rec.Has("BonusTile 1 0"));
    // Tile 7 is under tile 14, yet may be chosen for the swap.
    EXPECT_TRUE(ClickTile(m, 7));
    EXPECT_TRUE(rec.Has("SwapFirstChosen"));
    EXPECT_EQ(m.GetSelected(), 7);
    // Gold and bonus tiles cannot be hovered in a bonus mode.
    for (int special : {4, 1}) {
        int x, y;
        ASSERT_TRUE(PointOf(m, special, x, y));
        m.MouseMove(x, y);
        EXPECT_EQ(m.GetHovered(), -1) << special;
    }
    // Tile 12 is kind 3 and tile 7 kind 2; after CompleteSwap each holds the other's kind and
    // bonus tile 0 is used up.
    EXPECT_TRUE(ClickTile(m, 12));
    EXPECT_TRUE(rec.Has("SwapStart 7 12 0"));
    // Tile 7's picture stays hidden while the swap runs and shows again after CompleteSwap.
    EXPECT_FALSE(m.Tile(7)->picture->shown);
    m.CompleteSwap();
    EXPECT_EQ(m.Tile(7)->kind, 3);
    EXPECT_EQ(m.Tile(12)->kind, 2);
    EXPECT_TRUE(m.Tile(7)->picture->shown);
    EXPECT_EQ(m.GetBonusMode(), 0);
    EXPECT_FALSE(m.Tile(0)->present);
    m.Undo();
    EXPECT_EQ(Kinds(), before);
}

TEST_F(BonusTest, ClickingTheBonusTileAgainCancelsItsMode) {
    ClickTile(m, 0);
    ASSERT_EQ(m.GetBonusMode(), 1);
    // Hovering never lands on the bonus tile in a mode; a hovered index set
    // by the owner still cancels.
    m.SetHovered(0);
    EXPECT_TRUE(m.Click(0, 0));
    EXPECT_TRUE(rec.Has("BonusCancelled 1 0"));
    EXPECT_EQ(m.GetBonusMode(), 0);
    EXPECT_EQ(m.GetBonusTile(), -1);
}

TEST_F(BonusTest, ChangeGivesEveryTileOfTheSecondKindTheFirstKind) {
    auto before = Kinds();
    ClickTile(m, 1);
    EXPECT_EQ(m.GetBonusMode(), 2);
    EXPECT_TRUE(ClickTile(m, 6));  // kind 1
    EXPECT_TRUE(ClickTile(m, 11)); // kind 2: tiles 7 and 11
    EXPECT_TRUE(rec.Has("ChangeStart 1"));
    // The listener's lastList holds tiles 7 and 11, the ones given kind 1.
    EXPECT_EQ(rec.lastList, (std::vector<int>{7, 11}));
    EXPECT_EQ(m.Tile(7)->kind, 1);
    EXPECT_EQ(m.Tile(11)->kind, 1);
    EXPECT_FALSE(m.Tile(1)->present);
    EXPECT_EQ(m.GetBonusMode(), 0);
    m.Undo();
    EXPECT_EQ(Kinds(), before);
}

TEST_F(BonusTest, RemoverTakesEveryOrdinaryTileOfTheKind) {
    auto before = Kinds();
    ClickTile(m, 2);
    EXPECT_EQ(m.GetBonusMode(), 3);
    EXPECT_TRUE(ClickTile(m, 12));  // kind 3: tiles 8 and 12
    EXPECT_EQ(rec.lastList, (std::vector<int>{8, 12}));
    // The model keeps the remover list and stays in mode 3 until the owner removes each tile and
    // calls RemoverDone.
    EXPECT_EQ(m.GetRemoverList(), (std::vector<int>{8, 12}));
    EXPECT_EQ(m.GetBonusMode(), 3);
    // Iterates over a copy, so the loop does not rest on whether RemoveTile changes the model's
    // list.
    for (int t : std::vector<int>(m.GetRemoverList())) m.RemoveTile(t, 0, true);
    m.RemoverDone();
    EXPECT_TRUE(rec.Has("RemoverDone"));
    EXPECT_EQ(m.GetBonusMode(), 0);
    EXPECT_FALSE(m.Tile(8)->present);
    m.Undo();
    EXPECT_EQ(Kinds(), before);
}

TEST_F(BonusTest, InstantBonusGoesAtOnceAndComesBackWithUndo) {
    // The instant bonus acts within the click: its tile leaves at once, no mode starts, and one
    // history step records it as kActionInstant.
    EXPECT_FALSE(ClickTile(m, 3));
    EXPECT_FALSE(m.Tile(3)->present);
    EXPECT_TRUE(rec.Has("BonusTile 4 3"));
    EXPECT_EQ(m.GetBonusMode(), 0);
    ASSERT_EQ(m.GetHistory().size(), 1u);
    EXPECT_EQ(m.GetHistory()[0].moves[0].action, kActionInstant);
    m.Undo();
    EXPECT_TRUE(m.Tile(3)->present);
    // Undoing it reports BonusCancelled for mode 4 and tile 3.
    EXPECT_TRUE(rec.Has("BonusCancelled 4 3"));
}

TEST_F(BonusTest, AMoveIsInFlightUntilItsEndOperation) {
    EXPECT_FALSE(m.IsMoveInFlight());
    // The swap: from the second chosen tile until CompleteSwap.
    ClickTile(m, 0);
    ClickTile(m, 7);
    // Choosing only the first swap tile does not yet start the move.
    EXPECT_FALSE(m.IsMoveInFlight());
    ClickTile(m, 12);
    EXPECT_TRUE(m.IsMoveInFlight());
    m.CompleteSwap();
    EXPECT_FALSE(m.IsMoveInFlight());
    // The remover: from the chosen kind until RemoverDone.
    ClickTile(m, 2);
    EXPECT_FALSE(m.IsMoveInFlight());
    ClickTile(m, 12);
    EXPECT_TRUE(m.IsMoveInFlight());
    for (int t : std::vector<int>(m.GetRemoverList())) m.RemoveTile(t, 0, true);
    // Removing the listed tiles alone does not end the move; RemoverDone does.
    EXPECT_TRUE(m.IsMoveInFlight());
    m.RemoverDone();
    EXPECT_FALSE(m.IsMoveInFlight());
    // The instant bonus ends within its click.
    ClickTile(m, 3);
    EXPECT_FALSE(m.Tile(3)->present);
    EXPECT_FALSE(m.IsMoveInFlight());
}

TEST_F(BonusTest, UndoRightAfterALoadDoesNothing) {
    auto before = Kinds();
    m.Undo();
    // With an empty history Undo changes nothing and adds no step.
    EXPECT_EQ(Kinds(), before);
    EXPECT_TRUE(m.GetHistory().empty());
}

// Pays as an owner does: pearls for each pair, score for combo mode.
class CreditingListener : public RecordingListener {
public:
    // Must be set before any pair is removed, since both callbacks call into it.
    Layout_t* model = nullptr;
    void OnPairRemoved(CellRecord* t) override {
        RecordingListener::OnPairRemoved(t);
        // Each removed pair credits 300 pearls to the move in progress.
        model->CreditMove(300, 0);
    }
    void OnComboMode(CellRecord* t) override {
        RecordingListener::OnComboMode(t);
        // Entering combo mode credits 100 score.
        model->CreditMove(0, 100);
    }
};

TEST_F(ClickTest, UndoHandsBackExactlyWhatTheMoveEarned) {
    Layout_t m;
    Prepare(m);
    CreditingListener rec;
    rec.model = &m;
    m.SetListener(&rec);
    Deal(m, "five144.lay", 7);
    Ticks(m, 300);
    ASSERT_TRUE(PlayHint(m));
    // Three more pairs follow the first, 10 ticks apart; the assertion below checks that the last
    // of them entered combo mode.
    for (int i = 0; i < 3; ++i) {
        Ticks(m, 10);
        ASSERT_TRUE(PlayHint(m));
    }
    // The ComboMode event names the second tile record of the last step.
    ASSERT_TRUE(rec.Has("ComboMode " + std::to_string(m.GetHistory().back().moves[1].tile)));
    // The combo-mode score lands on the step already pushed.
    EXPECT_EQ(m.GetHistory().back().creditPearls, 300);
    EXPECT_EQ(m.GetHistory().back().creditScore, 100);
    // The first pair came before any combo, so its step holds no score.
    EXPECT_EQ(m.GetHistory().front().creditScore, 0);
    m.Undo();
    // Undo moves the undone step's credits and its two tile records into the pending step.
    EXPECT_EQ(m.GetPendingStep().creditPearls, 300);
    EXPECT_EQ(m.GetPendingStep().creditScore, 100);
    EXPECT_EQ(m.GetPendingStep().moves.size(), 2u);
    m.Undo();
    // The second undo reaches a pair made before combo mode, which earned no score.
    EXPECT_EQ(m.GetPendingStep().creditScore, 0);
    // Undo leaves the combo state and the tick alone.
    EXPECT_TRUE(m.InComboMode());
}

// Every model: a tile the owner takes off (as the remover effect does) while
// it is selected and another while it is hovered are neither afterwards, are
// never free and never part of a pair, and a click names neither.
TEST_F(BoardDataTest, AnAbsentTileIsNeverFreeHoveredSelectedOrPaired) {
    UseTempDir();
    // Four tiles on one layer, at rows 0 and 4 and columns 0 and 4, none touching another.
    WriteLayout("apart.lay", LayoutText(1, 8, 8, {{0, 0, 0}, {0, 0, 4}, {0, 4, 0}, {0, 4, 4}}));
    const struct {
        const char* name;
        // Each model is built fresh by its factory and driven through the Layout_t interface.
        std::function<std::unique_ptr<Layout_t>()> make;
    } models[] = {
        {"plain", [] { return std::make_unique<Layout_t>(); }},
        {"one-collection", [] { return std::make_unique<LayoutOneColl_t>(); }},
        {"swap-collection", [] { return std::make_unique<LayoutSwapColl_t>(); }},
        {"memory", [] { return std::make_unique<LayoutMemory_t>(); }},
    };
    for (const auto& model : models) {
        std::unique_ptr<Layout_t> m = model.make();
        Prepare(*m);
        RecordingListener rec;
        m->SetListener(&rec);
        ASSERT_TRUE(m->Load("apart.lay")) << model.name;
        plat::CrtSrand(1);
        m->Shuffle(true);  // a level's deal (the one-collection model takes its layer)
        const int kinds[] = {1, 1, 2, 2};
        // Kinds are set after the deal so tiles 0 and 1 match, as do 2 and 3, whatever the seed
        // dealt.
        for (int t = 0; t < 4; ++t) m->SetTileKind(t, kinds[t]);
        m->FindRemovablePairs();
        ClickTile(*m, 0);
        ASSERT_EQ(m->GetSelected(), 0) << model.name;
        int x = 0, y = 0;
        // Tile 1's point is kept in x and y for the click at the end.
        ASSERT_TRUE(PointOf(*m, 1, x, y));
        m->MouseMove(x, y);
        ASSERT_EQ(m->GetHovered(), 1) << model.name;
        // Both tiles leave while tile 0 is selected and tile 1 hovered, with no click.
        m->RemoveTileByCell(m->Tile(0), kActionRemoved);
        m->RemoveTileByCell(m->Tile(1), kActionRemoved);
        EXPECT_EQ(m->GetSelected(), -1) << model.name;
        EXPECT_EQ(m->GetHovered(), -1) << model.name;
        EXPECT_EQ(m->GetUnderMouse(), -1) << model.name;
        for (int t : {0, 1}) EXPECT_FALSE(m->IsTileFree(t)) << model.name << " " << t;
        // A present tile of the absent tiles' kind pairs with neither.
        m->SetTileKind(2, 1);
        // Tile 2 now has the kind of tiles 0 and 1, yet neither it with 0 nor 0 with 1 may be
        // removed.
        EXPECT_FALSE(m->CanRemovePair(2, 0)) << model.name;
        EXPECT_FALSE(m->CanRemovePair(0, 1)) << model.name;
        const size_t steps = m->GetHistory().size();
        rec.log.clear();
        m->Click(x, y);  // the pointer still rests where tile 1 was
        EXPECT_FALSE(rec.Has("Select 0") || rec.Has("Select 1")) << model.name;
        EXPECT_EQ(m->GetSelected(), -1) << model.name;
        // The click adds no history step and leaves two tiles present.
        EXPECT_EQ(m->GetHistory().size(), steps) << model.name;
        EXPECT_EQ(m->GetTilesPresent(), 2) << model.name;
    }
}

}  // namespace
}  // namespace boardtest
