// Reading resource manifests: records, defaults, attributes and the exact
// error texts.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ResManTestUtil.h"

using Kavo::CelAnimation;
using Kavo::ResourceManager;

namespace {

using ManifestTest = restest::ResManTest;

// Returns the image record for an id, or nullptr when the id is absent, so tests can assert before
// dereferencing; the static_cast is needed because the map's values must be cast to reach the
// image fields.
ResourceManager::ImageRes* ImageOf(ResourceManager& m, const std::string& id) {
    auto it = m.mImageMap.find(id);
    return it == m.mImageMap.end() ? nullptr : static_cast<ResourceManager::ImageRes*>(it->second);
}

// The SetDefaults path and id prefix apply to every later record, including those in later groups.
// A record without an id takes its file name minus the extension, and the prefix is added to
// explicit ids as well.
TEST_F(ManifestTest, DefaultsPrefixPathsAndIds) {
    ASSERT_TRUE(Parse(
        "<?xml version=\"1.0\"?>\n"
        "<ResourceManifest>\n"
        "  <Resources id=\"Init\">\n"
        "    <SetDefaults path=\"images\\\" idprefix=\"IMAGE_\"/>\n"
        "    <Image path=\"Title.png\"/>\n"
        "    <Image id=\"Logo\" path=\"sub\\logo\"/>\n"
        "    <Image path=\"!program\"/>\n"
        "  </Resources>\n"
        "  <Resources id=\"Game\">\n"
        "    <Image path=\"Board.jpg\"/>\n"
        "    <SetDefaults path=\"\"/>\n"
        "    <Sound path=\"snd/click.ogg\"/>\n"
        "  </Resources>\n"
        "</ResourceManifest>\n"))
        << mgr.GetErrorText();

    auto* title = ImageOf(mgr, "IMAGE_Title");
    ASSERT_NE(title, nullptr);
    // The default's trailing backslash becomes a single '/' between the default and the record
    // path.
    EXPECT_EQ(title->mPath, "images/Title.png");
    EXPECT_EQ(title->mResGroup, "Init");
    EXPECT_FALSE(title->mFromProgram);
    ASSERT_NE(ImageOf(mgr, "IMAGE_Logo"), nullptr);
    // Only the joining separator is rewritten; a backslash inside the record's own path is kept.
    EXPECT_EQ(ImageOf(mgr, "IMAGE_Logo")->mPath, "images/sub\\logo");
    // "!" paths stay as written; the id comes from the file name part.
    auto* program = ImageOf(mgr, "IMAGE_!program");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->mPath, "!program");
    EXPECT_TRUE(program->mFromProgram);
    // Defaults carry over into the next group; an empty path gives "/".
    ASSERT_NE(ImageOf(mgr, "IMAGE_Board"), nullptr);
    EXPECT_EQ(ImageOf(mgr, "IMAGE_Board")->mPath, "images/Board.jpg");
    // A SetDefaults that sets only a path leaves the id prefix in place, so the sound is still
    // "IMAGE_click", with directory and extension dropped from the id.
    ASSERT_EQ(mgr.mSoundMap.count("IMAGE_click"), 1u);
    EXPECT_EQ(mgr.mSoundMap["IMAGE_click"]->mPath, "/snd/click.ogg");
    // Group lists keep manifest order; the attributes are kept as written.
    ASSERT_EQ(mgr.mResGroupMap["init"].size(), 3u);
    EXPECT_EQ(mgr.mResGroupMap["init"][0]->mId, "IMAGE_Title");
    EXPECT_EQ(title->mXMLAttributes.at("path"), "Title.png");
}

