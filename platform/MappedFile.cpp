/*
 * Gives read-only access to regular files in two forms. MappedFile maps a whole file with mmap;
 * ReadOnlyFile keeps a descriptor and reads with pread. MappedFile accepts either a path or an
 * open ReadOnlyFile, and both routes go through MapDescriptor, which checks the file with fstat.
 * Every Open calls Close first, so reopening releases the previous mapping or descriptor.
 */
#include "platform/MappedFile.h"

#include <cerrno>
#include <cstdint>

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
    const bool ok = MapDescriptor(fd);
    ::close(fd);
    return ok;
}

bool MappedFile::Open(const ReadOnlyFile& file) {
    Close();
    // The descriptor is borrowed and stays open. The size is read again by fstat, so it may differ
    // from file.Size().
    return file.IsOpen() && MapDescriptor(file.Descriptor());
}

bool MappedFile::MapDescriptor(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    uint64_t size = uint64_t(st.st_size);
    if (size == 0) {
        // An empty file cannot be mapped; it is still a valid, empty view.
        mData = nullptr;
        mSize = 0;
        mOpen = true;
        return true;
    }
    // Where size_t is 32 bits, a file of 4 GiB or more cannot be mapped.
    if (size > SIZE_MAX) return false;
    void* base = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (base == MAP_FAILED) return false;
    mMapBase = base;
    mMapLength = size_t(size);
    mData = static_cast<const uint8_t*>(base);
    mSize = size;
    mOpen = true;
    return true;
}

void MappedFile::Close() {
    // An empty view has no mapping, so there is nothing to unmap.
    if (mMapBase) ::munmap(mMapBase, mMapLength);
    mMapBase = nullptr;
    mMapLength = 0;
    mData = nullptr;
    mSize = 0;
    mOpen = false;
}

ReadOnlyFile::~ReadOnlyFile() { Close(); }

bool ReadOnlyFile::Open(const std::string& nativePath) {
    Close();
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return false;
    }
    mFd = fd;
    mSize = uint64_t(st.st_size);
    return true;
}

void ReadOnlyFile::Close() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    mSize = 0;
}

size_t ReadOnlyFile::ReadAt(uint64_t offset, void* buffer, size_t count) const {
    if (mFd < 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        // An offset beyond INT64_MAX cannot be passed as off_t, so reading stops there.
        if (offset + done > uint64_t(INT64_MAX)) break;
        const ssize_t n = ::pread(mFd, out + done, count - done, off_t(offset + done));
        // An interrupted call is retried. Zero at end of file, or a real error, ends the loop with
        // the count read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

}  // namespace plat
