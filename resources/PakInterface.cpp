/*
 * Serves game data from pak archives and falls back to the disk for everything else. AddPakFile
 * reads an archive's directory through a temporary mapping and records each entry in mDirectory, a
 * later archive overwriting an earlier entry of the same key. Open gives read modes a handle that
 * points at a directory entry and other modes a plain FILE, and each operation then branches on
 * which of the two the handle holds. Entry reads pass through a 4096-byte per-handle buffer and
 * undo the byte scrambling. The free Pak* functions forward to the published interface, or
 * straight to stdio when none is published.
 */
#include "resources/PakInterface.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/Files.h"
#include "platform/MappedFile.h"
#include "resources/PakDisk.h"

namespace {

// The interface the free Pak* functions use. The first interface constructed publishes itself, and
// PublishPakInterface can swap in another.
std::atomic<PakInterface*> gPublishedPak{nullptr};

// The one interface of the process, made during static construction. It is
// never deleted: the archives stay mapped until the process ends.
[[maybe_unused]] PakInterface* const gProcessPak = new PakInterface();

constexpr uint32_t kHandleBufferSize = 4096;

// A single-byte XOR, so applying it twice gives back the original bytes.
void Unscramble(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) bytes[i] ^= PakScrambleByte;
}

// Where the entry ends for this handle: its size, or earlier once a read of
// the archive came back short. Forgets what the handle kept of an entry's
// data when a later archive replaced the entry.
int64_t EntryEnd(PakFileHandle* h) {
    // AddPakFile overwrites an existing key's entry object in place, so the handle's entry pointer
    // stays valid. This comparison is how the handle notices the data moved.
    if (h->source != h->entry->archive || h->sourceOffset != h->entry->offset) {
        h->source = h->entry->archive;
        h->sourceOffset = h->entry->offset;
        h->bufferLength = 0;
        h->cutAt = INT64_MAX;
    }
    return std::min<int64_t>(h->entry->size, h->cutAt);
}

// Reads `count` plain bytes of the entry at `position` straight from the
// archive; a short read ends the entry there.
size_t ReadEntryBytes(PakFileHandle* h, int64_t position, uint8_t* out, size_t count) {
    const size_t got =
        h->entry->archive->file->ReadAt(uint64_t(h->entry->offset) + uint64_t(position), out, count);
    Unscramble(out, got);
    // cutAt only shrinks. A read at position 100 asking for 50 bytes that gets 20 ends the entry
    // at 120 for this handle.
    if (got < count) h->cutAt = std::min<int64_t>(h->cutAt, position + int64_t(got));
    return got;
}

// Makes the byte at the handle's position available in its buffer; false at
// the end of the entry.
bool FillBuffer(PakFileHandle* h) {
    const int64_t end = EntryEnd(h);
    if (h->position >= end) return false;
    // The position already lies in the buffered range, so nothing is read.
    if (h->position >= h->bufferStart && h->position < h->bufferStart + h->bufferLength) return true;
    if (!h->buffer) h->buffer = std::make_unique<uint8_t[]>(kHandleBufferSize);
    // Refills from the position and never reads past the entry end. With 1000 bytes left, 1000 are
    // read into the 4096-byte buffer.
    const size_t want = size_t(std::min<int64_t>(kHandleBufferSize, end - h->position));
    h->bufferStart = h->position;
    h->bufferLength = uint32_t(ReadEntryBytes(h, h->position, h->buffer.get(), want));
    return h->bufferLength > 0;
}

char PakUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Only "r", "rb" and "rt", in any letter case, count as read modes. Modes such as "r+" or "w" go
// to the disk.
bool IsReadMode(const char* mode) {
    if (!mode) return false;
    static const char* const kModes[] = {"r", "rb", "rt"};
    for (const char* m : kModes) {
        size_t i = 0;
        while (m[i] && mode[i] && PakUpper(mode[i]) == PakUpper(m[i])) ++i;
        // Both strings must end at the same index, so "rbx" does not match "rb".
        if (m[i] == 0 && mode[i] == 0) return true;
    }
    return false;
}

