/*
 * Keeps the player profiles, the current player and the current mode, and stores them in binary
 * save files. LoadUsers reads the player list and drops unusable names. LoadProfile then reads the
 * current player's file through a CheckedReader, whose Failed and Error report a damaged file;
 * such a file is set aside and the profile falls back to defaults. Save writes the list and then
 * the current profile with both its modes, unless the profile's existing file was never read. An
 * optional board writer and board reader carry the saved board bytes. Each method that edits a
 * mode record does nothing when there is no current player or the mode index is outside 0..1.
 */
#include "game/UsersManager.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "app/Buffer.h"
#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "game/CheckedReader.h"
#include "game/GameApp.h"
#include "game/GameFiles.h"
#include "game/StageList.h"
#include "platform/Files.h"

namespace Kavo {

namespace {

// Created by the first Instance call and deleted by Release.
UsersManager* gUsersManager = nullptr;

// Limits of a saved board, from the board model's grid.
constexpr int MAX_BOARD_TILES = 3000;
constexpr int MAX_BOARD_LAYERS = 10;
constexpr int MAX_BOARD_ROWS = 24;
constexpr int MAX_BOARD_COLUMNS = 38;
// Four counts and an empty history: a board without tiles.
constexpr size_t EMPTY_BOARD_SIZE = 20;
// These are the per-entry sizes given to Count: 13 for a level result, 4 for an int entry and 2
// for a string entry.
constexpr size_t LEVEL_RESULT_SIZE = 13;
// The byte limit IsValidName applies to a player name.
constexpr size_t MAX_NAME_BYTES = 64;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The sum, 0 when it is negative; a sum beyond the int range stops at its end.
int AddNotBelowZero(int value, int n) {
    // The sum is taken in 64 bits. For example, 5 plus -8 gives 0, and INT32_MAX plus 1 stays
    // INT32_MAX.
    const long long sum = static_cast<long long>(value) + n;
    return sum < 0 ? 0 : static_cast<int>(std::min<long long>(sum, INT32_MAX));
}

// Volumes are stored in hundredths, truncated. A volume read back from a file
// is int x 0.01 in float, which can lie a hair below the stored step (0.3 is
// 29.99998 hundredths): the tolerance keeps such a value at its step, so
// saving and loading again never lowers the volume.
int Trunc100(float volume) { return static_cast<int>(static_cast<double>(volume) * 100.0 + 1e-3); }

// The stored value is scaled back to 0..1 and clamped, so a stored 150 reads as 1.0 and a stored
// -5 as 0.
float VolumeFrom(int stored) { return std::clamp(static_cast<float>(stored) * 0.01f, 0.0f, 1.0f); }

// Steps over a saved board by its counts: the tile values are the board's.
void WalkSavedBoard(CheckedReader& r, std::vector<uint8_t>& bytes) {
    // start marks where the board begins, so that exactly the bytes walked can be kept.
    const size_t start = r.Position();
    int items = 0, layers = 0, rows = 0, columns = 0;
    r.Int(items, "the saved board");
    r.Int(layers, "the saved board");
    r.Int(rows, "the saved board");
    r.Int(columns, "the saved board");
    // Counts outside the board model's grid fail the read before any tile bytes are skipped.
    r.Check(items >= 0 && items <= MAX_BOARD_TILES,
            "the saved board holds " + std::to_string(items) + " tiles (at most 3000)");
    r.Check(layers >= 0 && layers <= MAX_BOARD_LAYERS,
            "the saved board has " + std::to_string(layers) + " layers (at most 10)");
    r.Check(rows >= 0 && rows <= MAX_BOARD_ROWS, "the saved board has " + std::to_string(rows) + " rows (at most 24)");
    r.Check(columns >= 0 && columns <= MAX_BOARD_COLUMNS,
            "the saved board has " + std::to_string(columns) + " columns (at most 38)");
    if (r.Failed()) return;
    // Each tile takes 6 bytes, so 144 tiles skip 864 bytes.
    r.Skip(static_cast<size_t>(items) * 6, "the saved board's tiles");
    int steps = 0;
    // The history is a step count. Each step is a record-count byte followed by 3 bytes per
    // record.
    r.Count(steps, 1, "the saved board's history");
    for (int i = 0; i < steps && !r.Failed(); i++) {
        uint8_t records = 0;
        r.Byte(records, "the saved board's history");
        r.Skip(size_t(records) * 3, "the saved board's history");
    }
    // On any failure, bytes stays as ReadMode left it: empty.
    if (!r.Failed()) bytes = r.BytesSince(start);
}

// Fields are read in exactly the order WriteMode writes them, so a change to one function must be
// matched in the other.
void ReadMode(CheckedReader& r, ModeProgress& m) {
    r.Int(m.mPearls, "a mode record");
    r.Bool(m.mHelpHidden, "a mode record");
    r.Bool(m.mOnePairHidden, "a mode record");
    r.Int(m.mStage, "a mode record");
    r.Int(m.mScore, "a mode record");
    r.Int(m.mLevel, "a mode record");
    r.Int(m.mTileSet, "a mode record");
    r.Bool(m.mInProgress, "a mode record");
    r.Bool(m.mSavedBoard, "a mode record");
    r.Int(m.mTimeLeft, "a mode record");
    r.Bool(m.mMarkBlocked, "a mode record");
    r.Int(m.mGarmentJewels, "a mode record");
    r.Int(m.mLevelGarmentJewels, "a mode record");
    r.Int(m.mLevelScoreJewels, "a mode record");
    int n = 0;
    // Each list is cleared first, so a Count that fails leaves the list empty instead of holding
    // older entries.
    m.mClothes.clear();
    if (r.Count(n, 2, "the clothes list")) {
        m.mClothes.resize(static_cast<size_t>(n));
        for (std::string& name : m.mClothes) r.String(name, "the clothes list");
    }
    m.mLevelOrder.clear();
    if (r.Count(n, 4, "the level order")) {
        m.mLevelOrder.resize(static_cast<size_t>(n));
        for (int& v : m.mLevelOrder) r.Int(v, "the level order");
    }
    m.mGarmentsWon.clear();
    if (r.Count(n, 4, "the list of garments won")) {
        m.mGarmentsWon.resize(static_cast<size_t>(n));
        for (int& v : m.mGarmentsWon) r.Int(v, "the list of garments won");
    }
    // The minigame states and the tip flags are fixed-size arrays, stored without a count.
    for (uint8_t& state : m.mMiniGames) r.Byte(state, "the minigame states");
    for (bool& shown : m.mTipsShown) r.Bool(shown, "the tips shown");
    m.mLevelResults.clear();
    if (r.Count(n, LEVEL_RESULT_SIZE, "the level results")) {
        m.mLevelResults.resize(static_cast<size_t>(n));
        for (LevelResult& res : m.mLevelResults) {
            r.Int(res.mLevel, "the level results");
            r.Int(res.mBestTime, "the level results");
            r.Int(res.mBestScore, "the level results");
            r.Bool(res.mFast, "the level results");
        }
    }
    m.mBoardBytes.clear();
    // A board follows only when the saved-board flag was read as true.
    if (m.mSavedBoard) WalkSavedBoard(r, m.mBoardBytes);
}

void WriteMode(const ModeProgress& m, Buffer& out) {
    out.WriteLong(m.mPearls);
    out.WriteBoolean(m.mHelpHidden);
    out.WriteBoolean(m.mOnePairHidden);
    out.WriteLong(m.mStage);
    out.WriteLong(m.mScore);
    out.WriteLong(m.mLevel);
    out.WriteLong(m.mTileSet);
    out.WriteBoolean(m.mInProgress);
    out.WriteBoolean(m.mSavedBoard);
    out.WriteLong(m.mTimeLeft);
    out.WriteBoolean(m.mMarkBlocked);
    out.WriteLong(m.mGarmentJewels);
    out.WriteLong(m.mLevelGarmentJewels);
    out.WriteLong(m.mLevelScoreJewels);
    out.WriteLong(static_cast<int>(m.mClothes.size()));
    for (const std::string& name : m.mClothes) out.WriteString(name);
    out.WriteLong(static_cast<int>(m.mLevelOrder.size()));
    for (int v : m.mLevelOrder) out.WriteLong(v);
    out.WriteLong(static_cast<int>(m.mGarmentsWon.size()));
    for (int v : m.mGarmentsWon) out.WriteLong(v);
    for (uint8_t state : m.mMiniGames) out.WriteByte(state);
    for (bool shown : m.mTipsShown) out.WriteBoolean(shown);
    out.WriteLong(static_cast<int>(m.mLevelResults.size()));
    for (const LevelResult& res : m.mLevelResults) {
        out.WriteLong(res.mLevel);
        out.WriteLong(res.mBestTime);
        out.WriteLong(res.mBestScore);
        out.WriteBoolean(res.mFast);
    }
    if (!m.mSavedBoard) return;
    // A saved-board flag with no bytes still writes a board, so ReadMode, which expects a board
    // whenever the flag is set, can read the file back.
    if (m.mBoardBytes.empty()) {
        const uint8_t empty[EMPTY_BOARD_SIZE] = {};
        out.WriteBytes(empty, static_cast<int>(EMPTY_BOARD_SIZE));
    } else {
        out.WriteBytes(m.mBoardBytes.data(), static_cast<int>(m.mBoardBytes.size()));
    }
}

// The unread part of a buffer.
CheckedReader ReaderOf(Buffer& in) {
    // The bit position is rounded up to a whole byte, so bit 17 starts at byte 3. A start past the
    // end is clamped, giving an empty reader.
    const size_t start = static_cast<size_t>(in.GetReadBitPos() + 7) / 8;
    const size_t size = static_cast<size_t>(in.GetByteSize());
    return CheckedReader(in.GetBytes() != nullptr ? in.GetBytes() + std::min(start, size) : nullptr,
                         size - std::min(start, size));
}

}  // namespace

UsersManager& UsersManager::Instance() {
    // The next Instance after a Release creates a new, empty manager.
    if (gUsersManager == nullptr) gUsersManager = new UsersManager();
    return *gUsersManager;
}

void UsersManager::Release() {
    delete gUsersManager;
    gUsersManager = nullptr;
}

UsersManager::~UsersManager() { ClearUsers(); }

void UsersManager::ClearUsers() {
    // The manager owns every profile in mUsers.
    for (PlayerProfile* p : mUsers) delete p;
    mUsers.clear();
}

bool UsersManager::IsValidName(const std::string& name) {
    // Longer names would make file names some folders refuse.
    if (name.empty() || name.size() > MAX_NAME_BYTES) return false;
    for (unsigned char c : name) {
        // Rejects control bytes, DEL, path separators, the colon, the dot and the asterisk,
        // because the name becomes a file name in ProfilePath.
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':' || c == '.' || c == '*') return false;
    }
    const std::string lower = Lower(name);
    // The names users and scoretable are refused in any letter case.
    return lower != "users" && lower != "scoretable";
}

