// Construction, start-up, the run and the end of the application object.
#include <cstdio>
#include <cstdlib>

#include "app/AppWidgetHost.h"
#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "app/CrashReport.h"
#include "platform/CrashHandler.h"
#include "app/MTRand.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "platform/CrtRand.h"
#include "platform/Desktop.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/ScreenCapture.h"
#include "platform/SingleInstance.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "resources/ImageLib.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

// Set by the constructor, and cleared by the destructor only while it still points at that object.
KavoAppBase* gAppBase = nullptr;

// Message handler given to CreateWindow for the invisible window made in Init.
plat::LRESULT MainWindowProc(plat::Window* window, uint32_t message, plat::WPARAM wparam, plat::LPARAM lparam);

namespace {

// 32 x 32 monochrome masks of the two cursors of our own, drawn from rows of
// text: '.' transparent, 'X' black, 'o' white.
const char* const kHandRows[] = {
    "           XX           ",
    "          XooX          ",
    "          XooX          ",
    "          XooX          ",
    "          XooX          ",
    "          XooXXX        ",
    "          XooXooXXX     ",
    "          XooXooXooXX   ",
    "       XX XooXooXooXoX  ",
    "      XooXXooooooooXoX  ",
    "      XoooXoooooooooooX ",
    "       XooXoooooooooooX ",
    "        XoooooooooooooX ",
    "        XoooooooooooooX ",
    "         XooooooooooooX ",
    "         XoooooooooooX  ",
    "          XooooooooooX  ",
    "          XooooooooooX  ",
    "           XooooooooX   ",
    "           XooooooooX   ",
    "           XXXXXXXXXX   ",
};
// Its four blank leading rows set the shape lower in the 32 x 32 cell than the hand.
const char* const kGrabRows[] = {
    "                        ",
    "                        ",
    "                        ",
    "                        ",
    "          XX XX XX      ",
    "         XooXooXooXX    ",
    "         XooXooXooXoX   ",
    "       XXXooooooooXoX   ",
    "      XooXoooooooooooX  ",
    "      XoooooooooooooooX ",
    "       XooooooooooooooX ",
    "        XoooooooooooooX ",
    "        XoooooooooooooX ",
    "         XooooooooooooX ",
    "         XoooooooooooX  ",
    "          XooooooooooX  ",
    "          XooooooooooX  ",
    "           XooooooooX   ",
    "           XooooooooX   ",
    "           XXXXXXXXXX   ",
};

// Each 32-pixel row takes 4 bytes, with the most significant bit leftmost, for 128 bytes in all.
// The AND mask starts all ones, and each drawn pixel clears its bit; 'o' also sets the XOR bit,
// while 'X' only clears AND. Example: a mark at x=10, y=1 lands in byte 1*4+10/8 = 5 with bit
// 0x80>>2 = 0x20. Rows past 32, and the columns after a row's end, stay transparent.
template <size_t N>
plat::Cursor* MakeCursor(const char* const (&rows)[N], int hotX, int hotY) {
    uint8_t andMask[128], xorMask[128];
    for (int i = 0; i < 128; ++i) {
        andMask[i] = 0xFF;
        xorMask[i] = 0;
    }
    for (size_t y = 0; y < N && y < 32; ++y) {
        for (int x = 0; rows[y][x] != 0 && x < 32; ++x) {
            const char c = rows[y][x];
            if (c == ' ' || c == '.') continue;
            const int byte = static_cast<int>(y) * 4 + x / 8;
            const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
            andMask[byte] &= static_cast<uint8_t>(~bit);
            if (c == 'o') xorMask[byte] |= bit;
        }
    }
    return plat::CreateMonoCursor(andMask, xorMask, hotX, hotY);
}

}  // namespace

