/*
 * Runs the game's application object: start-up, loading, screen changes and the shared dialogs.
 * The constructor sets defaults and reads the terms. InitHook reads the data files and shows the
 * logos, whose end calls StartAfterLogos to load the Init and title resources, read players and
 * scores, and start the loading thread. That thread loads the Game, Tolvane and image groups and
 * builds every screen hidden. LoadingThreadCompleted then starts sound and lets the title
 * continue. SwitchScreen moves between screens through numbered transitions under the cover
 * widget, and file notices gathered under a lock are shown as one box between frames.
 */
#include "game/GameApp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/Common.h"
#include "board/Backgrounds.h"
#include "board/BoardJewels.h"
#include "board/BoardWidjet.h"
#include "board/Layout.h"
#include "board/LayoutMemory.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"
#include "board/Tileset.h"
#include "game/BoardStatus.h"
#include "effects/SpriteDescription.h"
#include "effects/Trajectory.h"
#include "game/ClothesCatalogue.h"
#include "game/ClothesWidget.h"
#include "game/ComixWidget.h"
#include "game/FlyWidget.h"
#include "game/GameOverWidget.h"
#include "game/HelpWidget.h"
#include "game/HighScoresDialog.h"
#include "game/LogosScreen.h"
#include "game/MainScreen.h"
#include "game/MapWidget.h"
#include "game/NewUserDialog.h"
#include "game/OptionsDialog.h"
#include "game/PersonCatalogue.h"
#include "game/ResourceIds.h"
#include "game/ScoreTable.h"
#include "game/SimpleWidget.h"
#include "game/TermTable.h"
#include "game/TipWidget.h"
#include "game/TitleScreen.h"
#include "game/UsersManager.h"
#include "graphics/DDImage.h"
#include "graphics/Image.h"
#include "graphics/rasteriser/Rasteriser.h"
#include "minigames/MemoryCatalogue.h"
#include "minigames/ISpy/RoomCatalogue.h"
#include "minigames/PuzzleCatalogue.h"
#include "platform/Folders.h"
#include "platform/Time.h"
#include "resources/FileStg.h"
#include "resources/ImagesManager.h"
#include "sound/SoundSystem.h"
#include "ui/UiLoader.h"
#include "ui/UiStyleRegistry.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

// Set by the constructor and cleared only by the destructor of that same application.
GameApp* gGameApp = nullptr;
// Set to 1 when loading fails.
int gGameExitCode = 0;

// Reads from settings.txt; a missing key keeps the value written beside it.
void GameBonuses::Read(IniFile_t& settings) {
    const IniSection* s = settings.GetSection("Bonuses");
    mTimeBonus = s->GetInt("TimeBonus", 1000);
    mBonusSimple = s->GetInt("BonusSimple", 150);
    mBonusSeason = s->GetInt("BonusSeason", 400);
    mBonusFlower = s->GetInt("BonusFlower", 350);
    mBonusGold = s->GetInt("BonusGold", 500);
    mBonusMinigame = s->GetInt("BonusMinigame", 2000);
}

void GameApp::LoadTerms() {
    // Every text the player reads comes from the term table; a missing
    // "GameName" term gives its key, which then names the window.
    TermTable::Release();
    // The table is released first, so a second call starts from a fresh table.
    TermTable::Instance()->Load("termins.txt");
    const std::string gameName = TermTable::Instance()->GetText("GameName");
    mTitle = (gameName.empty() ? mProdName : gameName) + " - " + mProductVersion;
}

void GameApp::PreDisplayHook() {
    // The terms were read in the program's folder before the start-up
    // folder ("-changedir") was entered and its "main.pak" opened: the terms
    // to show are the ones found there now. The window takes its name after.
    LoadTerms();
}

GameApp::GameApp() {
    gGameApp = this;
    // Volumes are fractions of 1; the sound groups later receive them as percentages.
    mMusicVolume = 0.4;
    mSfxVolume = 0.85;
    mColorDepth = 32;
    mVSyncUpdates = true;
    mWaitForVSync = true;
    mSoftVSyncWait = false;
    mAutoEnable3D = true;
    mIsWindowed = false;
    mAutoStartLoadingThread = false;
    // Matrix, transformed and triangle draws of software images go through
    // this table; until it is filled they draw nothing.
    InitTriangleFuncTable();
    const std::string programFolder = plat::GetProgramFolder();
    // Sound descriptions and wave files are read from folders beside the program.
    mDescrStorage = OpenStorage(programFolder + "/sounddescr", 0);
    mWaveStorage = OpenStorage(programFolder + "/sounds", 0);
    mNoSoundNeeded = true;
    mCompanyName = "Halverno";
    mProdName = "Quillory";
    mRegKey = "Tessaroy";
    mProductVersion = "1.0";
    mTitle = mProdName + " - " + mProductVersion;
    LoadTerms();
    mWidth = 1024;
    mHeight = 768;
    mDebugKeysEnabled = false;
    // The sprite cache loads through this manager. The destructor detaches it from the cache
    // before deleting it.
    mImagesManager = new ImagesManager(this);
    SpriteCache::SetImagesManager(mImagesManager);
    // A player file read with the current mode's saved-board flag set gives
    // its saved board to the plain board model (a level start deals anew).
    UsersManager::Instance().SetBoardReader([](Buffer& board) { GetBoardModel().LoadState(board); });
}

