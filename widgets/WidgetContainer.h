#pragma once
// Base of every node of the widget tree: ordered children, rectangle, dirty
// marking, z-order and the recursive update and draw passes.
#include <functional>
#include <list>

#include "graphics/Color.h"

namespace Kavo {

class Widget;
class WidgetManager;
class Graphics;

// Bits carried down the update, draw and hit-test passes.
enum WidgetFlags : int {
    WIDGETFLAGS_UPDATE = 1,
    WIDGETFLAGS_MARK_DIRTY = 2,
    WIDGETFLAGS_DRAW = 4,
    WIDGETFLAGS_CLIP = 8,
    WIDGETFLAGS_ALLOW_MOUSE = 16,
    WIDGETFLAGS_ALLOW_FOCUS = 32,
};

// Applied to a flag set as (flags | add) & ~remove.
struct WidgetFlagMasks {
    int mAddFlags = 0;
    int mRemoveFlags = 0;
    WidgetFlagMasks() = default;
    WidgetFlagMasks(int add, int remove) : mAddFlags(add), mRemoveFlags(remove) {}
    int Apply(int flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }
};

// What a pass carries down: the flags after the base-modal widget, the flags
// before it, and whether the walk has reached it.
struct WidgetFlagState {
    int mFlags = 0;
    int mBelowModalFlags = 0;
    bool mModalReached = true;
    int Effective() const { return mModalReached ? mFlags : mBelowModalFlags; }
};

using WidgetList = std::list<Widget*>;

class WidgetContainer {
public:
    WidgetList mWidgets;                      // z-order: first drawn first
    WidgetManager* mWidgetManager = nullptr;  // null while outside the manager's tree
    WidgetContainer* mParent = nullptr;
    bool mUpdateIteratorModified = false;
    WidgetList::iterator mUpdateIterator;
    int mLastWMUpdateCount = 0;
    // Points at a flag of UpdateAll while it runs: a listener may delete the
    // widget from its own update (a held button, a scrolling bar).
    bool* mDeletedDuringUpdate = nullptr;
    int mUpdateCnt = 0;
    bool mDirty = false;
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    bool mHasAlpha = false;
    bool mClip = true;
    WidgetFlagMasks mWidgetFlagsMod;
    int mPriority = 0;  // overlay priority
    int mZOrder = 0;    // position class among the siblings

    WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;
    virtual ~WidgetContainer();

    virtual Rect GetRect();
    virtual bool Intersects(WidgetContainer* other);
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(Widget* widget);
    virtual void ForgetWidget(Widget* widget);
    virtual void RemoveAllWidgets(bool deleteWidgets = false, bool recursive = false);
    virtual void SetFocus(Widget* widget);
    virtual bool IsBelow(Widget* a, Widget* b);
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* widget);
    virtual void BringToBack(Widget* widget);
    virtual void PutBehind(Widget* widget, Widget* reference);
    virtual void PutInFront(Widget* widget, Widget* reference);
    virtual Point GetAbsPos();
    virtual void MarkChildDirty(Widget* child);
    virtual void MarkDirty();
    virtual void MarkChildDirtyFull(Widget* child);
    virtual void MarkDirtyFull();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateAll(WidgetFlagState* state);
    virtual void UpdateFrac(float fraction);
    virtual void UpdateFracAll(WidgetFlagState* state, float fraction);
    virtual void Draw(Graphics* g);
    virtual void DrawAll(WidgetFlagState* state, Graphics* g);
    // The widget manager's lowest dirty widget, when every visible one over
    // it is dirty too, may draw itself and then, by `above`, those widgets
    // and the overlays queued meanwhile, as one frame it keeps (its drawing
    // then stands for all that the manager draws): true when it did. False,
    // having drawn nothing, when it does not; the manager draws each itself.
    virtual bool DrawWithAbove(WidgetFlagState* state, Graphics* g, const std::function<void()>& above) {
        (void)state;
        (void)g;
        (void)above;
        return false;
    }
    virtual void SystemColorsChangedAll();
    virtual void SystemColorsChanged();

protected:
    // Detaches a widget's subtree from the manager (focus, capture, hover,
    // modal stack) and marks the area it covered dirty.
    static void DetachFromManager(Widget* widget);
    // Places an already unlinked widget by z-priority, starting at 'start'.
    void InsertAt(Widget* widget, WidgetList::iterator start);
    // Removes the child and reinserts it from the position 'start' names
    // (0 front, 1 end, 2 before reference, 3 after reference).
    void Reposition(Widget* widget, int how, Widget* reference);
    void Unlink(WidgetList::iterator it);
    bool IsRoot() const { return mParent == nullptr; }
};

}  // namespace Kavo
