#pragma once
// A file written from a signal handler: only async-signal-safe calls (open,
// write, fsync, close, rename, unlink), no allocation and no lock. The file is
// written under a temporary name beside the target and renamed over it once
// it is complete, so a failure half-way leaves the old file as it was.
#include <cstddef>

namespace plat {

class SignalSafeFile {
public:
    SignalSafeFile() = default;
    SignalSafeFile(const SignalSafeFile&) = delete;
    SignalSafeFile& operator=(const SignalSafeFile&) = delete;
    ~SignalSafeFile();

    // Creates (or truncates) the temporary file.
    bool Create(const char* tempPath);
    // Writes all bytes, retrying short writes and interruptions.
    bool Write(const void* data, size_t size);
    // Flushes and closes the temporary file and renames it to finalPath.
    bool Commit(const char* tempPath, const char* finalPath);
    // Closes and removes the temporary file.
    void Abandon(const char* tempPath);

private:
    int mFd = -1;
};

}  // namespace plat
