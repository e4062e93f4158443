#include "platform/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace plat {

bool CaptureDesktopArea(int x, int y, int w, int h, std::vector<uint32_t>& out) {
    out.clear();
    if (w <= 0 || h <= 0) return false;
    Display* aDisplay = XOpenDisplay(nullptr);
    if (aDisplay == nullptr) return false;
    Window aRoot = DefaultRootWindow(aDisplay);
    XSync(aDisplay, False);
    XImage* anImage = XGetImage(aDisplay, aRoot, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    bool ok = anImage != nullptr;
    if (ok) {
        const unsigned long rm = anImage->red_mask, gm = anImage->green_mask, bm = anImage->blue_mask;
        auto aChannel = [](unsigned long p, unsigned long m) -> uint32_t {
            if (m == 0) return 0;
            int sh = 0;
            while (!((m >> sh) & 1)) sh++;
            unsigned long v = (p & m) >> sh, top = m >> sh;
            return uint32_t(v * 255 / top);
        };
        out.resize(size_t(w) * size_t(h));
        for (int yy = 0; yy < h; yy++)
            for (int xx = 0; xx < w; xx++) {
                unsigned long p = XGetPixel(anImage, xx, yy);
                out[size_t(yy) * size_t(w) + size_t(xx)] =
                    (aChannel(p, rm) << 16) | (aChannel(p, gm) << 8) | aChannel(p, bm);
            }
        XDestroyImage(anImage);
    }
    XCloseDisplay(aDisplay);
    return ok;
}

}  // namespace plat

namespace {

std::atomic<int> gDisplaySocket{-1};

// The display connection broke (the X server ended): Xlib's own handler would
// call exit(), running the program's static destructors while its sound,
// cursor and loading threads still read from them. Saves are written whole
// as they happen, so ending at once loses nothing already saved.
int DisplayConnectionLost(Display*) { plat::EndForLostDisplay(); }

}  // namespace

namespace plat {

void EndForLostDisplay() {
    static const char kText[] = "the display connection was lost; the program ends\n";
    ssize_t n = write(2, kText, sizeof kText - 1);
    (void)n;
    _exit(1);
}

void WatchDisplayConnection(int socket) { gDisplaySocket.store(socket, std::memory_order_relaxed); }

bool DisplayConnectionGone() {
    const int socket = gDisplaySocket.load(std::memory_order_relaxed);
    if (socket < 0) return false;
    pollfd p{socket, POLLRDHUP, 0};
    // The server's end closed: hang-up (or an error) on the socket.
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

void EndAtOnceWhenTheDisplayGoes() {
    XSetIOErrorHandler(DisplayConnectionLost);
    // A write to the server's closed socket would otherwise kill the program
    // with SIGPIPE before Xlib sees the error and calls the handler above.
    // Only the default disposition is replaced: a handler set by the host stays.
    struct sigaction old {};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
        !(old.sa_flags & SA_SIGINFO))
        signal(SIGPIPE, SIG_IGN);
}

}  // namespace plat
