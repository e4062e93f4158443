// The amulet, tree and memory screens: what the factory builds, tips,
// sounds, the pointer, input routing, the finishing shows and the one report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>

#include "MinigameTestUtil.h"
#include "TreeTestUtil.h"
#include "board/LayoutMemory.h"
#include "board/Tileset.h"
#include "effects/BoardEffects.h"
#include "effects/ParticleSystem.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "graphics/Graphics.h"
#include "minigames/GreatWidget.h"
#include "minigames/JewelsWidget.h"
#include "minigames/MemoryWidget2.h"
#include "minigames/MinigameFactory.h"
#include "platform/CrtRand.h"

using namespace Kavo;

namespace {

using Board = minitest::FinishCounter;

// A screen whose tips, sounds and pointer are written down. The open tip
// closes on a CloseTip(true) once it has been open for 500 updates.
template <class Screen>
class Recorded : public Screen {
public:
    // Logs each tip as number@x,y with " forced" and " arrow" added as set, marks it open and
    // stamps it with the current update count. With closeFirst the old tip goes through
    // CloseTip(false) first, so it is closed at once and logged in closed.
    void ShowTip(int tip, int x, int y, bool force, bool arrow, bool closeFirst) override {
        if (closeFirst) CloseTip(false);
        tips += std::to_string(tip) + "@" + std::to_string(x) + "," + std::to_string(y) + (force ? " forced" : "") +
                (arrow ? " arrow" : "") + ";";
        openTip = tip;
        openedAt = updates;
    }
    void CloseTip(bool onlyIfOld) override {
        // 22 is this recorder's value for no tip open, so a second close logs nothing. With
        // onlyIfOld the tip must have been open 500 updates: a tip opened at update 100 ignores a
        // CloseTip(true) at update 599 (499 < 500) and closes at update 600.
        if (openTip == 22 || (onlyIfOld && updates - openedAt < 500)) return;
        closed += std::to_string(openTip) + ";";
        openTip = 22;
    }
    // Returns 22 when no tip is open, so the screen can tell that a tip is already showing; the
    // tree test relies on this when tip 2 is not shown twice.
    int CurrentTipNumber() override { return openTip; }
    void PlaySound(const char* name) override { sounds.push_back(name); }
    void SetCursor(int cursor) override { this->cursor = cursor; }
    // The count goes up before the screen's own update, so a CloseTip(true) made inside that
    // update measures the tip's age against the new count.
    void Update() override {
        ++updates;
        Screen::Update();
    }
    // Counts exact matches of one sound name among all sounds played so far, in any order.
    int Count(const std::string& sound) const {
        int n = 0;
        for (const auto& s : sounds) n += s == sound;
        return n;
    }
    std::string tips, closed;
    std::vector<std::string> sounds;
    // cursor starts at -1 so a test can tell that SetCursor was never called.
    int openTip = 22, openedAt = 0, updates = 0, cursor = -1;
};

class ScreenBench : public mgtest::TreeBench {
protected:
    void SetUp() override {
        TreeBench::SetUp();
        app.mVSyncUpdates = true;  // the test drives the fractional updates
        // A 1024 by 768 target puts the screen centre at 512,384, the position of the centred tips
        // below.
        target.Create(1024, 768);
    }
    // One tick is UpdateF(1.0f), Update, then Draw, in that order, on a fresh Graphics over the
    // shared target; tick counts in the tests are counts of these triples.
    template <class Screen>
    void Tick(Screen& s, int ticks = 1) {
        Graphics g(&target);
        for (int i = 0; i < ticks; ++i) {
            s.UpdateF(1.0f);
            s.Update();
            s.Draw(&g);
        }
    }
    MemoryImage target;
    Board board;
};

// ---- amulet ----

class AmuletScreenTest : public ScreenBench {
protected:
    void SetUp() override {
        ScreenBench::SetUp();
        screen = std::make_unique<Recorded<JewelsWidget>>();
        screen->Start();
        // The listener is attached only after Start, so nothing reported during Start reaches the
        // counter; the five-item check guards the indices SolveByHand uses.
        screen->listener = &board;
        ASSERT_EQ(screen->model.ItemCount(), 5);
    }
    // Drags every stone into the first free socket it may take.
    void SolveByHand() {
        // Each drop point belongs to the stone at the same index in stones; items 2 and 4 are
        // never moved. The show test expects two jewelright sounds and one jewelcomplete from
        // these three drops.
        const std::pair<int, int> drops[] = {{115, 120}, {145, 120}, {430, 320}};
        AmuletItem* stones[] = {screen->model.mItems[0], screen->model.mItems[1], screen->model.mItems[3]};
        for (int i = 0; i < 3; i++) {
            // Each stone is pressed at its own position, dragged and released with button 1, the
            // only release that drops it.
            screen->MouseDown(stones[i]->mX, stones[i]->mY, 1);
            screen->MouseDrag(drops[i].first, drops[i].second);
            screen->MouseUp(drops[i].first, drops[i].second, 1);
        }
    }
    std::unique_ptr<Recorded<JewelsWidget>> screen;
};

TEST_F(AmuletScreenTest, TheRulesTipComesInTheFirstUpdateOnce) {
    // Three ticks bring the rules tip, and the log shows it exactly once, centred on the target.
    Tick(*screen, 3);
    EXPECT_EQ(screen->tips, "10@512,384;");
    EXPECT_NE(screen->amuletImage, nullptr);
    EXPECT_EQ(screen->model.mAmuletX, 430);  // the last jewel's centre
}

TEST_F(AmuletScreenTest, APressOfAnyButtonPicksButOnlyASingleLeftReleaseDrops) {
    // A press with button -1 picks the stone and plays jewelselect; releases with -1 and 2 leave
    // it dragged, and only the release with 1 drops it and plays puzzlemove once.
    AmuletItem* stone = screen->model.mItems[0];
    screen->MouseDown(stone->mX, stone->mY, -1);
    EXPECT_EQ(screen->model.mDragged, stone);
    EXPECT_EQ(screen->Count("jewelselect"), 1);
    screen->MouseDrag(200, 200);
    screen->MouseUp(200, 200, -1);
    screen->MouseUp(200, 200, 2);
    EXPECT_EQ(screen->model.mDragged, stone);
    screen->MouseUp(200, 200, 1);
    EXPECT_EQ(screen->model.mDragged, nullptr);
    EXPECT_EQ(screen->Count("puzzlemove"), 1);
}

TEST_F(AmuletScreenTest, TheShowRunsItsTimelineAndTheEndIsReportedOnceAfterIt) {
    // Sixty ticks first, so the solve happens on a screen that has run well past its opening
    // updates.
    Tick(*screen, 60);
    SolveByHand();
    EXPECT_EQ(screen->Count("jewelright"), 2);
    EXPECT_EQ(screen->Count("jewelcomplete"), 1);
    // Eight bursts, none before 100 ticks; the two pictures at once.
    int bursts = 0;
    // Particle bursts alternate delay windows: the 1st, 3rd, 5th and 7th must lie in [100, 200),
    // the others in [200, 400); every other entry, the pictures, must start at delay 0.
    for (size_t i = 0; i < screen->effects.mEntries.size(); i++) {
        const auto* e = screen->effects.mEntries[i];
        if (dynamic_cast<ParticleSystem*>(e->mObject) != nullptr) {
            EXPECT_GE(e->mDelay, bursts % 2 == 0 ? 100 : 200);
            EXPECT_LT(e->mDelay, bursts % 2 == 0 ? 200 : 400);
            bursts++;
        } else {
            EXPECT_EQ(e->mDelay, 0);
        }
    }
    EXPECT_EQ(bursts, 8);
    int ticks = 0;
    while (board.effectShown == 0 && ticks < 1000) Tick(*screen), ticks++;
    EXPECT_EQ(ticks, 200);
    EXPECT_TRUE(screen->model.mStoneFade.mStep < 0);
    // Until the finish report the effect list is checked every tick to still hold entries, so the
    // game cannot end while the show runs; the whole wait is at least 640 ticks.
    while (board.finished == 0 && ticks < 2000) {
        EXPECT_FALSE(screen->effects.IsEmpty());
        Tick(*screen), ticks++;
    }
    EXPECT_EQ(board.finished, 1);
    EXPECT_GE(ticks, 640);
    // A Skip long after the end starts no new show: jewelcomplete, effectShown and finished all
    // stay at one.
    Tick(*screen, 300);
    screen->Skip();  // after the end: nothing
    Tick(*screen, 300);
    EXPECT_EQ(board.finished, 1);
    EXPECT_EQ(screen->Count("jewelcomplete"), 1);
    EXPECT_EQ(board.effectShown, 1);
}

TEST_F(AmuletScreenTest, SkipSnapsTheStonesAndRunsTheSameShow) {
    Tick(*screen, 5);
    // finishedBySkip is set before Skip, as the board's skip button would; Skip then closes the
    // open rules tip 10 and completes the model at once.
    screen->finishedBySkip = true;
    screen->Skip();
    EXPECT_EQ(screen->closed, "10;");
    EXPECT_EQ(screen->model.mComplete, 1);
    EXPECT_EQ(screen->Count("jewelcomplete"), 1);
    // The entry count taken before a second Skip shows that no second show is added while the
    // first one runs.
    const int entries = screen->effects.Count();
    screen->Skip();  // during the show: no second show
    EXPECT_EQ(screen->effects.Count(), entries);
    Tick(*screen, 200);
    EXPECT_EQ(board.effectShown, 1);  // sent although skipped
    // Two hundred ticks bring effectShown, and a further 1000 ticks are enough for the single
    // finish report.
    Tick(*screen, 1000);
    EXPECT_EQ(board.finished, 1);
}

// A burst that never ends is cut off: the game still ends once.
TEST_F(AmuletScreenTest, AShowThatNeverEndsIsCutOff) {
    Tick(*screen, 5);
    screen->finishedBySkip = true;
    screen->Skip();
    // Every particle system in the show is made endless, so only the screen's own tick limit can
    // end it.
    for (size_t i = 0; i < screen->effects.mEntries.size(); i++)
        if (auto* scene = dynamic_cast<ParticleSystem*>(screen->effects.mEntries[i]->mObject)) minitest::MakeEndless(*scene);
    int ticks = 0;
    while (board.finished == 0 && ticks < 3 * MiniGame::kFinishShowTickLimit) Tick(*screen), ticks++;
    EXPECT_EQ(board.finished, 1);
    EXPECT_EQ(ticks, MiniGame::kFinishShowTickLimit);
    EXPECT_EQ(board.effectShown, 1);  // the amulet had its moment before
    // A hundred more ticks after the cut-off bring no second report.
    Tick(*screen, 100);
    EXPECT_EQ(board.finished, 1);
}

// ---- tree ----

class TreeScreenTest : public ScreenBench {
protected:
    void SetUp() override {
        ScreenBench::SetUp();
        MakeStandardPaths();
        // The standard paths are published through gTrajectories before the screen is built and
        // started.
        gTrajectories = &paths;
        screen = std::make_unique<Recorded<GreatWidget>>();
        screen->Start();
        screen->listener = &board;
    }
    void TearDown() override {
        // The screen is destroyed before gTrajectories is cleared, so it goes while the paths it
        // was built with are still published.
        screen.reset();
        gTrajectories = nullptr;
        ScreenBench::TearDown();
    }
    void Carry(PollenColour colour, float count) {
        // Gives the girl a load without collecting pollen: the colour is set first, then count is
        // added to the trail.
        screen->game.trail.colour = colour;
        screen->game.trail.Add(count);
    }
    std::unique_ptr<Recorded<GreatWidget>> screen;
};

TEST_F(TreeScreenTest, ThePointIsReadAndThePointerIsHiddenUntilTheEnd) {
    // Spots and bars are read from the tree's data file; kind 0 reads 20 paths.
    EXPECT_EQ(screen->game.blueSpot.mX, 110);
    EXPECT_EQ(screen->game.yellowSpot.mWidth, 80);
    EXPECT_FLOAT_EQ(screen->game.blueBar.mX, 110.0f);  // jar + offset
    EXPECT_FLOAT_EQ(screen->game.yellowBar.mY, 420.0f);
    EXPECT_EQ(screen->game.kinds[0]->paths.size(), 20u);
    // A plain move sets cursor 11, the value this test takes as the hidden pointer, and moves the
    // girl to the pointer's x.
    screen->MouseMove(300, 300);
    EXPECT_EQ(screen->cursor, 11);
    EXPECT_EQ(screen->game.girl.x, 300);
}

TEST_F(TreeScreenTest, ADragOverASpotDeliversNothingAPlainMoveDoes) {
    // The girl stands at 500,200 first, between the blue spot at x 110 and the yellow one; the
    // drag to the blue spot changes neither the load nor the girl, while the plain move there
    // empties the load of 10, raises the empty blue bar's target to 0.2, plays greattreeinplace
    // once and shows tip 2 at the centre.
    screen->MouseMove(500, 200);
    Carry(PollenColour::Blue, 10.0f);
    screen->MouseDrag(120, 360);
    EXPECT_EQ(screen->game.trail.count, 10.0f);
    EXPECT_EQ(screen->game.girl.x, 500);  // the girl waits for a plain move
    screen->MouseMove(120, 360);
    EXPECT_EQ(screen->game.trail.count, 0.0f);
    EXPECT_FLOAT_EQ(screen->game.blueBar.mTarget, 0.2f);
    EXPECT_EQ(screen->Count("greattreeinplace"), 1);
    EXPECT_EQ(screen->tips, "2@512,384;");
}

TEST_F(TreeScreenTest, TipsComeAtTheirMomentsAndTheDeliveryTipClosesAfterFiveHundredTicks) {
    screen->MouseMove(500, 200);
    // With the girl at 500,200 nothing is shown for 99 ticks; the 100th tick opens tip 0 at the
    // centre.
    Tick(*screen, 99);
    EXPECT_EQ(screen->tips, "");
    Tick(*screen);
    EXPECT_EQ(screen->tips, "0@512,384;");
    // The first pollen taken: tip 1 at its colour's spot, with the arrow.
    screen->game.tickCount = 100;
    screen->game.SpawnPollen();
    for (auto* p : screen->game.pollen) p->mX = 500, p->mY = 200;
    screen->game.CollectPollen();
    EXPECT_EQ(screen->tips, "0@512,384;1@110,350 arrow;");
    EXPECT_EQ(screen->closed, "0;");
    // A delivery closes tip 1 and shows tip 2, which closes by itself.
    screen->MouseMove(830, 360);  // the yellow spot: nothing for a blue load
    EXPECT_EQ(screen->openTip, 1);
    // At the blue spot the blue load is delivered, so tip 1 closes and tip 2 opens.
    screen->MouseMove(120, 360);
    EXPECT_EQ(screen->closed, "0;1;");
    EXPECT_EQ(screen->openTip, 2);
    Carry(PollenColour::Blue, 1.0f);
    screen->MouseMove(121, 361);  // tip 2 already open: not shown again
    EXPECT_EQ(screen->tips, "0@512,384;1@110,350 arrow;2@512,384;");
    // Tip 2 was stamped during the move before these ticks, so 499 ticks leave it open and the
    // 500th makes it old enough for the screen's CloseTip(true), leaving 22.
    Tick(*screen, 499);
    EXPECT_EQ(screen->openTip, 2);
    Tick(*screen);
    EXPECT_EQ(screen->openTip, 22);
}

TEST_F(TreeScreenTest, TheEndComesInTheUpdateTheSecondHoldEndsWithThePointerBack) {
    screen->MouseMove(500, 200);
    // Blue starts at 0.8 and yellow full, so delivering 10 blue is the last delivery; the report
    // follows in about 120 ticks with cursor 0 and endState 2.
    screen->game.blueBar.SetValue(0.8f, true);
    screen->game.yellowBar.SetValue(1.0f, true);
    Carry(PollenColour::Blue, 10.0f);
    screen->MouseMove(120, 360);
    int ticks = 0;
    while (board.finished == 0 && ticks < 500) Tick(*screen), ticks++;
    EXPECT_NEAR(ticks, 70 + 50, 1);  // the rise (float steps), then the hold
    EXPECT_EQ(screen->cursor, 0);
    EXPECT_EQ(screen->game.endState, 2);
    screen->MouseMove(300, 300);
    EXPECT_EQ(screen->cursor, 0);  // no longer hidden
    // Two hundred more ticks bring no second report.
    Tick(*screen, 200);
    EXPECT_EQ(board.finished, 1);
}

TEST_F(TreeScreenTest, SkipReportsAtOnceAndTheJarsCannotReportAgain) {
    screen->MouseMove(500, 200);
    screen->game.blueBar.SetValue(1.0f, true);
    screen->game.yellowBar.SetValue(0.8f, true);
    Carry(PollenColour::Yellow, 10.0f);
    screen->MouseMove(820, 360);
    screen->finishedBySkip = true;
    // Skip comes after the last yellow delivery and reports before any tick.
    screen->Skip();
    EXPECT_EQ(board.finished, 1);
    EXPECT_FLOAT_EQ(screen->game.yellowBar.mTarget, 1.0f);  // the jars stay as they are
    // Stop gives cursor 0; later ticks still reach endState 2 with no second report.
    screen->Stop();
    EXPECT_EQ(screen->cursor, 0);
    Tick(*screen, 200);
    EXPECT_EQ(screen->game.endState, 2);
    EXPECT_EQ(board.finished, 1);
}

TEST_F(TreeScreenTest, WithoutSmoothUpdatesTheScreenMovesItsFlyersItself) {
    // With mVSyncUpdates off only Update is called, with no UpdateF or Draw, yet after 150 updates
    // the first pollen's mDistanceParam is past 0.4.
    app.mVSyncUpdates = false;
    screen->MouseMove(1000, 700);
    Graphics g(&target);
    for (int i = 0; i < 150; i++) screen->Update();
    ASSERT_FALSE(screen->game.pollen.empty());
    EXPECT_GT(screen->game.pollen[0]->mDistanceParam, 0.4f);
}

// ---- memory ----

class MemoryScreenTest : public ScreenBench {
protected:
    void SetUp() override {
        ScreenBench::SetUp();
        // One default tileset is registered and selected before the shared board model gets the
        // registry and is initialised; seed 1 makes every deal repeatable.
        sets.Add(Tileset::MakeDefault());
        sets.Select(0);
        GetMemoryBoardModel().SetTilesets(&sets);
        GetMemoryBoardModel().Init();
        plat::CrtSrand(1);
    }
    void TearDown() override {
        // The model is detached from sets before the fixture's registry is destroyed.
        GetMemoryBoardModel().SetTilesets(nullptr);
        ScreenBench::TearDown();
    }
    std::unique_ptr<Recorded<MemoryWidget2>> Make(int level) {
        auto s = std::make_unique<Recorded<MemoryWidget2>>();
        // SetLevel must succeed before Start; the listener is attached only after Start.
        EXPECT_TRUE(s->SetLevel(level));
        s->Start();
        s->listener = &board;
        return s;
    }
    // A point inside tile t.
    static std::pair<int, int> PointOf(const LayoutMemory_t& m, int t) {
        const CellRecord* c = m.Tile(t);
        const TileScreenPos& p = m.ScreenPos(c->layer, c->row, c->column);
        // The offset is added to the tile's screen position to land inside the tile.
        return {p.x + 29, p.y + 34};
    }
    void Click(MemoryWidget2& s, int t, int code = 1) {
        auto [x, y] = PointOf(s.layout, t);
        // The pointer is moved onto the tile before the release; no press is sent, and code picks
        // the button.
        s.MouseMove(x, y);
        s.MouseUp(x, y, code);
    }
    // The tile of the same kind as t.
    static int PartnerOf(const LayoutMemory_t& m, int t) {
        // Only tiles 0 to 5 are searched, enough for the three pairs cleared at level 0; -1 when
        // no present tile shares t's kind.
        for (int u = 0; u < 6; u++)
            if (u != t && m.Tile(u)->present && m.Tile(u)->kind == m.Tile(t)->kind) return u;
        return -1;
    }
    TilesetRegistry sets;
};

TEST_F(MemoryScreenTest, TypesTwelveToFifteenDealTheirOwnLayouts) {
    // Types 12 to 15 load the layouts named Memory 1 to Memory 4, type minus 11, and each board is
    // left fading in.
    for (int type = 12; type <= 15; type++) {
        std::unique_ptr<MiniGame> game(MinigameFactory::Create(type));
        ASSERT_NE(game, nullptr) << type;
        EXPECT_EQ(GetMemoryBoardModel().GetLayoutName(), "Memory " + std::to_string(type - 11));
        EXPECT_EQ(GetMemoryBoardModel().GetFadeState(), 0);  // started: fading in
    }
    // Hiding the fourth layout makes type 15 give no game; the file is renamed back before the
    // check so a failure leaves the data as it was.
    std::filesystem::rename("Layouts/mem004.lay", "Layouts/mem004.off");
    std::unique_ptr<MiniGame> missing(MinigameFactory::Create(15));
    std::filesystem::rename("Layouts/mem004.off", "Layouts/mem004.lay");
    EXPECT_EQ(missing, nullptr);
}

// A memory board is cleared pair by pair: a layout with an odd number of
// tiles, or with none to pair, makes no game.
TEST_F(MemoryScreenTest, LayoutsThatCannotBeClearedMakeNoGame) {
    // Each case writes Layouts/mem001.lay in a temporary folder named with the process id, made
    // the working directory, and asks for type 12, which reads that file.
    const auto dir = std::filesystem::temp_directory_path() / ("quillory_mg_mem_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Layouts");
    std::filesystem::current_path(dir);
    const struct {
        const char* what;
        const char* tiles;
        bool plays;
    } cases[] = {
        {"five tiles", "0=0;0;0;1;0\n1=0;0;3;1;0\n2=0;0;6;1;0\n3=0;3;0;1;0\n4=0;3;3;1;0\n", false},
        {"no tiles", "", false},
        {"two bonus tiles only", "0=0;0;0;2;0\n1=0;0;3;2;0\n", false},
        {"four tiles", "0=0;0;0;1;0\n1=0;0;3;1;0\n2=0;3;0;1;0\n3=0;3;3;1;0\n", true},
    };
    for (const auto& c : cases) {
        int count = 0;
        // ITEMSCOUNT is the number of tile lines: five newlines give 5 for the first case, the
        // empty case 0.
        for (const char* p = c.tiles; *p; ++p) count += *p == '\n';
        std::ofstream(dir / "Layouts" / "mem001.lay")
            << "[info]\nLAYOUTNAME=M\nITEMSCOUNT=" << count << "\nLAYERCOUNT=1\nROWCOUNT=6\nCOLCOUNT=9\n"
            << c.tiles;
        std::unique_ptr<MiniGame> game(MinigameFactory::Create(12));
        EXPECT_EQ(game != nullptr, c.plays) << c.what;
    }
    // The working directory goes back to the data folder before the temporary one is removed.
    std::filesystem::current_path(mgtest::kDataDir);
    std::filesystem::remove_all(dir);
}

TEST_F(MemoryScreenTest, OnlyASingleLeftClickTurnsATile) {
    auto s = Make(0);
    // After 30 ticks, releases with codes 2 and -1 select nothing; only code 1 selects tile 0 and
    // plays SelectColl once.
    Tick(*s, 30);
    Click(*s, 0, 2);
    Click(*s, 0, -1);
    EXPECT_EQ(s->layout.GetSelected(), -1);
    Click(*s, 0);
    EXPECT_EQ(s->layout.GetSelected(), 0);
    EXPECT_EQ(s->Count("SelectColl"), 1);
}

TEST_F(MemoryScreenTest, TheRulesTipComesForcedAtFullAlphaOncePerGame) {
    // Each pass builds a new screen: tip 9 comes forced at the centre on the tick the layout's
    // alpha reaches 255 and is not shown again in the next 50 ticks.
    for (int game = 0; game < 2; game++) {
        auto s = Make(0);
        int ticks = 0;
        while (s->tips.empty() && ticks < 100) Tick(*s), ticks++;
        EXPECT_EQ(s->tips, "9@512,384 forced;");
        EXPECT_EQ(s->layout.GetAlpha(), 255.0f);
        Tick(*s, 50);
        EXPECT_EQ(s->tips, "9@512,384 forced;");
    }
}

TEST_F(MemoryScreenTest, ClearedWaitsForTheFadingCopiesThenBurstsFadesAndReportsOnce) {
    auto s = Make(0);
    Tick(*s, 30);
    for (int pair = 0; pair < 3; pair++) {
        int first = 0;
        while (!s->layout.Tile(first)->present) first++;
        const int second = PartnerOf(s->layout, first);
        ASSERT_GE(second, 0);
        Click(*s, first);
        Click(*s, second);
        Tick(*s, 50);
        EXPECT_FALSE(s->layout.Tile(first)->present);
        EXPECT_EQ(s->effects.Count(), 2);  // the two fading copies
        // The extra 25 ticks after the first two pairs let their copies end before the next pair,
        // so each check sees only the two new copies.
        if (pair < 2) Tick(*s, 25);
    }
    EXPECT_EQ(s->Count("RemoveColl"), 3);
    // The board is clear, but the copies of the last pair fade for 20 ticks.
    int ticks = 0;
    while (!s->cleared && ticks < 100) Tick(*s), ticks++;
    EXPECT_GE(ticks, 19);
    EXPECT_LE(ticks, 21);
    EXPECT_EQ(s->Count("puzzlecomplete"), 1);
    while (board.finished == 0 && ticks < 2000) Tick(*s), ticks++;
    EXPECT_EQ(board.finished, 1);
    EXPECT_EQ(s->state, 2);
    Tick(*s, 100);
    s->Skip();  // after clearing: nothing
    Tick(*s, 100);
    EXPECT_EQ(board.finished, 1);
    EXPECT_EQ(s->Count("puzzlecomplete"), 1);
}

TEST_F(MemoryScreenTest, SkipBeforeClearingBurstsFadesAndReportsOnce) {
    auto s = Make(1);
    Tick(*s, 30);
    // Skip at level 1 before any pair is cleared plays puzzlecomplete once and closes the rules
    // tip 9.
    s->Skip();
    EXPECT_EQ(s->Count("puzzlecomplete"), 1);
    EXPECT_EQ(s->closed, "9;");
    Click(*s, 0);  // still playing while the burst runs
    int ticks = 0;
    while (board.finished == 0 && ticks < 2000) Tick(*s), ticks++;
    EXPECT_EQ(board.finished, 1);
    // After the report the layout is at alpha 0 and a click selects nothing: the one SelectColl
    // comes from the click made during the burst.
    EXPECT_EQ(s->layout.GetAlpha(), 0.0f);
    Click(*s, 1);
    EXPECT_EQ(s->Count("SelectColl"), 1);
    Tick(*s, 100);
    EXPECT_EQ(board.finished, 1);
}

TEST_F(MemoryScreenTest, ABurstThatNeverEndsIsCutOff) {
    auto s = Make(1);
    Tick(*s, 30);
    s->Skip();
    // With the finish scene endless, state stays 0 for exactly kFinishShowTickLimit ticks after
    // Skip, and the report still comes before four times the limit.
    ASSERT_NE(s->finishScene, nullptr);
    minitest::MakeEndless(*s->finishScene);
    int ticks = 0;
    while (s->state == 0 && ticks < 3 * MiniGame::kFinishShowTickLimit) Tick(*s), ticks++;
    EXPECT_EQ(ticks, MiniGame::kFinishShowTickLimit);
    while (board.finished == 0 && ticks < 4 * MiniGame::kFinishShowTickLimit) Tick(*s), ticks++;
    EXPECT_EQ(board.finished, 1);
}

TEST_F(MemoryScreenTest, TheBoardForgetsADeletedScreen) {
    {
        auto s = Make(0);
        // While the screen lives, the shared model's listener is that screen.
        EXPECT_EQ(GetMemoryBoardModel().GetListener(), static_cast<LayoutListener*>(s.get()));
    }
    // With the screen destroyed, the listener is checked to be non-null and the model is updated
    // with the screen gone.
    EXPECT_NE(GetMemoryBoardModel().GetListener(), nullptr);
    GetMemoryBoardModel().Update();  // reports to nobody
}

}  // namespace

