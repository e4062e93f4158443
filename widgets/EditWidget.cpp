/*
 * Implements the one-line edit field. KeyChar and KeyDown both funnel into ProcessKey, which edits
 * mString, the caret mCursorPos and the selection anchor mHilitePos. It then trims the text to the
 * limits, clamps the caret, scrolls, lets the listener veto the new text and records a one-step
 * undo snapshot. Mouse handlers place the caret through GetCharAt and select words through
 * SelectWord. Drawing and measuring use GetDisplayString, so a password character masks both, and
 * mLeftPos gives the first visible character. Fonts given to the field are duplicated and owned by
 * it.
 */
#include "widgets/EditWidget.h"

#include <algorithm>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

// The rows fill the colour slots in enum order: white background, black outline, text and
// selection fill, and white selected text.
EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mEditListener(listener) {
    static const int kColors[][3] = {
        {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
    SetColorsRGB(kColors, 5);
}

// Frees the duplicated main font and every width-check duplicate, which the field owns.
EditWidget::~EditWidget() {
    delete mFont;
    ClearWidthCheckFonts();
}

// The mask string is rebuilt only when its length differs from mString, so repeated calls cost
// nothing while the length holds.
std::string& EditWidget::GetDisplayString() {
    if (mPasswordChar == 0) return mString;
    if (mPasswordDisplayString.size() != mString.size())
        mPasswordDisplayString.assign(mString.size(), mPasswordChar);
    return mPasswordDisplayString;
}

// Reports no key as held while the field is outside a manager.
bool EditWidget::KeyHeld(int key) {
    return mWidgetManager != nullptr && mWidgetManager->IsKeyDown(key);
}

// Both ends are clamped into the display string. For example, (-3, 100) on "abc" measures all of
// "abc", and (2, 1) measures an empty string. Without a font the width is 0.
int EditWidget::TextWidth(int from, int to) {
    if (mFont == nullptr) return 0;
    const std::string& s = GetDisplayString();
    int len = static_cast<int>(s.size());
    from = std::clamp(from, 0, len);
    to = std::clamp(to, from, len);
    return mFont->StringWidth(s.substr(from, to - from));
}

// Stores a duplicate, so the caller keeps its own font. Any previous width checks are dropped, and
// the new check font gets -1, which means it uses mMaxPixels.
void EditWidget::SetFont(Font* font, Font* widthCheckFont) {
    delete mFont;
    mFont = font != nullptr ? font->Duplicate() : nullptr;
    ClearWidthCheckFonts();
    if (widthCheckFont != nullptr) AddWidthCheckFont(widthCheckFont, -1);
}

// A null font is ignored. A maxWidth of zero or less falls back to mMaxPixels when limits are
// checked.
void EditWidget::AddWidthCheckFont(Font* font, int maxWidth) {
    if (font == nullptr) return;
    mWidthCheckList.push_back({font->Duplicate(), maxWidth});
}

void EditWidget::ClearWidthCheckFonts() {
    for (WidthCheck& wc : mWidthCheckList) delete wc.mFont;
    mWidthCheckList.clear();
}

// The caret goes to the end and the anchor to 0, which selects all of the new text. For empty text
// the two coincide and count as no selection.
void EditWidget::SetText(const std::string& text, bool scrollToStart) {
    mString = text;
    mCursorPos = static_cast<int>(mString.size());
    mHilitePos = 0;
    if (scrollToStart)
        mLeftPos = 0;
    else
        ScrollToCaret(true);
    MarkDirty();
}

// Only ASCII letters, digits and underscore count, so extended characters act as word breaks.
bool EditWidget::IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The y coordinate is ignored. A character counts as passed once x reaches its midpoint plus 5
// pixels. For example, if the first visible character spans widths 0 to 10, the caret moves past
// it only when x is 10 or more.
int EditWidget::GetCharAt(int x, int) {
    int len = static_cast<int>(GetDisplayString().size());
    int result = std::clamp(mLeftPos, 0, len);
    for (int i = result; i < len; i++) {
        int w1 = TextWidth(mLeftPos, i);
        int w2 = TextWidth(mLeftPos, i + 1);
        if (x >= (w1 + w2) / 2 + 5)
            result = i + 1;
        else
            break;  // widths only grow: no later character lies left of x
    }
    return result;
}

// Does nothing when the caret is at or past the end. Otherwise the anchor moves back over word
// characters and the caret moves forward to the end of the word. For example, on "ab cd" a caret
// at 3 gives anchor 3 and caret 5, which selects "cd".
void EditWidget::SelectWord() {
    const std::string& s = GetDisplayString();
    int len = static_cast<int>(s.size());
    if (mCursorPos >= len) return;
    mHilitePos = mCursorPos;
    while (mHilitePos > 0 && IsWordChar(s[mHilitePos - 1])) mHilitePos--;
    while (mCursorPos < len - 1 && IsWordChar(s[mCursorPos + 1])) mCursorPos++;
    if (mCursorPos < len) mCursorPos++;
}

// Big steps of 10 serve jumps such as Home or pasting, and single steps serve typing and mouse
// moves. Scrolling left is a plain loop, because it stops as soon as the caret index is visible.
void EditWidget::ScrollToCaret(bool bigSteps) {
    int step = bigSteps ? 10 : 1;
    while (mCursorPos < mLeftPos) {
        mLeftPos = std::max(0, mLeftPos - step);
        MarkDirty();
    }
    if (mFont == nullptr || mWidth <= 8) return;
    // The first visible index moves on by `step` (at most to the last
    // character) while the caret lies at or beyond the right edge. Widths
    // of prefixes only grow, so the stopping point is found by halving the
    // number of steps instead of measuring the text once per step.
    const int last = std::max(0, static_cast<int>(GetDisplayString().size()) - 1);
    const int caretWidth = TextWidth(0, mCursorPos);
    const int start = mLeftPos;
    // Measures the width from the left edge to the caret. The 8 pixels are the 4-pixel text
    // margins on both sides that Draw uses.
    auto beyond = [&](int left) { return caretWidth - TextWidth(0, left) >= mWidth - 8; };
    // Scrolling right is only needed when the caret already sits past the right edge and there is
    // room left to advance.
    if (start >= last || !beyond(start)) return;
    auto leftAfter = [&](int64_t k) { return static_cast<int>(std::min<int64_t>(start + k * step, last)); };
    int64_t lo = 0;                                   // beyond(leftAfter(lo)) holds
    // This is the step count, rounded up, that reaches the last character. For example, start 0,
    // last 25 and step 10 give 3, and start + 30 is capped at 25.
    int64_t hi = (int64_t(last) - start + step - 1) / step;  // leftAfter(hi) == last
    if (beyond(leftAfter(hi))) {
        lo = hi;  // even the last character is too far: stop there
    } else {
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (beyond(leftAfter(mid)))
                lo = mid;
            else
                hi = mid;
        }
        // The loop keeps beyond true at lo and false at hi, so hi is the fewest steps that bring
        // the caret into view, the same stop a one-step-at-a-time loop would reach.
        lo = hi;
    }
    mLeftPos = leftAfter(lo);
    MarkDirty();
}

// A negative mMaxChars means no character cap. When width-check fonts exist they replace the main
// font's pixel check entirely, and a limit of zero or less disables that check.
bool EditWidget::ExceedsLimits(const std::string& text) {
    if (mMaxChars >= 0 && static_cast<int>(text.size()) > mMaxChars) return true;
    if (!mWidthCheckList.empty()) {
        for (WidthCheck& wc : mWidthCheckList) {
            const int limit = wc.mWidth > 0 ? wc.mWidth : mMaxPixels;
            if (limit > 0 && wc.mFont->StringWidth(text) > limit) return true;
        }
    } else if (mFont != nullptr && mMaxPixels > 0 && mFont->StringWidth(text) > mMaxPixels) {
        return true;
    }
    return false;
}

namespace {

// Drops characters from the end until the text is at most `limit` pixels
// wide in `font`. Prefix widths only grow, so the longest prefix that fits
// is found by halving rather than by measuring once per dropped character.
void TrimToWidth(std::string& text, Font* font, int limit) {
    // For example, if the text is 120 pixels wide and the limit is 100, the search keeps the
    // longest prefix that is at most 100 pixels wide.
    if (limit <= 0 || text.empty() || font->StringWidth(text) <= limit) return;
    size_t lo = 0, hi = text.size();  // prefix lo fits (or is empty), prefix hi does not
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (font->StringWidth(text.substr(0, mid)) <= limit)
            lo = mid;
        else
            hi = mid;
    }
    text.resize(lo);
}

}  // namespace

