#include "platform/Window.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/FramePresenter.h"
#include "platform/ScreenCapture.h"
#include "platform/SdlWindow.h"
#include "platform/SingleInstance.h"

namespace plat {

struct Timer {
    unsigned interval = 0;
    uint32_t due = 0;
};

class Window {
public:
    SDL_Window* sdl = nullptr;
    // The window's pixels as last fetched from SDL, and their size: another
    // surface (a resize) needs the whole frame again.
    SDL_Surface* surface = nullptr;
    int surfaceW = 0, surfaceH = 0;
    // The windowing system lost what the window showed (exposed, resized).
    bool exposed = false;
    // The frame as the window shows it, and where it was placed.
    FrameDiff shown;
    ScreenRect placed;
    // The scaled frame for a window whose pixels are not 0x00RRGGBB words.
    std::vector<uint32_t> scratch;
    WindowProc proc = nullptr;
    void* userData = nullptr;
    bool invisible = false;
    bool fullscreen = false;
    bool visible = false;
    bool minimized = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::map<uintptr_t, Timer> timers;
    // The size the windowing system gave the window (see NativeSize): told
    // by its resize events, asked again when SDL reports a change or the
    // program asks for one, and at least every kNativeSizeAge ms.
    uint64_t nativeId = 0;
    bool nativeKnown = false;
    int nativeW = 0, nativeH = 0;
    uint32_t nativeAt = 0;
};

namespace {

bool gVideoTried = false;
bool gVideo = false;
std::vector<Window*> gWindows;
std::deque<Msg> gInput;  // main thread only
InputTranslator gTranslator;

std::mutex gPostLock;
std::condition_variable gPostCv;
std::deque<Msg> gPosted;
uint32_t gWakeEvent = 0;

volatile sig_atomic_t gSessionEnd = 0;
// Stays set once a SIGTERM arrived, after the loop took gSessionEnd.
std::atomic<int> gSessionEndSeen{0};  // lock-free: set by the handler, read by any thread

uint32_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Window* FromSdlId(uint32_t id) {
    for (Window* w : gWindows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == id) return w;
    return nullptr;
}

// The window a key or text event goes to. SDL names the window that had the
// keyboard focus when the event was made; a window destroyed since (a mode
// switch remakes the main window, and destroying it releases every key SDL
// saw held, in events that name it) hands its keys to its successor: the
// window with the keyboard focus now, else the newest on the desktop. A key-up
// that went nowhere would leave its key held in the translator for good.
Window* KeyWindow(uint32_t id) {
    if (Window* w = FromSdlId(id)) return w;
    if (SDL_Window* focus = SDL_GetKeyboardFocus())
        if (Window* w = FromSdlId(SDL_GetWindowID(focus))) return w;
    for (auto it = gWindows.rbegin(); it != gWindows.rend(); ++it)
        if (!(*it)->invisible && (*it)->sdl) return *it;
    return nullptr;
}

// The translator's modifiers as SDL's keyboard state has them now; a
// modifier released meanwhile gives its key-up to `w`.
void SyncModifiers(Window* w, std::vector<Msg>& out) {
    const SDL_Keymod mods = SDL_GetModState();
    gTranslator.SyncModifiers((mods & KMOD_SHIFT) != 0, (mods & KMOD_CTRL) != 0, (mods & KMOD_ALT) != 0, w, out);
}

void OnSigterm(int) {
    gSessionEnd = 1;
    gSessionEndSeen = 1;
}

// Place and size of the desktop the full-screen window covers (the first
// display, as GetDesktopMode).
void DesktopBounds(int& x, int& y, int& width, int& height) {
    SDL_Rect b{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(0, &b) != 0 || b.w <= 0 || b.h <= 0) {
        int bpp = 0, hz = 0;
        GetDesktopMode(b.w, b.h, bpp, hz);
    }
    x = b.x;
    y = b.y;
    width = b.w;
    height = b.h;
}

void Wake() {
    if (gVideo && gWakeEvent != 0) {
        SDL_Event ev{};
        ev.type = gWakeEvent;
        SDL_PushEvent(&ev);
    }
    gPostCv.notify_all();
}

// How long a size the windowing system told stays trusted without asking.
constexpr uint32_t kNativeSizeAge = 1000;

// The window's size as the windowing system has it, false when it cannot
// tell. Asking is a round trip to the X server: the answer is kept, and its
// resize events keep it true in between.
bool NativeSize(Window* w, int& width, int& height) {
    const uint32_t now = NowMs();
    if (!w->nativeKnown || now - w->nativeAt >= kNativeSizeAge) {
        w->nativeKnown = GetNativeWindowSize(w->sdl, w->nativeW, w->nativeH);
        w->nativeAt = now;
    }
    if (!w->nativeKnown) return false;
    width = w->nativeW;
    height = w->nativeH;
    return true;
}

void ReleaseSurfaces(Window* w) {
    // The surface itself belongs to the SDL window.
    w->surface = nullptr;
    w->surfaceW = w->surfaceH = 0;
    w->shown.Forget();
}

void TranslateSdlEvent(const SDL_Event& ev, std::vector<Msg>& out) {
    RawInput in;
    Window* w = nullptr;
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        w = KeyWindow(ev.key.windowID);
        in.kind = ev.type == SDL_KEYDOWN ? RawInput::KeyDown : RawInput::KeyUp;
        in.vk = VirtualKeyFromSdlKey(ev.key.keysym.sym, ev.key.keysym.scancode);
        in.repeat = ev.key.repeat != 0;
        break;
    case SDL_TEXTINPUT:
        w = KeyWindow(ev.text.windowID);
        in.kind = RawInput::Text;
        in.text = ev.text.text;
        break;
    case SDL_MOUSEMOTION:
        w = FromSdlId(ev.motion.windowID);
        in.kind = RawInput::MouseMove;
        in.x = ev.motion.x;
        in.y = ev.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        w = FromSdlId(ev.button.windowID);
        in.kind = ev.type == SDL_MOUSEBUTTONDOWN ? RawInput::ButtonDown : RawInput::ButtonUp;
        in.button = ev.button.button;  // 1 left, 2 middle, 3 right
        in.clicks = ev.button.clicks;
        in.x = ev.button.x;
        in.y = ev.button.y;
        break;
    case SDL_MOUSEWHEEL:
        w = FromSdlId(ev.wheel.windowID);
        in.kind = RawInput::Wheel;
        in.wheel = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
        SDL_GetMouseState(&in.x, &in.y);
        break;
    case SDL_DISPLAYEVENT: {
        int dw = 0, dh = 0, bpp = 0, hz = 0;
        GetDesktopMode(dw, dh, bpp, hz);
        in.kind = RawInput::DisplayChanged;
        in.x = dw;
        in.y = dh;
        for (Window* each : gWindows)
            if (!each->invisible) gTranslator.Translate(in, each, out);
        return;
    }
    case SDL_SYSWMEVENT: {
        uint64_t id = 0;
        int width = 0, height = 0;
        if (!NativeResize(ev, id, width, height) || id == 0 || width <= 0 || height <= 0) return;
        for (Window* each : gWindows)
            if (each->nativeId == id) {
                each->nativeKnown = true;
                each->nativeW = width;
                each->nativeH = height;
                each->nativeAt = NowMs();
            }
        return;
    }
    case SDL_WINDOWEVENT:
        w = FromSdlId(ev.window.windowID);
        if (!w) return;
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Keys released while another window had the focus.
            SyncModifiers(w, out);
            in.kind = RawInput::FocusGained;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: in.kind = RawInput::FocusLost; break;
        case SDL_WINDOWEVENT_MINIMIZED:
            w->minimized = true;
            in.kind = RawInput::Minimized;
            break;
        case SDL_WINDOWEVENT_MAXIMIZED: in.kind = RawInput::Maximized; break;
        case SDL_WINDOWEVENT_RESTORED:
            w->minimized = false;
            in.kind = RawInput::Restored;
            SDL_GetWindowSize(w->sdl, &in.x, &in.y);
            break;
        case SDL_WINDOWEVENT_MOVED:
            in.kind = RawInput::Moved;
            in.x = ev.window.data1;
            in.y = ev.window.data2;
            if (!w->fullscreen) {
                w->x = in.x;
                w->y = in.y;
            }
            break;
        case SDL_WINDOWEVENT_CLOSE: in.kind = RawInput::Close; break;
        case SDL_WINDOWEVENT_EXPOSED:
            w->exposed = true;
            in.kind = RawInput::Exposed;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            w->exposed = true;
            w->nativeKnown = false;
            return;
        case SDL_WINDOWEVENT_RESIZED: w->nativeKnown = false; return;
        default: return;
        }
        break;
    default:
        return;
    }
    if (w) {
        gTranslator.Translate(in, w, out);
    } else if (in.kind == RawInput::KeyDown || in.kind == RawInput::KeyUp) {
        // No window to take it (none shown): the held keys still follow it.
        std::vector<Msg> nowhere;
        gTranslator.Translate(in, nullptr, nowhere);
    }
}

