#pragma once
// A whole file mapped read-only into memory. The mapping stays valid until the
// object is destroyed; the bytes are never written through it. A mapped file
// that another program shrinks raises SIGBUS on the next read of the lost
// part: files that stay open while others may replace them are read with
// ReadOnlyFile instead.

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

class ReadOnlyFile;

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the file at `nativePath` (an already resolved path of this system).
    // Returns false and leaves the object empty when the file cannot be
    // opened, is not a regular file, or cannot be mapped.
    bool Open(const std::string& nativePath);
    // Maps the file open in `file` as it stands now.
    bool Open(const ReadOnlyFile& file);
    void Close();

    bool IsOpen() const { return mOpen; }
    const uint8_t* Data() const { return mData; }
    uint64_t Size() const { return mSize; }

private:
    bool MapDescriptor(int fd);

    const uint8_t* mData = nullptr;
    uint64_t mSize = 0;
    bool mOpen = false;
    void* mMapBase = nullptr;
    size_t mMapLength = 0;
};

// A regular file open for reading at any offset (pread): a file shrunk or
// replaced meanwhile gives short reads, never a fault.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the file cannot be opened or is not a regular file.
    bool Open(const std::string& nativePath);
    void Close();

    bool IsOpen() const { return mFd >= 0; }
    // The size when it was opened.
    uint64_t Size() const { return mSize; }
    // Reads up to `count` bytes at `offset`; fewer at the file's end or on an
    // error. Any thread may read at the same time.
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) const;
    int Descriptor() const { return mFd; }

private:
    int mFd = -1;
    uint64_t mSize = 0;
};

}  // namespace plat
