/*
 * Keeps a container's children in mWidgets ordered by ascending mZOrder, so earlier entries are
 * drawn first and lie below later ones. Adding a child hands it the container's manager; removing
 * one detaches its whole subtree from the manager before unlinking it. Dirty marking climbs to the
 * root, where overlapping siblings are marked too. UpdateAll and DrawAll walk the tree in list
 * order, applying each container's flag modifier to its subtree and restoring the state after; the
 * update walk keeps its place in mUpdateIterator so removals or deletion during the walk don't
 * break it.
 */
#include "widgets/WidgetContainer.h"

#include "graphics/Graphics.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

WidgetContainer::WidgetContainer() : mUpdateIterator(mWidgets.end()) {}

// Clearing mParent keeps the children's destructors from calling back into this container; the
// flag tells an UpdateAll running on it to stop touching it.
WidgetContainer::~WidgetContainer() {
    // Children outlive their container only as detached widgets.
    for (Widget* w : mWidgets) w->mParent = nullptr;
    if (mDeletedDuringUpdate != nullptr) *mDeletedDuringUpdate = true;
}

Rect WidgetContainer::GetRect() { return Rect(mX, mY, mWidth, mHeight); }

// Only an overlap with positive width and height counts.
bool WidgetContainer::Intersects(WidgetContainer* other) {
    Rect r = GetRect().Intersection(other->GetRect());
    return r.mWidth > 0 && r.mHeight > 0;
}

// Walks forward from start past lower z; an equal z there, or the list start, takes the widget
// before it, below its peers. Otherwise it walks back and inserts after the last child not above
// it, on top of its peers: z [0, 0, 5] with a new z 0 from end gives [0, 0, new, 5].
void WidgetContainer::InsertAt(Widget* widget, WidgetList::iterator start) {
    WidgetList::iterator it = start;
    while (it != mWidgets.end() && (*it)->mZOrder < widget->mZOrder) ++it;
    if (it != mWidgets.end() &&
        (it == mWidgets.begin() || (*it)->mZOrder == widget->mZOrder)) {
        mWidgets.insert(it, widget);
        return;
    }
    // Backwards to the last child not above the widget's priority.
    while (it != mWidgets.begin()) {
        WidgetList::iterator prev = std::prev(it);
        if ((*prev)->mZOrder <= widget->mZOrder) {
            mWidgets.insert(it, widget);
            return;
        }
        it = prev;
    }
    mWidgets.push_front(widget);
}

// If the update walk points at this child, the iterator is advanced before the erase invalidates
// it, and flagged so the walk does not advance twice.
void WidgetContainer::Unlink(WidgetList::iterator it) {
    if (it == mUpdateIterator) {
        ++mUpdateIterator;
        mUpdateIteratorModified = true;
    }
    mWidgets.erase(it);
}

// Null or duplicate widgets are ignored; inserting from end puts the widget above children of
// equal z.
void WidgetContainer::AddWidget(Widget* widget) {
    if (widget == nullptr || HasWidget(widget)) return;
    // A widget lives in one list only.
    if (widget->mParent != nullptr) widget->mParent->RemoveWidget(widget);
    InsertAt(widget, mWidgets.end());
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    if (mWidgetManager != nullptr) {
        widget->AddedToManager(mWidgetManager);
        widget->MarkDirtyFull();
        mWidgetManager->RecheckHover();
    }
    MarkDirty();
}

// Descendants are detached before the widget, so the RemovedFromManager loop below later finds
// them already detached. Modal stack entries drop their references to it, and mWidgetManager is
// cleared only after RemovedFromManager ran with it still set.
void WidgetContainer::DetachFromManager(Widget* widget) {
    WidgetManager* manager = widget->mWidgetManager;
    if (manager == nullptr) return;
    for (Widget* child : widget->mWidgets) DetachFromManager(child);
    manager->ForgetWidget(widget);
    for (ModalStackEntry& e : manager->mPreModalInfoList) {
        if (e.mPrevBaseModalWidget == widget) e.mPrevBaseModalWidget = nullptr;
        if (e.mPrevFocusWidget == widget) e.mPrevFocusWidget = nullptr;
    }
    widget->RemovedFromManager(manager);
    widget->MarkDirtyFull();
    widget->mWidgetManager = nullptr;
}

