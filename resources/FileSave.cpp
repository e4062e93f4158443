/*
 * Writes the data to the target path plus ".tmp" (backslashes turned into slashes), closes it,
 * then renames it over the target; on any failure the temporary file is removed and false is
 * returned.
 */
#include "resources/FileSave.h"

#include <algorithm>
#include <cstdio>

bool SaveFileAtomically(const std::string& path, const void* data, size_t size) {
    std::string target = path;
    std::replace(target.begin(), target.end(), '\\', '/');
    std::string temp = target + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}
