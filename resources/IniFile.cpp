/*
 * Reads, queries and writes sectioned text documents held in maps keyed case-insensitively. Load
 * reads the whole file through the pak layer and passes the bytes to Parse. Parse splits the
 * lines, fills the sections and attaches pending ';' lines as the comment of the next header or
 * key. Save writes the maps back with CR LF line ends through the platform's atomic file writer.
 * The getters never insert keys, while GetSection and SetValue create them on demand.
 */
#include "resources/IniFile.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Files.h"
#include "resources/PakInterface.h"
#include "resources/StrParse.h"

namespace {

// Only ASCII letters are folded; bytes of 128 and above compare unchanged.
unsigned char FoldLower(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Leading and trailing spaces (character 32 only) removed.
std::string TrimSpaces(std::string s) { return std::string(StrTrim(s.data())); }

}  // namespace

bool IniNameLess::operator()(const std::string& a, const std::string& b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = FoldLower(a[i]), y = FoldLower(b[i]);
        if (x != y) return x < y;
    }
    // When one name is a prefix of the other, the shorter one sorts first, so "ab" comes before
    // "abc". "AB" and "ab" are equal, so the map treats them as one key.
    return a.size() < b.size();
}

void IniSection::GetString(const std::string& key, const std::string& def, std::string& out) const {
    auto it = keys.find(key);
    out = it == keys.end() ? def : it->second.value;
}

int IniSection::GetInt(const std::string& key, int def) const {
    auto it = keys.find(key);
    return it == keys.end() ? def : AtoiSaturated(it->second.value.c_str());
}

float IniSection::GetFloat(const std::string& key, float def) const {
    auto it = keys.find(key);
    return it == keys.end() ? def : float(std::atof(it->second.value.c_str()));
}

unsigned IniSection::GetHex(const std::string& key, unsigned def) const {
    auto it = keys.find(key);
    if (it == keys.end()) return def;
    unsigned v = 0;
    // A malformed value gives 0, not def.
    if (std::sscanf(it->second.value.c_str(), "%x", &v) != 1) return 0;
    return v;
}

bool IniSection::HasKey(const std::string& key) const { return keys.find(key) != keys.end(); }

void IniSection::SetValue(const std::string& key, const std::string& value) { keys[key].value = value; }

void IniFile_t::Load(const std::string& path, bool clearFirst) {
    PakFileHandle* f = PakFOpen(path.c_str(), "rb");
    if (!f) return;
    PakFSeek(f, 0, SEEK_END);
    long size = PakFTell(f);
    PakFSeek(f, 0, SEEK_SET);
    // A negative tell yields an empty buffer, and Parse then returns at once on length 0.
    std::vector<char> bytes(size > 0 ? size_t(size) : 0);
    size_t got = bytes.empty() ? 0 : PakFRead(bytes.data(), 1, bytes.size(), f);
    PakFClose(f);
    // `got` may be smaller than the buffer after a short read, and only those bytes are parsed.
    Parse(bytes.data(), got, clearFirst);
}

IniSection* IniFile_t::GetSection(const std::string& name) { return &sections[name]; }

void IniFile_t::Parse(const char* text, size_t length, bool clearFirst) {
    if (length == 0 || !text) return;
    size_t end = 0;
    while (end < length && text[end] != 0) ++end;  // a zero byte ends the text
    if (clearFirst) sections.clear();

    IniSection* current = nullptr;
    std::string pending;
    size_t pos = 0;
    // The loop runs while pos equals end, so a last line without a newline is still handled. For
    // "a=1\n", the second pass sees an empty line and stops because `last` is set.
    while (pos <= end) {
        size_t lf = pos;
        while (lf < end && text[lf] != '\n') ++lf;
        size_t lineEnd = lf;
        // CR LF ends a line; so does a lone LF. A lone CR stays in the line.
        if (lf < end && lineEnd > pos && text[lineEnd - 1] == '\r') --lineEnd;
        std::string line(text + pos, lineEnd - pos);
        bool last = lf >= end;
        pos = lf + 1;

        // Comment lines build up with CR LF. Before any header, other lines leave them pending.
        if (!line.empty() && line[0] == ';') {
            pending += line;
            pending += "\r\n";
        } else if (!line.empty() && line[0] == '[') {
            size_t close = line.find(']', 1);
            // A header without ']' takes the rest of the line as its name, so "[abc" names "abc".
            std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            current = &sections[name];
            if (!pending.empty()) current->comment = pending;
            pending.clear();
        } else if (current) {
            size_t eq = line.find('=');
            if (eq != std::string::npos) {
                // The key is trimmed but the value is kept exactly as written, so " a = b" stores
                // key "a" with value " b".
                IniEntry& entry = current->keys[TrimSpaces(line.substr(0, eq))];
                entry.value = line.substr(eq + 1);
                if (!pending.empty()) entry.comment = pending;
            } else {
                std::string key = TrimSpaces(line);
                // A bare word becomes a key with an empty value. A blank line inside a section
                // only drops the pending comments.
                if (!key.empty()) current->keys[key].value.clear();
            }
            pending.clear();
        }
        if (last) break;
    }
}

bool IniFile_t::Save(const std::string& path) const {
    std::string out;
    for (const auto& [name, section] : sections) {
        out += section.comment;
        out += "[" + name + "]\r\n";
        for (const auto& [key, entry] : section.keys) {
            // Empty keys, which come from lines such as "=x", are not written out.
            if (key.empty()) continue;
            out += entry.comment;
            out += key + "=" + entry.value + "\r\n";
        }
    }
    return plat::WriteFileAtomic(path, out);
}
