// The crash reporter's raw record file and its report, over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/CrashReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Kavo::CrashRaw raw;
    if (Kavo::ParseCrashRaw(bytes, raw)) Kavo::FormatCrashReport(raw, nullptr, "");
    return 0;
}
