#pragma once
// The in-game screen of the tile board: built from "ui/board.txt", it drives
// the board model of the level's game type, shows time, matches and tiles,
// runs the board's effects, the jewels and the level-name banner, keeps the
// score in the player's progress and opens the panels of the level.
//
// Files: BoardWidjet.cpp (construction, level start, update, drawing),
// BoardReactions.cpp (the model's and the effects' reports, scoring),
// BoardInput.cpp (buttons, keys, mouse, panels and their close),
// BoardState.cpp (the test hooks).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/BackShadow.h"
#include "board/BoardAppearEffect2.h"
#include "board/BoardJewels.h"
#include "board/GameBoardArt.h"
#include "game/BoardStatus.h"
#include "board/Layout.h"
#include "board/LayoutListener.h"
#include "effects/BoardEffects.h"
#include "effects/DrawObject.h"
#include "effects/EffectRemover.h"
#include "effects/EffectSinus.h"
#include "effects/CollectionBlowEffect.h"
#include "effects/LineMoveObj.h"
#include "effects/ParticleEffects.h"
#include "effects/Picture.h"
#include "game/BaseDialogWidget.h"
#include "game/KeptFrame.h"
#include "game/PageBook.h"
#include "minigames/MiniGame.h"
#include "game/ProgressBar.h"
#include "game/StateDump.h"
#include "widgets/ButtonListener.h"

