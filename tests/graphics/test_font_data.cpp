/*
 * Drives FontData's descriptor reader with small scripts of semicolon-separated commands. Each
 * script is written to a temp file and loaded through FakeApp, which records error popups and
 * image loads. Loaded is the shared fixture: it writes the text, loads it, and reads success from
 * mInitialized rather than from the load's return value. The error tests append a later statement
 * whose effect must be absent, to show that reading stops at the first failing statement. Other
 * tests cover layer settings, character maps, rect lists, image maps, the legacy width-file format
 * and lookup in a registered archive.
 */
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "resources/PakWriter.h"
#include "tests/resources/DataTestUtil.h"

using namespace Kavo;
using namespace fonttest;

namespace {
// Loads descriptor text through a file, as the game does.
struct Loaded {
    FakeApp app;
    FontData fd;
    bool ok = false;
    std::string path;
    explicit Loaded(const std::string& text, const std::string& name = "desc.txt") {
        path = WriteTempFile(name, text);
        EXPECT_TRUE(fd.LoadFontDescriptor(&app, path));  // true whatever happened
        ok = fd.mInitialized;
    }
    // Layers are keyed by upper-cased name, as LayerSettings shows by creating "main" and finding
    // it as "MAIN", so callers pass the upper-case form.
    FontLayer& Layer(const char* upperName) { return *fd.mFontLayerMap.at(upperName); }
};
// Prefix that creates layer Main and gives it an image. LayerSetImageMap needs the image, and
// fails with "Layer image not set" without it. The file name is resolved in the descriptor's
// directory.
const char* kLayerWithImage = "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n";
}  // namespace

TEST(FontDataCommands, WrongArgumentCounts) {
    // Each statement has the wrong number of arguments for its command. CreateLayer Main is
    // prepended so that layer lookups do not fail first.
    const char* statements[] = {
        "Define x",
        "CreateHorzSpanRectList n (0 0 1 1)",
        "SetDefaultPointSize",
        "SetCharMap (a)",
        "CreateLayer",
        "CreateLayerFrom x",
        "LayerRequireTags Main",
        "LayerExcludeTags Main",
        "LayerPointRange Main 1",
        "LayerSetPointSize Main",
        "LayerSetHeight Main 1 2",
        "LayerSetImage Main",
        "LayerSetDrawMode Main",
        "LayerSetColorMult Main",
        "LayerSetColorAdd Main 1 2",
        "LayerSetAscent Main",
        "LayerSetAscentPadding Main",
        "LayerSetLineSpacingOffset Main",
        "LayerSetOffset Main",
        "LayerSetCharWidths Main (a)",
        "LayerSetSpacing Main",
        "LayerSetImageMap Main (a)",
        "LayerSetCharOffsets Main (a)",
        "LayerSetKerningPairs Main (ab)",
        "LayerSetBaseOrder Main",
        "LayerSetCharOrders Main (a)",
    };
    for (const char* s : statements) {
        SCOPED_TRACE(s);
        Loaded l(std::string("CreateLayer Main;\n") + s + ";");
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.fd.mError, "Invalid Number of Parameters");
        // Exactly one popup is expected, so the count error is reported once and reading ends
        // there.
        EXPECT_EQ(l.app.mPopups.size(), 1u);
    }
}

