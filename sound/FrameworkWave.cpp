/*
 * Converts between in-memory sound files and PcmSound, a format plus raw PCM bytes. The parsers
 * walk a RIFF chunk list or a Sun .au header, check each length against the buffer, and accept
 * only what Playable allows; Complete then fills in the derived format fields. The writers emit
 * chunks in the form ParseFrameworkWav reads, and the cache form adds a source stamp, which the
 * parser checks, and an XOR scramble, which it undoes.
 */
#include "sound/FrameworkWave.h"

#include <cstring>

namespace Sound {

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

void Put(std::vector<uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

bool Playable(const plat::WaveFormat& f) {
    return (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.samplesPerSec >= plat::DSBFREQUENCY_MIN && f.samplesPerSec <= plat::DSBFREQUENCY_MAX;
}

// Example: stereo 16-bit at 22050 Hz gives blockAlign 4 and avgBytesPerSec 88200.
void Complete(plat::WaveFormat& f) {
    f.formatTag = 1;
    f.blockAlign = uint16_t(f.channels * f.bitsPerSample / 8);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    f.extraSize = 0;
}

void PutFormat(std::vector<uint8_t>& v, const plat::WaveFormat& f) {
    Put(v, "fmt ");
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, f.channels);
    Put32(v, f.samplesPerSec);
    const uint16_t align = uint16_t(f.channels * f.bitsPerSample / 8);
    Put32(v, f.samplesPerSec * align);
    Put16(v, align);
    Put16(v, f.bitsPerSample);
}

}  // namespace

bool ParseFrameworkWav(const uint8_t* data, size_t size, const WriteTimeLookup& writeTime, PcmSound& out) {
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    // Without a fmt chunk ahead of data, these defaults of mono, 16-bit and 22050 Hz apply.
    plat::WaveFormat f;
    f.channels = 1;
    f.samplesPerSec = 22050;
    f.bitsPerSample = 16;
    uint8_t scramble = 0;
    size_t pos = 12;
    while (pos + 4 <= size) {
        const uint8_t* id = data + pos;
        // A chunk header cut short by the end of the buffer rejects the file.
        if (pos + 8 > size) return false;
        const uint32_t chunk = Le32(data + pos + 4);
        const size_t p = pos + 8;
        const size_t avail = size - p;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (avail < 16 || chunk < 16) return false;
            if (Le16(data + p) != 1) return false;
            f.channels = Le16(data + p + 2);
            f.samplesPerSec = Le32(data + p + 4);
            f.bitsPerSample = Le16(data + p + 14);
        } else if (std::memcmp(id, "dep ", 4) == 0) {
            if (avail < 2) return false;
            // The path length is capped at 255, as BuildCacheWav writes it, and the 64-bit time
            // follows as two little-endian halves.
            const size_t len = std::min<size_t>(Le16(data + p), 255);
            if (avail < 2 + len + 8) return false;
            const std::string path(reinterpret_cast<const char*>(data + p + 2), len);
            const uint64_t stored = uint64_t(Le32(data + p + 2 + len)) | (uint64_t(Le32(data + p + 6 + len)) << 32);
            // With no lookup the current time is 0, so only a stored time of 0 passes.
            const uint64_t now = writeTime ? writeTime(path) : 0;
            if (now != stored) return false;  // the source changed: the cache is stale
        } else if (std::memcmp(id, "xor ", 4) == 0) {
            if (avail < 1) return false;
            scramble = data[p];
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (chunk > avail || chunk == 0 || !Playable(f)) return false;
            Complete(f);
            // Less than one frame of data is rejected.
            if (chunk < f.blockAlign) return false;
            out.format = f;
            out.pcm.assign(data + p, data + p + chunk);
            if (scramble != 0)
                for (uint8_t& b : out.pcm) b ^= scramble;
            return true;
        }
        pos = p + chunk;  // no pad byte is skipped
        // Catches a chunk size that wraps pos around.
        if (pos < p) return false;
    }
    return false;
}

