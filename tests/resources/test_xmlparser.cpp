/*
 * Tests the XML pull parser by writing each input to a temporary file and collecting every element
 * NextElement returns until the end or an error. Each element is checked for kind, name or text,
 * attributes, processing-instruction text and the section path of its enclosing elements. Errors
 * are checked through HasFailed, GetErrorText and GetCurrentLine. Encodings with and without
 * byte-order signatures, and the standalone entity decoders, are covered too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestUtil.h"
#include "resources/XMLParser.h"

using Kavo::XMLElement;
using Kavo::XMLParser;

namespace {

// UTF-16 bytes with a byte-order signature.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        // Each 16-bit unit is split into its high and low byte: high first for big-endian, low
        // first otherwise.
        char hi = char(c >> 8), lo = char(c & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// Holds a copy of each element's fields, since ParseAll reuses one XMLElement for every call.
struct Seen {
    int kind;
    std::string value;
    std::string section;
    std::map<std::string, std::string> attributes;
    std::string instruction;
};

class XmlTest : public datatest::TempDirTest {
protected:
    // Parses `bytes` from a file; returns the elements read before the end or
    // the first error.
    std::vector<Seen> ParseAll(const std::string& bytes) {
        // Each parse gets its own numbered file (t0.xml, t1.xml, ...), so earlier inputs are never
        // overwritten.
        std::string path = Path(std::string("t").append(std::to_string(files++)).append(".xml"));
        datatest::WriteFile(path, bytes);
        // A fresh parser for each call, kept in the fixture so tests can query its error state
        // after ParseAll returns.
        parser = std::make_unique<XMLParser>();
        EXPECT_TRUE(parser->OpenFile(path));
        std::vector<Seen> out;
        XMLElement e;
        while (parser->NextElement(&e)) out.push_back({e.kind, e.value, e.section, e.attributes, e.instruction});
        return out;
    }
    std::unique_ptr<XMLParser> parser;
    int files = 0;
};

TEST_F(XmlTest, ImageTagSpellings) {
    const char* spellings[] = {
        "<Image id=\"IMG\" path=\"a/b.png\"/>",
        "<Image id=\"IMG\" path=\"a/b.png\" />",
        "<Image id=\"IMG\" path=\"a/b.png\"></Image>",
        "<Image id = \"IMG\"\n path= \"a/b.png\" ></Image >",
    };
    for (const char* text : spellings) {
        auto els = ParseAll(text);
        // A self-closing tag and an explicit closing tag both yield a START and then an END. The
        // END's section includes the element's own name.
        ASSERT_EQ(els.size(), 2u) << text;
        EXPECT_FALSE(parser->HasFailed()) << text;
        EXPECT_EQ(els[0].kind, XMLElement::START);
        EXPECT_EQ(els[0].value, "Image");
        EXPECT_EQ(els[0].attributes, (std::map<std::string, std::string>{{"id", "IMG"}, {"path", "a/b.png"}}))
            << text;
        EXPECT_EQ(els[1].kind, XMLElement::END);
        EXPECT_EQ(els[1].value, "Image");
        EXPECT_EQ(els[1].section, "Image");
    }
}

TEST_F(XmlTest, AttributeQuirks) {
    // A value ending in "/" loses the slash and makes the tag self-closing, and "=" inside a value
    // is dropped. A slash right after a bare name joins the name, and a repeated attribute keeps
    // its last value. Known entities decode, and an unknown one becomes "&".
    struct Case {
        const char* text;
        std::map<std::string, std::string> attributes;
        bool selfClosing;
    } cases[] = {
        {"<a v=\"x/\">", {{"v", "x"}}, true},
        {"<a v=\"x=1\">", {{"v", "x1"}}, false},
        {"<a nopal/>", {{"nopal/", ""}}, false},
        {"<a nopal />", {{"nopal", ""}}, true},
        {"<a b c=\"1\" b=\"2\"/>", {{"b", "2"}, {"c", "1"}}, true},
        {"<a v=\"&lt;&amp;&zz;\"/>", {{"v", "<&&"}}, true},
        {"<a v=\"\"/>", {{"v", ""}}, true},
    };
    for (const Case& c : cases) {
        auto els = ParseAll(c.text);
        ASSERT_GE(els.size(), 1u) << c.text;
        EXPECT_EQ(els[0].attributes, c.attributes) << c.text;
        bool closed = els.size() >= 2 && els[1].kind == XMLElement::END;
        EXPECT_EQ(closed, c.selfClosing) << c.text;
    }
}

TEST_F(XmlTest, ElementSequenceWithSectionsTextAndInstructions) {
    auto els = ParseAll(
        "<?xml version=\"1.0\"?>\n"
        "<!-- a comment -->\n"
        "<Res>\n"
        "  <Group id=\"Init\">  a   b &lt;c&gt; &amp; &x; </Group>\n"
        "  <!--stays open-->\n"
        "</Res>");
    // The comment before the root yields no element, while "<!--stays open-->" is read as a start
    // tag named "!--stays". A START's section is its parent's path, while a TEXT's section
    // includes its own element. Text is trimmed, runs of spaces are collapsed and entities are
    // decoded.
    ASSERT_EQ(els.size(), 6u);
    EXPECT_EQ(els[0].kind, XMLElement::INSTRUCTION);
    EXPECT_EQ(els[0].value, "xml");
    // The instruction text is everything after the name, including the leading space.
    EXPECT_EQ(els[0].instruction, " version=\"1.0\"");
    EXPECT_EQ(els[1].kind, XMLElement::START);
    EXPECT_EQ(els[1].section, "");
    EXPECT_EQ(els[2].kind, XMLElement::START);
    EXPECT_EQ(els[2].section, "Res");
    EXPECT_EQ(els[3].kind, XMLElement::TEXT);
    EXPECT_EQ(els[3].value, "a b <c> & &");
    EXPECT_EQ(els[3].section, "Res/Group");
    EXPECT_EQ(els[4].kind, XMLElement::END);
    EXPECT_EQ(els[5].kind, XMLElement::START);
    EXPECT_EQ(els[5].value, "!--stays");
    // The comment-like element is still open, so </Res> does not match it.
    EXPECT_TRUE(parser->HasFailed());
    EXPECT_EQ(parser->GetErrorText(), "End 'Res' Doesn't Match Start '!--stays'");
}

TEST_F(XmlTest, QuotesInText) {
    auto els = ParseAll("<a>say \"<b>\" now</a>");
    ASSERT_EQ(els.size(), 3u);
    // Quotes in text shield the "<b>" inside them, so the whole text is one element.
    EXPECT_EQ(els[1].value, "say \"<b>\" now");
}

TEST_F(XmlTest, ErrorTextsAndLines) {
    struct Case {
        const char* text;
        const char* error;
        int line;
    } cases[] = {
        {"<a>\n<b>\n</a>", "End 'a' Doesn't Match Start 'b'", 3},
        {"\n\n</a>", "Unexpected End", 3},
        {"<a>x > y</a>", "Unexpected '>'", 1},
        {"<a <b>", "Unexpected '<'", 1},
        {"<a>\n\x01</a>", "Illegal Character", 2},
        {"<a>\ntext", "Unexpected End of File", 2},
        {"<a x=\"1", "Unexpected End of File", 1},
    };
    for (const Case& c : cases) {
        ParseAll(c.text);
        EXPECT_TRUE(parser->HasFailed()) << c.text;
        EXPECT_EQ(parser->GetErrorText(), c.error) << c.text;
        EXPECT_EQ(parser->GetCurrentLine(), c.line) << c.text;
    }
    // A control byte is refused in text but accepted inside an attribute value.
    auto kept = ParseAll("<a v=\"\x01\"/>");
    EXPECT_FALSE(parser->HasFailed());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].attributes.at("v"), "\x01");
}

TEST_F(XmlTest, CleanEndsAndOpenFailure) {
    // Whitespace after the root, or a file holding only whitespace, is not an error. The line
    // count still advances past each newline.
    ParseAll("<a></a>\n  \n");
    EXPECT_FALSE(parser->HasFailed());
    ParseAll("   \n\t ");
    EXPECT_FALSE(parser->HasFailed());
    EXPECT_EQ(parser->GetCurrentLine(), 2);

    XMLParser p;
    std::string missing = Path("missing.xml");
    // A file that cannot be opened fails at once: the error text holds the path, the line is 0,
    // and no elements come back.
    EXPECT_FALSE(p.OpenFile(missing));
    EXPECT_TRUE(p.HasFailed());
    EXPECT_EQ(p.GetErrorText(), "Unable to open file " + missing);
    EXPECT_EQ(p.GetCurrentLine(), 0);
    XMLElement e;
    EXPECT_FALSE(p.NextElement(&e));
}

TEST_F(XmlTest, Encodings) {
    // With a UTF-8 signature, each character becomes one byte; without one, the bytes pass through
    // unchanged. In UTF-16 text a wide character keeps its low byte, while a wide character
    // empties an attribute value. A surrogate pair becomes a single byte.
    struct Case {
        std::string bytes;
        std::string text;  // value of the text element
        std::string attr;  // value of attribute v
    } cases[] = {
        {"\xEF\xBB\xBF<a v=\"\xC3\xA9\">\xC3\xA9</a>", "\xE9", "\xE9"},
        {"<a v=\"\xC3\xA9\">\xC3\xA9</a>", "\xC3\xA9", "\xC3\xA9"},
        {Utf16(u"<a v=\"\u00E9\">x\u0401</a>", false), "x\x01", "\xE9"},
        {Utf16(u"<a v=\"\u00E9\">x</a>", true), "x", "\xE9"},
        // A character beyond one byte makes the attribute text empty.
        {Utf16(u"<a v=\"\u0401\">x</a>", false), "x", ""},
        // A surrogate pair is one character.
        {Utf16(u"<a v=\"1\">\U0001F600</a>", false), "\xFD", "1"},
    };
    for (const Case& c : cases) {
        auto els = ParseAll(c.bytes);
        EXPECT_FALSE(parser->HasFailed()) << parser->GetErrorText();
        ASSERT_EQ(els.size(), 3u);
        EXPECT_EQ(els[0].attributes["v"], c.attr);
        EXPECT_EQ(els[1].value, c.text);
    }
    // Bad UTF-8 before any element, and inside one.
    ParseAll("\xEF\xBB\xBF\xC0\x80");
    // Bad UTF-8 before any element is reported as an illegal character. Inside an element, the
    // parse ends with an end-of-file error instead.
    EXPECT_EQ(parser->GetErrorText(), "Illegal Character");
    ParseAll("\xEF\xBB\xBF<a>x\xED\xA0\x80</a>");
    EXPECT_EQ(parser->GetErrorText(), "Unexpected End of File");
}

TEST(XmlDecode, Entities) {
    // &nbsp; decodes to a space and &cr; to a newline. The lone "&" in "a & b" stays, while "&b
    // c;" and "&#65;" each become a single "&". The wide version leaves characters above one byte
    // untouched.
    EXPECT_EQ(Kavo::XMLDecodeString("&lt;&gt;&amp;&quot;&apos;&nbsp;&cr;"), "<>&\"' \n");
    EXPECT_EQ(Kavo::XMLDecodeString("a & b"), "a & b");
    EXPECT_EQ(Kavo::XMLDecodeString("a &b c; d"), "a & d");
    EXPECT_EQ(Kavo::XMLDecodeString("&#65;"), "&");
    EXPECT_EQ(Kavo::XMLDecodeWString(u"&lt;\u0100"), u"<\u0100");
}

}  // namespace
