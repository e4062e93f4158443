/*
 * Builds a cross-process named mutex from a flock on a file in the runtime folder. The process
 * that gets the lock becomes the owner and listens on a Unix socket beside the lock file. Each
 * later process gets a non-owner handle, and its socket path is recorded in gPeers.
 * NotifyMutexOwners sends a fixed-size packet to each recorded socket, and the owner's listener
 * thread posts it to all its windows. CloseNamedMutex stops the listener, removes the socket and
 * releases the lock.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Window.h"

namespace plat {

// owner is true only in the process holding the flock; lockFd and listenFd stay -1 in a non-owner.
// stop tells the listener thread to return.
class NamedMutex {
public:
    std::string lockPath, socketPath;
    int lockFd = -1;
    int listenFd = -1;
    bool owner = false;
    std::atomic<bool> stop{false};
    std::thread listener;
};

namespace {

std::mutex gPeersLock;
std::vector<std::string> gPeers;  // sockets of owners found at creation

// Sent as raw struct bytes over a local socket, so both ends share one layout.
struct Packet {
    uint64_t message, wparam, lparam;
};

// The 50 ms poll bounds how long a stop request waits. Each client gets 500 ms to send one whole
// packet, and messages outside WM_REGISTERED_FIRST..0xFFFF are dropped. A connection carries one
// packet and is then closed.
void Listen(NamedMutex* m) {
    while (!m->stop.load()) {
        pollfd p{m->listenFd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const int c = accept(m->listenFd, nullptr, nullptr);
        if (c < 0) continue;
        pollfd pc{c, POLLIN, 0};
        Packet pk{};
        if (poll(&pc, 1, 500) > 0 && read(c, &pk, sizeof pk) == static_cast<ssize_t>(sizeof pk) &&
            pk.message >= WM_REGISTERED_FIRST && pk.message <= 0xFFFF) {
            PostToAllWindows(static_cast<uint32_t>(pk.message), static_cast<WPARAM>(pk.wparam),
                             static_cast<LPARAM>(pk.lparam));
        }
        close(c);
    }
}

bool SocketAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path plus its terminator must fit in sun_path; the memcpy includes the terminating NUL.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string SafeName(const std::string& name) {
    std::string s;
    // "a/b" becomes "a_b", so the name cannot reach outside the runtime folder.
    for (char c : name) s += (c == '/' || c == '\0') ? '_' : c;
    return s;
}

}  // namespace

// XDG_RUNTIME_DIR is used as given. Otherwise a per-user folder under /tmp is made with mode 0700,
// and a failed mkdir is ignored because the lstat check decides. An empty result means no usable
// folder.
std::string RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg) return xdg;
    const std::string dir = "/tmp/kavo-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    struct stat st{};
    // Only a folder of our own that nobody else can write is used.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return std::string();
    return dir;
}

// A non-blocking flock decides ownership, and a non-owner gets a handle with alreadyExisted true.
// Null comes back only when the folder or lock file is unavailable. An owner whose socket could
// not be set up still holds the mutex but receives no notifications.
NamedMutex* CreateNamedMutex(const std::string& name, bool& alreadyExisted) {
    alreadyExisted = false;
    const std::string dir = RuntimeFolder();
    if (dir.empty()) return nullptr;
    auto* m = new NamedMutex;
    const std::string base = dir + "/" + SafeName(name);
    m->lockPath = base + ".lock";
    m->socketPath = base + ".sock";
    m->lockFd = open(m->lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m->lockFd < 0) {
        delete m;
        return nullptr;
    }
    if (flock(m->lockFd, LOCK_EX | LOCK_NB) != 0) {
        alreadyExisted = true;
        close(m->lockFd);
        m->lockFd = -1;
        std::lock_guard<std::mutex> lock(gPeersLock);
        gPeers.push_back(m->socketPath);
        return m;
    }
    m->owner = true;
    sockaddr_un addr;
    if (SocketAddress(m->socketPath, addr)) {
        // Removes a socket left by an earlier owner, since bind fails on an existing path; only
        // the lock holder gets here.
        unlink(m->socketPath.c_str());
        m->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m->listenFd >= 0 &&
            (bind(m->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
             listen(m->listenFd, 4) != 0)) {
            close(m->listenFd);
            m->listenFd = -1;
        }
        if (m->listenFd >= 0) {
            chmod(m->socketPath.c_str(), 0600);
            m->listener = std::thread(Listen, m);
        }
    }
    return m;
}

void CloseNamedMutex(NamedMutex* m) {
    if (!m) return;
    // The listener is stopped and joined before listenFd closes, so the thread never polls a
    // closed descriptor.
    m->stop = true;
    if (m->listener.joinable()) m->listener.join();
    if (m->listenFd >= 0) {
        close(m->listenFd);
        unlink(m->socketPath.c_str());
    }
    if (m->lockFd >= 0) close(m->lockFd);  // releases the lock
    if (!m->owner) {
        std::lock_guard<std::mutex> lock(gPeersLock);
        for (auto it = gPeers.begin(); it != gPeers.end(); ++it)
            if (*it == m->socketPath) {
                gPeers.erase(it);
                break;
            }
    }
    delete m;
}

// Uses the same message range as Listen. The peers are copied under the lock so sockets are used
// without holding it. Each send is best effort, and an owner that does not accept is skipped
// silently.
void NotifyMutexOwners(uint32_t message, WPARAM wparam, LPARAM lparam) {
    if (message < WM_REGISTERED_FIRST || message > 0xFFFF) return;
    std::vector<std::string> peers;
    {
        std::lock_guard<std::mutex> lock(gPeersLock);
        peers = gPeers;
    }
    const Packet pk{message, static_cast<uint64_t>(wparam), static_cast<uint64_t>(lparam)};
    for (const std::string& path : peers) {
        sockaddr_un addr;
        if (!SocketAddress(path, addr)) continue;
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) continue;
        if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            const ssize_t n = write(s, &pk, sizeof pk);
            (void)n;
        }
        close(s);
    }
}

}  // namespace plat
