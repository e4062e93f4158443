/*
 * Parses integers and rectangles from UI text values without overflow. UiParseInt takes either a
 * 0x-prefixed hexadecimal number or an optional minus sign and decimal digits. It checks every
 * character before it converts anything. UiParseRect reads up to four comma-separated numbers and
 * clamps each one to the coordinate range. The Ini helpers trim the raw value and feed it to these
 * parsers.
 */
#include "ui/UiValues.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "app/Common.h"
#include "resources/IniFile.h"

namespace Kavo {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits from text[i], saturated to int's range with the sign.
int SaturatedDecimal(const std::string& text, size_t& i, bool negative) {
    // Growth stops once value passes INT_MAX+1, so the int64 never overflows, but the digits are
    // still consumed so i ends past the number. For example, "99999999999" stops growing after ten
    // digits and returns INT_MAX.
    int64_t value = 0;
    while (i < text.size() && IsDigit(text[i])) {
        if (value <= int64_t(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
        ++i;
    }
    // INT_MAX+1 is allowed for a negative number, so "-2147483648" gives INT_MIN exactly.
    if (negative) return value > int64_t(INT_MAX) + 1 ? INT_MIN : int(-value);
    return value > INT_MAX ? INT_MAX : int(value);
}

}  // namespace

bool UiParseInt(const std::string& text, int& out) {
    out = 0;
    if (text.empty()) return false;
    // A bare "0x" runs no loop iterations and parses as 0, returning true.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t value = 0;
        for (size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            uint64_t d;
            if (c >= '0' && c <= '9') d = uint64_t(c - '0');
            else if (c >= 'a' && c <= 'f') d = uint64_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = uint64_t(c - 'A' + 10);
            else return false;
            value = value * 16 + d;
            // Capping at 2^32 keeps value*16 inside uint64 and marks the number as saturated;
            // "0x1FFFFFFFF" therefore gives -1.
            if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // stays saturated
        }
        // Up to 32 bits are taken as a bit pattern, so "0xFF000000" comes out as a negative int.
        out = value > 0xFFFFFFFFull ? -1 : int(uint32_t(value));
        return true;
    }
    size_t i = 0;
    // Only '-' counts as a sign here, while UiParseRect also accepts '+'. A lone "-" has no digits
    // to reject and parses as 0.
    const bool negative = text[0] == '-';
    if (negative) i = 1;
    for (size_t j = i; j < text.size(); ++j)
        if (!IsDigit(text[j])) return false;
    out = SaturatedDecimal(text, i, negative);
    return true;
}

int UiClampCoordinate(int value) { return std::clamp(value, -kUiCoordinateLimit, kUiCoordinateLimit); }

Rect UiParseRect(const std::string& text, int* count) {
    int values[4] = {0, 0, 0, 0};
    int read = 0;
    size_t i = 0;
    while (read < 4) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        if (i >= text.size() || !IsDigit(text[i])) break;
        values[read++] = UiClampCoordinate(SaturatedDecimal(text, i, negative));
        if (read < 4) {
            // A comma must follow a number directly, with no blanks between them. For example, "10
            // ,20" reads only 10 and gives a count of 1.
            if (i >= text.size() || text[i] != ',') break;
            ++i;
        }
    }
    if (count != nullptr) *count = read;
    return Rect(values[0], values[1], values[2], values[3]);
}

std::string IniReadString(const IniSection& section, const std::string& key) {
    std::string value;
    section.GetString(key, "", value);
    return Trim(value);
}

int IniReadInt(const IniSection& section, const std::string& key, int def) {
    if (!section.HasKey(key)) return def;
    int value;
    // A malformed value yields def, not the 0 that UiParseInt leaves in value.
    return UiParseInt(IniReadString(section, key), value) ? value : def;
}

Rect IniReadRect(const IniSection& section, const std::string& key) {
    return UiParseRect(IniReadString(section, key));
}

}  // namespace Kavo
