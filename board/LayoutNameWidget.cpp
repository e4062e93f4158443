/*
 * Builds the level-start banner from a UI file, binding its three labels by widget name. It fills
 * the game-type label with a looked-up term.
 */
#include "board/LayoutNameWidget.h"

#include "game/TermTable.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"

namespace Kavo {

LayoutNameWidget::LayoutNameWidget(const std::string& uiFile) : FlyMessage(uiFile, "") {
    mGameTypeLabel = mLoader->RequireWidget<ButtonWidget>("GameTypeLbl", "label");
    mLevelNameLabel = mLoader->RequireWidget<ButtonWidget>("LevelName", "label");
    mStageLabel = mLoader->RequireWidget<ButtonWidget>("Stage", "label");
}

void LayoutNameWidget::SetGameType(int type) {
    // Indexed by game type: 0 plain, 1 swap-collection, 2 one-collection.
    static const char* const kTerms[3] = {"GameUsual", "GameSwapColl", "GameOneColl"};
    if (type < 0 || type > 2) return;
    mGameTypeLabel->mLabel = TermTable::Instance()->GetText(kTerms[type]);
}

}  // namespace Kavo
