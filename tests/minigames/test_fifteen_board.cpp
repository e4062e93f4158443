// The fifteen-puzzle board: deals, slides, wrong moves, drags and the end.
#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <set>

#include "MinigameTestUtil.h"
#include "graphics/Graphics.h"
#include "minigames/FifteenBoard.h"
#include "platform/CrtRand.h"

using namespace Kavo;
using namespace minitest;

namespace {

constexpr int CW = 100, CH = 60;

class FifteenTest : public BoardTest {
protected:
    void Deal(FifteenBoard& board, int cols, int rows, bool rotate = false, unsigned seed = 1) {
        picture = MakePicture(cols, rows, CW, CH);
        plat::CrtSrand(seed);
        ASSERT_TRUE(board.Setup(picture.get(), rows, cols, rotate, true));
        board.listener = &log;
    }
    // Lays the tiles out in the order of homes (n - 1 is the empty one).
    static void Arrange(FifteenBoard& board, const std::vector<int>& homes) {
        std::vector<FifteenTile> sorted(board.tiles.size());
        for (FifteenTile& t : board.tiles) sorted[size_t(t.home)] = std::move(t);
        for (size_t i = 0; i < homes.size(); ++i) board.tiles[i] = std::move(sorted[size_t(homes[i])]);
        for (size_t i = 0; i < homes.size(); ++i) {
            board.tiles[i].x = board.tiles[i].targetX = float(board.originX + int(i) % board.cols * CW);
            board.tiles[i].y = board.tiles[i].targetY = float(board.originY + int(i) / board.cols * CH);
        }
    }
    static int X(const FifteenBoard& b, int col) { return b.originX + col * CW + CW / 2; }
    static int Y(const FifteenBoard& b, int row) { return b.originY + row * CH + CH / 2; }
    static std::vector<int> Homes(const FifteenBoard& b) {
        std::vector<int> homes;
        for (const FifteenTile& t : b.tiles) homes.push_back(t.home);
        return homes;
    }
    static int RunSlide(FifteenBoard& b) {
        int calls = 0;
        while (b.state == 1 && calls < 1000) {
            b.UpdateMotion(1.0f);
            b.Update();
            ++calls;
        }
        return calls;
    }
    std::unique_ptr<MemoryImage> picture;
};

// Every arrangement sliding reaches from the ordered one (and so every
// arrangement sliding can order), by breadth-first search.
std::set<std::vector<int>> OrderableArrangements(int cols, int rows) {
    const int n = cols * rows;
    std::vector<int> goal;
    for (int i = 0; i < n; ++i) goal.push_back(i);
    std::set<std::vector<int>> seen{goal};
    std::queue<std::vector<int>> todo;
    todo.push(goal);
    while (!todo.empty()) {
        std::vector<int> s = todo.front();
        todo.pop();
        int e = 0;
        while (s[size_t(e)] != n - 1) ++e;
        const int ec = e % cols, er = e / cols;
        const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& m : moves) {
            const int c = ec + m[0], r = er + m[1];
            if (c < 0 || c >= cols || r < 0 || r >= rows) continue;
            std::vector<int> next = s;
            std::swap(next[size_t(e)], next[size_t(r * cols + c)]);
            if (seen.insert(next).second) todo.push(next);
        }
    }
    return seen;
}

// The textbook rule: count inversions among the tiles; with an odd width
// they must be even, with an even width their parity plus the empty row's
// must equal the parity of the last row.
bool OrderableByRule(const std::vector<int>& homes, int cols) {
    const int n = int(homes.size()), rows = n / cols;
    int inversions = 0, emptyRow = 0;
    for (int i = 0; i < n; ++i) {
        if (homes[size_t(i)] == n - 1) {
            emptyRow = i / cols;
            continue;
        }
        for (int j = i + 1; j < n; ++j)
            if (homes[size_t(j)] != n - 1 && homes[size_t(j)] < homes[size_t(i)]) ++inversions;
    }
    if (cols % 2 == 1) return inversions % 2 == 0;
    return (inversions + emptyRow) % 2 == (rows - 1) % 2;
}

}  // namespace

