#pragma once
// Files for data paths. Paths may use '\' or '/' and any letter case: when the
// exact name is missing, each component is looked up ignoring ASCII case (folder
// listings are cached). Relative paths are relative to the current directory,
// which nothing here changes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// '\' -> '/' and nothing else.
std::string ToNativeSeparators(std::string_view path);

// The on-disk path for a data path: every component that exists (exactly or
// ignoring case) is replaced by its real spelling; from the first component
// that does not exist on, the rest is kept as written (with '/' separators),
// so the result is also the path a new file should be created at.
std::string ResolvePath(std::string_view path);
// As ResolvePath, but false when the path does not name an existing entry.
bool ResolveExisting(std::string_view path, std::string& resolved);

bool FileExists(std::string_view path);  // a regular file (symlinks followed)
bool DirExists(std::string_view path);   // a folder (symlinks followed)

// fopen on the resolved path.
FILE* OpenFile(std::string_view path, const char* mode);
// Whole-file read; false when missing or unreadable.
bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out);
bool ReadWholeFile(std::string_view path, std::string& out);
// Replaces the file atomically: writes a temporary file in the same folder,
// flushes it to disk and renames it over the target. On any failure the old
// file is left as it was and false is returned.
bool WriteFileAtomic(std::string_view path, const void* data, size_t size);
bool WriteFileAtomic(std::string_view path, std::string_view data);
// Why the last WriteFileAtomic of this thread failed (None after a success).
enum class WriteFailure { None, DiskFull, NoPermission, ReadOnly, Other };
WriteFailure LastWriteFailure();

// One folder; false when it could not be made (an existing folder also gives false).
bool MakeDir(std::string_view path);
// Every missing folder of the path; true when the whole path is a folder afterwards.
bool MakeDirs(std::string_view path);
bool RemoveFile(std::string_view path);
bool RemoveDir(std::string_view path);  // an empty folder
bool RenameFile(std::string_view from, std::string_view to);
// Deletes a folder and everything under it. Symbolic links are removed as links
// and never followed. A file or a link given as the path itself is removed.
// False when anything could not be deleted (the rest is still deleted).
bool DeleteTree(std::string_view path);

struct DirEntry {
    std::string name;
    bool isDir = false;   // a folder (a symlink to a folder counts as a folder)
    bool isLink = false;  // the entry itself is a symbolic link
    uint64_t size = 0;
    int64_t writeTime = 0;  // seconds since 1970-01-01 UTC
};

// Windows wildcard test: '*' any run, '?' one character, ASCII case ignored,
// a pattern ending in ".*" also matches names without a dot ("*.*" matches all).
bool MatchFileWildcard(std::string_view name, std::string_view pattern);

// Lists the entries of a folder whose names match a wildcard: the last component
// of searchPath is the pattern ("data\*.png", "C:/x/*.*"). "." and ".." are not
// listed. Sorted by name. False when the folder does not exist; an empty result
// with true when nothing matches.
bool ListDir(std::string_view searchPath, std::vector<DirEntry>& out);

// Last write time in seconds since 1970-01-01 UTC; false when missing.
bool GetWriteTime(std::string_view path, int64_t& seconds);
// Last write time as a Windows FILETIME (100 ns steps since 1601-01-01 UTC);
// false (and 0) when missing.
bool GetWriteFileTime(std::string_view path, uint64_t& fileTime);
// Size in bytes; false when missing or not a regular file.
bool GetFileSize(std::string_view path, uint64_t& size);

// The current directory (native form, no trailing slash).
std::string CurrentDir();
// Absolute native form of a path (resolved, relative to the current directory).
std::string AbsolutePath(std::string_view path);

// Forgets the cached folder listings (they also refresh themselves when a
// folder changes, so this is only needed by tests).
void ClearPathCache();

}  // namespace plat
