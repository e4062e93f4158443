/*
 * Runs the wardrobe screen. It lays itself out from "ui/clothes.txt" and dresses a figure from the
 * current mode's won garments. It reveals the newest garment by fading its picture in with a
 * particle burst, then puts it on the figure. OnEnter reads mScreenArgs[0] to choose full dressing
 * or a 150-update pause before the reveal. Update counts the pause down and puts the garment on
 * once the fade reports done. Button 1 leaves to screen 30; button 2 awards catalogue items one by
 * one.
 */
#include "game/ClothesWidget.h"

#include "app/Common.h"
#include "effects/ParticleSystem.h"
#include "game/GameApp.h"
#include "game/ScreenCommon.h"
#include "game/StateDump.h"
#include "game/UsersManager.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "ui/UiLoader.h"
#include "widgets/WidgetContainer.h"

namespace Kavo {

ClothesWidget_t::ClothesWidget_t(GameApp* app) : BaseDialogWidget(4, false), mApp(app) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_UPDATE | WIDGETFLAGS_MARK_DIRTY;
    mLoader = std::make_unique<UiLoader>("ui/clothes.txt", this);
    mFigure.Clear();
    // The figure's origin is the layout point GirlPos; without it the origin stays at (0,0).
    if (const Point* at = mLoader->GetPoint("GirlPos")) mFigure.mX = at->mX, mFigure.mY = at->mY;
}

ClothesWidget_t::~ClothesWidget_t() {
    mEffects.Clear();
    mLoader.reset();
}

void ClothesWidget_t::DressFigure(bool all) {
    ClothesCatalogue& catalogue = TheClothesCatalogue();
    mFigure.Clear();
    // The base figure goes on first; PutOn ignores null if the catalogue has no "girl".
    mFigure.PutOn(catalogue.FindByName("girl"));
    if (ModeProgress* mode = UsersManager::Instance().CurrentMode()) {
        // With all false, the newest won garment is left off so it can be revealed. For example,
        // won {3,7,9} puts on items 3 and 7. An empty list puts on nothing.
        const size_t count = mode->mGarmentsWon.size() - (all || mode->mGarmentsWon.empty() ? 0 : 1);
        for (size_t i = 0; i < count; ++i) mFigure.PutOn(catalogue.ItemByIndex(mode->mGarmentsWon[i]));
    }
    mFigure.Sort();
}

void ClothesWidget_t::OnEnter() {
    // 0 dresses fully. 1 holds the newest garment back and waits 150 updates before revealing it.
    // Any other value holds it back with no pause, so no reveal follows.
    const int arriving = mScreenArgs[0];
    mNewGarment = nullptr;
    mPause = arriving == 1 ? 150 : 0;
    DressFigure(arriving == 0);
    // Reset, so the next entry dresses fully unless the value is set again.
    mScreenArgs[0] = 0;
    PlayMainMenuMusic(mApp);
}

void ClothesWidget_t::ShowNewGarment() {
    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    if (mode == nullptr || mode->mGarmentsWon.empty()) return;
    ClothesItem* item = TheClothesCatalogue().ItemByIndex(mode->mGarmentsWon.back());
    if (item == nullptr) return;
    mNewGarment = item;
    // The cast gives null for an image that is not a MemoryImage.
    mNewPicture.SetImage(dynamic_cast<MemoryImage*>(item->mImage));
    mNewPicture.mAlpha = 0;
    mNewPicture.mTarget = 255.0f;
    mNewPicture.mStep = 1.5f;
    mNewPicture.mCentred = false;
    // The picture sits at the garment's first draw position, or at the figure's origin when there
    // is none.
    const ClothesDrawPosition first = item->mDrawPositions.empty() ? ClothesDrawPosition() : item->mDrawPositions[0];
    mNewPicture.mX = static_cast<float>(mFigure.mX) + first.mX;
    mNewPicture.mY = static_cast<float>(mFigure.mY) + first.mY;
    const int w = item->mImage != nullptr ? item->mImage->GetWidth() : 0;
    const int h = item->mImage != nullptr ? item->mImage->GetHeight() : 0;
    auto* burst = new ParticleSystem();
    burst->Load("particles/addinroom.ini");
    if (burst->EmitterCount() > 0) {
        EmitterDefinition& def = burst->Emitter(0)->def;
        // The emitter's area spans the image, and the burst is centred on it. For example, an
        // 80x60 image gives ranges "0,80" and "0,60" and a centre at mX+40, mY+30.
        def.width.Parse(StrFormat("0,%d", w));
        def.height.Parse(StrFormat("0,%d", h));
    }
    burst->SetPosition(mNewPicture.mX + static_cast<float>(w / 2), mNewPicture.mY + static_cast<float>(h / 2));
    mEffects.Add(burst, 0);
    PlayScreenSound(mApp, "addclothes");
}

