/*
 * Implements a line list that can be chained with others through mPrevList and mNextList to form
 * table columns. Changes to lines, colours, hilite, selection and sorting start at ChainStart and
 * walk every column, so the columns stay row-aligned. Scroll positions travel down the chain
 * through ScrollPosition, and an attached scrollbar gets its maximum from the line count. Drawing
 * fits rows to a possibly fractional scroll position and page size.
 */
#include "widgets/ListWidget.h"

#include <algorithm>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

ListWidget::ListWidget(int id, Font* font, ListListener* listener)
    : mId(id), mFont(font), mListListener(listener) {
    // -1 makes LineHeight fall back to the font's height.
    mItemHeight = font != nullptr ? font->GetHeight() : -1;
    static const int kColors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                     {0, 192, 0},     {0, 0, 128},     {255, 255, 255}};
    SetColorsRGB(kColors, 6);
}

ListWidget::~ListWidget() = default;

ListWidget* ListWidget::ChainStart() {
    ListWidget* l = this;
    while (l->mPrevList != nullptr) l = l->mPrevList;
    return l;
}

int ListWidget::LineHeight() {
    if (mItemHeight != -1) return mItemHeight;
    return mFont != nullptr ? mFont->GetHeight() : 0;
}

// Zero-padding makes numbers compare by value. For example, with 3 places "7" becomes "007" and
// sorts before "012". Keys from the later columns are appended, or put in front when
// mSortFromChild is set.
std::string ListWidget::GetSortKey(int line) {
    std::string key = GetLine(line);
    if (static_cast<int>(key.size()) < mMaxNumericPlaces)
        key.insert(0, mMaxNumericPlaces - key.size(), '0');
    if (mNextList == nullptr) return key;
    std::string next = mNextList->GetSortKey(line);
    return mSortFromChild ? next + key : key + next;
}