KavoAppBase::KavoAppBase() {
    // gAppBase is set before any manager below is created.
    gAppBase = this;
    mProductVersion = GetProductVersion(plat::GetProgramPath());
    mChangeDirTo = GetFileDir(plat::GetProgramPath(), false);
    mTimeLoaded = plat::GetTickCount();
    // Maps each index 0..511 to itself capped at 255, for example 300 to 255, so a sum of two
    // 8-bit values can be saturated by a lookup.
    for (int i = 0; i < 512; i++) mAdd8BitMaxTable[i] = uint8_t(i < 256 ? i : 255);
    const uint32_t now = plat::TimeGetTime();
    mLastDrawTick = now;
    mNextDrawTick = now;
    mWidescreenAspect.Set(4, 3);
    // Defaults that GetString returns unless SetString later replaces them.
    SetString("DIALOG_BUTTON_OK", L"OK");
    SetString("DIALOG_BUTTON_CANCEL", L"CANCEL");
    SetString("UPDATE_CHECK_TITLE", L"Update Check");
    SetString("UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ...");
    SetString("UP_TO_DATE_TITLE", L"Up to Date");
    SetString("UP_TO_DATE_BODY", L"There are no updates available for this product at this time.");
    SetString("NEW_VERSION_TITLE", L"New Version");
    SetString("NEW_VERSION_BODY",
              L"There is an update available for this product.  Would you like to visit the web site to "
              L"download it?");
    // Still relative here; Init adds the app data folder in front unless the name already looks
    // absolute.
    mDemoFileName = mDemoPrefix + ".dmo";
    // These three objects are owned by the application and deleted in its destructor.
    mWidgetManager = new WidgetManager(this);
    mResourceManager = new ResourceManager(this);
    mWidgetHost = new AppWidgetHost(this);
    SetWidgetHost(mWidgetHost);
    mTabletPC = false;  // no pen-only desktops here
    if (mTabletPC) mSWCursorAllowed = false;
    mPrimarySystemThreadId = plat::CurrentSystemThreadId();
    PrepareCrashSnapshot();
}

// Order matters here: threads are stopped and joined before any manager, interface or window below
// is deleted.
KavoAppBase::~KavoAppBase() {
    Shutdown();
    StopThreads();

    // Needs mDDInterface, so it runs before that interface is deleted further down.
    AskAbout3D();

    // Each dialog is detached from the widget manager while that manager still exists, then
    // deleted.
    for (auto& [id, dialog] : mDialogMap) {
        mWidgetManager->RemoveWidget(dialog);
        delete dialog;
    }
    mDialogMap.clear();
    mDialogList.clear();
    // Dialogs and widgets given up in the last step.
    mUpdateAppDepth = 0;
    ProcessDeferredDeletes();

    if (mInvisHWnd != nullptr) {
        // The window is unlinked from this object before it is destroyed.
        plat::SetUserData(mInvisHWnd, nullptr);
        plat::DestroyWindow(mInvisHWnd);
        mInvisHWnd = nullptr;
    }
    // Clears the global host only if it is still ours; a host set by others is left alone.
    if (GetWidgetHost() == mWidgetHost) SetWidgetHost(nullptr);
    delete mWidgetHost;
    mWidgetHost = nullptr;
    delete mWidgetManager;
    mWidgetManager = nullptr;
    delete mResourceManager;
    mResourceManager = nullptr;
    // Shared images the application still holds go with it.
    for (auto& anEntry : mSharedImageMap) delete anEntry.second.mImage;
    mSharedImageMap.clear();
    DeleteDebugOverlays();
    delete mDDInterface;
    mDDInterface = nullptr;
    delete mMusicInterface;
    mMusicInterface = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;
    if (mHWnd != nullptr) {
        plat::SetUserData(mHWnd, nullptr);
        plat::DestroyWindow(mHWnd);
        mHWnd = nullptr;
    }
    plat::DestroyCursor(mHandCursor);
    plat::DestroyCursor(mDraggingCursor);
    plat::DestroyCursor(mArrowCursor);
    for (plat::Cursor*& c : mSystemCursors) {
        plat::DestroyCursor(c);
        c = nullptr;
    }
    mHandCursor = mDraggingCursor = mArrowCursor = nullptr;
    if (gAppBase == this) gAppBase = nullptr;
    // The demo file is saved and the mutex released last, after every window and manager is gone.
    SaveDemoFile();
    plat::CloseNamedMutex(mMutex);
    mMutex = nullptr;
}

