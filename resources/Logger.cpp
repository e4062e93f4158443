/*
 * Keeps one window logger shared by every LoggerHub and one window logger and one file logger per
 * hub. The first hub created makes the shared window and counts a rich-edit load; the last hub
 * destroyed releases it. The hub count and the shared pointer sit behind one mutex. Loggers are
 * reference counted from 1, so each hub frees its own two loggers with a single Release in its
 * destructor. A window logger only records whether it would be shown and prints a note to the
 * debug output when it is first opened.
 */
#include "resources/Logger.h"

#include <mutex>

#include "platform/Debug.h"

namespace {

// All four fields are read or changed only while lock is held, by the hub constructor, the hub
// destructor and the two static getters.
struct SharedLogState {
    std::mutex lock;
    WindowLogger_t* window = nullptr;
    int hubs = 0;
    int richEditLoads = 0;
};

SharedLogState& Shared() {
    static SharedLogState* state = new SharedLogState;  // lives through static destruction
    return *state;
}

}  // namespace

// The count starts at 1, so one Release with no AddRef destroys the logger. The value returned was
// read before the delete.
int AbstractLogger_t::Release() {
    int left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

WindowLogger_t::WindowLogger_t() : mTitle("Shared log window") {}

WindowLogger_t::~WindowLogger_t() = default;

void WindowLogger_t::Show(bool show) {
    if (show) {
        // Showing a logger that has no window first opens one under the stored title.
        if (!mHasWindow) OpenWindow(nullptr);
        mShown = true;
    } else if (mHasWindow) {
        mShown = false;
    }
}

void WindowLogger_t::OpenWindow(const char* title) {
    if (mHasWindow) {
        Show(true);
        return;
    }
    if (title) mTitle = title;
    mHasWindow = true;
    std::string note = "log window \"" + mTitle + "\" (not shown on this platform)\n";
    plat::OutputDebugString(note.c_str());
}

FileLogger_t::~FileLogger_t() { CloseFile(); }

void FileLogger_t::CloseFile() {
    if (mFile) std::fclose(mFile);
    mFile = nullptr;
}

LoggerHub::LoggerHub() {
    {
        SharedLogState& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.hubs == 0) {
            ++s.richEditLoads;
            s.window = new WindowLogger_t;
        }
        ++s.hubs;
    }
    mFile = new FileLogger_t;
    mOwnWindow = new WindowLogger_t;
}

LoggerHub::~LoggerHub() {
    WindowLogger_t* shared = nullptr;
    {
        SharedLogState& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        // Only the last hub takes the shared window out. It is released after the lock is dropped,
        // so the logger's destructor never runs under the mutex.
        if (--s.hubs == 0) {
            shared = s.window;
            s.window = nullptr;
        }
    }
    if (shared) shared->Release();
    mOwnWindow->Release();
    mFile->Release();
}

// Acts only on bits that change. For example, going from the initial 2 to 5 shows the own window
// and closes no file, because bit 0 was clear before. Any other bits are stored as passed.
void LoggerHub::SetOutputs(int flags) {
    if ((mFlags & FILE_OUTPUT) && !(flags & FILE_OUTPUT)) mFile->CloseFile();
    if (!(mFlags & OWN_WINDOW) && (flags & OWN_WINDOW)) mOwnWindow->Show(true);
    if (!(mFlags & SHARED_WINDOW) && (flags & SHARED_WINDOW)) {
        if (WindowLogger_t* shared = SharedWindow()) shared->Show(true);
    }
    mFlags = flags;
}

WindowLogger_t* LoggerHub::SharedWindow() {
    SharedLogState& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.window;
}

int LoggerHub::RichEditLoads() {
    SharedLogState& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.richEditLoads;
}
