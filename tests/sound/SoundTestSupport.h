#pragma once
// Shared helpers of the sound tests: fixture paths, WAV bytes built in
// memory, memory storages, and the memory output's rendering.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/SoundDevice.h"
#include "resources/FileStg.h"
#include "resources/MemStg.h"
#include "resources/Storage.h"

namespace soundtest {

inline std::string DataPath(const std::string& name) { return std::string(QUILLORY_TEST_DATA) + "/sound/" + name; }

inline std::vector<uint8_t> ReadData(const std::string& name) {
    std::vector<uint8_t> v;
    plat::ReadWholeFile(DataPath(name), v);
    return v;
}

inline void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// 16-bit PCM frames of a sine (all channels alike) at `amp` of full scale.
inline std::vector<uint8_t> SinePcm(uint32_t rate, int channels, double hz, double amp, uint32_t frames) {
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = int16_t(std::lround(amp * 32767 * std::sin(2 * 3.14159265358979 * hz * i / rate)));
        for (int c = 0; c < channels; ++c) Put16(v, uint16_t(s));
    }
    return v;
}

// A plain RIFF WAVE of 16-bit PCM.
inline std::vector<uint8_t> MakeWav(const std::vector<uint8_t>& pcm, uint32_t rate, int channels, int bits = 16) {
    std::vector<uint8_t> v;
    const uint16_t align = uint16_t(channels * bits / 8);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, uint32_t(36 + pcm.size()));
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, uint16_t(channels));
    Put32(v, rate);
    Put32(v, rate * align);
    Put16(v, align);
    Put16(v, uint16_t(bits));
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, uint32_t(pcm.size()));
    v.insert(v.end(), pcm.begin(), pcm.end());
    return v;
}

inline void WriteMemFile(Stg_t* stg, const std::string& name, const void* data, size_t size) {
    FileDescr_t* f = stg->OpenFile(name, 1);
    unsigned written = 0;
    stg->WriteFile(f, data, unsigned(size), &written);
    stg->CloseFile(f);
}
inline void WriteMemFile(Stg_t* stg, const std::string& name, const std::string& text) {
    WriteMemFile(stg, name, text.data(), text.size());
}
inline void WriteMemFile(Stg_t* stg, const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteMemFile(stg, name, bytes.data(), bytes.size());
}

// Largest magnitude of one channel of interleaved stereo frames [from, to).
inline int Peak(const std::vector<int16_t>& s, int channel, size_t from = 0, size_t to = SIZE_MAX) {
    int p = 0;
    to = std::min(to, s.size() / 2);
    for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(int(s[i * 2 + channel])));
    return p;
}

}  // namespace soundtest
