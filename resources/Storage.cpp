/*
 * Implements the shared parts of the storage library: error objects with a composed message,
 * memory-backed files, the forwarding done by FileDescr_t, the child-list bookkeeping of Stg_t,
 * and recursive copying built only on the virtual OpenFile, Enumerate, OpenStorage and
 * CreateStorage. A FileDescr_t that has a storage sends every call to that storage. Without one,
 * it works on its MemoryBlock payload. The deletion retry question goes through a process-wide
 * atomic prompt pointer that tests can replace.
 */
#include "resources/Storage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/WinDefs.h"

namespace {

// Indexed by code - 1 for codes 1 to 22, in StgErrorCode order; 22 entries.
const char* const kCodeTexts[] = {
    "Generic error",         "Invalid argument",       "Invalid directory",     "Invalid file handle",
    "Invalid storage handle", "Invalid File Mode",     "Open stream error",     "Open storage error",
    "Create storage error",  "Open file error",        "File is already used",  "Invalid storage mode",
    "File size error",       "Seek error",             "Read error",            "Write error",
    "Stat error",            "Deleting error",         "Memory error",          "File is already exist",
    "Storage is already exist", "Function is not realized",
};

// Indexed by tag for tags 0 to 12; STG_OP_NONE (13) has no text here.
const char* const kTagTexts[] = {
    "Mode=TestFilePresent", "Mode=TestDirPresent", "Mode=seek",     "Mode=size",
    "Mode=openStg",         "Mode=openFileRead",   "Mode=openFileWrite", "Mode=CloseFile",
    "Mode=ReadFile",        "Mode=WriteFile",      "Mode=CreateDir", "Mode=DeleteDir",
    "Mode=DeleteFile",
};

// A modal Retry/Cancel box without owner; where no box can be shown it
// answers Cancel.
bool DefaultPrompt(const std::string& text, const char* caption) {
    return plat::MessageBox(nullptr, text, caption, plat::MB_RETRYCANCEL) == plat::IDRETRY;
}

// Holds the current prompt, loaded on every AskStgRetry call. It is never null, because
// SetStgRetryPrompt replaces null with the default.
std::atomic<StgRetryPrompt> gPrompt{&DefaultPrompt};

}  // namespace

// Lengths must match first; then each byte is compared with only ASCII A-Z folded, so "Data\a"
// equals "data\A" while any other byte must be identical.
bool StgSameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// ---- errStg_e ----

errStg_e::errStg_e(const std::string& storage, const std::string& file, int c, int t)
    : storageName(storage), fileName(file), code(c), tag(t) {
    // Any code outside 1 to 22 reads "Unknown error"; code 10, for example, takes kCodeTexts[9],
    // "Open file error".
    mMessage = (code >= 1 && code <= 22) ? kCodeTexts[code - 1] : "Unknown error";
    mMessage += "\r\nStorage name : " + storageName;
    mMessage += "\r\nFile name : " + fileName;
    // STG_OP_NONE adds no operation line. A tag outside 0 to 12 other than 13 still adds the CR
    // LF, followed by an empty line.
    if (tag != STG_OP_NONE) {
        mMessage += "\r\n";
        if (tag >= 0 && tag <= 12) mMessage += kTagTexts[tag];
    }
}

const char* errStg_e::GetCategory() const { return "Storage Error"; }
const char* errStg_e::GetMessage() const { return mMessage.c_str(); }

// ---- MemoryBlock ----

void MemoryBlock::Init(const void* source, int length, bool copy) {
    // A negative length counts as 0.
    unsigned len = length > 0 ? unsigned(length) : 0;
    if (copy) {
        unsigned cap = 1;
        while (cap < len && cap <= 0x80000000u) cap <<= 1;
        if (cap < len) cap = len;
        data = static_cast<uint8_t*>(std::malloc(cap));
        capacity = data ? cap : 0;
        if (data && source && len) std::memcpy(data, source, len);
        owned = 1;
        // After a failed allocation the block opens empty with capacity 0 but stays owned, so a
        // later Write tries to grow it.
        if (!data) len = 0;
    } else {
        // Borrowed bytes get capacity 0 and owned 0: Write refuses them and Free leaves them to
        // the caller.
        data = static_cast<uint8_t*>(const_cast<void*>(source));
        capacity = 0;
        owned = 0;
    }
    size = len;
    position = 0;
    open = 1;
}

void MemoryBlock::Read(void* buffer, unsigned length, unsigned* read) {
    if (!open) {
        if (read) *read = 0;
        return;
    }
    // Only the bytes between position and size are copied; size 10, position 7 and length 5 give n
    // = 3.
    unsigned left = position < size ? size - position : 0;
    unsigned n = length < left ? length : left;
    if (n) std::memcpy(buffer, data + position, n);
    position += n;
    if (read) *read = n;
}

