#pragma once
// Paths and names as the storages keep them, folder walking on disk, and the
// wildcard patterns of memory-storage listings.
#include <memory>
#include <string>
#include <vector>

// Folder components, first component first.
using StgComponents = std::vector<std::string>;

// '/' -> '\', A-Z lower-cased, one trailing '\' removed. For names inside a
// storage; the folder a storage lives in keeps its case (NormalizeStgBase).
void NormalizeStgPath(std::string& path);
// '/' -> '\' and one trailing '\' removed; the letters keep their case.
void NormalizeStgBase(std::string& path);
void LowerString(std::string& s);
// True when a component of the path is "..": storages refuse such names.
bool HasParentComponent(const std::string& path);

// Cuts the path at backslashes. With last given, the final component goes
// there and the rest into the list; a missing list (null) means no component
// went into it. A leading backslash stays in the first component; empty
// components are kept.
std::unique_ptr<StgComponents> SplitStgPath(const std::string& path, std::string* last);

// Appends a component to the absolute folder path in folder when it is a
// folder (creating it when create is set). A drive component ("c:") stands for
// the root. ".." is refused. The current directory is never changed.
bool EnterFolder(std::string& folder, const std::string& component, bool create);
// Walks base, then each component, as EnterFolder does; true when all of them
// were entered (or there was nothing to enter).
bool CreateFolderChain(const std::string& base, const StgComponents* components, bool create);

// Appends the lower-cased names of a disk folder's entries that match the
// search path's wildcard (its last component); "." and ".." are left out.
void ListFolder(const char* search, bool wantFiles, bool wantFolders, std::vector<std::string>& out);

bool PathHasNoSvn(const char* path);
// 1 when ".cdf" occurs in the path, else 2 when ".cda" occurs, else 0.
int PackedNameKind(const std::string& path);

// Simplifies a pattern in place: "?*" -> "*"... see MatchWildcard; returns buffer.
char* CleanWildcard(char* buffer, bool lower);
// '*' any run, '?' one character, '#' one digit, anything else itself.
bool MatchWildcard(const char* name, const char* pattern, bool nested = false);
// A memory storage's listing over the names of its open sub-storages (folders)
// and files; "*.*" lists everything.
void MatchStgEntries(const std::vector<std::string>& subStorages,
                     const std::vector<std::string>& files, const char* pattern, bool wantFiles,
                     bool wantFolders, std::vector<std::string>& out);
