/*
 * Runs the tile-board screen. The constructor wires widgets from ui/board.txt and gives one art
 * set to all three board models. OnEnter starts music and calls StartLevel, and each Update tick
 * drives a state machine held in mState, along with the model that mMode selects, the jewels,
 * shadows and effects. StartLevel reads the current mode's progress, stage and level, then loads
 * and shuffles the layout; it either refuses the level or arms the timer, person picture, story
 * pages and minigame. Drawing goes through mKept with the backdrop's opacity, and the shadows are
 * painted in DrawOverlay after Draw queues an overlay. The save hook and gMusicBoard both point at
 * this screen and are dropped in OnLeave and the destructor, while a finished track only sets an
 * atomic flag that the next Update turns into a new track.
 */
#include "board/BoardWidjet.h"

#include <algorithm>

#include "app/Common.h"
#include "board/Backgrounds.h"
#include "board/BoardTips.h"
#include "board/ButtonHint.h"
#include "board/LayoutMemory.h"
#include "board/LayoutNameWidget.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"
#include "board/Tileset.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "game/ClothesCatalogue.h"
#include "game/GameApp.h"
#include "game/PersonCatalogue.h"
#include "game/ResourceIds.h"
#include "game/StageList.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/MinigameFactory.h"
#include "sound/SoundSystem.h"
#include "ui/UiLoader.h"
#include "widgets/Checkbox.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

// Written on the main thread and read by the sound completion callback, hence atomic;
// PlayBoardMusic sets it, and OnLeave and the destructor clear it when it still points at that
// screen.
std::atomic<BoardWidjet_t*> gMusicBoard{nullptr};

namespace {

// The dynamic_cast gives null when the resource is not a MemoryImage, so a picture can be left
// without an image; the bottom HUD placement checks mImage for that.
MemoryImage* ResourceMemoryImage(const char* name) {
    return dynamic_cast<MemoryImage*>(ResourceImageById(ResourceIdByName(name)));
}

// An image of the board's own under "images/board/", through the images
// manager's group "".
MemoryImage* BoardImage(const std::string& path) {
    RegisterSpriteImage(path, "", "");
    return GetResourceImage(SpriteCache::GetImagesManager(), path);
}

std::string Term(const char* key) { return TermTable::Instance()->GetText(key); }

// Falls back to 768 rows when no application object exists yet; used to sit the bottom HUD strip
// on the lower screen edge.
int ScreenHeight() { return gAppBase != nullptr ? gAppBase->mHeight : 768; }

// The music's completion callback: runs on the thread that stopped the
// track (the sound worker when it ended by itself). It only asks the screen
// for the next track.
int OnTrackFinished(int, int) {
    if (BoardWidjet_t* board = gMusicBoard.load()) board->mNextTrackQueued = true;
    return 0;
}

}  // namespace

// Order matters here: the UI loader must exist before any RequireWidget, and the time label's
// colour is copied before UpdateTimeLabel can turn it red.
BoardWidjet_t::BoardWidjet_t(GameApp* app) : BaseDialogWidget(1, false), mApp(app) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_UPDATE | WIDGETFLAGS_MARK_DIRTY;
    // The sound, minigame and room-game hooks are std::function members so they can be replaced;
    // this default sound hook returns 0 when there is no app.
    mPlaySound = [this](const std::string& name) { return mApp != nullptr ? mApp->PlaySound(name, true) : 0; };
    mIsSoundPlaying = [](int id) { return Sound::IsSoundPlaying(id); };
    mMakeMiniGame = [](int type) { return MinigameFactory::Create(type); };
    mIsRoomGame = [](int type) { return MinigameFactory::IsRoomGame(type); };

    mLoader = std::make_unique<UiLoader>("ui/board.txt", this);
    UiLoader& ui = *mLoader;
    mLevelNameLabel = ui.RequireWidget<HyperlinkWidget>("LevelNameLbl", "label");
    mGameTypeLabel = ui.RequireWidget<HyperlinkWidget>("GameTypeLbl", "label");
    mTimeLabel = ui.RequireWidget<HyperlinkWidget>("TimeLbl", "label");
    mMatchesLabel = ui.RequireWidget<HyperlinkWidget>("MatchesLbl", "label");
    mTilesLabel = ui.RequireWidget<HyperlinkWidget>("TilesRemainingLbl", "label");
    mTimeCaptionLabel = ui.RequireWidget<HyperlinkWidget>("TimeLblCap", "label");
    mShowFree1Label = ui.RequireWidget<HyperlinkWidget>("ShowFree1Lbl", "label");
    mShowFree2Label = ui.RequireWidget<HyperlinkWidget>("ShowFree2Lbl", "label");
    mShuffleButton = ui.RequireWidget<ButtonWidget>("Shuffle", "button");
    mUndoButton = ui.RequireWidget<ButtonWidget>("Undo", "button");
    mSkipGameButton = ui.RequireWidget<ButtonWidget>("SkipGame", "button");
    mSkipDialogButton = ui.RequireWidget<ButtonWidget>("SkipDialog", "button");
    mFreeTilesBox = ui.RequireWidget<Checkbox>("FreeTiles", "check box");
    mSkipGameButton->SetVisible(false);
    mSkipDialogButton->SetVisible(false);
    mLabels = {mGameTypeLabel,    mLevelNameLabel, mTimeLabel,      mMatchesLabel,
               mTimeCaptionLabel, mShowFree1Label, mShowFree2Label, mTilesLabel};

    // The layout file's Hint button is only a template: a ButtonHint takes its id and look, the
    // template is hidden, and the new button belongs to this screen, which removes and deletes it
    // in the destructor.
    ButtonWidget* hintTemplate = ui.RequireWidget<ButtonWidget>("Hint", "button");
    mHintButton = new ButtonHint(hintTemplate->mId, this);
    mHintButton->CopyLook(*hintTemplate);
    hintTemplate->SetVisible(false);
    AddWidget(mHintButton);
    mHintButton->mPeriod = 3000;

    mStagingModel.Init();
    // Kept so UpdateTimeLabel can go back from the blinking red to the layout file's colour.
    mNormalTimeColor = mTimeLabel->mColor;

    mTileEffects.mListener = this;
    mJewels.mListener = this;

    mHudPictures[0].SetImage(ResourceMemoryImage("IMAGE_MAIN_TOP"));
    mHudPictures[1].SetImage(ResourceMemoryImage("IMAGE_MAIN_BOTTOM"));
    for (FadingPicture& p : mHudPictures) {
        p.mCentred = false;
        p.mAlpha = 255.0f;
    }
    // Sits the bottom HUD strip on the lower edge: with 768 screen rows and a 100-row image, mY is
    // 668.
    if (mHudPictures[1].mImage != nullptr)
        mHudPictures[1].mY = float(ScreenHeight() - mHudPictures[1].mImage->GetHeight());

    MemoryImage* barImage = ResourceMemoryImage("IMAGE_PROGRESSCLOTHES");
    // A horizontal bar whose maximum is 1, so StartLevel feeds it the fraction of the current
    // item's jewel cost already collected.
    mClothesBar.mVertical = false;
    mClothesBar.mMaximum = 1.0f;
    mClothesBar.SetImage(barImage, Rect());
    mClothesBar.mListener = this;
    mClothesPicture.SetImage(ResourceMemoryImage("IMAGE_PROGRESSCLOTHESCONTUR"));
    // The bar and its outline share the ClothesValue point; without that point both keep their
    // default position.
    if (Point* p = ui.GetPoint("ClothesValue")) {
        mClothesBar.mX = float(p->mX), mClothesBar.mY = float(p->mY);
        mClothesPicture.mX = float(p->mX), mClothesPicture.mY = float(p->mY);
    }
    mTipPlaces = ReadTipPlaces(ui);
    mGameTypePicture.SetImage(ResourceMemoryImage("IMAGE_GAMETYPE"));
    mGameTypePicture.mAlpha = 0;
    mGameTypePicture.mTarget = 0;
    if (Point* p = ui.GetPoint("ImageType")) mGameTypePicture.mX = float(p->mX), mGameTypePicture.mY = float(p->mY);
    mGirlPicture.SetImage(ResourceMemoryImage("IMAGE_GIRLDIALOG"));
    mGirlPicture.mAlpha = 0;
    mGirlPicture.mTarget = 0;

    // The shade image goes to the shared art as well as being kept here.
    mComboImage = BoardImage("images/board/combo.png");
    mShadeImage = BoardImage("images/board/shade.png");
    mArt.mShadeImage = mShadeImage;
    // All three models get the same art because GetLayout switches among them with mMode; the
    // destructor detaches it from each again.
    for (Layout_t* model : {&GetBoardModel(), static_cast<Layout_t*>(&GetOneCollBoardModel()),
                            static_cast<Layout_t*>(&GetSwapCollBoardModel())})
        model->SetArt(&mArt);
    // A panel that this factory returns as null is not opened; RefuseLevel then leaves the level
    // at once.
    mPanels = MakeGameBoardPanels();
}

