#pragma once
// The help screen: the help book in a modal window (dialog 333) with
// Previous, Next/Done and Close. Opened from the main menu and the in-game
// menu to browse every page, and by the board to show one page alone
// (single-page mode: only Close, presses on the window do nothing).
#include <memory>

#include "game/BaseDialogWidget.h"
#include "game/HelpPageBook.h"

namespace Kavo {

class ButtonWidget;
class GameApp;
class UiLoader;

class HelpWidget_t : public BaseDialogWidget {
public:
    static constexpr int kDialogId = 333;

    // showDontShow: the box that records in the player's progress that help
    // is not wanted (no opener of the game shows it).
    HelpWidget_t(GameApp* app, bool showDontShow);
    ~HelpWidget_t() override;

    void SkipPages(int count);
    void SetSinglePage(bool single);
    void UpdateButtons();

    void Draw(Graphics* g) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;
    void CheckboxChecked(int id, bool checked) override;
    void DumpState(std::string& controls) override;

    GameApp* mApp;
    bool mSinglePage = false;
    std::unique_ptr<UiLoader> mLoader;
    HelpPageBook mBook;
    ButtonWidget* mPrev = nullptr;
    ButtonWidget* mNext = nullptr;
    ButtonWidget* mClose = nullptr;

private:
    // Result 1000; the listener is told the answer.
    void Close(int answer);
};

}  // namespace Kavo
