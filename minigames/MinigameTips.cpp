/*
 * Opens and closes minigame tips through the application's tip window; closing needs a running
 * game application.
 */
#include "minigames/MinigameTips.h"

#include "game/GameApp.h"
#include "game/TipWidget.h"

namespace Kavo {

void ShowMinigameTip(DialogListener* owner, int tip, int x, int y, bool force, bool arrow, bool closeFirst) {
    if (closeFirst) CloseMinigameTip();
    // OpenTipWindow takes arrow before force, the reverse of this function's order.
    OpenTipWindow(owner, tip, x, y, arrow, force);
}

void CloseMinigameTip() {
    if (gGameApp != nullptr) gGameApp->CloseTip(false);
}

}  // namespace Kavo
