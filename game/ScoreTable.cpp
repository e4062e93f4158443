/*
 * Keeps a single, lazily created high-score table of SIZE entries, each a score, stage, level and
 * name, and writes it to a binary file after every change. Load reads the file through a checked
 * reader; a missing file, or a damaged one set aside with the reader's error, gives the default
 * table. Insert places a new score above the first lower one and drops the last entry.
 */
#include "game/ScoreTable.h"

#include <cstdint>

#include "app/Buffer.h"
#include "game/CheckedReader.h"
#include "game/GameFiles.h"
#include "game/TermTable.h"

namespace Kavo {

namespace {
// Created by Instance on first use and destroyed by Release; Instance after Release creates a new
// table with no path.
ScoreTable* gScoreTable = nullptr;

// The term "User<i>"; the key itself when the terms lack it.
std::string DefaultName(int i) { return TermTable::Instance()->GetText("User" + std::to_string(i)); }
}  // namespace

ScoreTable& ScoreTable::Instance() {
    if (gScoreTable == nullptr) gScoreTable = new ScoreTable();
    return *gScoreTable;
}

void ScoreTable::Release() {
    delete gScoreTable;
    gScoreTable = nullptr;
}

void ScoreTable::FillDefaults() {
    mEntries.clear();
    for (int i = 0; i < SIZE; i++) {
        auto entry = std::make_unique<ScoreEntry>();
        entry->mName = DefaultName(i);
        // Descending defaults: entry 0 scores 10000, entry 1 9000, and so on down by 1000.
        entry->mScore = 10000 - 1000 * i;
        mEntries.push_back(std::move(entry));
    }
}

void ScoreTable::ResetDefaults() {
    FillDefaults();
    Save();
}

bool ScoreTable::Load(const std::string& path) {
    mPath = path;
    RemoveSaveLeftovers(path);
    Buffer buffer;
    std::vector<ScoreEntry> read;
    std::string reason;
    if (!ReadSaveFile(path, buffer)) {
        FillDefaults();
    } else if (!Read(buffer, read, &reason)) {
        SetAsideDamagedFile(path, reason);
        FillDefaults();
    } else {
        mEntries.clear();
        for (ScoreEntry& e : read) mEntries.push_back(std::make_unique<ScoreEntry>(std::move(e)));
    }
    // Every path leaves the table filled, so the result is true.
    return true;
}

// The field order must match Read: score, stage, level, name per entry.
void ScoreTable::Write(Buffer& out) const {
    for (const auto& e : mEntries) {
        out.WriteLong(e->mScore);
        out.WriteLong(e->mStage);
        out.WriteLong(e->mLevel);
        out.WriteString(e->mName);
    }
}

bool ScoreTable::Read(Buffer& in, std::vector<ScoreEntry>& out, std::string* reason) {
    CheckedReader r(in.GetBytes(), static_cast<size_t>(in.GetByteSize()));
    // Exactly SIZE records are read, and failure is checked once after all of them.
    std::vector<ScoreEntry> read(SIZE);
    for (ScoreEntry& e : read) {
        r.Int(e.mScore, "a score record");
        r.Int(e.mStage, "a score record");
        r.Int(e.mLevel, "a score record");
        r.String(e.mName, "a score record");
    }
    if (r.Failed()) {
        if (reason != nullptr) *reason = r.Error();
        return false;
    }
    out = std::move(read);
    return true;
}

void ScoreTable::Save() {
    // Without a path from Load, nothing is written.
    if (mPath.empty()) return;
    Buffer out;
    Write(out);
    WriteSaveFile(mPath, out);
}

int ScoreTable::Insert(const std::string& name, int score, int stage, int level) {
    int position = -1;
    for (int i = 0; i < Count() && i < SIZE; i++) {
        // Compared as unsigned, so a negative score ranks above every non-negative one. Ties do
        // not displace: with 10000 and 9000 stored first, a new 9000 lands at position 2.
        if (static_cast<uint32_t>(mEntries[static_cast<size_t>(i)]->mScore) < static_cast<uint32_t>(score)) {
            position = i;
            break;
        }
    }
    // A score that ties or trails the last entry is not kept, and nothing is saved.
    if (position < 0) return -1;
    auto entry = std::make_unique<ScoreEntry>();
    entry->mStage = stage;
    entry->mScore = score;
    entry->mLevel = level;
    entry->mName = name;
    mEntries.insert(mEntries.begin() + position, std::move(entry));
    // Dropping the last entry keeps the count unchanged.
    mEntries.pop_back();
    Save();
    return position;
}

ScoreEntry* ScoreTable::GetEntry(int position) const {
    // Null outside 0..Count()-1.
    return position >= 0 && position < Count() ? mEntries[static_cast<size_t>(position)].get() : nullptr;
}

}  // namespace Kavo