// Flag attributes count by presence alone, so nopal="0" still turns palletizing off and
// minsubdivide="x" still turns it on. The alpha image and alpha grid paths get the default path
// joined in front, as the main path does.
TEST_F(ManifestTest, ImageAttributes) {
    ASSERT_TRUE(Parse(
        "<ResourceManifest><Resources id=\"g\"><SetDefaults path=\"img\"/>"
        "<Image id=\"A\" path=\"a\" nopal=\"0\" a4r4g4b4=\"\" minsubdivide=\"x\" ddsurface=\"\" "
        "nobits2d=\"\" nobits3d=\"\" alphaimage=\"a_alpha\" alphacolor=\"FF00ff\" variant=\"v\" "
        "alphagrid=\"grid\" rows=\"2\" cols=\"3\"/>"
        "<Image id=\"B\" path=\"b\" a8r8g8b8=\"\" nobits3d=\"\" alphacolor=\"zz\"/>"
        "<Image id=\"C\" path=\"c\" nobits=\"\"/>"
        "</Resources></ResourceManifest>"))
        << mgr.GetErrorText();
    auto* a = ImageOf(mgr, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->mPalletize);
    EXPECT_TRUE(a->mA4R4G4B4);
    EXPECT_FALSE(a->mA8R8G8B8);
    EXPECT_TRUE(a->mMinSubdivide);
    EXPECT_TRUE(a->mDDSurface);
    EXPECT_TRUE(a->mPurgeBits);  // nobits2d in a 2D display
    EXPECT_EQ(a->mAlphaImage, "img/a_alpha");
    EXPECT_EQ(a->mAlphaGridImage, "img/grid");
    // The alpha colour is read as hex in either case, so "FF00ff" gives 0xFF00FF.
    EXPECT_EQ(a->mAlphaColor, 0xFF00FFu);
    EXPECT_EQ(a->mVariant, "v");
    EXPECT_EQ(a->mRows, 2);
    EXPECT_EQ(a->mCols, 3);
    EXPECT_EQ(a->mAnimInfo.mAnimType, CelAnimation::AnimType_None);
    auto* b = ImageOf(mgr, "B");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->mPalletize);
    EXPECT_TRUE(b->mA8R8G8B8);
    EXPECT_FALSE(b->mPurgeBits);  // nobits3d only counts in 3D
    // "zz" does not parse as hex and leaves 0xFFFFFF. Without rows or cols both stay 1.
    EXPECT_EQ(b->mAlphaColor, 0xFFFFFFu);
    EXPECT_EQ(b->mRows, 1);
    EXPECT_EQ(b->mCols, 1);
    EXPECT_TRUE(ImageOf(mgr, "C")->mPurgeBits);
}

// Animation names match in any case. Frame count, total time and ping-pong maps are derived from
// the grid unless a frame map is given.
TEST_F(ManifestTest, AnimationAttributes) {
    ASSERT_TRUE(Parse(
        "<ResourceManifest><Resources id=\"g\">"
        "<Image id=\"Loop\" path=\"a\" anim=\"LOOP\" rows=\"2\" cols=\"4\" framedelay=\"5\"/>"
        "<Image id=\"Ping\" path=\"b\" anim=\"PingPong\" cols=\"4\"/>"
        "<Image id=\"Map\" path=\"c\" anim=\"once\" rows=\"2\" cols=\"2\" framemap=\"3,2,1,0,1\" "
        "perframedelay=\"7,x8,9\" begindelay=\"20\" enddelay=\"30\"/>"
        "<Image id=\"Still\" path=\"d\" anim=\"none\" framedelay=\"9\"/>"
        "</Resources></ResourceManifest>"))
        << mgr.GetErrorText();
    const CelAnimation& loop = ImageOf(mgr, "Loop")->mAnimInfo;
    EXPECT_EQ(loop.mAnimType, CelAnimation::AnimType_Loop);
    EXPECT_EQ(loop.mNumFrames, 4);  // the larger of rows and cols
    EXPECT_EQ(loop.mFrameDelay, 5);
    // With 4 frames and a frame delay of 5, the total is 4 * 5 = 20.
    EXPECT_EQ(loop.mTotalAnimTime, 20);

    const CelAnimation& ping = ImageOf(mgr, "Ping")->mAnimInfo;
    EXPECT_EQ(ping.mAnimType, CelAnimation::AnimType_PingPong);
    // Ping-pong over 4 frames runs up and back without repeating the end frames, giving 2 * 4 - 2
    // = 6 entries.
    EXPECT_EQ(ping.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));

    const CelAnimation& map = ImageOf(mgr, "Map")->mAnimInfo;
    // An explicit frame map sets the frame count to its length (5), even though the 2x2 grid has
    // only 4 cells.
    EXPECT_EQ(map.mNumFrames, 5);
    EXPECT_EQ(map.mFrameMap, (std::vector<int>{3, 2, 1, 0, 1}));
    // atoi of "x8" is 0, which becomes the frame delay; begin and end delays
    // replace the first and last entries.
    EXPECT_EQ(map.mPerFrameDelay, (std::vector<int>{20, 1, 9, 1, 30}));

    const CelAnimation& still = ImageOf(mgr, "Still")->mAnimInfo;
    EXPECT_EQ(still.mAnimType, CelAnimation::AnimType_None);
    // With type none, framedelay is ignored and the delay stays 1.
    EXPECT_EQ(still.mFrameDelay, 1);
}

