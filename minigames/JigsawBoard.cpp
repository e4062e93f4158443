/*
 * Keeps a picture puzzle cut into a grid of pieces, stored row by row so that slot i is the cell
 * at column i % cols, row i / cols. In swap mode a click selects a piece, and a click or drag onto
 * an edge neighbour sends both pieces sliding. Update waits until no piece moves, swaps their
 * slots, and completes when every piece is in its home slot. In turning mode each click adds a
 * quarter turn, and the idle tick steps the angles and checks for a solve. State 0 is idle, 1 a
 * swap in flight and 2 complete.
 */
#include "minigames/JigsawBoard.h"

#include <algorithm>
#include <cmath>

#include "app/Common.h"
#include "graphics/Graphics.h"
#include "platform/CrtRand.h"

namespace Kavo {

std::string JigsawBoard::Problem(Image* pic, int r, int c, bool turn) {
    std::string why = GridProblem(pic, r, c);
    // GridProblem's reason takes precedence; only a valid grid gets this check. For example, 1 x 2
    // is refused without turning but accepted with it.
    if (why.empty() && !turn && r * c < 3) why = StrFormat("%d x %d pieces cannot be dealt out of order", r, c);
    return why;
}

bool JigsawBoard::Setup(Image* pic, int r, int c, bool turn, bool shuffle) {
    picture = pic;
    turning = turn;
    pieces.clear();
    selectedCol = selectedRow = targetCol = targetRow = hoverCol = hoverRow = -1;
    state = 0;
    // Fields are reset before the check, so a refused board is left with no pieces, no selection
    // and state 0.
    if (!ProblemOf(pic, r, c, turn).empty()) return false;
    rows = r;
    cols = c;
    // Integer division: a 500 x 300 picture in 3 rows and 4 columns gives 125 x 100 pieces, and
    // any leftover pixels at the right or bottom are never cut.
    pieceWidth = pic->GetWidth() / cols;
    pieceHeight = pic->GetHeight() / rows;
    pieces.resize(size_t(rows * cols));
    for (int i = 0; i < rows * cols; ++i) {
        JigsawPiece& p = pieces[size_t(i)];
        p.home = i;
        // With 4 columns of 125 x 100, piece 6 is cut from column 2, row 1, at (250, 100).
        p.sourceRect = Rect((i % cols) * pieceWidth, (i / cols) * pieceHeight, pieceWidth, pieceHeight);
        p.image = CutFramedPiece(pic, p.sourceRect.mX, p.sourceRect.mY, pieceWidth, pieceHeight);
        if (turning) {
            p.quarters = DealQuarters();
            p.angle = p.targetAngle = QuarterTurnAngle(p.quarters);
        }
    }
    // Turning boards shuffle positions only when ShufflesWhenTurning allows it. The swap loop
    // shuffles with the C runtime generator and repeats until IsSolved is false.
    if (shuffle && (!turning || ShufflesWhenTurning())) {
        do {
            for (size_t k = 1; k < pieces.size(); ++k)
                std::swap(pieces[k], pieces[size_t(plat::CrtRand()) % (k + 1)]);
        } while (IsSolved());
    }
    // Each piece's position, start and target snap to the cell it now occupies.
    for (int i = 0; i < rows * cols; ++i) PlaceAt(i);
    return true;
}

bool JigsawBoard::SelectWhenNoneIs(const JigsawPiece& clicked, int col, int row) {
    // Returns true when it consumed the click: either it made a selection, or the clicked piece
    // was still moving and the click is dropped.
    if (HasSelection()) return false;
    if (!clicked.Moving()) {
        selectedCol = col;
        selectedRow = row;
        Tell(&PuzzleListener::OnSelected);
    }
    return true;
}

void JigsawBoard::PlaceAt(int index) {
    JigsawPiece& p = pieces[size_t(index)];
    p.x = p.startX = p.targetX = CellX(index);
    p.y = p.startY = p.targetY = CellY(index);
}

bool JigsawBoard::CellAt(int x, int y, int& col, int& row) const {
    // Points left of or above the board are refused before dividing, as is a board with no cut
    // pieces; a cell holding an inactive piece is not a hit.
    if (pieceWidth <= 0 || pieceHeight <= 0 || x < originX || y < originY) return false;
    col = (x - originX) / pieceWidth;
    row = (y - originY) / pieceHeight;
    if (col >= cols || row >= rows) return false;
    return pieces[size_t(row * cols + col)].active;
}

void JigsawBoard::TurnQuarter(JigsawPiece& piece) {
    ++piece.quarters;
    piece.targetAngle = QuarterTurnAngle(piece.quarters);
}

void JigsawBoard::MouseDown(int x, int y, int clickCode) {
    int col, row;
    // Clicks are counted for any code, but only while idle and on an active cell; only code 1
    // acts.
    if (state != 0 || !CellAt(x, y, col, row)) return;
    ++clickCount;
    if (clickCode != 1) return;
    JigsawPiece& clicked = At(col, row);
    if (turning) {
        Tell(&PuzzleListener::OnSelected);
        TurnQuarter(clicked);
        return;
    }
    if (SelectWhenNoneIs(clicked, col, row)) return;
    // dc and dr are measured from the selected cell, and an edge neighbour has one of them ±1 and
    // the other 0. A diagonal or distant click, or a click on the selected cell itself, moves the
    // selection there and counts as a wrong move.
    const int dc = col - selectedCol, dr = row - selectedRow;
    if ((std::abs(dc) == 1 && dr == 0) || (std::abs(dr) == 1 && dc == 0)) {
        targetCol = col;
        targetRow = row;
        JigsawPiece& sel = At(selectedCol, selectedRow);
        // Only the coordinate along the move is exchanged, and the two pieces head in opposite
        // directions.
        if (dr == 0) std::swap(sel.targetX, clicked.targetX);
        else std::swap(sel.targetY, clicked.targetY);
        sel.dirX = dc;
        sel.dirY = dr;
        clicked.dirX = -dc;
        clicked.dirY = -dr;
        state = 1;
        Tell(&PuzzleListener::OnMoved);
        return;
    }
    selectedCol = col;
    selectedRow = row;
    Tell(&PuzzleListener::OnWrongMove);
}

void JigsawBoard::MouseDrag(int x, int y) {
    // A drag acts only after a press has been counted on the board. Dragging from the selected
    // piece onto a neighbour performs the swap as a click there, and zeroing clickCount limits
    // this to one swap per press.
    if (turning || !HasSelection() || state != 0 || clickCount == 0) return;
    int col, row;
    if (!CellAt(x, y, col, row)) return;
    const int dc = col - selectedCol, dr = row - selectedRow;
    if (!((std::abs(dc) == 1 && dr == 0) || (std::abs(dr) == 1 && dc == 0))) return;
    MouseDown(x, y, 1);
    clickCount = 0;
}

void JigsawBoard::MouseUp(int x, int y) {
    (void)x, (void)y;
    clickCount = 0;
}

void JigsawBoard::MouseMove(int x, int y) {
    hoverCol = hoverRow = -1;
    // Hover is tracked only while the board is fully opaque and not in turning mode.
    if (turning || alpha != 255.0f) return;
    int col, row;
    if (CellAt(x, y, col, row)) hoverCol = col, hoverRow = row;
}

void JigsawBoard::UpdateMotion(float f) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        JigsawPiece& p = pieces[i];
        if (!p.active || !p.Moving()) continue;
        p.x += float(p.dirX) * p.speed * f;
        p.y += float(p.dirY) * p.speed * f;
        if ((p.dirX > 0 && p.x >= p.targetX) || (p.dirX < 0 && p.x <= p.targetX)) {
            p.x = p.targetX;
            p.dirX = 0;
            // On arrival the target goes back to the position of slot i, the cell the piece left.
            // The piece stays where it arrived until CompleteSwap swaps the slots and PlaceAt
            // resets both pieces.
            p.targetX = CellX(int(i));
        }
        if ((p.dirY > 0 && p.y >= p.targetY) || (p.dirY < 0 && p.y <= p.targetY)) {
            p.y = p.targetY;
            p.dirY = 0;
            p.targetY = CellY(int(i));
        }
    }
}

