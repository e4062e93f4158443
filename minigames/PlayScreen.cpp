/*
 * Gives the play screens their dialog setup and routes tips, sounds, the cursor and screen queries
 * to the running application. Each query has a fixed fallback for when no application exists, so
 * the screens also run without one.
 */
#include "minigames/PlayScreen.h"

#include "app/Common.h"
#include "game/GameApp.h"
#include "minigames/MinigameTips.h"
#include "platform/Debug.h"
#include "ui/UiLoader.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

// The screens use dialog id 6, shown modal.
PlayScreen::PlayScreen() : MiniGameScreen(6, true) {}

void PlayScreen::DialogButtonClicked(int dialogId, int buttonId) {
    (void)dialogId, (void)buttonId;
    // Any button of the tip dialog closes the tip.
    CloseTip(false);
}

void PlayScreen::ShowTip(int tip, int x, int y, bool force, bool arrow, bool closeFirst) {
    // closeFirst is handled here through the virtual CloseTip so that an override sees it; the
    // shared helper gets false, so the tip is not closed twice.
    if (closeFirst) CloseTip(false);
    ShowMinigameTip(this, tip, x, y, force, arrow, false);
}

void PlayScreen::CloseTip(bool onlyIfOld) {
    if (gGameApp != nullptr) gGameApp->CloseTip(onlyIfOld);
}

// Without an application this returns 22, the value that means no tip is open.
int PlayScreen::CurrentTipNumber() { return gGameApp != nullptr ? gGameApp->CurrentTipNumber() : 22; }

void PlayScreen::PlaySound(const char* name) {
    if (gGameApp != nullptr) gGameApp->PlaySound(name, true);
}

void PlayScreen::SetCursor(int cursor) {
    if (gAppBase != nullptr) gAppBase->SetCursor(cursor);
}

// Without an application the size falls back to 1024 x 768.
int PlayScreen::ScreenWidth() { return gAppBase != nullptr ? gAppBase->mWidth : 1024; }

int PlayScreen::ScreenHeight() { return gAppBase != nullptr ? gAppBase->mHeight : 768; }

// Without an application this is false.
bool PlayScreen::SmoothUpdates() { return gAppBase != nullptr && gAppBase->mVSyncUpdates; }

Point PlayScreen::LastMousePosition() {
    // Without an application or a widget manager the position is (0, 0).
    if (gAppBase == nullptr || gAppBase->mWidgetManager == nullptr) return Point(0, 0);
    return Point(gAppBase->mWidgetManager->mLastMouseX, gAppBase->mWidgetManager->mLastMouseY);
}

Point PlayScreen::ReadPoint(UiLoader& ui, const char* name, const char* file) {
    if (Point* p = ui.GetPoint(name)) return *p;
    // A missing point is logged with the file and the name, and the screen goes on with (0, 0).
    plat::OutputDebugString(StrFormat("%s: no point \"%s\", (0, 0) taken\n", file, name).c_str());
    return Point(0, 0);
}

}  // namespace Kavo
