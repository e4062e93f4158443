#pragma once
// The change-player panel: the list of players under a create-a-player line;
// pick one, delete one or create a new one (through the name dialog).
#include "game/FlyWidget.h"

namespace Kavo {

class GameApp;
class ListWidget;
class ScrollbarWidget;

class NewUserDialog : public FlyWidget_t {
public:
    NewUserDialog(const std::string& uiFile, GameApp* app);
    ~NewUserDialog() override;

    // Line 0 creates a player; line i + 1 is player i; the current one is
    // selected.
    void FillList();
    // Delete and Select only while there are players.
    void UpdateButtons();

    void ButtonClicked(int id) override;
    void ListClicked(int id, int line, int clickCount) override;
    // Told by the name dialog (101).
    void DialogButtonClicked(int dialogId, int answer) override;

    GameApp* mApp;
    ListWidget* mList = nullptr;
    Widget* mDelete = nullptr;
    Widget* mSelect = nullptr;
    Widget* mCancel = nullptr;
    ScrollbarWidget* mScrollbar = nullptr;
};

}  // namespace Kavo
