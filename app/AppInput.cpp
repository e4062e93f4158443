// The window procedure and the deferred input queue.
#include <cctype>

#include "app/KavoAppBase.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

using namespace plat;

// Messages go to the app stored as the window's user data. Before that data is set, they get
// default processing.
LRESULT MainWindowProc(Window* window, uint32_t message, WPARAM wparam, LPARAM lparam) {
    auto* app = static_cast<KavoAppBase*>(GetUserData(window));
    if (app == nullptr) return DefWindowProc(window, message, wparam, lparam);
    return app->WindowProc(window, message, wparam, lparam);
}

namespace {

// These are the messages that WindowProc puts on mDeferredMessages; the mouse messages are those
// from WM_MOUSEMOVE through WM_MBUTTONUP.
bool IsQueued(uint32_t m) {
    switch (m) {
    case WM_ACTIVATEAPP:
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP;
    }
}

}  // namespace

// Some messages are answered at once. Queued messages first update the pointer and modifier state,
// then join the deferred queue, which drops repeats, and a few are also answered here.
LRESULT KavoAppBase::WindowProc(Window* window, uint32_t message, WPARAM wparam, LPARAM lparam) {
    if (mIsScreenSaver) {
        LRESULT result = 0;
        if (ScreenSaverFilter(message, wparam, lparam, window, result)) return result;
    }

    // The app's notify message is taken only when it is non-zero and was sent to the main window;
    // every other message goes to DefWindowProc.
    const auto defaultProcessing = [&]() -> LRESULT {
        if (message == mNotifyMessage && mNotifyMessage != 0 && window == mHWnd) {
            HandleNotifyMessage(wparam, lparam);
            return 0;
        }
        return DefWindowProc(window, message, wparam, lparam);
    };

    switch (message) {
    case WM_DESTROY:
        return defaultProcessing();
    case WM_APP + 3:  // the cursor thread changed the shown frame
        ShowFrontBuffer();
        return 0;
    // This matches WM_APP_POSTED_BOXES, which is posted by MsgBox and Popup when they run off the
    // main thread.
    case WM_APP + 4:  // boxes asked for by another thread
        ShowPostedBoxes();
        return 0;
    case WM_ENABLE:
        // A wparam of zero means the window was disabled.
        mWindowDisabled = wparam == 0;
        return 0;
    case WM_PAINT:
        if (mInitialized && !mCrashed) {
            if (mRunning) Redraw(nullptr);
            return 0;
        }
        return defaultProcessing();
    case WM_QUERYOPEN:
        if (!CanRestoreWindow()) return 0;
        return defaultProcessing();
    case WM_ENDSESSION:
        Shutdown();
        return 0;
    case WM_ERASEBKGND:
        // Returning 1 reports the background as erased, so the default erase is skipped.
        return 1;
    case WM_SETCURSOR:
        if (!mCrashed) EnforceCursor();
        return 1;
    case WM_NCLBUTTONDOWN: {
        // Default processing may not return until a title-bar drag ends. Resetting the clock and
        // the accumulator afterwards keeps that time out of the update timing.
        const LRESULT r = defaultProcessing();
        mLastTime = TimeGetTime();
        mUpdateFTimeAcc = 0;
        return r;
    }
    case WM_SYSCHAR:
        // IsAltKeyUsed claims Alt+Enter and Alt+R, which skip default processing.
        if (IsAltKeyUsed(static_cast<char>(wparam))) return 0;
        return defaultProcessing();
    case WM_SYSCOMMAND:
        if (wparam == SC_MONITORPOWER) {
            // The tick is recorded even when the power-down is refused by returning 0.
            mMonitorPowerTick = GetTickCount();
            if (mAllowMonitorPowersave && mLoaded) return defaultProcessing();
            return 0;
        }
        if (wparam == SC_SCREENSAVE) {
            // The screen saver is allowed only once loading is done and the window is physically
            // windowed.
            if (mLoaded && mIsPhysWindowed) return defaultProcessing();
            return 0;
        }
        return defaultProcessing();
    default:
        break;
    }

    if (!IsQueued(message)) return defaultProcessing();
    // While a demo plays the cursor shows the replayed pointer.
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP && window == mHWnd && !mPlayingDemo) {
        // The cursor thread draws in the display's pixels: the window may show
        // the display scaled and centred (full screen on a larger desktop).
        int x = LowWordSigned(lparam), y = HighWordSigned(lparam);
        // This maps window pixels to display pixels. For example, with an 800x600 display shown at
        // x 240 as 1440x1080, the point (960,540) becomes ((960-240)*800/1440, 540*600/1080) =
        // (400,300).
        if (mDDInterface != nullptr && mDDInterface->mDisplayWidth > 0 && mDDInterface->mDisplayHeight > 0) {
            const int dw = mDDInterface->mDisplayWidth, dh = mDDInterface->mDisplayHeight;
            const ScreenRect shown = GetPresentationRect(window, dw, dh);
            if (shown.width > 0 && shown.height > 0) {
                x = static_cast<int>(static_cast<int64_t>(x - shown.x) * dw / shown.width);
                y = static_cast<int>(static_cast<int64_t>(y - shown.y) * dh / shown.height);
            }
        }
        mPointerX = x;
        mPointerY = y;
    }

    // Activation is tracked from live messages only when no demo is playing.
    if (message == WM_ACTIVATEAPP && window == mHWnd && !mPlayingDemo) mActive = wparam != 0;
    // A window without user data, or a shown system box, keeps these messages out of the queue.
    if (GetUserData(window) == nullptr || mSysBoxShown) return defaultProcessing();

    // Ctrl and Alt are tracked here, before queueing, so that ImmediateKeyDown sees them. When it
    // takes a key, that key is never queued.
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        if (wparam == VK_CONTROL) mCtrlDown = true;
        if (wparam == VK_MENU) mAltDown = true;
        if (ImmediateKeyDown(static_cast<int>(wparam), mCtrlDown, mAltDown)) return 0;
    } else if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        if (wparam == VK_CONTROL) mCtrlDown = false;
        if (wparam == VK_MENU) mAltDown = false;
    }
    // A demo dialog takes the keys itself.
    if (mPlayingDemo && !mDemoDialogOpen && message == WM_KEYDOWN) DebugKeyDown(static_cast<int>(wparam));
    if (mPlayingDemo && !mDemoDialogOpen && message == WM_CHAR) DemoPlaybackKey(static_cast<char>(wparam));

    bool queue = true;
    // The queue drops repeats. After a queued WM_CLOSE nothing more is added, back-to-back timers
    // collapse into one, and only one colour or display change waits at a time.
    if (!mDeferredMessages.empty()) {
        const uint32_t last = mDeferredMessages.back().mMessage;
        if (last == WM_CLOSE) {
            queue = false;
        } else if (message == WM_TIMER && last == WM_TIMER) {
            queue = false;
        } else if (message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE) {
            for (const QueuedMessage& q : mDeferredMessages)
                if (q.mMessage == WM_SYSCOLORCHANGE || q.mMessage == WM_DISPLAYCHANGE) queue = false;
        }
    }
    if (queue) mDeferredMessages.push_back(QueuedMessage{window, message, wparam, lparam});

    switch (message) {
    case WM_SIZE:
        // mPhysMinimized follows the window at once, while mMinimized changes only when the queued
        // WM_SIZE is processed.
        mPhysMinimized = wparam == SIZE_MINIMIZED;
        return defaultProcessing();
    case WM_SYSKEYDOWN:
        // Of the system keys, only F4 gets default processing, which keeps Alt+F4 closing the
        // window.
        if (wparam != static_cast<WPARAM>(VK_F4)) return 0;
        return defaultProcessing();
    case WM_CLOSE:
        CloseRequested();
        return 0;
    default:
        return defaultProcessing();
    }
}