void MemoryBlock::Seek(int origin, int offset, int* newPos) {
    if (!open) {
        if (newPos) *newPos = 0;
        return;
    }
    // Origin 0 counts from the start, 1 from the position, 2 from the size; any other origin keeps
    // the position. 64-bit arithmetic keeps the int offset from overflowing. With size 10, origin
    // 2 and offset -3 give 7, and offset +1 gives 11, which resets to 0.
    int64_t target;
    switch (origin) {
        case 0: target = offset; break;
        case 1: target = int64_t(position) + offset; break;
        case 2: target = int64_t(size) + offset; break;
        default: target = position; break;
    }
    // Beyond the size, compared unsigned: negative targets count as beyond.
    position = (target < 0 || target > int64_t(size)) ? 0 : unsigned(target);
    if (newPos) *newPos = int(position);
}

bool MemoryBlock::Resize(unsigned newSize) {
    // Capacity doubles from its current value (or 1) until newSize fits; capacity 8 and newSize 20
    // grow to 32. Past 32 bits, exactly newSize is taken. A smaller newSize never reallocates, so
    // capacity never shrinks.
    if (capacity < newSize) {
        uint64_t cap = capacity ? capacity : 1;
        while (cap < newSize) cap <<= 1;
        if (cap > 0xFFFFFFFFull) cap = newSize;
        auto* grown = static_cast<uint8_t*>(std::malloc(size_t(cap)));
        // On allocation failure the old buffer, size and capacity stay as they were.
        if (!grown) return false;
        if (data && size) std::memcpy(grown, data, size);
        std::free(data);
        data = grown;
        capacity = unsigned(cap);
    }
    size = newSize;
    return true;
}

void MemoryBlock::Write(const void* source, unsigned length, unsigned* written) {
    if (written) *written = 0;
    if (!open || !owned) return;
    // An end past 32 bits is refused before position + length could wrap in the unsigned Resize
    // argument.
    if (uint64_t(position) + length > 0xFFFFFFFFull || !Resize(position + length)) return;
    if (length) std::memcpy(data + position, source, length);
    position += length;
    if (written) *written = length;
}

void MemoryBlock::Free() {
    // After Free the block counts as closed, so Read gives 0 bytes and Seek gives position 0.
    if (owned) std::free(data);
    data = nullptr;
    size = capacity = position = 0;
    open = 0;
}

// ---- FileDescr_t ----

FileDescr_t::~FileDescr_t() {
    // A storage-less file that was never closed still owns its block.
    if (!storage && payload) {
        Block()->Free();
        delete Block();
    }
}

void FileDescr_t::Read(void* buffer, unsigned length, unsigned* read) {
    if (storage) {
        // The storage methods take a reference to a pointer, which this cannot bind to, so a local
        // copy is passed; whatever they write into it leaves this object alone.
        FileDescr_t* self = this;
        storage->ReadFile(self, buffer, length, read);
    } else if (payload) {
        Block()->Read(buffer, length, read);
    } else if (read) {
        *read = 0;
    }
}

void FileDescr_t::Seek(int origin, int offset, int* newPos) {
    if (storage) {
        FileDescr_t* self = this;
        storage->SeekFile(self, origin, offset, newPos);
    } else if (payload) {
        Block()->Seek(origin, offset, newPos);
    } else if (newPos) {
        *newPos = 0;
    }
}

unsigned FileDescr_t::GetSize() {
    if (storage) {
        FileDescr_t* self = this;
        return storage->GetFileSize(self);
    }
    return payload ? Block()->size : 0;
}

void FileDescr_t::Close() {
    if (storage) {
        FileDescr_t* self = this;
        storage->CloseFile(self);
        return;
    }
    // Clearing payload keeps the destructor and later calls from touching the freed block; the
    // FileDescr_t itself stays alive.
    if (payload) {
        Block()->Free();
        delete Block();
        payload = nullptr;
    }
}

FileDescr_t* OpenMemoryFile(const void* data, int length, bool copy) {
    // Held by unique_ptr so the descriptor is freed if allocating the block throws; storage stays
    // null, so every call works on the block.
    auto file = std::make_unique<FileDescr_t>();
    auto* block = new MemoryBlock;
    block->Init(data, length, copy);
    file->payload = block;
    return file.release();
}

void ReadStgFile(FileDescr_t*& file, void* buffer, unsigned length, unsigned* read) {
    // A null file throws STG_INVALID_ARGUMENT with empty names before any read is tried.
    if (!file) throw errStg_e("", "", STG_INVALID_ARGUMENT, STG_OP_READ);
    file->Read(buffer, length, read);
}

unsigned GetStgFileSize(FileDescr_t*& file) {
    if (!file) throw errStg_e("", "", STG_INVALID_ARGUMENT, STG_OP_SIZE);
    return file->GetSize();
}

