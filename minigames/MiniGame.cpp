/*
 * Keeps the end report to at most once, and only to a set listener.
 */
#include "minigames/MiniGame.h"

namespace Kavo {

void MiniGame::ReportFinished() {
    // Without a listener the flag stays unset, so a later call can still report.
    if (mFinishReported || listener == nullptr) return;
    mFinishReported = true;
    listener->OnMiniGameFinished();
}

}  // namespace Kavo