void JigsawBoard::IdleTick() {
    // Blink alpha moves by 5 every second tick, clamping at 255 or 0 and reversing direction
    // there.
    if (tickCount % 2 == 0) {
        blinkAlpha += 5.0f * float(blinkDir);
        if (blinkAlpha > 255.0f) blinkAlpha = 255.0f, blinkDir = -1;
        if (blinkAlpha < 0.0f) blinkAlpha = 0.0f, blinkDir = 1;
    }
    highlight = Color(5, 5, 186, int(blinkAlpha));
    bool arrived = false;
    for (JigsawPiece& p : pieces)
        if (p.active && StepTurn(p.angle, p.targetAngle)) arrived = true;
    if (arrived && IsSolved()) Complete();
}

void JigsawBoard::CompleteSwap() {
    // Slots are row-major: row 1, column 2 on a 4-column board is slot 6.
    const int a = selectedRow * cols + selectedCol, b = targetRow * cols + targetCol;
    std::swap(pieces[size_t(a)], pieces[size_t(b)]);
    PlaceAt(a);
    PlaceAt(b);
    // The selection is cleared after every swap, so the next move needs a new selection.
    selectedCol = selectedRow = targetCol = targetRow = hoverCol = hoverRow = -1;
    if (IsSolved()) Complete();
    else state = 0;
}

void JigsawBoard::Complete() {
    state = 2;
    Tell(&PuzzleListener::OnComplete);
}

