#pragma once
// The menu the board opens over a running level: a column of five buttons
// (help, options, quit, continue, replay). Help and options open their own
// windows over it; quit asks in a second panel and may end the program or
// send the player out of the level; continue and replay close the menu and
// leave the rest to the board, which reads the result and the leave flags.
#include <vector>

#include "game/FlyWidget.h"

namespace Kavo {

class GameApp;

// Controls stacked in a rectangle: equal gaps above, between and below them,
// each centred across the width.
struct ButtonColumn {
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    std::vector<Widget*> mControls;

    void Arrange();
    // The tops Arrange gives controls of these heights.
    static std::vector<int> Tops(int y, int height, const std::vector<int>& heights);
};

class GameMenuWidjet_t : public FlyWidget_t {
public:
    GameMenuWidjet_t(const std::string& uiFile, GameApp* app);

    void KeyUp(int key) override;
    void ButtonClicked(int id) override;
    // Told by the quit question (301) when it has flown out.
    void DialogButtonClicked(int dialogId, int answer) override;

    GameApp* mApp;
    bool mLeaveToMainMenu = false;
    bool mLeaveToSimpleMode = false;
};

}  // namespace Kavo
