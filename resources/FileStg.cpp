/*
 * Storage backed by disk folders: root storages are opened by path, kept in a process-wide
 * registry and reference-counted, so opening the same folder again returns the same object.
 * Sub-storages are made by walking path components one at a time; each is cached in its parent's
 * children list and never counted, so only the root's Release frees a tree. Each file opens as a
 * stdio handle, or as a PackFile_t wrapping that handle when the storage is compressed or
 * PackedNameKind reports 1; the descriptor's kind then picks the branch in every read, write,
 * seek, size and close. Errors are thrown as errStg_e carrying this storage's full path, the name,
 * a code and an operation tag.
 */
#include "resources/FileStg.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Files.h"
#include "resources/MemStg.h"
#include "resources/PackFile.h"

namespace {

// The open roots, in opening order. At exit every root still open is
// destroyed, whatever its count.
struct StorageRegistry {
    // Raw pointers with no duplicate check; OpenStorageByPath looks a path up before registering
    // it.
    std::vector<FileStg_t*> roots;
    // Release on a root lowers its count and only unregisters at zero, so the loop calls it
    // repeatedly; a root opened three times takes three passes before it leaves the list.
    ~StorageRegistry() {
        while (!roots.empty()) roots.front()->Release();
    }
};

// A function-local static, built on first use and destroyed at exit, which runs the loop above.
StorageRegistry& Registry() {
    static StorageRegistry registry;
    return registry;
}

// The payload holds a FILE* when the descriptor's kind is 0 and a PackFile_t when it is 1; callers
// check kind before choosing one of these.
std::FILE* Handle(FileDescr_t* f) { return static_cast<std::FILE*>(f->payload); }
PackFile_t* Pack(FileDescr_t* f) { return static_cast<PackFile_t*>(f->payload); }

const char* kCannotDeleteDir = "Cannot delete Directory";
const char* kCannotDeleteFile = "Cannot delete file";

// Deletes a file, asking Retry/Cancel when it will not go. False on Cancel;
// throws code 18 through `fail` when the file is not there at all.
template <typename Fail>
bool RemoveFileWithRetry(const std::string& path, Fail fail) {
    // When removal fails and nothing exists at the path, fail is called, and both callers' lambdas
    // throw; otherwise one more attempt is made before asking, and Retry goes round again.
    for (;;) {
        if (plat::RemoveFile(path)) return true;
        if (!plat::FileExists(path) && !plat::DirExists(path)) fail();
        if (plat::RemoveFile(path)) return true;
        if (!AskStgRetry(path, kCannotDeleteFile)) return false;
    }
}

}  // namespace

// Both the wanted path and each root's fullPath are resolved on every call, so the scan is linear
// in open roots and returns the first match in opening order, or null.
FileStg_t* FindRootStorage(const std::string& path) {
    // Folders are compared as they are on disk, exactly: "Data" and "data"
    // are two folders here. A spelling in another case finds the folder that
    // exists (the file layer resolves it).
    const std::string wanted = plat::ResolvePath(path);
    for (FileStg_t* s : Registry().roots)
        if (plat::ResolvePath(s->fullPath) == wanted) return s;
    return nullptr;
}

// Callers must check FindRootStorage first, or the same folder ends up registered twice.
void RegisterRootStorage(FileStg_t* storage) { Registry().roots.push_back(storage); }

// Removes only the first matching entry; a pointer not in the list is ignored.
void UnregisterRootStorage(FileStg_t* storage) {
    auto& roots = Registry().roots;
    for (auto it = roots.begin(); it != roots.end(); ++it) {
        if (*it == storage) {
            roots.erase(it);
            return;
        }
    }
}

// An empty path gives a new in-memory storage that is neither registered nor counted here. A
// folder already open gets its count raised and keeps its old compressed flag. Otherwise the
// folder chain is created and the new root starts at count 1, so a single Release frees it.
Stg_t* OpenStorageByPath(const char* path, uint8_t compressedFlag) {
    if (!path || !*path) return new MemStg_t(nullptr, "");
    // The folder a root lives in keeps its letter case (Linux folders differing
    // only in case are different folders); only names inside it are lowered.
    std::string normal = path;
    NormalizeStgBase(normal);
    if (FileStg_t* open = FindRootStorage(normal)) {
        ++open->refCount;
        return open;
    }
    if (!plat::MakeDirs(normal)) return nullptr;
    auto* root = new FileStg_t(nullptr, normal, compressedFlag);
    RegisterRootStorage(root);
    root->refCount = 1;
    return root;
}