TEST(FontDataCommands, WrongArgumentKinds) {
    // Each case lists the popups expected, in order, matched by substring. Some statements yield
    // two: an unknown layer reports "Undefined Layer" and then the type error.
    struct {
        const char* statement;
        std::vector<std::string> errors;
    } cases[] = {
        {"Frobnicate 1", {"Unknown Command"}},
        {"SetDefaultPointSize (12)", {"Invalid Paramater Type"}},
        {"SetDefaultPointSize 12pt", {"Invalid Paramater Type"}},
        {"CreateLayer (x)", {"Invalid Paramater Type"}},
        {"LayerSetAscent Nope 3", {"Undefined Layer", "Invalid Paramater Type"}},
        {"LayerSetAscent (Main) 3", {"Invalid Paramater Type"}},
        {"LayerSetDrawMode Main 2", {"Invalid Paramater Type"}},
        {"LayerSetOffset Main (1 2 3)", {"Invalid Paramater Type"}},
        {"LayerSetColorMult Main (1 1 1)", {"Invalid Paramater Type"}},
        {"LayerSetColorAdd Main red", {"Invalid Paramater Type"}},
        {"LayerPointRange Main 1 x", {"Invalid Paramater Type"}},
        {"CreateHorzSpanRectList n (0 0 1) (1)", {"Invalid Paramater Type"}},
        {"LayerSetCharWidths Main ('a' 'b') (1)", {"List Size Mismatch"}},
        {"LayerSetCharWidths Main ('ab' 'c') (1)", {"List Size Mismatch"}},
        {"LayerSetCharWidths Main ('a' 'b') (1 'x')", {"Invalid Paramater Type"}},  // both problems
        {"LayerSetCharWidths Main (a) (1)", {"Unable to Dereference \"a\"", "Invalid Paramater Type"}},
        {"LayerSetCharWidths Main 'a' (1)", {"Unable to Dereference \"'a'\"", "Invalid Paramater Type"}},
        {"LayerSetKerningPairs Main ('abc') (1)", {"Invalid Paramater Type"}},
        {"LayerSetImageMap Main ('a') ((0 0 1 1))", {"Layer image not set"}},
        {"LayerSetImage Main 'missing.png'", {"Failed to Load Image"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // If reading went on past the bad statement, the trailing SetDefaultPointSize 9 would
        // leave 9 instead of 0.
        Loaded l(std::string("CreateLayer Main;\n") + c.statement + ";\nSetDefaultPointSize 9;");
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.fd.mDefaultPointSize, 0);  // reading stopped
        ASSERT_EQ(l.app.mPopups.size(), c.errors.size());
        for (size_t i = 0; i < c.errors.size(); ++i)
            EXPECT_NE(l.app.mPopups[i].find(c.errors[i]), std::string::npos) << l.app.mPopups[i];
    }
}

TEST(FontDataCommands, PopupTextCarriesFileLineAndStatement) {
    Loaded l("# header\nCreateLayer Main;\r\nLayerSetAscent\n   Main x;", "popup.txt");
    ASSERT_EQ(l.app.mPopups.size(), 1u);
    EXPECT_EQ(l.app.mPopups[0], "Font Descriptor Error in " + l.path +
                                   "\r\nInvalid Paramater Type on Line 3:\r\n\r\nLayerSetAscent\nMain x");
    // Without an application nothing is shown.
    FontData quiet;
    // With no application given, LoadDescriptorText only returns false and records mError.
    EXPECT_FALSE(quiet.LoadDescriptorText("Nonsense;"));
    EXPECT_EQ(quiet.mError, "Unknown Command");
}

TEST(FontDataCommands, LoadingOnceAndMissingFiles) {
    FakeApp app;
    FontData fd;
    // A missing file returns true, leaves mInitialized false and shows no popup.
    EXPECT_TRUE(fd.LoadFontDescriptor(&app, ::testing::TempDir() + "does-not-exist.txt"));
    EXPECT_FALSE(fd.mInitialized);
    EXPECT_TRUE(app.mPopups.empty());
    // Once mInitialized is set, a further load returns false, even for an empty descriptor.
    fd.mInitialized = true;
    EXPECT_FALSE(fd.LoadFontDescriptor(&app, WriteTempFile("x.txt", "")));
}

TEST(FontDataCommands, LayerSettings) {
    // The layer is created as "main" and referenced as Main and MAIN. CreateLayerFrom at the end
    // copies it, so both MAIN and COPY must hold every setting.
    Loaded l(
        "SetDefaultPointSize 14; CreateLayer main;\n"
        "LayerRequireTags Main ('bold', 'Big'); LayerExcludeTags MAIN ('small');\n"
        "Define Tags ('x' \"y\"); LayerExcludeTags Main Tags;\n"
        "LayerPointRange Main 8 20; LayerSetPointSize Main 12; LayerSetHeight Main 17;\n"
        "LayerSetDrawMode Main 1; LayerSetColorMult Main (1.0, 0.5, 0, 1);\n"
        "LayerSetColorAdd Main 0x80FF0000; LayerSetAscent Main 11; LayerSetAscentPadding Main 2;\n"
        "LayerSetLineSpacingOffset Main -3; LayerSetOffset Main (4, -5); LayerSetSpacing Main 1;\n"
        "LayerSetBaseOrder Main -7;\n"
        "LayerSetCharWidths Main ('a' 'b' ' ') (5 6 3); LayerSetCharOrders Main ('a') (9);\n"
        "LayerSetKerningPairs Main ('ab' 'ba') (200 -3);\n"
        "LayerSetCharOffsets Main ('a') ((1 2));\n"
        "CreateLayerFrom Copy Main;");
    ASSERT_TRUE(l.ok) << l.fd.mError;
    EXPECT_EQ(l.fd.mDefaultPointSize, 14);
    for (const char* name : {"MAIN", "COPY"}) {
        SCOPED_TRACE(name);
        FontLayer& L = l.Layer(name);
        EXPECT_EQ(L.mRequiredTags, (StringVector{"BOLD", "BIG"}));
        // Tags are upper-cased. The Define'd list Tags is appended after the literal ('small').
        EXPECT_EQ(L.mExcludedTags, (StringVector{"SMALL", "X", "Y"}));
        EXPECT_EQ(L.mMinPointSize, 8);
        EXPECT_EQ(L.mMaxPointSize, 20);
        EXPECT_EQ(L.mPointSize, 12);
        EXPECT_EQ(L.mHeight, 17);
        EXPECT_EQ(L.mDrawMode, 1);
        // Colour-mult components are fractions scaled to 0..255 and truncated: 1.0 gives 255 and
        // 0.5 gives 127.
        EXPECT_EQ(L.mColorMult, Color(255, 127, 0, 255));
        // 0x80FF0000 is read with alpha in the top byte: alpha 0x80 = 128 and red 0xFF.
        EXPECT_EQ(L.mColorAdd, Color(255, 0, 0, 128));
        EXPECT_EQ(L.mAscent, 11);
        EXPECT_EQ(L.mAscentPadding, 2);
        EXPECT_EQ(L.mLineSpacingOffset, -3);
        EXPECT_EQ(L.mOffset, Point(4, -5));
        EXPECT_EQ(L.mSpacing, 1);
        EXPECT_EQ(L.mBaseOrder, -7);
        EXPECT_EQ(L.mCharData[uint8_t('a')].mWidth, 5);
        EXPECT_EQ(L.mCharData[uint8_t('b')].mWidth, 6);
        EXPECT_EQ(L.mCharData[uint8_t(' ')].mWidth, 3);
        EXPECT_EQ(L.mCharData[uint8_t('a')].mOrder, 9);
        EXPECT_EQ(L.mCharData[uint8_t('a')].mKerningOffsets[uint8_t('b')], -56);  // 200 as a signed byte
        EXPECT_EQ(L.mCharData[uint8_t('b')].mKerningOffsets[uint8_t('a')], -3);
        EXPECT_EQ(L.mCharData[uint8_t('a')].mOffset, Point(1, 2));
    }
    // An opaque colour may leave out its alpha byte.
    Loaded c("CreateLayer L; LayerSetColorAdd L 0x00FF00;");
    EXPECT_EQ(c.Layer("L").mColorAdd, Color(0, 255, 0, 255));
}

TEST(FontDataCommands, CharMapAppliesGoodEntriesThenFails) {
    // 'bc' is not a single character, so that pair is rejected. The good pairs on either side,
    // 'a'→'x' and 'd'→'z', are still applied, and the command fails afterwards. 'b' keeps its
    // identity mapping.
    Loaded l("SetCharMap ('a' 'bc' 'd') ('x' 'y' 'z');");
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.fd.mError, "Invalid Paramater Type");
    EXPECT_EQ(l.fd.mCharMap[uint8_t('a')], 'x');
    EXPECT_EQ(l.fd.mCharMap[uint8_t('d')], 'z');
    EXPECT_EQ(l.fd.mCharMap[uint8_t('b')], 'b');
    // Single and double quotes are both accepted for characters.
    Loaded ok("SetCharMap ('A' \"B\") ('a' 'b');");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.fd.mCharMap[uint8_t('A')], 'a');
    EXPECT_EQ(ok.fd.mCharMap[uint8_t('B')], 'b');
}

