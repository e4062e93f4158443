/*
 * Implements a message box built from a header, word-wrapped body lines and a footer, with owned
 * Yes/No, OK/Cancel or single footer buttons that live as sibling widgets in the same manager.
 * Adding, removing, resizing and re-ordering the dialog carry its buttons along, and colour
 * changes to the button-text slots are forwarded to them. Clicks arrive through ButtonClicked,
 * which stores the result and tells the dialog listener; WaitForResult pumps the host's update
 * loop until that result appears or the dialog is gone. GetPreferredHeight and Draw lay the parts
 * out with the same spacings.
 */
#include "widgets/Dialog.h"

#include <algorithm>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "graphics/Image.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

namespace {
// When lo exceeds hi, lo wins: a dialog wider than the area plus 16 pixels is pinned at -8.
int Limit(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

// Without a button image the button row is 24 pixels high.
Dialog::Dialog(Image* frameImage, Image* buttonImage, int id, bool modal,
               const std::string& header, const std::string& lines, const std::string& footer,
               int buttonMode)
    : mDialogListener(GetWidgetHost()->GetDialogListener()),
      mComponentImage(frameImage),
      mDialogHeader(header),
      mDialogFooter(footer),
      mDialogLines(lines),
      mButtonMode(buttonMode),
      mButtonHeight(buttonImage != nullptr ? buttonImage->GetHeight() : 24),
      mId(id),
      mIsModal(modal) {
    // Only these modes create buttons; in BUTTONS_FOOTER the footer text becomes the single
    // button's label and is not drawn as a line, and any other mode has no buttons.
    if (buttonMode == BUTTONS_YES_NO || buttonMode == BUTTONS_OK_CANCEL) {
        mYesButton = new DialogButton(buttonImage, ID_YES, this);
        mNoButton = new DialogButton(buttonImage, ID_NO, this);
        mYesButton->mLabel = buttonMode == BUTTONS_YES_NO ? "YES" : "OK";
        mNoButton->mLabel = buttonMode == BUTTONS_YES_NO ? "NO" : "CANCEL";
    } else if (buttonMode == BUTTONS_FOOTER) {
        mYesButton = new DialogButton(buttonImage, ID_YES, this);
        mYesButton->mLabel = footer;
    }
    mHasAlpha = true;
    mHasTransparencies = true;
    mPriority = 1;
    static const int kColors[][3] = {{255, 255, 255}, {255, 255, 0},   {255, 255, 255},
                                     {255, 255, 255}, {255, 255, 255}, {80, 80, 80},
                                     {255, 255, 255}};
    SetColorsRGB(kColors, 7);
    // Image-less buttons get black label and hover text; this is the Dialog override of SetColor,
    // so the colour reaches both buttons.
    if (buttonImage == nullptr) {
        SetColor(COLOR_BUTTON_TEXT, Color(0, 0, 0));
        SetColor(COLOR_BUTTON_TEXT_HILITE, Color(0, 0, 0));
    }
}

Dialog::~Dialog() {
    // Clears the flag of each WaitForResult still running on this dialog, so each returns without
    // touching the deleted object.
    for (bool* alive : mWaitFlags) *alive = false;
    delete mYesButton;
    delete mNoButton;
    delete mHeaderFont;
    delete mLinesFont;
}

void Dialog::SetButtonFont(Font* font) {
    if (mYesButton != nullptr) mYesButton->SetFont(font);
    if (mNoButton != nullptr) mNoButton->SetFont(font);
}

void Dialog::SetHeaderFont(Font* font) {
    delete mHeaderFont;
    mHeaderFont = font != nullptr ? font->Duplicate() : nullptr;
}

void Dialog::SetLinesFont(Font* font) {
    delete mLinesFont;
    mLinesFont = font != nullptr ? font->Duplicate() : nullptr;
}

// Creates default system fonts, 14 for the header and 12 for the lines, only for slots still
// empty; both GetPreferredHeight and Draw call it, so either can run first.
void Dialog::EnsureFonts() {
    WidgetHost* host = GetWidgetHost();
    if (mHeaderFont == nullptr)
        mHeaderFont =
            host->CreateSysFont("Arial Unicode MS", 14, ANSI_CHARSET, false, false, false);
    if (mLinesFont == nullptr)
        mLinesFont =
            host->CreateSysFont("Arial Unicode MS", 12, ANSI_CHARSET, false, false, false);
}

int Dialog::GetPreferredHeight(int width) {
    EnsureFonts();
    int h = mContentInsets.mTop + mContentInsets.mBottom + mBackgroundInsets.mTop +
            mBackgroundInsets.mBottom;
    bool something = false;
    if (!mDialogHeader.empty()) {
        // Header height minus its ascent padding matches the advance Draw uses.
        if (mHeaderFont != nullptr) h += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
        something = true;
    }
    if (!mDialogLines.empty()) {
        if (something) h += mSpaceAfterHeader;
        if (mLinesFont != nullptr) {
            Graphics g;
            g.SetFont(mLinesFont);
            // Same text width as Draw: the 4 covers the 2-pixel margin Draw leaves on each side.
            int textWidth = width - mContentInsets.mLeft - mContentInsets.mRight -
                            mBackgroundInsets.mLeft - mBackgroundInsets.mRight - 4;
            h += g.MeasureWordWrappedHeight(textWidth, mDialogLines,
                                            mLinesFont->GetLineSpacing() + mLineSpacingOffset);
        }
        something = true;
    }
    // The footer counts only when drawn as a line; in footer-button mode it is the button label.
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        if (something) h += 8;
        if (mHeaderFont != nullptr) h += mHeaderFont->GetLineSpacing();
        something = true;
    }
    if (mYesButton != nullptr) {
        if (something) h += 8;
        // Button row: an 8-pixel gap above when any text precedes it, then the button height and 8
        // pixels below.
        h += mButtonHeight + 8;
    }
    return h;
}

bool Dialog::IsModal() { return mIsModal; }

int Dialog::WaitForResult(bool killAfterwards) {
    bool alive = true;
    mWaitFlags.push_back(&alive);
    // The id and host are read before the loop, as the dialog may be deleted while the host runs.
    int id = mId;
    WidgetHost* host = GetWidgetHost();
    bool running;
    // Runs host update steps until this dialog is deleted, the host stops, the dialog leaves its
    // manager, or a click stores a result.
    do {
        running = host->UpdateAppStep();
    } while (alive && running && mWidgetManager != nullptr && mResult == NO_RESULT);
    // A dialog deleted during the wait ends it; nothing of it may be touched.
    if (!alive) return NO_RESULT;
    std::erase(mWaitFlags, &alive);
    int result = mResult;
    // The kill goes through the host by the saved id, after the result has been copied out.
    if (killAfterwards) host->KillDialog(id);
    return result;
}

void Dialog::AddedToManager(WidgetManager* manager) {
    Widget::AddedToManager(manager);
    // The buttons are separate widgets, so they join and leave the manager with the dialog while
    // the dialog keeps ownership of them.
    if (mYesButton != nullptr) manager->AddWidget(mYesButton);
    if (mNoButton != nullptr) manager->AddWidget(mNoButton);
}

void Dialog::RemovedFromManager(WidgetManager* manager) {
    Widget::RemovedFromManager(manager);
    if (mYesButton != nullptr) manager->RemoveWidget(mYesButton);
    if (mNoButton != nullptr) manager->RemoveWidget(mNoButton);
}

void Dialog::Draw(Graphics* g) {
    EnsureFonts();
    const Insets& bi = mBackgroundInsets;
    const Insets& ci = mContentInsets;
    if (mComponentImage != nullptr) {
        g->DrawImageBox(Rect(bi.mLeft, bi.mTop, mWidth - bi.mRight - bi.mLeft,
                             mHeight - bi.mBottom - bi.mTop),
                        mComponentImage);
    } else {
        g->SetColor(GetColor(COLOR_OUTLINE));
        // Fallback frame: outline and fill are inset 12 pixels, and two translucent black bands
        // along the right and bottom edges form a drop shadow offset by 12.
        g->DrawRect(12, 12, mWidth - 25, mHeight - 25);
        g->SetColor(GetColor(COLOR_BKG));
        g->FillRect(13, 13, mWidth - 26, mHeight - 26);
        g->SetColor(Color(0, 0, 0, 128));
        g->FillRect(mWidth - 12, 24, 12, mHeight - 36);
        g->FillRect(24, mHeight - 12, mWidth - 24, 12);
    }
    int y = ci.mTop + bi.mTop;
    if (!mDialogHeader.empty() && mHeaderFont != nullptr) {
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(COLOR_HEADER));
        int pad = mHeaderFont->GetAscentPadding();
        DrawCenteredLine(g, y + mHeaderFont->GetAscent() - pad, mDialogHeader);
        // The body starts below the header plus mSpaceAfterHeader.
        y += mHeaderFont->GetHeight() - pad + mSpaceAfterHeader;
    }
    int t = 0;
    if (!mDialogLines.empty() && mLinesFont != nullptr) {
        g->SetFont(mLinesFont);
        g->SetColor(GetColor(COLOR_LINES));
        t = DrawWordWrapped(
            g, Rect(bi.mLeft + ci.mLeft + 2, y, mWidth - ci.mRight - bi.mLeft - ci.mLeft - bi.mRight - 4, 0),
            mDialogLines, mLinesFont->GetLineSpacing() + mLineSpacingOffset, mTextAlign);
    }
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER && mHeaderFont != nullptr) {
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(COLOR_FOOTER));
        // The footer sits one header line spacing plus 8 pixels below the body, offset by the
        // value DrawWordWrapped returned.
        DrawCenteredLine(g, y + t + mHeaderFont->GetLineSpacing() + 8, mDialogFooter);
    }
}

