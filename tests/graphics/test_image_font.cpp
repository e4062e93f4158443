#include <gtest/gtest.h>

#include <memory>

#include "FontTestSupport.h"
#include "graphics/Graphics.h"

using namespace Kavo;
using namespace fonttest;

namespace {
const char* kBase =
    "SetDefaultPointSize 12;\n"
    "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
    "LayerSetImageMap Main ('a' 'b' 'c' 'd') ((0 0 10 12) (10 0 10 12) (20 0 10 12) (30 0 10 12));\n"
    "LayerSetCharWidths Main ('a' 'b' 'c' 'd' ' ') (10 10 10 10 4);\n"
    "LayerSetAscent Main 9; LayerSetAscentPadding Main 1; LayerSetLineSpacingOffset Main 2;\n";

struct FontFixture {
    FakeApp app;
    std::unique_ptr<ImageFont> font;
    explicit FontFixture(const std::string& extra, const std::string& name = "font.txt") {
        font = std::make_unique<ImageFont>(&app, WriteTempFile(name, std::string(kBase) + extra));
        EXPECT_TRUE(font->mFontData->mInitialized) << font->mFontData->mError;
    }
};
}  // namespace

TEST(ImageFontLayers, MetricsOfTheActiveLayers) {
    FontFixture f("");
    ImageFont& font = *f.font;
    EXPECT_EQ(font.GetPointSize(), 12);
    EXPECT_EQ(font.GetDefaultPointSize(), 12);
    EXPECT_EQ(font.GetAscent(), 9);
    EXPECT_EQ(font.GetHeight(), 12);  // the default height of the image map
    EXPECT_EQ(font.GetAscentPadding(), 1);
    EXPECT_EQ(font.GetLineSpacingOffset(), 2);
    EXPECT_EQ(font.GetLineSpacing(), 14);
    EXPECT_EQ(font.StringWidth("abc d"), 44);
    EXPECT_EQ(font.CharWidth(' '), 4);
    EXPECT_EQ(font.StringWidth(""), 0);
}

TEST(ImageFontLayers, PointSizeAndTagsChooseLayers) {
    FontFixture f(
        "CreateLayer Big; LayerPointRange Big 16 -1; LayerSetCharWidths Big ('a') (30);"
        "LayerSetAscent Big 20;\n"
        "CreateLayer Small; LayerPointRange Small 1 10; LayerSetCharWidths Small ('a') (3);\n"
        "CreateLayer Shadow; LayerRequireTags Shadow ('shadow'); LayerSetCharWidths Shadow ('a') (50);\n"
        "CreateLayer NoBold; LayerExcludeTags NoBold ('bold'); LayerSetCharWidths NoBold ('a') (11);\n");
    ImageFont& font = *f.font;
    struct {
        int pointSize;
        std::vector<const char*> tags;
        size_t active;
        int widthOfA;
    } cases[] = {
        {12, {}, 2, 11},         {16, {}, 3, 30},       {200, {}, 3, 30},
        {10, {}, 3, 11},         {12, {"Shadow"}, 3, 50}, {12, {"BOLD"}, 1, 10},
        {12, {"bold", "shadow"}, 2, 50},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.pointSize);
        ImageFont copy(font);
        copy.SetPointSize(c.pointSize);
        for (const char* t : c.tags) EXPECT_TRUE(copy.AddTag(t));
        EXPECT_EQ(copy.CharWidth('a'), c.widthOfA);
        EXPECT_EQ(copy.mActiveLayerList.size(), c.active);
    }
    font.SetPointSize(16);
    font.PrepareLayers();
    EXPECT_EQ(font.GetAscent(), 20);
}

TEST(ImageFontLayers, NoActiveLayerMeasuresZero) {
    FontFixture f("LayerPointRange Main 20 30;");
    EXPECT_TRUE(f.font->mActiveLayerList.empty());
    EXPECT_EQ(f.font->StringWidth("abc"), 0);
    EXPECT_EQ(f.font->GetHeight(), 0);
}

TEST(ImageFontLayers, Tags) {
    FontFixture f("");
    ImageFont& font = *f.font;
    EXPECT_TRUE(font.AddTag("glow"));
    EXPECT_TRUE(font.HasTag("GlOw"));
    EXPECT_FALSE(font.AddTag("GLOW"));
    EXPECT_EQ(font.mTagVector, (StringVector{"GLOW"}));
    EXPECT_TRUE(font.RemoveTag("Glow"));
    EXPECT_FALSE(font.RemoveTag("glow"));
    EXPECT_FALSE(font.HasTag("glow"));
}

