#pragma once
// An animation whose cell is tiled over a rectangle and scrolled: the tiles
// move by Speed x frac per fractional update and wrap after one cell.
#include "effects/AnimObject2.h"

namespace Kavo {

class ScrollAnimObject : public AnimObject2 {
public:
    ScrollAnimObject();

    void Draw(Graphics* g) override;
    void UpdateF(float frac) override;
    // Also reads SpeedX, SpeedY, Width and Height, and takes the area's corner
    // from the position.
    void ReadSection(IniSection* main, IniSection* spriteSection,
                     const std::string& fileName) override;
    void SetSpriteByName(const std::string& name) override;
    void SetSprite(SpriteDescription* sprite) override;
    void Restart() override;

    float mOffsetX = 0, mOffsetY = 0;
    float mSpeedX = 0, mSpeedY = 0;
    int mCellWidth = 0, mCellHeight = 0;
    int mWidth = 0, mHeight = 0;
    int mOriginX = 0, mOriginY = 0;

private:
    void TakeCellSize();
};

}  // namespace Kavo
