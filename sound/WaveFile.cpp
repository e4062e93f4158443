/*
 * Reads wave data for the sound engine from storage files. The WAV reader finds the "fmt " and
 * "data" chunks of a RIFF file and then reads raw PCM from the data range only. A memory variant
 * starts from a fixed header. The Ogg reader decodes Vorbis through tremor, using callbacks over
 * the storage file, and always yields 16-bit PCM. After Open each reader owns its FileDescr_t and
 * frees it through CloseFile; a failed Open closes the file it was given and throws. Read,
 * GetDuration and Rewind assume a completed Open.
 */
#include "sound/WaveFile.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "resources/Storage.h"
#include "sound/SoundErrors.h"

namespace Sound {

namespace {

// Little-endian: bytes 0x34 0x12 give 0x1234.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Reads exactly n bytes; false on a short read or a storage error.
bool ReadExact(FileDescr_t* f, void* buffer, unsigned n) {
    unsigned got = 0;
    try {
        f->Read(buffer, n, &got);
    } catch (const err_e&) {
        return false;
    }
    return got == n;
}

// Seeks by 0 from origin 1 to learn the current offset.
unsigned Position(FileDescr_t* f) {
    int pos = 0;
    f->Seek(1, 0, &pos);
    return unsigned(pos);
}

// Moves forward by n bytes; false when that leaves the file.
bool SkipForward(FileDescr_t* f, uint64_t n, uint64_t fileSize) {
    // Computed in 64 bits and capped at INT_MAX because Seek takes an int. At offset 100, skipping
    // 50 in a 120-byte file gives 150 > 120, so false.
    const uint64_t target = uint64_t(Position(f)) + n;
    if (target > fileSize || target > uint64_t(INT_MAX)) return false;
    int pos = 0;
    f->Seek(0, int(target), &pos);
    return uint64_t(pos) == target;
}

// Accepts only PCM tag 1, mono or stereo, 8 or 16 bits.
bool PlayableFormat(const WaveFormat& f) {
    return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16);
}

}  // namespace

// Fixed 18-byte little-endian layout, the same one ReadFormatRecord reads back.
void WriteFormatRecord(const WaveFormat& f, uint8_t* out) {
    Put16(out, f.formatTag);
    Put16(out + 2, f.channels);
    Put32(out + 4, f.samplesPerSec);
    Put32(out + 8, f.avgBytesPerSec);
    Put16(out + 12, f.blockAlign);
    Put16(out + 14, f.bitsPerSample);
    Put16(out + 16, f.extraSize);
}

WaveFormat ReadFormatRecord(const uint8_t* in) {
    WaveFormat f;
    f.formatTag = U16(in);
    f.channels = U16(in + 2);
    f.samplesPerSec = U32(in + 4);
    f.avgBytesPerSec = U32(in + 8);
    f.blockAlign = U16(in + 12);
    f.bitsPerSample = U16(in + 14);
    f.extraSize = U16(in + 16);
    return f;
}

// The caller's pointer is nulled first, so a repeated close does nothing. A descriptor with a
// storage is freed by its own Close; any other one is deleted here. Close errors are dropped.
void CloseFile(FileDescr_t*& file) {
    if (file == nullptr) return;
    FileDescr_t* f = file;
    file = nullptr;
    const bool freesItself = f->storage != nullptr;
    try {
        f->Close();
    } catch (const err_e&) {
    }
    if (!freesItself) delete f;
}

void WaveFile_t::OpenMemory(const void* data, unsigned size) {
    // The memory file takes an int size, so larger blocks are refused.
    if (size > unsigned(INT_MAX)) throw errSnd_e(6);
    Open(OpenMemoryFile(data, int(size), false));
}

// ---------------------------------------------------------------- WAV

WaveWavFile_t::~WaveWavFile_t() { CloseFile(mFile); }

