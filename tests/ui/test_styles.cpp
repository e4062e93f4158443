/*
 * Checks how UI text values are parsed and how the global style registry turns style sections into
 * descriptions. The parsers come first: UiParseInt, UiParseRect and the Ini readers run over
 * tables of inputs with exact expected results. The StyleTest fixture then drives
 * UiStyleRegistry::Global() in one of two ways. It either looks up styles already present, or it
 * clears the registry and loads a single section named S through LoadOne, so each LoadOne call
 * drops every style loaded before it.
 */
#include <climits>

#include "UiTestSupport.h"
#include "resources/IniFile.h"

using namespace uitest;

// Hex input wraps to 32 bits while decimal input clamps. 0x1FFFFFFFF keeps its low 32 bits,
// 0xFFFFFFFF, which reads as -1, but 99999999999 becomes INT_MAX. A leading plus, a trailing blank
// or empty text fails, while a bare 0x or a bare minus sign succeeds with 0.
TEST(UiValues, Integers) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0x10", true, 16},          {"abc", false, 0},          {"-5", true, -5},
        {"0xFFFF0000", true, int(0xFFFF0000u)},                  {"16711680", true, 16711680},
        {"99999999999", true, INT_MAX},                          {"-99999999999", true, INT_MIN},
        {"0x1FFFFFFFF", true, -1},   {"", false, 0},             {"+5", false, 0},
        {"5 ", false, 0},            {"0x", true, 0},            {"0xG", false, 0},
        {"-", true, 0},
    };
    for (const Case& c : cases) {
        // The 12345 seed shows that value is written even on failure, since a failed parse must
        // leave 0.
        int value = 12345;
        EXPECT_EQ(UiParseInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// Numbers are read left to right, and blanks, tabs and a plus sign before a number are accepted.
// The first bad character or a fifth number ends the reading, and the remaining fields stay 0.
// Values clamp to plus or minus kUiCoordinateLimit, which the last clamp row fixes at 1000000, so
// both 1000001 and 2147483647 become 1000000.
TEST(UiValues, Rectangles) {
    struct Case {
        const char* text;
        Rect rect;
    } cases[] = {
        {"10,20", Rect(10, 20, 0, 0)},
        {" 1, 2,\t3, +4", Rect(1, 2, 3, 4)},
        {"1 ,2,3,4", Rect(1, 0, 0, 0)},  // a blank before the comma stops the reading
        {"1,x,3,4", Rect(1, 0, 0, 0)},
        {"", Rect()},
        {"-7,-8,9,10,11", Rect(-7, -8, 9, 10)},
        {"99999999999,-99999999999,3", Rect(kUiCoordinateLimit, -kUiCoordinateLimit, 3, 0)},
        {"2147483647,-2147483648,1000001,-1000000", Rect(1000000, -1000000, 1000000, -1000000)},
        {"5x,6", Rect(5, 0, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(UiParseRect(c.text), c.rect) << c.text;
    // How many numbers were read: the sliding panels want all four.
    const std::pair<const char*, int> counts[] = {{"1,2,3,4", 4}, {"1,2,3", 3}, {"", 0}, {"1,x", 1}, {"1,2,3,4,5", 4}};
    for (const auto& [text, expected] : counts) {
        // Seeded with -1 so a parse that never writes the count fails the check.
        int count = -1;
        UiParseRect(text, &count);
        EXPECT_EQ(count, expected) << text;
    }
}

// Key lookup ignores case (num finds Num, RECT finds Rect) and values are trimmed, so ' 0x10 '
// reads 16 and '  hi  ' reads hi. An unparsable or absent key yields the given default, an empty
// Rect or an empty string.
TEST(UiValues, IniReadersTakeDefaultsForMissingOrBadValues) {
    IniFile_t file;
    const std::string text = "[s]\nNum= 0x10 \nBad=abc\nRect=1,2\nText=  hi  \n";
    file.Parse(text.data(), text.size(), true);
    const IniSection& s = *file.GetSection("s");
    EXPECT_EQ(IniReadInt(s, "num", -1), 16);
    EXPECT_EQ(IniReadInt(s, "Bad", -1), -1);
    EXPECT_EQ(IniReadInt(s, "Missing", 7), 7);
    EXPECT_EQ(IniReadRect(s, "RECT"), Rect(1, 2, 0, 0));
    EXPECT_EQ(IniReadRect(s, "Missing"), Rect());
    EXPECT_EQ(IniReadString(s, "Text"), "hi");
    EXPECT_EQ(IniReadString(s, "Missing"), "");
}

class StyleTest : public UiTest {
protected:
    // Empties the global registry first, so the returned style is the only one present and styles
    // loaded before are gone; the body gets the [S] header prepended.
    const UiDescription* LoadOne(const std::string& body) {
        UiStyleRegistry::Global().Clear();
        UiStyleRegistry::Global().Load(Describe("[S]\n" + body, "styles.txt"));
        return UiStyleRegistry::Global().Find("S");
    }
};

// These lookups need no LoadOne call, and each name must map to the kind its Type key selected.
TEST_F(StyleTest, OneStylePerKnownType) {
    UiStyleRegistry& styles = UiStyleRegistry::Global();
    struct Case {
        const char* name;
        UiKind kind;
    } cases[] = {{"BlueButton", UiKind::Button},   {"FrameButton", UiKind::DialogButton},
                 {"Choice", UiKind::RadioButton},  {"Tick", UiKind::CheckBox},
                 {"Volume", UiKind::Slider},       {"WebLink", UiKind::Link},
                 {"Counter", UiKind::NumberLabel}, {"Players", UiKind::ListBox},
                 {"NameEdit", UiKind::Edit}};
    for (const Case& c : cases) {
        const UiDescription* d = styles.Find(c.name);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->mKind, c.kind) << c.name;
    }
    EXPECT_EQ(styles.Find("bluebutton"), nullptr);  // names are case-sensitive
    EXPECT_EQ(styles.Find("Lower"), nullptr);       // Type=button is no kind
    EXPECT_EQ(styles.Find("Picture"), nullptr);     // Image is a screen-file kind
}

TEST_F(StyleTest, ButtonKeys) {
    const UiDescription* d = UiStyleRegistry::Global().Find("BlueButton");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mNormalRect, Rect(0, 0, 120, 40));
    EXPECT_EQ(d->mDownRect, Rect(240, 0, 120, 40));
    EXPECT_EQ(d->mDisabledRect, Rect());
    EXPECT_EQ(d->mImage, "images\\button.png");
    EXPECT_TRUE(d->mDoFinger);
    EXPECT_EQ(d->mFontId, 0);
    // 0xFFFFFFFF stored as an int, which is -1.
    EXPECT_EQ(d->mLabelColor, int(0xFFFFFFFFu));
}

// COLOR_LABEL is read as an integer and an alpha byte of 0 is taken as opaque: 16711680 is
// 0x00FF0000 and becomes red at alpha 255, while 0x80FF0000 keeps alpha 128.
TEST_F(StyleTest, LabelColours) {
    struct Case {
        const char* value;
        Color colour;
    } cases[] = {
        {"0xFFFF0000", Color(255, 0, 0, 255)},
        {"16711680", Color(255, 0, 0, 255)},  // no alpha byte: opaque
        {"red", Color(0, 0, 0, 255)},         // a word reads 0: opaque black
        {"0x80FF0000", Color(255, 0, 0, 128)},
    };
    for (const Case& c : cases) {
        const UiDescription* d = LoadOne(std::string("Type=Button\nCOLOR_LABEL=") + c.value + "\n");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Color(d->mLabelColor), c.colour) << c.value;
    }
}

// The first row gives the Link defaults: align 1, no finger, font 113. Values that fail keep those
// defaults. 'left' is no integer, and DoFinger=2 leaves the finger off while 1 and ' 1 ' turn it
// on. font_numbers falls back while FONT_NUMBERS maps to 7, so font names match case-sensitively.
TEST_F(StyleTest, FallbacksOfLinkKeysFingerAndFont) {
    struct Case {
        const char* body;
        int align;
        bool finger;
        int fontId;
    } cases[] = {
        {"Type=Link\n", 1, false, 113},
        {"Type=Link\nAlign=left\nDoFinger=2\nFont=FONT_NOPE\n", 1, false, 113},
        {"Type=NumberLabel\nAlign=0\nDoFinger=1\nFont=FONT_NUMBERS\n", 0, true, 7},
        {"Type=Link\nAlign=-1\nDoFinger= 1 \nFont=font_numbers\n", -1, true, 113},
    };
    for (const Case& c : cases) {
        const UiDescription* d = LoadOne(c.body);
        ASSERT_NE(d, nullptr) << c.body;
        EXPECT_EQ(d->mAlign, c.align) << c.body;
        EXPECT_EQ(d->mDoFinger, c.finger) << c.body;
        EXPECT_EQ(d->mFontId, c.fontId) << c.body;
    }
}

// Each kind reads its own keys. A check box copies Image into both images, an edit field takes its
// four colour keys, a radio button keeps Image as mImage, and a slider takes the trimmed
// ImageTrack and ImageThumb but ignores Image.
TEST_F(StyleTest, KindTails) {
    const UiDescription* box = LoadOne(
        "Type=CheckBox\nImage=a.png\nCheckedRect=1,2,3,4\nCOLOR_LABEL=5\nFont=FONT_DEFAULT\n");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->mUncheckedImage, "a.png");
    EXPECT_EQ(box->mCheckedImage, "a.png");
    EXPECT_EQ(box->mCheckedRect, Rect(1, 2, 3, 4));
    EXPECT_EQ(box->mLabelColor, 0);   // the check-box reader reads no colour
    EXPECT_EQ(box->mFontId, 113);     // nor a font

    const UiDescription* edit =
        LoadOne("Type=Edit\nCOLOR_TEXT=1\nCOLOR_HILITE=2\nCOLOR_BKG=3\nCOLOR_OUTLINE=4\n");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->mTextColor, 1);
    EXPECT_EQ(edit->mHiliteColor, 2);
    EXPECT_EQ(edit->mBkgColor, 3);
    EXPECT_EQ(edit->mOutlineColor, 4);

    const UiDescription* radio = LoadOne("Type=RadioButton\nImage=r.png\nUncheckedRect=0,0,9,9\n");
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->mImage, "r.png");
    EXPECT_EQ(radio->mUncheckedRect, Rect(0, 0, 9, 9));

    const UiDescription* slider = LoadOne("Type=Slider\nImageTrack= t \nImageThumb=h\nImage=x\n");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->mTrackImage, "t");
    EXPECT_EQ(slider->mThumbImage, "h");
    EXPECT_EQ(slider->mImage, "");
}

TEST_F(StyleTest, AMissingFileKeepsTheRegistry) {
    // Loading a path with no file must leave the styles loaded earlier in place.
    UiStyleRegistry::Global().Load("ui\\nothing-here.txt");
    EXPECT_NE(UiStyleRegistry::Global().Find("BlueButton"), nullptr);
}
