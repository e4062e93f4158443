#pragma once
// The application object: one per process, reached through gAppBase. It owns
// the main window, the display, the widget manager, the framework's sound
// manager and music interface, the dialogs it shows by id, the set of live
// software images and the shared-image map, the registry settings and all
// state of the fixed-step main loop.
//
// Threads: everything runs on the main thread except the cursor thread (reads
// the shutting-down flag, the draw count and the next-present time, moves the
// display's cursor under the display lock), the loading thread (runs
// LoadingThreadProc, then raises mLoadingThreadCompleted with release order)
// and Shutdown called from elsewhere (only raises mShutdownRequested).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/DemoStream.h"
#include "graphics/Color.h"
#include "graphics/DDInterface.h"
#include "graphics/SharedImage.h"
#include "platform/WinDefs.h"
#include "widgets/ButtonListener.h"
#include "widgets/DialogListener.h"

namespace plat {
class Window;
class Cursor;
class NamedMutex;
}  // namespace plat

namespace Kavo {

class DDImage;
class Image;
class MemoryImage;
class Widget;
class WidgetManager;
class Dialog;
class Buffer;
class DSoundManager;
class MusicInterface;
class ResourceManager;
class AppWidgetHost;

// One record of the input queue, as the window procedure received it.
struct QueuedMessage {
    plat::Window* mHWnd = nullptr;
    uint32_t mMessage = 0;
    plat::WPARAM mWParam = 0;
    plat::LPARAM mLParam = 0;
};

// Cursor numbers.
enum {
    CURSOR_ARROW = 0,
    CURSOR_HAND_OWN = 1,
    CURSOR_GRAB = 2,
    CURSOR_IBEAM = 3,
    CURSOR_NO = 4,
    CURSOR_SIZEALL = 5,
    CURSOR_SIZENESW = 6,
    CURSOR_SIZENS = 7,
    CURSOR_SIZENWSE = 8,
    CURSOR_SIZEWE = 9,
    CURSOR_WAIT = 10,
    CURSOR_NONE = 11,
    CURSOR_CUSTOM = 12,
    NUM_CURSORS = 13
};

class KavoAppBase : public ButtonListener, public DialogListener {
public:
    KavoAppBase();
    KavoAppBase(const KavoAppBase&) = delete;
    KavoAppBase& operator=(const KavoAppBase&) = delete;

