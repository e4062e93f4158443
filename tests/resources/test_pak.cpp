/*
 * Tests the archive layer: name normalisation, finding entries by any spelling of their name with
 * a fallback to disk, and stdio-like seek, read, getc, gets and ungetc on entries. Further tests
 * cover behaviour when entries are replaced or the archive file shrinks or is renamed, archive
 * checks and their error messages, directory parsing, wildcard search over the archive and then
 * the disk, and the published PakF* functions. Each PakTest owns its own PakInterface, so archives
 * added in one test are invisible to the others; only the published interface from GetPakInterface
 * lasts across tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "DataTestUtil.h"
#include "resources/PakInterface.h"

using datatest::Entry;
using datatest::WriteFile;
using datatest::WritePak;

namespace {

class PakTest : public datatest::TempDirTest {
protected:
    // Reads 64-byte chunks until Read returns 0.
    std::string ReadAll(PakFileHandle* h) {
        std::string out;
        char buf[64];
        size_t n;
        while ((n = pak.Read(buf, 1, sizeof buf, h)) > 0) out.append(buf, n);
        return out;
    }
    PakInterface pak;  // not the published one: each test has its own directory
};

TEST(PakNames, Normalisation) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"./Images/Foo.png", ".\\IMAGES\\FOO.PNG"},
        {"images//a/../b.png", "IMAGES\\B.PNG"},
        {"a/../b", "B"},
        {"a\\\\/b", "A\\B"},
        {"x/./y", "X\\.\\Y"},
        {"..\\up", "..\\UP"},
        {"a/..b", "A\\..B"},
        {"\\lead", "\\LEAD"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_TRUE(NormalizePakPath(c.in, out)) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
    std::string out;
    // A 300-character name is rejected.
    EXPECT_FALSE(NormalizePakPath(std::string(300, 'a').c_str(), out));
}

TEST_F(PakTest, NameSpellingsFoundOrNot) {
    ASSERT_TRUE(pak.AddPakFile(WritePak(Path("main.pak"), {Entry("images\\title.png", "T"),
                                                            Entry("odd/name.txt", "O")})));
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"images\\title.png", true},   {"IMAGES\\TITLE.PNG", true}, {"Images/Title.png", true},
        {"images//title.png", true},   {"images/x/../title.png", true},
        {"./images/title.png", false}, {"images\\title.pn", false}, {"odd/name.txt", false},
    };
    for (const Case& c : cases) {
        PakFileHandle* h = pak.Open(c.name, "rb");
        if (c.found) {
            ASSERT_NE(h, nullptr) << c.name;
            EXPECT_NE(h->entry, nullptr) << c.name;
            EXPECT_EQ(ReadAll(h), "T") << c.name;
        } else {
            EXPECT_EQ(h, nullptr) << c.name;  // not in the archive and not on disk
        }
        pak.Close(h);
    }
}

TEST_F(PakTest, ArchiveShadowsDiskAndOtherModesGoToDisk) {
    std::string disk = Path("shadow.txt");
    WriteFile(disk, "disk copy");
    ASSERT_TRUE(pak.AddPakFile(WritePak(Path("a.pak"), {Entry(datatest::PakNameOf(disk), "pak copy")})));

    // Read modes of any case read the archive copy; "r+" and "w" go to the disk file, and "w"
    // truncates it.
    for (const char* mode : {"r", "rb", "rt", "RB"}) {
        PakFileHandle* h = pak.Open(disk.c_str(), mode);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(ReadAll(h), "pak copy") << mode;
        pak.Close(h);
    }
    PakFileHandle* h = pak.Open(disk.c_str(), "r+");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->entry, nullptr);
    EXPECT_EQ(ReadAll(h), "disk copy");
    pak.Close(h);

    h = pak.Open(disk.c_str(), "w");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->entry, nullptr);
    pak.Close(h);
    EXPECT_EQ(datatest::ReadFile(disk), "");
}

TEST_F(PakTest, SeekTable) {
    ASSERT_TRUE(pak.AddPakFile(WritePak(Path("s.pak"), {Entry("ten", "0123456789")})));
    struct Case {
        long start, offset;
        int origin;
        long expected;
    } cases[] = {
        {0, -4, SEEK_END, 6}, {0, 50, SEEK_SET, 10}, {3, -5, SEEK_CUR, 0}, {3, 4, SEEK_CUR, 7},
        {5, 2, 9, 5},         {0, 0, SEEK_END, 10},  {2, LONG_MIN, SEEK_CUR, 0}, {2, LONG_MAX, SEEK_END, 10},
    };
    for (const Case& c : cases) {
        PakFileHandle* h = pak.Open("ten", "rb");
        ASSERT_NE(h, nullptr);
        pak.Seek(h, c.start, SEEK_SET);
        EXPECT_EQ(pak.Seek(h, c.offset, c.origin), 0);
        EXPECT_EQ(pak.Tell(h), c.expected) << c.start << " " << c.offset << " " << c.origin;
        pak.Close(h);
    }
}

TEST_F(PakTest, CharacterAndLineReads) {
    ASSERT_TRUE(pak.AddPakFile(
        WritePak(Path("c.pak"), {Entry("crlf", "A\r\nB"), Entry("long", "0123456789"), Entry("empty", "")})));
    // In mode "r", GetChar and GetLine turn CRLF into \n, while Read returns the raw 4 bytes.
    PakFileHandle* h = pak.Open("crlf", "r");
    EXPECT_EQ(pak.GetChar(h), 'A');
    EXPECT_EQ(pak.GetChar(h), '\n');
    EXPECT_EQ(pak.GetChar(h), 'B');
    EXPECT_EQ(pak.GetChar(h), -1);
    EXPECT_NE(pak.AtEnd(h), 0);
    pak.Seek(h, 0, SEEK_SET);
    char buf[8] = {};
    EXPECT_EQ(pak.Read(buf, 1, 8, h), 4u);
    EXPECT_EQ(std::string(buf, 4), "A\r\nB");
    pak.Seek(h, 0, SEEK_SET);
    EXPECT_EQ(pak.GetLine(buf, 8, h), buf);
    EXPECT_STREQ(buf, "A\n");
    EXPECT_EQ(pak.GetLine(buf, 8, h), buf);
    EXPECT_STREQ(buf, "B");
    EXPECT_EQ(pak.GetLine(buf, 8, h), nullptr);
    pak.Close(h);

    h = pak.Open("long", "r");
    // A buffer of 4 holds three characters and the terminator, so the line comes back in pieces.
    EXPECT_EQ(pak.GetLine(buf, 4, h), buf);
    EXPECT_STREQ(buf, "012");
    EXPECT_EQ(pak.GetLine(buf, 4, h), buf);
    EXPECT_STREQ(buf, "345");
    pak.Seek(h, 0, SEEK_SET);
    // At position 0 a given-back character is accepted, but the position does not move.
    EXPECT_EQ(pak.UngetChar('x', h), 'x');
    EXPECT_EQ(pak.Tell(h), 0);
    EXPECT_EQ(pak.GetChar(h), '0');
    EXPECT_EQ(pak.UngetChar('x', h), 'x');
    EXPECT_EQ(pak.GetChar(h), '0');  // the entry's byte, not the one given back
    pak.Close(h);

    h = pak.Open("empty", "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(pak.Read(buf, 1, 8, h), 0u);
    EXPECT_EQ(pak.GetChar(h), -1);
    pak.Close(h);
}

TEST_F(PakTest, ReadCountsWholeElementsWithoutOverflow) {
    ASSERT_TRUE(pak.AddPakFile(WritePak(Path("r.pak"), {Entry("ten", "0123456789")})));
    PakFileHandle* h = pak.Open("ten", "rb");
    char buf[16] = {};
    EXPECT_EQ(pak.Read(buf, 4, 3, h), 2u);  // 10 bytes copied, two whole elements
    EXPECT_EQ(pak.Tell(h), 10);
    pak.Seek(h, 0, SEEK_SET);
    EXPECT_EQ(pak.Read(buf, 0, 5, h), 0u);
    // size * count wraps around in 64 bits; the read still stops at the entry's end.
    EXPECT_EQ(pak.Read(buf, size_t(1) << 33, size_t(1) << 33, h), 0u);
    EXPECT_EQ(pak.Tell(h), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    pak.Close(h);
}

// A later archive may replace an entry that a handle still has open, with a
// shorter one: the handle's position then lies past the new end, and reads
// must stop there instead of running past the new archive's mapping.
TEST_F(PakTest, HandleOfAReplacedEntryReadsNothingPastItsNewEnd) {
    // A 65536-byte entry, read from position 65000; small.pak then replaces it with a 1-byte
    // entry, leaving the handle past the new end.
    ASSERT_TRUE(pak.AddPakFile(WritePak(Path("big.pak"), {Entry("x", std::string(1 << 16, 'b'))})));
    PakFileHandle* h = pak.Open("x", "rb");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(pak.Seek(h, 65000, SEEK_SET), 0);
    ASSERT_TRUE(pak.AddPakFile(WritePak(Path("small.pak"), {Entry("x", "s")})));
    char buf[256] = {};
    EXPECT_EQ(pak.Read(buf, 1, sizeof buf, h), 0u);
    EXPECT_EQ(pak.GetChar(h), -1);
    EXPECT_EQ(pak.GetLine(buf, sizeof buf, h), nullptr);
    EXPECT_NE(pak.AtEnd(h), 0);
    pak.Seek(h, 0, SEEK_SET);
    EXPECT_EQ(pak.Read(buf, 1, sizeof buf, h), 1u);
    EXPECT_EQ(buf[0], 's');
    pak.Close(h);
}

// The game's archive shrunk on disk while entries are open: reads end early
// (no SIGBUS as a mapped archive would raise); a replaced archive file keeps
// serving the data of the one that was opened.
TEST_F(PakTest, ArchiveShrunkOrReplacedOnDiskWhileOpen) {
    const std::string first(1 << 16, 'a'), second(1 << 16, 'b');
    const std::string path = WritePak(Path("main.pak"), {Entry("first", first), Entry("second", second)});
    ASSERT_TRUE(pak.AddPakFile(path));
    PakFileHandle* a = pak.Open("first", "rb");
    PakFileHandle* b = pak.Open("second", "rb");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pak.GetChar(b), 'b');
    // The archive is cut to 1000 bytes; a's read returns only bytes that still exist, all 'a', and
    // fewer than 1000 of them because the header and directory come first.
    ASSERT_EQ(truncate(path.c_str(), 1000), 0);
    std::vector<char> buf(1 << 17);
    const size_t got = pak.Read(buf.data(), 1, buf.size(), a);
    EXPECT_GT(got, 0u);
    EXPECT_LT(got, 1000u);
    EXPECT_EQ(std::string(buf.data(), got), std::string(got, 'a'));
    EXPECT_NE(pak.AtEnd(a), 0);
    pak.Seek(b, 5000, SEEK_SET);  // past what the buffer holds
    EXPECT_EQ(pak.GetChar(b), -1);
    EXPECT_EQ(pak.GetLine(buf.data(), 100, b), nullptr);
    EXPECT_EQ(pak.Read(buf.data(), 1, 10, b), 0u);
    EXPECT_NE(pak.AtEnd(b), 0);
    pak.Close(a);
    pak.Close(b);

    const std::string other = WritePak(Path("other.pak"), {Entry("alone", "x")});
    ASSERT_TRUE(pak.AddPakFile(WritePak(Path("kept.pak"), {Entry("kept", second)})));
    PakFileHandle* k = pak.Open("kept", "rb");
    // other.pak is renamed over kept.pak while k is open; reads still return the data of the file
    // that was opened.
    ASSERT_EQ(rename(other.c_str(), Path("kept.pak").c_str()), 0);
    EXPECT_EQ(pak.Read(buf.data(), 1, buf.size(), k), second.size());
    EXPECT_EQ(std::string(buf.data(), second.size()), second);
    pak.Close(k);
}

TEST_F(PakTest, ArchiveOwnEntryReadsPlainBytes) {
    std::string path = WritePak(Path("own.pak"), {Entry("x", "1")});
    ASSERT_TRUE(pak.AddPakFile(path));
    // Opening the archive's own path yields an entry handle whose bytes are the plain archive
    // header that Header() below builds by hand.
    PakFileHandle* h = pak.Open(path.c_str(), "rb");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->entry, nullptr);
    uint8_t magic[4];
    EXPECT_EQ(pak.Read(magic, 4, 1, h), 1u);
    EXPECT_EQ(magic[0], 0xC0);
    EXPECT_EQ(magic[3], 0xBA);
    pak.Close(h);
}

TEST_F(PakTest, LaterArchiveWinsAndBadArchivesLeaveNoTrace) {
    ASSERT_TRUE(pak.AddPakFile(WritePak(Path("one.pak"), {Entry("a", "first"), Entry("b", "B")})));
    ASSERT_TRUE(pak.AddPakFile(WritePak(Path("two.pak"), {Entry("A", "second")})));
    PakFileHandle* h = pak.Open("a", "rb");
    EXPECT_EQ(ReadAll(h), "second");
    pak.Close(h);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(BuildPakArchive({Entry("b", "bad")}, bytes));
    std::vector<uint8_t> badMagic = bytes, badVersion = bytes;
    // Flipping one bit of the first byte or of the fifth byte makes the archive fail to load;
    // rejected archives add nothing to Directory, and b still comes from one.pak.
    badMagic[0] ^= 1;
    badVersion[4] ^= 1;
    WriteFile(Path("m.pak"), badMagic);
    WriteFile(Path("v.pak"), badVersion);
    size_t before = pak.Directory().size();
    EXPECT_FALSE(pak.AddPakFile(Path("m.pak")));
    EXPECT_FALSE(pak.AddPakFile(Path("v.pak")));
    EXPECT_FALSE(pak.AddPakFile(Path("missing.pak")));
    EXPECT_EQ(pak.Directory().size(), before);
    h = pak.Open("b", "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ReadAll(h), "B");
    pak.Close(h);
}

// An empty, a foreign and a cut archive each say what is wrong with them, so
// that the game can name the archive instead of the first file it lacks; a
// sound or missing archive says nothing.
TEST_F(PakTest, DamagedArchivesSayWhatIsWrong) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(BuildPakArchive({Entry("a", "first"), Entry("b", std::string(100, 'b'))}, bytes));
    std::vector<uint8_t> cut = bytes, foreign = bytes;
    // Cutting 50 bytes off the end cuts off one of the two entries; the archive is still added,
    // but AddError names the damage. A sound archive and a missing file both leave AddError empty.
    cut.resize(cut.size() - 50);
    foreign[0] ^= 1;
    WriteFile(Path("cut.pak"), cut);
    WriteFile(Path("empty.pak"), std::vector<uint8_t>{});
    WriteFile(Path("short.pak"), std::vector<uint8_t>{1, 2, 3});
    WriteFile(Path("foreign.pak"), foreign);
    WriteFile(Path("whole.pak"), bytes);
    const struct {
        const char* file;
        bool added;
        const char* error;
    } cases[] = {
        {"cut.pak", true, "1 of its 2 files are cut off"},
        {"empty.pak", false, "it is empty"},
        {"short.pak", false, "it is too short to be an archive"},
        {"foreign.pak", false, "its header or list of files is not that of an archive"},
        {"whole.pak", true, ""},
        {"missing.pak", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pak.AddPakFile(Path(c.file)), c.added) << c.file;
        EXPECT_EQ(pak.AddError(), c.error) << c.file;
    }
}

// Plain archive bytes, scrambled on the way out.
std::vector<uint8_t> Scramble(std::vector<uint8_t> plain) {
    // XOR with PakScrambleByte, so applying it again restores the plain bytes.
    for (uint8_t& b : plain) b ^= PakScrambleByte;
    return plain;
}

std::vector<uint8_t> Header() { return {0xC0, 0x4A, 0xC0, 0xBA, 0, 0, 0, 0}; }

void AppendRecord(std::vector<uint8_t>& v, const std::string& name, uint32_t size) {
    // Record layout: a zero byte, the name's length, the name, the size as 4 little-endian bytes,
    // then eight zero bytes.
    v.push_back(0);
    v.push_back(uint8_t(name.size()));
    v.insert(v.end(), name.begin(), name.end());
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(size >> (8 * i)));
    for (int i = 0; i < 8; ++i) v.push_back(0);
}

TEST_F(PakTest, DirectoryChecks) {
    // No end byte: the directory ends with the file; entries of size 0 remain.
    std::vector<uint8_t> noEnd = Header();
    AppendRecord(noEnd, "z1", 0);
    AppendRecord(noEnd, "z2", 0);
    WriteFile(Path("noend.pak"), Scramble(noEnd));
    ASSERT_TRUE(pak.AddPakFile(Path("noend.pak")));
    EXPECT_EQ(pak.Directory().count("Z1"), 1u);
    EXPECT_EQ(pak.Directory().count("Z2"), 1u);

    // A record cut short rejects the archive.
    std::vector<uint8_t> cut = Header();
    AppendRecord(cut, "c1", 0);
    cut.resize(cut.size() - 3);
    WriteFile(Path("cut.pak"), Scramble(cut));
    EXPECT_FALSE(pak.AddPakFile(Path("cut.pak")));
    EXPECT_EQ(pak.Directory().count("C1"), 0u);

    // Sizes adding up past 32 bits reject the archive.
    std::vector<uint8_t> big = Header();
    // 0xF0000000 + 0x20000000 = 0x110000000, which does not fit in 32 bits.
    AppendRecord(big, "g1", 0xF0000000u);
    AppendRecord(big, "g2", 0x20000000u);
    big.push_back(0x80);
    WriteFile(Path("big.pak"), Scramble(big));
    EXPECT_FALSE(pak.AddPakFile(Path("big.pak")));
    EXPECT_EQ(pak.Directory().count("G1"), 0u);

    // An entry whose data reach past the end of the file is dropped.
    std::vector<uint8_t> past = Header();
    // After the end byte come 3 data bytes: ok's 2 fit and read as "hi", while long's 100 would
    // run past the file, so long alone is dropped.
    AppendRecord(past, "ok", 2);
    AppendRecord(past, "long", 100);
    past.push_back(0x80);
    past.push_back('h');
    past.push_back('i');
    past.push_back('!');
    WriteFile(Path("past.pak"), Scramble(past));
    ASSERT_TRUE(pak.AddPakFile(Path("past.pak")));
    EXPECT_EQ(pak.Directory().count("LONG"), 0u);
    PakFileHandle* h = pak.Open("ok", "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ReadAll(h), "hi");
    pak.Close(h);
}

TEST_F(PakTest, FindListsArchiveThenDisk) {
    ASSERT_TRUE(pak.AddPakFile(WritePak(
        Path("f.pak"), {Entry("images\\b.png", "b"), Entry("images\\a.png", "aa"), Entry("images\\c.jpg", "c"),
                        Entry("other\\d.png", "d")})));
    std::string disk = Path("images");
    WriteFile(disk + "/disk.png", "x");

    PakFindData data;
    // Only archive names under images ending in .png match, in sorted order even though b was
    // stored first; a.png's size is 2, and FindEnd returns 1.
    PakFindHandle h = pak.FindFirst("images\\*.png", &data);
    ASSERT_NE(h, PAK_INVALID_FIND_HANDLE);
    std::vector<std::string> names{data.cFileName};
    EXPECT_EQ(data.nFileSizeLow, 2u);
    while (pak.FindNext(h, &data)) names.push_back(data.cFileName);
    EXPECT_EQ(pak.FindEnd(h), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png"}));

    // The disk part follows the archive part.
    std::string pattern = disk + "/*.png";
    h = pak.FindFirst(pattern.c_str(), &data);
    ASSERT_NE(h, PAK_INVALID_FIND_HANDLE);
    EXPECT_STRCASEEQ(data.cFileName, "disk.png");
    EXPECT_FALSE(pak.FindNext(h, &data));
    pak.FindEnd(h);

    // Without '*' only the disk is searched.
    EXPECT_EQ(pak.FindFirst("images\\a.png", &data), PAK_INVALID_FIND_HANDLE);
}

TEST_F(PakTest, PublishedLayerReadsArchiveAndDisk) {
    PakInterface* published = GetPakInterface();
    ASSERT_NE(published, nullptr);
    EXPECT_NE(published, &pak);

    std::string diskOnly = Path("plain.txt");
    WriteFile(diskOnly, "on disk");
    std::string inPak = Path("packed.txt");
    ASSERT_TRUE(published->AddPakFile(
        WritePak(Path("layer.pak"), {Entry(datatest::PakNameOf(inPak), "in pak\r\nline")})));

    // In mode "rb" the CRLF entry keeps both bytes, so its size is 12.
    PakFileHandle* h = PakFOpen(inPak.c_str(), "rb");
    ASSERT_NE(h, nullptr);
    PakFSeek(h, 0, SEEK_END);
    EXPECT_EQ(PakFTell(h), 12);
    PakFSeek(h, 0, SEEK_SET);
    char buf[32] = {};
    EXPECT_EQ(PakFRead(buf, 1, sizeof buf, h), 12u);
    EXPECT_NE(PakFEof(h), 0);
    PakFSeek(h, 0, SEEK_SET);
    EXPECT_EQ(PakFGetC(h), 'i');
    EXPECT_EQ(PakUngetC('i', h), 'i');
    EXPECT_EQ(PakFGetC(h), 'i');
    EXPECT_EQ(PakFClose(h), 0);

    h = PakFOpen(diskOnly.c_str(), "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->entry, nullptr);
    EXPECT_EQ(PakFRead(buf, 1, sizeof buf, h), 7u);
    PakFClose(h);
    EXPECT_EQ(PakFOpen(Path("nothing.txt").c_str(), "rb"), nullptr);
}

}  // namespace