// Unscrambles each byte before assembling the little-endian u32.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0] ^ PakScrambleByte) | (uint32_t(p[1] ^ PakScrambleByte) << 8) |
           (uint32_t(p[2] ^ PakScrambleByte) << 16) | (uint32_t(p[3] ^ PakScrambleByte) << 24);
}

std::string CurrentDirectoryPrefix() {
    std::string cwd = plat::CurrentDir();
    std::replace(cwd.begin(), cwd.end(), '/', '\\');
    if (cwd.empty() || cwd.back() != '\\') cwd += '\\';
    return cwd;
}

// Returns false as soon as text ends, so a text shorter than the prefix never matches.
bool StartsWithNoCase(const char* text, const std::string& prefix) {
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] == 0 || PakUpper(text[i]) != PakUpper(prefix[i])) return false;
    }
    return true;
}

// Key matching of the archive part of a search: only patterns with '*'.
bool PakPatternMatches(const std::string& key, const std::string& pattern) {
    // Only the first '*' splits the pattern. The text before it must start the key and the text
    // after it must end it, with an empty tail or ".*" matching any ending. "DATA\*.PNG" matches
    // "DATA\A.PNG" and also "DATA\SUB\B.PNG". A pattern without '*' matches no archive key, so
    // exact names are left to the disk search.
    size_t star = pattern.find('*');
    if (star == std::string::npos) return false;
    std::string head = pattern.substr(0, star);
    std::string tail = pattern.substr(star + 1);
    if (key.compare(0, head.size(), head) != 0 || key.size() < head.size()) return false;
    if (tail.empty() || tail == ".*") return true;
    return key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// lastKey is the last archive key returned and marks where the archive part resumes. disk takes
// over once archive matches run out.
struct PakFindState {
    PakDiskFind* disk = nullptr;  // null while the archive is being listed
    std::string lastKey;
    std::string pattern;
};

PakFileTime PakFileTimeFromUnix(int64_t seconds) {
    const int64_t kEpochDelta = 11644473600LL;  // 1601-01-01 to 1970-01-01
    // Times before 1601 become 0. Each second is ten million 100-nanosecond ticks.
    uint64_t t = seconds < -kEpochDelta ? 0 : uint64_t(seconds + kEpochDelta) * 10000000ull;
    PakFileTime ft;
    ft.dwLowDateTime = uint32_t(t);
    ft.dwHighDateTime = uint32_t(t >> 32);
    return ft;
}

PakMapping::PakMapping() = default;
PakMapping::~PakMapping() = default;

bool NormalizePakPath(const char* path, std::string& out) {
    out.clear();
    if (!path) return true;
    const char* p = path;
    // A path with a drive letter loses the current directory when it starts with it, in any letter
    // case. Run from C:\game, "C:\game\data\a.png" becomes "DATA\A.PNG".
    if (p[0] != 0 && p[1] == ':') {
        std::string prefix = CurrentDirectoryPrefix();
        if (!prefix.empty() && StartsWithNoCase(p, prefix)) p += prefix.size();
    }
    bool afterSeparator = false;
    for (; *p; ++p) {
        char c = *p;
        // Runs of separators of either kind collapse into one backslash.
        if (c == '/' || c == '\\') {
            if (!afterSeparator) out += '\\';
            afterSeparator = true;
            continue;
        }
        // ".." counts only right after a separator and only as a whole component, so "A\B\..\C"
        // becomes "A\C". A leading "..", with no separator before it, is kept as text.
        if (c == '.' && p[1] == '.' && afterSeparator &&
            (p[2] == 0 || p[2] == '/' || p[2] == '\\')) {
            // Drop the separator before "..", then the component before it.
            if (!out.empty() && out.back() == '\\') out.pop_back();
            size_t cut = out.rfind('\\');
            out.erase(cut == std::string::npos ? 0 : cut + 1);
            ++p;  // the second '.'; a following separator folds into this one
            continue;
        }
        afterSeparator = false;
        out += PakUpper(c);
    }
    // An over-long result is still built in out; false only reports that it exceeds PAK_MAX_NAME.
    return out.size() <= PAK_MAX_NAME;
}

// After the magic and version, each scrambled record is a flag byte, a name-length byte, the name,
// then the size and two time words. A flag with bit 7 set ends the list, and entry data starts
// right after that byte.
bool ReadPakDirectory(const uint8_t* data, uint64_t size, std::vector<PakDirRecord>& out, size_t* dropped) {
    out.clear();
    if (dropped != nullptr) *dropped = 0;
    if (!data || size < 8) return false;
    if (ReadU32(data) != PAK_MAGIC || ReadU32(data + 4) != PAK_VERSION) return false;
    uint64_t pos = 8;
    uint64_t running = 0;
    std::vector<PakDirRecord> records;
    while (pos < size) {
        uint8_t flags = data[pos++] ^ PakScrambleByte;
        if (flags & 0x80) break;
        if (pos >= size) return false;
        uint8_t nameLength = data[pos++] ^ PakScrambleByte;
        // A record that does not fit in the remaining bytes fails the whole directory.
        if (size - pos < uint64_t(nameLength) + 12) return false;
        PakDirRecord rec;
        rec.name.resize(nameLength);
        for (size_t i = 0; i < nameLength; ++i) rec.name[i] = char(data[pos + i] ^ PakScrambleByte);
        pos += nameLength;
        rec.size = ReadU32(data + pos);
        rec.time.dwLowDateTime = ReadU32(data + pos + 4);
        rec.time.dwHighDateTime = ReadU32(data + pos + 8);
        pos += 12;
        // Entry data is stored back to back in directory order, so offsets are a running sum made
        // absolute once the data start is known. With data at 40 and sizes 10 and 5, the offsets
        // become 40 and 50.
        rec.offset = running;
        running += rec.size;
        if (running > 0xFFFFFFFFull) return false;
        records.push_back(std::move(rec));
    }
    const uint64_t dataStart = pos;
    if (dataStart + running > 0xFFFFFFFFull) return false;
    for (PakDirRecord& rec : records) {
        rec.offset += dataStart;
        if (rec.offset + rec.size > size) {  // data cut off: entry dropped
            if (dropped != nullptr) ++*dropped;
            continue;
        }
        out.push_back(std::move(rec));
    }
    return true;
}

PakInterface::PakInterface() {
    PakInterface* expected = nullptr;
    // Publishes only when nothing is published yet. The destructor unpublishes only this same
    // object.
    gPublishedPak.compare_exchange_strong(expected, this);
}

PakInterface::~PakInterface() {
    PakInterface* expected = this;
    gPublishedPak.compare_exchange_strong(expected, nullptr);
}

bool PakInterface::AddPakFile(const std::string& path) {
    auto mapping = std::make_unique<PakMapping>();
    mapping->path = path;
    mapping->file = std::make_unique<plat::ReadOnlyFile>();
    // Cleared first, so after a success it is either empty or holds the count of cut-off files.
    mAddError.clear();
    if (!PakDiskOpen(path.c_str(), *mapping->file)) return false;
    std::vector<PakDirRecord> records;
    {
        // The directory is read from a mapping made for this step only.
        plat::MappedFile view;
        if (!view.Open(*mapping->file)) {
            mAddError = "it cannot be read";
            return false;
        }
        mapping->size = view.Size();
        if (mapping->size == 0) {
            mAddError = "it is empty";
            return false;
        }
        if (mapping->size > 0xFFFFFFFFull) {
            mAddError = "it is larger than an archive can be";
            return false;
        }
        size_t dropped = 0;
        if (!ReadPakDirectory(view.Data(), mapping->size, records, &dropped)) {
            mAddError = mapping->size < 8 ? "it is too short to be an archive"
                                          : "its header or list of files is not that of an archive";
            return false;
        }
        if (dropped > 0)
            mAddError = std::to_string(dropped) + " of its " + std::to_string(dropped + records.size()) +
                        " files are cut off";
    }

    // The mapping is kept only once the directory has been read. Every earlier return frees it and
    // adds nothing.
    PakMapping* archive = mapping.get();
    mMappings.push_back(std::move(mapping));

    // The archive itself, so that its raw bytes read through the ordinary
    // path of the layer.
    std::string ownKey;
    // Keyed by the archive's own normalised path, so opening that path reads the raw archive. A
    // record of the same key below replaces it.
    if (NormalizePakPath(path.c_str(), ownKey)) {
        PakEntry& self = mDirectory[ownKey];
        self = PakEntry{};
        self.archive = archive;
        self.fileName = path;
        self.offset = 0;
        self.size = uint32_t(archive->size);
    }
    for (PakDirRecord& rec : records) {
        std::string key = rec.name;
        // Record keys are only upper-cased, not run through NormalizePakPath. A later archive with
        // the same key overwrites the entry in place, so handles already open on it read the new
        // data.
        for (char& c : key) c = PakUpper(c);
        PakEntry& e = mDirectory[key];
        e.archive = archive;
        e.fileName = std::move(rec.name);
        e.time = rec.time;
        e.offset = uint32_t(rec.offset);
        e.size = rec.size;
    }
    return true;
}

PakFileHandle* PakInterface::Open(const char* path, const char* mode) {
    if (!path) return nullptr;
    // Only read modes look in the archives. A path that is not in the directory, or cannot be
    // normalised, goes to the disk with the same mode.
    if (IsReadMode(mode)) {
        std::string key;
        if (NormalizePakPath(path, key)) {
            auto it = mDirectory.find(key);
            if (it != mDirectory.end()) {
                auto* h = new PakFileHandle;
                // The handle points into mDirectory, so the entry has to outlive every handle open
                // on it.
                h->entry = &it->second;
                return h;
            }
        }
    }
    std::FILE* f = PakDiskFOpen(path, mode);
    if (!f) return nullptr;
    auto* h = new PakFileHandle;
    h->file = f;
    return h;
}

int PakInterface::Close(PakFileHandle* handle) {
    if (!handle) return 0;
    if (handle->file) std::fclose(handle->file);
    delete handle;
    return 0;
}

int PakInterface::Seek(PakFileHandle* handle, long offset, int origin) {
    if (!handle) return -1;
    if (!handle->entry) return std::fseek(handle->file, offset, origin);
    // Positions stay within 0 .. size; the base is at most 2^32, so the sum is
    // formed in a wider type and cannot wrap.
    const __int128 size = handle->entry->size;
    __int128 pos = handle->position;
    switch (origin) {
        case SEEK_SET: pos = offset; break;
        case SEEK_CUR: pos += offset; break;
        case SEEK_END: pos = size + offset; break;
        default: break;
    }
    // Positions are clamped: offset -5 from the start gives 0, and SEEK_END +10 on a 100-byte
    // entry gives 100. An unknown origin keeps the position, and entry seeks always return 0.
    handle->position = int64_t(std::clamp<__int128>(pos, 0, size));
    return 0;
}

long PakInterface::Tell(PakFileHandle* handle) {
    if (!handle) return -1;
    if (!handle->entry) return std::ftell(handle->file);
    return long(handle->position);
}

size_t PakInterface::Read(void* buffer, size_t size, size_t count, PakFileHandle* handle) {
    if (!handle) return 0;
    if (!handle->entry) return std::fread(buffer, size, count, handle->file);
    if (size == 0 || count == 0) return 0;
    // A later archive may have replaced the entry with a shorter one while
    // this handle was open: a position past the end reads nothing.
    const int64_t entryEnd = EntryEnd(handle);
    const uint64_t left = handle->position < entryEnd ? uint64_t(entryEnd - handle->position) : 0;
    // If size * count would overflow, the read asks for everything left.
    const uint64_t wanted = count > SIZE_MAX / size ? UINT64_MAX : uint64_t(size) * count;
    const size_t n = size_t(std::min(wanted, left));
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        const int64_t pos = handle->position;
        // The position falls inside the buffered range, so bytes are copied from the buffer.
        if (pos >= handle->bufferStart && pos < handle->bufferStart + handle->bufferLength) {
            const size_t k = std::min<size_t>(n - done, size_t(handle->bufferStart + handle->bufferLength - pos));
            std::memcpy(dst + done, handle->buffer.get() + (pos - handle->bufferStart), k);
            done += k;
            handle->position += int64_t(k);
        } else if (n - done >= kHandleBufferSize) {
            // Large reads go straight into the caller's memory.
            const size_t want = n - done;
            // Bypasses the handle buffer and leaves its contents as they were.
            const size_t got = ReadEntryBytes(handle, pos, dst + done, want);
            done += got;
            handle->position += int64_t(got);
            if (got < want) break;
        } else if (!FillBuffer(handle)) {
            break;
        }
    }
    // Counts whole items only. Size 4, count 3 with 10 bytes left copies 10 bytes and advances 10
    // but returns 2.
    return done / size;
}

