#pragma once
// The framework sound manager's file formats, parsed from bytes in memory:
// RIFF WAV files (also its own cache files with their "dep " and "xor "
// chunks) and Sun ".au" files; and the writers of plain and cache WAVs.
// Every size and offset is checked against the bytes there are.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/SoundDevice.h"

namespace Sound {

struct PcmSound {
    plat::WaveFormat format;
    std::vector<uint8_t> pcm;
};

// The current last-write time (FILETIME) of a path a cache depends on; 0
// when it cannot be had.
using WriteTimeLookup = std::function<uint64_t(const std::string& path)>;

// A WAV file (plain or cache): false when unreadable, not 8/16-bit PCM of
// one or two channels, or stale (a "dep " source whose time changed).
bool ParseFrameworkWav(const uint8_t* data, size_t size, const WriteTimeLookup& writeTime, PcmSound& out);
// A Sun audio file of 8-bit mu-law (decoded to 16 bits) or 8-bit linear.
bool ParseAu(const uint8_t* data, size_t size, PcmSound& out);
int16_t MuLawToLinear(uint8_t byte);

// A 44-byte-header WAV of the PCM.
std::vector<uint8_t> BuildPlainWav(const PcmSound& sound);
// The cache layout: fmt, then "dep " (source path and its time), "xor " (the
// scramble byte) and the scrambled data.
std::vector<uint8_t> BuildCacheWav(const PcmSound& sound, const std::string& sourcePath, uint64_t sourceTime,
                                   uint8_t scramble);

}  // namespace Sound
