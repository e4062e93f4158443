/*
 * Runs the end-of-adventure story: a PageBook loaded from data/gameover.txt on entry, cleared on
 * leave and drawn in place of the dialog's own controls. Clicks anywhere and the Done button both
 * go through OnButtonClick, which completes the current page, then turns pages, then leaves the
 * screen. The Done label is refreshed after each click and whenever the book turns a page by
 * itself in Update.
 */
#include "game/GameOverWidget.h"

#include "app/Common.h"
#include "game/GameApp.h"
#include "game/ScreenCommon.h"
#include "game/StateDump.h"
#include "game/TermTable.h"
#include "ui/UiLoader.h"
#include "widgets/WidgetContainer.h"

namespace Kavo {

GameOverWidget::GameOverWidget(GameApp* app)
    : BaseDialogWidget(999, true), mApp(app), mBook(std::make_unique<PageBook>()) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_MARK_DIRTY;
    mLoader = std::make_unique<UiLoader>("UI/gameover.txt", this);
    mDone = mLoader->GetWidget("Done");
    UpdateDoneLabel();
}

GameOverWidget::~GameOverWidget() {
    mBook.reset();
    mLoader.reset();
}

void GameOverWidget::OnEnter() {
    mBook->Load("data/gameover.txt", nullptr);
    UpdateDoneLabel();
}

void GameOverWidget::OnLeave() { mBook->Clear(); }

void GameOverWidget::Update() {
    BaseDialogWidget::Update();
    // Pages left alone turn by themselves: the label follows them.
    const int page = mBook->mPage;
    mBook->Update();
    if (mBook->mPage != page) UpdateDoneLabel();
}

void GameOverWidget::Draw(Graphics* g) { mBook->Draw(g); }

// A press anywhere acts like Done, whatever the position or code.
void GameOverWidget::MouseDownCode(int x, int y, int code) {
    (void)x, (void)y, (void)code;
    OnButtonClick(1);
}

void GameOverWidget::OnButtonClick(int id) {
    PlayScreenSound(mApp, "MouseDown");
    if (id != 1) return;
    if (!mBook->IsPageDone()) {
        mBook->SkipItem();
    } else if (!mBook->NextPage() && mApp != nullptr) {
        const bool entered = mApp->mHighScores != nullptr && mApp->mHighScores->mScreenArgs[0] == 1;
        mApp->SwitchScreen(entered ? 4 : 26);
    }
    UpdateDoneLabel();
}

void GameOverWidget::UpdateDoneLabel() {
    // With 3 pages, pages 0 and 1 read HelpNext and page 2 reads HelpDone; an empty book reads
    // HelpNext.
    SetWidgetLabel(mDone, TermTable::Instance()->GetText(mBook->PageCount() == 0 || mBook->mPage < mBook->PageCount() - 1 ? "HelpNext"
                                                                                               : "HelpDone"));
}

void GameOverWidget::ButtonMouseEnter(int id) {
    if (id != -1) PlayScreenSound(mApp, "MouseEnter");
}

void GameOverWidget::DumpState(std::string& controls) {
    DumpControls("gameover", mLoader.get(), controls);
    // A comma goes between this entry and earlier output, unless there is none or it ends with an
    // opening bracket.
    if (!controls.empty() && controls.back() != '[') controls += ",";
    controls += StrFormat("\n {\"owner\":\"gameover\",\"page\":%d,\"pages\":%d,\"item\":%d,\"finished\":%s}",
                          mBook->mPage, mBook->PageCount(), mBook->mItem, mBook->mFinished ? "true" : "false");
}

}  // namespace Kavo
