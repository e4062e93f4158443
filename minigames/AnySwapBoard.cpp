/*
 * Plays the any-swap jigsaw on JigsawBoard's pieces. A left click that SelectWhenNoneIs does not
 * take swaps the selected piece with the clicked one: their targets are exchanged, they get
 * opposite directions, and the board enters state 1. UpdateMotion then glides each moving piece
 * straight until it has covered its path.
 */
#include "minigames/AnySwapBoard.h"

#include <cmath>

#include "app/Common.h"
#include "graphics/Graphics.h"

namespace Kavo {

std::string AnySwapBoard::Problem(Image* pic, int r, int c, bool turn) {
    std::string why = JigsawBoard::Problem(pic, r, c, turn);
    // Fewer than two pieces are refused, whatever the turn flag.
    if (why.empty() && r * c < 2) why = "one turning piece cannot be dealt out of order";
    return why;
}

void AnySwapBoard::MouseDown(int x, int y, int clickCode) {
    int col, row;
    if (state != 0 || !CellAt(x, y, col, row)) return;
    ++clickCount;
    JigsawPiece& clicked = At(col, row);
    // Other clicks only turn the piece, and only in turning mode.
    if (clickCode != 1) {
        if (turning) TurnQuarter(clicked);
        return;
    }
    if (SelectWhenNoneIs(clicked, col, row)) return;
    if (col == selectedCol && row == selectedRow) {
        Tell(&PuzzleListener::OnWrongMove);
        return;
    }
    targetCol = col;
    targetRow = row;
    JigsawPiece& sel = At(selectedCol, selectedRow);
    // E.g. selected (1,2), clicked (3,0): sx is 1 and sy is -1, so the selected piece heads right
    // and up and the clicked one left and down.
    const int sx = Sign(col - selectedCol), sy = Sign(row - selectedRow);
    sel.dirX = sx;
    sel.dirY = sy;
    clicked.dirX = -sx;
    clicked.dirY = -sy;
    if (sx != 0) std::swap(sel.targetX, clicked.targetX);
    if (sy != 0) std::swap(sel.targetY, clicked.targetY);
    state = 1;
    Tell(&PuzzleListener::OnMoved);
}

void AnySwapBoard::MouseDrag(int x, int y) {
    // clickCount drops to zero after a drag swap, so one press swaps at most once.
    if (!HasSelection() || state != 0 || clickCount == 0) return;
    int col, row;
    if (!CellAt(x, y, col, row) || (col == selectedCol && row == selectedRow)) return;
    MouseDown(x, y, 1);
    clickCount = 0;
}

void AnySwapBoard::MouseMove(int x, int y) {
    hoverCol = hoverRow = -1;
    if (alpha != 255.0f) return;
    int col, row;
    if (CellAt(x, y, col, row)) hoverCol = col, hoverRow = row;
}

void AnySwapBoard::UpdateMotion(float f) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        JigsawPiece& p = pieces[i];
        if (!p.active || !p.Moving()) continue;
        float vx = p.targetX - p.x, vy = p.targetY - p.y;
        const float len = std::sqrt(vx * vx + vy * vy);
        if (len != 0.0f) vx /= len, vy /= len;
        p.x += vx * p.speed * f;
        p.y += vy * p.speed * f;
        // Squared lengths are compared: the piece arrives once its distance from the start reaches
        // the whole path, overshoot included.
        const float gone = (p.x - p.startX) * (p.x - p.startX) + (p.y - p.startY) * (p.y - p.startY);
        const float way =
            (p.targetX - p.startX) * (p.targetX - p.startX) + (p.targetY - p.startY) * (p.targetY - p.startY);
        if (gone < way) continue;
        p.x = p.startX = p.targetX;
        p.y = p.startY = p.targetY;
        p.dirX = p.dirY = 0;
        // At rest the target returns to the cell of the piece's own index.
        p.targetX = CellX(int(i));
        p.targetY = CellY(int(i));
    }
}

int AnySwapBoard::DrawPass(const JigsawPiece& p) const { return p.Turning() ? 2 : p.Moving() ? 1 : 0; }

}  // namespace Kavo
