/*
 * Implements the checked reads. Each read asks Take, and Take goes through Check, so a read past
 * the end records its reason once. Every later call then returns false without moving the
 * position.
 */
#include "game/CheckedReader.h"

namespace Kavo {

bool CheckedReader::Check(bool ok, const std::string& reason) {
    // Once a reason is kept, no later check can succeed or replace it, so Error reports the first
    // failure.
    if (Failed()) return false;
    if (!ok) mError = reason;
    return ok;
}

bool CheckedReader::Take(size_t n, const char* what) {
    return Check(n <= Left(), std::string("the file ends inside ") + what);
}

bool CheckedReader::Int(int& out, const char* what) {
    // out is zeroed first, so a failed read leaves 0 in it.
    out = 0;
    if (!Take(4, what)) return false;
    const uint8_t* p = mData + mPos;
    // Little-endian: the bytes 01 02 00 00 give 0x0201 = 513.
    out = static_cast<int>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    mPos += 4;
    return true;
}

bool CheckedReader::Skip(size_t n, const char* what) {
    if (!Take(n, what)) return false;
    mPos += n;
    return true;
}

bool CheckedReader::Byte(uint8_t& out, const char* what) {
    out = 0;
    if (!Take(1, what)) return false;
    out = mData[mPos++];
    return true;
}

bool CheckedReader::Bool(bool& out, const char* what) {
    uint8_t b = 0;
    const bool ok = Byte(b, what);
    out = b != 0;
    return ok;
}

bool CheckedReader::String(std::string& out, const char* what) {
    out.clear();
    if (!Take(2, what)) return false;
    // The two-byte length is at most 65535. It is checked against what is left after the prefix,
    // so a prefix with too short a body fails with its own reason.
    const size_t length = size_t(mData[mPos]) | size_t(mData[mPos + 1]) << 8;
    mPos += 2;
    if (!Check(length <= Left(), std::string("a text of ") + what + " runs past the end of the file")) return false;
    out.assign(reinterpret_cast<const char*>(mData + mPos), length);
    mPos += length;
    return true;
}

bool CheckedReader::Count(int& out, size_t bytesEach, const char* what) {
    if (!Int(out, what)) return false;
    // Left is divided by bytesEach instead of out being multiplied, so nothing overflows. For
    // example, 10 bytes left at 4 each allows at most 2. A bytesEach of 0 checks only the sign.
    const bool ok = out >= 0 && (bytesEach == 0 || static_cast<size_t>(out) <= Left() / bytesEach);
    if (!Check(ok, "the count " + std::to_string(out) + " of " + what + " does not fit in the file")) {
        // A refused count is reset to 0, so a caller looping on it runs no times.
        out = 0;
        return false;
    }
    return true;
}

std::vector<uint8_t> CheckedReader::BytesSince(size_t start) const {
    // A start at or past the current position gives an empty copy.
    if (start >= mPos) return {};
    return std::vector<uint8_t>(mData + start, mData + mPos);
}

}  // namespace Kavo
