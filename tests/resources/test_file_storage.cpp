/*
 * Exercises the folder-backed storage: opening storages by path with one shared storage per
 * folder, opening files by name and mode, seeking, compressed files stored as an 8-byte size
 * header followed by a zlib stream, deleting with a retry prompt, clearing, enumerating, and
 * copying to and from an in-memory storage. Storage errors arrive as errStg_e exceptions, which
 * Thrown turns into code/tag pairs for comparison. The fixture installs a scripted retry prompt
 * before each test. It releases every storage obtained through Open afterwards, so tests can open
 * storages freely and only release the ones they got some other way.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DataTestUtil.h"
#include "platform/Files.h"
#include "resources/FileStg.h"
#include "resources/MemStg.h"
#include "resources/PackFile.h"

namespace fs = std::filesystem;

namespace {

// Runs f and returns the code and tag of the errStg_e it throws, optionally storing that error's
// file name; {0, -1} means nothing was thrown, and exceptions of any other type pass through.
template <typename F>
std::pair<int, int> Thrown(F f, std::string* fileName = nullptr) {
    try {
        f();
    } catch (const errStg_e& e) {
        if (fileName) *fileName = e.fileName;
        return {e.code, e.tag};
    }
    return {0, -1};
}

// Answers the Retry/Cancel questions from a script and records them.
struct PromptScript {
    // Answers are used from the front; once the list is empty every further question gets false.
    // They are static so that the plain function pointer handed to SetStgRetryPrompt can reach
    // them.
    static inline std::vector<bool> answers;
    static inline std::vector<std::string> captions;
    // Records the caption first, so a test can check which questions were asked even after the
    // script has run out.
    static bool Answer(const std::string&, const char* caption) {
        captions.push_back(caption);
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

class FileStgTest : public datatest::TempDirTest {
protected:
    // Clears whatever an earlier test left in the script before installing the prompt, so its
    // leftover answers cannot leak into this test.
    void SetUp() override {
        TempDirTest::SetUp();
        PromptScript::answers.clear();
        PromptScript::captions.clear();
        SetStgRetryPrompt(&PromptScript::Answer);
    }
    // Releases once per successful Open, which matches the references taken; the prompt is removed
    // before the base class deletes the temporary folder.
    void TearDown() override {
        for (Stg_t* s : opened) s->Release();
        SetStgRetryPrompt(nullptr);
        TempDirTest::TearDown();
    }
    // Only non-null results are recorded, so TearDown never releases a null pointer.
    Stg_t* Open(const std::string& path, uint8_t compressedFlag = 0) {
        Stg_t* s = OpenStorageByPath(path.c_str(), compressedFlag);
        if (s) opened.push_back(s);
        return s;
    }
    // Mode 1 opens for writing; the whole string must be accepted, and CloseFile through the
    // storage finishes the file.
    void Put(Stg_t* s, const std::string& name, const std::string& bytes, int mode = 1) {
        FileDescr_t* f = s->OpenFile(name, mode);
        unsigned written = 0;
        s->WriteFile(f, bytes.data(), unsigned(bytes.size()), &written);
        EXPECT_EQ(written, bytes.size());
        s->CloseFile(f);
    }
    // Sizes the buffer from GetFileSize, then trims it to the bytes actually read, so a short read
    // shows up as a shorter string rather than as trailing zeros.
    std::string Get(Stg_t* s, const std::string& name) {
        FileDescr_t* f = s->OpenFile(name, 0);
        std::string out(s->GetFileSize(f), '\0');
        unsigned got = 0;
        s->ReadFile(f, out.data(), unsigned(out.size()), &got);
        s->CloseFile(f);
        return out.substr(0, got);
    }
    // May hold the same pointer twice when a path is opened twice: one entry per reference taken.
    std::vector<Stg_t*> opened;
};

TEST_F(FileStgTest, OneSharedRootPerPath) {
    std::string base = dir.string();
    Stg_t* a = Open(base + "/Sounds/Descr");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(fs::is_directory(dir / "Sounds" / "Descr"));
    std::string lower = base + "\\sounds\\descr\\";
    // Rewrites the path with backslashes, lower case and a trailing separator, so the lookup has
    // to ignore all three differences to find the first storage.
    for (char& c : lower) c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
    Stg_t* b = Open(lower);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount, 2);
    // The folder keeps the case it was first opened with.
    std::string first = base + "\\Sounds\\Descr";
    for (char& c : first) c = c == '/' ? '\\' : c;
    EXPECT_EQ(a->fullPath, first);
    EXPECT_FALSE(a->IsMemory());

    // An empty name given to OpenStorage yields null, while an empty path given to
    // OpenStorageByPath yields a memory storage; that one is released here because Open did not
    // record it.
    EXPECT_EQ(OpenStorage(std::string(), 0), nullptr);
    Stg_t* mem = OpenStorageByPath("", 0);
    ASSERT_NE(mem, nullptr);
    EXPECT_TRUE(mem->IsMemory());
    mem->Release();
}

// Two folders whose names differ only in letter case are two folders here: a
// storage opened on one of them reads and writes that one.
TEST_F(FileStgTest, RootFolderKeepsItsLetterCase) {
    datatest::WriteFile(Path("Data/x.txt"), std::string("upper"));
    datatest::WriteFile(Path("data/x.txt"), std::string("lower"));
    Stg_t* s = Open(Path("Data"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Get(s, "X.TXT"), "upper");
    // Names below the root are stored in lower case: New.txt lands as new.txt, inside Data and not
    // inside data.
    Put(s, "New.txt", "n");
    EXPECT_TRUE(fs::exists(dir / "Data" / "new.txt"));
    EXPECT_FALSE(fs::exists(dir / "data" / "new.txt"));
    s->CreateDir("Sub");
    EXPECT_TRUE(fs::is_directory(dir / "Data" / "sub"));
    s->DeleteDir("SUB");
    EXPECT_FALSE(fs::exists(dir / "Data" / "sub"));
    StgNameList names;
    s->Enumerate("*", true, false, names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (StgNameList{"new.txt", "x.txt"}));
    // Clear empties only the folder this storage stands for; the x.txt in the other folder keeps
    // its contents.
    s->Clear();
    EXPECT_TRUE(fs::is_empty(dir / "Data"));
    EXPECT_EQ(datatest::ReadFile(Path("data/x.txt")), "lower");
    // Open together, the two are two storages.
    Stg_t* lower = Open(Path("data"));
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(lower, s);
    EXPECT_EQ(Get(lower, "x.txt"), "lower");
    // A second Open of the same folder returns the storage that is already open rather than a new
    // one.
    EXPECT_EQ(Open(Path("data")), lower);
    EXPECT_FALSE(SameStorage(s, lower));
}

TEST_F(FileStgTest, OpenFileNamesAndModes) {
    Stg_t* s = Open(dir.string());
    datatest::WriteFile((dir / "sub" / "file.txt").string(), "inside");
    datatest::WriteFile((dir / "trail").string(), "t");

    // A mixed-case name with a forward slash finds the lower-case file; the descriptor's name is
    // the last component in lower case, and kind 0 marks a plain file.
    FileDescr_t* f = s->OpenFile("sub/FILE.TXT", 0);
    EXPECT_EQ(f->name, "file.txt");
    EXPECT_EQ(f->kind, 0);
    s->CloseFile(f);
    // CloseFile also sets the caller's pointer to null.
    EXPECT_EQ(f, nullptr);

    // Each case gives a name and a mode together with the code/tag pair OpenFile must throw: a
    // missing folder, a doubled trailing slash, an empty name, a missing file, two names that
    // climb above the root, and a .cda name opened for writing.
    struct Case {
        const char* name;
        int mode;
        int code, tag;
    } cases[] = {
        {"missing/file.txt", 0, 3, 13}, {"trail//", 0, 2, 5},  {"", 1, 2, 6},
        {"nothere.txt", 0, 2, 5},       {"../escape.txt", 1, 2, 6}, {"sub/../../x", 0, 2, 5},
        {"x.cda", 1, 22, 13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Thrown([&] { s->OpenFile(c.name, c.mode); }), std::make_pair(c.code, c.tag)) << c.name;
    // The rejected write must not have created anything beside the temporary folder.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.txt"));
    // A single trailing slash is ignored, unlike the doubled one in the cases above.
    EXPECT_EQ(Get(s, "trail/"), "t");

    FileDescr_t* r = s->OpenFile("trail", 0);
    // Writing through a descriptor that was opened with mode 0 throws.
    EXPECT_EQ(Thrown([&] { s->WriteFile(r, "x", 1, nullptr); }), std::make_pair(6, 13));
    int pos = -1;
    // Arguments are origin and then offset; an unrecognised origin 7 throws nothing and reports
    // position 0.
    s->SeekFile(r, 7, 0, &pos);
    EXPECT_EQ(pos, 0);
    s->CloseFile(r);

    // Put creates the folders made and made/on as needed.
    Put(s, "made/on/demand.txt", "new");
    EXPECT_EQ(Get(s, "MADE\\ON\\DEMAND.TXT"), "new");
    EXPECT_TRUE(s->IsFilePresent("made/on/demand.txt"));
    // IsFilePresent is false for a folder, and IsDirPresent accepts the folder's name with a
    // trailing slash.
    EXPECT_FALSE(s->IsFilePresent("made/on"));
    EXPECT_TRUE(s->IsDirPresent("made/on/"));
    EXPECT_EQ(Thrown([&] { s->IsFilePresent(""); }), std::make_pair(2, 0));

    // A read-only file is replaced on writing.
    fs::path ro = dir / "ro.txt";
    datatest::WriteFile(ro.string(), "old contents");
    // The file has no write permission, yet the write succeeds and the new contents read back.
    fs::permissions(ro, fs::perms::owner_read | fs::perms::group_read);
    Put(s, "ro.txt", "n");
    EXPECT_EQ(Get(s, "ro.txt"), "n");
}

TEST_F(FileStgTest, SeekAndSize) {
    Stg_t* s = Open(dir.string());
    Put(s, "ten", "0123456789");
    FileDescr_t* f = s->OpenFile("ten", 0);
    EXPECT_EQ(s->GetFileSize(f), 10u);
    int pos = -1;
    // Origin 2 counts from the end: 10 - 3 = 7.
    s->SeekFile(f, 2, -3, &pos);
    EXPECT_EQ(pos, 7);
    // Origin 1 with offset 0 leaves the position where it was, at 7.
    s->SeekFile(f, 1, 0, &pos);
    EXPECT_EQ(pos, 7);
    char buf[16];
    unsigned got = 0;
    // Reading through the descriptor itself asks for 16 bytes but gets only the 3 that remain
    // after position 7.
    f->Read(buf, 16, &got);
    EXPECT_EQ(got, 3u);
    // An offset of -1 from the start throws in a folder storage.
    EXPECT_EQ(Thrown([&] { s->SeekFile(f, 0, -1, &pos); }), std::make_pair(14, 13));
    f->Close();  // a folder storage destroys the descriptor
}

TEST_F(FileStgTest, CompressedFilesRoundTrip) {
    Stg_t* s = Open(dir.string());
    // A .cdf name opened with mode 1 gives a compressed writer, which kind 1 marks.
    FileDescr_t* f = s->OpenFile("data.cdf", 1);
    EXPECT_EQ(f->kind, 1);
    s->WriteFile(f, "abc", 3, nullptr);
    int pos = -1;
    // After 3 bytes have been written, seeking on the compressed writer still reports position 0.
    s->SeekFile(f, 0, 2, &pos);
    EXPECT_EQ(pos, 0);
    s->CloseFile(f);

    std::string raw = datatest::ReadFile((dir / "data.cdf").string());
    ASSERT_GE(raw.size(), 8u);
    // The header is read in native byte order: its first word is the uncompressed length (3), its
    // second the length of the zlib stream that fills the rest of the file.
    uint32_t header[2];
    std::memcpy(header, raw.data(), 8);
    EXPECT_EQ(header[0], 3u);
    EXPECT_EQ(header[1], raw.size() - 8);
    uLongf outLen = 16;
    Bytef out[16];
    ASSERT_EQ(uncompress(out, &outLen, reinterpret_cast<const Bytef*>(raw.data() + 8), uLong(raw.size() - 8)), Z_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), outLen), "abc");

    f = s->OpenFile("data.cdf", 0);
    EXPECT_EQ(s->GetFileSize(f), 3u);
    char buf[8];
    unsigned got = 0;
    // The first read returns all 3 bytes; the second returns 0 at the end rather than throwing.
    s->ReadFile(f, buf, 8, &got);
    EXPECT_EQ(got, 3u);
    s->ReadFile(f, buf, 8, &got);
    EXPECT_EQ(got, 0u);
    s->CloseFile(f);

    // Opened and closed without a write: an empty file, which does not read back.
    f = s->OpenFile("empty.cdf", 1);
    s->CloseFile(f);
    EXPECT_EQ(fs::file_size(dir / "empty.cdf"), 0u);
    f = s->OpenFile("empty.cdf", 0);
    EXPECT_EQ(s->GetFileSize(f), 0u);
    // Reading from the empty compressed file throws, even though GetFileSize reported 0 without
    // complaint.
    EXPECT_EQ(Thrown([&] { s->ReadFile(f, buf, 1, &got); }), std::make_pair(15, 13));
    s->CloseFile(f);

    // In a compressed storage, a mode other than 0 and 1 writes through a reader.
    Stg_t* packed = Open((dir / "packed").string(), 1);
    // Mode 2 in a storage opened with flag 1 still gives kind 1, and writing through it throws.
    f = packed->OpenFile("odd.bin", 2);
    EXPECT_EQ(f->kind, 1);
    EXPECT_EQ(Thrown([&] { packed->WriteFile(f, "x", 1, nullptr); }), std::make_pair(16, 13));
    packed->CloseFile(f);
}

// Writes a pack file by hand: the header given, then the stream of `plain`.
std::string PackBytes(uint32_t claimedSize, int64_t claimedCompressed, const std::string& plain) {
    // compressBound sizes the buffer for the worst case; compress2 at level 1 then shrinks len to
    // the stream's real length.
    uLongf len = compressBound(uLong(plain.size()));
    std::vector<Bytef> z(len);
    compress2(z.data(), &len, reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()), 1);
    // A negative claimedCompressed writes the true stream length, while any other value is written
    // as given, so a case can lie about it.
    uint32_t header[2] = {claimedSize, uint32_t(claimedCompressed < 0 ? len : uint64_t(claimedCompressed))};
    std::string out(reinterpret_cast<char*>(header), 8);
    out.append(reinterpret_cast<char*>(z.data()), len);
    return out;
}

TEST_F(FileStgTest, PackFileReaderChecksItsHeader) {
    // Every damaged header must show in three ways: HasError is true, UncompressedSize is 0 rather
    // than the claimed size, and Read returns -1. The stream always holds 10 bytes, so claims of
    // 11 and 9, a wrong compressed size, a huge size and a 3-byte header all count as damage.
    struct Case {
        const char* what;
        std::string bytes;
        bool error;
    } cases[] = {
        {"good", PackBytes(10, -1, "0123456789"), false},
        {"promises more", PackBytes(11, -1, "0123456789"), true},
        {"promises less", PackBytes(9, -1, "0123456789"), true},
        {"compressed size lies", PackBytes(10, 5, "0123456789"), true},
        {"huge size", PackBytes(0xFFFFFFF0u, -1, "0123456789"), true},
        {"short header", std::string("\x01\x00\x00", 3), true},
    };
    for (const Case& c : cases) {
        std::string path = Path("p.bin");
        datatest::WriteFile(path, c.bytes);
        PackFile_t reader(std::fopen(path.c_str(), "rb"), false);
        EXPECT_EQ(reader.HasError(), c.error) << c.what;
        EXPECT_EQ(reader.UncompressedSize(), c.error ? 0u : 10u) << c.what;  // never the claim of a damaged header
        char buf[16];
        unsigned got = 0;
        EXPECT_EQ(reader.Read(buf, 16, &got), c.error ? -1 : 0) << c.what;
    }

    std::string path = Path("ten.bin");
    datatest::WriteFile(path, PackBytes(10, -1, "0123456789"));
    PackFile_t reader(std::fopen(path.c_str(), "rb"), false);
    struct SeekCase {
        int origin, offset, expected;
    } seeks[] = {{0, -1, 10}, {2, 3, 10}, {2, -3, 7}, {1, 0, 7}, {0, 4, 4}, {1, 2, 6}, {5, 1, 1}};
    for (const SeekCase& s : seeks) {
        int pos = -1;
        EXPECT_EQ(reader.Seek(s.origin, s.offset, &pos), 0);
        EXPECT_EQ(pos, s.expected) << s.origin << " " << s.offset;
    }
}

TEST_F(FileStgTest, PackFileWriterGrowsPastItsFirstBuffer) {
    // Six million bytes from a linear congruential generator, keeping the top byte of each step,
    // so zlib can barely shrink them and the writer has to grow past its first buffer.
    std::vector<uint8_t> noise(6000000);
    uint32_t x = 12345;
    for (uint8_t& b : noise) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    // Flag 1 opens the temporary folder as a compressed storage.
    Stg_t* s = Open(dir.string(), 1);
    FileDescr_t* f = s->OpenFile("noise", 1);
    s->WriteFile(f, noise.data(), unsigned(noise.size()), nullptr);
    s->CloseFile(f);
    f = s->OpenFile("noise", 0);
    ASSERT_EQ(s->GetFileSize(f), noise.size());
    std::vector<uint8_t> back(noise.size());
    unsigned got = 0;
    s->ReadFile(f, back.data(), unsigned(back.size()), &got);
    EXPECT_EQ(got, noise.size());
    EXPECT_TRUE(back == noise);
    s->CloseFile(f);
}

TEST_F(FileStgTest, FailedFinalWriteIsReported) {
    // On Linux, /dev/full accepts opens but fails every write for lack of space, which lets the
    // test reach the final write.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The failure is reported only at CloseFile, for both a plain storage and a compressed one,
    // and the pointer is nulled even though CloseFile throws.
    for (uint8_t packed : {uint8_t(0), uint8_t(1)}) {
        Stg_t* dev = OpenStorageByPath("/dev", packed);
        ASSERT_NE(dev, nullptr);
        FileDescr_t* f = dev->OpenFile("full", 1);
        dev->WriteFile(f, "abc", 3, nullptr);
        EXPECT_EQ(Thrown([&] { dev->CloseFile(f); }), std::make_pair(16, 13)) << int(packed);
        EXPECT_EQ(f, nullptr);
        // This storage was not opened through Open, so it is released here.
        dev->Release();
    }
}

TEST_F(FileStgTest, DeletingWithRetryAndCancel) {
    Stg_t* s = Open(dir.string());
    Put(s, "full/a.txt", "a");
    // A single false answer: DeleteDir on a folder that is not empty asks once with the caption
    // below, gets false, and throws with the folder's name.
    PromptScript::answers = {false};
    std::string name;
    EXPECT_EQ(Thrown([&] { s->DeleteDir("full"); }, &name), std::make_pair(3, 13));
    EXPECT_EQ(name, "full");
    EXPECT_EQ(PromptScript::captions, std::vector<std::string>{"Cannot delete Directory"});

    // DeleteFile matches the name case-insensitively.
    s->DeleteFile("FULL/A.TXT");
    EXPECT_FALSE(fs::exists(dir / "full" / "a.txt"));
    EXPECT_EQ(Thrown([&] { s->DeleteFile("gone.txt"); }), std::make_pair(18, 13));
    s->DeleteDir("full");
    EXPECT_FALSE(fs::exists(dir / "full"));

    datatest::WriteFile((dir / "x.svn" / "keep").string(), "k");
    Stg_t* svn = s->OpenStorage("x.svn", 0);
    svn->Clear();
    // After Clear on its storage and DeleteDir on it, a folder ending in .svn and the file inside
    // it are both still there.
    s->DeleteDir("x.svn");
    EXPECT_TRUE(fs::exists(dir / "x.svn" / "keep"));
    // A name that climbs above the root throws with a tag of its own.
    EXPECT_EQ(Thrown([&] { s->DeleteDir("../x"); }), std::make_pair(2, 11));
}

TEST_F(FileStgTest, ClearEmptiesTheFolderButNeverFollowsLinks) {
    Stg_t* s = Open((dir / "root").string());
    Put(s, "a.txt", "a");
    Put(s, "sub/deep/b.txt", "b");
    fs::create_directories(dir / "outside");
    datatest::WriteFile((dir / "outside" / "precious.txt").string(), "p");
    // A link inside root leads to a folder outside it; Clear must remove the link itself and leave
    // precious.txt where it is.
    fs::create_directory_symlink(dir / "outside", dir / "root" / "link");
    Stg_t* sub = s->OpenStorage("sub", 0);
    s->Clear();
    EXPECT_TRUE(fs::is_empty(dir / "root"));
    EXPECT_TRUE(fs::exists(dir / "outside" / "precious.txt"));
    sub->Release();  // taken out of the list, still valid
    EXPECT_EQ(sub->name, "sub");
    // Clear also emptied the parent's list of children, while the child released just above keeps
    // its name.
    EXPECT_TRUE(s->children.empty());
}

TEST_F(FileStgTest, EnumerateAndCopyBetweenKinds) {
    // The working directory is recorded so the last check can prove that no storage call changed
    // it.
    const std::string cwd = plat::CurrentDir();
    Stg_t* s = Open(dir.string());
    Put(s, "Readme", "r");
    Put(s, "a.txt", "1");
    Put(s, "dir/b.txt", "2");
    StgNameList files, folders;
    // The pattern *.* also matches Readme, which has no dot; names come back in lower case, with
    // files only or folders only as the two flags ask.
    s->Enumerate("*.*", true, false, files);
    s->Enumerate("*", false, true, folders);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (StgNameList{"a.txt", "readme"}));
    EXPECT_EQ(folders, StgNameList{"dir"});

    Stg_t* mem = OpenStorageByPath("", 0);
    // CopyTo copies the whole tree, sub folders included, into the memory storage.
    s->CopyTo(mem, nullptr);
    EXPECT_EQ(Get(mem, "dir/b.txt"), "2");
    Stg_t* back = Open((dir / "copy").string());
    mem->CopyToNew(back);
    EXPECT_EQ(Get(back, "DIR/B.TXT"), "2");
    // A second CopyToNew into the folder, which now holds the copied files, throws.
    EXPECT_EQ(Thrown([&] { mem->CopyToNew(back); }), std::make_pair(20, 13));
    mem->Release();

    EXPECT_FALSE(SameStorage(s, back));
    Stg_t* subA = s->OpenStorage("dir", 0);
    // Releasing a child that was opened by name leaves it in the parent's list of children.
    subA->Release();
    EXPECT_EQ(s->children.size(), 1u);
    EXPECT_EQ(plat::CurrentDir(), cwd);  // no storage operation moves the process
}

}  // namespace
