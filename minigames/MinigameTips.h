#pragma once
// Tips of the minigames: every game screen opens its numbered tips through
// ShowMinigameTip, so the seen check, the text, the placing and the closing
// rule are one code for all of them.
namespace Kavo {

class DialogListener;

// Opens tip `tip` for the screen `owner` (its dialog listener receives the
// tip's button): unless force, only when the current player has not closed
// it before (without a player it opens). With arrow the window sits beside
// (x, y) pointing at it; without, its top-left corner is at (x, y).
// closeFirst closes the open tip first, which marks it seen.
void ShowMinigameTip(DialogListener* owner, int tip, int x, int y, bool force, bool arrow, bool closeFirst);
// Closes the open tip, marking it seen for the current player.
void CloseMinigameTip();

}  // namespace Kavo
