// Compressed pack files from untrusted bytes: the header is checked before
// anything is allocated and the stream must inflate to exactly the size given.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/FuzzTempFile.h"
#include "resources/PackFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzTempPath("quillory_fuzz_pack_", ".cdf");
    if (!WriteFuzzInput(path, data, size)) return 0;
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
