#pragma once
// Tips: small framed windows with a text, an Ok button and an arrow that
// points at the thing explained. The board and every minigame open them once
// per player in adventure mode; the game application closes them and records
// them as shown. The page books use a second, fixed-size form of the window
// (no Ok button of their own: the book draws the window and its text).
#include <functional>
#include <memory>
#include <string>

#include "app/Matrix.h"
#include "widgets/Dialog.h"

namespace Kavo {

class DialogListener;
class UiLoader;

// The term key of tip n (0..21); empty for 15..18 and any other number.
std::string TipName(int tipNumber);

class TipWidget : public Dialog {
public:
    static constexpr int kDialogId = 1024;
    static constexpr int kWidth = 350;
    // Tip numbers are 0..21; 22 stands for "no tip".
    static constexpr int kNoTip = 22;

    // The tip form: 350 wide, as high as its text and Ok button need.
    explicit TipWidget(const std::string& text);
    // The page-book form: the given size, no content insets.
    TipWidget(const std::string& text, int width, int height);
    ~TipWidget() override;

    // Places the tip beside the point (x, y), on the side with more room,
    // with the arrow pointing at it; plays "tipwindow" when asked to.
    void PlaceBeside(int x, int y);

    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    void Move(int x, int y) override;
    void ButtonClicked(int id) override;

    std::unique_ptr<UiLoader> mLoader;
    Widget* mOkButton = nullptr;
    int mTipNumber = kNoTip;
    int mArrowX = 0, mArrowY = 0;
    bool mArrowShown = true;
    int mArrowGap = 80;
    int mTicksShown = 0;
    bool mSoundOnPlacement = true;
    Matrix3x3 mArrowMatrix;
    Image* mArrowImage = nullptr;  // IMAGE_TIP_ARROW (shared)
    bool mAutoSize = true;

private:
    void Build(int width, int height);
};

// Opens tip n for opener beside (x, y): in adventure mode only and, unless
// forced, only when the current player has not seen it yet. The tip reports
// its Ok button to the opener, which closes it with GameApp::CloseTip. Null
// when nothing opened.
TipWidget* ShowTip(DialogListener* opener, int tipNumber, int x, int y, bool arrowShown = true,
                   bool force = false);
// The same in any game mode (the minigames' tips).
TipWidget* OpenTipWindow(DialogListener* opener, int tipNumber, int x, int y, bool arrowShown, bool force);
// Opens tip n as OpenTipWindow does, placed by `place` (which plays the
// placement's sound); nothing opens when `place` finds it no place.
TipWidget* OpenPlacedTipWindow(DialogListener* opener, int tipNumber, bool force,
                               const std::function<bool(TipWidget&)>& place);

}  // namespace Kavo