// Writes the count, then the current index, then each name; ReadUserList reads them back in the
// same order.
void UsersManager::WriteUserList(const std::vector<std::string>& names, int current, Buffer& out) {
    out.WriteLong(static_cast<int>(names.size()));
    out.WriteLong(current);
    for (const std::string& name : names) out.WriteString(name);
}

bool UsersManager::ReadUserList(Buffer& in, std::vector<std::string>& names, int& current, std::string* reason) {
    CheckedReader r = ReaderOf(in);
    int count = 0;
    int index = -1;
    r.Count(count, 2, "the player count");
    r.Int(index, "the player list");
    std::vector<std::string> read;
    // The names are sized only after the count has passed Count's check.
    if (!r.Failed()) read.resize(static_cast<size_t>(count));
    for (std::string& name : read) r.String(name, "the player names");
    // On failure, names and current are left untouched.
    if (r.Failed()) {
        if (reason != nullptr) *reason = r.Error();
        return false;
    }
    names = std::move(read);
    current = index;
    return true;
}

bool UsersManager::WriteProfile(const PlayerProfile* profile, Buffer& out) {
    if (profile == nullptr) return false;
    out.WriteString(profile->mName);
    // The sfx volume comes before music, each stored as truncated hundredths: 0.755 is written as
    // 75.
    out.WriteLong(Trunc100(profile->mSfxVolume));
    out.WriteLong(Trunc100(profile->mMusicVolume));
    // Both modes are written, in array order.
    for (const ModeProgress& m : profile->mModes) WriteMode(m, out);
    return true;
}