    // ---- virtual operations, in the order of the application's table ----
    virtual bool Process(bool allowSleep = true);
    virtual void UpdateFrames();
    virtual bool DoUpdateFrames();
    virtual void UpdateFramesF(float amount);
    virtual void MakeWindow();
    virtual void EnforceCursor();
    virtual void ReInitImages();
    virtual void DeleteNativeImageData();
    virtual void DeleteExtraImageBuffers();
    virtual void LoadingThreadCompleted() {}
    virtual ~KavoAppBase();
    virtual MusicInterface* CreateMusicInterface(plat::Window* window);
    virtual void InitHook() {}
    virtual void ShutdownHook() {}
    virtual void PreTerminate() {}
    virtual void LoadingThreadProc() {}
    virtual void WriteToRegistry();
    virtual void ReadFromRegistry();
    // Writes the music and sound-effect volumes alone (also part of
    // WriteToRegistry), so that settings the player accepted survive a kill.
    void WriteVolumesToRegistry();
    // Writes the volumes with the display mode the player accepted (windowed,
    // 3D), as the end of the run would store that mode, in one write; called
    // before the display switches, so a kill during or after the switch
    // starts the next run as accepted.
    void WriteAcceptedSettingsToRegistry(bool windowed, bool is3D);
    virtual Dialog* NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode);
    virtual void PreDisplayHook() {}
    virtual void FlipToGDISurface();
    virtual void ResetInputAndTiming();
    virtual int MsgBoxW(const std::wstring& text, const std::wstring& caption, unsigned type);
    virtual int MsgBox(const std::string& text, const std::string& caption, unsigned type);
    virtual void PopupW(const std::wstring& text);
    virtual void Popup(const std::string& text);
    virtual void LogScreenSaverError(const std::string& text);
    virtual void DeferDeleteWidget(Widget* widget);
    virtual void URLOpenFailed(const std::string& url);
    virtual void URLOpenSucceeded(const std::string& url);
    virtual bool OpenURL(const std::string& url, bool shutdownAfter = false);
    virtual std::string GetProductVersion(const std::string& path);
    virtual void CrashOccurred();
    virtual std::string GetCrashReportInfo();
    virtual void GetCrashUploadFields(std::map<std::string, std::string>& fields) { (void)fields; }
    virtual void Shutdown();
    virtual void ParseCommandLine();
    virtual void ParseCommandLineText(const std::string& text);
    virtual void HandleCmdLineParam(const std::string& key, const std::string& value);
    virtual void HandleNotifyMessage(plat::WPARAM wparam, plat::LPARAM lparam);
    virtual void HandleAlreadyRunning();
    virtual void Start();
    virtual void Init();
    virtual void PreDisplayInitHook() {}
    virtual void PostDisplayInitHook() {}
    virtual bool ChangeDirHook(const std::string& startupFolder) {
        (void)startupFolder;
        return false;
    }
    virtual void PlaySampleAtPan(int id, int pan);
    virtual void PlaySample(int id);
    virtual double GetMasterVolume();
    virtual double GetMusicVolume();
    virtual double GetSfxVolume();
    virtual bool IsMuted();
    virtual void SetMasterVolume(double volume);
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic = false);
    virtual void Unmute(bool automatic = false);
    virtual double GetLoadingThreadProgress();
    // Loads an image file into a new display image; null when it cannot be read.
    virtual DDImage* GetImage(const std::string& thePath, bool commitBits = true);
    // Counted image by (path, variant), letter case ignored. A path beginning
    // with '!' gives a blank image and reads no file.
    // The last two arguments go to GetImage when the image is read now.
    virtual SharedImageHandle GetSharedImage(const std::string& theFileName,
                                             const std::string& theVariant = "",
                                             bool* isNew = nullptr, bool lookForAlpha = true,
                                             uint32_t theAlphaColor = 0xFFFFFF);
    virtual void SwitchScreenMode(bool windowed, bool is3D, bool force = false);
    virtual void SwitchWindowed(bool windowed);
    // Maps window pixels to logical positions through the presentation
    // rectangle the window shows now.
    void UpdateMouseRects();
    // A point in window pixels lies on the game's screen as the window shows
    // it (the mouse rectangles' source); true when that is not known.
    bool InPicture(int x, int y) const;
    // The pointer is on the picture or off it, at (x, y) in logical
    // positions, as the window timer or a mouse message finds it. Leaving the
    // picture is leaving the window for the widgets: the one under the pointer
    // gets its mouse exit, unless a button is held, which keeps the pointer
    // with the widget that took it until it is let go.
    void FollowPointer(bool inPicture, int x, int y);
    virtual void ReapplyScreenMode();
    virtual void SetDrawInVideoMemory(bool inVideoMemory);
    virtual Dialog* DoDialog(int id, bool modal, const std::string& header, const std::string& lines,
                             const std::string& footer, int buttonMode);
    virtual Dialog* GetDialog(int id);
    virtual void AddDialogObject(Dialog* dialog);
    virtual void AddDialog(int id, Dialog* dialog);
    virtual bool KillDialogObject(Dialog* dialog);
    virtual bool KillDialog(int id);
    virtual bool RemoveDialog(int id, bool removeWidget, bool deleteLater);
    virtual int GetDialogCount();
    virtual void ModalOpen() {}
    virtual void ModalClose() {}
    virtual void GotFocus() {}
    virtual void LostFocus() {}
    virtual bool IsAltKeyUsed(char c);
    virtual bool DebugKeyDown(int key);
    virtual bool ImmediateKeyDown(int key, bool ctrl, bool alt) {
        (void)key, (void)ctrl, (void)alt;
        return false;
    }
    virtual void CloseRequested() {}
    virtual void SpareHook() {}
    virtual std::string GetCrashAttachmentName() { return std::string(); }
    virtual bool SpareQuery(uint32_t a, uint32_t b) {
        (void)a, (void)b;
        return false;
    }
    virtual bool DrawDirty();
    virtual void Redraw(const Rect* area);
    virtual void PreInitHook() {}
    virtual void DoMainLoop();
    virtual bool UpdateAppStep(bool* updated);
    virtual bool UpdateApp();
    virtual bool CanRestoreWindow() { return !mWindowDisabled; }

    // ---- dialog listener: yes/no buttons become button ids ----
    void DialogButtonPress(int dialogId, int buttonId) override;
    void DialogButtonClicked(int dialogId, int buttonId) override;

    // ---- string table ----
    void SetString(const std::string& id, const std::wstring& text);
    std::string GetString(const std::string& id, const std::string& defaultText);

    // ---- start-up, shutdown ----
    // Restores the desktop mode when this program changed it, then exit(code).
    [[noreturn]] void DoExit(int code);
    // Stops and joins the cursor and loading threads.
    void StopThreads();
    // At the end of the run: keeps or asks about a changed or failing
    // hardware-acceleration choice.
    void AskAbout3D();
    // Whether a changed 3D choice is stored without asking: a choice is stored
    // already, or the capability test recommends 3D.
    bool Is3DChoiceKeptWithoutAsking();

    // ---- main loop ----
    void AccumulateElapsedTime();
    void ProcessDeferredDeletes();

    // ---- window procedure and input ----
    plat::LRESULT WindowProc(plat::Window* window, uint32_t message, plat::WPARAM wparam, plat::LPARAM lparam);
    bool ProcessDeferredInput(bool onlyOne);
    void UpdateFocus();
    void ClearHeldKeys();

    // ---- registry, command line, clipboard ----
    bool RegistryWrite(const std::string& valueName, uint32_t type, const uint8_t* bytes, uint32_t length);
    bool RegistryWriteString(const std::string& valueName, const std::string& text);
    bool RegistryWriteInteger(const std::string& valueName, int value);
    bool RegistryWriteBoolean(const std::string& valueName, bool value);
    bool RegistryRead(const std::string& valueName, uint32_t* type, uint8_t* bytes, uint32_t* length);
    bool RegistryReadString(const std::string& valueName, std::string* text);
    bool RegistryReadInt(const std::string& valueName, int* value);
    bool RegistryReadBool(const std::string& valueName, bool* value);
    bool RegistryReadData(const std::string& valueName, uint8_t* buffer, uint32_t* length);
    bool RegistryEraseKey(const std::string& keyName);
    void RegistryEraseValue(const std::string& valueName);
    void CopyToClipboard(const std::string& text);
    std::string GetClipboard();

    // ---- demo-aware access to the outside world (straight through) ----
    bool ReadBufferFromFile(const std::string& path, Buffer& out, bool bypassDemo = false);
    bool FileExists(const std::string& path);
    bool WriteBytesToFile(const std::string& path, const void* bytes, int length);
    bool WriteBufferToFile(const std::string& path, Buffer& buffer);
    // A file or settings save failed (the old file is kept); why is a short
    // reason for the player ("the disk is full"). The base tells stderr once
    // per file and run; the game also tells the player.
    virtual void SaveFailed(const std::string& path, const std::string& why);
    // A write a replayed demo answers as failed: reported as the recording's
    // failure was.
    void ReplayedSaveFailed(const std::string& path);
    void DemoSyncBuffer(Buffer& buffer);
    void DemoSyncBool(bool& value);
    void DemoSyncString(std::string& value);

    // ---- demo recording and playback (AppDemo.cpp, AppDemoDialogs.cpp) ----
    void WriteDemoTiming();
    // Reads the pending event's header when needed; true when it is due now.
    bool ReadDemoEventHeader();
    // Replays the input events due at the current update count.
    void ReplayDemoEvents();
    // Recording: writes the demo file (atomically; a failure goes to stderr).
    void SaveDemoFile();
    bool LoadDemoFile(std::string& error);
    // For the crash reporter, safe in a signal handler: writes the recording
    // so far with a closing filler event, then clears both demo flags.
    void SaveDemoFileAfterCrash();
    // Records the display's screen mode (called when the display is set up).
    void RecordScreenMode();
    void ShowMarkerListDialog();
    void ShowJumpToTimeDialog();
    // The marker list's lines: markers ahead of the current update count,
    // each with the time left to the end of the demo, and its update count.
    std::vector<std::pair<std::string, int>> DemoMarkerLines();
    // Init's demo steps: loads a played demo (a failure ends the run with
    // code 1), prepares a recording, seeds the C runtime generator.
    void StartDemo();
    // Playing: the first event of the stream, the screen mode at start-up.
    void ReadDemoStartupScreenMode();
    // The playback keys (WM_CHAR while playing); true when the key was one.
    bool DemoPlaybackKey(char c);
    // Playing: the fast-forward of the timing step; true when the step ends here.
    bool DemoFastForward(double updatesPerTick);
    // Event 17 of the HTTP transfer: written when its result changes;
    // taken while playing when this transfer's event is due now.
    void WriteDemoHttpResult(int transferId, int result, const std::string& content);
    bool PollDemoHttpResult(int transferId, int& result, std::string& content);

    // ---- dialogs, popups ----
    // The resource manager's error in the fatal popup, after the damage of
    // "main.pak" when the archive was damaged or cut; with doExit the end.
    void ShowResourceError(bool doExit);
    // Reads "properties\resources.xml"; a failure is fatal.
    void LoadResourceManifest();

    // ---- window, display mode, cursors ----
    DisplayResult ReinitDisplay();
    // Hands the values the display reads while it runs (system box shown,
    // software cursor allowed, vertical-sync wishes) to the display, under
    // its lock. Called wherever the shell changes them and before each
    // present.
    void SyncDisplaySettings();
    void Set3DAcceleration(bool on, bool reinit);
    bool Is3DAccelerated() const;
    bool Is3DSupported() const;
    bool Is3DRecommended() const;
    void SetCursor(int cursorNumber);
    void SetCursorImage(int cursorNumber, Image* image);
    void EnableCustomCursors(bool on);
    void CursorThreadProc();
    // Where a window of the given outer size goes (windowed mode).
    static void PlaceWindow(int preferredX, int preferredY, const Rect& workArea,
                            int outerWidth, int outerHeight, int& x, int& y);
    // Copies the display's presented frame to the main window.
    void ShowFrontBuffer();

    // ---- image services ----
    // GetImage with the load's options: lookForAlpha merges an alpha companion
    // beside the file; theAlphaColor colours an image that exists only as its
    // alpha companion.
    DDImage* GetImageWith(const std::string& thePath, bool commitBits, bool lookForAlpha,
                          uint32_t theAlphaColor);
    // Deletes the shared images nobody holds any more (end of every update).
    void PurgeSharedImages();
    void AddMemoryImage(MemoryImage* theMemoryImage);
    void RemoveMemoryImage(MemoryImage* theMemoryImage);
    void ReleaseImageTexture(MemoryImage* theMemoryImage);
    // The display's lock when there is a display; empty otherwise.
    std::unique_lock<std::recursive_mutex> LockDisplay();
    DDImage* CopyImage(Image* theImage);
    DDImage* CopyImageRect(Image* theImage, const Rect& theRect);
    // Packed 0xFF000000 | r << 16 | g << 8 | b, and 0xFF000000 | l << 16 | s << 8 | h.
    static uint32_t HSLToRGB(int h, int s, int l);
    static uint32_t RGBToHSL(int r, int g, int b);

    // ---- loading thread, volumes ----
    void StartLoadingThread();
    void WaitForLoadingThread();
    void ToggleMute();

    // ---- screen saver ----
    bool ScreenSaverFilter(uint32_t message, plat::WPARAM wparam, plat::LPARAM lparam, plat::Window* window,
                           plat::LRESULT& result);
    void CheckScreenSaverIdle(uint32_t now);

    // ---- fields ----
    uint32_t mRandSeed = 0;
    std::string mTitlePrefix;
    std::string mCompanyName;
    std::string mProdName = "Product";
    std::string mTitle = "KavoApp";
    std::string mRegKey;
    std::string mChangeDirTo;
    int mPreferredX = -1, mPreferredY = -1;
    int mWidth = 640, mHeight = 480;
    int mColorDepth = 16;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    double mDemoMusicVolume = 0, mDemoSfxVolume = 0;
    bool mNoSoundNeeded = false;
    bool mWantFMod = false;
    bool mCmdLineParsed = false;
    bool mAllowExtendedChars = true;
    plat::NamedMutex* mMutex = nullptr;
    bool mOnlyAllowOneCopyToRun = true;
    uint32_t mNotifyMessage = 0;
    // entry i = i below 256, 255 from 256 to 511
    uint8_t mAdd8BitMaxTable[512];
    WidgetManager* mWidgetManager = nullptr;
    std::map<int, Dialog*> mDialogMap;
    std::list<Dialog*> mDialogList;
    std::thread::id mPrimaryThreadId;
    bool mCrashed = false;
    std::atomic<bool> mShutdown{false};
    bool mExitToTop = false;  // leave update step
    bool mIsWindowed = true;
    bool mIsPhysWindowed = true;  // windowed now
    bool mFullScreenWindow = false;  // desktop-mode full screen
    bool mForceFullscreen = false;
    bool mFullScreenFallback = false;  // the full-screen fallback
    bool mInitialized = false;
    uint32_t mTimeLoaded = 0;
    plat::Window* mHWnd = nullptr;
    plat::Window* mInvisHWnd = nullptr;
    bool mIsScreenSaver = false;
    bool mAllowMonitorPowersave = true;
    std::list<QueuedMessage> mDeferredMessages;
    bool mSysBoxShown = false;
    bool mSWCursorAllowed = true;
    bool mTabletPC = false;
    DDInterface* mDDInterface = nullptr;  // the display, owned
    bool mVideoOnlyDraw = false;
    MusicInterface* mMusicInterface = nullptr;
    bool mReadFromRegistry = false;
    std::string mProductVersion;
    Image* mCursorImages[NUM_CURSORS] = {};
    bool mIsOpeningURL = false;
    bool mShutdownOnURLOpen = false;
    std::string mOpeningURL;
    uint32_t mOpeningURLTime = 0;
    uint32_t mLastTimerTime = 0;
    uint32_t mBeginContinuousTimerTime = 0;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;
    bool mDemoMute = false;
    bool mMuteOnLostFocus = true;
    // Guarded by mImageLock.
    std::set<MemoryImage*> mMemoryImageSet;
    std::map<std::pair<std::string, std::string>, SharedImage> mSharedImageMap;
    std::atomic<bool> mCleanSharedImages = false;
    int mNonDrawCount = 0;  // updates since draw
    int mFrameTime = 10;
    bool mIsDrawing = false;
    bool mLastDrawWasEmpty = false;  // nothing presented
    bool mHasPendingDraw = true;     // updated since present
    // A frame was drawn into the back buffer and not presented since: what
    // the widget manager tells of the next frame's changes is not all that
    // changed since the last presentation, which is then whole.
    bool mDrawnNotShown = false;
    double mPendingUpdatesAcc = 0;
    double mUpdateFTimeAcc = 0;
    uint32_t mLastTimeCheck = 0;
    uint32_t mLastTime = 0;
    uint32_t mLastUserInputTick = 0;
    int mSleepCount = 0;
    std::atomic<int> mDrawCount{0};
    int mUpdateCount = 0;
    int mUpdateAppState = 0;
    int mUpdateAppDepth = 0;
    double mUpdateMultiplier = 1.0;  // speed
    bool mPaused = false;
    int mFastForwardToUpdateNum = 0;
    bool mFastForwardToMarker = false;
    bool mFastForwardStep = false;
    uint32_t mLastDrawTick = 0;              // last present tick
    std::atomic<uint32_t> mNextDrawTick{0};  // next present allowed
    int mStepMode = 0;
    int mCursorNum = 0;
    DSoundManager* mSoundManager = nullptr;
    plat::Cursor* mHandCursor = nullptr;
    plat::Cursor* mDraggingCursor = nullptr;
    plat::Cursor* mArrowCursor = nullptr;
    plat::Cursor* mSystemCursors[NUM_CURSORS] = {};  // the system shapes by number
    // Pointer position in client pixels and the display's refresh period,
    // kept for the cursor thread.
    std::atomic<int> mPointerX{0}, mPointerY{0};
    std::atomic<int> mRefreshPeriodMs{16};
    std::list<std::pair<int, Widget*>> mDeferredDeletes;
    bool mMouseIn = false;
    bool mRunning = false;  // in main loop
    bool mActive = true;
    bool mMinimized = false;      // as handled by the update step
    std::atomic<bool> mPhysMinimized{false};  // as seen by the window procedure
    bool mIsDisabled = false;
    bool mWindowDisabled = false;
    bool mHasFocus = true;
    int mDrawTime = 0, mFPSStartTick = 0, mFPSFlipCount = 0, mFPSDirtyCount = 0, mFPSTime = 0;
    int mScreenBltTime = 0;
    bool mAutoStartLoadingThread = true;
    std::atomic<bool> mLoadingThreadStarted{false};
    std::atomic<bool> mLoadingThreadCompleted{false};
    bool mLoaded = false;  // completion handled
    bool mLoadingFailed = false;
    bool mLoadingThrottle = false;  // wired to the timing step
    std::atomic<bool> mShutdownRequested{false};
    std::atomic<bool> mCursorThreadRunning{false};
    bool mSysCursor = true;
    bool mCustomCursorsEnabled = false;
    bool mCustomCursorDirty = false;  // force present
    bool mLastShutdownWasGraceful = true;
    std::atomic<int> mNumLoadingThreadTasks{0};
    std::atomic<int> mCompletedLoadingThreadTasks{0};
    bool mDebugKeysEnabled = false;
    bool mCtrlDown = false, mAltDown = false;
    int mRefreshRate = 100;
    bool mVSyncUpdates = false;
    bool mVSyncBroken = false;
    int mVSyncBrokenCount = 0;
    uint32_t mVSyncBrokenTestStartTick = 0;
    int mVSyncBrokenTestUpdates = 0;
    bool mWaitForVSync = false;
    bool mSoftVSyncWait = true;  // timed vsync in a window
    bool mUserChanged3DSetting = false;
    bool mAutoEnable3D = false;  // the 3D test is wanted
    bool mTest3D = false;        // 3D chosen
    int mMinVidMemory3D = 6, mRecommendedVidMemory3D = 14;
    bool mWidescreenAware = false, mWidescreenTranslate = false;
    Ratio mWidescreenAspect{4, 3};
    Rect mScreenBounds;
    std::map<std::string, std::wstring> mStringProperties;
    ResourceManager* mResourceManager = nullptr;

    // Demo recording and playback (app/AppDemo.cpp). The playback controls
    // are mUpdateMultiplier (speed), mPaused, mFastForwardToUpdateNum (run-to
    // update), mFastForwardToMarker (run without limit), mFastForwardStep
    // (single step) and mDemoMute (muted for a fast-forward).
    bool mRecordingDemo = false;
    bool mPlayingDemo = false;
    bool mDemoWindowClosed = false;
    std::string mDemoPrefix = "kavoapp";
    std::string mDemoFileName;
    Buffer mDemoBuffer;                   // the event stream
    DemoWriter mDemoWriter{mDemoBuffer};  // recording: last event's update count
    DemoReader mDemoReader{mDemoBuffer};  // playing: the pending event
    // The last recorded or replayed pointer position (logical coordinates).
    int mLastDemoMouseX = 0, mLastDemoMouseY = 0;
    bool mDemoLoadingDone = false;  // the replay reached the loading completion
    int mDemoTotalUpdates = 0;
    std::vector<DemoMarker> mDemoMarkers;
    bool mDemoStopReported = false;
    bool mDemoDialogOpen = false;  // playback holds while a demo dialog is up
    uint32_t mDemoFastForwardDrawTick = 0;
    // Prepared when recording starts, for SaveDemoFileAfterCrash.
    std::vector<uint8_t> mDemoCrashHeader;
    std::string mDemoCrashPath, mDemoCrashTempPath;

    // Display-recovery state of Redraw.
    bool mDisplayLost = false;
    uint32_t mLastRecoverTick = 0;
    uint32_t mLastStallTime = 0;

    // Screen-saver filter and idle pause.
    bool mScrSaverStarted = false;
    bool mScrSaverPassThrough = false;
    int mScrSaverMouseX = 0, mScrSaverMouseY = 0, mScrSaverMoveCount = 0;
    uint32_t mMonitorPowerTick = 0;
    bool mScrSaverLogStarted = false;
    bool mIdlePaused = false;
    int mIdleTimeoutMs = 0;
    bool mIdleSaverActive = false;
    bool mIdleSettingsRead = false;
    uint32_t mIdleLastSettingsTick = 0;
    uint32_t mLastScreenSaverCheck = 0;

    // Held by the image walks after the display lock; taken alone by the
    // registration of single images.
    std::recursive_mutex mImageLock;
    std::condition_variable_any mSharedImageLoaded;

    // Message boxes and popups asked for off the main thread: their text is
    // on stderr at once, and the main thread shows them when it handles
    // WM_APP + 4. Guarded by mPostedBoxLock.
    struct PostedBox {
        std::string text, caption;
        unsigned type = 0;
        bool popup = false;  // the fatal-error popup (not shown while shutting down)
    };
    std::mutex mPostedBoxLock;
    std::vector<PostedBox> mPostedBoxes;
    // Popup texts already told this run (a repeat is not shown again).
    // Guarded by mPostedBoxLock.
    std::set<std::string> mPopupsTold;
    // What was wrong with "main.pak" when it was damaged or cut; set at
    // start-up before any other thread runs.
    std::string mPakDamage;
    bool OnMainThread() const;
    void ShowPostedBoxes();
    // True once the program is on its way out: a SIGTERM arrived (taken by
    // the loop yet or not), or a shutdown began or was asked for. Long work
    // outside the loop, such as the start-up's reading, asks it to end early.
    bool SessionEnding() const;

    // The command line handed to ParseCommandLine (program name first, as the
    // process received it).
    std::string mCommandLine;

    // The crash reporter's snapshot of this application (app/CrashReporter.cpp),
    // refreshed each second by the update step.
    void PrepareCrashSnapshot();
    void RefreshCrashSnapshot();
    uint32_t mCrashSnapshotTick = 0;
    std::string mCrashRawPath;
    uint64_t mPrimarySystemThreadId = 0;

    // Developer keys, overlays and dumps (app/AppDebug.cpp).
    bool mShowFPS = false;  // the overlay is shown
    int mShowFPSMode = 0;   // 0 frames per second, 1 pointer position
    struct DebugOverlays* mOverlays = nullptr;  // fonts and images, made on first use
    void DrawFPSOverlay();
    void DrawMousePosOverlay(int x, int y);
    void DrawDemoTimeOverlay();
    void TakeScreenshot();
    // A copy of the frame last drawn (the widget manager's screen image); null
    // without one. The copy's pixels are opaque 0xAARRGGBB.
    std::unique_ptr<MemoryImage> CopyLastFrame();
    void DumpProgramInfo();
    void ShowVideoStats();
    std::string GetVideoStatsText();
    // The next free "image%d.png" of a folder ending in a slash.
    static std::string NextScreenshotPath(const std::string& folder);
    // The dump's page; its images are written into `folder` as the rows are made.
    std::string BuildImageDumpPage(const std::string& folder, const std::string& timeText);
    // DrawDirty's two overlay steps: refresh before drawing, paint onto the
    // screen image before presenting.
    void RefreshOverlays();
    void PaintOverlays();
    void DeleteDebugOverlays();