BoardWidjet_t::~BoardWidjet_t() {
    // The writer's lambda captures this, so it goes before anything else of the screen is torn
    // down.
    RemoveBoardWriter();
    if (gMusicBoard.load() == this) gMusicBoard = nullptr;
    for (Layout_t* model : {&GetBoardModel(), static_cast<Layout_t*>(&GetOneCollBoardModel()),
                            static_cast<Layout_t*>(&GetSwapCollBoardModel())}) {
        // A model keeps its listener if it points elsewhere; only a listener that is this screen
        // is cleared.
        if (model->GetListener() == this) model->SetListener(nullptr);
        model->SetArt(nullptr);
    }
    // The hint button was added by the constructor, so it leaves the widget list before it is
    // deleted.
    RemoveWidget(mHintButton);
    delete mHintButton;
    mBonusModeEffect.reset();
    mAppearEffect.reset();
    mMiniGame.reset();
    mLoader.reset();
    mPersonPicture.ReleaseImage();
}

// mMode 1 gives the swap-collection model, 2 the one-collection model, and any other value the
// plain board, e.g. mMode 0 gives GetBoardModel().
Layout_t& BoardWidjet_t::GetLayout() {
    if (mMode == 1) return GetSwapCollBoardModel();
    if (mMode == 2) return GetOneCollBoardModel();
    return GetBoardModel();
}

bool BoardWidjet_t::IsAdventure() const { return mApp != nullptr && mApp->IsAdventureMode(); }

int BoardWidjet_t::PlaySound(const std::string& name) { return mPlaySound ? mPlaySound(name) : 0; }

// ---- level start ----

