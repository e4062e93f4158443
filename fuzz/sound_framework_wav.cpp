// The framework sound manager's readers: WAV (with cache chunks) and Sun
// ".au" files, then the cache writer on what they give.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sound/FrameworkWave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sound::PcmSound s;
    auto time = [](const std::string& path) { return uint64_t(path.size()); };
    if (Sound::ParseFrameworkWav(data, size, time, s)) Sound::BuildCacheWav(s, "fuzz.au", 3, 0x5A);
    if (Sound::ParseAu(data, size, s)) Sound::BuildPlainWav(s);
    return 0;
}