TEST_F(FifteenTest, DealsAreNeverSolvedAndAlwaysOrderable) {
    struct Grid {
        int cols, rows;
        bool search;
    } grids[] = {{2, 2, true}, {3, 2, true}, {3, 3, false}, {4, 4, false}, {5, 3, false}};
    for (const Grid& grid : grids) {
        FifteenBoard board;
        Deal(board, grid.cols, grid.rows);
        const int n = grid.cols * grid.rows;
        std::set<std::vector<int>> reachable;
        if (grid.search) reachable = OrderableArrangements(grid.cols, grid.rows);
        for (unsigned seed = 1; seed <= 2000; ++seed) {
            plat::CrtSrand(seed);
            board.Shuffle(true);
            const std::vector<int> homes = Homes(board);
            ASSERT_FALSE(board.IsSolved()) << grid.cols << "x" << grid.rows << " seed " << seed;
            int empties = 0;
            for (const FifteenTile& t : board.tiles) empties += t.isEmpty;
            ASSERT_EQ(empties, 1);
            ASSERT_TRUE(board.tiles[size_t(board.EmptyIndex())].home == n - 1);
            if (grid.search) ASSERT_TRUE(reachable.count(homes)) << grid.cols << "x" << grid.rows << " seed " << seed;
            else ASSERT_TRUE(OrderableByRule(homes, grid.cols)) << grid.cols << "x" << grid.rows << " seed " << seed;
        }
    }
}

TEST_F(FifteenTest, TheEmptyCellStartsAtTheBottomRight) {
    FifteenBoard board;
    picture = MakePicture(3, 3, CW, CH);
    ASSERT_TRUE(board.Setup(picture.get(), 3, 3, false, false));
    EXPECT_EQ(board.EmptyIndex(), 8);
    EXPECT_TRUE(board.IsSolved());
    EXPECT_EQ(FifteenBoard::Problem(picture.get(), 1, 3), std::string("1 x 3 tiles cannot be reordered by sliding"));
    EXPECT_NE(FifteenBoard::Problem(picture.get(), 3, 1), "");
    EXPECT_EQ(FifteenBoard::Problem(picture.get(), 2, 2), "");
    EXPECT_FALSE(board.Setup(picture.get(), 2, 1, false, true));
    EXPECT_TRUE(board.tiles.empty());
}

