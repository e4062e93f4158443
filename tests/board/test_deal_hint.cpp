// The deal against a plain re-telling of it, the pair list, hints and partners.
#include <algorithm>
#include <map>
#include <set>

#include "BoardTestUtil.h"
#include "board/RandomOrder.h"
#include "board/TileDeck.h"

namespace boardtest {
namespace {

class DealTest : public BoardDataTest {};

// One tile as the oracle sees it, copied from a CellRecord: its deal group, place, special value
// and presence.
struct DealTile {
    int group, layer, row, column, special;
    bool present;
};

// The deal told plainly: the same generator draws in the same order, tile
// kinds out, and the number of attempts made.
std::vector<int> OracleDeal(std::vector<DealTile> tiles, std::vector<int> kinds, int groups, int& attempts) {
    // The deck is ordered once, before any attempt, so every attempt draws kinds from the same
    // order starting at index 0.
    std::vector<int> deck(TileDeck().begin(), TileDeck().end());
    RandomOrder(deck);
    // Attempts count from 1 and stop at the first with a pair or at the 11th; kinds is not reset
    // between attempts, so a tile no attempt deals keeps its incoming kind.
    for (attempts = 1;; ++attempts) {
        std::vector<std::vector<int>> lists(static_cast<size_t>(groups));
        // Only present ordinary tiles (special 0) are dealt, listed in tile order within their
        // group before the random order.
        for (size_t t = 0; t < tiles.size(); ++t)
            if (tiles[t].present && tiles[t].special == 0) lists[size_t(tiles[t].group)].push_back(int(t));
        for (auto& l : lists) RandomOrder(l);
        // A copy of the ordered lists taken before deal erases from them; the stacked-match pass
        // walks these.
        const auto dealt = lists;
        int n = 0;
        // Near means within one row and one column, on any layer.
        auto near = [&](int a, int b) {
            return std::abs(tiles[size_t(a)].column - tiles[size_t(b)].column) <= 1 &&
                   std::abs(tiles[size_t(a)].row - tiles[size_t(b)].row) <= 1;
        };
        // Pairs the list off from the front: the tile at k - 1 takes the next deck kind with the
        // first later tile not near it, or with the tile at k when all later ones are near or only
        // two remain; the partner is erased. E.g. [a, b, c, d] with only a near b: a pairs with c,
        // leaving [a, b, d], then b pairs with d.
        auto deal = [&](std::vector<int>& l) {
            for (size_t k = 1; k < l.size(); ++k) {
                // n counts the pairs dealt over all groups and the leftovers, wrapping every 144
                // pairs.
                int kind = deck[size_t(n % 144)];
                int e = l[k - 1];
                size_t p = k;
                // With exactly two tiles left there is no choice, so they pair even when near.
                if (l.size() > 2)
                    for (size_t q = k; q < l.size(); ++q)
                        if (!near(e, l[q])) {
                            p = q;
                            break;
                        }
                kinds[size_t(e)] = kind;
                kinds[size_t(l[p])] = kind;
                l.erase(l.begin() + long(p));
                ++n;
            }
        };
        // The last tile of each odd group waits; those are dealt together.
        std::vector<int> leftovers;
        for (auto& l : lists) {
            // Parity is taken before deal shrinks the list; afterwards an odd list's last entry is
            // the tile left unpaired.
            const bool odd = l.size() % 2 == 1;
            deal(l);
            if (odd) leftovers.push_back(l.back());
        }
        // The leftovers, in group order, pair by the same rule; if their count is odd, the last
        // keeps its kind.
        deal(leftovers);
        // Matching tiles lying one on the other: the upper or lower one trades
        // kinds with the first tile of its group that leaves neither stacked
        // on a match.
        auto stackedMatch = [&](int t) {
            for (size_t o = 0; o < tiles.size(); ++o)
                if (int(o) != t && tiles[o].present && tiles[o].special == 0 &&
                    tiles[o].layer != tiles[size_t(t)].layer && near(t, int(o)) &&
                    OracleMatch(kinds[size_t(t)], kinds[o]))
                    return true;
            return false;
        };
        // Each dealt tile u stacked on a match tries the tiles of its own group in order, skipping
        // itself, kind 0 and kinds matching u's; the first exchange that leaves neither tile
        // stacked on a match is kept, the others are undone, and with none u keeps its kind.
        for (const auto& l : dealt)
            for (int u : l) {
                if (!stackedMatch(u)) continue;
                for (int w : l) {
                    if (w == u || kinds[size_t(w)] == 0 || OracleMatch(kinds[size_t(u)], kinds[size_t(w)])) continue;
                    std::swap(kinds[size_t(u)], kinds[size_t(w)]);
                    if (!stackedMatch(u) && !stackedMatch(w)) break;
                    std::swap(kinds[size_t(u)], kinds[size_t(w)]);
                }
            }
        std::vector<OracleTile> snap;
        for (size_t t = 0; t < tiles.size(); ++t)
            snap.push_back({tiles[t].layer, tiles[t].row, tiles[t].column, kinds[t], tiles[t].special, tiles[t].present});
        auto pairs = OraclePairs(snap);
        // The model puts its pair list in random order; the oracle makes the same number of draws,
        // n - 1 for n pairs, e.g. two for three pairs and none for one.
        for (size_t i = pairs.size(); i > 1; --i) plat::CrtRand();  // the pair list's random order
        if (!pairs.empty() || attempts >= 11) break;
    }
    return kinds;
}

// Runs the oracle and the model from the same seed and compares kinds, the generator's next value
// after each, the pair sets ignoring order, and the retry limit.
void CheckDealAgainstOracle(Layout_t& m, int groups, unsigned seed) {
    std::vector<DealTile> tiles;
    std::vector<int> kinds;
    // Tile data is read before the deal, so the oracle starts from the kinds the model had.
    for (int t = 0; t < m.GetItemsCount(); ++t) {
        const CellRecord* c = m.Tile(t);
        tiles.push_back({c->dealGroup, c->layer, c->row, c->column, c->special, c->present});
        kinds.push_back(c->kind);
    }
    plat::CrtSrand(seed);
    int attempts = 0;
    std::vector<int> expected = OracleDeal(tiles, kinds, groups, attempts);
    // The value after each run is compared to catch a different number of draws.
    int afterOracle = plat::CrtRand();
    plat::CrtSrand(seed);
    m.Shuffle(true);
    int afterModel = plat::CrtRand();
    // A failed ASSERT here returns only from this helper; the calling test goes on with the next
    // seed.
    for (int t = 0; t < m.GetItemsCount(); ++t) ASSERT_EQ(m.Tile(t)->kind, expected[size_t(t)]) << "seed " << seed << " tile " << t;
    EXPECT_EQ(afterModel, afterOracle) << "seed " << seed << ": the generator was drawn differently";
    auto pairs = OraclePairs(Snapshot(m));
    std::set<std::pair<int, int>> got;
    for (const TilePair& p : m.GetPairs()) got.insert({p.first, p.second});
    const std::set<std::pair<int, int>> want(pairs.begin(), pairs.end());
    EXPECT_TRUE(got == want) << "seed " << seed;
    // An empty pair list is allowed only when the oracle used all 11 attempts.
    EXPECT_TRUE(!m.GetPairs().empty() || attempts == 11) << "seed " << seed;
}

TEST_F(DealTest, DealsMatchThePlainDealOverManySeeds) {
    Layout_t m;
    Prepare(m);
    for (const char* name : {"five144.lay", "groups.lay", "bonus.lay"}) {
        ASSERT_TRUE(m.Load(name));
        // The layer count is passed as the number of groups; the oracle sizes its group lists from
        // it.
        for (unsigned seed = 1; seed <= 40; ++seed) CheckDealAgainstOracle(m, m.GetLayerCount(), seed);
    }
}

TEST_F(DealTest, GroupsDealPairsWithinThemselves) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("groups.lay"));
    for (unsigned seed = 1; seed <= 60; ++seed) {
        for (int t = 0; t < m.GetItemsCount(); ++t) m.SetTileKind(t, 43);  // a kind the deck never deals
        plat::CrtSrand(seed);
        m.Shuffle(true);
        std::map<int, std::map<int, int>> perGroup;  // group -> kind -> count
        for (int t = 0; t < m.GetItemsCount(); ++t) ++perGroup[m.Tile(t)->dealGroup][m.Tile(t)->kind];
        // Group 1 holds three tiles: one keeps its old kind.
        EXPECT_EQ(perGroup[1][43], 1) << seed;
        // Within each group every dealt kind appears an even number of times.
        for (auto& [group, counts] : perGroup)
            for (auto& [kind, count] : counts)
                if (kind != 43) EXPECT_EQ(count % 2, 0) << "seed " << seed << " group " << group << " kind " << kind;
        // The stacked pair alone in group 2 still gets one kind.
        EXPECT_EQ(m.Tile(7)->kind, m.Tile(8)->kind) << seed;
        EXPECT_NE(m.Tile(7)->kind, 43) << seed;
    }
}

