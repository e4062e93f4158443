/*
 * Sends one prepared HTTP request on a worker thread and lets the owner's thread poll its result.
 * StartRequest resets the transfer through ParseTarget and splits the URL with SplitHTTPTarget. It
 * checks the raw request with SplitPreparedRequest and chooses https unless a non-https scheme
 * names a loopback host. The worker then runs plat::HttpExchange and publishes content, content
 * length and result through Finish. While a demo plays no worker starts, and PollResult takes the
 * answer from the demo by transfer id; while one records, PollResult writes each changed result.
 */
#include "app/HTTPTransfer.h"

#include <cstdlib>

#include "app/Buffer.h"
#include "app/Common.h"
#include "app/KavoAppBase.h"

namespace Kavo {

std::atomic<int> HTTPTransfer::sNextTransferId{1};
HTTPTransfer gHTTPTransfer;

namespace {

// fetch_add hands out the value before the increment, so successive calls give 1, 2, 3 and so on.
int NewTransferId() { return HTTPTransfer::sNextTransferId.fetch_add(1); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Only length and characters are checked (letters, digits, '.', '-', '_'), not how the dots split
// the name.
bool IsHostName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (!IsAlpha(c) && !IsDigit(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

// A token of a request line or header name.
bool IsTokenChar(char c) {
    return IsAlpha(c) || IsDigit(c) || std::string("!#$%&'*+-.^_`|~").find(c) != std::string::npos;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    const std::string p(prefix);
    // Both sides are lowered, so "content-length:" matches the prefix "Content-Length:".
    return s.size() >= p.size() && StringToLower(s.substr(0, p.size())) == StringToLower(p);
}

}  // namespace

HTTPTarget SplitHTTPTarget(const std::string& url) {
    HTTPTarget t;
    size_t hostAt = 0;
    const size_t slashes = url.find("//");
    if (slashes != std::string::npos) {
        t.scheme = StringToLower(url.substr(0, slashes));
        if (!t.scheme.empty() && t.scheme.back() == ':') t.scheme.pop_back();
        hostAt = slashes + 2;
    }
    const size_t pathAt = url.find('/', hostAt);
    // Without a '/' after the host, the rest of the URL is the host and the path keeps its default
    // "/".
    std::string host = url.substr(hostAt, pathAt == std::string::npos ? std::string::npos : pathAt - hostAt);
    if (pathAt != std::string::npos) t.path = url.substr(pathAt);
    bool portOk = true;
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
        const std::string port = host.substr(colon + 1);
        t.port = std::atoi(port.c_str());
        // The port is a plain decimal number; "80abc" or "+80" name no port.
        portOk = !port.empty() && port.size() <= 5;
        for (char c : port) portOk = portOk && IsDigit(c);
        host.resize(colon);
    }
    t.host = host;
    // A URL with no "//", or with an empty scheme as in "//host/", counts as a usable scheme.
    const bool schemeOk = slashes == std::string::npos || t.scheme.empty() || t.scheme == "http" || t.scheme == "https";
    t.valid = schemeOk && portOk && t.port >= 1 && t.port <= 65535 && IsHostName(t.host);
    return t;
}

bool IsLoopbackHost(const std::string& host) {
    if (StringToLower(host) == "localhost") return true;
    // 127.a.b.c, four decimal parts of at most three digits, each up to 255.
    int parts = 0, value = 0, digits = 0;
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            if (digits == 0 || value > 255 || (parts == 0 && value != 127)) return false;
            parts++;
            value = digits = 0;
        } else if (IsDigit(host[i]) && digits < 3) {
            value = value * 10 + (host[i] - '0');
            digits++;
        } else {
            return false;
        }
    }
    return parts == 4;
}

bool TargetUsesHttps(const std::string& scheme, const std::string& host) {
    return StringToLower(scheme) == "https" || !IsLoopbackHost(host);
}

bool SplitPreparedRequest(const std::string& request, plat::HttpRequest& out) {
    out = plat::HttpRequest();
    const size_t headEnd = request.find("\r\n\r\n");
    if (headEnd == std::string::npos) return false;
    // The head keeps the last header line's CRLF, so every line the loop reads ends in "\r\n" and
    // the find below always succeeds inside the head.
    const std::string head = request.substr(0, headEnd + 2);
    out.body = request.substr(headEnd + 4);
    size_t pos = 0;
    bool first = true;
    while (pos < head.size()) {
        const size_t end = head.find("\r\n", pos);
        const std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        if (line.find_first_of("\r\n") != std::string::npos) return false;
        if (first) {
            first = false;
            const size_t sp1 = line.find(' ');
            const size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
            // A missing first blank gives npos, which is also above 16, so one test rejects an
            // empty method, a method longer than 16 characters and a line without two blanks.
            if (sp1 == 0 || sp1 > 16 || sp2 == std::string::npos) return false;
            out.method = line.substr(0, sp1);
            for (char c : out.method)
                if (c < 'A' || c > 'Z') return false;
            out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
            // Only origin-form targets of visible ASCII pass, such as "/upload?id=3".
            if (out.target.empty() || out.target[0] != '/') return false;
            for (char c : out.target)
                if (c < 0x21 || c > 0x7E) return false;
            const std::string version = line.substr(sp2 + 1);
            if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == 0 || colon == std::string::npos) return false;
        for (size_t i = 0; i < colon; ++i)
            if (!IsTokenChar(line[i])) return false;
        for (size_t i = colon + 1; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            // Header values may hold tabs and bytes from 0x80 upward; other control bytes and DEL
            // fail the request.
            if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
        }
        if (StartsWithNoCase(line, "Transfer-Encoding:")) return false;
        if (StartsWithNoCase(line, "Content-Length:")) {
            // The transport sends the body's own length. (The only white
            // space left in a checked line is blanks and tabs.)
            const std::string value = Trim(line.substr(colon + 1));
            // Nineteen digits at most keep strtoull within range. "Content-Length: 5" passes only
            // with a body of exactly five bytes, and the line is dropped, not forwarded.
            if (value.empty() || value.size() > 19) return false;
            for (char c : value)
                if (!IsDigit(c)) return false;
            if (std::strtoull(value.c_str(), nullptr, 10) != out.body.size()) return false;
            continue;
        }
        out.headers.push_back(line);
    }
    // Reached only after the request line was read, since the head always holds at least one line.
    return !first;
}

int HTTPResultOf(const plat::HttpResponse& response, bool aborted) {
    // An abort outranks whatever failure the exchange reports.
    if (aborted) return HTTP_ABORTED;
    switch (response.failure) {
        case plat::HttpFailure::NONE: return HTTP_DONE;
        case plat::HttpFailure::STATUS: return response.status == 404 ? HTTP_NOT_FOUND : HTTP_OTHER_STATUS;
        case plat::HttpFailure::RESOLVE: return HTTP_RESOLVE_FAILED;
        case plat::HttpFailure::CONNECT: return HTTP_CONNECT_FAILED;
        case plat::HttpFailure::SEND: return HTTP_SEND_FAILED;
        case plat::HttpFailure::CANCELLED: return HTTP_ABORTED;
        case plat::HttpFailure::RECEIVE:
        case plat::HttpFailure::STALLED: return HTTP_SOCKET_ERROR;
    }
    // Taken only for a failure value outside the listed cases.
    return HTTP_SOCKET_ERROR;
}

HTTPTransfer::HTTPTransfer() : mTransferId(NewTransferId()) {}

HTTPTransfer::~HTTPTransfer() {
    // The abort flag is raised before the stop flag, so an exchange that ends because of the stop
    // is already classed as HTTP_ABORTED when the worker calls HTTPResultOf.
    mAbort = true;
    mStop = true;
    mWorker.Join();
}

void HTTPTransfer::ResetTransfer() {
    if (mWorker.IsRunning()) {
        mAbort = true;
        mStop = true;
        // Joins the worker and polls once, so a recording demo also stores the aborted result.
        WaitUntilDone();
    }
    // A fresh id keeps demo events of the earlier transfer from matching this one.
    mTransferId = NewTransferId();
    mResult = HTTP_NOT_STARTED;
    mRecordedResult = HTTP_NOT_STARTED;
    mContent.clear();
    mStop = false;
    mAbort = false;
    mURL.clear();
    mRequest.clear();
    mPath.clear();
    mActive = false;
}

void HTTPTransfer::ParseTarget(const std::string& url) {
    ResetTransfer();
    mTransferId = NewTransferId();
    mURL = url;
    mStop = false;
    mAbort = false;
    // The result is running even for an invalid target; StartRequest finishes it at once in that
    // case.
    mResult = HTTP_RUNNING;
    mContent.clear();
    mContentLength = 0;
    const HTTPTarget t = SplitHTTPTarget(url);
    mScheme = t.scheme;
    mHost = t.host;
    mPort = t.port;
    mPath = t.path;
    mTargetValid = t.valid;
}

void HTTPTransfer::Finish(int result) {
    mResult = result;
    mWorkerRunning = false;
    mActive = false;
}

void HTTPTransfer::StartRequest(const std::string& url, const std::string& request) {
    ParseTarget(url);
    mRequest = request;
    mActive = true;
    // While a demo plays, no worker starts and the result stays HTTP_RUNNING until PollResult
    // takes the demo's answer.
    if (gAppBase != nullptr && gAppBase->mPlayingDemo) return;  // the demo answers
    plat::HttpRequest out;
    if (!mTargetValid) return Finish(HTTP_RESOLVE_FAILED);
    if (!SplitPreparedRequest(request, out)) return Finish(HTTP_SEND_FAILED);
    out.https = TargetUsesHttps(mScheme, mHost);
    out.host = mHost;
    out.port = mPort;
    out.connectTimeoutMs = mConnectTimeoutMs;
    out.stallTimeoutMs = mStallTimeoutMs;
    out.maxHeaderBytes = mMaxHeaderBytes;
    out.maxContentBytes = mMaxContentBytes;
    mWorkerRunning = true;
    // The lambda holds this; the destructor and ResetTransfer join the worker before the object
    // goes away or is cleared.
    const bool started = mWorker.Start([this, out = std::move(out)] {
        plat::HttpResponse response = plat::HttpExchange(out, mStop);
        // Content first, the result last: the owner reads the content once
        // it sees the result.
        mContent = std::move(response.body);
        mContentLength = response.contentLength;
        Finish(HTTPResultOf(response, mAbort.load()));
    });
    // When the thread cannot start, the transfer ends at once with a socket error.
    if (!started) Finish(HTTP_SOCKET_ERROR);
}

void HTTPTransfer::PollResult() {
    KavoAppBase* app = gAppBase;
    if (app == nullptr) return;
    if (app->mPlayingDemo) {
        int result = 0;
        std::string content;
        // Nothing changes until the demo's event for this transfer id is due.
        if (app->PollDemoHttpResult(mTransferId, result, content)) {
            mResult = result;
            mContent = std::move(content);
            mRecordedResult = result;
        }
        return;
    }
    // One load of the atomic, so the comparison and the recorded value agree even when the worker
    // finishes in between.
    const int result = mResult;
    if (app->mRecordingDemo && result != mRecordedResult) {
        // The owner sees what a replay will see.
        if (mContent.size() > size_t(Buffer::MAX_STRING_LENGTH)) mContent.resize(size_t(Buffer::MAX_STRING_LENGTH));
        // While the transfer is running the worker may still be writing mContent, so an empty body
        // is recorded instead.
        app->WriteDemoHttpResult(mTransferId, result, result == HTTP_RUNNING ? std::string() : mContent);
        mRecordedResult = result;
    }
}

void HTTPTransfer::WaitUntilDone() {
    // Only a worker ends by itself; a demo's answer comes with its update.
    mWorker.Join();
    PollResult();
}

}  // namespace Kavo