// Messages are handled in arrival order. With onlyOne set, a single message is handled. The result
// tells whether any remain.
bool KavoAppBase::ProcessDeferredInput(bool onlyOne) {
    while (!mDeferredMessages.empty()) {
        const QueuedMessage m = mDeferredMessages.front();
        mDeferredMessages.pop_front();
        const uint32_t msg = m.mMessage;
        // Every popped message is handed to RecordDemoInput, even while playback ignores live
        // input.
        RecordDemoInput(m);

        // While a demo plays only its dialogs take live input.
        if (!mPlayingDemo || mDemoDialogOpen) {
            if (msg == WM_MOVE) {
                if (m.mHWnd == mHWnd && mIsPhysWindowed) {
                    const int show = GetShowCommand(mHWnd);
                    int x = 0, y = 0;
                    // The position is saved only for a normally shown window, so minimized or
                    // maximized positions are not kept.
                    if ((show == SW_SHOW || show == SW_SHOWNORMAL) && GetWindowPosition(mHWnd, x, y)) {
                        mPreferredX = x;
                        mPreferredY = y;
                    }
                }
            } else if (msg == WM_SIZE) {
                const bool minimised = m.mWParam == SIZE_MINIMIZED;
                // Muting and the redraw happen only when the minimized state actually changes.
                if (m.mHWnd == mHWnd && !mShutdown && minimised != mMinimized) {
                    mMinimized = minimised;
                    if (minimised) {
                        if (mMuteOnLostFocus) Mute(true);
                    } else {
                        if (mMuteOnLostFocus) Unmute(true);
                        mWidgetManager->MarkAllDirty();
                    }
                }
                UpdateFocus();
                // Maximizing the window switches to full screen.
                if (m.mWParam == SIZE_MAXIMIZED) SwitchWindowed(false);
            } else if (msg == WM_SYSCOLORCHANGE || msg == WM_DISPLAYCHANGE) {
                mWidgetManager->SystemColorsChangedAll();
                mWidgetManager->MarkAllDirty();
            } else if (msg == WM_ACTIVATEAPP) {
                if (m.mHWnd == mHWnd && !mCrashed && !mShutdown) {
                    UpdateFocus();
                    if (mActive && !mIsPhysWindowed) mWidgetManager->MarkAllDirty();
                    if (mIsOpeningURL && !mActive) URLOpenSucceeded(mOpeningURL);
                }
            } else if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
                // The input tick is taken from the last timer time rather than the current time.
                mLastUserInputTick = mLastTimerTime;
                const int key = static_cast<int>(m.mWParam);
                // Alt+Enter toggles windowed mode unless full screen is forced or is a fallback.
                // Held keys are cleared after the toggle so that Alt and Enter are not left down.
                if (key == VK_RETURN && msg == WM_SYSKEYDOWN) {
                    if (!mForceFullscreen && !mFullScreenFallback) {
                        SwitchWindowed(!mIsWindowed);
                        ClearHeldKeys();
                    } else {
                        mWidgetManager->KeyDown(key);
                    }
                } else {
                    // Ctrl+Alt+D toggles the debug keys. When they are on, DebugKeyDown gets the
                    // first chance at a key, and the widget manager gets only the keys it
                    // declines.
                    if (key == 'D' && mWidgetManager->mKeyDown[VK_CONTROL] && mWidgetManager->mKeyDown[VK_MENU])
                        mDebugKeysEnabled = !mDebugKeysEnabled;
                    if (!(mDebugKeysEnabled && DebugKeyDown(key))) mWidgetManager->KeyDown(key);
                }
            } else if (msg == WM_KEYUP || msg == WM_SYSKEYUP) {
                mLastUserInputTick = mLastTimerTime;
                mWidgetManager->KeyUp(static_cast<int>(m.mWParam));
            } else if (msg == WM_CHAR) {
                mLastUserInputTick = mLastTimerTime;
                mWidgetManager->KeyChar(static_cast<char>(m.mWParam));
            } else if (msg == WM_TIMER) {
                if (!mCrashed && mRunning) {
                    const uint32_t now = GetTickCount();
                    // A gap of more than 500 ms starts a new run of continuous ticks. After 5 s of
                    // such ticks, a URL open counts as a success once 8 s have passed with the app
                    // inactive, or as a failure at 12 s while it is still active.
                    if (TickDiff(now, mLastTimerTime) > 500) mBeginContinuousTimerTime = now;
                    mLastTimerTime = now;
                    if (mIsOpeningURL && TickDiff(now, mBeginContinuousTimerTime) > 5000) {
                        if (TickDiff(now, mOpeningURLTime) > 8000 && !mActive) URLOpenSucceeded(mOpeningURL);
                        else if (TickDiff(now, mOpeningURLTime) > 12000 && mActive) URLOpenFailed(mOpeningURL);
                    }
                    int cx = 0, cy = 0;
                    bool inside = false;
                    // Inside the picture: the game's screen as the window
                    // shows it (scaled and centred in full screen; the bands
                    // beside it on a desktop of another shape are outside).
                    if (IsPointerOver(mHWnd) && GetCursorClientPos(mHWnd, cx, cy) && mDDInterface != nullptr) {
                        UpdateMouseRects();
                        inside = InPicture(cx, cy);
                    }
                    // When the pointer is not over the window, (0,0) is still remapped and passed
                    // on.
                    mWidgetManager->RemapMouse(cx, cy);
                    FollowPointer(inside, cx, cy);
                }
            } else if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONUP) {
                if (!mCrashed) {
                    int x = LowWordSigned(m.mLParam), y = HighWordSigned(m.mLParam);
                    if (m.mHWnd == mHWnd) UpdateMouseRects();
                    // A pointer off the picture (past the window's edge while
                    // captured, or in the bands beside a full-screen picture)
                    // is outside, as the window timer sees it.
                    const bool inPicture = m.mHWnd != mHWnd || InPicture(x, y);
                    mWidgetManager->RemapMouse(x, y);
                    ClampDemoPointer(x, y);
                    mLastUserInputTick = mLastTimerTime;
                    mWidgetManager->MouseMove(x, y);
                    // The entry comes before a press, the exit after a release.
                    if (inPicture) FollowPointer(true, x, y);
                    // The held buttons are read before MouseDown or MouseUp changes them.
                    const int held = mWidgetManager->mDownButtons;
                    switch (msg) {
                    // Button codes are 1 for left, -1 for right and 3 for middle; the
                    // double-clicks are 2 and -2.
                    case WM_LBUTTONDOWN: SetCapture(mHWnd); mWidgetManager->MouseDown(x, y, 1); break;
                    case WM_LBUTTONDBLCLK: SetCapture(mHWnd); mWidgetManager->MouseDown(x, y, 2); break;
                    case WM_RBUTTONDOWN: SetCapture(mHWnd); mWidgetManager->MouseDown(x, y, -1); break;
                    case WM_RBUTTONDBLCLK: SetCapture(mHWnd); mWidgetManager->MouseDown(x, y, -2); break;
                    case WM_MBUTTONDOWN: SetCapture(mHWnd); mWidgetManager->MouseDown(x, y, 3); break;
                    case WM_LBUTTONUP:
                        // Capture is released only if no other button is still held. For example,
                        // with left and right held (3), a left release gives 3 & ~1 = 2, so
                        // capture stays.
                        if ((held & ~1) == 0) ReleaseCapture();
                        mWidgetManager->MouseUp(x, y, 1);
                        break;
                    case WM_RBUTTONUP:
                        if ((held & ~2) == 0) ReleaseCapture();
                        mWidgetManager->MouseUp(x, y, -1);
                        break;
                    case WM_MBUTTONUP:
                        if ((held & ~4) == 0) ReleaseCapture();
                        mWidgetManager->MouseUp(x, y, 3);
                        break;
                    default: break;
                    }
                    if (!inPicture) FollowPointer(false, x, y);
                }
            } else if (msg == WM_MOUSEWHEEL) {
                // The wheel delta is in the high word of wparam. Dividing by WHEEL_DELTA
                // truncates, so 240 gives 2 and 60 gives 0.
                const int delta = HighWordSigned(static_cast<LPARAM>(m.mWParam));
                mWidgetManager->MouseWheel(static_cast<int8_t>(delta / WHEEL_DELTA));
            }
        }
        // This is outside the playback gate, so closing the main or invisible window shuts down
        // even during a demo.
        if (msg == WM_CLOSE && (m.mHWnd == mHWnd || m.mHWnd == mInvisHWnd)) {
            mDemoWindowClosed = true;
            Shutdown();
        }
        if (onlyOne) break;
    }
    return !mDeferredMessages.empty();
}

