#pragma once
// The options window: music and effect volumes (applied while the slider
// moves) and the display mode (applied when the player accepts).
#include "game/FlyWidget.h"

namespace Kavo {

class GameApp;
class Checkbox;
class Slider;

class OptionsDialog : public FlyWidget_t {
public:
    OptionsDialog(const std::string& uiFile, GameApp* app);

    void Update() override;
    void ButtonClicked(int id) override;
    void CheckboxChecked(int id, bool checked) override;
    void SliderValueChanged(int id, double value) override;

    Slider* mMusic = nullptr;
    Slider* mEffects = nullptr;
    GameApp* mApp;
    Checkbox* m3D = nullptr;
    Checkbox* mFullScreen = nullptr;
    // The application's windowed flag as the full-screen box last showed it.
    bool mShownWindowed = true;
};

}  // namespace Kavo
