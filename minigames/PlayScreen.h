#pragma once
// The common part of the amulet, tree and memory screens: dialog 6, modal;
// a button of their own UI description only sets the dialog's result; the
// tip window's button closes the tip; tips, sounds and the cursor go through
// the virtual operations below, so a test can record them.
#include "minigames/MiniGameScreen.h"

namespace Kavo {

class PlayScreen : public MiniGameScreen {
public:
    PlayScreen();

    // The id becomes the dialog's result; no listener is told.
    void ButtonClicked(int id) override { mResult = id; }
    // The tip window's Ok.
    void DialogButtonClicked(int dialogId, int buttonId) override;

    // Tip `tip` at (x, y), unless the player has seen it and it is not
    // forced; closeFirst closes (and so marks seen) the open tip first.
    virtual void ShowTip(int tip, int x, int y, bool force, bool arrow, bool closeFirst);
    virtual void CloseTip(bool onlyIfOld);
    // The open tip's number, 22 when none is open.
    virtual int CurrentTipNumber();
    virtual void PlaySound(const char* name);
    virtual void SetCursor(int cursor);

    // The application's size (1024 x 768 without one).
    static int ScreenWidth();
    static int ScreenHeight();
    // The application delivers fractional updates itself.
    static bool SmoothUpdates();
    // The widget manager's last mouse position.
    static Point LastMousePosition();
    // A point of a UI description; (0, 0) with a debug line when missing.
    static Point ReadPoint(class UiLoader& ui, const char* name, const char* file);
};

}  // namespace Kavo
