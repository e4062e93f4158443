#pragma once
// The picture-puzzle definitions of "data/puzzles.txt": one record per
// section, numbered in the order the sectioned file hands out its sections
// (ascending by name, letter case ignored). Read once at start-up; the
// puzzle screens keep pointers into the list for their whole life.
#include <string>
#include <vector>

class IniFile_t;

namespace Kavo {

struct PuzzleDefinition {
    std::string name;      // the section name
    std::string PostCard;  // picture path without extension; preview = PostCard + "_prev"
    int Rows = 2;
    int Cols = 2;
    bool Rotate = false;   // pieces dealt turned (value exactly 1)
    bool Rand = true;      // kept as read (value exactly 1); no game reads it
};

class PuzzleCatalogue {
public:
    // Replaces the list with the definitions of the file; a file that cannot
    // be opened leaves it empty. The number of records.
    static int Load(const std::string& path);
    // The same from a document already read.
    static int Read(const IniFile_t& file);
    // The record at index modulo the record count, the index taken as
    // unsigned; none while the list is empty.
    static const PuzzleDefinition* Pick(int index);
    static int Count();
};

}  // namespace Kavo
