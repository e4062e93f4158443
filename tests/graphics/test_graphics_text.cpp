/*
 * Checks the text operations of Graphics (plain DrawString, DrawColourTaggedString and the
 * word-wrapping calls) against a FakeFont whose fixed widths and metrics make the expected
 * positions and widths easy to work out by hand. Each test builds a fresh Fixture, so font, colour
 * and clip start the same each time. The font records each non-empty draw as a DrawCall. The tests
 * compare those lists, the widths or heights returned, and the colour left in Graphics afterwards.
 * Together the cases cover tag parsing, justification, piece selection, line breaking, clip
 * culling and the height formula.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/Graphics.h"

using namespace Kavo;

namespace {
// One recorded font draw: the text, the pen position given to the font, and the colour with alpha
// masked off, so only red, green and blue are compared.
struct DrawCall {
    std::string text;
    int x, y;
    int rgb;
    bool operator==(const DrawCall& o) const {
        return text == o.text && x == o.x && y == o.y && rgb == o.rgb;
    }
};
// Lets gtest print a mismatching DrawCall readably, with the colour in hex.
std::ostream& operator<<(std::ostream& os, const DrawCall& c) {
    return os << "{\"" << c.text << "\", " << c.x << ", " << c.y << ", " << std::hex << c.rgb
              << std::dec << "}";
}

// Letters 10 px, 'i' 7 px, space 5 px, newline 3 px; ascent 12, padding 2,
// height 16, line spacing 20. Records every non-empty draw.
class FakeFont : public Font {
public:
    std::vector<DrawCall> mCalls;
    // Height 16 plus offset 4 puts wrapped baselines 20 apart unless a call gives its own line
    // spacing.
    FakeFont() { mAscent = 12, mAscentPadding = 2, mHeight = 16, mLineSpacingOffset = 4; }
    static int W(char c) { return c == ' ' ? 5 : c == 'i' ? 7 : c == '\n' ? 3 : 10; }
    int StringWidth(const std::string& s) override {
        int w = 0;
        for (char c : s) w += W(c);
        return w;
    }
    int CharWidthKern(char c, char) override { return W(c); }
    void DrawString(Graphics*, int x, int y, const std::string& s, const Color& c,
                    const Rect&) override {
        // Empty strings are not recorded, so a call that draws nothing leaves mCalls unchanged and
        // whole lists can be compared.
        if (!s.empty()) mCalls.push_back({s, x, y, int(c.ToInt() & 0xFFFFFF)});
    }
    Font* Duplicate() override { return new FakeFont(*this); }
};

// g is declared after mImage and mFont, so both exist when g's initialiser runs; SizedImage gives
// the image its 400 by 400 size before Graphics receives it.
struct Fixture {
    Image mImage;
    FakeFont mFont;
    Graphics g;
    Fixture() : g(SizedImage(mImage)) {
        g.SetFont(&mFont);
        // The alpha of 200 lets tests check that colour tags replace only red, green and blue.
        g.SetColor(Color(0, 0, 255, 200));
    }
    static Image* SizedImage(Image& img) {
        img.mWidth = 400;
        img.mHeight = 400;
        return &img;
    }
};
const int kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00;
}  // namespace

TEST(GraphicsText, DrawStringNeedsAFontAndReadsNoTags) {
    Fixture f;
    f.g.DrawString("a^FF0000^b", 3, 4);
    EXPECT_EQ(f.mFont.mCalls, (std::vector<DrawCall>{{"a^FF0000^b", 3, 4, kBlue}}));
    f.g.SetFont(nullptr);
    f.g.DrawString("x", 0, 0);
    // With no font each text call is expected to draw nothing and return 0; the count of 1 is the
    // draw made before the font was removed.
    EXPECT_EQ(f.g.DrawColourTaggedString("x", 0, 0, 100, -1), 0);
    EXPECT_EQ(f.g.DrawWordWrapped("x", 0, 0), 0);
    EXPECT_EQ(f.mFont.mCalls.size(), 1u);
}

// Each case draws at (0, 50) with width 100 and left justification; "a^FF0000^b^^c" draws "a"
// blue, then "b^c" red at x 10 because "^^" yields one literal caret, for a width of 4 × 10 = 40.
// An unfinished tag such as "^1234" or a trailing "^" ends the text, and "^oldclr^" restores the
// oldColor argument, or the colour before the call when that is -1.
TEST(GraphicsText, ColourTagTable) {
    struct Case {
        const char* text;
        bool tags;
        int oldColor;
        std::vector<DrawCall> calls;
        int width;
        int rgbAfter;
    } cases[] = {
        {"a^FF0000^b^^c", true, -1, {{"a", 0, 50, kBlue}, {"b^c", 10, 50, kRed}}, 40, kRed},
        {"a^FF0000^b^^c", false, -1, {{"a^FF0000^b^^c", 0, 50, kBlue}}, 130, kBlue},
        {"ab^1234", true, -1, {{"ab", 0, 50, kBlue}}, 20, kBlue},
        {"^FF0000^x^oldclr^y", true, 0x00FF00, {{"x", 0, 50, kRed}, {"y", 10, 50, kGreen}}, 20,
         kGreen},
        {"^FF0000^x^oldclr^y", true, -1, {{"x", 0, 50, kRed}, {"y", 10, 50, kBlue}}, 20, kBlue},
        {"x^oabcde^y", true, -1, {{"x", 0, 50, kBlue}, {"y", 10, 50, 0}}, 20, 0},
        {"^zz00Q1!x", true, -1, {{"x", 0, 50, 0x000001}}, 10, 0x000001},  // non-hex count as 0
        {"a^", true, -1, {{"a", 0, 50, kBlue}}, 10, kBlue},
        {"^^", true, -1, {{"^", 0, 50, kBlue}}, 10, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fixture f;
        // Turning mWriteColoredString off makes the whole string, tags included, one plain draw:
        // 13 characters give 130.
        f.g.mWriteColoredString = c.tags;
        EXPECT_EQ(f.g.DrawColourTaggedString(c.text, 0, 50, 100, -1, true, 0, -1, c.oldColor),
                  c.width);
        EXPECT_EQ(f.mFont.mCalls, c.calls);
        // The last tag's colour stays in Graphics after the call, and the alpha of 200 is kept.
        EXPECT_EQ(int(f.g.GetColor().ToInt() & 0xFFFFFF), c.rgbAfter);
        EXPECT_EQ(f.g.GetColor().mAlpha, 200);
    }
}

TEST(GraphicsText, ColourTagsOnlyMeasureWhenNotDrawing) {
    Fixture f;
    // With drawing off the call only measures: "a" plus "bb" gives 30, and the tag changes neither
    // the font calls nor the colour.
    EXPECT_EQ(f.g.DrawColourTaggedString("a^FF0000^bb", 0, 0, 100, -1, false), 30);
    EXPECT_TRUE(f.mFont.mCalls.empty());
    EXPECT_EQ(int(f.g.GetColor().ToInt() & 0xFFFFFF), kBlue);
}

TEST(GraphicsText, JustificationMovesTheWholePiece) {
    struct {
        int just;
        int x;
    } cases[] = {{0, 5 + 31}, {1, 5 + 63}, {-1, 5}, {7, 5}};
    // Width 100 minus "aaai" (10 + 10 + 10 + 7 = 37) leaves 63: justification 0 centres with 63 /
    // 2 = 31, 1 right-aligns with all 63, and -1 or an unknown value such as 7 keeps the left
    // edge.
    for (auto& c : cases) {
        Fixture f;
        EXPECT_EQ(f.g.DrawColourTaggedString("aaai", 5, 9, 100, c.just), 37);
        ASSERT_EQ(f.mFont.mCalls.size(), 1u);
        EXPECT_EQ(f.mFont.mCalls[0].x, c.x) << c.just;
    }
}

TEST(GraphicsText, OffsetAndLengthSelectThePiece) {
    struct {
        int offset, length;
        const char* drawn;
        int width;
    } cases[] = {{1, 1, "b", 10}, {1, -1, "bcd", 30}, {2, 99, "cd", 20},
                 {4, -1, "", 0},  {10, 3, "", 0},    {-5, 2, "ab", 20}};
    // Offset and length pick a substring of "abcd" before drawing; a length past the end is cut
    // there, an offset at or past the end draws nothing and returns 0, and a negative offset
    // starts at the first character.
    for (auto& c : cases) {
        Fixture f;
        EXPECT_EQ(f.g.DrawColourTaggedString("abcd", 0, 0, 100, -1, true, c.offset, c.length),
                  c.width);
        std::string drawn = f.mFont.mCalls.empty() ? "" : f.mFont.mCalls[0].text;
        EXPECT_EQ(drawn, c.drawn) << c.offset << "," << c.length;
    }
}

TEST(GraphicsText, WordWrapTable) {
    // Rect at (10, 100): the first baseline is 100 + 12 - 2 = 110, then every 20.
    struct Case {
        const char* text;
        int width;
        int just;
        std::vector<DrawCall> calls;
        int height;
        int maxWidth;
    } cases[] = {
        {"aa bb cc", 50, -1, {{"aa bb", 10, 110, kBlue}, {"cc", 10, 130, kBlue}}, 34, 60},
        {"aa bb cc", 1000, -1, {{"aa bb cc", 10, 110, kBlue}}, 14, 70},
        {"abcdefgh", 25, -1,
         {{"ab", 10, 110, kBlue}, {"cd", 10, 130, kBlue}, {"ef", 10, 150, kBlue},
          {"gh", 10, 170, kBlue}},
         74, 20},
        {"abc", 5, -1, {{"a", 10, 110, kBlue}, {"b", 10, 130, kBlue}, {"c", 10, 150, kBlue}}, 54,
         10},
        {"ab\ncd", 1000, -1, {{"ab", 10, 110, kBlue}, {"cd", 10, 130, kBlue}}, 34, 23},
        {"ab\n", 1000, -1, {{"ab", 10, 110, kBlue}}, 34, 23},
        {"ab", 1000, -1, {{"ab", 10, 110, kBlue}}, 14, 20},
        {"", 1000, -1, {}, -6, 0},
        // The break is the last space before the overflow; the spaces after it are skipped.
        {"aa   bb", 30, -1, {{"aa  ", 10, 110, kBlue}, {"bb", 10, 130, kBlue}}, 34, 35},
        {"aa bb", 30, 0, {{"aa", 10 + 5, 110, kBlue}, {"bb", 10 + 5, 130, kBlue}}, 34, 35},
        {"aa bb", 30, 1, {{"aa", 10 + 10, 110, kBlue}, {"bb", 10 + 10, 130, kBlue}}, 34, 35},
        {"ab ^12", 1000, -1, {{"ab ", 10, 110, kBlue}}, 14, 25},
        {"ab^", 1000, -1, {{"ab", 10, 110, kBlue}}, 14, 20},
        {"^FF0000^aa bb", 25, -1, {{"aa", 10, 110, kRed}, {"bb", 10, 130, kRed}}, 34, 35},
    };
    // With width 30, "aa" is 20 wide, so centring moves each line by 5 and right justification by
    // 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fixture f;
        int maxWidth = -1;
        // The height returned is ascent minus padding (10), plus 20 for each line after the first,
        // plus the offset 4, so one line gives 14 and two give 34. The empty string counts as no
        // line, 10 − 20 + 4 = −6, while a trailing newline adds a line. maxWidth receives a
        // measured width, such as 10 + 10 + 3 = 23 for "ab\n", where the newline's 3 px count.
        EXPECT_EQ(f.g.DrawWordWrappedInRect(Rect(10, 100, c.width, 0), c.text, -1, c.just,
                                            &maxWidth),
                  c.height);
        EXPECT_EQ(f.mFont.mCalls, c.calls);
        EXPECT_EQ(maxWidth, c.maxWidth);
        EXPECT_EQ(f.g.GetColor(), Color(0, 0, 255, 200));  // tags do not leak out
    }
}

TEST(GraphicsText, WordWrapLineSpacingMaxCharsAndIndent) {
    Fixture f;
    // An explicit line spacing of 7 replaces 20: the second baseline is 10 + 7 = 17 and the height
    // 10 + 7 + 4.
    EXPECT_EQ(f.g.DrawWordWrappedInRect(Rect(0, 0, 30, 0), "aa bb", 7), 10 + 7 + 4);
    EXPECT_EQ(f.mFont.mCalls, (std::vector<DrawCall>{{"aa", 0, 10, kBlue}, {"bb", 0, 17, kBlue}}));

    Fixture n;
    // A maximum of 4 characters ends the text after "aa b", so the second line draws only "b".
    n.g.DrawWordWrappedInRect(Rect(0, 0, 30, 0), "aa bb", -1, -1, nullptr, 4);
    EXPECT_EQ(n.mFont.mCalls, (std::vector<DrawCall>{{"aa", 0, 10, kBlue}, {"b", 0, 30, kBlue}}));
    Fixture none;
    // A maximum of 2 characters lays out only "aa", and the height is that of one line.
    EXPECT_EQ(none.g.DrawWordWrappedInRect(Rect(0, 0, 30, 0), "aa bb", -1, -1, nullptr, 2), 34 - 20);
    EXPECT_EQ(none.mFont.mCalls, (std::vector<DrawCall>{{"aa", 0, 10, kBlue}}));

    // The indent moves the first line and counts against its width.
    Fixture in;
    int last = 40;
    // The int passed in is the first line's indent: 40 leaves 20 of the 60 px for "aa", and on
    // return it holds the last line's width, 20 for "bb".
    in.g.DrawWordWrappedInRect(Rect(0, 0, 60, 0), "aa bb", -1, -1, nullptr, -1, &last);
    EXPECT_EQ(in.mFont.mCalls, (std::vector<DrawCall>{{"aa", 40, 10, kBlue}, {"bb", 0, 30, kBlue}}));
    EXPECT_EQ(last, 20);
    int endsWithNewline = 5;
    in.g.DrawWordWrappedInRect(Rect(0, 0, 60, 0), "a\n", -1, -1, nullptr, -1, &endsWithNewline);
    // Text ending in a newline leaves an empty last line, so its width is 0.
    EXPECT_EQ(endsWithNewline, 0);
}

TEST(GraphicsText, LinesEndedAtASpaceOutsideTheClipAreCountedNotDrawn) {
    Fixture f;
    f.g.SetClipRect(0, 125, 400, 20);  // baselines 110 (above), 130 and 150 (< 125 + 20 + 20)
    // Width 25 fits one word per line, giving baselines 110 to 190; only 130 and 150 fall in the
    // window the clip allows, yet the height still counts all five lines: 10 + 4 × 20 + 4 = 94.
    int h = f.g.DrawWordWrappedInRect(Rect(0, 100, 25, 0), "aa bb cc dd ee", -1, -1);
    EXPECT_EQ(h, 10 + 4 * 20 + 4);
    EXPECT_EQ(f.mFont.mCalls, (std::vector<DrawCall>{{"bb", 0, 130, kBlue},
                                                     {"cc", 0, 150, kBlue},
                                                     {"ee", 0, 190, kBlue}}));  // the last line always
}

TEST(GraphicsText, DrawWordWrappedAndMeasure) {
    Fixture f;
    f.g.Translate(0, 0);
    // DrawWordWrapped takes the first baseline itself, so "aa" lands at y 50 rather than 50 plus
    // the ascent.
    EXPECT_EQ(f.g.DrawWordWrapped("aa bb", 3, 50, 30), 34);
    EXPECT_EQ(f.mFont.mCalls, (std::vector<DrawCall>{{"aa", 3, 50, kBlue}, {"bb", 3, 70, kBlue}}));
    EXPECT_EQ(f.g.DrawWordWrapped("", 0, 0), 12 - 2 + 4 - 20);
    int maxWidth = 0;
    // MeasureWordWrappedHeight lays out three lines at width 30 without drawing: 10 + 2 × 20 + 4 =
    // 54.
    EXPECT_EQ(f.g.MeasureWordWrappedHeight(30, "aa bb cc", -1, &maxWidth), 54);
    EXPECT_EQ(maxWidth, 35);
}
