// XML-like files from untrusted bytes, through the pak file layer's disk path.
#include <cstdint>
#include <cstdio>
#include <string>
#include <chrono>
#include <filesystem>

#include "resources/XMLParser.h"

// A file name of this process alone.
static std::string UniqueTempPath(const char* stem, const char* ext) {
    static int marker;
    auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    return (std::filesystem::temp_directory_path() /
            (stem + std::to_string(reinterpret_cast<uintptr_t>(&marker)) + "_" + std::to_string(tick) + ext))
        .string();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = UniqueTempPath("quillory_fuzz_xml_", ".xml");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        Kavo::XMLParser parser;
        if (parser.OpenFile(path)) {
            Kavo::XMLElement e;
            while (parser.NextElement(&e)) {
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
