#pragma once
// The sliding fifteen-puzzle on a picture: rows x cols tiles, the
// bottom-right one taken out as the empty cell; a click on a tile beside the
// empty cell slides it in. Deals are always orderable by sliding.
#include <memory>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/MemoryImage.h"
#include "minigames/PuzzleParts.h"

namespace Kavo {

class Graphics;
class Image;

struct FifteenTile {
    float x = 0, y = 0;
    float targetX = 0, targetY = 0;
    float angle = 0, targetAngle = 0;  // radians; QuarterTurnAngle(quarters)
    int quarters = 0;
    float speed = 8.0f;
    int dirX = 0, dirY = 0;
    bool shown = true;
    Rect sourceRect;
    int home = 0;
    std::unique_ptr<MemoryImage> image;
    bool isEmpty = false;

    bool Moving() const { return dirX != 0 || dirY != 0; }
};

class FifteenBoard : public BoardFade {
public:
    FifteenBoard() = default;
    FifteenBoard(const FifteenBoard&) = delete;
    FifteenBoard& operator=(const FifteenBoard&) = delete;

    // Why the board cannot be played ("" when it can): see GridProblem; a
    // row or a column alone cannot reorder its tiles by sliding.
    static std::string Problem(Image* picture, int rows, int cols);

    // Builds the tiles and deals; false (and no tiles) when Problem finds one.
    bool Setup(Image* picture, int rows, int cols, bool rotate, bool shuffle);
    // With shuffle, deals anew (never solved, always orderable); then puts
    // every tile at its cell.
    void Shuffle(bool shuffle);
    // Every tile on its own cell; turned tiles upright.
    bool IsSolved() const;
    // True when sliding can bring the tiles in order.
    bool IsOrderable() const;
    void MouseDown(int x, int y, int clickCode);
    void MouseDrag(int x, int y);
    void MouseUp();
    void UpdateMotion(float fraction);
    void Update();
    void Draw(Graphics* g);
    void SolveAll();

    // The screen's state dump, cell by cell as JSON: home, quarters, and 1
    // while the piece there still moves or turns.
    std::string DumpCells() const;
    // The index of the empty tile's cell, -1 when none is empty.
    int EmptyIndex() const;

    std::vector<FifteenTile> tiles;
    int emptyCol = -1, emptyRow = -1;    // the empty cell, or the drag reference
    int movingCol = -1, movingRow = -1;  // the sliding tile's cell
    P15Listener* listener = nullptr;
    int pressed = 0;
    int state = 0;  // 0 idle, 1 sliding, 2 solved
    int originX = 235, originY = 105;
    int rows = 1, cols = 1;
    int cellWidth = 0, cellHeight = 0;
    bool rotate = false;
    Image* picture = nullptr;      // not owned
    Image* shadowImage = nullptr;  // not owned

private:
    // The cell of a point; false off the board. A point less than a cell
    // left of or above the grid counts as column or row 0.
    bool CellAt(int x, int y, int& col, int& row) const;
    float CellX(int index) const { return float(originX + (index % cols) * cellWidth); }
    float CellY(int index) const { return float(originY + (index / cols) * cellHeight); }
    void PlaceAt(int index);
    void Tell(void (PuzzleListener::*event)()) {
        if (listener != nullptr) (listener->*event)();
    }
    bool EmptyAt(int col, int row) const;
};

}  // namespace Kavo