TEST_F(DealTest, MatchingTilesAreNotDealtOneOnTheOther) {
    UseTempDir();
    // Eight stacks of two beside each other: each upper tile covers the one below.
    std::vector<std::vector<int>> tiles;
    for (int i = 0; i < 8; ++i) {
        // Rows hold layer, row and column: stacks stand on row 0 at columns 0 to 14 in steps of 2.
        tiles.push_back({0, 0, 2 * i});
        tiles.push_back({1, 0, 2 * i});
    }
    WriteLayout("stacks.lay", LayoutText(2, 2, 16, tiles));
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("stacks.lay"));
    // Over 200 seeds the two tiles of stack i, 2i and 2i + 1, must never match.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        plat::CrtSrand(seed);
        m.Shuffle(true);
        for (int i = 0; i < 8; ++i)
            EXPECT_FALSE(m.TilesMatch(2 * i, 2 * i + 1)) << "seed " << seed << " stack " << i;
    }
}

TEST_F(DealTest, ADeadEndNoShuffleMendsIsToldApart) {
    UseTempDir();
    const struct {
        const char* what;
        std::vector<std::vector<int>> tiles;
        bool mendable;
    } cases[] = {
        {"the last two stacked", {{0, 0, 4}, {1, 0, 4}}, false},
        {"two side by side, one with a free side", {{0, 0, 0}, {0, 0, 2}}, true},
        {"a stack and a gold tile", {{0, 0, 4}, {1, 0, 4}, {0, 0, 10, 7}}, false},
        {"a stack and a free tile", {{0, 0, 4}, {1, 0, 4}, {0, 0, 10}}, true},
        {"one tile", {{0, 0, 4}}, false},
        // One deal group per layer, as the shipped layouts have them.
        {"three stacked and a free tile, a group per layer",
         {{0, 0, 4, 1, 0}, {1, 0, 4, 1, 1}, {2, 0, 4, 1, 2}, {0, 0, 10, 1, 0}},
         false},
        {"two lone free tiles of two groups: their leftovers are dealt together",
         {{0, 0, 0, 1, 0}, {0, 0, 10, 1, 1}},
         true},
        // Leftovers of groups 0, 1, 2 in that order; the first takes the next
        // one not near it.
        {"a free leftover before the tile under it, then a free one",
         {{1, 0, 4, 1, 0}, {0, 0, 4, 1, 1}, {0, 0, 12, 1, 2}},
         true},
        {"the tile under a free leftover first: it takes the other free one",
         {{0, 0, 4, 1, 0}, {1, 0, 4, 1, 1}, {0, 0, 12, 1, 2}},
         false},
    };
    for (const auto& c : cases) {
        WriteLayout("end.lay", LayoutText(3, 2, 16, c.tiles));
        Layout_t m;
        Prepare(m);
        ASSERT_TRUE(m.Load("end.lay")) << c.what;
        ASSERT_TRUE(m.GetPairs().empty()) << c.what;  // no kinds dealt: stuck
        // ShuffleCanFreeAPair answers for the undealt board and must agree with mendable.
        EXPECT_EQ(m.ShuffleCanFreeAPair(), c.mendable) << c.what;
        if (!c.mendable) continue;
        // What it promises, shuffles keep.
        for (unsigned seed = 1; seed <= 20; ++seed) {
            ASSERT_TRUE(m.Load("end.lay")) << c.what;
            plat::CrtSrand(seed);
            // Up to 20 shuffles per seed, stopping at the first that leaves a pair.
            for (int shuffle = 0; shuffle < 20 && m.GetPairs().empty(); ++shuffle) m.Shuffle(true);
            EXPECT_FALSE(m.GetPairs().empty()) << c.what << ", seed " << seed;
        }
    }
}