bool UsersManager::ReadProfile(PlayerProfile* profile, Buffer& in, std::string* reason) {
    if (profile == nullptr) return false;
    CheckedReader r = ReaderOf(in);
    PlayerProfile read;
    for (int i = 0; i < 2; i++) read.mModes[i] = profile->mModes[i];  // keeps what the file lacks
    int sfx = 0, music = 0;
    r.String(read.mName, "the player's name");
    // A name that fails IsValidName fails the read just like a truncated file.
    r.Check(IsValidName(read.mName), "the player's name \"" + read.mName + "\" is not a usable name");
    r.Int(sfx, "the volumes");
    r.Int(music, "the volumes");
    for (ModeProgress& m : read.mModes) ReadMode(r, m);
    // On failure the profile is untouched, because every value was read into a copy.
    if (r.Failed()) {
        if (reason != nullptr) *reason = r.Error();
        return false;
    }
    for (int i = 0; i < 2; i++) {
        // The game type and the room game value are not in the file.
        read.mModes[i].mGameType = profile->mModes[i].mGameType;
        read.mModes[i].mRoomGameValue = profile->mModes[i].mRoomGameValue;
        // The modes are moved in only after the whole file has been read without error.
        profile->mModes[i] = std::move(read.mModes[i]);
    }
    // A stored 30 becomes a volume of 0.3.
    profile->mSfxVolume = VolumeFrom(sfx);
    profile->mMusicVolume = VolumeFrom(music);
    // A listed player keeps the list's name.
    if (profile->mName.empty()) profile->mName = read.mName;
    return true;
}

