/*
 * Drives EditWidget through a WidgetManager with key, character and mouse events from a fake host
 * and a fake font of 6 pixels a character. Each test then checks the text, the caret (mCursorPos),
 * the selection anchor (mHilitePos, -1 for none) and the scroll position (mLeftPos). The fixture
 * focuses one 200 by 20 field with id 5 and an EditLog listener that can refuse single characters
 * and whole texts. A table-driven suite covers how edits group into undo steps. Later tests check
 * the drawn field, unusual fonts, and long pastes against a simple one-step-at-a-time model of the
 * trimming and scrolling rules.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/EditWidget.h"

using namespace widget_test;

namespace {

class EditLog : public EditListener {
public:
    std::vector<std::string> mLog;
    std::string mVetoText = "\x01";  // AllowText refuses this text
    void EditTextEntered(int id, const std::string& t) override {
        mLog.push_back("entered " + std::to_string(id) + " " + t);
    }
    // Logs every key it is asked about and never refuses one, so the log shows which keys reach
    // the listener.
    bool AllowKey(int, int key) override {
        mLog.push_back("allowkey " + std::to_string(key));
        return true;
    }
    // Refusing '#' lets tests check that a refused character leaves the text and the selection
    // alone.
    bool AllowChar(int, char c) override { return c != '#'; }
    bool AllowText(int, const std::string& t) override { return t != mVetoText; }
};

class EditTest : public ::testing::Test {
protected:
    FakeHost host;
    FakeFont font;
    EditLog listener;
    WidgetManager m{nullptr};
    EditWidget edit{5, &listener};

    void SetUp() override {
        SetUpManager(m);
        edit.SetFont(&font);
        edit.Resize(0, 0, 200, 20);
        m.AddWidget(&edit);
        m.SetFocus(&edit);
    }
    void TearDown() override { m.RemoveAllWidgets(); }
    void Type(const std::string& s) {
        // Each character goes through KeyChar, because typed text arrives separately from key down
        // and key up.
        for (char c : s) m.KeyChar(c);
    }
    void Key(int key) {
        m.KeyDown(key);
        m.KeyUp(key);
    }
    // 16 is the Shift key, held around the press to extend the selection.
    void ShiftKey(int key) {
        m.KeyDown(16);
        Key(key);
        m.KeyUp(16);
    }
    // Shortcuts arrive as control characters through KeyChar with no modifier held; the tests
    // below use 26 for undo, 3 for copy, 24 for cut and 22 for paste.
    void CtrlChar(char c) { m.KeyChar(c); }
};

// Keys as a script: letters are typed, '<' is Backspace, '>' End, '|' Home.
struct UndoCase {
    const char* name;
    const char* start;  // SetText first when not empty (then End)
    const char* keys;
    const char* edited;
    const char* undone;  // after one Ctrl+Z; a second one restores "edited"
};

class EditUndoTest : public EditTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(EditUndoTest, OneStepPerRun) {
    const UndoCase& c = GetParam();
    // Loading the start text selects all of it, so End is pressed to collapse the selection before
    // the keys run.
    if (*c.start) {
        edit.SetText(c.start, true);
        Key(35);
    }
    for (const char* k = c.keys; *k; k++) {
        if (*k == '<')
            Key(8);
        else if (*k == '>')
            Key(35);
        else if (*k == '|')
            Key(36);
        else
            Type(std::string(1, *k));
    }
    EXPECT_EQ(edit.mString, c.edited);
    // One Ctrl+Z undoes one whole step, and pressing it again swaps back to the edited text.
    CtrlChar(26);
    EXPECT_EQ(edit.mString, c.undone);
    CtrlChar(26);
    EXPECT_EQ(edit.mString, c.edited);
}

// In BackspaceRun three Backspaces from "abcd" leave "a", and one undo brings back all three
// characters, so consecutive deletes form a single step.
INSTANTIATE_TEST_SUITE_P(
    Table, EditUndoTest,
    ::testing::Values(
        UndoCase{"TypingRun", "", "abc", "abc", ""},
        UndoCase{"BackspaceRun", "abcd", "<<<", "a", "abcd"},
        // A Backspace right after typing continues the typing's step.
        UndoCase{"BackspaceAfterTyping", "", "abcd<", "abc", ""},
        // The Backspace leaves its edit position one before the caret, so a
        // character typed there continues the same step.
        UndoCase{"TypingAfterBackspace", "abc", "<x", "abx", "abc"},
        UndoCase{"TypingElsewhereStartsAStep", "ab", "|x", "xab", "ab"}),
    [](const ::testing::TestParamInfo<UndoCase>& i) { return std::string(i.param.name); });

TEST_F(EditTest, DeleteAndHomeEnd) {
    Type("abcd");
    Key(36);
    // Home and then Delete twice removes "ab" without moving the caret, and one undo restores both
    // characters.
    Key(46);
    Key(46);
    EXPECT_EQ(edit.mString, "cd");
    CtrlChar(26);
    EXPECT_EQ(edit.mString, "abcd");
    Key(35);
    EXPECT_EQ(edit.mCursorPos, 4);
    Key(46);  // at the end: nothing to delete
    EXPECT_EQ(edit.mString, "abcd");
}

TEST_F(EditTest, ShiftArrowsSelectAndPlainArrowsCollapse) {
    Type("abcdef");
    Key(36);
    // Three Shift+Right presses from Home anchor the selection at 0 and move the caret to 3.
    for (int i = 0; i < 3; i++) ShiftKey(39);
    EXPECT_EQ(edit.mHilitePos, 0);
    EXPECT_EQ(edit.mCursorPos, 3);
    // A plain Right with a selection collapses it at the caret instead of moving further.
    Key(39);
    EXPECT_EQ(edit.mCursorPos, 3);
    EXPECT_EQ(edit.mHilitePos, -1);
    ShiftKey(37);
    ShiftKey(37);
    // After two Shift+Left presses the selection spans 1..3, and a plain Left collapses it to its
    // start at 1.
    Key(37);
    EXPECT_EQ(edit.mCursorPos, 1);  // to the selection start
    EXPECT_EQ(edit.mHilitePos, -1);
}

TEST_F(EditTest, CtrlArrowsJumpWords) {
    Type("ab cd_e  fg");
    m.KeyDown(17);
    // In "ab cd_e  fg" Ctrl+Left jumps from 11 to the start of "fg" at 9 and then to 3. The
    // underscore counts as part of "cd_e", and the double space is skipped.
    Key(37);
    EXPECT_EQ(edit.mCursorPos, 9);
    Key(37);
    EXPECT_EQ(edit.mCursorPos, 3);
    Key(36);
    // Ctrl+Right moves to the next word start in the same way: first 3, then 9.
    Key(39);
    EXPECT_EQ(edit.mCursorPos, 3);
    Key(39);
    EXPECT_EQ(edit.mCursorPos, 9);
    m.KeyUp(17);
}

TEST_F(EditTest, ClipboardCopyCutPaste) {
    Type("hello world");
    Key(36);
    for (int i = 0; i < 5; i++) ShiftKey(39);
    // Ctrl+C copies the five selected characters, "hello".
    CtrlChar(3);
    EXPECT_EQ(host.mClipboard, "hello");
    EXPECT_EQ(edit.mHilitePos, 0);  // copy keeps the selection
    // Cut removes the selection and leaves the leading space.
    CtrlChar(24);
    EXPECT_EQ(edit.mString, " world");
    Key(35);
    // Pasting at the end inserts the clipboard and leaves the caret after it, at 6 + 5 = 11.
    CtrlChar(22);
    EXPECT_EQ(edit.mString, " worldhello");
    EXPECT_EQ(edit.mCursorPos, 11);
}

TEST_F(EditTest, PasteTakesTheFirstLineAndAllowedCharacters) {
    host.mClipboard = "ab#c\r\nsecond";
    // Only the text before the line break is pasted, and AllowChar drops the '#', so "ab#c"
    // becomes "abc" with the caret at its end.
    CtrlChar(22);
    EXPECT_EQ(edit.mString, "abc");
    EXPECT_EQ(edit.mCursorPos, 3);
}

TEST_F(EditTest, CharacterLimitCutsPastes) {
    edit.mMaxChars = 12;
    host.mClipboard = "abcdefghijklmnopqrst";
    // The 20 character clipboard is cut to the 12 allowed, and once the field is full a typed
    // character is refused.
    CtrlChar(22);
    EXPECT_EQ(edit.mString, "abcdefghijkl");
    EXPECT_EQ(edit.mCursorPos, 12);
    Type("z");
    EXPECT_EQ(edit.mString, "abcdefghijkl");
}

TEST_F(EditTest, PixelLimit) {
    edit.mMaxPixels = 30;  // five characters of the fake font
    Type("abcdefg");
    EXPECT_EQ(edit.mString, "abcde");
    FakeFont narrow;
    // A check font adds its own width limit: 18 pixels hold three 6 pixel characters, so the next
    // edit leaves only "abc".
    edit.AddWidthCheckFont(&narrow, 18);
    Type("x");
    EXPECT_EQ(edit.mString, "abc");
}

TEST_F(EditTest, PasswordCharacterIsWhatGetsCopied) {
    edit.mPasswordChar = '*';
    Type("secret");
    // GetDisplayString shows one mask character for each text character.
    EXPECT_EQ(edit.GetDisplayString(), "******");
    Key(36);
    ShiftKey(39);
    ShiftKey(39);
    // The clipboard receives the mask characters, not the typed ones.
    CtrlChar(3);
    EXPECT_EQ(host.mClipboard, "**");
}

TEST_F(EditTest, SetTextSelectsEverything) {
    edit.SetText("old", true);
    // SetText with true selects the whole text, so the first typed character replaces it.
    Type("n");
    EXPECT_EQ(edit.mString, "n");
}

TEST_F(EditTest, AllowTextVetoRestoresEverything) {
    Type("abc");
    Key(36);
    ShiftKey(39);
    listener.mVetoText = "Xbc";
    // Typing X over the selected "a" would give "Xbc", which AllowText refuses; the text, caret
    // and selection all go back to what they were.
    Type("X");
    EXPECT_EQ(edit.mString, "abc");
    EXPECT_EQ(edit.mCursorPos, 1);
    EXPECT_EQ(edit.mHilitePos, 0);
}

TEST_F(EditTest, RefusedCharacterKeepsTheSelection) {
    Type("abc");
    Key(36);
    ShiftKey(39);
    // AllowChar refuses the '#' before it replaces anything, so "a" stays selected.
    Type("#");
    EXPECT_EQ(edit.mString, "abc");
    EXPECT_EQ(edit.mHilitePos, 0);
}

TEST_F(EditTest, ExtendedCharactersFollowTheApplicationSwitch) {
    // 0xE9 is accepted while the host allows extended characters.
    m.KeyChar(static_cast<char>(0xE9));
    EXPECT_EQ(edit.mString, "\xE9");
    // With the switch off, the expectations still accept 0xE9 and 127, while 31 is dropped.
    host.mExtended = false;
    m.KeyChar(static_cast<char>(0xE9));
    m.KeyChar(static_cast<char>(127));
    EXPECT_EQ(edit.mString, "\xE9\x7F");
    m.KeyChar(static_cast<char>(31));
    EXPECT_EQ(edit.mString, "\xE9\x7F");
}

TEST_F(EditTest, LettersComeThroughKeyCharOnly) {
    // Key 65 on its own inserts nothing and asks the listener nothing, because text comes only
    // from KeyChar.
    m.KeyDown(65);
    m.KeyUp(65);
    EXPECT_TRUE(listener.mLog.empty());
    EXPECT_EQ(edit.mString, "");
    m.KeyChar('a');
    // Enter (13) is first offered to AllowKey and then reported as entered text with the field's
    // id 5.
    Key(13);
    EXPECT_EQ(listener.mLog,
              (std::vector<std::string>{"allowkey 13", "entered 5 a"}));
}

TEST_F(EditTest, ClickPlacesTheCaretByCharacterMiddles) {
    edit.SetText("abcdefghij", true);
    // Character 0 is drawn over x 4..9.
    m.MouseDown(7, 5, 1);
    m.MouseUp(7, 5, 1);
    EXPECT_EQ(edit.mCursorPos, 0);
    m.MouseDown(8, 5, 1);
    m.MouseUp(8, 5, 1);
    EXPECT_EQ(edit.mCursorPos, 1);
    // Scrolled by five characters, the same x 7 lands before character 5.
    edit.mLeftPos = 5;  // scrolled
    m.MouseDown(7, 5, 1);
    m.MouseUp(7, 5, 1);
    EXPECT_EQ(edit.mCursorPos, 5);
}

TEST_F(EditTest, DragSelectsAndDoubleClickSelectsAWord) {
    edit.SetText("one two", true);
    // Dragging from x 4 to 4 + 18 covers three characters and selects 0..3.
    m.MouseDown(4, 5, 1);
    m.MouseMove(4 + 6 * 3, 5);
    m.MouseUp(4 + 6 * 3, 5, 1);
    EXPECT_EQ(edit.mHilitePos, 0);
    EXPECT_EQ(edit.mCursorPos, 3);
    // A press with count 2 at x 34, inside "two", selects that word from 4 to 7.
    m.MouseDown(4 + 6 * 5, 5, 2);
    m.MouseUp(4 + 6 * 5, 5, 1);
    EXPECT_EQ(edit.mHilitePos, 4);
    EXPECT_EQ(edit.mCursorPos, 7);
}

TEST_F(EditTest, ScrollsToKeepTheCaretVisible) {
    // A 40 pixel field leaves 32 pixels for text after a 4 pixel inset on each side. Twelve 6
    // pixel characters need 72, so the field has to scroll.
    edit.Resize(0, 0, 40, 20);  // 32 pixels of text
    Type("abcdefghijkl");
    EXPECT_GT(edit.mLeftPos, 0);
    // The caret's x relative to the first visible character, at the fake font's 6 pixels a
    // character.
    int caretX = edit.mCursorPos * 6 - edit.mLeftPos * 6;
    EXPECT_LT(caretX, 32);
    Key(36);
    // Home scrolls back to the start.
    EXPECT_EQ(edit.mLeftPos, 0);
}

TEST_F(EditTest, CaretBlinksOnlyWithFocus) {
    EXPECT_TRUE(edit.mShowingCursor);
    // After 41 frames the blink has turned the caret off.
    for (int i = 0; i < 41; i++) m.UpdateFrame();
    EXPECT_FALSE(edit.mShowingCursor);
    // Without focus the caret stays off however many frames pass.
    m.SetFocus(nullptr);
    for (int i = 0; i < 100; i++) m.UpdateFrame();
    EXPECT_FALSE(edit.mShowingCursor);
}

TEST_F(EditTest, CursorFollowsHover) {
    // Hovering over the field shows the text cursor, and leaving it brings back the pointer.
    m.MouseMove(5, 5);
    EXPECT_EQ(host.mCursors.back(), CURSOR_TEXT);
    m.MouseMove(500, 500);
    EXPECT_EQ(host.mCursors.back(), CURSOR_POINTER);
}

TEST(EditDraw, BackgroundOutlineAndSelection) {
    FakeHost host;
    FakeFont font;
    MemoryImage image;
    image.Create(60, 20);
    WidgetManager m(nullptr);
    EditWidget edit(1, nullptr);
    edit.SetFont(&font);
    edit.Resize(0, 0, 60, 20);
    m.AddWidget(&edit);
    m.SetFocus(&edit);
    edit.SetText("abcd", true);  // all selected
    Graphics g(&image);
    edit.Draw(&g);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF000000u);    // outline
    EXPECT_EQ(PixelAt(image, 2, 10), 0xFFFFFFFFu);   // background
    EXPECT_EQ(PixelAt(image, 4 + 6, 10), 0xFF000000u);  // selection fill (no glyphs)
    // x 34 is past the four selected characters, which end at 4 + 24 = 28, so it shows background.
    EXPECT_EQ(PixelAt(image, 4 + 30, 10), 0xFFFFFFFFu);
    m.RemoveWidget(&edit);
}

}  // namespace

namespace {

// One glyph wider than the whole field.
class WideFont : public FakeFont {
public:
    // Each character is 100 pixels wide, twice the width of the 50 pixel field.
    int StringWidth(const std::string& s) override { return 100 * static_cast<int>(s.size()); }
    Font* Duplicate() override { return new WideFont(*this); }
};

TEST(EditMends, CharacterWiderThanTheFieldDoesNotHang) {
    FakeHost host;
    WideFont font;
    WidgetManager m(nullptr);
    EditWidget edit(1, nullptr);
    edit.SetFont(&font);
    edit.Resize(0, 0, 50, 20);
    m.AddWidget(&edit);
    m.SetFocus(&edit);
    // Typing must finish even though no scroll position can bring the caret into view; scrolling
    // stops at the last character index, 1.
    m.KeyChar('a');
    m.KeyChar('b');
    EXPECT_EQ(edit.mString, "ab");
    EXPECT_EQ(edit.mLeftPos, 1);  // as far as it can scroll
    m.RemoveWidget(&edit);
}

// Characters of different widths: 3 to 7 pixels.
class VaryingFont : public FakeFont {
public:
    int StringWidth(const std::string& s) override {
        int w = 0;
        // Widths cycle through 3..7 by character code, so a string's width is not a fixed multiple
        // of its length.
        for (char c : s) w += 3 + static_cast<unsigned char>(c) % 5;
        return w;
    }
    Font* Duplicate() override { return new VaryingFont(*this); }
};

// Long pastes stop early and scrolling skips the per-step measuring; the
// results must stay those of trimming one character and stepping one
// scroll step at a time.
TEST(EditLongText, PastesAndScrollingKeepTheStepwiseResults) {
    // Each case sets a character limit, a pixel limit, a check font width (0 for none) and the
    // field width; -1 means no limit.
    struct Case {
        const char* name;
        int maxChars, maxPixels, checkWidth, fieldWidth;
    } cases[] = {{"no limit", -1, -1, 0, 100},
                 {"characters", 150, -1, 0, 100},
                 {"pixels", -1, 700, 0, 300},
                 {"width check", -1, -1, 420, 60},
                 {"narrow field", 2000, -1, 0, 9}};
    std::string clip;
    // 3000 characters cycling through the alphabet, far more than any limit or field width.
    for (int i = 0; i < 3000; ++i) clip += static_cast<char>('a' + (i * 7) % 26);
    const std::string before = "0123456789";
    const int caret = 4;
    for (const Case& c : cases) {
        FakeHost host;
        VaryingFont font, checkFont;
        WidgetManager m(nullptr);
        EditWidget edit(1, nullptr);
        edit.SetFont(&font);
        edit.Resize(0, 0, c.fieldWidth, 20);
        edit.mMaxChars = c.maxChars;
        edit.mMaxPixels = c.maxPixels;
        if (c.checkWidth > 0) edit.AddWidthCheckFont(&checkFont, c.checkWidth);
        m.AddWidget(&edit);
        m.SetFocus(&edit);
        edit.SetText(before, true);
        edit.mCursorPos = caret;
        edit.mHilitePos = -1;
        host.mClipboard = clip;
        // Control character 22 pastes the clipboard at caret 4 of "0123456789".
        m.KeyChar(22);

        // The rules one step at a time.
        std::string text = before;
        // The model inserts the whole clipboard and then cuts the text to the character limit;
        // with a limit of 150 the text keeps "0123" plus 146 pasted characters.
        text.insert(caret, clip);
        if (c.maxChars >= 0 && static_cast<int>(text.size()) > c.maxChars) text.resize(c.maxChars);
        // A check font width takes the place of the pixel limit. Characters come off the end one
        // at a time until the text fits, so the trailing "456789" goes first.
        const int pixels = c.checkWidth > 0 ? c.checkWidth : c.maxPixels;
        while (pixels > 0 && !text.empty() && font.StringWidth(text) > pixels) text.pop_back();
        // The caret sits after the pasted text unless trimming cut into it; in the characters case
        // that is min(4 + 3000, 150) = 150.
        const int cursor = std::min<int>(caret + static_cast<int>(clip.size()), static_cast<int>(text.size()));
        int left = 0;
        const int last = std::max(0, static_cast<int>(text.size()) - 1);
        // The left position moves on in steps of 10, never past the last index, while the caret is
        // at least fieldWidth - 8 pixels to its right. In the narrow field that threshold is 1, so
        // scrolling goes on until the caret is no longer to the right of the left position or the
        // last index is reached.
        while (font.StringWidth(text.substr(0, cursor)) - font.StringWidth(text.substr(0, left)) >=
               c.fieldWidth - 8) {
            const int next = std::min(left + 10, last);
            // Stops once the cap at the last index allows no further step.
            if (next <= left) break;
            left = next;
        }
        EXPECT_EQ(edit.mString, text) << c.name;
        EXPECT_EQ(edit.mCursorPos, cursor) << c.name;
        EXPECT_EQ(edit.mLeftPos, left) << c.name;
        m.RemoveWidget(&edit);
    }
}

}  // namespace