GameApp::~GameApp() {
    // Every screen is deleted here, shown or not, and the pointers are cleared so nothing later
    // finds a freed screen.
    delete mMainScreen;
    delete mHistoryScreen;
    delete mTitleScreen;
    delete mHighScores;
    delete mMapScreen;
    delete mBoardScreen;
    delete mSimpleScreen;
    delete mIceWidget;
    delete mGameOverScreen;
    delete mLogosScreen;
    delete mComicScreen;
    delete mClothesScreen;
    mMainScreen = nullptr, mHistoryScreen = nullptr, mTitleScreen = nullptr, mHighScores = nullptr;
    mMapScreen = nullptr, mBoardScreen = nullptr, mSimpleScreen = nullptr, mIceWidget = nullptr;
    mGameOverScreen = nullptr, mLogosScreen = nullptr, mComicScreen = nullptr, mClothesScreen = nullptr;
    GetTilesetRegistry().Clear();
    TheJewelCatalogue().Clear();
    TheBackgrounds().mCurrent.ReleaseImage();
    // Sprites are freed and detached before the images manager they load through is deleted.
    SpriteCache::FreeAll();
    SpriteCache::SetImagesManager(nullptr);
    delete mImagesManager;
    mImagesManager = nullptr;
    delete gTrajectories;
    gTrajectories = nullptr;
    // Players and scores are written before their singletons are released.
    UsersManager::Instance().Save();
    UsersManager::Release();
    ScoreTable::Instance().Save();
    ScoreTable::Release();
    TermTable::Release();
    MemoryCatalogue::Clear();
    if (gGameApp == this) gGameApp = nullptr;
}

Dialog* GameApp::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                           const std::string& footer, int buttonMode) {
    (void)id, (void)modal, (void)header, (void)lines, (void)footer, (void)buttonMode;
    return nullptr;
}

void GameApp::InitHook() {
    // Synchronised updates and waits are used only in full screen; in a window the fixed-step
    // Update drives motion.
    mVSyncUpdates = !mIsWindowed;
    mWaitForVSync = !mIsWindowed;
    // Widgets below a modal dialog are not updated.
    if (mWidgetManager != nullptr) mWidgetManager->mDefaultBelowModalFlagsMod.mRemoveFlags |= WIDGETFLAGS_UPDATE;
    // The data files, in order. A session ending meanwhile (SIGTERM) cuts the
    // reading short between files, and between the stage files of a list:
    // Init then ends the game as the loop would.
    const std::function<bool()> ending = [this] { return SessionEnding(); };
    const std::function<void()> reads[] = {
        // A list beyond its limits is damaged data: the game ends with the reason.
        [&] {
            if (!mAdventureStages.Load("stages/stages.txt", ending)) UiDataError(mAdventureStages.mLoadError);
        },
        [&] {
            if (!mSimpleStages.Load("stages/stagessimple.txt", ending)) UiDataError(mSimpleStages.mLoadError);
        },
        [] {
            delete gTrajectories;
            gTrajectories = new TrajectorySet("data/trajectories.dat");
        },
        [this] { mSettings.Load("data/settings.txt", true); },
        [] { UiStyleRegistry::Global().Load("ui/interf.txt"); },
        [] { TheClothesCatalogue().Load("data/clothes.txt"); },
        [] { ThePersonCatalogue().Load("data/Pers.txt"); },
        [] { TheJewelCatalogue().Load("data/jewels.txt"); },
        [] { TheBackgrounds().Load("data/backs.txt"); },
        [] { PuzzleCatalogue::Load("data/puzzles.txt"); },
        [] { MemoryCatalogue::Load("data/memories.txt"); },
    };
    // The check runs before each file, so a session ending mid-list reads no further file.
    for (const auto& read : reads) {
        if (ending()) return;
        read();
    }
    if (ending()) return;
    // The bonuses come from settings.txt, which the loop must have read first.
    mBonuses.Read(mSettings);
    // Without screens to build nothing further starts: no logos, and therefore no StartAfterLogos.
    if (!mBuildScreens) return;
    mLogosScreen = new LogosScreen();
    mLogosScreen->mOnFinished = [this] { StartAfterLogos(); };
    mLogosScreen->Resize(0, 0, mWidth, mHeight);
    mWidgetManager->AddWidget(mLogosScreen);
}

