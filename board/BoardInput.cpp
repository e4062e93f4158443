// The board screen's input: buttons, keys and mouse, pausing, the panels it
// opens and what it does when each of them closes.
#include "app/Common.h"
#include "board/BoardTips.h"
#include "board/BoardWidjet.h"
#include "board/ButtonHint.h"
#include "game/FlyWidget.h"
#include "game/GameMenuWidjet.h"
#include "game/HelpWidget.h"
#include "game/TipWidget.h"
#include "graphics/Image.h"
#include "game/ResourceIds.h"
#include "game/GameApp.h"
#include "game/ScoreTable.h"
#include "game/StageList.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

namespace {

// Adds a panel as a dialog and gives it the focus.
void AddPanel(GameApp* app, Dialog* panel, bool focus) {
    // A null app or panel does nothing, so a factory that returns null simply opens no panel. The
    // focus moves only when focus is true; ShowFlyMessage and the high-score panel pass false.
    if (app == nullptr || panel == nullptr) return;
    app->AddDialogObject(panel);
    if (focus && app->mWidgetManager != nullptr) app->mWidgetManager->SetFocus(panel);
}

}  // namespace

// ---- buttons ----

void BoardWidjet_t::ButtonClicked(int id) {
    // Shuffle and hint play their own sounds, and id -1 plays none. While a minigame object exists
    // or the state is 15, the click sound is left to the minigame.
    if (id != kBtnShuffle && id != kBtnHint && id != -1 && mState != 15 && mMiniGame == nullptr) PlaySound("MouseDown");
    Layout_t& model = GetLayout();
    switch (id) {
        case kBtnShuffle:
            // TakesMoves gates shuffle, hint and undo alike. When it is false the press does
            // nothing more.
            if (!TakesMoves()) break;
            PlaySound("Shuffle");
            UpdateButtons();
            // Old hint and matching markers are dropped so none stays on a tile the shuffle moves.
            mSelectionEffects.Clear();
            model.StartShuffleEffect();
            break;
        case kBtnHint: {
            // A live minigame takes the hint instead of the board. OnMiniGameFinished sets
            // closing, and after that the button reaches the board again.
            if (mMiniGame != nullptr && !mMiniGame->closing) {
                PlaySound("Shuffle");
                mMiniGame->Hint();
                break;
            }
            // If NextHint returns false, nothing follows: no sound and no markers.
            if (!TakesMoves() || !model.NextHint()) break;
            PlaySound("Hint");
            UpdateButtons();
            mSelectionEffects.Clear();
            // With a tile selected, the first press marks only that tile's partner.
            // mPartnerHintGiven makes the next press show a whole pair instead. OnSelect clears
            // the flag, so each new selection earns one partner hint.
            CellRecord* partner = model.GetSelected() >= 0 ? model.FindPartnerOfSelected() : nullptr;
            if (partner != nullptr && !mPartnerHintGiven) {
                mSelectionEffects.Add(new HintEffect(partner->x, partner->y), 0);
                mPartnerHintGiven = true;
            } else {
                // Each tile of the hint pair gets a marker. A null from GetHintTile is skipped, so
                // one marker or none may show.
                for (bool second : {false, true})
                    if (CellRecord* t = model.GetHintTile(second)) mSelectionEffects.Add(new HintEffect(t->x, t->y), 0);
            }
            break;
        }
        case kBtnUndo:
            if (TakesMoves()) UndoMove();
            break;
        case kBtnSkipGame:
            if (mMiniGame == nullptr) break;
            // The flag is set before Skip so that OnMiniGameFinished shows the level name instead
            // of awarding the minigame bonus.
            mMiniGame->finishedBySkip = true;
            mSkipGameButton->SetVisible(false);
            mHintButton->SetVisible(false);
            CloseTip(false);
            mMiniGame->Skip();
            break;
        case kBtnSkipDialog:
            // Only in state 14, the state in which a mouse press skips the current page item.
            if (mState == 14) OnBookEnd();
            break;
        case kBtnGameMenu: {
            Dialog* menu = mPanels->MakeGameMenu(this);
            // No menu means nothing changes: no shadow, no pause, no fade.
            if (menu == nullptr) break;
            // The count is lowered and then raised again, so opening the menu over a counted pause
            // does not stack. Count 1 goes to 0 and back to 1; count 0 ends at 1. The kDlgGameMenu
            // close lowers it again.
            if (mPauseCount > 0) --mPauseCount;
            if (mApp != nullptr) mApp->KillDialog(kDlgHelp);
            ShowShadow(140);
            ++mPauseCount;
            AddPanel(mApp, menu, true);
            // The board dims as it does for a pause. Closing the menu calls StartFade(0).
            model.StartFade(1);
            break;
        }
        // Any other id just closes the open tip.
        default: CloseTip(false); break;
    }
}

