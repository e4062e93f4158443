// The main window, display modes, cursors and web links.
#include <algorithm>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "graphics/D3DTester.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/Desktop.h"
#include "platform/DisplayDevice.h"
#include "platform/ScreenCapture.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

// Declared ahead so that both branches of MakeWindow hand the same procedure to
// plat::CreateWindow.
plat::LRESULT MainWindowProc(plat::Window* window, uint32_t message, plat::WPARAM wparam, plat::LPARAM lparam);

// Posted when another thread (the cursor thread) changed the shown frame.
constexpr uint32_t WM_APP_FRONT_CHANGED = plat::WM_APP + 3;

// Computes the top-left of an outer window of outerWidth x outerHeight inside the work area. With
// preferredX == -1 the window is centred horizontally and 38.2% of the free height goes above it,
// and preferredY is not read. Example: work area 0,0,1920x1040, outer size 816x639: x =
// (1920-816)/2 = 552, y = int(0.382*401) = 153. Otherwise the preferred point is kept at least 4
// pixels inside the left and top edges.
void KavoAppBase::PlaceWindow(int preferredX, int preferredY, const Rect& work, int outerWidth,
                              int outerHeight, int& x, int& y) {
    const int left = work.mX, top = work.mY, right = work.mX + work.mWidth, bottom = work.mY + work.mHeight;
    if (preferredX == -1) {
        x = left + (work.mWidth - outerWidth) / 2;
        y = top + static_cast<int>(0.382 * (work.mHeight - outerHeight));
        return;
    }
    x = std::max(preferredX, left + 4);
    y = std::max(preferredY, top + 4);
    // The right and bottom rules run after the left and top ones, so they win: a window wider than
    // the work area ends at right - outerWidth - 4, left of the area's left edge.
    if (x + outerWidth >= right - 4) x = right - outerWidth - 4;
    if (y + outerHeight >= bottom - 4) y = bottom - outerHeight - 4;
}

