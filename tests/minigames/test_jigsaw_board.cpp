// The neighbour-swap and the any-swap jigsaw boards: deal, clicks, drags,
// swaps, turns, skip and the seams of the pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "MinigameTestUtil.h"
#include "graphics/Graphics.h"
#include "minigames/AnySwapBoard.h"
#include "minigames/JigsawBoard.h"
#include "platform/CrtRand.h"

using namespace Kavo;
using namespace minitest;

namespace {

// Each test picture is cut into pieces of 40 x 30 pixels, so the cell centres, pixel checks and
// tick counts below are all worked from these two numbers.
constexpr int PW = 40, PH = 30;  // piece size of the test pictures

// Keeps the picture alive as long as the board, because Setup is handed only a raw pointer to it;
// log, from BoardTest, gathers the listener's events as one string such as "selected;moved;".
class JigsawTest : public BoardTest {
protected:
    // Sets the board up on a cols x rows picture, dealt from seed.
    void Deal(JigsawBoard& board, int cols, int rows, bool turning, unsigned seed = 1, bool shuffle = true) {
        picture = MakePicture(cols, rows, PW, PH);
        // Seeding right before Setup ties each deal to seed, so the seed loops below try many
        // deals and any failure can be replayed from the seed it prints.
        plat::CrtSrand(seed);
        ASSERT_TRUE(board.Setup(picture.get(), rows, cols, turning, shuffle));
        // ASSERT_TRUE returns early on a refused Setup, so the listener is attached only to a
        // dealt board, and log holds just the events caused by the test's own input.
        board.listener = &log;
    }
    // A point inside the cell.
    static int X(const JigsawBoard& b, int col) { return b.originX + col * PW + PW / 2; }
    // Centre of a cell: row 2 gives originY + 60 + 15.
    static int Y(const JigsawBoard& b, int row) { return b.originY + row * PH + PH / 2; }
    // Presses and releases at the same centre; code 1 is an ordinary click, while tests pass 2 for
    // the second press of a double click and -1 for a right click.
    static void Click(JigsawBoard& b, int col, int row, int code = 1) {
        b.MouseDown(X(b, col), Y(b, row), code);
        b.MouseUp(X(b, col), Y(b, row));
    }
    // Ticks with a whole motion step each until the board is no longer
    // moving; the number of ticks.
    static int RunSwap(JigsawBoard& b) {
        int ticks = 0;
        // State 1 means the board is moving a pair; the cap of 1000 ends the loop if a swap never
        // settles, and each round gives UpdateMotion one whole step before Update.
        while (b.state == 1 && ticks < 1000) {
            b.UpdateMotion(1.0f);
            b.Update();
            ++ticks;
        }
        return ticks;
    }
    // Lists, cell by cell in row-major order, the home of the piece standing there, so an in-order
    // board gives 0, 1, 2 and so on.
    static std::vector<int> Homes(const JigsawBoard& b) {
        std::vector<int> homes;
        for (const JigsawPiece& p : b.pieces) homes.push_back(p.home);
        return homes;
    }
    std::unique_ptr<MemoryImage> picture;
};

}  // namespace

// Over 1000 seeds a 2 x 2 deal never comes out in home order, yet each piece still stands exactly
// on its cell: the piece at index 3, for one, sits at originX + 40, originY + 30.
TEST_F(JigsawTest, ADealIsNeverInOrderAndPiecesStandOnTheirCells) {
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        JigsawBoard board;
        Deal(board, 2, 2, false, seed);
        EXPECT_FALSE(board.IsSolved()) << seed;
        EXPECT_NE(Homes(board), (std::vector<int>{0, 1, 2, 3})) << seed;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(board.pieces[size_t(i)].x, float(board.originX + (i % 2) * PW));
            EXPECT_EQ(board.pieces[size_t(i)].y, float(board.originY + (i / 2) * PH));
        }
    }
}

