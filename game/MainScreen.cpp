/*
 * Runs the main menu. The constructor loads the layout, the animations and the clouds, and lays
 * the menu buttons out in a column. Update advances the animations and marks the screen dirty on
 * every tick. DrawAll and DrawWithAbove go through a KeptFrame, so they repaint only the changed
 * areas unless an outside MarkDirty has set mWholeDirty, which makes the next frame whole. Button
 * clicks and dialog answers pick the game mode and type, create a player when none exists and
 * switch screens by number.
 */
#include "game/MainScreen.h"

#include <algorithm>

#include "app/Common.h"
#include "board/Tileset.h"
#include "effects/EffectWings.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "game/GameApp.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "game/ScreenCommon.h"
#include "game/StateDump.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

namespace {

// The buttons ColumnTops lays out, from top to bottom in this order.
const char* const kMenuButtons[6] = {"Game_Adventure", "Game_Simple", "Scores", "Help", "Options", "Exit"};

// A cloud band takes its picture from the resources; the file gives the cell.
void LoadClouds(ScrollAnimObject& clouds, const char* file, const char* image) {
    clouds.Load(file);
    // The resource picture replaces the sprite's image; a file that loads no sprite is only
    // restarted.
    if (clouds.mSprite != nullptr) clouds.mSprite->mImage = ResourceImageByName(image);
    clouds.Restart();
}

}  // namespace

std::vector<int> MainScreen::ColumnTops(int top, int height, const std::vector<int>& buttonHeights) {
    int sum = 0;
    for (int h : buttonHeights) sum += h;
    const int count = static_cast<int>(buttonHeights.size());
    // Six buttons 50 high in a height of 420 give sum 300, gap 20 and tops top, top+70, top+140
    // and so on. With no buttons there are no tops and no division.
    const int gap = count > 0 ? (height - sum) / count : 0;
    std::vector<int> tops;
    int y = top;
    for (int h : buttonHeights) {
        tops.push_back(y);
        y += h + gap;
    }
    return tops;
}

MainScreen::MainScreen(GameApp* app) : BaseDialogWidget(1, false), mApp(app) {
    mLoader = std::make_unique<UiLoader>("ui/main.txt", this);
    mNameLabel = mLoader->GetWidget("NameLbl");
    mWings1.Load("data/wings1.anim");
    mWings1.Restart();
    mWings2.Load("data/wings2.anim");
    mWings2.Restart();
    LoadClouds(mClouds1, "data/clouds1.anim", "IMAGE_MAIN_CLOUDS1");
    LoadClouds(mClouds2, "data/clouds2.anim", "IMAGE_MAIN_CLOUDS2");
    mWingsEffect = std::make_unique<EffectWingsMainMenu>();
    if (Point* girl = mLoader->GetPoint("Girl")) {
        mWingsEffect->mX = girl->mX;
        mWingsEffect->mY = girl->mY;
    }
    Point* corner = mLoader->GetPoint("ButtonsXY");
    Point* size = mLoader->GetPoint("ButtonsWH");
    // Without both points, the buttons keep the positions the file gave them.
    if (corner != nullptr && size != nullptr) {
        std::vector<Widget*> buttons;
        std::vector<int> heights;
        for (const char* name : kMenuButtons) {
            // Buttons the file lacks are skipped, so the buttons and the tops stay matched index
            // for index.
            if (Widget* w = mLoader->GetWidget(name)) {
                buttons.push_back(w);
                heights.push_back(w->mHeight);
            }
        }
        const std::vector<int> tops = ColumnTops(corner->mY, size->mY, heights);
        for (size_t i = 0; i < buttons.size(); ++i) {
            Widget* w = buttons[i];
            w->Resize(corner->mX + (size->mX - w->mWidth) / 2, tops[i], w->mWidth, w->mHeight);
        }
    }
}

MainScreen::~MainScreen() { mLoader.reset(); }

void MainScreen::OnEnter() {
    // Only resuming a saved board (dialog 303) sets this flag, so only that path stops the music
    // on leaving.
    mStopMusicOnLeave = false;
    PlayMainMenuMusic(mApp);
}

void MainScreen::OnLeave() {
    if (mStopMusicOnLeave) mApp->StopMusic();
}

