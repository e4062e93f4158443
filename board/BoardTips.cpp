/*
 * Chooses where the board's tips open. The tip is first placed beside its point with its arrow,
 * then at the content's numbered places in order, and a position counts only if every rectangle
 * from TipRects misses the caller's tile test. MeetsTile is such a test against a layout's present
 * tiles: each tile's picture size, or a fixed size, centred on the tile's point. The placement
 * sound is held off during the trials and played at most once, after a success.
 */
#include "board/BoardTips.h"

#include "app/Common.h"
#include "board/Layout.h"
#include "game/GameApp.h"
#include "game/TipWidget.h"
#include "graphics/Image.h"
#include "ui/UiLoader.h"

namespace Kavo {

namespace {

// A tile's face picture, drawn centred on the tile's point.
constexpr int kFaceWidth = 58, kFaceHeight = 69;

// Rectangles that only touch edges have a zero-size intersection, so they do not count as
// overlapping.
bool Overlap(const Rect& a, const Rect& b) {
    const Rect o = a.Intersection(b);
    return o.mWidth > 0 && o.mHeight > 0;
}

bool Free(const TipWidget& tip, const std::function<bool(const Rect&)>& onTile) {
    for (const Rect& r : TipRects(tip))
        if (onTile(r)) return false;
    return true;
}

}  // namespace

std::vector<Point> ReadTipPlaces(UiLoader& loader) {
    std::vector<Point> places;
    // Reads TipPlace1, TipPlace2, ... and stops at the first missing number, so a place after a
    // gap in the numbering is never read.
    for (int n = 1;; ++n) {
        const Point* p = loader.GetPoint(StrFormat("TipPlace%d", n).c_str());
        if (p == nullptr) break;
        places.push_back(*p);
    }
    return places;
}

std::vector<Rect> TipRects(const TipWidget& tip) {
    std::vector<Rect> rects = {Rect(tip.mX, tip.mY, tip.mWidth, tip.mHeight)};
    if (tip.mArrowShown && tip.mArrowImage != nullptr)
        rects.emplace_back(tip.mX + tip.mArrowX, tip.mY + tip.mArrowY, tip.mArrowImage->GetWidth(),
                           tip.mArrowImage->GetHeight());
    return rects;
}

bool MeetsTile(const Layout_t& model, const Rect& rect) {
    for (int t = 0; t < model.GetItemsCount(); ++t) {
        const CellRecord* c = model.Tile(t);
        if (c == nullptr || !c->present) continue;
        const Image* face = c->picture != nullptr ? c->picture->image : nullptr;
        // A tile without a picture uses 58 by 69; for a tile at (100,200) that is a rectangle from
        // (71,166), 58 wide and 69 high.
        const int w = face != nullptr ? face->GetWidth() : kFaceWidth;
        const int h = face != nullptr ? face->GetHeight() : kFaceHeight;
        if (Overlap(rect, Rect(int(c->x) - w / 2, int(c->y) - h / 2, w, h))) return true;
    }
    return false;
}

bool PlaceBoardTip(TipWidget& tip, int x, int y, const std::vector<Point>& places,
                   const std::function<bool(const Rect&)>& onTile) {
    // Cleared during the trial placements and restored afterwards, so the sound can play only
    // once, below.
    const bool sound = tip.mSoundOnPlacement;
    tip.mSoundOnPlacement = false;
    bool placed = false;
    tip.mArrowShown = true;
    tip.PlaceBeside(x, y);
    if (Free(tip, onTile)) {
        placed = true;
    } else {
        // The fallback places go without the arrow, so only the tip's own rectangle is tested
        // there.
        tip.mArrowShown = false;
        for (const Point& p : places) {
            tip.PlaceBeside(p.mX, p.mY);
            if (Free(tip, onTile)) {
                placed = true;
                break;
            }
        }
    }
    tip.mSoundOnPlacement = sound;
    // When no place is free, the tip stays at the last place tried and false is returned.
    if (placed && sound)
        if (auto* app = dynamic_cast<GameApp*>(gAppBase)) app->PlaySound("tipwindow", true);
    return placed;
}

}  // namespace Kavo