void GameApp::ClampProgress(PlayerProfile& player) {
    // Clamps a loaded player's two modes to the data actually loaded: mode 1 uses the adventure
    // list, mode 0 the simple list.
    const int sets = GetTilesetRegistry().Count();
    for (int m = 0; m < 2; ++m) {
        ModeProgress& mode = player.mModes[m];
        const StageList& list = m == 1 ? mAdventureStages : mSimpleStages;
        // With no tile sets loaded, the saved set is kept as it is.
        if (sets > 0) mode.mTileSet = std::clamp(mode.mTileSet, 0, sets - 1);
        const int stages = list.StageCount();
        mode.mStage = stages > 0 ? std::clamp(mode.mStage, 0, stages - 1) : 0;
        // The longest level list of the stage: the game type is not saved.
        int levels = 0;
        if (const Stage* stage = list.GetStage(mode.mStage))
            for (int type = 0; type < 3; ++type) levels = std::max(levels, stage->GameCount(type));
        mode.mLevel = levels > 0 ? std::clamp(mode.mLevel, 0, levels - 1) : 0;
        // Negative scores and pearl counts become 0.
        mode.mScore = std::max(mode.mScore, 0);
        mode.mPearls = std::max(mode.mPearls, 0);
    }
}

void GameApp::StartAfterLogos() {
    if (mLogosScreen != nullptr) mWidgetManager->RemoveWidget(mLogosScreen);
    LoadResourceManifest();
    // Tile sets and cursors need the Init group; if it fails they are skipped, and so is the title
    // group.
    bool ok = mResourceManager->LoadResources("Init") && TakeInitResources(*mResourceManager);
    if (ok) {
        GetTilesetRegistry().SetImageLoader([this](const std::string& name) -> Image* { return GetImage(name, true); });
        GetTilesetRegistry().Load("tilesets/tilesets.set");
        const char* cursors[4] = {"IMAGE_CUSTOM_POINTER", "IMAGE_CUSTOM_HAND", "IMAGE_CUSTOM_DRAGGING",
                                  "IMAGE_CUSTOM_TEXT"};
        for (int i = 0; i < 4; ++i) SetCursorImage(i, ResourceImageById(ResourceIdByName(cursors[i])));
        EnableCustomCursors(true);
    }
    ok = ok && mResourceManager->LoadResources("TitleScreen") && TakeTitleScreenResources(*mResourceManager);
    // On any failure the game asks to shut down and shows the error, but the title screen is still
    // built.
    if (!ok) {
        mShutdownRequested = true;
        ShowResourceError(true);
    }
    mTitleScreen = new TitleScreen();
    // Continuing from the title frees its resources and goes to the main menu (transition 13).
    mTitleScreen->mOnContinue = [this] {
        ReleaseTitleResources();
        SwitchScreen(13);
    };
    mTitleScreen->Resize(0, 0, mWidth, mHeight);
    mWidgetManager->AddWidget(mTitleScreen);
    // This is the total that the loading thread's progress counts towards: every resource of the
    // three groups it will load.
    mNumLoadingThreadTasks = mImagesManager->GetNumResources("") + mResourceManager->GetNumResources("Tolvane") +
                             mResourceManager->GetNumResources("Game");
    mWidgetManager->mDefaultBelowModalFlagsMod.mRemoveFlags |= WIDGETFLAGS_UPDATE;
    GetBoardModel().Init();
    GetSwapCollBoardModel().Init();
    GetOneCollBoardModel().Init();
    GetMemoryBoardModel().Init();
    MkDir(GetAppDataFolder());
    UsersManager& users = UsersManager::Instance();
    users.SetStageSource([this] { return CurrentStageList(); });
    users.LoadUsers(GetAppDataFolder() + "users.dat");
    ModeProgress* mode = users.CurrentMode();
    // Both lists follow the current player's game type, or 0 with no player.
    mAdventureStages.mGameType = mode != nullptr ? mode->mGameType : 0;
    mSimpleStages.mGameType = mode != nullptr ? mode->mGameType : 0;
    ScoreTable::Instance().Load(GetAppDataFolder() + "scoretable.dat");
    GetTilesetRegistry().Select(mode != nullptr ? mode->mTileSet : 0);
    Sound::SetWaveStorage(mWaveStorage);
    Sound::SetDescrStorage(mDescrStorage);
    // The loading thread starts only after players, scores and the sound storages are set.
    StartLoadingThread();
    TheMusicList().Load("sounds/music/music.txt");
}