TEST(FontDataCommands, HorizontalSpanRectList) {
    // The first list gives the origin x 0, y 0 and height 12; its width 999 is not used. The
    // second list gives consecutive widths 10, 10 and 20, producing rects at x 0, 10 and 20.
    // RECTS2 aliases Rects and is referenced as Rects2, and the define is read back as "rects".
    Loaded l(std::string(kLayerWithImage) +
             "CreateHorzSpanRectList Rects (0 0 999 12) (10 10 20); Define RECTS2 Rects;\n"
             "LayerSetImageMap Main ('a' 'b' 'c') Rects2;");
    ASSERT_TRUE(l.ok) << l.fd.mError;
    EXPECT_EQ(DescParser::ValueToText(l.fd.GetDefine("rects")),
              "((0, 0, 10, 12), (10, 0, 10, 12), (20, 0, 20, 12))");
    FontLayer& L = l.Layer("MAIN");
    EXPECT_EQ(L.mCharData[uint8_t('c')].mImageRect, Rect(20, 0, 20, 12));
    // The image is loaded once, from the descriptor's directory.
    EXPECT_EQ(l.app.mLoaded.size(), 1u);
    EXPECT_EQ(l.app.mLoaded[0], ::testing::TempDir() + "glyphs.png");
}

TEST(FontDataCommands, SpanListsCountTowardsTheElementTotal) {
    // W has 2000 elements. Expanding 120 span lists with it would make 240000 rects, and the
    // loader is expected to refuse with a dereference error once its element total is passed.
    std::string widths = "Define W (";
    for (int i = 0; i < 2000; ++i) widths += "1 ";
    widths += ");";
    std::string text = std::string(kLayerWithImage) + widths;
    for (int i = 0; i < 120; ++i) text += "CreateHorzSpanRectList S" + std::to_string(i) + " (0 0 1 1) W;";
    Loaded l(text);
    EXPECT_FALSE(l.ok);
    // rfind with position 0 checks that the message starts with the phrase.
    EXPECT_EQ(l.fd.mError.rfind("Unable to Dereference", 0), 0u) << l.fd.mError;
}

