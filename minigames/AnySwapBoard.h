#pragma once
// The any-swap jigsaw: the neighbour-swap board's sibling. Any two pieces
// change places, gliding to each other's cells in straight lines; in turning
// mode the deal is shuffled and turned, the left button swaps and the other
// clicks turn.
#include "minigames/JigsawBoard.h"

namespace Kavo {

class AnySwapBoard : public JigsawBoard {
public:
    // As the neighbour-swap board; a turning deal of one piece could never
    // leave the solved order either.
    static std::string Problem(Image* picture, int rows, int cols, bool turning);

    void MouseDown(int x, int y, int clickCode) override;
    void MouseDrag(int x, int y) override;
    void MouseMove(int x, int y) override;
    void UpdateMotion(float fraction) override;

protected:
    bool ShufflesWhenTurning() const override { return true; }
    std::string ProblemOf(Image* pic, int r, int c, bool turn) const override { return Problem(pic, r, c, turn); }
    // Moving pieces pass over resting ones.
    int DrawPass(const JigsawPiece& piece) const override;
};

}  // namespace Kavo
