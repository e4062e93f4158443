#pragma once
// Sectioned text files: [section] headers, key=value lines and ';' comment
// lines. Read whole through the pak file layer; sections and keys are kept in
// maps ordered by a case-insensitive comparison (letters folded to lower case,
// then bytes compared), so look-ups ignore case and iteration yields the names
// in that order, not in file order. Comments above a header or a key are kept
// and written back by Save.

#include <cstddef>
#include <map>
#include <string>

// Orders names as _stricmp does: each byte folded to lower case, then compared
// as unsigned.
struct IniNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct IniEntry {
    std::string value;
    std::string comment;  // whole comment lines, each ending in CR LF
};

class IniSection {
public:
    using KeyMap = std::map<std::string, IniEntry, IniNameLess>;

    // The key's value, or `def` when the key is missing; never adds the key.
    void GetString(const std::string& key, const std::string& def, std::string& out) const;
    // atoi of the value, saturating at int's range; `def` only when the key
    // is missing.
    int GetInt(const std::string& key, int def) const;
    // atof of the value; `def` only when the key is missing.
    float GetFloat(const std::string& key, float def) const;
    // The value read as hexadecimal ("%x"); 0 when it holds no hexadecimal
    // number, `def` only when the key is missing.
    unsigned GetHex(const std::string& key, unsigned def) const;
    bool HasKey(const std::string& key) const;
    // Adds the key when missing and sets its value; its comment stays.
    void SetValue(const std::string& key, const std::string& value);
    int KeyCount() const { return int(keys.size()); }

    KeyMap keys;
    std::string comment;  // comment lines above the header
};

class IniFile_t {
public:
    using SectionMap = std::map<std::string, IniSection, IniNameLess>;

    IniFile_t() = default;
    virtual ~IniFile_t() = default;

    // Reads the file through the pak file layer and merges it into the
    // document. A file that cannot be opened leaves the document unchanged.
    void Load(const std::string& path, bool clearFirst);
    // Merges `length` bytes of text into the document. Lines end at CR LF or at
    // a lone LF; a lone CR is part of the line.
    void Parse(const char* text, size_t length, bool clearFirst);
    // The named section, created empty when missing.
    IniSection* GetSection(const std::string& name);
    // Writes the document to disk (never through the archive), replacing the
    // file atomically. False when the file could not be written.
    bool Save(const std::string& path) const;

    static const char* IteratorName(SectionMap::const_iterator it) { return it->first.c_str(); }
    static const char* IteratorName(SectionMap::iterator it) { return it->first.c_str(); }
    static const char* IteratorName(IniSection::KeyMap::const_iterator it) { return it->first.c_str(); }
    static const char* IteratorName(IniSection::KeyMap::iterator it) { return it->first.c_str(); }

    SectionMap sections;
};
