/*
 * Checks Kavo::Buffer, a bit stream with separate read and write positions that packs values from
 * the low bit upward. The tests pin down the exact byte layout, sign extension, refusal of bit
 * counts above 32, reads near or past the end that return zero, strings with a 16-bit length, and
 * SetData replacing the contents while the read position stays.
 */
#include <gtest/gtest.h>

#include <climits>

#include <string>
#include <vector>

#include "app/Buffer.h"

using Kavo::Buffer;

namespace {
// Copies the buffer's bytes; GetBytes gives null for an empty buffer, which becomes an empty
// vector.
std::vector<uint8_t> Bytes(const Buffer& b) {
    const uint8_t* p = b.GetBytes();
    return p ? std::vector<uint8_t>(p, p + b.GetByteSize()) : std::vector<uint8_t>();
}
}  // namespace

TEST(Buffer, BitsThenUnalignedByte) {
    Buffer b;
    // Five in 3 bits is 101; the 0xFF that follows starts at bit 3, so byte 0 is 0xF8|0x05 = 0xFD
    // and byte 1 holds the last 3 bits, 0x07, 11 bits in all.
    b.WriteNumBits(5, 3);
    b.WriteByte(0xFF);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFD, 0x07}));
    EXPECT_EQ(b.GetDataBitSize(), 11);
    EXPECT_EQ(b.ReadNumBits(3, false), 5u);
    EXPECT_EQ(b.ReadByte(), 0xFF);
}

TEST(Buffer, SignExtension) {
    struct Case {
        uint32_t bits;
        bool extend;
        int32_t result;
    } cases[] = {
        {63, true, -1}, {33, true, -31}, {33, false, 33}, {31, true, 31},
    };
    // In 6 bits, 63 is 111111 and extends to -1, 33 is 100001 and extends to -64+33 = -31, and 31
    // has its top bit clear, so it stays 31.
    for (const Case& c : cases) {
        Buffer b;
        b.WriteNumBits(c.bits, 6);
        EXPECT_EQ(int32_t(b.ReadNumBits(6, c.extend)), c.result) << c.bits;
    }
    Buffer full;
    // At the full 32 bits, sign extension leaves the value unchanged.
    full.WriteNumBits(0x80000001u, 32);
    EXPECT_EQ(full.ReadNumBits(32, true), 0x80000001u);
}

TEST(Buffer, BitCountsAbove32AreRefused) {
    Buffer b;
    // A count of 33 or -1 writes nothing, so the size stays 0.
    b.WriteNumBits(0xFFFFFFFFu, 33);
    b.WriteNumBits(1, -1);
    EXPECT_EQ(b.GetDataBitSize(), 0);
    b.WriteLong(-1);
    // A 40-bit read is refused as well: it returns 0 and leaves the read position at 0.
    EXPECT_EQ(b.ReadNumBits(40, false), 0u);
    EXPECT_EQ(b.GetReadBitPos(), 0);
}

TEST(Buffer, ReadByteNearTheEndDoesNotMove) {
    Buffer b;
    b.WriteByte(0xAB);
    b.WriteByte(0xCD);
    // 0xAB is 10101011, so its low 5 bits give 0x0B; the next byte is the 3 remaining bits of 0xAB
    // followed by 5 bits of 0xCD.
    EXPECT_EQ(b.ReadNumBits(5, false), 0x0Bu);
    EXPECT_EQ(b.ReadByte(), uint8_t((0xAB >> 5) | (0xCD << 3)));
    EXPECT_EQ(b.GetReadBitPos(), 13);  // 3 bits before the end of the last byte
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_EQ(b.GetReadBitPos(), 13);
    EXPECT_FALSE(b.IsReadAtEnd());
    // A counted read takes whatever bits are left: the top 3 bits of 0xCD, which is 6.
    EXPECT_EQ(b.ReadNumBits(8, false), uint32_t(0xCD >> 5));  // only 3 bits remain
    EXPECT_TRUE(b.IsReadAtEnd());
}

