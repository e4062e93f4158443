#pragma once
// The base of every minigame screen: a game screen with the MiniGame slots
// routed onto the widget operations they stand for. Slots that share name
// and signature with a widget operation (Draw, Update, MouseMove, MouseDrag,
// MouseEnter, MouseLeave, KeyUp) are one function for both: a game overrides
// it once. The others forward: Start -> OnEnter, Stop -> OnLeave,
// UpdateF -> UpdateFrac, MouseDown/MouseUp -> MouseDownCode/MouseUpCode.
#include "game/BaseDialogWidget.h"
#include "minigames/MiniGame.h"

namespace Kavo {

class MiniGameScreen : public BaseDialogWidget, public MiniGame {
public:
    MiniGameScreen(int dialogId, bool modal) : BaseDialogWidget(dialogId, modal) {}

    // The widget's own four-argument forms stay reachable.
    using BaseDialogWidget::MouseDown;
    using BaseDialogWidget::MouseUp;

    void Start() override { OnEnter(); }
    void Stop() override { OnLeave(); }
    void UpdateF(float fraction) override { UpdateFrac(fraction); }
    void MouseDown(int x, int y, int clickCode) override { MouseDownCode(x, y, clickCode); }
    void MouseUp(int x, int y, int clickCode) override { MouseUpCode(x, y, clickCode); }

    // The screen is never in the widget tree: it draws and ticks only what
    // the game itself draws and ticks.
    void Draw(Graphics* g) override { (void)g; }
    void Update() override {}
    void MouseMove(int x, int y) override { (void)x, (void)y; }
    void MouseDrag(int x, int y) override { (void)x, (void)y; }
    void MouseEnter() override {}
    void MouseLeave() override {}
    void KeyUp(int key) override { (void)key; }

    // The type the factory built the game for; the state dump shows it.
    int mGameType = -1;
};

}  // namespace Kavo
