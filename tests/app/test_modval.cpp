/*
 * Tests the mechanism for changing values while the program runs. A scanner finds macro uses in
 * source text, skipping literals and comments, and a reload re-reads each registered site's file
 * and updates its value. The fixture sends message boxes to gBoxes so warnings and errors can be
 * checked. It also writes files with chosen change times, because a reload warns when no file is
 * newer. Each site is named by file, line and a counter, and defaults are returned until the first
 * reload.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ModVal.h"
#include "platform/Desktop.h"
#include "platform/WinDefs.h"
#include "tests/platform/TempDir.h"

using namespace Kavo;
namespace fs = std::filesystem;

namespace {

struct Box {
    std::string text, caption;
    unsigned type;
};
std::vector<Box> gBoxes;
// Records each box and answers IDOK, so no dialog blocks the test.
int RecordBox(const std::string& text, const std::string& caption, unsigned type) {
    gBoxes.push_back(Box{text, caption, type});
    return plat::IDOK;
}

// A source file of the test with its sites, written with a chosen time.
class ModValFixture : public ::testing::Test {
protected:
    void SetUp() override {
        gBoxes.clear();
        plat::SetMessageBoxHandler(RecordBox);
    }
    // The handler is global, so it is cleared after each test.
    void TearDown() override { plat::SetMessageBoxHandler(nullptr); }

    // Every write is newer than all earlier ones, the program file included.
    void Write(const std::string& path, const std::string& text, bool newer = true) {
        std::ofstream(path, std::ios::binary) << text;
        // step rises with every write in all tests, so each newer write is one hour plus another
        // 10 s ahead of now; older writes go a year back.
        static int step = 0;
        const auto base = fs::file_time_type::clock::now();
        fs::last_write_time(path, newer ? base + std::chrono::hours(1) + std::chrono::seconds(10 * ++step)
                                        : base - std::chrono::hours(24 * 365));
    }
    ModValSiteInfo Site(const std::string& path, int line, int counter) {
        return ModValSiteInfo{Keep(path), line, counter, "unit"};
    }
    // ModValSiteInfo keeps a raw pointer, so names owns the text, and unique_ptr keeps each
    // address fixed as the vector grows.
    const char* Keep(const std::string& s) {
        names.push_back(std::make_unique<std::string>(s));
        return names.back()->c_str();
    }

    TempDir dir;
    std::vector<std::unique_ptr<std::string>> names;
};

}  // namespace

TEST(ModValScanner, FindsUsesOutsideLiteralsAndComments) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, std::string>> uses;  // line, argument
    };
    // Each row gives the line and the source text from just after the opening parenthesis; lines
    // are counted from 1, including lines inside comments and literals continued with a backslash.
    const Case cases[] = {
        {"x = M(5);", {{1, "5);"}}},
        {"a(M1(1), M9(2.5f))", {{1, "1), M9(2.5f))"}, {1, "2.5f))"}}},
        {"XM(1) + M0(2) + _M(3)", {{1, "3)"}}},
        {"s = \"M(1)\"; t = M(2);", {{1, "2);"}}},
        {"c = '\"'; M(4)", {{1, "4)"}}},
        {"s = \"a\\\"M(1)\"; // M(2)\nM(3)", {{2, "3)"}}},
        {"/* M(1)\n M(2) */ M(3)", {{2, "3)"}}},
        {"// M(1) \\\n M(2)\nM(3)", {{3, "3)"}}},
        {"s = \"abc\\\nM(1)\"; M(2)\r\n", {{2, "2)"}}},
    };
    for (const Case& c : cases) {
        const ModValScan scan = ScanModValSource(c.text, "f.cpp");
        EXPECT_EQ(scan.error, "") << c.text;
        ASSERT_EQ(scan.uses.size(), c.uses.size()) << c.text;
        for (size_t i = 0; i < c.uses.size(); ++i) {
            EXPECT_EQ(scan.uses[i].line, c.uses[i].first) << c.text;
            EXPECT_EQ(scan.uses[i].argument, c.uses[i].second) << c.text;
        }
    }
    const ModValScan two = ScanModValSource("M(1) + M(2)", "f.cpp");
    ASSERT_EQ(two.uses.size(), 2u);
    // The second use in the text gets order 1.
    EXPECT_EQ(two.uses[1].order, 1);
}

