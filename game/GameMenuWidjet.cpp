/*
 * The in-game menu, a modal panel built from a UI file. Its buttons are spaced out in a vertical
 * column inside the rectangle given by "ButtonsXY" and "ButtonsWH". "Replay" is shown only while
 * the board screen is running a level. The quit button opens a question whose answer returns to
 * DialogButtonClicked, which may end the game, leave to the main menu or leave to simple mode.
 */
#include "game/GameMenuWidjet.h"

#include "game/BoardStatus.h"
#include "game/GameApp.h"
#include "game/UsersManager.h"
#include "ui/UiLoader.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

std::vector<int> ButtonColumn::Tops(int y, int height, const std::vector<int>& heights) {
    int sum = 0;
    for (int h : heights) sum += h;
    // The spare height is split into equal gaps above, between and below the buttons: y 100,
    // height 300, heights {40, 40} gives gap 220 / 3 = 73 and tops 173 and 286, with the
    // division's remainder left at the bottom.
    const int gap = (height - sum) / (static_cast<int>(heights.size()) + 1);
    std::vector<int> tops;
    int top = y + gap;
    for (int h : heights) {
        tops.push_back(top);
        top += h + gap;
    }
    return tops;
}

void ButtonColumn::Arrange() {
    std::vector<int> heights;
    for (Widget* w : mControls) heights.push_back(w->mHeight);
    const std::vector<int> tops = Tops(mY, mHeight, heights);
    for (size_t i = 0; i < mControls.size(); ++i) {
        Widget* w = mControls[i];
        // Each button keeps its size and is centred horizontally in the column.
        w->Resize(mX + (mWidth - w->mWidth) / 2, tops[i], w->mWidth, w->mHeight);
    }
}

GameMenuWidjet_t::GameMenuWidjet_t(const std::string& uiFile, GameApp* app)
    : FlyWidget_t(uiFile, 0, true), mApp(app) {
    mIsModal = true;
    UiLoader* ui = GetUiLoader();
    ButtonColumn column;
    if (Point* corner = ui->GetPoint("ButtonsXY")) column.mX = corner->mX, column.mY = corner->mY;
    if (Point* size = ui->GetPoint("ButtonsWH")) column.mWidth = size->mX, column.mHeight = size->mY;
    // The column runs top to bottom in this order; names the UI file lacks are skipped.
    for (const char* name : {"Help", "Options", "Quit", "Continue", "Replay"})
        if (Widget* w = ui->GetWidget(name)) column.mControls.push_back(w);
    // Replay is already in the column when it is hidden, so it still takes its place there.
    if (Widget* replay = ui->GetWidget("Replay")) {
        auto* board = dynamic_cast<BoardStatus*>(app != nullptr ? app->mBoardScreen : nullptr);
        replay->SetVisible(board != nullptr && board->IsLevelRunning());
    }
    column.Arrange();
}

void GameMenuWidjet_t::ButtonClicked(int id) {
    // Ids 5 and 6 play "PrevNext"; every other id plays "MouseDown".
    PlayUiSound(id == 5 || id == 6 ? "PrevNext" : "MouseDown");
    switch (id) {
        case 1: mApp->ShowOptions(); break;
        case 2: mApp->ShowHelp(false); break;
        case 3: {
            auto* question =
                new FlyWidget_t(mApp->IsAdventureMode() ? "UI/QuitGame.txt" : "UI/QuitGameSimple.txt", 0, true);
            // The menu listens to the question, so its answer comes back to DialogButtonClicked.
            question->mDialogListener = this;
            mApp->AddDialogObject(question);
            mApp->mWidgetManager->SetFocus(question);
            break;
        }
        case 4:
        case 5: mState = 2; break;
        default: break;
    }
    // Every clicked id is recorded, including ids with no action.
    mFlyResult = id;
}

void GameMenuWidjet_t::DialogButtonClicked(int dialogId, int answer) {
    if (dialogId == 301) {
        if (answer == 1) {
            mApp->Shutdown();
        } else if (answer == 2) {
            mLeaveToMainMenu = true;
            mState = 2;
        } else if (answer == 4) {
            mLeaveToSimpleMode = true;
            // The save happens before leaving for simple mode.
            UsersManager::Instance().SaveWithoutBoard();
            mState = 2;
        }
    }
    // Every dialog, answered or not, hands the focus back to the menu and is closed.
    mApp->mWidgetManager->SetFocus(this);
    mApp->KillDialog(dialogId);
}

void GameMenuWidjet_t::KeyUp(int key) {
    // Key 27, Escape, acts like button 4.
    if (key == 27) ButtonClicked(4);
}

}  // namespace Kavo
