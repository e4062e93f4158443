#pragma once
// The heroine in every garment the player has won. Entered from the board
// right after a garment is won, the figure first shows the older garments;
// after a pause the new one fades in at its place with a burst of sparkles
// and is put on. Back (or Escape) returns to the board.
#include <memory>

#include "effects/DrawObject.h"
#include "effects/Picture.h"
#include "game/BaseDialogWidget.h"
#include "game/ClothesCatalogue.h"

namespace Kavo {

class GameApp;
class UiLoader;

class ClothesWidget_t : public BaseDialogWidget {
public:
    explicit ClothesWidget_t(GameApp* app);
    ~ClothesWidget_t() override;

    void OnEnter() override;
    void Update() override;
    void UpdateFrac(float frac) override;
    void Draw(Graphics* g) override;
    void KeyUp(int key) override;
    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;
    void DumpState(std::string& controls) override;

    // The figure wears the bare girl and the garments won: all of them, or
    // all but the newest.
    void DressFigure(bool all);
    // The newest garment won starts to fade in.
    void ShowNewGarment();

    GameApp* mApp;
    std::unique_ptr<UiLoader> mLoader;
    DressedGirl mFigure;
    int mTestCounter = 1;  // catalogue index + 1 of the garment button 2 adds
    ObjectsManager mEffects;
    FadingPicture mNewPicture;
    ClothesItem* mNewGarment = nullptr;
    int mPause = 0;
};

}  // namespace Kavo
