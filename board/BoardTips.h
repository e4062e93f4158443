#pragma once
// Where the board opens its tips. A tip that lay on tiles would hide them and
// take their clicks until its Ok, so a tip the board offers opens beside its
// point (its arrow pointing there) only when the tip and its arrow lie on no
// tile of the board; otherwise, without the arrow, at the first of the
// content's tip places beside the layout ("TipPlace1", "TipPlace2", ... points
// of ui/board.txt, the tip's top-left corner) where it lies on no tile; and
// when no place is free it does not open now (it is offered again later).
#include <functional>
#include <vector>

#include "graphics/Color.h"

namespace Kavo {

class Layout_t;
class TipWidget;
class UiLoader;

// The content's tip places of a board screen description, in order.
std::vector<Point> ReadTipPlaces(UiLoader& loader);

// The rectangles a placed tip covers on the screen: the tip, and its arrow
// while it is shown.
std::vector<Rect> TipRects(const TipWidget& tip);

// Whether the rectangle meets the picture of a present tile of the model.
bool MeetsTile(const Layout_t& model, const Rect& rect);

// Places the tip as above, with `onTile` telling whether a rectangle lies on
// a tile; true when it found a place (and the placement's sound played).
bool PlaceBoardTip(TipWidget& tip, int x, int y, const std::vector<Point>& places,
                   const std::function<bool(const Rect&)>& onTile);

}  // namespace Kavo
