// Sectioned text from untrusted bytes.
#include <cstdint>
#include <string>

#include "resources/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile_t ini;
    ini.Parse(reinterpret_cast<const char*>(data), size, false);
    for (auto& [name, section] : ini.sections) {
        // Every key's value goes through the int, hex and float getters, with zero as each
        // default.
        for (auto& [key, entry] : section.keys) {
            (void)section.GetInt(key, 0);
            (void)section.GetHex(key, 0);
            (void)section.GetFloat(key, 0.f);
        }
    }
    // Parses the same bytes again into the already filled object, now with the flag true.
    ini.Parse(reinterpret_cast<const char*>(data), size, true);
    return 0;
}
