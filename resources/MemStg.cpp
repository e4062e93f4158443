/*
 * Keeps a storage tree entirely in memory. Each MemStg_t holds its sub-storages in the inherited
 * children list and its files in mFiles, and each file's bytes sit in a MemoryBlock reached
 * through FileDescr_t::Block. Path operations normalise and split a name, then OpenPath walks one
 * component per call and creates missing folders only when create is 1. Errors are thrown as
 * errStg_e through Throw, and the presence checks catch them to answer false.
 */
#include "resources/MemStg.h"

#include <memory>

namespace {

// Frees the block's bytes and the block itself before deleting the descriptor. A descriptor with
// no block is simply deleted.
void DestroyFile(FileDescr_t* file) {
    if (MemoryBlock* block = file->Block()) {
        block->Free();
        delete block;
        file->payload = nullptr;
    }
    delete file;
}

}  // namespace

// A child's fullPath joins its parent's with a backslash. For example, under the root "Mem" a
// folder "a" gets "Mem\a".
MemStg_t::MemStg_t(Stg_t* parentStorage, const std::string& folderName) {
    parent = parentStorage;
    compressed = 0;
    if (parent) {
        name = folderName;
        fullPath = parent->fullPath + "\\" + folderName;
    } else {
        name = "Mem";
        fullPath = "Mem";
    }
}

// Sub-storages go first, then this folder's files, and only then is this folder detached from its
// parent.
MemStg_t::~MemStg_t() {
    DestroyChildren();
    for (FileDescr_t* f : mFiles) DestroyFile(f);
    mFiles.clear();
    DetachFromParent();
}

void MemStg_t::Throw(const std::string& fileName, int code) const {
    throw errStg_e(name, fileName, code, STG_OP_NONE);
}

Stg_t* MemStg_t::OpenPath(StgComponents* components, int create) {
    // Consumes components front to back, so for "a\b" it resolves "a" here and then "b" inside it.
    // An empty list ends the walk at the current folder.
    if (!components || components->empty()) return this;
    const std::string first = components->front();
    Stg_t* sub = FindChild(first);
    if (!sub) {
        // Any create value other than 1 treats a missing folder as an error. OpenFile with mode 0
        // therefore throws here instead of getting null.
        if (create != 1) Throw(first, STG_INVALID_DIRECTORY);
        sub = new MemStg_t(this, first);
        children.push_back(sub);
    }
    // The caller's list is consumed as the walk goes deeper.
    components->erase(components->begin());
    return sub->OpenPath(components, create);
}

std::unique_ptr<StgComponents> MemStg_t::SplitFileName(const std::string& fileName, std::string& leaf) const {
    if (fileName.empty()) Throw("", STG_INVALID_ARGUMENT);
    std::string normal = fileName;
    NormalizeStgPath(normal);
    std::unique_ptr<StgComponents> folders = SplitStgPath(normal, &leaf);
    // A name whose split leaves no last component is rejected with the same code as an empty name.
    if (leaf.empty()) Throw(fileName, STG_INVALID_ARGUMENT);
    return folders;
}

std::unique_ptr<StgComponents> MemStg_t::SplitAll(const std::string& path) {
    std::string normal = path;
    NormalizeStgPath(normal);
    return SplitStgPath(normal, nullptr);
}

// Unlike SplitFileName, an empty leaf is not rejected here. The leaf is handed back along with the
// folder the walk reached.
MemStg_t* MemStg_t::WalkToFolder(const std::string& path, std::string& leaf, int create) {
    std::string normal = path;
    NormalizeStgPath(normal);
    std::unique_ptr<StgComponents> folders = SplitStgPath(normal, &leaf);
    return static_cast<MemStg_t*>(OpenPath(folders.get(), create));
}

// Names are compared through StgSameName, and the first match in mFiles wins.
FileDescr_t* MemStg_t::FindFile(const std::string& leaf) const {
    for (FileDescr_t* f : mFiles)
        if (StgSameName(f->name, leaf)) return f;
    return nullptr;
}

// The mode doubles as the create flag of the folder walk, so only mode 1 creates missing folders
// on the way.
FileDescr_t* MemStg_t::OpenFile(const std::string& fileName, int mode) {
    std::string leaf;
    std::unique_ptr<StgComponents> folders = SplitFileName(fileName, leaf);
    auto* folder = static_cast<MemStg_t*>(OpenPath(folders.get(), mode));
    if (!folder) Throw(fileName, STG_INVALID_DIRECTORY);
    if (FileDescr_t* f = folder->FindFile(leaf)) {
        MemoryBlock* block = f->Block();
        // An existing file can be held open through only one open at a time. Reopening it after
        // CloseFile rewinds to position 0 and keeps its bytes.
        if (block->open) Throw(fileName, STG_OPEN_FILE);
        block->open = 1;
        block->position = 0;
        return f;
    }
    // Mode 0 only opens existing files. Any other mode makes an empty memory file, records that
    // mode and attaches the file to the folder reached.
    if (mode == 0) Throw(fileName, STG_OPEN_FILE);
    FileDescr_t* f = OpenMemoryFile(nullptr, 0, true);
    f->name = leaf;
    f->mode = mode;
    f->storage = folder;
    folder->mFiles.push_back(f);
    return f;
}