TEST_F(ManifestTest, SoundAndFontAttributes) {
    ASSERT_TRUE(Parse(
        "<ResourceManifest><Resources id=\"g\">"
        "<Sound id=\"S1\" path=\"a\" volume=\"0.25\" pan=\"-300\"/>"
        "<Sound id=\"S2\" path=\"b\"/>"
        "<Font id=\"F1\" path=\"!sys:Arial\" size=\"12\" bold=\"\" underline=\"\" shadow=\"\"/>"
        "<Font id=\"F2\" path=\"fonts/desc.txt\" image=\"fonts/img.png\" tags=\"a, b\"/>"
        "<Font id=\"F3\" path=\"!ref:F1\"/>"
        "</Resources></ResourceManifest>"))
        << mgr.GetErrorText();
    auto* s1 = static_cast<ResourceManager::SoundRes*>(mgr.mSoundMap["S1"]);
    EXPECT_DOUBLE_EQ(s1->mVolume, 0.25);
    EXPECT_EQ(s1->mPanning, -300);
    // Before loading, the sound id is -1.
    EXPECT_EQ(s1->mSoundId, -1);
    auto* s2 = static_cast<ResourceManager::SoundRes*>(mgr.mSoundMap["S2"]);
    // Without a volume the value is -1.0, and without a pan it is 0.
    EXPECT_DOUBLE_EQ(s2->mVolume, -1.0);
    EXPECT_EQ(s2->mPanning, 0);

    auto* f1 = static_cast<ResourceManager::FontRes*>(mgr.mFontMap["F1"]);
    // A "!sys:" path marks a system font, and the path is kept as written. Style flags are set by
    // presence, so the missing italic stays false.
    EXPECT_TRUE(f1->mSysFont);
    EXPECT_EQ(f1->mPath, "!sys:Arial");
    EXPECT_EQ(f1->mSize, 12);
    EXPECT_TRUE(f1->mBold);
    EXPECT_FALSE(f1->mItalic);
    EXPECT_TRUE(f1->mUnderline);
    EXPECT_TRUE(f1->mShadow);
    auto* f2 = static_cast<ResourceManager::FontRes*>(mgr.mFontMap["F2"]);
    EXPECT_FALSE(f2->mSysFont);
    // No SetDefaults is present, so the image path and the tags are stored verbatim, including the
    // space in "a, b".
    EXPECT_EQ(f2->mImagePath, "fonts/img.png");
    EXPECT_EQ(f2->mTags, "a, b");
    // A "!ref:" font needs no size and keeps its path as written.
    EXPECT_EQ(mgr.mFontMap["F3"]->mPath, "!ref:F1");
}

