// The main loop: messages, queued input, fixed-length updates and draws.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

namespace {

// Presenting here never waits for the vertical blank (the window's
// presentation returns at once), so the loop waits for a present's slot
// itself, in every mode: one present per refresh period of the display (60 Hz
// when it does not tell), the slots kept in fractions of a millisecond so that
// a 60 Hz display gets 60 presents a second, not 62. A present that comes late
// starts the slots afresh. This lets vsync timing count real time in presents
// and keeps the loop from drawing faster than the display shows. The main
// thread's alone, like the loop.
class PresentSlots {
public:
    void Wait(int refreshRate) {
        const double period = 1000.0 / (refreshRate > 0 ? refreshRate : 60);
        const double due = mFraction + period;
        const auto whole = static_cast<uint32_t>(due);
        uint32_t slot = mTick + whole;
        double fraction = due - whole;
        const uint32_t now = plat::TimeGetTime();
        const int32_t wait = plat::TickDiff(slot, now);
        if (wait > 0 && wait <= static_cast<int32_t>(period) + 1) {
            plat::Sleep(static_cast<uint32_t>(wait));
        } else if (wait > 0 || -wait >= static_cast<int32_t>(period)) {
            // Late by a period or more, or a slot from another clock.
            slot = now;
            fraction = 0;
        }
        mTick = slot;
        mFraction = fraction;
    }

private:
    uint32_t mTick = 0;      // the last present's slot, whole milliseconds
    double mFraction = 0;    // and its fraction of a millisecond
};
PresentSlots gPresentSlots;

// The test hook QUILLORY_FRAME_STATS=FILE: once a second the update and
// present counts as JSON, for scripts that measure the frame rate. Off unless
// the variable is set.
void WriteFrameStats(int updates, int draws, int refreshRate) {
    static const char* const path = std::getenv("QUILLORY_FRAME_STATS");
    static uint32_t last = 0;
    if (path == nullptr || plat::TickDiff(plat::GetTickCount(), last) < 1000) return;
    last = plat::GetTickCount();
    plat::WriteFileAtomic(path, StrFormat("{\"ms\":%u,\"updates\":%d,\"draws\":%d,\"refresh\":%d}\n",
                                          plat::TimeGetTime(), updates, draws, refreshRate));
}

}  // namespace

void KavoAppBase::DoMainLoop() {
    while (!mShutdown) {
        if (mExitToTop) mExitToTop = false;
        UpdateApp();
    }
}

bool KavoAppBase::UpdateApp() {
    bool updated = false;
    do {
        if (!UpdateAppStep(&updated)) return false;
    } while (!updated);
    return true;
}

bool KavoAppBase::UpdateAppStep(bool* updated) {
    if (updated != nullptr) *updated = false;
    if (mExitToTop) return false;
    if (mUpdateAppState == 3) mUpdateAppState = 0;
    mUpdateAppDepth++;
    if (plat::TickDiff(plat::GetTickCount(), mCrashSnapshotTick) >= 1000) RefreshCrashSnapshot();
    WriteFrameStats(mUpdateCount, mDrawCount.load(), mRefreshRate);

    if (mUpdateAppState == 0) {
        plat::Msg msg;
        while (!mShutdown && plat::PeekMessage(msg)) plat::DispatchMessage(msg);
        ReplayDemoEvents();
        if (!ProcessDeferredInput(true)) mUpdateAppState = 1;
    } else if (mStepMode == 0) {
        const int before = mUpdateCount;
        Process(true);
        if (updated != nullptr) *updated = mUpdateCount != before;
    } else if (mStepMode == 2) {
        plat::Sleep(static_cast<uint32_t>(mFrameTime));
        mUpdateAppState = 3;
    } else {
        mStepMode = 2;
        DoUpdateFrames();
        UpdateFramesF(1.0f);
        DrawDirty();
    }

    mUpdateAppDepth--;
    return true;
}

void KavoAppBase::AccumulateElapsedTime() {
    const uint32_t now = plat::TimeGetTime();
    if (mLastTime == 0) {
        mLastTime = now;
        return;
    }
    const int32_t elapsed = plat::TickDiff(now, mLastTime);
    mUpdateFTimeAcc = std::min(mUpdateFTimeAcc + std::max(elapsed, 0), 200.0);
    mLastTime = now;
}