void GameApp::ReleaseTitleResources() {
    ReleaseResourceGroup(ResourceGroup::TitleScreen);
    if (mTitleScreen != nullptr) mTitleScreen->mBarImage = nullptr;
    mResourceManager->DeleteResources("TitleScreen");
}

// Only a damaged UI description is caught here. Its flags make LoadingThreadCompleted show the
// posted box and shut down.
void GameApp::LoadingThreadProc() {
    try {
        LoadAndBuildScreens();
    } catch (const UiDataErrorAbort&) {
        // A damaged UI description: its box is posted to the main thread,
        // which shows it and ends the game once this thread has finished.
        mGameLoadFailed = true;
        gGameExitCode = 1;
        mUiDataFailed = true;
    }
}

void GameApp::LoadAndBuildScreens() {
    // Test hook, off unless set: QUILLORY_SLOW_LOADING=MS holds the loading
    // back that long, as a slow or busy machine would; like a real load, it
    // stops once the game is ending.
    if (const char* slow = std::getenv("QUILLORY_SLOW_LOADING")) {
        const uint32_t start = plat::GetTickCount(), wait = static_cast<uint32_t>(std::max(std::atoi(slow), 0));
        while (plat::GetTickCount() - start < wait && !mShutdown && !mShutdownRequested) plat::Sleep(10);
    }
    // Loads one group; false when the application is shutting down.
    auto loadGroup = [this](ResourceManager* manager, const std::string& group) {
        manager->StartLoadResources(group);
        while (manager->LoadNextResource()) {
            // Each loaded resource counts towards mNumLoadingThreadTasks, including the last one
            // before a shutdown stops the loop.
            ++mCompletedLoadingThreadTasks;
            if (mShutdown || mShutdownRequested) return false;
        }
        return !(mShutdown || mShutdownRequested);
    };
    if (!loadGroup(mResourceManager, "Game")) return;
    // A Game group with any error, or whose resources cannot be taken, ends the game with exit
    // code 1, and no further groups load.
    if (mResourceManager->HadError() || !TakeGameResources(*mResourceManager)) {
        mGameLoadFailed = true;
        gGameExitCode = 1;
        ShowResourceError(false);
        mShutdownRequested = true;
        Shutdown();
        return;
    }
    if (!loadGroup(mResourceManager, "Tolvane")) return;
    if (!loadGroup(mImagesManager, "")) return;
    // Sprite images are loaded after the images manager's own group.
    SpriteCache::LoadAllImages();
    RoomCatalogue::Instance().Load("data/rooms.txt");
    if (!mBuildScreens) return;
    // Every screen is built full-size and hidden; SwitchScreen shows each one when its transition
    // comes.
    auto place = [this](BaseDialogWidget* screen) {
        screen->Resize(0, 0, mWidth, mHeight);
        screen->SetVisible(false);
    };
    mMainScreen = new MainScreen(this);
    place(mMainScreen);
    mHighScores = new HighScoresDialog(this, -1);
    place(mHighScores);
    mIceWidget = new IceWidget(this);
    mIceWidget->Resize(0, 0, mWidth, mHeight);
    mIceWidget->SetVisible(false);
    // Clothes and jewel images are loaded before the board screen is built.
    TheClothesCatalogue().LoadImages();
    TheJewelCatalogue().LoadImages();
    mBoardScreen = new BoardWidjet_t(this);
    place(mBoardScreen);
    // The adventure's screens.
    mMapScreen = new MapWidget_t(this);
    place(mMapScreen);
    mComicScreen = new ComixWidget(this);
    place(mComicScreen);
    mHistoryScreen = new HistoryWidjet2_t(this);
    place(mHistoryScreen);
    mGameOverScreen = new GameOverWidget(this);
    place(mGameOverScreen);
    mClothesScreen = new ClothesWidget_t(this);
    place(mClothesScreen);
    mSimpleScreen = new SimpleWidget_t(this);
    place(mSimpleScreen);
}

