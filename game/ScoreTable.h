#pragma once
// The ten best adventure scores of the machine, shared by every player, kept
// in "scoretable.dat" of the application-data folder: ten records, best
// first, each score, stage, level (4 bytes little endian) and the name
// (2-byte length and the bytes). No header, no count.
#include <memory>
#include <string>
#include <vector>

namespace Kavo {

class Buffer;

struct ScoreEntry {
    int mStage = 0;
    int mScore = 0;
    int mLevel = 0;
    std::string mName;

    bool operator==(const ScoreEntry&) const = default;
};

class ScoreTable {
public:
    static constexpr int SIZE = 10;

    static ScoreTable& Instance();
    static void Release();

    // Reads the table; a missing, unreadable or damaged file gives the default
    // table, which is written at the next change or the end of the game.
    bool Load(const std::string& path);
    // Writes the table; nothing while no path is set.
    void Save();
    // The default table (names "User0" ... "User9" through the terms, 10000
    // down to 1000), saved at once: the player asked for it.
    void ResetDefaults();
    // Enters the score below every entry with a score not smaller (scores
    // compared as unsigned numbers) and drops the last entry; saves at once.
    // The position 0..9, or -1 when the score does not enter.
    int Insert(const std::string& name, int score, int stage, int level);
    // Null outside 0..9.
    ScoreEntry* GetEntry(int position) const;
    int Count() const { return static_cast<int>(mEntries.size()); }

    // The file body of the table, and the reading of one: false with the
    // reason unless all ten records are whole (bytes after them are ignored).
    void Write(Buffer& out) const;
    static bool Read(Buffer& in, std::vector<ScoreEntry>& out, std::string* reason);

    std::string mPath;

private:
    void FillDefaults();

    std::vector<std::unique_ptr<ScoreEntry>> mEntries;
};

}  // namespace Kavo