TEST_F(JigsawTest, SmallOrEmptyGridsAreRefused) {
    auto pic = MakePicture(2, 1, PW, PH);
    // Problem returns an empty string for a playable grid and a reason otherwise; this picture is
    // 80 x 30, and the arguments after it are rows, then columns.
    EXPECT_NE(JigsawBoard::Problem(nullptr, 2, 2, false), "");
    EXPECT_NE(JigsawBoard::Problem(pic.get(), 0, 2, false), "");
    EXPECT_NE(JigsawBoard::Problem(pic.get(), 2, -1, false), "");
    EXPECT_NE(JigsawBoard::Problem(pic.get(), 1, 2, false), "");       // two pieces, no turning
    EXPECT_EQ(JigsawBoard::Problem(pic.get(), 1, 2, true), "");        // turning makes it playable
    // 80 pixels over 100 columns divides to 0 in integers.
    EXPECT_NE(JigsawBoard::Problem(pic.get(), 1, 100, false), "");     // pieces 0 pixels wide
    // 30 pixels over 31 rows likewise divides to 0.
    EXPECT_NE(JigsawBoard::Problem(pic.get(), 31, 2, true), "");       // 0 pixels high
    EXPECT_NE(AnySwapBoard::Problem(pic.get(), 1, 1, true), "");       // one turning piece
    EXPECT_EQ(AnySwapBoard::Problem(pic.get(), 1, 2, true), "");
    JigsawBoard board;
    // A refused Setup leaves no pieces behind.
    EXPECT_FALSE(board.Setup(pic.get(), 1, 2, false, true));
    EXPECT_TRUE(board.pieces.empty());
}

// Each piece image is one cell of the picture with its top row and left column painted opaque
// black as the seam, while the other edges keep the colour of its home; home 6 on this 4-wide grid
// is cut from (80, 30).
TEST_F(JigsawTest, PiecesAreCutWithSeamsOnTopAndLeftOnly) {
    JigsawBoard board;
    Deal(board, 4, 3, false);
    for (const JigsawPiece& p : board.pieces) {
        ASSERT_TRUE(p.image);
        ASSERT_EQ(p.image->GetWidth(), PW);
        ASSERT_EQ(p.image->GetHeight(), PH);
        EXPECT_EQ(p.sourceRect, Rect((p.home % 4) * PW, (p.home / 4) * PH, PW, PH));
        for (int x = 0; x < PW; ++x) EXPECT_EQ(Pixel(*p.image, x, 0), 0xFF000000u);
        for (int y = 0; y < PH; ++y) EXPECT_EQ(Pixel(*p.image, 0, y), 0xFF000000u);
        EXPECT_TRUE(Near(Pixel(*p.image, PW - 1, PH - 1), PieceColor(p.home)));
        EXPECT_TRUE(Near(Pixel(*p.image, PW - 1, 1), PieceColor(p.home)));
        EXPECT_TRUE(Near(Pixel(*p.image, 1, PH - 1), PieceColor(p.home)));
    }
}

// On a 3 x 3 board cells (1,1) and (1,2) are indices 4 and 7; the piece going down gets dirY +1
// and the one going up -1.
TEST_F(JigsawTest, ANeighbourClickSwapsThePieces) {
    JigsawBoard board;
    Deal(board, 3, 3, false);
    const std::vector<int> before = Homes(board);
    Click(board, 1, 1);
    EXPECT_EQ(log.events, "selected;");
    Click(board, 1, 2);  // below
    EXPECT_EQ(log.events, "selected;moved;");
    EXPECT_EQ(board.state, 1);
    EXPECT_EQ(board.pieces[4].dirY, 1);
    EXPECT_EQ(board.pieces[7].dirY, -1);
    const int ticks = RunSwap(board);
    EXPECT_EQ(ticks, (PH + 7) / 8);  // 8 pixels a tick; the tick of arrival completes
    std::vector<int> after = before;
    std::swap(after[4], after[7]);
    EXPECT_EQ(Homes(board), after);
    // On arrival the board drops both its selection and its hover, and each piece rests exactly on
    // its new cell.
    EXPECT_EQ(board.selectedCol, -1);
    EXPECT_EQ(board.hoverCol, -1);
    EXPECT_EQ(board.pieces[4].y, float(board.originY + PH));
    EXPECT_EQ(board.pieces[7].y, float(board.originY + 2 * PH));
}

