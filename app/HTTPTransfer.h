#pragma once
// One prepared HTTP request sent on a worker thread; the owner's thread polls
// the result. Results and bodies are recorded in a demo (event 17) and, while
// a demo plays, taken from it instead of the network.
//
// Threads: the owner's thread (the main thread) calls every member function;
// the worker only runs the exchange and publishes content, content length and
// result (in that order, the result last). The owner reads the content once
// the result has left HTTP_RUNNING.
#include <atomic>
#include <string>

#include "platform/HttpClient.h"
#include "platform/Threads.h"

namespace Kavo {

enum HTTPResult {
    HTTP_DONE = 0,
    HTTP_NOT_STARTED = 1,
    HTTP_RUNNING = 2,
    HTTP_NOT_FOUND = 3,
    HTTP_OTHER_STATUS = 4,
    HTTP_ABORTED = 5,
    HTTP_SOCKET_ERROR = 6,     // also: cut short, too large, stalled
    HTTP_RESOLVE_FAILED = 7,   // also: a target that names no usable host
    HTTP_CONNECT_FAILED = 8,
    HTTP_SEND_FAILED = 9,      // also: a request that is not a well-formed HTTP request
};

// A target URL split as the transfer splits it: an optional scheme before
// "//", the host up to the next '/', an optional ":port", then the path.
struct HTTPTarget {
    std::string scheme;  // lower case; empty when the URL has none
    std::string host;
    int port = 80;
    std::string path = "/";
    bool valid = false;  // http or https (or none), a plain host name, port 1..65535
};
HTTPTarget SplitHTTPTarget(const std::string& url);

// Loopback hosts ("localhost", 127.x.x.x) may be reached over plain http;
// every other host is reached over https with a verified certificate.
bool IsLoopbackHost(const std::string& host);
bool TargetUsesHttps(const std::string& scheme, const std::string& host);

// The prepared request ("METHOD /target HTTP/1.x", header lines, a blank line,
// the body) as the transport sends it. False when it is not well formed: a
// bad request line or header, a bare CR or LF, a Content-Length that is not
// the body's length, or a Transfer-Encoding.
bool SplitPreparedRequest(const std::string& request, plat::HttpRequest& out);

class HTTPTransfer {
public:
    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // Stops a running worker and waits for it; back to HTTP_NOT_STARTED.
    void ResetTransfer();
    // Resets, then takes the URL apart; the result becomes HTTP_RUNNING.
    void ParseTarget(const std::string& url);
    // Sends `request` to the URL's host on a worker (none while a demo plays:
    // the result comes from the demo).
    void StartRequest(const std::string& url, const std::string& request);
    // The owner's thread: the demo's result while playing; records a changed
    // result while recording.
    void PollResult();
    // Waits for the worker to end, then polls once.
    void WaitUntilDone();

    // Process-wide counter of transfer ids (starts at 1).
    static std::atomic<int> sNextTransferId;

    int mTransferId;
    std::string mRequest;
    std::string mURL;
    std::string mScheme;
    std::string mHost;
    int mPort = 80;
    std::string mPath;
    bool mTargetValid = false;
    long long mContentLength = 0;  // the response's Content-Length, 0 without one
    std::string mContent;
    std::atomic<bool> mActive{false};
    std::atomic<bool> mWorkerRunning{false};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mAbort{false};
    std::atomic<int> mResult{HTTP_NOT_STARTED};
    int mRecordedResult = HTTP_NOT_STARTED;

    // Limits of one exchange.
    int mConnectTimeoutMs = 10000;
    int mStallTimeoutMs = 30000;
    size_t mMaxHeaderBytes = 64 * 1024;
    size_t mMaxContentBytes = 64 * 1024 * 1024;

private:
    void Finish(int result);
    plat::Thread mWorker;
};

// The result a finished exchange gives.
int HTTPResultOf(const plat::HttpResponse& response, bool aborted);

// The transfer of the process (the crash report upload uses it).
extern HTTPTransfer gHTTPTransfer;

}  // namespace Kavo
