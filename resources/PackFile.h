#pragma once
// Compressed pack files: u32 uncompressed size, u32 compressed size, then one
// zlib stream (level 1). A reader inflates the whole file when opened and
// serves reads and seeks from memory; a writer compresses everything written
// and writes the file when it is finished.

#include <cstdint>
#include <cstdio>

#include <zlib.h>

class PackFile_t {
public:
    static constexpr unsigned kGrowStep = 5000000;
    // Largest uncompressed size a reader accepts.
    static constexpr uint32_t kMaxUncompressed = 256u * 1024 * 1024;

    // Takes ownership of `handle`. Never throws; failure sets the error flag.
    PackFile_t(std::FILE* handle, bool writer);
    virtual ~PackFile_t();
    PackFile_t(const PackFile_t&) = delete;
    PackFile_t& operator=(const PackFile_t&) = delete;

    // Each returns -1 when the error flag is set, else 0.
    virtual int Read(void* buffer, unsigned length, unsigned* read);
    virtual int Write(const void* data, unsigned length, unsigned* written);
    virtual int Seek(int origin, int offset, int* newPos);

    // Writes a writer's file (when it was written to) and closes the handle.
    // False when the compressed file could not be written completely.
    bool Finish();

    bool HasError() const { return mError; }
    // A reader that failed holds nothing: 0, whatever its header claimed.
    uint32_t UncompressedSize() const { return mError && !mWriter ? 0 : mUncompressedSize; }

private:
    bool Grow();
    bool RunDeflate(int flush);

    unsigned mCapacity = 0;
    std::FILE* mHandle = nullptr;
    z_stream mStream{};
    bool mStreamActive = false;
    bool mWritten = false;
    bool mWriter = false;
    uint8_t* mBuffer = nullptr;
    uint32_t mReadPosition = 0;
    uint32_t mUncompressedSize = 0;
    uint32_t mCompressedSize = 0;
    uint64_t mTotalIn = 0;
    bool mError = false;
    bool mFinished = false;
};
