// Archive headers and directories from untrusted bytes: every accepted entry
// must lie inside the file, and reading every entry through the interface must
// stay inside the mapping.
#include <cstdint>
#include <cstdio>
#include <string>
#include <chrono>
#include <filesystem>
#include <vector>

#include "resources/PakInterface.h"

// A file name of this process alone.
static std::string UniqueTempPath(const char* stem, const char* ext) {
    static int marker;
    auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    return (std::filesystem::temp_directory_path() /
            (stem + std::to_string(reinterpret_cast<uintptr_t>(&marker)) + "_" + std::to_string(tick) + ext))
        .string();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<PakDirRecord> records;
    if (ReadPakDirectory(data, size, records)) {
        for (const PakDirRecord& r : records)
            if (r.offset + r.size > size) __builtin_trap();
    }

    static const std::string path = UniqueTempPath("quillory_fuzz_pak_", ".pak");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        PakInterface pak;
        if (pak.AddPakFile(path)) {
            for (const auto& [key, entry] : pak.Directory()) {
                PakFileHandle* h = pak.Open(key.c_str(), "rb");
                if (!h) continue;
                char buf[256];
                while (pak.Read(buf, 1, sizeof buf, h) > 0) {
                }
                pak.Seek(h, 0, SEEK_SET);
                while (pak.GetLine(buf, sizeof buf, h)) {
                }
                pak.Close(h);
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
