/*
 * Builds the game's stages from sectioned text files read through the archive layer.
 * StageList::Load walks the "Stages" keys and reads each named stage file once, copying the first
 * stage for repeated names. Stage::Read checks the file size and the counts before it fills any
 * field, so a refused file leaves an empty stage, and the whole list is then dropped. Read files
 * every level into list 0 of the three per-type lists, and StageList turns running level numbers
 * into stage and level using mGameType. MusicList turns every key of every section into a group of
 * track names.
 */
#include "game/StageList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "app/Common.h"
#include "resources/IniFile.h"
#include "resources/PakInterface.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

std::vector<std::string> Split(const std::string& text, char delimiter) {
    std::vector<std::string> parts;
    SplitString(text.c_str(), delimiter, parts);
    return parts;
}

std::string Value(const IniSection& section, const char* key) {
    std::string out;
    section.GetString(key, "", out);
    return out;
}

// The name the file layer knows a file by: entries spelt with other letter
// case or separators name the same file. A name too long for the archive is
// taken as written.
std::string FileKey(const std::string& path) {
    std::string key;
    return NormalizePakPath(path.c_str(), key) ? key : path;
}

}  // namespace

// Written out because the unique_ptr level lists make the implicit copy deleted. Each level is
// duplicated, so a copy shares no LevelEntry with its source.
Stage::Stage(const Stage& other)
    : mGames(other.mGames),
      mPersAppear(other.mPersAppear),
      mPers(other.mPers),
      mName(other.mName),
      mBack(other.mBack),
      mClothes(other.mClothes),
      mScoresForJewel(other.mScoresForJewel),
      mDialogLevels(other.mDialogLevels),
      mDialogNames(other.mDialogNames),
      mDialogFiles(other.mDialogFiles),
      mJewels(other.mJewels) {
    for (int type = 0; type < 3; ++type)
        for (const auto& level : other.mLevels[type]) mLevels[type].push_back(std::make_unique<LevelEntry>(*level));
}

bool Stage::Read(const std::string& path, std::string* error) {
    // The size is known before a byte is read: a stage list may name one
    // huge file many times, and every byte costs its share of the parse.
    PakFileHandle* f = PakFOpen(path.c_str(), "rb");
    // A file that cannot be opened is not an error: the stage keeps its defaults.
    if (f == nullptr) return true;
    PakFSeek(f, 0, SEEK_END);
    const long size = PakFTell(f);
    PakFSeek(f, 0, SEEK_SET);
    // The limit is 1 << 20 = 1048576 bytes. A negative size passes this check and gives an empty
    // buffer below.
    if (size > kMaxFileBytes) {
        PakFClose(f);
        if (error != nullptr)
            *error = "stage file \"" + path + "\": " + std::to_string(size) + " bytes, at most " +
                     std::to_string(kMaxFileBytes);
        return false;
    }
    std::vector<char> bytes(size > 0 ? size_t(size) : 0);
    const size_t got = bytes.empty() ? 0 : PakFRead(bytes.data(), 1, bytes.size(), f);
    PakFClose(f);
    IniFile_t file;
    // Only the bytes actually read are parsed, which may be fewer than the size.
    file.Parse(bytes.data(), got, true);
    return Read(file, path, error);
}

