/*
 * Root of the widget tree: it turns raw input into hover, capture, focus and key calls on its
 * widgets, runs the update and draw passes over its top-level children, and queues overlays that
 * are drawn after the widgets. Hit testing walks children front to back, and the base-modal widget
 * plus the stack kept by AddBaseModal and RemoveBaseModal decide which flags reach the widgets
 * beneath it. DrawScreen resets the overlay queue, draws the dirty top-level widgets, flushes the
 * overlays and records whether one widget alone produced the frame. ForgetWidget clears the hover,
 * capture, focus, modal, popup and drawn-alone pointers to a widget and drops its queued overlays.
 */
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cstdint>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/WidgetHost.h"

namespace Kavo {

namespace {
// Clears the manager pointer on every descendant of node, though not on node itself, depth first.
void ForgetManagerBelow(WidgetContainer* node) {
    for (Widget* w : node->mWidgets) {
        w->mWidgetManager = nullptr;
        ForgetManagerBelow(w);
    }
}
}  // namespace

// The manager is its own manager and, having no parent, the root of the tree.
WidgetManager::WidgetManager(KavoAppBase* app) : mApp(app) {
    mWidgetManager = this;
    mParent = nullptr;
}

WidgetManager::~WidgetManager() {
    // The widgets outlive the manager; they must not point back into it.
    ForgetManagerBelow(this);
}

// While the application lacks focus, the flags pass through mLostFocusFlagsMod before they reach
// any widget.
int WidgetManager::GetWidgetFlags() const {
    return mHasFocus ? mWidgetFlags : mLostFocusFlagsMod.Apply(mWidgetFlags);
}

// With no base-modal widget, mModalReached starts true, so each widget gets mFlags; otherwise the
// pass sets it on reaching that widget, and the widgets before it get the below-modal flags
// derived here.
WidgetFlagState WidgetManager::MakeFlagState() const {
    WidgetFlagState state;
    state.mFlags = GetWidgetFlags();
    state.mBelowModalFlags = mBelowModalFlagsMod.Apply(state.mFlags);
    state.mModalReached = mBaseModalWidget == nullptr;
    return state;
}

void WidgetManager::NoteInput() { mLastInputUpdateCnt = mUpdateCnt; }

// The logical size keeps the destination margins on both sides: a destination of (80, 60, 640,
// 480) gives 800 by 600.
void WidgetManager::SetMouseRects(const Rect& dest, const Rect& source) {
    mMouseDestRect = dest;
    mMouseSourceRect = source;
    mWidth = dest.mWidth + 2 * dest.mX;
    mHeight = dest.mHeight + 2 * dest.mY;
}

void WidgetManager::RemapMouse(int& x, int& y) {
    const Rect& s = mMouseSourceRect;
    const Rect& d = mMouseDestRect;
    // An empty source area maps nothing: keep the position.
    if (s.mWidth <= 0 || s.mHeight <= 0) return;
    // Linear map from the source rectangle to the destination one, with the product in 64 bits.
    // For a source of (0, 0, 800, 600) and a destination of (0, 0, 640, 480), x = 400 becomes 400
    // * 640 / 800 = 320.
    x = static_cast<int>((int64_t(x) - s.mX) * d.mWidth / s.mWidth + d.mX);
    y = static_cast<int>((int64_t(y) - s.mY) * d.mHeight / s.mHeight + d.mY);
}

// Counts the frame, then returns the manager's own dirty mark after the update pass.
bool WidgetManager::UpdateFrame() {
    mUpdateCnt++;
    mLastWMUpdateCount = mUpdateCnt;
    WidgetFlagState state = MakeFlagState();
    UpdateAll(&state);
    return mDirty;
}

// The fractional pass does not advance mUpdateCnt.
bool WidgetManager::UpdateFrameFrac(float fraction) {
    WidgetFlagState state = MakeFlagState();
    UpdateFracAll(&state, fraction);
    return mDirty;
}

bool WidgetManager::DrawScreen() {
    int dirtyCount = 0;
    for (Widget* w : mWidgets)
        if (w->mDirty) dirtyCount++;
    // The overlay queue is rebuilt on each call: overlays queued before it are dropped, and only
    // those queued while this frame draws are drawn.
    mDeferredOverlayWidgets.clear();
    mMinDeferredOverlayPriority = INT_MAX;
    mChangedAreasKnown = false;
    // Without an image nothing is drawn and no dirty mark is cleared, so the widgets stay pending.
    if (mImage == nullptr) {
        mDrawnAlone = nullptr;
        mChangedAreas.clear();
        return false;
    }
    const int overlaysBefore = mOverlaysDrawn;
    mChangedAreas.clear();
    Widget* drawnAlone = nullptr;
    int drawnCount = 0;

    WidgetHost* host = GetWidgetHost();
    Graphics screen(mImage);
    // mCurG is only set during this call, and FlushOverlays discards entries while it is null.
    mCurG = &screen;
    // The image stays locked for the whole pass, and it is unlocked only when the lock succeeded.
    bool locked = host->LockDrawImage(mImage);
    bool drew = false;
    // Set when the lowest dirty widget drew everything over it as well.
    Widget* stacked = nullptr;
    int overlaysAfterStack = overlaysBefore;
    if (dirtyCount > 0) {
        WidgetFlagState state = MakeFlagState();
        Graphics g(screen);
        g.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
        bool is3D = host->Is3DAccelerated();
        auto drawOne = [&](Widget* w) {
            Graphics c(g);
            // Fast stretching without 3D acceleration, bilinear filtering with it.
            c.SetFastStretch(!is3D);
            c.SetBilinear(is3D);
            c.Translate(w->mX, w->mY);
            w->DrawAll(&state, &c);
        };
        // The lowest dirty visible widget, and whether every visible widget
        // over it is dirty too (each drawn again over it).
        auto first = mWidgets.end();
        bool aboveAllDirty = true;
        // Invisible widgets are ignored. With A clean, B dirty and C dirty, first is B and
        // aboveAllDirty stays true; if C were clean it would turn false.
        for (auto it = mWidgets.begin(); it != mWidgets.end(); ++it) {
            if (!(*it)->mVisible) continue;
            if (first == mWidgets.end()) {
                if ((*it)->mDirty) first = it;
            } else if (!(*it)->mDirty) {
                aboveAllDirty = false;
            }
        }
        // Something else than the widget that drew the last frame draws on
        // the image first: what that widget left is no longer there alone.
        if (first != mWidgets.end() && *first != mDrawnAlone) mDrawnAlone = nullptr;
        if (first != mWidgets.end() && aboveAllDirty) {
            // The modal state as the loop below would have it at each widget.
            for (auto it = mWidgets.begin(); it != std::next(first); ++it)
                if (*it == mBaseModalWidget) state.mModalReached = true;
            // A copy taken before drawing, so the callback walks a fixed set of widgets.
            const std::vector<Widget*> over(std::next(first), mWidgets.end());
            Widget* bottom = *first;
            Graphics c(g);
            c.SetFastStretch(!is3D);
            c.SetBilinear(is3D);
            c.Translate(bottom->mX, bottom->mY);
            // The callback draws each visible widget over the bottom one, updating the modal state
            // as it goes, and then every queued overlay, all inside the frame the bottom widget
            // keeps.
            if (bottom->DrawWithAbove(&state, &c, [&] {
                    for (Widget* w : over) {
                        if (w == mBaseModalWidget) state.mModalReached = true;
                        if (w->mVisible) drawOne(w);
                    }
                    FlushOverlays(INT_MAX);
                })) {
                // The bottom widget and each visible widget over it count as drawn and become
                // clean; overlaysAfterStack notes the overlays drawn so far.
                stacked = bottom;
                overlaysAfterStack = mOverlaysDrawn;
                bottom->mDirty = false;
                for (Widget* w : over) {
                    if (!w->mVisible) continue;
                    w->mDirty = false;
                    drawnCount++;
                }
                drew = true;
                drawnAlone = bottom;
                drawnCount++;
            } else {
                // The replay above advanced mModalReached, so the state is rebuilt before the
                // per-widget loop replays the walk from the start.
                state = MakeFlagState();
            }
        }
        if (stacked == nullptr) {
            for (Widget* w : mWidgets) {
                // The modal check comes before the skip, so a clean or hidden base-modal widget
                // still switches the flags for the widgets after it.
                if (w == mBaseModalWidget) state.mModalReached = true;
                if (!w->mDirty || !w->mVisible) continue;
                drawOne(w);
                drew = true;
                w->mDirty = false;
                drawnAlone = w;
                drawnCount++;
            }
        }
    }
    // Draws whatever was queued after the widgets, or after the stacked callback's own flush.
    FlushOverlays(INT_MAX);
    // With stacking, the bottom widget stands alone only if no overlay was drawn after the
    // callback. Otherwise it is the single drawn widget with no overlay at all: two widgets drawn,
    // or one and an overlay, give null. A frame that draws nothing keeps the previous value.
    if (stacked != nullptr)
        mDrawnAlone = mOverlaysDrawn == overlaysAfterStack ? stacked : nullptr;
    else if (drew || mOverlaysDrawn != overlaysBefore)
        mDrawnAlone = drawnCount == 1 && mOverlaysDrawn == overlaysBefore ? drawnAlone : nullptr;
    // The changed areas survive only for a frame that one widget drew alone.
    if (mDrawnAlone == nullptr || !drew) {
        mChangedAreas.clear();
        mChangedAreasKnown = false;
    }
    mCurG = nullptr;
    if (locked) host->UnlockDrawImage(mImage);
    return drew;
}

void WidgetManager::AddOverlay(Widget* widget, int priority) {
    mDeferredOverlayWidgets.push_back({widget, priority});
    mMinDeferredOverlayPriority = std::min(mMinDeferredOverlayPriority, priority);
}

// Draws, lowest priority first and in queue order among equals, each entry whose priority is under
// upToPriority, searching again after each draw.
void WidgetManager::FlushOverlays(int upToPriority) {
    for (;;) {
        int minPriority = INT_MAX;
        size_t first = 0;
        for (size_t i = 0; i < mDeferredOverlayWidgets.size(); i++) {
            if (mDeferredOverlayWidgets[i].mPriority < minPriority) {
                minPriority = mDeferredOverlayWidgets[i].mPriority;
                first = i;
            }
        }
        // Left as the lowest priority still queued, or INT_MAX when the queue is empty.
        mMinDeferredOverlayPriority = minPriority;
        if (mDeferredOverlayWidgets.empty() || minPriority >= upToPriority) return;
        // One entry at a time: a DrawOverlay may queue more or forget widgets.
        DeferredOverlay o = mDeferredOverlayWidgets[first];
        mDeferredOverlayWidgets.erase(mDeferredOverlayWidgets.begin() + first);
        // Entries taken while no draw pass runs, or those naming no widget, are discarded, not
        // kept.
        if (mCurG == nullptr || o.mWidget == nullptr) continue;
        Graphics g(*mCurG);
        g.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
        g.Translate(o.mWidget->mX, o.mWidget->mY);
        bool is3D = g.mIs3D;
        g.SetFastStretch(!is3D);
        g.SetBilinear(is3D);
        o.mWidget->DrawOverlay(&g, o.mPriority);
        mOverlaysDrawn++;
    }
}

// Walks the children front to back. A child's flags are the parent's after both modifiers, and the
// below-modal mask applies to siblings behind the base-modal widget but not to it. A match inside
// a child wins over the child itself, which must then contain the point in its inset rectangle
// (parent coordinates) and accept it locally. Local coordinates are written only on a hit.
Widget* WidgetManager::FindWidget(WidgetContainer* parent, int x, int y, int flags, int* localX,
                                  int* localY) {
    flags = parent->mWidgetFlagsMod.Apply(flags);
    bool belowModal = false;
    for (WidgetList::reverse_iterator it = parent->mWidgets.rbegin();
         it != parent->mWidgets.rend(); ++it) {
        Widget* w = *it;
        int childFlags = w->mWidgetFlagsMod.Apply(flags);
        if (belowModal) childFlags = mBelowModalFlagsMod.Apply(childFlags);
        if (w == mBaseModalWidget) belowModal = true;
        if (!w->mVisible || !(childFlags & WIDGETFLAGS_ALLOW_MOUSE)) continue;
        Widget* inner = FindWidget(w, x - w->mX, y - w->mY, childFlags, localX, localY);
        if (inner != nullptr) return inner;
        if (w->mMouseVisible && w->GetInsetRect().Contains(x, y) &&
            w->AcceptsPoint(x - w->mX, y - w->mY)) {
            if (localX != nullptr) *localX = x - w->mX;
            if (localY != nullptr) *localY = y - w->mY;
            return w;
        }
    }
    return nullptr;
}

Widget* WidgetManager::GetWidgetAt(int x, int y, int* localX, int* localY) {
    int lx = x, ly = y;
    Widget* w = FindWidget(this, x, y, GetWidgetFlags(), &lx, &ly);
    // A disabled hit yields no widget, and the widgets behind it are not tried; the local
    // coordinates are still those of the hit, or the input point when nothing was hit.
    if (w != nullptr && w->mDisabled) w = nullptr;
    if (localX != nullptr) *localX = lx;
    if (localY != nullptr) *localY = ly;
    return w;
}

void WidgetManager::LeaveOverWidget() {
    Widget* w = mOverWidget;
    if (w == nullptr) return;
    // The pointer is cleared before MouseLeave, so a call made from that callback sees no hover.
    mOverWidget = nullptr;
    w->mIsOver = false;
    w->MouseLeave();
    if (w->mDoFinger) w->SetFingerCursor(false);
}

void WidgetManager::EnterWidget(Widget* widget) {
    mOverWidget = widget;
    widget->mIsOver = true;
    widget->MouseEnter();
    if (widget->mDoFinger) widget->SetFingerCursor(true);
}

void WidgetManager::MousePosition(int x, int y) {
    int lastX = mLastMouseX, lastY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int lx, ly;
    Widget* w = GetWidgetAt(x, y, &lx, &ly);
    // The same widget gets MouseMove only if the position changed; a new widget is entered and
    // then moved, unless MouseEnter already changed the hover.
    if (w == mOverWidget) {
        if (w != nullptr && (lastX != x || lastY != y)) w->MouseMove(lx, ly);
        return;
    }
    LeaveOverWidget();
    if (w == nullptr) return;
    EnterWidget(w);
    if (mOverWidget == w) w->MouseMove(lx, ly);
}

bool WidgetManager::MouseMove(int x, int y) {
    NoteInput();
    // While a button is held on a captured widget, moves become drags.
    if (mDownButtons != 0 && mLastDownWidget != nullptr) {
        MouseDrag(x, y);
    } else {
        mMouseIn = true;
        MousePosition(x, y);
    }
    return true;
}

bool WidgetManager::MouseDrag(int x, int y) {
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    if (mOverWidget != nullptr && mOverWidget != mLastDownWidget) LeaveOverWidget();
    if (mLastDownWidget != nullptr) {
        Point p = mLastDownWidget->GetAbsPos();
        // Drag coordinates are relative to the captured widget's absolute position.
        mLastDownWidget->MouseDrag(x - p.mX, y - p.mY);
    }
    // Read again after the drag callback, which may release the capture. Hover is then kept, or
    // restored, only while the pointer is over the captured widget.
    Widget* captured = mLastDownWidget;
    if (captured == nullptr) return true;
    Widget* under = GetWidgetAt(x, y, nullptr, nullptr);
    if (under != captured) {
        LeaveOverWidget();
    } else if (mOverWidget == nullptr) {
        EnterWidget(captured);
    }
    return true;
}

// Negative codes map to bit 2, code 3 to bit 4, and every other code, such as 1 or 2, to bit 1.
int WidgetManager::ButtonBit(int clickCode) {
    if (clickCode < 0) return 2;
    if (clickCode == 3) return 4;
    return 1;
}

bool WidgetManager::MouseDown(int x, int y, int clickCode) {
    NoteInput();
    MousePosition(x, y);
    // A press outside the popup widget removes it first.
    if (mPopupCommandWidget != nullptr && !mPopupCommandWidget->Contains(x, y))
        RemovePopupCommandWidget();
    int lx, ly;
    Widget* hit = GetWidgetAt(x, y, &lx, &ly);
    // A captured widget keeps receiving presses while any button is held on it.
    Widget* target = mLastDownWidget != nullptr ? mLastDownWidget : hit;
    mDownButtons |= ButtonBit(clickCode);
    mLastDownWidget = target;
    if (target == nullptr) return true;
    if (target->WantsFocus()) SetFocus(target);
    target->mIsDown = true;
    target->MouseDownCode(lx, ly, clickCode);
    return true;
}

bool WidgetManager::MouseUp(int x, int y, int clickCode) {
    NoteInput();
    int bit = ButtonBit(clickCode);
    Widget* w = mLastDownWidget;
    // The release reaches the captured widget only if that button's bit was held; the capture ends
    // with the last held button.
    if (w != nullptr && (mDownButtons & bit)) {
        mDownButtons &= ~bit;
        if (mDownButtons == 0) mLastDownWidget = nullptr;
        w->mIsDown = false;
        w->MouseUpCode(x - w->mX, y - w->mY, clickCode);
    } else {
        mDownButtons &= ~bit;
    }
    // Hover is recomputed once the release has been handled.
    MousePosition(x, y);
    return true;
}

bool WidgetManager::MouseExit(int, int) {
    NoteInput();
    mMouseIn = false;
    LeaveOverWidget();
    return true;
}

bool WidgetManager::MouseWheel(int notches) {
    NoteInput();
    if (mFocusWidget != nullptr) mFocusWidget->MouseWheel(notches);
    return true;
}

bool WidgetManager::KeyChar(char c) {
    NoteInput();
    // A tab character is swallowed while key 17 is down; the matching release of key 9 is
    // swallowed in KeyUp.
    if (c == '\t' && mKeyDown[17]) return true;
    if (mFocusWidget != nullptr) mFocusWidget->KeyChar(c);
    return true;
}

bool WidgetManager::KeyDown(int key) {
    NoteInput();
    // Keys outside the table go unrecorded but are still forwarded.
    if (key >= 0 && key < KEY_TABLE_SIZE) mKeyDown[key] = true;
    if (mFocusWidget != nullptr) mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int key) {
    NoteInput();
    if (key >= 0 && key < KEY_TABLE_SIZE) mKeyDown[key] = false;
    if (key == 9 && mKeyDown[17]) return true;
    if (mFocusWidget != nullptr) mFocusWidget->KeyUp(key);
    return true;
}

// During a capture, only drops the hover once the pointer is off the captured widget; otherwise
// repeats the hit test at the last pointer position while the pointer is inside.
void WidgetManager::RecheckHover() {
    if (mLastDownWidget != nullptr) {
        if (mOverWidget != nullptr &&
            GetWidgetAt(mLastMouseX, mLastMouseY, nullptr, nullptr) != mLastDownWidget)
            LeaveOverWidget();
    } else if (mMouseIn) {
        MousePosition(mLastMouseX, mLastMouseY);
    }
}

void WidgetManager::GotFocus() {
    // Repeated focus notices are ignored.
    if (mHasFocus) return;
    mHasFocus = true;
    if (mFocusWidget != nullptr) mFocusWidget->GotFocus();
}

void WidgetManager::LostFocus() {
    if (!mHasFocus) return;
    // Each held key is released to the focused widget before it loses focus, so none stays down;
    // key 9 is skipped while key 17 is held.
    for (int key = 0; key < KEY_TABLE_SIZE; key++) {
        if (!mKeyDown[key]) continue;
        mKeyDown[key] = false;
        if (key == 9 && mKeyDown[17]) continue;
        if (mFocusWidget != nullptr) mFocusWidget->KeyUp(key);
    }
    mHasFocus = false;
    if (mFocusWidget != nullptr) mFocusWidget->LostFocus();
}

void WidgetManager::ReleaseButtonsOn(Widget* widget) {
    int held = mDownButtons;
    // Capture is cleared before the callbacks run, and each held button gets one MouseUpCode with
    // a code that ButtonBit maps back to its bit: 1, -1 and 3 give 1, 2 and 4.
    mDownButtons = 0;
    mLastDownWidget = nullptr;
    static const int kBits[3] = {1, 2, 4};
    static const int kCodes[3] = {1, -1, 3};
    for (int i = 0; i < 3; i++) {
        if (!(held & kBits[i])) continue;
        widget->mIsDown = false;
        widget->MouseUpCode(mLastMouseX - widget->mX, mLastMouseY - widget->mY, kCodes[i]);
    }
}

void WidgetManager::ReleaseHeldButtons() {
    if (mLastDownWidget != nullptr && mDownButtons != 0)
        ReleaseButtonsOn(mLastDownWidget);
    mLastDownWidget = nullptr;
}

void WidgetManager::ForgetWidget(Widget* widget) {
    if (widget == nullptr) return;
    if (widget == mOverWidget) LeaveOverWidget();
    // Hover is left, held buttons are released and focus is dropped, each with its callback to the
    // widget, before the remaining pointers are cleared silently.
    if (widget == mLastDownWidget) ReleaseButtonsOn(widget);
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    if (widget == mBaseModalWidget) mBaseModalWidget = nullptr;
    if (widget == mDrawnAlone) mDrawnAlone = nullptr;
    if (widget == mPopupCommandWidget) mPopupCommandWidget = nullptr;
    std::erase_if(mDeferredOverlayWidgets,
                  [widget](const DeferredOverlay& o) { return o.mWidget == widget; });
}

void WidgetManager::SetFocus(Widget* widget) {
    if (widget == mFocusWidget) return;
    Widget* old = mFocusWidget;
    // The old widget loses focus first. A widget outside this manager's tree only clears the
    // focus, and the new one hears GotFocus only while the application has focus.
    mFocusWidget = nullptr;
    if (old != nullptr) old->LostFocus();
    if (widget != nullptr && widget->mWidgetManager == this) {
        mFocusWidget = widget;
        if (mHasFocus) widget->GotFocus();
    }
}

void WidgetManager::SetBaseModal(Widget* widget, const WidgetFlagMasks& belowFlagsMod) {
    mBaseModalWidget = widget;
    mBelowModalFlagsMod = belowFlagsMod;
    if (widget == nullptr) return;
    // When the masks remove mouse or focus flags, the hover, capture or focus that IsBelow places
    // under the modal widget is dropped at once.
    if (belowFlagsMod.mRemoveFlags & WIDGETFLAGS_ALLOW_MOUSE) {
        if (mOverWidget != nullptr && IsBelow(mOverWidget, widget)) LeaveOverWidget();
        if (mLastDownWidget != nullptr && IsBelow(mLastDownWidget, widget))
            ReleaseButtonsOn(mLastDownWidget);
    }
    if ((belowFlagsMod.mRemoveFlags & WIDGETFLAGS_ALLOW_FOCUS) && mFocusWidget != nullptr &&
        IsBelow(mFocusWidget, widget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->LostFocus();
    }
}

void WidgetManager::AddBaseModal(Widget* widget) { AddBaseModal(widget, mDefaultBelowModalFlagsMod); }

// Saves the previous modal widget, focus and masks, which RemoveBaseModal restores.
void WidgetManager::AddBaseModal(Widget* widget, const WidgetFlagMasks& belowFlagsMod) {
    ModalStackEntry e;
    e.mModalWidget = widget;
    e.mPrevBaseModalWidget = mBaseModalWidget;
    e.mPrevFocusWidget = mFocusWidget;
    e.mPrevBelowModalFlagsMod = mBelowModalFlagsMod;
    mPreModalInfoList.push_back(e);
    SetBaseModal(widget, belowFlagsMod);
}

void WidgetManager::RemoveBaseModal(Widget* widget) {
    // Acts only when the widget is on top of the stack. An entry that restores no base-modal
    // widget lets the next one be popped too: with [A over none, B over none], removing B restores
    // none and then pops A's entry.
    if (mPreModalInfoList.empty() || mPreModalInfoList.back().mModalWidget != widget) return;
    while (!mPreModalInfoList.empty()) {
        ModalStackEntry e = mPreModalInfoList.back();
        mPreModalInfoList.pop_back();
        SetBaseModal(e.mPrevBaseModalWidget, e.mPrevBelowModalFlagsMod);
        // Previous focus is restored only when nothing holds focus.
        if (mFocusWidget == nullptr && e.mPrevFocusWidget != nullptr) {
            mFocusWidget = e.mPrevFocusWidget;
            mFocusWidget->GotFocus();
        }
        if (mBaseModalWidget != nullptr) break;
    }
}

void WidgetManager::SetPopupCommandWidget(Widget* widget) {
    RemovePopupCommandWidget();
    mPopupCommandWidget = widget;
    // The popup becomes a top-level child of the manager, after any previous popup is removed.
    if (widget != nullptr) AddWidget(widget);
}

void WidgetManager::RemovePopupCommandWidget() {
    Widget* w = mPopupCommandWidget;
    if (w == nullptr) return;
    // The pointer is cleared before the widget is removed.
    mPopupCommandWidget = nullptr;
    RemoveWidget(w);
}

}  // namespace Kavo
