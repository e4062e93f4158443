#pragma once
// The drawing seam of the board models. The rules never draw: a model keeps
// plain pictures (position, image, shown) and asks a BoardArt for the few
// animated things it runs (highlights, shuffle sparkles, combo blinks) and to
// draw. The headless art keeps the timing those animations have in the game
// (their frame counts drive the shuffle's half-way point and the blink's end)
// and draws pictures with plain image draws; the board screen installs art
// built on the game's frame animations and blink effect.
#include <memory>

#include "graphics/Color.h"

namespace Kavo {

class Graphics;
class Image;

// A tile's face picture: centred on (x, y).
struct TilePicture {
    float x = 0.0f;
    float y = 0.0f;
    Image* image = nullptr;  // the face's image, not owned
    bool shown = true;
    float GetX() const { return x; }
    float GetY() const { return y; }
};

// A frame animation the model places, restarts and advances.
class BoardAnim {
public:
    virtual ~BoardAnim() = default;
    virtual std::unique_ptr<BoardAnim> Clone() const = 0;
    virtual void SetPos(float x, float y) = 0;
    virtual void Restart() = 0;
    // One update tick.
    virtual void Advance() = 0;
    virtual bool IsFinished() const = 0;
    virtual int CurrentFrame() const = 0;
    virtual int FrameCount() const = 0;
    // Continue where another animation of the same kind is (frame, frame time, colour).
    virtual void TakeStateFrom(const BoardAnim& other) = 0;
    virtual void Draw(Graphics* g, const Color& tint) = 0;
};

// The blink drawn over a tile while combo mode lasts.
class BoardBlink {
public:
    virtual ~BoardBlink() = default;
    virtual void Advance() = 0;
    virtual bool IsFinished() const = 0;
    virtual void Draw(Graphics* g, int alpha) = 0;
};

class BoardArt {
public:
    virtual ~BoardArt() = default;
    // "data/over.anim"; the hover highlight takes the image IMAGE_OVER.
    virtual std::unique_ptr<BoardAnim> MakeHighlight(bool hover);
    // "data/Shuffle.anim" with the image IMAGE_SNOW.
    virtual std::unique_ptr<BoardAnim> MakeShuffleAnim();
    // IMAGE_BLINK_COLL at (x, y), delay 0, 50 fade frames, centred, `count` blinks.
    virtual std::unique_ptr<BoardBlink> MakeBlink(float x, float y, int count);
    // The face picture, centred, tinted.
    virtual void DrawPicture(Graphics* g, const TilePicture& picture, const Color& tint);
    // A face image with its top-left corner at (x, y) (face-down memory tiles).
    virtual void DrawImageAt(Graphics* g, Image* image, float x, float y, const Color& tint);
    // The shade laid over a blocked tile at the tile's picture position.
    virtual void DrawShade(Graphics* g, float x, float y, int alpha);
};

// The headless art shared by models that were given none.
BoardArt& DefaultBoardArt();

// Timing of the headless animations.
constexpr int kHeadlessHighlightFrames = 10;  // looping
constexpr int kHeadlessShuffleFrames = 20;    // one frame a tick, then finished
constexpr int kBlinkTicksPerBlink = 100;      // a blink of `count` lasts count x 100 ticks

}  // namespace Kavo
