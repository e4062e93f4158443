#pragma once
// The hidden-object screen's hint cells: a row of five cells from the
// screen's "HintXY" point, each drawn from a three-cell picture (normal,
// hovered, used up or not available). A room starts with the first n cells
// available (n from the player's mode record); a single left click on one
// places a hint and uses it up; none is available once nothing is left to
// find. Main thread only.
#include <string>
#include <vector>

#include "effects/Picture.h"
#include "graphics/Color.h"

namespace Kavo {

class Graphics;

class HintBar {
public:
    static constexpr int kCellCount = 5;
    static constexpr int kCellGap = 10;

    struct Cell {
        Rect rect;
        bool enabled = false;
        bool hovered = false;
    };

    // The picture: three cells side by side; a cell's size is one of them.
    void LoadImage(const std::string& name);
    void ReleaseImage();
    // Five cells from (x, y) left to right, none available.
    void Layout(int x, int y);
    // The first `count` cells become available, the others not.
    void Enable(int count);
    // Nothing left to find: no cell is available.
    void DisableAll();
    // Flags the cell under the point as hovered, every other one not.
    void MouseMove(int x, int y);
    // The available cell under the point, or -1.
    int CellAt(int x, int y) const;
    // The cell is used up.
    void Use(int cell);
    int EnabledCount() const;
    void Draw(Graphics* g);

    std::vector<Cell> mCells;
    Picture mPicture;  // owned once loaded
    int mCellWidth = 0, mCellHeight = 0;
};

}  // namespace Kavo
