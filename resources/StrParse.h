#pragma once
// Small functions on NUL-terminated strings and a line reader over a text
// buffer. Only the space character counts as white space here.
#include <string>
#include <vector>

// A new[] copy of text including its NUL (the caller delete[]s it); null for null.
char* StrDup(const char* text);
// Past the leading spaces; trailing spaces are overwritten with NUL. Null for null.
char* StrTrim(char* text);
// first := text. At the first delimiter writes NUL and returns the character
// after it; without one returns the text's terminating NUL, or null when the
// text is empty. Null for null.
char* StrCutAt(char* text, char*& first, char delimiter);
// The trimmed, non-empty pieces of a delimited list; returns their number.
int SplitString(const char* text, char delimiter, std::vector<std::string>& out);
// atoi without its undefined overflow: leading white space, a sign and decimal
// digits, a number beyond int's range saturating at its end. 0 for null.
int AtoiSaturated(const char* text);

namespace com_string {

// Reads a text buffer line by line, skipping blank lines, lines of spaces and
// lines that begin with ';'. Tabs read as spaces.
class StrParser_t {
public:
    StrParser_t(const char* buffer, int length);
    virtual ~StrParser_t();
    StrParser_t(const StrParser_t&) = delete;
    StrParser_t& operator=(const StrParser_t&) = delete;

    // A null buffer or a negative length reads as empty.
    void SetText(const char* buffer, unsigned length);
    // The next line worth reading (inside the parser's copy), or null at the end.
    char* NextLine();

private:
    char* mText = nullptr;
    unsigned mLength = 0;
    char* mCursor = nullptr;
};

}  // namespace com_string
