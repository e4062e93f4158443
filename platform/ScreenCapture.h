#pragma once
// Reads back what the desktop shows (an X screenshot) or what one window
// holds, for the end-to-end display test, the contact sheet and diagnostics.
#include <cstdint>
#include <vector>

namespace plat {

class Window;

// The desktop area (x, y, w, h) as 0x00RRGGBB words, row by row. False when
// there is no X display or the area cannot be read.
bool CaptureDesktopArea(int x, int y, int w, int h, std::vector<uint32_t>& out);
// From now on the window keeps what it draws where other windows cover it
// (X backing store), so CaptureWindowArea reads its own picture; call it
// before the window draws. False when the X server does not keep it.
bool KeepWindowPixels(Window* window);
// The area (x, y, w, h) of the window's client area as the window holds it:
// where other windows lie on top, what it drew there only after
// KeepWindowPixels. False when the window is not shown, the area is not
// inside it, or there is no X display.
bool CaptureWindowArea(Window* window, int x, int y, int w, int h, std::vector<uint32_t>& out);

// From now on a broken X connection ends the program at once with exit code 1
// and a line on stderr, instead of through exit() while its threads still run.
void EndAtOnceWhenTheDisplayGoes();
// The X connection whose end DisplayConnectionGone looks for (its socket; -1:
// none).
void WatchDisplayConnection(int socket);
// True when the server of the watched connection has gone. Only a poll of the
// socket: safe in a signal handler.
bool DisplayConnectionGone();
// The end of a program whose display went away: the line on stderr and exit
// code 1, at once (safe in a signal handler).
[[noreturn]] void EndForLostDisplay();

}  // namespace plat