int PakInterface::GetChar(PakFileHandle* handle) {
    if (!handle) return -1;
    if (!handle->entry) return std::fgetc(handle->file);
    // Carriage returns are skipped, so "\r\n" yields only '\n'. The end of the entry gives -1.
    while (FillBuffer(handle)) {
        const uint8_t c = handle->buffer[size_t(handle->position - handle->bufferStart)];
        ++handle->position;
        if (c != '\r') return c;
    }
    return -1;
}

int PakInterface::UngetChar(int c, PakFileHandle* handle) {
    if (!handle) return -1;
    if (!handle->entry) return std::ungetc(c, handle->file);
    // Steps back one byte without storing c, so the next GetChar re-reads the entry's own byte. At
    // position 0 nothing moves, but c is still returned.
    if (handle->position > 0) --handle->position;
    return c;
}

char* PakInterface::GetLine(char* buffer, int length, PakFileHandle* handle) {
    if (!handle || !buffer || length <= 0) return nullptr;
    if (!handle->entry) return std::fgets(buffer, length, handle->file);
    // At the end of the entry nothing is written and null is returned, as with fgets.
    if (!FillBuffer(handle)) return nullptr;
    int stored = 0;
    while (stored < length - 1 && FillBuffer(handle)) {
        const char c = char(handle->buffer[size_t(handle->position - handle->bufferStart)]);
        ++handle->position;
        // '\r' bytes are dropped and do not count toward length.
        if (c == '\r') continue;
        buffer[stored++] = c;
        // The '\n' is kept. A line longer than length - 1 continues on the next call.
        if (c == '\n') break;
    }
    buffer[stored] = 0;
    return buffer;
}