// Trims mString in place: first to mMaxChars, then through each width-check font in turn, or
// through the main font with mMaxPixels if there are none. The caret is brought back in range by
// ProcessKey afterwards.
void EditWidget::ApplyLimits() {
    if (mMaxChars >= 0 && static_cast<int>(mString.size()) > mMaxChars) mString.resize(mMaxChars);
    if (!mWidthCheckList.empty()) {
        for (WidthCheck& wc : mWidthCheckList)
            TrimToWidth(mString, wc.mFont, wc.mWidth > 0 ? wc.mWidth : mMaxPixels);
    } else if (mFont != nullptr) {
        TrimToWidth(mString, mFont, mMaxPixels);
    }
}

void EditWidget::ProcessKey(int key, char c) {
    // Keys 16 and 17 are the ones read below as shift and ctrl. Pressing either alone changes
    // nothing.
    if (key == 16 || key == 17) return;
    bool shift = KeyHeld(16), ctrl = KeyHeld(17);
    // Without shift, any selection is dropped at the end unless a branch clears this flag.
    bool dropSelection = !shift;
    bool modified = false;
    bool entered = false;  // Enter: told to the listener at the very end
    // Shift with no anchor starts a selection at the caret, so movement keys extend it.
    if (shift && mHilitePos == -1) mHilitePos = mCursorPos;
    // These snapshots serve both the listener's veto and the undo record.
    std::string oldString = mString;
    int oldCursor = mCursorPos, oldHilite = mHilitePos;

    // An anchor equal to the caret counts as no selection.
    auto hasSelection = [&] { return mHilitePos != -1 && mHilitePos != mCursorPos; };
    // Bounds are clamped, so a stale anchor past the end cannot break substr. The caret lands
    // where the removed text began.
    auto eraseSelection = [&] {
        int len = static_cast<int>(mString.size());
        int start = std::clamp(std::min(mHilitePos, mCursorPos), 0, len);
        int end = std::clamp(std::max(mHilitePos, mCursorPos), start, len);
        mString = mString.substr(0, start) + mString.substr(end);
        mCursorPos = start;
        mHilitePos = -1;
        modified = true;
    };
    // A character that the font draws with zero width is refused.
    auto charFits = [&](char ch) {
        return mFont == nullptr || mFont->StringWidth(std::string(1, ch)) > 0;
    };

    unsigned char code = static_cast<unsigned char>(c);
    WidgetHost* host = GetWidgetHost();
    // Code 3 copies the selection and code 24 copies it and then erases it. Copying takes the
    // display string, so a masked field copies mask characters.
    if (code == 3 || code == 24) {
        if (hasSelection()) {
            const std::string& s = GetDisplayString();
            int len = static_cast<int>(s.size());
            int start = std::clamp(std::min(mHilitePos, mCursorPos), 0, len);
            int end = std::clamp(std::max(mHilitePos, mCursorPos), start, len);
            host->CopyToClipboard(s.substr(start, end - start));
            if (code == 24) eraseSelection();
        }
        // Copying keeps the selection. After a cut, eraseSelection has already cleared the anchor.
        if (code == 3) dropSelection = false;
    } else if (code == 22) {
        // Pasting stops at the first CR or LF and skips characters of zero width or ones the
        // listener refuses. Limits are tested only at 64, 128, 256 and so on pasted characters,
        // which keeps long clipboards cheap; ApplyLimits trims the rest exactly.
        std::string clip = host->GetClipboard();
        if (!clip.empty()) {
            std::string insert;
            size_t nextCheck = 64;
            for (char ch : clip) {
                if (ch == 13 || ch == 10) break;
                if ((mFont == nullptr || mFont->CharWidth(ch) != 0) &&
                    (mEditListener == nullptr || mEditListener->AllowChar(mId, ch)))
                    insert += ch;
                // Once the pasted characters alone break a limit, the limits
                // keep only what came before them: the rest is never shown.
                if (insert.size() >= nextCheck) {
                    if (ExceedsLimits(insert)) break;
                    nextCheck *= 2;
                }
            }
            // Pasted text replaces any selection.
            if (hasSelection()) eraseSelection();
            mCursorPos = std::clamp(mCursorPos, 0, static_cast<int>(mString.size()));
            mString.insert(mCursorPos, insert);
            mCursorPos += static_cast<int>(insert.size());
            modified = true;
        }
    } else if (code == 26) {
        // Swapping rather than copying makes a second undo restore what the first one replaced.
        // The last-modify index is reset so the next edit starts a new undo group.
        std::swap(mString, mUndoString);
        std::swap(mCursorPos, mUndoCursor);
        std::swap(mHilitePos, mUndoHilitePos);
        mLastModifyIdx = -1;
        dropSelection = false;
    } else {
        int len = static_cast<int>(mString.size());
        const std::string& s = GetDisplayString();
        switch (key) {
            case 8:
                if (!mString.empty()) {
                    if (hasSelection()) {
                        eraseSelection();
                    } else {
                        // The caret is decremented even at 0; the clamp after the switch repairs
                        // it.
                        if (mCursorPos > 0 && mCursorPos <= len) mString.erase(mCursorPos - 1, 1);
                        mCursorPos--;
                        mHilitePos = -1;
                        // Consecutive backspaces share one undo group. For example, from caret 5
                        // this stores 3, and the next press at caret 4 finds 4 == 3 + 1, so it is
                        // not marked modified.
                        modified = oldCursor != mLastModifyIdx + 1;
                        mLastModifyIdx = oldCursor - 2;
                    }
                }
                break;
            case 13:
                entered = true;
                break;
            case 35: mCursorPos = len; break;
            case 36: mCursorPos = 0; break;
            // With ctrl, the caret skips separators and then word characters to the left. On "ab
            // cd", a caret at 5 stops at 3. Without shift, a selection collapses to its start.
            case 37:
                if (ctrl) {
                    while (mCursorPos > 0 && mCursorPos <= len && !IsWordChar(s[mCursorPos - 1]))
                        mCursorPos--;
                    while (mCursorPos > 0 && mCursorPos <= len && IsWordChar(s[mCursorPos - 1]))
                        mCursorPos--;
                } else if (hasSelection() && !shift) {
                    mCursorPos = std::min(mCursorPos, mHilitePos);
                } else {
                    mCursorPos--;
                }
                break;
            case 39:
                // With ctrl, the caret runs to just before the next word, and the increment below
                // puts it on that word. On "ab cd", a caret at 0 ends at 3.
                if (ctrl) {
                    while (mCursorPos >= 0 && mCursorPos < len - 1 && IsWordChar(s[mCursorPos + 1]))
                        mCursorPos++;
                    while (mCursorPos >= 0 && mCursorPos < len - 1 &&
                           !IsWordChar(s[mCursorPos + 1]))
                        mCursorPos++;
                }
                if (shift || !hasSelection())
                    mCursorPos++;
                else
                    mCursorPos = std::max(mCursorPos, mHilitePos);
                break;
            case 46:
                if (!mString.empty()) {
                    if (hasSelection()) {
                        eraseSelection();
                    } else {
                        // The caret stays put, so repeated deletes at one spot keep matching
                        // mLastModifyIdx and share one undo group.
                        if (mCursorPos >= 0 && mCursorPos < len) mString.erase(mCursorPos, 1);
                        modified = mCursorPos != mLastModifyIdx;
                        mLastModifyIdx = mCursorPos;
                    }
                }
                break;
            default: {
                // A zero character means a key-down call with no character to insert.
                if (c == 0) break;
                // Printable codes from 32 up to 127 are accepted, or up to 255 when the host
                // allows extended characters.
                int maxCode = host->AllowExtendedChars() ? 255 : 127;
                bool accepted = code > 31 && code <= maxCode && charFits(c) &&
                                (mEditListener == nullptr || mEditListener->AllowChar(mId, c));
                if (!accepted) {
                    // A refused character leaves any selection in place.
                    dropSelection = false;
                    break;
                }
                if (!hasSelection()) {
                    mCursorPos = std::clamp(mCursorPos, 0, len);
                    mString.insert(mCursorPos, 1, c);
                    // A typed run shares one snapshot. For example, typing "ab" at 0 marks only
                    // the "a" as modified, since the "b" arrives at 1 == 0 + 1.
                    modified = mCursorPos != mLastModifyIdx + 1;
                    mLastModifyIdx = mCursorPos;
                } else {
                    eraseSelection();
                    mString.insert(mCursorPos, 1, c);
                }
                mHilitePos = -1;
                mCursorPos++;
                ScrollToCaret(false);
                break;
            }
        }
    }

    // Limits are applied after every key, including movement, and may cut off the character just
    // typed.
    ApplyLimits();
    int len = static_cast<int>(mString.size());
    // This clamp covers the unchecked increments and decrements above. The anchor is only capped
    // at the top.
    mCursorPos = std::clamp(mCursorPos, 0, len);
    if (mHilitePos > len) mHilitePos = len;
    // Any caret move restarts the blink with the caret shown.
    if (mCursorPos != oldCursor) {
        mBlinkAcc = 0;
        mShowingCursor = true;
    }
    ScrollToCaret(true);
    if (dropSelection || mHilitePos == mCursorPos) mHilitePos = -1;
    // A veto restores text, caret and anchor, and skips the undo snapshot.
    if (mEditListener != nullptr && !mEditListener->AllowText(mId, mString)) {
        mString = oldString;
        mCursorPos = oldCursor;
        mHilitePos = oldHilite;
    } else if (modified) {
        mUndoString = oldString;
        mUndoCursor = oldCursor;
        mUndoHilitePos = oldHilite;
    }
    MarkDirty();
    if (entered && mEditListener != nullptr) {
        // The listener may delete the field: nothing of it is touched afterwards.
        const std::string text = mString;
        mEditListener->EditTextEntered(mId, text);
    }
}

