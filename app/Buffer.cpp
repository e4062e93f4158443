/*
 * Implements the bit stream declared in Buffer.h. Writes append at mWriteBitPos, adding a byte to
 * mData whenever the position reaches a byte boundary, and extend mDataBitSize. Writes assume the
 * write position is the end of mData, which Clear and SetData keep true. Reads move mReadBitPos on
 * their own and give zeros past the data. Multi-byte values are little-endian and all go through
 * WriteByte and ReadByte, so they work at any bit alignment.
 */
#include "app/Buffer.h"

#include <climits>

namespace Kavo {

// Swapping with an empty vector also frees the memory, which clear() may keep.
void Buffer::Clear() {
    std::vector<uint8_t>().swap(mData);
    mDataBitSize = 0;
    mReadBitPos = 0;
    mWriteBitPos = 0;
}

// A null pointer or negative length stores an empty buffer.
void Buffer::SetData(const uint8_t* bytes, int length) {
    if (!bytes || length < 0) length = 0;
    if (length > INT_MAX / 8) return;
    mData.assign(bytes, bytes + length);
    mDataBitSize = 8 * length;
    mWriteBitPos = mDataBitSize;
}

void Buffer::WriteNumBits(uint32_t value, int count) {
    if (count < 0 || count > 32) return;
    for (int i = 0; i < count; ++i) {
        if (mWriteBitPos % 8 == 0) mData.push_back(0);
        // Bit i of value lands at bit mWriteBitPos%8 of its byte. Writing 5 in 3 bits to an empty
        // buffer gives 0x05, and then 2 in 2 bits sets bit 4, giving 0x15.
        if (value & (1u << i)) mData[size_t(mWriteBitPos / 8)] |= uint8_t(1u << (mWriteBitPos % 8));
        ++mWriteBitPos;
    }
    if (mWriteBitPos > mDataBitSize) mDataBitSize = mWriteBitPos;
}

void Buffer::WriteByte(uint8_t value) {
    const int s = mWriteBitPos % 8;
    if (s == 0) {
        mData.push_back(value);
    } else {
        // When unaligned, the low 8-s bits fill the top of the last byte and the rest starts a new
        // one: s=3 with 0xFF gives last |= 0xF8 and a new byte 0x07.
        mData.back() |= uint8_t(value << s);
        mData.push_back(uint8_t(value >> (8 - s)));
    }
    mWriteBitPos += 8;
    if (mWriteBitPos > mDataBitSize) mDataBitSize = mWriteBitPos;
}

void Buffer::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }

void Buffer::WriteLong(int value) {
    const uint32_t v = uint32_t(value);
    WriteByte(uint8_t(v));
    WriteByte(uint8_t(v >> 8));
    WriteByte(uint8_t(v >> 16));
    WriteByte(uint8_t(v >> 24));
}

void Buffer::WriteString(const std::string& s) {
    // The length is read back as a signed 16-bit number: longer strings are cut
    // so that the length and the bytes agree.
    const int length = s.size() > size_t(MAX_STRING_LENGTH) ? MAX_STRING_LENGTH : int(s.size());
    WriteByte(uint8_t(length));
    WriteByte(uint8_t(length >> 8));
    WriteBytes(reinterpret_cast<const uint8_t*>(s.data()), length);
}

void Buffer::WriteBytes(const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) WriteByte(bytes[i]);
}

uint32_t Buffer::ReadNumBits(int count, bool signExtend) {
    if (count < 0 || count > 32) return 0;
    uint32_t result = 0;
    bool lastBit = false;
    for (int i = 0; i < count; ++i) {
        if (size_t(mReadBitPos / 8) >= mData.size()) break;
        lastBit = (mData[size_t(mReadBitPos / 8)] >> (mReadBitPos % 8)) & 1;
        ++mReadBitPos;
        if (lastBit) result |= 1u << i;
    }
    // Sign extension copies the last bit read upward: 3 bits 101 give 0xFFFFFFFD.
    if (signExtend && lastBit && count < 32) result |= ~0u << count;
    return result;
}

uint8_t Buffer::ReadByte() {
    // Needs the byte the position is in and, when unaligned, the one after it.
    const int s = mReadBitPos % 8;
    const size_t k = size_t(mReadBitPos / 8);
    if (s == 0) {
        if (k >= mData.size()) return 0;
        mReadBitPos += 8;
        return mData[k];
    }
    if (k + 1 >= mData.size()) return 0;
    mReadBitPos += 8;
    return uint8_t((mData[k] >> s) | (mData[k + 1] << (8 - s)));
}

bool Buffer::ReadBoolean() { return ReadByte() != 0; }

int Buffer::ReadLong() {
    uint32_t v = ReadByte();
    v |= uint32_t(ReadByte()) << 8;
    v |= uint32_t(ReadByte()) << 16;
    v |= uint32_t(ReadByte()) << 24;
    return int(v);
}

std::string Buffer::ReadString() {
    const int lo = ReadByte();
    const int hi = ReadByte();
    const int length = int16_t(uint16_t(lo | (hi << 8)));
    std::string s;
    if (length <= 0) return s;
    s.resize(size_t(length));
    for (int i = 0; i < length; ++i) s[size_t(i)] = char(ReadByte());
    return s;
}

void Buffer::ReadBytes(uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) bytes[i] = ReadByte();
}

}  // namespace Kavo
