#pragma once
// The storage library: a storage is a counted, folder-like container of files
// and sub-storages, on disk (FileStg_t) or in memory (MemStg_t). Files opened
// in a storage are FileDescr_t objects; every failure throws errStg_e.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "resources/Err.h"
#include "resources/StgPath.h"

// Error codes of errStg_e.
enum StgErrorCode {
    STG_GENERIC = 1,
    STG_INVALID_ARGUMENT = 2,
    STG_INVALID_DIRECTORY = 3,
    STG_INVALID_FILE_HANDLE = 4,
    STG_INVALID_STORAGE_HANDLE = 5,
    STG_INVALID_FILE_MODE = 6,
    STG_OPEN_STREAM = 7,
    STG_OPEN_STORAGE = 8,
    STG_CREATE_STORAGE = 9,
    STG_OPEN_FILE = 10,
    STG_FILE_IN_USE = 11,
    STG_INVALID_STORAGE_MODE = 12,
    STG_FILE_SIZE = 13,
    STG_SEEK = 14,
    STG_READ = 15,
    STG_WRITE = 16,
    STG_STAT = 17,
    STG_DELETE = 18,
    STG_MEMORY = 19,
    STG_FILE_EXISTS = 20,
    STG_STORAGE_EXISTS = 21,
    STG_NOT_REALIZED = 22,
};

// Operation tags of errStg_e.
enum StgOperationTag {
    STG_OP_TEST_FILE = 0,
    STG_OP_TEST_DIR = 1,
    STG_OP_SEEK = 2,
    STG_OP_SIZE = 3,
    STG_OP_OPEN_STG = 4,
    STG_OP_OPEN_READ = 5,
    STG_OP_OPEN_WRITE = 6,
    STG_OP_CLOSE = 7,
    STG_OP_READ = 8,
    STG_OP_WRITE = 9,
    STG_OP_CREATE_DIR = 10,
    STG_OP_DELETE_DIR = 11,
    STG_OP_DELETE_FILE = 12,
    STG_OP_NONE = 13,
};

class errStg_e : public err_e {
public:
    errStg_e(const std::string& storageName, const std::string& fileName, int code, int tag);
    errStg_e(const errStg_e& other) = default;
    errStg_e& operator=(const errStg_e& other) = default;

    const char* GetCategory() const override;  // "Storage Error"
    // The code's text, then "Storage name : ", "File name : " and the
    // operation's text on lines of their own (CR LF between lines).
    const char* GetMessage() const override;

    std::string storageName;
    std::string fileName;
    int code;
    int tag;

private:
    std::string mMessage;
};

// The bytes of a memory file.
struct MemoryBlock {
    uint8_t* data = nullptr;
    unsigned position = 0;
    unsigned size = 0;
    unsigned capacity = 0;
    uint8_t owned = 0;
    uint8_t open = 0;

    // With copy: an owned buffer of the next power of two >= length (at least
    // 1); without: the caller's bytes, which must outlive the block.
    void Init(const void* source, int length, bool copy);
    void Read(void* buffer, unsigned length, unsigned* read);
    // A target beyond the size (negative included) puts the position at 0.
    void Seek(int origin, int offset, int* newPos);
    // False (and nothing changed) when the memory cannot be had.
    bool Resize(unsigned newSize);
    // Owned blocks only; the size becomes position + length, so writing in the
    // middle cuts off whatever lay behind. Nothing is written (count 0) to a
    // closed or borrowed block.
    void Write(const void* source, unsigned length, unsigned* written);
    void Free();
};

class Stg_t;

class FileDescr_t {
public:
    FileDescr_t() = default;
    virtual ~FileDescr_t();
    FileDescr_t(const FileDescr_t&) = delete;
    FileDescr_t& operator=(const FileDescr_t&) = delete;

    void Read(void* buffer, unsigned length, unsigned* read);
    void Seek(int origin, int offset, int* newPos);
    unsigned GetSize();
    // Through the storage when there is one; a storage-less file frees its
    // block and stays alive (its owner deletes it).
    void Close();

    MemoryBlock* Block() const { return static_cast<MemoryBlock*>(payload); }

