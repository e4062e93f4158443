/*
 * Implements the helpers declared in Common.h on top of the standard library and the plat layer.
 * Text is handled byte by byte: case mapping and trimming apply the <cctype> functions to each
 * byte, and wide conversion maps each byte to the character of the same value. The integer parsers
 * accumulate in uint32_t, so oversized numbers wrap instead of failing. Path helpers accept either
 * slash, and GetPathFrom resolves a relative path against a base folder.
 */
#include "app/Common.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/Debug.h"
#include "platform/DxResult.h"
#include "platform/Files.h"

namespace Kavo {

namespace {

// Empty until SetAppDataFolder stores a folder.
std::string gAppDataFolder;

bool IsSlash(char c) { return c == '\\' || c == '/'; }

size_t LastSlash(const std::string& s) { return s.find_last_of("\\/"); }

}  // namespace

// Formats into a 160-byte stack buffer first; only text of 160 characters or more needs a second
// pass. The va_list is copied for each pass because vsnprintf consumes it. A formatting error
// gives an empty string.
std::string vStrFormat(const char* format, va_list args) {
    char small[160];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    // Exactly the size the text needs.
    std::string out(size_t(n), '\0');
    va_copy(copy, args);
    // A size of n+1 lets vsnprintf put its terminator in the string's own null slot at data()[n].
    std::vsnprintf(out.data(), out.size() + 1, format, copy);
    va_end(copy);
    return out;
}

std::string StrFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vStrFormat(format, args);
    va_end(args);
    return s;
}

void OutputDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vStrFormat(format, args);
    va_end(args);
    plat::OutputDebugString(s.c_str());
}

