/*
 * Reads and writes pack files with an 8-byte header of two little-endian u32 sizes. A reader's
 * constructor checks that header against the real file length, then inflates the whole stream into
 * mBuffer in one call; Read and Seek only copy from that buffer. A writer deflates each Write into
 * a buffer that grows in kGrowStep steps. It puts the header and data on disk only in Finish,
 * which the destructor also calls. Failures set the sticky mError flag, and every later operation
 * then returns -1.
 */
#include "resources/PackFile.h"

#include <cstdlib>
#include <cstring>

namespace {

// Little-endian: the bytes 01 02 03 04 give 0x04030201.
bool ReadU32(std::FILE* f, uint32_t& v) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

bool WriteU32(std::FILE* f, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return std::fwrite(b, 1, 4, f) == 4;
}

}  // namespace

PackFile_t::PackFile_t(std::FILE* handle, bool writer) : mHandle(handle), mWriter(writer) {
    if (!mHandle) {
        mError = true;
        return;
    }
    if (writer) {
        mBuffer = static_cast<uint8_t*>(std::malloc(kGrowStep));
        if (!mBuffer || deflateInit(&mStream, 1) != Z_OK) {
            mError = true;
            return;
        }
        mStreamActive = true;
        mCapacity = kGrowStep;
        mStream.next_out = mBuffer;
        mStream.avail_out = kGrowStep;
        return;
    }

    // The uncompressed size comes first, then the compressed size.
    if (!ReadU32(mHandle, mUncompressedSize) || !ReadU32(mHandle, mCompressedSize)) {
        mError = true;
        return;
    }
    // The header must describe this file before anything is allocated.
    long here = std::ftell(mHandle);
    bool sized = here >= 0 && std::fseek(mHandle, 0, SEEK_END) == 0;
    long fileSize = sized ? std::ftell(mHandle) : -1;
    // The compressed size must equal exactly the bytes after the header, so a 108-byte file needs
    // a compressed size of 100.
    if (!sized || fileSize < 8 || std::fseek(mHandle, here, SEEK_SET) != 0 ||
        uint64_t(fileSize) - 8 != mCompressedSize || mUncompressedSize > kMaxUncompressed) {
        mError = true;
        return;
    }
    // Zero sizes still allocate one byte, so a null result can only mean the allocation failed.
    mBuffer = static_cast<uint8_t*>(std::malloc(mUncompressedSize ? mUncompressedSize : 1));
    uint8_t* input = static_cast<uint8_t*>(std::malloc(mCompressedSize ? mCompressedSize : 1));
    if (!mBuffer || !input || std::fread(input, 1, mCompressedSize, mHandle) != mCompressedSize) {
        std::free(input);
        mError = true;
        return;
    }
    z_stream in{};
    if (inflateInit(&in) != Z_OK) {
        std::free(input);
        mError = true;
        return;
    }
    in.next_in = input;
    in.avail_in = mCompressedSize;
    in.next_out = mBuffer;
    in.avail_out = mUncompressedSize;
    int r = inflate(&in, Z_FINISH);
    // The stream must end and fill exactly the claimed size. A stream that is short, or would need
    // more room, marks the reader failed.
    if (r != Z_STREAM_END || in.total_out != mUncompressedSize) mError = true;
    inflateEnd(&in);
    std::free(input);
}

PackFile_t::~PackFile_t() {
    Finish();
    if (mStreamActive) deflateEnd(&mStream);
    std::free(mBuffer);
}

bool PackFile_t::Grow() {
    // Bytes already produced survive the realloc, and next_out is rebased on the new buffer. With
    // capacity 5,000,000 and 200 bytes free, used is 4,999,800 and the new avail_out is 5,000,200.
    const size_t used = size_t(mCapacity - mStream.avail_out);
    if (uint64_t(mCapacity) + kGrowStep > 0xFFFFFFFFull) return false;
    auto* grown = static_cast<uint8_t*>(std::realloc(mBuffer, size_t(mCapacity) + kGrowStep));
    if (!grown) return false;
    mBuffer = grown;
    mCapacity += kGrowStep;
    mStream.next_out = mBuffer + used;
    mStream.avail_out = unsigned(mCapacity - used);
    return true;
}

bool PackFile_t::RunDeflate(int flush) {
    for (;;) {
        int r = deflate(&mStream, flush);
        if (r == Z_STREAM_ERROR) return false;
        if (flush == Z_FINISH && r == Z_STREAM_END) return true;
        // Without Z_FINISH, free output space means deflate has taken all the input; a full buffer
        // is grown and deflate runs again. With Z_FINISH the loop grows the buffer until the
        // stream ends.
        if (mStream.avail_out != 0 && (flush != Z_FINISH)) return true;
        if (!Grow()) return false;
    }
}

int PackFile_t::Read(void* buffer, unsigned length, unsigned* read) {
    if (mError) return -1;
    // For a writer left is 0, so a read succeeds and reports 0 bytes.
    unsigned left = mWriter ? 0 : mUncompressedSize - mReadPosition;
    unsigned n = length < left ? length : left;
    if (n) std::memcpy(buffer, mBuffer + mReadPosition, n);
    mReadPosition += n;
    if (read) *read = n;
    return 0;
}

int PackFile_t::Write(const void* data, unsigned length, unsigned* written) {
    if (mError) return -1;
    // The whole length is reported as written before compressing, and a reader takes writes as a
    // successful no-op.
    if (written) *written = length;
    if (!mWriter) return 0;
    mWritten = true;
    mStream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    mStream.avail_in = length;
    mTotalIn += length;
    if (!RunDeflate(Z_NO_FLUSH)) {
        mError = true;
        return -1;
    }
    return 0;
}

int PackFile_t::Seek(int origin, int offset, int* newPos) {
    if (mError) return -1;
    if (mWriter) {
        if (newPos) *newPos = 0;
        return 0;
    }
    // Origin 1 counts from the current position, 2 from the end, and anything else from the start.
    // A target outside 0..size goes to the end, not to the nearer bound: from position 10, offset
    // -20 with origin 1 lands at the uncompressed size.
    int64_t base = origin == 1 ? int64_t(mReadPosition) : origin == 2 ? int64_t(mUncompressedSize) : 0;
    int64_t target = base + offset;
    mReadPosition = (target < 0 || target > int64_t(mUncompressedSize)) ? mUncompressedSize : uint32_t(target);
    if (newPos) *newPos = int(mReadPosition);
    return 0;
}

bool PackFile_t::Finish() {
    // Runs once. Later calls, the destructor's among them, return true without touching the file.
    if (mFinished) return true;
    mFinished = true;
    bool ok = true;
    if (mWriter && mWritten && !mError) {
        mStream.next_in = nullptr;
        mStream.avail_in = 0;
        ok = RunDeflate(Z_FINISH);
        if (ok) {
            const uint64_t out = uint64_t(mCapacity - mStream.avail_out);
            // The header records the total input, which must fit in 32 bits, then the compressed
            // length, followed by the compressed bytes.
            ok = mTotalIn <= 0xFFFFFFFFull && WriteU32(mHandle, uint32_t(mTotalIn)) &&
                 WriteU32(mHandle, uint32_t(out)) && std::fwrite(mBuffer, 1, size_t(out), mHandle) == out;
        }
        if (!ok) mError = true;
    }
    if (mHandle) {
        // A failing fclose counts against the result only for a writer that had data.
        if (std::fclose(mHandle) != 0 && mWriter && mWritten) ok = false;
        mHandle = nullptr;
    }
    return ok;
}