bool BoardWidjet_t::StartLevel(bool newLevel) {
    // Runs in a fixed order: reset flags, resolve stage and levels, place jewels, choose and load
    // the layout (refusing on any error), then timer, person, story pages, minigame, labels and
    // effects. It returns false only for a refused level; newLevel decides whether the person
    // fades in.
    UsersManager& users = UsersManager::Instance();
    mStagingModel.ClearTiles();
    mDisplayedTime = 0;
    mPanelOpened = false;
    mLevelEnded = false;
    mTimeUp = false;
    mTimerFrozen = false;

    // Without a current mode, the stage, level and game type all fall back to 0.
    ModeProgress* progress = users.CurrentMode();
    const int stageIndex = progress != nullptr ? progress->mStage : 0;
    const int levelIndex = progress != nullptr ? progress->mLevel : 0;
    const int gameType = progress != nullptr ? progress->mGameType : 0;
    StageList* stages = mApp->CurrentStageList();
    // A missing stage leaves mStage null, and each later use of mStage below checks it.
    mStage = stages->GetStage(stageIndex);
    // The jewel level is looked up by the stage's level index, while mLevel further down uses the
    // player's layout index, so the two can be different entries.
    mJewelLevel = mStage != nullptr ? mStage->GetLevel(levelIndex, gameType) : nullptr;
    mStageIndex = stageIndex;
    mLevelIndex = levelIndex;

    mPerson = mStage != nullptr ? ThePersonCatalogue().Find(mStage->mPers) : nullptr;
    if (mStage != nullptr) TheBackgrounds().Select(mStage->mBack);

    // Jewels: score jewels less those found since the last score jewel,
    // clothes jewels less those found on this level.
    const BackgroundSet* back = mStage != nullptr ? TheBackgrounds().Find(mStage->mBack) : nullptr;
    // For example mClothesCount 5 with mLevelScoreJewels 2 gives a first count of 3; the second
    // count is worked out the same way from the bonus count.
    const int count0 = (mJewelLevel != nullptr ? mJewelLevel->mClothesCount : 0) -
                       (progress != nullptr ? progress->mLevelScoreJewels : 0);
    const int count1 = (mJewelLevel != nullptr ? mJewelLevel->mBonusCount : 0) -
                       (progress != nullptr ? progress->mLevelGarmentJewels : 0);
    mJewels.Place(count0, count1, back != nullptr ? back->mPoints : std::vector<Point>(),
                  mStage != nullptr ? mStage->mJewels : std::vector<std::string>());
    // RandomInRange(60, 120) times 100, plus 1: at 100 ticks a second (see TimeText) that is about
    // 60 to 120 seconds' worth of ticks.
    mJewels.mStartCountdown = RandomInRange(60, 120) * 100 + 1;
    mJewels.mDelayMin = 2;
    mJewels.mDelayMax = 4;

    for (int& r : mLevelResults) r = 0;
    // Slot 0 holds the level's total of both jewel kinds; the other four results stay 0 until play
    // fills them.
    if (mJewelLevel != nullptr) mLevelResults[0] = mJewelLevel->mClothesCount + mJewelLevel->mBonusCount;

    mLevel = mStage != nullptr ? mStage->GetLevel(users.CurrentLayoutIndex(), gameType) : nullptr;
    // mMode must be set before GetLayout on the next line, or the previous level's model would be
    // taken.
    mMode = mLevel != nullptr ? mLevel->mType : 0;
    Layout_t& model = GetLayout();
    model.SetListener(this);
    // The shaded-blocked option and its checkbox both follow the player's mMarkBlocked, false
    // without a current mode.
    model.SetShadeBlocked(progress != nullptr && progress->mMarkBlocked);
    mFreeTilesBox->mChecked = progress != nullptr && progress->mMarkBlocked;

    mStageClothes.clear();
    if (mStage != nullptr)
        for (const std::string& name : mStage->mClothes)
            if (ClothesItem* item = TheClothesCatalogue().FindByName(name)) mStageClothes.push_back(item);

    // Adventure counts down by 1 a tick, other modes count up; the starting value is set only once
    // the layout has loaded.
    mTimerStep = IsAdventure() ? -1 : 1;
    if (mGameTypePicture.mImage != nullptr) {
        // The game-type image holds three cels side by side: with a 300-pixel-wide image each cel
        // is 100 wide, and mMode 2 shows x 200 to 300.
        const int cel = mGameTypePicture.mImage->GetWidth() / 3;
        mGameTypePicture.mSourceRect = Rect(cel * mMode, 0, cel, mGameTypePicture.mImage->GetHeight());
    }

    mSkipDialogButton->SetVisible(false);
    mLayoutError.clear();
    // Checked in order: no level, a layout that fails to load, then one without playable tiles.
    // The first that applies sets mLayoutError, with one-based numbers, e.g. stage index 0 and
    // layout index 2 read "stage 1 has no level 3".
    if (mLevel == nullptr)
        mLayoutError = StrFormat("stage %d has no level %d", stageIndex + 1, users.CurrentLayoutIndex() + 1);
    else if (!model.Load(mLevel->mLayout))
        mLayoutError = model.GetLoadError();
    else if (model.CountPlayable() == 0)
        mLayoutError = "Layouts/" + mLevel->mLayout + ": no tiles to play";
    if (!mLayoutError.empty()) {
        RefuseLevel(model);
        return false;
    }
    // Shuffling waits until the layout is known to load and to have tiles. The timer after it is
    // mTime minutes plus 50 ticks in adventure, e.g. mTime 3 gives 18050 ticks, shown "3 : 00";
    // other modes start at 1.
    model.Shuffle(true);

    // From here on the level exists and its layout has tiles.
    mTimer = IsAdventure() ? mLevel->mTime * 6000 + 50 : 1;

    mLevelNameLabel->SetAlphaFade(0, 0, 0);
    mGameTypeLabel->SetAlphaFade(0, 0, 0);
    mGameTypePicture.mAlpha = 0;
    mGameTypePicture.mTarget = 0;

    model.ApplyTileset(GetTilesetRegistry().Current());
    model.FindRemovablePairs();

    if (progress != nullptr) progress->mPearls = 0;

    // The person of the stage.
    const int persAppear = mStage != nullptr ? mStage->mPersAppear : 0;
    // The person fades in over 350 frames (a step of 255/350) only on a new start of the level
    // where it first appears. On later levels, or a resumed board, it shows at once; before its
    // level, its image is released.
    if (mPerson != nullptr) {
        mPersonPicture.mX = float(mPerson->mX);
        mPersonPicture.mY = float(mPerson->mY);
        mPersonPicture.mCentred = false;
        auto show = [this](float alpha, float step) {
            // The portrait is loaded only when the picture holds a different path, so restarting a
            // level reuses the loaded image.
            if (mPersonPicture.mImageName != mPerson->mPortraitPath) mPersonPicture.LoadImage(mPerson->mPortraitPath);
            mPersonPicture.mAlpha = alpha;
            mPersonPicture.mTarget = 255.0f;
            mPersonPicture.mStep = step;
        };
        if (newLevel && levelIndex == persAppear) show(0, 255.0f / 350.0f);
        else if (persAppear <= levelIndex) show(255.0f, 0);
        else mPersonPicture.ReleaseImage();
    } else {
        mPersonPicture.ReleaseImage();
    }

    mStoryDialogShown = false;
    // Story pages open only in adventure mode, when the stage has a dialog before this level and
    // the player does not yet hold the clothes named for it; state 13 then waits for the person
    // picture before the pages show.
    if (IsAdventure() && mStage != nullptr && mStage->HasDialogBefore(levelIndex) &&
        !users.HasClothes(mStage->DialogNameFor(levelIndex))) {
        mStoryDialogShown = true;
        mState = 13;
        mPageBook.Clear();
        mPageBook.Load(mStage->DialogFileFor(levelIndex), this);
        mGirlPicture.mAlpha = 0;
        mGirlPicture.mTarget = 0;
        if (mPageBook.mShowGirl) {
            mGirlPicture.mX = float(mPageBook.mX);
            mGirlPicture.mY = float(mPageBook.mY);
            mGirlPicture.mTarget = 255.0f;
            // A step of 5.1 takes the girl picture from 0 to 255 in 50 frames.
            mGirlPicture.mStep = 5.1f;
        }
    }

    mMiniGameType = mStage != nullptr ? mStage->MiniGameAfter(levelIndex) : -1;
    // Any mode but adventure, or a minigame the player has already done, sets the type to -1,
    // meaning no minigame follows this level.
    if (!IsAdventure() || users.IsMiniGameDone(mMiniGameType)) mMiniGameType = -1;
    // A minigame already marked started goes straight past the story pages and hides the HUD in
    // one step (frames 1, step -255); OnEnter then skips its HUD fade-in.
    if (mMiniGameType != -1 && users.IsMiniGameStarted(mMiniGameType)) {
        OnBookEnd();
        FadeHudOut(1.0f, 255.0f);
    }

    // The full time is stored at once; Update refreshes it every 100 ticks.
    if (progress != nullptr) progress->mTimeLeft = mTimer;

    const std::string levelName = TermTable::Instance()->GetText(mLevel->mName);
    mLevelNameLabel->mLabel = levelName.empty() ? "Layout name" : levelName;
    static const char* const kTypeTerms[3] = {"GameUsual", "GameSwapColl", "GameOneColl"};
    // kTypeTerms follows the same order as GetLayout's mMode values 0, 1 and 2; any other value
    // leaves the label as it was.
    if (mMode >= 0 && mMode <= 2) mGameTypeLabel->mLabel = Term(kTypeTerms[mMode]);

    // The bonus mode and every effect list are reset, so nothing of a previous level carries into
    // this one.
    model.SetBonusMode(0);
    mBonusModeEffect.reset();
    mAppearEffect.reset();
    mMatchingView = 0;
    mCollappearSound = 0;
    mScoreEffects.Clear();
    mTileEffects.Clear();
    mSelectionEffects.Clear();
    mEffectsRunning = false;
    mAdvanceResult = 1;

    mMatchesLabel->mLabel = Term("Matches");
    mTilesLabel->mLabel = Term("TilesRemaining");

    // mClothesCost is the jewel cost of the first item still obtainable; e.g. 3 garment jewels
    // against a cost of 12 fill the bar to 0.25.
    ClothesItem* first = FirstObtainableClothes();
    mClothesCost = first != nullptr ? first->mJewelCost : 0;
    const float points = progress != nullptr ? float(progress->mGarmentJewels) : 0.0f;
    // Without an obtainable item the bar stays empty.
    mClothesBar.SetValue(mClothesCost > 0 ? points / float(mClothesCost) : 0.0f, true);

    // The save hook and the save come last, once the model holds the shuffled level.
    mJewelTipPending = false;
    InstallBoardWriter();
    users.Save();
    return true;
}