TEST_F(FifteenTest, ATileBesideTheEmptyCellSlidesIn) {
    FifteenBoard board;
    Deal(board, 3, 3);
    Arrange(board, {0, 1, 2, 3, 4, 5, 6, 8, 7});  // empty in the middle of the last row
    board.MouseDown(X(board, 2), Y(board, 2), 1);
    EXPECT_EQ(log.events, "moved;");
    EXPECT_EQ(board.tiles[8].dirX, -1);
    EXPECT_EQ(board.tiles[7].dirX, 1);
    // 100 pixels at 8 a call: 12 calls bring 96, the 13th snaps.
    for (int call = 1; call <= 13; ++call) {
        board.UpdateMotion(1.0f);
        EXPECT_EQ(board.tiles[8].Moving(), call < 13) << call;
    }
    EXPECT_EQ(board.state, 1);
    board.Update();
    EXPECT_EQ(Homes(board), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(board.state, 2);
    EXPECT_EQ(log.events, "moved;complete;");
    for (const FifteenTile& t : board.tiles) EXPECT_FALSE(t.isEmpty);  // the last tile comes back
    EXPECT_EQ(board.emptyCol, -1);
    EXPECT_EQ(board.movingCol, -1);
    board.Update();
    board.MouseDown(X(board, 0), Y(board, 0), 1);
    EXPECT_EQ(log.events, "moved;complete;");
}

TEST_F(FifteenTest, WrongMovesMoveNothing) {
    struct Case {
        int col, row, code;
        const char* events;
    } cases[] = {
        {1, 1, 1, "wrong;"},  // the empty cell itself
        {1, 3, 1, "wrong;"},  // two away in line
        {0, 0, 1, "wrong;"},  // diagonal
        {1, 0, -1, ""},       // right click beside the empty cell
        {1, 0, 2, ""},        // double click
        {1, 0, 3, ""},        // middle button
    };
    for (const Case& c : cases) {
        FifteenBoard board;
        Deal(board, 3, 4);
        Arrange(board, {0, 1, 2, 3, 11, 5, 6, 7, 8, 9, 10, 4});  // empty at (1, 1)
        log.events.clear();
        board.MouseDown(X(board, c.col), Y(board, c.row), c.code);
        EXPECT_EQ(log.events, c.events) << c.col << "," << c.row << " code " << c.code;
        EXPECT_EQ(board.state, 0);
        EXPECT_EQ(board.pressed, 1);
        board.MouseUp();
        EXPECT_EQ(board.pressed, 0);
    }
}

TEST_F(FifteenTest, ADragFromTheEmptyCellPullsATileIn) {
    FifteenBoard board;
    Deal(board, 3, 3);
    Arrange(board, {0, 1, 2, 3, 8, 5, 6, 7, 4});  // empty in the centre
    board.MouseDown(X(board, 1), Y(board, 1), 1);  // on the empty cell: wrong, the drag reference
    EXPECT_EQ(log.events, "wrong;");
    board.MouseDrag(X(board, 1) + 10, Y(board, 1));  // still the same cell
    EXPECT_EQ(board.state, 0);
    board.MouseDrag(X(board, 1), Y(board, 0));  // into the tile above
    EXPECT_EQ(log.events, "wrong;moved;");
    EXPECT_EQ(board.state, 1);
    EXPECT_EQ(board.pressed, 0);
    RunSlide(board);
    EXPECT_EQ(Homes(board), (std::vector<int>{0, 8, 2, 3, 1, 5, 6, 7, 4}));
    board.MouseDrag(X(board, 1), Y(board, 1));  // no press since: nothing
    EXPECT_EQ(log.events, "wrong;moved;");
}

TEST_F(FifteenTest, AWrongClickOnATileMakesItTheDragReference) {
    FifteenBoard board;
    Deal(board, 3, 3);
    Arrange(board, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    board.tiles[8].isEmpty = true;
    std::swap(board.tiles[8], board.tiles[5]);  // empty at (2, 1)
    Arrange(board, Homes(board));
    board.MouseDown(X(board, 0), Y(board, 0), 1);  // two away: wrong
    board.MouseDrag(X(board, 1), Y(board, 0));     // enters a neighbour of the reference
    EXPECT_EQ(log.events, "wrong;wrong;");  // clicks there: not beside the empty cell
}

TEST_F(FifteenTest, PointsJustLeftOrAboveTheGridCountAsTheFirstCell) {
    FifteenBoard board;
    Deal(board, 3, 3);
    Arrange(board, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    board.tiles[8].isEmpty = true;
    std::swap(board.tiles[8], board.tiles[1]);  // empty at (1, 0)
    Arrange(board, Homes(board));
    board.MouseDown(board.originX - CW / 2, Y(board, 0), 1);  // half a cell left: column 0
    EXPECT_EQ(log.events, "moved;");
    RunSlide(board);
    log.events.clear();
    board.MouseDown(board.originX - CW - 1, Y(board, 0), 1);  // a whole cell left: off
    board.MouseDown(X(board, 0), board.originY - CH - 1, 1);
    EXPECT_EQ(log.events, "");
}

TEST_F(FifteenTest, ARotatingBoardTakesNoMoves) {
    FifteenBoard board;
    Deal(board, 3, 3, true, 7);
    const std::vector<int> homes = Homes(board);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) board.MouseDown(X(board, col), Y(board, row), 1);
    EXPECT_EQ(log.events, "");
    EXPECT_EQ(Homes(board), homes);
    board.SolveAll();
    EXPECT_TRUE(board.IsSolved());
}

TEST_F(FifteenTest, SkipDuringASlideSortsEverythingHome) {
    FifteenBoard board;
    Deal(board, 3, 3);
    Arrange(board, {0, 1, 2, 3, 4, 5, 6, 8, 7});
    board.MouseDown(X(board, 2), Y(board, 2), 1);
    board.UpdateMotion(1.0f);
    board.SolveAll();
    EXPECT_EQ(log.events, "moved;complete;");
    EXPECT_EQ(board.state, 2);
    EXPECT_EQ(Homes(board), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    for (int i = 0; i < 30; ++i) board.UpdateMotion(1.0f), board.Update();
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(board.tiles[size_t(i)].x, float(board.originX + i % 3 * CW));
        EXPECT_EQ(board.tiles[size_t(i)].y, float(board.originY + i / 3 * CH));
    }
    EXPECT_TRUE(board.tiles[8].isEmpty);  // the skip leaves the empty tile out
    EXPECT_EQ(log.events, "moved;complete;");
}

// While the board fades its tiles are see-through: the shadows show beside
// the grid and in the empty cell, never under a tile.
TEST_F(FifteenTest, AFadingBoardShowsShadowsOnlyBesideTheGridAndInTheEmptyCell) {
    FifteenBoard board;
    Deal(board, 3, 2);
    Arrange(board, {0, 1, 2, 3, 5, 4});  // the empty tile (home 5) in the middle of the last row
    for (FifteenTile& t : board.tiles) t.isEmpty = t.home == 5;
    board.alpha = 128.0f;
    auto dark = DrawWithShadow(board, CW, CH, 0xFF000000u, 800, 400);
    auto none = DrawWithShadow(board, CW, CH, 0x00000000u, 800, 400);
    for (int i = 0; i < 6; ++i) {
        const int x0 = board.originX + (i % 3) * CW, y0 = board.originY + (i / 3) * CH;
        bool differs = false;
        for (int y = y0; y < y0 + CH; ++y)
            for (int x = x0; x < x0 + CW; ++x) differs |= Pixel(*dark, x, y) != Pixel(*none, x, y);
        EXPECT_EQ(differs, i == 4) << "cell " << i;  // only the empty cell shows a shadow
    }
    const int right = board.originX + 3 * CW;
    EXPECT_NE(Pixel(*dark, right + 2, board.originY + 30), Pixel(*none, right + 2, board.originY + 30));
}
