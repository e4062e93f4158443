// The client side of the display-loss test, run as its own program so that it
// starts with no X connection of its own (a forked test process would share
// the one its earlier tests opened).
//
//   display_loss_client READY_FD GONE_FD|-1
//
// Opens a window on $DISPLAY, writes one byte to READY_FD, and then either
// pumps its messages at once or, given GONE_FD, waits for a byte there (the
// server has ended) and first sends the gone server requests. Exit codes:
// 1 from the lost-connection handler, 3 through exit(), 0 if the loss went
// unnoticed for 20 s, 77 no display, 78-80 set-up failures.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Window.h"

namespace {

plat::LRESULT Proc(plat::Window* w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    const int ready = std::atoi(argv[1]);
    const int gone = std::atoi(argv[2]);
    if (!plat::InitVideo()) _exit(77);
    // exit() would run this (and every static destructor under the running threads).
    std::atexit([] { _exit(3); });
    plat::WindowStyle style;
    style.visible = true;
    plat::Window* window = plat::CreateWindow("display loss", 0, 0, 64, 64, style, Proc);
    if (window == nullptr) _exit(78);
    if (write(ready, "U", 1) != 1) _exit(79);
    if (gone >= 0) {
        // Touch nothing of X until the server is gone, then send it requests.
        char c = 0;
        if (read(gone, &c, 1) != 1) _exit(80);
        for (int i = 0; i < 50; i++) {
            plat::SetWindowTitle(window, "gone " + std::to_string(i));
            plat::MoveWindow(window, i, i);
        }
    }
    for (int i = 0; i < 2000; i++) {  // at most 20 s
        plat::Msg m;
        while (plat::PeekMessage(m)) plat::DispatchMessage(m);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _exit(0);  // never reached when the program ends on the loss
}