void GameApp::LoadingThreadCompleted() {
    // A UI data failure in the loading thread is reported here on the main thread, and then the
    // game ends.
    if (mUiDataFailed) {
        ShowPostedBoxes();
        Shutdown();
        return;
    }
    // Sound starts only after loading, with volumes given as percentages: 0.85 gives 85 for group
    // 1 and 0.4 gives 40 for group 3.
    if (Sound::SoundInit(mHWnd, IsVistaOrLater())) {
        Sound::SetGroupVolume(1, static_cast<int>(mSfxVolume * 100));
        Sound::SetGroupVolume(3, static_cast<int>(mMusicVolume * 100));
    }
    // A failed or ending load leaves the title waiting, without LoadingDone.
    if (mShutdownRequested || mGameLoadFailed) return;
    if (mTitleScreen != nullptr) {
        // A requested test board replaces the title's continue step, so the board starts in place
        // of the main menu.
        if (TestBoardRequested())
            mTitleScreen->mOnContinue = [this] {
                ReleaseTitleResources();
                if (StartTestBoard(*this)) return;
                // The title's images are gone: the game goes on to the main menu.
                std::fprintf(stderr,
                             "QUILLORY_TEST_BOARD: the board could not start (no first level in the stage "
                             "list of its mode, or no player \"Tester\" could be made); the main menu follows.\n");
                SwitchScreen(13);
            };
        mTitleScreen->LoadingDone();
        mTitleScreen->MarkDirty();
    }
}

void GameApp::UpdateFrames() {
    // Notices are shown before the frame's widgets update, and the state dumper runs after them.
    MusicNudgeTick();
    ShowFileNotices();
    KavoAppBase::UpdateFrames();
    mStateDumper.Tick(*this);
}

void GameApp::MusicNudgeTick() {
    // Acts on every 25th update while steps remain. For example, after GotFocus with music at 40,
    // the first tick sets 41 and flips the step to -1; the next tick restores the saved 40 and
    // ends the nudge.
    if (mUpdateCount % 25 != 0 || mNudgeSteps <= 0) return;
    int v = Sound::GetGroupVolume(3);
    if (mNudgeSteps-- == 1) v = mNudgeSaved;
    else v += mNudgeStep;
    mNudgeStep = -mNudgeStep;
    Sound::SetGroupVolume(3, v);
}

void GameApp::GotFocus() {
    if (!Sound::SoundIsInitialized()) return;
    // The effects volume is reapplied on each focus gain; a silent music group gets no nudge.
    Sound::SetGroupVolume(1, static_cast<int>(mSfxVolume * 100));
    mNudgeSaved = Sound::GetGroupVolume(3);
    if (mNudgeSaved > 0) {
        mNudgeStep = 1;
        mNudgeSteps = 2;
    }
}

void GameApp::LostFocus() {
    auto* board = dynamic_cast<BoardStatus*>(mBoardScreen);
    if (board == nullptr || !mBoardScreen->mVisible) return;
    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    // The board pauses only when it is visible and play is going on: not already paused, none of
    // dialogs 333, 111 and 305 open, and the mode's board saved. Board states 13 and 14 pause it
    // regardless.
    const bool playing = !board->IsPaused() && GetDialog(333) == nullptr && GetDialog(111) == nullptr &&
                         GetDialog(305) == nullptr && mode != nullptr && mode->mSavedBoard;
    const int state = board->GetBoardState();
    if (playing || state == 13 || state == 14) board->SetPaused(true);
}

void GameApp::ShutdownHook() {
    RoomCatalogue::Instance().Clear();
    Sound::SoundShutdown();
    // Widgets are taken from the manager after sound stops; the screens themselves are deleted by
    // the destructor.
    if (mWidgetManager != nullptr) mWidgetManager->RemoveAllWidgets(false, false);
}

int GameApp::PlaySound(const std::string& name, bool base) {
    // With base set, the sound is looked up in the base description; otherwise it is found by name
    // alone.
    if (base) return Sound::PlaySoundWave("base", name.c_str(), 0, nullptr);
    return Sound::PlaySound(name.c_str(), 0, nullptr);
}

void GameApp::FadeOutEffects() { Sound::StopGroup(1, 300); }

void GameApp::StopMusic() { Sound::StopBackgroundMusic(500); }

