#pragma once
// The stages and levels of a game: a stage list names the stage files, each
// stage file describes one stage (name, background, person, story dialogs,
// minigames, jewels, garments) and its levels. Also the board's music list.
// Every file is a sectioned text file, whose sections and keys come in
// ascending name order with letter case ignored: Level10 comes before Level2.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IniFile_t;

namespace Kavo {

struct LevelEntry {
    std::string mName;    // term key of the level's name, trimmed
    std::string mLayout;  // file under "Layouts/"
    int mClothesCount = 3;
    int mBonusCount = 5;
    int mType = 0;  // board kind: 0 usual, 1 swap collection, 2 one collection
    // Minutes, 1 to MAX_LEVEL_MINUTES (a time bonus of 1000 a minute left
    // stays inside an int).
    static constexpr int MAX_LEVEL_MINUTES = 300;
    int mTime = 20;
};

struct StageGame {
    int mLevel = 0;     // after this level (0-based)
    int mMiniGame = 0;  // this minigame is played
};

class Stage {
public:
    // The most level sections a stage file may hold, and the most parts each
    // of its lists ("Games", "Levels", "Dialogs", "Jewels", "Clothes") may
    // name. The shipped stages have a few of each; beyond these the file is
    // taken as damaged.
    static constexpr int kMaxLevels = 500;
    static constexpr int kMaxListParts = 500;
    // The longest stage file, in bytes (the shipped ones are below 1 kB).
    static constexpr long kMaxFileBytes = 1 << 20;

    Stage() = default;
    // A copy of every field, its levels copied too.
    Stage(const Stage& other);

    // Reads one stage file; a file that cannot be read gives a stage with no
    // levels, the person shown from the first level and 100 a score jewel.
    // A file beyond the limits (kMaxFileBytes before it is read, the counts
    // before anything is built) is refused: false, with the reason (naming
    // the file and the limit) in `error`, and the stage is left empty.
    bool Read(const std::string& path, std::string* error = nullptr);
    // Same, from a document already read; `path` names it in the reason.
    bool Read(IniFile_t& file, const std::string& path = std::string(), std::string* error = nullptr);

    // Levels of game type 1 or 2, and of list 0 for any other type.
    int GameCount(int type) const;
    // Null for an index outside the chosen list.
    LevelEntry* GetLevel(int index, int type) const;
    bool HasDialogBefore(int level) const;
    std::string DialogNameFor(int level) const;
    std::string DialogFileFor(int level) const;
    // The minigame played after the level, -1 when none.
    int MiniGameAfter(int level) const;

    std::vector<std::unique_ptr<LevelEntry>> mLevels[3];  // per game type
    std::vector<StageGame> mGames;
    int mPersAppear = 0;  // first level (0-based) that shows the person
    std::string mPers;
    std::string mName;
    std::string mBack;
    std::vector<std::string> mClothes;
    int mScoresForJewel = 100;
    std::vector<int> mDialogLevels;
    std::vector<std::string> mDialogNames;
    std::vector<std::string> mDialogFiles;
    std::vector<std::string> mJewels;

private:
    const std::vector<std::unique_ptr<LevelEntry>>& List(int type) const;
};

class StageList {
public:
    // The most stages a list may name (the shipped lists name four).
    static constexpr int kMaxStages = 500;

    // Reads the list and every stage file it names (paths relative to the
    // program folder); a list that cannot be read gives no stages. A stage
    // file named by several entries is read once (by the file layer's name
    // for it: letter case and separators do not count), and each entry gets
    // a stage of its own. A list beyond kMaxStages, or naming a stage file
    // beyond the stage's limits, is refused before it grows: false, no
    // stages, and mLoadError names the file and the limit.
    // `stop`, when given, is asked before each entry: once it answers true
    // the reading ends there, with no stages and true (nothing was found
    // damaged); the caller is on its way out.
    bool Load(const std::string& path, const std::function<bool()>& stop = nullptr);
    void Clear() { mStages.clear(); }

    int StageCount() const { return static_cast<int>(mStages.size()); }
    // Null outside the list.
    Stage* GetStage(int index) const;
    // Levels of every stage for the current game type.
    int TotalLevels() const;
    // Running number of a level over all stages; a stage beyond the list
    // gives the total.
    int LevelNumber(int stage, int level) const;
    // Null when n is negative or not below the total.
    LevelEntry* LevelAt(int n) const;
    // {stage, level} of running number n; {0, 0} when n is outside.
    std::pair<int, int> StageAndLevelOf(int n) const;

    std::vector<std::unique_ptr<Stage>> mStages;
    int mGameType = 0;
    std::string mLoadError;  // why the last Load refused its list
};

// The board's music: groups of track names.
class MusicList {
public:
    void Load(const std::string& path);
    void Load(IniFile_t& file);

    std::vector<std::vector<std::string>> mGroups;
};

// The one music list of the game.
MusicList& TheMusicList();

}  // namespace Kavo
