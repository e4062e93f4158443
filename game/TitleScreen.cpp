/*
 * Shows the loading picture and a progress bar, and hands the continue action to mOnContinue once
 * loading has finished. Until LoadingDone sets mLoaded, button clicks do nothing. From then on,
 * LoadingDone itself and every later mouse-down run the continue action, provided mOnContinue is
 * set.
 */
#include "game/TitleScreen.h"

#include "game/GameApp.h"
#include "game/ResourceIds.h"
#include "game/TermTable.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "game/StateDump.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"

namespace Kavo {

TitleScreen::TitleScreen() : BaseDialogWidget(1, false) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_UPDATE | WIDGETFLAGS_MARK_DIRTY;
    mLoader = std::make_unique<UiLoader>("ui/title.txt", this);
    mContinue = mLoader->GetWidget("Continue");
    if (mContinue != nullptr) {
        mContinue->SetVisible(true);
        if (auto* button = dynamic_cast<ButtonWidget*>(mContinue))
            button->mLabel = TermTable::Instance()->GetText("Loading");
    }
    mBarPos = mLoader->GetPoint("Slider");
    mBarImage = ResourceImageById(ResourceIdByName("IMAGE_TITLE_PROGRESS"));
}

TitleScreen::~TitleScreen() { mLoader.reset(); }

// Truncates toward zero: progress 0.5 on a 301-pixel bar gives 150 pixels.
int TitleScreen::BarFill(double progress, int barWidth) { return static_cast<int>(progress * barWidth); }

void TitleScreen::Draw(Graphics* g) {
    mLoader->DrawLevelImages(g, 0);
    if (mBarImage == nullptr) return;
    const int fill = BarFill(gAppBase->GetLoadingThreadProgress(), mBarImage->GetWidth());
    // Nothing is drawn before the first whole pixel of progress.
    if (fill <= 0) return;
    const int x = mBarPos != nullptr ? mBarPos->mX : 0;
    const int y = mBarPos != nullptr ? mBarPos->mY : 0;
    // Only the left fill pixels of the bar image are drawn, at the loader's Slider point, or at
    // 0,0 when the layout has no Slider point.
    g->DrawImage(mBarImage, x, y, Rect(0, 0, fill, mBarImage->GetHeight()));
}

void TitleScreen::ButtonClicked(int id) {
    (void)id;
    if (!mLoaded) return;
    if (mOnContinue) mOnContinue();
}

void TitleScreen::MouseDownCode(int x, int y, int clickCode) {
    BaseDialogWidget::MouseDownCode(x, y, clickCode);
    // The base class handles the click first; the continue action follows only once loading has
    // finished.
    if (mLoaded) ButtonClicked(0);
}

void TitleScreen::ButtonMouseEnter(int id) {
    if (id != -1) {
        if (auto* app = dynamic_cast<GameApp*>(gAppBase)) app->PlaySound("MouseEnter", true);
    }
}

void TitleScreen::LoadingDone() {
    mLoaded = true;
    ButtonClicked(0);
}

void TitleScreen::DumpState(std::string& controls) { DumpControls("title", mLoader.get(), controls); }

}  // namespace Kavo