// Unlike OpenStorageByPath, an empty path here returns null instead of an in-memory storage.
Stg_t* OpenStorage(const std::string& path, uint8_t compressedFlag) {
    if (path.empty()) return nullptr;
    return OpenStorageByPath(path.c_str(), compressedFlag);
}

// A parent fullPath of "save" and folder "maps" give "save\maps". Only roots are counted, so
// children keep a count of 0.
FileStg_t::FileStg_t(Stg_t* parentStorage, const std::string& folderName, uint8_t compressedFlag) {
    parent = parentStorage;
    compressed = compressedFlag;
    name = folderName;
    fullPath = parent ? parent->fullPath + "\\" + folderName : folderName;
    refCount = 0;
}

// Children are destroyed before this storage detaches from its parent.
FileStg_t::~FileStg_t() {
    DestroyChildren();
    DetachFromParent();
}

// Always throws; callers that declare a result rely on this after their last branch.
void FileStg_t::Throw(const std::string& fileName, int code, int tag) const {
    throw errStg_e(fullPath, fileName, code, tag);
}

// Builds the disk path only; it creates no child storage. "save" and "a\b.dat" give
// "save\a\b.dat".
std::string FileStg_t::PathOf(const std::string& normalName) const { return fullPath + "\\" + normalName; }

// Takes the components front first and recurses, so the caller's list is empty once a storage is
// returned. Names already cached as children are reused without touching the disk; a new folder is
// entered, and created when create is 1, then cached with this storage's compressed flag. For
// example, ["a","b"] yields child a, then a's child b.
Stg_t* FileStg_t::OpenPath(StgComponents* components, int create) {
    if (!components || components->empty()) return this;
    const std::string first = components->front();
    if (first == "..") Throw(first, STG_INVALID_ARGUMENT, STG_OP_NONE);
    Stg_t* sub = FindChild(first);
    if (!sub) {
        std::string folder = plat::ToNativeSeparators(fullPath);
        if (!EnterFolder(folder, first, create == 1)) Throw(first, STG_INVALID_DIRECTORY, STG_OP_NONE);
        sub = new FileStg_t(this, first, compressed);
        children.push_back(sub);
    }
    components->erase(components->begin());
    return sub->OpenPath(components, create);
}

// Mode 0 reads; any other mode writes, and is passed to OpenPath as create, so mode 1 also creates
// missing folders.
FileDescr_t* FileStg_t::OpenFile(const std::string& fileName, int mode) {
    const int tag = mode == 0 ? STG_OP_OPEN_READ : STG_OP_OPEN_WRITE;
    if (fileName.empty()) Throw("", STG_INVALID_ARGUMENT, tag);
    std::string normal = fileName;
    NormalizeStgPath(normal);
    if (HasParentComponent(normal)) Throw(fileName, STG_INVALID_ARGUMENT, tag);
    std::string leaf;
    std::unique_ptr<StgComponents> folders = SplitStgPath(normal, &leaf);
    // A name with no file part after its folders is rejected.
    if (leaf.empty()) Throw(fileName, STG_INVALID_ARGUMENT, tag);
    Stg_t* folder = OpenPath(folders.get(), mode);
    if (!folder) Throw(fileName, STG_INVALID_DIRECTORY, STG_OP_NONE);
    // The file lives in the walked folder, but the descriptor below records this storage.
    const std::string filePath = folder->fullPath + "\\" + leaf;

    std::FILE* handle = nullptr;
    // A missing file leaves the handle null, and it is reported as an invalid argument.
    if (mode == 0) {
        if (plat::FileExists(filePath)) handle = plat::OpenFile(filePath, "rb");
    } else {
        handle = plat::OpenFile(filePath, "wb");
        if (!handle && plat::FileExists(filePath)) {
            // A read-only file: replace it.
            plat::RemoveFile(filePath);
            handle = plat::OpenFile(filePath, "wb");
        }
    }
    if (!handle) Throw(fileName, STG_INVALID_ARGUMENT, tag);

    // Kind 2 is refused; the handle is closed first so that it does not stay open once the throw
    // happens.
    const int packed = PackedNameKind(filePath);
    if (packed == 2) {
        std::fclose(handle);
        Throw(fileName, STG_NOT_REALIZED, STG_OP_NONE);
    }
    auto file = std::make_unique<FileDescr_t>();
    file->storage = this;
    file->name = leaf;
    file->mode = mode;
    if (compressed || packed == 1) {
        // The flag tells the pack wrapper that it was opened for writing.
        file->payload = new PackFile_t(handle, mode == 1);
        file->kind = 1;
    } else {
        file->payload = handle;
        file->kind = 0;
    }
    return file.release();
}

