/*
 * Exercises the file layer that maps Windows-style paths onto a case-sensitive file system. It
 * covers lookup that ignores case and slash direction, atomic file replacement with a reported
 * failure kind, creating and deleting folder trees, Windows wildcard rules, folder listings, write
 * times, and whole-file reads. Lookup tests read the checked-in tree under QUILLORY_TEST_DATA. The
 * other tests work in a fresh TempDir, whose / operator joins names onto its path.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/platform/TempDir.h"

namespace {

// The fixture tree holds UI/Board.txt (the six bytes "board\n") and the folder UI/Sub with
// Deep.DAT, as the cases below expect.
const std::string kTree = std::string(QUILLORY_TEST_DATA) + "/platform/tree";

// The success flag of ReadWholeFile is dropped, and callers compare only the returned text.
std::string ReadText(const std::string& path) {
    std::string s;
    plat::ReadWholeFile(path, s);
    return s;
}

// Keeps ListDir's order, so a comparison against an expected vector checks the order as well.
std::vector<std::string> Names(const std::vector<plat::DirEntry>& entries) {
    std::vector<std::string> r;
    for (const auto& e : entries) r.push_back(e.name);
    return r;
}

}  // namespace

TEST(ResolvePath, FindsDataPathsInAnyCaseAndSlash) {
    struct Case {
        const char* asked;
        const char* real;  // relative to the fixture tree; null: missing
    } cases[] = {
        {"UI/Board.txt", "UI/Board.txt"},
        {"ui\\board.txt", "UI/Board.txt"},
        {"UI\\BOARD.TXT", "UI/Board.txt"},
        {"ui/sub\\deep.dat", "UI/Sub/Deep.DAT"},
        {"ui//./Sub/deep.dat", "UI/Sub/Deep.DAT"},
        {"ui\\missing.txt", nullptr},
        {"nope\\board.txt", nullptr},
    };
    for (const Case& c : cases) {
        std::string resolved;
        // The root is joined with a backslash, so the separator between the root and the asked
        // part has to be rewritten too.
        const bool found = plat::ResolveExisting(kTree + "\\" + c.asked, resolved);
        if (c.real) {
            EXPECT_TRUE(found) << c.asked;
            // The result uses forward slashes and the on-disk spelling of each component. The
            // empty and "." components in "ui//./Sub" disappear.
            EXPECT_EQ(resolved, kTree + "/" + c.real) << c.asked;
        } else {
            // Both a missing leaf and a missing folder on the way make the lookup fail.
            EXPECT_FALSE(found) << c.asked;
        }
    }
    // Reading and the existence checks resolve mixed-case, mixed-slash paths the same way.
    EXPECT_EQ(ReadText(kTree + "/ui\\board.txt"), "board\n");
    EXPECT_TRUE(plat::FileExists(kTree + "/ui/BOARD.txt"));
    EXPECT_TRUE(plat::DirExists(kTree + "\\ui\\SUB"));
    // FileExists is false for a name that resolves to a folder.
    EXPECT_FALSE(plat::FileExists(kTree + "/ui/sub"));
}

TEST(ResolvePath, KeepsTheMissingRestAsWrittenForNewFiles) {
    // The part that exists takes its real case (ui becomes UI), while the missing rest
    // New/File.TXT keeps its written case with slashes turned forward.
    EXPECT_EQ(plat::ResolvePath(kTree + "/ui\\New\\File.TXT"), kTree + "/UI/New/File.TXT");
}

// The first lookup fails before the file exists, and a later lookup in another case must still
// find it, so no earlier miss is remembered.
TEST(ResolvePath, SeesEntriesMadeAfterAnEarlierLookup) {
    TempDir tmp;
    ASSERT_TRUE(plat::MakeDir(tmp / "Data"));
    std::string r;
    EXPECT_FALSE(plat::ResolveExisting(tmp / "data/Late.txt", r));
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "Data/Late.txt", "x"));
    EXPECT_TRUE(plat::ResolveExisting(tmp / "DATA\\late.TXT", r));
    // The resolved path carries the real spelling, Data/Late.txt.
    EXPECT_EQ(r, tmp / "Data/Late.txt");
}

TEST(WriteFileAtomic, ReplacesTheWholeFile) {
    TempDir tmp;
    const std::string f = tmp / "save.dat";
    // A long first version followed by a shorter one shows that the file is replaced whole, with
    // no leftover tail.
    ASSERT_TRUE(plat::WriteFileAtomic(f, "first version, long"));
    ASSERT_TRUE(plat::WriteFileAtomic(f, "second"));
    EXPECT_EQ(ReadText(f), "second");
    std::vector<plat::DirEntry> all;
    // The pattern "*" lists every entry, so a leftover temporary file would show up.
    ASSERT_TRUE(plat::ListDir(tmp / "*", all));
    EXPECT_EQ(Names(all), std::vector<std::string>{"save.dat"});  // no temporary left
}

TEST(WriteFileAtomic, FailedWriteLeavesTheOldFileIntact) {
    TempDir tmp;
    const std::string f = tmp / "save.dat";
    ASSERT_TRUE(plat::WriteFileAtomic(f, "old contents"));

    // Make the write itself fail: files may not grow past 8 bytes.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it makes
    // the write fail with an error instead.
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 8;
    // Only the soft limit is lowered, to 8 bytes, so the 4096-byte write below cannot complete.
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string big(4096, 'n');
    const bool ok = plat::WriteFileAtomic(f, big);
    // The failure kind is read right after the failing call, before anything else can touch it.
    const plat::WriteFailure why = plat::LastWriteFailure();
    // The limit and the signal action are restored before the checks, so later writes in this test
    // are not limited.
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(ok);
    // No room to grow reads to the player as a full disk.
    EXPECT_EQ(why, plat::WriteFailure::DiskFull);
    // The old contents survive and no temporary is left next to the file.
    EXPECT_EQ(ReadText(f), "old contents");
    std::vector<plat::DirEntry> all;
    ASSERT_TRUE(plat::ListDir(tmp / "*", all));
    EXPECT_EQ(Names(all), std::vector<std::string>{"save.dat"});
}

TEST(WriteFileAtomic, MissingFolderFails) {
    TempDir tmp;
    // Missing parent folders are not created, and the write fails.
    EXPECT_FALSE(plat::WriteFileAtomic(tmp / "no/such/file", "x"));
}

TEST(MakeDirs, CreatesEveryMissingLevelReusingExistingCase) {
    TempDir tmp;
    ASSERT_TRUE(plat::MakeDir(tmp / "Players"));
    // The existing Players is reused for "players", a trailing backslash is accepted, and both
    // Anna and saves are created.
    EXPECT_TRUE(plat::MakeDirs(tmp / "players\\Anna\\saves\\"));
    EXPECT_TRUE(plat::DirExists(tmp / "Players/Anna/saves"));
    EXPECT_FALSE(plat::DirExists(tmp / "players_"));
    // MakeDirs succeeds when every level already exists, while MakeDir fails on a folder that
    // exists.
    EXPECT_TRUE(plat::MakeDirs(tmp / "Players"));  // already there
    EXPECT_FALSE(plat::MakeDir(tmp / "Players"));
}

TEST(DeleteTree, NeverFollowsSymbolicLinks) {
    TempDir outside, tmp;
    ASSERT_TRUE(plat::WriteFileAtomic(outside / "keep.txt", "precious"));
    ASSERT_TRUE(plat::MakeDirs(tmp / "victim/sub"));
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "victim/sub/a.txt", "a"));
    // One link at the top of the tree and one nested lower down both point at the outside folder.
    ASSERT_EQ(symlink(outside.Path().c_str(), (tmp / "victim/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (tmp / "victim/sub/link2").c_str()), 0);

    // The tree is named in another case. Deleting it removes the links as links, and what they
    // point to stays.
    EXPECT_TRUE(plat::DeleteTree(tmp / "VICTIM"));
    EXPECT_FALSE(plat::DirExists(tmp / "victim"));
    EXPECT_EQ(ReadText(outside / "keep.txt"), "precious");
}

TEST(DeleteTree, LinkGivenAsThePathIsRemovedAsALink) {
    TempDir outside, tmp;
    ASSERT_TRUE(plat::WriteFileAtomic(outside / "keep.txt", "precious"));
    ASSERT_EQ(symlink(outside.Path().c_str(), (tmp / "link").c_str()), 0);
    EXPECT_TRUE(plat::DeleteTree(tmp / "link"));
    struct stat st;
    // lstat, which does not follow links, shows the link itself is gone.
    EXPECT_NE(lstat((tmp / "link").c_str(), &st), 0);
    EXPECT_EQ(ReadText(outside / "keep.txt"), "precious");
    // Deleting a path that does not exist fails.
    EXPECT_FALSE(plat::DeleteTree(tmp / "missing"));
}

TEST(MatchFileWildcard, WindowsRules) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"board.txt", "*.txt", true},   {"Board.TXT", "*.txt", true},
        {"board.txt", "*.*", true},     {"README", "*.*", true},
        {"README", "*", true},          {"a.b.c", "*.c", true},
        {"abc", "a?c", true},           {"ac", "a?c", false},
        {"abc", "a*.*", true},          {"abc.d", "a*.d", true},
        {"x.png", "*.jpg", false},      {"", "*", true},
        {"level10.txt", "level?.txt", false}, {"level1.txt", "LEVEL?.TXT", true},
        {"abcd", "a*c", false},         {"aXbXc", "a*b*c", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::MatchFileWildcard(c.name, c.pattern), c.match)
            << c.name << " vs " << c.pattern;
}

TEST(ListDir, MatchesInAnyCaseAndTellsFoldersApart) {
    std::vector<plat::DirEntry> e;
    ASSERT_TRUE(plat::ListDir(kTree + "\\ui\\*.*", e));
    // Both the mixed case in the folder and the "*.*" pattern match. The expected vector also
    // fixes the order of the entries.
    ASSERT_EQ(Names(e), (std::vector<std::string>{"Board.txt", "Sub"}));
    EXPECT_FALSE(e[0].isDir);
    // The size is 6, the length of "board\n".
    EXPECT_EQ(e[0].size, 6u);
    EXPECT_TRUE(e[1].isDir);
    ASSERT_TRUE(plat::ListDir(kTree + "/UI/*.TXT", e));
    // The same vector is reused, so this shows ListDir replaces its output and does not append to
    // it.
    EXPECT_EQ(Names(e), std::vector<std::string>{"Board.txt"});
    ASSERT_TRUE(plat::ListDir(kTree + "/UI/*.png", e));
    // A pattern that matches nothing succeeds with an empty list, while a missing folder fails.
    EXPECT_TRUE(e.empty());
    EXPECT_FALSE(plat::ListDir(kTree + "/nothing/*.*", e));
}

TEST(GetWriteTime, ReportsSecondsSince1970) {
    TempDir tmp;
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "f", "x"));
    // The access time and the modification time differ, so the expected value shows which one
    // GetWriteTime reports.
    struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "f").c_str(), times, 0), 0);
    int64_t t = 0;
    // The file was created as "f" and is looked up as "F".
    EXPECT_TRUE(plat::GetWriteTime(tmp / "F", t));
    EXPECT_EQ(t, 1234567890);
    EXPECT_FALSE(plat::GetWriteTime(tmp / "g", t));
    // On failure the out value is set to 0.
    EXPECT_EQ(t, 0);
}

TEST(ReadWholeFile, MissingFileOrFolderFails) {
    // The vector starts non-empty to show that a failed read clears it.
    std::vector<uint8_t> bytes{1, 2};
    EXPECT_FALSE(plat::ReadWholeFile(kTree + "/nothing", bytes));
    EXPECT_TRUE(bytes.empty());
    // A folder cannot be read as a file either.
    EXPECT_FALSE(plat::ReadWholeFile(kTree + "/UI", bytes));
}

// As on Windows, a folder never opens as a file: read through stdio, its end
// would be reported at 2^63 - 1 and taken for a size.
TEST(OpenFile, FoldersDoNotOpenAsFiles) {
    EXPECT_EQ(plat::OpenFile(kTree + "/UI", "rb"), nullptr);
    // The folder is refused with and without a trailing slash, in binary and text modes.
    EXPECT_EQ(plat::OpenFile(kTree + "/ui/", "r"), nullptr);
    FILE* f = plat::OpenFile(kTree + "/ui/board.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}
