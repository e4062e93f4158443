#include "resources/PakWriter.h"

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

bool BuildPakArchive(const std::vector<PakWriterEntry>& entries, std::vector<uint8_t>& out) {
    out.clear();
    PutU32(out, PAK_MAGIC);
    PutU32(out, PAK_VERSION);
    uint64_t total = 0;
    for (const PakWriterEntry& e : entries) {
        if (e.name.size() > PAK_MAX_NAME) return false;
        total += e.data.size();
        out.push_back(0);
        out.push_back(uint8_t(e.name.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        PutU32(out, uint32_t(e.data.size()));
        PutU32(out, e.time.dwLowDateTime);
        PutU32(out, e.time.dwHighDateTime);
    }
    out.push_back(0x80);
    if (out.size() + total > 0xFFFFFFFFull) return false;
    for (const PakWriterEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    for (uint8_t& b : out) b ^= PakScrambleByte;
    return true;
}
