/*
 * Runs scripted HTTP exchanges on one background thread. The constructor binds a loopback
 * listener, records the port the kernel chose and starts Run, which accepts one client at a time
 * and hands it to Serve. Serve collects the request, stores it in mLastRequest under mLock, asks
 * the handler for a Reply and sends its parts with the given pauses, stalling afterwards if asked.
 * A pipe carries the stop signal: every wait also polls its read end, so the destructor's single
 * byte ends any wait, pause or stall. Because that byte is never read, every later wait also ends
 * at once.
 */
#pragma once
// A tiny HTTP server for tests, on 127.0.0.1 and an ephemeral port: it takes
// one connection at a time, reads the request (head and Content-Length body),
// and answers with the test's scripted bytes. Nothing leaves the machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

// A handler's answer. Serve sends each part verbatim and adds nothing, so the handler writes the
// status line and headers itself and can split a reply anywhere.
struct Reply {
    std::vector<std::string> parts;  // sent one after the other
    int pauseMs = 0;                 // between the parts
    bool stall = false;              // after the parts, keep the connection open and silent
};

class LocalHttpServer {
public:
    using Handler = std::function<Reply(const std::string& request)>;

    explicit LocalHttpServer(Handler handler) : mHandler(std::move(handler)) {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets bind pick a free ephemeral port, which getsockname reads back below.
        a.sin_port = 0;
        if (::bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(mListen, 8) != 0) std::abort();
        socklen_t len = sizeof a;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&a), &len);
        mPort = ntohs(a.sin_port);
        // mWake[0] is polled by every wait in the thread, and the destructor writes to mWake[1] to
        // end those waits.
        if (::pipe(mWake) != 0) std::abort();
        mThread = std::thread([this] { Run(); });
    }
    // The flag and the wake byte make the thread leave Run. The descriptors are closed only after
    // join, so the thread never polls a closed one.
    ~LocalHttpServer() {
        mStopping = true;
        (void)!::write(mWake[1], "x", 1);
        mThread.join();
        ::close(mListen);
        ::close(mWake[0]);
        ::close(mWake[1]);
    }

    int Port() const { return mPort; }
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    int Connections() const { return mConnections.load(); }
    std::string LastRequest() {
        std::lock_guard<std::mutex> g(mLock);
        return mLastRequest;
    }

private:
    // Waits for `fd` to be readable; false when the server stops first.
    bool WaitReadable(int fd, int timeoutMs = -1) {
        pollfd p[2] = {{fd, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        if (::poll(p, 2, timeoutMs) <= 0) return false;
        // A pending wake byte wins even when fd is ready too. Hang-up and error count as readable,
        // so the following recv reports the closed or failed connection. A poll failure or timeout
        // also gives false.
        return (p[1].revents & POLLIN) == 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
    void Run() {
        while (!mStopping) {
            // After a stop the wake byte stays unread, so this returns false at once and the loop
            // condition ends Run.
            if (!WaitReadable(mListen)) continue;
            const int c = ::accept(mListen, nullptr, nullptr);
            if (c < 0) continue;
            // Counted before Serve, so a connection dropped during a stop still shows in
            // Connections().
            mConnections++;
            Serve(c);
            ::close(c);
        }
    }
    void Serve(int c) {
        std::string request;
        char buf[4096];
        // need stays npos until the blank line ending the head arrives; the loop then reads until
        // head plus body are in. Example: a blank line found at offset 40 with "Content-Length: 5"
        // gives need = 40 + 4 + 5 = 49.
        size_t need = std::string::npos;
        while (request.size() < need) {
            if (!WaitReadable(c)) return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            // A client that closes early ends the read, and its partial request still reaches the
            // handler.
            if (n <= 0) break;
            request.append(buf, size_t(n));
            const size_t head = request.find("\r\n\r\n");
            if (head != std::string::npos && need == std::string::npos) {
                need = head + 4;
                // Only this exact spelling and case is found, and only inside the head; without it
                // the body is taken as empty.
                const size_t cl = request.find("Content-Length: ");
                if (cl != std::string::npos && cl < head) need += std::strtoul(request.c_str() + cl + 16, nullptr, 10);
            }
        }
        {
            std::lock_guard<std::mutex> g(mLock);
            mLastRequest = request;
        }
        // The request is already stored before this call, so LastRequest returns it while the
        // handler runs; mLock is not held here.
        const Reply reply = mHandler(request);
        for (size_t i = 0; i < reply.parts.size(); ++i) {
            if (i > 0 && reply.pauseMs > 0) {
                pollfd p{mWake[0], POLLIN, 0};
                // Between parts this waits pauseMs on the wake pipe alone; a stop during the pause
                // drops the remaining parts.
                if (::poll(&p, 1, reply.pauseMs) > 0) return;
            }
            const std::string& part = reply.parts[i];
            size_t sent = 0;
            while (sent < part.size()) {
                // MSG_NOSIGNAL makes a send to a client that has gone return an error instead of
                // raising SIGPIPE; that error ends the reply.
                const ssize_t n = ::send(c, part.data() + sent, part.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return;
                sent += size_t(n);
            }
        }
        // One thread serves connections in turn, so a stalled reply keeps the next client waiting
        // in the listen backlog until this one leaves.
        if (reply.stall) {
            // Silent until the client goes away or the server stops.
            while (WaitReadable(c) && ::recv(c, buf, sizeof buf, 0) > 0) {
            }
        }
    }

    Handler mHandler;
    int mListen = -1;
    int mPort = 0;
    int mWake[2] = {-1, -1};
    std::atomic<bool> mStopping{false};
    std::atomic<int> mConnections{0};
    std::mutex mLock;
    std::string mLastRequest;
    std::thread mThread;
};

// A port nothing listens on (bound, then closed).
inline int ClosedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    // sin_port stayed 0 from the zeroed address, so bind picked the port that getsockname reads
    // back before the close.
    return ntohs(a.sin_port);
}

}  // namespace testhttp