int PakInterface::AtEnd(PakFileHandle* handle) {
    if (!handle) return 1;
    if (!handle->entry) return std::feof(handle->file);
    return handle->position >= EntryEnd(handle) ? 1 : 0;
}

bool PakInterface::FindStep(PakFindState* state, PakFindData* data) {
    // Walks mDirectory in its iteration order, resuming after lastKey. If that key is gone, the
    // archive part of the search ends.
    auto it = mDirectory.begin();
    if (!state->lastKey.empty()) {
        it = mDirectory.find(state->lastKey);
        if (it == mDirectory.end()) return false;
        ++it;
    }
    for (; it != mDirectory.end(); ++it) {
        if (!PakPatternMatches(it->first, state->pattern)) continue;
        const PakEntry& e = it->second;
        *data = PakFindData{};
        // Archive matches report attributes 0, only the low size word, and the last component of
        // the file name as stored.
        data->dwFileAttributes = 0;
        size_t slash = e.fileName.rfind('\\');
        std::string leaf = slash == std::string::npos ? e.fileName : e.fileName.substr(slash + 1);
        size_t n = std::min(leaf.size(), sizeof(data->cFileName) - 1);
        std::memcpy(data->cFileName, leaf.data(), n);
        data->cFileName[n] = 0;
        data->nFileSizeLow = e.size;
        data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = e.time;
        state->lastKey = it->first;
        return true;
    }
    return false;
}

