#pragma once
// The game's application object: the framework's application with the game's
// values, start-up (logos, title, loading thread), the screens it owns and
// switches between, message boxes and the player-name dialog.
#include <mutex>
#include <string>
#include <vector>

#include "app/KavoAppBase.h"
#include "game/BaseDialogWidget.h"
#include "game/IceWidget.h"
#include "game/StageList.h"
#include "game/StateDump.h"
#include "resources/IniFile.h"

class Stg_t;

namespace Kavo {

class HelpWidget_t;
class ImagesManager;
class LogosScreen;
class MainScreen;
class PlayerProfile;
class TitleScreen;
class UserNameDialog;

// The scoring values of section "Bonuses" of "data/settings.txt".
struct GameBonuses {
    int mTimeBonus = 1000;
    int mBonusSimple = 150;
    int mBonusSeason = 400;
    int mBonusFlower = 350;
    int mBonusGold = 500;
    int mBonusMinigame = 2000;
    void Read(IniFile_t& settings);
};

class GameApp : public KavoAppBase, public TransitionCallback, public IceWidgetListener {
public:
    // Sets the game's values, loads the terms and opens the sound storages;
    // fills the rasteriser's triangle table once, before anything draws.
    GameApp();
    ~GameApp() override;

    void UpdateFrames() override;
    void LoadingThreadCompleted() override;
    void InitHook() override;
    void ShutdownHook() override;
    // In the start-up folder with its archive open: reads the terms found there.
    void PreDisplayHook() override;
    void LoadingThreadProc() override;
    // The loading thread's work: resource groups, then the screens.
    void LoadAndBuildScreens();
    // The game shows its own screens instead of the framework's dialogs.
    Dialog* NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                      const std::string& footer, int buttonMode) override;
    // The game plays its sounds through its own sound system.
    void PlaySample(int id) override { (void)id; }
    void GotFocus() override;
    void LostFocus() override;
    void DialogButtonClicked(int dialogId, int buttonId) override {
        (void)buttonId;
        KillDialog(dialogId);
    }

    // Reads "termins.txt" of the current folder afresh; the window is named
    // by its "GameName".
    void LoadTerms();

    void OnIceCovered() override;
    void OnIceMelted() override;

    // After the last logo: the manifest, the "Init" and "TitleScreen" groups,
    // the title screen, players and scores, then the loading thread.
    void StartAfterLogos();
    void ReleaseTitleResources();
    // Starts the transition of that id (2..30).
    void SwitchScreen(int transitionId);

    bool IsAdventureMode() const { return mGameMode == 1; }
    // The stage list of the game mode being played.
    StageList* CurrentStageList() { return mGameMode == 1 ? &mAdventureStages : &mSimpleStages; }
    // Plays a wave with the "base" description's settings (base true) or the
    // description of that name; the sound id, 0 when nothing plays.
    int PlaySound(const std::string& name, bool base);
    // Every effect fades out over 300 ms.
    void FadeOutEffects();
    // The background music fades out over 500 ms.
    void StopMusic();

    // Kinds 1..7; true when the player answered with the first button. A
    // subject fills the "%s" of the message (the player about to be deleted).
    // Tests answer in place of the player.
    virtual bool ShowMessageBox(int kind, const std::string& subject = std::string());
    // Opens the player-name dialog (id 101) for listener; purpose 1: asked by a
    // play button.
    void ShowUserNameDialog(DialogListener* listener, int purpose);
    // The name typed into the last name dialog, and why it was asked.
    std::string NameDialogText();
    int NameDialogPurpose();
    // The name dialog while it is open, else null.
    UserNameDialog* CurrentNameDialog();
    // A valid, free name becomes a new current player (saved at once) with
    // the application's volumes; otherwise message box 2 and false. A file
    // of that name the player list lost gives the player their progress back.
    bool CreatePlayer(const std::string& name);
    // A player's tile set, stage and level inside the lists there are, score
    // and pearls not below 0; after every load of a player file.
    void ClampProgress(PlayerProfile& player);
    // Warnings about the save files for the player (a damaged file set aside,
    // a save that failed). They are collected and shown together in one box
    // ("UI/noticebox.txt") as soon as the game's panels can be shown and no
    // screen change runs; until then they wait. Any thread.
    void AddFileNotice(const std::string& text);
    std::vector<std::string> PendingFileNotices();
    // The first failed save of a run is also told to the player.
    void SaveFailed(const std::string& path, const std::string& why) override;
    // The main menu's panels.
    void ShowSelectGamePanel(DialogListener* listener);
    void ShowOptions();
    // The help book, centred, over everything (the main menu also gives it
    // the focus).
    HelpWidget_t* ShowHelp(bool focus);
    void ShowChangeUser(DialogListener* listener);

    // Closes the open tip (dialog 1024) and marks it shown for the current
    // player; with onlyIfOld a tip open for 500 ticks or fewer stays.
    void CloseTip(bool onlyIfOld);
    // The open tip's number; 22 when none is open.
    int CurrentTipNumber();

    // The screen a transition goes to / comes from; null when not built.
    BaseDialogWidget* TransitionScreen(int transitionId, bool incoming);
    // Every tick while the music nudge runs (GotFocus).
    void MusicNudgeTick();
    // Every tick: the waiting file notices in one box once it can be shown.
    void ShowFileNotices();

    BaseDialogWidget* mBoardScreen = nullptr;
    BaseDialogWidget* mMainScreen = nullptr;  // the MainScreen
    BaseDialogWidget* mHighScores = nullptr;
    BaseDialogWidget* mMapScreen = nullptr;
    BaseDialogWidget* mSimpleScreen = nullptr;
    IceWidget* mIceWidget = nullptr;
    TitleScreen* mTitleScreen = nullptr;
    BaseDialogWidget* mHistoryScreen = nullptr;
    BaseDialogWidget* mGameOverScreen = nullptr;
    LogosScreen* mLogosScreen = nullptr;
    BaseDialogWidget* mComicScreen = nullptr;
    BaseDialogWidget* mClothesScreen = nullptr;
    int mLastTransition = 0;
    BaseDialogWidget* mIncoming = nullptr;
    BaseDialogWidget* mOutgoing = nullptr;
    UserNameDialog* mNameDialog = nullptr;
    int mGameMode = 0;  // 0 simple, 1 adventure

    StageList mAdventureStages;  // "stages/stages.txt"
    StageList mSimpleStages;     // "stages/stagessimple.txt"
    IniFile_t mSettings;         // "data/settings.txt"
    GameBonuses mBonuses;
    ImagesManager* mImagesManager = nullptr;
    Stg_t* mDescrStorage = nullptr;
    Stg_t* mWaveStorage = nullptr;
    int mNudgeSteps = 0;
    int mNudgeStep = 1;
    int mNudgeSaved = 0;
    // The loading thread found an error in the "Game" group.
    std::atomic<bool> mGameLoadFailed{false};
    // The loading thread met a damaged UI description: once it has finished,
    // the main thread shows the posted box and ends the game (code 1).
    std::atomic<bool> mUiDataFailed{false};
    StateDumper mStateDumper;
    // Warnings waiting for their box, and whether a failed save was told.
    std::mutex mNoticeLock;
    std::vector<std::string> mFileNotices;
    bool mSaveFailureTold = false;
    // Tests build the screens themselves; start-up is then theirs.
    bool mBuildScreens = true;
};

// The game application, set by its constructor.
extern GameApp* gGameApp;

}  // namespace Kavo
