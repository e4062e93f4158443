#pragma once
// Internal pieces shared by the image file readers and writers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/ImageLib.h"
#include "resources/PakInterface.h"

namespace ImageLib {

// Largest image any reader accepts (width x height pixels).
constexpr size_t kMaxImagePixels = size_t(1) << 24;

// True when a width x height image is non-empty and not larger than the cap.
inline bool SizeAcceptable(long long theWidth, long long theHeight) {
    return theWidth > 0 && theHeight > 0 && theWidth <= (1 << 20) && theHeight <= (1 << 20) &&
           size_t(theWidth) * size_t(theHeight) <= kMaxImagePixels;
}

// A new image of the given (acceptable) size with zeroed pixels.
Image* NewImage(int theWidth, int theHeight);

// An open file of the pak file layer, closed with the object.
class PakFile {
public:
    explicit PakFile(const std::string& thePath) : mHandle(PakFOpen(thePath.c_str(), "rb")) {}
    ~PakFile() {
        if (mHandle != nullptr) PakFClose(mHandle);
    }
    PakFile(const PakFile&) = delete;
    PakFile& operator=(const PakFile&) = delete;

    bool IsOpen() const { return mHandle != nullptr; }
    PakFileHandle* Handle() const { return mHandle; }
    size_t Read(void* theBuffer, size_t theCount) { return PakFRead(theBuffer, 1, theCount, mHandle); }
    bool ReadExact(void* theBuffer, size_t theCount) { return Read(theBuffer, theCount) == theCount; }
    // -1 at the end of the file. A binary read: the character read of the
    // pak layer drops carriage returns from archive entries.
    int GetByte() {
        uint8_t b = 0;
        return Read(&b, 1) == 1 ? b : -1;
    }
    // Size of the whole file; the position is kept. -1 when it cannot be told.
    long Size();

private:
    PakFileHandle* mHandle;
};

// Writes the bytes to a file on disk as one step: either the whole file is
// there afterwards or no file is.
bool WriteEncodedFile(const std::string& thePath, const std::vector<uint8_t>& theBytes);

}  // namespace ImageLib
