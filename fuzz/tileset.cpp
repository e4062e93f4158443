// Tile-set files and tile-set lists from untrusted bytes.
#include <cstdint>
#include <string>

#include "FuzzTempFile.h"
#include "board/Tileset.h"

using namespace Kavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzTempPath("tilesetfuzz", ".set");
    if (!WriteFuzzInput(path, data, size)) return 0;
    Tileset set(path);
    for (int i = 0; i < set.FaceCount() + 1; ++i) (void)set.Face(i);
    (void)set.Preview(0);
    TilesetRegistry reg;
    reg.Load(path);  // the same bytes as a list of tile-set files
    reg.Select(int(size % 5) - 1);
    (void)reg.Current();
    return 0;
}
