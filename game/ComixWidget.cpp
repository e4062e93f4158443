/*
 * Drives the two page-book screens. The comic screen advances a PageBook on each update. As the
 * book reports the end of certain items, the screen moves through states 0 to 4, and each state
 * names which of the four panels fade and which are drawn. State 4 darkens the screen and, once it
 * is fully black, switches to the map. The history screen loads the current stage's book, turns a
 * page on any click or on its Next button, and leaves for the map when no page follows. Both
 * screens own their UI loader and their book, and drop the book on leaving.
 */
#include "game/ComixWidget.h"

#include "app/Common.h"
#include "game/GameApp.h"
#include "game/ScreenCommon.h"
#include "game/StateDump.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "graphics/Graphics.h"
#include "ui/UiLoader.h"
#include "widgets/WidgetContainer.h"

namespace Kavo {

// ---------------------------------------------------------------- comic

ComixWidget::ComixWidget(GameApp* app) : BaseDialogWidget(1, false), mApp(app) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_UPDATE | WIDGETFLAGS_MARK_DIRTY;
    mLoader = std::make_unique<UiLoader>("UI/comix.txt", this);
    mSkip = mLoader->GetWidget("Skip");
}

ComixWidget::~ComixWidget() {
    mBook.reset();
    mLoader.reset();
}

void ComixWidget::OnEnter() {
    // Each entry starts every panel transparent and fading in at 5.1 a step, so 255 / 5.1 gives
    // full opacity after 50 of its updates. A missing Comix point puts the panel at the top-left
    // corner.
    for (int i = 0; i < 4; ++i) {
        FadingPicture& panel = mPanels[i];
        panel.LoadImage(StrFormat("images/comix/comix%d", i + 1));
        const Point* at = mLoader->GetPoint(StrFormat("Comix%d", i + 1).c_str());
        panel.mX = at != nullptr ? static_cast<float>(at->mX) : 0.0f;
        panel.mY = at != nullptr ? static_cast<float>(at->mY) : 0.0f;
        panel.mCentred = false;
        panel.mAlpha = 0;
        panel.mTarget = 255.0f;
        panel.mStep = 5.1f;
    }
    // A fresh book is made on each entry, with this screen given as its listener for OnPageItemEnd
    // and OnBookEnd.
    mBook = std::make_unique<PageBook>();
    mBook->Load("data/comix.txt", this);
    mUpdateCount = 0;
    mState = 0;
    mBlackout = 0;
    // Skip is shown again on each entry, since StartBlackout hides it.
    if (mSkip != nullptr) mSkip->SetVisible(true);
}

void ComixWidget::OnLeave() {
    for (FadingPicture& panel : mPanels) panel.ReleaseImage();
    mBook.reset();
}

void ComixWidget::Update() {
    BaseDialogWidget::Update();
    ++mUpdateCount;
    // The book is frozen during the blackout.
    if (mState <= 3 && mBook != nullptr) mBook->Update();
    // Only the panels named for the current state advance; any other panel keeps its current
    // alpha.
    switch (mState) {
        case 0: mPanels[0].Update(); break;
        case 1: mPanels[1].Update(); break;
        case 2:
            mPanels[2].Update();
            mPanels[0].Update();
            break;
        case 3:
            mPanels[3].Update();
            mPanels[1].Update();
            break;
        default:
            // The blackout rises 2 per update. After 128 updates it passes 255, is held at 255,
            // and the screen switches once to the map (transition 28). At 255 this branch no
            // longer runs.
            if (mBlackout < 255.0f) {
                mBlackout += 2.0f;
                if (mBlackout > 255.0f) {
                    mBlackout = 255.0f;
                    if (mApp != nullptr) mApp->SwitchScreen(28);
                }
            }
            break;
    }
}

void ComixWidget::OnPageItemEnd(int item) {
    if (mState == 4) return;
    // A fading-out panel jumps to full alpha first and then drops 8.5 a step, so it is gone after
    // 30 updates.
    auto fadeOut = [](FadingPicture& panel) {
        panel.mAlpha = 255.0f;
        panel.mTarget = 0;
        panel.mStep = -8.5f;
    };
    // The item numbers the book reports pick the state. Item 4 brings the second panel, 9 the
    // third with the first leaving, 11 the fourth with the second leaving, and 16 the blackout.
    // Any other item changes nothing.
    if (item == 4) {
        mState = 1;
    } else if (item == 9) {
        fadeOut(mPanels[0]);
        mState = 2;
    } else if (item == 11) {
        fadeOut(mPanels[1]);
        mState = 3;
    } else if (item == 16) {
        mState = 4;
    }
}

// Shared by Skip and by the book's end: hides Skip and restarts the blackout from 0.
void ComixWidget::StartBlackout() {
    if (mSkip != nullptr) mSkip->SetVisible(false);
    mBlackout = 0;
    mState = 4;
}

void ComixWidget::OnBookEnd() { StartBlackout(); }