std::string StringToUpper(const std::string& s) {
    std::string r(s);
    for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string StringToLower(const std::string& s) {
    std::string r(s);
    for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::wstring StringToWString(const std::string& s) {
    std::wstring w;
    w.reserve(s.size());
    for (char c : s) w += wchar_t(static_cast<unsigned char>(c));
    return w;
}

std::string StringToAppString(const std::string& s) { return s; }

std::wstring AppStringToWString(const std::string& s) { return StringToWString(s); }

std::string WStringToString(const std::wstring& w) {
    std::string s;
    s.reserve(w.size());
    for (wchar_t c : w) s += (c >= 0 && c <= 255) ? char(static_cast<unsigned char>(c)) : '?';
    return s;
}

std::string WStringToAppString(const std::wstring& w) { return WStringToString(w); }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The sum is formed in 64 bits so it cannot overflow before clamping: INT_MAX + 1 gives INT_MAX.
int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}

// A comma goes before each digit whose count of remaining digits is a multiple of 3. For 1234567
// that is before '2' (6 left) and '5' (3 left).
std::string CommaSeparate(int n) {
    if (n < 0) return std::string();
    std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Tries each start position in turn. An empty word matches at 0, unless text is also empty, in
// which case the loop never runs and -1 results.
int StrFindNoCase(const char* text, const char* word) {
    if (!text || !word) return -1;
    const std::string t(text), w(word);
    for (size_t i = 0; i < t.size(); ++i) {
        if (i + w.size() > t.size()) break;
        size_t k = 0;
        while (k < w.size() && std::tolower(static_cast<unsigned char>(t[i + k])) ==
                                   std::tolower(static_cast<unsigned char>(w[k])))
            ++k;
        if (k == w.size()) return int(i);
    }
    return -1;
}

// Compares lowercased bytes; with a common prefix the shorter string is less, so "ab" < "ABC".
bool StringLessNoCase(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// Accepts 0x or 0X followed by hex digits, or an optional '-' followed by decimal digits; there is
// no '+', no spaces and no sign on hex. "0x" alone and "-" alone succeed with 0. "-5" becomes
// int(0u-5) = -5, and "4294967297" wraps to 1. A failure leaves out at 0.
bool StringToInt(const std::string& text, int& out) {
    out = 0;
    if (text.empty()) return false;
    // Accumulated unsigned, so an oversized number wraps instead of overflowing.
    uint32_t value = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (size_t i = 2; i < text.size(); ++i) {
            char c = text[i];
            uint32_t d;
            if (c >= '0' && c <= '9') d = uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
            else return false;
            value = value * 16 + d;
        }
        out = int(value);
        return true;
    }
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint32_t(c - '0');
    }
    out = int(negative ? 0u - value : value);
    return true;
}

// Accepts an optional '-', digits and at most one point, with no exponent. "-" and "." succeed
// with 0. Each fractional digit adds digit times a weight multiplied by 0.1 per place, so the last
// bits can differ from strtod.
bool StringToDouble(const std::string& text, double& out) {
    out = 0;
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    double value = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (i < text.size()) {  // the point
        double weight = 0.1;
        for (++i; i < text.size(); ++i) {
            char c = text[i];
            if (c < '0' || c > '9') return false;
            value += (c - '0') * weight;
            weight *= 0.1;
        }
    }
    out = negative ? -value : value;
    return true;
}

// Takes no prefix or sign, and an empty string succeeds with 0. Shifting keeps only the last 8
// digits: "123456789" gives 0x23456789.
bool HexStringToInt(const std::string& text, int& out) {
    out = 0;
    uint32_t value = 0;
    for (char c : text) {
        uint32_t d;
        if (c >= '0' && c <= '9') d = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
        else return false;
        value = (value << 4) | d;
    }
    out = int(value);
    return true;
}

std::string GetFileNamePart(const std::string& path) {
    size_t s = LastSlash(path);
    return s == std::string::npos ? path : path.substr(s + 1);
}

std::string GetFileName(const std::string& path, bool noExtension) {
    std::string name = GetFileNamePart(path);
    if (noExtension) {
        size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.resize(dot);
    }
    return name;
}

std::string GetFileDir(const std::string& path, bool keepSlash) {
    size_t s = LastSlash(path);
    if (s == std::string::npos) return std::string();
    return path.substr(0, keepSlash ? s + 1 : s);
}

std::string RemoveTrailingSlash(const std::string& path) {
    if (!path.empty() && IsSlash(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

std::string AddTrailingSlash(const std::string& path, bool backslash) {
    if (path.empty() || IsSlash(path.back())) return path;
    return path + (backslash ? '\\' : '/');
}

// A path with a drive letter comes back unchanged. Leading components of the path are applied to
// base: "." is skipped, ".." drops the last folder (or appends ".." when that folder is itself
// ".."), and an empty component resets to the root. The first ordinary component ends the walk.
// The slash is '\' if either string contains one, otherwise '/', and every slash in the result is
// made that kind. Example: "../b/c.txt" from "C:\x\y" gives "C:\x\b\c.txt".
std::string GetPathFrom(const std::string& path, const std::string& base) {
    if (path.size() >= 2 && path[1] == ':') return path;
    const char slash =
        (path.find('\\') != std::string::npos || base.find('\\') != std::string::npos) ? '\\'
                                                                                        : '/';
    std::string drive;
    std::string folder = base;
    if (folder.size() >= 2 && folder[1] == ':') {
        drive = folder.substr(0, 2);
        folder.erase(0, 2);
    }
    if (!folder.empty() && !IsSlash(folder.back())) folder += slash;
    std::string rest = path;
    while (!folder.empty()) {
        size_t s = rest.find_first_of("\\/");
        if (s == std::string::npos) break;
        std::string comp = rest.substr(0, s);
        rest.erase(0, s + 1);
        if (comp.empty()) {
            folder.assign(1, slash);
            break;
        }
        if (comp == ".") continue;
        if (comp == "..") {
            // The folder ends in a slash: find the component before it.
            size_t end = folder.size() - 1;
            size_t prev = end == 0 ? std::string::npos : folder.find_last_of("\\/", end - 1);
            size_t start = prev == std::string::npos ? 0 : prev + 1;
            if (folder.compare(start, end - start, "..") == 0 && end - start == 2)
                folder += ".." + std::string(1, slash);
            else
                folder.resize(start);
            continue;
        }
        folder += comp + slash;
        break;
    }
    std::string result = drive + folder + rest;
    const char other = slash == '\\' ? '/' : '\\';
    for (char& c : result)
        if (c == other) c = slash;
    return result;
}

void MkDir(const std::string& path) {
    if (!path.empty()) plat::MakeDirs(path);
}

// Paths shorter than 2 characters are refused, so an empty string or a lone slash is never
// deleted.
bool Deltree(const std::string& path) {
    if (path.size() < 2) return false;
    // Only folders are walked; a symbolic link given here is removed as a link.
    if (!plat::DirExists(path)) return false;
    return plat::DeleteTree(path);
}

std::string GetAppDataFolder() { return gAppDataFolder; }

void SetAppDataFolder(const std::string& path) {
    gAppDataFolder = path;
    if (!path.empty() && !IsSlash(path.back())) gAppDataFolder += '\\';
}

// A wildcard in the last component lists the matches and takes the first listed entry's time. The
// 64-bit time is narrowed to int.
int GetFileWriteTime(const std::string& path) {
    const std::string name = GetFileNamePart(path);
    if (name.find_first_of("*?") != std::string::npos) {
        std::vector<plat::DirEntry> entries;
        if (!plat::ListDir(path, entries) || entries.empty()) return 0;
        return int(entries.front().writeTime);
    }
    int64_t t = 0;
    if (!plat::GetWriteTime(path, t)) return 0;
    return int(t);
}

bool AllowAllAccess(const std::string&) { return true; }

bool IsWin9x() { return false; }

bool IsVistaOrLater() { return true; }

// An unknown code prints as unsigned hex without a prefix: -1 gives "ffffffff".
std::string GetDirectXErrorName(int32_t code) {
    if (const char* name = plat::ResultCodeName(code)) return name;
    return StrFormat("%x", uint32_t(code));
}

}  // namespace Kavo
