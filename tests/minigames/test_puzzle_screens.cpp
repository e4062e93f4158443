// The picture-puzzle screens: what the factory builds, the tips, the
// sounds, the finish and the one report, skip, and unplayable definitions.
#include <gtest/gtest.h>

#include <filesystem>

#include "MinigameTestUtil.h"
#include "graphics/Graphics.h"
#include "minigames/MinigameFactory.h"
#include "minigames/PuzzleCatalogue.h"
#include "minigames/PuzzleScreens.h"
#include "platform/CrtRand.h"
#include "resources/IniFile.h"
#include "widgets/Widget.h"

using namespace Kavo;
using namespace minitest;

namespace {

// Test data are read from the minigames folder under the QUILLORY_TEST_DATA path, which every test
// makes its working directory.
const std::string kDir = std::string(QUILLORY_TEST_DATA) + "/minigames";

using Board = minitest::FinishCounter;

// A screen whose tips, tip closes and sounds are written to a log.
template <class Screen>
class Recorded : public Screen {
public:
    // Tips, closes and sounds all go into one log in call order, so a test compares the whole
    // sequence as one string.
    void ShowTip(int tip, int x, int y, bool force, bool arrow) override {
        log += "tip " + std::to_string(tip) + " " + std::to_string(x) + "," + std::to_string(y) +
               (force ? " forced" : "") + (arrow ? " arrow" : "") + ";";
    }
    void CloseTip() override { log += "close;"; }
    void PlaySound(const char* name) override { log += std::string(name) + ";"; }
    std::string log;
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        old = std::filesystem::current_path();
        // The working directory is saved and switched to kDir so relative names such as
        // screens.txt and the pics paths resolve; the catalogue must load all 8 records.
        std::filesystem::current_path(kDir);
        app.mWidth = 1024;
        app.mHeight = 768;
        app.mVSyncUpdates = true;  // the test drives the smooth updates
        ASSERT_EQ(PuzzleCatalogue::Load("screens.txt"), 8);
        target.Create(1024, 768);
    }
    void TearDown() override {
        PuzzleCatalogue::Load("no such file");
        std::filesystem::current_path(old);
    }
    // A started screen of the catalogue record, dealt from seed 1.
    template <class Screen>
    std::unique_ptr<Recorded<Screen>> Make(int record) {
        auto screen = std::make_unique<Recorded<Screen>>();
        // The seed is set to 1 just before LoadDefinition, so the deal is the same on every run;
        // the listener is attached only after Start.
        plat::CrtSrand(1);
        EXPECT_TRUE(screen->LoadDefinition(*PuzzleCatalogue::Pick(record)));
        screen->Start();
        screen->listener = &board;
        return screen;
    }
    // One board-screen tick: the smooth update, the tick, a draw.
    void Tick(MiniGame& game, int ticks = 1) {
        // One tick is UpdateF(1.0f), Update, then Draw, on a fresh Graphics over the shared
        // target.
        Graphics g(&target);
        for (int i = 0; i < ticks; ++i) {
            game.UpdateF(1.0f);
            game.Update();
            game.Draw(&g);
        }
    }
    // Ticks until the screen has reported (at most limit ticks); how many.
    template <class Screen>
    int RunToEnd(Screen& screen, int limit = 2000) {
        // phase 2 is the reported state; the result is the number of ticks taken, or limit if
        // phase 2 never came.
        int ticks = 0;
        while (screen.phase != 2 && ticks < limit) Tick(screen), ++ticks;
        return ticks;
    }

    KavoAppBase app;
    MemoryImage target;
    Board board;
    std::filesystem::path old;
};

}  // namespace