// A widget that is not a child is ignored.
void WidgetContainer::RemoveWidget(Widget* widget) {
    for (WidgetList::iterator it = mWidgets.begin(); it != mWidgets.end(); ++it) {
        if (*it != widget) continue;
        DetachFromManager(widget);
        widget->mParent = nullptr;
        // The callbacks above may have reordered the list: look again.
        for (WidgetList::iterator j = mWidgets.begin(); j != mWidgets.end(); ++j) {
            if (*j == widget) {
                Unlink(j);
                break;
            }
        }
        return;
    }
}

bool WidgetContainer::HasWidget(Widget* widget) {
    for (Widget* w : mWidgets)
        if (w == widget) return true;
    return false;
}

void WidgetContainer::ForgetWidget(Widget*) {}

// Each child is removed before its subtree is emptied and before it is deleted, so its destructor
// finds no parent.
void WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive) {
    while (!mWidgets.empty()) {
        Widget* w = mWidgets.front();
        RemoveWidget(w);
        if (recursive) w->RemoveAllWidgets(deleteWidgets, recursive);
        if (deleteWidgets) delete w;
    }
}

void WidgetContainer::SetFocus(Widget*) {}

namespace {
// 1 when a is met first, 2 when b is met first, 0 when neither.
int FindFirst(WidgetContainer* node, Widget* a, Widget* b) {
    // Pre-order in list order: a node is checked before its children, matching drawing order.
    for (Widget* w : node->mWidgets) {
        if (w == a) return 1;
        if (w == b) return 2;
        int r = FindFirst(w, a, b);
        if (r != 0) return r;
    }
    return 0;
}
}  // namespace

// True only if a is reached first; false if b comes first or neither is in this tree.
bool WidgetContainer::IsBelow(Widget* a, Widget* b) { return FindFirst(this, a, b) == 1; }

// Setting each child's flag before recursing makes its own MarkDirty stop at the parent's early
// return, so no overlapping siblings are spread to.
void WidgetContainer::MarkAllDirty() {
    MarkDirty();
    for (Widget* w : mWidgets) {
        w->mDirty = true;
        w->MarkAllDirty();
    }
}

// how 0 sends the widget to the back, 1 to the front, 2 just behind reference and 3 just in front;
// a reference not found leaves start at end, i.e. the front. InsertAt still keeps z order, so the
// widget moves only among children of its own z; a non-child changes nothing and gets no
// ZOrderChanged.
void WidgetContainer::Reposition(Widget* widget, int how, Widget* reference) {
    WidgetList::iterator it = mWidgets.begin();
    for (; it != mWidgets.end(); ++it)
        if (*it == widget) break;
    if (it == mWidgets.end()) return;
    Unlink(it);
    WidgetList::iterator start = mWidgets.end();
    if (how == 0) {
        start = mWidgets.begin();
    } else if (how >= 2) {
        for (WidgetList::iterator r = mWidgets.begin(); r != mWidgets.end(); ++r) {
            if (*r == reference) {
                start = how == 2 ? r : std::next(r);
                break;
            }
        }
    }
    InsertAt(widget, start);
    widget->ZOrderChanged();
}

void WidgetContainer::BringToFront(Widget* widget) { Reposition(widget, 1, nullptr); }
void WidgetContainer::BringToBack(Widget* widget) { Reposition(widget, 0, nullptr); }
void WidgetContainer::PutBehind(Widget* widget, Widget* reference) {
    Reposition(widget, 2, reference);
}
void WidgetContainer::PutInFront(Widget* widget, Widget* reference) {
    Reposition(widget, 3, reference);
}

// Sums offsets up to the root, which adds its own mX and mY.
Point WidgetContainer::GetAbsPos() {
    if (mParent == nullptr) return Point(mX, mY);
    Point p = mParent->GetAbsPos();
    return Point(p.mX + mX, p.mY + mY);
}

