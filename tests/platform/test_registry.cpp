/*
 * Tests the file-backed registry: typed values under backslash-separated keys, looked up without
 * regard to letter case. The fixture gives each test its own folder, with the file one level down
 * in a folder that does not yet exist. Tests check that saved values survive a reload and that
 * queries enforce buffer sizes. They also check deletion rules, leftover files and load errors on
 * damaged or unreadable files. Forked child processes act as separate programs to show that saves
 * merge with what is on disk. Other tests check that batches defer the write to their end and skip
 * it when nothing changed, and that damaged files are kept aside.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Registry.h"
#include "platform/WinDefs.h"
#include "tests/platform/TempDir.h"

using plat::Registry;
namespace fs = std::filesystem;

namespace {

// Each test builds its own Registry objects on path_. Several of them build more than one on the
// same file to stand for separate loads.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp_.Path().empty());
        // The "sub" folder is not created here, so the first successful SetValue in a test must
        // create it.
        path_ = tmp_ / "sub/registry.dat";
    }
    TempDir tmp_;  // a fresh folder per test and per run
    std::string path_;
};

// Reads a four-byte value and records a test failure if it is missing or not REG_DWORD. It then
// returns 0 or whatever was read, so callers still compare a number.
uint32_t Dword(const Registry& r, const char* key, const char* name) {
    uint32_t v = 0, type = 0, size = 4;
    EXPECT_TRUE(r.QueryValue(key, name, &type, &v, &size));
    EXPECT_EQ(type, plat::REG_DWORD);
    return v;
}

}  // namespace

TEST_F(RegistryTest, ValuesSurviveReloadWithTypesAndCaseFolding) {
    {
        // Written in an inner scope so this object is gone before the second Registry loads the
        // file and proves the values were saved.
        Registry r(path_);
        const uint32_t vol = 85;
        ASSERT_TRUE(r.SetValue("SOFTWARE\\Tessaroy", "SfxVolume", plat::REG_DWORD, &vol, 4));
        ASSERT_TRUE(r.SetValue("SOFTWARE\\Tessaroy\\Test3D", "RuntimeError", plat::REG_SZ, "bad", 3));
        const uint8_t blob[] = {0, 1, 2, 255};
        ASSERT_TRUE(r.SetValue("SOFTWARE\\Tessaroy", "Blob", plat::REG_BINARY, blob, 4));
    }
    Registry r(path_);
    EXPECT_EQ(r.LoadError(), "");
    // Different letter case and a trailing backslash must still find the key written as
    // "SOFTWARE\\Tessaroy" and the value "SfxVolume".
    EXPECT_EQ(Dword(r, "software\\TESSAROY\\", "sfxvolume"), 85u);
    char text[8] = {};
    uint32_t type = 0, size = sizeof text;
    ASSERT_TRUE(r.QueryValue("SOFTWARE\\Tessaroy\\Test3D", "RuntimeError", &type, text, &size));
    EXPECT_EQ(type, plat::REG_SZ);
    // The string was stored with size 3 and no terminator, and the query reports 3 back in size.
    EXPECT_EQ(std::string(text, size), "bad");
    uint8_t blob[4];
    size = 4;
    ASSERT_TRUE(r.QueryValue("SOFTWARE\\Tessaroy", "Blob", &type, blob, &size));
    EXPECT_EQ(type, plat::REG_BINARY);
    EXPECT_EQ(blob[3], 255);
}

TEST_F(RegistryTest, QueryFailsWhenBufferTooSmallAndReportsSize) {
    Registry r(path_);
    ASSERT_TRUE(r.SetValue("K", "S", plat::REG_SZ, "hello", 5));
    char buf[4] = {'x', 'x', 'x', 'x'};
    uint32_t size = sizeof buf, type = 0;
    // A 4-byte buffer for the 5-byte string must fail, report the needed 5 in size and leave the
    // buffer untouched.
    EXPECT_FALSE(r.QueryValue("K", "S", &type, buf, &size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buf[0], 'x');  // nothing copied
    size = 0;
    // A null buffer asks only for the size, and unlike the short buffer above this succeeds.
    EXPECT_TRUE(r.QueryValue("K", "S", &type, nullptr, &size));  // size probe
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(r.QueryValue("K", "Missing", &type, buf, &size));
    EXPECT_FALSE(r.QueryValue("Missing", "S", &type, buf, &size));
}

TEST_F(RegistryTest, DeletionOfValuesAndKeys) {
    Registry r(path_);
    const uint32_t one = 1;
    ASSERT_TRUE(r.SetValue("A\\B", "V", plat::REG_DWORD, &one, 4));
    ASSERT_TRUE(r.SetValue("A", "W", plat::REG_DWORD, &one, 4));
    // A key with a subkey cannot be deleted, though A also holds its own value W. A must still be
    // deletable once A\\B is gone.
    EXPECT_FALSE(r.DeleteKey("A"));  // has a subkey
    EXPECT_TRUE(r.DeleteValue("a\\b", "v"));
    EXPECT_FALSE(r.DeleteValue("a\\b", "v"));
    EXPECT_TRUE(r.DeleteKey("A\\B"));
    EXPECT_FALSE(r.KeyExists("A\\B"));
    EXPECT_FALSE(r.DeleteKey("A\\B"));
    EXPECT_TRUE(r.DeleteKey("A"));
    // A fresh load checks that the deletions reached the file, not only this object's memory.
    Registry again(path_);
    EXPECT_FALSE(again.KeyExists("A"));
}

TEST_F(RegistryTest, SavesAtomicallyWithNoTemporaryLeftBehind) {
    Registry r(path_);
    const uint32_t v = 7;
    ASSERT_TRUE(r.SetValue("K", "V", plat::REG_DWORD, &v, 4));
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(fs::path(path_).parent_path()))
        files.insert(e.path().filename().string());
    // After a save the folder must hold only the data file and its lock file, so a save leaves no
    // temporary file of its own behind.
    EXPECT_EQ(files, (std::set<std::string>{"registry.dat", "registry.dat.lock"}));
}

TEST_F(RegistryTest, DamagedFilesGiveAnErrorAndAnEmptyRegistry) {
    fs::create_directories(fs::path(path_).parent_path());
    Registry good(path_);
    const uint32_t v = 7;
    ASSERT_TRUE(good.SetValue("Key", "Value", plat::REG_DWORD, &v, 4));
    std::ifstream in(path_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Damaged inputs in order: empty, wrong leading bytes, the valid file less its last byte, the
    // valid file plus one byte, and a fixed eight-byte string.
    const std::string damaged[] = {"", "KREX", bytes.substr(0, bytes.size() - 1), bytes + "x",
                                   std::string("KREG\2\0\0\0", 8)};
    for (const std::string& d : damaged) {
        // Each damaged form overwrites the file in full, and its size is printed with a failure to
        // tell the cases apart.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << d;
        Registry r(path_);
        EXPECT_NE(r.LoadError(), "") << d.size();
        EXPECT_FALSE(r.KeyExists("Key"));
    }
}

TEST_F(RegistryTest, UnwritableFolderFailsTheWriteAndKeepsNothing) {
    // The parent folder cannot be created under /proc, so the save must fail, and the failed
    // change must not stay in memory either.
    Registry r("/proc/kavo-no-such-dir/registry.dat");
    const uint32_t v = 1;
    EXPECT_FALSE(r.SetValue("K", "V", plat::REG_DWORD, &v, 4));
    EXPECT_FALSE(r.KeyExists("K"));
}

namespace {

// Runs `body` in a child process; true when it exited with 0.
template <class F>
bool InChild(F body) {
    const pid_t pid = fork();
    // _exit skips the atexit handlers and stream flushing the child inherited from the test
    // process, and turns body's result into the exit code.
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = 0;
    // A failed fork, a failed wait, or a child killed by a signal all count as failure.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SetDword(Registry& r, const std::string& name, uint32_t v) {
    return r.SetValue("SOFTWARE\\Shared", name, plat::REG_DWORD, &v, 4);
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Two programs on the same registry file, each holding the copy it loaded at
// start: neither may lose the other's values when it saves.
TEST_F(RegistryTest, ProgramsWritingInTurnsKeepEachOthersValues) {
    Registry first(path_);
    // After fork, the child's copy of second changes only in the child's memory, so the parent
    // sees its writes only through the file.
    Registry second(path_);  // loaded before the first one wrote anything
    ASSERT_TRUE(SetDword(first, "A", 1));
    // second loaded an empty file, so the final check that A, B and C all survive requires each
    // save to merge with what is on disk.
    ASSERT_TRUE(InChild([&] { return SetDword(second, "B", 2); }));  // another process
    ASSERT_TRUE(SetDword(first, "C", 3));
    ASSERT_TRUE(InChild([&] { return SetDword(second, "A", 4); }));
    // first never wrote B itself, so this read must pick up the child's change from the file.
    EXPECT_EQ(Dword(first, "SOFTWARE\\Shared", "B"), 2u);  // reads see the other program's change
    Registry after(path_);
    EXPECT_EQ(Dword(after, "SOFTWARE\\Shared", "A"), 4u);
    EXPECT_EQ(Dword(after, "SOFTWARE\\Shared", "B"), 2u);
    EXPECT_EQ(Dword(after, "SOFTWARE\\Shared", "C"), 3u);
}

TEST_F(RegistryTest, ConcurrentProgramsLoseNoValue) {
    constexpr int kPerProcess = 25;
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        if (pids[p] == 0) {
            // Each forked child opens its own Registry and writes 25 names that no other child
            // uses. The final load must then hold all 50 values.
            Registry r(path_);
            bool ok = true;
            // ok is placed after the call so every write runs even after an earlier failure.
            for (int i = 0; i < kPerProcess; ++i) ok = SetDword(r, std::to_string(p) + "_" + std::to_string(i), i) && ok;
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Registry after(path_);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kPerProcess; ++i)
            EXPECT_EQ(Dword(after, "SOFTWARE\\Shared", (std::to_string(p) + "_" + std::to_string(i)).c_str()),
                      static_cast<uint32_t>(i));
}

TEST_F(RegistryTest, BatchWritesOnceAtItsEndAndUnchangedValuesAreNotRewritten) {
    Registry r(path_);
    ASSERT_TRUE(SetDword(r, "Old", 1));
    // The test takes a write to show as a change in the file's inode number, so a write is
    // expected to put a new file in place.
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    {
        plat::RegistryBatch batch(r);
        for (int i = 0; i < 9; ++i) ASSERT_TRUE(SetDword(r, "V" + std::to_string(i), i));
        EXPECT_TRUE(r.DeleteValue("SOFTWARE\\Shared", "Old"));
        EXPECT_FALSE(r.DeleteValue("SOFTWARE\\Shared", "Missing"));
        EXPECT_EQ(Dword(r, "SOFTWARE\\Shared", "V8"), 8u);  // answered from memory meanwhile
        struct stat during {};
        ASSERT_EQ(stat(path_.c_str(), &during), 0);
        // Ten changes inside the batch must leave the file as it was until the batch object goes
        // out of scope.
        EXPECT_EQ(during.st_ino, before.st_ino);  // nothing written yet
    }
    Registry after(path_);
    EXPECT_EQ(Dword(after, "SOFTWARE\\Shared", "V3"), 3u);
    EXPECT_FALSE(after.QueryValue("SOFTWARE\\Shared", "Old", nullptr, nullptr, nullptr));
    struct stat written {};
    ASSERT_EQ(stat(path_.c_str(), &written), 0);
    {
        // Rewriting the same nine values must produce no write, and neither must setting V0 to its
        // current value of 0 outside a batch.
        plat::RegistryBatch batch(r);  // the same values again: no write at all
        for (int i = 0; i < 9; ++i) ASSERT_TRUE(SetDword(r, "V" + std::to_string(i), i));
    }
    ASSERT_TRUE(SetDword(r, "V0", 0));
    struct stat again {};
    ASSERT_EQ(stat(path_.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, written.st_ino);
}

TEST_F(RegistryTest, FailedBatchKeepsNoneOfItsChanges) {
    // The unwritable path makes the save at EndBatch fail. Its false result must come with the
    // in-memory change being dropped as well.
    Registry r("/proc/kavo-no-such-dir/registry.dat");
    r.BeginBatch();
    EXPECT_TRUE(SetDword(r, "V", 1));
    EXPECT_FALSE(r.EndBatch());
    EXPECT_FALSE(r.QueryValue("SOFTWARE\\Shared", "V", nullptr, nullptr, nullptr));
}

TEST_F(RegistryTest, DamagedFileIsKeptBeforeTheFirstSaveAndNeverOverwritten) {
    fs::create_directories(fs::path(path_).parent_path());
    const std::string damaged[] = {"KREX first", "KREX second"};
    for (const std::string& bytes : damaged) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
        Registry r(path_);
        EXPECT_NE(r.LoadError(), "");
        EXPECT_EQ(FileBytes(path_), bytes);  // loading alone changes nothing
        ASSERT_TRUE(SetDword(r, "V", 1));
        // Each Registry object copies the damaged file aside only before its first save. The W
        // save from the same object leaves no further copy.
        ASSERT_TRUE(SetDword(r, "W", 2));  // only the first save keeps a copy
    }
    // The second object's copy goes to .damaged2 instead of overwriting .damaged, and no .damaged3
    // appears.
    EXPECT_EQ(FileBytes(path_ + ".damaged"), "KREX first");
    EXPECT_EQ(FileBytes(path_ + ".damaged2"), "KREX second");
    EXPECT_FALSE(fs::exists(path_ + ".damaged3"));
    Registry r(path_);
    EXPECT_EQ(r.LoadError(), "");
    EXPECT_EQ(Dword(r, "SOFTWARE\\Shared", "W"), 2u);
}

TEST_F(RegistryTest, UnreadableFileIsALoadErrorNotAMissingOne) {
    fs::create_directories(fs::path(path_).parent_path());
    {
        Registry r(path_);
        ASSERT_TRUE(SetDword(r, "V", 1));
    }
    // The file gets no permissions at all. Both folders get 0755 so a non-root user can reach the
    // file but not read it.
    ASSERT_EQ(chmod(path_.c_str(), 0), 0);
    ASSERT_EQ(chmod(tmp_.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(fs::path(path_).parent_path().c_str(), 0755), 0);
    // root reads anything: check as an ordinary user then.
    EXPECT_TRUE(InChild([&] {
        // The permission check needs a non-root process. Under root the child first drops to user
        // id 65534, and failing that counts as failure.
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) return false;
        Registry r(path_);
        return r.LoadError().find("cannot open") != std::string::npos &&
               r.LoadError().find("Permission denied") != std::string::npos;
    }));
}
