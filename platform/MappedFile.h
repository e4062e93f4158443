#pragma once
// A whole file mapped read-only into memory. The mapping stays valid until the
// object is destroyed; the bytes are never written through it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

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
    void Close();

    bool IsOpen() const { return mOpen; }
    const uint8_t* Data() const { return mData; }
    uint64_t Size() const { return mSize; }

private:
    const uint8_t* mData = nullptr;
    uint64_t mSize = 0;
    bool mOpen = false;
    void* mMapBase = nullptr;
    size_t mMapLength = 0;
};

}  // namespace plat
