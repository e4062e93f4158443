#pragma once
// Pak archives and the stdio-like pak file layer.
//
// "main.pak" is a flat directory of named entries followed by their data,
// every byte XOR-ed with PakScrambleByte. One PakInterface per process opens
// archives read-only, keeps the merged directory, and serves reads of entries
// from the archive's descriptor (positional reads: an archive replaced or
// shrunk on disk meanwhile ends its entries early instead of faulting);
// any name that is not in the directory (and every mode other than plain
// reading) falls back to the disk.
//
// Archive layout (plain bytes, little-endian):
//   u32 magic 0xBAC04AC0, u32 version 0,
//   records { u8 flags (bit 7 set: end of directory, nothing follows),
//             u8 name length n, n bytes of name ('\' separators),
//             u32 size, u32 time low, u32 time high },
//   then the entries' data, concatenated in directory order.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class ReadOnlyFile;
}

constexpr uint32_t PAK_MAGIC = 0xBAC04AC0u;
constexpr uint32_t PAK_VERSION = 0;
// Every byte of an archive is stored as the plain byte XOR this value.
constexpr uint8_t PakScrambleByte = 0xF7;
// Longest normalised name the directory can hold.
constexpr size_t PAK_MAX_NAME = 255;

// Windows FILETIME: 100 ns units since 1601-01-01, as two 32-bit halves.
struct PakFileTime {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

// Seconds since 1970-01-01 UTC as a FILETIME (0 before 1601).
PakFileTime PakFileTimeFromUnix(int64_t seconds);

constexpr uint32_t PAK_FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t PAK_FILE_ATTRIBUTE_NORMAL = 0x80;

// What an enumeration step reports (the fields of WIN32_FIND_DATAA that the
// game uses).
struct PakFindData {
    uint32_t dwFileAttributes = 0;
    PakFileTime ftCreationTime;
    PakFileTime ftLastAccessTime;
    PakFileTime ftLastWriteTime;
    uint32_t nFileSizeHigh = 0;
    uint32_t nFileSizeLow = 0;
    char cFileName[260] = {};
};

// One open archive; stays open for the life of the interface.
struct PakMapping {
    std::string path;
    std::unique_ptr<plat::ReadOnlyFile> file;
    uint64_t size = 0;  // when it was added
    PakMapping();
    ~PakMapping();
};

// One directory entry.
struct PakEntry {
    PakMapping* archive = nullptr;
    std::string fileName;  // as stored, case kept
    PakFileTime time;
    uint32_t offset = 0;   // start of the data within the archive
    uint32_t size = 0;
};

// What every open operation returns; the caller owns it until the matching
// close operation.
struct PakFileHandle {
    PakEntry* entry = nullptr;  // null for a disk file
    int64_t position = 0;       // 0 .. entry size
    std::FILE* file = nullptr;  // disk file, null for an entry
    // Entry reads: plain bytes of the entry from bufferStart on, and where a
    // short read of the archive ended the entry for this handle; both belong
    // to the archive data at (source, sourceOffset), which a later archive
    // replacing the entry changes.
    std::unique_ptr<uint8_t[]> buffer;
    int64_t bufferStart = 0;
    uint32_t bufferLength = 0;
    int64_t cutAt = INT64_MAX;
    const PakMapping* source = nullptr;
    uint32_t sourceOffset = 0;
};

struct PakFindState;
// Result of FindFirst; null plays the part of INVALID_HANDLE_VALUE.
using PakFindHandle = PakFindState*;
constexpr PakFindHandle PAK_INVALID_FIND_HANDLE = nullptr;

// The virtual interface, in its fixed slot order. Deleting through the base is
// not supported (no virtual destructor).
class PakInterfaceBase {
public:
    virtual void* Reserved0(const char*, const char*) { return nullptr; }
    virtual PakFileHandle* Open(const char* path, const char* mode) = 0;
    virtual int Close(PakFileHandle* handle) = 0;
    virtual int Seek(PakFileHandle* handle, long offset, int origin) = 0;
    virtual long Tell(PakFileHandle* handle) = 0;
    virtual size_t Read(void* buffer, size_t size, size_t count, PakFileHandle* handle) = 0;
    virtual int GetChar(PakFileHandle* handle) = 0;
    virtual int UngetChar(int c, PakFileHandle* handle) = 0;
    virtual void* Reserved8(void* first, int, PakFileHandle*) { return first; }
    virtual char* GetLine(char* buffer, int length, PakFileHandle* handle) = 0;
    virtual int AtEnd(PakFileHandle* handle) = 0;
    virtual PakFindHandle FindFirst(const char* pattern, PakFindData* data) = 0;
    virtual bool FindNext(PakFindHandle state, PakFindData* data) = 0;
    virtual int FindEnd(PakFindHandle state) = 0;

protected:
    PakInterfaceBase() = default;
    ~PakInterfaceBase() = default;
};

class PakInterface final : public PakInterfaceBase {
public:
    // The first interface constructed in the process publishes itself; later
    // ones (tests) work on their own but are not what GetPakInterface returns.
    PakInterface();
    ~PakInterface();
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    PakFileHandle* Open(const char* path, const char* mode) override;
    int Close(PakFileHandle* handle) override;
    int Seek(PakFileHandle* handle, long offset, int origin) override;
    long Tell(PakFileHandle* handle) override;
    size_t Read(void* buffer, size_t size, size_t count, PakFileHandle* handle) override;
    int GetChar(PakFileHandle* handle) override;
    int UngetChar(int c, PakFileHandle* handle) override;
    char* GetLine(char* buffer, int length, PakFileHandle* handle) override;
    int AtEnd(PakFileHandle* handle) override;
    PakFindHandle FindFirst(const char* pattern, PakFindData* data) override;
    bool FindNext(PakFindHandle state, PakFindData* data) override;
    int FindEnd(PakFindHandle state) override;

