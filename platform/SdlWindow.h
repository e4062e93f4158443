#pragma once
// Inside the platform layer only: the SDL window behind a Window.
#include <SDL.h>

namespace plat {
class Window;
// Null for message-only windows and without a display.
SDL_Window* SdlWindowOf(Window* window);
}  // namespace plat
