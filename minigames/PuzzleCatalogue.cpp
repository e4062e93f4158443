/*
 * Keeps the puzzle definitions in one process-wide list, a function-local static that exists from
 * its first use. Load reads a file and hands it to Read, which clears the list and appends one
 * record per section. Pick and Count serve that list, and a pointer from Pick stays good only
 * until the next Load or Read clears it.
 */
#include "minigames/PuzzleCatalogue.h"

#include "resources/IniFile.h"

namespace Kavo {

namespace {

std::vector<PuzzleDefinition>& Records() {
    static std::vector<PuzzleDefinition> records;
    return records;
}

}  // namespace

int PuzzleCatalogue::Load(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    return Read(file);
}

int PuzzleCatalogue::Read(const IniFile_t& file) {
    std::vector<PuzzleDefinition>& records = Records();
    records.clear();
    for (auto it = file.sections.begin(); it != file.sections.end(); ++it) {
        const IniSection& section = it->second;
        PuzzleDefinition def;
        section.GetString("PostCard", "", def.PostCard);
        def.Rows = section.GetInt("Rows", 2);
        def.Cols = section.GetInt("Cols", 2);
        // Only a value of exactly 1 sets the flag; 2 or -1 both read as false.
        def.Rotate = section.GetInt("Rotate", 0) == 1;
        def.Rand = section.GetInt("Rand", 1) == 1;
        def.name = IniFile_t::IteratorName(it);
        records.push_back(std::move(def));
    }
    return static_cast<int>(records.size());
}

const PuzzleDefinition* PuzzleCatalogue::Pick(int index) {
    const std::vector<PuzzleDefinition>& records = Records();
    if (records.empty()) return nullptr;
    // The cast makes a negative index wrap instead of indexing below 0: with 3 records, -1 becomes
    // 4294967295, which modulo 3 is 0.
    return &records[static_cast<unsigned>(index) % records.size()];
}

int PuzzleCatalogue::Count() { return static_cast<int>(Records().size()); }

}  // namespace Kavo
