#pragma once
// Windows, the message queue and the pump over SDL2. A window carries a
// window procedure and user data; PeekMessage drains the desktop's events into
// Windows messages (see InputTranslator.h), adds posted messages and window
// timers, and DispatchMessage hands a message to its window's procedure.
//
// Without a display (no X11/Wayland display, or SDL refusing to start) windows
// still exist as message targets: they receive posted messages and timers, and
// presenting does nothing. Everything here runs on the main thread, except
// PostMessage and PostBroadcast, which any thread may call.
#include <cstdint>
#include <string>

#include "platform/InputTranslator.h"
#include "platform/WinDefs.h"

namespace plat {

using WindowProc = LRESULT (*)(Window* window, uint32_t message, WPARAM wparam, LPARAM lparam);

struct WindowStyle {
    bool visible = false;
    bool caption = true;       // title bar, system menu and minimise box
    bool fullscreen = false;   // covers the desktop (top-most pop-up)
    bool invisible = false;    // a message-only window: never shown, no desktop window
};

// Starts the video side once; false when there is no display to show windows
// on (message boxes then go to stderr). Safe to call repeatedly.
bool InitVideo();
bool VideoAvailable();
// The environment names a display (DISPLAY, WAYLAND_DISPLAY) or a video
// driver (SDL_VIDEODRIVER).
bool DisplayNamed();
// Stops video; windows still open become message-only.
void ShutdownVideo();

Window* CreateWindow(const std::string& title, int x, int y, int width, int height,
                     const WindowStyle& style, WindowProc proc);
// Sends WM_DESTROY to the procedure, then frees the window.
void DestroyWindow(Window* window);
bool IsWindow(const Window* window);
void SetUserData(Window* window, void* data);
void* GetUserData(const Window* window);

void ShowWindow(Window* window, int showCommand);
// SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_SHOWNORMAL (SW_HIDE when hidden).
int GetShowCommand(const Window* window);
// Normal position of the client area's top-left corner on the desktop.
bool GetWindowPosition(const Window* window, int& x, int& y);
void MoveWindow(Window* window, int x, int y);
void SetForegroundWindow(Window* window);
bool IsForegroundWindow(const Window* window);
void SetWindowTitle(Window* window, const std::string& title);
// Switches between a window and covering the desktop.
bool SetWindowFullscreen(Window* window, bool fullscreen);

// Desktop metrics: the usable work area, and the size a window's client area
// may take at most (the work area less a title bar).
struct ScreenRect { int x = 0, y = 0, width = 0, height = 0; };
ScreenRect GetWorkArea();
void GetFullScreenClientSize(int& width, int& height);
// Desktop mode: size, bits per pixel and refresh rate (0 when unknown).
bool GetDesktopMode(int& width, int& height, int& bitsPerPixel, int& refreshHz);
// Outer size of a window whose client area is width x height with a caption.
void AdjustWindowRect(int& width, int& height, bool caption);

// Message queue.
bool PeekMessage(Msg& out);
LRESULT DispatchMessage(const Msg& msg);
// Default processing: Alt+F4 posts WM_CLOSE; everything else answers 0.
LRESULT DefWindowProc(Window* window, uint32_t message, WPARAM wparam, LPARAM lparam);
bool PostMessage(Window* window, uint32_t message, WPARAM wparam, LPARAM lparam);
// Posts to every window of this process and to the first instance of every
// named mutex this process found already owned (see SingleInstance.h).
void PostBroadcast(uint32_t message, WPARAM wparam, LPARAM lparam);
// Posts to every window of this process (used by the single-instance link).
void PostToAllWindows(uint32_t message, WPARAM wparam, LPARAM lparam);
// Stable id in 0xC000..0xFFFF for a name, the same in every process.
uint32_t RegisterWindowMessage(const std::string& name);
// A WM_TIMER with wparam id every `ms` milliseconds while the queue is read.
void SetTimer(Window* window, uintptr_t id, unsigned ms);
void KillTimer(Window* window, uintptr_t id);
// Blocks until an event or posted message arrives, at most `ms` milliseconds.
void WaitMessage(unsigned ms);

// Mouse.
void SetCapture(Window* window);
void ReleaseCapture();
// Pointer position in the window's client coordinates.
bool GetCursorClientPos(const Window* window, int& x, int& y);
// True when the pointer is over the window's client area.
bool IsPointerOver(const Window* window);

// Presentation: copies 32-bit 0x00RRGGBB pixels (pitch in bytes) to the
// window, scaled into the presentation rectangle (GetPresentationRect).
// `area` (areaCount rectangles from there) limits the copy when given: the
// caller knows nothing changed elsewhere (with areaCount 0, nothing changed:
// only a window that needs the whole frame again gets it). False when
// nothing could be shown.
bool PresentPixels(Window* window, const uint32_t* pixels, int width, int height, int pitch,
                   const ScreenRect* area = nullptr, int areaCount = 1);
// Where a logical image of width x height appears in the window's client area:
// centred, scaled with its aspect kept in full screen, 1:1 in a window.
// When the window's drawable is not the size the window reports (a full-screen
// request no window manager carried out), the image is shown unscaled.
ScreenRect GetPresentationRect(const Window* window, int width, int height);
// The layout behind GetPresentationRect: a width x height image in a client
// area of clientWidth x clientHeight whose real drawable is drawableWidth x
// drawableHeight.
ScreenRect LayoutPresentation(int clientWidth, int clientHeight, int drawableWidth,
                              int drawableHeight, bool fullscreen, int width, int height);
// Client size of the window in pixels.
bool GetClientSize(const Window* window, int& width, int& height);

// SIGTERM (the session ending) becomes WM_ENDSESSION for every window.
void InstallSessionEndHandler();
// True once a SIGTERM arrived (from any thread, before or after the loop
// turned it into WM_ENDSESSION): long work outside the loop, such as the
// start-up's reading, looks at it to end early.
bool SessionEndRequested();

}  // namespace plat