TEST_F(JigsawTest, WrongMovesKeepOrMoveTheSelection) {
    JigsawBoard board;
    Deal(board, 3, 3, false);
    Click(board, 0, 0);
    Click(board, 0, 0);  // the selected piece again
    EXPECT_EQ(log.events, "selected;wrong;");
    // Clicking the selected piece again only logs wrong; the selection stays at (0,0).
    EXPECT_EQ(board.selectedCol, 0);
    Click(board, 1, 1);  // diagonal
    EXPECT_EQ(log.events, "selected;wrong;wrong;");
    // A diagonal click logs wrong but moves the selection onto the clicked piece.
    EXPECT_EQ(board.selectedCol, 1);
    EXPECT_EQ(board.selectedRow, 1);
    Click(board, 1, 1, 2);  // a double click only counts
    Click(board, 1, 0, -1);  // a right click too
    EXPECT_EQ(log.events, "selected;wrong;wrong;");
    // Neither the double-click press nor the right click logs anything or starts a swap, so state
    // is still 0.
    EXPECT_EQ(board.state, 0);
}

TEST_F(JigsawTest, ADragSwapsOncePerPress) {
    JigsawBoard board;
    Deal(board, 3, 3, false);
    Click(board, 0, 0);  // selected, button released
    board.MouseDrag(X(board, 1), Y(board, 0));
    EXPECT_EQ(board.state, 0);  // no press since the release
    board.MouseDown(X(board, 0), Y(board, 0), 1);  // pressed again (a wrong move)
    board.MouseDrag(X(board, 0), Y(board, 0) + 2);  // still on the same piece
    EXPECT_EQ(board.state, 0);
    // Dragging onto a neighbour of the pressed piece starts the swap, logs moved and sets
    // clickCount back to 0.
    board.MouseDrag(X(board, 1), Y(board, 0));
    EXPECT_EQ(board.state, 1);
    EXPECT_EQ(log.events, "selected;wrong;moved;");
    EXPECT_EQ(board.clickCount, 0);
    RunSwap(board);
    // The press that made the swap is spent: dragging on to another cell after it settles starts
    // nothing.
    board.MouseDrag(X(board, 2), Y(board, 0));
    EXPECT_EQ(board.state, 0);
    EXPECT_EQ(log.events, "selected;wrong;moved;");
}

TEST_F(JigsawTest, ClicksAreIgnoredWhileAPairMoves) {
    JigsawBoard board;
    Deal(board, 3, 3, false);
    Click(board, 0, 0);
    Click(board, 1, 0);
    log.events.clear();
    // One motion step leaves the 40-pixel move partway, so state is still 1 for the input that
    // follows.
    board.UpdateMotion(1.0f);
    Click(board, 2, 2);
    board.MouseDown(X(board, 0), Y(board, 0), 1);
    board.MouseDrag(X(board, 0), Y(board, 1));
    // While the pair moves, clicks and drags neither log nor change the target, which is still
    // column 1.
    EXPECT_EQ(log.events, "");
    EXPECT_EQ(board.targetCol, 1);
}

