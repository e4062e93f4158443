#pragma once
// Whole-file reads of the descriptor reader.
#include <cstdio>
#include <string>

namespace Kavo {

// Reads a whole file opened for reading in text mode.
inline bool DescReadFile(const std::string& path, std::string* text) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    std::fclose(f);
    return true;
}

}  // namespace Kavo