protected:
    // Demo helpers (AppDemo.cpp).
    bool OnDemoThread() const;
    bool IsDemoRecording() const;
    bool IsDemoReplaying() const;
    bool DemoAnswersAsClosed() const;
    void ReportDemoStop();
    void PrepareDemoCrashSave();
    void RecordDemoInput(const QueuedMessage& m);
    void RecordDemoEvent(int command);
    void ClampDemoPointer(int& x, int& y) const;
    void ReplayDemoEvent(const DemoEvent& e);
    void ShowDemoPointer();
    bool DemoUpdateAllowed();
    // Reads the pending event's header when needed; false at the end of the
    // demo or when playback stopped.
    bool ReadPendingDemoEvent();
    void HandleLoadingCompleted();
    bool ReplayDemoAnswer(int command, bool closedAnswer, bool& answer);
    void RecordDemoAnswer(int command, bool value);
    bool ReplayDemoRegistryRead(uint32_t* type, uint8_t* bytes, uint32_t* length, bool& answer);
    void RecordDemoRegistryRead(bool found, uint32_t type, const uint8_t* bytes, uint32_t length);
    bool ReplayDemoFileRead(Buffer& out, bool& answer);
    void RecordDemoFileRead(bool ok, const Buffer& data);
    void DemoDialogClosed();
    // Shows a demo dialog centred and holds playback until it has a result.
    void RunDemoDialog(Dialog* dialog, int width, int height);

    std::thread mCursorThread;
    std::thread mLoadingThread;
    AppWidgetHost* mWidgetHost = nullptr;
    std::vector<uint8_t> mFrontPixels;  // frame copy handed to the window
};

extern KavoAppBase* gAppBase;

// The process entry: makes the program's folder current, creates the
// application, runs Init and Start and deletes it. Returns 0.
int KavoMain(int argc, char** argv, KavoAppBase* (*create)());
// Highest N of the files base + N + ".dmo" in the current folder (0 when
// none); with deleteOldest, the lowest is deleted when more than keep - 1 exist.
int FindDemoFileNumber(const std::string& base, int keep, bool deleteOldest);
// The run-to update of a jump-to-time entry ("m:ss", "h:mm:ss" or seconds),
// counted back from the end of a demo of totalUpdates updates.
int DemoJumpTarget(const std::string& text, int totalUpdates, int frameTime);
// The command line as one text, arguments with blanks in double quotes.
std::string JoinCommandLine(int argc, char** argv);

}  // namespace Kavo
