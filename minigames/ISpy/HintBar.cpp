/*
 * Keeps the hint cells' rectangles and their available and hovered flags. Layout must run after
 * LoadImage, since the cell sizes come from the picture. Draw picks each cell's third of the
 * picture from its flags.
 */
#include "minigames/ISpy/HintBar.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

namespace {

constexpr int kNormalCel = 0, kHoveredCel = 1, kDisabledCel = 2;

}  // namespace

void HintBar::LoadImage(const std::string& name) {
    mPicture.LoadImage(name);
    // The sizes are zero when the picture failed to load, and Draw then draws nothing.
    mCellWidth = mPicture.mImage != nullptr ? mPicture.mImage->GetWidth() / 3 : 0;
    mCellHeight = mPicture.mImage != nullptr ? mPicture.mImage->GetHeight() : 0;
}

void HintBar::ReleaseImage() { mPicture.ReleaseImage(); }

void HintBar::Layout(int x, int y) {
    mCells.assign(kCellCount, Cell());
    for (int i = 0; i < kCellCount; i++)
        mCells[size_t(i)].rect = Rect(x + i * (mCellWidth + kCellGap), y, mCellWidth, mCellHeight);
}

void HintBar::Enable(int count) {
    // A count of five or more enables every cell; zero or less enables none.
    for (int i = 0; i < int(mCells.size()); i++) mCells[size_t(i)].enabled = i < count;
}

void HintBar::DisableAll() { Enable(0); }

void HintBar::MouseMove(int x, int y) {
    for (Cell& cell : mCells) cell.hovered = cell.rect.Contains(x, y);
}

int HintBar::CellAt(int x, int y) const {
    for (int i = 0; i < int(mCells.size()); i++) {
        const Cell& cell = mCells[size_t(i)];
        // Cells that are not available never take clicks.
        if (cell.enabled && cell.rect.Contains(x, y)) return i;
    }
    return -1;
}

void HintBar::Use(int cell) {
    if (cell >= 0 && cell < int(mCells.size())) mCells[size_t(cell)].enabled = false;
}

int HintBar::EnabledCount() const {
    int n = 0;
    for (const Cell& cell : mCells) n += cell.enabled ? 1 : 0;
    return n;
}

void HintBar::Draw(Graphics* g) {
    MemoryImage* image = mPicture.mImage;
    if (image == nullptr || mCellWidth <= 0) return;
    for (const Cell& cell : mCells) {
        // Not available outranks hovered.
        const int cel = !cell.enabled ? kDisabledCel : cell.hovered ? kHoveredCel : kNormalCel;
        g->DrawImage(image, cell.rect.mX, cell.rect.mY, Rect(cel * mCellWidth, 0, mCellWidth, mCellHeight));
    }
}

}  // namespace Kavo
