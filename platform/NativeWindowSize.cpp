/*
 * Queries the X11 side of an SDL window: its size as the X server sees it, its window id, the
 * display connection's socket, and resizes taken from raw X events. Each call works only when SDL
 * was built with X11 and the window runs on X11; otherwise it gives false, 0 or -1.
 * WatchNativeEvents must be called first, or NativeResize never sees SDL_SYSWMEVENT.
 */
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/SdlWindow.h"

namespace plat {

bool GetNativeWindowSize(SDL_Window* window, int& width, int& height) {
    if (window == nullptr) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the caller's SDL version filled in before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0)
        return false;
    // Non-positive sizes are rejected, and the outputs stay untouched.
    if (attributes.width <= 0 || attributes.height <= 0) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
#else
    (void)width;
    (void)height;
    return false;
#endif
}

uint64_t NativeWindowId(SDL_Window* window) {
    if (window == nullptr) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
    return uint64_t(info.info.x11.window);
#else
    return 0;
#endif
}

void WatchNativeEvents() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool NativeResize(const SDL_Event& event, uint64_t& window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    // Only accepts a ConfigureNotify about the window it was delivered to, not notices about its
    // children.
    if (x.type != ConfigureNotify || x.xconfigure.window != x.xconfigure.event) return false;
    window = uint64_t(x.xconfigure.window);
    width = x.xconfigure.width;
    height = x.xconfigure.height;
    return true;
#else
    (void)event;
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}

int NativeConnectionSocket(SDL_Window* window) {
    if (window == nullptr) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return -1;
    // The file descriptor of the X display connection.
    return ConnectionNumber(info.info.x11.display);
#else
    return -1;
#endif
}

}  // namespace plat
