/*
 * Tests the INI reader and writer. Parsing accepts CRLF or LF line ends and builds
 * case-insensitive sections and keys, and the tests check the typed getters and where comment
 * lines end up. They also check merging against clearing when text is parsed again, and how Save
 * orders and writes sections with CRLF ends. The disk tests check that Load gives the same result
 * whether the text comes from a loose file or from an entry in an archive registered with the
 * published pak layer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "DataTestUtil.h"
#include "resources/IniFile.h"
#include "resources/PakInterface.h"

namespace {

void Parse(IniFile_t& ini, const std::string& text, bool clearFirst = false) {
    // Passing the length lets embedded zero bytes reach the parser.
    ini.Parse(text.data(), text.size(), clearFirst);
}

// Rewrites each \n as eol, so one text serves both line-end styles.
std::string WithEnds(const std::string& text, const std::string& eol) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += eol;
        else out += c;
    }
    return out;
}

// Returns "<missing>" when the key is absent, so tests can tell an absent key from an empty value;
// GetSection creates the section if it has none.
std::string Value(IniFile_t& ini, const std::string& section, const std::string& key) {
    std::string v;
    ini.GetSection(section)->GetString(key, "<missing>", v);
    return v;
}

class IniLineEnds : public ::testing::TestWithParam<const char*> {};

TEST_P(IniLineEnds, ParseCases) {
    // Walkthrough: orphan comes before any section and is dropped; speed=7 replaces " 5 "; a=b=c
    // splits at the first '='; x without '=' becomes a key with an empty value; "=v" makes an
    // empty key; [main] merges into Main; [Unclosed still opens a section.
    const std::string text = WithEnds(
        "orphan=1\n"
        "; about main\n"
        "[Main]\n"
        "Speed = 5 \n"
        "a=b=c\n"
        "x\n"
        "  spaced key  =v;not comment\n"
        "=v\n"
        "speed=7\n"
        "[main]\n"
        "more=yes\n"
        "[Unclosed\n"
        "k=1\n",
        GetParam());
    IniFile_t ini;
    Parse(ini, text);
    ASSERT_EQ(ini.sections.size(), 2u);
    IniSection* main = ini.GetSection("MAIN");
    EXPECT_EQ(ini.sections.begin()->first, "Main");  // first spelling kept
    // The comment is stored with a CRLF end even when the input used LF.
    EXPECT_EQ(main->comment, "; about main\r\n");
    EXPECT_EQ(Value(ini, "main", "speed"), "7");
    EXPECT_EQ(Value(ini, "main", "a"), "b=c");
    EXPECT_EQ(Value(ini, "main", "x"), "");
    EXPECT_TRUE(main->HasKey("X"));
    EXPECT_EQ(Value(ini, "main", "spaced key"), "v;not comment");
    EXPECT_TRUE(main->HasKey(""));
    EXPECT_EQ(Value(ini, "main", "more"), "yes");
    EXPECT_FALSE(main->HasKey("orphan"));
    EXPECT_EQ(Value(ini, "unclosed", "k"), "1");
}

INSTANTIATE_TEST_SUITE_P(Both, IniLineEnds, ::testing::Values("\r\n", "\n"));

TEST(IniFile, ValuesKeepSpacesAndConvert) {
    IniFile_t ini;
    // Values keep their spaces. GetInt and GetFloat read a leading number and ignore what follows
    // (5, -12, 2.5); text with no number gives 0; a missing key gives the default. GetHex reads
    // "1f" as 0x1F.
    Parse(ini, "[Main]\r\nSpeed = 5 \r\nf= 2.5x\r\nh=1fZ\r\nbad=zz\r\nneg=-12abc\r\n");
    IniSection* s = ini.GetSection("Main");
    EXPECT_EQ(Value(ini, "Main", "Speed"), " 5 ");
    EXPECT_EQ(s->GetInt("speed", 99), 5);
    EXPECT_EQ(s->GetInt("neg", 99), -12);
    EXPECT_EQ(s->GetInt("bad", 99), 0);
    EXPECT_EQ(s->GetInt("none", 99), 99);
    EXPECT_FLOAT_EQ(s->GetFloat("f", 9.f), 2.5f);
    EXPECT_FLOAT_EQ(s->GetFloat("none", 9.f), 9.f);
    EXPECT_EQ(s->GetHex("h", 7), 0x1Fu);
    EXPECT_EQ(s->GetHex("bad", 7), 0u);
    EXPECT_EQ(s->GetHex("none", 7), 7u);
    // The five keys parsed above; SetValue with a new name adds a sixth.
    EXPECT_EQ(s->KeyCount(), 5);
    s->SetValue("NEW", "v");
    EXPECT_EQ(s->KeyCount(), 6);
}

// atoi's reading, with numbers beyond int's range saturating instead of
// being undefined.
TEST(IniFile, IntegersSaturateAtTheEndsOfInt) {
    IniFile_t ini;
    // Worked cases: 2147483647 and -2147483648 come back exactly, eleven or more digits stop at
    // the ends of int, and " +12" gives 12, so a leading space and a plus sign are accepted.
    Parse(ini, "[s]\nmax=2147483647\nmin=-2147483648\nbig=99999999999\nsmall=-99999999999x\n"
               "huge=999999999999999999999999\nlead= +12\n");
    const IniSection* s = ini.GetSection("s");
    const std::pair<const char*, int> cases[] = {{"max", INT_MAX}, {"min", INT_MIN}, {"big", INT_MAX},
                                                 {"small", INT_MIN}, {"huge", INT_MAX}, {"lead", 12}};
    for (const auto& [key, value] : cases) EXPECT_EQ(s->GetInt(key, 0), value) << key;
}

TEST(IniFile, LineEndEdges) {
    IniFile_t ini;
    // A lone CR stays in the line; a zero byte ends the text.
    std::string text = "[s]\r\na=1\rb=2\r\nc=3";
    text += '\0';
    text += "\r\nd=4\r\n";
    Parse(ini, text);
    EXPECT_EQ(Value(ini, "s", "a"), "1\rb=2");
    EXPECT_EQ(Value(ini, "s", "c"), "3");
    EXPECT_FALSE(ini.GetSection("s")->HasKey("d"));

    IniFile_t empty;
    Parse(empty, "[keep]\r\n");
    empty.Parse("", 0, true);  // length 0 changes nothing, even with clearFirst
    EXPECT_EQ(empty.sections.size(), 1u);
}

TEST(IniFile, CommentsAttachOrDrop) {
    IniFile_t ini;
    // A comment directly above a key attaches to it, and consecutive comment lines join together.
    // A blank line drops the pending comment, the comment before d (a key without '=') is lost,
    // and a comment at the end attaches to nothing.
    Parse(ini,
          "[s]\r\n;for a\r\na=1\r\n;dropped by blank\r\n\r\nb=2\r\n;two\r\n;lines\r\nc=3\r\n"
          ";bare\r\nd\r\n;trailing lost\r\n");
    IniSection* s = ini.GetSection("s");
    EXPECT_EQ(s->keys["a"].comment, ";for a\r\n");
    EXPECT_EQ(s->keys["b"].comment, "");
    EXPECT_EQ(s->keys["c"].comment, ";two\r\n;lines\r\n");
    EXPECT_EQ(s->keys["d"].comment, "");
}

TEST(IniFile, ReloadMergesOrClears) {
    IniFile_t ini;
    Parse(ini, "[s]\r\na=1\r\nb=2\r\n");
    // Parsing again merges: S finds s, A replaces a's value, and b stays, so the section still has
    // two keys.
    Parse(ini, "[S]\r\nA=3\r\n");
    EXPECT_EQ(ini.GetSection("s")->KeyCount(), 2);
    EXPECT_EQ(Value(ini, "s", "a"), "3");
    // clearFirst drops every earlier section before parsing.
    Parse(ini, "[t]\r\n", true);
    EXPECT_EQ(ini.sections.size(), 1u);
    EXPECT_EQ(ini.sections.begin()->first, "t");
}

class IniFileDisk : public datatest::TempDirTest {};

TEST_F(IniFileDisk, SaveOrderAndCommentRoundTrip) {
    IniFile_t ini;
    // Save writes sections and keys in case-insensitive order (_x, a, B, new; Y before z). The
    // file-level comment travels with the first section parsed, B; the empty key is not written;
    // and an empty section still gets its header.
    Parse(ini, ";top\r\n[B]\r\nz=1\r\n;about y\r\nY=2\r\n=skipped\r\n[a]\r\n[_x]\r\nk=v\r\n");
    ini.GetSection("new");
    std::string path = Path("saved.ini");
    ASSERT_TRUE(ini.Save(path));
    const std::string expected =
        "[_x]\r\nk=v\r\n"
        "[a]\r\n"
        ";top\r\n[B]\r\n;about y\r\nY=2\r\nz=1\r\n"
        "[new]\r\n";
    EXPECT_EQ(datatest::ReadFile(path), expected);

    IniFile_t again;
    // Loading the saved file and saving it again reproduces the same bytes.
    again.Load(path, true);
    ASSERT_TRUE(again.Save(Path("again.ini")));
    EXPECT_EQ(datatest::ReadFile(Path("again.ini")), expected);
}

TEST_F(IniFileDisk, SaveReportsFailureAndKeepsOldFile) {
    IniFile_t ini;
    Parse(ini, "[s]\r\na=1\r\n");
    // A save into a missing folder fails rather than creating it.
    EXPECT_FALSE(ini.Save(Path("no/such/folder/x.ini")));
    std::string path = Path("keep.ini");
    datatest::WriteFile(path, "old");
    // An existing file is replaced entirely by the saved text.
    ASSERT_TRUE(ini.Save(path));
    EXPECT_EQ(datatest::ReadFile(path), "[s]\r\na=1\r\n");
}

TEST_F(IniFileDisk, LoadMissingFileChangesNothing) {
    IniFile_t ini;
    Parse(ini, "[s]\r\n");
    ini.Load(Path("missing.ini"), true);
    EXPECT_EQ(ini.sections.size(), 1u);
    // A folder of that name is no file either (its seek end is not a size).
    std::filesystem::create_directories(dir / "folder.ini");
    ini.Load(Path("folder.ini"), true);
    EXPECT_EQ(ini.sections.size(), 1u);
}

TEST_F(IniFileDisk, SameResultFromArchiveAndDisk) {
    const std::string text = "; c\n[Main]\nSpeed = 5 \nName=Quill\n[other]\nx=1\n";
    std::string disk = Path("settings.ini");
    datatest::WriteFile(disk, text);
    std::string packed = Path("packed.ini");
    PakInterface* pak = GetPakInterface();
    ASSERT_NE(pak, nullptr);
    // The archive holds the text under the name that packed's path maps to; no file exists at
    // packed on disk.
    ASSERT_TRUE(pak->AddPakFile(datatest::WritePak(Path("ini.pak"), {datatest::Entry(datatest::PakNameOf(packed), text)})));

    IniFile_t fromDisk, fromPak;
    fromDisk.Load(disk, true);
    fromPak.Load(packed, true);
    ASSERT_TRUE(fromDisk.Save(Path("d.out")));
    ASSERT_TRUE(fromPak.Save(Path("p.out")));
    EXPECT_EQ(datatest::ReadFile(Path("d.out")), datatest::ReadFile(Path("p.out")));
    EXPECT_EQ(fromPak.GetSection("main")->GetInt("speed", 0), 5);
}

}  // namespace