void WidgetContainer::MarkDirty() {
    // Only AddWidget sets mParent, and it takes a Widget, so the cast holds; the root just raises
    // its own flag.
    if (mParent != nullptr)
        mParent->MarkChildDirty(static_cast<Widget*>(this));
    else
        mDirty = true;
}

void WidgetContainer::MarkDirtyFull() {
    if (mParent != nullptr)
        mParent->MarkChildDirtyFull(static_cast<Widget*>(this));
    else
        mDirty = true;
}

void WidgetContainer::MarkChildDirty(Widget* child) {
    // An already dirty child stops here, ending repeated and mutual spreading.
    if (child->mDirty) return;
    MarkDirty();
    child->mDirty = true;
    // Only the root handles overlap: a child with alpha gets the full treatment, otherwise visible
    // siblings later in the list, drawn over it, that intersect it are marked.
    if (!IsRoot()) return;
    if (child->mHasAlpha) {
        MarkChildDirtyFull(child);
        return;
    }
    bool after = false;
    for (Widget* w : mWidgets) {
        if (w == child) {
            after = true;
            continue;
        }
        if (after && w->mVisible && w->Intersects(child)) MarkChildDirty(w);
    }
}

// No early return here, so the whole neighbourhood is reconsidered even if the child is dirty.
void WidgetContainer::MarkChildDirtyFull(Widget* child) {
    MarkDirtyFull();
    child->mDirty = true;
    if (!IsRoot()) return;
    WidgetList::iterator self = mWidgets.begin();
    while (self != mWidgets.end() && *self != child) ++self;
    if (self == mWidgets.end()) return;

    // Corners of the child's area clipped to the root: a child at (10, 10) sized 20x20 gives (10,
    // 10) and (29, 29).
    Rect area = child->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
    int x1 = area.mX, y1 = area.mY;
    int x2 = area.mX + area.mWidth - 1, y2 = area.mY + area.mHeight - 1;
    // Downwards from the nearest sibling until an opaque one covers the area.
    for (WidgetList::iterator it = self; it != mWidgets.begin();) {
        --it;
        Widget* w = *it;
        if (!w->mVisible) continue;
        // An opaque sibling holding both corners hides everything further down, so it is the last
        // one marked.
        if (!w->mHasAlpha && !w->mHasTransparencies && w->Contains(x1, y1) &&
            w->Contains(x2, y2)) {
            w->mDirty = true;
            break;
        }
        if (w->Intersects(child)) MarkChildDirty(w);
    }
    // Upwards from the child.
    for (WidgetList::iterator it = std::next(self); it != mWidgets.end(); ++it) {
        Widget* w = *it;
        if (w->mVisible && w->Intersects(child)) MarkChildDirty(w);
    }
}

// Each child's own AddedToManager carries the manager further down.
void WidgetContainer::AddedToManager(WidgetManager* manager) {
    for (Widget* w : mWidgets) {
        w->mWidgetManager = manager;
        w->AddedToManager(manager);
        MarkDirty();
    }
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager) {
    for (Widget* w : mWidgets) {
        if (w->mWidgetManager == nullptr) continue;  // already detached on its own
        manager->ForgetWidget(w);
        w->RemovedFromManager(manager);
        w->mWidgetManager = nullptr;
    }
}

void WidgetContainer::Update() { mUpdateCnt++; }

