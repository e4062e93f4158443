// paktool: makes, lists and unpacks pak archives.
//   paktool create OUT.pak DIR
//   paktool list PAK
//   paktool extract PAK NAME OUTFILE
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/PakWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: paktool create OUT.pak DIR\n"
                 "       paktool list PAK\n"
                 "       paktool extract PAK NAME OUTFILE\n");
    return 2;
}

int Fail(const std::string& error) {
    std::fprintf(stderr, "paktool: %s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    std::string error;
    if (command == "create" && argc == 4) {
        if (!PakCreateFromFolder(argv[2], argv[3], error)) return Fail(error);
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
