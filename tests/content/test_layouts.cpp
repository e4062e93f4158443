// The layouts of the built content, played by the game's own board models:
// every level's layout, dealt as the game deals it, is cleared by a search
// over the moves the model offers, by the rules of the level's board kind and
// without a shuffle, in at least 38 of the deals of the C runtime seeds 1 to
// 40. And the layout recipes refuse what a board cannot play.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "ContentTestUtil.h"
#include "board/Layout.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"
#include "board/Tileset.h"
#include "game/StageList.h"
#include "platform/CrtRand.h"
#include "tools/LayoutRecipe.h"

namespace {

using namespace contenttest;
using namespace Kavo;

// Depth-first search over the model's removable pairs (for the swap board,
// its useful exchanges), taking a move back with the model's own undo. Safe
// moves come first: the last two tiles of a kind, or a kind whose four tiles
// are all free. Then pairs on higher layers and pairs that uncover or free
// more tiles. The search gives up after `budget` moves tried.
class Solver {
public:
    Solver(Layout_t& model, int type, int budget) : mModel(model), mType(type), mBudget(budget) {}

    bool Solve() {
        if (mModel.IsCleared()) return true;
        std::vector<TilePair> pairs = mModel.GetPairs();
        if (pairs.empty()) return false;
        if (mType != 1) {
            std::map<int, int> present, freeCount;
            for (int t = 0; t < mModel.GetItemsCount(); ++t) {
                const CellRecord* c = mModel.Tile(t);
                if (c->present && (c->special == 0 || c->special == kSpecialGold)) present[Class(t)]++;
            }
            std::map<int, std::set<int>> freeTiles;
            for (const TilePair& p : pairs) {
                freeTiles[Class(p.first)].insert(p.first);
                freeTiles[Class(p.first)].insert(p.second);
            }
            std::vector<std::pair<int, TilePair>> scored;
            for (const TilePair& p : pairs) {
                int k = Class(p.first);
                int score = 0;
                if (present[k] == 2 || (present[k] == 4 && freeTiles[k].size() == 4)) score += 100000;
                score += 1000 * std::max(Layer(p.first), Layer(p.second));
                score += 10 * (Blocks(p.first) + Blocks(p.second));
                scored.push_back({score, p});
            }
            std::stable_sort(scored.begin(), scored.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            pairs.clear();
            for (const auto& sp : scored) pairs.push_back(sp.second);
            // A safe move never needs taking back.
            if (scored.front().first >= 100000) pairs.resize(1);
        }
        for (const TilePair& p : pairs) {
            if (--mBudget < 0) return false;
            if (!Apply(p)) continue;
            if (Solve()) return true;
            mModel.Undo();
            mModel.FindRemovablePairs();
            if (mBudget < 0) return false;
        }
        return false;
    }

private:
    int Layer(int t) const { return mModel.Tile(t)->layer; }
    // Flowers and seasons of the usual tile sets match within their group.
    int Class(int t) const {
        int k = mModel.Tile(t)->kind;
        if (mType == 0 && k >= 28 && k <= 31) return 1000;
        if (mType == 0 && k >= 36 && k <= 39) return 2000;
        return k;
    }
    // Present tiles beside the tile on its layer or under it.
    int Blocks(int t) const {
        const CellRecord* c = mModel.Tile(t);
        int n = 0;
        for (int dr = -1; dr <= 1; ++dr) {
            int r = c->row + dr;
            if (r < 0 || r >= kMaxRows) continue;
            if (c->column >= 1 && mModel.Occupied(c->layer, r, c->column - 1)) ++n;
            if (c->column + 2 < kMaxCols && mModel.Occupied(c->layer, r, c->column + 2)) ++n;
        }
        if (c->layer > 0 && mModel.Occupied(c->layer - 1, c->row, c->column)) n += 2;
        return n;
    }
    bool Apply(const TilePair& p) {
        mModel.SetSelected(p.second);
        mModel.SetHovered(p.first);
        if (!mModel.CanRemovePair(p.first, p.second)) return false;
        mModel.RemoveSelectedPair();
        if (mType == 1) mModel.CompleteSwap();
        return true;
    }

    Layout_t& mModel;
    int mType;
    int mBudget;
};

class ContentLayouts : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::current_path(PakDir());
        mSets.Load("tilesets/tilesets.set");
        mSets.Select(0);
    }
    std::unique_ptr<Layout_t> Model(int type) {
        std::unique_ptr<Layout_t> m;
        if (type == 1) m = std::make_unique<LayoutSwapColl_t>();
        else if (type == 2) m = std::make_unique<LayoutOneColl_t>();
        else m = std::make_unique<Layout_t>();
        m->SetTilesets(&mSets);
        m->Init();
        return m;
    }
    TilesetRegistry mSets;
};