void PumpDesktopEvents() {
    std::vector<Msg> out;
    if (gVideo) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == gWakeEvent) continue;
            TranslateSdlEvent(ev, out);
        }
        gTranslator.Flush(out);
    }
    if (gSessionEnd) {
        gSessionEnd = 0;
        RawInput in;
        in.kind = RawInput::EndSession;
        for (Window* w : gWindows) gTranslator.Translate(in, w, out);
    }
    for (const Msg& m : out) gInput.push_back(m);
}

}  // namespace

bool InitVideo() {
    if (gVideoTried) return gVideo;
    gVideoTried = true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Only the drivers the environment names: left to itself SDL goes on to
    // others (the console's, an off-screen one) when the named display is
    // gone, and a window there is one nobody sees or closes.
    std::string drivers;
    if (driver == nullptr || *driver == 0) {
        if (x11 && *x11) drivers = "x11";
        if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty()) return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Windows counts a double click only when the second press lies in a
    // 4 x 4 box around the first (SM_CXDOUBLECLK); SDL's own radius is 32.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    // Frames are scaled here and only their changed parts sent: straight to
    // the window system's own buffer where it has one (X shared memory),
    // without a trial GL window to choose.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    // A server that ends while the connection is being set up ends the
    // program the same way as one that ends later.
    if (x11 && *x11) EndAtOnceWhenTheDisplayGoes();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    const char* used = SDL_GetCurrentVideoDriver();
    if (used != nullptr && std::strcmp(used, "x11") == 0) {
        EndAtOnceWhenTheDisplayGoes();
        WatchNativeEvents();
    }
    gWakeEvent = SDL_RegisterEvents(1);
    if (gWakeEvent == static_cast<uint32_t>(-1)) gWakeEvent = 0;
    gVideo = true;
    return true;
}