// Decides whether the 3D setting is stored. A setting the user changed is written silently when it
// can be kept without asking. If it was switched on, a yes/no box asks, and only yes stores true.
// In every other case a lost device outside screen-saver mode prompts again, and a no answer
// stores false.
void KavoAppBase::AskAbout3D() {
    if (mDDInterface == nullptr) return;
    const std::string caption =
        mTitlePrefix + " " + GetString("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation");
    if (mUserChanged3DSetting) {
        if (Is3DChoiceKeptWithoutAsking()) {
            RegistryWriteBoolean("Is3D", mDDInterface->mIs3D);
        } else if (mDDInterface->mIs3D) {
            const int answer = plat::MessageBox(
                nullptr,
                GetString("HARDWARE_ACCEL_SWITCHED_ON",
                          "Hardware Acceleration was switched on during this session.\r\nIf this resulted in slower "
                          "performance, it should be switched off.\r\nWould you like to keep Hardware Acceleration "
                          "switched on?"),
                caption, plat::MB_ICONQUESTION | plat::MB_YESNO);
            // mIs3D follows the answer even on no, so the setting in use matches the reply.
            mDDInterface->mIs3D = answer == plat::IDYES;
            if (answer == plat::IDYES) RegistryWriteBoolean("Is3D", true);
            return;
        }
    }
    if (gDeviceLost && !mIsScreenSaver) {
        const int answer = plat::MessageBox(
            nullptr,
            GetString("HARDWARE_ACCEL_NOT_WORKING",
                      "Hardware Acceleration may not have been working correctly during this session.\r\nIf you "
                      "noticed graphics problems, you may want to turn off Hardware Acceleration.\r\nWould you like "
                      "to keep Hardware Acceleration switched on?"),
            caption, plat::MB_ICONQUESTION | plat::MB_YESNO);
        if (answer == plat::IDNO) RegistryWriteBoolean("Is3D", false);
    }
}

// True when RegistryReadBool returns true for Is3D or when Is3DRecommended holds.
bool KavoAppBase::Is3DChoiceKeptWithoutAsking() {
    bool stored = false;
    return RegistryReadBool("Is3D", &stored) || Is3DRecommended();
}

void KavoAppBase::SetString(const std::string& id, const std::wstring& text) { mStringProperties[id] = text; }

// The text is stored wide and converted on each lookup. Ids never set give defaultText.
std::string KavoAppBase::GetString(const std::string& id, const std::string& defaultText) {
    auto it = mStringProperties.find(id);
    if (it == mStringProperties.end()) return defaultText;
    return WStringToAppString(it->second);
}

// Button 1000 maps to dialogId+2000 and 1001 to dialogId+3000; for example, button 1001 on dialog
// 5 calls ButtonPress(3005). Other buttons are ignored.
void KavoAppBase::DialogButtonPress(int dialogId, int buttonId) {
    if (buttonId == 1000) ButtonPress(dialogId + 2000);
    else if (buttonId == 1001) ButtonPress(dialogId + 3000);
}

void KavoAppBase::DialogButtonClicked(int dialogId, int buttonId) {
    if (buttonId == 1000) ButtonClicked(dialogId + 2000);
    else if (buttonId == 1001) ButtonClicked(dialogId + 3000);
}

