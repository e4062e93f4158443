#pragma once
// Folder storages: a storage is a folder on disk, its sub-storages are
// sub-folders and its files are files. Root storages are opened by path with
// OpenStorage and shared through a process-wide registry: opening the same
// path again returns the same object with one more reference.
//
// Paths are composed from the storage's full path; nothing here changes the
// process's current directory. Names holding a ".." component are refused.

#include <string>

#include "resources/Storage.h"

class FileStg_t : public Stg_t {
public:
    FileStg_t(Stg_t* parent, const std::string& name, uint8_t compressed);
    ~FileStg_t() override;

    Stg_t* OpenPath(StgComponents* components, int create) override;
    FileDescr_t* OpenFile(const std::string& name, int mode) override;
    void CloseFile(FileDescr_t*& file) override;
    int ReadFile(FileDescr_t*& file, void* buffer, unsigned length, unsigned* read) override;
    int WriteFile(FileDescr_t*& file, const void* data, unsigned length, unsigned* written) override;
    int SeekFile(FileDescr_t*& file, int origin, int offset, int* newPos) override;
    unsigned GetFileSize(FileDescr_t*& file) override;
    bool IsFilePresent(const std::string& name) override;
    bool IsDirPresent(const std::string& name) override;
    void CreateDir(const std::string& name) override;
    void DeleteDir(const std::string& name) override;
    void Clear() override;
    void DeleteFile(const std::string& name) override;
    void Enumerate(const std::string& pattern, bool files, bool folders, StgNameList& out) override;
    Stg_t* OpenStorage(const char* path, uint8_t compressed) override;
    void Release() override;
    Stg_t* CreateStorage(const char* path, uint8_t compressed) override;
    bool IsMemory() const override { return false; }

private:
    [[noreturn]] void Throw(const std::string& fileName, int code, int tag) const;
    // Full path, a backslash and the normalised name.
    std::string PathOf(const std::string& normalName) const;
    Stg_t* WalkPath(const char* path, uint8_t compressedFlag, int create);
    void RemoveFolderWithRetry(const std::string& path, const std::string& reported);
};

// The shared root storage of a path (one more reference), a new memory
// storage for an empty path, or null when the folders cannot be made.
Stg_t* OpenStorageByPath(const char* path, uint8_t compressed);
// Null for an empty string.
Stg_t* OpenStorage(const std::string& path, uint8_t compressed);

// The registry of open roots (full paths compared ignoring case).
FileStg_t* FindRootStorage(const std::string& path);
void RegisterRootStorage(FileStg_t* storage);
void UnregisterRootStorage(FileStg_t* storage);
