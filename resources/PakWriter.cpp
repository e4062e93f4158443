/*
 * Packs folders into pak archives and lists or extracts their entries for the paktool command.
 * BuildPakArchive writes the header, one directory record per entry, the end marker and then all
 * entry data, and scrambles every byte. PakCreateFromFolder gathers files with CollectFiles,
 * builds the bytes and writes them atomically. PakListEntries and PakExtractEntry both go through
 * MapArchive, which maps the file and parses its directory with ReadPakDirectory.
 */
#include "resources/PakWriter.h"

#include "platform/Files.h"
#include "platform/MappedFile.h"

namespace {

// Little-endian, low byte first: 0x01020304 is written as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

bool BuildPakArchive(const std::vector<PakWriterEntry>& entries, std::vector<uint8_t>& out) {
    out.clear();
    PutU32(out, PAK_MAGIC);
    PutU32(out, PAK_VERSION);
    uint64_t total = 0;
    // Each record takes 14 + n bytes (flags, length byte, n name bytes, three u32 fields), so a
    // 5-character name takes 19; the length check keeps n within the single length byte.
    for (const PakWriterEntry& e : entries) {
        if (e.name.size() > PAK_MAX_NAME) return false;
        total += e.data.size();
        // Flags 0 marks an entry record; only the terminator below sets bit 7.
        out.push_back(0);
        out.push_back(uint8_t(e.name.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        PutU32(out, uint32_t(e.data.size()));
        PutU32(out, e.time.dwLowDateTime);
        PutU32(out, e.time.dwHighDateTime);
    }
    out.push_back(0x80);
    // Offsets are 32-bit, so the header, directory and all data together must fit in 0xFFFFFFFF
    // bytes. This also rejects a single entry too large for the u32 size written above, because
    // its size alone already exceeds the limit.
    if (out.size() + total > 0xFFFFFFFFull) return false;
    for (const PakWriterEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    // The header and directory are scrambled as well as the data.
    for (uint8_t& b : out) b ^= PakScrambleByte;
    return true;
}

namespace {

// Adds every regular file below `native` (recursing into real folders only;
// linked folders are not followed) with names prefixed by `prefix`.
bool CollectFiles(const std::string& native, const std::string& prefix, std::vector<PakWriterEntry>& out,
                  std::string& error) {
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDir(native + "/*", entries)) {
        error = "cannot list " + native;
        return false;
    }
    for (const plat::DirEntry& e : entries) {
        const std::string path = native + "/" + e.name;
        // Names from subfolders are joined with '\', the stored separator: file b.txt in folder a
        // becomes a\b.txt.
        const std::string name = prefix.empty() ? e.name : prefix + "\\" + e.name;
        if (e.isDir) {
            if (e.isLink) continue;
            if (!CollectFiles(path, name, out, error)) return false;
            continue;
        }
        PakWriterEntry entry;
        entry.name = name;
        entry.time = PakFileTimeFromUnix(e.writeTime);
        // Checked before reading, so an over-long name fails without loading the file.
        if (name.size() > PAK_MAX_NAME) {
            error = "name longer than 255 bytes: " + name;
            return false;
        }
        if (!plat::ReadWholeFile(path, entry.data)) {
            error = "cannot read " + path;
            return false;
        }
        out.push_back(std::move(entry));
    }
    return true;
}

bool MapArchive(const std::string& pakPath, plat::MappedFile& file, std::vector<PakDirRecord>& records,
                std::string& error) {
    if (!file.Open(plat::ResolvePath(pakPath))) {
        error = "cannot open " + pakPath;
        return false;
    }
    if (!ReadPakDirectory(file.Data(), file.Size(), records)) {
        error = pakPath + " is not a valid pak archive";
        return false;
    }
    return true;
}

}  // namespace

bool PakCreateFromFolder(const std::string& pakPath, const std::string& folder, std::string& error,
                         std::optional<int64_t> fixedTime) {
    if (!plat::DirExists(folder)) {
        error = "not a folder: " + folder;
        return false;
    }
    std::vector<PakWriterEntry> entries;
    if (!CollectFiles(plat::ResolvePath(folder), "", entries, error)) return false;
    // Replacing every time after collection makes the archive depend only on the names and
    // contents.
    if (fixedTime)
        for (PakWriterEntry& e : entries) e.time = PakFileTimeFromUnix(*fixedTime);
    std::vector<uint8_t> bytes;
    if (!BuildPakArchive(entries, bytes)) {
        error = "the files do not fit in one archive";
        return false;
    }
    if (!plat::WriteFileAtomic(pakPath, bytes.data(), bytes.size())) {
        error = "cannot write " + pakPath;
        return false;
    }
    return true;
}

bool PakListEntries(const std::string& pakPath, std::vector<PakDirRecord>& out, std::string& error) {
    plat::MappedFile file;
    // The records hold their own copies of the names, so they stay valid after the mapping closes
    // on return.
    return MapArchive(pakPath, file, out, error);
}

bool PakExtractEntry(const std::string& pakPath, const std::string& name, const std::string& outPath,
                     std::string& error) {
    plat::MappedFile file;
    std::vector<PakDirRecord> records;
    if (!MapArchive(pakPath, file, records, error)) return false;
    std::string key;
    // The key comes out upper-cased with '\' separators, so "data/a.txt" matches a stored
    // "DATA\A.TXT".
    NormalizePakPath(name.c_str(), key);
    // The last record of a name wins, as when the archive is added.
    const PakDirRecord* found = nullptr;
    for (const PakDirRecord& r : records) {
        std::string upper = r.name;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        // No break: a later record with the same name replaces an earlier match.
        if (upper == key) found = &r;
    }
    if (!found) {
        error = "no entry " + name + " in " + pakPath;
        return false;
    }
    // ReadPakDirectory drops records whose data would run past the end of the file, so this range
    // lies inside the mapping.
    std::vector<uint8_t> plain(file.Data() + found->offset, file.Data() + found->offset + found->size);
    for (uint8_t& b : plain) b ^= PakScrambleByte;
    if (!plat::WriteFileAtomic(outPath, plain.data(), plain.size())) {
        error = "cannot write " + outPath;
        return false;
    }
    return true;
}
