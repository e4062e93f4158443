// RIFF WAVE files as the sound system's wave source reads them: the header
// parse, then every PCM byte, a rewind and a short read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/SoundErrors.h"
#include "sound/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    Sound::WaveWavFile_t w;
    try {
        w.OpenMemory(data, unsigned(size));
    } catch (const errSnd_e&) {
        return 0;
    }
    std::vector<uint8_t> buf(4096);
    unsigned got = 0;
    do {
        w.Read(buf.data(), unsigned(buf.size()), &got);
    } while (got > 0);
    w.Rewind();
    w.Read(buf.data(), 7, &got);
    w.GetDuration();
    // The same bytes behind the memory header.
    Sound::WaveWavFile_t h;
    try {
        h.InitFromHeader(data, unsigned(size));
        h.Read(buf.data(), unsigned(buf.size()), &got);
    } catch (const errSnd_e&) {
    }
    return 0;
}