void BoardWidjet_t::RefuseLevel(Layout_t& model) {
    // A level whose layout cannot be read is not played: no tiles, no score,
    // no progress; the player is told why and goes back.
    OutputDebug("Level not played: %s\r\n", mLayoutError.c_str());
    model.ClearTiles();
    // State 2 keeps Update from advancing mTickCounter while the message is up.
    mState = 2;
    mTickCounter = 0;
    Dialog* message = mPanels->MakeDataError(this, mLayoutError);
    if (message != nullptr && mApp != nullptr) {
        mApp->AddDialogObject(message);
        if (mApp->mWidgetManager != nullptr) mApp->mWidgetManager->SetFocus(message);
    } else {
        // Without a panel, or without an app to show it, the level is left at once;
        // LeaveRefusedLevel itself does nothing when there is no app.
        LeaveRefusedLevel();
    }
}

void BoardWidjet_t::LeaveRefusedLevel() {
    if (mApp == nullptr) return;
    // Back the way the player came; a start straight onto the board (the
    // test board) goes to the main menu.
    const int back = mEnteredBy == 15 ? 14 : mEnteredBy == 20 ? 21 : 8;
    mApp->StopMusic();
    mApp->SwitchScreen(back);
}

// The lambda calls GetLayout when the save runs, so it writes whichever model mMode selects at
// that moment; it captures this, so RemoveBoardWriter must run before the screen goes away.
void BoardWidjet_t::InstallBoardWriter() {
    // The level in play is what a save writes after the mode record while
    // its saved-board flag is set.
    UsersManager::Instance().SetBoardWriter([this](Buffer& board) { GetLayout().SaveState(board); });
}

void BoardWidjet_t::RemoveBoardWriter() { UsersManager::Instance().SetBoardWriter(nullptr); }

// Rejects a null, unavailable or zero-cost item. With no current mode any other item counts as
// obtainable; otherwise the item's catalogue index must not be in mGarmentsWon.
bool BoardWidjet_t::IsObtainable(const ClothesItem* item) const {
    if (item == nullptr || !item->mAvailable || item->mJewelCost <= 0) return false;
    const ModeProgress* progress = UsersManager::Instance().CurrentMode();
    if (progress == nullptr) return true;
    const int index = TheClothesCatalogue().IndexOf(item);
    return std::find(progress->mGarmentsWon.begin(), progress->mGarmentsWon.end(), index) ==
           progress->mGarmentsWon.end();
}

