#pragma once
// One player's saved state: the two volumes and one progress record per game
// mode (0 simple, 1 adventure).
#include <cstdint>
#include <string>
#include <vector>

namespace Kavo {

// A simple-mode level that is open, with its bests.
struct LevelResult {
    int mLevel = 0;      // running level number over all stages
    int mBestTime = 0;   // update ticks, 0 none
    int mBestScore = 0;  // 0 none
    bool mFast = false;

    bool operator==(const LevelResult&) const = default;
};

class ModeProgress {
public:
    static constexpr int TIP_COUNT = 22;
    static constexpr int MINIGAME_COUNT = 20;

    ModeProgress() { Reset(); }
    void Reset();
    bool operator==(const ModeProgress&) const = default;

    int mPearls;  // pearls of the level in play, never below 0
    int mStage;   // index into the stage list of this mode
    int mScore;   // never below 0
    int mLevel;   // index of the level within the stage
    int mTileSet;
    bool mInProgress;
    bool mSavedBoard;  // a level in play is saved with the record
    int mGameType;     // which level list of each stage; not saved
    int mTimeLeft;     // update ticks
    std::vector<int> mLevelOrder;  // level to play per position; -1 done
    bool mHelpHidden;
    bool mOnePairHidden;
    int mGarmentJewels;
    int mLevelGarmentJewels;
    int mLevelScoreJewels;
    bool mTipsShown[TIP_COUNT];
    int mRoomGameValue;  // handed to the hidden-object game; not saved
    bool mMarkBlocked;
    std::vector<std::string> mClothes;  // names of garments owned
    std::vector<int> mGarmentsWon;      // catalogue indexes, oldest first
    uint8_t mMiniGames[MINIGAME_COUNT];  // 0 not played, 1 started, 2 done
    std::vector<LevelResult> mLevelResults;
    // The saved board of this mode as it stands in the player file; written
    // after the record while mSavedBoard is set.
    std::vector<uint8_t> mBoardBytes;
};

class PlayerProfile {
public:
    float mSfxVolume = 0.5f;
    float mMusicVolume = 0.4f;
    std::string mName;
    ModeProgress mModes[2];

    // False while the profile's file exists on disk but has not been read:
    // such a profile must never be written over that file.
    bool mFileKnown = false;
};

}  // namespace Kavo