// Played out over many deals: each time no pair is left, either some shuffle
// frees one (the question a player is asked) or the board is a dead end.
TEST_F(DealTest, WhenAShuffleIsOfferedSomeShuffleFreesAPair) {
    UseTempDir();
    const struct {
        const char* what;
        std::vector<std::vector<int>> tiles;
        bool offered, deadEnds;  // seen in 100 deals
    } layouts[] = {
        {"three stacked and a free tile", {{0, 0, 4, 1, 0}, {1, 0, 4, 1, 1}, {2, 0, 4, 1, 2}, {0, 0, 10, 1, 0}}, false,
         true},
        {"a small pyramid, a group per layer",
         {{0, 0, 0, 1, 0}, {0, 0, 2, 1, 0}, {0, 0, 4, 1, 0}, {0, 0, 6, 1, 0}, {0, 2, 0, 1, 0}, {0, 2, 2, 1, 0},
          {0, 2, 4, 1, 0}, {0, 2, 6, 1, 0}, {1, 1, 1, 1, 1}, {1, 1, 3, 1, 1}, {1, 1, 5, 1, 1}, {2, 1, 3, 1, 2}},
         true, true},
        {"the same pyramid in one group",
         {{0, 0, 0}, {0, 0, 2}, {0, 0, 4}, {0, 0, 6}, {0, 2, 0}, {0, 2, 2}, {0, 2, 4}, {0, 2, 6}, {1, 1, 1},
          {1, 1, 3}, {1, 1, 5}, {2, 1, 3}},
         true, false},
    };
    for (const auto& layout : layouts) {
        // Three layers, four rows and twelve columns.
        WriteLayout("play.lay", LayoutText(3, 4, 12, layout.tiles));
        Layout_t m;
        Prepare(m);
        int offered = 0, deadEnds = 0;
        for (unsigned seed = 1; seed <= 100; ++seed) {
            ASSERT_TRUE(m.Load("play.lay"));
            plat::CrtSrand(seed);
            m.Shuffle(true);
            // The guard of 40 rounds bounds each game; a round removes the first listed pair or
            // shuffles.
            for (int guard = 0; guard < 40 && !m.IsCleared(); ++guard) {
                if (!m.GetPairs().empty()) {
                    const TilePair p = m.GetPairs()[0];
                    ClickTileOrHover(m, p.first);
                    ClickTileOrHover(m, p.second);
                    continue;
                }
                // No pair and no shuffle that could free one: a dead end, and this game stops.
                if (!m.ShuffleCanFreeAPair()) {
                    ++deadEnds;
                    break;
                }
                ++offered;
                for (int shuffle = 0; shuffle < 20 && m.GetPairs().empty(); ++shuffle) m.Shuffle(true);
                ASSERT_FALSE(m.GetPairs().empty())
                    << layout.what << ", seed " << seed << ": offered, but 20 shuffles freed no pair";
            }
        }
        // offered and deadEnds record only whether each happened at least once over the 100 deals.
        EXPECT_EQ(offered > 0, layout.offered) << layout.what << ": " << offered << " shuffles offered";
        EXPECT_EQ(deadEnds > 0, layout.deadEnds) << layout.what << ": " << deadEnds << " dead ends";
    }
}

