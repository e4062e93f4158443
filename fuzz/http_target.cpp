// The transfer's target URL and the prepared request it is asked to send:
// the first line of the input is the URL, the rest the request.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/HTTPTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nl = input.find('\n');
    const std::string url = input.substr(0, nl);
    const Kavo::HTTPTarget t = Kavo::SplitHTTPTarget(url);
    if (t.valid && (t.host.empty() || t.port < 1 || t.port > 65535 || t.host.find_first_of(" \r\n@/:") != std::string::npos))
        __builtin_trap();
    (void)Kavo::TargetUsesHttps(t.scheme, t.host);
    plat::HttpRequest r;
    if (Kavo::SplitPreparedRequest(nl == std::string::npos ? std::string() : input.substr(nl + 1), r)) {
        // Nothing that could end a header line early reaches the transport.
        for (const std::string& h : r.headers)
            if (h.find_first_of("\r\n") != std::string::npos) __builtin_trap();
        if (r.target.empty() || r.target[0] != '/' || r.target.find_first_of(" \r\n") != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