bool Stage::Read(IniFile_t& file, const std::string& path, std::string* error) {
    // An empty document, such as one from an unreadable file, also leaves the defaults and
    // succeeds.
    if (file.sections.empty()) return true;
    // Counts are checked before anything is built: a stage list may name one
    // damaged file many times.
    auto refuse = [&](const std::string& what, int count, int limit) {
        if (error != nullptr)
            *error = "stage file \"" + path + "\": " + std::to_string(count) + " " + what + ", at most " +
                     std::to_string(limit);
        return false;
    };
    int levelSections = 0;
    for (const auto& [name, section] : file.sections)
        if (name.find("Level") != std::string::npos) ++levelSections;
    if (levelSections > kMaxLevels) return refuse("level sections", levelSections, kMaxLevels);
    const IniSection& main = *file.GetSection("Main");
    const std::vector<std::string> games = Split(Value(main, "Games"), ';');
    const std::vector<std::string> levels = Split(Value(main, "Levels"), ',');
    std::vector<std::string> dialogs = Split(Value(main, "Dialogs"), ',');
    std::vector<std::string> jewels = Split(Value(main, "Jewels"), ',');
    std::vector<std::string> clothes = Split(Value(main, "Clothes"), ',');
    const std::pair<const char*, size_t> lists[] = {{"\"Games\" parts", games.size()},
                                                    {"\"Levels\" parts", levels.size()},
                                                    {"\"Dialogs\" parts", dialogs.size()},
                                                    {"\"Jewels\" parts", jewels.size()},
                                                    {"\"Clothes\" parts", clothes.size()}};
    for (const auto& [what, count] : lists)
        if (count > size_t(kMaxListParts)) return refuse(what, int(count), kMaxListParts);

    mName = Value(main, "Name");
    mBack = Value(main, "Back");
    mPers = Value(main, "Pers");
    // PersAppear is 1-based in the file: the default 1 becomes level 0.
    mPersAppear = main.GetInt("PersAppear", 1) - 1;
    for (const std::string& part : games) {
        int level = 0, game = 0;
        // A part without both numbers names no game.
        if (std::sscanf(part.c_str(), "%d,%d", &level, &game) == 2) mGames.push_back({level - 1, game});
    }
    // Dialog levels are 1-based in the file and pair with the dialog names by position. A part
    // atoi cannot read gives -1, which matches no level.
    for (const std::string& part : levels) mDialogLevels.push_back(std::atoi(part.c_str()) - 1);
    mDialogNames = std::move(dialogs);
    for (const std::string& name : mDialogNames) mDialogFiles.push_back("data/dialogs/" + name + ".txt");
    mJewels = std::move(jewels);
    mScoresForJewel = main.GetInt("ScoresForJewel", 100);
    mClothes = std::move(clothes);
    for (auto& [name, section] : file.sections) {
        if (name.find("Level") == std::string::npos) continue;
        auto level = std::make_unique<LevelEntry>();
        level->mClothesCount = section.GetInt("ClothesCount", 3);
        level->mBonusCount = section.GetInt("BonusCount", 5);
        level->mName = Trim(Value(section, "Name"));
        level->mLayout = Value(section, "Layout");
        // Minutes; the board counts 6000 ticks a minute and pays a time
        // bonus per tick left, which must stay inside an int.
        level->mTime = std::clamp(section.GetInt("Time", 20), 1, LevelEntry::MAX_LEVEL_MINUTES);
        level->mType = section.GetInt("Type", 0);
        // Every level goes to list 0, in section order; lists 1 and 2 are left as they were.
        mLevels[0].push_back(std::move(level));
    }
    return true;
}

const std::vector<std::unique_ptr<LevelEntry>>& Stage::List(int type) const {
    // Any type other than 1 or 2, negative ones included, falls back to list 0.
    return (type == 1 || type == 2) ? mLevels[type] : mLevels[0];
}

int Stage::GameCount(int type) const { return static_cast<int>(List(type).size()); }

LevelEntry* Stage::GetLevel(int index, int type) const {
    const auto& list = List(type);
    return index >= 0 && index < static_cast<int>(list.size()) ? list[index].get() : nullptr;
}

bool Stage::HasDialogBefore(int level) const {
    for (int l : mDialogLevels)
        if (l == level) return true;
    return false;
}

std::string Stage::DialogNameFor(int level) const {
    // The loop stops at the shorter of the two lists, so a level without a matching name gives an
    // empty string.
    for (size_t i = 0; i < mDialogLevels.size() && i < mDialogNames.size(); i++)
        if (mDialogLevels[i] == level) return mDialogNames[i];
    return std::string();
}