std::string UsersManager::ProfilePath(const PlayerProfile& profile) const {
    // The player's name is used directly as the file name under the app data folder.
    return GetAppDataFolder() + profile.mName + ".dat";
}

bool UsersManager::LoadUsers(const std::string& path) {
    mListPath = path;
    RemoveSaveLeftovers(path);
    Buffer buffer;
    // Without a readable list file, the method returns false and leaves the players as they were.
    if (!ReadSaveFile(path, buffer)) return false;
    std::vector<std::string> names;
    int current = -1;
    std::string reason;
    if (!ReadUserList(buffer, names, current, &reason)) {
        // An unreadable list clears every player and the current index before the file is set
        // aside.
        ClearUsers();
        mCurrentUser = -1;
        SetAsideDamagedFile(path, reason);
        return false;
    }
    ClearUsers();
    std::string badName;
    int kept = 0, newCurrent = current;
    for (int i = 0; i < static_cast<int>(names.size()); i++) {
        if (!IsValidName(names[i])) {
            if (badName.empty()) badName = names[i];
            // Keeps the current index on the same player. With the names a, bad, c and current 2,
            // dropping index 1 makes current 1; dropping the current player itself gives -1.
            if (i == current) newCurrent = -1;
            else if (i < current && newCurrent >= 0) newCurrent--;
            continue;
        }
        auto* profile = new PlayerProfile();
        profile->mName = names[i];
        mUsers.push_back(profile);
        kept++;
    }
    mCurrentUser = newCurrent;
    if (kept != static_cast<int>(names.size())) {
        SetAsideDamagedFile(path, "the player name \"" + badName + "\" is not a usable name");
        // The players kept must not depend on a later save: a game ended
        // before it would lose them all.
        if (kept > 0) SaveList();
    }
    // The current player's profile is read last; the result is also false when no player is
    // current.
    return LoadProfile();
}

void UsersManager::SaveList() {
    // Nothing is written until LoadUsers has set a list path.
    if (mListPath.empty()) return;
    Buffer list;
    std::vector<std::string> names;
    for (const PlayerProfile* p : mUsers) names.push_back(p->mName);
    WriteUserList(names, mCurrentUser, list);
    WriteSaveFile(mListPath, list);
}