// Stage order decides: the first item of mStageClothes that passes IsObtainable, or null when none
// does.
ClothesItem* BoardWidjet_t::FirstObtainableClothes() {
    for (ClothesItem* item : mStageClothes)
        if (IsObtainable(item)) return item;
    return nullptr;
}

// The banner is built from UI/LevelName.txt and reports back through mDialogListener; mState 0
// marks it as showing (see IsLevelNameDue).
void BoardWidjet_t::ShowLevelName() {
    mDisplayedTime = 0;
    auto* banner = new LayoutNameWidget("UI/LevelName.txt");
    banner->mLimit = 200;
    const std::string name = mLevel != nullptr ? TermTable::Instance()->GetText(mLevel->mName) : std::string();
    banner->mLevelNameLabel->mLabel = name;
    // Indices are shown one-based, e.g. stage index 1 and level index 2 give the Stage term, "
    // 2-", the Level term and " 3".
    banner->mStageLabel->mLabel =
        StrFormat("%s %d-%s %d", Term("Stage").c_str(), mStageIndex + 1, Term("Level").c_str(), mLevelIndex + 1);
    banner->SetGameType(mMode);
    banner->mDialogListener = this;
    if (mApp != nullptr) mApp->AddDialogObject(banner);
    mState = 0;
}

// 6000 ticks a minute and 100 a second: 12345 ticks give 2 minutes and 3 seconds, printed "2 :
// 03"; the rest of the second is dropped.
std::string BoardWidjet_t::TimeText(int t) {
    const int minutes = t / 6000;
    const int seconds = (t % 6000) / 100;
    return StrFormat(seconds > 9 ? "%d : %d" : "%d : 0%d", minutes, seconds);
}

void BoardWidjet_t::UpdateTimeLabel(int t) {
    static const Color kRed(255, 0, 0);
    // The last 30 seconds (1 to 2999 ticks) of an adventure timer: the label blinks red for 100
    // ticks and normal for 100 while the level has not ended. The warning sound plays whenever
    // mTickCounter is a multiple of 500.
    const bool ending = IsAdventure() && t > 0 && t < 3000;
    mTimeLabel->mColor = !mLevelEnded && ending && t % 200 < 100 ? kRed : mNormalTimeColor;
    if (ending && mTickCounter % 500 == 0) PlaySound("timeending");
    mTimeLabel->mLabel = TimeText(t);
}

// Shuffle needs a present tile that is not gold, a game taking moves outside bonus mode, and a
// shuffle phase other than 1; Undo needs only the same play condition. The loop stops at the first
// tile that qualifies.
void BoardWidjet_t::UpdateButtons() {
    Layout_t& model = GetLayout();
    bool tileLeft = false;
    for (int t = 0; t < model.GetItemsCount() && !tileLeft; ++t) {
        const CellRecord* c = model.Tile(t);
        if (c != nullptr && c->present && c->special != kSpecialGold) tileLeft = true;
    }
    const bool takesMoves = TakesMoves();
    const bool playing = takesMoves && model.GetBonusMode() == 0;
    mShuffleButton->SetDisabled(!(playing && model.GetShufflePhase() != 1 && tileLeft));
    mUndoButton->SetDisabled(!playing);
    // The hint is held while the board is in state 3 but takes no moves (level over or a move in
    // flight). Its timer runs in unpaused play before the level ends, or in state 15 while the
    // button is visible.
    mHintButton->SetHeld(mState == 3 && !takesMoves);
    mHintButton->mRunning = (mState == 3 && !mLevelEnded && mPauseCount == 0) ||
                            (mState == 15 && mHintButton->mVisible);
}

// A move is taken only in state 3, with the level not over and no model move under way.
bool BoardWidjet_t::TakesMoves() { return mState == 3 && !LevelOver() && !GetLayout().IsMoveInFlight(); }

void BoardWidjet_t::ShowControls(bool show) {
    mShuffleButton->SetVisible(show);
    mUndoButton->SetVisible(show);
    mHintButton->SetVisible(show);
    mFreeTilesBox->SetVisible(show);
}

// Fades every HUD picture and label from start to 255 in the given number of frames: start 1 over
// 200 frames steps by 1.27. The level-name and game-type labels are skipped unless withNames.
void BoardWidjet_t::FadeHudIn(bool withNames, float frames, float start) {
    for (FadingPicture& p : mHudPictures) {
        p.mAlpha = start;
        p.mTarget = 255.0f;
        p.mStep = (255.0f - start) / frames;
    }
    for (HyperlinkWidget* label : mLabels) {
        if (!withNames && (label == mLevelNameLabel || label == mGameTypeLabel)) continue;
        label->SetAlphaFade(start, 255.0f, (255.0f - start) / frames);
    }
}

// The target is 1 rather than 0; with frames 1 and start 255 the step is -255, so the HUD drops in
// a single update.
void BoardWidjet_t::FadeHudOut(float frames, float start) {
    for (FadingPicture& p : mHudPictures) {
        p.mAlpha = start;
        p.mTarget = 1.0f;
        p.mStep = -start / frames;
    }
    for (HyperlinkWidget* label : mLabels) label->SetAlphaFade(start, 1.0f, -start / frames);
}

// Each call replaces any shadow already shown with a new one.
void BoardWidjet_t::ShowShadow(int maximumAlpha) {
    mShadow = std::make_unique<Shadow>();
    mShadow->mMaxAlpha = float(maximumAlpha);
}

void BoardWidjet_t::StartTransitionShadow() {
    mTransitionShadow = std::make_unique<BackShadow>();
    mTransitionShadow->mMaximum = 255.0f;
}

