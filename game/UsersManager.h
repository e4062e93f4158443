#pragma once
// The players of the machine: the list in "users.dat", which of them is
// current, each player's file named after the player, and the operations
// through which the board and the menus change the current player's progress
// in the current game mode. Both files live in the application-data folder.
//
// Damaged files never stop the game: a list, player file or score file that
// does not read cleanly is renamed aside (see SetAsideDamagedFile) and the
// defaults are used.
#include <functional>
#include <string>
#include <vector>

#include "game/PlayerProfile.h"

namespace Kavo {

class Buffer;
class CheckedReader;
class StageList;

class UsersManager {
public:
    static UsersManager& Instance();
    static void Release();

    // Reads "users.dat" and the current player's file. False when the list is
    // missing, unreadable or damaged (then the list is empty) or when the
    // current player's file could not be read.
    bool LoadUsers(const std::string& path);
    // Reads the current player's file into the current profile.
    bool LoadProfile();
    // Writes "users.dat" and the current player's file.
    void Save();
    // Clears the saved-board flag of the current mode record, then Save.
    void SaveWithoutBoard();
    // Owns the profile from now on and makes it current.
    void AddUser(PlayerProfile* profile);
    // AddUser for a player just named by the player; when a file of that name
    // exists (a player the list lost), it is read into the profile (true), or
    // set aside when damaged.
    bool AddNewPlayer(PlayerProfile* profile);
    // Deletes the profile at index (nothing outside the list); its file stays
    // on disk, renamed to "<name>.dat.deleted" (".deleted2" ... when taken).
    // The current index follows the player it named; deleting the current
    // player leaves none current.
    void DeleteUser(int index);
    void SetCurrentUser(int index) { mCurrentUser = index; }
    int CurrentUserIndex() const { return mCurrentUser; }
    int UserCount() const { return static_cast<int>(mUsers.size()); }
    PlayerProfile* GetUser(int index) const;
    PlayerProfile* CurrentUser() const { return GetUser(mCurrentUser); }
    // Names compared in lower case.
    bool HasUser(const std::string& name) const;
    // The current player's record of the current mode; null without a player.
    ModeProgress* CurrentMode() const;

    // The player file body. WriteProfile is false for a null profile.
    // ReadProfile reads a whole file and changes the profile only when the
    // file is sound; otherwise it returns false with the reason.
    static bool WriteProfile(const PlayerProfile* profile, Buffer& out);
    static bool ReadProfile(PlayerProfile* profile, Buffer& in, std::string* reason = nullptr);
    // The body of "users.dat". The names are not checked here (IsValidName).
    static void WriteUserList(const std::vector<std::string>& names, int current, Buffer& out);
    static bool ReadUserList(Buffer& in, std::vector<std::string>& names, int& current, std::string* reason);
    // A player name that names its own file in the data folder: 1 to 64
    // bytes, no '/', '\', ':', '.', '*', no control characters, and neither
    // "users" nor "scoretable" in any letter case.
    static bool IsValidName(const std::string& name);

    // Refreshes the current mode's saved board before each save while that
    // mode's saved-board flag is set (the board installs it).
    void SetBoardWriter(std::function<void(Buffer&)> writer) { mBoardWriter = std::move(writer); }
    // Takes the current mode's saved board each time a player file with that
    // mode's saved-board flag set has been read (the game hands it to its
    // board model).
    void SetBoardReader(std::function<void(Buffer&)> reader) { mBoardReader = std::move(reader); }
    // Where the level counts come from; the application's current stage list
    // unless set.
    void SetStageSource(std::function<StageList*()> source) { mStageSource = std::move(source); }

    // ---- progress of the current mode record (nothing without a player) ----
    void AddPearls(int n);
    void AddScore(int n);
    void SetGameType(int type);
    void ResetProgress();
    void BuildLevelOrder();
    void ClearSavedGame();
    void MarkSavedGame();
    bool IsLastLevelLeft() const;
    int CurrentLayoutIndex() const;
    void PostponeLevel();
    // 1 next level, 0 next stage, 2 the game is over.
    int AdvanceLevel();
    void AddLevelResult(int level);
    LevelResult* FindLevelResult(int level) const;
    int FirstMissingLevel(int count) const;
    bool HasClothes(const std::string& name) const;
    void AddClothes(const std::string& name);
    void SetMiniGameStarted(int i);
    void SetMiniGameDone(int i);
    bool IsMiniGameDone(int i) const;
    bool IsMiniGameStarted(int i) const;

    std::string mListPath;  // "users.dat"; nothing is saved while empty
    int mCurrentMode = 0;   // 0 simple, 1 adventure

    UsersManager() = default;
    ~UsersManager();
    UsersManager(const UsersManager&) = delete;
    UsersManager& operator=(const UsersManager&) = delete;

private:
    std::string ProfilePath(const PlayerProfile& profile) const;
    StageList* Stages() const;
    int LevelsOfCurrentStage(const ModeProgress& mode) const;
    void ClearUsers();
    // Writes "users.dat" alone.
    void SaveList();

    std::vector<PlayerProfile*> mUsers;
    int mCurrentUser = -1;
    std::function<void(Buffer&)> mBoardWriter;
    std::function<void(Buffer&)> mBoardReader;
    std::function<StageList*()> mStageSource;
};

}  // namespace Kavo