void BoardWidjet_t::UndoMove() {
    PlaySound("undo");
    // The model undoes first. ApplyUndoPenalty then reads the pending step, which is now the step
    // just taken back, and removes what that step was credited. CheckBoardState last may open the
    // one-pair or dead-end panel for the restored board.
    GetLayout().Undo();
    ApplyUndoPenalty();
    UpdateButtons();
    CheckBoardState();
}

void BoardWidjet_t::ButtonMouseEnter(int id) {
    // Id -1 stays silent here, as it does in ButtonClicked.
    if (id != -1) PlaySound("MouseEnter");
}

void BoardWidjet_t::ButtonMouseLeave(int id) { (void)id; }

void BoardWidjet_t::ButtonRecharged(int id) {
    (void)id;
    PlaySound("hint");
}

void BoardWidjet_t::CheckboxChecked(int id, bool checked) {
    PlaySound("MouseDown");
    // Every checkbox clicks, but only id 1 acts. It shades blocked tiles in the model and records
    // the choice in the current mode's progress.
    if (id != 1) return;
    GetLayout().SetShadeBlocked(checked);
    if (ModeProgress* progress = UsersManager::Instance().CurrentMode()) progress->mMarkBlocked = checked;
}

// ---- keys and mouse ----

void BoardWidjet_t::KeyUp(int key) {
    BaseDialogWidget::KeyUp(key);
    // Key 27 does what the game menu button does. Key 32 pauses when the count is 0; otherwise it
    // calls SetPaused(false), which releases one pause level.
    if (key == 27) ButtonClicked(kBtnGameMenu);
    else if (key == 32) SetPaused(mPauseCount == 0);
}

void BoardWidjet_t::MouseEnter() {
    BaseDialogWidget::MouseEnter();
    // Forwarded whenever a minigame object exists, whatever the state or pause.
    if (mMiniGame != nullptr) mMiniGame->MouseEnter();
}

void BoardWidjet_t::MouseLeave() {
    BaseDialogWidget::MouseLeave();
    if (mMiniGame != nullptr) mMiniGame->MouseLeave();
    // The pointer went off the board (out of the window or the picture): no
    // tile is under it any more, as after a move to where no tile lies.
    Layout_t& layout = GetLayout();
    // The hover is cleared only under the same conditions in which MouseMove feeds the model, and
    // only if a tile is actually hovered, so no redraw happens for nothing.
    if (mState == 3 && mPauseCount == 0 && (layout.GetUnderMouse() >= 0 || layout.GetHovered() >= 0)) {
        constexpr int kNowhere = -10000;  // far off every tile
        layout.MouseMove(kNowhere, kNowhere);
        MarkDirty();
    }
}

void BoardWidjet_t::MouseMove(int x, int y) {
    BaseDialogWidget::MouseMove(x, y);
    // The position is stored in every state, even while paused.
    mMouseX = x;
    mMouseY = y;
    // The board follows the mouse only in state 3 with no pause. The minigame follows it only in
    // state 15 with no pause.
    if (mState == 3 && mPauseCount == 0) {
        GetLayout().MouseMove(x, y);
        MarkDirty();
    } else if (mState == 15 && mMiniGame != nullptr && mPauseCount == 0) {
        mMiniGame->MouseMove(x, y);
    }
}

void BoardWidjet_t::MouseDownCode(int x, int y, int clickCode) {
    BaseDialogWidget::MouseDownCode(x, y, clickCode);
    if (mState == 15 && mMiniGame != nullptr && mPauseCount == 0) mMiniGame->MouseDown(x, y, clickCode);
    else if (mState == 14) mPageBook.SkipItem();
}

