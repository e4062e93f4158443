#pragma once
// Reads back what the desktop shows (an X screenshot), for the end-to-end
// display test and diagnostics.
#include <cstdint>
#include <vector>

namespace plat {

// The desktop area (x, y, w, h) as 0x00RRGGBB words, row by row. False when
// there is no X display or the area cannot be read.
bool CaptureDesktopArea(int x, int y, int w, int h, std::vector<uint32_t>& out);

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