// The pointer state changes only on a transition. Leaving waits until every button is released, so
// the exit comes after the release.
void KavoAppBase::FollowPointer(bool inPicture, int x, int y) {
    if (inPicture == mMouseIn) return;
    if (!inPicture && mWidgetManager->mDownButtons != 0) return;
    if (!mShutdown) RecordDemoEvent(inPicture ? DEMO_MOUSE_ENTER : DEMO_MOUSE_LEAVE);
    if (!inPicture) mWidgetManager->MouseExit(x, y);
    mMouseIn = inPicture;
    EnforceCursor();
}

bool KavoAppBase::InPicture(int x, int y) const {
    // The mouse rectangles' source is the game's screen in window pixels.
    const Rect& shown = mWidgetManager->mMouseSourceRect;
    // An empty source rectangle counts every point as inside.
    if (shown.mWidth <= 0 || shown.mHeight <= 0) return true;
    return shown.Contains(x, y);
}

void KavoAppBase::UpdateFocus() {
    // Focus needs the app to be active and not minimized. Losing it releases the capture and any
    // held buttons.
    const bool focus = mActive && !mMinimized;
    if (focus == mHasFocus) return;
    mHasFocus = focus;
    if (focus) {
        if (mMuteOnLostFocus) Unmute(true);
        mWidgetManager->GotFocus();
        GotFocus();
    } else {
        if (mMuteOnLostFocus) Mute(true);
        mWidgetManager->LostFocus();
        LostFocus();
        ReleaseCapture();
        mWidgetManager->ReleaseHeldButtons();
    }
}

void KavoAppBase::ClearHeldKeys() {
    for (bool& k : mWidgetManager->mKeyDown) k = false;
    mCtrlDown = mAltDown = false;
}

void KavoAppBase::ResetInputAndTiming() {
    // mSysBoxShown is cleared only when not physically windowed, matching the case in which
    // FlipToGDISurface sets it. The clock and accumulator are reset so that time spent in a box
    // does not count toward updates.
    if (!mIsPhysWindowed) mSysBoxShown = false;
    SyncDisplaySettings();
    mLastTime = TimeGetTime();
    mUpdateFTimeAcc = 0;
    ClearHeldKeys();
    if (mWidgetManager->mDownButtons != 0) {
        mWidgetManager->ReleaseHeldButtons();
        ReleaseCapture();
    }
}

bool KavoAppBase::IsAltKeyUsed(char c) {
    const int lower = std::tolower(static_cast<unsigned char>(c));
    // 13 is the carriage return sent for Enter; the comparison uses the lower-cased character.
    return lower == 13 || lower == 'r';
}

}  // namespace Kavo
