#include "game/KeptFrame.h"

#include <algorithm>
#include <cstdint>

#include "app/KavoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

namespace {

// How far ahead a draw is looked for in the other frame before it counts as
// changed: particles born or gone shift the later draws by a few places.
constexpr size_t kLookAhead = 64;

int64_t AreaOf(const Rect& r) { return int64_t(r.mWidth) * r.mHeight; }

Rect Bounding(const Rect& a, const Rect& b) {
    const int left = std::min(a.mX, b.mX), top = std::min(a.mY, b.mY);
    const int right = std::max(a.mX + a.mWidth, b.mX + b.mWidth);
    const int bottom = std::max(a.mY + a.mHeight, b.mY + b.mHeight);
    return Rect(left, top, right - left, bottom - top);
}

}  // namespace

std::vector<Rect> KeptFrame::Changed(const std::vector<plat::MeasuredDraw>& before,
                                     const std::vector<plat::MeasuredDraw>& now, int most) {
    // The draws both frames make in the same order are left out: a pixel
    // that no other draw reaches is put by the same draws in the same order
    // over the same backdrop, so it comes out the same.
    std::vector<Rect> places;
    auto changed = [&](const plat::MeasuredDraw& d) { places.push_back(Rect(d.mX, d.mY, d.mWidth, d.mHeight)); };
    size_t i = 0, j = 0;
    while (i < before.size() && j < now.size()) {
        if (before[i].mHash == now[j].mHash) {
            i++;
            j++;
            continue;
        }
        // The nearer of: this frame's draw further on in the last frame,
        // the last frame's draw further on in this one.
        size_t ahead = 0, behind = 0;
        for (size_t k = 1; k <= kLookAhead && j + k < now.size() && ahead == 0; k++)
            if (now[j + k].mHash == before[i].mHash) ahead = k;
        for (size_t k = 1; k <= kLookAhead && i + k < before.size() && behind == 0; k++)
            if (before[i + k].mHash == now[j].mHash) behind = k;
        if (ahead != 0 && (behind == 0 || ahead <= behind)) {
            for (; ahead > 0; ahead--) changed(now[j++]);
        } else if (behind != 0) {
            for (; behind > 0; behind--) changed(before[i++]);
        } else {
            changed(before[i++]);
            changed(now[j++]);
        }
    }
    for (; i < before.size(); i++) changed(before[i]);
    for (; j < now.size(); j++) changed(now[j]);

    // Each place joins the area it adds least to when that adds nothing
    // (they overlap enough), else starts one; too many, the two areas whose
    // joining adds least become one.
    auto cost = [](const Rect& a, const Rect& b) { return AreaOf(Bounding(a, b)) - AreaOf(a) - AreaOf(b); };
    std::vector<Rect> areas;
    for (const Rect& p : places) {
        size_t best = areas.size();
        for (size_t a = 0; a < areas.size(); a++)
            if (cost(areas[a], p) <= 0 && (best == areas.size() || cost(areas[a], p) < cost(areas[best], p))) best = a;
        if (best < areas.size()) {
            areas[best] = Bounding(areas[best], p);
            continue;
        }
        areas.push_back(p);
        if (areas.size() <= size_t(std::max(most, 1))) continue;
        size_t bestA = 0, bestB = 1;
        for (size_t a = 0; a < areas.size(); a++)
            for (size_t b = a + 1; b < areas.size(); b++)
                if (cost(areas[a], areas[b]) < cost(areas[bestA], areas[bestB])) {
                    bestA = a;
                    bestB = b;
                }
        areas[bestA] = Bounding(areas[bestA], areas[bestB]);
        areas.erase(areas.begin() + std::ptrdiff_t(bestB));
    }
    return areas;
}