// A background that is not fully opaque uses MarkDirtyFull instead, since what lies behind the
// field shows through it.
void EditWidget::MarkDirty() {
    if (GetColor(COLOR_BKG).mAlpha == 255)
        Widget::MarkDirty();
    else
        MarkDirtyFull();
}

// Keeps the system caret at least 10 pixels inside the host. The max keeps the range valid when
// the host is narrower or shorter than 20 pixels.
void EditWidget::PlaceSystemCaret() {
    WidgetHost* host = GetWidgetHost();
    Point p = GetAbsPos();
    host->SetCaretPos(std::clamp(p.mX, 10, std::max(10, host->GetWidth() - 10)),
                      std::clamp(p.mY, 10, std::max(10, host->GetHeight() - 10)));
}

void EditWidget::Update() {
    Widget::Update();
    if (!mHasFocus) return;
    if (GetWidgetHost()->IsTabletPC()) PlaceSystemCaret();
    // The pre-increment with > toggles the caret every mBlinkDelay + 1 updates, so every 41 with
    // the default of 40.
    if (++mBlinkAcc > mBlinkDelay) {
        MarkDirty();
        mBlinkAcc = 0;
        mShowingCursor = !mShowingCursor;
    }
}

void EditWidget::Draw(Graphics* g) {
    // When the field has no font, a system font is created the first time it is drawn, and Draw
    // then keeps it in mFont.
    if (mFont == nullptr)
        mFont = GetWidgetHost()->CreateSysFont("Arial Unicode MS", 10, ANSI_CHARSET, false,
                                               false, false);
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);
    if (mFont != nullptr) {
        const std::string& s = GetDisplayString();
        int len = static_cast<int>(s.size());
        int first = std::clamp(mLeftPos, 0, len);
        std::string visible = s.substr(first);
        int fontHeight = mFont->GetHeight();
        int baseline = (mHeight - fontHeight) / 2 + mFont->GetAscent();

        Graphics text(*g);
        text.SetFont(mFont);
        text.ClipRect(4, 0, mWidth - 8, mHeight);
        text.SetColor(GetColor(COLOR_TEXT));
        text.DrawString(visible, 4, baseline);

        // These x positions are measured from the first visible character.
        int caretX = TextWidth(0, mCursorPos) - TextWidth(0, first);
        // A shown caret is a 2-pixel band. A hidden one becomes an empty band, and with a
        // selection the band spans from the caret to the anchor.
        int left = mShowingCursor ? caretX : caretX + 2;
        int right = caretX + 2;
        if (mHilitePos != -1 && mHilitePos != mCursorPos)
            right = TextWidth(0, mHilitePos) - TextWidth(0, first);
        left = std::clamp(left, 0, std::max(0, mWidth - 8));
        right = std::clamp(right, 0, std::max(0, mWidth - 8));
        // The second pass redraws the same text clipped to the band. With focus or
        // mDrawSelOverride it is shown in selection colours; otherwise it uses the plain text
        // colour, so nothing stands out.
        Graphics mark(*g);
        mark.SetFont(mFont);
        mark.ClipRect(4 + std::min(left, right), (mHeight - fontHeight) / 2,
                      std::abs(right - left), fontHeight);
        if (mHasFocus || mDrawSelOverride) {
            mark.SetColor(GetColor(COLOR_HILITE));
            mark.FillRect(0, 0, mWidth, mHeight);
            mark.SetColor(GetColor(COLOR_HILITE_TEXT));
        } else {
            mark.SetColor(GetColor(COLOR_TEXT));
        }
        mark.DrawString(visible, 4, baseline);
    }
    g->SetColor(GetColor(COLOR_OUTLINE));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

void EditWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    // A new width changes how much text fits, so the view is scrolled to keep the caret visible.
    ScrollToCaret(false);
}

bool EditWidget::WantsFocus() { return true; }

void EditWidget::GotFocus() {
    Widget::GotFocus();
    if (GetWidgetHost()->IsTabletPC()) {
        GetWidgetHost()->CreateCaret();
        PlaceSystemCaret();
    }
    mShowingCursor = true;
    mBlinkAcc = 0;
    MarkDirty();
}

void EditWidget::LostFocus() {
    Widget::LostFocus();
    if (GetWidgetHost()->IsTabletPC()) GetWidgetHost()->DestroyCaret();
    mShowingCursor = false;
    MarkDirty();
}

void EditWidget::KeyChar(char c) { ProcessKey(0, c); }

void EditWidget::KeyDown(int key) {
    // Codes 65 to 90 and keys the listener refuses are not passed to ProcessKey from here.
    if ((key < 65 || key > 90) && (mEditListener == nullptr || mEditListener->AllowKey(mId, key)))
        ProcessKey(key, 0);
    // Only Tab does anything in Widget::KeyDown; after Enter the listener may
    // have deleted the field.
    if (key == 9) Widget::KeyDown(key);
}

void EditWidget::MouseEnter() { GetWidgetHost()->SetCursor(CURSOR_TEXT); }
void EditWidget::MouseLeave() { GetWidgetHost()->SetCursor(CURSOR_POINTER); }

