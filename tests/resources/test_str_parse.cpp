/*
 * Tests the in-place C-string helpers and the line parser: trimming, cutting at a separator,
 * duplicating, splitting into trimmed pieces, and walking a text buffer line by line while
 * skipping blank and comment lines.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/StrParse.h"

using Strings = std::vector<std::string>;

TEST(StrTrim, InPlace) {
    // StrTrim writes a terminator after the last non-space and returns a pointer past the leading
    // spaces. The result therefore points into the original buffer.
    char word[] = "  word  ";
    char* t = StrTrim(word);
    EXPECT_EQ(t, word + 2);
    EXPECT_STREQ(t, "word");
    EXPECT_EQ(word[6], '\0');
    char spaces[] = "   ";
    EXPECT_STREQ(StrTrim(spaces), "");
    char tab[] = "\tx\t";  // only spaces are white space here
    EXPECT_STREQ(StrTrim(tab), "\tx\t");
    EXPECT_EQ(StrTrim(nullptr), nullptr);
}

TEST(StrCutAt, Table) {
    char kv[] = "key=value";
    char* first = nullptr;
    char* rest = StrCutAt(kv, first, '=');
    EXPECT_STREQ(first, "key");
    EXPECT_STREQ(rest, "value");
    char plain[] = "novalue";
    rest = StrCutAt(plain, first, '=');
    // Without the separator, first is the whole string and the returned rest points at its
    // terminator. An empty or null string returns null instead.
    EXPECT_EQ(rest, plain + 7);
    EXPECT_EQ(first, plain);
    char empty[] = "";
    EXPECT_EQ(StrCutAt(empty, first, '='), nullptr);
    EXPECT_EQ(first, empty);
    EXPECT_EQ(StrCutAt(nullptr, first, '='), nullptr);
}

TEST(StrDup, CopiesOrNull) {
    char* c = StrDup("abc");
    EXPECT_STREQ(c, "abc");
    // The copy is allocated with new[], so the caller frees it with delete[].
    delete[] c;
    EXPECT_EQ(StrDup(nullptr), nullptr);
}

TEST(SplitString, Table) {
    struct Case {
        const char* text;
        Strings pieces;
    } cases[] = {
        {"1,2,3", {"1", "2", "3"}},
        {"", {}},
        {",", {}},
        {"word", {"word"}},
        {" a , b ,c ", {"a", "b", "c"}},
        {"a,,b", {"a", "b"}},
        {",a,", {"a"}},
        {"a,   ,b", {"a", "b"}},
    };
    for (const Case& c : cases) {
        // The stale entry shows that SplitString clears its output. Pieces are trimmed of spaces,
        // empty ones are dropped, and the return value is the piece count.
        Strings out{"stale"};
        EXPECT_EQ(SplitString(c.text, ',', out), int(c.pieces.size())) << c.text;
        EXPECT_EQ(out, c.pieces) << c.text;
    }
    Strings out{"stale"};
    EXPECT_EQ(SplitString(nullptr, ',', out), 0);
    EXPECT_TRUE(out.empty());
}

namespace {
Strings AllLines(const std::string& text) {
    com_string::StrParser_t p(text.data(), int(text.size()));
    Strings lines;
    while (char* l = p.NextLine()) lines.emplace_back(l);
    // Once the text is used up, NextLine keeps returning null.
    EXPECT_EQ(p.NextLine(), nullptr);
    return lines;
}
}  // namespace

TEST(StrParser, Table) {
    // Blank lines and lines whose first character is ";" are skipped, but an indented ";" is
    // ordinary text. Tabs become spaces, and a NUL ends a line the way a newline does.
    struct Case {
        std::string text;
        Strings lines;
    } cases[] = {
        {"a\r\n\r\n;c\r\n   \r\nb", {"a", "b"}},
        {"x\ty\n\t\t\nz", {"x y", "z"}},
        {"last", {"last"}},
        {"  ;not a comment \n", {"  ;not a comment "}},
        {std::string("one\0two", 7), {"one", "two"}},
        {"", {}},
        {"\n\n\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(AllLines(c.text), c.lines) << c.text;
}

TEST(StrParser, SetTextReplacesAndBadLengthsReadEmpty) {
    com_string::StrParser_t p("first\nline", 10);
    EXPECT_STREQ(p.NextLine(), "first");
    p.SetText("other", 5);
    EXPECT_STREQ(p.NextLine(), "other");
    EXPECT_EQ(p.NextLine(), nullptr);
    // A negative length or null text yields no lines at all.
    com_string::StrParser_t negative("abc", -5);
    EXPECT_EQ(negative.NextLine(), nullptr);
    com_string::StrParser_t null(nullptr, 10);
    EXPECT_EQ(null.NextLine(), nullptr);
}
