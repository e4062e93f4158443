/*
 * Runs the help window around a HelpPageBook from data/help.txt. Next turns pages and closes with
 * answer 1 when none remain, Close answers 2, and Previous steps back. UpdateButtons must follow
 * each page change, so that Next reads HelpDone on the last page and Previous hides on the first.
 */
#include "game/HelpWidget.h"

#include "app/Common.h"
#include "game/FlyWidget.h"
#include "game/StateDump.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"

namespace Kavo {

HelpWidget_t::HelpWidget_t(GameApp* app, bool showDontShow) : BaseDialogWidget(kDialogId, true), mApp(app) {
    mIsModal = true;
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_MARK_DIRTY;
    mLoader = std::make_unique<UiLoader>("UI/Help.txt", this);
    // The check box and its label both follow showDontShow; a missing one is skipped.
    for (const char* name : {"DontShow", "DontShowLbl"})
        if (Widget* w = mLoader->GetWidget(name)) w->SetVisible(showDontShow);
    mBook.Load("data/help.txt");
    mPrev = dynamic_cast<ButtonWidget*>(mLoader->GetWidget("Prev"));
    mNext = dynamic_cast<ButtonWidget*>(mLoader->GetWidget("Next"));
    mClose = dynamic_cast<ButtonWidget*>(mLoader->GetWidget("Close"));
    // Close stays hidden until SetSinglePage(true) shows it in place of Next.
    if (mClose != nullptr) mClose->SetVisible(false);
    UpdateButtons();
}

HelpWidget_t::~HelpWidget_t() { mLoader.reset(); }

void HelpWidget_t::SkipPages(int count) {
    // The labels are not refreshed here, so UpdateButtons must follow.
    for (int i = 0; i < count; ++i) mBook.NextPage();
}

void HelpWidget_t::SetSinglePage(bool single) {
    mSinglePage = single;
    if (mClose != nullptr) mClose->SetVisible(single);
    if (mNext != nullptr) mNext->SetVisible(!single);
    if (single && mPrev != nullptr) mPrev->SetVisible(false);
}

void HelpWidget_t::UpdateButtons() {
    if (mNext != nullptr) {
        // The label also reads HelpDone once mPage has passed the last page, as after a failed
        // NextPage.
        mNext->mLabel = TermTable::Instance()->GetText(mBook.mPage < mBook.PageCount() - 1 ? "HelpNext" : "HelpDone");
        mNext->MarkDirty();
    }
    if (mPrev != nullptr) mPrev->SetVisible(!mSinglePage && mBook.HasPrevPage());
}

void HelpWidget_t::Close(int answer) {
    mResult = 1000;
    if (mDialogListener != nullptr) mDialogListener->DialogButtonClicked(kDialogId, answer);
}

void HelpWidget_t::Draw(Graphics* g) {
    mLoader->DrawLevelImages(g, 0);
    mBook.Draw(g);
}

void HelpWidget_t::ButtonClicked(int id) {
    PlayUiSound("MouseDown");
    switch (id) {
        case 1:
            if (mBook.NextPage()) UpdateButtons();
            else Close(1);
            break;
        case 2: Close(2); break;
        case 3:
            mBook.PrevPage();
            UpdateButtons();
            break;
        default: break;
    }
}

void HelpWidget_t::MouseDownCode(int x, int y, int clickCode) {
    BaseDialogWidget::MouseDownCode(x, y, clickCode);
    if (mSinglePage) return;
    // When no page remains, ButtonClicked(1) turns once more, finds none again and closes with
    // answer 1.
    if (!mBook.NextPage()) ButtonClicked(1);
    UpdateButtons();
}

void HelpWidget_t::ButtonMouseEnter(int id) {
    if (id != -1) PlayUiSound("MouseEnter");
}

void HelpWidget_t::CheckboxChecked(int id, bool checked) {
    (void)id;
    // Without a current mode the box changes nothing.
    if (ModeProgress* mode = UsersManager::Instance().CurrentMode()) mode->mHelpHidden = checked;
}

void HelpWidget_t::DumpState(std::string& controls) {
    DumpControls(StrFormat("dialog %d", kDialogId), mLoader.get(), controls);
}

}  // namespace Kavo