void WaveWavFile_t::Open(FileDescr_t* file) {
    // Any earlier file is closed first. On failure the new file is closed too, so the reader takes
    // ownership either way.
    CloseFile(mFile);
    if (file == nullptr) throw errSnd_e(7);
    bool ok = false;
    try {
        ok = ParseRiff(file);
    } catch (const err_e&) {
        ok = false;
    }
    if (!ok) {
        CloseFile(file);
        throw errSnd_e(6);
    }
    mFile = file;
    mReadPos = mDataStart;
    int pos = 0;
    mFile->Seek(0, int(mDataStart), &pos);
}

bool WaveWavFile_t::ParseRiff(FileDescr_t* file) {
    const uint64_t fileSize = file->GetSize();
    uint8_t head[12];
    if (!ReadExact(file, head, 12)) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    bool haveFormat = false, haveData = false;
    WaveFormat format;
    uint32_t dataSize = 0, dataStart = 0;
    for (;;) {
        uint8_t chunk[8];
        if (!ReadExact(file, chunk, 4)) return false;  // ended before both chunks
        if (!ReadExact(file, chunk + 4, 4)) return false;
        const uint32_t size = U32(chunk + 4);
        if (!haveFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
            // Sizes 14 to 17 are accepted. The record starts zero-filled, so a 16-byte chunk
            // leaves extraSize 0.
            if (size < 14) return false;
            uint8_t record[18] = {};
            const unsigned take = std::min<uint32_t>(size, 18);
            if (!ReadExact(file, record, take)) return false;
            // Bytes beyond the record (an extensible format's tail) are skipped.
            if (size > 18 && !SkipForward(file, uint64_t(size - 18) + (size & 1), fileSize)) return false;
            format = ReadFormatRecord(record);
            if (!PlayableFormat(format)) return false;
            // Derived values are recomputed, not trusted. Stereo 16-bit at 22050 Hz gives
            // blockAlign 4 and 88200 bytes per second.
            format.blockAlign = uint16_t(format.channels * format.bitsPerSample / 8);
            format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
            format.extraSize = 0;
            haveFormat = true;
            // The two chunks may come in either order; the loop ends as soon as both are found.
            if (haveData) break;
            continue;
        }
        if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
            // The data begins right after the 8-byte chunk header. If the format chunk comes
            // later, the data is skipped here and Open seeks back to dataStart afterwards.
            dataStart = Position(file);
            // A size beyond the end of the file is cut to what the file holds.
            dataSize = uint32_t(std::min<uint64_t>(size, fileSize - std::min<uint64_t>(dataStart, fileSize)));
            haveData = true;
            if (haveFormat) break;
            if (!SkipForward(file, uint64_t(size) + (size & 1), fileSize)) return false;
            continue;
        }
        // Unknown chunks are skipped along with their pad byte when their size is odd.
        if (!SkipForward(file, uint64_t(size) + (size & 1), fileSize)) return false;
    }
    mFormat = format;
    mDataSize = dataSize;
    mDataStart = dataStart;
    return true;
}

// The format record is at offset 0 and a 32-bit data size at 18; the data follows the header. The
// declared size is cut to the bytes present: 5000 declared with 3000 after the header gives 3000.
int WaveWavFile_t::InitFromHeader(const void* data, unsigned size) {
    CloseFile(mFile);
    if (data == nullptr || size < kMemoryHeaderSize || size > unsigned(INT_MAX)) throw errSnd_e(7);
    const auto* bytes = static_cast<const uint8_t*>(data);
    mFormat = ReadFormatRecord(bytes);
    mDataSize = std::min(U32(bytes + 18), size - kMemoryHeaderSize);
    mFile = OpenMemoryFile(data, int(size), false);
    mDataStart = mReadPos = kMemoryHeaderSize;
    int pos = 0;
    mFile->Seek(0, int(kMemoryHeaderSize), &pos);
    return int(kMemoryHeaderSize);
}

