/*
 * Shows the ten best scores from ScoreTable at fixed row positions, over a background and caption
 * that are loaded on entry and released on leave. A valid highlighted row gets the user bar and a
 * particle system at the same spot; any other value is stored as -1 and gets neither. Back either
 * reports to the listener or switches screens, depending on whether this instance is the
 * application's high-score screen.
 */
#include "game/HighScoresDialog.h"

#include "app/Common.h"
#include "effects/SimpleParticleSystem.h"
#include "game/FlyWidget.h"
#include "game/GameApp.h"
#include "game/ResourceIds.h"
#include "game/ScoreTable.h"
#include "game/StateDump.h"
#include "graphics/Graphics.h"
#include "game/ScreenCommon.h"
#include "ui/UiLoader.h"

namespace Kavo {

namespace {

constexpr int kFontDefault = 0;
constexpr int kImageParticles = 50;

}  // namespace

HighScoresDialog::HighScoresDialog(GameApp* app, int highlightedRow)
    : BaseDialogWidget(kDialogId, true), mApp(app), mHighlightedRow(highlightedRow) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_MARK_DIRTY;
    mLoader = std::make_unique<UiLoader>("UI/HighScores.txt", this);
    for (int row = 0; row < 10; ++row) {
        const int y = RowY(row);
        // Row 2, for example, puts every point at y 326; names start at x 155 and scores at x 610.
        mRows[row] = {Point(22, y), Point(155, y), Point(610, y), Point(563, y)};
    }
    mBar.Load("data/userbar.anim");
    if (mHighlightedRow >= 0 && mHighlightedRow < 10) {
        // The bar and sparkles sit 7 pixels above the row's name, at x 530: row 0 gives y 239.
        const float y = static_cast<float>(mRows[mHighlightedRow].mName.mY) - 7.0f;
        mBar.SetPosition(530.0f, y);
        mBar.Restart();
        mParticles = std::make_unique<SimpleParticleSystem>("particles/highscores.ini", 50.0f);
        mParticles->Start(530.0f, y);
        mParticles->SetImage(ResourceImageById(kImageParticles));
    } else {
        mHighlightedRow = -1;
    }
    mLoader->GetPointColor("ListColor", mListColor);
    // The caption is centred on the window width; its y comes from CaptionPos when the layout has
    // it.
    mCaption.mX = static_cast<float>(app->mWidth / 2);
    if (Point* caption = mLoader->GetPoint("CaptionPos")) mCaption.mY = static_cast<float>(caption->mY);
    mCaption.mCentred = true;
}

HighScoresDialog::~HighScoresDialog() {
    mParticles.reset();
    mLoader.reset();
}

void HighScoresDialog::OnEnter() {
    mBackground.LoadImage("images/highscore");
    mCaption.LoadImage("images/loc/highscores");
    PlayMainMenuMusic(mApp);
}

void HighScoresDialog::OnLeave() {
    mBackground.ReleaseImage();
    mCaption.ReleaseImage();
}

void HighScoresDialog::Update() {
    BaseDialogWidget::Update();
    if (mParticles != nullptr) mParticles->Update();
    // The particles' fractional step runs here as one whole frame only without vertical-sync
    // updates; otherwise UpdateFrac supplies it.
    if (!mApp->mVSyncUpdates) UpdateF(1.0f);
}

void HighScoresDialog::UpdateFrac(float fraction) {
    BaseDialogWidget::UpdateFrac(fraction);
    if (mApp->mVSyncUpdates) UpdateF(fraction);
}

void HighScoresDialog::UpdateF(float fraction) {
    if (mParticles != nullptr) mParticles->UpdateF(fraction);
}

void HighScoresDialog::Draw(Graphics* g) {
    mBackground.Draw(g, 255.0f);
    mCaption.Draw(g, 255.0f);
    if (mHighlightedRow != -1) mBar.Draw(g);
    if (Font* font = ResourceFontById(kFontDefault)) {
        g->SetFont(font);
        g->SetColor(mListColor);
        ScoreTable& table = ScoreTable::Instance();
        for (int row = 0; row < 10; ++row) {
            const ScoreEntry* entry = table.GetEntry(row);
            // Rows the table has no entry for stay blank.
            if (entry == nullptr) continue;
            const RowLayout& r = mRows[row];
            g->DrawWordWrapped(entry->mName, r.mName.mX, r.mName.mY, 448, -1, 0);
            g->DrawWordWrapped(CommaSeparate(entry->mScore), r.mScore.mX, r.mScore.mY, 284, -1, 0);
        }
    }
    if (mParticles != nullptr) mParticles->Draw(g);
}

void HighScoresDialog::ButtonClicked(int id) {
    mApp->PlaySound("MouseDown", true);
    if (id == 1) {
        if (mApp->mHighScores != this) {
            // The board's instance: the board takes it away.
            mResult = 1;
            if (mDialogListener != nullptr) mDialogListener->DialogButtonClicked(kDialogId, 1);
        } else {
            // The screen instance goes to 3 when its first screen argument is 1, else to 30.
            mApp->SwitchScreen(mScreenArgs[0] == 1 ? 3 : 30);
        }
    } else if (id == 2) {
        // Reset asks first through message box 4; on yes, the sparkles and the marked row are
        // dropped along with the old scores.
        if (mApp->ShowMessageBox(4)) {
            mParticles.reset();
            mHighlightedRow = -1;
            ScoreTable::Instance().ResetDefaults();
        }
    }
}

void HighScoresDialog::ButtonMouseEnter(int id) {
    if (id != -1) mApp->PlaySound("MouseEnter", true);
}

void HighScoresDialog::DumpState(std::string& controls) { DumpControls("highscores", mLoader.get(), controls); }

}  // namespace Kavo
