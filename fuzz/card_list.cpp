// The card lists of the 3D capability test ("vhw.dat", "vhwb.dat"): any
// bytes, as either list, against a few card descriptions.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzTempFile.h"
#include "graphics/D3DTester.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = FuzzTempPath("cardlist", "");
        std::filesystem::create_directories(d);
        std::filesystem::current_path(d);
        return d;
    }();
    const bool refused = size > 0 && (data[0] & 1);
    std::filesystem::remove(dir / "vhw.dat");
    std::filesystem::remove(dir / "vhwb.dat");
    if (!WriteFuzzInput((dir / (refused ? "vhwb.dat" : "vhw.dat")).string(), data, size)) return 0;
    Kavo::D3DTester tester;
    tester.mDriverYear = size > 1 ? 1990 + data[1] % 30 : 0;
    for (const char* desc : {"Quillory Software Triangles", "ATI Radeon 9700", "", "nvidia"})
        (void)tester.IsCardSupported(desc);
    return 0;
}
