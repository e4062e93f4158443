#pragma once
// The panel the board opens when a level is cleared: the level's score, the
// time bonus, the jewels found, the total and the game score, revealed one
// after the other under a particle burst each, beside the heroine in the
// clothes the player owns. The time bonus reaches the game score once: when
// its value is revealed, or when the panel closes before that.
#include <string>
#include <vector>

#include "effects/BoardEffects.h"
#include "effects/DrawObject.h"
#include "effects/ParticleSystemListener.h"
#include "game/ClothesCatalogue.h"
#include "game/FlyWidget.h"
#include "game/NumberLabelWidget.h"

namespace Kavo {

class GameApp;

class LevelCompleteWidget_t : public FlyWidget_t, public NumberLabelListener, public ParticleSystemListener {
public:
    // What the board hands over: jewels in the level, jewels found, jewel
    // score, pearls of the level, time bonus.
    enum { JEWELS_IN_LEVEL, JEWELS_FOUND, JEWEL_SCORE, LEVEL_PEARLS, TIME_BONUS, RESULT_COUNT };

    LevelCompleteWidget_t(const std::string& uiFile, GameApp* app, const int levelResults[RESULT_COUNT]);
    ~LevelCompleteWidget_t() override;

    void Update() override;
    void UpdateFrac(float fraction) override;
    void Draw(Graphics* g) override;
    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;
    void OnCountFinished(NumberLabelWidget* label) override { (void)label; }
    void OnEmitterProgress(int emitterIndex, float progress) override;
    void DumpState(std::string& controls) override;

    // Starts the burst over a label; its end reveals the label.
    void AddLabelParticles(Widget* label);
    // The board says whether the whole game is complete; the panel keeps it.
    void SetGameComplete(bool complete) { mGameComplete = mGameCompleteCopy = complete; }
    // Stacks labels in a rectangle of the panel: equal gaps below each,
    // every label centred in the rectangle's width.
    static void StackLabels(const std::vector<Widget*>& labels, int x, int y, int width, int height);

    GameApp* mApp;
    int mRevealMarker = 5;  // 5 until the first burst started, then 0
    Widget* mScoreValue = nullptr;
    Widget* mTotalValue = nullptr;
    Widget* mGameScoreValue = nullptr;
    Widget* mTimeValue = nullptr;
    Widget* mPearlsValue = nullptr;
    Widget* mRevealOrder[5] = {};  // score, time, pearls, total, game score
    std::vector<Widget*> mLabels;   // the value labels, then the captions
    std::vector<Widget*> mButtons;  // "Ok"
    int mResults[RESULT_COUNT] = {};
    ObjectsManager mEffects;
    bool mRevealed = false;
    int mRevealIndex = 0;
    DressedGirl mGirl;
    ValueFader mAlpha{0.0f, 255.0f, 5.1f, false};
    bool mGameComplete = false;
    bool mGameCompleteCopy = false;
    bool mTimeBonusAdded = false;

private:
    void AddTimeBonus();
};

}  // namespace Kavo