TEST_F(ManifestTest, GroupNamesIgnoreCaseForListsOnly) {
    ASSERT_TRUE(Parse(
        "<ResourceManifest>"
        "<Resources id=\"Game\"><Image id=\"A\" path=\"a\"/></Resources>"
        "<Resources id=\"game\"><Image id=\"B\" path=\"b\"/><Image id=\"P\" path=\"!program\"/></Resources>"
        "</ResourceManifest>"))
        << mgr.GetErrorText();
    // The group list key ignores case, so "Game" and "game" share one list of three records, found
    // here under "GAME".
    ASSERT_EQ(mgr.mResGroupMap.size(), 1u);
    EXPECT_EQ(mgr.mResGroupMap["GAME"].size(), 3u);
    // Counting compares the record's own group name exactly and leaves out
    // records made by the program, except for the empty group.
    EXPECT_EQ(mgr.GetNumResources("Game"), 1);
    EXPECT_EQ(mgr.GetNumResources("game"), 1);
    EXPECT_EQ(mgr.GetNumResources(""), 3);
    EXPECT_EQ(mgr.GetNumResources("Nope"), 0);
}

// Each case is a manifest that must fail and the exact start of the error text it must produce.
struct ErrorCase {
    const char* name;
    const char* manifest;
    const char* text;  // the error before " on Line "
    int line;          // 0: no line and no file added
};

// Combines the manifest fixture with a parameter, so each ErrorCase runs on a fresh manager.
class ManifestErrors : public ManifestTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ManifestErrors, ExactTextWithLineAndFile) {
    const ErrorCase& c = GetParam();
    // Writes the manifest to a file and returns its path, which becomes part of the expected
    // message.
    std::string path = WriteManifest(c.manifest);
    EXPECT_FALSE(mgr.ParseResourcesFile(path));
    EXPECT_TRUE(mgr.HadError());
    std::string expected = c.text;
    if (c.line > 0) expected += " on Line " + std::to_string(c.line) + " in File '" + path + "'";
    EXPECT_EQ(mgr.GetErrorText(), expected);
}

