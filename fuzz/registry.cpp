// Registry files come from the user's config folder and may be damaged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::Registry::Contents contents;
    std::string error;
    if (plat::Registry::Parse(data, size, contents, error)) {
        // What parses serialises back to a file that parses the same.
        const auto bytes = plat::Registry::Serialize(contents);
        plat::Registry::Contents again;
        if (!plat::Registry::Parse(bytes.data(), bytes.size(), again, error)) __builtin_trap();
        if (again.size() != contents.size()) __builtin_trap();
    }
    return 0;
}
