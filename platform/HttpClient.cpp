// HTTP exchanges through libcurl: one easy handle driven by a multi handle in
// 100 ms wait slices, so a cancel or a stall is seen between slices.
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace plat {

namespace {

// curl_global_init runs once per process, on the first exchange, whichever thread reaches it
// first.
std::once_flag gCurlInit;

// State of one exchange. The header and body callbacks share it through the HEADERDATA and
// WRITEDATA pointer, and MapResult reads it after the loop.
struct Exchange {
    const HttpRequest* request = nullptr;
    CURL* easy = nullptr;
    HttpResponse response;
    size_t headerBytes = 0;
    size_t moved = 0;  // header and body bytes in, for the stall check
    // Set when the final status differs from acceptStatus. The header callback then returns 0,
    // which makes curl abort the transfer.
    bool statusStop = false;
    // Set when the header or body limit is passed; that callback also aborts by returning 0.
    bool tooLarge = false;
};

// Called once for each header line, including the status line and the blank line that ends each
// header block. Returning anything but n makes curl abort with a write error.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* x = static_cast<Exchange*>(user);
    const size_t n = size * count;
    x->headerBytes += n;
    x->moved += n;
    // The count runs over every header block, interim 1xx blocks included, so maxHeaderBytes
    // bounds their sum.
    if (x->headerBytes > x->request->maxHeaderBytes) {
        x->tooLarge = true;
        return 0;
    }
    // The header as the server gave it, also beside a Transfer-Encoding.
    if (n > 15 && curl_strnequal(data, "Content-Length:", 15)) {
        long long length = 0;
        size_t i = 15;
        while (i < n && (data[i] == ' ' || data[i] == '\t')) i++;
        // Digits are read until the first non-digit. Once length reaches 2^50, further digits are
        // ignored, so the multiplication cannot overflow. For example, "Content-Length: 1234\r\n"
        // skips the space, builds 1, 12, 123, 1234 and stops at '\r'. A later Content-Length line
        // overwrites an earlier one.
        for (; i < n && data[i] >= '0' && data[i] <= '9' && length < (1LL << 50); i++) length = length * 10 + (data[i] - '0');
        x->response.contentLength = length;
    }
    // The blank line closing a header block, ended by CRLF or by a bare LF.
    const bool blank = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
    if (blank) {
        long status = 0;
        curl_easy_getinfo(x->easy, CURLINFO_RESPONSE_CODE, &status);
        // 1xx answers are interim: the final status follows.
        if (status >= 200 || status < 100) {
            x->response.status = int(status);
            // Example: acceptStatus 200 and the server answers 404. The status 404 is stored and
            // the transfer is aborted before any body arrives.
            if (status != x->request->acceptStatus) {
                x->statusStop = true;
                return 0;
            }
        }
    }
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* x = static_cast<Exchange*>(user);
    const size_t n = size * count;
    x->moved += n;
    // The check comes before the append, so a chunk that would cross the limit is dropped whole.
    // Example: limit 100, 90 bytes held, a 16-byte chunk gives 106, so tooLarge is set and the
    // body stays at 90 bytes.
    if (x->response.body.size() + n > x->request->maxContentBytes) {
        x->tooLarge = true;
        return 0;
    }
    x->response.body.append(data, n);
    return n;
}

// CONNECT_TIME_T stays 0 until a connection is made, so a positive value means connected.
bool Connected(CURL* easy) {
    curl_off_t connect = 0;
    return curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect) == CURLE_OK && connect > 0;
}

// The callback flags are checked first, because their abort reaches here as a write error that the
// switch would otherwise map to RECEIVE.
HttpFailure MapResult(const Exchange& x, CURLcode code) {
    if (x.statusStop) return HttpFailure::STATUS;
    if (x.tooLarge) return HttpFailure::RECEIVE;
    switch (code) {
        // Even a completed transfer counts as NONE only when the recorded status equals
        // acceptStatus.
        case CURLE_OK: return x.response.status == x.request->acceptStatus ? HttpFailure::NONE : HttpFailure::STATUS;
        case CURLE_COULDNT_RESOLVE_HOST: return HttpFailure::RESOLVE;
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM: return HttpFailure::CONNECT;
        // No overall timeout is set, so this tells a connect timeout from a timeout after the
        // connection was made.
        case CURLE_OPERATION_TIMEDOUT: return Connected(x.easy) ? HttpFailure::STALLED : HttpFailure::CONNECT;
        case CURLE_SEND_ERROR: return HttpFailure::SEND;
        default: return HttpFailure::RECEIVE;
    }
}

}  // namespace