bool UsersManager::LoadProfile() {
    PlayerProfile* profile = CurrentUser();
    if (profile == nullptr) return false;
    const std::string path = ProfilePath(*profile);
    RemoveSaveLeftovers(path);
    Buffer buffer;
    bool read = false;
    if (!ReadSaveFile(path, buffer)) {
        // Nothing on disk to lose: the constructed values may be saved.
        profile->mFileKnown = !SaveFileExists(path);
    } else if (std::string reason; !ReadProfile(profile, buffer, &reason)) {
        // A non-empty result from SetAsideDamagedFile counts as the file having been moved aside.
        const bool setAside = !SetAsideDamagedFile(path, reason).empty();
        // The damaged profile keeps its name and volumes; everything else returns to the defaults
        // of a newly constructed profile.
        PlayerProfile fresh;
        fresh.mName = profile->mName;
        fresh.mSfxVolume = profile->mSfxVolume;
        fresh.mMusicVolume = profile->mMusicVolume;
        *profile = fresh;
        // A damaged file that could not be renamed is not replaced either.
        profile->mFileKnown = setAside;
    } else {
        profile->mFileKnown = true;
        read = true;
    }
    // Whatever the file held, the progress stays inside the game's lists.
    if (auto* app = dynamic_cast<GameApp*>(gAppBase)) app->ClampProgress(*profile);
    const ModeProgress* mode = CurrentMode();
    // The board reader runs only after a successful read with board bytes in the current mode, and
    // after ClampProgress.
    if (read && mBoardReader && mode != nullptr && mode->mSavedBoard && !mode->mBoardBytes.empty()) {
        Buffer board;
        board.SetData(mode->mBoardBytes.data(), static_cast<int>(mode->mBoardBytes.size()));
        mBoardReader(board);
    }
    return read;
}

void UsersManager::Save() {
    if (mListPath.empty()) return;
    SaveList();
    PlayerProfile* profile = CurrentUser();
    if (profile == nullptr) return;
    const std::string path = ProfilePath(*profile);
    // A profile that was never read must not replace its file with defaults.
    if (!profile->mFileKnown && SaveFileExists(path)) return;
    ModeProgress* mode = CurrentMode();
    // The board writer refreshes the stored bytes right before the profile is written, so the file
    // carries the live board.
    if (mBoardWriter && mode != nullptr && mode->mSavedBoard) {
        Buffer board;
        mBoardWriter(board);
        mode->mBoardBytes.assign(board.GetBytes(), board.GetBytes() + board.GetByteSize());
    }
    Buffer body;
    WriteProfile(profile, body);
    // Once a write succeeds, mFileKnown lets later saves replace the file.
    if (WriteSaveFile(path, body)) profile->mFileKnown = true;
}

void UsersManager::SaveWithoutBoard() {
    // Clearing the flag first makes Save skip the board writer and makes WriteMode leave out the
    // board bytes.
    if (ModeProgress* m = CurrentMode()) m->mSavedBoard = false;
    Save();
}

void UsersManager::AddUser(PlayerProfile* profile) {
    if (profile == nullptr) return;
    profile->mFileKnown = true;  // a new player: its values are the ones to keep
    mUsers.push_back(profile);
    // The added player becomes the current player.
    mCurrentUser = static_cast<int>(mUsers.size()) - 1;
}

bool UsersManager::AddNewPlayer(PlayerProfile* profile) {
    if (profile == nullptr) return false;
    AddUser(profile);
    // A file of that name that no listed player owns belongs to a player the
    // list lost (a deleted player's file was renamed): it is read, never
    // replaced; a damaged one is set aside first.
    if (!SaveFileExists(ProfilePath(*profile))) return false;
    // Returns false when no file of that name exists. Otherwise the file's values replace the new
    // player's.
    return LoadProfile();
}

void UsersManager::DeleteUser(int index) {
    PlayerProfile* profile = GetUser(index);
    if (profile == nullptr) return;
    if (gAppBase != nullptr && !profile->mName.empty()) gAppBase->RegistryEraseKey(profile->mName);
    // The file stays on disk under another name, so that a player of the same
    // name starts afresh while a file without a list entry always belongs to
    // a player the list lost.
    if (!profile->mName.empty()) KeepDeletedFile(ProfilePath(*profile));
    delete profile;
    mUsers.erase(mUsers.begin() + index);
    // Keeps mCurrentUser on the same player, or sets it to -1 when the deleted player was current.
    if (index == mCurrentUser) mCurrentUser = -1;
    else if (index < mCurrentUser) mCurrentUser--;
}