// Play may pair tiles across deal groups. Groups {5 5 9 9} and {5 5}: after
// the pair 5 + 5 across them, each group is odd; a shuffle that left each
// group's last tile its kind could leave a lone 9 and a lone 5 for good.
TEST_F(DealTest, AShuffleAfterAPairAcrossGroupsLeavesNoKindWithoutItsPartner) {
    UseTempDir();
    // One layer of six tiles three columns apart on row 0; the last field puts tiles 0 to 3 in one
    // group and 4 and 5 in another.
    WriteLayout("two_groups.lay", LayoutText(2, 4, 20,
                                             {{0, 0, 0, 1, 0},
                                              {0, 0, 3, 1, 0},
                                              {0, 0, 6, 1, 0},
                                              {0, 0, 9, 1, 0},
                                              {0, 0, 12, 1, 1},
                                              {0, 0, 15, 1, 1}}));
    Layout_t m;
    Prepare(m);
    RecordingListener listener;
    m.SetListener(&listener);
    int unclearable = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        ASSERT_TRUE(m.Load("two_groups.lay"));
        const int kinds[6] = {5, 5, 9, 9, 5, 5};
        for (int t = 0; t < 6; ++t) m.SetTileKind(t, kinds[t]);
        m.FindRemovablePairs();
        ClickTile(m, 0);
        // Tiles 0 and 4 are both kind 5 but lie in different groups.
        ClickTile(m, 4);
        ASSERT_EQ(m.GetTilesPresent(), 4) << "the pair across the groups is legal";
        plat::CrtSrand(seed);
        bool lone = false;
        // Five shuffles in a row; after each, any kind held by an odd number of present tiles sets
        // lone.
        for (int shuffle = 0; shuffle < 5; ++shuffle) {
            m.Shuffle(true);
            std::map<int, int> count;
            for (int t = 0; t < 6; ++t)
                if (m.Tile(t)->present) ++count[m.Tile(t)->kind];
            for (const auto& [kind, n] : count)
                if (n % 2 != 0) lone = true;
        }
        // Every tile lies free: the board clears when every kind is paired.
        for (int guard = 0; guard < 4 && !m.IsCleared() && !m.GetPairs().empty(); ++guard) {
            const TilePair p = m.GetPairs()[0];
            ClickTile(m, p.first);
            ClickTile(m, p.second);
        }
        // A seed counts as unclearable when any shuffle left a lone kind or the pairs ran out
        // before the board cleared.
        if (lone || !m.IsCleared()) ++unclearable;
    }
    EXPECT_EQ(unclearable, 0) << "of 40 seeds";
}

