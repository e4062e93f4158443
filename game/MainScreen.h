#pragma once
// The main menu: the picture of "ui/main.txt" with two bands of drifting
// clouds, the floating heroine between two fluttering butterflies, the current
// player's name and the six menu buttons laid out in a column, plus the
// buttons the file places itself (change player, sponsor link).
#include <memory>
#include <vector>

#include "effects/AnimObject2.h"
#include "effects/DrawObject.h"
#include "effects/ScrollAnimObject.h"
#include "game/BaseDialogWidget.h"
#include "game/KeptFrame.h"

namespace Kavo {

class EffectWingsMainMenu;
class GameApp;
class UiLoader;

class MainScreen : public BaseDialogWidget {
public:
    explicit MainScreen(GameApp* app);
    ~MainScreen() override;

    void OnEnter() override;
    void OnLeave() override;
    void Draw(Graphics* g) override;
    // Over the picture it left, the menu redraws just where what it draws
    // changed (the clouds, the heroine's group); marked dirty from outside,
    // it redraws the whole screen.
    void DrawAll(WidgetFlagState* state, Graphics* g) override;
    // The same with the panels over it.
    bool DrawWithAbove(WidgetFlagState* state, Graphics* g, const std::function<void()>& above) override;
    void MarkDirty() override;
    void MarkDirtyFull() override;
    void MarkAllDirty() override;
    void DumpState(std::string& controls) override;
    void Update() override;
    void UpdateF(float fraction);
    void UpdateFrac(float fraction) override;
    void KeyUp(int key) override;
    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;
    void DialogButtonClicked(int dialogId, int buttonId) override;

    // The six menu buttons' tops within the column: each button followed by
    // an equal share of the height the buttons leave free.
    static std::vector<int> ColumnTops(int top, int height, const std::vector<int>& buttonHeights);

    GameApp* mApp;
    bool mAskForName = true;
    Widget* mNameLabel = nullptr;
    // The name label shows the current player's name.
    void RefreshNameLabel();
    std::unique_ptr<UiLoader> mLoader;
    ObjectsManager mEffects;
    AnimObject2 mWings1, mWings2;    // behind and before the heroine
    ScrollAnimObject mClouds1, mClouds2;
    bool mStopMusicOnLeave = false;
    // The floating, winged heroine at the point "Girl".
    std::unique_ptr<EffectWingsMainMenu> mWingsEffect;

private:
    bool OpaqueBackdrop() const;
    // Whether the screen was marked dirty from outside since the last draw.
    bool mWholeDirty = true;
    KeptFrame mKept;
};

}  // namespace Kavo
