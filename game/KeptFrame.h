#pragma once
// A screen drawn over the frame it drew before: where what it draws has not
// changed, the pixels it left are kept.
#include <functional>
#include <vector>

#include "graphics/Color.h"
#include "platform/TriangleDevice.h"

namespace Kavo {

class Graphics;
class Widget;

class KeptFrame {
public:
    // Rectangles (before they are made not to overlap) redrawn at most in one
    // frame.
    static constexpr int kMostAreas = 4;

    // Draws `screen` by `drawAll` (its whole picture, into the Graphics it
    // is given; with the widgets over it and their overlays when the widget
    // manager lets it draw them). Whole, unless the draw surface still holds
    // the screen's last frame and nothing else (the widget manager drew that
    // alone, on the same display, through the 3D renderer) and `opaque` says its first
    // draws cover every pixel without a see-through one: then once more,
    // limited to the places where its draws differ from the last frame's,
    // which go to the widget manager's changed areas (none when nothing
    // changed).
    void Draw(Widget* screen, bool opaque, Graphics* g, const std::function<void(Graphics*)>& drawAll);
    // The next frame is drawn whole.
    void Forget() { mKnown = false; }

    // Where two frames' draws put different pixels: the places of the draws
    // of either that the other does not make at the same point of its order,
    // in at most `most` rectangles (empty: the same pixels).
    static std::vector<Rect> Changed(const std::vector<plat::MeasuredDraw>& before,
                                     const std::vector<plat::MeasuredDraw>& now, int most);

    // The same pixels as `areas`, in rectangles that do not overlap.
    static std::vector<Rect> Disjoint(const std::vector<Rect>& areas);

private:
    std::vector<plat::MeasuredDraw> mLast;
    bool mKnown = false;
    int mGeneration = 0;
};

}  // namespace Kavo