BaseDialogWidget* GameApp::TransitionScreen(int id, bool incoming) {
    // Maps a transition id to its outgoing and incoming screens and returns one of them. Id 30
    // goes back: after 29 (board to clothes) it leads from the clothes screen back to the board.
    // Any other unlisted id repeats the last transition.
    BaseDialogWidget* main = mMainScreen;
    BaseDialogWidget* from = nullptr;
    BaseDialogWidget* to = nullptr;
    switch (id) {
        case 2: from = main, to = mHighScores; break;
        case 3: from = mHighScores, to = main; break;
        case 4: from = mGameOverScreen, to = mHighScores; break;
        case 7: from = main, to = mBoardScreen; break;
        case 8: from = mBoardScreen, to = main; break;
        case 13: from = mTitleScreen, to = main; break;
        case 14: from = mBoardScreen, to = mMapScreen; break;
        case 15: from = mMapScreen, to = mBoardScreen; break;
        case 16: from = mMapScreen, to = main; break;
        case 17: from = main, to = mMapScreen; break;
        case 18: from = main, to = mSimpleScreen; break;
        case 19: from = mSimpleScreen, to = main; break;
        case 20: from = mSimpleScreen, to = mBoardScreen; break;
        case 21: from = mBoardScreen, to = mSimpleScreen; break;
        case 22: from = main, to = mHistoryScreen; break;
        case 23: from = mBoardScreen, to = mHistoryScreen; break;
        case 24: from = mHistoryScreen, to = mMapScreen; break;
        case 25: from = mBoardScreen, to = mGameOverScreen; break;
        case 26: from = mGameOverScreen, to = main; break;
        case 27: from = main, to = mComicScreen; break;
        case 28: from = mComicScreen, to = mMapScreen; break;
        case 29: from = mBoardScreen, to = mClothesScreen; break;
        case 30: from = mIncoming, to = mOutgoing; break;
        default: from = mOutgoing, to = mIncoming; break;
    }
    return incoming ? to : from;
}

void GameApp::SwitchScreen(int id) {
    // Both ends are looked up before mIncoming and mOutgoing change, so id 30 and unlisted ids use
    // the previous transition's pair.
    BaseDialogWidget* to = TransitionScreen(id, true);
    BaseDialogWidget* from = TransitionScreen(id, false);
    // A screen not yet built by the loading thread leaves everything unchanged.
    if (to == nullptr) {
        OutputDebug("SwitchScreen %d: the screen does not exist\r\n", id);
        return;
    }
    mLastTransition = id;
    mIncoming = to;
    mOutgoing = from;
    // Screen arguments are set per transition before the incoming screen starts. High scores get
    // both zeroed, the map gets 1 from the board and 0 from the main menu, and the clothes screen
    // gets 1.
    if (id == 2) to->mScreenArgs[0] = to->mScreenArgs[1] = 0;
    if (id == 14) to->mScreenArgs[0] = 1;
    if (id == 17) to->mScreenArgs[0] = 0;
    if (id == 29) to->mScreenArgs[0] = 1;
    to->OnTransitionStart(0);
    // The incoming screen stays hidden until OnIceCovered shows it.
    to->SetVisible(false);
    to->Resize(0, 0, mWidth, mHeight);
    // The title-to-menu change, or any change with no cover widget, shows and focuses the incoming
    // screen at once through both cover callbacks.
    if (id != 13 && mIceWidget != nullptr) {
        // A cover still darkening keeps the frame it rises over; otherwise
        // the frame on the window now is what the black covers.
        const bool running = mIceWidget->mParent != nullptr && !mIceWidget->mDone;
        if (!running || mIceWidget->mState != 0)
            mIceWidget->SetLastFrame(CopyLastFrame(), running ? mIceWidget->mOverlay.mAlpha : 0.0f);
        mIceWidget->SetVisible(true);
        mWidgetManager->AddWidget(mIceWidget);
        mIceWidget->Start();
    } else {
        OnIceCovered();
        OnIceMelted();
    }
    // The outgoing screen is hidden and removed right away; under a cover, the copied last frame
    // stands in for it.
    if (from != nullptr) {
        from->SetVisible(false);
        from->OnLeave();
        mWidgetManager->RemoveWidget(from);
    }
}

void GameApp::OnIceCovered() {
    if (mIncoming == nullptr) return;
    mIncoming->SetVisible(true);
    mWidgetManager->AddWidget(mIncoming);
    // The cover is kept above the newly added screen while it is still on.
    if (mIceWidget != nullptr && mIceWidget->mParent != nullptr) mWidgetManager->BringToFront(mIceWidget);
    // OnEnter runs after the screen is in the manager.
    mIncoming->OnEnter();
}

void GameApp::OnIceMelted() {
    if (mIceWidget != nullptr) {
        mIceWidget->SetVisible(false);
        if (mIceWidget->mParent != nullptr) mWidgetManager->RemoveWidget(mIceWidget);
    }
    // Focus moves to the new screen only once the cover is gone.
    if (mIncoming != nullptr) mWidgetManager->SetFocus(mIncoming);
}

