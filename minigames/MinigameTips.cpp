#include "minigames/MinigameTips.h"

#include "game/PlayerProfile.h"
#include "game/UsersManager.h"

namespace Kavo {

void ShowMinigameTip(DialogListener* owner, int tip, int x, int y, bool force, bool arrow, bool closeFirst) {
    (void)owner, (void)x, (void)y, (void)arrow;
    if (closeFirst) CloseMinigameTip();
    ModeProgress* progress = UsersManager::Instance().CurrentMode();
    if (!force && progress != nullptr && tip >= 0 && tip < ModeProgress::TIP_COUNT && progress->mTipsShown[tip]) return;
}

void CloseMinigameTip() {}

}  // namespace Kavo