// The group is chosen by the current level modulo the group count, and the track by mTrackCounter
// modulo the group size. For example, 3 groups at level 4 use group 1, and OnEnter's -1 makes the
// first track index 0; a counter below 0 restarts at 0.
void BoardWidjet_t::PlayBoardMusic() {
    const MusicList& music = TheMusicList();
    const ModeProgress* progress = UsersManager::Instance().CurrentMode();
    if (music.mGroups.empty()) return;  // nothing to play
    const int level = progress != nullptr ? std::max(progress->mLevel, 0) : 0;
    const auto& group = music.mGroups[size_t(level) % music.mGroups.size()];
    if (group.empty()) return;
    ++mTrackCounter;
    if (mTrackCounter < 0) mTrackCounter = 0;
    const std::string& name = group[size_t(mTrackCounter) % group.size()];
    // Set before the track starts, so the completion callback can find this screen.
    gMusicBoard = this;
    Sound::PlayMusicNotify("background", ("music/" + name).c_str(), OnTrackFinished, 0);
}

// ---- screen ----

void BoardWidjet_t::OnEnter() {
    // -1 so the first PlayBoardMusic plays the first track of its group.
    mTrackCounter = -1;
    PlayBoardMusic();
    // Coming back from the clothes screen resumes the level where it was: no restart, only the
    // save hook again, and not for a refused level.
    if (mLeftForClothes) {
        mLeftForClothes = false;
        if (mLayoutError.empty()) InstallBoardWriter();
        return;
    }
    // The remaining steps start the level anew. State 4 opens the banner after 150 ticks (see
    // Update), and StartLevel may change the state: 13 for story pages, 2 for a refused level.
    mEnteredBy = mApp != nullptr ? mApp->mLastTransition : 0;
    mLevel = nullptr;
    GetLayout().StartFade(2);
    mShadow.reset();
    UpdateTimeLabel(0);
    mState = 4;
    mTickCounter = 0;
    mTimer = 0;
    ShowControls(true);
    mSkipGameButton->SetVisible(false);
    ModeProgress* progress = UsersManager::Instance().CurrentMode();
    // A saved board counts as not new, so the person shows at once instead of fading in.
    StartLevel(!(progress != nullptr && progress->mSavedBoard));
    if (!(mMiniGameType != -1 && UsersManager::Instance().IsMiniGameStarted(mMiniGameType)))
        FadeHudIn(false, 200.0f, 1.0f);
}

void BoardWidjet_t::OnLeave() {
    RemoveBoardWriter();
    // Clearing the pointer keeps a later track end from queuing music on a screen that has left.
    if (gMusicBoard.load() == this) gMusicBoard = nullptr;
    if (mApp != nullptr) mApp->FadeOutEffects();
}