void BoardWidjet_t::MouseUpCode(int x, int y, int clickCode) {
    BaseDialogWidget::MouseUpCode(x, y, clickCode);
    if (mState == 15 && mMiniGame != nullptr && mPauseCount == 0) mMiniGame->MouseUp(x, y, clickCode);
    // Nothing once the level is over; while a move is in flight (its end
    // operation comes with the end of its effect) the tiles take no click.
    if (mState != 3 || LevelOver()) return;
    Layout_t& model = GetLayout();
    const bool inFlight = model.IsMoveInFlight();
    if (clickCode == 1) {
        bool taken = false;
        if (!inFlight) {
            // The operation counts as a model operation. Saves asked for through SaveProgress
            // while Click runs are deferred and done once when the operation ends.
            ModelOperation operation(*this);
            taken = model.Click(x, y);
        }
        // A click the tiles did not take is tried on the jewels, and so is every click while a
        // move is in flight. Jewels can therefore be found mid-move.
        if (!taken) mJewels.HitTest(x, y);
        // A move the click started shows on the buttons at once.
        UpdateButtons();
    } else if (clickCode == -1) {
        // A press with code -1 leaves bonus mode, but only if no move is in flight. The model, the
        // buttons, the cursor and the mode effect are all reset.
        if (!inFlight && model.GetBonusMode() != 0) {
            model.SetBonusMode(0);
            UpdateButtons();
            if (mApp != nullptr) mApp->SetCursor(0);
            DeleteBonusModeEffect();
        }
    }
}

void BoardWidjet_t::MouseDrag(int x, int y) {
    BaseDialogWidget::MouseDrag(x, y);
    // Drags reach only a running, unpaused minigame. The board itself ignores them.
    if (mState == 15 && mMiniGame != nullptr && mPauseCount == 0) mMiniGame->MouseDrag(x, y);
}

// ---- story pages and minigames ----

void BoardWidjet_t::OnPageItemStart(int item) {
    (void)item;
    // Each page item that starts plays the tip-window sound.
    PlaySound("tipwindow");
}

void BoardWidjet_t::OnBookEnd() {
    UsersManager& users = UsersManager::Instance();
    if (mStoryDialogShown && mPageBook.mShowGirl) {
        // The girl picture fades from 255 toward 0 at 5.1 per update, which takes 50 updates.
        mGirlPicture.mAlpha = 255.0f;
        mGirlPicture.mTarget = 0;
        mGirlPicture.mStep = -5.1f;
    }
    // Clothes are granted only when the stage has a dialog before this level. The grant and the
    // start are saved at once.
    if (mStage != nullptr && mStage->HasDialogBefore(mLevelIndex)) users.AddClothes(mStage->DialogNameFor(mLevelIndex));
    users.Save();
    mSkipDialogButton->SetVisible(false);
    // With no minigame type, play goes straight to the level name.
    if (mMiniGameType == -1) {
        ShowLevelName();
        return;
    }
    // Any earlier minigame object is released before a new one is chosen.
    mMiniGame.reset();
    // A room game makes no MiniGame object here. State 16 and the transition shadow take over.
    if (mIsRoomGame && mIsRoomGame(mMiniGameType)) {
        mState = 16;
        FadeHudOut(50.0f, 255.0f);
        StartTransitionShadow();
        return;
    }
    FadeHudOut(50.0f, 255.0f);
    // The factory may be unset or may return null. Both cases lead to ResumeAfterMinigame.
    MiniGame* game = mMakeMiniGame ? mMakeMiniGame(mMiniGameType) : nullptr;
    if (game == nullptr) {
        // Nothing to play: on as after a skipped game, not marked started.
        ResumeAfterMinigame();
        return;
    }
    ShowControls(false);
    mSkipGameButton->SetVisible(true);
    mMiniGame.reset(game);
    // The listener lets the game report back through OnMiniGameFinished. State 15 is set last;
    // from then on mouse input is forwarded.
    mMiniGame->listener = this;
    mMiniGameReports = 0;
    users.SetMiniGameStarted(mMiniGameType);
    users.Save();
    mState = 15;
}