// The caller's pointer is nulled and the descriptor freed even when closing fails, so the throw at
// the end never leaves a dangling descriptor. A failed fclose counts only for files opened for
// writing.
void FileStg_t::CloseFile(FileDescr_t*& file) {
    if (!file) Throw("", STG_INVALID_ARGUMENT, STG_OP_CLOSE);
    bool ok = true;
    if (file->kind == 1) {
        PackFile_t* pack = Pack(file);
        ok = pack->Finish();
        delete pack;
    } else if (std::FILE* handle = Handle(file)) {
        ok = std::fclose(handle) == 0 || file->mode == 0;
    }
    const std::string fileName = file->name;
    file->payload = nullptr;
    delete file;
    file = nullptr;
    // Whatever could not reach the disk at the end is a write error.
    if (!ok) Throw(fileName, STG_WRITE, STG_OP_NONE);
}

// A short read is not an error (end of file); only ferror throws, and the error flag is cleared
// first so that later reads on the handle are not blocked. Read may be null.
int FileStg_t::ReadFile(FileDescr_t*& file, void* buffer, unsigned length, unsigned* read) {
    if (!file) Throw("", STG_INVALID_ARGUMENT, STG_OP_READ);
    if (file->kind == 0) {
        std::FILE* handle = Handle(file);
        size_t n = std::fread(buffer, 1, length, handle);
        if (std::ferror(handle)) {
            std::clearerr(handle);
            Throw(file->name, STG_READ, STG_OP_NONE);
        }
        if (read) *read = unsigned(n);
        return 0;
    }
    if (file->kind == 1) {
        if (Pack(file)->Read(buffer, length, read) != 0) Throw(file->name, STG_READ, STG_OP_NONE);
        return 0;
    }
    Throw(file->name, STG_NOT_REALIZED, STG_OP_NONE);
}

// Read-mode descriptors are refused with an empty name. A zero length skips fwrite; any short
// write throws.
int FileStg_t::WriteFile(FileDescr_t*& file, const void* data, unsigned length, unsigned* written) {
    if (!file) Throw("", STG_INVALID_ARGUMENT, STG_OP_WRITE);
    if (file->mode == 0) Throw("", STG_INVALID_FILE_MODE, STG_OP_NONE);
    if (file->kind == 0) {
        std::FILE* handle = Handle(file);
        size_t n = length ? std::fwrite(data, 1, length, handle) : 0;
        if (n != length || std::ferror(handle)) {
            std::clearerr(handle);
            Throw(file->name, STG_WRITE, STG_OP_NONE);
        }
        if (written) *written = unsigned(n);
        return 0;
    }
    if (file->kind == 1) {
        if (Pack(file)->Write(data, length, written) != 0) Throw(file->name, STG_WRITE, STG_OP_NONE);
        return 0;
    }
    Throw(file->name, STG_NOT_REALIZED, STG_OP_NONE);
}

int FileStg_t::SeekFile(FileDescr_t*& file, int origin, int offset, int* newPos) {
    if (!file) Throw("", STG_INVALID_ARGUMENT, STG_OP_SEEK);
    if (file->kind == 0) {
        std::FILE* handle = Handle(file);
        // Origin 1 is the current position, 2 is the end, and any other value is the start.
        int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
        long pos = -1;
        if (std::fseek(handle, offset, whence) == 0) pos = std::ftell(handle);
        // The position must fit the int result, so anything above 0x7FFFFFFF fails as well as a
        // failed seek.
        if (pos < 0 || pos > 0x7FFFFFFFL) Throw(file->name, STG_SEEK, STG_OP_NONE);
        if (newPos) *newPos = int(pos);
        return 0;
    }
    if (file->kind == 1) {
        if (Pack(file)->Seek(origin, offset, newPos) != 0) Throw(file->name, STG_SEEK, STG_OP_NONE);
        return 0;
    }
    Throw(file->name, STG_NOT_REALIZED, STG_OP_NONE);
}