void KavoAppBase::Init() {
    // Recorded before anything else; Shutdown uses it to tell calls from other threads apart from
    // the primary one.
    mPrimaryThreadId = std::this_thread::get_id();
    if (mShutdown) return;

    PreInitHook();
    ReadFromRegistry();

    // Per-user application data (the program folder may be read-only and is
    // shared by every user).
    SetAppDataFolder(plat::GetUserDataFolder(mCompanyName, mProdName));
    mPrimarySystemThreadId = plat::CurrentSystemThreadId();
    RefreshCrashSnapshot();
    // The name counts as absolute when its second character is a colon, its first a slash, or its
    // third a backslash. A name like demo.dmo gets the app data folder in front, and names shorter
    // than two characters always do.
    if (mDemoFileName.size() < 2 || (mDemoFileName[1] != ':' && mDemoFileName[0] != '/' &&
                                     !(mDemoFileName.size() > 2 && mDemoFileName[2] == '\\')))
        mDemoFileName = GetAppDataFolder() + mDemoFileName;

    if (!mCmdLineParsed) ParseCommandLine();
    // mIsScreenSaver is read right after parsing, so a screen saver may run beside another copy.
    if (mIsScreenSaver) mOnlyAllowOneCopyToRun = false;

    // The folder is set here only when ChangeDirHook returns false.
    if (!ChangeDirHook(mChangeDirTo)) plat::SetCurrentFolder(mChangeDirTo);

    if (PakInterface* pak = GetPakInterface()) {
        pak->AddPakFile("main.pak");
        // A damaged archive is named as such, not as the first file it lacks.
        if (!pak->AddError().empty()) {
            mPakDamage = "main.pak is damaged or cut: " + pak->AddError() + ".";
            std::fprintf(stderr, "%s\n", mPakDamage.c_str());
        }
    }

    mNotifyMessage = plat::RegisterWindowMessage("Notify" + mProdName);
    bool existed = false;
    // existed reports that the named mutex was already there, and HandleAlreadyRunning may then
    // end the process.
    mMutex = plat::CreateNamedMutex(mProdName + "Mutex", existed);
    if (existed) HandleAlreadyRunning();

    mRandSeed = plat::GetTickCount();
    SeedRand(mRandSeed);
    StartDemo();

    // A display named but not reached (its server gone while the program
    // started): the end of a lost display, rather than a run nobody sees.
    if (!plat::InitVideo() && plat::DisplayNamed()) plat::EndForLostDisplay();
    plat::InstallSessionEndHandler();
    plat::WindowStyle invisible;
    invisible.invisible = true;
    // A zero-size hidden window that gets this object as user data and is later handed to the
    // music interface.
    mInvisHWnd = plat::CreateWindow(mTitle, 0, 0, 0, 0, invisible, MainWindowProc);
    plat::SetUserData(mInvisHWnd, this);

    // Only missing cursors are made, so any set before this point are kept.
    if (mHandCursor == nullptr) mHandCursor = MakeCursor(kHandRows, 11, 4);
    if (mDraggingCursor == nullptr) mDraggingCursor = MakeCursor(kGrabRows, 15, 10);
    if (mArrowCursor == nullptr) {
        using plat::SystemCursor;
        const SystemCursor shapes[] = {SystemCursor::IBeam,    SystemCursor::No,     SystemCursor::SizeAll,
                                       SystemCursor::SizeNESW, SystemCursor::SizeNS, SystemCursor::SizeNWSE,
                                       SystemCursor::SizeWE,   SystemCursor::Wait};
        mArrowCursor = plat::LoadSystemCursor(SystemCursor::Arrow);
        // mSystemCursors is filled from CURSOR_IBEAM onward in the order of shapes, so the eight
        // ids from there on must follow that order.
        for (int i = 0; i < 8; ++i) mSystemCursors[CURSOR_IBEAM + i] = plat::LoadSystemCursor(shapes[i]);
    }

    PreDisplayHook();
    // Both mouse rects cover the full logical size mWidth x mHeight.
    mWidgetManager->SetMouseRects(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));

    // A window that would not fit the full-screen client area switches to full screen with
    // mForceFullscreen set. Example: 1024x768 against 1024x740 fails the test, since 1024 >= 1024.
    if (mIsWindowed && !mFullScreenWindow) {
        int fw = 0, fh = 0;
        plat::GetFullScreenClientSize(fw, fh);
        if (mWidth >= fw || mHeight >= fh) {
            mIsWindowed = false;
            mForceFullscreen = true;
        }
    }

    MakeWindow();
    ReadDemoStartupScreenMode();

    // With no sound needed, the manager gets no window. The volumes are applied after creation so
    // that the stored value and mute state take effect.
    if (mSoundManager == nullptr) mSoundManager = new DSoundManager(mNoSoundNeeded ? nullptr : mHWnd, mWantFMod);
    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface(mInvisHWnd);
    SetMusicVolume(mMusicVolume);

    // A screen saver hides the cursor.
    if (mIsScreenSaver) {
        mCursorNum = CURSOR_NONE;
        EnforceCursor();
    }
    InitHook();
    mInitialized = true;
    // A SIGTERM during the start-up: the init hook cut its reading short, and
    // the game ends here as the loop ends it (the loop never runs).
    if (SessionEnding()) Shutdown();
}