// Builds the URL and header list, configures the easy handle and drives it through the multi
// handle. Each pass of the loop checks cancel, completion and progress. Afterwards it maps the
// result and frees every curl object.
HttpResponse HttpExchange(const HttpRequest& request, const std::atomic<bool>& cancel) {
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Exchange x;
    x.request = &request;
    x.easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    // When curl cannot allocate its handles, the exchange fails as RECEIVE with an empty response.
    if (x.easy == nullptr || multi == nullptr) {
        if (x.easy != nullptr) curl_easy_cleanup(x.easy);
        if (multi != nullptr) curl_multi_cleanup(multi);
        x.response.failure = HttpFailure::RECEIVE;
        return x.response;
    }
    const std::string url =
        std::string(request.https ? "https://" : "http://") + request.host + ":" + std::to_string(request.port) +
        request.target;
    curl_slist* headers = nullptr;
    bool namesAccept = false, namesType = false;
    for (const std::string& h : request.headers) {
        if (h.size() >= 7 && curl_strnequal(h.c_str(), "Accept:", 7)) namesAccept = true;
        if (h.size() >= 13 && curl_strnequal(h.c_str(), "Content-Type:", 13)) namesType = true;
        headers = curl_slist_append(headers, h.c_str());
    }
    // Only the request's own header lines go out (and the body's length).
    if (!namesAccept) headers = curl_slist_append(headers, "Accept:");
    // A header line with an empty value makes curl drop the header it would add itself. Accept and
    // Content-Type are removed this way unless the request supplies them.
    if (!namesType) headers = curl_slist_append(headers, "Content-Type:");
    // Suppresses "Expect: 100-continue", so a body is sent without waiting for an interim answer.
    headers = curl_slist_append(headers, "Expect:");

    CURL* e = x.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // With redirects off, a 3xx answer is simply a final status, checked against acceptStatus like
    // any other.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which lets the exchange run on any thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // "*" exempts every host from proxying, so proxy environment settings are ignored.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    // Lets curl refuse a response whose announced size exceeds the limit. OnBody enforces the
    // limit for bodies whose size is not announced.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxContentBytes));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &x);
    if (request.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (request.method == "GET" && request.body.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        // Any other method, and a GET with a body, is sent as POST fields with an explicit size.
        // POSTFIELDS does not copy, so request.body must stay alive until the exchange ends, as
        // the const reference guarantees. CUSTOMREQUEST then replaces the verb, for example with
        // "PUT".
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
        if (request.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_multi_add_handle(multi, e);

    using Clock = std::chrono::steady_clock;
    // lastMove is the last time a byte moved in either direction.
    Clock::time_point lastMove = Clock::now();
    size_t lastMoved = 0;
    curl_off_t lastSent = 0;
    bool finished = false, cancelled = false, stalled = false;
    CURLcode code = CURLE_OK;
    while (!finished) {
        // Cancel is checked before every slice, so it is noticed within about one 100 ms poll.
        if (cancel.load()) {
            cancelled = true;
            break;
        }
        int running = 0;
        // A multi-level error is reported as a receive error, which maps to RECEIVE.
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_RECV_ERROR;
            break;
        }
        int queued = 0;
        // Drains every queued message; only a DONE for this easy handle ends the loop.
        while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == e) {
                code = m->data.result;
                finished = true;
            }
        }
        if (finished) break;
        curl_off_t sent = 0;
        curl_easy_getinfo(e, CURLINFO_SIZE_UPLOAD_T, &sent);
        const Clock::time_point now = Clock::now();
        // Until the connection is made, the stall clock keeps resetting; the connect phase is
        // bounded by connectTimeoutMs instead. Example: with stallTimeoutMs 30000 and bytes
        // stopping at 5 s, the exchange is marked stalled at the first check at or after 35 s.
        if (x.moved != lastMoved || sent != lastSent || !Connected(e)) {
            lastMoved = x.moved;
            lastSent = sent;
            lastMove = now;
        } else if (now - lastMove >= std::chrono::milliseconds(request.stallTimeoutMs)) {
            stalled = true;
            break;
        }
        // Waits at most 100 ms and returns earlier on socket activity.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // Cancel and stall leave code untouched, so they are decided here rather than in MapResult.
    if (cancelled) x.response.failure = HttpFailure::CANCELLED;
    else if (stalled) x.response.failure = HttpFailure::STALLED;
    else x.response.failure = MapResult(x, code);

    if (x.statusStop) x.response.contentLength = 0;  // the answer ended at its status
    // The handle is removed from the multi handle before it is cleaned up. The header list is
    // freed last because the easy handle refers to it until cleanup.
    curl_multi_remove_handle(multi, e);
    curl_easy_cleanup(e);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    return x.response;
}

}  // namespace plat
