/*
 * String helpers that work in place on char buffers, and a line reader. SplitString cuts a StrDup
 * copy at each delimiter and trims every piece with StrTrim. StrParser_t keeps its own
 * NUL-terminated copy in which line breaks become NULs, so NextLine can hand out pointers into it
 * until the next SetText or destruction.
 */
#include "resources/StrParse.h"

#include <climits>
#include <cstdlib>
#include <cstring>

char* StrDup(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// The result may point past the start, so the caller must delete[] the original pointer, not the
// one returned.
char* StrTrim(char* text) {
    if (!text) return nullptr;
    while (*text == ' ') ++text;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    return text;
}

char* StrCutAt(char* text, char*& first, char delimiter) {
    first = text;
    if (!text) return nullptr;
    if (!*text) return nullptr;
    char* d = std::strchr(text, delimiter);
    // A NUL delimiter would make strchr find the terminator, so it counts as no delimiter.
    if (!d || delimiter == '\0') return text + std::strlen(text);
    *d = '\0';
    return d + 1;
}

int AtoiSaturated(const char* text) {
    if (text == nullptr) return 0;
    // An overflow gives LLONG_MAX or LLONG_MIN, which then clamp; "3000000000" gives INT_MAX.
    const long long value = std::strtoll(text, nullptr, 10);  // saturates at long long's range
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

int SplitString(const char* text, char delimiter, std::vector<std::string>& out) {
    out.clear();
    // "a, ,b" with ',' yields "a" and "b" and returns 2; a NUL delimiter makes the whole text one
    // piece.
    if (!text || !*text) return 0;
    char* copy = StrDup(text);
    char* piece = copy;
    for (;;) {
        char* d = delimiter ? std::strchr(piece, delimiter) : nullptr;
        if (d) *d = '\0';
        const char* trimmed = StrTrim(piece);
        if (*trimmed) out.emplace_back(trimmed);
        if (!d) break;
        piece = d + 1;
    }
    delete[] copy;
    return int(out.size());
}

namespace com_string {

StrParser_t::StrParser_t(const char* buffer, int length) {
    SetText(buffer, length < 0 ? 0u : unsigned(length));
}

StrParser_t::~StrParser_t() { delete[] mText; }

void StrParser_t::SetText(const char* buffer, unsigned length) {
    delete[] mText;
    if (!buffer) length = 0;
    mLength = length;
    // The extra byte keeps the last line terminated even without a final line break.
    mText = new char[size_t(length) + 1];
    if (length) std::memcpy(mText, buffer, length);
    mText[length] = '\0';
    for (unsigned i = 0; i < length; ++i) {
        char& c = mText[i];
        if (c == '\t')
            c = ' ';
        else if (c == '\r' || c == '\n')
            c = '\0';
    }
    mCursor = mText;
}

char* StrParser_t::NextLine() {
    char* const end = mText + mLength;
    for (;;) {
        while (mCursor < end && *mCursor == '\0') ++mCursor;
        if (mCursor >= end) return nullptr;
        char* line = mCursor;
        while (mCursor < end && *mCursor != '\0') ++mCursor;
        // Only a ';' in the first column marks a comment; " ;x" is returned as a line.
        if (line[0] == ';') continue;
        bool blank = true;
        for (const char* p = line; *p; ++p)
            if (*p != ' ') {
                blank = false;
                break;
            }
        if (blank) continue;
        return line;
    }
}

}  // namespace com_string