    Stg_t* storage = nullptr;
    std::string name;
    int mode = 0;
    void* payload = nullptr;  // FILE*, PackFile_t* or MemoryBlock*
    int kind = 0;             // 0 plain, 1 compressed pack file
};

using StgNameList = std::vector<std::string>;


class Stg_t {
public:
    Stg_t() = default;
    virtual ~Stg_t();
    Stg_t(const Stg_t&) = delete;
    Stg_t& operator=(const Stg_t&) = delete;

    virtual void NoOp1() {}
    virtual Stg_t* OpenPath(StgComponents* components, int create) = 0;
    virtual void ForgetChild(const std::string& name);
    virtual FileDescr_t* OpenFile(const std::string& name, int mode) = 0;
    virtual void CloseFile(FileDescr_t*& file) = 0;
    virtual int ReadFile(FileDescr_t*& file, void* buffer, unsigned length, unsigned* read) = 0;
    virtual int WriteFile(FileDescr_t*& file, const void* data, unsigned length, unsigned* written) = 0;
    virtual int SeekFile(FileDescr_t*& file, int origin, int offset, int* newPos) = 0;
    virtual unsigned GetFileSize(FileDescr_t*& file) = 0;
    virtual bool IsFilePresent(const std::string& name) = 0;
    virtual bool IsDirPresent(const std::string& name) = 0;
    virtual void CreateDir(const std::string& name) = 0;
    virtual void DeleteDir(const std::string& name) = 0;
    virtual void Clear() = 0;
    virtual void DeleteFile(const std::string& name) = 0;
    virtual void Enumerate(const std::string& pattern, bool files, bool folders, StgNameList& out) = 0;
    virtual Stg_t* OpenStorage(const char* path, uint8_t compressed) = 0;
    virtual void Release() = 0;
    virtual Stg_t* CreateStorage(const char* path, uint8_t compressed) = 0;
    virtual void CopyFileTo(Stg_t* target, const std::string& targetName, const std::string& sourceName);
    virtual void CopyTo(Stg_t* target, const char* excluded);
    virtual void CopyToNew(Stg_t* target);
    virtual bool IsMemory() const = 0;

    const std::string& GetName() const { return name; }
    const std::string& GetFullPath() const { return fullPath; }
    Stg_t* GetParent() const { return parent; }
    int GetRefCount() const { return refCount; }
    const std::list<Stg_t*>& GetChildren() const { return children; }

protected:
    // The open sub-storage whose name equals `childName` exactly, or null.
    Stg_t* FindChild(const std::string& childName) const;
    // Destroys every sub-storage this storage owns (listed and forgotten ones).
    void DestroyChildren();
    // Takes this storage out of its parent's lists (by identity, so no other
    // sub-storage of the same name is touched).
    void DetachFromParent();

public:
    uint8_t compressed = 0;
    Stg_t* parent = nullptr;
    std::list<Stg_t*> children;  // open sub-storages, in first-opened order
    // Sub-storages taken out of the list (ForgetChild); they stay valid for
    // whoever still holds them and are destroyed with this storage.
    std::list<Stg_t*> forgotten;
    std::string fullPath;
    std::string name;
    int refCount = 0;
};

// A storage-less file over memory. With copy false the caller's bytes are
// used in place and must outlive the file.
FileDescr_t* OpenMemoryFile(const void* data, int length, bool copy);
void ReadStgFile(FileDescr_t*& file, void* buffer, unsigned length, unsigned* read);
unsigned GetStgFileSize(FileDescr_t*& file);
bool SameStorage(Stg_t* a, Stg_t* b);
// Names and paths compared with A-Z folded to lower case.
bool StgSameName(const std::string& a, const std::string& b);

// The Retry/Cancel question a folder storage asks before giving up a
// deletion; true means Retry. The default is the platform's Retry/Cancel
// message box; tests install their own answers (null restores the default).
using StgRetryPrompt = bool (*)(const std::string& text, const char* caption);
void SetStgRetryPrompt(StgRetryPrompt prompt);
bool AskStgRetry(const std::string& text, const char* caption);
