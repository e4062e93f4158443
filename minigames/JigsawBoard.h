#pragma once
// The neighbour-swap jigsaw: a picture cut into rows x cols pieces dealt in
// shuffled order; the player selects a piece and clicks (or drags onto) one
// of its four neighbours, and the two glide past each other. In turning mode
// the pieces lie home but turned by quarter turns, and each click turns one
// a further quarter. The any-swap board (AnySwapBoard.h) is built on it.
#include <memory>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/MemoryImage.h"
#include "minigames/PuzzleParts.h"

namespace Kavo {

class Graphics;
class Image;

struct JigsawPiece {
    float x = 0, y = 0;              // top-left on the screen
    float startX = 0, startY = 0;    // where the movement began (any-swap)
    float targetX = 0, targetY = 0;  // where the piece moves to
    float angle = 0;                 // radians; 0 upright
    float targetAngle = 0;           // QuarterTurnAngle(quarters)
    int quarters = 0;                // quarter turns away from upright
    float speed = 8.0f;              // pixels a tick
    int dirX = 0, dirY = 0;          // -1, 0, 1; both 0 when still
    bool active = true;
    Rect sourceRect;
    int home = 0;  // the cell the piece belongs to
    std::unique_ptr<MemoryImage> image;
    QuarterTurns turned;  // image turned, for the piece at rest

    bool Moving() const { return dirX != 0 || dirY != 0; }
    bool Turning() const { return angle != targetAngle; }
};

class JigsawBoard : public BoardFade {
public:
    JigsawBoard() = default;
    JigsawBoard(const JigsawBoard&) = delete;
    JigsawBoard& operator=(const JigsawBoard&) = delete;
    virtual ~JigsawBoard() = default;

    // Why the board cannot be played with that grid ("" when it can): see
    // GridProblem; without turning, fewer than three cells could never be
    // dealt out of order.
    static std::string Problem(Image* picture, int rows, int cols, bool turning);

    // Cuts and deals; false (and no pieces) when Problem finds one.
    bool Setup(Image* picture, int rows, int cols, bool turning, bool shuffle);
    virtual void MouseDown(int x, int y, int clickCode);
    virtual void MouseDrag(int x, int y);
    virtual void MouseMove(int x, int y);
    // The left button went up.
    void MouseUp(int x, int y);
    virtual void Update();
    virtual void UpdateMotion(float fraction);
    void Draw(Graphics* g);
    // Everything home and upright at once; reports the completion.
    void SolveAll();
    // Every piece on its own cell; turning: upright and at rest.
    bool IsSolved() const;

    // The screen's state dump, cell by cell as JSON: home, quarters, and 1
    // while the piece there still moves or turns.
    std::string DumpCells() const;

    std::vector<JigsawPiece> pieces;
    int selectedCol = -1, selectedRow = -1;
    int targetCol = -1, targetRow = -1;
    int hoverCol = -1, hoverRow = -1;
    int tickCount = 0;
    PuzzleListener* listener = nullptr;
    int clickCount = 0;  // valid clicks since the last release or drag swap
    int state = 0;       // 0 idle, 1 swap movement, 2 solved
    int originX = 235, originY = 105;
    int rows = 1, cols = 1;
    int pieceWidth = 0, pieceHeight = 0;
    bool turning = false;
    Image* picture = nullptr;      // not owned
    Image* shadowImage = nullptr;  // not owned
    Color highlight{5, 5, 186, 0};
    float blinkAlpha = 0;
    int blinkDir = 1;

protected:
    // The deal is shuffled (the any-swap board shuffles in turning mode too).
    virtual bool ShufflesWhenTurning() const { return false; }
    virtual std::string ProblemOf(Image* pic, int r, int c, bool turn) const { return Problem(pic, r, c, turn); }
    // Pieces are drawn in passes 0..2: turning pieces (pass 2) on top.
    virtual int DrawPass(const JigsawPiece& piece) const { return piece.Turning() ? 2 : 0; }
    // The cell under a point, false when there is no active piece there.
    bool CellAt(int x, int y, int& col, int& row) const;
    JigsawPiece& At(int col, int row) { return pieces[size_t(row * cols + col)]; }
    bool HasSelection() const { return selectedCol >= 0; }
    // A press with nothing selected selects the pressed piece (unless it is
    // still moving); true when the press is taken that way.
    bool SelectWhenNoneIs(const JigsawPiece& clicked, int col, int row);
    float CellX(int index) const { return float(originX + (index % cols) * pieceWidth); }
    float CellY(int index) const { return float(originY + (index / cols) * pieceHeight); }
    // Position, start and target of the piece at index set to its cell.
    void PlaceAt(int index);
    // A further quarter turn of the piece.
    static void TurnQuarter(JigsawPiece& piece);
    // The blink and the turning step of an idle tick.
    void IdleTick();
    // Both pieces of a swap have arrived: exchange and place them.
    void CompleteSwap();
    void Complete();
    void Tell(void (PuzzleListener::*event)()) {
        if (listener != nullptr) (listener->*event)();
    }
    // Shadows of the pieces on the last row and column.
    void DrawShadows(Graphics* g, const Color& boardColor);
    // A cell filled additively, turned with its piece while that turns.
    void FillCell(Graphics* g, int col, int row, const Color& color);
};

}  // namespace Kavo