PakFindHandle PakInterface::FindFirst(const char* pattern, PakFindData* data) {
    if (!pattern || !data) return PAK_INVALID_FIND_HANDLE;
    auto* state = new PakFindState;
    if (!NormalizePakPath(pattern, state->pattern)) {
        delete state;
        return PAK_INVALID_FIND_HANDLE;
    }
    // Archive matches come first. Only when none match does the disk search start here.
    if (FindStep(state, data)) return state;
    state->disk = PakDiskFindFirst(state->pattern.c_str(), data);
    if (!state->disk) {
        delete state;
        return PAK_INVALID_FIND_HANDLE;
    }
    return state;
}

bool PakInterface::FindNext(PakFindHandle state, PakFindData* data) {
    if (!state || !data) return false;
    if (state->disk) return PakDiskFindNext(state->disk, data);
    if (FindStep(state, data)) return true;
    // Once the archive part runs out, the disk search starts, and its first hit is this call's
    // result. Later calls then go only to the disk.
    state->disk = PakDiskFindFirst(state->pattern.c_str(), data);
    return state->disk != nullptr;
}

int PakInterface::FindEnd(PakFindHandle state) {
    if (state) {
        if (state->disk) PakDiskFindClose(state->disk);
        delete state;
    }
    // Returns 1 in every case, null handle included.
    return 1;
}