std::string Stage::DialogFileFor(int level) const {
    for (size_t i = 0; i < mDialogLevels.size() && i < mDialogFiles.size(); i++)
        if (mDialogLevels[i] == level) return mDialogFiles[i];
    return std::string();
}

int Stage::MiniGameAfter(int level) const {
    for (const StageGame& g : mGames)
        if (g.mLevel == level) return g.mMiniGame;
    return -1;
}

bool StageList::Load(const std::string& path, const std::function<bool()>& stop) {
    mLoadError.clear();
    IniFile_t file;
    file.Load(path, true);
    // A missing or empty list succeeds and adds nothing. Stages are appended to any already held;
    // only a refusal or a stop clears them.
    if (file.sections.empty()) return true;
    // Entries come in key order, and that order fixes the order of the stages.
    const IniSection::KeyMap& keys = file.GetSection("Stages")->keys;
    if (keys.size() > size_t(kMaxStages)) {
        mLoadError = "Stage list \"" + path + "\": " + std::to_string(keys.size()) + " stages, at most " +
                     std::to_string(kMaxStages);
        return false;
    }
    // Each file is read once: the stages of later entries naming it are
    // copies of the first one's.
    std::map<std::string, const Stage*> read;
    for (auto& [key, entry] : keys) {
        if (stop && stop()) {
            mStages.clear();
            return true;
        }
        const std::string file = FileKey(entry.value);
        if (const auto known = read.find(file); known != read.end()) {
            mStages.push_back(std::make_unique<Stage>(*known->second));
            continue;
        }
        auto stage = std::make_unique<Stage>();
        std::string error;
        // Only a limit breach fails here; a missing stage file reads as an empty stage.
        if (!stage->Read(entry.value, &error)) {
            mLoadError = "Stage list \"" + path + "\": " + error;
            mStages.clear();
            return false;
        }
        read.emplace(file, stage.get());
        mStages.push_back(std::move(stage));
    }
    return true;
}

Stage* StageList::GetStage(int index) const {
    return index >= 0 && index < StageCount() ? mStages[index].get() : nullptr;
}

// A stage index past the end makes LevelNumber return the plain sum.
int StageList::TotalLevels() const { return LevelNumber(StageCount(), 0); }

int StageList::LevelNumber(int stage, int level) const {
    int n = 0;
    // For stages of 5, 3 and 4 levels, LevelNumber(2, 1) is 5 + 3 + 1 = 9. The level itself is not
    // range-checked.
    for (int s = 0; s < stage && s < StageCount(); s++) n += mStages[s]->GameCount(mGameType);
    return stage >= StageCount() ? n : n + level;
}

LevelEntry* StageList::LevelAt(int n) const {
    // The number is split before the range check; for any n below the total, the stage index is in
    // range.
    const auto [stage, level] = StageAndLevelOf(n);
    if (n < 0 || n >= TotalLevels()) return nullptr;
    return mStages[stage]->GetLevel(level, mGameType);
}

std::pair<int, int> StageList::StageAndLevelOf(int n) const {
    if (n < 0) return {0, 0};
    for (int s = 0; s < StageCount(); s++) {
        const int count = mStages[s]->GameCount(mGameType);
        // This is the inverse of LevelNumber: n = 9 over stages of 5, 3 and 4 levels drops to 4,
        // then to 1, giving {2, 1}.
        if (n < count) return {s, n};
        n -= count;
    }
    return {0, 0};
}

void MusicList::Load(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    Load(file);
}

void MusicList::Load(IniFile_t& file) {
    for (auto& [name, section] : file.sections)
        for (auto& [key, entry] : section.keys) mGroups.push_back(Split(entry.value, ','));
}

MusicList& TheMusicList() {
    // The list is created on the first call and shared by every caller.
    static MusicList list;
    return list;
}

}  // namespace Kavo
