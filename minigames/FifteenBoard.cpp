/*
 * Runs the sliding picture puzzle. Setup cuts the picture into tiles whose home is their solved
 * index, marks the last one empty, and has Shuffle deal a solvable order. The tiles vector stays
 * in screen order, so a tile's index is its cell. A left click beside the empty cell sends that
 * tile and the empty tile toward each other (state 1). UpdateMotion moves them, and Update, once
 * nothing moves, swaps their entries and checks for the solution (state 2).
 */
#include "minigames/FifteenBoard.h"

#include <algorithm>
#include <cstdlib>

#include "app/Common.h"
#include "graphics/Graphics.h"
#include "platform/CrtRand.h"

namespace Kavo {

std::string FifteenBoard::Problem(Image* pic, int r, int c) {
    std::string why = GridProblem(pic, r, c);
    if (why.empty() && (r < 2 || c < 2)) why = StrFormat("%d x %d tiles cannot be reordered by sliding", r, c);
    return why;
}

bool FifteenBoard::Setup(Image* pic, int r, int c, bool turn, bool shuffle) {
    picture = pic;
    rotate = turn;
    tiles.clear();
    // These are reset before the check, so a refused setup leaves no tiles and an idle board.
    emptyCol = emptyRow = movingCol = movingRow = -1;
    state = 0;
    pressed = 0;
    if (!Problem(pic, r, c).empty()) return false;
    rows = r;
    cols = c;
    tiles.resize(size_t(rows * cols));
    // Integer division: a 400-pixel-wide picture in 3 columns gives 133-pixel cells, and the last
    // pixel column goes unused.
    cellWidth = pic->GetWidth() / cols;
    cellHeight = pic->GetHeight() / rows;
    for (int i = 0; i < rows * cols; ++i) {
        FifteenTile& t = tiles[size_t(i)];
        t.home = i;
        t.sourceRect = Rect((i % cols) * cellWidth, (i / cols) * cellHeight, cellWidth, cellHeight);
        t.image = CutFramedPiece(pic, t.sourceRect.mX, t.sourceRect.mY, cellWidth, cellHeight);
        if (rotate) {
            t.quarters = DealQuarters();
            t.angle = t.targetAngle = QuarterTurnAngle(t.quarters);
        }
        t.isEmpty = i == rows * cols - 1;
    }
    Shuffle(shuffle);
    return true;
}

void FifteenBoard::Shuffle(bool shuffle) {
    if (shuffle && !tiles.empty()) {
        // Deals again until the order differs from the solved one.
        do {
            // Fisher–Yates shuffle with CrtRand, over every tile including the empty one.
            for (size_t k = 1; k < tiles.size(); ++k) std::swap(tiles[k], tiles[size_t(plat::CrtRand()) % (k + 1)]);
            if (!IsOrderable()) {
                // One exchange of two tiles flips the parity sliding keeps.
                size_t a = tiles[0].isEmpty ? 1 : 0;
                size_t b = a + 1;
                if (tiles[b].isEmpty) ++b;
                std::swap(tiles[a], tiles[b]);
            }
        } while (IsSolved());
    }
    for (int i = 0; i < int(tiles.size()); ++i) PlaceAt(i);
}

bool FifteenBoard::IsOrderable() const {
    // Follows each cycle of index to home; a cycle of L tiles takes L-1 exchanges. Each slide is
    // one exchange and moves the empty tile one step, so the parities must match the empty cell's
    // steps from the bottom-right. E.g. 2x2 with homes [0,1,3,2] and the empty tile at index 2:
    // one exchange, distance 1, so it is orderable.
    const int n = int(tiles.size());
    // Parity of the arrangement (the empty tile included) as a permutation.
    std::vector<bool> seen(size_t(n), false);
    int transpositions = 0;
    for (int i = 0; i < n; ++i) {
        if (seen[size_t(i)]) continue;
        int length = 0;
        for (int j = i; !seen[size_t(j)]; j = tiles[size_t(j)].home) {
            if (tiles[size_t(j)].home < 0 || tiles[size_t(j)].home >= n) return false;
            seen[size_t(j)] = true;
            ++length;
        }
        transpositions += length - 1;
    }
    const int empty = EmptyIndex();
    if (empty < 0) return true;
    const int distance = (rows - 1 - empty / cols) + (cols - 1 - empty % cols);
    return transpositions % 2 == distance % 2;
}

int FifteenBoard::EmptyIndex() const {
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].isEmpty) return int(i);
    return -1;
}