std::vector<Rect> KeptFrame::Disjoint(const std::vector<Rect>& areas) {
    std::vector<Rect> pieces;
    for (const Rect& area : areas) {
        // What of it the pieces so far leave: cut by each in turn into the
        // bands above and below it and the parts left and right of it.
        std::vector<Rect> left = {area};
        for (const Rect& p : pieces) {
            std::vector<Rect> next;
            for (const Rect& r : left) {
                const Rect o = r.Intersection(p);
                if (o.mWidth <= 0 || o.mHeight <= 0) {
                    next.push_back(r);
                    continue;
                }
                const int right = r.mX + r.mWidth, bottom = r.mY + r.mHeight;
                const Rect cut[4] = {Rect(r.mX, r.mY, r.mWidth, o.mY - r.mY),
                                     Rect(r.mX, o.mY + o.mHeight, r.mWidth, bottom - o.mY - o.mHeight),
                                     Rect(r.mX, o.mY, o.mX - r.mX, o.mHeight),
                                     Rect(o.mX + o.mWidth, o.mY, right - o.mX - o.mWidth, o.mHeight)};
                for (const Rect& c : cut)
                    if (c.mWidth > 0 && c.mHeight > 0) next.push_back(c);
            }
            left = std::move(next);
        }
        pieces.insert(pieces.end(), left.begin(), left.end());
    }
    return pieces;
}

void KeptFrame::Draw(Widget* screen, bool opaque, Graphics* g, const std::function<void(Graphics*)>& drawAll) {
    WidgetManager* manager = screen->mWidgetManager;
    DDInterface* display = gAppBase != nullptr ? gAppBase->mDDInterface : nullptr;
    D3DInterface* renderer =
        display != nullptr && manager != nullptr ? display->KeptFrameRenderer(manager->mImage) : nullptr;
    if (renderer == nullptr) {
        drawAll(g);
        mKnown = false;
        return;
    }
    // What this frame draws, measured: no pixel put, no overlay left queued
    // (one queued means the frame is drawn whole).
    std::vector<plat::MeasuredDraw> now;
    plat::Surface* target = display->mDrawSurface.get();
    const uint64_t writes = target != nullptr ? target->Writes() : 0;
    bool overlaid = false;
    {
        const std::vector<DeferredOverlay> overlays = manager->mDeferredOverlayWidgets;
        const int minPriority = manager->mMinDeferredOverlayPriority, overlaysDrawn = manager->mOverlaysDrawn;
        Graphics copy(*g);
        renderer->BeginMeasure(&now);
        drawAll(&copy);
        renderer->EndMeasure();
        // An overlay left queued is drawn over everything afterwards, whole;
        // one queued before belongs to a widget drawn earlier. Overlays the
        // drawing queues and draws itself (the widgets over the screen and
        // theirs) are measured and limited like the rest.
        overlaid = !overlays.empty() || !manager->mDeferredOverlayWidgets.empty();
        manager->mDeferredOverlayWidgets = overlays;
        manager->mMinDeferredOverlayPriority = minPriority;
        manager->mOverlaysDrawn = overlaysDrawn;
    }
    // Whatever put pixels while measuring drew by other means than the
    // renderer: where, is not known.
    const bool measured = target != nullptr && target->Writes() == writes;
    const bool kept = measured && !overlaid && mKnown && opaque && mGeneration == display->mDisplayGeneration &&
                      manager->mDrawnAlone == screen;
    if (!kept) {
        drawAll(g);
    } else {
        // One pass drawing just inside them all.
        const std::vector<Rect> areas = Disjoint(Changed(mLast, now, kMostAreas));
        if (!areas.empty()) {
            renderer->LimitDrawing(&areas);
            drawAll(g);
            renderer->LimitDrawing(nullptr);
        }
        manager->mChangedAreas.insert(manager->mChangedAreas.end(), areas.begin(), areas.end());
        manager->mChangedAreasKnown = true;
    }
    mLast = std::move(now);
    mKnown = true;
    mGeneration = display->mDisplayGeneration;
}

}  // namespace Kavo
