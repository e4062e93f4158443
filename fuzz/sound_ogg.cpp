// Ogg Vorbis decoding from memory through the storage callbacks: open, the
// totals, a whole decode in chunks, a rewind and a second read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/SoundErrors.h"
#include "sound/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Sound::WaveOggFile_t o;
    try {
        o.OpenMemory(data, unsigned(size));
    } catch (const errSnd_e&) {
        return 0;
    }
    o.GetDataSize();
    o.GetDuration();
    std::vector<uint8_t> buf(8192);
    unsigned got = 0;
    // Bounded: a long stream only needs its first part decoded.
    for (int i = 0; i < 64; ++i) {
        o.Read(buf.data(), unsigned(buf.size()), &got);
        if (got == 0) break;
    }
    o.Rewind();
    o.Read(buf.data(), 1000, &got);
    return 0;
}