void ListWidget::SortLines(bool ascending) {
    int count = GetLineCount();
    std::vector<std::string> keys(count);
    std::vector<int> order(count);
    for (int i = 0; i < count; i++) {
        keys[i] = GetSortKey(i);
        order[i] = i;
    }
    // This is a bubble sort on row indices with an early exit after a pass with no swaps. Only
    // strict order swaps rows, so equal keys keep their order.
    for (int pass = 0; pass < count; pass++) {
        bool swapped = false;
        for (int i = 0; i + 1 < count; i++) {
            int c = keys[order[i]].compare(keys[order[i + 1]]);
            if (ascending ? c > 0 : c < 0) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    for (ListWidget* l = ChainStart(); l != nullptr; l = l->mNextList) {
        // The same permutation moves every column of equal length, so rows stay aligned.
        if (l->GetLineCount() != count) continue;  // not a column of this table
        std::vector<std::string> lines(count);
        std::vector<Color> colors(count);
        for (int i = 0; i < count; i++) {
            lines[i] = l->mLines[order[i]];
            colors[i] = l->mLineColors[order[i]];
        }
        l->mLines.swap(lines);
        l->mLineColors.swap(colors);
        l->MarkDirty();
    }
}

std::string ListWidget::GetLine(int line) {
    if (line < 0 || line >= GetLineCount()) return std::string();
    return mLines[line];
}

int ListWidget::AddLine(const std::string& text, bool sorted) {
    int index = GetLineCount();
    if (sorted) {
        // Inserts before the first greater line, so equal lines go after existing ones.
        for (int i = 0; i < GetLineCount(); i++) {
            if (mLines[i].compare(text) > 0) {
                index = i;
                break;
            }
        }
    }
    Color color = GetColor(COLOR_TEXT);
    for (ListWidget* l = ChainStart(); l != nullptr; l = l->mNextList) {
        int at = std::min(index, l->GetLineCount());
        // Every column gets a row at the same index. Other columns get "-" as a placeholder, and
        // all of them use this list's text colour.
        l->mLines.insert(l->mLines.begin() + at, l == this ? text : std::string("-"));
        l->mLineColors.insert(l->mLineColors.begin() + at, color);
        l->MarkDirty();
    }
    if (mScrollbar != nullptr) mScrollbar->SetMaximum(GetLineCount());
    return index;
}

void ListWidget::SetLine(int line, const std::string& text) {
    if (line < 0 || line >= GetLineCount()) return;
    mLines[line] = text;
    MarkDirty();
}

int ListWidget::GetLineCount() { return static_cast<int>(mLines.size()); }

int ListWidget::FindLine(const std::string& text) {
    for (int i = 0; i < GetLineCount(); i++)
        if (mLines[i] == text) return i;
    return -1;
}

void ListWidget::SetLineColorByText(const std::string& text, const Color& color) {
    // When no line matches, FindLine gives -1, which SetLineColor ignores.
    SetLineColor(FindLine(text), color);
}

void ListWidget::SetLineColor(int line, const Color& color) {
    // The line is checked against this list and again against each column.
    if (line < 0 || line >= GetLineCount()) return;
    for (ListWidget* l = ChainStart(); l != nullptr; l = l->mNextList) {
        if (line >= l->GetLineCount()) continue;
        l->mLineColors[line] = color;
        l->MarkDirty();
    }
}

void ListWidget::RemoveLine(int line) {
    // Other invalid indices fall through to the per-column range check and change nothing.
    if (line == -1) return;
    for (ListWidget* l = ChainStart(); l != nullptr; l = l->mNextList) {
        if (line < 0 || line >= l->GetLineCount()) continue;
        l->mLines.erase(l->mLines.begin() + line);
        l->mLineColors.erase(l->mLineColors.begin() + line);
        l->MarkDirty();
    }
    if (mScrollbar != nullptr) mScrollbar->SetMaximum(GetLineCount());
}

void ListWidget::RemoveAll() {
    for (ListWidget* l = ChainStart(); l != nullptr; l = l->mNextList) {
        l->mLines.clear();
        l->mLineColors.clear();
        l->mHiliteIdx = -1;
        l->mSelectIdx = -1;
        l->MarkDirty();
    }
    if (mScrollbar != nullptr) mScrollbar->SetMaximum(0);
}

int ListWidget::GetOptimalWidth() {
    int widest = 0;
    if (mFont != nullptr)
        for (const std::string& line : mLines) widest = std::max(widest, mFont->StringWidth(line));
    // Adds 16 pixels of padding, so the result is 16 without a font.
    return widest + 16;
}

// The 8 pixels are the 4-pixel top and bottom margins that Draw uses.
int ListWidget::GetOptimalHeight() { return LineHeight() * GetLineCount() + 8; }

void ListWidget::SetSelect(int line) {
    for (ListWidget* l = ChainStart(); l != nullptr; l = l->mNextList) {
        // Every column shares one selected row. No range check is made.
        l->mSelectIdx = line;
        l->MarkDirty();
    }
}

void ListWidget::RemovedFromManager(WidgetManager* manager) {
    Widget::RemovedFromManager(manager);
    if (mListListener != nullptr) mListListener->ListClosed(mId);
}

void ListWidget::Draw(Graphics* g) {
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);
    int h = LineHeight();
    if (mFont != nullptr) {
        Graphics text(*g);
        text.ClipRect(4, 4, mWidth - 8, mHeight - 8);
        text.SetFont(mFont);
        Graphics back(*g);
        back.ClipRect(0, 4, mWidth, mHeight - 8);
        int yOffset = mItemHeight != -1 ? (mItemHeight - mFont->GetHeight()) / 2 : 0;
        int first = std::max(0, static_cast<int>(mPosition));
        // Drawing one row past the page covers a row that is only partly visible.
        int last = std::min(static_cast<int>(mPageSize) + static_cast<int>(mPosition) + 1,
                            GetLineCount() - 1);
        for (int i = first; i <= last; i++) {
            // The fractional scroll position shifts rows smoothly. For example, with position 2.5
            // and a row height of 20, row 3 is drawn at y 14.
            int y = static_cast<int>((i - mPosition) * h) + 4;
            if (i == mSelectIdx || (mDrawSelectWhenHilited && i == mHiliteIdx)) {
                back.SetColor(GetColor(COLOR_SELECT));
                back.FillRect(0, y, mWidth, h);
            }
            Color color = mLineColors[i];
            // Hilite colour beats selected-text colour, which beats the line's own colour. The
            // selected-text colour is used only if six colours exist.
            if (i == mHiliteIdx)
                color = GetColor(COLOR_HILITE);
            else if (i == mSelectIdx && mColors.size() >= 6)
                color = GetColor(COLOR_SELECT_TEXT);
            int textWidth = mFont->StringWidth(mLines[i]);
            int x;
            // Justify 0 is left with a 4-pixel margin, 1 is centred, and any other value is right
            // with a 4-pixel margin.
            if (mJustify == 0)
                x = 4;
            else if (mJustify == 1)
                x = (mWidth - textWidth) / 2;
            else
                x = mWidth - textWidth - 4;
            text.SetColor(color);
            text.DrawString(mLines[i], x, y + mFont->GetAscent() + yOffset);
        }
    }
    if (mDrawOutline) {
        g->SetColor(GetColor(COLOR_OUTLINE));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

void ListWidget::ZOrderChanged() {
    if (mWidgetManager == nullptr) return;
    // Whenever this list's z-order changes, it asks the manager to put its next column and its
    // scrollbar in front of it.
    if (mNextList != nullptr) mWidgetManager->PutInFront(mNextList, this);
    if (mScrollbar != nullptr) mWidgetManager->PutInFront(mScrollbar, this);
}

void ListWidget::SetColor(int index, const Color& color) { Widget::SetColor(index, color); }

void ListWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    int h = LineHeight();
    // The page size may be fractional. For example, a height of 108 with a row height of 20 gives
    // 5.0. A list too short for one row gets 1.
    mPageSize = (h > 0 && height > h + 8) ? static_cast<double>(height - 8) / h : 1;
    if (mScrollbar != nullptr) mScrollbar->SetPageSize(mPageSize);
}

void ListWidget::SetHilite(int line) {
    int old = mHiliteIdx;
    if (old == line) return;
    mHiliteIdx = line;
    // The listener hears about a change only, with both the old and the new line.
    if (mListListener != nullptr) mListListener->ListHiliteChanged(mId, old, line);
    MarkDirty();
}

void ListWidget::MouseMove(int, int y) {
    int h = LineHeight();
    int line = h > 0 ? static_cast<int>((y - 4) / static_cast<double>(h) + mPosition) : -1;
    if (line < 0 || line >= GetLineCount()) line = -1;
    if (line == mHiliteIdx) return;
    // All columns hilite the same row.
    for (ListWidget* l = ChainStart(); l != nullptr; l = l->mNextList) l->SetHilite(line);
    GetWidgetHost()->SetCursor(line != -1 && mDoFingerWhenHilited ? CURSOR_HAND : CURSOR_POINTER);
}

void ListWidget::MouseLeave() {
    for (ListWidget* l = ChainStart(); l != nullptr; l = l->mNextList) {
        l->SetHilite(-1);
        l->MarkDirty();
    }
    GetWidgetHost()->SetCursor(CURSOR_POINTER);
}

void ListWidget::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    // The clicked line is the hilite from the last mouse move, so a click with no hilited row
    // reports nothing.
    if (mHiliteIdx != -1 && mListListener != nullptr)
        mListListener->ListClicked(mId, mHiliteIdx, clickCount);
}

void ListWidget::MouseDownCode(int x, int y, int clickCode) {
    Widget::MouseDownCode(x, y, clickCode);
}

void ListWidget::MouseWheel(int delta) {
    if (mScrollbar == nullptr) return;
    // Each wheel notch moves the scrollbar by 5. A positive delta lowers the value and so scrolls
    // toward the top.
    if (delta > 0)
        mScrollbar->SetValue(mScrollbar->mValue - 5);
    else if (delta < 0)
        mScrollbar->SetValue(mScrollbar->mValue + 5);
}

void ListWidget::ScrollPosition(int id, double position) {
    // Passing the position down the chain keeps every later column scrolled to match.
    if (mNextList != nullptr) mNextList->ScrollPosition(id, position);
    mPosition = position;
    MarkDirty();
}

}  // namespace Kavo
