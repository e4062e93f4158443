/*
 * Supplies the shell tests' doubles. TestApp makes an invisible message window whose procedure is
 * Kavo::MainWindowProc, stores itself as the window's user data, and routes messages through it
 * with Send. It installs one full-screen RecordingWidget and an 8 by 8 memory screen in the widget
 * manager, then tears them down in reverse order. Its overrides append letters to mTrace and
 * mFocusTrace, so a test can assert the order of updates, presented draws and focus changes.
 * RegistryScope and ClockScope point the registry file and the platform clock elsewhere for their
 * lifetime and put the earlier setting back on destruction.
 */
#pragma once
// An application object for the shell's tests: no display, a message-only
// main window, a manual clock, and records of the calls the tests look at.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/MemoryImage.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Kavo {
// Declared here so the TestApp constructor can pass it to plat::CreateWindow as the main window's
// procedure.
plat::LRESULT MainWindowProc(plat::Window* window, uint32_t message, plat::WPARAM wparam, plat::LPARAM lparam);
}

namespace shelltest {

// A full-screen widget that records the input it receives and can ask to be
// redrawn after every update.
class RecordingWidget : public Kavo::Widget {
public:
    RecordingWidget() { mWantsFocus = true; }
    void Update() override {
        mUpdates++;
        // With mAlwaysDirty set, every update marks the widget dirty again, so each frame has
        // something for DrawDirty to present.
        if (mAlwaysDirty) MarkDirty();
    }
    void Draw(Kavo::Graphics*) override { mDraws++; }
    // Events are kept as text, for example "move 10,20" or "down 1 3,4", so tests compare whole
    // vectors of strings.
    void MouseMove(int x, int y) override { mEvents.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
    void MouseDownCode(int x, int y, int code) override {
        mEvents.push_back("down " + std::to_string(code) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseUpCode(int, int, int code) override { mEvents.push_back("up " + std::to_string(code)); }
    void KeyDown(int key) override { mEvents.push_back("key " + std::to_string(key)); }
    // The cast to unsigned char makes bytes above 127 print as 128 to 255 instead of negative
    // numbers.
    void KeyChar(char c) override { mEvents.push_back("char " + std::to_string(static_cast<unsigned char>(c))); }
    void MouseWheel(int delta) override { mEvents.push_back("wheel " + std::to_string(delta)); }

    bool mAlwaysDirty = false;
    int mDraws = 0;
    int mUpdates = 0;
    std::vector<std::string> mEvents;
};

// A KavoAppBase with fixed 1024 by 768 dimensions whose screen-mode switches, loading thread and
// focus changes are recorded rather than carried out.
class TestApp : public Kavo::KavoAppBase {
public:
    TestApp() {
        // No framework sound device or music library in the shell's tests.
        mNoSoundNeeded = true;
        mWidth = 1024;
        mHeight = 768;
        // Marks the constructing thread, which is the test's thread, as the application's primary
        // thread.
        mPrimaryThreadId = std::this_thread::get_id();
        plat::WindowStyle style;
        style.invisible = true;
        // The window has zero size and the invisible style; it exists only so messages have a
        // target.
        mHWnd = plat::CreateWindow("test", 0, 0, 0, 0, style, Kavo::MainWindowProc);
        plat::SetUserData(mHWnd, this);
        mWidget = new RecordingWidget();
        // The widget covers the whole 1024 by 768 area, so every mouse position inside the mouse
        // rects reaches it.
        mWidget->Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(mWidget);
        mWidgetManager->SetMouseRects(Kavo::Rect(0, 0, mWidth, mHeight), Kavo::Rect(0, 0, mWidth, mHeight));
        mScreen = new Kavo::MemoryImage(this);
        // An 8 by 8 image is enough, since RecordingWidget::Draw only counts calls and paints
        // nothing.
        mScreen->Create(8, 8);
        mWidgetManager->mImage = mScreen;
    }
    // Detaches the screen from the manager and removes the widget before deleting either, so the
    // manager never keeps a pointer to a freed object.
    ~TestApp() override {
        mWidgetManager->mImage = nullptr;
        mWidgetManager->RemoveWidget(mWidget);
        delete mWidget;
        delete mScreen;
    }

    void UpdateFrames() override {
        // 'U' is appended before the base update runs, so it marks the start of each update.
        mTrace += 'U';
        KavoAppBase::UpdateFrames();
    }
    bool DrawDirty() override {
        const bool presented = KavoAppBase::DrawDirty();
        // 'D' is appended only when the base reports that a frame was actually presented.
        if (presented) mTrace += 'D';
        return presented;
    }
    void SwitchScreenMode(bool windowed, bool is3D, bool force) override {
        (void)is3D;
        (void)force;
        // Only the windowed flag is recorded and stored; the display is never touched.
        mSwitches.push_back(windowed);
        mIsWindowed = windowed;
    }
    // The loading thread waits in 1 ms sleeps until the test sets mReleaseLoading, so the test
    // decides when loading finishes.
    void LoadingThreadProc() override {
        while (!mReleaseLoading.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void LoadingThreadCompleted() override { mCompletions++; }
    void GotFocus() override { mFocusTrace += 'G'; }
    void LostFocus() override { mFocusTrace += 'L'; }

    // Feeds a message through the window procedure as the pump would.
    plat::LRESULT Send(uint32_t message, plat::WPARAM wparam = 0, plat::LPARAM lparam = 0) {
        return plat::DispatchMessage(plat::Msg{mHWnd, message, wparam, lparam});
    }
    void DrainInput() {
        // Repeats until ProcessDeferredInput returns false, meaning no deferred input is left.
        while (ProcessDeferredInput(true)) {
        }
    }

    RecordingWidget* mWidget = nullptr;
    Kavo::MemoryImage* mScreen = nullptr;
    std::string mTrace;
    std::string mFocusTrace;
    std::vector<bool> mSwitches;
    // Atomic because the test thread writes it while the loading thread polls it.
    std::atomic<bool> mReleaseLoading{false};
    int mCompletions = 0;
};

// A registry file of the test's own.
class RegistryScope {
public:
    RegistryScope() {
        std::random_device r;
        // A random suffix gives each run its own directory, so concurrent test runs do not share a
        // registry file.
        mDir = std::filesystem::temp_directory_path() / ("kavo_shell_reg_" + std::to_string(r()));
        plat::SetUserRegistryFile((mDir / "registry.dat").string());
    }
    ~RegistryScope() {
        // Resets the registry path to empty before removing the directory that held the file.
        plat::SetUserRegistryFile("");
        std::error_code e;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(mDir, e);
    }
    bool FileExists() const { return std::filesystem::exists(mDir / "registry.dat"); }

private:
    std::filesystem::path mDir;
};

// Installs a manual clock for the life of the object.
class ClockScope {
public:
    // Installs mClock and saves the clock SetClock returns, so the destructor can put it back; the
    // default start is 100000 ms.
    explicit ClockScope(uint32_t start = 100000) : mClock(start) { mPrevious = plat::SetClock(&mClock); }
    ~ClockScope() { plat::SetClock(mPrevious); }
    plat::ManualClock& Clock() { return mClock; }
    uint32_t Now() { return mClock.TickMs(); }

private:
    plat::ManualClock mClock;
    plat::Clock* mPrevious = nullptr;
};

}  // namespace shelltest
