#include "resources/PakDisk.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/MappedFile.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// '\' becomes '/', and each existing component is matched in any letter case.
std::string NativePath(const char* path) {
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    std::error_code ec;
    if (p.empty() || std::filesystem::exists(p, ec)) return p;
    std::string out;
    size_t pos = 0;
    if (p[0] == '/') {
        out = "/";
        pos = 1;
    }
    while (pos <= p.size()) {
        size_t slash = p.find('/', pos);
        if (slash == std::string::npos) slash = p.size();
        std::string comp = p.substr(pos, slash - pos);
        std::string candidate = out + comp;
        if (!comp.empty() && !std::filesystem::exists(candidate, ec)) {
            std::string folder = out.empty() ? "." : out;
            for (const auto& de : std::filesystem::directory_iterator(folder, ec)) {
                std::string name = de.path().filename().string();
                if (SameNoCase(name, comp)) {
                    candidate = out + name;
                    break;
                }
            }
        }
        out = candidate;
        if (slash >= p.size()) break;
        out += '/';
        pos = slash + 1;
    }
    return out;
}

// '*' any run, '?' one character; letters compared without case.
bool Matches(const char* name, const char* pattern) {
    if (*pattern == 0) return *name == 0;
    if (*pattern == '*') {
        for (const char* n = name;; ++n) {
            if (Matches(n, pattern + 1)) return true;
            if (*n == 0) return false;
        }
    }
    if (*name == 0) return false;
    if (*pattern != '?' && Lower(*pattern) != Lower(*name)) return false;
    return Matches(name + 1, pattern + 1);
}

}  // namespace

struct PakDiskFind {
    std::vector<PakFindData> items;
    size_t next = 0;
};

std::FILE* PakDiskFOpen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return std::fopen(NativePath(path).c_str(), mode);
}

bool PakDiskMap(const char* path, plat::MappedFile& file) { return file.Open(NativePath(path)); }

PakDiskFind* PakDiskFindFirst(const char* pattern, PakFindData* data) {
    if (!pattern || !data) return nullptr;
    std::string native = NativePath(pattern);
    size_t slash = native.rfind('/');
    std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? native : native.substr(slash + 1);
    auto* find = new PakDiskFind;
    std::error_code ec;
    for (const auto& de : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = de.path().filename().string();
        if (!Matches(name.c_str(), leaf.c_str())) continue;
        PakFindData d;
        std::error_code ec2;
        bool isDir = de.is_directory(ec2);
        d.dwFileAttributes = isDir ? PAK_FILE_ATTRIBUTE_DIRECTORY : PAK_FILE_ATTRIBUTE_NORMAL;
        if (!isDir) {
            uint64_t size = de.file_size(ec2);
            if (!ec2) {
                d.nFileSizeLow = uint32_t(size);
                d.nFileSizeHigh = uint32_t(size >> 32);
            }
        }
        size_t n = std::min(name.size(), sizeof(d.cFileName) - 1);
        std::memcpy(d.cFileName, name.data(), n);
        find->items.push_back(d);
    }
    if (find->items.empty()) {
        delete find;
        return nullptr;
    }
    *data = find->items[0];
    find->next = 1;
    return find;
}

bool PakDiskFindNext(PakDiskFind* find, PakFindData* data) {
    if (!find || find->next >= find->items.size()) return false;
    *data = find->items[find->next++];
    return true;
}

void PakDiskFindClose(PakDiskFind* find) { delete find; }