PakInterface* GetPakInterface() { return gPublishedPak.load(std::memory_order_acquire); }

// Returns the interface published before, so a caller can put it back.
PakInterface* PublishPakInterface(PakInterface* pak) { return gPublishedPak.exchange(pak); }

PakFileHandle* PakFOpen(const char* path, const char* mode) {
    if (PakInterface* pak = GetPakInterface()) return pak->Open(path, mode);
    // With no published interface, every path goes to the disk whatever the mode.
    std::FILE* f = PakDiskFOpen(path, mode);
    if (!f) return nullptr;
    auto* h = new PakFileHandle;
    h->file = f;
    return h;
}

int PakFClose(PakFileHandle* handle) {
    if (PakInterface* pak = GetPakInterface()) return pak->Close(handle);
    if (!handle) return EOF;
    // A handle without a FILE gives EOF; otherwise the result of fclose.
    int r = handle->file ? std::fclose(handle->file) : EOF;
    delete handle;
    return r;
}

int PakFSeek(PakFileHandle* handle, long offset, int origin) {
    if (PakInterface* pak = GetPakInterface()) return pak->Seek(handle, offset, origin);
    return handle && handle->file ? std::fseek(handle->file, offset, origin) : -1;
}

long PakFTell(PakFileHandle* handle) {
    if (PakInterface* pak = GetPakInterface()) return pak->Tell(handle);
    return handle && handle->file ? std::ftell(handle->file) : -1;
}

size_t PakFRead(void* buffer, size_t size, size_t count, PakFileHandle* handle) {
    if (PakInterface* pak = GetPakInterface()) return pak->Read(buffer, size, count, handle);
    return handle && handle->file ? std::fread(buffer, size, count, handle->file) : 0;
}

int PakFGetC(PakFileHandle* handle) {
    if (PakInterface* pak = GetPakInterface()) return pak->GetChar(handle);
    return handle && handle->file ? std::fgetc(handle->file) : EOF;
}

int PakUngetC(int c, PakFileHandle* handle) {
    if (PakInterface* pak = GetPakInterface()) return pak->UngetChar(c, handle);
    return handle && handle->file ? std::ungetc(c, handle->file) : EOF;
}

int PakFEof(PakFileHandle* handle) {
    if (PakInterface* pak = GetPakInterface()) return pak->AtEnd(handle);
    return handle && handle->file ? std::feof(handle->file) : 1;
}