// True once shutdown has begun, has been asked for from another thread, or the platform has
// reported a session end.
bool KavoAppBase::SessionEnding() const { return mShutdown || mShutdownRequested || plat::SessionEndRequested(); }

// Runs the loop to its end on the calling thread, then joins the loading thread, logs counters and
// writes settings; it returns only after the loop ends.
void KavoAppBase::Start() {
    if (mShutdown) return;
    // exchange starts the cursor thread at most once, even if Start runs again.
    if (!mCursorThreadRunning.exchange(true)) mCursorThread = std::thread([this] {
            plat::EnsureCrashAltStack();
            CursorThreadProc();
        });
    if (mAutoStartLoadingThread) StartLoadingThread();

    plat::ShowWindow(mHWnd, plat::SW_SHOW);
    plat::SetForegroundWindow(mHWnd);
    plat::InhibitScreenSaver(true);
    // Sets a 1 ms timer resolution for the run, undone by TimeEndPeriod afterwards.
    plat::TimeBeginPeriod(1);

    const uint32_t t = plat::TimeGetTime();
    mRunning = true;
    mLastStallTime = mLastUserInputTick = mLastTimerTime = t;
    DoMainLoop();
    ProcessDeferredDeletes();
    mRunning = false;
    WaitForLoadingThread();

    // The value is in milliseconds; the log shows seconds by scaling it by 0.001.
    const uint32_t seconds = plat::TimeGetTime() - t;
    OutputDebug("Seconds       = %g\r\n", seconds * 0.001);
    OutputDebug("Sleep Count   = %d\r\n", mSleepCount);
    OutputDebug("Update Count  = %d\r\n", mUpdateCount);
    OutputDebug("Draw Count    = %d\r\n", mDrawCount.load());
    OutputDebug("Draw Time     = %d\r\n", mDrawTime);
    OutputDebug("Screen Blt    = %d\r\n", mScreenBltTime);
    // Guarded against zero. Example: 600 draws over 10000 ms of draw plus blit gives 60.
    if (mDrawTime + mScreenBltTime > 0)
        OutputDebug("Avg FPS       = %d\r\n", mDrawCount.load() * 1000 / (mDrawTime + mScreenBltTime));

    plat::TimeEndPeriod(1);
    PreTerminate();
    WriteToRegistry();
}

// From any thread other than the primary one, this only sets mShutdownRequested. Before Init
// records that id, any thread goes through. A second call on the primary thread does nothing.
void KavoAppBase::Shutdown() {
    if (mPrimaryThreadId != std::thread::id() && std::this_thread::get_id() != mPrimaryThreadId) {
        mShutdownRequested = true;
        return;
    }
    if (mShutdown) return;
    mExitToTop = true;
    mShutdown = true;
    ShutdownHook();
    if (mPlayingDemo) {
        SetMusicVolume(mDemoMusicVolume);
        SetSfxVolume(mDemoSfxVolume);
    }
    if (mCursorThread.joinable()) mCursorThread.join();
    if (mMusicInterface != nullptr) mMusicInterface->StopAllMusic();
    // The display mode is restored only when the physical window is not windowed.
    if (!mIsPhysWindowed && mDDInterface != nullptr && mDDInterface->mDD != nullptr)
        mDDInterface->mDD->RestoreDisplayMode();
    if (mHWnd != nullptr) plat::ShowWindow(mHWnd, plat::SW_HIDE);
    plat::InhibitScreenSaver(false);
    mFullScreenWindow = false;
    // The registry is written only when mReadFromRegistry is set.
    if (mReadFromRegistry) WriteToRegistry();
    ImageLib::FreeJ2KCodec();
}

