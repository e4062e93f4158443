#include "platform/Registry.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace plat {

namespace {

std::string Fold(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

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

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool U16(uint32_t& v) {
        if (n_ - pos_ < 2) return false;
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
    bool Bytes(size_t len, const uint8_t*& out) {
        if (n_ - pos_ < len) return false;
        out = p_ + pos_;
        pos_ += len;
        return true;
    }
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
    const size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
    PutU16(o, static_cast<uint32_t>(n));
    o.insert(o.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string DefaultRegistryPath() { return GetUserConfigFolder() + "kavo/registry.dat"; }

std::string gUserRegistryPath;
std::unique_ptr<Registry> gUserRegistry;
Registry* gInstalledRegistry = nullptr;
std::mutex gUserRegistryLock;

}  // namespace

std::string Registry::FoldPath(const std::string& key) { return Fold(CleanPath(key)); }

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
    for (uint32_t k = 0; k < keys; ++k) {
        std::string path;
        uint32_t count;
        if (!r.Str16(path) || !r.U32(count)) {
            error = "registry file truncated in key " + std::to_string(k);
            out.clear();
            return false;
        }
        Key& key = out[FoldPath(path)];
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

Registry::Registry(std::string path) : path_(std::move(path)) {
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return;  // no file yet: an empty registry
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        loadError_ = "cannot read " + path_;
        return;
    }
    std::string error;
    if (!Parse(bytes.data(), bytes.size(), contents_, error)) loadError_ = path_ + ": " + error;
}

std::string Registry::LoadError() const {
    std::lock_guard<std::mutex> g(lock_);
    return loadError_;
}

bool Registry::Save(const Contents& next) {
    const size_t slash = path_.find_last_of('/');
    if (slash != std::string::npos && slash > 0) MakeDirs(path_.substr(0, slash));
    const std::vector<uint8_t> bytes = Serialize(next);
    if (!WriteFileAtomic(path_, bytes.data(), bytes.size())) return false;
    contents_ = next;
    return true;
}

bool Registry::CreateKey(const std::string& key) {
    std::lock_guard<std::mutex> g(lock_);
    const std::string f = FoldPath(key);
    if (f.empty()) return false;
    if (contents_.count(f)) return true;
    Contents next = contents_;
    next[f].path = CleanPath(key);
    return Save(next);
}

bool Registry::KeyExists(const std::string& key) const {
    std::lock_guard<std::mutex> g(lock_);
    return contents_.count(FoldPath(key)) != 0;
}

bool Registry::SetValue(const std::string& key, const std::string& name, uint32_t type,
                        const void* data, uint32_t size) {
    std::lock_guard<std::mutex> g(lock_);
    const std::string f = FoldPath(key);
    if (f.empty() || (size > 0 && !data)) return false;
    Contents next = contents_;
    Key& k = next[f];
    if (k.path.empty()) k.path = CleanPath(key);
    const std::string fn = Fold(name);
    k.names[fn] = name;
    const auto* b = static_cast<const uint8_t*>(data);
    k.values[fn] = Value{type, std::vector<uint8_t>(b, b + size)};
    return Save(next);
}

bool Registry::QueryValue(const std::string& key, const std::string& name, uint32_t* type,
                          void* data, uint32_t* size) const {
    std::lock_guard<std::mutex> g(lock_);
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

bool Registry::DeleteValue(const std::string& key, const std::string& name) {
    std::lock_guard<std::mutex> g(lock_);
    auto k = contents_.find(FoldPath(key));
    if (k == contents_.end() || !k->second.values.count(Fold(name))) return false;
    Contents next = contents_;
    next[k->first].values.erase(Fold(name));
    next[k->first].names.erase(Fold(name));
    return Save(next);
}

bool Registry::DeleteKey(const std::string& key) {
    std::lock_guard<std::mutex> g(lock_);
    const std::string f = FoldPath(key);
    auto k = contents_.find(f);
    if (f.empty() || k == contents_.end()) return false;
    const std::string prefix = f + "\\";
    for (const auto& [other, unused] : contents_)
        if (other.compare(0, prefix.size(), prefix) == 0) return false;
    Contents next = contents_;
    next.erase(f);
    return Save(next);
}

Registry& UserRegistry() {
    std::lock_guard<std::mutex> g(gUserRegistryLock);
    if (gInstalledRegistry != nullptr) return *gInstalledRegistry;
    if (!gUserRegistry) {
        if (gUserRegistryPath.empty()) gUserRegistryPath = DefaultRegistryPath();
        gUserRegistry = std::make_unique<Registry>(gUserRegistryPath);
        const std::string err = gUserRegistry->LoadError();
        if (!err.empty()) std::fprintf(stderr, "Registry: %s; starting with empty settings.\n", err.c_str());
    }
    return *gUserRegistry;
}

void SetUserRegistry(Registry* registry) {
    std::lock_guard<std::mutex> g(gUserRegistryLock);
    gInstalledRegistry = registry;
}

void SetUserRegistryFile(const std::string& path) {
    std::lock_guard<std::mutex> g(gUserRegistryLock);
    gUserRegistryPath = path;
    gUserRegistry.reset();
}

}  // namespace plat
