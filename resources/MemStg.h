#pragma once
// A storage kept in memory: a tree of named sub-storages holding files whose
// bytes live in MemoryBlock objects. It never touches the disk.

#include <list>
#include <memory>
#include <string>

#include "resources/Storage.h"

class MemStg_t : public Stg_t {
public:
    // A root (null parent) is named "Mem".
    MemStg_t(Stg_t* parent, const std::string& name);
    ~MemStg_t() override;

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
    void Clear() override {}
    void DeleteFile(const std::string& name) override;
    void Enumerate(const std::string& pattern, bool files, bool folders, StgNameList& out) override;
    Stg_t* OpenStorage(const char* path, uint8_t compressed) override;
    void Release() override;
    Stg_t* CreateStorage(const char* path, uint8_t compressed) override;
    bool IsMemory() const override { return true; }

    const std::list<FileDescr_t*>& Files() const { return mFiles; }

private:
    [[noreturn]] void Throw(const std::string& fileName, int code) const;
    // Normalises `name`, splits off the last component and walks the folders
    // without creating them (a missing one throws code 3).
    // Normalises a file name and splits off its last component; empty names
    // throw code 2.
    std::unique_ptr<StgComponents> SplitFileName(const std::string& fileName, std::string& leaf) const;
    static std::unique_ptr<StgComponents> SplitAll(const std::string& path);
    MemStg_t* WalkToFolder(const std::string& name, std::string& leaf, int create);
    FileDescr_t* FindFile(const std::string& leaf) const;

    std::list<FileDescr_t*> mFiles;
};
