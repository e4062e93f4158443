#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& nativePath) {
    Close();
    int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return false;
    }
    uint64_t size = uint64_t(st.st_size);
    if (size == 0) {
        // An empty file cannot be mapped; it is still a valid, empty view.
        ::close(fd);
        mData = nullptr;
        mSize = 0;
        mOpen = true;
        return true;
    }
    if (size > SIZE_MAX) {
        ::close(fd);
        return false;
    }
    void* base = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) return false;
    mMapBase = base;
    mMapLength = size_t(size);
    mData = static_cast<const uint8_t*>(base);
    mSize = size;
    mOpen = true;
    return true;
}

void MappedFile::Close() {
    if (mMapBase) ::munmap(mMapBase, mMapLength);
    mMapBase = nullptr;
    mMapLength = 0;
    mData = nullptr;
    mSize = 0;
    mOpen = false;
}

}  // namespace plat