void MainScreen::RefreshNameLabel() {
    PlayerProfile* player = UsersManager::Instance().CurrentUser();
    if (auto* label = dynamic_cast<ButtonWidget*>(mNameLabel)) {
        const std::string name = player != nullptr ? player->mName : std::string();
        // Only a changed name marks the label dirty, so these frequent calls cause no extra
        // redraw.
        if (label->mLabel != name) {
            label->mLabel = name;
            label->MarkDirty();
        }
    }
}

void MainScreen::Draw(Graphics* g) {
    // The screen does not update under a modal panel: the player made in
    // the change-player panel shows at once all the same.
    RefreshNameLabel();
    // Layers from back to front: level-0 pictures, both cloud bands, level-1 pictures, the rear
    // butterfly, the heroine, the front butterfly, then the effects.
    mLoader->DrawLevelImages(g, 0);
    mClouds1.Draw(g);
    mClouds2.Draw(g);
    mLoader->DrawLevelImages(g, 1);
    mWings1.Draw(g);
    mWingsEffect->Draw(g);
    mWings2.Draw(g);
    mEffects.Draw(g);
}

bool MainScreen::OpaqueBackdrop() const {
    // The first picture under everything fills the screen without a clear
    // or see-through pixel: a redrawn area then comes out the same whatever
    // it held before.
    for (const UiLevelImage& li : mLoader->mLevelImages) {
        // Only the first level-0 picture decides, because the loop returns on it.
        if (li.mLevel != 0) continue;
        const auto* image = dynamic_cast<const MemoryImage*>(li.mImage);
        // An 800x600 picture at (0,0) on an 800x600 screen passes. At (10,0) it leaves a strip
        // uncovered and fails, as does any picture with alpha or transparent pixels.
        return image != nullptr && !image->mHasAlpha && !image->mHasTrans && li.mX <= 0 && li.mY <= 0 &&
               li.mX + image->GetWidth() >= mWidth && li.mY + image->GetHeight() >= mHeight;
    }
    return false;
}

void MainScreen::DrawAll(WidgetFlagState* state, Graphics* g) {
    RefreshNameLabel();
    // An outside mark forgets the kept frame, so this draw is whole.
    if (mWholeDirty) mKept.Forget();
    mKept.Draw(this, OpaqueBackdrop(), g, [&](Graphics* to) { BaseDialogWidget::DrawAll(state, to); });
    mWholeDirty = false;
}

bool MainScreen::DrawWithAbove(WidgetFlagState* state, Graphics* g, const std::function<void()>& above) {
    RefreshNameLabel();
    if (mWholeDirty) mKept.Forget();
    // KeptFrame may run the drawing twice. Restoring the flag state each time makes the second run
    // start from the same flags as the first.
    const WidgetFlagState start = *state;
    mKept.Draw(this, OpaqueBackdrop(), g, [&](Graphics* to) {
        *state = start;
        BaseDialogWidget::DrawAll(state, to);
        // The panels above are drawn inside the same call, so each run draws them as well.
        above();
    });
    mWholeDirty = false;
    return true;
}

void MainScreen::MarkDirty() {
    mWholeDirty = true;
    BaseDialogWidget::MarkDirty();
}

void MainScreen::MarkDirtyFull() {
    mWholeDirty = true;
    BaseDialogWidget::MarkDirtyFull();
}

void MainScreen::MarkAllDirty() {
    mWholeDirty = true;
    BaseDialogWidget::MarkAllDirty();
}

void MainScreen::Update() {
    BaseDialogWidget::Update();
    mWings1.Update();
    mWings2.Update();
    mClouds1.Update();
    mClouds2.Update();
    mWingsEffect->Update();
    mEffects.Update();
    // Clouds, heroine and butterflies move all the time: the screen is
    // drawn again, just where they were and are.
    BaseDialogWidget::MarkDirty();
    // Without vsync updates, this screen runs UpdateF itself with a whole step.
    if (!gAppBase->mVSyncUpdates) UpdateF(1.0f);
}

void MainScreen::UpdateFrac(float fraction) {
    BaseDialogWidget::UpdateFrac(fraction);
    UpdateF(fraction);
}

void MainScreen::UpdateF(float fraction) {
    mClouds1.UpdateF(fraction);
    mClouds2.UpdateF(fraction);
    RefreshNameLabel();
    // The name dialog opens once, and only when no player exists.
    if (mAskForName && UsersManager::Instance().UserCount() == 0) {
        mAskForName = false;
        mApp->ShowUserNameDialog(this, 0);
    }
    mEffects.UpdateF(fraction);
    mWingsEffect->UpdateF(fraction);
}