PlayerProfile* UsersManager::GetUser(int index) const {
    // Null for any index outside 0..UserCount()-1.
    return index >= 0 && index < UserCount() ? mUsers[static_cast<size_t>(index)] : nullptr;
}

bool UsersManager::HasUser(const std::string& name) const {
    const std::string lower = Lower(name);
    // Names are compared after std::tolower on each byte, while ProfilePath uses the name as
    // given.
    return std::any_of(mUsers.begin(), mUsers.end(), [&](const PlayerProfile* p) { return Lower(p->mName) == lower; });
}

ModeProgress* UsersManager::CurrentMode() const {
    PlayerProfile* profile = CurrentUser();
    // Only modes 0 and 1 exist.
    if (profile == nullptr || mCurrentMode < 0 || mCurrentMode > 1) return nullptr;
    return &profile->mModes[mCurrentMode];
}

StageList* UsersManager::Stages() const {
    // A set mStageSource takes precedence over the application's current stage list.
    if (mStageSource) return mStageSource();
    auto* app = dynamic_cast<GameApp*>(gAppBase);
    return app != nullptr ? app->CurrentStageList() : nullptr;
}

int UsersManager::LevelsOfCurrentStage(const ModeProgress& mode) const {
    StageList* stages = Stages();
    const Stage* stage = stages != nullptr ? stages->GetStage(mode.mStage) : nullptr;
    // Gives 0 when no stage list or stage is found, which leaves BuildLevelOrder with an empty
    // order.
    return stage != nullptr ? stage->GameCount(mode.mGameType) : 0;
}

void UsersManager::AddPearls(int n) {
    if (ModeProgress* m = CurrentMode()) m->mPearls = AddNotBelowZero(m->mPearls, n);
}

void UsersManager::AddScore(int n) {
    if (ModeProgress* m = CurrentMode()) m->mScore = AddNotBelowZero(m->mScore, n);
}

void UsersManager::SetGameType(int type) {
    if (ModeProgress* m = CurrentMode()) m->mGameType = type;
}

void UsersManager::ResetProgress() {
    ModeProgress* m = CurrentMode();
    if (m == nullptr) return;
    m->Reset();
    // The order is rebuilt for whatever stage Reset leaves in the record.
    BuildLevelOrder();
}

void UsersManager::BuildLevelOrder() {
    ModeProgress* m = CurrentMode();
    if (m == nullptr) return;
    const int n = LevelsOfCurrentStage(*m);
    // The order starts as 0..n-1, so five levels give 0,1,2,3,4. AdvanceLevel then marks played
    // entries -1, and PostponeLevel moves an entry to the end.
    m->mLevelOrder.resize(static_cast<size_t>(std::max(0, n)));
    for (int i = 0; i < n; i++) m->mLevelOrder[static_cast<size_t>(i)] = i;
}

void UsersManager::ClearSavedGame() {
    ModeProgress* m = CurrentMode();
    if (m == nullptr) return;
    m->mInProgress = false;
    m->mSavedBoard = false;
    m->mLevelOrder.clear();
}

void UsersManager::MarkSavedGame() {
    ModeProgress* m = CurrentMode();
    if (m == nullptr) return;
    m->mInProgress = true;
    m->mSavedBoard = true;
}

bool UsersManager::IsLastLevelLeft() const {
    const ModeProgress* m = CurrentMode();
    if (m == nullptr) return true;
    // True with no current mode. Otherwise true only when exactly one entry is not -1; for
    // example, the order -1,-1,3 gives true.
    return std::count_if(m->mLevelOrder.begin(), m->mLevelOrder.end(), [](int v) { return v != -1; }) == 1;
}

int UsersManager::CurrentLayoutIndex() const {
    const ModeProgress* m = CurrentMode();
    if (m == nullptr) return 0;
    // A level position outside the order (simple mode) plays the level itself.
    if (m->mLevel < 0 || m->mLevel >= static_cast<int>(m->mLevelOrder.size())) return m->mLevel;
    const int entry = m->mLevelOrder[static_cast<size_t>(m->mLevel)];
    // A played entry, marked -1, falls back to the level position itself.
    return entry == -1 ? m->mLevel : entry;
}