TEST_F(ContentLayouts, EveryLevelIsClearedInAlmostEveryDeal) {
    ASSERT_EQ(mSets.Count(), 2);
    std::set<std::pair<std::string, int>> levels;  // layout, board kind
    for (const char* list : {"stages/stages.txt", "stages/stagessimple.txt"}) {
        StageList stages;
        stages.Load(list);
        for (const auto& stage : stages.mStages)
            for (int i = 0; i < stage->GameCount(0); ++i) {
                const LevelEntry* level = stage->GetLevel(i, 0);
                levels.insert({level->mLayout, level->mType});
            }
    }
    ASSERT_FALSE(levels.empty());
    for (const auto& [layout, type] : levels) {
        auto model = Model(type);
        int cleared = 0;
        for (unsigned seed = 1; seed <= 40; ++seed) {
            ASSERT_TRUE(model->Load(layout)) << layout << ": " << model->GetLoadError();
            plat::CrtSrand(seed);
            model->Shuffle(true);
            model->FindRemovablePairs();
            Solver solver(*model, type, 800);
            if (solver.Solve()) ++cleared;
        }
        EXPECT_GE(cleared, 38) << layout << " (kind " << type << ") cleared in " << cleared << " of 40 deals";
    }
}

// Recipes a board cannot play are refused with the reason.
TEST(LayoutRecipes, RefusedWithTheReason) {
    struct Case {
        const char* recipe;
        const char* error;
    } cases[] = {
        {"name = A\nlayer\no.o\n", "odd number (2)"},  // fine: two tiles (checked below as accepted)
        {"name = A\nlayer\no\n", "deal group 0 has an odd number (1) of ordinary tiles"},
        {"name = A\nlayer\noo\n", "line 3: tile at column 1 overlaps another"},
        {"name = A\nlayer\no.o\nlayer\n...o\n", "line 5: tile at column 3 does not rest on the layer below"},
        {"name = A\nlayer\no.x\n", "line 3: unknown mark 'x'"},
        {"name = A\no.o\n", "line 2: tiles before the first 'layer' line"},
        {"name = A\nlayer group 1\no.o\n", "deal group 1 is not below the layer count"},
        {"name = A\nlayer\n......................................o\n", "leaves the grid"},
        {"name = A\nlayer\ng.o.o\n", "odd number of gold tiles"},
        {"name = A\n", "no tiles"},
    };
    for (const Case& c : cases) {
        layoutrecipe::Layout l;
        std::string error;
        bool ok = layoutrecipe::Parse(c.recipe, l, error);
        if (std::string(c.error) == "odd number (2)") {
            EXPECT_TRUE(ok) << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.recipe;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.recipe << " -> " << error;
    }
}

// A recipe's file: tiles by layer, row and column, specials as field 4, and
// the counts the grid needs.
TEST(LayoutRecipes, WrittenAsTheBoardReadsIt) {
    layoutrecipe::Layout l;
    std::string error;
    ASSERT_TRUE(layoutrecipe::Parse("# c\nname = Two\nlayer\no.s.o.o\n.\nlayer\n.o\n", l, error)) << error;
    EXPECT_EQ(layoutrecipe::Write(l),
              "[info]\nLAYOUTNAME=Two\nITEMSCOUNT=5\nLAYERCOUNT=2\nROWCOUNT=2\nCOLCOUNT=8\n"
              "0=0;0;0;1;0\n1=0;0;2;2;0\n2=0;0;4;1;0\n3=0;0;6;1;0\n4=1;0;1;1;0\n");
}

}  // namespace