const ErrorCase kErrorCases[] = {
    {"DuplicateIdInOtherGroup",
     "<ResourceManifest>\n<Resources id=\"a\">\n<Image id=\"X\" path=\"x\"/>\n</Resources>\n"
     "<Resources id=\"b\">\n<Sound id=\"X\" path=\"y\"/>\n<Image id=\"X\" path=\"z\"/>\n</Resources>\n"
     "</ResourceManifest>\n",
     "Resource already defined.", 7},
    {"EmptyFile", "", "Expecting ResourceManifest tag", 1},
    {"OnlyDeclaration", "<?xml version=\"1.0\"?>\n\n", "Expecting ResourceManifest tag", 3},
    {"OtherFirstElement", "<?xml version=\"1.0\"?>\n<Resources id=\"a\">\n</Resources>",
     "Expecting ResourceManifest tag", 2},
    {"NestedContent",
     "<ResourceManifest>\n<Resources id=\"a\">\n<Image path=\"x\">\n<Image path=\"y\"/>\n</Image>\n"
     "</Resources>\n</ResourceManifest>",
     "Unexpected element found.", 4},
    {"TextInsideImage",
     "<ResourceManifest><Resources id=\"a\"><Image path=\"x\">hi</Image></Resources></ResourceManifest>",
     "Unexpected element found.", 1},
    {"SysFontWithoutSize",
     "<ResourceManifest>\n<Resources id=\"a\">\n<Font id=\"F\" path=\"!sys:Arial\"/>\n</Resources>\n"
     "</ResourceManifest>",
     "SysFont needs point size", 3},
    {"SysFontSizeZero",
     "<ResourceManifest><Resources id=\"a\"><Font id=\"F\" path=\"!sys:Arial\" size=\"0\"/>"
     "</Resources></ResourceManifest>",
     "SysFont needs point size", 1},
    {"InvalidSectionInGroup",
     "<ResourceManifest>\n<Resources id=\"a\">\n<Music path=\"x\"/>\n</Resources>\n</ResourceManifest>",
     "Invalid Section 'Music'", 3},
    {"InvalidSectionAtTop", "<ResourceManifest>\n\n<Other/>\n</ResourceManifest>",
     "Invalid Section 'Other'", 3},
    {"TextInGroup", "<ResourceManifest><Resources id=\"a\">some text</Resources></ResourceManifest>",
     "Element Not Expected 'some text'", 1},
    {"TextAtTop", "<ResourceManifest>\nloose</ResourceManifest>", "Element Not Expected 'loose'", 2},
    {"GroupWithoutId", "<ResourceManifest>\n<Resources>\n</Resources>\n</ResourceManifest>",
     "No id specified.", 2},
    {"GroupWithEmptyId", "<ResourceManifest><Resources id=\"\"></Resources></ResourceManifest>",
     "No id specified.", 1},
    {"NoPath", "<ResourceManifest><Resources id=\"a\"><Sound id=\"S\"/></Resources></ResourceManifest>",
     "No path specified.", 1},
    {"EmptyPath",
     "<ResourceManifest><Resources id=\"a\"><Font id=\"S\" path=\"\"/></Resources></ResourceManifest>",
     "No path specified.", 1},
    {"BadAnimation",
     "<ResourceManifest><Resources id=\"a\"><Image path=\"x\" anim=\"bounce\"/></Resources>"
     "</ResourceManifest>",
     "Invalid animation type.", 1},
    {"ZeroRows",
     "<ResourceManifest><Resources id=\"a\"><Image path=\"x\" rows=\"0\"/></Resources></ResourceManifest>",
     "Invalid rows/cols.", 1},
    {"NegativeCols",
     "<ResourceManifest><Resources id=\"a\"><Image path=\"x\" cols=\"-2\"/></Resources></ResourceManifest>",
     "Invalid rows/cols.", 1},
    {"HugeGrid",
     "<ResourceManifest><Resources id=\"a\"><Image path=\"x\" rows=\"2000000000\" anim=\"pingpong\"/>"
     "</Resources></ResourceManifest>",
     "Invalid rows/cols.", 1},
    {"TotalTimeBeyondInt",
     "<ResourceManifest><Resources id=\"a\"><Image path=\"x\" cols=\"4\" anim=\"loop\" "
     "perframedelay=\"2000000000,2000000000\"/></Resources></ResourceManifest>",
     "Invalid frame delay.", 1},
    {"FrameMapBeyondGrid",
     "<ResourceManifest><Resources id=\"a\"><Image path=\"x\" rows=\"2\" cols=\"2\" anim=\"loop\" "
     "framemap=\"0,1,4\"/></Resources></ResourceManifest>",
     "Invalid frame map.", 1},
    {"FrameMapNegative",
     "<ResourceManifest><Resources id=\"a\"><Image path=\"x\" anim=\"once\" framemap=\"-1\"/>"
     "</Resources></ResourceManifest>",
     "Invalid frame map.", 1},
    {"ParserMismatch", "<ResourceManifest>\n<Resources id=\"a\">\n</Other>",
     "End 'Other' Doesn't Match Start 'Resources'", 3},
    {"ParserErrorBeforeManifest", "\n<a<", "Unexpected '<'", 2},
};

