/*
 * Lays out a grid of name cells and animates a strike line over each found name. Layout fills the
 * cells row by row, and StrikeName starts an entry's strike. Update then grows the strike tick by
 * tick until it is complete. Draw shows every entry's text and, once a strike has started, its
 * line.
 */
#include "minigames/ISpy/ItemNameList.h"

#include "effects/ResourceImages.h"
#include "game/TermTable.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

void ItemNameEntry::Layout(int cellX, int cellY, int cellWidth, int cellHeight, Font* font,
                           const std::string& name) {
    mCellX = cellX;
    mCellY = cellY;
    mCellWidth = cellWidth;
    mCellHeight = cellHeight;
    mName = name;
    mText = TermTable::Instance()->GetText(name);
    const int textWidth = font != nullptr ? font->StringWidth(mText) : 0;
    // Centres the text in its cell; in a 145-pixel cell (870 / 6), text 85 pixels wide starts 30
    // pixels in.
    mTextX = cellX + (cellWidth - textWidth) / 2;
    const int k = font != nullptr ? font->GetHeight() - font->GetAscent() - font->GetAscentPadding() : 0;
    // The baseline sits about the middle of the cell, taking the font's height minus its ascent
    // and padding into account, plus a fixed 7.
    mTextY = cellY + (cellHeight - k) / 2 + 7;

    MemoryImage* line = ResourceImageByName("IMAGE_LINEDONE");
    mStrike.SetImage(line);
    const int lineWidth = line != nullptr ? line->GetWidth() : 0;
    const int lineHeight = line != nullptr ? line->GetHeight() : 0;
    mStrike.mX = float(cellX + (cellWidth - lineWidth) / 2);
    mStrike.mY = float(cellY + lineHeight / 3 + 5);
    mStrike.mCentred = false;
    // Uses the same empty source rectangle that a finished strike is given.
    mStrike.mSourceRect = Rect();
    mState = 0;
    mTicks = 0;
}

void ItemNameEntry::Update() {
    if (mState != 1) return;
    mTicks++;
    if (mTicks < kStrikeTicks) {
        const int w = mStrike.mImage != nullptr ? mStrike.mImage->GetWidth() : 0;
        const int h = mStrike.mImage != nullptr ? mStrike.mImage->GetHeight() : 0;
        // The shown width grows linearly; a 120-pixel line at tick 35 shows 120 * 35 / 70 = 60
        // pixels.
        mStrike.mSourceRect = Rect(0, 0, w * mTicks / kStrikeTicks, h);
    } else {
        // At tick kStrikeTicks the strike is complete and the entry stays in state 2.
        mState = 2;
        mStrike.mSourceRect = Rect();
    }
}

void ItemNameList::Layout(int x, int y, int width, int height, int rows, int columns,
                          const std::vector<std::string>& names) {
    mX = x;
    mY = y;
    mEntries.clear();
    if (rows <= 0 || columns <= 0) return;
    // Every cell gets an entry even with fewer names. Cells left over keep an empty name and text,
    // and Find skips them only when no name is empty.
    for (int i = 0; i < rows * columns; i++) mEntries.push_back(std::make_unique<ItemNameEntry>());
    // For the 870 x 90 panel with 2 rows and 6 columns, each cell is 145 x 45.
    const int cellWidth = width / columns, cellHeight = height / rows;
    size_t next = 0;
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < columns && next < names.size(); column++) {
            mEntries[size_t(row * columns + column)]->Layout(x + column * cellWidth, y + row * cellHeight, cellWidth,
                                                              cellHeight, mFont, names[next++]);
        }
    }
}

void ItemNameList::Draw(Graphics* g) {
    g->PushState();
    g->SetColor(mColor);
    g->SetFont(mFont);
    for (const auto& entry : mEntries) {
        g->DrawString(entry->mText, entry->mTextX, entry->mTextY);
        if (entry->mState != 0) entry->mStrike.Draw(g, 255.0f);
    }
    g->PopState();
}

void ItemNameList::Update() {
    for (const auto& entry : mEntries) entry->Update();
}

ItemNameEntry* ItemNameList::Find(const std::string& name) {
    for (const auto& entry : mEntries)
        if (entry->mName == name) return entry.get();
    return nullptr;
}

void ItemNameList::StrikeName(const std::string& name) {
    ItemNameEntry* entry = Find(name);
    // A strike in progress or already finished is not restarted.
    if (entry == nullptr || entry->mState != 0) return;
    entry->mTicks = 0;
    entry->mState = 1;
}

}  // namespace Kavo
