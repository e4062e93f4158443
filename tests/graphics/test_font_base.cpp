/*
 * Checks the Font base class. SevenFont sets only the four metric fields and a fixed 7-pixel
 * string width, and the tests expect descent, line spacing and single-character widths to be
 * derived from those. BareFont overrides nothing but Duplicate, and the tests expect it to report
 * zero for widths and metrics.
 */
#include <gtest/gtest.h>

#include "graphics/Font.h"

using namespace Kavo;

namespace {
// Measures every character as 7 pixels; everything else is the base class.
class SevenFont : public Font {
public:
    SevenFont() { mAscent = 10, mHeight = 14, mAscentPadding = 2, mLineSpacingOffset = 3; }
    int StringWidth(const std::string& s) override { return 7 * int(s.size()); }
    Font* Duplicate() override { return new SevenFont(*this); }
};
class BareFont : public Font {
public:
    Font* Duplicate() override { return new BareFont(*this); }
};
}  // namespace

TEST(FontBase, MetricsDeriveFromTheFourFields) {
    SevenFont f;
    EXPECT_EQ(f.GetAscent(), 10);
    EXPECT_EQ(f.GetAscentPadding(), 2);
    // Descent 4 is height 14 minus ascent 10; line spacing 17 is height 14 plus offset 3.
    EXPECT_EQ(f.GetDescent(), 4);
    EXPECT_EQ(f.GetHeight(), 14);
    EXPECT_EQ(f.GetLineSpacingOffset(), 3);
    EXPECT_EQ(f.GetLineSpacing(), 17);
}

TEST(FontBase, CharWidthsFallBackToStringWidthWithoutKerning) {
    SevenFont f;
    EXPECT_EQ(f.CharWidth('x'), 7);
    // The kerning variant falls back to the plain width of 7, since SevenFont has no kerning data.
    EXPECT_EQ(f.CharWidthKern('x', 'A'), 7);
    BareFont b;
    EXPECT_EQ(b.StringWidth("abc"), 0);
    EXPECT_EQ(b.CharWidth('a'), 0);
    EXPECT_EQ(b.GetHeight(), 0);
    EXPECT_EQ(b.GetAscent(), 0);
}
