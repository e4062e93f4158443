/*
 * Maps data paths, written with either separator and any ASCII letter case, onto real on-disk
 * names, and wraps the POSIX file calls around them. Resolve walks a path one component at a time.
 * It tries the exact name with lstat first, and when that fails it looks for a case-insensitive
 * match in a per-folder listing cache guarded by one mutex. Every public call resolves its path
 * before it touches the disk. Writes go through a temporary file and a rename, and the reason for
 * the last failure is kept per thread. Folder deletion works through open descriptors, so symbolic
 * links are removed and never followed.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace plat {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// An empty dir yields the name alone, so relative paths stay relative. A '/' is added only when
// dir lacks one, so "/" plus "a" gives "/a", not "//a".
std::string JoinPath(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    std::string r = dir;
    if (r.back() != '/') r += '/';
    r.append(name);
    return r;
}

// Folder listings for the case-insensitive lookup, refreshed whenever the
// folder's change time or identity differs from when it was read.
struct CachedDir {
    // Device, inode and modification time of the folder when names was read. A folder replaced by
    // another changes dev or ino even when its time happens to match.
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    std::vector<std::string> names;  // sorted
};

// Held across the whole lookup, because a refresh rewrites an entry's names vector in place.
std::mutex gCacheMutex;
// Keyed by the folder string as passed, so "." and an absolute path to the same folder are cached
// separately.
std::unordered_map<std::string, CachedDir> gDirCache;

bool SameStamp(const CachedDir& c, const struct stat& st) {
    return c.dev == st.st_dev && c.ino == st.st_ino && c.mtime.tv_sec == st.st_mtim.tv_sec &&
           c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// The names are sorted bytewise. The vector is cleared only once the folder has opened, so a
// failed open leaves it untouched.
bool ReadNames(const std::string& dir, std::vector<std::string>& names) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    names.clear();
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

// The real spelling of name inside dir, ignoring ASCII case.
bool LookupNoCase(const std::string& dir, std::string_view name, std::string& real) {
    // An empty dir means the current folder. The stat runs before the lock is taken, and any
    // difference from the cached stamp triggers a reread.
    const std::string key = dir.empty() ? std::string(".") : dir;
    struct stat st;
    if (stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::lock_guard<std::mutex> g(gCacheMutex);
    CachedDir& c = gDirCache[key];
    if (!SameStamp(c, st)) {
        if (!ReadNames(key, c.names)) {
            // A listing that cannot be read is dropped, so no stale or empty entry stays behind.
            gDirCache.erase(key);
            return false;
        }
        c.dev = st.st_dev;
        c.ino = st.st_ino;
        c.mtime = st.st_mtim;
    }
    // Names are sorted, so when several spellings differ only in case the bytewise-first one wins;
    // for example "DATA" is chosen before "data".
    for (const std::string& n : c.names) {
        if (EqualNoCase(n, name)) {
            real = n;
            return true;
        }
    }
    return false;
}

// Resolves as far as the path exists; found tells whether all of it does.
std::string Resolve(std::string_view path, bool& found) {
    const std::string p = ToNativeSeparators(path);
    found = true;
    if (p.empty()) {
        found = false;
        return p;
    }
    // An absolute path starts from "/". A relative one starts from "", which JoinPath turns into a
    // bare name.
    std::string cur = p[0] == '/' ? "/" : "";
    size_t pos = 0;
    while (pos < p.size()) {
        size_t end = p.find('/', pos);
        if (end == std::string::npos) end = p.size();
        std::string_view comp(p.data() + pos, end - pos);
        pos = end + 1;
        // Empty components, which come from "//" or a trailing '/', are dropped along with ".".
        if (comp.empty() || comp == ".") continue;
        std::string candidate = JoinPath(cur, comp);
        // Once any component is missing, and for every "..", the rest of the path is appended as
        // written, with no lookup.
        if (!found || comp == "..") {
            cur = std::move(candidate);
            continue;
        }
        struct stat st;
        // This uses lstat, so an exactly named dangling link still counts as existing.
        if (lstat(candidate.c_str(), &st) == 0) {
            cur = std::move(candidate);
            continue;
        }
        std::string real;
        // For example, "Data/Maps/a.PNG" on a disk holding data/Maps/A.png: "Data" fails lstat and
        // the listing of "." gives "data", "Maps" exists exactly, and "a.PNG" becomes "A.png".
        if (LookupNoCase(cur, comp, real)) {
            cur = JoinPath(cur, real);
        } else {
            found = false;
            cur = std::move(candidate);
        }
    }
    // A relative path made only of "." or empty parts resolves to ".".
    if (cur.empty()) cur.assign(1, '.');
    // The final check catches paths that only appeared to exist. For example, in "file/.." where
    // file is a regular file, ".." was appended unchecked and lstat then fails.
    if (found) {
        struct stat st;
        if (lstat(cur.c_str(), &st) != 0) found = false;
    }
    // A trailing '/' in the input is kept, and a lone "/" is never doubled.
    if (p.size() > 1 && p.back() == '/' && !cur.empty() && cur.back() != '/') cur += '/';
    return cur;
}

// A lone "/" is kept, so "/" stays "/" while "a//" becomes "a".
std::string StripTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// A path with no slash gives ".", a slash only at the start gives "/", and "a/b" gives "a".
std::string ParentOf(const std::string& p) {
    size_t s = p.rfind('/');
    if (s == std::string::npos) return ".";
    if (s == 0) return "/";
    return p.substr(0, s);
}

// Loops because write may accept fewer bytes than asked. EINTR retries, and a zero-byte write
// counts as a failure so the loop cannot spin.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Greedy matching with one backtrack point: on a mismatch after a '*', the star takes one more
// name character and matching restarts just after it. For example, "ab.txt" against "*.txt": the
// '*' first takes nothing and fails on 'a', retries from 'b', then from '.', where ".txt" matches
// to the end.
bool WildcardCore(std::string_view name, std::string_view pat) {
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && (pat[p] == '?' || LowerAscii(pat[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    // Trailing stars match the empty rest, so "ab*" matches "ab".
    return p == pat.size();
}

// Removes everything inside the open folder dirFd (which this call closes).
bool DeleteContents(int dirFd) {
    // On success fdopendir owns dirFd and closedir releases it; on failure the descriptor has to
    // be closed here.
    DIR* d = fdopendir(dirFd);
    if (!d) {
        close(dirFd);
        return false;
    }
    // All names are gathered before anything is unlinked, so removing entries does not disturb the
    // readdir walk.
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    bool ok = true;
    const int fd = dirfd(d);
    for (const std::string& name : names) {
        struct stat st;
        // Every step is relative to the open folder and follows no links, so a symbolic link is
        // unlinked as a link and never descended into.
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !DeleteContents(sub)) ok = false;
            // The subfolder is still tried even when its contents failed. ok records any failure
            // while the rest is still deleted.
            if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
        } else if (unlinkat(fd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    closedir(d);
    return ok;
}

// stat (following links) of a path that resolves to an existing entry.
bool StatExisting(std::string_view path, struct stat& st) {
    bool found;
    const std::string p = Resolve(path, found);
    // stat follows links here, so a resolved path that is a dangling link counts as missing.
    return found && stat(p.c_str(), &st) == 0;
}

}  // namespace

std::string ToNativeSeparators(std::string_view path) {
    std::string r(path);
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
}

std::string ResolvePath(std::string_view path) {
    bool found;
    return Resolve(path, found);
}

bool ResolveExisting(std::string_view path, std::string& resolved) {
    bool found;
    resolved = Resolve(path, found);
    return found;
}

bool FileExists(std::string_view path) {
    struct stat st;
    return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(std::string_view path) {
    std::string p = ResolvePath(path);
    struct stat st;
    return stat(p.empty() ? "." : p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* OpenFile(std::string_view path, const char* mode) {
    FILE* f = std::fopen(ResolvePath(path).c_str(), mode);
    // A folder is not a file (Linux would let one open for reading).
    struct stat st;
    if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out) {
    out.clear();
    int fd = open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    // The size is only a capacity hint. Reading runs until read returns 0, so a file whose size
    // has changed is read as it is now.
    out.reserve(size_t(st.st_size));
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            // Partial data is discarded, so a false return always leaves out empty.
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    close(fd);
    return true;
}

bool ReadWholeFile(std::string_view path, std::string& out) {
    std::vector<uint8_t> bytes;
    bool ok = ReadWholeFile(path, bytes);
    // This is assigned even on failure, when bytes is empty, so out is cleared as well.
    out.assign(bytes.begin(), bytes.end());
    return ok;
}

namespace {

// Per thread, so writers on different threads each see their own reason.
thread_local WriteFailure tLastWriteFailure = WriteFailure::None;

// Records errno as the reason of a failed write; false, for the caller.
bool WriteFailed() {
    switch (errno) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: tLastWriteFailure = WriteFailure::DiskFull; break;
        case EACCES:
        case EPERM: tLastWriteFailure = WriteFailure::NoPermission; break;
        case EROFS: tLastWriteFailure = WriteFailure::ReadOnly; break;
        default: tLastWriteFailure = WriteFailure::Other; break;
    }
    return false;
}

}  // namespace

WriteFailure LastWriteFailure() { return tLastWriteFailure; }

bool WriteFileAtomic(std::string_view path, const void* data, size_t size) {
    // Reset first, so a success leaves None.
    tLastWriteFailure = WriteFailure::None;
    const std::string target = StripTrailingSlashes(ResolvePath(path));
    // A path that still ends in '/' after stripping can only be "/" itself, which cannot be a
    // file.
    if (target.empty() || target.back() == '/') {
        tLastWriteFailure = WriteFailure::Other;
        return false;
    }
    const std::string dir = ParentOf(target);
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary file sits beside the target, so the rename stays within one file system; a
    // bare name gets no "./" prefix. For example, "save/game.dat" gives
    // "save/.game.dat.tmpXXXXXX", and mkostemp replaces the six X's.
    std::string tmp = JoinPath(dir == "." && slash == std::string::npos ? std::string() : dir,
                               "." + base + ".tmpXXXXXX");
    std::vector<char> tmpName(tmp.begin(), tmp.end());
    tmpName.push_back('\0');
    int fd = mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd < 0) return WriteFailed();
    // Keep the old file's permissions; new files get rw-r--r--.
    struct stat old;
    // stat follows links, so a link target's mode is copied. The 07777 mask keeps only the
    // permission and special bits.
    mode_t mode = (stat(target.c_str(), &old) == 0) ? (old.st_mode & 07777) : 0644;
    bool ok = fchmod(fd, mode) == 0;
    ok = ok && WriteAll(fd, static_cast<const uint8_t*>(data), size);
    // The data is flushed before the rename, so the name never points at data that is not yet on
    // disk.
    ok = ok && fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is never left open.
    if (close(fd) != 0) ok = false;
    ok = ok && rename(tmpName.data(), target.c_str()) == 0;
    if (!ok) {
        // unlink may change errno, so it is saved to keep the original failure as the reported
        // reason.
        const int error = errno;
        unlink(tmpName.data());
        errno = error;
        return WriteFailed();
    }
    // Syncing the folder makes the rename itself durable. A failure here is ignored because the
    // new file is already in place.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

bool WriteFileAtomic(std::string_view path, std::string_view data) {
    return WriteFileAtomic(path, data.data(), data.size());
}

bool MakeDir(std::string_view path) {
    std::string p = StripTrailingSlashes(ResolvePath(path));
    return !p.empty() && mkdir(p.c_str(), 0755) == 0;
}

bool MakeDirs(std::string_view path) {
    const std::string p = StripTrailingSlashes(ResolvePath(path));
    if (p.empty()) return false;
    // The loop starts at 1, so a leading "/" is never passed to mkdir, and a run of slashes makes
    // only one call. For example, "a/b/c" calls mkdir on "a", "a/b", then "a/b/c". Errors such as
    // an existing folder are ignored, and only the final stat decides the result.
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i] == '/' && p[i - 1] != '/') mkdir(p.substr(0, i).c_str(), 0755);
    }
    mkdir(p.c_str(), 0755);
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(std::string_view path) {
    bool found;
    std::string p = Resolve(path, found);
    // A path with any missing component is never unlinked.
    return found && unlink(p.c_str()) == 0;
}

bool RemoveDir(std::string_view path) {
    bool found;
    std::string p = StripTrailingSlashes(Resolve(path, found));
    return found && rmdir(p.c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to) {
    bool found;
    std::string src = Resolve(from, found);
    if (!found) return false;
    // The destination is resolved as well, so an existing destination spelled in another case is
    // replaced under its on-disk name.
    return rename(src.c_str(), StripTrailingSlashes(ResolvePath(to)).c_str()) == 0;
}

bool DeleteTree(std::string_view path) {
    bool found;
    const std::string p = StripTrailingSlashes(Resolve(path, found));
    if (!found || p.empty()) return false;
    struct stat st;
    // lstat is used so that a link given as the path is unlinked rather than followed.
    if (lstat(p.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return unlink(p.c_str()) == 0;
    int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = DeleteContents(fd);
    // rmdir runs by path after the contents have gone; ok stays false if any entry was left.
    if (rmdir(p.c_str()) != 0) ok = false;
    return ok;
}

bool MatchFileWildcard(std::string_view name, std::string_view pattern) {
    // For example, "README" against "*.*": the core test needs a '.' and fails, and the retry with
    // "*" matches.
    if (WildcardCore(name, pattern)) return true;
    // "x.*" also matches "x": the extension part may be missing entirely.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return WildcardCore(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

bool ListDir(std::string_view searchPath, std::vector<DirEntry>& out) {
    out.clear();
    const std::string sp = ToNativeSeparators(searchPath);
    const size_t slash = sp.rfind('/');
    // dirPart keeps its trailing '/'. For example, "data\*.png" gives folder "data/" and pattern
    // "*.png", while a bare "*.png" uses ".".
    std::string dirPart = slash == std::string::npos ? "." : sp.substr(0, slash + 1);
    const std::string pattern = slash == std::string::npos ? sp : sp.substr(slash + 1);
    std::string dir;
    if (!ResolveExisting(dirPart, dir)) return false;
    dir = StripTrailingSlashes(dir);
    std::vector<std::string> names;
    if (!ReadNames(dir, names)) return false;
    for (const std::string& n : names) {
        // An empty pattern, as from a path ending in a separator, lists everything.
        if (!pattern.empty() && !MatchFileWildcard(n, pattern)) continue;
        DirEntry e;
        e.name = n;
        const std::string full = JoinPath(dir, n);
        struct stat st;
        // Entries that vanish between the listing and the lstat are skipped.
        if (lstat(full.c_str(), &st) != 0) continue;
        e.isLink = S_ISLNK(st.st_mode);
        if (e.isLink) {
            struct stat target;
            // A link reports its target's type, size and time; a dangling link keeps its own.
            if (stat(full.c_str(), &target) == 0) st = target;
        }
        e.isDir = S_ISDIR(st.st_mode);
        e.size = e.isDir ? 0 : uint64_t(st.st_size);
        e.writeTime = int64_t(st.st_mtime);
        out.push_back(std::move(e));
    }
    return true;
}

bool GetWriteTime(std::string_view path, int64_t& seconds) {
    seconds = 0;
    struct stat st;
    if (!StatExisting(path, st)) return false;
    seconds = int64_t(st.st_mtime);
    return true;
}

bool GetWriteFileTime(std::string_view path, uint64_t& fileTime) {
    fileTime = 0;
    struct stat st;
    if (!StatExisting(path, st)) return false;
    // 100 ns steps since 1601-01-01 UTC.
    constexpr uint64_t kEpochDiff = 116444736000000000ull;
    // For example, a time 1 s and 500 ns after 1970 gives kEpochDiff + 10000000 + 5.
    fileTime = kEpochDiff + uint64_t(st.st_mtim.tv_sec) * 10000000ull + uint64_t(st.st_mtim.tv_nsec) / 100;
    return true;
}

bool GetFileSize(std::string_view path, uint64_t& size) {
    size = 0;
    struct stat st;
    if (!StatExisting(path, st) || !S_ISREG(st.st_mode)) return false;
    size = uint64_t(st.st_size);
    return true;
}

std::string CurrentDir() {
    std::vector<char> buf(4096);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
        if (errno != ERANGE) return ".";
        // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles until the
        // name fits. Any other error gives ".".
        buf.resize(buf.size() * 2);
    }
}

std::string AbsolutePath(std::string_view path) {
    std::string p = ResolvePath(path);
    if (!p.empty() && p[0] == '/') return p;
    // An empty path joins to the current folder followed by a '/'.
    return JoinPath(CurrentDir(), p);
}

void ClearPathCache() {
    // Only the listings are dropped; the next lookup rereads each folder.
    std::lock_guard<std::mutex> g(gCacheMutex);
    gDirCache.clear();
}

}  // namespace plat