void WaveWavFile_t::Close() { CloseFile(mFile); }

// Reads are clamped to the data range, so trailing chunks are never returned. With start 44, size
// 100 and position 120, a 64-byte request reads 24; past the end it gives 0 without touching the
// file.
unsigned WaveWavFile_t::Read(void* buffer, unsigned bytes, unsigned* got) {
    if (mFile == nullptr) throw errSnd_e(8);
    const uint64_t end = uint64_t(mDataStart) + mDataSize;
    const unsigned want = unsigned(std::min<uint64_t>(bytes, end > mReadPos ? end - mReadPos : 0));
    unsigned n = 0;
    if (want > 0) mFile->Read(buffer, want, &n);
    mReadPos += n;
    if (got != nullptr) *got = n;
    return n;
}

// 88200 data bytes at 88200 bytes per second give 1000 ms; the product is taken in 64 bits.
int WaveWavFile_t::GetDuration() {
    if (mFormat.avgBytesPerSec == 0) return 0;
    return int(uint64_t(mDataSize) * 1000 / mFormat.avgBytesPerSec);
}

void WaveWavFile_t::Rewind() {
    // A reader with mDataStart 0 returns at once; one with a start but no file throws.
    if (mDataStart == 0) return;
    if (mFile == nullptr) throw errSnd_e(8);
    int pos = 0;
    mFile->Seek(0, int(mDataStart), &pos);
    mReadPos = mDataStart;
}

// ---------------------------------------------------------------- Ogg

struct WaveOggFile_t::State {
    OggVorbis_File vf{};
    FileDescr_t* file = nullptr;
    bool open = false;  // the decoder holds the file
};

namespace {

using OggState = WaveOggFile_t::State;

// Requests are capped at UINT_MAX and the result counts whole elements. A storage error looks like
// the end of the stream.
size_t OggRead(void* ptr, size_t size, size_t count, void* source) {
    auto* s = static_cast<OggState*>(source);
    if (s->file == nullptr || size == 0) return 0;
    const uint64_t total = uint64_t(size) * count;
    unsigned got = 0;
    try {
        s->file->Read(ptr, unsigned(std::min<uint64_t>(total, UINT_MAX)), &got);
    } catch (const err_e&) {
        return 0;
    }
    return got / size;
}

// Origins 0 to 2 go to the storage Seek unchanged; others and storage errors give -1.
int OggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<OggState*>(source);
    if (s->file == nullptr || whence < 0 || whence > 2) return -1;
    try {
        int pos = 0;
        s->file->Seek(whence, int(uint32_t(uint64_t(offset))), &pos);
    } catch (const err_e&) {
        return -1;
    }
    return 0;
}

// CloseFile nulls s->file, so the later CloseFile in the destructor or Open does nothing.
int OggClose(void* source) {
    auto* s = static_cast<OggState*>(source);
    CloseFile(s->file);
    return 0;
}

long OggTell(void* source) {
    auto* s = static_cast<OggState*>(source);
    if (s->file == nullptr) return -1;
    try {
        return long(Position(s->file));
    } catch (const err_e&) {
        return -1;
    }
}

}  // namespace

WaveOggFile_t::WaveOggFile_t() : mState(std::make_unique<State>()) {}

WaveOggFile_t::~WaveOggFile_t() {
    if (mState->open) ov_clear(&mState->vf);  // closes the file through the callback
    // Covers a file that was stored but never kept by the decoder.
    CloseFile(mState->file);
}

