#pragma once
// Builds pak archives (the layout read by PakInterface::AddPakFile).

#include <cstdint>
#include <optional>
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

// The work of the paktool command. Each returns false with a message in
// `error` when it fails.

// Packs every file under `folder` (names relative to it, '\' separators,
// sorted) into a new archive at `pakPath`, written atomically. Each entry
// carries its file's modification time, or `fixedTime` (seconds since 1970)
// when given, so that the same files always give the same bytes.
bool PakCreateFromFolder(const std::string& pakPath, const std::string& folder, std::string& error,
                         std::optional<int64_t> fixedTime = std::nullopt);
// One record per entry, in directory order.
bool PakListEntries(const std::string& pakPath, std::vector<PakDirRecord>& out, std::string& error);
// Writes the plain bytes of the entry `name` (any case, '/' or '\') to `outPath`.
bool PakExtractEntry(const std::string& pakPath, const std::string& name, const std::string& outPath,
                     std::string& error);
