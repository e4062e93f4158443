#pragma once
// What the three picture-puzzle boards share: their listener, the fade of
// the whole board, quarter turns, and the cutting of a picture into framed
// pieces.
#include <functional>
#include <memory>
#include <string>

#include "graphics/Color.h"

namespace Kavo {

class Graphics;
class Image;
class MemoryImage;

// The screen's view of a board: four events without arguments.
class PuzzleListener {
public:
    virtual ~PuzzleListener() = default;
    // The clicked piece cannot go where the player asked.
    virtual void OnWrongMove() {}
    // A swap or slide starts.
    virtual void OnMoved() {}
    // A piece was selected (or turned, on the neighbour-swap board).
    virtual void OnSelected() {}
    // The picture is whole.
    virtual void OnComplete() {}
};
// The any-swap and the fifteen board report the same four events.
using PuzzleAnyListener = PuzzleListener;
using P15Listener = PuzzleListener;

// The fade of a whole board, 0..255.
class BoardFade {
public:
    // alpha = from, heading for to by |to - from| / ticks a tick.
    void SetFade(float from, float to, float ticks);
    // One tick: alpha moves by its step while it differs from the target,
    // kept within 0..255.
    void StepFade();

    float alpha = 255.0f;
    float targetAlpha = 255.0f;
    float alphaStep = 0.0f;
};

// Turns are whole quarters, counted clockwise from upright; the angle a
// count stands for is worked out from the count each time, so any number of
// turns comes back to exactly upright.
float QuarterTurnAngle(int quarters);
inline bool IsUprightCount(int quarters) { return quarters % 4 == 0; }
// 0..3 from the C runtime generator, the quarters a turning piece is dealt.
int DealQuarters();
// The turn step of a tick, in radians.
constexpr float kTurnStep = 0.05f;
// Moves angle toward target by one turn step; true when it arrived now.
bool StepTurn(float& angle, float target);

// A new image of the picture's rectangle with a black outline drawn over it;
// the outline covers one pixel more than the image each way, so only the top
// row and the left column turn black: the seams of the grid.
std::unique_ptr<MemoryImage> CutFramedPiece(Image* picture, int x, int y, int width, int height);

// Why a picture of that grid cannot be played ("" when it can): no picture,
// fewer than one row or column, pieces under one pixel.
std::string GridProblem(Image* picture, int rows, int cols);

// Draws an image at (x, y), turned by angle about its centre when the angle
// is not 0; float positions on the 3D display, whole pixels otherwise.
void DrawTurnedImage(Graphics* g, Image* image, float x, float y, float angle);

// Where the shadows of a grid's pieces may show: the strip right of the grid
// and the one below it (as far as a shadow reaches). Under a piece a shadow
// would show through while the board fades in or out.
void ShadowStrips(int originX, int originY, int cols, int rows, int cellWidth, int cellHeight, Rect out[2]);
// Runs draw with the clip rectangle narrowed to each area in turn.
void DrawClippedTo(Graphics* g, const Rect* areas, int count, const std::function<void()>& draw);
// The shadow of a piece at (x, y) whose picture is `source` of the puzzle:
// the shadow picture moved by imageOffset both ways, or without one a grey
// rectangle of the piece's size moved by 10 (boardColor is the colour again
// afterwards).
void DrawPieceShadow(Graphics* g, Image* shadow, float x, float y, float imageOffset, const Rect& source,
                     const Color& boardColor);

// A piece's picture turned clockwise by whole quarters, each made once when
// first asked for: a piece at rest on a quarter turn is drawn with a plain
// blit of it instead of a rotated draw every frame.
class QuarterTurns {
public:
    // The source turned by quarters (any count; 0 mod 4 gives the source).
    MemoryImage* Get(MemoryImage* source, int quarters);

private:
    MemoryImage* mSource = nullptr;
    std::unique_ptr<MemoryImage> mTurned[3];
};

// Draws a piece of the picture at (x, y) turned by angle about its centre:
// at rest on a whole number of quarter turns (angle == target) a plain blit
// of the turned copy in the cache, else the rotated draw.
void DrawPiece(Graphics* g, MemoryImage* image, QuarterTurns& cache, float x, float y, float angle,
               float target, int quarters);

// Half the application's width and height: where the games centre their
// tips and effects.
Point ScreenCentre();

inline int Sign(int v) { return (v > 0) - (v < 0); }
inline int Sign(float v) { return (v > 0) - (v < 0); }

}  // namespace Kavo