// The pause check comes after the shadows, the girl picture, the model and the hint highlights
// have updated, so those keep moving while paused; the state machine, timer, effects and buttons
// wait.
void BoardWidjet_t::Update() {
    BaseDialogWidget::Update();
    // exchange clears the flag as it reads it, so one finished track starts one new track.
    if (mNextTrackQueued.exchange(false)) PlayBoardMusic();
    UsersManager& users = UsersManager::Instance();
    ModeProgress* progress = users.CurrentMode();
    Layout_t& model = GetLayout();

    if (mShadow != nullptr) {
        mShadow->Update();
        // A shadow is dropped once it has both started fading out and finished.
        if (mShadow->mFallingOut && mShadow->mDone) mShadow.reset();
    }
    if (mTransitionShadow != nullptr) mTransitionShadow->Update();
    mGirlPicture.Update();
    model.Update();
    // Hint highlights take the model's alpha so they fade together with the board.
    for (int i = 0; i < mSelectionEffects.Count(); ++i)
        if (auto* hint = dynamic_cast<HintEffect*>(mSelectionEffects.ObjectAt(i))) hint->mAlpha = model.GetAlpha();

    if (mPauseCount > 0) {
        mHintButton->mRunning = false;
        WriteBoardState();
        return;
    }
    // State 2 freezes mTickCounter, which every tick-based step below reads.
    if (mState != 2) ++mTickCounter;

    switch (mState) {
        case 1:
            if (IsAdventure()) {
                // Counts the shown clock up by 2000 ticks a frame to the level's time: 18050 shows
                // 2000, 4000, and so on up to 18000, then 18050.
                mDisplayedTime = std::min(mDisplayedTime + 2000, mTimer);
                UpdateTimeLabel(mDisplayedTime);
            }
            if (mAppearEffect != nullptr) mAppearEffect->Update();
            break;
        case 3:
        case 9: {
            // Every 100 ticks, a pending jewel tip looks for the first jewel that is fully shown,
            // not found, inside the margins (x and y from 50) and not over a tile. Only that first
            // candidate is tried in each check.
            if (mJewelTipPending && ++mJewelTipCounter >= 100) {
                mJewelTipCounter = 0;
                for (auto& jewel : mJewels.mJewels) {
                    const int x = jewel->mX, y = jewel->mY;
                    if (jewel->mFound || jewel->mPicture.mAlpha < 255.0f || x < 50 || x >= mWidth || y <= 49 ||
                        y >= mHeight || model.TileAt(x, y) >= 0)
                        continue;
                    // Without a place off the tiles the tip waits for the next check.
                    if (ShowTip(19, x, y + 15, false, 0) || !IsAdventure() || progress == nullptr ||
                        progress->mTipsShown[19])
                        mJewelTipPending = false;
                    break;
                }
            }
            mJewels.Update();
            UpdateTimeLabel(mTimer);
            // The time left is stored every 100 ticks, so a save holds a recent value.
            if (mTickCounter % 100 == 0 && progress != nullptr) progress->mTimeLeft = mTimer;
            if (mMatchingView > 0) --mMatchingView;
            // The match and tile counters stay unchanged while the appear effect runs.
            if (mAppearEffect == nullptr) {
                mMatchesLabel->mLabel = StrFormat("%s %d", Term("Matches").c_str(), int(model.GetPairs().size()));
                mTilesLabel->mLabel = StrFormat("%s %d", Term("TilesRemaining").c_str(), model.GetTilesPresent());
            }
            // A frozen timer, or one at 0 or below, does not move; the counting-up timer starts at
            // 1, so this test lets it grow.
            if (mTimer > 0 && !mTimerFrozen) mTimer += mTimerStep;
            if (mBonusModeEffect != nullptr) {
                mBonusModeEffect->Update();
                if (mBonusModeEffect->IsFinished()) mBonusModeEffect.reset();
            }
            // Time-up runs while the player's board is marked saved: the bonus mode stops,
            // progress is saved without the board, and the announcement and sound start.
            if (mTimer <= 0 && progress != nullptr && progress->mSavedBoard) {
                if (mApp != nullptr) mApp->SetCursor(0);
                model.SetBonusMode(0);
                users.SaveWithoutBoard();
                mTimeUp = true;
                AddGo(ResourceMemoryImage("IMAGE_TIME_IS_OVER"), 100, 100);
                PlaySound("timeup");
            }
            break;
        }
        case 4:
            // At tick 150 the banner opens and any shadow starts to fade.
            if (mTickCounter == 150) {
                ShowLevelName();
                if (mShadow != nullptr) mShadow->FadeOut();
            }
            break;
        case 8:
            // After the level, the shown time drains by 1000 ticks a frame (18050 takes 19
            // frames). Once it is at 0 and 100 ticks have passed, the complete panel opens, unless
            // mPanelOpened is already set.
            if (mDisplayedTime > 0) {
                mDisplayedTime = std::max(mDisplayedTime - 1000, 0);
                UpdateTimeLabel(mDisplayedTime);
            } else if (!mPanelOpened && mTickCounter >= 100) {
                OpenLevelCompletePanel();
            }
            break;
        case 13:
            // This state advances the counter a second time each update. It then waits until the
            // person picture's update reports true, or there is no image, before the pages (state
            // 14) and the skip button appear.
            ++mTickCounter;
            if (mPersonPicture.Update() || mPersonPicture.mImage == nullptr) {
                mTickCounter = 0;
                mState = 14;
                mSkipDialogButton->SetVisible(true);
            }
            break;
        case 14: mPageBook.Update(); break;
        case 15:
            // The transition shadow is dropped once it has finished fading back out (negative
            // step).
            if (mTransitionShadow != nullptr && mTransitionShadow->mDone && mTransitionShadow->mStep < 0)
                mTransitionShadow.reset();
            if (mMiniGame != nullptr) mMiniGame->Update();
            break;
        case 16:
            // Waits for the transition shadow to finish darkening (positive step), or for no
            // shadow. The minigame is then made, marked started and saved before it starts, and
            // StartLevel reads that mark on a later return.
            if (mTransitionShadow == nullptr || (mTransitionShadow->mDone && mTransitionShadow->mStep > 0)) {
                MiniGame* game = mMakeMiniGame ? mMakeMiniGame(mMiniGameType) : nullptr;
                if (mTransitionShadow != nullptr) mTransitionShadow->FadeOut();
                if (game == nullptr) {
                    // Nothing to play: on as after a skipped game, once it is light again.
                    mState = 18;
                    break;
                }
                // The board controls make way for Skip and the hint button during the minigame.
                ShowControls(false);
                mSkipGameButton->SetVisible(true);
                mHintButton->SetVisible(true);
                mMiniGame.reset(game);
                mMiniGame->listener = this;
                mMiniGameReports = 0;
                mState = 15;
                users.SetMiniGameStarted(mMiniGameType);
                users.Save();
                mMiniGame->Start();
            }
            break;
        case 17:
            // Same wait as state 16; the minigame is flagged closing before Stop, so Draw and
            // OpaqueBackdrop stop treating it as covering the screen.
            if (mTransitionShadow == nullptr || (mTransitionShadow->mDone && mTransitionShadow->mStep > 0)) {
                if (mTransitionShadow != nullptr) mTransitionShadow->FadeOut();
                if (mMiniGame != nullptr) {
                    mMiniGame->closing = true;
                    mMiniGame->Stop();
                }
                mState = 18;
            }
            break;
        case 18:
            // Once: the shadow goes with the step.
            if (mTransitionShadow != nullptr && mTransitionShadow->mDone) {
                // Runs once the transition shadow has finished. The HUD fades back in, though the
                // two name labels are zeroed again right after; a skipped or absent game shows the
                // banner, while a finished one is rewarded.
                mSkipGameButton->SetVisible(false);
                mHintButton->SetVisible(false);
                mTransitionShadow.reset();
                FadeHudIn(true, 200.0f, 1.0f);
                mLevelNameLabel->SetAlphaFade(0, 0, 0);
                mGameTypeLabel->SetAlphaFade(0, 0, 0);
                ShowControls(true);
                if (mMiniGame == nullptr || mMiniGame->finishedBySkip) ShowLevelName();
                else AwardMinigameBonus();
            }
            break;
        case 11:
            // State 11 waits 100 ticks, then stops effects and music and switches to screen 14;
            // state 2 keeps this from firing again.
            if (mTickCounter == 100) {
                mState = 2;
                if (mApp != nullptr) {
                    mApp->FadeOutEffects();
                    mApp->StopMusic();
                    mApp->SwitchScreen(14);
                }
            }
            break;
        default: break;
    }

    // These run in every state that gets past the pause check.
    mGameTypePicture.Update();
    for (FadingPicture& p : mHudPictures) p.Update();
    mScoreEffects.Update();
    mTileEffects.Update();
    mJewelEffects.Update();
    UpdateBlowEffects();
    mClothesBar.Update();
    mSelectionEffects.Update();
    UpdateButtons();
    // Without vsync updates, the fractional effects still advance by one whole step per tick.
    if (gAppBase == nullptr || !gAppBase->mVSyncUpdates) UpdateFrac(1.0f);
    // The state is also written on the paused path above, so every tick writes it.
    WriteBoardState();
}