// The top bit sets the sign, and OR-ing it in makes a byte b and b - 128 share one magnitude: 200
// gives +1344 and 72 gives -1344, while 255 and 127 both give 0.
int16_t MuLawToLinear(uint8_t byte) {
    const int sign = byte >= 128 ? 1 : -1;
    const int d = byte | 128;
    int m;
    if (d >= 240)
        m = (255 - d) * 2;
    else if (d >= 224)
        m = (247 - d) * 4;
    else if (d >= 208)
        m = (235 - d) * 8;
    else if (d >= 192)
        m = (221 - d) * 16;
    else if (d >= 176)
        m = (206 - d) * 32;
    else if (d >= 160)
        m = 12192 - 64 * d;
    else if (d >= 144)
        m = 22368 - 128 * d;
    else if (d >= 129)
        m = 40672 - 256 * d;
    else
        m = 255;
    return int16_t(sign * m * 4);
}

bool ParseAu(const uint8_t* data, size_t size, PcmSound& out) {
    if (data == nullptr || size < 24 || std::memcmp(data, ".snd", 4) != 0) return false;
    // Header fields are big-endian: data offset, data size, encoding, rate and channels.
    const uint32_t offset = Be32(data + 4);
    uint32_t bytes = Be32(data + 8);
    const uint32_t encoding = Be32(data + 12);
    plat::WaveFormat f;
    f.samplesPerSec = Be32(data + 16);
    const uint32_t channels = Be32(data + 20);
    if (offset < 24 || offset > size || channels < 1 || channels > 2) return false;
    if (encoding != 1 && encoding != 2) return false;
    // All ones means "to the end of the file".
    if (bytes == 0xFFFFFFFFu) bytes = uint32_t(size - offset);
    if (bytes == 0 || bytes > size - offset) return false;
    f.channels = uint16_t(channels);
    f.bitsPerSample = encoding == 1 ? 16 : 8;
    if (!Playable(f)) return false;
    Complete(f);
    const uint8_t* in = data + offset;
    out.format = f;
    // Each mu-law byte becomes two bytes: 1001 stereo input bytes give 2002, which is cut to 2000
    // below because a frame is 4 bytes.
    out.pcm.resize(size_t(bytes) * f.bitsPerSample / 8);
    for (uint32_t i = 0; i < bytes; ++i) {
        if (encoding == 2) {
            // Flipping the top bit turns signed 8-bit samples into the unsigned form used by 8-bit
            // WAV PCM.
            out.pcm[i] = uint8_t(in[i] ^ 0x80);
        } else {
            const int16_t s = MuLawToLinear(in[i]);
            out.pcm[size_t(i) * 2] = uint8_t(s);
            out.pcm[size_t(i) * 2 + 1] = uint8_t(uint16_t(s) >> 8);
        }
    }
    // A buffer holds whole frames.
    out.pcm.resize(out.pcm.size() / f.blockAlign * f.blockAlign);
    return !out.pcm.empty();
}

std::vector<uint8_t> BuildPlainWav(const PcmSound& s) {
    std::vector<uint8_t> v;
    Put(v, "RIFF");
    // The 36 counts the WAVE tag, the 24-byte fmt chunk and the 8-byte data header.
    Put32(v, uint32_t(s.pcm.size() + 36));
    Put(v, "WAVE");
    PutFormat(v, s.format);
    Put(v, "data");
    Put32(v, uint32_t(s.pcm.size()));
    v.insert(v.end(), s.pcm.begin(), s.pcm.end());
    return v;
}

std::vector<uint8_t> BuildCacheWav(const PcmSound& s, const std::string& sourcePath, uint64_t sourceTime,
                                   uint8_t scramble) {
    // Truncated to the same 255 bytes the parser reads.
    const std::string path = sourcePath.substr(0, 255);
    std::vector<uint8_t> v;
    Put(v, "RIFF");
    Put32(v, uint32_t(s.pcm.size() + 36));
    Put(v, "WAVE");
    PutFormat(v, s.format);
    Put(v, "dep ");
    // Covers the length field, the path and the 8-byte time: 2 + n + 8.
    Put32(v, uint32_t(path.size() + 10));
    Put16(v, uint16_t(path.size()));
    v.insert(v.end(), path.begin(), path.end());
    Put32(v, uint32_t(sourceTime));
    Put32(v, uint32_t(sourceTime >> 32));
    Put(v, "xor ");
    Put32(v, 1);
    v.push_back(scramble);
    Put(v, "data");
    Put32(v, uint32_t(s.pcm.size()));
    // XOR with the same byte on load restores the samples; a scramble of 0 stores them unchanged.
    for (uint8_t b : s.pcm) v.push_back(uint8_t(b ^ scramble));
    return v;
}

}  // namespace Sound