void Dialog::ZOrderChanged() {
    if (mWidgetManager == nullptr) return;
    // The buttons share the dialog's area, so they are put back in front of it whenever its order
    // in the manager changes.
    if (mNoButton != nullptr) mWidgetManager->PutInFront(mNoButton, this);
    if (mYesButton != nullptr) mWidgetManager->PutInFront(mYesButton, this);
}

void Dialog::SetColor(int index, const Color& color) {
    Widget::SetColor(index, color);
    // Maps the dialog's button-text slots to the button's COLOR_LABEL (0) and COLOR_LABEL_HILITE
    // (1); other indices stay with the dialog only.
    int buttonIndex = index == COLOR_BUTTON_TEXT ? 0 : index == COLOR_BUTTON_TEXT_HILITE ? 1 : -1;
    if (buttonIndex < 0) return;
    if (mYesButton != nullptr) mYesButton->SetColor(buttonIndex, color);
    if (mNoButton != nullptr) mNoButton->SetColor(buttonIndex, color);
}

void Dialog::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    const Insets& bi = mBackgroundInsets;
    const Insets& ci = mContentInsets;
    int buttonY = y + height - ci.mBottom - bi.mBottom - mButtonHeight;
    if (mYesButton != nullptr && mNoButton != nullptr) {
        // Two buttons split the inner width minus side padding and the gap: width 400, zero
        // insets, padding 10 and gap 20 give 180 each, placed at x+10 and x+210.
        int buttonWidth = (width - 2 * mButtonSidePadding - ci.mLeft - ci.mRight - bi.mLeft -
                           bi.mRight - mButtonHorzSpacing) /
                          2;
        int yesX = x + bi.mLeft + ci.mLeft + mButtonSidePadding;
        mYesButton->Resize(yesX, buttonY, buttonWidth, mButtonHeight);
        mNoButton->Resize(yesX + buttonWidth + mButtonHorzSpacing, buttonY, buttonWidth,
                          mButtonHeight);
    } else if (mYesButton != nullptr) {
        // A single button spans the whole inner width, without side padding.
        mYesButton->Resize(x + bi.mLeft + ci.mLeft, buttonY,
                           width - ci.mRight - bi.mRight - bi.mLeft - ci.mLeft, mButtonHeight);
    }
}

