#pragma once
// The memory game's screen (minigame types 12 to 15): it deals the level's
// memory layout into the global memory board, passes the pointer on, fades
// out removed pairs, and when the board is clear shows a burst, fades the
// tiles out and reports the end once. The tile rules are the board's.
#include <memory>
#include <string>

#include "board/LayoutListener.h"
#include "effects/DrawObject.h"
#include "minigames/PlayScreen.h"

namespace Kavo {

class LayoutMemory_t;
class ParticleSystem;
class UiLoader;

class MemoryWidget2 : public PlayScreen, public LayoutListener {
public:
    static constexpr int kCopyFadeTicks = 20;

    MemoryWidget2();
    ~MemoryWidget2() override;

    // Deals "Layouts/mem00<level + 1>.lay"; false when it cannot be read or
    // cannot be cleared (no tiles, or an odd number).
    bool SetLevel(int level);

    void OnEnter() override;
    void OnLeave() override { CloseTip(false); }
    void Update() override;
    void UpdateFrac(float fraction) override;
    void Draw(Graphics* g) override;
    void MouseMove(int x, int y) override;
    void MouseDownCode(int x, int y, int clickCode) override { (void)x, (void)y, (void)clickCode; }
    void MouseUpCode(int x, int y, int clickCode) override;
    // The ending at once; nothing once the board is cleared.
    void Skip() override;

    void OnSelect(CellRecord* tile) override;
    void OnPairRemoved(CellRecord* tile) override;
    void OnLevelCleared() override;
    void DumpState(std::string& controls) override;

    // Music and the pointer's picture at the start.
    virtual void StartMusic();

    LayoutMemory_t& layout;
    std::unique_ptr<UiLoader> ui;
    ObjectsManager effects;
    int state = 0;  // 0 playing, 1 fading out, 2 reported
    std::unique_ptr<ParticleSystem> finishScene;
    bool cleared = false;
    int finishTicks = 0;  // updates the finish scene has run
    bool tipShown = false;
};

}  // namespace Kavo
