// Source text as the modifiable-value reload reads it: every use found is
// then read in each argument form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/ModVal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Kavo::ModValScan scan = Kavo::ScanModValSource(text, "fuzz.cpp");
    for (const Kavo::ModValUse& use : scan.uses) {
        std::string s;
        int i = 0;
        double d = 0;
        Kavo::ParseModValString(use.argument, s);
        Kavo::ParseModValInt(use.argument, i);
        Kavo::ParseModValDouble(use.argument, d);
    }
    return 0;
}
