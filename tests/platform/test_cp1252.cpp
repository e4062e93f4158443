/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 in both directions, including that
 * every nonzero byte survives a round trip and that bad UTF-8 turns into question marks.
 */
#include <gtest/gtest.h>

#include "platform/Cp1252.h"

using plat::Cp1252ToUtf8;
using plat::Utf8ToCp1252;

TEST(Cp1252, RoundTripsEveryByte) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, KnownCharacters) {
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(Utf8ToCp1252("\xE2\x80\x9C" "x" "\xE2\x80\x9D"), "\x93x\x94");
}

TEST(Cp1252, MalformedUtf8BecomesQuestionMarks) {
    const struct {
        std::string in, out;
    } cases[] = {{"\xC3", "?"}, {"a\xE2\x82", "a??"}, {"\xFF" "b", "?b"}, {"\xC3(", "?("}, {"\xF0\x9F\x98\x80", "?"}};
    for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1252(c.in), c.out);
}
