#pragma once
// Memory board: every tile lies face down; two clicks turn two tiles up, and
// a matching pair leaves the board 50 ticks later.
#include "board/Layout.h"

namespace Kavo {

class LayoutMemory_t : public Layout_t {
public:
    static constexpr int kRevealTicks = 50;

    bool Load(const std::string& name) override;
    void Draw(Graphics* g) override;
    void Update() override;
    bool Click(int x, int y) override;
    void MouseMove(int x, int y) override;
    bool TilesMatch(int a, int b, bool kindsGiven = false) override;
    void RemoveSelectedPair() override;

    int GetRevealed() const { return mRevealed; }
    int GetCountdown() const { return mCountdown; }
    bool IsMatched() const { return mMatched; }

private:
    int mRevealed = -1;
    int mCountdown = 0;
    bool mMatched = false;
};

}  // namespace Kavo