void UsersManager::PostponeLevel() {
    ModeProgress* m = CurrentMode();
    if (m == nullptr || m->mLevel < 0 || m->mLevel >= static_cast<int>(m->mLevelOrder.size())) return;
    const int entry = m->mLevelOrder[static_cast<size_t>(m->mLevel)];
    // For example, the order 0,1,2 at level 0 becomes 1,2,0, so the same position now holds the
    // next level.
    m->mLevelOrder.erase(m->mLevelOrder.begin() + m->mLevel);
    m->mLevelOrder.push_back(entry);
}

// Returns 1 when moving on within the stage, and also when there is no current mode. Returns 0
// when a new stage begins at level 0. Returns 2 after the last level of the last stage, leaving
// the stage and level unchanged.
int UsersManager::AdvanceLevel() {
    ModeProgress* m = CurrentMode();
    if (m == nullptr) return 1;
    m->mLevelGarmentJewels = 0;
    m->mLevelScoreJewels = 0;
    if (m->mLevel >= 0 && m->mLevel < static_cast<int>(m->mLevelOrder.size()))
        m->mLevelOrder[static_cast<size_t>(m->mLevel)] = -1;
    // With three levels, level 1 moves to level 2 and returns 1; finishing level 2 leads to the
    // stage step below.
    if (m->mLevel + 1 < LevelsOfCurrentStage(*m)) {
        m->mLevel++;
        return 1;
    }
    StageList* stages = Stages();
    const int stageCount = stages != nullptr ? stages->StageCount() : 0;
    if (m->mStage + 1 >= stageCount) return 2;
    m->mStage++;
    // BuildLevelOrder reads mStage, so the stage must be advanced first.
    BuildLevelOrder();
    m->mLevel = 0;
    return 0;
}

void UsersManager::AddLevelResult(int level) {
    ModeProgress* m = CurrentMode();
    if (m == nullptr || level == -1) return;
    // A new result starts with zero time and score and is added even when the level already has
    // one; FindLevelResult returns the first match.
    m->mLevelResults.push_back({level, 0, 0, false});
}

LevelResult* UsersManager::FindLevelResult(int level) const {
    ModeProgress* m = CurrentMode();
    if (m == nullptr) return nullptr;
    for (LevelResult& r : m->mLevelResults)
        if (r.mLevel == level) return &r;
    return nullptr;
}

int UsersManager::FirstMissingLevel(int count) const {
    for (int level = 0; level < count; level++)
        if (FindLevelResult(level) == nullptr) return level;
    // Returns -1 when every level below count has a result. For example, results for levels 0 and
    // 2 with count 3 give 1.
    return -1;
}

bool UsersManager::HasClothes(const std::string& name) const {
    const ModeProgress* m = CurrentMode();
    if (m == nullptr || name.empty()) return false;
    return std::find(m->mClothes.begin(), m->mClothes.end(), name) != m->mClothes.end();
}

void UsersManager::AddClothes(const std::string& name) {
    ModeProgress* m = CurrentMode();
    // A name already in the list is not added again.
    if (m == nullptr || HasClothes(name)) return;
    m->mClothes.push_back(name);
}

void UsersManager::SetMiniGameStarted(int i) {
    ModeProgress* m = CurrentMode();
    // State 1 means started and 2 means done. SetMiniGameStarted overwrites a done state with
    // started.
    if (m != nullptr && i >= 0 && i < ModeProgress::MINIGAME_COUNT) m->mMiniGames[i] = 1;
}

void UsersManager::SetMiniGameDone(int i) {
    ModeProgress* m = CurrentMode();
    if (m != nullptr && i >= 0 && i < ModeProgress::MINIGAME_COUNT) m->mMiniGames[i] = 2;
}

bool UsersManager::IsMiniGameDone(int i) const {
    const ModeProgress* m = CurrentMode();
    // With no mode, or an index out of range, a minigame counts as done and as not started.
    if (m == nullptr || i < 0 || i >= ModeProgress::MINIGAME_COUNT) return true;
    return m->mMiniGames[i] == 2;
}

bool UsersManager::IsMiniGameStarted(int i) const {
    const ModeProgress* m = CurrentMode();
    if (m == nullptr || i < 0 || i >= ModeProgress::MINIGAME_COUNT) return false;
    return m->mMiniGames[i] == 1;
}

}  // namespace Kavo