void BoardWidjet_t::ResumeAfterMinigame() {
    // This restores the HUD as OnMiniGameFinished does, but the game is not marked done and no
    // bonus is given.
    FadeHudIn(true, 200.0f, 1.0f);
    ShowControls(true);
    mSkipGameButton->SetVisible(false);
    ShowLevelName();
}

void BoardWidjet_t::OnMiniGameFinished() {
    UsersManager& users = UsersManager::Instance();
    ++mMiniGameReports;
    // The game is marked done even when it was skipped.
    users.SetMiniGameDone(mMiniGameType);
    users.Save();
    // A room game goes to state 17 behind the transition shadow. The HUD is not restored here.
    if (mIsRoomGame && mIsRoomGame(mMiniGameType)) {
        StartTransitionShadow();
        mState = 17;
        return;
    }
    FadeHudIn(true, 200.0f, 1.0f);
    ShowControls(true);
    mSkipGameButton->SetVisible(false);
    if (mMiniGame != nullptr) {
        // The object is stopped and marked closing, so the hint button goes back to the board. It
        // is kept until the next OnBookEnd resets it.
        mMiniGame->Stop();
        mMiniGame->closing = true;
    }
    // A skipped game goes on to the level name. A played one gets AwardMinigameBonus, whose effect
    // (value 100) shows the level name when it finishes.
    if (mMiniGame == nullptr || mMiniGame->finishedBySkip) ShowLevelName();
    else AwardMinigameBonus();
}

// ---- pause and panels ----

void BoardWidjet_t::SetPaused(bool paused) {
    Layout_t& model = GetLayout();
    if (paused) {
        // A pause starts only from count 0, so pauses never stack here.
        if (mPauseCount != 0) return;
        model.StartFade(1);
        mTimerFrozen = true;
        ShowShadow(140);
        ++mPauseCount;
        // The pause panel's close arrives in DialogButtonClicked as kDlgPause, which calls
        // SetPaused(false).
        AddPanel(mApp, mPanels->MakePause(this), true);
    } else {
        // Resuming releases one level only. The count never goes below 0.
        if (mPauseCount <= 0) return;
        model.StartFade(0);
        mTimerFrozen = false;
        if (mShadow != nullptr) mShadow->FadeOut();
        --mPauseCount;
    }
}

void BoardWidjet_t::ShowFlyMessage(const std::string& termKey, int dialogId) {
    ShowShadow(140);
    // The text is the term table's entry for termKey. The id brings the panel's close back to
    // DialogButtonClicked. The pause count is not changed and the focus is not moved.
    auto* message = new FlyMessage("UI/flywindowUI.txt", TermTable::Instance()->GetText(termKey));
    message->mId = dialogId;
    message->mDialogListener = this;
    AddPanel(mApp, message, false);
}

void BoardWidjet_t::ShowOnePairLeft() {
    ModeProgress* progress = UsersManager::Instance().CurrentMode();
    // Only one such panel at a time.
    if (mApp == nullptr || mApp->GetDialog(kDlgOnePairLeft) != nullptr) return;
    // The player asked not to see it again.
    if (progress != nullptr && progress->mOnePairHidden) return;
    // The pause taken here is released by the kDlgOnePairLeft close, which also reads the DontShow
    // box into mOnePairHidden.
    ++mPauseCount;
    auto* panel = new FlyWidget_t("UI/OneParaLeft.txt", kDlgOnePairLeft, true);
    panel->GetUiLoader()->RequireWidget<ButtonWidget>("Message1", "label")->mLabel =
        TermTable::Instance()->GetText("OneParaLeftShuffle");
    panel->GetUiLoader()->RequireWidget<Checkbox>("DontShow", "check box");
    panel->mDialogListener = this;
    AddPanel(mApp, panel, true);
}

namespace {

// The lose and dead-end panels offer no new board in simple mode and on the
// last level of a stage.
FlyWidget_t* MakeEndPanel(const char* file, int id, bool newBoardOffered, DialogListener* listener) {
    auto* panel = new FlyWidget_t(file, id, true);
    // Both widgets must exist in the file. When no new board is offered they are hidden, not
    // removed.
    Widget* newBoardLabel = panel->GetUiLoader()->RequireWidget<Widget>("NewBoardLbl", "label");
    Widget* newBoardButton = panel->GetUiLoader()->RequireWidget<Widget>("ReplayNewBoard", "button");
    if (!newBoardOffered) {
        newBoardLabel->SetVisible(false);
        newBoardButton->SetVisible(false);
    }
    panel->mDialogListener = listener;
    return panel;
}

}  // namespace