namespace {

// Without their files the screens still run: points read as (0, 0), no
// pieces, no paths, and skip still ends the game once.
TEST_F(ScreenBench, ScreensWithoutTheirDataFilesStillEndBySkip) {
    // A temporary folder named with the process id and holding no data files becomes the working
    // directory before both screens are built.
    const auto empty = std::filesystem::temp_directory_path() / ("quillory_mg_empty_" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    std::filesystem::current_path(empty);
    {
        Recorded<GreatWidget> tree;
        tree.Start();
        tree.listener = &board;
        // The tree reads its points as zero and has no paths, so 300 ticks spawn no pollen; Skip
        // still reports.
        EXPECT_EQ(tree.game.blueSpot.mX, 0);
        EXPECT_EQ(tree.game.yellowSpot.mWidth, 0);
        EXPECT_TRUE(tree.game.kinds[0]->paths.empty());
        Tick(tree, 300);
        EXPECT_TRUE(tree.game.pollen.empty());
        tree.Skip();
        EXPECT_EQ(board.finished, 1);
    }
    {
        Recorded<JewelsWidget> amulet;
        amulet.Start();
        amulet.listener = &board;
        // The amulet has no items, so the press picks nothing; the counter reaches 2 because the
        // tree's report went to the same board.
        EXPECT_EQ(amulet.model.ItemCount(), 0);
        amulet.MouseDown(0, 0, 1);
        amulet.Skip();
        Tick(amulet, 700);
        EXPECT_EQ(board.finished, 2);
    }
    // Type 12 finds no layout in the empty folder and gives no game.
    EXPECT_EQ(MinigameFactory::Create(12), nullptr);  // no memory board to deal
    std::filesystem::current_path(mgtest::kDataDir);
    std::filesystem::remove_all(empty);
}

}  // namespace
