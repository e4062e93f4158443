/*
 * Sends debug text to stderr and flushes it at once, checking the environment variable on every
 * call.
 */
#include "platform/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

bool DebugOutputEnabled() {
    const char* v = std::getenv("QUILLORY_DEBUG");
    // An empty value counts as unset.
    return v && v[0] && std::strcmp(v, "0") != 0;
}

void OutputDebugString(const char* text) {
    if (!text || !DebugOutputEnabled()) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace plat
