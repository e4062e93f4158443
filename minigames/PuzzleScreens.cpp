/*
 * Fills in what differs between the three puzzle screens and builds them. Each builder makes its
 * screen and loads the definition; it returns the screen, or deletes it and returns null when the
 * definition cannot be played.
 */
#include "minigames/PuzzleScreens.h"

#include "minigames/MinigameBuilders.h"
#include "minigames/PuzzleCatalogue.h"

namespace Kavo {

void PuzzleWidjet_t::OnWrongMove() {
    CloseTip();
    const Point centre = ScreenCentre();
    // The tip is forced only until the first move, since OnMoved sets moved.
    ShowTip(7, centre.mX, centre.mY, !moved, false);
    PlaySound("puzzlewrong");
}

std::string PuzzleWidjet_t::BoardProblem(Image* pic, const PuzzleDefinition& def) const {
    return JigsawBoard::Problem(pic, def.Rows, def.Cols, def.Rotate);
}

std::string PuzzleAnyWidjet_t::BoardProblem(Image* pic, const PuzzleDefinition& def) const {
    return AnySwapBoard::Problem(pic, def.Rows, def.Cols, def.Rotate);
}

void P15Widjet_t::OnWrongMove() { PlaySound("puzzlewrong"); }

std::string P15Widjet_t::BoardProblem(Image* pic, const PuzzleDefinition& def) const {
    return FifteenBoard::Problem(pic, def.Rows, def.Cols);
}

namespace {

template <class Screen>
MiniGame* BuildPuzzleScreen(const PuzzleDefinition& def) {
    auto* screen = new Screen();
    // On success the caller receives the new screen and is responsible for it.
    if (screen->LoadDefinition(def)) return screen;
    delete screen;
    return nullptr;
}

}  // namespace

MiniGame* BuildNeighbourJigsaw(const PuzzleDefinition& def) { return BuildPuzzleScreen<PuzzleWidjet_t>(def); }
MiniGame* BuildFifteenPuzzle(const PuzzleDefinition& def) { return BuildPuzzleScreen<P15Widjet_t>(def); }
MiniGame* BuildAnySwapJigsaw(const PuzzleDefinition& def) { return BuildPuzzleScreen<PuzzleAnyWidjet_t>(def); }

}  // namespace Kavo
