/*
 * Builds tip windows on top of Dialog and opens them through the application. A tip looks up its
 * text in the term table by the tip's key, takes its Ok button and text color from "ui/tip.txt",
 * and either sizes itself to its text or keeps a given size. PlaceBeside picks the side of the
 * target point with more screen room, mirrors the arrow through its matrix and moves the window
 * there. The opening functions skip tips the current player has already seen, let a placement
 * callback position the window, and then hand it to the application's dialog list.
 */
#include "game/TipWidget.h"

#include "game/GameApp.h"
#include "game/ResourceIds.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "ui/UiLoader.h"

namespace Kavo {

namespace {

constexpr int kImageTip = 69;
constexpr int kImageTipArrow = 71;
constexpr int kFontDefault = 0;

}  // namespace

std::string TipName(int tipNumber) {
    // Indexed by tip number and sized kNoTip.
    static const char* const kNames[TipWidget::kNoTip] = {
        "TipGreatTree1", "TipGreatTree2", "TipGreatTree3", "TipPuzzle15", "TipPuzzl15eWrongSwap",
        "TipPuzzleRules", "TipPuzzleRotateAnyRules", "TipPuzzleWrongSwap", "TipPuzzleAnyRules",
        "TipMemoryRules", "TipTreePartsRules", "TipISpy", "TipISpyHint", "TipCompletePicture",
        "TipGameTypeTumb", "", "", "", "", "TipPerls", "TipPerls2", "TipHint"};
    // Any number outside 0..21, including kNoTip itself, gives an empty name.
    if (tipNumber < 0 || tipNumber >= TipWidget::kNoTip) return std::string();
    return kNames[tipNumber];
}

TipWidget::TipWidget(const std::string& text)
    : Dialog(ResourceImageById(kImageTip), nullptr, kDialogId, false, "", text, "", BUTTONS_NONE) {
    // Build passes width 350 and height 0, but auto-size mode makes Resize replace both with
    // kWidth and the height the text needs.
    Build(kWidth, 0);
}

TipWidget::TipWidget(const std::string& text, int width, int height)
    : Dialog(ResourceImageById(kImageTip), nullptr, kDialogId, false, "", text, "", BUTTONS_NONE) {
    // mAutoSize is cleared before Build because Build reads it for the insets, and so does the
    // Resize call inside Build.
    mAutoSize = false;
    Build(width, height);
}

void TipWidget::Build(int width, int height) {
    if (Font* font = ResourceFontById(kFontDefault)) {
        SetHeaderFont(font);
        SetLinesFont(font);
        SetButtonFont(font);
    }
    // The tip form gets 40-pixel insets on every side; the page-book form gets none.
    const int inset = mAutoSize ? 40 : 0;
    mContentInsets = Insets(inset, inset, inset, inset);
    mLoader = std::make_unique<UiLoader>("ui/tip.txt", this);
    mOkButton = mLoader->GetWidget("Ok");
    mArrowImage = ResourceImageById(kImageTipArrow);
    Color lines;
    // When the layout defines TextColor, it overrides the dialog's line color.
    if (mLoader->GetPointColor("TextColor", lines)) SetColor(COLOR_LINES, lines);
    Resize(0, 0, width, height);
}

TipWidget::~TipWidget() { mLoader.reset(); }

void TipWidget::Resize(int x, int y, int width, int height) {
    if (mAutoSize) {
        width = kWidth;
        // For example, if the text needs 120 pixels at width 350 and the Ok button is 30 high, the
        // height is 120 + 30 + 40 = 190.
        height = GetPreferredHeight(kWidth);
        if (mOkButton != nullptr) height += mOkButton->mHeight + 40;
    }
    Dialog::Resize(x, y, width, height);
    if (mOkButton != nullptr) {
        // The Ok button is centred horizontally and set just above the bottom content and
        // background insets, in the dialog's own coordinates.
        mOkButton->Resize((width - mOkButton->mWidth) / 2,
                          height - mOkButton->mHeight - mContentInsets.mBottom - mBackgroundInsets.mBottom,
                          mOkButton->mWidth, mOkButton->mHeight);
    }
}

// Move goes through Resize so that the auto-size rule and the button layout are applied again.
void TipWidget::Move(int x, int y) { Resize(x, y, mWidth, mHeight); }

void TipWidget::PlaceBeside(int x, int y) {
    int left = x, top = y;
    if (mArrowShown) {
        // Without an application, a 1024 by 768 screen is assumed.
        const int screenW = gAppBase != nullptr ? gAppBase->mWidth : 1024;
        const int screenH = gAppBase != nullptr ? gAppBase->mHeight : 768;
        const int aw = mArrowImage != nullptr ? mArrowImage->GetWidth() : 0;
        const int ah = mArrowImage != nullptr ? mArrowImage->GetHeight() : 0;
        // The tip goes to the side with more room. On a 1024-wide screen, x = 700 leaves 324
        // pixels to the right, which is less than 700, so the tip goes to the left.
        const bool toLeft = screenW - x < x;
        const bool above = screenH - y < y;
        const int w = mWidth, h = mHeight, gap = mArrowGap;
        mArrowMatrix.LoadIdentity();
        if (toLeft) {
            // To the left, the window's right edge lies at x + gap and the arrow sits gap pixels
            // in from that edge, so the arrow's right edge lands on x. The -1 mirrors the arrow
            // horizontally.
            mArrowX = w - gap - aw;
            mArrowMatrix.m[0][0] = -1;
            left = x + gap - w;
        } else {
            // To the right, the window starts at x - gap and the arrow sits gap pixels in, so the
            // arrow's left edge lands on x.
            mArrowX = gap;
            left = x - gap;
        }
        // When the tip goes above, the window ends ah pixels above y. When it goes below, the
        // window starts ah pixels under y, and the arrow is flipped vertically at the window's
        // top.
        if (above) {
            mArrowY = h - 25;
            top = y - h - ah;
        } else {
            mArrowY = -23;
            mArrowMatrix.m[1][1] = -1;
            top = y + ah;
        }
        mArrowMatrix.Translate(static_cast<float>(mArrowX + aw / 2), static_cast<float>(mArrowY + ah / 2));
    }
    Move(left, top);
    if (mSoundOnPlacement) {
        if (auto* app = dynamic_cast<GameApp*>(gAppBase)) app->PlaySound("tipwindow", true);
    }
}

void TipWidget::Update() {
    ++mTicksShown;
    Dialog::Update();
}

void TipWidget::Draw(Graphics* g) {
    Dialog::Draw(g);
    if (!mArrowShown) return;
    g->PushState();
    // The arrow reaches outside the window, so the clip rectangle is cleared to draw it whole.
    // PushState and PopState restore the clipping afterwards.
    g->ClearClipRect();
    g->DrawImageMatrix(mArrowImage, mArrowMatrix, 0, 0);
    g->PopState();
}

void TipWidget::ButtonClicked(int id) {
    // A click with id -1 is ignored. Any other id is stored in mResult and reported to the
    // listener under the tip's dialog id.
    if (id == -1) return;
    mResult = id;
    if (mDialogListener != nullptr) mDialogListener->DialogButtonClicked(kDialogId, id);
}

TipWidget* ShowTip(DialogListener* opener, int tipNumber, int x, int y, bool arrowShown, bool force) {
    auto* app = dynamic_cast<GameApp*>(gAppBase);
    // ShowTip only adds the adventure-mode check to OpenTipWindow.
    if (app == nullptr || !app->IsAdventureMode()) return nullptr;
    return OpenTipWindow(opener, tipNumber, x, y, arrowShown, force);
}

TipWidget* OpenTipWindow(DialogListener* opener, int tipNumber, int x, int y, bool arrowShown, bool force) {
    return OpenPlacedTipWindow(opener, tipNumber, force, [&](TipWidget& tip) {
        tip.mArrowShown = arrowShown;
        tip.PlaceBeside(x, y);
        return true;
    });
}

TipWidget* OpenPlacedTipWindow(DialogListener* opener, int tipNumber, bool force,
                               const std::function<bool(TipWidget&)>& place) {
    auto* app = dynamic_cast<GameApp*>(gAppBase);
    if (app == nullptr) return nullptr;
    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    // With no current mode, or a tip number outside 0..21, the shown-flag check is skipped, so
    // such a tip opens even when not forced.
    if (!force && mode != nullptr && tipNumber >= 0 && tipNumber < TipWidget::kNoTip &&
        mode->mTipsShown[tipNumber])
        return nullptr;
    auto tip = std::make_unique<TipWidget>(TermTable::Instance()->GetText(TipName(tipNumber)));
    tip->mDialogListener = opener;
    tip->mTipNumber = tipNumber;
    // If place refuses, the unique_ptr still owns the tip and deletes it on return.
    if (!place(*tip)) return nullptr;
    // Ownership passes to the application only after placement has succeeded.
    TipWidget* opened = tip.release();
    app->AddDialogObject(opened);
    return opened;
}

}  // namespace Kavo
