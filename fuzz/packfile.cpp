// Compressed pack files from untrusted bytes: the header is checked before
// anything is allocated and the stream must inflate to exactly the size given.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "resources/PackFile.h"

// A file name of this process alone.
static std::string UniqueTempPath(const char* stem, const char* ext) {
    static int marker;
    auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    return (std::filesystem::temp_directory_path() /
            (stem + std::to_string(reinterpret_cast<uintptr_t>(&marker)) + "_" + std::to_string(tick) + ext))
        .string();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = UniqueTempPath("quillory_fuzz_pack_", ".cdf");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        PackFile_t reader(std::fopen(path.c_str(), "rb"), false);
        char buf[512];
        unsigned got = 0;
        int pos = 0;
        reader.Seek(2, -7, &pos);
        reader.Seek(0, 0, &pos);
        while (reader.Read(buf, sizeof buf, &got) == 0 && got > 0) {
        }
    }
    std::remove(path.c_str());
    return 0;
}