bool SameStorage(Stg_t* a, Stg_t* b) {
    // The same pointer is the same storage, unless both are null.
    if (a == b) return a != nullptr;
    if (!a || !b) return false;
    // A memory storage only matches itself, which the pointer test above already covered.
    if (a->IsMemory() || b->IsMemory()) return false;
    // As on disk, exactly (two folders may differ only in letter case).
    return plat::ResolvePath(a->fullPath) == plat::ResolvePath(b->fullPath);
}

void SetStgRetryPrompt(StgRetryPrompt prompt) { gPrompt.store(prompt ? prompt : &DefaultPrompt); }

bool AskStgRetry(const std::string& text, const char* caption) { return gPrompt.load()(text, caption); }

// ---- Stg_t ----

Stg_t::~Stg_t() = default;

void Stg_t::DestroyChildren() {
    // Both lists are moved into a local one first, so children and forgotten are already empty
    // while the sub-storages are deleted.
    std::list<Stg_t*> all;
    all.splice(all.end(), children);
    all.splice(all.end(), forgotten);
    for (Stg_t* child : all) {
        child->parent = nullptr;  // so it does not look for this storage
        delete child;
    }
}

// Case-sensitive, first match in opening order; forgotten sub-storages are not searched.
Stg_t* Stg_t::FindChild(const std::string& childName) const {
    for (Stg_t* child : children)
        if (child->name == childName) return child;
    return nullptr;
}

void Stg_t::DetachFromParent() {
    if (!parent) return;
    parent->children.remove(this);
    parent->forgotten.remove(this);
    parent = nullptr;
}

void Stg_t::ForgetChild(const std::string& childName) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if ((*it)->name == childName) {
            // Splice moves the list node itself. Only the first listed child with that name moves,
            // and FindChild no longer finds it.
            forgotten.splice(forgotten.end(), children, it);
            return;
        }
    }
}

// The source opens in mode 0 and the target in mode 1. The whole file goes through one buffer of
// the file's size (at least 1 byte), and the target receives as many bytes as were read.
void Stg_t::CopyFileTo(Stg_t* target, const std::string& targetName, const std::string& sourceName) {
    FileDescr_t* source = OpenFile(sourceName, 0);
    FileDescr_t* destination = nullptr;
    try {
        destination = target->OpenFile(targetName, 1);
        unsigned size = GetFileSize(source);
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size ? size : 1]);
        unsigned got = 0;
        ReadFile(source, buffer.get(), size, &got);
        unsigned written = 0;
        target->WriteFile(destination, buffer.get(), got, &written);
    } catch (...) {
        source->Close();
        if (destination) destination->Close();
        throw;
    }
    source->Close();
    destination->Close();
}

void Stg_t::CopyTo(Stg_t* target, const char* excluded) {
    // Files are copied before folders, and each folder is copied recursively into a sub-storage of
    // the same name created in target.
    if (SameStorage(target, this)) return;
    StgNameList files;
    Enumerate("*", true, false, files);
    for (const std::string& f : files) CopyFileTo(target, f, f);
    StgNameList folders;
    Enumerate("*", false, true, folders);
    for (const std::string& d : folders) {
        // The excluded name is compared case-insensitively and passed down, so it is skipped at
        // every depth.
        if (excluded && *excluded && StgSameName(d, excluded)) continue;
        Stg_t* source = OpenStorage(d.c_str(), 0);
        Stg_t* destination = target->CreateStorage(d.c_str(), 0);
        source->CopyTo(destination, excluded);
        source->Release();
        destination->Release();
    }
}

// The existence checks apply to the top level only: deeper folders go through CopyTo. Files are
// checked one at a time, so those copied before a clash stay in the target.
void Stg_t::CopyToNew(Stg_t* target) {
    if (SameStorage(target, this)) return;
    StgNameList files;
    Enumerate("*", true, false, files);
    for (const std::string& f : files) {
        // The clashing name fills both the storage and the file name of the error.
        if (target->IsFilePresent(f)) throw errStg_e(f, f, STG_FILE_EXISTS, STG_OP_NONE);
        CopyFileTo(target, f, f);
    }
    StgNameList folders;
    Enumerate("*", false, true, folders);
    for (const std::string& d : folders) {
        Stg_t* source = OpenStorage(d.c_str(), 0);
        // The opened source is released before the throw so it is not left counted.
        if (target->IsDirPresent(d)) {
            source->Release();
            throw errStg_e(d, d, STG_STORAGE_EXISTS, STG_OP_NONE);
        }
        Stg_t* destination = target->CreateStorage(d.c_str(), 0);
        source->CopyTo(destination, nullptr);
        source->Release();
        destination->Release();
    }
}