TEST(Buffer, ValuesRoundTripAtAnyBitPosition) {
    for (int lead = 0; lead < 8; ++lead) {
        Buffer b;
        b.WriteNumBits(0x55, lead);
        b.WriteBoolean(true);
        b.WriteLong(-123456789);
        b.WriteString("hello");
        b.WriteString("");
        const uint8_t raw[3] = {1, 2, 250};
        b.WriteBytes(raw, 3);
        // A boolean takes 8 bits, a long 32, and a string 16 length bits plus 8 per character; the
        // empty string costs 16 and the three raw bytes 24.
        EXPECT_EQ(b.GetDataBitSize(), lead + 8 + 32 + 16 + 5 * 8 + 16 + 24);
        // The mask keeps the low lead bits of 0x55; with lead 0 the mask is 0.
        EXPECT_EQ(b.ReadNumBits(lead, false), 0x55u & ((1u << lead) - 1));
        EXPECT_TRUE(b.ReadBoolean());
        EXPECT_EQ(b.ReadLong(), -123456789);
        EXPECT_EQ(b.ReadString(), "hello");
        EXPECT_EQ(b.ReadString(), "");
        uint8_t back[3] = {};
        b.ReadBytes(back, 3);
        EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(raw, raw + 3));
        EXPECT_TRUE(b.IsReadAtEnd());
    }
}

TEST(Buffer, BooleanTakesEightBits) {
    Buffer b;
    b.WriteBoolean(true);
    EXPECT_EQ(b.GetDataBitSize(), 8);
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>{1});
}

TEST(Buffer, OverlongStringIsCutAndLaterFieldsSurvive) {
    Buffer b;
    // 32767 is the largest length 16 signed bits hold. The 40000-character string is cut to that
    // and its length is written to match, so the long after it still reads back as 77.
    const std::string longest(32767, 'a');
    const std::string tooLong(40000, 'b');
    b.WriteString(longest);
    b.WriteString(tooLong);
    b.WriteLong(77);
    EXPECT_EQ(b.ReadString(), longest);
    EXPECT_EQ(b.ReadString(), std::string(32767, 'b'));
    EXPECT_EQ(b.ReadLong(), 77);
    EXPECT_TRUE(b.IsReadAtEnd());
}

TEST(Buffer, NegativeStoredLengthReadsAsEmpty) {
    Buffer b;
    const uint8_t data[] = {0x40, 0x9C, 'x'};  // 40000 as a 16-bit length
    b.SetData(data, 3);
    // A stored length above 32767 reads as empty, and only the 16 length bits are consumed.
    EXPECT_EQ(b.ReadString(), "");
    EXPECT_EQ(b.GetReadBitPos(), 16);
}

TEST(Buffer, SetDataKeepsReadPositionAndWritesAfterTheData) {
    Buffer b;
    b.WriteLong(0x01020304);
    b.ReadByte();
    b.ReadByte();
    const uint8_t data[] = {9, 8, 7};
    b.SetData(data, 3);
    // SetData replaces the bytes but keeps the read position at 16, after the two bytes read
    // earlier, and moves writing to the end of the new data.
    EXPECT_EQ(b.GetReadBitPos(), 16);
    EXPECT_EQ(b.ReadByte(), 7);
    b.WriteByte(6);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{9, 8, 7, 6}));
    b.RewindRead();
    // After the write the bytes are 9, 8, 7, 6, which read back little-endian as 0x06070809.
    EXPECT_EQ(b.ReadLong(), 0x06070809);
}

TEST(Buffer, DataWhoseBitCountOverflowsIsRefused) {
    Buffer b;
    const uint8_t data[] = {1, 2, 3};
    b.SetData(data, 3);
    b.SetData(data, INT_MAX / 8 + 1);  // 256 MiB: 8 x length is past the int range; nothing is read
    // The refused call leaves the earlier three bytes and their 24-bit size untouched.
    EXPECT_EQ(b.GetDataBitSize(), 24);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Buffer, ClearAndEmptyReads) {
    Buffer b;
    // A new buffer has no storage: reads give 0 or an empty string, and Clear returns to this same
    // empty state.
    EXPECT_EQ(b.GetBytes(), nullptr);
    EXPECT_TRUE(b.IsReadAtEnd());
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_EQ(b.ReadLong(), 0);
    EXPECT_EQ(b.ReadString(), "");
    b.WriteLong(5);
    b.Clear();
    EXPECT_EQ(b.GetByteSize(), 0);
    EXPECT_EQ(b.GetWriteBitPos(), 0);
    EXPECT_EQ(b.GetBytes(), nullptr);
}