TEST(ModValScanner, UnterminatedLiteralsAndCommentsNameTheirLine) {
    // The error names the line where the unclosed literal or comment begins; a backslash at the
    // end of the text leaves it open.
    const std::pair<const char*, const char*> cases[] = {
        {"M(1)\ns = \"open;\nM(2)", "ERROR in f.cpp on line 2: Error parsing quotes"},
        {"a\nb /* open\nc\n", "ERROR in f.cpp on line 2: Error parsing c comment"},
        {"a\n// goes on \\", "ERROR in f.cpp on line 2: Error parsing c++ comment"},
        {"s = \"goes on \\", "ERROR in f.cpp on line 1: Error parsing quotes"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(ScanModValSource(text, "f.cpp").error, error) << text;
    // What came before the error is kept.
    EXPECT_EQ(ScanModValSource(cases[0].first, "f.cpp").uses.size(), 1u);
}

TEST(ModValScanner, ArgumentForms) {
    std::string s;
    EXPECT_TRUE(ParseModValString("\"a\\\"b\\\\c\\n\\t\"  )", s));
    EXPECT_EQ(s, "a\"b\\c\n\t");
    EXPECT_FALSE(ParseModValString("\"bad \\q\")", s));
    EXPECT_FALSE(ParseModValString("\"open)", s));
    EXPECT_FALSE(ParseModValString("5)", s));

    int i = 0;
    EXPECT_TRUE(ParseModValInt("-12)", i));
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(ParseModValInt("0x1F)", i));
    EXPECT_EQ(i, 31);
    // Decimal or hex integers must run straight into ')'; a space, a suffix, a name or a missing
    // parenthesis fails.
    for (const char* bad : {"5 )", "5.0f)", "kNamed)", "_x)", ")", "-)", "0x)", "5"}) EXPECT_FALSE(ParseModValInt(bad, i)) << bad;

    double d = 0;
    EXPECT_TRUE(ParseModValDouble("0.75f)", d));
    EXPECT_DOUBLE_EQ(d, 0.75);
    EXPECT_TRUE(ParseModValDouble("-2.5)", d));
    EXPECT_DOUBLE_EQ(d, -2.5);
    EXPECT_TRUE(ParseModValDouble("3)", d));
    EXPECT_DOUBLE_EQ(d, 3.0);
    // One f suffix is accepted and whole numbers read as doubles; a leading dot, an exponent, a
    // space or a double suffix fails.
    for (const char* bad : {".5)", "1.5e3)", "1.5 )", "1.5ff)", "x)"}) EXPECT_FALSE(ParseModValDouble(bad, d)) << bad;
}

TEST_F(ModValFixture, EditedValueIsReadOnReload) {
    const std::string path = dir / "effect.cpp";
    Write(path, "int a;\nfloat f = M(0.5f);\nint n = M(7);\n");
    ModValSite f(Site(path, 2, 0)), n(Site(path, 3, 1));
    EXPECT_DOUBLE_EQ(ModValFloat(&f, 0.5f), 0.5);
    EXPECT_EQ(ModValInt(&n, 7), 7);

    Write(path, "int a;\nfloat f = M(0.75f);\nint n = M(-3);\n");
    // A newer file reloads without any box, and both sites take the edited numbers.
    EXPECT_TRUE(ReparseModValues());
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_DOUBLE_EQ(ModValFloat(&f, 0.5f), 0.75);
    EXPECT_EQ(ModValInt(&n, 7), -3);

    // An integer written for a float value gives that number.
    Write(path, "int a;\nfloat f = M(2);\nint n = M(-3);\n");
    EXPECT_TRUE(ReparseModValues());
    EXPECT_DOUBLE_EQ(ModValFloat(&f, 0.5f), 2.0);
}

TEST_F(ModValFixture, NoNewerFileWarnsAndStillApplies) {
    const std::string path = dir / "old.cpp";
    // false sets a time a year back, so no file counts as changed.
    Write(path, "x = M(1);\n", false);
    ModValSite s(Site(path, 1, 0));
    EXPECT_EQ(ModValInt(&s, 1), 1);
    Write(path, "x = M(9);\n", false);
    // The reload returns false and warns, listing the parsed file, yet the new 9 is still applied.
    EXPECT_FALSE(ReparseModValues());
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].caption, "MODVAL WARNING!");
    EXPECT_EQ(gBoxes[0].type, plat::MB_OK | plat::MB_ICONWARNING);
    EXPECT_EQ(gBoxes[0].text.rfind("WARNING: No file changes detected.  Files parsed: \r\n  ", 0), 0u);
    EXPECT_NE(gBoxes[0].text.find(path), std::string::npos);
    EXPECT_EQ(ModValInt(&s, 1), 9);
}