TEST_F(DealTest, DealWithSeedOneIsPinned) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("six.lay"));
    plat::CrtSrand(1);
    m.Shuffle(true);
    std::vector<int> kinds;
    for (int t = 0; t < 6; ++t) kinds.push_back(m.Tile(t)->kind);
    // Pinned kinds; any change to the deck, its random order or the deal order alters them.
    EXPECT_EQ(kinds, (std::vector<int>{17, 35, 22, 35, 22, 17}));
}

TEST_F(DealTest, NextHintWalksThePairListRoundAndFindsPartners) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("six.lay"));
    // Right after loading six.lay there is no pair, so no hint.
    EXPECT_FALSE(m.NextHint());
    // Free tiles are 0, 3, 4 and 5; three of them share a kind: three pairs.
    for (int t : {0, 3, 4}) m.SetTileKind(t, 1);
    m.SetTileKind(5, 2);
    m.FindRemovablePairs();
    ASSERT_EQ(m.GetPairs().size(), 3u);
    std::vector<int> seen;
    // Four hints over three pairs: the index runs through the list and wraps back to 0.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m.NextHint());
        seen.push_back(m.GetHintIndex());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
    const TilePair& p = m.GetPairs()[0];
    EXPECT_EQ(m.GetHintTile(false)->tileIndex, p.first);
    EXPECT_EQ(m.GetHintTile(true)->tileIndex, p.second);

    // With nothing selected there is no partner.
    EXPECT_EQ(m.FindPartnerOfSelected(), nullptr);
    m.SetSelected(0);
    int expected = -1;
    // The expected partner of tile 0 is the other tile of the first listed pair that holds it.
    for (const TilePair& q : m.GetPairs())
        if (q.first == 0 || q.second == 0) {
            expected = q.first == 0 ? q.second : q.first;
            break;
        }
    ASSERT_NE(m.FindPartnerOfSelected(), nullptr);
    EXPECT_EQ(m.FindPartnerOfSelected()->tileIndex, expected);
    // Tile 5 is the only kind 2, so it has no partner.
    m.SetSelected(5);
    EXPECT_EQ(m.FindPartnerOfSelected(), nullptr);

    CellList matching;
    m.SetSelected(3);
    m.GetMatchingTiles(matching);
    std::set<int> ids;
    for (CellRecord* c : matching) ids.insert(c->tileIndex);
    // The selected tile 3 comes first; tiles 0 and 4 share its kind.
    EXPECT_EQ(matching.front()->tileIndex, 3);
    EXPECT_EQ(ids, (std::set<int>{0, 3, 4}));
    EXPECT_EQ(matching.size(), 3u);
}

TEST_F(DealTest, ShuffleEffectDealsAtHalfWayAndReportsTheEnd) {
    Layout_t m;
    Prepare(m);
    RecordingListener rec;
    m.SetListener(&rec);
    ASSERT_TRUE(m.Load("five144.lay"));
    plat::CrtSrand(3);
    m.Shuffle(true);
    std::vector<int> before;
    for (int t = 0; t < 144; ++t) before.push_back(m.Tile(t)->kind);
    // The effect starts in phase 1; the loop ticks until phase 0, giving up at 1000 ticks.
    m.StartShuffleEffect();
    EXPECT_EQ(m.GetShufflePhase(), 1);
    int ticks = 0;
    while (m.GetShufflePhase() != 0 && ticks < 1000) {
        m.Update();
        ++ticks;
    }
    // Headless, the effect lasts exactly kHeadlessShuffleFrames ticks, deals once and ends by
    // reporting ShuffleFinished, and the kinds change.
    EXPECT_EQ(ticks, kHeadlessShuffleFrames);
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "ShuffleDealt"), 1);
    EXPECT_EQ(rec.log.back(), "ShuffleFinished");
    std::vector<int> after;
    for (int t = 0; t < 144; ++t) after.push_back(m.Tile(t)->kind);
    EXPECT_NE(before, after);
}

