#pragma once
// Wave sources: PCM bytes and their format for a sound. A RIFF WAV file, the
// same PCM behind a 22-byte memory header, or an Ogg Vorbis stream decoded on
// the fly. Every source reads through a FileDescr_t it owns.
#include <cstdint>
#include <memory>

#include "platform/SoundDevice.h"

class FileDescr_t;

namespace Sound {

using WaveFormat = plat::WaveFormat;

// Size of the memory header: the 18-byte format record, then the u32 PCM size.
constexpr unsigned kMemoryHeaderSize = 22;

// Writes the 18-byte little-endian format record.
void WriteFormatRecord(const WaveFormat& format, uint8_t* out);
WaveFormat ReadFormatRecord(const uint8_t* in);

// Closes a file and frees its object (storage files free themselves on close).
void CloseFile(FileDescr_t*& file);

class WaveFile_t {
public:
    WaveFile_t() = default;
    virtual ~WaveFile_t() = default;
    WaveFile_t(const WaveFile_t&) = delete;
    WaveFile_t& operator=(const WaveFile_t&) = delete;

    // Reads the header and keeps the file (also on failure the file is
    // closed once and forgotten). Raises errSnd_e 6 for a bad file.
    virtual void Open(FileDescr_t* file) = 0;
    // Opens the block in place; the block must outlive the source (see Keep).
    virtual void OpenMemory(const void* data, unsigned size);
    virtual int InitFromHeader(const void* data, unsigned size) = 0;
    virtual void Close() = 0;
    virtual unsigned Read(void* buffer, unsigned bytes, unsigned* got) = 0;
    virtual uint32_t GetDataSize() = 0;
    virtual int GetDuration() = 0;
    virtual void Rewind() = 0;

    const WaveFormat& Format() const { return mFormat; }
    // Holds what the source reads from (a shared wave block) for its life.
    void Keep(std::shared_ptr<const void> owner) { mKeep = std::move(owner); }

protected:
    WaveFormat mFormat;

private:
    std::shared_ptr<const void> mKeep;
};

class WaveWavFile_t : public WaveFile_t {
public:
    ~WaveWavFile_t() override;
    void Open(FileDescr_t* file) override;
    // A memory file over the block: the format record, then the PCM size,
    // then the PCM. The size is clipped to the block. Returns 22.
    int InitFromHeader(const void* data, unsigned size) override;
    void Close() override;
    unsigned Read(void* buffer, unsigned bytes, unsigned* got) override;
    uint32_t GetDataSize() override { return mDataSize; }
    int GetDuration() override;
    void Rewind() override;

    uint32_t DataStart() const { return mDataStart; }

private:
    // The format, data size and data start of a RIFF WAVE file; false when
    // the file is not one we can play.
    bool ParseRiff(FileDescr_t* file);

    uint32_t mDataSize = 0;
    uint32_t mReadPos = 0;
    uint32_t mDataStart = 0;
    FileDescr_t* mFile = nullptr;
};

class WaveOggFile_t : public WaveFile_t {
public:
    WaveOggFile_t();
    ~WaveOggFile_t() override;
    void Open(FileDescr_t* file) override;
    int InitFromHeader(const void*, unsigned) override { return 0; }
    void Close() override {}
    // Returns the frames decoded; got receives the bytes.
    unsigned Read(void* buffer, unsigned bytes, unsigned* got) override;
    uint32_t GetDataSize() override;
    int GetDuration() override;
    void Rewind() override;

    // The decoder's total frames (negative when it cannot tell).
    int64_t TotalFrames();
    // Decodes up to `frames` frames; stops at the end of the stream or after
    // a run of decoder errors.
    int ReadFrames(void* buffer, int frames);

    struct State;

private:
    std::unique_ptr<State> mState;
    int mChannels = 0;
};

}  // namespace Sound