bool VideoAvailable() { return gVideo; }

bool DisplayNamed() {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != 0) return true;
    }
    return false;
}

void ShutdownVideo() {
    if (!gVideo) return;
    for (Window* w : gWindows) {
        ReleaseSurfaces(w);
        if (w->sdl) SDL_DestroyWindow(w->sdl);
        w->sdl = nullptr;
    }
    WatchDisplayConnection(-1);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    gVideo = false;
    gVideoTried = false;
}

Window* CreateWindow(const std::string& title, int x, int y, int width, int height,
                     const WindowStyle& style, WindowProc proc) {
    auto* w = new Window;
    w->proc = proc;
    w->invisible = style.invisible;
    w->fullscreen = style.fullscreen;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    if (!style.invisible && InitVideo()) {
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!style.caption) flags |= SDL_WINDOW_BORDERLESS;
        int cx = x, cy = y, cw = std::max(width, 1), ch = std::max(height, 1);
        if (style.fullscreen) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            // Made at the desktop's place and size: without a window manager
            // nobody carries out the full-screen request, and the window would
            // keep the size asked here while SDL draws for the desktop's.
            DesktopBounds(cx, cy, cw, ch);
        }
        w->sdl = SDL_CreateWindow(Cp1252ToUtf8(title).c_str(), cx, cy, cw, ch, flags);
        if (w->sdl) {
            WatchDisplayConnection(NativeConnectionSocket(w->sdl));
            w->nativeId = NativeWindowId(w->sdl);
        }
    }
    gWindows.push_back(w);
    if (w->sdl) {
        // A window made anew (a mode switch) starts from the keys held now:
        // destroying its predecessor released what SDL saw held.
        std::vector<Msg> out;
        SyncModifiers(w, out);
        gInput.insert(gInput.end(), out.begin(), out.end());
    }
    if (style.visible) ShowWindow(w, SW_SHOW);
    return w;
}

