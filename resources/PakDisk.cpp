/*
 * Maps the pak layer's disk access onto the platform file layer. Opens go through plat::OpenFile
 * or plat::ResolvePath. A directory search lists every match at FindFirst, hands the entries out
 * one at a time from a PakDiskFind cursor, and FindClose deletes the cursor.
 */
#include "resources/PakDisk.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MappedFile.h"

namespace {

// Directories get no size. A file's 64-bit size is split into its low and high halves, and the
// name is cut to fit cFileName with room left for the terminator.
PakFindData ToFindData(const plat::DirEntry& e) {
    PakFindData d;
    d.dwFileAttributes = e.isDir ? PAK_FILE_ATTRIBUTE_DIRECTORY : PAK_FILE_ATTRIBUTE_NORMAL;
    if (!e.isDir) {
        d.nFileSizeLow = uint32_t(e.size);
        d.nFileSizeHigh = uint32_t(e.size >> 32);
    }
    d.ftCreationTime = d.ftLastAccessTime = d.ftLastWriteTime = PakFileTimeFromUnix(e.writeTime);
    size_t n = std::min(e.name.size(), sizeof(d.cFileName) - 1);
    std::memcpy(d.cFileName, e.name.data(), n);
    d.cFileName[n] = 0;
    return d;
}

}  // namespace

struct PakDiskFind {
    std::vector<plat::DirEntry> items;
    size_t next = 0;
};

std::FILE* PakDiskFOpen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return plat::OpenFile(path, mode);
}

bool PakDiskOpen(const char* path, plat::ReadOnlyFile& file) {
    if (!path) return false;
    return file.Open(plat::ResolvePath(path));
}

PakDiskFind* PakDiskFindFirst(const char* pattern, PakFindData* data) {
    if (!pattern || !data) return nullptr;
    auto* find = new PakDiskFind;
    // An empty listing counts as no match and frees the cursor, so a handle returned always has at
    // least one entry behind it.
    if (!plat::ListDir(pattern, find->items) || find->items.empty()) {
        delete find;
        return nullptr;
    }
    *data = ToFindData(find->items[0]);
    find->next = 1;
    return find;
}

bool PakDiskFindNext(PakDiskFind* find, PakFindData* data) {
    if (!find || !data || find->next >= find->items.size()) return false;
    *data = ToFindData(find->items[find->next++]);
    return true;
}

void PakDiskFindClose(PakDiskFind* find) { delete find; }
