#pragma once
// Text helpers of the descriptor reader: case, numbers and whole-file reads.
#include <cctype>
#include <cstdio>
#include <string>

namespace Kavo {

inline std::string DescToUpper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Optional '-', then decimal digits or "0x"/"0X" and hex digits. A lone '-'
// gives 0; values wrap like 32-bit arithmetic.
inline bool DescStringToInt(const std::string& s, int* out) {
    *out = 0;
    if (s.empty()) return false;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        unsigned v = 0;
        for (size_t i = 2; i < s.size(); ++i) {
            char c = s[i];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            v = v * 16 + unsigned(d);
        }
        *out = int(v);
        return true;
    }
    size_t i = 0;
    bool neg = s[0] == '-';
    if (neg) i = 1;
    unsigned v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + unsigned(s[i] - '0');
    }
    *out = int(neg ? 0u - v : v);
    return true;
}

// Optional '-', digits, optionally '.' and more digits; no exponent.
inline bool DescStringToDouble(const std::string& s, double* out) {
    *out = 0;
    if (s.empty()) return false;
    size_t i = 0;
    bool neg = s[0] == '-';
    if (neg) i = 1;
    double v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
    if (i < s.size() && s[i] == '.') {
        double w = 0.1;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            v += (s[i] - '0') * w;
            w *= 0.1;
        }
    }
    if (i != s.size()) return false;
    *out = neg ? -v : v;
    return true;
}

// Reads a whole file opened for reading in text mode.
inline bool DescReadFile(const std::string& path, std::string* text) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    std::fclose(f);
    return true;
}

}  // namespace Kavo
