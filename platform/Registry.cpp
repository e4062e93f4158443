/*
 * Keeps a per-user registry as in-memory maps mirrored to one binary file. Parse and Serialize
 * convert between the file's bytes and Contents. base_ holds the file as last seen, and
 * RefreshIfChanged reloads it when the file's stat stamp changes. Every mutation is a Change
 * lambda that Change1 either queues while a batch is open or hands to Commit. Commit takes the
 * flock, refreshes, applies the changes to a copy of base_, keeps a damaged file if needed, and
 * writes the file atomically. Public members take lock_ before calling Change1 or
 * RefreshIfChanged.
 */
#include "platform/Registry.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Lower-cases ASCII A-Z only; every other byte, including UTF-8 sequences, passes unchanged, so
// non-ASCII letters still differ by case.
std::string Fold(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Turns '/' into '\', drops leading and repeated separators and strips trailing ones: "/A//b/"
// gives "A\b". A key made only of separators cleans to empty, which the mutators refuse.
std::string CleanPath(const std::string& key) {
    std::string r;
    for (char c : key) {
        if (c == '/') c = '\\';
        if (c == '\\' && (r.empty() || r.back() == '\\')) continue;
        r += c;
    }
    while (!r.empty() && r.back() == '\\') r.pop_back();
    return r;
}

// A little-endian cursor with bounds checks. A read fails without moving when fewer bytes remain
// than it needs, so Parse can turn any short input into an error. pos_ never passes n_, so n_ -
// pos_ cannot wrap.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool U16(uint32_t& v) {
        if (n_ - pos_ < 2) return false;
        // Low byte first: the bytes 0x34 0x12 give 0x1234.
        v = p_[pos_] | (p_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (n_ - pos_ < 4) return false;
        v = static_cast<uint32_t>(p_[pos_]) | (static_cast<uint32_t>(p_[pos_ + 1]) << 8) |
            (static_cast<uint32_t>(p_[pos_ + 2]) << 16) | (static_cast<uint32_t>(p_[pos_ + 3]) << 24);
        pos_ += 4;
        return true;
    }
    // Hands out a pointer into the caller's buffer, not a copy; it is valid only while that buffer
    // lives.
    bool Bytes(size_t len, const uint8_t*& out) {
        if (n_ - pos_ < len) return false;
        out = p_ + pos_;
        pos_ += len;
        return true;
    }
    // A u16 byte count followed by raw bytes with no terminator, so a path or name is at most
    // 65535 bytes.
    bool Str16(std::string& s) {
        uint32_t len;
        const uint8_t* b;
        if (!U16(len) || !Bytes(len, b)) return false;
        s.assign(reinterpret_cast<const char*>(b), len);
        return true;
    }
    bool AtEnd() const { return pos_ == n_; }

private:
    const uint8_t* p_;
    size_t n_, pos_ = 0;
};

