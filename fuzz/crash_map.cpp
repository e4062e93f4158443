// A linker map file resolving the logical addresses of a crash report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/CrashReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string map(reinterpret_cast<const char*>(data), size);
    Kavo::ResolveMapSymbols("0001:00001010 0001:00000000 0002:FFFFFFFF 0001:", map);
    return 0;
}