void MainScreen::KeyUp(int key) {
    BaseDialogWidget::KeyUp(key);
    // Key 27 acts as button 5 (quit after the message box), and key 112 acts as button 3 (help).
    if (key == 27) ButtonClicked(5);
    else if (key == 112) ButtonClicked(3);
}

void MainScreen::ButtonMouseEnter(int id) {
    if (id != -1) mApp->PlaySound("MouseEnter", true);
}

void MainScreen::ButtonClicked(int id) {
    mApp->PlaySound("MouseDown", true);
    UsersManager& users = UsersManager::Instance();
    switch (id) {
        case 1:
        case 11: {
            // Button 11 selects mode 1 and button 1 selects mode 0; the user data is set to the
            // same mode.
            mApp->mGameMode = id == 11 ? 1 : 0;
            users.mCurrentMode = mApp->mGameMode;
            PlayerProfile* player = users.CurrentUser();
            if (player == nullptr) {
                // Purpose 1 makes dialog 101 click this same button again once the player is made.
                mApp->ShowUserNameDialog(this, 1);
                return;
            }
            ModeProgress* mode = users.CurrentMode();
            if (mode != nullptr) GetTilesetRegistry().Select(mode->mTileSet);
            if (mode != nullptr && mode->mInProgress) {
                mApp->ShowSelectGamePanel(this);
            } else {
                // A mode that is not in progress starts a new game directly, as the first choice
                // of dialog 302 would.
                DialogButtonClicked(302, 1);
            }
            return;
        }
        case 2: mApp->ShowOptions(); return;
        case 3: mApp->ShowHelp(true); return;
        case 4: mApp->SwitchScreen(2); return;
        case 5:
            if (mApp->ShowMessageBox(1)) mApp->Shutdown();
            return;
        case 33: mApp->ShowChangeUser(this); return;
        case 777: mApp->OpenURL(TermTable::Instance()->GetText("SponsorLink")); return;
        default: return;
    }
}

void MainScreen::DialogButtonClicked(int dialogId, int buttonId) {
    mApp->mWidgetManager->SetFocus(this);
    UsersManager& users = UsersManager::Instance();
    switch (dialogId) {
        case 101: {
            const std::string name = mApp->NameDialogText();
            const int purpose = mApp->NameDialogPurpose();
            // An empty name, a failed creation or any other button falls through to the KillDialog
            // at the end.
            if (buttonId == 1 && !name.empty()) {
                if (mApp->CreatePlayer(name)) {
                    // The dialog is killed here and the method returns, so the KillDialog at the
                    // end does not run.
                    mApp->KillDialog(dialogId);
                    if (purpose == 1) ButtonClicked(mApp->mGameMode == 1 ? 11 : 1);
                    return;
                }
            }
            break;
        }
        case 302: {
            // Buttons 1 to 3 choose game types 0 to 2; any other answer only closes the dialog.
            if (buttonId < 1 || buttonId > 3) break;
            ModeProgress* mode = users.CurrentMode();
            if (mode == nullptr) break;
            users.ResetProgress();
            users.SetGameType(buttonId - 1);
            mApp->CurrentStageList()->mGameType = buttonId - 1;
            if (mApp->mGameMode == 1) {
                mApp->SwitchScreen(27);
            } else {
                users.AddLevelResult(0);
                users.AddLevelResult(1);
                mApp->SwitchScreen(18);
            }
            break;
        }
        case 303:
            if (buttonId == 1) {
                ModeProgress* mode = users.CurrentMode();
                if (mode != nullptr && mode->mSavedBoard) {
                    mStopMusicOnLeave = true;
                    mApp->SwitchScreen(7);
                } else {
                    mApp->SwitchScreen(mApp->mGameMode == 1 ? 17 : 18);
                }
            } else if (buttonId == 2) {
                // Button 2 closes this dialog first, then starts a new game through dialog 302's
                // first choice and returns, skipping the KillDialog below.
                mApp->KillDialog(dialogId);
                DialogButtonClicked(302, 1);
                return;
            }
            break;
        default: break;
    }
    mApp->KillDialog(dialogId);
}

void MainScreen::DumpState(std::string& controls) { DumpControls("menu", mLoader.get(), controls); }

}  // namespace Kavo
