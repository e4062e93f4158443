// The score table file from untrusted bytes; a table that reads cleanly
// encodes back to the bytes its ten records were read from.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Buffer.h"
#include "game/ScoreTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kavo::Buffer in;
    in.SetData(data, static_cast<int>(size));
    std::vector<Kavo::ScoreEntry> entries;
    std::string reason;
    if (!Kavo::ScoreTable::Read(in, entries, &reason)) return 0;
    if (entries.size() != Kavo::ScoreTable::SIZE) std::abort();
    Kavo::Buffer out;
    for (const Kavo::ScoreEntry& e : entries) {
        out.WriteLong(e.mScore);
        out.WriteLong(e.mStage);
        out.WriteLong(e.mLevel);
        out.WriteString(e.mName);
    }
    const size_t n = static_cast<size_t>(out.GetByteSize());
    if (n > size || std::memcmp(out.GetBytes(), data, n) != 0) std::abort();
    return 0;
}
