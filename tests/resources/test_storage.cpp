/*
 * Tests the storage layer through what it can be seen to do: the error type's message text,
 * memory-backed file descriptors, and the in-memory storage tree with its files, folders, pattern
 * enumeration, deletion and copying. Thrown turns a caught errStg_e into a (code, tag) pair, so
 * tables of expected errors can be compared directly. Each MemStgTest case starts from a fresh
 * root storage that TearDown releases. The Write and Read helpers go through the same open, write
 * or read, close sequence a caller would use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DataTestUtil.h"
#include "resources/MemStg.h"
#include "resources/Storage.h"

namespace {

// Runs `f` and returns the code and tag it threw (code 0 when nothing).
template <typename F>
std::pair<int, int> Thrown(F f, std::string* storageName = nullptr, std::string* fileName = nullptr) {
    try {
        f();
    } catch (const errStg_e& e) {
        // The names are copied out only when the caller passed somewhere to put them.
        if (storageName) *storageName = e.storageName;
        if (fileName) *fileName = e.fileName;
        return {e.code, e.tag};
    }
    // Code 0 with tag -1 means nothing was thrown, so this pair never equals an expected error.
    return {0, -1};
}

TEST(StgError, MessageTable) {
    // The message is the code's text, then the storage and file names. Tag 13 adds nothing more,
    // while tags 5 and 12 append a Mode= line.
    EXPECT_STREQ(errStg_e("st", "fi", 15, 13).GetMessage(), "Read error\r\nStorage name : st\r\nFile name : fi");
    EXPECT_STREQ(errStg_e("s", "f", 2, 5).GetMessage(),
                 "Invalid argument\r\nStorage name : s\r\nFile name : f\r\nMode=openFileRead");
    EXPECT_STREQ(errStg_e("s", "f", 0, 13).GetMessage(), "Unknown error\r\nStorage name : s\r\nFile name : f");
    EXPECT_STREQ(errStg_e("s", "f", 23, 14).GetMessage(), "Unknown error\r\nStorage name : s\r\nFile name : f\r\n");
    EXPECT_STREQ(errStg_e("", "", 22, 12).GetMessage(),
                 "Function is not realized\r\nStorage name : \r\nFile name : \r\nMode=DeleteFile");
    EXPECT_STREQ(errStg_e("", "", 1, 0).GetCategory(), "Storage Error");
    // Long names are kept whole.
    std::string longName(5000, 'n');
    errStg_e big(longName, longName, 20, 13);
    // The 31 extra characters are the two labels with their line breaks: 17 for "\r\nStorage name
    // : " and 14 for "\r\nFile name : ". So the 5000-character names are neither cut nor padded.
    EXPECT_EQ(std::string(big.GetMessage()).size(), std::strlen("File is already exist") + 2 * 5000 + 31);
    errStg_e copy = big;
    EXPECT_STREQ(copy.GetMessage(), big.GetMessage());
}

TEST(MemoryFile, BlocksReadSeekWrite) {
    // An empty memory file still gets a block of capacity 1. Reading from it reports 0 bytes and
    // overwrites the caller's count of 99.
    std::unique_ptr<FileDescr_t> empty(OpenMemoryFile(nullptr, 0, true));
    EXPECT_EQ(empty->Block()->capacity, 1u);
    EXPECT_EQ(empty->GetSize(), 0u);
    unsigned got = 99;
    char buf[128];
    empty->Read(buf, 10, &got);
    EXPECT_EQ(got, 0u);

    std::vector<char> thousand(1000, 'x');
    std::unique_ptr<FileDescr_t> big(OpenMemoryFile(thousand.data(), 1000, true));
    // The 1000 bytes get a block of capacity 1024, while the reported size stays at the 1000 bytes
    // given.
    EXPECT_EQ(big->Block()->capacity, 1024u);
    EXPECT_EQ(big->GetSize(), 1000u);

    const char ten[] = "0123456789";
    std::unique_ptr<FileDescr_t> f(OpenMemoryFile(ten, 10, true));
    // Origin 0 seeks from the start, so position 4 leaves six of the ten bytes to read. The next
    // read, at the end, reports 0.
    f->Seek(0, 4, nullptr);
    f->Read(buf, 100, &got);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::string(buf, 6), "456789");
    f->Read(buf, 100, &got);
    EXPECT_EQ(got, 0u);

    // Each case moves to start, then applies offset from origin: 0 counts from the start, 1 from
    // the current position, 2 from the end. A target outside 0..10 gives 0 (11, -1, and 1 past the
    // end). An unknown origin 9 leaves the position at 5.
    struct SeekCase {
        int start, origin, offset, expected;
    } seeks[] = {{5, 0, 11, 0}, {5, 0, -1, 0}, {5, 0, 10, 10}, {5, 1, 0, 5}, {5, 1, 2, 7},
                 {5, 2, -3, 7}, {5, 2, 1, 0},  {5, 9, 3, 5}};
    for (const SeekCase& s : seeks) {
        f->Seek(0, s.start, nullptr);
        int pos = -1;
        f->Seek(s.origin, s.offset, &pos);
        EXPECT_EQ(pos, s.expected) << s.origin << " " << s.offset;
    }

    MemoryBlock* block = f->Block();
    // Writing on the block at position 2 replaces the bytes from there and ends the data after
    // them. Size becomes 2 + 4 = 6, not 10.
    block->position = 2;
    unsigned written = 0;
    block->Write("abcd", 4, &written);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(block->size, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block->data), 6), "01abcd");

    char borrowed[4] = {'a', 'b', 'c', 'd'};
    // Passing false makes the file a view of the caller's buffer. Writes are refused with a count
    // of 0, and the buffer stays unchanged.
    std::unique_ptr<FileDescr_t> view(OpenMemoryFile(borrowed, 4, false));
    written = 77;
    view->Block()->Write("zz", 2, &written);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(borrowed[0], 'a');
    view->Close();
    // Close clears the payload pointer. Later reads report 0 bytes instead of throwing.
    EXPECT_EQ(view->payload, nullptr);
    view->Read(buf, 4, &got);  // a closed storage-less file reads nothing
    EXPECT_EQ(got, 0u);

    FileDescr_t* nothing = nullptr;
    // The helper functions throw code 2 for a null descriptor, with a tag naming the call: 8 for
    // reading, 3 for the size query.
    EXPECT_EQ(Thrown([&] { ReadStgFile(nothing, buf, 1, &got); }), std::make_pair(2, 8));
    EXPECT_EQ(Thrown([&] { GetStgFileSize(nothing); }), std::make_pair(2, 3));
}

class MemStgTest : public ::testing::Test {
protected:
    // The constructor's name is not kept; FilesAndFolders expects the root to report "Mem".
    void SetUp() override { root = new MemStg_t(nullptr, "ignored"); }
    void TearDown() override {
        // root is null when a test has already released it itself.
        if (root) root->Release();
    }
    void Write(const std::string& name, const std::string& bytes) {
        // Mode 1 creates the file, together with the folders on its path. Mode 0 only opens a file
        // that already exists.
        FileDescr_t* f = root->OpenFile(name, 1);
        root->WriteFile(f, bytes.data(), unsigned(bytes.size()), nullptr);
        root->CloseFile(f);
    }
    std::string Read(Stg_t* stg, const std::string& name) {
        FileDescr_t* f = stg->OpenFile(name, 0);
        // The string is sized from the file size, then cut to the bytes actually read.
        std::string out(stg->GetFileSize(f), '\0');
        unsigned got = 0;
        stg->ReadFile(f, out.data(), unsigned(out.size()), &got);
        stg->CloseFile(f);
        return out.substr(0, got);
    }
    MemStg_t* root = nullptr;
};

TEST_F(MemStgTest, FilesAndFolders) {
    EXPECT_EQ(root->name, "Mem");
    EXPECT_EQ(root->fullPath, "Mem");
    std::string stgName;
    // Opening a missing file for reading throws code 10 and names the storage that failed.
    EXPECT_EQ(Thrown([&] { root->OpenFile("missing", 0); }, &stgName), std::make_pair(10, 13));
    EXPECT_EQ(stgName, "Mem");

    // Paths take either slash and any letter case. Names are stored in lower case, and the folders
    // on the path are created.
    FileDescr_t* f = root->OpenFile("A/B\\File.TXT", 1);
    EXPECT_EQ(f->name, "file.txt");
    EXPECT_EQ(root->GetFileSize(f), 0u);
    EXPECT_TRUE(root->IsDirPresent("a\\b"));
    // While the file opened for writing is still open, opening it for reading fails as if it were
    // missing.
    EXPECT_EQ(Thrown([&] { root->OpenFile("a/b/file.txt", 0); }), std::make_pair(10, 13));
    root->WriteFile(f, "hello", 5, nullptr);
    int pos = -1;
    // Seeking to 2 and writing one byte ends the file there: "hello" becomes "he!" with size 3.
    root->SeekFile(f, 0, 2, &pos);
    root->WriteFile(f, "!", 1, nullptr);
    EXPECT_EQ(root->GetFileSize(f), 3u);
    root->CloseFile(f);

    unsigned got = 55;
    char buf[8];
    // The closed descriptor reads 0 bytes rather than throwing.
    root->ReadFile(f, buf, 8, &got);  // the caller kept the closed descriptor
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(Read(root, "a/b/FILE.txt"), "he!");

    EXPECT_FALSE(root->IsFilePresent("nope/file.txt"));
    EXPECT_TRUE(root->IsFilePresent("A/b/file.txt"));
    // A name ending in separators or an empty name throws code 2. A missing sub-storage throws
    // code 3, and closing a null descriptor throws code 2.
    EXPECT_EQ(Thrown([&] { root->OpenFile("a//", 1); }), std::make_pair(2, 13));
    EXPECT_EQ(Thrown([&] { root->OpenFile("", 1); }), std::make_pair(2, 13));
    EXPECT_EQ(Thrown([&] { root->OpenStorage("zz", 0); }), std::make_pair(3, 13));
    EXPECT_EQ(Thrown([&] { root->CloseFile(*std::make_unique<FileDescr_t*>(nullptr)); }), std::make_pair(2, 13));
}

TEST_F(MemStgTest, EnumerateDeleteAndClear) {
    // The order matters because enumeration lists folders first, then files, each in creation
    // order.
    Write("noext", "1");
    Write("b.txt", "2");
    Write("a1", "3");
    Write("sub/inner.txt", "4");
    Write("inner.txt", "5");
    root->CreateDir("Folder");

    // The empty pattern lists everything, and "*.*" also matches names without a dot. "a*?" needs
    // at least one character after "a", and a folder prefix lists inside that folder. The two
    // flags filter by kind.
    struct Case {
        const char* pattern;
        bool files, folders;
        std::vector<std::string> expected;
    } cases[] = {
        {"", true, true, {"sub", "folder", "noext", "b.txt", "a1", "inner.txt"}},
        {"*.*", true, false, {"noext", "b.txt", "a1", "inner.txt"}},
        {"a*?", true, false, {"a1"}},
        {"*.txt", true, true, {"b.txt", "inner.txt"}},
        {"sub/*", true, false, {"inner.txt"}},
        {"*", false, true, {"sub", "folder"}},
    };
    for (const Case& c : cases) {
        StgNameList out;
        root->Enumerate(c.pattern, c.files, c.folders, out);
        EXPECT_EQ(out, c.expected) << c.pattern;
    }
    StgNameList out;
    // Enumerating inside a missing folder throws code 3.
    EXPECT_EQ(Thrown([&] { root->Enumerate("missing/*", true, true, out); }), std::make_pair(3, 13));

    root->Clear();
    // Files written earlier are still present after Clear.
    EXPECT_TRUE(root->IsFilePresent("noext"));

    root->DeleteFile("SUB/inner.txt");
    EXPECT_FALSE(root->IsFilePresent("sub/inner.txt"));
    EXPECT_TRUE(root->IsFilePresent("inner.txt"));
    // Deleting a file that is not there throws nothing.
    root->DeleteFile("not-there");

    // This handle stays readable after DeleteDir removes the folder, and its name still reads
    // "sub".
    Stg_t* sub = root->OpenStorage("sub", 0);
    root->DeleteDir("SUB");
    EXPECT_FALSE(root->IsDirPresent("sub"));
    sub->Release();  // still a sub-storage: nothing happens
    EXPECT_EQ(sub->name, "sub");
}

TEST_F(MemStgTest, ReleasedRootTakesItsTreeAlong) {
    Write("a/b/c/deep.txt", "x");
    // DeleteDir detaches the old "a" handle, so recreating "a" must yield a new object. Releasing
    // the root must then free both the detached tree and the new one.
    Stg_t* a = root->OpenStorage("a", 0);
    root->DeleteDir("a");
    Write("a/again.txt", "y");
    EXPECT_NE(root->OpenStorage("a", 0), a);
    root->Release();  // LeakSanitizer checks that nothing is left behind
    // Cleared so TearDown does not release the root a second time.
    root = nullptr;
}

TEST_F(MemStgTest, CopyOperations) {
    Write("one.txt", "1");
    Write("two.txt", "22");
    Write("three.txt", "333");
    Write("Skip/x.txt", "x");
    Write("keep/y.txt", "y");
    Write("skip", "file named like the excluded folder");

    MemStg_t* target = new MemStg_t(nullptr, "");
    // The excluded name is matched case-insensitively and only against folders. The folder "Skip"
    // is left out, while the file "skip" is still copied.
    root->CopyTo(target, "SKIP");
    EXPECT_EQ(Read(target, "two.txt"), "22");
    EXPECT_EQ(Read(target, "keep/y.txt"), "y");
    EXPECT_TRUE(target->IsFilePresent("skip"));
    EXPECT_FALSE(target->IsDirPresent("skip"));
    target->Release();

    MemStg_t* clash = new MemStg_t(nullptr, "");
    FileDescr_t* f = clash->OpenFile("two.txt", 1);
    clash->CloseFile(f);
    std::string stgName, fileName;
    // Copying into a storage that already holds two.txt throws code 20, with both names set to the
    // clashing file. Files are copied in creation order and the copy stops at the clash, so
    // one.txt arrives but three.txt does not.
    EXPECT_EQ(Thrown([&] { root->CopyToNew(clash); }, &stgName, &fileName), std::make_pair(20, 13));
    EXPECT_EQ(fileName, "two.txt");
    EXPECT_EQ(stgName, "two.txt");
    EXPECT_TRUE(clash->IsFilePresent("one.txt"));
    EXPECT_FALSE(clash->IsFilePresent("three.txt"));
    clash->Release();

    // SameStorage is true only for the identical object. A sub-storage, another root and null all
    // give false.
    EXPECT_FALSE(SameStorage(root, root->OpenStorage("keep", 0)));
    MemStg_t other(nullptr, "");
    EXPECT_FALSE(SameStorage(root, &other));
    EXPECT_TRUE(SameStorage(root, root));
    EXPECT_FALSE(SameStorage(root, nullptr));
}

}  // namespace
