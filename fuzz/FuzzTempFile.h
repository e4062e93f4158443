#pragma once
// Fuzz targets whose parsers read files: each input is written to a file
// private to this process.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// A file name of this process alone.
inline std::string FuzzTempPath(const char* stem, const char* ext) {
    static int marker;
    auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    return (std::filesystem::temp_directory_path() /
            (stem + std::to_string(reinterpret_cast<uintptr_t>(&marker)) + "_" + std::to_string(tick) + ext))
        .string();
}

// Writes the input to `path`; false when the file cannot be written.
inline bool WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
