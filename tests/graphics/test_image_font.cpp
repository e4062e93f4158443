/*
 * Checks ImageFont built from text descriptors: which layers become active for a point size and
 * set of tags, how metrics and widths scale, what copies share, and what DrawStringLayered sends
 * to a RecordingImage or writes into a MemoryImage. Each FontFixture appends its extra commands to
 * one base descriptor, writes it to a temporary file and loads it. Most expectations therefore
 * start from four 10 by 12 glyphs, a to d, in one strip, with 4 px spaces, ascent 9, padding 1 and
 * line spacing offset 2. The Draw helper wraps DrawStringLayered and also checks that it restores
 * the Graphics state it changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
        // A loading failure shows up here with the font's error text, before any metric checks
        // run.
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
    // Line spacing is the map's height 12 plus the offset 2.
    EXPECT_EQ(font.GetLineSpacing(), 14);
    // Four letters at 10 and the space at 4 give 44.
    EXPECT_EQ(font.StringWidth("abc d"), 44);
    EXPECT_EQ(font.CharWidth(' '), 4);
    EXPECT_EQ(font.StringWidth(""), 0);
}

TEST(ImageFontLayers, PointSizeAndTagsChooseLayers) {
    // Besides Main, Big is active from 16 points up with no upper bound, Small from 1 to 10,
    // Shadow only with the shadow tag, and NoBold unless the bold tag is set.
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
    // Each case sets size and tags on its own copy of the loaded font. In each case the width of
    // 'a' is that of the widest active layer: at 12 points Main (10) and NoBold (11) give 11, at
    // 10 Small's 3 loses to 11, and "BOLD" matches bold despite its case, leaving only Main.
    for (auto& c : cases) {
        SCOPED_TRACE(c.pointSize);
        ImageFont copy(font);
        copy.SetPointSize(c.pointSize);
        for (const char* t : c.tags) EXPECT_TRUE(copy.AddTag(t));
        EXPECT_EQ(copy.CharWidth('a'), c.widthOfA);
        EXPECT_EQ(copy.mActiveLayerList.size(), c.active);
    }
    font.SetPointSize(16);
    // After the size change the ascent comes from Big's 20.
    font.PrepareLayers();
    EXPECT_EQ(font.GetAscent(), 20);
}

TEST(ImageFontLayers, NoActiveLayerMeasuresZero) {
    FontFixture f("LayerPointRange Main 20 30;");
    // A point size outside Main's range leaves no active layer, and measurements then give 0.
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
    // Tags are stored upper-cased and compared without case, so a second add of the same word
    // fails, and a second remove fails too.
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
    // 18 / 12 = 1.5 scales the 10 px width to 15 and the kerning pair 2 to 3.
    EXPECT_EQ(font.CharWidth('a'), 15);
    EXPECT_EQ(font.CharWidthKern('b', 'a'), 15 + 3);
    EXPECT_EQ(font.GetAscent(), 13);  // trunc(9 * 1.5)
    EXPECT_EQ(font.GetHeight(), 18);
    ASSERT_EQ(font.mActiveLayerList.size(), 1u);
    const ActiveFontLayer& A = font.mActiveLayerList.front();
    // The active layer owns a scaled copy of the strip, 40 × 1.5 = 60 by 12 × 1.5 = 18, with each
    // glyph rect scaled to match.
    EXPECT_TRUE(A.mOwnsImage);
    ASSERT_NE(A.mScaledImage, nullptr);
    EXPECT_EQ(A.mScaledCharImageRects[uint8_t('a')], Rect(0, 0, 15, 18));
    EXPECT_EQ(A.mScaledCharImageRects[uint8_t('b')], Rect(15, 0, 15, 18));
    EXPECT_EQ(A.mScaledImage->GetWidth(), 60);
    EXPECT_EQ(A.mScaledImage->GetHeight(), 18);

    // Copies own their scaled images.
    ImageFont copy(font);
    // Copies share the loaded font data, counted by mRefCount, while each one holds its own scaled
    // image.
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
    // Scale 2 doubles widths, kerning and spacing: b's 10 becomes 20, the 'ab' pair 3 becomes 6
    // and the spacing 1 becomes 2, for 28; c's 5 becomes 10, plus 2.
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
    // The −100 pair would take the advance below 0 and is held at 0; the −4 pair leaves 10 − 4 =
    // 6.
    EXPECT_EQ(f.font->CharWidthKern('b', 'a'), 0);
    EXPECT_EQ(f.font->CharWidthKern('a', 'b'), 6);
    EXPECT_EQ(f.font->StringWidth("ab"), 10);
}

TEST(ImageFontLayers, CharMapAppliesToMeasuring) {
    FontFixture f("SetCharMap ('A') ('a'); LayerSetCharWidths Main ('b') (7);");
    // The character map sends 'A' to 'a' before measuring, so "Ab" is 10 + 7.
    EXPECT_EQ(f.font->CharWidth('A'), 10);
    EXPECT_EQ(f.font->StringWidth("Ab"), 17);
}

TEST(ImageFontLayers, UnloadedFontMeasuresAndDrawsNothing) {
    FakeApp app;
    // An unknown command stops loading, leaving mInitialized false.
    ImageFont font(&app, WriteTempFile("broken.txt", "CreateLayer Main; Nonsense;"));
    EXPECT_FALSE(font.mFontData->mInitialized);
    EXPECT_EQ(font.StringWidth("abc"), 0);
    EXPECT_EQ(font.GetHeight(), 0);
    RecordingImage dest;
    Graphics g(&dest);
    int width = 99;
    std::list<Rect> areas{Rect(1, 1, 1, 1)};
    // Even with nothing loaded, the width and area outputs are reset to 0 and an empty list.
    font.DrawStringLayered(&g, 0, 20, "abc", Color::White, g.GetClipRect(), &areas, &width);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(areas.empty());
    EXPECT_TRUE(dest.mBlits.empty());
}

TEST(ImageFontLayers, GetDefineGivesTheValueAsText) {
    FontFixture f("Define Colour (1 0.5 0 1); Define Name 'Serif';");
    // Define names match without regard to case; GetDefine prints lists with commas and keeps
    // string quotes, and an unknown name gives an empty string.
    EXPECT_EQ(f.font->GetDefine("colour"), "(1, 0.5, 0, 1)");
    EXPECT_EQ(f.font->GetDefine("NAME"), "'Serif'");
    EXPECT_EQ(f.font->GetDefine("missing"), "");
}

TEST(ImageFontLegacy, LegacyFontFromImageAndWidthFile) {
    MemoryImage img(nullptr);
    FillGlyphStrip(&img);
    // The legacy constructor takes the glyph image directly, with a plain width file in place of a
    // layer descriptor.
    ImageFont font(&img, WriteTempFile("legacy.txt", "4 9\na 10\nb 12\n"));
    EXPECT_TRUE(font.mFontData->mInitialized);
    EXPECT_EQ(font.GetAscent(), 9);
    EXPECT_EQ(font.GetHeight(), 12);
    // "ab " measures 10 + 12 + 4 = 26.
    EXPECT_EQ(font.StringWidth("ab "), 26);
    EXPECT_EQ(font.StringWidth("AB"), 22);  // upper case uses the lower-case glyphs
}

TEST(ImageFontLegacy, SharedImageLivesAsLongAsTheLastCopy) {
    auto img = std::make_shared<MemoryImage>(nullptr);
    img->Create(20, 12);
    // The pixels are written straight into the bits, so BitsChanged is called afterwards.
    std::fill_n(img->GetBits(), 20 * 12, 0xFFFFFFFFu);
    img->BitsChanged();
    std::weak_ptr<MemoryImage> watch = img;
    auto font = std::make_unique<ImageFont>(std::shared_ptr<Image>(std::move(img)),
                                            WriteTempFile("legacy-shared.txt", "4 9\na 10\n"));
    std::unique_ptr<Font> copy(font->Duplicate());
    font.reset();
    // The duplicate shares the image through shared_ptr, so destroying the first font leaves it
    // alive; the weak_ptr watches that lifetime without extending it.
    EXPECT_FALSE(watch.expired());

    // The copy still draws the glyph's (white) pixels.
    MemoryImage canvas(nullptr);
    canvas.Create(12, 12);
    canvas.Clear();
    {
        Graphics g(&canvas);
        // The baseline 9 equals the ascent, so the glyph's top row lands on canvas row 0 and pixel
        // (0, 0) gets colour.
        copy->DrawString(&g, 0, 9, "a", Color::White, Rect(0, 0, 12, 12));
    }
    EXPECT_NE(canvas.GetBits()[0] & 0x00FFFFFFu, 0u);
    copy.reset();
    // Releasing the last copy frees the image.
    EXPECT_TRUE(watch.expired());
}

namespace {
struct Drawn {
    int x, y;
    Rect src;
    Color color;
    int mode;
};
// Draws into a recording target wide enough for every glyph and returns each blit's position,
// source rect, colour and mode; the optional outputs receive the width reported, the areas touched
// and the first blit's image.
std::vector<Drawn> Draw(ImageFont& font, const std::string& text, int x, int y, Color color,
                        int* width = nullptr, std::list<Rect>* areas = nullptr,
                        Image** firstImage = nullptr) {
    RecordingImage dest(50000, 200);  // wide enough for every glyph of the pool
    Graphics g(&dest);
    // An unusual colour set beforehand shows whether DrawStringLayered restores the caller's
    // colour.
    g.SetColor(Color(1, 2, 3, 4));
    g.SetDrawMode(DRAWMODE_NORMAL);
    font.DrawStringLayered(&g, x, y, text, color, g.GetClipRect(), areas, width);
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));  // restored
    EXPECT_FALSE(g.GetColorizeImages());
    EXPECT_EQ(g.GetDrawMode(), DRAWMODE_NORMAL);
    std::vector<Drawn> out;
    for (auto& b : dest.mBlits) out.push_back({b.x, b.y, b.src, b.color, b.mode});
    if (firstImage && !dest.mBlits.empty()) *firstImage = dest.mBlits[0].image;
    return out;
}
}  // namespace

TEST(ImageFontDrawing, GlyphPlacementKerningAndSpacing) {
    FontFixture f("LayerSetKerningPairs Main ('ab' 'bc') (3 -2); LayerSetSpacing Main 1;"
                  "LayerSetOffset Main (1 2); LayerSetCharOffsets Main ('b') ((0 -3));");
    int width = 0;
    std::list<Rect> areas;
    Image* img = nullptr;
    Color c(200, 100, 50, 255);
    auto d = Draw(*f.font, "abc", 5, 30, c, &width, &areas, &img);
    ASSERT_EQ(d.size(), 3u);
    // x = pen + layer offset + char offset; y = baseline + offsets - ascent.
    EXPECT_EQ(d[0].x, 5 + 1);
    EXPECT_EQ(d[0].y, 30 + 2 - 9);
    EXPECT_EQ(d[0].src, Rect(0, 0, 10, 12));
    // b's pen is 5 plus a's 10, the pair 3 and spacing 1, which is 19, then moved by the layer
    // offset 1; its char offset −3 raises it.
    EXPECT_EQ(d[1].x, 5 + 10 + 3 + 1 + 1);
    EXPECT_EQ(d[1].y, 30 - 3 + 2 - 9);
    EXPECT_EQ(d[1].src, Rect(10, 0, 10, 12));
    EXPECT_EQ(d[2].x, 19 + 10 - 2 + 1 + 1);
    EXPECT_EQ(d[2].src, Rect(20, 0, 10, 12));
    for (auto& g : d) {
        EXPECT_EQ(g.color, c);  // the colour reaches the image draw
        EXPECT_EQ(g.mode, DRAWMODE_NORMAL);
    }
    // Glyphs are blitted from the layer's scaled image even at scale 1.
    EXPECT_EQ(img, f.font->mActiveLayerList.front().mScaledImage);
    // The last character gets no kerning and no spacing.
    EXPECT_EQ(width, (10 + 3 + 1) + (10 - 2 + 1) + 10);
    EXPECT_EQ(width, f.font->StringWidth("abc"));
    // Each area is the glyph's destination rect: the blit position with the 10 by 12 source size.
    EXPECT_EQ(areas, (std::list<Rect>{Rect(6, 23, 10, 12), Rect(20, 20, 10, 12), Rect(29, 23, 10, 12)}));
}

TEST(ImageFontDrawing, LayerColourModeAndDrawOrder) {
    FontFixture f(
        "CreateLayerFrom Shadow Main; LayerSetBaseOrder Shadow -1; LayerSetOffset Shadow (2 2);"
        "LayerSetDrawMode Shadow 1; LayerSetColorMult Shadow (0.5, 0.5, 0.5, 1);"
        "LayerSetColorAdd Main (0.4, 0, 0, 0); LayerSetColorMult Main 0xFF00FF00;");
    auto d = Draw(*f.font, "ab", 0, 20, Color(200, 100, 50, 128));
    // Two characters on two layers give four blits, all of Shadow's before any of Main's.
    ASSERT_EQ(d.size(), 4u);
    // The shadow layer (lower order) lies under the whole text.
    EXPECT_EQ(d[0].x, 2);
    EXPECT_EQ(d[1].x, 12);
    // Shadow's draw mode 1 draws additively, and its 0.5 multiplier acts as 127 / 255 on each
    // colour channel, leaving alpha at 128.
    EXPECT_EQ(d[0].mode, DRAWMODE_ADDITIVE);
    EXPECT_EQ(d[0].color, Color(200 * 127 / 255, 100 * 127 / 255, 50 * 127 / 255, 128));
    EXPECT_EQ(d[2].x, 0);
    EXPECT_EQ(d[3].x, 10);
    EXPECT_EQ(d[2].mode, DRAWMODE_NORMAL);
    // Main multiplies before it adds: red 200 and blue 50 go to 0, then red gains 0.4 × 255 = 102,
    // so (200, 100, 50) becomes (102, 100, 0).
    EXPECT_EQ(d[2].color, Color(0 + 102, 100, 0, 128));
    // Saturation at 255.
    FontFixture sat("LayerSetColorAdd Main (1, 1, 1, 1);");
    auto s = Draw(*sat.font, "a", 0, 20, Color(10, 20, 30, 40));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].color, Color(255, 255, 255, 255));
}

TEST(ImageFontDrawing, CharacterOrdersClampToTheOuterBuckets) {
    FontFixture f("LayerSetCharOrders Main ('a' 'c') (500 -500);");
    // Glyphs are drawn by order bucket from low to high, so c comes first and a last.
    auto d = Draw(*f.font, "abc", 0, 20, Color::White);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].src.mX, 20);  // c: bucket 0
    EXPECT_EQ(d[1].src.mX, 10);  // b: bucket 128
    EXPECT_EQ(d[2].src.mX, 0);   // a: bucket 255
}

TEST(ImageFontDrawing, PoolLimitDropsGlyphsAndTheirWidth) {
    FontFixture f("");
    int width = 0;
    auto d = Draw(*f.font, std::string(5000, 'a'), 0, 20, Color::White, &width);
    // Drawing stops at 4096 glyphs per call, and the width reported covers only the characters
    // drawn.
    EXPECT_EQ(d.size(), 4096u);
    EXPECT_EQ(width, 4096 * 10);
    FontFixture two("CreateLayerFrom Second Main;");
    auto d2 = Draw(*two.font, std::string(3000, 'a'), 0, 20, Color::White, &width);
    // With two layers each character needs two glyphs, so the pool holds 4096 / 2 = 2048
    // characters.
    EXPECT_EQ(d2.size(), 4096u);
    EXPECT_EQ(width, 2048 * 10);
}

TEST(ImageFontDrawing, EmptyStringAndLayerWithoutImage) {
    FontFixture f("CreateLayer Bare; LayerSetCharWidths Bare ('a') (25);");
    int width = 7;
    // An empty string draws nothing and still sets the width to 0.
    EXPECT_TRUE(Draw(*f.font, "", 0, 20, Color::White, &width).empty());
    EXPECT_EQ(width, 0);
    // The bare layer draws nothing but still advances the pen.
    auto d = Draw(*f.font, "aa", 0, 20, Color::White, &width);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].x, 25);
    // The advance uses Bare's 25 because it is wider than Main's 10.
    EXPECT_EQ(width, 50);
}

TEST(ImageFontDrawing, ScaledLayerPlacement) {
    FontFixture f("LayerSetPointSize Main 12; LayerSetOffset Main (1 0); LayerSetCharOffsets Main ('b') ((1 -1));");
    f.font->SetPointSize(18);
    int width = 0;
    auto d = Draw(*f.font, "ab", 10, 40, Color::White, &width);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].x, 10 + 1);            // trunc(1 * 1.5)
    EXPECT_EQ(d[0].y, 40 - 13);           // trunc(9 * 1.5)
    EXPECT_EQ(d[0].src, Rect(0, 0, 15, 18));
    EXPECT_EQ(d[1].x, 10 + 15 + 3);       // trunc((1 + 1) * 1.5)
    EXPECT_EQ(d[1].y, 40 - 15);           // trunc((9 + 1) * 1.5)
    EXPECT_EQ(d[1].src, Rect(15, 0, 15, 18));
    EXPECT_EQ(width, 30);
}

TEST(ImageFontDrawing, DrawsThroughTheDrawingContextTextOperations) {
    FontFixture f("");
    RecordingImage dest;
    Graphics g(&dest);
    g.SetFont(f.font.get());
    g.SetColor(Color(0, 0, 255));
    // The translation moves each blit by (3, 4), and the tag turns the second glyph red through
    // the same font path.
    g.Translate(3, 4);
    g.DrawColourTaggedString("a^FF0000^b", 0, 20, 100, -1);
    ASSERT_EQ(dest.mBlits.size(), 2u);
    EXPECT_EQ(dest.mBlits[0].x, 3);
    EXPECT_EQ(dest.mBlits[0].y, 4 + 20 - 9);
    EXPECT_EQ(dest.mBlits[0].color, Color(0, 0, 255));
    EXPECT_EQ(dest.mBlits[1].x, 13);
    EXPECT_EQ(dest.mBlits[1].color, Color(255, 0, 0));
}

TEST(ImageFontLayers, HugeScalingMeasuresWithoutBuildingAnImage) {
    // A layer drawn for 1 point shown at 100000 points, and a negative size.
    FontFixture f("LayerSetPointSize Main 1;");
    f.font->SetPointSize(100000);
    // The factor 100000 makes a 10 px glyph 1000000 wide; no scaled image is built at that size,
    // so drawing blits nothing but still reports the width.
    EXPECT_EQ(f.font->CharWidth('a'), 1000000);
    ASSERT_EQ(f.font->mActiveLayerList.size(), 1u);
    EXPECT_EQ(f.font->mActiveLayerList.front().mScaledImage, nullptr);
    EXPECT_EQ(f.font->GetAscent(), 900000);
    int width = 0;
    EXPECT_TRUE(Draw(*f.font, "ab", 0, 20, Color::White, &width).empty());
    EXPECT_EQ(width, 2000000);
    f.font->SetScale(1e300);  // beyond the int range: clamped
    EXPECT_EQ(f.font->CharWidth('a'), INT32_MAX);
    f.font->SetScale(-1.0);
    EXPECT_EQ(f.font->CharWidth('a'), 0);  // never negative
    ASSERT_EQ(f.font->mActiveLayerList.size(), 1u);
    // A negative scale gives zero-width glyph rects, not negative ones.
    EXPECT_EQ(f.font->mActiveLayerList.front().mScaledCharImageRects[uint8_t('a')].mWidth, 0);
}

TEST(ImageFontLayers, NumbersAtTheEndsOfTheIntRangeNeverOverflow) {
    // Each descriptor below once made a sum of descriptor values leave the int
    // range (undefined behaviour) while loading, measuring, drawing or wrapping.
    const char* extras[] = {
        "LayerSetColorMult Main (99999999999 1 1 1);",
        "LayerSetColorMult Main 0x7FFFFFFF; LayerSetColorAdd Main (99999999999 0 0 0);",
        "CreateHorzSpanRectList R (2147483647 0 1 1) (1 1);",
        "LayerSetCharOffsets Main ('a') ((0 2147483647)); LayerSetImageMap Main ('a') ((0 0 10 12));",
        "LayerSetBaseOrder Main 2147483647; LayerSetCharOrders Main ('a') (5);",
        "LayerSetOffset Main (2147483647 -2147483647);",
        "LayerSetHeight Main 2147483647; LayerSetLineSpacingOffset Main 2147483647;",
        "LayerSetAscent Main -2147483647; LayerSetAscentPadding Main 2147483647;",
        "LayerSetCharWidths Main ('a' 'b') (2147483647 2147483647); LayerSetSpacing Main 2147483647;",
        "LayerSetCharWidths Main ('a') (2147483647); LayerSetKerningPairs Main ('ab') (100);",
    };
    // Each extreme descriptor is run through the text paths of both Graphics and the font; the
    // loop only needs every call to finish.
    for (const char* extra : extras) {
        SCOPED_TRACE(extra);
        FontFixture f(extra);
        RecordingImage dest;
        Graphics g(&dest);
        g.SetFont(f.font.get());
        g.DrawString("abc", 5, 20);
        f.font->StringWidth("abcab");
        g.DrawWordWrapped("ab ab\nab abab ^FF0000^ab", 0, 10, 30);
        g.DrawColourTaggedString("ab^FF0000^ab", 0, 10, 30, 0);
        g.MeasureWordWrappedHeight(40, "ab ab ab\n\n");
    }
    // What the mended sums give.
    FontFixture aColour("LayerSetColorMult Main (99999999999 1 1 1);");
    auto d = Draw(*aColour.font, "a", 0, 20, Color(1, 2, 3, 4));
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].color, Color(255, 2, 3, 4));  // a huge factor saturates
    FontFixture aRects("CreateHorzSpanRectList R (2147483647 0 1 1) (1 1);");
    // The second rect's x is one past INT32_MAX, so the define holds the sum without wrapping it.
    EXPECT_EQ(aRects.font->GetDefine("R"), "((2147483647, 0, 1, 1), (2147483648, 0, 1, 1))");
    FontFixture aWide("LayerSetCharWidths Main ('a') (2147483647);");
    // Two widths of INT32_MAX add up to INT32_MAX rather than wrapping.
    EXPECT_EQ(aWide.font->StringWidth("aa"), INT32_MAX);
    FontFixture aFar("LayerSetOffset Main (2147483647 0);");
    EXPECT_TRUE(Draw(*aFar.font, "a", 0, 20, Color::White).empty());  // no image is that wide
}

TEST(ImageFontDrawing, GlyphPixelsLandAtTheirPlaces) {
    // Glyph k of the strip is 10 x 12 pixels of grey k + 1; ascent 9.
    FontFixture f("LayerSetCharOffsets Main ('b') ((1 -2)); LayerSetKerningPairs Main ('ab') (3);");
    MemoryImage dest(nullptr);
    dest.Create(40, 40);
    Graphics g(&dest);
    g.SetFont(f.font.get());
    g.SetColor(Color::White);
    g.DrawString("ab", 5, 30);
    const uint32_t* bits = dest.GetBits();
    // Pixels are 32-bit values in rows of 40, with the alpha in the top byte, as the expected
    // values show.
    auto at = [&](int x, int y) { return bits[y * 40 + x]; };
    // An opaque glyph pixel of grey s lands as (s * 255) >> 8 (the over rule with weight 255).
    // a: (5, 21) to (14, 32).
    EXPECT_EQ(at(5, 21), 0xFF000000u);
    // a covers 10 by 12 pixels from (5, 30 − 9 = 21) to (14, 32); grey 1 lands as (1 × 255) >> 8 =
    // 0, opaque black.
    EXPECT_EQ(at(14, 32), 0xFF000000u);
    EXPECT_EQ(at(4, 21), 0u);
    EXPECT_EQ(at(5, 20), 0u);
    EXPECT_EQ(at(5, 33), 0u);
    // b: pen 5 + 10 + 3, moved by its offset (1, -2): (19, 19) to (28, 30).
    EXPECT_EQ(at(19, 19), 0xFF010101u);
    EXPECT_EQ(at(28, 30), 0xFF010101u);
    EXPECT_EQ(at(18, 19), 0u);
    EXPECT_EQ(at(29, 30), 0u);
    EXPECT_EQ(at(19, 31), 0u);
    // Columns 15 to 18, between a's right edge and b's left edge, stay empty.
    EXPECT_EQ(at(15, 25), 0u);  // the kerning gap
}