bool GameApp::ShowMessageBox(int kind, const std::string& subject) {
    static const struct {
        const char* mFile;
        const char* mCaption;
        const char* mMessage;
    } kKinds[7] = {
        {"UI/messageboxOKC.txt", "Quit", "SureExit"},
        {"UI/messagebox.txt", "Warning", "EnterCorrectName"},
        {"UI/messageboxOKC.txt", "", "DeleteWarning"},
        {"UI/messageboxOKC.txt", "", "ResetHighScores"},
        {"UI/messagebox.txt", "NotSupported", "Error1"},
        {"UI/messagebox.txt", "NotSupported", "Error2"},
        {"UI/messagebox.txt", "NoWindowedMode", "Error3"},
    };
    // Kinds are 1-based into the table; anything outside 1..7 shows nothing and returns false.
    if (kind < 1 || kind > 7) return false;
    const auto& k = kKinds[kind - 1];
    TermTable* terms = TermTable::Instance();
    std::string message = terms->GetText(k.mMessage);
    // A non-empty subject is put into the message term.
    if (!subject.empty()) message = FormatTerm(message, {subject});
    auto* box = new MessageDialog(k.mFile, terms->GetText(k.mCaption), message);
    box->mDialogListener = nullptr;
    AddDialogObject(box);
    mWidgetManager->SetFocus(box);
    // Blocks until the box has a result, and returns true only for result 1, which Enter sets when
    // the box has an Ok button.
    return box->WaitForResult(true) == 1;
}

void GameApp::ShowUserNameDialog(DialogListener* listener, int purpose) {
    auto* dialog = new UserNameDialog("UI/NewUser.txt");
    dialog->mDialogListener = listener;
    // The purpose is carried in mTag and read back through NameDialogPurpose.
    dialog->mTag = purpose;
    AddDialogObject(dialog);
    mNameDialog = dialog;
}

UserNameDialog* GameApp::CurrentNameDialog() {
    // A killed name dialog is deleted later: only the one still open counts.
    if (mNameDialog != nullptr && GetDialog(101) != mNameDialog) mNameDialog = nullptr;
    return mNameDialog;
}

std::string GameApp::NameDialogText() {
    UserNameDialog* dialog = CurrentNameDialog();
    return dialog != nullptr ? dialog->Text() : std::string();
}

int GameApp::NameDialogPurpose() {
    UserNameDialog* dialog = CurrentNameDialog();
    return dialog != nullptr ? dialog->mTag : 0;
}

bool GameApp::CreatePlayer(const std::string& name) {
    UsersManager& users = UsersManager::Instance();
    // An invalid or taken name closes the name dialog and shows the warning box, which waits for
    // an answer before false is returned.
    if (!UsersManager::IsValidName(name) || users.HasUser(name)) {
        // The name dialog goes first: it would repeat its report while the
        // box waits.
        KillDialog(101);
        ShowMessageBox(2);
        return false;
    }
    auto* profile = new PlayerProfile();
    profile->mName = name;
    // The new player starts with the application's current volumes, and the players file is saved
    // at once.
    profile->mSfxVolume = static_cast<float>(mSfxVolume);
    profile->mMusicVolume = static_cast<float>(mMusicVolume);
    users.AddNewPlayer(profile);
    users.Save();
    return true;
}

void GameApp::AddFileNotice(const std::string& text) {
    // The notice list is reached from more than one thread, hence the lock on every access.
    std::lock_guard<std::mutex> guard(mNoticeLock);
    mFileNotices.push_back(text);
}

std::vector<std::string> GameApp::PendingFileNotices() {
    std::lock_guard<std::mutex> guard(mNoticeLock);
    // Returns a copy, taken under the lock.
    return mFileNotices;
}

void GameApp::SaveFailed(const std::string& path, const std::string& why) {
    KavoAppBase::SaveFailed(path, why);
    std::lock_guard<std::mutex> guard(mNoticeLock);
    // Only the first save failure adds a notice; later ones go to the base only.
    if (mSaveFailureTold) return;
    mSaveFailureTold = true;
    mFileNotices.push_back("Your progress could not be saved: " + why +
                           ". You can play on, but what you do from now on may be lost when the game ends.");
}

