#pragma once
// The list panel of the hidden-object screen: a grid of cells, each with the
// text of one item name to find, centred in its cell, and a line that grows
// over the text from the left once the item is found.
#include <memory>
#include <string>
#include <vector>

#include "effects/Picture.h"
#include "graphics/Color.h"

namespace Kavo {

class Font;
class Graphics;

// Ticks the strike line takes to grow over the whole name.
constexpr int kStrikeTicks = 70;

class ItemNameEntry {
public:
    // The cell, the name's text (its term, or the name itself) placed in it,
    // and the strike line, not yet shown.
    void Layout(int cellX, int cellY, int cellWidth, int cellHeight, Font* font, const std::string& name);
    // One tick of a growing strike line.
    void Update();

    std::string mName;  // empty for a cell without an item
    std::string mText;
    int mState = 0;  // 0 listed, 1 being struck through, 2 struck through
    int mTextX = 0, mTextY = 0;  // mTextY is the baseline
    int mCellX = 0, mCellY = 0, mCellWidth = 0, mCellHeight = 0;
    int mTicks = 0;
    Picture mStrike;  // "IMAGE_LINEDONE", borrowed
};

class ItemNameList {
public:
    // rows x columns empty cells over (x, y, width, height), filled row by row
    // with the names; names beyond the last cell are not listed.
    void Layout(int x, int y, int width, int height, int rows, int columns, const std::vector<std::string>& names);
    void Draw(Graphics* g);
    void Update();
    // The first entry of exactly that name, or null.
    ItemNameEntry* Find(const std::string& name);
    // Starts striking a listed name; nothing for a name not listed or
    // already struck.
    void StrikeName(const std::string& name);

    int mX = 0, mY = 0;
    Color mColor = Color::Black;
    Font* mFont = nullptr;  // "FONT_DEFAULT", the resource table's
    std::vector<std::unique_ptr<ItemNameEntry>> mEntries;
};

}  // namespace Kavo