TEST_F(JigsawTest, NoHoverWhileTheBoardFadesIn) {
    JigsawBoard board;
    Deal(board, 3, 3, false);
    // SetFade(0, 255, 50) raises alpha from 0 to 255 over 50 Update calls, and the mouse gets no
    // hover during any of them.
    board.SetFade(0, 255, 50);
    for (int tick = 0; tick < 50; ++tick) {
        board.MouseMove(X(board, 2), Y(board, 1));
        EXPECT_EQ(board.hoverCol, -1) << tick;
        board.Update();
    }
    // After the 50th tick alpha sits exactly at 255; from then on hover follows the mouse, and a
    // point left of the grid clears it.
    EXPECT_EQ(board.alpha, 255.0f);
    board.MouseMove(X(board, 2), Y(board, 1));
    EXPECT_EQ(board.hoverCol, 2);
    EXPECT_EQ(board.hoverRow, 1);
    board.MouseMove(board.originX - 1, Y(board, 1));
    EXPECT_EQ(board.hoverCol, -1);
}

TEST_F(JigsawTest, FadesTakeTheirTicksEitherWay) {
    JigsawBoard board;
    board.SetFade(255, 0, 100);
    // A fade from 255 to 0 in 100 ticks steps by (0 - 255) / 100 = -2.55.
    EXPECT_FLOAT_EQ(board.alphaStep, -2.55f);
    for (int i = 0; i < 150; ++i) board.Update();
    // 150 ticks overrun the fade by 50, yet alpha stops exactly at 0 instead of going below.
    EXPECT_EQ(board.alpha, 0.0f);
}

namespace {

// A turning 2 x 1 board whose pieces stand at the given quarters.
void SetQuarters(JigsawBoard& board, std::initializer_list<int> quarters) {
    size_t i = 0;
    for (int q : quarters) {
        board.pieces[i].quarters = q;
        // Setting angle and targetAngle together leaves each piece at rest on its quarter turn,
        // with nothing to animate.
        board.pieces[i].angle = board.pieces[i].targetAngle = QuarterTurnAngle(q);
        ++i;
    }
}

// Ticks until no piece turns; the tick (from 1) in which the board became
// solved, 0 when it did not.
int RunTurns(JigsawBoard& board) {
    // State 2 is solved; the bound only keeps a turn that never settles from hanging the test.
    for (int tick = 1; tick < 100000; ++tick) {
        board.Update();
        if (board.state == 2) return tick;
        bool turning = false;
        for (const JigsawPiece& p : board.pieces) turning |= p.Turning();
        // Stops once every piece rests, so turns that settle off upright give 0.
        if (!turning) return 0;
    }
    return 0;
}

}  // namespace

TEST_F(JigsawTest, TurningNeedsWholeTurnsToComeUpright) {
    struct Case {
        int dealt;   // quarters of piece 0
        int clicks;  // to bring it upright
    } cases[] = {{1, 3}, {0, 4}, {2, 2}, {3, 1}};
    for (const Case& c : cases) {
        JigsawBoard board;
        Deal(board, 2, 1, true);
        EXPECT_EQ(Homes(board), (std::vector<int>{0, 1}));  // turning deals are not shuffled
        SetQuarters(board, {c.dealt, 0});
        for (int k = 1; k < c.clicks; ++k) {
            Click(board, 0, 0);
            // The clicks before the last settle off upright, so no solve is reported.
            EXPECT_EQ(RunTurns(board), 0) << c.dealt << " after " << k;
        }
        log.events.clear();
        Click(board, 0, 0);
        // The last click logs only selected; complete follows when its turn arrives.
        EXPECT_EQ(log.events, "selected;");
        // A quarter turn is about 1.5708 radians at 0.05 a tick: 32 ticks.
        EXPECT_EQ(RunTurns(board), 32) << c.dealt;
        EXPECT_EQ(log.events, "selected;complete;");
        EXPECT_TRUE(board.IsSolved());
    }
}