void PutU16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutStr16(std::vector<uint8_t>& o, const std::string& s) {
    // Longer strings are cut to their first 65535 bytes so the prefix fits, and Parse reads back
    // the shorter string.
    const size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
    PutU16(o, static_cast<uint32_t>(n));
    o.insert(o.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string DefaultRegistryPath() { return GetUserConfigFolder() + "kavo/registry.dat"; }

// gUserRegistryPath is the chosen or default file, and gUserRegistry owns the lazily built
// instance. gInstalledRegistry, when set, takes precedence without being owned. gUserRegistryLock
// guards all three.
std::string gUserRegistryPath;
std::unique_ptr<Registry> gUserRegistry;
Registry* gInstalledRegistry = nullptr;
std::mutex gUserRegistryLock;

}  // namespace

// Cleans before folding, so "A\\b\\" and "a/B" both give "a\b".
std::string Registry::FoldPath(const std::string& key) { return Fold(CleanPath(key)); }

// Reads the magic, version 1 and key count, then each key and its values in file order. On any
// failure out is cleared, so a caller never sees partial contents. Paths that fold alike merge
// into one key, taking the last spelling; a repeated value name keeps the last value.
bool Registry::Parse(const uint8_t* bytes, size_t size, Contents& out, std::string& error) {
    out.clear();
    Reader r(bytes, size);
    const uint8_t* magic;
    uint32_t version, keys;
    if (!r.Bytes(4, magic) || std::memcmp(magic, "KREG", 4) != 0) {
        error = "not a registry file (bad magic)";
        return false;
    }
    if (!r.U32(version) || version != 1) {
        error = "unsupported registry file version";
        return false;
    }
    if (!r.U32(keys)) {
        error = "registry file truncated";
        return false;
    }
    // The key count comes from the file; a huge count on short input ends at the first failed
    // read, and nothing is allocated up front.
    for (uint32_t k = 0; k < keys; ++k) {
        std::string path;
        uint32_t count;
        if (!r.Str16(path) || !r.U32(count)) {
            error = "registry file truncated in key " + std::to_string(k);
            out.clear();
            return false;
        }
        Key& key = out[FoldPath(path)];
        // Stored cleaned but not folded, so the letter case as written survives a save.
        key.path = CleanPath(path);
        for (uint32_t v = 0; v < count; ++v) {
            std::string name;
            uint32_t type, len;
            const uint8_t* data;
            if (!r.Str16(name) || !r.U32(type) || !r.U32(len) || !r.Bytes(len, data)) {
                error = "registry file truncated in key \"" + key.path + "\"";
                out.clear();
                return false;
            }
            const std::string folded = Fold(name);
            key.names[folded] = name;
            key.values[folded] = Value{type, std::vector<uint8_t>(data, data + len)};
        }
    }
    if (!r.AtEnd()) {
        error = "registry file has trailing bytes";
        out.clear();
        return false;
    }
    return true;
}

// Keys come out in folded-path order and values in folded-name order, so equal Contents always
// serialize to the same bytes. A value whose folded name has no entry in names is written under
// the folded name.
std::vector<uint8_t> Registry::Serialize(const Contents& contents) {
    std::vector<uint8_t> o = {'K', 'R', 'E', 'G'};
    PutU32(o, 1);
    PutU32(o, static_cast<uint32_t>(contents.size()));
    for (const auto& [folded, key] : contents) {
        PutStr16(o, key.path);
        PutU32(o, static_cast<uint32_t>(key.values.size()));
        for (const auto& [fname, value] : key.values) {
            auto it = key.names.find(fname);
            PutStr16(o, it != key.names.end() ? it->second : fname);
            PutU32(o, value.type);
            PutU32(o, static_cast<uint32_t>(value.data.size()));
            o.insert(o.end(), value.data.begin(), value.data.end());
        }
    }
    return o;
}

// A failed load leaves base_ empty and sets keepDamaged_, so the first Commit sets the bad file
// aside before replacing it. seen_ records the stamp so reads reload only after the file changes
// again.
Registry::Registry(std::string path) : path_(std::move(path)) {
    std::string error;
    if (!Load(base_, error)) {
        loadError_ = error;
        keepDamaged_ = true;
    }
    contents_ = base_;
    seen_ = Stamp();
}

// Compares device, inode, size and nanosecond mtime, so a file renamed over the path or rewritten
// in place normally shows a different stamp. A missing file gives the default stamp with exists
// false.
Registry::FileStamp Registry::Stamp() const {
    FileStamp s;
    struct stat st;
    if (stat(path_.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = static_cast<uint64_t>(st.st_dev);
    s.ino = static_cast<uint64_t>(st.st_ino);
    s.size = static_cast<uint64_t>(st.st_size);
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

bool Registry::Load(Contents& out, std::string& error) const {
    out.clear();
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file counts as success with empty contents.
        if (errno == ENOENT) return true;  // no file yet: an empty registry
        error = "cannot open " + path_ + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    ssize_t n;
    // read() returning 0 ends the loop; EINTR is retried, and any other error fails the load.
    while ((n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot read " + path_ + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    close(fd);
    if (!Parse(bytes.data(), bytes.size(), out, error)) {
        error = path_ + ": " + error;
        return false;
    }
    return true;
}

// Callers hold lock_; the mutable members let const readers refresh. A failed reload keeps the
// previous base_ but flags the file to be kept. seen_ is updated either way, so a damaged file is
// not parsed again on every call. contents_ is rebuilt as base_ with pending_ replayed in order,
// and a pending change that no longer applies is skipped.
void Registry::RefreshIfChanged() const {
    const FileStamp now = Stamp();
    if (now == seen_) return;
    Contents fresh;
    std::string error;
    if (Load(fresh, error)) {
        base_ = std::move(fresh);
    } else {
        // Damaged by someone else: keep what we know, and keep that file too.
        loadError_ = error;
        keepDamaged_ = true;
    }
    seen_ = now;
    contents_ = base_;
    for (const Change& c : pending_) c(contents_);
}

std::string Registry::LoadError() const {
    std::lock_guard<std::mutex> g(lock_);
    return loadError_;
}

bool Registry::KeepDamagedFile() {
    struct stat st;
    if (lstat(path_.c_str(), &st) != 0) return errno == ENOENT;
    for (int n = 1; n < 10000; ++n) {
        const std::string kept = path_ + ".damaged" + (n == 1 ? std::string() : std::to_string(n));
        // link() and RENAME_NOREPLACE both refuse an existing name, so an
        // older copy is never overwritten.
        if (link(path_.c_str(), kept.c_str()) == 0) return true;
        if (errno == EEXIST) continue;
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EEXIST) continue;
        std::fprintf(stderr, "Registry: cannot keep the damaged file %s as %s: %s\n", path_.c_str(),
                     kept.c_str(), std::strerror(errno));
        return false;
    }
    return false;
}

// The changes apply to a copy of base_, so a failed write leaves base_ untouched. applied is true
// when any change reported that it applied. When the file is damaged, a change that applied forces
// a write even if the contents are unchanged, so the damaged copy gets set aside.
bool Registry::Commit(const std::vector<Change>& changes, bool& applied) {
    const size_t slash = path_.find_last_of('/');
    // Only when the path has a folder part other than the root.
    if (slash != std::string::npos && slash > 0) MakeDirs(path_.substr(0, slash));
    // The lock file stays; the flock goes with the descriptor.
    const std::string lockPath = path_ + ".lock";
    const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd >= 0) {
        // Only EINTR is retried; on any other failure, or when the lock file cannot be opened, the
        // commit carries on without the lock.
        while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    RefreshIfChanged();
    Contents next = base_;
    applied = false;
    // The call comes before ||, so every change runs even after an earlier one applied.
    for (const Change& c : changes) applied = c(next) || applied;
    bool ok = true;
    if (next != base_ || (keepDamaged_ && applied)) {
        // The damaged file must be kept first; when that fails, nothing is written.
        ok = !keepDamaged_ || KeepDamagedFile();
        if (ok) {
            const std::vector<uint8_t> bytes = Serialize(next);
            ok = WriteFileAtomic(path_, bytes.data(), bytes.size());
        }
        if (ok) {
            keepDamaged_ = false;
            base_ = std::move(next);
            // Re-stamping after our own write keeps the next read from reloading the file just
            // written.
            seen_ = Stamp();
        }
    }
    // Any batch is over here; after a failed write its changes are dropped from memory as well.
    contents_ = base_;
    // Closing the descriptor releases the flock; the lock file stays.
    if (lockFd >= 0) close(lockFd);
    return ok;
}

// Caller holds lock_. In a batch the change is applied to contents_ at once, so later reads see
// it, and it is queued only when it applied; the true result does not mean anything was written
// yet. Outside a batch, success needs both a written file and an applied change.
bool Registry::Change1(const Change& change) {
    if (batchDepth_ > 0) {
        RefreshIfChanged();
        if (!change(contents_)) return false;
        pending_.push_back(change);
        return true;
    }
    bool applied = false;
    return Commit({change}, applied) && applied;
}

void Registry::BeginBatch() {
    std::lock_guard<std::mutex> g(lock_);
    ++batchDepth_;
}

// An unmatched EndBatch at depth 0 returns true and does nothing. Only the outermost EndBatch
// commits, and an empty batch writes nothing. The result is Commit's write result, regardless of
// applied.
bool Registry::EndBatch() {
    std::lock_guard<std::mutex> g(lock_);
    if (batchDepth_ == 0 || --batchDepth_ > 0) return true;
    std::vector<Change> changes = std::move(pending_);
    pending_.clear();
    if (changes.empty()) return true;
    bool applied = false;
    return Commit(changes, applied);
}

// An existing key counts as success and keeps its original path spelling.
bool Registry::CreateKey(const std::string& key) {
    const std::string f = FoldPath(key);
    if (f.empty()) return false;
    const std::string path = CleanPath(key);
    std::lock_guard<std::mutex> g(lock_);
    return Change1([f, path](Contents& c) {
        if (!c.count(f)) c[f].path = path;
        return true;
    });
}

bool Registry::KeyExists(const std::string& key) const {
    std::lock_guard<std::mutex> g(lock_);
    RefreshIfChanged();
    return contents_.count(FoldPath(key)) != 0;
}

// The bytes are copied before locking. Size 0 with null data stores an empty value. A missing key
// is created, and setting an existing name replaces its value and adopts the new spelling of the
// name.
bool Registry::SetValue(const std::string& key, const std::string& name, uint32_t type,
                        const void* data, uint32_t size) {
    const std::string f = FoldPath(key);
    if (f.empty() || (size > 0 && !data)) return false;
    const std::string path = CleanPath(key);
    const auto* b = static_cast<const uint8_t*>(data);
    Value value{type, std::vector<uint8_t>(b, b + size)};
    std::lock_guard<std::mutex> g(lock_);
    return Change1([f, path, name, value](Contents& c) {
        Key& k = c[f];
        if (k.path.empty()) k.path = path;
        const std::string fn = Fold(name);
        k.names[fn] = name;
        k.values[fn] = value;
        return true;
    });
}

// With a 10-byte value and *size 4, the call returns false and sets *size to 10. With data null it
// reports the type and size and returns true. With data given but size null it returns false and
// copies nothing.
bool Registry::QueryValue(const std::string& key, const std::string& name, uint32_t* type,
                          void* data, uint32_t* size) const {
    std::lock_guard<std::mutex> g(lock_);
    RefreshIfChanged();
    auto k = contents_.find(FoldPath(key));
    if (k == contents_.end()) return false;
    auto v = k->second.values.find(Fold(name));
    if (v == k->second.values.end()) return false;
    const auto needed = static_cast<uint32_t>(v->second.data.size());
    if (type) *type = v->second.type;
    if (data) {
        if (!size || *size < needed) {
            if (size) *size = needed;
            return false;
        }
        if (needed) std::memcpy(data, v->second.data.data(), needed);
    }
    if (size) *size = needed;
    return true;
}

// A missing key or value gives false, and no key is created.
bool Registry::DeleteValue(const std::string& key, const std::string& name) {
    const std::string f = FoldPath(key);
    const std::string fn = Fold(name);
    std::lock_guard<std::mutex> g(lock_);
    return Change1([f, fn](Contents& c) {
        auto k = c.find(f);
        if (k == c.end() || !k->second.values.count(fn)) return false;
        k->second.values.erase(fn);
        k->second.names.erase(fn);
        return true;
    });
}

// A key with any subkey, meaning another folded path starting with "<key>\", is refused: "a\b"
// blocks deleting "a", but "ab" does not. Intermediate parents need not exist as keys.
bool Registry::DeleteKey(const std::string& key) {
    const std::string f = FoldPath(key);
    if (f.empty()) return false;
    std::lock_guard<std::mutex> g(lock_);
    return Change1([f](Contents& c) {
        auto k = c.find(f);
        if (k == c.end()) return false;
        const std::string prefix = f + "\\";
        for (const auto& [other, unused] : c)
            if (other.compare(0, prefix.size(), prefix) == 0) return false;
        c.erase(k);
        return true;
    });
}

// An installed registry takes precedence. Otherwise the instance is built on first use from the
// chosen path, and a load error is reported once on stderr.
Registry& UserRegistry() {
    std::lock_guard<std::mutex> g(gUserRegistryLock);
    if (gInstalledRegistry != nullptr) return *gInstalledRegistry;
    if (!gUserRegistry) {
        if (gUserRegistryPath.empty()) gUserRegistryPath = DefaultRegistryPath();
        gUserRegistry = std::make_unique<Registry>(gUserRegistryPath);
        const std::string err = gUserRegistry->LoadError();
        if (!err.empty())
            std::fprintf(stderr,
                         "Registry: %s; starting with empty settings (the file is kept as %s.damaged "
                         "at the first save).\n",
                         err.c_str(), gUserRegistryPath.c_str());
    }
    return *gUserRegistry;
}

void SetUserRegistry(Registry* registry) {
    std::lock_guard<std::mutex> g(gUserRegistryLock);
    // The owned instance is not destroyed; null makes UserRegistry return to it.
    gInstalledRegistry = registry;
}

void SetUserRegistryFile(const std::string& path) {
    std::lock_guard<std::mutex> g(gUserRegistryLock);
    gUserRegistryPath = path;
    // The next UserRegistry call builds a fresh instance from this path.
    gUserRegistry.reset();
}

}  // namespace plat
