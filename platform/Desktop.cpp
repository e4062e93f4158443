#include "platform/Desktop.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/SdlWindow.h"
#include "platform/WinDefs.h"
#include "platform/Window.h"

extern char** environ;

namespace plat {

class Cursor {
public:
    SDL_Cursor* sdl = nullptr;
};

namespace {

std::mutex gClipLock;
std::string gLocalClipboard;

}  // namespace

bool SetClipboardText(const std::string& text) {
    if (VideoAvailable() && SDL_SetClipboardText(Cp1252ToUtf8(text).c_str()) == 0) return true;
    std::lock_guard<std::mutex> g(gClipLock);
    gLocalClipboard = text;
    return true;
}

std::string GetClipboardText() {
    if (VideoAvailable()) {
        char* t = SDL_GetClipboardText();
        if (t) {
            std::string s = Utf8ToCp1252(t);
            SDL_free(t);
            if (!s.empty() || SDL_HasClipboardText()) return s;
        }
    }
    std::lock_guard<std::mutex> g(gClipLock);
    return gLocalClipboard;
}

int DefaultMessageBoxAnswer(unsigned type) {
    switch (type & 0x0F) {
    case MB_OKCANCEL: return IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
    }
}

namespace {
std::atomic<MessageBoxHandler> gMessageBoxHandler{nullptr};

// The answer of a box closed without a choice: OK for a box with OK alone,
// Cancel (never Yes) for every other.
int ClosedBoxAnswer(unsigned type) { return (type & 0x0F) == MB_OK ? IDOK : IDCANCEL; }

// SDL shows a box on X11 from a process it forks for the box and waits for
// that process (the desktop's own tool, started the same way, on others). That
// process must neither outlive the program nor keep it past a SIGTERM: the
// fork made while a box is being shown is tied to the showing thread
// (PR_SET_PDEATHSIG: it is killed when the program dies, kill -9 included)
// and takes SIGTERM as its end again, and a BoxWatch ends it once the session
// ends. Other forks (the crash reporter, whose process outlives the program;
// test harnesses) are left alone.
struct BoxProcess {
    std::atomic<pid_t> pid{0};  // the box's process, as it wrote it itself
};
BoxProcess* gBoxProcess = nullptr;  // a page shared with the box's process
std::atomic<bool> gBoxShowing{false};
std::atomic<pthread_t> gBoxThread{};  // set before gBoxShowing
std::atomic<pid_t> gBoxParent{0};
std::mutex gBoxLock;  // one box at a time

// pthread_atfork's child handler: async-signal-safe calls only.
void TieBoxProcess() {
    if (!gBoxShowing.load() || !pthread_equal(pthread_self(), gBoxThread.load())) return;
    signal(SIGTERM, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    gBoxProcess->pid.store(getpid());
    // The program died before the line above tied this process to it, or
    // the session has ended: no box.
    if (getppid() != gBoxParent.load() || SessionEndRequested()) _exit(1);
}

// True when `pid` is a child of this process (its pid not yet reused after
// the box's process was waited for).
bool IsOwnChild(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) return false;
    char line[512] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
    const char* close = std::strrchr(line, ')');
    int ppid = 0;
    char state = 0;
    return close != nullptr && std::sscanf(close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid();
}

// While a box shows on this thread: the box's process ends as soon as a
// SIGTERM arrived. Boxes shown on other threads meanwhile wait for this one.
class BoxWatch {
public:
    BoxWatch() : mOneBox(gBoxLock) {
        static std::once_flag once;
        std::call_once(once, [] {
            void* page = mmap(nullptr, sizeof(BoxProcess), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
            static BoxProcess unshared;  // no shared page: the box cannot be ended early
            gBoxProcess = page != MAP_FAILED ? new (page) BoxProcess : &unshared;
            pthread_atfork(nullptr, nullptr, TieBoxProcess);
        });
        gBoxProcess->pid = 0;
        gBoxParent = getpid();
        gBoxThread = pthread_self();
        gBoxShowing = true;
        // The box is forked only once the watch waits: a thread still being
        // made at the fork may hold locks (the allocator's, in a sanitised
        // build) that the box's process would then wait on for good.
        std::unique_lock<std::mutex> g(mLock);
        mWatcher = std::thread([this] { Watch(); });
        mWake.wait(g, [this] { return mWatching; });
    }
    ~BoxWatch() {
        gBoxShowing = false;
        {
            std::lock_guard<std::mutex> g(mLock);
            mDone = true;
        }
        mWake.notify_all();
        mWatcher.join();
        gBoxProcess->pid = 0;
    }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

private:
    void Watch() {
        std::unique_lock<std::mutex> g(mLock);
        mWatching = true;
        mWake.notify_all();
        while (!mDone) {
            // A second box SDL tries after the first ended this way ends at
            // its fork (see TieBoxProcess).
            const pid_t pid = gBoxProcess->pid.load();
            if (pid > 0 && SessionEndRequested() && IsOwnChild(pid)) kill(pid, SIGKILL);
            mWake.wait_for(g, std::chrono::milliseconds(20));
        }
    }

    std::lock_guard<std::mutex> mOneBox;
    std::mutex mLock;
    std::condition_variable mWake;
    bool mWatching = false;
    bool mDone = false;
    std::thread mWatcher;
};

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { gMessageBoxHandler = handler; }

int MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned type) {
    if (MessageBoxHandler handler = gMessageBoxHandler.load()) return handler(text, caption, type);
    std::vector<SDL_MessageBoxButtonData> buttons;
    const auto add = [&](int id, const char* label) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = id;
        b.text = label;
        buttons.push_back(b);
    };
    switch (type & 0x0F) {
    case MB_OKCANCEL: add(IDOK, "OK"); add(IDCANCEL, "Cancel"); break;
    case MB_YESNO: add(IDYES, "Yes"); add(IDNO, "No"); break;
    case MB_YESNOCANCEL: add(IDYES, "Yes"); add(IDNO, "No"); add(IDCANCEL, "Cancel"); break;
    case MB_RETRYCANCEL: add(IDRETRY, "Retry"); add(IDCANCEL, "Cancel"); break;
    default: add(IDOK, "OK"); break;
    }
    buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    for (auto& b : buttons)
        if (b.buttonid == IDCANCEL || (buttons.size() == 1) || (b.buttonid == IDNO && buttons.size() == 2))
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    const unsigned icon = type & 0xF0;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;

    const std::string utext = Cp1252ToUtf8(text), ucaption = Cp1252ToUtf8(caption);
    // Once the session ends nobody answers a box: it is told on stderr and
    // answered as closed.
    if (VideoAvailable() && !SessionEndRequested()) {
        SDL_Window* parent = SdlWindowOf(owner);
        // A full-screen owner would cover the box: let the box come first.
        const bool wasFullscreen = parent && (SDL_GetWindowFlags(parent) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                                 SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (wasFullscreen) SDL_MinimizeWindow(parent);
        SDL_MessageBoxData data{};
        data.flags = flags;
        data.window = wasFullscreen ? nullptr : parent;
        data.title = ucaption.c_str();
        data.message = utext.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int answer = -1, rc = -1;
        {
            BoxWatch watch;
            if (!SessionEndRequested()) rc = SDL_ShowMessageBox(&data, &answer);
        }
        if (wasFullscreen) {
            SDL_RestoreWindow(parent);
            SDL_RaiseWindow(parent);
        }
        if (rc == 0 && answer >= 0) return answer;
        if (rc == 0) return ClosedBoxAnswer(type);  // closed without a choice
    }
    std::fprintf(stderr, "%s: %s\n", ucaption.c_str(), utext.c_str());
    // A box the session's end took away was closed without a choice.
    return SessionEndRequested() ? ClosedBoxAnswer(type) : DefaultMessageBoxAnswer(type);
}

Cursor* LoadSystemCursor(SystemCursor shape) {
    if (!VideoAvailable()) return nullptr;
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
    case SystemCursor::Arrow: id = SDL_SYSTEM_CURSOR_ARROW; break;
    case SystemCursor::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case SystemCursor::No: id = SDL_SYSTEM_CURSOR_NO; break;
    case SystemCursor::SizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case SystemCursor::SizeNESW: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case SystemCursor::SizeNS: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case SystemCursor::SizeNWSE: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case SystemCursor::SizeWE: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case SystemCursor::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case SystemCursor::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
    }
    SDL_Cursor* c = SDL_CreateSystemCursor(id);
    if (!c) return nullptr;
    auto* cur = new Cursor;
    cur->sdl = c;
    return cur;
}

Cursor* CreateMonoCursor(const uint8_t andMask[128], const uint8_t xorMask[128], int hotX, int hotY) {
    if (!VideoAvailable()) return nullptr;
    uint8_t data[128], mask[128];
    for (int i = 0; i < 128; ++i) {
        data[i] = static_cast<uint8_t>(~(andMask[i] ^ xorMask[i]));
        mask[i] = static_cast<uint8_t>(~andMask[i]);
    }
    SDL_Cursor* c = SDL_CreateCursor(data, mask, 32, 32, hotX, hotY);
    if (!c) return nullptr;
    auto* cur = new Cursor;
    cur->sdl = c;
    return cur;
}

void DestroyCursor(Cursor* cursor) {
    if (!cursor) return;
    if (cursor->sdl && VideoAvailable()) SDL_FreeCursor(cursor->sdl);
    delete cursor;
}

void SetCursor(Cursor* cursor) {
    if (!VideoAvailable()) return;
    if (!cursor || !cursor->sdl) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(cursor->sdl);
    SDL_ShowCursor(SDL_ENABLE);
}

bool IsOpenableUrl(const std::string& url) {
    std::string lower;
    for (char c : url) lower += static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    for (char c : url)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
           lower.rfind("mailto:", 0) == 0;
}

bool OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) return false;
    const std::string target = Cp1252ToUtf8(url);
    char prog[] = "xdg-open";
    std::vector<char> arg(target.begin(), target.end());
    arg.push_back('\0');
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Reap the child when it ends so that it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

void InhibitScreenSaver(bool inhibit) {
    if (!VideoAvailable()) return;
    if (inhibit) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

namespace {
std::atomic<ScreenSaverQuery> gScreenSaverQuery{nullptr};
}  // namespace

void SetScreenSaverQuery(ScreenSaverQuery query) { gScreenSaverQuery = query; }

void GetScreenSaverSettings(int& timeoutSeconds, bool& active, bool& running) {
    if (ScreenSaverQuery q = gScreenSaverQuery.load()) {
        q(timeoutSeconds, active, running);
        return;
    }
    timeoutSeconds = 0;
    active = VideoAvailable() && SDL_IsScreenSaverEnabled();
    running = false;
}

}  // namespace plat