namespace Kavo {

class ButtonHint;
class ButtonWidget;
class Checkbox;
struct ClothesItem;
class GameApp;
class HyperlinkWidget;
class UiLoader;
struct LevelEntry;
struct Person;
class Stage;

// The panels the board opens that other parts of the game build. The game
// installs its own; tests put stand-ins in place. A null panel is not opened.
class BoardPanels {
public:
    virtual ~BoardPanels() = default;
    // The level-complete panel (dialog 15) with the five level results.
    virtual Dialog* MakeLevelComplete(DialogListener* listener, const int results[5], const std::string& levelName,
                                      bool gameComplete) = 0;
    // The pause panel (dialog 103).
    virtual Dialog* MakePause(DialogListener* listener) = 0;
    // The in-game menu (dialog 55).
    virtual Dialog* MakeGameMenu(DialogListener* listener) = 0;
    // The high-score table with that row highlighted (dialog 111).
    virtual Dialog* MakeHighScores(DialogListener* listener, int row) = 0;
    // Why a level cannot be played, with one answer (dialog 307).
    virtual Dialog* MakeDataError(DialogListener* listener, const std::string& text) = 0;
};

// The game's panels.
std::unique_ptr<BoardPanels> MakeGameBoardPanels();

class BoardWidjet_t : public BaseDialogWidget,
                      public LayoutListener,
                      public SwapListener,
                      public HistoryListener,
                      public MiniGameListener,
                      public EffectRemoverListener,
                      public LineMoveObjListener,
                      public BoardAppearEffect2Listener,
                      public JewelInGameListener,
                      public ObjectsManagerListener,
                      public EffectGoListener,
                      public StuffValueListener,
                      public BonusChangeListener,
                      public BoardStatus {
public:
    // Dialog ids the screen opens or answers.
    enum {
        kDlgNoMoreMoves = 10,
        kDlgTryMoreAsk = 11,
        kDlgNone14 = 14,
        kDlgLevelComplete = 15,
        kDlgTryMore = 16,
        kDlgGameMenu = 55,
        kDlgOnePairLeft = 102,
        kDlgPause = 103,
        kDlgHighScores = 111,
        kDlgLose = 305,
        kDlgDeadEnd = 306,
        kDlgLayoutError = 307,
        kDlgHelp = 333,
        kDlgLevelName = 444,
        kDlgEndWithScore = 999,
    };
    enum { kBtnShuffle = 1, kBtnHint = 2, kBtnUndo = 3, kBtnSkipGame = 4, kBtnSkipDialog = 5, kBtnGameMenu = 777 };
    // The dead-end panel's own button beside replay (1), new board (2) and quit (3).
    enum { kDeadEndUndo = 4 };

    explicit BoardWidjet_t(GameApp* app);
    ~BoardWidjet_t() override;

    // ---- screen ----
    void Update() override;
    void UpdateFrac(float fraction) override;
    void Draw(Graphics* g) override;
    // Over the picture it left, the board redraws just where what it draws
    // changed (most frames: nothing, or a digit of the clock).
    void DrawAll(WidgetFlagState* state, Graphics* g) override;
    // The same with the panels over it and its shadow: a still panel over a
    // board at rest draws nothing again.
    bool DrawWithAbove(WidgetFlagState* state, Graphics* g, const std::function<void()>& above) override;
    void MarkDirtyFull() override;
    void MarkAllDirty() override;
    void DrawOverlay(Graphics* g, int priority) override;
    void KeyUp(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    void MouseDrag(int x, int y) override;
    void OnEnter() override;
    void OnLeave() override;
    void DumpState(std::string& controls) override;

    // ---- listeners of the controls ----
    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;
    void ButtonRecharged(int id) override;
    void CheckboxChecked(int id, bool checked) override;
    void DialogButtonClicked(int dialogId, int buttonId) override;

    // ---- level ----
    // False when the level's layout cannot be loaded: the level is refused
    // (RefuseLevel) and nothing of it starts.
    bool StartLevel(bool newLevel);
    // The player is told why the level cannot be played (dialog 307); its
    // close, or at once without a panel, goes back to the screen before.
    void RefuseLevel(Layout_t& model);
    void LeaveRefusedLevel();
    // The saved board a save writes: the model in play, while a level runs.
    void InstallBoardWriter();
    void RemoveBoardWriter();
    void ShowLevelName();
    void UpdateTimeLabel(int ticks);
    void UpdateButtons();
    void ShowControls(bool show);
    void FadeHudIn(bool withNames, float frames, float start);
    void FadeHudOut(float frames, float start);
    void ShowShadow(int maximumAlpha);
    void StartTransitionShadow();
    void PlayBoardMusic();
    Layout_t& GetLayout();
    void CheckBoardState();
    void ApplyUndoPenalty();
    void ShowPairEffects(int value);
    void AwardMinigameBonus();
    void SetPaused(bool paused) override;
    int GetBoardState() const override { return mState; }
    // State 4 opens the banner after its first 150 ticks; state 0 shows it.
    bool IsLevelNameDue() const override { return mState == 4 || mState == 0; }
    bool IsPaused() const override { return mPauseCount > 0; }
    bool IsLevelRunning() const override { return mState == 3 && !mLevelEnded; }
    void ShowFlyMessage(const std::string& termKey, int dialogId);
    void ShowOnePairLeft();
    void ShowLosePanel();
    // No pair is left and no shuffle can free one: the panel says so and
    // offers Undo, replay and a new board.
    void ShowDeadEnd();
    // The level has ended: the board is cleared or the time is up.
    bool LevelOver() const { return mLevelEnded || mTimeUp; }
    // The board takes a move (a click on a tile, Shuffle, Undo, Hint): in
    // play, the level not over and no move in flight.
    bool TakesMoves();
    // The Undo button's move: the newest step goes back with its credits.
    void UndoMove();
    // Writes the player files; while a model operation runs, once it has
    // returned (see ModelOperation).
    void SaveProgress();
    // Lives while the screen has the model run an operation (a click, the
    // end of a swap, a change or a move). The model reports a move's scoring
    // before it pushes the move's undo step, so a save asked for meanwhile
    // waits for the end of the operation: the saved board then holds the
    // taken tiles together with the step that brings them back.
    class ModelOperation {
    public:
        explicit ModelOperation(BoardWidjet_t& board);
        ~ModelOperation();
        ModelOperation(const ModelOperation&) = delete;
        ModelOperation& operator=(const ModelOperation&) = delete;

    private:
        BoardWidjet_t& mBoard;
    };
    void OpenLevelCompletePanel();
    // Tip n beside (x, y): adventure mode only, once per player unless forced,
    // and never on a tile (board/BoardTips.h); true when it opened.
    bool ShowTip(int tip, int x, int y, bool force, int value);
    // Help page p (15..18) over the board: adventure mode only, once per player.
    void ShowHelpPage(int page);
    void CloseTip(bool onlyIfOld);
    // The text of a time in ticks: "%d : %d", seconds below 10 with a 0.
    static std::string TimeText(int ticks);
    // The time bonus of the level in the current mode.
    int TimeBonus() const;

    // ---- LayoutListener ----
    void OnPairRemoved(CellRecord* tile) override;
    void OnSelect(CellRecord* tile) override;
    void OnNoMoreMoves() override;
    void OnBlockedClick() override;
    void OnLevelCleared() override;
    void OnSwapStart(CellRecord* a, CellRecord* b, CellRecord* bonus) override;
    void OnRemoverStart(const CellList& tiles, CellRecord* bonus) override;
    void OnChangeStart(const CellList& tiles, CellRecord* bonus) override;
    void OnSwapDone() override;
    void OnChangeDone() override;
    void OnRemoverDone() override;
    void OnShuffleFinished() override;
    void OnBonusTile(int kind, CellRecord* tile) override;
    void OnBonusCancelled(int kind, CellRecord* tile) override;
    void DrawLayer(int layer, Graphics* g) override;
    void DrawTileOverlay(Graphics* g, CellRecord* tile) override;
    void OnComboMode(CellRecord* tile) override;
    void OnTargetsChanged(const CellList& tiles, int unused) override;
    void OnTargetCount(const CellList& tiles) override;
    void OnOneCollStep(const CellList& layerTiles, const CellList& second) override;
    void OnTargetAppear(const std::vector<SwapMove>& moves) override;

    // ---- effects, jewels, bar ----
    void OnAppearFinished() override;
    void OnJewelFound(BoardJewel* jewel) override;
    void OnJewelShown() override;
    void OnObjectAdded(DrawObject* obj) override;
    void OnObjectRemoved(DrawObject* obj) override;
    void OnAllObjectsRemoved() override;
    void OnEffectGoFinished(EffectGo* effect) override;
    void OnEffectGoDelayElapsed(EffectGo* effect) override;
    void OnValueReached(ProgressBar* bar) override;
    void OnBonusChangeDone() override;
    void OnSwapEffectDone() override;
    // ---- story pages and minigames ----
    void OnPageItemStart(int item) override;
    void OnBookEnd() override;
    void OnMiniGameFinished() override;
    // Goes on as after a skipped minigame: the HUD and controls back, the banner.
    void ResumeAfterMinigame();
    void OnRemoverFinished() override;
    void OnRemoverTargetReached(EffectRemover* remover, int targetIndex) override;
    // The change effect ended: "ChangeDone", the collection is updated.
    void OnChangeEffectDone();
    // Open items of the design that nothing in the game starts.
    void OnScatterBonus(int type, int x, int y);
    void OnLineMoveArrived(LineMoveObj* flyer) override;
    // A layout added on top of the board: the staging model loads and deals
    // it and fades it in; when the adding is done it joins the model.
    void OnLoadNextLayout(const std::string& layout);
    void OnAddLayoutDone();
    // One tick of the collection bursts; the last one gone, the board is checked.
    void UpdateBlowEffects();

    // ---- helpers ----
    int PlaySound(const std::string& name);
    bool IsAdventure() const;
    // A tile's face fading away where the tile was.
    void FadeTile(const CellRecord* tile, int delay, int ticks);
    void ClearSelectionEffects() { mSelectionEffects.Clear(); }
    // The board state as JSON (QUILLORY_BOARD_STATE).
    std::string BuildBoardState();
    // Writes it when the hook is on and the state changed.
    void WriteBoardState();
    void DeleteBonusModeEffect();
    // Puts an announcement in the middle of the screen.
    EffectGo* AddGo(MemoryImage* image, int hold, int fade);
    // The first obtainable clothes item of the stage (cost > 0), or null.
    ClothesItem* FirstObtainableClothes();
    // Can still be won: available, with a cost, not owned yet.
    bool IsObtainable(const ClothesItem* item) const;

    // ---- fields ----
    int mMouseX = 0, mMouseY = 0;
    GameApp* mApp;
    int mState = 2;
    HyperlinkWidget* mLevelNameLabel = nullptr;
    HyperlinkWidget* mGameTypeLabel = nullptr;
    HyperlinkWidget* mTimeLabel = nullptr;
    HyperlinkWidget* mMatchesLabel = nullptr;
    HyperlinkWidget* mTilesLabel = nullptr;
    HyperlinkWidget* mTimeCaptionLabel = nullptr;
    HyperlinkWidget* mShowFree1Label = nullptr;
    HyperlinkWidget* mShowFree2Label = nullptr;
    ButtonWidget* mShuffleButton = nullptr;
    ButtonWidget* mUndoButton = nullptr;
    ButtonWidget* mSkipGameButton = nullptr;
    ButtonWidget* mSkipDialogButton = nullptr;
    ButtonHint* mHintButton = nullptr;
    Checkbox* mFreeTilesBox = nullptr;
    std::vector<HyperlinkWidget*> mLabels;
    int mPauseCount = 0;
    int mTimer = 180000;
    int mTimerStep = -1;
    int mTickCounter = 0;
    LevelEntry* mJewelLevel = nullptr;
    LevelEntry* mLevel = nullptr;
    std::unique_ptr<UiLoader> mLoader;
    std::unique_ptr<BoardAppearEffect2> mAppearEffect;
    std::unique_ptr<BoardAppearEffect2> mRetiredAppear;  // finished during its own update
    int mPairValue = 0;
    bool mEffectsRunning = false;
    std::unique_ptr<Shadow> mShadow;
    std::unique_ptr<BackShadow> mTransitionShadow;
    bool mTimerFrozen = false;
    int mDisplayedTime = 0;
    // Jewels in the level, jewels found, jewel score, pearls of the level,
    // time bonus.
    int mLevelResults[5] = {0, 0, 0, 0, 0};
    bool mPanelOpened = false;
    ObjectsManager mTileEffects;
    ObjectsManager mScoreEffects;
    ObjectsManager mJewelEffects;
    std::unique_ptr<EffectMode> mBonusModeEffect;
    ObjectsManager mSelectionEffects;
    Layout_t mStagingModel;
    bool mLevelEnded = false;
    // The time ran out in this level (the time-up announcement started).
    bool mTimeUp = false;
    bool mPartnerHintGiven = false;
    int mAdvanceResult = 1;
    int mStageIndex = 0, mLevelIndex = 0;
    Stage* mStage = nullptr;
    std::vector<ClothesItem*> mStageClothes;
    FadingPicture mPersonPicture;
    const Person* mPerson = nullptr;
    bool mStoryDialogShown = false;
    int mMiniGameType = -1;
    // Ends the running minigame reported (the board state dump shows it).
    int mMiniGameReports = 0;
    FadingPicture mHudPictures[2];
    int mMatchingView = 0;
    int mMode = 0;
    FadingPicture mGameTypePicture;
    ProgressBar mClothesBar;
    int mClothesCost = 0;
    FadingPicture mGirlPicture;
    Picture mClothesPicture;
    bool mJewelTipPending = false;
    int mJewelTipCounter = 0;
    int mCollappearSound = 0;
    Color mNormalTimeColor;

    // Of our own.
    BoardJewels mJewels;
    GameBoardArt mArt;
    bool mLeftForClothes = false;
    // The transition that brought the screen in (not the clothes screen's
    // return); a refused level goes back the same way.
    int mEnteredBy = 0;
    // Why the current level could not be started; empty while it plays.
    std::string mLayoutError;
    MemoryImage* mComboImage = nullptr;
    MemoryImage* mShadeImage = nullptr;
    std::unique_ptr<BoardPanels> mPanels;
    // Plays a sound by name through the game's "base" description; tests
    // put a recorder in place.
    std::function<int(const std::string&)> mPlaySound;
    std::function<bool(int)> mIsSoundPlaying;
    // "Next track" asked for by the music's completion callback on the sound
    // worker thread; the next Update plays it on the main thread.
    std::atomic<bool> mNextTrackQueued{false};
    std::vector<std::unique_ptr<CollectionBlowEffect>> mBlowEffects;
    PageBook mPageBook;
    std::unique_ptr<MiniGame> mMiniGame;
    // The minigame factory; tests put their own in place.
    std::function<MiniGame*(int)> mMakeMiniGame;
    std::function<bool(int)> mIsRoomGame;
    // Where the tips the board offers may open beside the layout when their
    // own place lies on tiles ("TipPlace1", ... of ui/board.txt).
    std::vector<Point> mTipPlaces;
    // Model operations running (ModelOperation) and whether a save waits
    // for their end.
    int mModelOperations = 0;
    bool mSaveOwed = false;
    // The tiles the remover flies to, in target order.
    std::vector<int> mRemoverTargets;
    int mTrackCounter = -1;
    StateDumper mBoardDump{"QUILLORY_BOARD_STATE"};
    // Whether the first thing drawn covers every pixel without a see-through
    // one (the black ground, or an opaque background over all of it).
    bool OpaqueBackdrop() const;
    // Whether the current background covers the whole screen.
    bool BackCovers() const;
    KeptFrame mKept;
};

// The screen whose music the completion callback chains; set while it plays.
extern std::atomic<BoardWidjet_t*> gMusicBoard;

// QUILLORY_TEST_BOARD=simple|adventure:LAYOUT: a fresh player starts on that
// mode's first level with that layout as soon as the game has loaded. False
// when the variable is not set (or names no known mode), and when the board
// cannot start: no board screen, no player "Tester", or no first level in
// that mode's stage list.
bool StartTestBoard(GameApp& app);
bool TestBoardRequested();

}  // namespace Kavo