TEST_F(ModValFixture, TwoUsesOnALineAndLateRegistration) {
    const std::string path = dir / "pair.cpp";
    Write(path, "\nv = M(1) + M2(2);\nw = M(3);\n");
    ModValSite second(Site(path, 2, 6)), first(Site(path, 2, 5)), late(Site(path, 3, 7));
    EXPECT_EQ(ModValInt(&second, 2), 2);
    Write(path, "\nv = M(10) + M2(20);\nw = M(30);\n");
    EXPECT_TRUE(ReparseModValues());
    EXPECT_EQ(ModValInt(&first, 1), 10);
    EXPECT_EQ(ModValInt(&second, 2), 20);
    // Evaluated for the first time after the reload: the value read for its place.
    EXPECT_EQ(ModValInt(&late, 3), 30);
}

TEST_F(ModValFixture, ErrorsShowABoxAndKeepEarlierValues) {
    const std::string path = dir / "bad.cpp";
    Write(path, "a = M(1);\nb = M(2);\n");
    ModValSite a(Site(path, 1, 0)), b(Site(path, 2, 1));
    ModValInt(&a, 1);
    Write(path, "a = M(5);\nb = M(oops);\n");
    EXPECT_FALSE(ReparseModValues());
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "ERROR in " + path + " on line 2.  Parsing Error.");
    EXPECT_EQ(gBoxes[0].caption, "MODVAL ERROR");
    EXPECT_EQ(ModValInt(&a, 1), 5);
    EXPECT_EQ(ModValInt(&b, 2), 2);

    gBoxes.clear();
    Write(path, "a = M(6);\ns = \"open\nb = M(2);\n");
    EXPECT_FALSE(ReparseModValues());
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "ERROR in " + path + " on line 2: Error parsing quotes");
    EXPECT_EQ(ModValInt(&a, 1), 6);

    gBoxes.clear();
    // A missing file gets its own text and a caption ending in an exclamation mark.
    fs::remove(path);
    EXPECT_FALSE(ReparseModValues());
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "ERROR: Unable to open " + path + " for reparsing.");
    EXPECT_EQ(gBoxes[0].caption, "MODVAL ERROR!");
}

TEST_F(ModValFixture, MacroSitesReadThisSourceFile) {
    // Before a reload the defaults; a reload reads the same numbers back from
    // this file, wherever the compiler says it is.
    auto values = [] { return std::make_pair(M(7), M(0.5f) + M1(0.25)); };
    EXPECT_EQ(values(), std::make_pair(7, 0.75));
    ReparseModValues();
    EXPECT_EQ(gBoxes.size(), 1u);  // unchanged source: the warning
    for (const Box& b : gBoxes) EXPECT_EQ(b.caption, "MODVAL WARNING!") << b.text;
    EXPECT_EQ(values(), std::make_pair(7, 0.75));
}