// A shuffle or a re-deal is a move in flight from its start until it deals
// the kinds half-way through, and not after.
TEST_F(DealTest, AShuffleOrAReDealIsAMoveInFlightUntilItsDeal) {
    for (bool reDeal : {false, true}) {
        Layout_t m;
        Prepare(m);
        RecordingListener rec;
        m.SetListener(&rec);
        ASSERT_TRUE(m.Load("six.lay"));
        // Kinds 1 1 2 3 4 4; the pair of 1 taken gives the re-deal a history.
        const int kinds[] = {1, 1, 2, 3, 4, 4};
        for (int t = 0; t < 6; ++t) m.SetTileKind(t, kinds[t]);
        m.SetSelected(0);
        m.SetHovered(1);
        // Tiles 0 and 1 leave as one history step without any click.
        m.RemoveSelectedPair();
        ASSERT_FALSE(m.IsMoveInFlight());
        if (reDeal)
            ASSERT_TRUE(m.StartReDealEffect());
        else
            m.StartShuffleEffect();
        int ticks = 0, inFlight = 0;
        for (; ticks < 1000 && m.GetShufflePhase() != 0; ++ticks) {
            // Checked before each tick: in flight exactly until ShuffleDealt is logged.
            EXPECT_EQ(m.IsMoveInFlight(), !rec.Has("ShuffleDealt")) << reDeal << " tick " << ticks;
            inFlight += m.IsMoveInFlight() ? 1 : 0;
            m.Update();
        }
        EXPECT_TRUE(rec.Has("ShuffleDealt")) << reDeal;
        EXPECT_GT(inFlight, 0) << reDeal;
        // inFlight above 0 and below ticks means both states were seen during the effect.
        EXPECT_LT(inFlight, ticks) << reDeal;
        EXPECT_FALSE(m.IsMoveInFlight()) << reDeal;
    }
}

TEST_F(DealTest, ReDealExchangesUnpairedKindsIntoTheLastStep) {
    Layout_t m;
    Prepare(m);
    RecordingListener rec;
    m.SetListener(&rec);
    ASSERT_TRUE(m.Load("six.lay"));
    // Kinds 1 1 2 3 4 4: kinds 2 and 3 are alone.
    const int kinds[] = {1, 1, 2, 3, 4, 4};
    for (int t = 0; t < 6; ++t) m.SetTileKind(t, kinds[t]);
    EXPECT_TRUE(m.StartReDealEffect());
    // Tiles 2 and 3 hold the kinds without a partner, so the re-deal lists them.
    EXPECT_EQ(m.GetReDealList(), (std::vector<int>{2, 3}));
    // Nothing happens without a history: the exchange joins the last move.
    m.ExchangeShuffledKinds();
    EXPECT_EQ(m.Tile(2)->kind, 2);
    // Even after a tile leaves through RemoveTile with false, a full re-deal effect exchanges
    // nothing.
    m.RemoveTile(0, 0, false);
    m.StartReDealEffect();
    while (m.GetShufflePhase() != 0) m.Update();
    EXPECT_EQ(m.Tile(2)->kind, 2);  // still no history

    Layout_t n;
    Prepare(n);
    n.SetListener(&rec);
    ASSERT_TRUE(n.Load("six.lay"));
    for (int t = 0; t < 6; ++t) n.SetTileKind(t, kinds[t]);
    n.SetSelected(0);
    n.SetHovered(1);
    n.RemoveSelectedPair();
    ASSERT_EQ(n.GetHistory().size(), 1u);
    ASSERT_TRUE(n.StartReDealEffect());
    while (n.GetShufflePhase() != 0) n.Update();
    // The two lone tiles now share a kind, and the exchange of 2 and 3 is logged.
    EXPECT_EQ(n.Tile(2)->kind, n.Tile(3)->kind);
    EXPECT_TRUE(rec.Has("TilesExchanged 2 3"));
    // The last step holds the pair's two records plus two more from the exchange.
    EXPECT_EQ(n.GetHistory().back().moves.size(), 4u);
    n.Undo();
    // Undoing that single step brings back kinds 2 and 3 and tile 0 together.
    EXPECT_EQ(n.Tile(2)->kind, 2);
    EXPECT_EQ(n.Tile(3)->kind, 3);
    EXPECT_TRUE(n.Tile(0)->present);
}

}  // namespace
}  // namespace boardtest