void BoardWidjet_t::ShowLosePanel() {
    mGameTypePicture.mTarget = 0;
    // The step is a fiftieth of the current alpha, so the fade ends in 50 updates. At alpha 255
    // the step is -5.1.
    mGameTypePicture.mStep = -(mGameTypePicture.mAlpha / 50.0f);
    // One pause level is released, never below 0.
    if (mPauseCount > 0) --mPauseCount;
    if (mApp != nullptr) mApp->KillDialog(kDlgHelp);
    DeleteBonusModeEffect();
    // A new board is offered only in adventure mode and not on the last level left.
    const bool newBoard = IsAdventure() && !UsersManager::Instance().IsLastLevelLeft();
    AddPanel(mApp, MakeEndPanel("UI/LoseGameUI.txt", kDlgLose, newBoard, this), true);
}

void BoardWidjet_t::ShowDeadEnd() {
    // Only one dead-end panel at a time.
    if (mApp == nullptr || mApp->GetDialog(kDlgDeadEnd) != nullptr) return;
    // The clock stops while the panel asks.
    ++mPauseCount;
    const bool newBoard = IsAdventure() && !UsersManager::Instance().IsLastLevelLeft();
    FlyWidget_t* panel = MakeEndPanel("UI/DeadEndUI.txt", kDlgDeadEnd, newBoard, this);
    // A deal with no pair from its start has no move to take back: its Undo
    // stays in place but cannot be pressed.
    panel->GetUiLoader()->RequireWidget<Widget>("Undo", "button")->SetDisabled(GetLayout().GetHistory().empty());
    AddPanel(mApp, panel, true);
}

void BoardWidjet_t::OpenLevelCompletePanel() {
    UsersManager& users = UsersManager::Instance();
    ModeProgress* progress = users.CurrentMode();
    mPanelOpened = true;
    // Slot 3 takes the mode's pearls and slot 4 the time bonus.
    mLevelResults[3] = progress != nullptr ? progress->mPearls : 0;
    mLevelResults[4] = TimeBonus();
    // Only outside adventure mode is a per-level record kept.
    if (!IsAdventure() && progress != nullptr && mLevel != nullptr) {
        StageList* stages = mApp->CurrentStageList();
        const int number = stages->LevelNumber(mStageIndex, mLevelIndex);
        if (LevelResult* result = users.FindLevelResult(number)) {
            // A best time of 0 means none is recorded yet.
            if (result->mBestTime == 0 || mTimer < result->mBestTime) result->mBestTime = mTimer;
            result->mBestScore = std::max(result->mBestScore, SaturatingAdd(mLevelResults[3], mLevelResults[4]));
            // Time counts 6000 per unit of mLevel->mTime. For mTime 20 the limit is 0.66 × 120000
            // = 79200. A first run under that sets mFast and adds two further level results.
            if (!result->mFast && double(result->mBestTime) < 0.66 * mLevel->mTime * 6000) {
                result->mFast = true;
                for (int i = 0; i < 2; ++i) users.AddLevelResult(users.FirstMissingLevel(stages->TotalLevels()));
            }
        }
        users.Save();
    }
    // The timer is reset only after the record is made.
    mTimer = 0;
    ShowShadow(160);
    // The last argument is true when AdvanceLevel returned 2.
    Dialog* panel = mPanels->MakeLevelComplete(this, mLevelResults, mLevelNameLabel->mLabel, mAdvanceResult == 2);
    AddPanel(mApp, panel, true);
}

bool BoardWidjet_t::ShowTip(int tip, int x, int y, bool force, int value) {
    // Tips show only in adventure mode. The tip is placed where MeetsTile reports no tile under
    // it, and the result says whether a window opened.
    if (!IsAdventure()) return false;
    (void)value;  // a tip of the board carries no value of its own
    const Layout_t& model = GetLayout();
    return OpenPlacedTipWindow(this, tip, force, [&](TipWidget& widget) {
        return PlaceBoardTip(widget, x, y, mTipPlaces, [&](const Rect& r) { return MeetsTile(model, r); });
    }) != nullptr;
}

