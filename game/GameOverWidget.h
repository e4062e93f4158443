#pragma once
// The screen after the last level of the adventure: the story book
// "data/gameover.txt" with one button, Done, that shows each text whole,
// turns the pages and finally leaves for the high scores or the main menu.
#include <memory>

#include "game/BaseDialogWidget.h"
#include "game/PageBook.h"

namespace Kavo {

class GameApp;
class UiLoader;

class GameOverWidget : public BaseDialogWidget {
public:
    explicit GameOverWidget(GameApp* app);
    ~GameOverWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDownCode(int x, int y, int code) override;
    void OnEnter() override;
    void OnLeave() override;
    void ButtonClicked(int id) override { OnButtonClick(id); }
    void ButtonMouseEnter(int id) override;
    void DumpState(std::string& controls) override;

    void OnButtonClick(int id);
    // "HelpNext" while pages follow, else "HelpDone".
    void UpdateDoneLabel();

    GameApp* mApp;
    std::unique_ptr<UiLoader> mLoader;
    Widget* mDone = nullptr;
    std::unique_ptr<PageBook> mBook;
};

}  // namespace Kavo
