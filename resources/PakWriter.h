#pragma once
// Builds pak archives (the layout read by PakInterface::AddPakFile).

#include <cstdint>
#include <string>
#include <vector>

#include "resources/PakInterface.h"

struct PakWriterEntry {
    std::string name;  // relative, '\' separators
    std::vector<uint8_t> data;
    PakFileTime time;
};

// The scrambled bytes of an archive holding `entries` in the given order.
// False when a name is longer than 255 bytes or the data exceed 32-bit offsets.
bool BuildPakArchive(const std::vector<PakWriterEntry>& entries, std::vector<uint8_t>& out);