void ComixWidget::ButtonClicked(int id) {
    if (id == 1) StartBlackout();
}

void ComixWidget::MouseDownCode(int x, int y, int code) {
    (void)x, (void)y, (void)code;
    if (mBook != nullptr) mBook->SkipItem();
}

void ComixWidget::Draw(Graphics* g) {
    const int w = gAppBase != nullptr ? gAppBase->mWidth : mWidth;
    const int h = gAppBase != nullptr ? gAppBase->mHeight : mHeight;
    g->SetColor(Color::Black);
    g->FillRect(0, 0, mWidth, mHeight);
    // Sets the drawing order for each state: later entries are drawn on top and -1 is skipped. A
    // state outside 0..4 draws as state 0. In state 2 the second panel lies over the third.
    static const int kOrder[5][4] = {{0, -1, -1, -1}, {0, 1, -1, -1}, {0, 2, 1, -1}, {0, 1, 2, 3}, {0, 1, 2, 3}};
    for (int i : kOrder[mState < 0 || mState > 4 ? 0 : mState])
        if (i >= 0) mPanels[i].Draw(g, 255.0f);
    if (mBook != nullptr) mBook->Draw(g);
    // The black overlay spans the application's size when there is an application, not just this
    // widget's size.
    if (mState == 4) {
        g->SetColor(Color(0, 0, 0, static_cast<int>(mBlackout)));
        g->FillRect(0, 0, w, h);
    }
}

void ComixWidget::DumpState(std::string& controls) {
    DumpControls("comic", mLoader.get(), controls);
    // A comma is added only after an earlier entry, never right after an opening bracket. With no
    // book loaded, page and item are written as -1.
    if (!controls.empty() && controls.back() != '[') controls += ",";
    controls += StrFormat("\n {\"owner\":\"comic\",\"state\":%d,\"blackout\":%.1f,\"page\":%d,\"item\":%d}", mState,
                          mBlackout, mBook != nullptr ? mBook->mPage : -1, mBook != nullptr ? mBook->mItem : -1);
}

// ---------------------------------------------------------------- history

HistoryWidjet2_t::HistoryWidjet2_t(GameApp* app) : BaseDialogWidget(1, false), mApp(app) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_MARK_DIRTY;
    mLoader = std::make_unique<UiLoader>("UI\\History.txt", this);
    mNext = mLoader->GetWidget("Next");
}

HistoryWidjet2_t::~HistoryWidjet2_t() {
    mBook.reset();
    mLoader.reset();
}

void HistoryWidjet2_t::OnEnter() {
    mBackground.LoadImage("history/begraund");
    mBackground.mCentred = false;
    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    // The stage number in the file name is 1-based: stage index 0 reads history/history1.txt.
    // Without a current mode the first file is read.
    mBookPath = StrFormat("history/history%d.txt", mode != nullptr ? mode->mStage + 1 : 1);
    mBook = std::make_unique<PageBook>();
    // No listener is given here, so the comic's state callbacks play no part.
    mBook->Load(mBookPath, nullptr);
    UpdateNextLabel();
}

void HistoryWidjet2_t::OnLeave() {
    mBook.reset();
    mBackground.ReleaseImage();
}

void HistoryWidjet2_t::UpdateNextLabel() {
    const int page = mBook != nullptr ? mBook->mPage : 0;
    const int count = mBook != nullptr ? mBook->PageCount() : 0;
    // For example, with 3 pages, pages 0 and 1 show HistoryNext and page 2 shows HistoryDone. An
    // empty or missing book keeps HistoryNext.
    SetWidgetLabel(mNext, TermTable::Instance()->GetText(count == 0 || page < count - 1 ? "HistoryNext" : "HistoryDone"));
}

void HistoryWidjet2_t::TurnPage() {
    // When NextPage reports no further page, the screen leaves for the map (transition 24). The
    // label is refreshed either way.
    if (mBook != nullptr && !mBook->NextPage() && mApp != nullptr) mApp->SwitchScreen(24);
    UpdateNextLabel();
}

void HistoryWidjet2_t::ButtonClicked(int id) {
    // The click sound plays for any button, but only id 1 turns the page.
    PlayScreenSound(mApp, "MouseDown");
    if (id == 1) TurnPage();
}

void HistoryWidjet2_t::ButtonMouseEnter(int id) {
    if (id != -1) PlayScreenSound(mApp, "MouseEnter");
}

void HistoryWidjet2_t::MouseDownCode(int x, int y, int code) {
    (void)x, (void)y, (void)code;
    // A mouse press anywhere turns the page too.
    TurnPage();
}

void HistoryWidjet2_t::Draw(Graphics* g) {
    g->SetColor(Color::Black);
    g->FillRect(0, 0, mWidth, mHeight);
    mBackground.Draw(g, 255.0f);
    if (mBook != nullptr) mBook->Draw(g);
}

}  // namespace Kavo
