/*
 * Turns the bytes of a saved game file into text. KindOf picks the reader from the file name, and
 * Show passes the bytes to the matching UsersManager or ScoreTable reader. Only when that reader
 * succeeds does Show append fields through the two Line overloads; ShowMode covers each of a
 * profile's two mode records. Every printed line is a key, one space, a value and a newline, so a
 * line can be split at its first space. `out` is cleared before reading, and a refused file leaves
 * the reader's message in `error`.
 */
#pragma once
// What "playerfile show" prints: the player list, a player file or the score
// table, one "key value" line per field, read with the game's own checked
// readers. A damaged file gives the reason instead.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Buffer.h"
#include "game/ScoreTable.h"
#include "game/UsersManager.h"

namespace playerfile {

// The three file layouts Show can read; KindOf chooses one from the file name, never from the
// bytes.
enum class Kind { List, Player, Scores };

// "users.dat" and "scoretable.dat" by name (any letter case); every other
// file is a player file.
inline Kind KindOf(const std::string& path) {
    // Both '/' and '\\' count as separators. With neither present, npos + 1 wraps to 0 and the
    // whole path is kept. Example: "saves\\Users.DAT" becomes "users.dat" after the loop, so it is
    // read as the list.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "users.dat") return Kind::List;
    if (name == "scoretable.dat") return Kind::Scores;
    return Kind::Player;
}

// Key and value are joined by one space; a value holding spaces or newlines is written as it
// stands.
inline void Line(std::string& out, const std::string& key, const std::string& value) {
    out += key + " " + value + "\n";
}

inline void Line(std::string& out, const std::string& key, long long value) { Line(out, key, std::to_string(value)); }

// `m` is the key prefix, such as "mode0.", shared by every field of one mode. Lists are flattened:
// level order and garments won as comma-separated numbers, tips as a run of 0 and 1. Mini-game
// values are concatenated with no separator, so only single-digit values stay apart.
inline void ShowMode(std::string& out, const std::string& m, const Kavo::ModeProgress& p) {
    Line(out, m + "pearls", p.mPearls);
    Line(out, m + "help_hidden", p.mHelpHidden);
    Line(out, m + "one_pair_hidden", p.mOnePairHidden);
    Line(out, m + "stage", p.mStage);
    Line(out, m + "score", p.mScore);
    Line(out, m + "level", p.mLevel);
    Line(out, m + "tile_set", p.mTileSet);
    Line(out, m + "in_progress", p.mInProgress);
    Line(out, m + "saved_board", p.mSavedBoard);
    Line(out, m + "time_left", p.mTimeLeft);
    Line(out, m + "mark_blocked", p.mMarkBlocked);
    Line(out, m + "garment_jewels", p.mGarmentJewels);
    Line(out, m + "level_garment_jewels", p.mLevelGarmentJewels);
    Line(out, m + "level_score_jewels", p.mLevelScoreJewels);
    // The count line comes before the indexed "clothes.N" lines, so a reader knows how many
    // follow; level_results below uses the same pattern.
    Line(out, m + "clothes", static_cast<long long>(p.mClothes.size()));
    for (size_t i = 0; i < p.mClothes.size(); i++) Line(out, m + "clothes." + std::to_string(i), p.mClothes[i]);
    std::string list;
    for (int v : p.mLevelOrder) list += (list.empty() ? "" : ",") + std::to_string(v);
    Line(out, m + "level_order", list);
    list.clear();
    for (int v : p.mGarmentsWon) list += (list.empty() ? "" : ",") + std::to_string(v);
    Line(out, m + "garments_won", list);
    list.clear();
    for (uint8_t v : p.mMiniGames) list += std::to_string(v);
    Line(out, m + "minigames", list);
    list.clear();
    for (bool v : p.mTipsShown) list += v ? '1' : '0';
    Line(out, m + "tips_shown", list);
    Line(out, m + "level_results", static_cast<long long>(p.mLevelResults.size()));
    for (size_t i = 0; i < p.mLevelResults.size(); i++) {
        const Kavo::LevelResult& r = p.mLevelResults[i];
        Line(out, m + "level_results." + std::to_string(i),
             "level " + std::to_string(r.mLevel) + " time " + std::to_string(r.mBestTime) + " score " +
                 std::to_string(r.mBestScore) + " fast " + std::to_string(r.mFast));
    }
    // Only the size of the saved board is printed, and only when a board is flagged as saved.
    if (p.mSavedBoard) Line(out, m + "board_bytes", static_cast<long long>(p.mBoardBytes.size()));
}

// Fixed two decimals, so a volume of 0.5f prints as "0.50" rather than a long float expansion.
inline std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

// False with the reason for a damaged file.
inline bool Show(const std::vector<uint8_t>& bytes, Kind kind, std::string& out, std::string& error) {
    // The buffer is given the vector's storage directly, with its size narrowed to int.
    Kavo::Buffer in;
    in.SetData(bytes.data(), static_cast<int>(bytes.size()));
    out.clear();
    if (kind == Kind::List) {
        std::vector<std::string> names;
        // Whatever index ReadUserList leaves here is printed as it is returned.
        int current = -1;
        if (!Kavo::UsersManager::ReadUserList(in, names, current, &error)) return false;
        for (const std::string& name : names) {
            // A list that reads correctly but holds a name the game would not accept also counts
            // as damaged. The first such name is reported and nothing is printed.
            if (!Kavo::UsersManager::IsValidName(name)) {
                error = "the player name \"" + name + "\" is not a usable name";
                return false;
            }
        }
        Line(out, "players", static_cast<long long>(names.size()));
        Line(out, "current", current);
        for (size_t i = 0; i < names.size(); i++) Line(out, "player." + std::to_string(i), names[i]);
        return true;
    }
    if (kind == Kind::Scores) {
        std::vector<Kavo::ScoreEntry> entries;
        // Scores get no count line; the number of entries equals the number of distinct "entry.N."
        // prefixes.
        if (!Kavo::ScoreTable::Read(in, entries, &error)) return false;
        for (size_t i = 0; i < entries.size(); i++) {
            const std::string e = "entry." + std::to_string(i) + ".";
            Line(out, e + "score", entries[i].mScore);
            Line(out, e + "stage", entries[i].mStage);
            Line(out, e + "level", entries[i].mLevel);
            Line(out, e + "name", entries[i].mName);
        }
        return true;
    }
    Kavo::PlayerProfile p;
    // Any file not named as the list or the score table reaches here.
    if (!Kavo::UsersManager::ReadProfile(&p, in, &error)) return false;
    Line(out, "name", p.mName);
    Line(out, "sfx_volume", Number(p.mSfxVolume));
    Line(out, "music_volume", Number(p.mMusicVolume));
    // Two mode records are printed, as "mode0." and "mode1.".
    for (int m = 0; m < 2; m++) ShowMode(out, "mode" + std::to_string(m) + ".", p.mModes[m]);
    return true;
}

}  // namespace playerfile
