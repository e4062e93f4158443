#pragma once
// Root of the widget tree and the toolkit's entry point for the application:
// updates, drawing, overlays, hover, capture, focus, keys and modality.
#include <climits>
#include <list>
#include <vector>

#include "widgets/Widget.h"

namespace Kavo {

class KavoAppBase;
class Image;

struct ModalStackEntry {
    Widget* mModalWidget = nullptr;
    Widget* mPrevBaseModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    WidgetFlagMasks mPrevBelowModalFlagsMod;
};

struct DeferredOverlay {
    Widget* mWidget = nullptr;
    int mPriority = 0;
};

class WidgetManager : public WidgetContainer {
public:
    enum { KEY_TABLE_SIZE = 255 };

    Graphics* mCurG = nullptr;  // valid only while DrawScreen runs
    KavoAppBase* mApp = nullptr;
    Image* mImage = nullptr;  // where DrawScreen draws
    std::vector<DeferredOverlay> mDeferredOverlayWidgets;
    // What the image holds: the widget that the last DrawScreen drew alone
    // onto it (no other widget, no overlay), else null; whatever else draws
    // onto the image clears it. Such a widget may redraw just what moved.
    Widget* mDrawnAlone = nullptr;
    int mOverlaysDrawn = 0;  // overlays drawn so far
    // The areas of the image (its pixels) that the last DrawScreen changed,
    // when the widget it drew alone redrew just what moved (it adds them
    // while drawing and sets mChangedAreasKnown); empty: anywhere, unless
    // mChangedAreasKnown says nothing else changed (empty then: nothing).
    std::vector<Rect> mChangedAreas;
    bool mChangedAreasKnown = false;
    int mMinDeferredOverlayPriority = INT_MAX;
    bool mHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mLastDownWidget = nullptr;  // the captured widget
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    WidgetFlagMasks mLostFocusFlagsMod;
    WidgetFlagMasks mBelowModalFlagsMod;
    WidgetFlagMasks mDefaultBelowModalFlagsMod{0, WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS};
    std::list<ModalStackEntry> mPreModalInfoList;
    Rect mMouseDestRect;
    Rect mMouseSourceRect;
    bool mMouseIn = false;
    int mLastMouseX = 0, mLastMouseY = 0;
    int mDownButtons = 0;  // 1 left, 2 right, 4 middle
    bool mKeyDown[KEY_TABLE_SIZE] = {};
    int mWidgetFlags = WIDGETFLAGS_UPDATE | WIDGETFLAGS_DRAW | WIDGETFLAGS_CLIP |
                       WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS;
    int mLastInputUpdateCnt = 0;  // update number of the last input
    Widget* mPopupCommandWidget = nullptr;  // closed by a press outside it

    explicit WidgetManager(KavoAppBase* app);
    ~WidgetManager() override;

    void ForgetWidget(Widget* widget) override;
    void SetFocus(Widget* widget) override;

    void SetMouseRects(const Rect& dest, const Rect& source);
    void RemapMouse(int& x, int& y);

    bool UpdateFrame();
    bool UpdateFrameFrac(float fraction);
    bool DrawScreen();
    void FlushOverlays(int upToPriority);
    void AddOverlay(Widget* widget, int priority);

    bool MouseMove(int x, int y);
    bool MouseDrag(int x, int y);
    void MousePosition(int x, int y);
    bool MouseDown(int x, int y, int clickCode);
    bool MouseUp(int x, int y, int clickCode);
    bool MouseExit(int x, int y);
    bool MouseWheel(int notches);
    bool KeyChar(char c);
    bool KeyDown(int key);
    bool KeyUp(int key);
    void RecheckHover();

    void GotFocus();
    void LostFocus();
    void ReleaseHeldButtons();

    void SetBaseModal(Widget* widget, const WidgetFlagMasks& belowFlagsMod);
    void AddBaseModal(Widget* widget);
    void AddBaseModal(Widget* widget, const WidgetFlagMasks& belowFlagsMod);
    void RemoveBaseModal(Widget* widget);

    // Shows a widget that closes when a press lands outside it.
    void SetPopupCommandWidget(Widget* widget);
    void RemovePopupCommandWidget();

    Widget* GetWidgetAt(int x, int y, int* localX, int* localY);
    bool IsKeyDown(int key) const { return key >= 0 && key < KEY_TABLE_SIZE && mKeyDown[key]; }
    int GetWidgetFlags() const;

private:
    WidgetFlagState MakeFlagState() const;
    Widget* FindWidget(WidgetContainer* parent, int x, int y, int flags, int* localX,
                       int* localY);
    void LeaveOverWidget();
    void EnterWidget(Widget* widget);
    void ReleaseButtonsOn(Widget* widget);
    static int ButtonBit(int clickCode);
    void NoteInput();
};

}  // namespace Kavo
