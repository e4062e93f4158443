#include "platform/ScreenCapture.h"

#include "platform/SdlWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

// The image's pixels as 0x00RRGGBB words, row by row.
void ReadPixels(XImage* image, int w, int h, std::vector<uint32_t>& out) {
    const unsigned long rm = image->red_mask, gm = image->green_mask, bm = image->blue_mask;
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
            unsigned long p = XGetPixel(image, xx, yy);
            out[size_t(yy) * size_t(w) + size_t(xx)] = (aChannel(p, rm) << 16) | (aChannel(p, gm) << 8) | aChannel(p, bm);
        }
}

}  // namespace

namespace plat {

bool CaptureDesktopArea(int x, int y, int w, int h, std::vector<uint32_t>& out) {
    out.clear();
    if (w <= 0 || h <= 0) return false;
    Display* aDisplay = XOpenDisplay(nullptr);
    if (aDisplay == nullptr) return false;
    ::Window aRoot = DefaultRootWindow(aDisplay);
    XSync(aDisplay, False);
    XImage* anImage = XGetImage(aDisplay, aRoot, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    bool ok = anImage != nullptr;
    if (ok) {
        ReadPixels(anImage, w, h, out);
        XDestroyImage(anImage);
    }
    XCloseDisplay(aDisplay);
    return ok;
}

bool KeepWindowPixels(Window* window) {
    const ::Window aWindow = static_cast<::Window>(NativeWindowId(SdlWindowOf(window)));
    if (aWindow == 0) return false;
    Display* aDisplay = XOpenDisplay(nullptr);
    if (aDisplay == nullptr) return false;
    XSetWindowAttributes aChange{};
    aChange.backing_store = Always;
    XChangeWindowAttributes(aDisplay, aWindow, CWBackingStore, &aChange);
    XWindowAttributes anAttributes;
    const bool ok = DoesBackingStore(DefaultScreenOfDisplay(aDisplay)) != NotUseful &&
                    XGetWindowAttributes(aDisplay, aWindow, &anAttributes) != 0 && anAttributes.backing_store == Always;
    XCloseDisplay(aDisplay);
    return ok;
}

bool CaptureWindowArea(Window* window, int x, int y, int w, int h, std::vector<uint32_t>& out) {
    out.clear();
    const ::Window aWindow = static_cast<::Window>(NativeWindowId(SdlWindowOf(window)));
    if (aWindow == 0 || w <= 0 || h <= 0 || x < 0 || y < 0) return false;
    Display* aDisplay = XOpenDisplay(nullptr);
    if (aDisplay == nullptr) return false;
    bool ok = false;
    XWindowAttributes anAttributes;
    // Only a shown window's own area can be read (anything else is an X
    // error, which would end the program).
    if (XGetWindowAttributes(aDisplay, aWindow, &anAttributes) != 0 && anAttributes.map_state == IsViewable &&
        x + w <= anAttributes.width && y + h <= anAttributes.height) {
        if (XImage* anImage = XGetImage(aDisplay, aWindow, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap)) {
            ReadPixels(anImage, w, h, out);
            XDestroyImage(anImage);
            ok = true;
        }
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