    // Maps one archive and merges its directory (later entries replace
    // earlier ones of the same name). False when the file cannot be opened or
    // mapped, or when its header or directory is not a valid archive; a
    // rejected archive leaves the directory as it was.
    bool AddPakFile(const std::string& path);
    // What was wrong with the archive of the last AddPakFile, for the player
    // ("it is empty", "3 of its 120 files are cut off"); empty when it was
    // sound or did not exist.
    const std::string& AddError() const { return mAddError; }

    const std::map<std::string, PakEntry>& Directory() const { return mDirectory; }

private:
    bool FindStep(PakFindState* state, PakFindData* data);

    std::vector<std::unique_ptr<PakMapping>> mMappings;
    std::map<std::string, PakEntry> mDirectory;
    std::string mAddError;
};

// One record of an archive's directory, as read from the plain bytes.
struct PakDirRecord {
    std::string name;
    uint32_t size = 0;
    PakFileTime time;
    uint64_t offset = 0;  // start of the data within the archive file
};

// Reads the header and directory of an archive held in `data` (scrambled, as
// stored). False for a wrong magic or version, a record cut short or data
// offsets beyond 32 bits. Entries whose data would reach past the end of the
// file are dropped. Never reads outside data[0 .. size).
// When dropped is given it receives the number of entries dropped.
bool ReadPakDirectory(const uint8_t* data, uint64_t size, std::vector<PakDirRecord>& out, size_t* dropped = nullptr);

// Upper-cases, folds runs of '/' and '\' into one '\', resolves ".." after a
// separator and drops a leading current-directory prefix. Returns false when
// the result would exceed PAK_MAX_NAME characters (such a name is never in
// the directory).
bool NormalizePakPath(const char* path, std::string& out);

// The pak file layer. Without a published interface every member works on
// disk files through the C runtime.
PakInterface* GetPakInterface();
// Makes `pak` (may be null) the published interface and returns the one it
// replaces. Tests and fuzz targets use it to read through an archive of their own.
PakInterface* PublishPakInterface(PakInterface* pak);
PakFileHandle* PakFOpen(const char* path, const char* mode);
int PakFClose(PakFileHandle* handle);
int PakFSeek(PakFileHandle* handle, long offset, int origin);
long PakFTell(PakFileHandle* handle);
size_t PakFRead(void* buffer, size_t size, size_t count, PakFileHandle* handle);
int PakFGetC(PakFileHandle* handle);
int PakUngetC(int c, PakFileHandle* handle);
int PakFEof(PakFileHandle* handle);