// Restoring the two saved values at the end touches only the state, not this container, so it also
// holds after deletion.
void WidgetContainer::UpdateAll(WidgetFlagState* state) {
    int savedFlags = state->mFlags, savedBelow = state->mBelowModalFlags;
    state->mFlags = mWidgetFlagsMod.Apply(state->mFlags);
    state->mBelowModalFlags = mWidgetFlagsMod.Apply(state->mBelowModalFlags);
    int flags = state->Effective();
    if (flags & WIDGETFLAGS_MARK_DIRTY) MarkDirty();
    WidgetManager* manager = mWidgetManager;
    if (manager != nullptr) {
        bool deleted = false;
        mDeletedDuringUpdate = &deleted;
        // Update runs at most once per manager update count.
        if ((flags & WIDGETFLAGS_UPDATE) && mLastWMUpdateCount != manager->mUpdateCnt) {
            mLastWMUpdateCount = manager->mUpdateCnt;
            Update();
        }
        if (!deleted) mUpdateIterator = mWidgets.begin();
        // The destructor sets deleted through mDeletedDuringUpdate, so the loop stops touching a
        // container destroyed by a child's update; a removed child has already moved
        // mUpdateIterator on.
        while (!deleted && mUpdateIterator != mWidgets.end()) {
            mUpdateIteratorModified = false;
            Widget* w = *mUpdateIterator;
            if (w == manager->mBaseModalWidget) state->mModalReached = true;
            w->UpdateAll(state);
            if (!deleted && !mUpdateIteratorModified) ++mUpdateIterator;
        }
        if (!deleted) {
            mUpdateIteratorModified = false;
            mDeletedDuringUpdate = nullptr;
        }
    }
    state->mFlags = savedFlags;
    state->mBelowModalFlags = savedBelow;
}

void WidgetContainer::UpdateFrac(float) {}

// Same walk as UpdateAll, but with no deletion guard and no once-per-count limit: UpdateFrac runs
// on every call.
void WidgetContainer::UpdateFracAll(WidgetFlagState* state, float fraction) {
    int savedFlags = state->mFlags, savedBelow = state->mBelowModalFlags;
    state->mFlags = mWidgetFlagsMod.Apply(state->mFlags);
    state->mBelowModalFlags = mWidgetFlagsMod.Apply(state->mBelowModalFlags);
    int flags = state->Effective();
    WidgetManager* manager = mWidgetManager;
    if (manager != nullptr) {
        if (flags & WIDGETFLAGS_UPDATE) UpdateFrac(fraction);
        mUpdateIterator = mWidgets.begin();
        while (mUpdateIterator != mWidgets.end()) {
            mUpdateIteratorModified = false;
            Widget* w = *mUpdateIterator;
            if (w == manager->mBaseModalWidget) state->mModalReached = true;
            w->UpdateFracAll(state, fraction);
            if (!mUpdateIteratorModified) ++mUpdateIterator;
        }
        mUpdateIteratorModified = false;
    }
    state->mFlags = savedFlags;
    state->mBelowModalFlags = savedBelow;
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawAll(WidgetFlagState* state, Graphics* g) {
    WidgetManager* manager = mWidgetManager;
    // FlushOverlays is called with this container's mPriority when the lowest queued priority is
    // below it, before anything here is drawn.
    if (manager != nullptr && manager->mMinDeferredOverlayPriority < mPriority)
        manager->FlushOverlays(mPriority);
    int savedFlags = state->mFlags, savedBelow = state->mBelowModalFlags;
    state->mFlags = mWidgetFlagsMod.Apply(state->mFlags);
    state->mBelowModalFlags = mWidgetFlagsMod.Apply(state->mBelowModalFlags);
    int flags = state->Effective();
    if (mClip && (flags & WIDGETFLAGS_CLIP)) g->ClipRect(0, 0, mWidth, mHeight);
    if (flags & WIDGETFLAGS_DRAW) {
        // With children, the graphics state is saved around Draw so its changes do not reach them;
        // a leaf skips the save.
        if (mWidgets.empty()) {
            Draw(g);
        } else {
            g->PushState();
            Draw(g);
            g->PopState();
        }
    }
    // Each visible child draws into its own copy translated to its position, so clips and
    // translations stay within it; hidden children keep their dirty flag.
    for (Widget* w : mWidgets) {
        if (!w->mVisible) continue;
        if (manager != nullptr && w == manager->mBaseModalWidget) state->mModalReached = true;
        Graphics copy(*g);
        copy.Translate(w->mX, w->mY);
        w->DrawAll(state, &copy);
        w->mDirty = false;
    }
    state->mFlags = savedFlags;
    state->mBelowModalFlags = savedBelow;
}

void WidgetContainer::SystemColorsChangedAll() {
    // The container is told before its children.
    SystemColorsChanged();
    for (Widget* w : mWidgets) w->SystemColorsChangedAll();
}

void WidgetContainer::SystemColorsChanged() {}

}  // namespace Kavo