TEST_F(JigsawTest, FiftyWholeTurnsStillComeUpright) {
    JigsawBoard board;
    Deal(board, 2, 1, true);
    SetQuarters(board, {0, 3});
    for (int k = 0; k < 200; ++k) Click(board, 0, 0);  // piece 0: 50 whole turns, queued
    EXPECT_EQ(RunTurns(board), 0);  // piece 1 still turned
    // Even 200 queued quarters, 50 whole turns, end with angle exactly on targetAngle.
    EXPECT_EQ(board.pieces[0].angle, board.pieces[0].targetAngle);
    // One quarter on piece 1 takes it from 3 to 4, upright, and solves the board.
    Click(board, 1, 0);
    EXPECT_GT(RunTurns(board), 0);
    EXPECT_EQ(board.state, 2);
}

TEST_F(JigsawTest, AnUprightTurningDealWaitsForATurn) {
    JigsawBoard board;
    Deal(board, 2, 1, true);
    SetQuarters(board, {0, 0});
    for (int i = 0; i < 10; ++i) board.Update();
    EXPECT_EQ(board.state, 0);  // nothing arrived, nothing is checked
}

TEST_F(JigsawTest, SkipMidSwapPutsEverythingHome) {
    JigsawBoard board;
    Deal(board, 3, 2, true, 5);
    SetQuarters(board, {1, 2, 3, 0, 1, 2});
    Click(board, 1, 0);
    board.Update();  // turning
    // SolveAll during a turn logs complete once and sets state 2 at once.
    board.SolveAll();
    EXPECT_EQ(log.events, "selected;complete;");
    EXPECT_EQ(board.state, 2);
    JigsawBoard swapping;
    Deal(swapping, 3, 3, false, 9);
    Click(swapping, 0, 0);
    Click(swapping, 1, 0);
    // One motion step leaves the swap of cells 0 and 1 partway when SolveAll is called.
    swapping.UpdateMotion(1.0f);
    log.events.clear();
    swapping.SolveAll();
    // The 20 ticks give any leftover motion time to run out; complete is still logged only once.
    for (int i = 0; i < 20; ++i) swapping.UpdateMotion(1.0f), swapping.Update();
    EXPECT_EQ(log.events, "complete;");
    EXPECT_EQ(Homes(swapping), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Every piece ends on its home cell, upright and still.
    for (int i = 0; i < 9; ++i) {
        const JigsawPiece& p = swapping.pieces[size_t(i)];
        EXPECT_EQ(p.x, float(swapping.originX + (i % 3) * PW));
        EXPECT_EQ(p.y, float(swapping.originY + (i / 3) * PH));
        EXPECT_EQ(p.angle, 0.0f);
        EXPECT_FALSE(p.Moving());
    }
    EXPECT_EQ(swapping.state, 2);
    Click(swapping, 0, 0);  // solved is final
    EXPECT_EQ(log.events, "complete;");
}

TEST_F(JigsawTest, OnlyTheInOrderPictureIsSolved) {
    JigsawBoard board;
    // Without shuffling the pieces stay in home order, so the board is solved from the start.
    Deal(board, 3, 1, false, 1, false);
    EXPECT_TRUE(board.IsSolved());
    std::reverse(board.pieces.begin(), board.pieces.end());  // the picture mirrored
    // Reversed, the homes read 2, 1, 0: the middle piece sitting home is not enough.
    EXPECT_FALSE(board.IsSolved());
}

// ---- any-swap board ----

TEST_F(JigsawTest, AnySwapPiecesTravelStraightToAnyCell) {
    struct Case {
        int fromCol, fromRow, toCol, toRow;
    } cases[] = {{0, 0, 1, 1}, {0, 0, 2, 2}, {2, 0, 0, 2}, {0, 1, 2, 1}};
    for (const Case& c : cases) {
        AnySwapBoard board;
        Deal(board, 3, 3, false, 3);
        const std::vector<int> before = Homes(board);
        log.events.clear();
        Click(board, c.fromCol, c.fromRow);
        Click(board, c.toCol, c.toRow);
        EXPECT_EQ(log.events, "selected;moved;");
        // Row-major indices of the two cells, e.g. (2,0) is 2 and (0,2) is 6.
        const int a = c.fromRow * 3 + c.fromCol, b = c.toRow * 3 + c.toCol;
        const float dx = float((c.toCol - c.fromCol) * PW), dy = float((c.toRow - c.fromRow) * PH);
        const float length = std::sqrt(dx * dx + dy * dy);
        const int ticks = RunSwap(board);
        // Ticks are length / 8 rounded up: (0,0) to (1,1) is 40 by 30, 50 pixels, 6.25, so 7;
        // (0,1) to (2,1) is exactly 80, 10 ticks, and the 1e-4 keeps float error from making it
        // 11.
        EXPECT_EQ(ticks, int(std::ceil(length / 8.0f - 1e-4f))) << c.toCol << "," << c.toRow;
        std::vector<int> after = before;
        std::swap(after[size_t(a)], after[size_t(b)]);
        EXPECT_EQ(Homes(board), after);
        EXPECT_EQ(board.pieces[size_t(b)].x, float(board.originX + c.toCol * PW));
        EXPECT_EQ(board.pieces[size_t(b)].startY, float(board.originY + c.toRow * PH));
    }
}

TEST_F(JigsawTest, AnySwapPiecesMoveAlongTheLineBetweenTheCells) {
    AnySwapBoard board;
    Deal(board, 3, 3, false, 3);
    Click(board, 0, 0);
    Click(board, 2, 2);
    board.UpdateMotion(1.0f);
    const JigsawPiece& p = board.pieces[0];
    // From (0,0) to (2,2) is 80 by 60, sqrt(10000) = 100 pixels, so one step of 8 moves piece 0 by
    // 6.4 across and 4.8 down.
    const float len = std::sqrt(float(4 * PW * PW + 4 * PH * PH));
    EXPECT_NEAR(p.x - board.originX, 8.0f * 2 * PW / len, 1e-3);
    EXPECT_NEAR(p.y - board.originY, 8.0f * 2 * PH / len, 1e-3);
    // dirX and dirY hold only the sign: piece 0 heads right, piece 8 heads up.
    EXPECT_EQ(p.dirX, 1);
    EXPECT_EQ(board.pieces[8].dirY, -1);
}

TEST_F(JigsawTest, AnySwapRightClicksTurnOnlyWhenTurning) {
    AnySwapBoard plain;
    Deal(plain, 3, 3, false);
    plain.MouseDown(X(plain, 1), Y(plain, 1), -1);
    EXPECT_EQ(plain.pieces[4].quarters, 0);
    // On a non-turning board a right click neither turns the piece nor logs.
    EXPECT_EQ(log.events, "");
    AnySwapBoard turning;
    Deal(turning, 3, 3, true, 4);
    const int q = turning.pieces[4].quarters;
    turning.MouseDown(X(turning, 1), Y(turning, 1), -1);
    turning.MouseDown(X(turning, 1), Y(turning, 1), 3);
    // In turning mode both code -1 and code 3 turn the piece a quarter, giving q + 2, without
    // selecting it.
    EXPECT_EQ(turning.pieces[4].quarters, q + 2);
    EXPECT_EQ(log.events, "");  // no sound for a turn
    EXPECT_EQ(turning.selectedCol, -1);
}

TEST_F(JigsawTest, AnySwapDoubleClickSelectsThenTurns) {
    AnySwapBoard board;
    Deal(board, 3, 3, true, 4);
    const int q = board.pieces[2].quarters;
    board.MouseDown(X(board, 2), Y(board, 0), 1);
    board.MouseDown(X(board, 2), Y(board, 0), 2);
    EXPECT_EQ(log.events, "selected;");
    EXPECT_EQ(board.selectedCol, 2);
    // The first press selects piece 2; the second press, code 2, turns it a quarter instead of
    // counting as another click.
    EXPECT_EQ(board.pieces[2].quarters, q + 1);
    board.MouseDown(X(board, 2), Y(board, 0), 1);  // the selected piece again
    EXPECT_EQ(log.events, "selected;wrong;");
    EXPECT_EQ(board.selectedCol, 2);
}

TEST_F(JigsawTest, AnySwapTurnsPauseWhileAPairMoves) {
    AnySwapBoard board;
    Deal(board, 3, 3, true, 4);
    board.MouseDown(X(board, 1), Y(board, 1), -1);  // piece 4 starts turning
    board.Update();
    // One Update leaves piece 4 partway through its turn.
    const float angle = board.pieces[4].angle;
    ASSERT_NE(angle, board.pieces[4].targetAngle);
    Click(board, 0, 0);
    Click(board, 2, 0);
    for (int i = 0; i < 5; ++i) {
        board.UpdateMotion(1.0f);
        board.Update();
        // While the pair swaps, the turn of piece 4 stays frozen at that angle.
        EXPECT_EQ(board.pieces[4].angle, angle);
    }
    RunSwap(board);
    board.Update();
    // Once the swap settles the turn resumes, taking the angle lower.
    EXPECT_LT(board.pieces[4].angle, angle);
}

TEST_F(JigsawTest, AnySwapDragsWorkInTurningModeToo) {
    AnySwapBoard board;
    Deal(board, 3, 3, true, 4);
    board.MouseDown(X(board, 0), Y(board, 0), 1);
    board.MouseDrag(X(board, 0), Y(board, 0) + 3);
    // A 3-pixel drag inside the pressed cell does nothing; dragging straight to (2,2) then swaps
    // as on a plain board.
    EXPECT_EQ(board.state, 0);
    board.MouseDrag(X(board, 2), Y(board, 2));
    EXPECT_EQ(board.state, 1);
    EXPECT_EQ(log.events, "selected;moved;");
}

TEST_F(JigsawTest, AnySwapTurningDealsAreShuffledAndNeverSolved) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        AnySwapBoard board;
        Deal(board, 2, 1, true, seed);
        // Unlike the neighbour board, whose turning deals stay in order, any-swap turning deals
        // are shuffled, and over 300 seeds none comes out solved.
        EXPECT_FALSE(board.IsSolved()) << seed;
    }
}