void BoardWidjet_t::UpdateFrac(float fraction) {
    BaseDialogWidget::UpdateFrac(fraction);
    // While paused, only the base widget's fractional update runs.
    if (mPauseCount > 0) return;
    if (mState == 3 && mBonusModeEffect != nullptr) mBonusModeEffect->UpdateF(fraction);
    if (mState == 15 && mMiniGame != nullptr) mMiniGame->UpdateF(fraction);
    mScoreEffects.UpdateF(fraction);
    mTileEffects.UpdateF(fraction);
    mJewelEffects.UpdateF(fraction);
    for (auto& blow : mBlowEffects) blow->UpdateF(fraction);
}

// The background covers the screen when it is drawn whole (source width 0) from the origin or
// above-left of it, out to at least the screen's size; e.g. a 1024x768 image at (0, 0) covers a
// 1024x768 screen.
bool BoardWidjet_t::BackCovers() const {
    const Picture& back = TheBackgrounds().mCurrent;
    return back.mImage != nullptr && back.mVisible && back.mX <= 0 && back.mY <= 0 && back.mSourceRect.mWidth == 0 &&
           back.mX + float(back.mImage->GetWidth()) >= float(mWidth) &&
           back.mY + float(back.mImage->GetHeight()) >= float(mHeight);
}

bool BoardWidjet_t::OpaqueBackdrop() const {
    // A covering minigame that is not closing makes the backdrop count as not opaque.
    if (mMiniGame != nullptr && mMiniGame->coversWholeScreen && !mMiniGame->closing) return false;
    if (!BackCovers()) return true;  // the black ground
    const Picture& back = TheBackgrounds().mCurrent;
    const auto* image = dynamic_cast<const MemoryImage*>(back.mImage);
    // A covering background counts as opaque only with a full-alpha tint and an image without
    // alpha or transparent pixels; a background that is not a MemoryImage does not count.
    return back.mTint.mAlpha == 255 && image != nullptr && !image->mHasAlpha && !image->mHasTrans;
}

void BoardWidjet_t::DrawAll(WidgetFlagState* state, Graphics* g) {
    mKept.Draw(this, OpaqueBackdrop(), g, [&](Graphics* to) { BaseDialogWidget::DrawAll(state, to); });
}

bool BoardWidjet_t::DrawWithAbove(WidgetFlagState* state, Graphics* g, const std::function<void()>& above) {
    // Each time mKept runs the pass, *state starts again from its value on entry, and the panels
    // above are drawn after the board in the same pass.
    const WidgetFlagState start = *state;
    mKept.Draw(this, OpaqueBackdrop(), g, [&](Graphics* to) {
        *state = start;
        BaseDialogWidget::DrawAll(state, to);
        above();
    });
    return true;
}

// Forgetting the kept picture makes the next draw start afresh.
void BoardWidjet_t::MarkDirtyFull() {
    mKept.Forget();
    BaseDialogWidget::MarkDirtyFull();
}

// Same as MarkDirtyFull: the kept picture is dropped first.
void BoardWidjet_t::MarkAllDirty() {
    mKept.Forget();
    BaseDialogWidget::MarkAllDirty();
}

void BoardWidjet_t::Draw(Graphics* g) {
    // A whole-screen minigame that is not closing hides the background, person, jewels and HUD;
    // the black fill below still runs in that case.
    const bool covered = mMiniGame != nullptr && mMiniGame->coversWholeScreen && !mMiniGame->closing;
    // The black ground shows only where no background covers the screen.
    const bool backCovers = !covered && BackCovers();
    if (!backCovers) {
        g->SetColor(Color::Black);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    if (!covered) {
        TheBackgrounds().mCurrent.Draw(g, 255.0f);
        mPersonPicture.Draw(g, 255.0f);
        mJewels.Draw(g);
    }
    // The staging model is drawn only while it holds tiles.
    if (mStagingModel.GetTilesPresent() > 0) mStagingModel.Draw(g);
    // In state 1, the appear effect is drawn in place of the layout while it exists.
    if (mState == 1) {
        if (mAppearEffect != nullptr) mAppearEffect->Draw(g);
        else GetLayout().Draw(g);
    } else if (mState == 3) {
        GetLayout().Draw(g);
    } else if (mState == 14) {
        mPageBook.Draw(g);
        mGirlPicture.Draw(g, 255.0f);
    } else if ((mState == 15 || mState == 17) && mMiniGame != nullptr) {
        mMiniGame->Draw(g);
    }
    mSelectionEffects.Draw(g);
    mScoreEffects.Draw(g);
    mTileEffects.Draw(g);
    // The shadows are not drawn here; an overlay is queued and DrawOverlay paints them.
    if (mShadow != nullptr || mTransitionShadow != nullptr) QueueOverlay(0);
    if (covered) {
        mJewelEffects.Draw(g);
        return;
    }
    // The HUD.
    for (FadingPicture& p : mHudPictures) p.Draw(g, 255.0f);
    mGameTypePicture.Draw(g, 255.0f);
    // The clothes bar and its outline take the top HUD picture's alpha, so they fade with the HUD;
    // the colourize setting is restored afterwards.
    const int hudAlpha = int(mHudPictures[0].mAlpha);
    const bool colorize = g->GetColorizeImages();
    g->SetColorizeImages(true);
    g->SetColor(Color(255, 255, 255, hudAlpha));
    mClothesBar.Draw(g);
    g->SetColorizeImages(colorize);
    mClothesPicture.SetAlpha(float(hudAlpha));
    mClothesPicture.Draw(g, 255.0f);
    mJewelEffects.Draw(g);
}

void BoardWidjet_t::DrawOverlay(Graphics* g, int priority) {
    (void)priority;
    // The priority is ignored: the plain shadow is drawn first, then the transition shadow over
    // it.
    if (mShadow != nullptr) mShadow->Draw(g);
    if (mTransitionShadow != nullptr) mTransitionShadow->Draw(g);
}

}  // namespace Kavo
