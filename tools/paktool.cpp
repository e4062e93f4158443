// paktool: makes, lists and unpacks pak archives.
//   paktool create [--time SECONDS] OUT.pak DIR
//   paktool list PAK
//   paktool extract PAK NAME OUTFILE
// Without --time every entry of a new archive carries SOURCE_DATE_EPOCH when
// that is set, else 0 (1970-01-01), so the same files give the same bytes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "resources/PakWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: paktool create [--time SECONDS] OUT.pak DIR\n"
                 "       paktool list PAK\n"
                 "       paktool extract PAK NAME OUTFILE\n");
    return 2;
}

int Fail(const std::string& error) {
    std::fprintf(stderr, "paktool: %s\n", error.c_str());
    return 1;
}

// Whole decimal seconds, an optional '-' in front; nothing else.
std::optional<int64_t> ParseSeconds(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') return std::nullopt;
    return int64_t(v);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    std::string error;
    if (command == "create") {
        std::vector<std::string> rest;
        std::optional<int64_t> time;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--time") == 0) {
                if (i + 1 >= argc) return Usage();
                time = ParseSeconds(argv[++i]);
                if (!time) return Fail(std::string("not a number of seconds: ") + argv[i]);
            } else {
                rest.push_back(argv[i]);
            }
        }
        if (rest.size() != 2) return Usage();
        if (!time) {
            const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
            if (epoch != nullptr && *epoch != '\0') {
                time = ParseSeconds(epoch);
                if (!time) return Fail(std::string("SOURCE_DATE_EPOCH is not a number: ") + epoch);
            } else {
                time = 0;
            }
        }
        if (!PakCreateFromFolder(rest[0], rest[1], error, time)) return Fail(error);
        return 0;
    }
    if (command == "list" && argc == 3) {
        std::vector<PakDirRecord> records;
        if (!PakListEntries(argv[2], records, error)) return Fail(error);
        for (const PakDirRecord& r : records) std::printf("%s %u\n", r.name.c_str(), r.size);
        return 0;
    }
    if (command == "extract" && argc == 5) {
        if (!PakExtractEntry(argv[2], argv[3], argv[4], error)) return Fail(error);
        return 0;
    }
    return Usage();
}