void Dialog::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    // Only a single click starts a drag; the grab point is kept relative to the dialog.
    if (mDraggable && clickCount == 1) {
        GetWidgetHost()->SetCursor(CURSOR_DRAGGING);
        mDragMouseX = x;
        mDragMouseY = y;
        mDragging = true;
    }
}

void Dialog::MouseDownCode(int x, int y, int clickCode) { Widget::MouseDownCode(x, y, clickCode); }

void Dialog::MouseUp(int, int, int, int) {
    if (!mDragging) return;
    GetWidgetHost()->SetCursor(CURSOR_POINTER);
    mDragging = false;
}

void Dialog::MouseUpCode(int x, int y, int clickCode) { Widget::MouseUpCode(x, y, clickCode); }

void Dialog::MouseUpAt(int, int) {}

void Dialog::MouseDrag(int x, int y) {
    if (!mDragging || mWidgetManager == nullptr) return;
    int areaWidth = mWidgetManager->mWidth, areaHeight = mWidgetManager->mHeight;
    // Lets the dialog pass any edge of the manager area by at most 8 pixels.
    int newX = Limit(mX + x - mDragMouseX, -8, areaWidth - mWidth + 8);
    int newY = Limit(mY + y - mDragMouseY, -8, areaHeight - mHeight + 8);
    // Re-bases the grab point to where the pointer now sits on the moved dialog, clamped 8 pixels
    // inside its edges, so clamped motion does not build up an offset.
    mDragMouseX = Limit(x + mX - newX, 8, mWidth - 9);
    mDragMouseY = Limit(y + mY - newY, 8, mHeight - 9);
    Move(newX, newY);
}

void Dialog::ButtonPress(int id) {
    // Presses are only forwarded; they set no result, so WaitForResult keeps waiting.
    if ((id == ID_YES || id == ID_NO) && mDialogListener != nullptr)
        mDialogListener->DialogButtonPress(mId, id);
}

void Dialog::ButtonClicked(int id) {
    if (id != ID_YES && id != ID_NO) return;
    // The result is stored before the listener runs; it ends the WaitForResult loop on its next
    // check.
    mResult = id;
    if (mDialogListener != nullptr) mDialogListener->DialogButtonClicked(mId, id);
}

}  // namespace Kavo
