#pragma once
// Reads the little-endian numbers and length-prefixed strings of the game's
// save files from bytes that came from outside. Every read checks what is
// left first; the first failure stops the reader and keeps its reason, and
// every later read fails too. Counts are checked against the bytes left
// before anything is allocated for them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kavo {

class CheckedReader {
public:
    CheckedReader(const uint8_t* data, size_t size) : mData(data), mSize(data != nullptr ? size : 0) {}

    bool Int(int& out, const char* what);
    bool Bool(bool& out, const char* what);
    bool Byte(uint8_t& out, const char* what);
    // 2-byte length, then that many bytes.
    bool String(std::string& out, const char* what);
    // A count of entries that need at least bytesEach bytes each: never
    // negative and never more than the bytes left can hold.
    bool Count(int& out, size_t bytesEach, const char* what);
    // Steps over n bytes.
    bool Skip(size_t n, const char* what);
    // Fails with the reason unless ok.
    bool Check(bool ok, const std::string& reason);
    // Copies the bytes from position start up to the current position.
    std::vector<uint8_t> BytesSince(size_t start) const;

    size_t Position() const { return mPos; }
    size_t Left() const { return mSize - mPos; }
    bool Failed() const { return !mError.empty(); }
    const std::string& Error() const { return mError; }

private:
    bool Take(size_t n, const char* what);

    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
    std::string mError;
};

}  // namespace Kavo