// Closing only clears the open mark. The descriptor stays in mFiles, and the caller's pointer is
// left as it was.
void MemStg_t::CloseFile(FileDescr_t*& file) {
    if (!file) Throw("", STG_INVALID_ARGUMENT);
    if (MemoryBlock* block = file->Block()) block->open = 0;
}

int MemStg_t::ReadFile(FileDescr_t*& file, void* buffer, unsigned length, unsigned* read) {
    if (!file) Throw("", STG_INVALID_ARGUMENT);
    file->Block()->Read(buffer, length, read);
    return 0;
}

int MemStg_t::WriteFile(FileDescr_t*& file, const void* data, unsigned length, unsigned* written) {
    if (!file) Throw("", STG_INVALID_ARGUMENT);
    // Checks the mode the file was created with. Reopening an existing file with another mode does
    // not change it.
    if (file->mode == 0) Throw("", STG_INVALID_FILE_MODE);
    file->Block()->Write(data, length, written);
    return 0;
}

int MemStg_t::SeekFile(FileDescr_t*& file, int origin, int offset, int* newPos) {
    if (!file) Throw("", STG_INVALID_ARGUMENT);
    file->Block()->Seek(origin, offset, newPos);
    return 0;
}

unsigned MemStg_t::GetFileSize(FileDescr_t*& file) {
    if (!file) Throw("", STG_INVALID_ARGUMENT);
    return file->Block()->size;
}

// A missing folder makes OpenPath throw, and that is answered as false. An empty or leafless name
// still throws, because SplitFileName runs before the try.
bool MemStg_t::IsFilePresent(const std::string& fileName) {
    std::string leaf;
    std::unique_ptr<StgComponents> folders = SplitFileName(fileName, leaf);
    MemStg_t* folder = nullptr;
    try {
        folder = static_cast<MemStg_t*>(OpenPath(folders.get(), 0));
    } catch (const errStg_e&) {
        return false;
    }
    return folder && folder->FindFile(leaf) != nullptr;
}

bool MemStg_t::IsDirPresent(const std::string& dirName) {
    if (dirName.empty()) Throw("", STG_INVALID_ARGUMENT);
    std::unique_ptr<StgComponents> parts = SplitAll(dirName);
    try {
        return OpenPath(parts.get(), 0) != nullptr;
    } catch (const errStg_e&) {
        return false;
    }
}

void MemStg_t::CreateDir(const std::string& dirName) {
    if (dirName.empty()) Throw("", STG_INVALID_ARGUMENT);
    // An existing directory is left alone. Otherwise create 1 builds every missing folder along
    // the path.
    if (IsDirPresent(dirName)) return;
    std::unique_ptr<StgComponents> parts = SplitAll(dirName);
    if (!OpenPath(parts.get(), 1)) Throw(dirName, STG_CREATE_STORAGE);
}

void MemStg_t::DeleteDir(const std::string& dirName) {
    if (dirName.empty()) Throw("", STG_INVALID_ARGUMENT);
    std::string leaf;
    // The walk stops at the parent, and the last component, the directory to remove, goes to
    // ForgetChild.
    MemStg_t* folder = WalkToFolder(dirName, leaf, 0);
    if (!folder) Throw(dirName, STG_INVALID_DIRECTORY);
    folder->ForgetChild(leaf);
}

void MemStg_t::DeleteFile(const std::string& fileName) {
    std::string leaf;
    std::unique_ptr<StgComponents> folders = SplitFileName(fileName, leaf);
    auto* folder = static_cast<MemStg_t*>(OpenPath(folders.get(), 0));
    if (!folder) Throw(fileName, STG_INVALID_DIRECTORY);
    // Only the first file matching the leaf is destroyed. A name with no match is ignored without
    // error.
    for (auto it = folder->mFiles.begin(); it != folder->mFiles.end(); ++it) {
        if (StgSameName((*it)->name, leaf)) {
            DestroyFile(*it);
            folder->mFiles.erase(it);
            return;
        }
    }
}

// The pattern's last component is the match text. The folders before it must already exist, since
// the walk uses create 0 and throws otherwise.
void MemStg_t::Enumerate(const std::string& pattern, bool files, bool folders, StgNameList& out) {
    std::string leaf;
    MemStg_t* folder = WalkToFolder(pattern, leaf, 0);
    if (!folder) return;
    StgNameList subNames, fileNames;
    for (Stg_t* child : folder->children) subNames.push_back(child->name);
    for (FileDescr_t* f : folder->mFiles) fileNames.push_back(f->name);
    MatchStgEntries(subNames, fileNames, leaf.c_str(), files, folders, out);
}

// The compressed argument is ignored. This never creates folders, while CreateStorage below
// creates every missing one.
Stg_t* MemStg_t::OpenStorage(const char* path, uint8_t) {
    if (!path || !*path) Throw("", STG_INVALID_ARGUMENT);
    std::unique_ptr<StgComponents> parts = SplitAll(path);
    return OpenPath(parts.get(), 0);
}

Stg_t* MemStg_t::CreateStorage(const char* path, uint8_t) {
    if (!path || !*path) Throw("", STG_INVALID_ARGUMENT);
    std::unique_ptr<StgComponents> parts = SplitAll(path);
    return OpenPath(parts.get(), 1);
}

// Only a root deletes itself; Release on a sub-storage does nothing.
void MemStg_t::Release() {
    if (!parent) delete this;
}
