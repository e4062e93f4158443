#pragma once
// Reading values of UI description and style files: trimmed strings, integers
// and rectangles. Numbers never overflow: a decimal number outside int's range
// saturates, a hexadecimal one is a 32-bit pattern (more than 32 bits
// saturate to 0xFFFFFFFF). Positions and sizes are held inside
// +-kUiCoordinateLimit, so the sums the widgets make of them (x + width, a
// centre minus half a size) stay inside int.
#include <string>

#include "graphics/Color.h"

class IniSection;

namespace Kavo {

constexpr int kUiCoordinateLimit = 1000000;

// A position or size held inside +-kUiCoordinateLimit.
int UiClampCoordinate(int value);

// An optional '-' and decimal digits, or "0x"/"0X" and hexadecimal digits.
// False, with out 0, for an empty text or any other character.
bool UiParseInt(const std::string& text, int& out);
// "%d,%d,%d,%d" as x, y, width, height: each number may have blanks and a
// sign before it; reading stops at the first number or comma that is not
// there, leaving the rest 0 ("10,20" gives 10, 20, 0, 0). Each number is a
// coordinate (UiClampCoordinate). `count`, when given, receives how many
// numbers were read.
Rect UiParseRect(const std::string& text, int* count = nullptr);

// The key's value trimmed, or empty when the key is missing.
std::string IniReadString(const IniSection& section, const std::string& key);
// UiParseInt of the trimmed value; def when the key is missing or malformed.
int IniReadInt(const IniSection& section, const std::string& key, int def);
// UiParseRect of the value; zeros when the key is missing.
Rect IniReadRect(const IniSection& section, const std::string& key);

}  // namespace Kavo
