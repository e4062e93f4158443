#pragma once
// The tree game's screen (minigame type 4): jars, bars and drop spots placed
// from "UI/GreatTree.txt", the game's update and drawing in their order, the
// three tree tips, the hidden system pointer while the girl stands for it,
// and the one report when both jars are full (or at once on skip). The rules
// and the game's objects are TreeGame's.
#include <memory>
#include <string>

#include "minigames/PlayScreen.h"
#include "minigames/TreeGame.h"

namespace Kavo {

class UiLoader;

class GreatWidget : public PlayScreen, public TreeGameEvents {
public:
    static constexpr int kNoPointer = 11;
    static constexpr int kTipCloseTicks = 500;

    GreatWidget();
    ~GreatWidget() override;

    void OnEnter() override;
    void OnLeave() override;
    void Update() override;
    void UpdateFrac(float fraction) override;
    void Draw(Graphics* g) override;
    void MouseMove(int x, int y) override;
    void MouseDownCode(int x, int y, int clickCode) override { (void)x, (void)y, (void)clickCode; }
    void MouseUpCode(int x, int y, int clickCode) override { (void)x, (void)y, (void)clickCode; }
    void Skip() override;
    void DumpState(std::string& controls) override;

    void PlaySound(const char* name) override { PlayScreen::PlaySound(name); }
    void OnTickCounted() override;
    void OnPollenTaken() override;
    void OnDelivery() override;

    std::unique_ptr<UiLoader> ui;
    TreeGame game;
    int tipCounter = 0;
    bool firstPollenTip = false;
};

}  // namespace Kavo