void BoardWidjet_t::CloseTip(bool onlyIfOld) {
    if (mApp != nullptr) mApp->CloseTip(onlyIfOld);
}

void BoardWidjet_t::ShowHelpPage(int page) {
    ModeProgress* progress = UsersManager::Instance().CurrentMode();
    // Nothing happens outside adventure mode, without an app or mode, or for a page outside 0 to
    // TIP_COUNT-1.
    if (!IsAdventure() || mApp == nullptr || progress == nullptr || page < 0 || page >= ModeProgress::TIP_COUNT)
        return;
    // Each page shows once per mode. The flag is set before showing.
    if (progress->mTipsShown[page]) return;
    progress->mTipsShown[page] = true;
    // The kDlgHelp close releases this pause.
    ++mPauseCount;
    auto* help = new HelpWidget_t(mApp, false);
    Image* back = ResourceImageById(ResourceIdByName("IMAGE_HELP_BACK"));
    // The panel is the size of the help background, or the whole screen without it.
    const int w = back != nullptr ? back->GetWidth() : mApp->mWidth;
    const int h = back != nullptr ? back->GetHeight() : mApp->mHeight;
    // The panel is centred. An 800-wide image on a 1024-wide app sits at x = 112.
    help->Resize((mApp->mWidth - w) / 2, (mApp->mHeight - h) / 2, w, h);
    help->mDialogListener = this;
    // Page numbers count from 15. OnAppearFinished's page 18 skips 3 pages.
    help->SkipPages(page - 15);
    help->SetSinglePage(true);
    // The panel is added directly, without taking the focus.
    mApp->AddDialogObject(help);
}

// ---- dialogs closed ----

