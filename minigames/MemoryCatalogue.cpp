/*
 * Reads the memory-game definitions from an INI-style file into a process-wide list of heap
 * records, one record per section. Load builds each record through ReadRecord, which puts the
 * memory folder in front of every picture name and parses the Points list into x,y pairs. Records
 * gives read-only access to the list. The list owns the records until Clear deletes them, so no
 * pointer taken from Records may be used after Clear.
 */
#include "minigames/MemoryCatalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "resources/IniFile.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

// A function-local static is built on first use, so the list exists whenever Load, Records or
// Clear first touches it.
std::vector<MemoryDef*>& List() {
    static std::vector<MemoryDef*> sRecords;
    return sRecords;
}

// One decimal number as "%d" reads it (leading white space skipped), held in
// the int range; false when there is none.
bool ReadInt(const char*& p, int& out) {
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    // strtol reads as far as it can, and end == p means no digit was found.
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    p = end;
    // A value past the int range saturates at its end, e.g. "9999999999" reads as 2147483647.
    out = int(std::clamp<long>(v, -2147483647L - 1, 2147483647L));
    return true;
}

// "%d,%d"; what is not there reads as 0.
std::pair<int, int> ReadPoint(const std::string& text) {
    std::pair<int, int> point{0, 0};
    const char* p = text.c_str();
    // A missing first number gives (0, 0), e.g. "x,3"; a comma that does not follow the number
    // directly stops the read, so "30 ,40" gives (30, 0).
    if (!ReadInt(p, point.first) || *p != ',') return point;
    p++;
    // If the second number fails it stays 0, e.g. "15," gives (15, 0); ReadInt skips the space in
    // " 30,40" left by the ';' split.
    ReadInt(p, point.second);
    return point;
}

}  // namespace

namespace MemoryCatalogue {

void Load(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    for (const auto& [name, section] : file.sections) {
        // Each record is allocated here and belongs to the list until Clear.
        auto* record = new MemoryDef();
        ReadRecord(section, *record);
        // The name is set after ReadRecord, so it is the section's name whatever the section
        // holds.
        record->name = name;
        List().push_back(record);
    }
}

void ReadRecord(const IniSection& section, MemoryDef& record) {
    std::string text;
    section.GetString("Items", "", text);
    std::vector<std::string> parts;
    SplitString(text.c_str(), ',', parts);
    for (const std::string& part : parts) record.items.push_back(kFolder + part);
    // text is reused for every key, so each GetString call must overwrite it before it is read.
    section.GetString("Back", "", text);
    record.back = kFolder + text;
    section.GetString("Closed", "", text);
    record.closed = kFolder + text;
    // These defaults match MemoryDef's own initial values.
    record.rows = section.GetInt("Rows", 3);
    record.cols = section.GetInt("Cols", 3);
    record.width = section.GetInt("Width", 596);
    record.height = section.GetInt("Height", 596);
    section.GetString("Points", "", text);
    // The Items names are cleared before the vector is reused for the Points split.
    parts.clear();
    SplitString(text.c_str(), ';', parts);
    for (const std::string& part : parts) record.points.push_back(ReadPoint(part));
}

void Clear() {
    // Every pointer handed out by Records is dangling after this.
    for (MemoryDef* record : List()) delete record;
    List().clear();
}

const std::vector<MemoryDef*>& Records() { return List(); }

}  // namespace MemoryCatalogue

}  // namespace Kavo