// Destroys any existing main window and creates one for the current mode, then reinitialises the
// display. On failure it switches mode, drops 3D or exits. On success it refreshes focus state,
// images and the widget manager's screen image, and starts the frame timer.
void KavoAppBase::MakeWindow() {
    // The old window loses its app pointer and mHWnd is cleared before the destroy call. The
    // widget manager's screen image is dropped because the display is rebuilt below.
    if (mHWnd != nullptr) {
        plat::SetUserData(mHWnd, nullptr);
        plat::Window* old = mHWnd;
        mHWnd = nullptr;
        plat::DestroyWindow(old);
        mWidgetManager->mImage = nullptr;
    }

    plat::WindowStyle style;
    // A demo always gets a captioned, placed window, and windowed mode does too unless it asks for
    // a full-screen window. mIsPhysWindowed records which kind was made and is what InitDisplay
    // receives.
    if (mPlayingDemo || (mIsWindowed && !mFullScreenWindow)) {
        int ow = mWidth, oh = mHeight;
        // Placement uses the adjusted outer size, while CreateWindow is passed mWidth x mHeight.
        plat::AdjustWindowRect(ow, oh, true);
        int x = 0, y = 0;
        const plat::ScreenRect work = plat::GetWorkArea();
        PlaceWindow(mPreferredX, mPreferredY, Rect(work.x, work.y, work.width, work.height), ow, oh, x, y);
        mHWnd = plat::CreateWindow(mTitle, x, y, mWidth, mHeight, style, MainWindowProc);
        mIsPhysWindowed = true;
    } else {
        style.caption = false;
        style.fullscreen = true;
        mHWnd = plat::CreateWindow(mTitle, 0, 0, mWidth, mHeight, style, MainWindowProc);
        mIsPhysWindowed = false;
    }
    plat::SetUserData(mHWnd, this);

    // Runs only while no display object exists. The display configuration is seeded from the
    // desktop mode, widened to at least the game size. When a stored Is3D value exists, an
    // automatic 3D test request becomes an explicit test, a stored true also asks for the test,
    // and the stored value sets mIs3D.
    if (mDDInterface == nullptr) {
        // The display device works on a desktop at least as large as the game.
        int dw = 0, dh = 0, bpp = 0, hz = 0;
        plat::GetDesktopMode(dw, dh, bpp, hz);
        plat::DisplayConfig& config = plat::GetDisplayConfig();
        config.mDesktopWidth = std::max(dw, mWidth);
        config.mDesktopHeight = std::max(dh, mHeight);
        // A reported rate of 0 or less leaves the configured monitor rate as it was.
        if (hz > 0) config.mMonitorHz = static_cast<uint32_t>(hz);
        mDDInterface = new DDInterface(this);
        bool is3D = false;
        if (RegistryReadBool("Is3D", &is3D)) {
            if (mAutoEnable3D) {
                mAutoEnable3D = false;
                mTest3D = true;
            }
            if (is3D) mTest3D = true;
            mDDInterface->mIs3D = is3D;
        }
    }

    // Only a tester that this reinit created and marked fresh erases the stored choice; one that
    // existed before is left alone.
    const bool hadTester = mDDInterface->mD3DTester != nullptr;
    const DisplayResult result = ReinitDisplay();
    // A capability test run afresh drops the stored 3D choice.
    if (!hadTester && mDDInterface->mD3DTester != nullptr && mDDInterface->mD3DTester->mFresh)
        RegistryEraseValue("Is3D");
    // Failure handling, in order. A bad colour depth in a window switches to full screen. An
    // exclusive or mode-change failure in full screen falls back to a window. A 3D failure, or any
    // failure with 3D on, retries without 3D. Anything else shows the error and exits. The mode
    // switches recurse into MakeWindow and return.
    if (result == RESULT_INVALID_COLORDEPTH && mIsWindowed) {
        // mFullScreenFallback means this window is already the fallback from a failed full screen,
        // so both modes have failed. mForceFullscreen keeps later SwitchScreenMode calls from
        // asking for a window.
        if (mFullScreenFallback) {
            Popup(GetString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            DoExit(1);
        }
        mForceFullscreen = true;
        SwitchWindowed(false);
        return;
    }
    if (!mIsWindowed && (result == RESULT_EXCLUSIVE_FAIL || result == RESULT_DISPCHANGE_FAIL)) {
        mFullScreenFallback = true;
        SwitchWindowed(true);
        return;
    }
    if (result == RESULT_3D_FAIL || (result != RESULT_OK && mDDInterface->mIs3D)) {
        Set3DAcceleration(false, true);
        return;
    }
    if (result != RESULT_OK) {
        Popup(GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
              DDInterface::ResultCodeName(result) + " " + mDDInterface->mErrorString);
        DoExit(1);
    }

    const bool wasActive = mActive;
    // Without video the app counts as active whether or not it has the foreground.
    mActive = plat::IsForegroundWindow(mHWnd) || !plat::VideoAvailable();
    mPhysMinimized = false;
    // A window remade while minimised is treated as restored: sound muted for lost focus is
    // unmuted and focus is updated. A change in activity updates focus once more.
    if (mMinimized) {
        if (mMuteOnLostFocus) Unmute(true);
        mMinimized = false;
        UpdateFocus();
    }
    if (wasActive != mActive) UpdateFocus();
    ReInitImages();
    mWidgetManager->mImage = mDDInterface->GetScreenImage();
    mWidgetManager->MarkAllDirty();
    // Each new window gets a timer with id 100, whose period is mFrameTime.
    plat::SetTimer(mHWnd, 100, static_cast<unsigned>(mFrameTime));
}

// Copies the app's cursor, system box and vsync options into the display settings while holding
// the display's lock. The lock is recursive, so a thread that already holds it can call this. Does
// nothing before the display exists.
void KavoAppBase::SyncDisplaySettings() {
    if (mDDInterface == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(mDDInterface->mCritSect);
    DDInterface::AppSettings& s = mDDInterface->mSettings;
    s.mSoftwareCursorAllowed = mSWCursorAllowed;
    s.mSysBoxShown = mSysBoxShown;
    s.mWaitForVSync = mWaitForVSync;
    s.mTimedVSyncInWindow = mSoftVSyncWait;
}

// Rebuilds the display for the current size, depth and 3D choices. The pre-hook runs first, native
// image data is dropped, settings are copied in, and InitDisplay does the work. The screen mode
// and refresh period are recorded even on failure. The front-change callback, screen bounds, mouse
// rectangles and post-hook follow only on success.
DisplayResult KavoAppBase::ReinitDisplay() {
    PreDisplayInitHook();
    DeleteNativeImageData();
    DDInterface::AppSettings& s = mDDInterface->mSettings;
    s.mWidth = mWidth;
    s.mHeight = mHeight;
    s.mColorDepth = mColorDepth;
    s.mAspectHack = mWidescreenAspect;
    s.m3DTestWanted = mAutoEnable3D;
    s.m3DChosen = mTest3D;
    s.mMinVidMemory3D = mMinVidMemory3D;
    s.mRecommendedVidMemory3D = mRecommendedVidMemory3D;
    SyncDisplaySettings();
    const DisplayResult result = mDDInterface->InitDisplay(mHWnd, mIsPhysWindowed);
    // An unreliable vsync report only ever sets mVSyncBroken; nothing here clears it.
    if (mDDInterface->mSettings.mVSyncUnreliable) mVSyncBroken = true;
    RecordScreenMode();
    mRefreshPeriodMs = mDDInterface->mMillisecondsPerFrame;
    if (result != RESULT_OK) return result;
    if (mDDInterface->mDD != nullptr) {
        plat::Window* window = mHWnd;
        const std::thread::id mainThread = mPrimaryThreadId;
        // The callback captures the window and main thread id, not this. It posts
        // WM_APP_FRONT_CHANGED only when the change happens on another thread, so the main thread
        // learns of it through its queue; a change on the main thread posts nothing.
        mDDInterface->mDD->SetFrontChangedCallback([window, mainThread] {
            if (std::this_thread::get_id() != mainThread) plat::PostMessage(window, WM_APP_FRONT_CHANGED, 0, 0);
        });
    }
    // The draw buffer centred in the logical screen. The display can be larger
    // than the draw buffer (full screen on a wider desktop shows the buffer
    // stretched into its presentation rectangle): centring the display instead
    // would shift every drawing by half the difference and cut the frame.
    mScreenBounds = Rect((mWidth - mDDInterface->mWidth) / 2, (mHeight - mDDInterface->mHeight) / 2,
                         mDDInterface->mWidth, mDDInterface->mHeight);
    // The mouse rectangles depend on mScreenBounds, so they are computed after it.
    UpdateMouseRects();
    PostDisplayInitHook();
    return RESULT_OK;
}

// Hands the widget manager the logical draw-buffer rectangle and the window-pixel rectangle that
// shows it. The presentation rectangle, given in display pixels, is scaled by shown size over
// display size. Example: display 1024x768, presentation 112,84,800x600, shown at 0,0,2048x1536,
// gives 224,168,1600x1200. Display sizes below 1 count as 1, so there is no division by zero.
void KavoAppBase::UpdateMouseRects() {
    if (mDDInterface == nullptr || mHWnd == nullptr) return;
    // Mouse positions arrive in window pixels: the display's presentation
    // rectangle as the window shows it (the display area scaled into the
    // window's presentation rectangle). The window may take its full-screen
    // size only when the first frame is shown, so this is asked again for
    // every mouse message.
    const int dw = std::max(mDDInterface->mDisplayWidth, 1), dh = std::max(mDDInterface->mDisplayHeight, 1);
    const plat::ScreenRect shown = plat::GetPresentationRect(mHWnd, dw, dh);
    const Rect& p = mDDInterface->mPresentationRect;
    mWidgetManager->SetMouseRects(mScreenBounds, Rect(shown.x + p.mX * shown.width / dw, shown.y + p.mY * shown.height / dh,
                                                      p.mWidth * shown.width / dw, p.mHeight * shown.height / dh));
}

// Does nothing without a display or when 3D is already in the asked state. Otherwise
// mUserChanged3DSetting is set, even when MakeWindow's failure handling is the caller. With
// reinit, a failed attempt to turn 3D on retries once with 3D off; the recursion stops there
// because on is then false. A failure with 3D off shows the error and exits.
void KavoAppBase::Set3DAcceleration(bool on, bool reinit) {
    if (mDDInterface == nullptr || on == mDDInterface->mIs3D) return;
    mUserChanged3DSetting = true;
    mDDInterface->mIs3D = on;
    if (!reinit) return;
    const DisplayResult result = ReinitDisplay();
    if (result != RESULT_OK) {
        if (on) {
            Set3DAcceleration(false, reinit);
            return;
        }
        Popup(GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
              DDInterface::ResultCodeName(result) + " " + mDDInterface->mErrorString);
        DoExit(1);
    }
    // After a successful reinit the images and the widget manager's screen image are rebuilt for
    // the new display, and everything is redrawn.
    ReInitImages();
    mWidgetManager->mImage = mDDInterface->GetScreenImage();
    mWidgetManager->MarkAllDirty();
}

// Supported means the tester ran and reported no failure; recommended also needs no warning.
// Before any test both are false.
bool KavoAppBase::Is3DSupported() const {
    const D3DTester* t = mDDInterface != nullptr ? mDDInterface->mD3DTester : nullptr;
    return t != nullptr && t->mFailureReason.empty();
}

bool KavoAppBase::Is3DRecommended() const {
    const D3DTester* t = mDDInterface != nullptr ? mDDInterface->mD3DTester : nullptr;
    return t != nullptr && t->mFailureReason.empty() && t->mWarning.empty();
}

// mForceFullscreen overrides a windowed request. When the window kind is unchanged and force is
// false, only the 3D state changes, with an immediate reinit. Otherwise the 3D flag is set without
// reinit, because MakeWindow reinitialises the display itself.
void KavoAppBase::SwitchScreenMode(bool windowed, bool is3D, bool force) {
    if (mForceFullscreen) windowed = false;
    if (windowed == mIsWindowed && !force) {
        Set3DAcceleration(is3D, true);
        return;
    }
    Set3DAcceleration(is3D, false);
    mIsWindowed = windowed;
    MakeWindow();
    // While a URL is being opened, the new window is shown without activation and not brought to
    // the foreground.
    if (mIsOpeningURL) {
        plat::ShowWindow(mHWnd, plat::SW_SHOWNOACTIVATE);
    } else {
        plat::ShowWindow(mHWnd, plat::SW_SHOWNORMAL);
        plat::SetForegroundWindow(mHWnd);
    }
    // The sound manager is bound to the new window handle and mode, since the old window is gone.
    if (mSoundManager != nullptr) mSoundManager->SetCooperativeWindow(mHWnd, windowed);
    mLastStallTime = plat::TimeGetTime();
}

// Keeps the current 3D state, and does nothing beyond the 3D call when the mode is unchanged.
void KavoAppBase::SwitchWindowed(bool windowed) { SwitchScreenMode(windowed, Is3DAccelerated(), false); }

// force makes the window be remade even though the mode is the same.
void KavoAppBase::ReapplyScreenMode() { SwitchScreenMode(mIsWindowed, Is3DAccelerated(), true); }

// Changing where the screen is drawn recreates only the screen image, not the display. Before a
// display exists only the flag changes.
void KavoAppBase::SetDrawInVideoMemory(bool inVideoMemory) {
    if (inVideoMemory == mVideoOnlyDraw) return;
    mVideoOnlyDraw = inVideoMemory;
    if (mDDInterface == nullptr) return;
    mDDInterface->RecreateScreenImage(inVideoMemory);
    mWidgetManager->mImage = mDDInterface->GetScreenImage();
    mWidgetManager->MarkAllDirty();
}

// Chooses between a drawn cursor image and a system cursor for mCursorNum. After a crash, or with
// the mouse outside, the arrow is used. An image is drawn when one is set for the number and
// custom cursors are on, a demo plays, or the number is CURSOR_CUSTOM. In a demo the system cursor
// is then CURSOR_NO, otherwise none. A true return from SetCursorImage marks the custom cursor
// dirty.
void KavoAppBase::EnforceCursor() {
    if (mDDInterface == nullptr) return;
    bool system = true;
    if (mCrashed || !mMouseIn) {
        plat::SetCursor(mArrowCursor);
        if (mDDInterface->SetCursorImage(nullptr)) mCustomCursorDirty = true;
    } else {
        const int n = mCursorNum;
        // Numbers outside 0..NUM_CURSORS-1 get no image and fall through to the system-cursor
        // switch.
        Image* image = n >= 0 && n < NUM_CURSORS ? mCursorImages[n] : nullptr;
        if (image != nullptr && (mPlayingDemo || mCustomCursorsEnabled || n == CURSOR_CUSTOM)) {
            if (mDDInterface->SetCursorImage(dynamic_cast<MemoryImage*>(image))) mCustomCursorDirty = true;
            plat::SetCursor(mPlayingDemo ? mSystemCursors[CURSOR_NO] : nullptr);
            system = false;
        } else {
            plat::Cursor* c = nullptr;
            switch (n) {
            case CURSOR_HAND_OWN: c = mHandCursor; break;
            case CURSOR_GRAB: c = mDraggingCursor; break;
            case CURSOR_NONE:
            case CURSOR_CUSTOM: c = nullptr; break;
            // Other numbers from 1 to NUM_CURSORS-1 use the matching system cursor; 0 and
            // out-of-range numbers use the arrow.
            default: c = n > 0 && n < NUM_CURSORS ? mSystemCursors[n] : mArrowCursor; break;
            }
            plat::SetCursor(c);
            if (mDDInterface->SetCursorImage(nullptr)) mCustomCursorDirty = true;
        }
    }
    mSysCursor = system;
}

void KavoAppBase::SetCursor(int cursorNumber) {
    mCursorNum = cursorNumber;
    EnforceCursor();
}

// Out-of-range numbers are ignored. Only the pointer is stored, so the image must stay alive while
// it can be shown.
void KavoAppBase::SetCursorImage(int cursorNumber, Image* image) {
    if (cursorNumber < 0 || cursorNumber >= NUM_CURSORS) return;
    mCursorImages[cursorNumber] = image;
    EnforceCursor();
}

void KavoAppBase::EnableCustomCursors(bool on) {
    mCustomCursorsEnabled = on;
    EnforceCursor();
}

// Runs on the cursor thread until mShutdown, waking after each Sleep(10) to follow the latest
// pointer position. It clears mCursorThreadRunning when it ends.
void KavoAppBase::CursorThreadProc() {
    int lastX = 0, lastY = 0;
    while (!mShutdown) {
        plat::Sleep(10);
        // The display's server gone while the main thread is busy for long
        // (loading a group, drawing): the end comes now, not at its next pump.
        if (plat::DisplayConnectionGone()) plat::EndForLostDisplay();
        if (mDDInterface == nullptr) continue;
        const int x = mPointerX.load(), y = mPointerY.load();
        // While frames are being drawn, the reference position is the one the display last drew,
        // not the one this thread last set.
        if (mDrawCount > 0) {
            lastX = mDDInterface->mCursorDrawnX;
            lastY = mDDInterface->mCursorDrawnY;
        }
        if (x == lastX && y == lastY) continue;
        // When TickDiff from mNextDrawTick to now exceeds the refresh period plus 5, the cursor is
        // moved directly. Otherwise only the target is stored, for the coming frame to draw.
        if (plat::TickDiff(plat::TimeGetTime(), mNextDrawTick.load()) > mRefreshPeriodMs + 5) {
            mDDInterface->SetCursorPos(x, y);
            lastX = x;
            lastY = y;
        } else {
            mDDInterface->mCursorX = x;
            mDDInterface->mCursorY = y;
        }
    }
    mCursorThreadRunning = false;
}

// A repeated request for the URL already being opened returns true without opening it again. A
// true result means only that the request was started; URLOpenSucceeded later ends the opening
// state and may shut down. A failed start clears the state and returns false.
bool KavoAppBase::OpenURL(const std::string& url, bool shutdownAfter) {
    if (mIsOpeningURL && mOpeningURL == url) return true;
    mShutdownOnURLOpen = shutdownAfter;
    mIsOpeningURL = true;
    mOpeningURL = url;
    mOpeningURLTime = plat::GetTickCount();
    if (plat::OpenUrl(url)) return true;
    URLOpenFailed(url);
    return false;
}

void KavoAppBase::URLOpenFailed(const std::string& url) {
    (void)url;
    mIsOpeningURL = false;
}

void KavoAppBase::URLOpenSucceeded(const std::string& url) {
    (void)url;
    mIsOpeningURL = false;
    if (mShutdownOnURLOpen) Shutdown();
}

// Silences music and hides the window. Setting mCrashed makes EnforceCursor fall back to the arrow
// cursor.
void KavoAppBase::CrashOccurred() {
    SetMusicVolume(0);
    if (mHWnd != nullptr) plat::ShowWindow(mHWnd, plat::SW_HIDE);
    mCrashed = true;
    EnforceCursor();
}

// Builds a CRLF-separated report. The time since mTimeLoaded is shown in whole seconds as
// hh:mm:ss, with hours not wrapped: 3725 gives 01:02:05 and 90000 gives 25:00:00.
std::string KavoAppBase::GetCrashReportInfo() {
    const uint32_t secs = (plat::GetTickCount() - mTimeLoaded) / 1000;
    std::string s = "Product: " + mProdName + "\r\n";
    s += "Version: " + mProductVersion + "\r\n";
    s += "Time Loaded: " + StrFormat("%02d:%02d:%02d", secs / 3600, (secs / 60) % 60, secs % 60);
    s += std::string("\r\nFullscreen: ") + (mIsWindowed ? "No" : "Yes") + "\r\n";
    s += StrFormat("Primary ThreadId: %llX\r\n", static_cast<unsigned long long>(mPrimarySystemThreadId));
    return s;
}

}  // namespace Kavo
