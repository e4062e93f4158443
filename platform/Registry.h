#pragma once
// The per-user registry: keys with backslash-separated paths (matched without
// regard to ASCII case), each holding typed values (REG_SZ, REG_BINARY,
// REG_DWORD or any other type number, kept as bytes). It lives in one file in
// the user's config folder and every change rewrites the file atomically
// (temporary file, then rename), so a crash never leaves half a file.
//
// Several programs share the file (the game, its screen-saver instance, other
// programs on the framework). Each change is a read-modify-write under an
// exclusive flock on "<file>.lock" beside it: lock, re-read the file when it
// changed since we last saw it, apply this one change, write, unlock; so no
// program's values vanish when another one saves. Reads re-read the file
// when it changed. A batch (RegistryBatch) collects changes and writes them
// once when it ends.
//
// A file that could not be loaded (damaged, unreadable) is kept: before the
// first save it is linked to "<file>.damaged" (or ".damaged2", ... - an
// existing copy is never overwritten). When that cannot be done the save fails.
//
// File layout (little-endian): "KREG", u32 version 1, u32 key count; per key
// u16 path length, path bytes, u32 value count; per value u16 name length,
// name bytes, u32 type, u32 data length, data bytes.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class Registry {
public:
    struct Value {
        uint32_t type = 0;
        std::vector<uint8_t> data;
        bool operator==(const Value&) const = default;
    };
    struct Key {
        std::string path;                    // as first written
        std::map<std::string, std::string> names;  // folded name -> name as written
        std::map<std::string, Value> values;       // by folded name
        bool operator==(const Key&) const = default;
    };
    using Contents = std::map<std::string, Key>;  // by folded path

    // Loads `path` when it exists; an unreadable or damaged file (any open
    // error but "no such file" included) leaves the registry empty and sets
    // LoadError().
    explicit Registry(std::string path);
    virtual ~Registry() = default;

    const std::string& FilePath() const { return path_; }
    std::string LoadError() const;

    virtual bool CreateKey(const std::string& key);
    virtual bool KeyExists(const std::string& key) const;
    // Creates the key when missing and stores the value; false when the file
    // could not be written (the change is then not kept).
    virtual bool SetValue(const std::string& key, const std::string& name, uint32_t type, const void* data,
                  uint32_t size);
    // False when the key or value is missing. With `data` given, `*size` is
    // the buffer size on entry: when it is too small the call fails and sets
    // `*size` to the size needed; else the bytes are copied and `*size` is the
    // value's size. Without `data` only the type and size are reported.
    virtual bool QueryValue(const std::string& key, const std::string& name, uint32_t* type, void* data,
                    uint32_t* size) const;
    virtual bool DeleteValue(const std::string& key, const std::string& name);
    // Deletes a key that has no subkeys; false when missing or it has some.
    virtual bool DeleteKey(const std::string& key);

    // Between BeginBatch and the matching EndBatch (they nest) changes are
    // kept in memory and answered from there; the last EndBatch writes them
    // all at once and returns whether that worked (a failed batch keeps
    // none of its changes). Prefer RegistryBatch.
    virtual void BeginBatch();
    virtual bool EndBatch();

    // Parses a registry file image; false with a reason for damaged input.
    static bool Parse(const uint8_t* bytes, size_t size, Contents& out, std::string& error);
    static std::vector<uint8_t> Serialize(const Contents& contents);
    // "A\\b\\" and "a\\B" are the same key: folded to lower case, no trailing
    // or doubled backslash.
    static std::string FoldPath(const std::string& key);

private:
    using Change = std::function<bool(Contents&)>;  // false: the change does not apply
    struct FileStamp {
        bool exists = false;
        uint64_t dev = 0, ino = 0, size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    // Applies one change now, or records it while a batch is open.
    bool Change1(const Change& change);
    // Writes `changes` under the file lock on top of the file's current contents.
    bool Commit(const std::vector<Change>& changes, bool& applied);
    // Re-reads the file when its stamp differs from the one last seen; the
    // open batch's changes are replayed on top. Needs lock_.
    void RefreshIfChanged() const;
    // Reads the file into `out`; false with `error` for anything but a missing file.
    bool Load(Contents& out, std::string& error) const;
    FileStamp Stamp() const;
    bool KeepDamagedFile();

    std::string path_;
    mutable std::mutex lock_;
    mutable Contents base_;      // the file as last read or written
    mutable Contents contents_;  // base_ with the open batch's changes
    mutable FileStamp seen_;
    mutable bool keepDamaged_ = false;  // the file on disk failed to load: keep it before saving
    mutable std::string loadError_;
    int batchDepth_ = 0;
    std::vector<Change> pending_;
};

// Writes the changes made during its lifetime at once (one lock, one write).
class RegistryBatch {
public:
    explicit RegistryBatch(Registry& registry) : registry_(registry) { registry_.BeginBatch(); }
    ~RegistryBatch() { registry_.EndBatch(); }
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

private:
    Registry& registry_;
};

// The registry of the current user: "kavo/registry.dat" in the user's config
// folder ($XDG_CONFIG_HOME or ~/.config).
Registry& UserRegistry();
// Points UserRegistry at another file (tests, portable setups); call before
// the first use.
void SetUserRegistryFile(const std::string& path);
// Makes UserRegistry answer with `registry` (not owned; null goes back to the
// file). Tests use it to watch the calls.
void SetUserRegistry(Registry* registry);

}  // namespace plat