TEST(FontDataCommands, ImageMapDefaultHeightAndBounds) {
    // Before the offsets: heights only.
    Loaded before(std::string(kLayerWithImage) +
                  "LayerSetImageMap Main ('a' 'b') ((0 0 10 12) (10 0 10 8));"
                  "LayerSetCharOffsets Main ('b') ((0 6));");
    ASSERT_TRUE(before.ok);
    EXPECT_EQ(before.Layer("MAIN").mDefaultHeight, 12);
    // After the offsets: height + offset y.
    Loaded after(std::string(kLayerWithImage) +
                 "LayerSetCharOffsets Main ('b') ((0 6));"
                 "LayerSetImageMap Main ('a' 'b') ((0 0 10 12) (10 0 10 8));");
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(after.Layer("MAIN").mDefaultHeight, 14);

    // An out-of-bounds rect stops the command; earlier entries stay.
    for (const char* rect : {"(35 0 10 12)", "(0 1 10 12)", "(-1 0 1 1)", "(0 0 2147483647 1)"}) {
        SCOPED_TRACE(rect);
        Loaded bad(std::string(kLayerWithImage) + "LayerSetImageMap Main ('a' 'b' 'c') ((0 0 10 12) " +
                   rect + " (20 0 10 12));");
        EXPECT_FALSE(bad.ok);
        EXPECT_EQ(bad.fd.mError, "Image rectangle out of bounds");
        EXPECT_EQ(bad.Layer("MAIN").mCharData[uint8_t('a')].mImageRect, Rect(0, 0, 10, 12));
        EXPECT_EQ(bad.Layer("MAIN").mCharData[uint8_t('c')].mImageRect, Rect());
    }
}

TEST(FontDataCommands, DuplicateLayerNameIsReportedButLoads) {
    // CreateLayer MAIN duplicates Main regardless of case. A popup is shown but the load succeeds
    // and a second layer is appended. The name still refers to the first layer, so "main" 9
    // overwrites its 5, and the new layer keeps 0.
    Loaded l(std::string(kLayerWithImage) + "LayerSetAscent Main 5; CreateLayer MAIN; LayerSetAscent main 9;");
    EXPECT_TRUE(l.ok);
    ASSERT_EQ(l.app.mPopups.size(), 1u);
    EXPECT_NE(l.app.mPopups[0].find("Layer Already Exists"), std::string::npos);
    ASSERT_EQ(l.fd.mFontLayerList.size(), 2u);
    EXPECT_EQ(l.fd.mFontLayerList.front().mAscent, 9);  // the name keeps the first layer
    EXPECT_EQ(l.fd.mFontLayerList.back().mAscent, 0);
}

