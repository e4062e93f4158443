/*
 * Tests of SysFont: face metrics, measuring without kerning, fallback for a missing family,
 * duplication, and what DrawString hands to its target. Each drawing test gives a Graphics a
 * RecordingImage and checks the single blit it records: its position, its size and the colour and
 * alpha of each pixel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FontTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "platform/FontFace.h"

using namespace Kavo;

using fonttest::RecordingImage;

TEST(SysFont, PointSizeAndMetricsOfTheFace) {
    SysFont f("Arial", 12);
    // At 12 points the face reports a character height of 16. Height and ascent come straight from
    // the face, and with zero padding and offset the line spacing equals the height.
    EXPECT_EQ(f.mFace->Desc().mCharHeight, 16);
    EXPECT_EQ(f.GetHeight(), f.mFace->Height());
    EXPECT_EQ(f.GetAscent(), f.mFace->Ascent());
    EXPECT_GT(f.GetHeight(), 16 - 1);
    EXPECT_EQ(f.GetAscentPadding(), 0);
    EXPECT_EQ(f.GetLineSpacingOffset(), 0);
    EXPECT_EQ(f.GetLineSpacing(), f.GetHeight());
}

TEST(SysFont, MeasuresWithoutKerning) {
    SysFont f("Tahoma", 10);
    EXPECT_EQ(f.StringWidth(""), 0);
    EXPECT_EQ(f.StringWidth("AV"), f.CharWidth('A') + f.CharWidth('V'));
    // A kerning pair changes nothing: 'V' before 'A' is as wide as 'V' alone.
    EXPECT_EQ(f.CharWidthKern('V', 'A'), f.CharWidth('V'));
    // Lines are measured separately; the widest counts.
    EXPECT_EQ(f.StringWidth("ab\nabcd\nc"), f.StringWidth("abcd"));
}

TEST(SysFont, MissingFaceFallsBackAndMeasuresNonZero) {
    SysFont f("Quillory Missing Face", 12, true, true, true);
    EXPECT_GT(f.GetHeight(), 0);
    EXPECT_GT(f.GetAscent(), 0);
    EXPECT_GT(f.StringWidth("Hello"), 0);
    // A family that cannot be found loads the fallback family, and its metrics and widths stay
    // positive.
    EXPECT_EQ(f.mFace->LoadedFamily(), plat::kFallbackFontFamily);
}

TEST(SysFont, DuplicateKeepsMetricsButDropsShadowAndDoubleDraw) {
    SysFont f("Arial", 14, true);
    f.mDrawShadow = true;
    f.mDoubleDraw = true;
    // The caller owns the returned Font, and it must still be a SysFont.
    std::unique_ptr<Font> d(f.Duplicate());
    auto* s = dynamic_cast<SysFont*>(d.get());
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->mDrawShadow);
    EXPECT_FALSE(s->mDoubleDraw);
    EXPECT_EQ(s->GetHeight(), f.GetHeight());
    EXPECT_EQ(s->GetAscent(), f.GetAscent());
    EXPECT_EQ(s->StringWidth("Bold"), f.StringWidth("Bold"));
}

TEST(SysFont, MemoryPathAlphaIsCoverageAndColourIsTheTextColour) {
    SysFont f("DejaVu Sans", 12);
    RecordingImage dest;
    Graphics g(&dest);
    g.Translate(5, 0);
    f.DrawString(&g, 10, 40, "Wg", Color(200, 30, 90, 255), g.GetClipRect());
    ASSERT_EQ(dest.mBlits.size(), 1u);
    const auto& b = dest.mBlits[0];
    // The 5-pixel translation moves x from 10 to 15. The y argument is the baseline, so the blit's
    // top is 40 minus the ascent.
    EXPECT_EQ(b.x, 15);
    EXPECT_EQ(b.y, 40 - f.GetAscent());
    ASSERT_EQ(b.width, f.StringWidth("Wg"));
    ASSERT_EQ(b.height, f.GetHeight());
    std::vector<uint8_t> cov(size_t(b.width) * b.height, 0);
    // Renders the same text's coverage into a buffer shaped like the blit, with a stride of one
    // width, to compare pixel by pixel.
    f.mFace->RenderCoverage("Wg", 0, 0, cov.data(), b.width, b.height, b.width);
    int covered = 0;
    for (size_t i = 0; i < cov.size(); ++i) {
        uint32_t p = b.pixels[i];
        if (cov[i] == 0) {
            EXPECT_EQ(p, 0u) << i;
        } else {
            ++covered;
            EXPECT_EQ(p >> 24, cov[i]) << i;
            // 0xC81E5A is the text colour (200, 30, 90); uncovered pixels are all zero, alpha
            // included.
            EXPECT_EQ(p & 0xFFFFFF, 0xC81E5Au) << i;
        }
    }
    // Requiring more than 20 covered pixels keeps the loop from passing on an almost empty blit.
    EXPECT_GT(covered, 20);
}

TEST(SysFont, ShadowLiesUnderTheText) {
    SysFont f("DejaVu Sans", 36);
    f.mDrawShadow = true;
    RecordingImage dest;
    Graphics g(&dest);
    f.DrawString(&g, 0, 60, "l", Color(255, 255, 255), g.GetClipRect());
    ASSERT_EQ(dest.mBlits.size(), 1u);
    const auto& b = dest.mBlits[0];
    int white = 0, black = 0;
    for (uint32_t p : b.pixels) {
        // Opaque white pixels belong to the stem and opaque black ones to the shadow.
        if (p == 0xFFFFFFFFu) ++white;
        if (p == 0xFF000000u) ++black;
    }
    EXPECT_GT(white, 5);  // the stem in front
    EXPECT_GT(black, 0);  // the shadow peeks out right and below
}

TEST(SysFont, NothingIsDrawnForEmptyTextOrIntoNullImage) {
    SysFont f("Arial", 12);
    RecordingImage dest;
    Graphics g(&dest);
    f.DrawString(&g, 0, 20, "", Color::Black, g.GetClipRect());
    EXPECT_TRUE(dest.mBlits.empty());
    Graphics n(nullptr);
    // There is no expectation here: the test passes if drawing into a null image returns.
    f.DrawString(&n, 0, 20, "abc", Color::Black, n.GetClipRect());
}

TEST(SysFont, AbsurdPointSizesMeasureButAreNotRendered) {
    // A line at 100000 points is far larger than any image: it once asked for
    // about 100 GB of text buffers and ended the program.
    SysFont f("DejaVu Sans", 100000);
    EXPECT_GT(f.GetHeight(), 100000);
    EXPECT_GT(f.StringWidth("Hello"), 100000);
    RecordingImage dest;
    Graphics g(&dest);
    f.DrawString(&g, 0, 20, "Hello", Color::White, g.GetClipRect());
    // Nothing is blitted at 100000 points, while 200 points still yields exactly one blit.
    EXPECT_TRUE(dest.mBlits.empty());
    // A size that still fits is drawn as before.
    SysFont aLarge("DejaVu Sans", 200);
    aLarge.DrawString(&g, 0, 20, "Hello", Color::White, g.GetClipRect());
    EXPECT_EQ(dest.mBlits.size(), 1u);
}