void FifteenBoard::PlaceAt(int index) {
    FifteenTile& t = tiles[size_t(index)];
    t.x = t.targetX = CellX(index);
    t.y = t.targetY = CellY(index);
}

bool FifteenBoard::IsSolved() const {
    for (size_t i = 0; i < tiles.size(); ++i) {
        const FifteenTile& t = tiles[i];
        if (t.home != int(i)) return false;
        // With rotate, a tile must also be upright and done turning.
        if (rotate && (!IsUprightCount(t.quarters) || t.angle != t.targetAngle)) return false;
    }
    return true;
}

bool FifteenBoard::CellAt(int x, int y, int& col, int& row) const {
    if (cellWidth <= 0 || cellHeight <= 0) return false;
    col = (x - originX) / cellWidth;
    row = (y - originY) / cellHeight;
    return col >= 0 && col < cols && row >= 0 && row < rows;
}

void FifteenBoard::MouseDown(int x, int y, int clickCode) {
    int col, row;
    // Only an idle board takes clicks, and only on shown tiles.
    if (state != 0 || !CellAt(x, y, col, row) || !tiles[size_t(row * cols + col)].shown) return;
    ++pressed;
    const int empty = EmptyIndex();
    // Every press records the empty cell; non-left clicks, and every click in rotate mode, stop
    // after that.
    if (empty >= 0) emptyCol = empty % cols, emptyRow = empty / cols;
    if (clickCode != 1 || rotate) return;
    const int dc = emptyCol - col, dr = emptyRow - row;
    // Only the four orthogonal neighbours of the empty cell slide; the targets swap on the single
    // axis that differs.
    if (emptyCol >= 0 && ((std::abs(dc) == 1 && dr == 0) || (std::abs(dr) == 1 && dc == 0))) {
        movingCol = col;
        movingRow = row;
        FifteenTile& tile = tiles[size_t(row * cols + col)];
        FifteenTile& hole = tiles[size_t(emptyRow * cols + emptyCol)];
        const int sx = Sign(dc), sy = Sign(dr);
        if (dr == 0) std::swap(tile.targetX, hole.targetX);
        else std::swap(tile.targetY, hole.targetY);
        tile.dirX = sx;
        tile.dirY = sy;
        hole.dirX = -sx;
        hole.dirY = -sy;
        state = 1;
        Tell(&PuzzleListener::OnMoved);
        return;
    }
    // A click elsewhere makes the clicked cell the drag reference, so dragging from it onto a tile
    // beside the empty cell slides that tile.
    emptyCol = col;
    emptyRow = row;
    Tell(&PuzzleListener::OnWrongMove);
}

void FifteenBoard::MouseDrag(int x, int y) {
    // One slide per press: MouseDown raises pressed, and the drag then clears it.
    if (emptyCol == -1 || state != 0 || pressed == 0) return;
    int col, row;
    if (!CellAt(x, y, col, row)) return;
    const int dc = emptyCol - col, dr = emptyRow - row;
    if (!((std::abs(dc) == 1 && dr == 0) || (std::abs(dr) == 1 && dc == 0))) return;
    MouseDown(x, y, 1);
    pressed = 0;
}

void FifteenBoard::MouseUp() { pressed = 0; }

void FifteenBoard::UpdateMotion(float f) {
    for (size_t i = 0; i < tiles.size(); ++i) {
        FifteenTile& t = tiles[i];
        if (!t.shown || !t.Moving()) continue;
        t.x += float(t.dirX) * t.speed * f;
        t.y += float(t.dirY) * t.speed * f;
        // Each axis stops once it reaches or passes its target and snaps to it; the target resets
        // to the tile's own cell until Update swaps the entries.
        if ((t.dirY > 0 && t.y >= t.targetY) || (t.dirY < 0 && t.y <= t.targetY)) {
            t.y = t.targetY;
            t.dirY = 0;
            t.targetY = CellY(int(i));
        }
        if ((t.dirX > 0 && t.x >= t.targetX) || (t.dirX < 0 && t.x <= t.targetX)) {
            t.x = t.targetX;
            t.dirX = 0;
            t.targetX = CellX(int(i));
        }
    }
}

