// Archive headers and directories from untrusted bytes: every accepted entry
// must lie inside the file, and reading every entry through the interface must
// stay inside the mapping.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "resources/PakInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<PakDirRecord> records;
    if (ReadPakDirectory(data, size, records)) {
        for (const PakDirRecord& r : records)
            if (r.offset + r.size > size) __builtin_trap();
    }

    static const std::string path = FuzzTempPath("quillory_fuzz_pak_", ".pak");
    if (!WriteFuzzInput(path, data, size)) return 0;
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