void JigsawBoard::Update() {
    ++tickCount;
    StepFade();
    if (state == 0) {
        IdleTick();
    } else if (state == 1) {
        for (const JigsawPiece& p : pieces)
            if (p.active && p.Moving()) return;
        CompleteSwap();
    }
}

void JigsawBoard::SolveAll() {
    selectedCol = selectedRow = targetCol = targetRow = hoverCol = hoverRow = -1;
    // Sorting by home returns each piece to its own slot; quarters and angles are zeroed so that
    // IsSolved also holds on turning boards.
    std::sort(pieces.begin(), pieces.end(),
              [](const JigsawPiece& a, const JigsawPiece& b) { return a.home < b.home; });
    for (size_t i = 0; i < pieces.size(); ++i) {
        PlaceAt(int(i));
        pieces[i].quarters = 0;
        pieces[i].angle = pieces[i].targetAngle = 0.0f;
    }
    Complete();
}

bool JigsawBoard::IsSolved() const {
    for (size_t i = 0; i < pieces.size(); ++i) {
        const JigsawPiece& p = pieces[i];
        if (p.home != int(i)) return false;
        // On turning boards each piece must also be upright and finished turning; IsUprightCount
        // receives the raw count, which only grows.
        if (turning && (!IsUprightCount(p.quarters) || p.Turning())) return false;
    }
    return true;
}

void JigsawBoard::DrawShadows(Graphics* g, const Color& boardColor) {
    Rect strips[2];
    ShadowStrips(originX, originY, cols, rows, pieceWidth, pieceHeight, strips);
    DrawClippedTo(g, strips, 2, [&] {
        for (size_t i = 0; i < pieces.size(); ++i) {
            const JigsawPiece& p = pieces[i];
            const int col = int(i) % cols, row = int(i) / cols;
            // Shadows are drawn only for pieces in the last column or last row, clipped to the two
            // strips, and not while a piece is turning.
            if (!p.active || p.Turning() || (col != cols - 1 && row != rows - 1)) continue;
            DrawPieceShadow(g, shadowImage, p.x, p.y, 10.0f, p.sourceRect, boardColor);
        }
    });
}

void JigsawBoard::FillCell(Graphics* g, int col, int row, const Color& color) {
    g->SetColor(color);
    const int x = originX + col * pieceWidth, y = originY + row * pieceHeight;
    const JigsawPiece& p = At(col, row);
    if (!p.Turning()) {
        g->FillRect(x, y, pieceWidth, pieceHeight);
        return;
    }
    // The cell's corners turned about its centre with the piece.
    const float cx = x + pieceWidth * 0.5f, cy = y + pieceHeight * 0.5f;
    // Each corner offset is rotated by -angle about the cell centre; at angle 0 the quad is the
    // cell rectangle itself.
    const float c = std::cos(-p.angle), s = std::sin(-p.angle);
    const float dx[4] = {-pieceWidth * 0.5f, pieceWidth * 0.5f, pieceWidth * 0.5f, -pieceWidth * 0.5f};
    const float dy[4] = {-pieceHeight * 0.5f, -pieceHeight * 0.5f, pieceHeight * 0.5f, pieceHeight * 0.5f};
    Point quad[4];
    for (int k = 0; k < 4; ++k) {
        quad[k].mX = int(cx + dx[k] * c - dy[k] * s);
        quad[k].mY = int(cy + dx[k] * s + dy[k] * c);
    }
    g->FillPolygon(quad, 4, true);
}

void JigsawBoard::Draw(Graphics* g) {
    g->PushState();
    g->SetColorizeImages(true);
    g->SetDrawMode(0);
    const Color boardColor(255, 255, 255, int(alpha));
    g->SetColor(boardColor);
    DrawShadows(g, boardColor);
    // Pieces are drawn in three passes chosen by DrawPass, so pieces in a later pass are drawn
    // over earlier ones.
    for (int pass = 0; pass < 3; ++pass)
        for (JigsawPiece& p : pieces)
            if (p.active && p.image && DrawPass(p) == pass)
                DrawPiece(g, p.image.get(), p.turned, p.x, p.y, p.angle, p.targetAngle, p.quarters);
    // Highlights are drawn only while idle, and the hover fill is skipped on the selected cell.
    if (state == 0) {
        g->SetDrawMode(1);
        const bool hover = hoverCol >= 0 && (hoverCol != selectedCol || hoverRow != selectedRow);
        if (hover) FillCell(g, hoverCol, hoverRow, Color(127, 127, 127, 127));
        if (HasSelection()) FillCell(g, selectedCol, selectedRow, highlight);
    }
    g->PopState();
}

std::string JigsawBoard::DumpCells() const {
    std::string out = "[";
    for (size_t i = 0; i < pieces.size(); ++i)
        out += StrFormat("%s[%d,%d,%d]", i ? "," : "", pieces[i].home, pieces[i].quarters % 4,
                         pieces[i].Moving() || pieces[i].Turning() ? 1 : 0);
    return out + "]";
}

}  // namespace Kavo
