#pragma once
// The three picture-puzzle screens: the neighbour-swap jigsaw (types 0, 1),
// the any-swap jigsaw (5..8) and the fifteen-puzzle (2, 3). What they share
// is PuzzleScreen; here is only what differs: the rules tip, the answer to a
// wrong move and the board's own limits.
#include "minigames/AnySwapBoard.h"
#include "minigames/FifteenBoard.h"
#include "minigames/JigsawBoard.h"
#include "minigames/PuzzleScreen.h"

namespace Kavo {

class PuzzleWidjet_t : public PuzzleScreen<JigsawBoard> {
public:
    // Closes the open tip and shows tip 7, forced until the first swap.
    void OnWrongMove() override;

protected:
    int RulesTip() const override { return turning ? 6 : 5; }
    std::string BoardProblem(Image* pic, const PuzzleDefinition& def) const override;
    const char* BoardKind() const override { return "jigsaw"; }
};

class PuzzleAnyWidjet_t : public PuzzleScreen<AnySwapBoard> {
public:
    // Nothing: this game gives no feedback for a wrong move.
    void OnWrongMove() override {}

protected:
    int RulesTip() const override { return 8; }
    std::string BoardProblem(Image* pic, const PuzzleDefinition& def) const override;
    const char* BoardKind() const override { return "anyswap"; }
};

class P15Widjet_t : public PuzzleScreen<FifteenBoard> {
public:
    // A sound, no tip.
    void OnWrongMove() override;

protected:
    int RulesTip() const override { return 3; }
    bool ClosesTipFirst() const override { return true; }
    std::string BoardProblem(Image* pic, const PuzzleDefinition& def) const override;
    const char* BoardKind() const override { return "fifteen"; }
};

}  // namespace Kavo