void DestroyWindow(Window* w) {
    if (!IsWindow(w)) return;
    if (w->proc) w->proc(w, WM_DESTROY, 0, 0);
    ReleaseSurfaces(w);
    if (w->sdl) SDL_DestroyWindow(w->sdl);
    gWindows.erase(std::find(gWindows.begin(), gWindows.end(), w));
    gInput.erase(std::remove_if(gInput.begin(), gInput.end(), [w](const Msg& m) { return m.window == w; }),
                 gInput.end());
    {
        std::lock_guard<std::mutex> lock(gPostLock);
        gPosted.erase(std::remove_if(gPosted.begin(), gPosted.end(),
                                     [w](const Msg& m) { return m.window == w; }),
                      gPosted.end());
    }
    delete w;
}

SDL_Window* SdlWindowOf(Window* w) { return IsWindow(w) ? w->sdl : nullptr; }

bool IsWindow(const Window* w) {
    return w && std::find(gWindows.begin(), gWindows.end(), w) != gWindows.end();
}

void SetUserData(Window* w, void* data) {
    if (IsWindow(w)) w->userData = data;
}

void* GetUserData(const Window* w) { return IsWindow(w) ? w->userData : nullptr; }

void ShowWindow(Window* w, int cmd) {
    if (!IsWindow(w)) return;
    w->nativeKnown = false;  // a window shown may take another size
    switch (cmd) {
    case SW_HIDE:
        w->visible = false;
        if (w->sdl) SDL_HideWindow(w->sdl);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        w->visible = true;
        w->minimized = true;
        if (w->sdl) {
            SDL_ShowWindow(w->sdl);
            SDL_MinimizeWindow(w->sdl);
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        w->visible = true;
        w->minimized = false;
        if (w->sdl) {
            SDL_ShowWindow(w->sdl);
            if (SDL_GetWindowFlags(w->sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
                SDL_RestoreWindow(w->sdl);
        }
        break;
    default:
        w->visible = true;
        if (w->sdl) SDL_ShowWindow(w->sdl);
        break;
    }
}

int GetShowCommand(const Window* w) {
    if (!IsWindow(w)) return SW_HIDE;
    if (w->sdl) {
        const Uint32 f = SDL_GetWindowFlags(w->sdl);
        if (f & SDL_WINDOW_MINIMIZED) return SW_SHOWMINIMIZED;
        if (f & SDL_WINDOW_HIDDEN) return SW_HIDE;
        if (f & SDL_WINDOW_MAXIMIZED) return SW_SHOWMAXIMIZED;
        return SW_SHOWNORMAL;
    }
    if (!w->visible) return SW_HIDE;
    return w->minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
}

bool GetWindowPosition(const Window* w, int& x, int& y) {
    if (!IsWindow(w)) return false;
    x = w->x;
    y = w->y;
    if (w->sdl && !w->fullscreen) SDL_GetWindowPosition(w->sdl, &x, &y);
    return true;
}

void MoveWindow(Window* w, int x, int y) {
    if (!IsWindow(w)) return;
    w->x = x;
    w->y = y;
    if (w->sdl && !w->fullscreen) SDL_SetWindowPosition(w->sdl, x, y);
}

void SetForegroundWindow(Window* w) {
    if (IsWindow(w) && w->sdl) SDL_RaiseWindow(w->sdl);
}

bool IsForegroundWindow(const Window* w) {
    if (!IsWindow(w)) return false;
    if (!w->sdl) return w->visible;
    return (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SetWindowTitle(Window* w, const std::string& title) {
    if (IsWindow(w) && w->sdl) SDL_SetWindowTitle(w->sdl, Cp1252ToUtf8(title).c_str());
}

bool SetWindowFullscreen(Window* w, bool fullscreen) {
    if (!IsWindow(w)) return false;
    w->fullscreen = fullscreen;
    w->nativeKnown = false;
    if (!w->sdl) return true;
    if (fullscreen) {
        // The window takes the desktop's place and size itself first, for a
        // desktop without a window manager (see CreateWindow).
        int x = 0, y = 0, width = 0, height = 0;
        DesktopBounds(x, y, width, height);
        SDL_SetWindowPosition(w->sdl, x, y);
        SDL_SetWindowSize(w->sdl, width, height);
    }
    return SDL_SetWindowFullscreen(w->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

ScreenRect GetWorkArea() {
    ScreenRect r{0, 0, 1920, 1080};
    SDL_Rect b;
    if (gVideo && SDL_GetDisplayUsableBounds(0, &b) == 0) r = {b.x, b.y, b.w, b.h};
    return r;
}

void GetFullScreenClientSize(int& width, int& height) {
    const ScreenRect r = GetWorkArea();
    int cw = r.width, ch = r.height;
    AdjustWindowRect(cw, ch, true);
    width = r.width - (cw - r.width);
    height = r.height - (ch - r.height);
}

bool GetDesktopMode(int& width, int& height, int& bpp, int& hz) {
    width = 1920;
    height = 1080;
    bpp = 32;
    hz = 0;
    SDL_DisplayMode m;
    if (!gVideo || SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    width = m.w;
    height = m.h;
    bpp = SDL_BITSPERPIXEL(m.format) > 16 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(m.format));
    hz = m.refresh_rate;
    return true;
}

void AdjustWindowRect(int& width, int& height, bool caption) {
    // The window manager draws the frame outside the client area and does not
    // tell its size before a window exists; the client size is the one asked.
    (void)width;
    (void)height;
    (void)caption;
}

bool PeekMessage(Msg& out) {
    PumpDesktopEvents();
    {
        std::lock_guard<std::mutex> lock(gPostLock);
        while (!gPosted.empty()) {
            out = gPosted.front();
            gPosted.pop_front();
            if (out.window) return true;
            // A broadcast: one copy for every window, ahead of queued input.
            for (auto it = gWindows.rbegin(); it != gWindows.rend(); ++it) {
                Msg copy = out;
                copy.window = *it;
                gInput.push_front(copy);
            }
            break;
        }
    }
    if (!gInput.empty()) {
        out = gInput.front();
        gInput.pop_front();
        return true;
    }
    const uint32_t now = NowMs();
    for (Window* w : gWindows) {
        for (auto& [id, t] : w->timers) {
            if (static_cast<int32_t>(now - t.due) >= 0) {
                t.due = now + t.interval;
                out = Msg{w, WM_TIMER, id, 0};
                return true;
            }
        }
    }
    return false;
}

LRESULT DispatchMessage(const Msg& msg) {
    if (!IsWindow(msg.window) || !msg.window->proc) return 0;
    return msg.window->proc(msg.window, msg.message, msg.wparam, msg.lparam);
}

LRESULT DefWindowProc(Window* w, uint32_t message, WPARAM wparam, LPARAM lparam) {
    // Bit 29 of a key message: Alt was down when the key went down.
    const bool alt = ((static_cast<uint64_t>(lparam) >> 29) & 1) != 0;
    if (message == WM_SYSKEYDOWN && wparam == static_cast<WPARAM>(VK_F4) && alt)
        PostMessage(w, WM_CLOSE, 0, 0);
    return 0;
}

bool PostMessage(Window* w, uint32_t message, WPARAM wparam, LPARAM lparam) {
    {
        std::lock_guard<std::mutex> lock(gPostLock);
        gPosted.push_back(Msg{w, message, wparam, lparam});
    }
    Wake();
    return true;
}

void PostToAllWindows(uint32_t message, WPARAM wparam, LPARAM lparam) {
    // Other threads call this too, so the message is queued without a window
    // and PeekMessage, on the main thread, gives every window its copy.
    PostMessage(nullptr, message, wparam, lparam);
}

void PostBroadcast(uint32_t message, WPARAM wparam, LPARAM lparam) {
    PostToAllWindows(message, wparam, lparam);
    NotifyMutexOwners(message, wparam, lparam);
}

uint32_t RegisterWindowMessage(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return WM_REGISTERED_FIRST + h % 0x4000;
}

void SetTimer(Window* w, uintptr_t id, unsigned ms) {
    if (!IsWindow(w)) return;
    w->timers[id] = Timer{ms, NowMs() + ms};
}

void KillTimer(Window* w, uintptr_t id) {
    if (IsWindow(w)) w->timers.erase(id);
}

void WaitMessage(unsigned ms) {
    if (gVideo) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
        return;
    }
    std::unique_lock<std::mutex> lock(gPostLock);
    gPostCv.wait_for(lock, std::chrono::milliseconds(ms), [] { return !gPosted.empty(); });
}

void SetCapture(Window* w) {
    if (IsWindow(w) && w->sdl) SDL_CaptureMouse(SDL_TRUE);
}

void ReleaseCapture() {
    if (gVideo) SDL_CaptureMouse(SDL_FALSE);
}

bool GetCursorClientPos(const Window* w, int& x, int& y) {
    if (!IsWindow(w) || !w->sdl) return false;
    int gx = 0, gy = 0, wx = 0, wy = 0;
    if (SDL_GetMouseFocus() == w->sdl) {
        SDL_GetMouseState(&x, &y);
        return true;
    }
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(w->sdl, &wx, &wy);
    x = gx - wx;
    y = gy - wy;
    return true;
}

bool IsPointerOver(const Window* w) {
    return IsWindow(w) && w->sdl && SDL_GetMouseFocus() == w->sdl;
}

bool GetClientSize(const Window* w, int& width, int& height) {
    if (!IsWindow(w)) return false;
    width = w->width;
    height = w->height;
    if (w->sdl) SDL_GetWindowSize(w->sdl, &width, &height);
    return true;
}

ScreenRect LayoutPresentation(int clientWidth, int clientHeight, int drawableWidth,
                              int drawableHeight, bool fullscreen, int width, int height) {
    if (width <= 0 || height <= 0) return {0, 0, width, height};
    if (drawableWidth != clientWidth || drawableHeight != clientHeight) {
        // The window did not take the size it reports: show the image 1:1 in
        // what it really has, so nothing is cropped by a layout for another size.
        return {std::max(0, (drawableWidth - width) / 2), std::max(0, (drawableHeight - height) / 2),
                width, height};
    }
    const int cw = clientWidth, ch = clientHeight;
    if (!fullscreen || (cw == width && ch == height))
        return {(cw - width) / 2, (ch - height) / 2, width, height};
    // Scale to fit, keeping the aspect ratio.
    int sw = cw, sh = static_cast<int>(static_cast<int64_t>(cw) * height / width);
    if (sh > ch) {
        sh = ch;
        sw = static_cast<int>(static_cast<int64_t>(ch) * width / height);
    }
    return {(cw - sw) / 2, (ch - sh) / 2, sw, sh};
}

ScreenRect GetPresentationRect(const Window* w, int width, int height) {
    int cw = width, ch = height;
    if (!GetClientSize(w, cw, ch) || width <= 0 || height <= 0) return {0, 0, width, height};
    int dw = cw, dh = ch;
    if (w->sdl && !NativeSize(const_cast<Window*>(w), dw, dh)) SDL_GetWindowSizeInPixels(w->sdl, &dw, &dh);
    if (dw <= 0 || dh <= 0) {
        dw = cw;
        dh = ch;
    }
    return LayoutPresentation(cw, ch, dw, dh, w->fullscreen, width, height);
}

bool PresentPixels(Window* w, const uint32_t* pixels, int width, int height, int pitch,
                   const ScreenRect* area, int areaCount) {
    if (!IsWindow(w) || !w->sdl || !pixels || width <= 0 || height <= 0) return false;
    // No call may reach a connection whose server has gone: the program ends
    // as the event pump would end it.
    if (DisplayConnectionGone()) EndForLostDisplay();
    // The window's own pixels (shared memory with the X server where it
    // offers it): only what changed is scaled into them and sent.
    SDL_Surface* s = SDL_GetWindowSurface(w->sdl);
    if (s == nullptr || s->w <= 0 || s->h <= 0) {
        w->surface = nullptr;  // the whole frame next time
        return false;
    }
    const ScreenRect placed = GetPresentationRect(w, width, height);
    const bool whole = s != w->surface || s->w != w->surfaceW || s->h != w->surfaceH || w->exposed ||
                       placed.x != w->placed.x || placed.y != w->placed.y || placed.width != w->placed.width ||
                       placed.height != w->placed.height;
    if (whole) w->shown.Forget();
    std::vector<ScreenRect> changes;
    if (whole || area == nullptr) {
        changes = w->shown.Changes(pixels, width, height, pitch);
    } else {
        for (int i = 0; i < areaCount; i++) {
            const std::vector<ScreenRect> part = w->shown.Changes(pixels, width, height, pitch, &area[i]);
            changes.insert(changes.end(), part.begin(), part.end());
        }
    }
    if (!whole && changes.empty()) return true;

    const SDL_PixelFormat* f = s->format;
    const bool direct = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) {
        w->surface = nullptr;
        return false;
    }
    uint32_t* target = static_cast<uint32_t*>(s->pixels);
    int targetPitch = s->pitch;
    if (!direct) {
        w->scratch.resize(size_t(s->w) * size_t(s->h));
        target = w->scratch.data();
        targetPitch = s->w * 4;
    }
    std::vector<SDL_Rect> rects;
    if (whole) {
        for (int y = 0; y < s->h; y++)
            std::memset(reinterpret_cast<uint8_t*>(target) + size_t(y) * size_t(targetPitch), 0, size_t(s->w) * 4);
        ScaleFrame(pixels, width, height, pitch, target, s->w, s->h, targetPitch, placed, placed);
        rects.push_back({0, 0, s->w, s->h});
    } else {
        for (const ScreenRect& c : changes) {
            ScreenRect d = ScaledArea(c, width, height, placed);
            const int x1 = std::min(d.x + d.width, s->w), y1 = std::min(d.y + d.height, s->h);
            d.x = std::max(d.x, 0);
            d.y = std::max(d.y, 0);
            if (x1 <= d.x || y1 <= d.y) continue;
            d.width = x1 - d.x;
            d.height = y1 - d.y;
            ScaleFrame(pixels, width, height, pitch, target, s->w, s->h, targetPitch, placed, d);
            rects.push_back({d.x, d.y, d.width, d.height});
        }
    }
    if (!direct) {
        for (const SDL_Rect& r : rects)
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888,
                              reinterpret_cast<const uint8_t*>(target) + size_t(r.y) * size_t(targetPitch) + size_t(r.x) * 4,
                              targetPitch, f->format,
                              static_cast<uint8_t*>(s->pixels) + size_t(r.y) * size_t(s->pitch) +
                                  size_t(r.x) * f->BytesPerPixel,
                              s->pitch);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (!rects.empty() && SDL_UpdateWindowSurfaceRects(w->sdl, rects.data(), int(rects.size())) != 0) {
        w->surface = nullptr;  // the whole frame again next time
        return false;
    }
    w->surface = s;
    w->surfaceW = s->w;
    w->surfaceH = s->h;
    w->placed = placed;
    w->exposed = false;
    return true;
}

bool SessionEndRequested() { return gSessionEndSeen.load() != 0; }

void InstallSessionEndHandler() {
    struct sigaction sa{};
    sa.sa_handler = OnSigterm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace plat
