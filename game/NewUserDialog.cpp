#include "game/NewUserDialog.h"

#include "game/GameApp.h"
#include "game/ResourceIds.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "ui/UiLoader.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"

namespace Kavo {

NewUserDialog::NewUserDialog(const std::string& uiFile, GameApp* app) : FlyWidget_t(uiFile, 0, true), mApp(app) {
    UiLoader* ui = GetUiLoader();
    mDelete = ui->GetWidget("Delete");
    mSelect = ui->GetWidget("Select");
    mCancel = ui->GetWidget("Cancel");
    // Runs before the list exists, which works because UpdateButtons reads only the user count.
    UpdateButtons();
    mList = new ListWidget(0, ResourceFontById(ResourceIdByName("FONT_DEFAULT")), this);
    mList->mDrawOutline = false;
    Point position, size;
    // A missing LBPos or LBSize leaves a default-constructed point for that value.
    if (Point* p = ui->GetPoint("LBPos")) position = *p;
    if (Point* p = ui->GetPoint("LBSize")) size = *p;
    mList->Resize(position.mX, position.mY, size.mX, size.mY);
    const int colors[6][4] = {{255, 255, 255, 0}, {255, 0, 0, 255},   {8, 74, 135, 255},
                              {3, 36, 67, 255},   {72, 241, 131, 255}, {146, 1, 146, 255}};
    mList->SetColors(colors, 6);
    mScrollbar = new ScrollbarWidget(1, mList);
    mList->mScrollbar = mScrollbar;
    mScrollbar->ResizeWithArrows(mList->mX + mList->mWidth, mList->mY, 25, mList->mHeight);
    AddWidget(mList);
    AddWidget(mScrollbar);
    mScrollbar->SetHideWhenUnneeded(true);
    // Again, now that the list has its scroll bar: the bar learns the page
    // size and hides while every line fits.
    mList->Resize(mList->mX, mList->mY, mList->mWidth, mList->mHeight);
    FillList();
}

NewUserDialog::~NewUserDialog() {
    // Both widgets are detached, and the list's scroll bar pointer is cleared, before the ones
    // created with new in the constructor are deleted.
    RemoveWidget(mScrollbar);
    RemoveWidget(mList);
    mList->mScrollbar = nullptr;
    delete mScrollbar;
    delete mList;
}

void NewUserDialog::FillList() {
    UsersManager& users = UsersManager::Instance();
    mList->RemoveAll();
    mList->AddLine(TermTable::Instance()->GetText("CreateNewUser"), false);
    for (int i = 0; i < users.UserCount(); ++i) mList->AddLine(users.GetUser(i)->mName, false);
    // A user's line is their index + 1; with no current user the selection is -1.
    mList->SetSelect(users.CurrentUser() != nullptr ? users.CurrentUserIndex() + 1 : -1);
}

void NewUserDialog::UpdateButtons() {
    const bool players = UsersManager::Instance().UserCount() > 0;
    if (mDelete != nullptr) mDelete->SetDisabled(!players);
    if (mSelect != nullptr) mSelect->SetDisabled(!players);
}

void NewUserDialog::ListClicked(int id, int line, int clickCount) {
    if (id != 0) return;
    if (clickCount == 1) {
        if (line == 0) mApp->ShowUserNameDialog(this, 0);
        else mList->SetSelect(line);
    } else if (clickCount == 2) {
        mList->SetSelect(line);
        if (line > 0) ButtonClicked(2);
    }
}

void NewUserDialog::ButtonClicked(int id) {
    UsersManager& users = UsersManager::Instance();
    const int selected = mList->mSelectIdx;
    switch (id) {
        case 1:
            // Line number selected stands for user selected - 1, and the delete runs only when the
            // message box returns true. Afterwards the first player line is selected if any
            // players remain, else nothing.
            if (mList->GetLineCount() > 1 && selected > 0 && users.GetUser(selected - 1) != nullptr &&
                mApp->ShowMessageBox(3, users.GetUser(selected - 1)->mName)) {
                users.DeleteUser(selected - 1);
                users.Save();
                mList->RemoveLine(selected);
                mList->SetSelect(mList->GetLineCount() >= 2 ? 1 : -1);
                UpdateButtons();
            }
            break;
        case 2:
            // Sets the current user, loads their profile and saves before the dialog closes.
            users.SetCurrentUser(selected - 1);
            users.LoadProfile();
            users.Save();
            mState = 2;
            break;
        case 3: mState = 2; break;
        default: break;
    }
}

void NewUserDialog::DialogButtonClicked(int dialogId, int answer) {
    if (dialogId == 101 && answer == 1) {
        const std::string name = mApp->NameDialogText();
        if (!name.empty()) {
            if (!mApp->CreatePlayer(name)) {
                // The name was refused (box 2 shown): ask again.
                mApp->ShowUserNameDialog(this, 0);
                return;
            }
            // AddLine returns the new line's index, which becomes the selection.
            mList->SetSelect(mList->AddLine(name, false));
            UpdateButtons();
        }
    }
    // Every answer closes the name dialog, except a refused name, which returns earlier.
    mApp->KillDialog(dialogId);
}

}  // namespace Kavo
