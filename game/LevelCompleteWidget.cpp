/*
 * Builds and runs the level-complete panel. The constructor fills the value labels from the
 * board's results and the current mode's score, takes every label out of the widget tree so that
 * Draw paints it with the panel's fade alpha, lays the labels out and dresses the heroine. Update
 * fades the panel in and, while mState is 1, starts the first particle burst. Each burst's
 * progress callback reveals its label and starts the next burst, five in all. Button 0 fades the
 * panel out, and the finished fade-out sets the fly result; the time bonus reaches the score only
 * through the once-only AddTimeBonus.
 */
#include "game/LevelCompleteWidget.h"

#include "app/Common.h"
#include "effects/ParticleSystem.h"
#include "game/GameApp.h"
#include "game/StateDump.h"
#include "game/UsersManager.h"
#include "graphics/Graphics.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"

namespace Kavo {

namespace {

// Sets a value label's text; nothing for a label the file does not have.
void SetLabelText(Widget* label, const std::string& text) {
    // dynamic_cast gives null for a null label or for a widget of another type, so both are
    // skipped.
    if (auto* b = dynamic_cast<ButtonWidget*>(label)) b->mLabel = text;
}

}  // namespace

void LevelCompleteWidget_t::StackLabels(const std::vector<Widget*>& labels, int x, int y, int width, int height) {
    int count = 0, sum = 0;
    for (Widget* w : labels)
        if (w != nullptr) ++count, sum += w->mHeight;
    if (count == 0) return;
    // Integer division leaves any remainder below the last label, and a gap also follows it. Three
    // labels 60 high in a height of 300 give sum 180, gap 40 and tops y, y+100, y+200. A height
    // below the sum makes the gap negative, so the labels overlap.
    const int gap = (height - sum) / count;
    int top = y;
    for (Widget* w : labels) {
        if (w == nullptr) continue;
        w->Resize(x + (width - w->mWidth) / 2, top, w->mWidth, w->mHeight);
        top += w->mHeight + gap;
    }
}

LevelCompleteWidget_t::LevelCompleteWidget_t(const std::string& uiFile, GameApp* app,
                                             const int levelResults[RESULT_COUNT])
    : FlyWidget_t(uiFile, 0, true), mApp(app) {
    for (int i = 0; i < RESULT_COUNT; ++i) mResults[i] = levelResults[i];
    UiLoader* ui = GetUiLoader();
    mScoreValue = ui->GetWidget("ScoreLblValue");
    mTotalValue = ui->GetWidget("TotalScoreLblValue");
    mGameScoreValue = ui->GetWidget("GameScoreLblValue");
    mTimeValue = ui->GetWidget("TimeLblValue");
    mPearlsValue = ui->GetWidget("PearlsLblValue");

    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    const int gameScore = mode != nullptr ? mode->mScore : 0;
    const int pearls = mResults[LEVEL_PEARLS], bonus = mResults[TIME_BONUS];
    SetLabelText(mPearlsValue, StrFormat("%d/%d", mResults[JEWELS_FOUND], mResults[JEWELS_IN_LEVEL]));
    SetLabelText(mScoreValue, CommaSeparate(pearls));
    SetLabelText(mTotalValue, CommaSeparate(SaturatingAdd(bonus, pearls)));
    SetLabelText(mTimeValue, CommaSeparate(bonus));
    // The game score already holds the level's pearls; the bonus joins it
    // during the reveal.
    SetLabelText(mGameScoreValue, CommaSeparate(SaturatingAdd(gameScore, bonus)));

    // Index 1 is the time label; OnEmitterProgress adds the time bonus when that label is
    // revealed.
    Widget* order[5] = {mScoreValue, mTimeValue, mPearlsValue, mTotalValue, mGameScoreValue};
    for (int i = 0; i < 5; ++i) mRevealOrder[i] = order[i];
    std::vector<Widget*> captions;
    for (const char* name : {"ScoreLbl", "TimeLbl", "PearlsLbl", "TotalScoreLbl", "GameScoreLbl"})
        captions.push_back(ui->GetWidget(name));
    // The labels are drawn by the panel itself, with its alpha.
    for (Widget* w : order) mLabels.push_back(w);
    for (Widget* w : captions) mLabels.push_back(w);
    mLabels.push_back(ui->GetWidget("LevelLbl"));
    // Labels the file lacks come back null; erasing them lets Draw and the destructor use every
    // entry unchecked.
    std::erase(mLabels, nullptr);
    // Once out of the widget tree, these labels are drawn only by this panel's Draw, and the
    // destructor deletes them.
    for (Widget* w : mLabels)
        if (HasWidget(w)) RemoveWidget(w);
    if (Widget* ok = ui->GetWidget("Ok")) mButtons.push_back(ok);
    for (Widget* w : order)
        if (w != nullptr) w->SetVisible(false);
    mRevealIndex = 0;

    auto point = [ui](const char* name) {
        const Point* p = ui->GetPoint(name);
        return p != nullptr ? *p : Point(0, 0);
    };
    const Point xy = point("ButtonsXY"), wh = point("ButtonsWH");
    StackLabels(captions, xy.mX, xy.mY, wh.mX, wh.mY);
    const Point xy2 = point("Buttons2XY"), wh2 = point("Buttons2WH");
    StackLabels(std::vector<Widget*>(order, order + 5), xy2.mX, xy2.mY, wh2.mX, wh2.mY);

    ClothesCatalogue& catalogue = TheClothesCatalogue();
    mGirl.Clear();
    mGirl.PutOn(catalogue.FindByName("girl"));
    if (mode != nullptr)
        for (int index : mode->mGarmentsWon) mGirl.PutOn(catalogue.ItemByIndex(index));
    mGirl.Sort();
    const Point girl = point("GirlPos");
    mGirl.mX = girl.mX, mGirl.mY = girl.mY;
}

LevelCompleteWidget_t::~LevelCompleteWidget_t() {
    UiLoader* ui = GetUiLoader();
    for (Widget* w : mLabels) {
        if (HasWidget(w)) RemoveWidget(w);
        // The loader's name map still points at each label, so its entries are erased before the
        // delete; erase returns the next iterator, which keeps the loop valid.
        for (auto it = ui->mWidgets.begin(); it != ui->mWidgets.end();)
            it = it->second == w ? ui->mWidgets.erase(it) : std::next(it);
        delete w;
    }
    mLabels.clear();
    mButtons.clear();
    mEffects.Clear();
    mGirl.Clear();
}

void LevelCompleteWidget_t::AddTimeBonus() {
    // Both the time label's reveal and a close before it call this; the flag keeps the bonus from
    // being added and saved twice.
    if (mTimeBonusAdded) return;
    mTimeBonusAdded = true;
    UsersManager::Instance().AddScore(mResults[TIME_BONUS]);
    UsersManager::Instance().Save();
}

void LevelCompleteWidget_t::Update() {
    FlyWidget_t::Update();
    mGirl.Update();
    // The fader goes from 0 to 255 by 5.1 at the start (50 updates), and from 255 back to 0 by
    // -5.1 after button 0.
    mAlpha.Step();
    if (mState == 1) {
        if (mAlpha.mValue == 0) {
            // Closed before the bonus was revealed: it still counts, once.
            AddTimeBonus();
            mFlyResult = 1;
            mState = 2;
        } else if (mRevealMarker == 5) {
            AddLabelParticles(mRevealOrder[mRevealIndex]);
            mRevealMarker = 0;
        }
    }
    mEffects.Update();
}

void LevelCompleteWidget_t::UpdateFrac(float fraction) {
    FlyWidget_t::UpdateFrac(fraction);
    mEffects.UpdateF(fraction);
    mGirl.UpdateF(fraction);
}

void LevelCompleteWidget_t::Draw(Graphics* g) {
    g->PushState();
    g->ClearClipRect();
    g->SetColorizeImages(true);
    // Colorizing with white at this alpha fades the panel images, the button and the heroine
    // together.
    const int alpha = static_cast<int>(mAlpha.mValue);
    const Color white(255, 255, 255, alpha);
    g->SetColor(white);
    for (Widget* w : mButtons) {
        if (auto* link = dynamic_cast<HyperlinkWidget*>(w)) link->mAlpha = static_cast<float>(alpha);
        else if (auto* b = dynamic_cast<ButtonWidget*>(w)) b->mImageAlpha = alpha;
    }
    FlyWidget_t::Draw(g);
    for (Widget* w : mLabels) {
        if (!w->mVisible) continue;
        if (auto* link = dynamic_cast<HyperlinkWidget*>(w)) link->mAlpha = static_cast<float>(alpha);
        // Each label draws into a copy translated to its own position, so one label's translation
        // does not carry over to the next.
        Graphics copy(*g);
        copy.Translate(w->mX, w->mY);
        w->Draw(&copy);
    }
    g->SetColor(white);
    mGirl.Draw(g);
    mEffects.Draw(g);
    g->PopState();
}

void LevelCompleteWidget_t::ButtonClicked(int id) {
    PlayUiSound("MouseDown");
    // Every button plays the click sound, but only button 0 closes the panel: it restarts the
    // fader from 255 towards 0.
    if (id == 0) mAlpha = ValueFader{255.0f, 0.0f, -5.1f, false};
}

void LevelCompleteWidget_t::ButtonMouseEnter(int id) {
    if (id != -1) PlayUiSound("MouseEnter");
}

void LevelCompleteWidget_t::AddLabelParticles(Widget* label) {
    auto* burst = new ParticleSystem();
    burst->Load("particles/levelcomplete.ini");
    const int w = label != nullptr ? label->mWidth : 0, h = label != nullptr ? label->mHeight : 0;
    if (burst->EmitterCount() > 0) {
        EmitterDefinition& def = burst->Emitter(0)->def;
        // The label's size goes into the first emitter in the form "0,w" and "0,h"; a particle
        // file without emitters keeps its own sizes.
        def.width.Parse(StrFormat("0,%d", w));
        def.height.Parse(StrFormat("0,%d", h));
    }
    if (label != nullptr)
        burst->SetPosition(static_cast<float>(label->mX + w / 2), static_cast<float>(label->mY + h / 2));
    burst->SetListener(this);
    mEffects.Add(burst, 0);
    PlayUiSound("scorecomplete");
    mRevealed = false;
}

void LevelCompleteWidget_t::OnEmitterProgress(int emitterIndex, float progress) {
    (void)emitterIndex;
    // The label appears just before its burst ends, above 0.95 progress; mRevealed limits this to
    // once per burst.
    if (progress > 0.95f && !mRevealed) {
        mRevealed = true;
        if (Widget* label = mRevealOrder[mRevealIndex]) label->SetVisible(true);
        if (mRevealIndex == 1) AddTimeBonus();
    }
    // Index 4 (the game score) is the last, so the chain stops there after five bursts.
    if (progress == 1.0f && mRevealIndex < 4) {
        ++mRevealIndex;
        AddLabelParticles(mRevealOrder[mRevealIndex]);
    }
}

void LevelCompleteWidget_t::DumpState(std::string& controls) {
    if (!controls.empty() && controls.back() != '[') controls += ",";
    const char* names[5] = {"score", "time", "pearls", "total", "gamescore"};
    std::string values;
    for (int i = 0; i < 5; ++i) {
        auto* b = dynamic_cast<ButtonWidget*>(mRevealOrder[i]);
        values += StrFormat("%s{\"name\":\"%s\",\"label\":%s,\"revealed\":%s}", i > 0 ? "," : "", names[i],
                            JsonString(b != nullptr ? b->mLabel : std::string()).c_str(),
                            b != nullptr && b->mVisible ? "true" : "false");
    }
    controls += StrFormat("\n {\"owner\":\"levelcomplete\",\"alpha\":%.1f,\"revealIndex\":%d,\"values\":[%s]}",
                          mAlpha.mValue, mRevealIndex, values.c_str());
}

}  // namespace Kavo