TEST_F(JigsawTest, ShadowsLieUnderThePiecesOfTheLastRowAndColumn) {
    JigsawBoard board;
    Deal(board, 3, 2, false, 1, false);
    // Half-transparent black over white gives 255 * (1 - 128/255) = 127 per channel, hence
    // 0xFF7F7F7F wherever the shadow shows.
    std::vector<uint32_t> black(size_t(PW * PH), 0x80000000u);
    MemoryImage shadow;
    shadow.SetBits(black.data(), PW, PH, true);
    board.shadowImage = &shadow;
    MemoryImage screen;
    screen.Create(400, 300);
    std::vector<uint32_t> white(400 * 300, 0xFFFFFFFFu);
    screen.SetBits(white.data(), 400, 300, true);
    Graphics g(&screen);
    board.Draw(&g);
    const int right = board.originX + 3 * PW, bottom = board.originY + 2 * PH;
    // Inside the last column the piece hides its shadow; just right of the grid and just below the
    // bottom row the shadow shows, while above the grid the screen stays white.
    EXPECT_TRUE(Near(Pixel(screen, right - 5, board.originY + 15), PieceColor(2)));  // covered by its piece
    EXPECT_TRUE(Near(Pixel(screen, right + 5, board.originY + 15), 0xFF7F7F7Fu));  // beside the grid
    EXPECT_TRUE(Near(Pixel(screen, board.originX + 15, bottom + 5), 0xFF7F7F7Fu));
    EXPECT_EQ(Pixel(screen, board.originX + 5, board.originY - 5), 0xFFFFFFFFu);
}

