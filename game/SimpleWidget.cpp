/*
 * Lets the player pick a level of the current stage list, six cards to a page. OnEnter creates the
 * picture buffers and counts the pages. RenderPage draws each visible level's layout, faces blank,
 * onto a 1024 by 768 work image, shrinks it into its card's picture, and greys the cards of levels
 * the user has no result for. Picking a card fills the labels and, for an unlocked level, stores
 * its stage and level in the current mode. Buttons cycle the tile set, turn pages or switch
 * screens, and DrawOverlay paints the pictures over the cards.
 */
#include "game/SimpleWidget.h"

#include "app/Common.h"
#include "board/Tileset.h"
#include "game/GameApp.h"
#include "game/ScreenCommon.h"
#include "game/StateDump.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "ui/UiLoader.h"
#include "widgets/Checkbox.h"

namespace Kavo {

namespace {

bool In3D() { return gAppBase != nullptr && gAppBase->Is3DAccelerated(); }

std::string Term(const char* key) { return TermTable::Instance()->GetText(key); }

// A locked level's picture: its tiles in grey, lightened and half faded, so
// the card reads as out of reach beside the open ones.
void GreyOut(MemoryImage& image) {
    uint32_t* bits = image.GetBits();
    if (bits == nullptr) return;
    for (int i = 0, n = image.GetWidth() * image.GetHeight(); i < n; ++i) {
        const uint32_t p = bits[i];
        // The weights 77, 151 and 28 add up to 256, so the shift gives a weighted mean of red,
        // green and blue in 0..255. light then maps that into 96..255: black gives 96 and white
        // gives 96 + 159 = 255.
        const uint32_t grey = (((p >> 16) & 255) * 77 + ((p >> 8) & 255) * 151 + (p & 255) * 28) >> 8;
        const uint32_t light = 96 + grey * 5 / 8;
        // Shifting right by 25 and back left by 24 keeps the top seven bits of the alpha, which
        // halves it: 255 becomes 127.
        bits[i] = ((p >> 25) << 24) | light << 16 | light << 8 | light;
    }
    image.BitsChanged();
}

}  // namespace

SimpleWidget_t::SimpleWidget_t(GameApp* app) : BaseDialogWidget(444, false), mApp(app) {
    mLoader = std::make_unique<UiLoader>("UI/SimpleUI.txt", this);
    mScoreLabel = mLoader->GetWidget("ScoreLbl");
    mTimeLabel = mLoader->GetWidget("TimeLbl");
    mLevelNameLabel = mLoader->GetWidget("LevelNameLbl");
    mLevelLabel = mLoader->GetWidget("LevelLbl");
    mPrevPage = mLoader->GetWidget("PrevPage");
    mNextPage = mLoader->GetWidget("NextPage");
    // Card i is the widget named CB(i+1), so a slot index is one less than the 1-based id
    // OnLevelChecked receives.
    for (int i = 0; i < kSlots; ++i) mLevelButtons[i] = mLoader->GetWidget(StrFormat("CB%d", i + 1).c_str());
    mPreviewModel.Init();
}

SimpleWidget_t::~SimpleWidget_t() {
    mEffects.Clear();
    mLoader.reset();
}

std::string SimpleWidget_t::FormatBestTime(int ticks) {
    // A minute is 6000 ticks and a second is 100. So 12345 ticks gives 2 minutes and 345 / 100 = 3
    // seconds; the remaining hundredths are dropped.
    return FormatTerm(Term("BestTime"), {ticks / 6000, (ticks % 6000) / 100});
}

void SimpleWidget_t::OnEnter() {
    PlayMainMenuMusic(mApp);
    // Only the index is remembered here; the registry itself changes only when button 1 or 2
    // applies it.
    mTileSet = GetTilesetRegistry().CurrentIndex();
    for (auto& preview : mPreviews) {
        preview = std::make_unique<MemoryImage>();
        preview->Create(kPreviewWidth, kPreviewHeight);
    }
    mWorkImage = std::make_unique<MemoryImage>();
    mWorkImage->Create(1024, 768);
    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    const int results = mode != nullptr ? static_cast<int>(mode->mLevelResults.size()) : 0;
    // Pages are counted from the mode's level results, rounding up: 7 results give (7 + 5) / 6 = 2
    // pages, and none give 0.
    mPageCount = (results + kSlots - 1) / kSlots;
    mPage = 0;
    RenderPage(0);
    UpdatePageButtons();
}

void SimpleWidget_t::OnLeave() {
    mWorkImage.reset();
    for (auto& preview : mPreviews) preview.reset();
}

void SimpleWidget_t::RenderPage(int page) {
    // This selects the page's first card before anything is drawn. OnLevelChecked reads mPage
    // rather than page, so callers set mPage before calling.
    OnLevelChecked(1, true);
    mPreviewCount = 0;
    StageList* list = mApp != nullptr ? mApp->CurrentStageList() : nullptr;
    const int total = list != nullptr ? list->TotalLevels() : 0;
    UsersManager& users = UsersManager::Instance();
    int n = page * kSlots;
    for (int i = 0; i < kSlots; ++i, ++n) {
        Widget* button = mLevelButtons[i];
        // A card shows only when its running number n is below the level total. With no stage list
        // the total is 0 and every card hides, so list is never null past this point.
        const bool visible = n <= total - 1;
        if (button != nullptr) button->SetVisible(visible);
        if (!visible) continue;
        // A level the user has no result for is locked: its card is shown, but disabled.
        if (button != nullptr) button->SetDisabled(users.FindLevelResult(n) == nullptr);
        // This holds the last visible slot, not a count: levels 6 and 7 of 8, shown on page 1,
        // leave it at 1.
        mPreviewCount = i;
        const LevelEntry* entry = list->LevelAt(n);
        if (entry == nullptr || mWorkImage == nullptr || mPreviews[i] == nullptr) continue;
        mPreviewModel.Load(entry->mLayout);
        mPreviewModel.SetAllFacesBlank();
        mWorkImage->Clear();
        {
            Graphics work(mWorkImage.get());
            mPreviewModel.Draw(&work);
        }
        // Tiles are cleared after each drawing, before the shared model is loaded for the next
        // card.
        mPreviewModel.ClearTiles();
        mPreviews[i]->Clear();
        Graphics preview(mPreviews[i].get());
        // The whole board, shrunk to the card's picture.
        preview.DrawImage(mWorkImage.get(), Rect(0, 0, kPreviewWidth, kPreviewHeight),
                          Rect(0, 0, mWorkImage->GetWidth(), mWorkImage->GetHeight()));
        // This uses the disabled state set above, so a slot without a button widget is never
        // greyed.
        if (button != nullptr && button->mDisabled) GreyOut(*mPreviews[i]);
    }
}

void SimpleWidget_t::UpdatePageButtons() {
    // Without pages both stay off.
    if (mPrevPage != nullptr) mPrevPage->SetDisabled(mPage == 0 || mPageCount == 0);
    if (mNextPage != nullptr) mNextPage->SetDisabled(mPage >= mPageCount - 1);
}

void SimpleWidget_t::OnLevelChecked(int id, bool checked) {
    if (!checked) return;
    // Checking one card unchecks the other five, whether the cards are checkboxes or radio
    // buttons.
    for (int i = 0; i < kSlots; ++i)
        if (auto* box = dynamic_cast<Checkbox*>(mLevelButtons[i])) box->mChecked = i + 1 == id;
        else if (auto* card = dynamic_cast<RadioButton*>(mLevelButtons[i])) card->mChecked = i + 1 == id;
    StageList* list = mApp != nullptr ? mApp->CurrentStageList() : nullptr;
    // This turns a card id on the current page into a running number: page 1, id 3 gives 6 + 3 - 1
    // = 8.
    const int n = mPage * kSlots + id - 1;
    const LevelEntry* entry = list != nullptr ? list->LevelAt(n) : nullptr;
    UsersManager& users = UsersManager::Instance();
    const LevelResult* result = users.FindLevelResult(n);
    // A result whose best score is 0 reads as not played, and the time label is hidden.
    if (result != nullptr && result->mBestScore != 0) {
        SetWidgetLabel(mScoreLabel, FormatTerm(Term("BestScore"), {CommaSeparate(result->mBestScore)}));
        SetWidgetLabel(mTimeLabel, FormatBestTime(result->mBestTime));
        if (mTimeLabel != nullptr) mTimeLabel->SetVisible(true);
    } else {
        SetWidgetLabel(mScoreLabel, Term("NotPlayed"));
        if (mTimeLabel != nullptr) mTimeLabel->SetVisible(false);
    }
    if (entry == nullptr) {
        // A slot beyond the levels shows nothing and chooses nothing.
        SetWidgetLabel(mLevelNameLabel, "");
        SetWidgetLabel(mLevelLabel, "");
        mChosenLevel = -1;
        return;
    }
    SetWidgetLabel(mLevelNameLabel, TermTable::Instance()->GetText(entry->mName));
    const auto [stage, level] = list->StageAndLevelOf(n);
    // Stage and level are shown 1-based. Running number 8, with stages of 5 and 4 levels, is shown
    // as stage 2, level 4.
    SetWidgetLabel(mLevelLabel, FormatTerm(Term("LevelIndex"), {stage + 1, level + 1}));
    // A locked level is shown but never becomes the level the board starts.
    mChosenLevel = result != nullptr ? n : -1;
    ModeProgress* mode = users.CurrentMode();
    // Only an unlocked level moves the mode's stage and level; picking a locked card keeps the
    // previous ones.
    if (mode != nullptr && result != nullptr) {
        mode->mStage = stage;
        mode->mLevel = level;
    }
}

void SimpleWidget_t::OnButton(int id) {
    PlayScreenSound(mApp, id == 3 || id == 4 ? "PrevNext" : "MouseDown");
    TilesetRegistry& sets = GetTilesetRegistry();
    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    const int setCount = sets.Count();
    switch (id) {
        case 1:
        case 2:
            // The tile set cycled with ids 3 and 4 reaches the registry only here, at the screen
            // switch.
            if (mTileSet != sets.CurrentIndex()) sets.Select(mTileSet);
            if (id == 2 && mode != nullptr) mode->mScore = mode->mPearls = 0;
            if (mApp != nullptr) mApp->SwitchScreen(id == 1 ? 19 : 20);
            return;
        case 3:
        case 4:
            if (setCount == 0) return;
            // The index wraps both ways: with 4 sets, previous from 0 gives 3 and next from 3
            // gives 0.
            mTileSet = id == 3 ? (mTileSet > 0 ? mTileSet - 1 : setCount - 1) : (mTileSet + 1) % setCount;
            if (mode != nullptr) mode->mTileSet = mTileSet;
            return;
        case 5:
        case 6:
            if (mPageCount == 0) return;
            // Pages wrap the same way. mPage is set before RenderPage, which reads it through
            // OnLevelChecked.
            mPage = id == 5 ? (mPage > 0 ? mPage - 1 : mPageCount - 1) : (mPage + 1 < mPageCount ? mPage + 1 : 0);
            RenderPage(mPage);
            UpdatePageButtons();
            return;
        default: return;
    }
}

void SimpleWidget_t::ButtonMouseEnter(int id) {
    if (id != -1) PlayScreenSound(mApp, "MouseEnter");
}

void SimpleWidget_t::KeyUp(int key) {
    if (key == 27) OnButton(1);
}

void SimpleWidget_t::Update() {
    BaseDialogWidget::Update();
    mEffects.Update();
}

void SimpleWidget_t::Draw(Graphics* g) {
    g->SetColor(Color::Black);
    g->FillRect(0, 0, mWidth, mHeight);
    mLoader->DrawLevelImages(g, 0);
    mEffects.Draw(g);
    // Queues an overlay at priority 0. DrawOverlay ignores the priority and paints the card
    // pictures over the widgets.
    QueueOverlay(0);
}

void SimpleWidget_t::DrawOverlay(Graphics* g, int priority) {
    (void)priority;
    // mPreviewCount is inclusive. Hidden cards are skipped, so a page with no visible card draws
    // nothing even though the bound reaches slot 0.
    for (int i = 0; i <= mPreviewCount && i < kSlots; ++i) {
        Widget* button = mLevelButtons[i];
        if (button == nullptr || !button->mVisible || mPreviews[i] == nullptr) continue;
        // Each picture sits 31 pixels right of and 54 pixels below its card's corner, shifted by
        // this widget's own position.
        const int x = mX + button->mX + 31, y = mY + button->mY + 54;
        if (In3D()) g->DrawImageF(mPreviews[i].get(), static_cast<float>(x), static_cast<float>(y));
        else g->DrawImage(mPreviews[i].get(), x, y);
    }
}

void SimpleWidget_t::DumpState(std::string& controls) {
    DumpControls("simple", mLoader.get(), controls);
    std::string slots;
    for (int i = 0; i < kSlots; ++i) {
        Widget* b = mLevelButtons[i];
        slots += StrFormat("%s{\"shown\":%s,\"enabled\":%s}", i > 0 ? "," : "",
                           b != nullptr && b->mVisible ? "true" : "false",
                           b != nullptr && !b->mDisabled ? "true" : "false");
    }
    // A comma is added only after an earlier entry, never at the start or right after an opening
    // bracket.
    if (!controls.empty() && controls.back() != '[') controls += ",";
    controls += StrFormat(
        "\n {\"owner\":\"simple\",\"page\":%d,\"pages\":%d,\"previews\":%d,\"chosen\":%d,\"tileset\":%d,"
        "\"slots\":[%s],\"labels\":{\"score\":%s,\"time\":%s,\"name\":%s,\"level\":%s}}",
        mPage, mPageCount, mPreviewCount, mChosenLevel, mTileSet, slots.c_str(),
        JsonString(WidgetLabel(mScoreLabel)).c_str(), JsonString(WidgetLabel(mTimeLabel)).c_str(),
        JsonString(WidgetLabel(mLevelNameLabel)).c_str(), JsonString(WidgetLabel(mLevelLabel)).c_str());
}

}  // namespace Kavo