// Names each instance after its case, so a failing run shows the case name (e.g. EmptyFile)
// instead of an index.
INSTANTIATE_TEST_SUITE_P(All, ManifestErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Numbers beyond int saturate: a value that would wrap to something small and
// valid is taken as the extreme it is and meets the range checks.
TEST_F(ManifestTest, NumbersBeyondIntSaturate) {
    // 99999999999 and the 23-digit value both exceed INT_MAX, and both are stored as INT_MAX
    // rather than failing.
    ASSERT_TRUE(Parse("<ResourceManifest><Resources id=\"g\">"
                      "<Font id=\"Big\" path=\"!sys:Arial\" size=\"99999999999\"/>"
                      "<Font id=\"Huge\" path=\"!sys:Arial\" size=\"99999999999999999999999\"/>"
                      "</Resources></ResourceManifest>"))
        << mgr.GetErrorText();
    EXPECT_EQ(static_cast<ResourceManager::FontRes*>(mgr.mFontMap["Big"])->mSize, INT_MAX);
    EXPECT_EQ(static_cast<ResourceManager::FontRes*>(mgr.mFontMap["Huge"])->mSize, INT_MAX);

    // Each value below wraps to a small valid number when cut to 32 bits.
    struct {
        const char* element;
        const char* error;
    } cases[] = {
        {"<Font id=\"F\" path=\"!sys:Arial\" size=\"-4294967284\"/>", "SysFont needs point size"},
        {"<Image id=\"I\" path=\"x\" rows=\"4294967298\"/>", "Invalid rows/cols."},
        {"<Image id=\"I\" path=\"x\" cols=\"-4294967294\"/>", "Invalid rows/cols."},
        {"<Image id=\"I\" path=\"x\" rows=\"2\" anim=\"loop\" framemap=\"0,4294967297\"/>",
         "Invalid frame map."},
        {"<Image id=\"I\" path=\"x\" cols=\"2\" anim=\"loop\" framedelay=\"4294967301\"/>",
         "Invalid frame delay."},
        {"<Image id=\"I\" path=\"x\" cols=\"2\" anim=\"once\" perframedelay=\"1,4294967301\"/>",
         "Invalid frame delay."},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh manager, because a manager keeps its first error and would hide
        // the later ones.
        restest::CountingManager fresh(&app);
        EXPECT_FALSE(fresh.ParseResourcesFile(WriteManifest(
            std::string("<ResourceManifest><Resources id=\"g\">") + c.element +
            "</Resources></ResourceManifest>")))
            << c.element;
        // rfind with position 0 tests for a prefix, so the " on Line ... in File" suffix is not
        // compared.
        EXPECT_EQ(fresh.GetErrorText().rfind(c.error, 0), 0u) << c.element << ": " << fresh.GetErrorText();
    }
}

TEST_F(ManifestTest, MissingFileHasNoLineOrFile) {
    std::string path = Path("nothing/here.xml");
    EXPECT_FALSE(mgr.ParseResourcesFile(path));
    // When the file cannot be opened, the message holds only the path, with no line or file
    // suffix.
    EXPECT_EQ(mgr.GetErrorText(), "Resource file not found: " + path);
}

TEST_F(ManifestTest, FirstErrorKeptAndEarlierRecordsStay) {
    // Parsing stops at the first error: the record before it is kept and the one after it is never
    // read.
    EXPECT_FALSE(Parse(
        "<ResourceManifest>\n<Resources id=\"a\">\n<Image id=\"Kept\" path=\"k\"/>\n"
        "<Image id=\"Bad\" path=\"b\" anim=\"zig\"/>\n<Image id=\"Never\" path=\"n\"/>\n"
        "</Resources>\n</ResourceManifest>"));
    EXPECT_NE(ImageOf(mgr, "Kept"), nullptr);
    EXPECT_EQ(ImageOf(mgr, "Never"), nullptr);
    std::string first = mgr.GetErrorText();
    EXPECT_EQ(first.rfind("Invalid animation type. on Line 4", 0), 0u) << first;

    // A second failure changes nothing; a second manifest adds to the maps.
    EXPECT_FALSE(mgr.Fail("Other"));
    EXPECT_EQ(mgr.GetErrorText(), first);
    // The second file still returns false while the earlier error stands, yet its records are
    // added.
    EXPECT_FALSE(mgr.ParseResourcesFile(WriteManifest(
        "<ResourceManifest><Resources id=\"b\"><Image id=\"More\" path=\"m\"/></Resources>"
        "</ResourceManifest>",
        "second.xml")));
    EXPECT_EQ(mgr.GetErrorText(), first);
    EXPECT_NE(ImageOf(mgr, "More"), nullptr);
}

TEST_F(ManifestTest, BodyIsReadAfterAWrongFirstElement) {
    // A wrong root element records an error, but the body is still parsed and image A is added.
    EXPECT_FALSE(Parse("<Manifest><Resources id=\"a\"><Image id=\"A\" path=\"a\"/></Resources></Manifest>"));
    EXPECT_EQ(mgr.GetErrorText().rfind("Expecting ResourceManifest tag", 0), 0u);
    EXPECT_NE(ImageOf(mgr, "A"), nullptr);
}

TEST(ResourceManagerException, WhatGivesTheText) {
    // what(), called through the std::exception base, returns the text given to the constructor.
    Kavo::ResourceManagerException e("Image resource not found: X");
    const std::exception& base = e;
    EXPECT_STREQ(base.what(), "Image resource not found: X");
}

}  // namespace