bool KavoAppBase::Process(bool allowSleep) {
    if (mShutdownRequested) {
        mShutdownRequested = false;
        Shutdown();
    }

    const bool vsyncTiming = !mPlayingDemo && mVSyncUpdates && !mLastDrawWasEmpty && !mVSyncBroken &&
                             (!mIsPhysWindowed || (mWaitForVSync && !mSoftVSyncWait));
    double tickLength, updatesPerTick;
    if (mVSyncUpdates) {
        tickLength = (1000.0 / mRefreshRate) / mUpdateMultiplier;
        updatesPerTick = 1000.0 / (mRefreshRate * mFrameTime);
    } else {
        tickLength = mFrameTime / mUpdateMultiplier;
        updatesPerTick = 1.0;
    }
    if (DemoFastForward(updatesPerTick)) {
        // The next step starts with the message phase, which replays the
        // events a fast-forward pass waits for.
        mUpdateAppState = 3;
        return true;
    }

    if (!mPaused && mUpdateMultiplier > 0) {
        const uint32_t t0 = plat::TimeGetTime();
        uint32_t slept = 0;
        if (!vsyncTiming) AccumulateElapsedTime();

        bool drawBranch = false, refused = false;
        if (mUpdateAppState == 1) {
            mNonDrawCount++;
            const int limit = static_cast<int>(std::ceil(mUpdateMultiplier * 10.0));
            bool doUpdate;
            // The count is raised before the test, so at speed 1 the forced
            // draw comes after nine updates in a row, not ten.
            if (mNonDrawCount >= limit && mLoaded) doUpdate = false;
            else if (vsyncTiming) doUpdate = mHasPendingDraw ? static_cast<int>(tickLength * 0.75) <= mUpdateFTimeAcc : true;
            else doUpdate = mUpdateFTimeAcc >= tickLength;

            if (doUpdate) {
                if (!mPlayingDemo && mUpdateMultiplier == 1.0) {
                    if (++mVSyncBrokenTestUpdates >= (mFrameTime + 999) / mFrameTime) {
                        if (plat::TickDiff(t0, mVSyncBrokenTestStartTick) > 800) {
                            mVSyncBrokenCount = 0;
                        } else if (++mVSyncBrokenCount >= 3) {
                            mVSyncBroken = true;
                        }
                        mVSyncBrokenTestStartTick = t0;
                        mVSyncBrokenTestUpdates = 0;
                    }
                }
                if (DoUpdateFrames()) {
                    mUpdateAppState = 2;
                    mHasPendingDraw = true;
                } else {
                    // No update may run now (idle pause, or a played demo
                    // waiting for the events of this update count or ended):
                    // let DrawDirty look at the pause (it draws nothing
                    // meanwhile), then sleep out the tick and go back to the
                    // messages instead of asking here forever.
                    DrawDirty();
                    mHasPendingDraw = false;
                    mUpdateFTimeAcc = 0;
                    drawBranch = true;
                    refused = true;
                }
            } else {
                drawBranch = true;
            }
        } else if (mUpdateAppState == 2) {
            mUpdateAppState = 3;
            mPendingUpdatesAcc += updatesPerTick - 1;
            ProcessDeferredDeletes();
            while (mPendingUpdatesAcc >= 1) {
                ReplayDemoEvents();
                mNonDrawCount++;
                if (!DoUpdateFrames()) break;
                ProcessDeferredDeletes();
                mPendingUpdatesAcc -= 1;
            }
            UpdateFramesF(static_cast<float>(updatesPerTick));
            ProcessDeferredDeletes();
            mUpdateFTimeAcc -= tickLength;
            if (vsyncTiming) {
                mUpdateFTimeAcc -= 0.2;
                if (mUpdateFTimeAcc <= 0) mUpdateFTimeAcc = 0;
            }
        } else {
            drawBranch = true;
        }

        if (drawBranch) {
            mUpdateAppState = 3;
            mNonDrawCount = 0;
            if (mHasPendingDraw) {
                DrawDirty();
            } else {
                // Up to the moment the next update is due (rounded up: a
                // sleep a fraction short would only spin until it is).
                const int ms = std::max(static_cast<int>(std::ceil(tickLength - mUpdateFTimeAcc)), refused ? 1 : 0);
                if (ms > 0) {
                    if (!allowSleep) return false;
                    mSleepCount++;
                    plat::Sleep(static_cast<uint32_t>(ms));
                    slept = static_cast<uint32_t>(ms);
                }
            }
        }

        if (mLoadingThrottle) {
            const int busy = plat::TickDiff(plat::TimeGetTime(), t0) - static_cast<int>(slept);
            const int extra = std::min(2 * busy - static_cast<int>(slept), 250);
            if (extra >= 0) {
                if (!allowSleep) return false;
                plat::Sleep(static_cast<uint32_t>(extra));
            }
        }
    }

    ProcessDeferredDeletes();
    return true;
}