// While the board fades its pieces are see-through: a shadow under a piece
// would darken the last row and column. The board drawn with a dark shadow
// and with an invisible one differs only beside the grid.
TEST_F(JigsawTest, AFadingBoardShowsNoShadowThroughItsPieces) {
    for (const float alpha : {128.0f, 255.0f}) {
        JigsawBoard board;
        Deal(board, 3, 2, false, 1, false);
        board.alpha = alpha;
        // Each board is drawn twice, once passing an opaque black shadow colour and once a fully
        // transparent one, so any pixel that differs is one the shadow reaches.
        auto dark = DrawWithShadow(board, PW, PH, 0xFF000000u, 400, 300);
        auto none = DrawWithShadow(board, PW, PH, 0x00000000u, 400, 300);
        const int right = board.originX + 3 * PW, bottom = board.originY + 2 * PH;
        for (int y = board.originY; y < bottom; ++y)
            for (int x = board.originX; x < right; ++x)
                ASSERT_EQ(Pixel(*dark, x, y), Pixel(*none, x, y)) << alpha << " at " << x << "," << y;
        EXPECT_NE(Pixel(*dark, right + 5, board.originY + 15), Pixel(*none, right + 5, board.originY + 15)) << alpha;
        EXPECT_NE(Pixel(*dark, board.originX + 15, bottom + 5), Pixel(*none, board.originX + 15, bottom + 5)) << alpha;
    }
}

