/*
 * Tests the archive helpers end to end. A folder is packed with PakCreateFromFolder and then read
 * back three ways: through PakListEntries, through PakExtractEntry, and through a PakInterface
 * reader that opens entries by name. A second test packs two folders whose files differ only in
 * modification time, passing the same fixed time to both. It checks that the two archives match
 * byte for byte and that every record carries that time as converted by PakFileTimeFromUnix.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "DataTestUtil.h"
#include "resources/IniFile.h"
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

namespace fs = std::filesystem;

namespace {

class PakToolTest : public datatest::TempDirTest {};

TEST_F(PakToolTest, FolderRoundTrip) {
    fs::path src = dir / "data";
    datatest::WriteFile((src / "a.txt").string(), "alpha");
    // The explicit length 6 keeps the embedded zero byte, which the C-string constructor would
    // stop at.
    datatest::WriteFile((src / "Images" / "Title.PNG").string(), std::string("\x89PNG\0\xff", 6));
    datatest::WriteFile((src / "Images" / "deep" / "empty.bin").string(), "");
    std::string error;
    std::string pak = Path("out.pak");
    ASSERT_TRUE(PakCreateFromFolder(pak, src.string(), error)) << error;

    std::vector<PakDirRecord> records;
    ASSERT_TRUE(PakListEntries(pak, records, error)) << error;
    std::vector<std::pair<std::string, uint32_t>> listed;
    for (const PakDirRecord& r : records) listed.emplace_back(r.name, r.size);
    // Entry names use backslash separators even though the folder was written with the platform's
    // paths. The empty file is still listed with size 0.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, uint32_t>>{
                          {"Images\\Title.PNG", 6}, {"Images\\deep\\empty.bin", 0}, {"a.txt", 5}}));

    // The lookup matches "Images\\Title.PNG" despite the lowercase name and forward slashes.
    ASSERT_TRUE(PakExtractEntry(pak, "images/title.png", Path("title.png"), error)) << error;
    EXPECT_EQ(datatest::ReadFile(Path("title.png")), std::string("\x89PNG\0\xff", 6));
    EXPECT_FALSE(PakExtractEntry(pak, "nothing", Path("x"), error));

    PakInterface reader;
    ASSERT_TRUE(reader.AddPakFile(pak));
    PakFileHandle* h = reader.Open("A.TXT", "rb");
    ASSERT_NE(h, nullptr);
    char buf[8];
    // Asking for 8 items of 1 byte returns only the 5 bytes of "alpha".
    EXPECT_EQ(reader.Read(buf, 1, 8, h), 5u);
    reader.Close(h);

    // A file that is not an archive fails to list.
    EXPECT_FALSE(PakListEntries(Path("title.png"), records, error));
    EXPECT_FALSE(PakCreateFromFolder(Path("x.pak"), Path("missing"), error));
}

// A fixed time stamps every entry alike, so two folders with the same files
// but different modification times give the same archive bytes.
TEST_F(PakToolTest, FixedTimeGivesSameBytes) {
    std::string error;
    for (const char* name : {"one", "two"}) {
        fs::path src = dir / name;
        datatest::WriteFile((src / "b.txt").string(), "beta");
        datatest::WriteFile((src / "sub" / "c.txt").string(), "gamma");
    }
    // Only one folder's file gets an older time, so a difference would appear if times leaked into
    // the archive.
    fs::last_write_time(dir / "two" / "b.txt", fs::file_time_type::clock::now() - std::chrono::hours(30));
    ASSERT_TRUE(PakCreateFromFolder(Path("one.pak"), (dir / "one").string(), error, 1700000000)) << error;
    ASSERT_TRUE(PakCreateFromFolder(Path("two.pak"), (dir / "two").string(), error, 1700000000)) << error;
    EXPECT_EQ(datatest::ReadFile(Path("one.pak")), datatest::ReadFile(Path("two.pak")));

    std::vector<PakDirRecord> records;
    ASSERT_TRUE(PakListEntries(Path("one.pak"), records, error)) << error;
    ASSERT_EQ(records.size(), 2u);
    const PakFileTime want = PakFileTimeFromUnix(1700000000);
    for (const PakDirRecord& r : records) {
        EXPECT_EQ(r.time.dwLowDateTime, want.dwLowDateTime) << r.name;
        EXPECT_EQ(r.time.dwHighDateTime, want.dwHighDateTime) << r.name;
    }
}

}  // namespace
