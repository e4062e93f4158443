#include "effects/ScrollAnimObject.h"

#include <algorithm>
#include <cmath>

#include "effects/SpriteDescription.h"
#include "graphics/Graphics.h"
#include "resources/IniFile.h"

namespace Kavo {

ScrollAnimObject::ScrollAnimObject() {
    mOriginX = int(mX);
    mOriginY = int(mY);
}

void ScrollAnimObject::TakeCellSize() {
    if (mSprite == nullptr) return;
    mCellWidth = mSprite->mActiveRect.mWidth;
    mCellHeight = mSprite->mActiveRect.mHeight;
}

void ScrollAnimObject::ReadSection(IniSection* main, IniSection* spriteSection,
                                   const std::string& fileName) {
    AnimObject2::ReadSection(main, spriteSection, fileName);
    mOriginX = TruncToInt(mX);
    mOriginY = TruncToInt(mY);
    mSpeedX = main->GetFloat("SpeedX", 0);
    mSpeedY = main->GetFloat("SpeedY", 0);
    mWidth = main->GetInt("Width", 0);
    mHeight = main->GetInt("Height", 0);
    TakeCellSize();
}

void ScrollAnimObject::SetSpriteByName(const std::string& name) {
    AnimObject2::SetSpriteByName(name);
    TakeCellSize();
}

void ScrollAnimObject::SetSprite(SpriteDescription* sprite) {
    AnimObject2::SetSprite(sprite);
    TakeCellSize();
}

void ScrollAnimObject::UpdateF(float frac) {
    mOffsetX += frac * mSpeedX;
    mOffsetY += frac * mSpeedY;
    if (mOffsetX >= float(mCellWidth) || mOffsetX <= -float(mCellWidth)) mOffsetX = 0;
    if (mOffsetY > float(mCellHeight) || mOffsetY <= -float(mCellHeight)) mOffsetY = 0;
}

void ScrollAnimObject::Restart() {
    mOffsetX = 0;
    mOffsetY = 0;
    AnimObject2::Restart();
}

void ScrollAnimObject::Draw(Graphics* g) {
    // Without a cell there is nothing to tile (and the tiles would never end).
    if (mSprite == nullptr || mCellWidth <= 0 || mCellHeight <= 0) return;
    g->PushState();
    g->Translate(mOriginX, mOriginY);
    g->ClipRect(0, 0, mWidth, mHeight);
    auto start = [](float offset, int cell) {
        const float v = offset - float(cell);
        return std::fabs(v) == float(cell) ? 0.0f : v;
    };
    // Tiles past the clip would not show: the rows and columns end there.
    const Rect& aClip = g->GetClipRect();
    const float aRight = std::min(float(mWidth), float(aClip.mX + aClip.mWidth) - g->mTransX);
    const float aBottom = std::min(float(mHeight), float(aClip.mY + aClip.mHeight) - g->mTransY);
    // In 2D the cells are drawn at whole pixels, and a place left of the
    // origin would truncate towards zero onto its neighbour's first column:
    // the rows and columns start at the whole pixel below, so they abut.
    const bool whole = !EffectsIn3DMode();
    const float aStartX = whole ? std::floor(start(mOffsetX, mCellWidth)) : start(mOffsetX, mCellWidth);
    const float aStartY = whole ? std::floor(start(mOffsetY, mCellHeight)) : start(mOffsetY, mCellHeight);
    for (float ty = aStartY; ty < aBottom; ty += float(mCellHeight)) {
        for (float tx = aStartX; tx < aRight; tx += float(mCellWidth)) {
            const int w = std::min(mCellWidth, TruncToInt(float(mOriginX) + float(mWidth) - tx));
            const int h = std::min(mCellHeight, TruncToInt(float(mOriginY) + float(mHeight) - ty));
            mSprite->mActiveRect = Rect(0, 0, w, h);
            SetPosition(tx + float(w / 2), ty + float(h / 2));
            AnimObject2::Draw(g);
        }
    }
    g->PopState();
}

}  // namespace Kavo
