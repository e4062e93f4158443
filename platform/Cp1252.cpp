/*
 * Converts between Windows-1252 bytes and UTF-8. Decoding maps each byte to a code point and
 * encodes it in at most three UTF-8 bytes. Encoding decodes UTF-8 sequences by hand and looks each
 * code point up in the same table, writing '?' where there is no byte.
 */
#include "platform/Cp1252.h"

#include <cstdint>

namespace plat {

namespace {

// Code points of bytes 0x80..0x9F; undefined bytes map to themselves.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only 0x80..0x9F go through the table; every other byte is already its own code point.
uint32_t CodePointOf(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b; }

// Emits one to three bytes; four are never needed because every code point from CodePointOf is
// below 0x10000. Example: 0xE9 gives 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char ByteOf(uint32_t cp) {
    // 0xA0..0xFF and ASCII map straight back. Other code points need a linear search of the 32
    // entries, so the five pass-through bytes round-trip too.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    // Reserves one byte per input byte; output grows past that for any byte at or above 0x80.
    out.reserve(text.size());
    for (unsigned char b : text) AppendUtf8(out, CodePointOf(b));
    return out;
}

std::string Utf8ToCp1252(const std::string& text) {
    std::string out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra;
        uint32_t cp;
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // All continuation bytes must lie inside the text. Example: a lone 0xC3 at the end (i=0,
        // n=1) fails 0+1<1 and becomes '?'.
        bool ok = i + static_cast<size_t>(extra) < n;
        size_t j = i + 1;
        for (int k = 0; ok && k < extra; ++k, ++j) {
            const auto c = static_cast<unsigned char>(text[j]);
            if ((c & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        // Only the lead byte is consumed, so a following ASCII byte that broke the sequence is
        // read again as itself.
        if (!ok) {
            out += '?';
            ++i;  // resynchronise on the next byte
            continue;
        }
        // Four-byte sequences decode to code points of 0x10000 and above, which ByteOf never
        // finds, giving '?'.
        out += ByteOf(cp);
        i = j;
    }
    return out;
}

}  // namespace plat
