#pragma once
// The banner that slides in when a level starts: the game type, the level's
// name and its stage and level numbers. It slides out by itself.
#include "game/FlyWidget.h"
#include "game/NumberLabelWidget.h"

namespace Kavo {

class ButtonWidget;

class LayoutNameWidget : public FlyMessage, public NumberLabelListener {
public:
    explicit LayoutNameWidget(const std::string& uiFile);
    // 0 "GameUsual", 1 "GameSwapColl", 2 "GameOneColl"; other types leave
    // the label as it is.
    void SetGameType(int type);

    ButtonWidget* mGameTypeLabel = nullptr;
    ButtonWidget* mLevelNameLabel = nullptr;
    ButtonWidget* mStageLabel = nullptr;
};

}  // namespace Kavo
