/*
 * Exercises DescParser with googletest through RecordingParser, which overrides HandleCommand to
 * log each statement's text and starting line, send Define to HandleDefine and turn Fail into an
 * error. Tests feed text to LoadDescriptorText, then check the recorded statements, the returned
 * flag and mError. Other tests call the static helpers (Unquote, IsLiteralToken, ValueToText) and
 * the Data* conversions on defines made by earlier statements, some reusing one parser across
 * several loads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/DescParser.h"

using namespace Kavo;

namespace {
// Records every statement; "Define" makes a define, "Fail" stops reading.
class RecordingParser : public DescParser {
public:
    // Each entry is ValueToText of the whole statement, so "A 1;" is stored as "(A, 1)".
    std::vector<std::string> mStatements;
    std::vector<int> mLines;
    bool HandleCommand(const ListDataElement& p) override {
        mStatements.push_back(ValueToText(&p));
        // Read while the statement is being handled; the line test shows it is the line of the
        // statement's first non-blank character.
        mLines.push_back(mCurrentLineNum);
        // The command word is the first element; the "(A) 1;" case in EachErrorText expects a list
        // there to be rejected as Missing Command.
        std::string cmd = static_cast<SingleDataElement*>(p.mElementVector[0])->mString;
        // Only these three spellings route to HandleDefine, although define names themselves are
        // matched case-insensitively, as the lookups of "b" and "LIST" show.
        if (cmd == "Define" || cmd == "define" || cmd == "DEFINE") return HandleDefine(p);
        // A false return makes LoadDescriptorText return false and stop, so statements after Fail
        // are never recorded.
        if (cmd == "Fail") return Error("Stop");
        return true;
    }
};

// Expects the load to fail, prints the input if it does not, and returns the message it left.
std::string ParseError(const std::string& text) {
    RecordingParser p;
    EXPECT_FALSE(p.LoadDescriptorText(text)) << text;
    return p.mError;
}
}  // namespace

TEST(DescParserStatements, SplittingCommentsQuotesAndLineEnds) {
    struct Case {
        const char* text;
        std::vector<std::string> statements;
    } cases[] = {
        {"", {}},
        {"# only a comment\n\n   \n# another\r\n", {}},
        {"A 1;B 2;", {"(A, 1)", "(B, 2)"}},
        {"A 1;\nB 2", {"(A, 1)", "(B, 2)"}},                  // last without ';'
        {"A 1;\r\nB 2;\r\n", {"(A, 1)", "(B, 2)"}},            // CR LF
        {"A 'x;y' \"p;q\";", {"(A, 'x;y', \"p;q\")"}},         // ';' inside quotes
        {"A 1\n  2\n  3;", {"(A, 1, 2, 3)"}},                  // over several lines
        {"# c;x\nA 1;", {"(A, 1)"}},                           // ';' inside a comment
        {"A 1 # not a comment mid-line;", {"(A, 1, #, not, a, comment, mid-line)"}},
        {"A (1, 2) ((3));", {"(A, (1, 2), ((3)))"}},
        {";;  ;", {}},
        {"A 'it''s';", {"(A, 'it''s')"}},
    };
    // Each case runs on a fresh parser so no define or counter carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingParser p;
        EXPECT_TRUE(p.LoadDescriptorText(c.text));
        EXPECT_EQ(p.mStatements, c.statements);
        // After a load the reader's buffer is empty and its line counter back at 0, even when the
        // last statement had no ';'.
        EXPECT_TRUE(p.mCurrentLine.empty());
        EXPECT_EQ(p.mCurrentLineNum, 0);
    }
}

TEST(DescParserStatements, StatementLineIsTheLineOfItsFirstCharacter) {
    RecordingParser p;
    EXPECT_TRUE(p.LoadDescriptorText("# head\n\nA 1;\r\n  B\n 2; C"));
    EXPECT_EQ(p.mLines, (std::vector<int>{3, 4, 5}));
}

TEST(DescParserStatements, BackslashesInsideQuotesKeepQuotesFromClosing) {
    RecordingParser p;
    // The reader keeps both characters; the element parser then drops the
    // backslash and keeps the quote in the text.
    EXPECT_TRUE(p.LoadDescriptorText("A 'a\\'b;c';"));
    ASSERT_EQ(p.mStatements.size(), 1u);
    // The escaped quote does not close the string, so the ';' after it stays inside the value.
    EXPECT_EQ(p.mStatements[0], "(A, 'a'b;c')");
    // Outside quotes a backslash is an ordinary character for the reader and
    // escapes the next character for the element parser.
    RecordingParser q;
    EXPECT_TRUE(q.LoadDescriptorText("A x\\,y;"));
    EXPECT_EQ(q.mStatements[0], "(A, x,y)");
}

TEST(DescParserStatements, FailingStatementStopsReading) {
    RecordingParser p;
    EXPECT_FALSE(p.LoadDescriptorText("A;Fail;B;"));
    // A and Fail are both recorded; B is never reached.
    EXPECT_EQ(p.mStatements.size(), 2u);
    EXPECT_EQ(p.mError, "Stop");
}

TEST(DescParserErrors, EachErrorText) {
    EXPECT_EQ(ParseError("A );"), "Unexpected List End");
    EXPECT_EQ(ParseError(")"), "Unexpected List End");
    // A list opening directly after a token with no separator is rejected.
    EXPECT_EQ(ParseError("A abc(1);"), "Unexpected List Start");
    EXPECT_EQ(ParseError("A 'abc;"), "Unterminated Single Quotes");
    EXPECT_EQ(ParseError("A \"abc;"), "Unterminated Double Quotes");
    EXPECT_EQ(ParseError("A (1, 2;"), "Unterminated List");
    EXPECT_EQ(ParseError("(A) 1;"), "Missing Command");
    EXPECT_EQ(ParseError("Define X (Y);"), "Unable to Dereference \"Y\"");
}

TEST(DescParserErrors, DeepNestingIsAListErrorNotACrash) {
    // 100000 levels of nesting must hit a depth limit with an error instead of exhausting the
    // stack; 60 levels stay within it.
    std::string deep = "A " + std::string(100000, '(') + std::string(100000, ')') + ";";
    EXPECT_EQ(ParseError(deep), "Unexpected List Start");
    std::string ok = "A " + std::string(60, '(') + std::string(60, ')') + ";";
    RecordingParser p;
    EXPECT_TRUE(p.LoadDescriptorText(ok));
}

TEST(DescParserErrors, DefinesCannotNestOrGrowWithoutBound) {
    // Every define wraps the previous one a level deeper.
    std::string deep = "Define L0 (1);";
    // L(i) is L(i-1) wrapped one level deeper, so within 100 defines the nesting limit is reached.
    for (int i = 1; i < 100; ++i)
        deep += "Define L" + std::to_string(i) + " (L" + std::to_string(i - 1) + ");";
    RecordingParser p;
    EXPECT_FALSE(p.LoadDescriptorText(deep));
    EXPECT_EQ(p.mError.rfind("Unable to Dereference", 0), 0u);
    // Every define doubles the previous one.
    std::string wide = "Define D0 (1, 1);";
    // D(i) holds 2^(i+1) numbers, so D39 would hold 2^40 and the per-value limit stops the chain
    // long before.
    for (int i = 1; i < 40; ++i)
        wide += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + ", D" +
                std::to_string(i - 1) + ");";
    RecordingParser q;
    EXPECT_FALSE(q.LoadDescriptorText(wide));
    EXPECT_EQ(q.mError.rfind("Unable to Dereference", 0), 0u);
}

// Each statement stays under the per-value limit, but together they would
// copy millions of elements: the running total stops them.
TEST(DescParserErrors, ManyLargeDefinesStopAtTheTotalLimit) {
    std::string text = "Define D0 (1, 1);";
    // D13 holds 2^14 = 16384 numbers, and each E below copies 32768; 300 of them would copy about
    // 9.8 million.
    for (int i = 1; i <= 13; ++i)  // D13: 16384 numbers in nested pairs
        text += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + ", D" +
                std::to_string(i - 1) + ");";
    const std::string big = text;
    for (int i = 0; i < 300; ++i) text += "Define E" + std::to_string(i) + " (D13, D13);";
    RecordingParser p;
    EXPECT_FALSE(p.LoadDescriptorText(text));
    EXPECT_EQ(p.mError, "Unable to Dereference \"D13\"");
    // The running total may pass kMaxTotalElements by at most one dereferenced value before the
    // load stops.
    EXPECT_LE(p.mElementTotal, Kavo::DescParser::kMaxTotalElements + Kavo::DescParser::kMaxDereferencedElements);
    // Copies by name count too.
    std::string byName = big;
    // Each of these copies D13 once, 16384 elements, and still adds to the same total.
    for (int i = 0; i < 300; ++i) byName += "Define E" + std::to_string(i) + " D13;";
    RecordingParser q;
    EXPECT_FALSE(q.LoadDescriptorText(byName));
    EXPECT_EQ(q.mError, "Unable to Dereference \"D13\"");
    // A few of them are fine.
    RecordingParser r;
    // Three copies of D13 stay under the total.
    EXPECT_TRUE(r.LoadDescriptorText(big + "Define E0 (D13, D13); Define E1 D13;"));
}

TEST(DescParserValues, UnquoteTable) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"}, {"'it''s'", "it's"}, {"''", "'"},       {"\"Ab c\"", "Ab c"},
        {"'a\"b'", "a\"b"}, {"", ""},             {"'abc", "abc"}, {"x'y'", "x'y'"},
    };
    // Doubled single quotes collapse to one, "''" alone gives "'", an unclosed "'abc" just loses
    // its leading quote, and text not starting with a quote comes back unchanged.
    for (auto& c : cases) EXPECT_EQ(DescParser::Unquote(c.in), c.out) << c.in;
}

TEST(DescParserValues, LiteralTokens) {
    // Tokens starting with a digit, a sign or a quote count as literals; bare names such as abc
    // and _1 do not.
    for (const char* s : {"1", "-x", "+", "'a'", "\"b\"", "0x10"})
        EXPECT_TRUE(DescParser::IsLiteralToken(s)) << s;
    for (const char* s : {"", "abc", "_1", "(", "#"}) EXPECT_FALSE(DescParser::IsLiteralToken(s)) << s;
}

TEST(DescParserDefines, DefinesAndRedefinition) {
    RecordingParser p;
    // B is defined before A exists and keeps the text "A"; C refers to "a" after A is 5 and gets
    // 5, so names are resolved case-insensitively at the moment of definition.
    EXPECT_TRUE(p.LoadDescriptorText("Define B A; Define A 5; Define C a; define list (a, 'x y', \"z\");"));
    EXPECT_EQ(DescParser::ValueToText(p.GetDefine("b")), "A");  // A did not exist yet
    EXPECT_EQ(DescParser::ValueToText(p.GetDefine("C")), "5");
    EXPECT_EQ(DescParser::ValueToText(p.GetDefine("LIST")), "(5, x y, z)");
    // A failing redefinition leaves the name undefined.
    EXPECT_FALSE(p.LoadDescriptorText("Define C (nothing);"));
    EXPECT_EQ(p.GetDefine("C"), nullptr);
    EXPECT_EQ(p.mError, "Unable to Dereference \"nothing\"");
    // Name errors.
    EXPECT_FALSE(p.LoadDescriptorText("Define 5 6;"));
    // The name must be a plain non-literal token, so both a number and a list are rejected with
    // this message, spelled as in the code.
    EXPECT_EQ(p.mError, "Invalid Paramater Type");
    EXPECT_FALSE(p.LoadDescriptorText("Define (x) 6;"));
    EXPECT_EQ(p.mError, "Invalid Paramater Type");
    EXPECT_FALSE(p.LoadDescriptorText("Define x;"));
    EXPECT_EQ(p.mError, "Invalid Number of Parameters");
}

TEST(DescParserDefines, Conversions) {
    RecordingParser p;
    ASSERT_TRUE(p.LoadDescriptorText(
        "Define N 5; Define S 'Hello'; Define L (1, 0x10, -3); Define R (1.5, 2); "
        "Define NEST ((1));"));
    SingleDataElement n("n"), s("S"), lit("'q''t'"), l("L"), nest("NEST"), missing("Q");
    std::string str;
    EXPECT_TRUE(p.DataToString(&s, &str));
    EXPECT_EQ(str, "Hello");
    EXPECT_TRUE(p.DataToString(&lit, &str));
    EXPECT_EQ(str, "q't");
    EXPECT_TRUE(p.DataToString(&n, &str));
    EXPECT_EQ(str, "5");
    // A define holding a list cannot convert to a single string.
    EXPECT_FALSE(p.DataToString(&l, &str));  // a list define

    IntVector iv;
    EXPECT_TRUE(p.DataToIntVector(&l, &iv));
    // 0x10 is read as hexadecimal 16.
    EXPECT_EQ(iv, (IntVector{1, 16, -3}));
    DoubleVector dv;
    SingleDataElement r("R");
    EXPECT_TRUE(p.DataToDoubleVector(&r, &dv));
    EXPECT_EQ(dv, (DoubleVector{1.5, 2.0}));
    StringVector sv;
    // A nested list fails the conversion and leaves the output empty.
    EXPECT_FALSE(p.DataToStringVector(&nest, &sv));  // nested element
    EXPECT_TRUE(sv.empty());
    EXPECT_FALSE(p.DataToStringVector(&n, &sv));  // a single define: no message
    // Cleared so the next check shows that the missing name alone sets the message.
    p.mError.clear();
    EXPECT_FALSE(p.DataToStringVector(&missing, &sv));
    EXPECT_EQ(p.mError, "Unable to Dereference \"Q\"");

    // A parsed list argument is dereferenced first.
    ListDataElement arg;
    size_t pos = 0;
    // The argument list is parsed from position 0; its N is only resolved to 5 by the conversion
    // below.
    ASSERT_TRUE(p.ParseList("N 7 'x y'", &arg, false, &pos));
    EXPECT_TRUE(p.DataToStringVector(&arg, &sv));
    EXPECT_EQ(sv, (StringVector{"5", "7", "x y"}));
    // 'x y' is not an integer, so the whole conversion fails and leaves the output empty.
    EXPECT_FALSE(p.DataToIntVector(&arg, &iv));
    EXPECT_TRUE(iv.empty());

    ListDataElement out;
    EXPECT_TRUE(p.DataToList(&nest, &out));
    EXPECT_EQ(DescParser::ValueToText(&out), "((1))");
    EXPECT_FALSE(p.DataToList(&n, &out));
    EXPECT_FALSE(p.DataToList(&missing, &out));
}

TEST(DescParserValues, NumberConversionsFollowTheStringHelpers) {
    RecordingParser p;
    struct {
        const char* text;
        bool ok;
        int value;
    } ints[] = {{"0x1f", true, 31}, {"0X1F", true, 31}, {"-12", true, -12}, {"12a", false, 0},
                {"x1", false, 0},   {"-0x1F", false, 0}, {"-", true, 0},    {"+3", false, 0}};
    for (auto& c : ints) {
        ListDataElement l;
        l.mElementVector.push_back(new SingleDataElement(c.text));
        IntVector v;
        EXPECT_EQ(p.DataToIntVector(&l, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v.at(0), c.value) << c.text;
        }
    }
    struct {
        const char* text;
        bool ok;
        double value;
    } reals[] = {{"-3.25", true, -3.25}, {"1e5", false, 0}, {"0.", true, 0}, {"2.", true, 2}};
    for (auto& c : reals) {
        ListDataElement l;
        l.mElementVector.push_back(new SingleDataElement(c.text));
        DoubleVector v;
        EXPECT_EQ(p.DataToDoubleVector(&l, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v.at(0), c.value) << c.text;
        }
    }
}

TEST(DescParserValues, ListCopiesAreDeep) {
    ListDataElement a;
    a.mElementVector.push_back(new SingleDataElement("x"));
    auto* inner = new ListDataElement();
    inner->mElementVector.push_back(new SingleDataElement("y"));
    a.mElementVector.push_back(inner);
    // The copy is deep, so changing inner afterwards leaves b with "(x, (y))".
    ListDataElement b(a);
    static_cast<SingleDataElement*>(inner->mElementVector[0])->mString = "changed";
    EXPECT_EQ(DescParser::ValueToText(&b), "(x, (y))");
    // Assigning a list to itself keeps its contents.
    b.Assign(b);
    EXPECT_EQ(DescParser::ValueToText(&b), "(x, (y))");
    // Duplicate copies a after the change, so it carries "changed".
    std::unique_ptr<DataElement> d(a.Duplicate());
    EXPECT_EQ(DescParser::ValueToText(d.get()), "(x, (changed))");
}

TEST(DescParserFiles, MissingFileFailsWithoutMessage) {
    RecordingParser p;
    // A file that cannot be opened makes LoadDescriptor return false and leaves mError empty.
    EXPECT_FALSE(p.LoadDescriptor(std::string(QUILLORY_TEST_DATA) + "/fonts/no-such-file.txt"));
    EXPECT_EQ(p.mError, "");
}