// mShutdown is forced true for the joins and then restored, so a later Shutdown still runs its
// full body.
void KavoAppBase::StopThreads() {
    // The cursor thread ends once it sees the shutting-down flag; a loading
    // thread is waited for, as it may still be using the managers.
    const bool wasShutdown = mShutdown.exchange(true);
    if (mCursorThread.joinable()) mCursorThread.join();
    if (mLoadingThread.joinable()) mLoadingThread.join();
    mShutdown = wasShutdown;
}

// Never returns. std::exit does not unwind the stack, so the heap-held application object is not
// destroyed on this path.
void KavoAppBase::DoExit(int code) {
    mShutdown = true;
    // A fatal error may end the program from the loading thread itself: a
    // thread cannot wait for its own end.
    const std::thread::id self = std::this_thread::get_id();
    if (mCursorThread.joinable() && mCursorThread.get_id() != self) mCursorThread.join();
    if (mLoadingThread.joinable() && mLoadingThread.get_id() != self) mLoadingThread.join();
    mFullScreenWindow = false;
    std::fflush(nullptr);
    std::exit(code);
}

void KavoAppBase::HandleAlreadyRunning() {
    if (!mOnlyAllowOneCopyToRun) return;
    // Broadcasts the registered message with wparam 0, the only value HandleNotifyMessage acts on.
    if (mNotifyMessage != 0) plat::PostBroadcast(mNotifyMessage, 0, 0);
    // Whoever started this copy from a terminal sees why nothing opened.
    std::fprintf(stderr, "%s is already running; it was brought to the front\n", mProdName.c_str());
    DoExit(0);
}

void KavoAppBase::HandleNotifyMessage(plat::WPARAM wparam, plat::LPARAM lparam) {
    (void)lparam;
    if (wparam != 0) return;
    if (plat::GetShowCommand(mHWnd) == plat::SW_SHOWMINIMIZED) plat::ShowWindow(mHWnd, plat::SW_RESTORE);
    plat::SetForegroundWindow(mHWnd);
}

std::string KavoAppBase::GetProductVersion(const std::string& path) {
    // Program files here carry no version resource.
    (void)path;
    return std::string();
}

// Quotes arguments that are empty or contain a space, and null entries count as empty. For
// example, game, a b and an empty argument give: game "a b" "".
std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) line += ' ';
        const std::string a = argv[i] ? argv[i] : "";
        if (a.find(' ') != std::string::npos || a.empty()) line += '"' + a + '"';
        else line += a;
    }
    return line;
}

int KavoMain(int argc, char** argv, KavoAppBase* (*create)()) {
    // A run given the crash-report argument plus one more argument handles only that report and
    // returns its result, before crash reports are enabled.
    if (argc == 3 && std::string(argv[1]) == kCrashReportArgument) return RunCrashReportProcess(argv[2]);
    EnableCrashReports();
    // From here on a SIGTERM ends the game as one in the loop does, however
    // early in the start-up it comes.
    plat::InstallSessionEndHandler();
    plat::SetCurrentFolder(plat::GetProgramFolder());
    // KavoMain owns the object that create returns: it calls Init, then Start, then deletes it.
    KavoAppBase* app = create();
    app->mCommandLine = JoinCommandLine(argc, argv);
    app->Init();
    app->Start();
    delete app;
    return 0;
}

}  // namespace Kavo