// A piece at rest on a quarter turn is drawn from its turned copy; the copy
// is turned the way the rotated draw turns it (clockwise), mid-turn and at
// rest alike.
TEST_F(JigsawTest, APieceAtRestIsDrawnTurnedTheWayItTurns) {
    // Two square pieces whose left half is A and right half B, so the side each colour lands on
    // shows which way a piece was turned.
    constexpr uint32_t A = 0xFF2060A0u, B = 0xFFE0A040u;
    constexpr int S = 40;  // square pieces: left half A, right half B
    std::vector<uint32_t> bits(size_t(2 * S * S));
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < 2 * S; ++x) bits[size_t(y * 2 * S + x)] = (x % S) < S / 2 ? A : B;
    MemoryImage pic;
    pic.SetBits(bits.data(), 2 * S, S, true);
    struct Case {
        int quarters;
        uint32_t top, bottom, left, right;
    } cases[] = {{0, 0, 0, A, B}, {1, A, B, 0, 0}, {2, 0, 0, B, A}, {3, B, A, 0, 0}, {5, A, B, 0, 0}};
    for (const Case& c : cases)
        for (const bool resting : {true, false}) {
            JigsawBoard board;
            ASSERT_TRUE(board.Setup(&pic, 1, 2, true, false));
            JigsawPiece& p = board.pieces[0];
            p.quarters = c.quarters;
            p.targetAngle = QuarterTurnAngle(c.quarters);
            // Nudging angle 0.0001 off targetAngle keeps the piece mid-turn, so the same
            // expectations cover the rotated draw.
            p.angle = resting ? p.targetAngle : p.targetAngle + 0.0001f;
            MemoryImage screen;
            std::vector<uint32_t> white(200 * 150, 0xFFFFFFFFu);
            screen.SetBits(white.data(), 200, 150, true);
            Graphics g(&screen);
            board.originX = 20, board.originY = 20;
            // Origin and piece at (20, 20) fix the piece centre at (40, 40); the samples lie q =
            // 10 pixels from it.
            board.pieces[0].x = 20, board.pieces[0].y = 20;
            board.Draw(&g);
            const int cx = 20 + S / 2, cy = 20 + S / 2, q = S / 4;
            const std::string what = std::to_string(c.quarters) + (resting ? " at rest" : " turning");
            if (c.top != 0) {
                EXPECT_TRUE(Near(Pixel(screen, cx, cy - q), c.top)) << what;
                EXPECT_TRUE(Near(Pixel(screen, cx, cy + q), c.bottom)) << what;
            } else {
                EXPECT_TRUE(Near(Pixel(screen, cx - q, cy), c.left)) << what;
                EXPECT_TRUE(Near(Pixel(screen, cx + q, cy), c.right)) << what;
            }
        }
}
