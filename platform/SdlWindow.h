#pragma once
// Inside the platform layer only: the SDL window behind a Window.
#include <SDL.h>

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
}  // namespace plat
