// Sound description files: the key=value parser over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "resources/Storage.h"
#include "sound/SoundDescr.h"
#include "sound/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FileDescr_t* f = OpenMemoryFile(data, int(size), false);
    Sound::SoundDescr_t d;
    d.Read(f, "fuzz");
    Sound::CloseFile(f);
    d.ComputeGroupAttenuation();
    return 0;
}