TEST(ImageFontLayers, PointSizeScalingOfALayer) {
    // A layer drawn for 12 points in a font set to 18: factor 1.5.
    FontFixture f("LayerSetPointSize Main 12; LayerSetKerningPairs Main ('ab') (2);");
    ImageFont& font = *f.font;
    font.SetPointSize(18);
    EXPECT_EQ(font.CharWidth('a'), 15);
    EXPECT_EQ(font.CharWidthKern('b', 'a'), 15 + 3);
    EXPECT_EQ(font.GetAscent(), 13);  // trunc(9 * 1.5)
    EXPECT_EQ(font.GetHeight(), 18);
    ASSERT_EQ(font.mActiveLayerList.size(), 1u);
    const ActiveFontLayer& A = font.mActiveLayerList.front();
    EXPECT_TRUE(A.mOwnsImage);
    ASSERT_NE(A.mScaledImage, nullptr);
    EXPECT_EQ(A.mScaledCharImageRects[uint8_t('a')], Rect(0, 0, 15, 18));
    EXPECT_EQ(A.mScaledCharImageRects[uint8_t('b')], Rect(15, 0, 15, 18));
    EXPECT_EQ(A.mScaledImage->GetWidth(), 60);
    EXPECT_EQ(A.mScaledImage->GetHeight(), 18);

    // Copies own their scaled images.
    ImageFont copy(font);
    EXPECT_EQ(font.mFontData->mRefCount, 2);
    ASSERT_EQ(copy.mActiveLayerList.size(), 1u);
    EXPECT_NE(copy.mActiveLayerList.front().mScaledImage, A.mScaledImage);
    EXPECT_EQ(copy.mActiveLayerList.front().mScaledImage->GetWidth(), 60);
    std::unique_ptr<Font> dup(font.Duplicate());
    EXPECT_EQ(dup->CharWidth('a'), 15);
    EXPECT_EQ(font.mFontData->mRefCount, 3);
}

TEST(ImageFontLayers, ScaleWithoutLayerPointSize) {
    FontFixture f("LayerSetKerningPairs Main ('ab') (3); LayerSetSpacing Main 1;"
                  "LayerSetCharWidths Main ('c') (5);");
    ImageFont& font = *f.font;
    font.SetScale(2.0);
    EXPECT_EQ(font.CharWidth('a'), 20);
    EXPECT_EQ(font.CharWidthKern('b', 'a'), 20 + 8);
    EXPECT_EQ(font.CharWidthKern('c', 'd'), 10 + 2);
    EXPECT_EQ(font.GetAscent(), 18);
    EXPECT_EQ(font.GetHeight(), 24);
    EXPECT_EQ(font.GetAscentPadding(), 2);
    EXPECT_EQ(font.GetLineSpacingOffset(), 4);
    font.SetScale(1.25);
    EXPECT_EQ(font.CharWidth('c'), 6);  // trunc(6.25)
}

TEST(ImageFontLayers, KerningNeverMakesANegativeAdvance) {
    FontFixture f("LayerSetKerningPairs Main ('ab' 'ba') (-100 -4);");
    EXPECT_EQ(f.font->CharWidthKern('b', 'a'), 0);
    EXPECT_EQ(f.font->CharWidthKern('a', 'b'), 6);
    EXPECT_EQ(f.font->StringWidth("ab"), 10);
}

TEST(ImageFontLayers, CharMapAppliesToMeasuring) {
    FontFixture f("SetCharMap ('A') ('a'); LayerSetCharWidths Main ('b') (7);");
    EXPECT_EQ(f.font->CharWidth('A'), 10);
    EXPECT_EQ(f.font->StringWidth("Ab"), 17);
}

TEST(ImageFontLayers, UnloadedFontMeasuresAndDrawsNothing) {
    FakeApp app;
    ImageFont font(&app, WriteTempFile("broken.txt", "CreateLayer Main; Nonsense;"));
    EXPECT_FALSE(font.mFontData->mInitialized);
    EXPECT_EQ(font.StringWidth("abc"), 0);
    EXPECT_EQ(font.GetHeight(), 0);
    RecordingImage dest;
    Graphics g(&dest);
    int width = 99;
    std::list<Rect> areas{Rect(1, 1, 1, 1)};
    font.DrawStringLayered(&g, 0, 20, "abc", Color::White, g.GetClipRect(), &areas, &width);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(areas.empty());
    EXPECT_TRUE(dest.mBlits.empty());
}

TEST(ImageFontLayers, GetDefineGivesTheValueAsText) {
    FontFixture f("Define Colour (1 0.5 0 1); Define Name 'Serif';");
    EXPECT_EQ(f.font->GetDefine("colour"), "(1, 0.5, 0, 1)");
    EXPECT_EQ(f.font->GetDefine("NAME"), "'Serif'");
    EXPECT_EQ(f.font->GetDefine("missing"), "");
}

TEST(ImageFontLegacy, LegacyFontFromImageAndWidthFile) {
    MemoryImage img(nullptr);
    FillGlyphStrip(&img);
    ImageFont font(&img, WriteTempFile("legacy.txt", "4 9\na 10\nb 12\n"));
    EXPECT_TRUE(font.mFontData->mInitialized);
    EXPECT_EQ(font.GetAscent(), 9);
    EXPECT_EQ(font.GetHeight(), 12);
    EXPECT_EQ(font.StringWidth("ab "), 26);
    EXPECT_EQ(font.StringWidth("AB"), 22);  // upper case uses the lower-case glyphs
}
