#pragma once
// One HTTP/1.1 exchange (request out, response body in) over libcurl, run to
// its end on the calling thread. Only http and https; redirects are never
// followed. A cancel flag set by another thread ends the exchange within one
// wait slice (100 ms).
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

struct HttpRequest {
    bool https = false;      // https verifies the peer's certificate and name
    std::string host;        // a checked host name or dotted address
    int port = 80;
    std::string method;      // "GET", "POST", ...
    std::string target;      // origin form: "/path?query"
    std::vector<std::string> headers;  // "Name: value" lines, sent as they stand
    std::string body;        // sent with a Content-Length when not empty
    int acceptStatus = 200;  // any other final status ends the exchange at once
    int connectTimeoutMs = 10000;
    int stallTimeoutMs = 30000;  // no byte either way for this long
    size_t maxHeaderBytes = 64 * 1024;
    size_t maxContentBytes = 64 * 1024 * 1024;
};

enum class HttpFailure {
    NONE,       // the body is complete
    STATUS,     // the final status was not acceptStatus (see status)
    RESOLVE,    // the host name did not resolve
    CONNECT,    // no connection (refused, timed out, TLS handshake or certificate)
    SEND,       // the request could not be sent
    RECEIVE,    // the response broke off, was malformed or too large
    STALLED,    // nothing moved for stallTimeoutMs
    CANCELLED,  // the cancel flag was set
};

struct HttpResponse {
    HttpFailure failure = HttpFailure::NONE;
    int status = 0;
    long long contentLength = 0;  // the response's Content-Length, 0 without one
    std::string body;  // what arrived (also when the exchange failed)
};

// Runs the exchange; any thread. `cancel` is read throughout.
HttpResponse HttpExchange(const HttpRequest& request, const std::atomic<bool>& cancel);

}  // namespace plat