void ClothesWidget_t::Update() {
    BaseDialogWidget::Update();
    // The pause reaches 0 once, so a pause of 150 starts the reveal on the 150th update.
    if (mPause > 0 && --mPause == 0) ShowNewGarment();
    // When the fade reports done, the garment joins the figure and the picture is no longer drawn.
    if (mNewGarment != nullptr && mNewPicture.Update()) {
        mFigure.PutOn(mNewGarment);
        mFigure.Sort();
        mNewGarment = nullptr;
    }
    mEffects.Update();
    // Without vsync updates, the fractional step runs here as one whole frame.
    if (gAppBase == nullptr || !gAppBase->mVSyncUpdates) UpdateFrac(1.0f);
}

void ClothesWidget_t::UpdateFrac(float frac) {
    mEffects.UpdateF(frac);
    mFigure.UpdateF(frac);
}

void ClothesWidget_t::Draw(Graphics* g) {
    // Layout layers 0 and 1 first, then the figure, the fading picture and the effects on top.
    mLoader->DrawLevelImages(g, 0);
    mLoader->DrawLevelImages(g, 1);
    mFigure.Draw(g);
    if (mNewGarment != nullptr) mNewPicture.Draw(g, 255.0f);
    mEffects.Draw(g);
}

void ClothesWidget_t::ButtonClicked(int id) {
    PlayScreenSound(mApp, "MouseDown");
    if (id == 1) {
        if (mApp != nullptr) mApp->SwitchScreen(30);
    } else if (id == 2) {
        // Each click tries the catalogue item at index mTestCounter - 1 and advances the counter
        // whether or not it was awarded. Items that are missing or already worn, or clicks with no
        // current mode, award nothing.
        ClothesItem* item = TheClothesCatalogue().ItemByIndex(mTestCounter - 1);
        ModeProgress* mode = UsersManager::Instance().CurrentMode();
        if (item != nullptr && mode != nullptr && !mFigure.IsWorn(item)) {
            mode->mGarmentsWon.push_back(mTestCounter - 1);
            ShowNewGarment();
        }
        ++mTestCounter;
        mFigure.Sort();
    }
}

void ClothesWidget_t::ButtonMouseEnter(int id) {
    if (id != -1) PlayScreenSound(mApp, "MouseEnter");
}

void ClothesWidget_t::KeyUp(int key) {
    // Key 27, Escape, acts as the leave button.
    if (key == 27) ButtonClicked(1);
}

void ClothesWidget_t::DumpState(std::string& controls) {
    DumpControls("clothes", mLoader.get(), controls);
    std::string worn;
    for (const ClothesItem* item : mFigure.mWorn)
        worn += (worn.empty() ? "" : ",") + JsonString(item->mName);
    // A comma goes in only after an earlier entry, which keeps the JSON array valid.
    if (!controls.empty() && controls.back() != '[') controls += ",";
    // For example: {"owner":"clothes","worn":["girl"],"fading":"","pause":0}.
    controls += StrFormat("\n {\"owner\":\"clothes\",\"worn\":[%s],\"fading\":%s,\"pause\":%d}", worn.c_str(),
                          JsonString(mNewGarment != nullptr ? mNewGarment->mName : std::string()).c_str(), mPause);
}

}  // namespace Kavo
