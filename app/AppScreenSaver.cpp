// Screen-saver mode and the idle pause.
#include <cstdio>
#include <ctime>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

using namespace plat;

// Returns true only for the listed system commands and for mouse moves before the fourth. Every
// other path returns false, including the one that ends the saver. Once mScrSaverPassThrough is
// set, every message passes untouched.
bool KavoAppBase::ScreenSaverFilter(uint32_t message, WPARAM wparam, LPARAM lparam, Window* window,
                                    LRESULT& result) {
    (void)wparam;
    if (mScrSaverPassThrough) return false;
    result = 0;
    bool end = false;
    switch (message) {
    case WM_CREATE:
        // Only the first creation records the point that later mouse moves are measured from.
        if (!mScrSaverStarted) {
            mScrSaverStarted = true;
            mScrSaverMouseX = LowWordSigned(lparam);
            mScrSaverMouseY = HighWordSigned(lparam);
        }
        return false;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        // A nonzero wparam is activation and passes; deactivation ends the saver.
        if (wparam != 0) return false;
        end = true;
        break;
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        end = true;
        break;
    case WM_SYSCOMMAND:
        if (wparam == SC_SCREENSAVE || wparam == SC_CLOSE || wparam == SC_NEXTWINDOW || wparam == SC_PREVWINDOW)
            return true;
        return false;
    case WM_MOUSEMOVE: {
        const int x = LowWordSigned(lparam), y = HighWordSigned(lparam);
        // Only a move to a new point counts. The fourth counted move ends the saver, so three
        // small jitters are tolerated.
        if (x != mScrSaverMouseX || y != mScrSaverMouseY) {
            mScrSaverMouseX = x;
            mScrSaverMouseY = y;
            mScrSaverMoveCount++;
        }
        if (mScrSaverMoveCount < 4) return true;
        end = true;
        break;
    }
    default:
        return false;
    }
    if (!end || window != mHWnd) return false;
    // Waking the monitor produces activation, close and move messages.
    const bool wakeNoise = message == WM_ACTIVATE || message == WM_ACTIVATEAPP || message == WM_NCACTIVATE ||
                           message == WM_CLOSE || message == WM_MOUSEMOVE;
    // Within a second of mMonitorPowerTick these messages count as the monitor waking and are
    // ignored; keys and buttons still end the saver.
    if (wakeNoise && mMonitorPowerTick != 0 && TickDiff(GetTickCount(), mMonitorPowerTick) < 1000) return false;
    // No password check exists on this desktop: the saver simply closes.
    mScrSaverPassThrough = true;
    // The pass-through flag is set first, so this posted close is not filtered again.
    PostMessage(window, WM_CLOSE, 0, 0);
    return false;
}

void KavoAppBase::LogScreenSaverError(const std::string& text) {
    // The program folder may be read-only: the log goes with the user's data.
    const std::string path = GetAppDataFolder() + "ScrError.txt";
    MkDir(GetFileDir(path));
    // The first successful open of a run truncates the file; later entries append.
    std::FILE* f = plat::OpenFile(path, mScrSaverLogStarted ? "a+" : "w");
    if (f == nullptr) return;
    mScrSaverLogStarted = true;
    const std::time_t t = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &tmv);
    std::fprintf(f, "%s %s %u\n", text.c_str(), clock, GetTickCount());
    std::fclose(f);
}

void KavoAppBase::CheckScreenSaverIdle(uint32_t now) {
    if (!mIsPhysWindowed || mIsScreenSaver) return;
    if (!mIdleSettingsRead || TickDiff(now, mIdleLastSettingsTick) > 10000) {
        mIdleSettingsRead = true;
        mIdleLastSettingsTick = now;
        int seconds = 0;
        bool active = false, running = false;
        GetScreenSaverSettings(seconds, active, running);
        // The pause starts two seconds short of the setting: 60 s gives 58000 ms, and anything
        // under 3 s gives 1000 ms.
        mIdleTimeoutMs = seconds < 3 ? 1000 : (seconds - 2) * 1000;
        mIdleSaverActive = active;
        if (!active) mIdlePaused = false;
    }
    // Idle time comes from our own record of the last input.
    if (!mIdleSaverActive) return;
    const int idle = TickDiff(now, mLastUserInputTick);
    // While paused, the settings are read on every call. The pause ends only when the system saver
    // is not running and input is newer than the timeout; the whole screen is then marked dirty,
    // since DrawDirty drew nothing meanwhile.
    if (mIdlePaused) {
        int seconds = 0;
        bool active = false, running = false;
        GetScreenSaverSettings(seconds, active, running);
        if (running || idle >= mIdleTimeoutMs) return;
        mIdlePaused = false;
        mWidgetManager->MarkAllDirty();
    } else if (idle > mIdleTimeoutMs) {
        mIdlePaused = true;
    }
}

}  // namespace Kavo
