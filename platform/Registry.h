#pragma once
// The per-user registry: keys with backslash-separated paths (matched without
// regard to ASCII case), each holding typed values (REG_SZ, REG_BINARY,
// REG_DWORD or any other type number, kept as bytes). It lives in one file in
// the user's config folder and every change rewrites the file atomically
// (temporary file, then rename), so a crash never leaves half a file.
//
// File layout (little-endian): "KREG", u32 version 1, u32 key count; per key
// u16 path length, path bytes, u32 value count; per value u16 name length,
// name bytes, u32 type, u32 data length, data bytes.
#include <cstdint>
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
    };
    struct Key {
        std::string path;                    // as first written
        std::map<std::string, std::string> names;  // folded name -> name as written
        std::map<std::string, Value> values;       // by folded name
    };
    using Contents = std::map<std::string, Key>;  // by folded path

    // Loads `path` when it exists; an unreadable or damaged file leaves the
    // registry empty and sets LoadError().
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

    // Parses a registry file image; false with a reason for damaged input.
    static bool Parse(const uint8_t* bytes, size_t size, Contents& out, std::string& error);
    static std::vector<uint8_t> Serialize(const Contents& contents);
    // "A\\b\\" and "a\\B" are the same key: folded to lower case, no trailing
    // or doubled backslash.
    static std::string FoldPath(const std::string& key);

private:
    bool Save(const Contents& next);

    std::string path_;
    mutable std::mutex lock_;
    Contents contents_;
    std::string loadError_;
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
