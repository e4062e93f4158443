#pragma once
// Conversion between the program's 8-bit texts (Windows-1252) and UTF-8, the
// encoding of the desktop's clipboard, window titles and text input.
#include <string>

namespace plat {

// Each byte of `text` as its Windows-1252 character in UTF-8. Bytes 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D, which Windows-1252 leaves undefined, pass through
// as the code points of the same value.
std::string Cp1252ToUtf8(const std::string& text);

// UTF-8 to Windows-1252; a code point without a byte in the code page becomes
// '?', and so does every malformed sequence.
std::string Utf8ToCp1252(const std::string& text);

}  // namespace plat
