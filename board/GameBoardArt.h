#pragma once
// The board's art in the game: the highlights and the shuffle sparkles are
// the frame animations of "data/over.anim" and "data/Shuffle.anim", the combo
// blink is EffectBlinkCell, with the images of the resource table
// (IMAGE_OVER, IMAGE_SNOW, IMAGE_BLINK_COLL). The board screen installs it on
// its models (Layout_t::SetArt) before Layout_t::Init.
#include "board/BoardArt.h"

namespace Kavo {

class GameBoardArt : public BoardArt {
public:
    std::unique_ptr<BoardAnim> MakeHighlight(bool hover) override;
    std::unique_ptr<BoardAnim> MakeShuffleAnim() override;
    std::unique_ptr<BoardBlink> MakeBlink(float x, float y, int count) override;
    // The face picture, centred, tinted: at float coordinates in 3D mode, at
    // whole pixels in 2D mode (a fractional place would take the slow
    // transformed blit).
    void DrawPicture(Graphics* g, const TilePicture& picture, const Color& tint) override;
    // The shade image laid over blocked tiles, centred on the tile picture.
    void DrawShade(Graphics* g, float x, float y, int alpha) override;

    Image* mShadeImage = nullptr;  // not owned
};

}  // namespace Kavo