bool KavoAppBase::DoUpdateFrames() {
    if (mIdlePaused) return false;
    if (mPlayingDemo) {
        if (!DemoUpdateAllowed()) return false;
    } else if (mLoadingThreadCompleted.load(std::memory_order_acquire) && !mLoaded) {
        HandleLoadingCompleted();
    }
    UpdateFrames();
    return true;
}

void KavoAppBase::UpdateFrames() {
    mUpdateCount++;
    if (!mMinimized && mWidgetManager->UpdateFrame()) mFPSDirtyCount++;
    if (mMusicInterface != nullptr) mMusicInterface->Update();
    PurgeSharedImages();
}

void KavoAppBase::UpdateFramesF(float amount) {
    if (mVSyncUpdates && !mMinimized) mWidgetManager->UpdateFrameFrac(amount);
}

bool KavoAppBase::DrawDirty() {
    if (mDisplayLost) {
        Redraw(nullptr);
        mHasPendingDraw = false;
        mLastDrawWasEmpty = true;
        return false;
    }
    RefreshOverlays();
    const uint32_t start = plat::TimeGetTime();
    if (plat::TickDiff(start, mLastScreenSaverCheck) > 1000) {
        mLastScreenSaverCheck = start;
        CheckScreenSaverIdle(start);
    }
    if (mIdlePaused) {
        mLastDrawWasEmpty = true;
        mHasPendingDraw = false;
        return false;
    }
    mIsDrawing = true;
    const bool dirty = mWidgetManager->DrawScreen();
    mIsDrawing = false;

    const uint32_t now = plat::TimeGetTime();
    if (!((dirty || plat::TickDiff(now, mLastDrawTick) >= 1000 || mCustomCursorDirty) &&
          plat::TickReached(now, mNextDrawTick.load()))) {
        if (dirty) mDrawnNotShown = true;
        mLastDrawWasEmpty = true;
        mHasPendingDraw = false;
        return false;
    }

    mLastDrawWasEmpty = false;
    mDrawCount++;
    const int drawTime = plat::TickDiff(now, start);
    mDrawTime += drawTime;
    mFPSTime += drawTime;
    mFPSFlipCount++;
    PaintOverlays();
    gPresentSlots.Wait(mDDInterface != nullptr ? static_cast<int>(mDDInterface->mRefreshRate) : 0);
    const uint32_t presentStart = plat::TimeGetTime();
    mLastDrawTick = presentStart;
    // What this frame changed, when the screen drew just what moved and
    // nothing else drew since (PaintOverlays forgets it when it draws), and
    // every frame drawn since the last presentation is this one.
    if (mDDInterface != nullptr && mWidgetManager->mDrawnAlone != nullptr && !mDrawnNotShown) {
        mDDInterface->mChangedAreas = mWidgetManager->mChangedAreas;
        mDDInterface->mChangedAreasKnown = mWidgetManager->mChangedAreasKnown;
    }
    mDrawnNotShown = false;
    Redraw(nullptr);
    if (mDDInterface != nullptr) {
        mDDInterface->mChangedAreas.clear();
        mDDInterface->mChangedAreasKnown = false;
    }
    AccumulateElapsedTime();
    const uint32_t presentEnd = plat::TimeGetTime();
    mScreenBltTime = plat::TickDiff(presentEnd, presentStart);

    if (mLoadingThreadStarted && !mLoadingThreadCompleted.load(std::memory_order_acquire)) {
        const int pass = plat::TickDiff(presentEnd, start);
        const uint32_t next = mNextDrawTick.load() + static_cast<uint32_t>(std::max(pass, 15) + 35);
        mNextDrawTick = plat::TickReached(presentEnd, next) ? presentEnd : next;
    } else {
        mNextDrawTick = presentEnd;
    }
    mHasPendingDraw = false;
    mCustomCursorDirty = false;
    return true;
}