void WaveOggFile_t::Open(FileDescr_t* file) {
    if (file == nullptr) throw errSnd_e(7);
    if (mState->open) {
        ov_clear(&mState->vf);
        mState->open = false;
    }
    CloseFile(mState->file);
    mState->file = file;
    const ov_callbacks callbacks{OggRead, OggSeek, OggClose, OggTell};
    // The state itself is the decoder's data source, so every callback reaches the current file.
    if (ov_open_callbacks(mState.get(), &mState->vf, nullptr, 0, callbacks) != 0) {
        // Whether the decoder closed the file or not, it is closed once here.
        CloseFile(mState->file);
        throw errSnd_e(6);
    }
    mState->open = true;
    vorbis_info* info = ov_info(&mState->vf, -1);
    // A stream with no channels or no rate is torn down completely before throwing.
    if (info == nullptr || info->channels < 1 || info->rate <= 0) {
        ov_clear(&mState->vf);
        mState->open = false;
        CloseFile(mState->file);
        throw errSnd_e(6);
    }
    mChannels = info->channels;
    // Output is always interleaved 16-bit PCM. Stereo at 44100 Hz gives blockAlign 4 and 176400
    // bytes per second.
    mFormat = WaveFormat();
    mFormat.formatTag = 1;
    mFormat.channels = uint16_t(mChannels);
    mFormat.samplesPerSec = uint32_t(info->rate);
    mFormat.blockAlign = uint16_t(mChannels * 2);
    mFormat.avgBytesPerSec = mFormat.samplesPerSec * mFormat.blockAlign;
    mFormat.bitsPerSample = 16;
}

int WaveOggFile_t::ReadFrames(void* buffer, int frames) {
    if (frames <= 0 || !mState->open || mChannels <= 0) return 0;
    const int frameBytes = mChannels * 2;
    auto* out = static_cast<char*>(buffer);
    int done = 0;
    int errors = 0;
    while (frames > 0) {
        const int64_t want = int64_t(frames) * frameBytes;
        // ov_read may return fewer bytes than asked, so the loop keeps going until frames are
        // filled, the stream ends, or errors repeat.
        const long r = ov_read(&mState->vf, out, int(std::min<int64_t>(want, INT_MAX / 2)), nullptr);
        if (r < 0) {
            // A hole in the stream is skipped; an error on every read ends here.
            if (++errors >= 64) break;
            continue;
        }
        if (r == 0) break;
        errors = 0;
        // Fewer bytes than one frame end the loop; the pointer moves by whole frames only.
        const int got = int(r / frameBytes);
        if (got == 0) break;
        out += got * frameBytes;
        frames -= got;
        done += got;
    }
    return done;
}

// Returns frames, but *got is in bytes. For stereo, 1000 bytes ask for 250 frames; if all decode,
// *got is 1000 and the result is 250.
unsigned WaveOggFile_t::Read(void* buffer, unsigned bytes, unsigned* got) {
    const unsigned frameBytes = unsigned(std::max(mChannels, 1) * 2);
    const int frames = int(std::min<unsigned>(bytes / frameBytes, INT_MAX / 4));
    const int n = ReadFrames(buffer, frames);
    if (got != nullptr) *got = unsigned(n) * frameBytes;
    return unsigned(n);
}

// -1 means no stream is open.
int64_t WaveOggFile_t::TotalFrames() { return mState->open ? int64_t(ov_pcm_total(&mState->vf, -1)) : -1; }

// Bytes = frames × channels × 2; 44100 stereo frames give 176400.
uint32_t WaveOggFile_t::GetDataSize() {
    const int64_t total = TotalFrames();
    if (total <= 0) return 0;
    return uint32_t(uint64_t(total) * uint64_t(mChannels) * 2);
}

// Tremor reports total time in milliseconds; a negative result becomes 0.
int WaveOggFile_t::GetDuration() {
    if (!mState->open) return 0;
    const int64_t ms = ov_time_total(&mState->vf, -1);
    return ms < 0 ? 0 : int(std::min<int64_t>(ms, INT_MAX));
}

// Seeks the decoder to frame 0; when nothing is open it does nothing.
void WaveOggFile_t::Rewind() {
    if (mState->open) ov_pcm_seek(&mState->vf, 0);
}

}  // namespace Sound
