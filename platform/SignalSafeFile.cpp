/*
 * Writes the temporary file through a raw descriptor: Create opens it, Write appends, and then
 * Commit or Abandon ends it and resets mFd, after which Create may be called again.
 */
#include "platform/SignalSafeFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace plat {

SignalSafeFile::~SignalSafeFile() {
    if (mFd >= 0) close(mFd);
}

bool SignalSafeFile::Create(const char* tempPath) {
    // A second Create while a file is open fails, and O_NOFOLLOW refuses a temporary path that is
    // a symlink.
    if (mFd >= 0 || tempPath == nullptr) return false;
    mFd = open(tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    return mFd >= 0;
}

bool SignalSafeFile::Write(const void* data, size_t size) {
    if (mFd < 0) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(mFd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A zero-byte write is treated as failure so the loop cannot spin forever.
        if (n == 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SignalSafeFile::Commit(const char* tempPath, const char* finalPath) {
    if (mFd < 0) return false;
    // fsync comes before rename so the renamed file holds its data. On any failure the temporary
    // is unlinked and the target is left as it was.
    bool ok = fsync(mFd) == 0;
    if (close(mFd) != 0) ok = false;
    mFd = -1;
    ok = ok && rename(tempPath, finalPath) == 0;
    if (!ok) unlink(tempPath);
    return ok;
}

void SignalSafeFile::Abandon(const char* tempPath) {
    if (mFd >= 0) close(mFd);
    mFd = -1;
    unlink(tempPath);
}

}  // namespace plat
