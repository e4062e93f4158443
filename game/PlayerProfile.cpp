/*
 * Returns a mode's progress record to its new-game state; the constructor calls it, so a fresh
 * record and a reset one compare equal.
 */
#include "game/PlayerProfile.h"

#include <algorithm>

namespace Kavo {

void ModeProgress::Reset() {
    mPearls = 0;
    mStage = 0;
    mScore = 0;
    mLevel = 0;
    mTileSet = 0;
    mInProgress = false;
    mSavedBoard = false;
    mGameType = 0;
    mTimeLeft = 0;
    mLevelOrder.clear();
    mHelpHidden = false;
    mOnePairHidden = false;
    mGarmentJewels = 0;
    mLevelGarmentJewels = 0;
    mLevelScoreJewels = 0;
    std::fill(std::begin(mTipsShown), std::end(mTipsShown), false);
    // These two are the only members that do not reset to zero, false or empty.
    mRoomGameValue = 2;
    mMarkBlocked = true;
    mClothes.clear();
    mGarmentsWon.clear();
    std::fill(std::begin(mMiniGames), std::end(mMiniGames), uint8_t(0));
    mLevelResults.clear();
    mBoardBytes.clear();
}

}  // namespace Kavo
