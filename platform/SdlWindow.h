#pragma once
// Inside the platform layer only: the SDL window behind a Window.
#include <SDL.h>

#include <cstdint>

namespace plat {
class Window;
// Null for message-only windows and without a display.
SDL_Window* SdlWindowOf(Window* window);
}  // namespace plat

namespace plat {
// The size the windowing system really gave the SDL window (which can differ
// from what SDL reports after a full-screen request no window manager
// carried out). False when it cannot be asked.
bool GetNativeWindowSize(SDL_Window* window, int& width, int& height);
// The socket of the window's X connection; -1 on other windowing systems.
int NativeConnectionSocket(SDL_Window* window);
// The windowing system's name of the SDL window (its X window); 0 when it
// has none.
uint64_t NativeWindowId(SDL_Window* window);
// Asks SDL to hand on the windowing system's own events (SDL_SYSWMEVENT),
// for NativeResize.
void WatchNativeEvents();
// Whether an event is the windowing system telling one of its windows its
// new size (an X ConfigureNotify): which window, and the size.
bool NativeResize(const SDL_Event& event, uint64_t& window, int& width, int& height);
}  // namespace plat