TEST_F(ScreenTest, TheFactoryBuildsEachTypeWithItsDefinition) {
    struct Case {
        int type;
        const char* kind;  // null: no game
        int record;
    } cases[] = {
        {0, "jigsaw", 0},  {1, "jigsaw", 7},  {2, "fifteen", 1}, {3, "fifteen", 2}, {5, "anyswap", 4},
        {6, "anyswap", 6}, {7, "anyswap", 3}, {8, nullptr, 5},  // its picture is missing
        {10, nullptr, 0},  {16, nullptr, 0},  // types 4, 9 and 12 are the tree, amulet and memory games
    };
    // A null kind marks a type that must give no game: type 8 because its picture is missing, 10
    // and 16 by type.
    for (const Case& c : cases) {
        std::unique_ptr<MiniGame> game(MinigameFactory::Create(c.type));
        if (c.kind == nullptr) {
            EXPECT_EQ(game, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(game, nullptr) << c.type;
        const PuzzleDefinition* def = nullptr;
        float alpha = -1;
        std::string dump;
        // Whichever of the three casts matches fills def, alpha and the state dump; if none
        // matches, def stays null and the next check fails.
        if (auto* s = dynamic_cast<PuzzleWidjet_t*>(game.get())) def = s->definition, alpha = s->board.alpha, s->DumpState(dump);
        if (auto* s = dynamic_cast<PuzzleAnyWidjet_t*>(game.get())) def = s->definition, alpha = s->board.alpha, s->DumpState(dump);
        if (auto* s = dynamic_cast<P15Widjet_t*>(game.get())) def = s->definition, alpha = s->board.alpha, s->DumpState(dump);
        EXPECT_EQ(def, PuzzleCatalogue::Pick(c.record)) << c.type;
        EXPECT_EQ(alpha, 0.0f) << c.type;  // started: fading in
        EXPECT_NE(dump.find(std::string("\"kind\":\"") + c.kind + "\""), std::string::npos) << dump;
        // The trailing comma keeps type 1 from matching a dump of type 10 or 16.
        EXPECT_NE(dump.find("\"type\":" + std::to_string(c.type) + ","), std::string::npos) << dump;
    }
}

TEST_F(ScreenTest, AShortCatalogueWrapsTheDefinitionIndex) {
    IniFile_t file;
    const std::string text = "[a]\nPostCard=pics\\cards\nRows=3\nCols=4\n[b]\nPostCard=pics\\cards\nRows=2\nCols=2\n"
                             "[c]\nPostCard=pics\\cards\nRows=3\nCols=3\n";
    file.Parse(text.data(), text.size(), true);
    // Three records replace the catalogue; type 1 uses record 7, which wraps to 7 % 3 = 1, record
    // b, and its 2 rows confirm that.
    ASSERT_EQ(PuzzleCatalogue::Read(file), 3);
    std::unique_ptr<MiniGame> game(MinigameFactory::Create(1));  // index 7 of 3 records: record 1
    auto* screen = dynamic_cast<PuzzleWidjet_t*>(game.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->definition, PuzzleCatalogue::Pick(1));
    EXPECT_EQ(screen->board.rows, 2);
}

TEST_F(ScreenTest, UnplayableDefinitionsGiveNoGame) {
    const char* texts[] = {
        "[a]\nPostCard=pics\\nothing\n",                                  // no picture
        "[a]\nPostCard=pics\\cards\nRows=0\n[b]\nPostCard=pics\\cards\n",  // no rows (type 0 takes record 0)
        "[a]\nPostCard=pics\\cards\nRows=1\nCols=2\n",                     // two pieces that cannot be dealt
        "[a]\nPostCard=pics\\cards\nRows=1\nCols=500\n",                   // pieces 0 pixels wide
    };
    for (const char* text : texts) {
        IniFile_t file;
        file.Parse(text, strlen(text), true);
        PuzzleCatalogue::Read(file);
        // Each text replaces the catalogue before the call, and every case must give no game.
        EXPECT_EQ(MinigameFactory::Create(0), nullptr) << text;
    }
    IniFile_t file;
    const std::string text = "[a]\nPostCard=pics\\cards\nRows=1\nCols=4\n";  // a fifteen needs two rows
    file.Parse(text.data(), text.size(), true);
    PuzzleCatalogue::Read(file);
    // One row of four: the fifteen of type 2 refuses it, the any-swap of type 5 takes it.
    EXPECT_EQ(MinigameFactory::Create(2), nullptr);
    EXPECT_NE(std::unique_ptr<MiniGame>(MinigameFactory::Create(5)), nullptr);  // fine for an any-swap
}

TEST_F(ScreenTest, TheLayoutComesFromTheDescription) {
    // Record 0's description sets the origin, piece size, thumbnail and picture positions, and
    // which control shows at the start.
    auto screen = Make<PuzzleWidjet_t>(0);
    EXPECT_EQ(screen->board.originX, 100);
    EXPECT_EQ(screen->board.originY, 50);
    EXPECT_EQ(screen->thumbnail.mX, 20.0f);
    EXPECT_EQ(screen->thumbnail.mY, 30.0f);
    EXPECT_EQ(screen->fullPicture.mX, 100.0f);
    EXPECT_EQ(screen->board.pieceWidth, 20);
    EXPECT_EQ(screen->board.pieceHeight, 15);
    ASSERT_NE(screen->skipControl, nullptr);
    ASSERT_NE(screen->doneControl, nullptr);
    EXPECT_TRUE(screen->skipControl->mVisible);
    EXPECT_FALSE(screen->doneControl->mVisible);
    // Without the description: the default corner, no controls.
    std::filesystem::current_path(kDir + "/pics");
    PuzzleWidjet_t bare;
    EXPECT_EQ(bare.board.originX, 235);
    EXPECT_EQ(bare.board.originY, 105);
    EXPECT_EQ(bare.thumbnail.mX, 0.0f);
    EXPECT_EQ(bare.skipControl, nullptr);
}

TEST_F(ScreenTest, TheRulesTipOpensOnceWhenTheFadeInEnds) {
    struct Case {
        int record;
        const char* tip;
    } cases[] = {{0, "tip 5 512,384 forced;"}, {7, "tip 6 512,384 forced;"}};
    for (const Case& c : cases) {
        auto screen = Make<PuzzleWidjet_t>(c.record);
        // The rules tip opens on exactly the 50th tick, when the fade-in ends; records 0 and 7,
        // both jigsaws, give tips 5 and 6, and nothing is shown again in the next 100 ticks.
        Tick(*screen, 49);
        EXPECT_EQ(screen->log, "");
        Tick(*screen);
        EXPECT_EQ(screen->log, c.tip);
        Tick(*screen, 100);
        EXPECT_EQ(screen->log, c.tip);
    }
    auto any = Make<PuzzleAnyWidjet_t>(4);
    Tick(*any, 50);
    EXPECT_EQ(any->log, "tip 8 512,384 forced;");
    auto fifteen = Make<P15Widjet_t>(1);
    Tick(*fifteen, 50);
    EXPECT_EQ(fifteen->log, "tip 3 512,384 forced;");
}

TEST_F(ScreenTest, ThePictureTipOpensAtTheThreeThousandthUpdateWhenUnsolved) {
    auto screen = Make<P15Widjet_t>(1);
    // Only Update is called here; the log is cleared after 2999 updates so the 3000th is checked
    // alone, and a board solved by Skip never shows tip 13 in 3000 updates.
    for (int i = 0; i < 2999; ++i) screen->Update();
    screen->log.clear();
    screen->Update();
    EXPECT_EQ(screen->log, "tip 13 40,52 forced arrow;");  // the thumbnail's bottom centre
    auto solved = Make<PuzzleWidjet_t>(0);
    solved->Skip();
    for (int i = 0; i < 3000; ++i) solved->Update();
    EXPECT_EQ(solved->log.find("tip 13"), std::string::npos);
}

TEST_F(ScreenTest, WrongMovesAnswerByKind) {
    auto jigsaw = Make<PuzzleWidjet_t>(0);
    Tick(*jigsaw, 50);
    jigsaw->log.clear();
    // 105,55 is 5 pixels inside the cell at the 100,50 origin; adding 20, one piece width, reaches
    // the next column and 40 the one after.
    const int x0 = 105, y0 = 55;  // inside cell (0, 0)
    jigsaw->MouseDown(x0, y0, 1);
    jigsaw->MouseUp(x0, y0, 1);
    // Pressing the selected piece again answers with tip 7 forced and puzzlewrong, after the
    // select had closed the rules tip.
    jigsaw->MouseDown(x0, y0, 1);  // the selected piece again
    EXPECT_EQ(jigsaw->log, "puzzleselect;close;tip 7 512,384 forced;puzzlewrong;");
    jigsaw->MouseDown(x0 + 20, y0, 1);  // the neighbour: a swap
    EXPECT_TRUE(jigsaw->moved);
    Tick(*jigsaw, 5);
    jigsaw->log.clear();
    jigsaw->MouseDown(x0, y0, 1);
    // After a move, a press two columns away is wrong too, and tip 7 now comes unforced.
    jigsaw->MouseDown(x0 + 40, y0, 1);
    EXPECT_EQ(jigsaw->log, "puzzleselect;close;tip 7 512,384;puzzlewrong;");  // no longer forced

    auto any = Make<PuzzleAnyWidjet_t>(3);
    any->MouseDown(x0, y0, 1);
    // For the any-swap, pressing the same cell twice only selects.
    any->MouseDown(x0, y0, 1);
    EXPECT_EQ(any->log, "puzzleselect;");

    auto fifteen = Make<P15Widjet_t>(1);
    const int empty = fifteen->board.EmptyIndex();
    // The empty cell's point is column empty % 4 and row empty / 4 of 20 by 15 cells from 100,50,
    // plus 5: empty 6 gives 145,70. Pressing it plays puzzlewrong.
    fifteen->MouseDown(100 + (empty % 4) * 20 + 5, 50 + (empty / 4) * 15 + 5, 1);  // the empty cell
    EXPECT_EQ(fifteen->log, "puzzlewrong;");
}

namespace {

// Makes the board one swap of cells 0 and 1 away from solved.
void OneSwapFromSolved(JigsawBoard& board) {
    // Pieces are sorted by home and unrotated, then pieces 0 and 1 swap home and image, so only
    // cells 0 and 1 are out of place.
    std::sort(board.pieces.begin(), board.pieces.end(),
              [](const JigsawPiece& a, const JigsawPiece& b) { return a.home < b.home; });
    for (JigsawPiece& p : board.pieces) p.quarters = 0, p.angle = p.targetAngle = 0;
    std::swap(board.pieces[0].home, board.pieces[1].home);
    std::swap(board.pieces[0].image, board.pieces[1].image);
    // Piece i goes to column i % cols and row i / cols: with 4 columns and 20 by 15 pieces, piece
    // 5 sits at originX + 20, originY + 15. Position, target and start are made equal, so nothing
    // is left moving.
    for (size_t i = 0; i < board.pieces.size(); ++i) {
        board.pieces[i].x = board.pieces[i].targetX = board.pieces[i].startX = float(board.originX + int(i) % board.cols * board.pieceWidth);
        board.pieces[i].y = board.pieces[i].targetY = board.pieces[i].startY = float(board.originY + int(i) / board.cols * board.pieceHeight);
    }
}

}  // namespace

TEST_F(ScreenTest, SolvingShowsThePictureAndReportsOnce) {
    auto screen = Make<PuzzleWidjet_t>(0);
    Tick(*screen, 50);
    OneSwapFromSolved(screen->board);
    screen->log.clear();
    // Selecting cell 0 and pressing cell 1 swaps them back; within 3 ticks the board is solved,
    // the finish effect runs, skip hides and done shows, still in phase 0.
    screen->MouseDown(105, 55, 1);
    screen->MouseDown(125, 55, 1);
    Tick(*screen, 3);
    EXPECT_EQ(screen->log, "puzzleselect;close;puzzlemove;puzzlecomplete;");
    EXPECT_EQ(screen->board.state, 2);
    EXPECT_NE(screen->finishEffect, nullptr);
    EXPECT_FALSE(screen->skipControl->mVisible);
    EXPECT_TRUE(screen->doneControl->mVisible);
    EXPECT_EQ(screen->phase, 0);
    // The scene ends within a few ticks, then 100 ticks of fading out.
    int ticks = 0;
    while (screen->phase == 0 && ticks < 500) Tick(*screen), ++ticks;
    EXPECT_EQ(screen->phase, 1);
    EXPECT_EQ(screen->finishEffect, nullptr);
    EXPECT_EQ(board.effectShown, 1);
    EXPECT_EQ(board.finished, 0);
    EXPECT_EQ(RunToEnd(*screen), 100);
    EXPECT_EQ(board.finished, 1);
    EXPECT_EQ(screen->board.alpha, 0.0f);
    // The board stops the game and keeps ticking and drawing it.
    screen->Stop();
    screen->Skip();
    Tick(*screen, 1000);
    screen->MouseDown(105, 55, 1);
    EXPECT_EQ(board.finished, 1);
    EXPECT_EQ(board.effectShown, 1);
    EXPECT_EQ(screen->fullPicture.mImage, nullptr);
}

TEST_F(ScreenTest, SkipFinishesWithoutTheEffectReport) {
    auto screen = Make<P15Widjet_t>(1);
    Tick(*screen, 10);
    screen->log.clear();
    screen->MouseDown(100, 50, 1);  // whatever it does
    screen->finishedBySkip = true;   // the board's skip button, then Skip
    screen->Skip();
    // Skip solves the board and starts the finish effect at once; find and rfind agree only when
    // puzzlecomplete was logged a single time.
    EXPECT_NE(screen->log.find("puzzlecomplete;"), std::string::npos);
    EXPECT_NE(screen->finishEffect, nullptr);
    EXPECT_TRUE(screen->board.IsSolved());
    screen->Skip();  // a second skip does not start a second finish
    EXPECT_EQ(screen->log.find("puzzlecomplete;"), screen->log.rfind("puzzlecomplete;"));
    RunToEnd(*screen);
    EXPECT_EQ(board.finished, 1);
    // A finish by skip reports the end but never effectShown.
    EXPECT_EQ(board.effectShown, 0);
    Tick(*screen, 1000);
    EXPECT_EQ(board.finished, 1);
}

// A finish scene that never ends is cut off: the picture fades out and the
// game ends all the same.
TEST_F(ScreenTest, AFinishSceneThatNeverEndsIsCutOff) {
    auto screen = Make<PuzzleWidjet_t>(0);
    Tick(*screen, 10);
    screen->finishedBySkip = true;
    screen->Skip();
    ASSERT_NE(screen->finishEffect, nullptr);
    // The endless effect is given the screen as its listener again; phase 0 then lasts exactly
    // kFinishShowTickLimit ticks, the effect is dropped and the fade-out still takes 100 ticks.
    MakeEndless(*screen->finishEffect);
    screen->finishEffect->SetListener(screen.get());
    int ticks = 0;
    while (screen->phase == 0 && ticks < 3 * MiniGame::kFinishShowTickLimit) Tick(*screen), ++ticks;
    EXPECT_EQ(ticks, MiniGame::kFinishShowTickLimit);
    EXPECT_EQ(screen->finishEffect, nullptr);
    EXPECT_EQ(RunToEnd(*screen), 100);
    EXPECT_EQ(board.finished, 1);
}

TEST_F(ScreenTest, InputIsIgnoredOnceTheFadeOutStarts) {
    auto screen = Make<PuzzleAnyWidjet_t>(3);
    // Skip, then tick until phase leaves 0, the start of the fade-out.
    screen->Skip();
    while (screen->phase == 0) Tick(*screen);
    screen->log.clear();
    const std::string cells = screen->board.DumpCells();
    // Presses, a move and a drag leave no log, the same cells and no hovered column.
    screen->MouseDown(105, 55, 1);
    screen->MouseDown(125, 55, 1);
    screen->MouseMove(125, 55);
    screen->MouseDrag(145, 55);
    EXPECT_EQ(screen->log, "");
    EXPECT_EQ(screen->board.DumpCells(), cells);
    EXPECT_EQ(screen->board.hoverCol, -1);
}

TEST_F(ScreenTest, TurningFifteenIsDrawnTurnedAndOnlySkipEndsIt) {
    auto screen = Make<P15Widjet_t>(2);
    // Record 2 is the turning fifteen; after 60 ticks, presses across the top row at x 105 to 165
    // log nothing, and only Skip brings state 2.
    EXPECT_TRUE(screen->board.rotate);
    Tick(*screen, 60);
    screen->log.clear();
    for (int x = 100; x < 180; x += 20) screen->MouseDown(x + 5, 55, 1);
    EXPECT_EQ(screen->log, "");
    screen->Skip();
    EXPECT_EQ(screen->board.state, 2);
}