void GameApp::ShowFileNotices() {
    // The box needs the game's panel images, and a screen change would cover it.
    if (!mLoadingThreadCompleted || mGameLoadFailed || mShutdownRequested || mWidgetManager == nullptr) return;
    // No box appears while the title or the screen cover is on; the notices wait for a later
    // frame.
    if (mTitleScreen != nullptr && mTitleScreen->mParent != nullptr) return;
    if (mIceWidget != nullptr && mIceWidget->mParent != nullptr) return;
    // A level start's name banner would open over the box and hide its text:
    // the box waits until the banner has gone.
    if (auto* board = dynamic_cast<BoardStatus*>(mBoardScreen);
        board != nullptr && mBoardScreen->mParent != nullptr && mBoardScreen->mVisible && board->IsLevelNameDue())
        return;
    std::string text;
    {
        std::lock_guard<std::mutex> guard(mNoticeLock);
        if (mFileNotices.empty()) return;
        // Pending notices are joined into one box, separated by a blank line, and the list is
        // emptied under the lock. The box itself is made after the lock is released.
        for (const std::string& notice : mFileNotices) text += (text.empty() ? "" : "\n\n") + notice;
        mFileNotices.clear();
    }
    auto* box = new MessageDialog("UI/noticebox.txt", TermTable::Instance()->GetText("Warning"), text);
    AddDialogObject(box);
    mWidgetManager->SetFocus(box);
}

void GameApp::ShowSelectGamePanel(DialogListener* listener) {
    UsersManager& users = UsersManager::Instance();
    ModeProgress* mode = users.CurrentMode();
    auto* panel = new FlyWidget_t("UI/SelectGame.txt", 303, true);
    UiLoader* ui = panel->GetUiLoader();
    auto label = [ui](const char* name) { return dynamic_cast<ButtonWidget*>(ui->GetWidget(name)); };
    if (mode != nullptr) {
        if (ButtonWidget* w = label("ScoreLbl")) w->mLabel = CommaSeparate(mode->mScore);
        StageList* list = CurrentStageList();
        Stage* stage = list->GetStage(mode->mStage);
        const LevelEntry* level = stage != nullptr ? stage->GetLevel(mode->mLevel, list->mGameType) : nullptr;
        if (ButtonWidget* w = label("LevelNameLbl"))
            w->mLabel = level != nullptr ? TermTable::Instance()->GetText(level->mName) : std::string();
        // For example, stage index 1 and level index 2 show 2-3.
        if (ButtonWidget* w = label("StageLbl")) w->mLabel = StrFormat("%d-%d", mode->mStage + 1, mode->mLevel + 1);
    }
    // Free play hides the three values, and the captions the panel's file
    // may set beside them ("ScoreCap", "LevelNameCap", "StageCap").
    if (mGameMode == 0) {
        for (const char* name : {"ScoreLbl", "LevelNameLbl", "StageLbl", "ScoreCap", "LevelNameCap", "StageCap"})
            if (Widget* w = ui->GetWidget(name)) w->SetVisible(false);
    }
    panel->mDialogListener = listener;
    AddDialogObject(panel);
}

void GameApp::ShowOptions() { AddDialogObject(new OptionsDialog("ui/options.txt", this)); }

HelpWidget_t* GameApp::ShowHelp(bool focus) {
    auto* help = new HelpWidget_t(this, false);
    Image* back = ResourceImageById(ResourceIdByName("IMAGE_HELP_BACK"));
    const int w = back != nullptr ? back->GetWidth() : mWidth;
    const int h = back != nullptr ? back->GetHeight() : mHeight;
    // The help panel is centred on its background's size, or fills the window when there is no
    // background. An 800x600 background in 1024x768 sits at (112,84).
    help->Resize((mWidth - w) / 2, (mHeight - h) / 2, w, h);
    AddDialogObject(help);
    if (focus) mWidgetManager->SetFocus(help);
    return help;
}

int GameApp::CurrentTipNumber() {
    auto* tip = dynamic_cast<TipWidget*>(GetDialog(TipWidget::kDialogId));
    return tip != nullptr ? tip->mTipNumber : TipWidget::kNoTip;
}

void GameApp::CloseTip(bool onlyIfOld) {
    auto* tip = dynamic_cast<TipWidget*>(GetDialog(TipWidget::kDialogId));
    if (tip == nullptr) return;
    // With onlyIfOld set, a tip shown 500 ticks or fewer stays open.
    if (onlyIfOld && tip->mTicksShown <= 500) return;
    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    // The tip is marked as seen for the current mode only when its number is within the tip range.
    if (mode != nullptr && tip->mTipNumber >= 0 && tip->mTipNumber < ModeProgress::TIP_COUNT)
        mode->mTipsShown[tip->mTipNumber] = true;
    KillDialog(TipWidget::kDialogId);
}

void GameApp::ShowChangeUser(DialogListener* listener) {
    (void)listener;  // the application itself takes the panel away
    AddDialogObject(new NewUserDialog("UI/ChangeUser.txt", this));
}

}  // namespace Kavo
