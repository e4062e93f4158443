#pragma once
// The memory-game definitions of "data/memories.txt", one section each:
//
//   [Name]
//   Items=a.png, b.png        pictures under "images/minigames/memory/"
//   Points=10,20; 30,40       x,y pairs
//   Back=back.png
//   Closed=closed.png
//   Rows=3  Cols=3  Width=596  Height=596
//
// Read once at start-up and emptied at exit; the memory screen itself takes
// its tiles from the memory layouts. Main thread only.
#include <string>
#include <utility>
#include <vector>

class IniSection;

namespace Kavo {

struct MemoryDef {
    std::string name;
    std::vector<std::string> items;
    std::vector<std::pair<int, int>> points;
    std::string back;
    std::string closed;
    int rows = 3;
    int cols = 3;
    int width = 596;
    int height = 596;
};

namespace MemoryCatalogue {

constexpr const char* kFolder = "images/minigames/memory/";

// Appends a record per section, in the file's section order; a file that
// cannot be read adds nothing.
void Load(const std::string& path);
void ReadRecord(const IniSection& section, MemoryDef& record);
void Clear();
const std::vector<MemoryDef*>& Records();

}  // namespace MemoryCatalogue

}  // namespace Kavo