void KavoAppBase::Redraw(const Rect* area) {
    if (mIsDrawing || mShutdown || mIdlePaused) return;
    if (mDDInterface == nullptr) return;
    SyncDisplaySettings();
    if (mDDInterface->PresentFrame(area)) {
        ShowFrontBuffer();
        if (mDisplayLost) {
            mDisplayLost = false;
            mLastRecoverTick = 0;
        }
        return;
    }
    gDeviceLost = 0;
    mDisplayLost = true;
    const uint32_t now = plat::GetTickCount();
    const bool minimised = mPhysMinimized || plat::GetShowCommand(mHWnd) == plat::SW_SHOWMINIMIZED;
    if (minimised) return;
    if (!(mActive || (mIsPhysWindowed && plat::TickDiff(now, mLastRecoverTick) > 1000))) return;
    mLastRecoverTick = now;

    mWidgetManager->mImage = nullptr;
    int fw = 0, fh = 0;
    plat::GetFullScreenClientSize(fw, fh);
    if (mIsWindowed && (mWidth >= fw || mHeight >= fh)) {
        if (mFullScreenFallback) {
            Popup(GetString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            Shutdown();
        } else {
            mForceFullscreen = true;
            SwitchWindowed(false);
        }
        return;
    }
    const DisplayResult result = ReinitDisplay();
    if (result == RESULT_INVALID_COLORDEPTH && mIsWindowed) {
        if (mActive) {
            SwitchWindowed(false);
            mForceFullscreen = true;
        }
    } else if (result == RESULT_3D_FAIL) {
        Set3DAcceleration(false, true);
    } else if (result == RESULT_OK) {
        ReInitImages();
        mWidgetManager->mImage = mDDInterface->GetScreenImage();
        mWidgetManager->MarkAllDirty();
        mLastStallTime = now;
    }
}

void KavoAppBase::ShowFrontBuffer() {
    if (mDDInterface == nullptr) return;
    if (mHWnd == nullptr || mDDInterface->mDD == nullptr) {
        mDDInterface->mFrontInStep = false;  // the window did not see it
        return;
    }
    // The front buffer's display area: the window in windowed mode, the
    // whole display mode in full screen.
    const int w = mDDInterface->mDisplayWidth, h = mDDInterface->mDisplayHeight;
    if (w <= 0 || h <= 0) {
        mDDInterface->mFrontInStep = false;
        return;
    }
    // Straight from the front buffer when its pixels are the window's kind.
    // Just the areas the presentation changed (maybe none), while the
    // cursor stays as it was for it (it may be drawn on the front buffer at
    // any moment).
    const uint32_t cursorChanges = mDDInterface->mCursorChanges;
    const bool justAreas = mDDInterface->mPresentedAreasKnown && cursorChanges == mDDInterface->mFrontCursorChanges;
    std::vector<plat::ScreenRect> areas;
    if (justAreas)
        for (const Rect& r : mDDInterface->mPresentedAreas) areas.push_back({r.mX, r.mY, r.mWidth, r.mHeight});
    mDDInterface->mPresentedAreas.clear();
    mDDInterface->mPresentedAreasKnown = false;
    static const plat::ScreenRect nothing{};
    const plat::ScreenRect* area = !justAreas ? nullptr : areas.empty() ? &nothing : areas.data();
    // The cursor changes the count before it touches the front buffer: a
    // change seen after the frame was read may have come while it was read,
    // outside the areas, so the next presentation is whole.
    auto cursorSteady = [&] {
        if (mDDInterface->mCursorChanges != cursorChanges) mDDInterface->mFrontInStep = false;
    };
    bool shown = false;
    mDDInterface->mDD->ReadFront([&](const uint32_t* pixels, int fw, int fh, int pitch) {
        if (fw < w || fh < h) return;
        plat::PresentPixels(mHWnd, pixels, w, h, pitch, area, int(areas.size()));
        shown = true;
    });
    if (shown) {
        cursorSteady();
        return;
    }
    mFrontPixels.resize(static_cast<size_t>(w) * h * 4);
    auto* px = reinterpret_cast<uint32_t*>(mFrontPixels.data());
    if (!mDDInterface->mDD->CopyFront(px, w, 0, 0, w, h)) {
        mDDInterface->mFrontInStep = false;
        return;
    }
    plat::PresentPixels(mHWnd, px, w, h, w * 4, area, int(areas.size()));
    cursorSteady();
}

void KavoAppBase::DeferDeleteWidget(Widget* widget) {
    // A widget given up twice is deleted once.
    for (const auto& entry : mDeferredDeletes)
        if (entry.second == widget) return;
    mDeferredDeletes.emplace_back(mUpdateAppDepth, widget);
}

void KavoAppBase::ProcessDeferredDeletes() {
    for (auto it = mDeferredDeletes.begin(); it != mDeferredDeletes.end();) {
        if (it->first < mUpdateAppDepth) {
            ++it;
            continue;
        }
        Widget* w = it->second;
        it = mDeferredDeletes.erase(it);
        delete w;
    }
}

}  // namespace Kavo