// A click drops the selection and places the caret. A double click also selects the word and is
// flagged for MouseUp.
void EditWidget::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    mHilitePos = -1;
    mCursorPos = GetCharAt(x, y);
    if (clickCount >= 2) {
        mHadDoubleClick = true;
        SelectWord();
    }
    MarkDirty();
    ScrollToCaret(false);
}

void EditWidget::MouseDownCode(int x, int y, int clickCode) {
    Widget::MouseDownCode(x, y, clickCode);
}

// After a double click, the word under the release point is selected again, so releasing elsewhere
// moves the selection to that word.
void EditWidget::MouseUp(int x, int y, int, int) {
    if (mHilitePos == mCursorPos) mHilitePos = -1;
    if (mHadDoubleClick) {
        mHilitePos = -1;
        mCursorPos = GetCharAt(x, y);
        mHadDoubleClick = false;
        SelectWord();
    }
    MarkDirty();
}

void EditWidget::MouseUpCode(int x, int y, int clickCode) {
    Widget::MouseUpCode(x, y, clickCode);
}

void EditWidget::MouseDrag(int x, int y) {
    // The first drag step anchors the selection at the caret, and the caret then follows the
    // mouse.
    if (mHilitePos == -1) mHilitePos = mCursorPos;
    mCursorPos = GetCharAt(x, y);
    MarkDirty();
    ScrollToCaret(false);
}

}  // namespace Kavo