// Packed files report their uncompressed size. Plain files are measured by seeking to the end and
// back to the saved position, so the read position is unchanged afterwards.
unsigned FileStg_t::GetFileSize(FileDescr_t*& file) {
    if (!file) Throw("", STG_INVALID_ARGUMENT, STG_OP_SIZE);
    if (file->kind == 1) return Pack(file)->UncompressedSize();
    if (file->kind == 0) {
        std::FILE* handle = Handle(file);
        long here = std::ftell(handle);
        long size = -1;
        if (here >= 0 && std::fseek(handle, 0, SEEK_END) == 0) size = std::ftell(handle);
        if (here < 0 || size < 0 || std::fseek(handle, here, SEEK_SET) != 0)
            Throw(file->name, STG_FILE_SIZE, STG_OP_NONE);
        return unsigned(size);
    }
    Throw(file->name, STG_NOT_REALIZED, STG_OP_NONE);
}

// The path is resolved directly from fullPath, not through cached children; a file counts as
// present only when it can also be opened for reading.
bool FileStg_t::IsFilePresent(const std::string& fileName) {
    if (fileName.empty()) Throw("", STG_INVALID_ARGUMENT, STG_OP_TEST_FILE);
    std::string normal = fileName;
    NormalizeStgPath(normal);
    if (HasParentComponent(normal)) Throw(fileName, STG_INVALID_ARGUMENT, STG_OP_TEST_FILE);
    const std::string path = PathOf(normal);
    if (!plat::FileExists(path)) return false;
    std::FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool FileStg_t::IsDirPresent(const std::string& dirName) {
    if (dirName.empty()) Throw("", STG_INVALID_ARGUMENT, STG_OP_TEST_DIR);
    std::string normal = dirName;
    NormalizeStgPath(normal);
    if (HasParentComponent(normal)) Throw(dirName, STG_INVALID_ARGUMENT, STG_OP_TEST_DIR);
    return plat::DirExists(PathOf(normal));
}

void FileStg_t::CreateDir(const std::string& dirName) {
    if (dirName.empty()) Throw("", STG_INVALID_ARGUMENT, STG_OP_CREATE_DIR);
    std::string normal = dirName;
    NormalizeStgPath(normal);
    if (HasParentComponent(normal)) Throw(dirName, STG_INVALID_ARGUMENT, STG_OP_CREATE_DIR);
    // IsDirPresent gets the original name and normalises it again itself.
    if (IsDirPresent(dirName)) return;
    std::unique_ptr<StgComponents> parts = SplitStgPath(normal, nullptr);
    if (!CreateFolderChain(plat::ToNativeSeparators(fullPath), parts.get(), true))
        Throw(dirName, STG_INVALID_DIRECTORY, STG_OP_NONE);
}

// Loops until the folder goes or the user cancels; Cancel throws with the reported name.
void FileStg_t::RemoveFolderWithRetry(const std::string& path, const std::string& reported) {
    while (!plat::RemoveDir(path)) {
        if (!AskStgRetry(path, kCannotDeleteDir)) Throw(reported, STG_INVALID_DIRECTORY, STG_OP_NONE);
    }
}

void FileStg_t::DeleteDir(const std::string& dirName) {
    if (dirName.empty()) Throw("", STG_INVALID_ARGUMENT, STG_OP_DELETE_DIR);
    std::string normal = dirName;
    NormalizeStgPath(normal);
    if (HasParentComponent(normal)) Throw(dirName, STG_INVALID_ARGUMENT, STG_OP_DELETE_DIR);
    const std::string path = PathOf(normal);
    // When PathHasNoSvn refuses the path, nothing is deleted and no error is raised.
    if (!PathHasNoSvn(path.c_str())) return;
    // The cached child is dropped before its folder is removed, using the name as given.
    ForgetChild(dirName);
    RemoveFolderWithRetry(path, dirName);
}

// Files and links go first, then each real sub-folder is cleared recursively and removed; names
// are lowered before they are joined onto fullPath.
void FileStg_t::Clear() {
    const std::string pattern = fullPath + "\\*.*";
    if (!PathHasNoSvn(pattern.c_str())) return;

    std::vector<plat::DirEntry> entries;
    plat::ListDir(pattern, entries);
    // Files, and links of either kind: a link is removed, never followed.
    for (const plat::DirEntry& e : entries) {
        if (e.isDir && !e.isLink) continue;
        std::string lower = e.name;
        LowerString(lower);
        const std::string path = fullPath + "\\" + lower;
        // The lambda fires when the entry has already vanished; Cancel throws the same error.
        if (!RemoveFileWithRetry(path, [&] { Throw(path, STG_DELETE, STG_OP_NONE); }))
            Throw(path, STG_DELETE, STG_OP_NONE);
    }
    for (const plat::DirEntry& e : entries) {
        if (!e.isDir || e.isLink) continue;
        std::string lower = e.name;
        LowerString(lower);
        // This is the member overload, so it walks to a child of this storage without creating it
        // and caches it in children; Release on a child then returns at once.
        Stg_t* sub = OpenStorage(lower.c_str(), 0);
        sub->Clear();
        sub->Release();
        const std::string path = fullPath + "\\" + lower;
        RemoveFolderWithRetry(path, path);
    }
    // Every cached child, including those just opened, moves to forgotten instead of being deleted
    // here.
    forgotten.splice(forgotten.end(), children);
}

void FileStg_t::DeleteFile(const std::string& fileName) {
    if (fileName.empty()) Throw("", STG_INVALID_ARGUMENT, STG_OP_DELETE_FILE);
    std::string normal = fileName;
    NormalizeStgPath(normal);
    if (HasParentComponent(normal)) Throw(fileName, STG_INVALID_ARGUMENT, STG_OP_DELETE_FILE);
    const std::string path = PathOf(normal);
    if (!RemoveFileWithRetry(path, [&] { Throw(fileName, STG_DELETE, STG_OP_NONE); }))
        Throw(fileName, STG_DELETE, STG_OP_NONE);
}

// The pattern is taken relative to this storage; files and folders choose which kinds ListFolder
// reports.
void FileStg_t::Enumerate(const std::string& pattern, bool files, bool folders, StgNameList& out) {
    std::string normal = pattern;
    NormalizeStgPath(normal);
    if (HasParentComponent(normal)) Throw(pattern, STG_INVALID_ARGUMENT, STG_OP_NONE);
    const std::string search = PathOf(normal);
    ListFolder(search.c_str(), files, folders, out);
}

// Shared by OpenStorage (create 0) and CreateStorage (create 1). The flag is written onto whatever
// storage is found, even an existing cached child, and onto this storage itself when the path
// splits into no components.
Stg_t* FileStg_t::WalkPath(const char* path, uint8_t compressedFlag, int create) {
    if (!path || !*path) Throw("", STG_INVALID_ARGUMENT, STG_OP_OPEN_STG);
    std::string normal = path;
    NormalizeStgPath(normal);
    if (HasParentComponent(normal)) Throw(path, STG_INVALID_ARGUMENT, STG_OP_OPEN_STG);
    std::unique_ptr<StgComponents> parts = SplitStgPath(normal, nullptr);
    Stg_t* found = OpenPath(parts.get(), create);
    found->compressed = compressedFlag;
    return found;
}

Stg_t* FileStg_t::OpenStorage(const char* path, uint8_t compressedFlag) {
    return WalkPath(path, compressedFlag, 0);
}

Stg_t* FileStg_t::CreateStorage(const char* path, uint8_t compressedFlag) {
    return WalkPath(path, compressedFlag, 1);
}

// Children return at once and live until their root is destroyed; a root is unregistered and
// deleted, children first, when its count drops to zero.
void FileStg_t::Release() {
    if (parent) return;
    if (--refCount <= 0) {
        UnregisterRootStorage(this);
        delete this;
    }
}
