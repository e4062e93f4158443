#pragma once
// A growable stream of bits and bytes. Values of any width up to 32 bits are
// packed one after another, least significant bit first; bytes, 32-bit
// integers and length-prefixed strings go through the same packer.
#include <cstdint>
#include <string>
#include <vector>

namespace Kavo {

class Buffer {
public:
    // The longest string WriteString stores; longer ones are cut to this.
    static constexpr int MAX_STRING_LENGTH = 32767;

    Buffer() = default;
    virtual ~Buffer() = default;

    void Clear();
    // Replaces the bytes with a copy; the data ends after them and so does the
    // write position. The read position is kept. More than INT_MAX / 8 bytes
    // (their bit count would not fit an int) are refused: nothing changes.
    void SetData(const uint8_t* bytes, int length);
    const uint8_t* GetBytes() const { return mData.empty() ? nullptr : mData.data(); }
    int GetByteSize() const { return (mDataBitSize + 7) / 8; }
    bool IsReadAtEnd() const { return mReadBitPos >= mDataBitSize; }
    void RewindRead() { mReadBitPos = 0; }
    int GetDataBitSize() const { return mDataBitSize; }
    int GetReadBitPos() const { return mReadBitPos; }
    int GetWriteBitPos() const { return mWriteBitPos; }

    // Bits 0..count-1 of value; a count outside 0..32 writes nothing.
    void WriteNumBits(uint32_t value, int count);
    void WriteByte(uint8_t value);
    void WriteBoolean(bool value);
    void WriteLong(int value);
    // 16-bit length, low byte first, then the bytes (at most MAX_STRING_LENGTH).
    void WriteString(const std::string& s);
    void WriteBytes(const uint8_t* bytes, int count);

    // The next count bits (a count outside 0..32 reads nothing and gives 0);
    // with signExtend a final 1 bit fills the bits above. Past the end: 0 bits.
    uint32_t ReadNumBits(int count, bool signExtend);
    // 0 without moving when no whole byte is left.
    uint8_t ReadByte();
    bool ReadBoolean();
    int ReadLong();
    std::string ReadString();
    void ReadBytes(uint8_t* bytes, int count);

private:
    std::vector<uint8_t> mData;
    int mDataBitSize = 0;
    int mReadBitPos = 0;
    int mWriteBitPos = 0;
};

}  // namespace Kavo