void BoardWidjet_t::DialogButtonClicked(int dialogId, int buttonId) {
    // Every case ends in the shared tail below that kills the dialog and refocuses the board. The
    // undo on the dead-end panel returns before it.
    UsersManager& users = UsersManager::Instance();
    Layout_t& model = GetLayout();
    auto fadeShadow = [this] {
        if (mShadow != nullptr) mShadow->FadeOut();
    };
    auto restart = [&] {
        users.Save();
        // The level name shows only if StartLevel succeeds. The progress is saved first.
        if (StartLevel(true)) ShowLevelName();
    };
    switch (dialogId) {
        case kDlgNoMoreMoves: ShowLosePanel(); break;
        case kDlgTryMoreAsk: ShowFlyMessage("TryMore", kDlgTryMore); break;
        case kDlgNone14: break;
        case kDlgLevelComplete:
            mApp->FadeOutEffects();
            mTickCounter = 0;
            mPanelOpened = false;
            // Outside adventure mode the level-complete close leaves for screen 21.
            if (!IsAdventure()) {
                mApp->KillDialog(kDlgLevelComplete);
                mApp->StopMusic();
                mApp->SwitchScreen(21);
                break;
            }
            // The result comes from AdvanceLevel in OnLevelCleared. A result of 0 goes to state 11
            // with the stage sound, 1 starts the next level, and any other value ends the game:
            // the score is entered, the saved game cleared, and screen 25 opened.
            if (mAdvanceResult == 0) {
                mState = 11;
                fadeShadow();
                PlaySound("StageComplete");
            } else if (mAdvanceResult == 1) {
                fadeShadow();
                mState = 9;
                // The level name is skipped when starting the level put the board in state 13.
                if (StartLevel(true) && mState != 13) ShowLevelName();
            } else {
                users.ClearSavedGame();
                if (PlayerProfile* player = users.CurrentUser()) {
                    const ModeProgress* p = users.CurrentMode();
                    ScoreTable::Instance().Insert(player->mName, p != nullptr ? p->mScore : 0,
                                                  p != nullptr ? p->mStage : 0, p != nullptr ? p->mLevel : 0);
                }
                users.Save();
                fadeShadow();
                mApp->StopMusic();
                mApp->SwitchScreen(25);
                mState = 10;
            }
            break;
        case kDlgTryMore:
            fadeShadow();
            mState = 11;
            mTickCounter = 0;
            break;
        case kDlgGameMenu: {
            UpdateButtons();
            mApp->SetCursor(0);
            if (mPauseCount > 0) --mPauseCount;
            model.StartFade(0);
            fadeShadow();
            // The menu is read before the tail kills it. Its leave flags come before the restart
            // on button 5.
            auto* menu = dynamic_cast<GameMenuWidjet_t*>(mApp->GetDialog(kDlgGameMenu));
            if (menu != nullptr && menu->mLeaveToMainMenu) {
                mApp->StopMusic();
                mApp->SwitchScreen(8);
            } else if (menu != nullptr && menu->mLeaveToSimpleMode) {
                mApp->StopMusic();
                mApp->SwitchScreen(21);
            } else if (buttonId == 5) {
                restart();
            }
            break;
        }
        case kDlgOnePairLeft: {
            // The DontShow box is read while the panel still exists.
            if (auto* panel = dynamic_cast<FlyWidget_t*>(mApp->GetDialog(kDlgOnePairLeft)))
                if (auto* box = dynamic_cast<Checkbox*>(panel->GetUiLoader()->GetWidget("DontShow")))
                    if (ModeProgress* p = users.CurrentMode()) p->mOnePairHidden = box->mChecked;
            if (mPauseCount > 0) --mPauseCount;
            break;
        }
        case kDlgPause: SetPaused(false); break;
        case kDlgHighScores:
            mTickCounter = 0;
            mState = 2;
            fadeShadow();
            mApp->StopMusic();
            mApp->SwitchScreen(8);
            break;
        case kDlgDeadEnd:
            if (mPauseCount > 0) --mPauseCount;
            // This undo path kills the panel itself and returns early, so the tail is skipped.
            if (buttonId == kDeadEndUndo) {
                // Play goes on from the move before; the panel goes first, as
                // the board after the undo may call for it again.
                mApp->KillDialog(dialogId);
                if (mApp->mWidgetManager != nullptr) mApp->mWidgetManager->SetFocus(this);
                UndoMove();
                return;
            }
            // The dead-end panel's other buttons work as the lose panel's do.
            [[fallthrough]];
        case kDlgLose:
            // Button 1 restarts, button 2 postpones the level and then restarts, and button 3
            // saves and leaves for screen 8.
            if (buttonId == 1 || buttonId == 2) {
                if (buttonId == 2) users.PostponeLevel();
                restart();
            } else if (buttonId == 3) {
                users.Save();
                mApp->StopMusic();
                mApp->SwitchScreen(8);
            }
            fadeShadow();
            break;
        case kDlgHelp:
            if (mPauseCount > 0) --mPauseCount;
            break;
        case kDlgLayoutError: LeaveRefusedLevel(); break;
        case kDlgLevelName:
            mTickCounter = 0;
            mState = 1;
            // The retired appear effect is dropped now, and a fresh one plays the board in under
            // state 1.
            mRetiredAppear.reset();
            mAppearEffect = std::make_unique<BoardAppearEffect2>(&model, this);
            // The effect plays its sounds through the board and checks them with the board's sound
            // test.
            mAppearEffect->mPlay = [this](const char* name) { return PlaySound(name); };
            mAppearEffect->mIsPlaying = mIsSoundPlaying;
            fadeShadow();
            break;
        case kDlgEndWithScore: {
            int row = -1;
            if (PlayerProfile* player = users.CurrentUser()) {
                const ModeProgress* p = users.CurrentMode();
                row = ScoreTable::Instance().Insert(player->mName, p != nullptr ? p->mScore : 0,
                                                    p != nullptr ? p->mStage : 0, p != nullptr ? p->mLevel : 0);
            }
            fadeShadow();
            // A negative row means the score did not enter the table, so play leaves for screen 8.
            // Otherwise the high-score panel opens at that row.
            if (row < 0) {
                mState = 2;
                mApp->StopMusic();
                mApp->SwitchScreen(8);
            } else {
                AddPanel(mApp, mPanels->MakeHighScores(this, row), false);
            }
            break;
        }
        // Any other dialog only closes the open tip before the tail.
        default: CloseTip(false); break;
    }
    if (mApp != nullptr) {
        mApp->KillDialog(dialogId);
        if (mApp->mWidgetManager != nullptr) mApp->mWidgetManager->SetFocus(this);
    }
}

}  // namespace Kavo