TEST(FontDataLegacy, WidthFileMapping) {
    struct Case {
        const char* file;
        int spaceWidth, ascent;
        std::vector<std::pair<char, Rect>> rects;
        std::vector<std::pair<char, char>> map;
    } cases[] = {
        {"4 9\na 10\nb 12\nc 8\n", 4, 9,
         {{'a', Rect(0, 0, 10, 12)}, {'b', Rect(10, 0, 12, 12)}, {'c', Rect(22, 0, 8, 12)}},
         {{'A', 'a'}, {'B', 'b'}, {'a', 'a'}, {'D', 'D'}}},
        {"3 7 A 5 b 6", 3, 7,
         {{'A', Rect(0, 0, 5, 12)}, {'b', Rect(5, 0, 6, 12)}},
         {{'a', 'A'}, {'B', 'b'}, {'A', 'A'}}},
        // Rectangles past the image's 40 pixels are cut at its edge.
        {"1 2\nx 30\ny 30\nz 5\n", 1, 2,
         {{'x', Rect(0, 0, 30, 12)}, {'y', Rect(30, 0, 10, 12)}, {'z', Rect(40, 0, 0, 12)}},
         {}},
        {"1 2\nx -50\ny 10\n", 1, 2, {{'x', Rect(0, 0, 0, 12)}, {'y', Rect(0, 0, 0, 12)}}, {}},
        {"5 6\na 3\n! oops\nb 4", 5, 6, {{'a', Rect(0, 0, 3, 12)}, {'b', Rect()}}, {}},
        {"", 0, 12, {}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MemoryImage img(nullptr);
        FillGlyphStrip(&img);
        FontData fd;
        std::string path = WriteTempFile("widths" + std::to_string(n++) + ".txt", c.file);
        EXPECT_TRUE(fd.LoadLegacyWidthFile(&img, path));
        EXPECT_TRUE(fd.mInitialized);
        // The legacy loader creates a single layer under the empty name.
        FontLayer& L = *fd.mFontLayerMap.at("");
        EXPECT_EQ(L.GetImage(), &img);
        EXPECT_EQ(L.mDefaultHeight, 12);
        EXPECT_EQ(L.mCharData[uint8_t(' ')].mWidth, c.spaceWidth);
        EXPECT_EQ(L.mAscent, c.ascent);
        for (auto& [ch, r] : c.rects) EXPECT_EQ(L.mCharData[uint8_t(ch)].mImageRect, r) << ch;
        for (auto& [from, to] : c.map) EXPECT_EQ(char(fd.mCharMap[uint8_t(from)]), to) << from;
        EXPECT_FALSE(fd.LoadLegacyWidthFile(&img, path));  // only once
    }
    FontData missing;
    MemoryImage img(nullptr);
    EXPECT_FALSE(missing.LoadLegacyWidthFile(&img, ::testing::TempDir() + "no-widths.txt"));
    EXPECT_FALSE(missing.mInitialized);
}


TEST(FontDataFiles, DescriptorComesFromTheArchiveBeforeTheDisk) {
    // On disk the descriptor is broken; the archive holds a good one of the same name.
    std::string path = WriteTempFile("packed.txt", "Nonsense;");
    // Registers an archive holding a good descriptor under the temp file's name. Loading then
    // takes the archive copy, with point size 15, instead of the broken file on disk.
    PakInterface* pak = GetPakInterface();
    ASSERT_NE(pak, nullptr);
    ASSERT_TRUE(pak->AddPakFile(datatest::WritePak(
        WriteTempFile("fonts.pak", ""),
        {datatest::Entry(datatest::PakNameOf(path), "SetDefaultPointSize 15;\r\nCreateLayer Main;")})));
    FakeApp app;
    FontData fd;
    EXPECT_TRUE(fd.LoadFontDescriptor(&app, path));
    EXPECT_TRUE(fd.mInitialized) << fd.mError;
    EXPECT_EQ(fd.mDefaultPointSize, 15);
}

TEST(FontDataCommands, CommandWordsAndNamesIgnoreCaseQuotedTextKeepsIt) {
    // Command words, layer names and define names match in any case. Quoted text in a Define keeps
    // its case, and SetCharMap maps to 'B' exactly as written.
    Loaded l("createlayer Body; LAYERSETASCENT body 3; layerRequireTags BODY ('MixedCase');"
             "DEFINE Word 'KeepMe'; SetCharMap ('a') ('B');");
    ASSERT_TRUE(l.ok) << l.fd.mError;
    EXPECT_EQ(l.Layer("BODY").mAscent, 3);
    EXPECT_EQ(l.Layer("BODY").mRequiredTags, (StringVector{"MIXEDCASE"}));  // tags are upper-cased
    std::string word;
    // The lower-case "word" resolves to the define named Word.
    SingleDataElement name("word");
    EXPECT_TRUE(l.fd.DataToString(&name, &word));
    EXPECT_EQ(word, "KeepMe");
    EXPECT_EQ(l.fd.mCharMap[uint8_t('a')], 'B');
}