void FifteenBoard::Update() {
    StepFade();
    if (state != 1) return;
    for (const FifteenTile& t : tiles)
        if (t.shown && t.Moving()) return;
    // Swapping entries keeps each index equal to its cell; PlaceAt then snaps both position and
    // target.
    const int a = emptyRow * cols + emptyCol, b = movingRow * cols + movingCol;
    std::swap(tiles[size_t(a)], tiles[size_t(b)]);
    PlaceAt(a);
    PlaceAt(b);
    emptyCol = emptyRow = movingCol = movingRow = -1;
    if (IsSolved()) {
        state = 2;
        // On solution no tile stays empty, so Draw shows the last piece too.
        for (FifteenTile& t : tiles) t.isEmpty = false;
        Tell(&PuzzleListener::OnComplete);
    } else {
        state = 0;
    }
}

bool FifteenBoard::EmptyAt(int col, int row) const {
    // Only upper bounds are checked: callers pass the right and lower neighbours of cells on the
    // board.
    return col < cols && row < rows && tiles[size_t(row * cols + col)].isEmpty;
}

void FifteenBoard::Draw(Graphics* g) {
    g->PushState();
    g->SetColorizeImages(alpha != 255.0f);
    g->SetDrawMode(0);
    const Color boardColor(255, 255, 255, int(alpha));
    g->SetColor(boardColor);
    // Shadows show beside the grid and in the empty cell, never under a tile.
    Rect areas[3];
    ShadowStrips(originX, originY, cols, rows, cellWidth, cellHeight, areas);
    // ShadowStrips fills two strips beside the grid; the empty cell, if any, becomes the third
    // area.
    int count = 2;
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].isEmpty && count < 3)
            areas[count++] = Rect(int(CellX(int(i))), int(CellY(int(i))), cellWidth, cellHeight);
    DrawClippedTo(g, areas, count, [&] {
        for (size_t i = 0; i < tiles.size(); ++i) {
            const FifteenTile& t = tiles[i];
            if (!t.shown || t.isEmpty) continue;
            const int col = int(i) % cols, row = int(i) / cols;
            // A tile casts a shadow only where it can show: on the last row or column, or beside
            // an empty cell to the right, below or diagonally.
            const bool casts = row == rows - 1 || col == cols - 1 || EmptyAt(col + 1, row) ||
                               EmptyAt(col, row + 1) || EmptyAt(col + 1, row + 1);
            if (!casts) continue;
            DrawPieceShadow(g, shadowImage, t.x, t.y, 4.0f, t.sourceRect, boardColor);
        }
    });
    for (const FifteenTile& t : tiles)
        if (t.shown && !t.isEmpty && t.image && t.angle == t.targetAngle)
            DrawTurnedImage(g, t.image.get(), t.x, t.y, t.targetAngle);
    g->PopState();
}

void FifteenBoard::SolveAll() {
    emptyCol = emptyRow = movingCol = movingRow = -1;
    // Sorting by home puts every tile on its own cell; quarters and angles reset to upright.
    std::sort(tiles.begin(), tiles.end(), [](const FifteenTile& a, const FifteenTile& b) { return a.home < b.home; });
    for (size_t i = 0; i < tiles.size(); ++i) {
        PlaceAt(int(i));
        tiles[i].quarters = 0;
        tiles[i].angle = tiles[i].targetAngle = 0.0f;
    }
    state = 2;
    Tell(&PuzzleListener::OnComplete);
}

std::string FifteenBoard::DumpCells() const {
    std::string out = "[";
    for (size_t i = 0; i < tiles.size(); ++i)
        out += StrFormat("%s[%d,%d,%d]", i ? "," : "", tiles[i].home, tiles[i].quarters % 4,
                         tiles[i].Moving() || tiles[i].angle != tiles[i].targetAngle ? 1 : 0);
    return out + "]";
}

}  // namespace Kavo
