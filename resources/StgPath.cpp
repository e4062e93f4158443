/*
 * Normalizes storage paths, splits them into components, walks or creates a chain of folders
 * through the platform layer, and lists and filters folder entries with a small wildcard matcher.
 * NormalizeStgPath turns '/' into '\' and lowercases; SplitStgPath cuts only at '\', so a path
 * must be normalized first. In patterns, '#' takes one digit, '?' one character and '*' any run.
 * MatchStgEntries cleans a pattern with CleanWildcard before matching it.
 */
#include "resources/StgPath.h"

#include <cstring>

#include "platform/Files.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Removes only one trailing backslash, so "a\\" becomes "a\".
void TrimOneBackslash(std::string& path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
}

}  // namespace

void NormalizeStgPath(std::string& path) {
    for (char& c : path) c = c == '/' ? '\\' : Lower(c);
    TrimOneBackslash(path);
}

// Same as NormalizeStgPath, except that letter case is kept.
void NormalizeStgBase(std::string& path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    TrimOneBackslash(path);
}

void LowerString(std::string& s) {
    for (char& c : s) c = Lower(c);
}

// Both slashes separate components, and only a component that is exactly ".." counts: "a/../b" is
// true, "a..b" is false.
bool HasParentComponent(const std::string& path) {
    size_t start = 0;
    for (;;) {
        size_t end = path.find_first_of("\\/", start);
        const size_t len = (end == std::string::npos ? path.size() : end) - start;
        if (len == 2 && path.compare(start, 2, "..") == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// Scans from the end. When last is given, it gets the final component, and the rest go to the
// front of the list so they stay in path order: "a\b\c" gives last "c" and list {a, b}. Doubled
// backslashes leave empty components. The list stays null when nothing is left for it.
std::unique_ptr<StgComponents> SplitStgPath(const std::string& path, std::string* last) {
    std::unique_ptr<StgComponents> list;
    if (path.empty()) {
        if (last) last->clear();
        return list;
    }
    bool lastTaken = last == nullptr;
    auto take = [&](std::string component) {
        if (!lastTaken) {
            *last = std::move(component);
            lastTaken = true;
            return;
        }
        if (!list) list = std::make_unique<StgComponents>();
        list->insert(list->begin(), std::move(component));
    };
    size_t end = path.size();  // exclusive end of the component being scanned
    for (size_t i = path.size(); i-- > 0;) {
        if (i == 0) {
            take(path.substr(0, end));
        } else if (path[i] == '\\') {
            take(path.substr(i + 1, end - i - 1));
            end = i;
        }
    }
    return list;
}

// A component holding ':' resets folder to "/". Empty, "." and ".." are refused. Otherwise the
// component is joined with '/', unless folder already ends in a separator. On success, folder
// becomes the resolved path.
bool EnterFolder(std::string& folder, const std::string& component, bool create) {
    if (component.find(':') != std::string::npos) {
        folder.assign(1, '/');
        return true;
    }
    if (component.empty() || component == "." || component == "..") return false;
    std::string next = folder.empty() ? component : folder;
    if (!folder.empty()) {
        if (next.back() != '/' && next.back() != '\\') next += '/';
        next += component;
    }
    if (plat::DirExists(next) || (create && plat::MakeDir(next))) {
        folder = plat::ResolvePath(next);
        return true;
    }
    return false;
}

// Starts from the current directory. A base with a leading slash replaces it; any other base is
// entered as one component. Stops at the first component that cannot be entered; with create
// false, only existing folders pass.
bool CreateFolderChain(const std::string& base, const StgComponents* components, bool create) {
    std::string folder = plat::CurrentDir();
    bool ok = true;
    if (!base.empty()) {
        if (base[0] == '/' || base[0] == '\\') {
            folder = plat::ToNativeSeparators(base);
            ok = plat::DirExists(folder) || (create && plat::MakeDir(folder));
            if (ok) folder = plat::ResolvePath(folder);
        } else {
            ok = EnterFolder(folder, base, create);
        }
        if (!ok) return false;
    }
    if (components) {
        for (const std::string& c : *components) {
            ok = EnterFolder(folder, c, create);
            if (!ok) break;
        }
    }
    return ok;
}

// A failed listing adds nothing. Names are lowercased before they are stored.
void ListFolder(const char* search, bool wantFiles, bool wantFolders, std::vector<std::string>& out) {
    if (!search) return;
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDir(search, entries)) return;
    for (plat::DirEntry& e : entries) {
        if (!((wantFolders && e.isDir) || (wantFiles && !e.isDir))) continue;
        LowerString(e.name);
        out.push_back(std::move(e.name));
    }
}

// A null path counts as having none.
bool PathHasNoSvn(const char* path) { return !path || !std::strstr(path, ".svn"); }

// ".cdf" is checked first and may sit anywhere in the path, so "x.cdf.cda" gives 1.
int PackedNameKind(const std::string& path) {
    if (path.find(".cdf") != std::string::npos) return 1;
    if (path.find(".cda") != std::string::npos) return 2;
    return 0;
}

// Compacts the buffer in place by dropping the first character of each "?*", "*?", "**" or "@@"
// pair. So "a***b" becomes "a*b" and "?*" becomes "*".
char* CleanWildcard(char* buffer, bool lower) {
    if (!buffer || !*buffer) return buffer;
    if (lower)
        for (char* p = buffer; *p; ++p) *p = Lower(*p);
    char* out = buffer;
    for (const char* p = buffer; *p; ++p) {
        const char c = p[0], n = p[1];
        const bool drop = (c == '?' && n == '*') || (c == '*' && n == '?') ||
                          (c == '*' && n == '*') || (c == '@' && n == '@');
        if (!drop) *out++ = c;
    }
    *out = '\0';
    return buffer;
}

// An empty pattern matches only at top level. For '*', each later position of name is tried
// against the rest of the pattern, then scanning goes on from the first that fits. A trailing '*'
// never fits nested, so it swallows the rest of name. Example: "ab1" with "a*#" passes '*' at "1".
bool MatchWildcard(const char* name, const char* pattern, bool nested) {
    if (!pattern || !*pattern) return !nested;
    if (!name || !*name) return false;
    size_t j = 0;
    for (size_t i = 0;; ++i) {
        const char pc = pattern[i];
        if (pc == '#') {
            if (name[j] < '0' || name[j] > '9') return false;
            ++j;
        } else if (pc == '*') {
            bool found = false;
            for (size_t k = 0; name[j + k] != '\0'; ++k) {
                if (MatchWildcard(name + j + k, pattern + i + 1, true)) {
                    j += k;
                    found = true;
                    break;
                }
            }
            if (!found) {
                if (pattern[i + 1] != '\0') return false;
                j = std::strlen(name);
            }
        } else if (pc == '?') {
            if (name[j] == '\0') return false;
            ++j;
        } else {
            if (pc != name[j]) return false;
            if (pc == '\0') return true;  // both ended in the same step
            ++j;
        }
    }
}

// "*.*" becomes "*", so names without a dot match too. The cleaned pattern is lowercased, but
// names are matched in their own case and lowercased only when added. An empty pattern adds every
// entry, and folders come before files.
void MatchStgEntries(const std::vector<std::string>& subStorages,
                     const std::vector<std::string>& files, const char* pattern, bool wantFiles,
                     bool wantFolders, std::vector<std::string>& out) {
    std::string pat = pattern ? pattern : "";
    if (pat == "*.*") {
        pat = "*";
    } else {
        std::vector<char> buf(pat.begin(), pat.end());
        buf.push_back('\0');
        pat = CleanWildcard(buf.data(), true);
    }
    auto add = [&](const std::string& name) {
        if (!pat.empty() && !MatchWildcard(name.c_str(), pat.c_str(), false)) return;
        std::string lower = name;
        LowerString(lower);
        out.push_back(std::move(lower));
    };
    if (wantFolders)
        for (const std::string& s : subStorages) add(s);
    if (wantFiles)
        for (const std::string& f : files) add(f);
}
