// The board screen with the real board models on the 16-tile fixture, the
// game application without a window, stand-in panels and a sound recorder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Buffer.h"
#include "app/Common.h"
#include "board/Backgrounds.h"
#include "board/BoardWidjet.h"
#include "board/ButtonHint.h"
#include "board/LayoutNameWidget.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"
#include "board/Tileset.h"
#include "game/ClothesCatalogue.h"
#include "game/FlyWidget.h"
#include "game/GameApp.h"
#include "game/GameFiles.h"
#include "game/StageList.h"
#include "game/TermTable.h"
#include "game/TipWidget.h"
#include "game/UsersManager.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/CrtRand.h"
#include "platform/Window.h"
#include "resources/ImageLib.h"
#include "tools/LayoutRecipe.h"
#include "ui/UiLoader.h"
#include "ui/UiStyleRegistry.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"
#include "widgets/WidgetManager.h"

namespace Kavo {
// The application's window procedure (app/AppInput.cpp).
plat::LRESULT MainWindowProc(plat::Window* window, uint32_t message, plat::WPARAM wparam, plat::LPARAM lparam);
}  // namespace Kavo

using namespace Kavo;
namespace fs = std::filesystem;

namespace {

const fs::path kFixture = fs::path(QUILLORY_TEST_DATA) / "boardscreen";
const fs::path kSourceUi = fs::path(QUILLORY_TEST_DATA) / ".." / ".." / "data" / "text" / "ui";

// A panel that only reports its id.
class StandInPanel : public BaseDialogWidget {
public:
    explicit StandInPanel(int id) : BaseDialogWidget(id, false) {}
};

struct StandInPanels : public BoardPanels {
    int* mLevelComplete;
    int* mPause;
    std::string mDataError;  // the text of the last data-error panel
    StandInPanels(int* levelComplete, int* pause) : mLevelComplete(levelComplete), mPause(pause) {}
    Dialog* MakeLevelComplete(DialogListener*, const int*, const std::string&, bool) override {
        ++*mLevelComplete;
        return new StandInPanel(15);
    }
    Dialog* MakePause(DialogListener*) override {
        ++*mPause;
        return new StandInPanel(103);
    }
    Dialog* MakeGameMenu(DialogListener*) override { return new StandInPanel(55); }
    Dialog* MakeHighScores(DialogListener*, int) override { return new StandInPanel(111); }
    Dialog* MakeDataError(DialogListener*, const std::string& text) override {
        mDataError = text;
        return new StandInPanel(BoardWidjet_t::kDlgLayoutError);
    }
};

MemoryImage* SolidImage(int w, int h, uint32_t colour) {
    auto* image = new MemoryImage();
    image->Create(w, h);
    uint32_t* bits = image->GetBits();
    for (int i = 0; i < w * h; ++i) bits[i] = colour;
    image->BitsChanged();
    return image;
}

struct BoardFixture {
    fs::path mOld = fs::current_path();
    fs::path mDir;
    std::unique_ptr<GameApp> mApp;
    BoardWidjet_t* mBoard = nullptr;
    std::vector<std::string> mSounds;
    int mLevelCompletePanels = 0;
    int mPausePanels = 0;
    StandInPanels* mPanels = nullptr;

    explicit BoardFixture(bool adventure, int levelIndex = 0) {
        char pattern[] = "/tmp/quillory-board-XXXXXX";
        mDir = mkdtemp(pattern);
        fs::current_path(mDir);
        fs::copy(kFixture, mDir, fs::copy_options::recursive);
        fs::create_directories(mDir / "ui");
        for (const char* f :
             {"board.txt", "LevelName.txt", "flywindowUI.txt", "OneParaLeft.txt", "LoseGameUI.txt", "DeadEndUI.txt",
              "tip.txt"})
            fs::copy(kSourceUi / f, mDir / "ui" / f);
        fs::copy(kSourceUi / ".." / "data" / "coll.anim", mDir / "data" / "coll.anim");
        fs::copy(kSourceUi / ".." / "data" / "Shuffle.anim", mDir / "data" / "Shuffle.anim");
        mApp = std::make_unique<GameApp>();
        mApp->mBuildScreens = false;
        mApp->mAdventureStages.Load("stages/stages.txt");
        mApp->mSimpleStages.Load("stages/stages.txt");
        mApp->mGameMode = adventure ? 1 : 0;
        TheBackgrounds().Clear();
        TheBackgrounds().Load("data/backs.txt");
        TheJewelCatalogue().Load("data/jewels.txt");
        std::ofstream("clothes.txt") << "[Scarf]\nCount=1\n";
        TheClothesCatalogue().Load("clothes.txt");
        GetTilesetRegistry().Clear();
        GetTilesetRegistry().Add(Tileset::MakeDefault());
        GetTilesetRegistry().Select(0);
        GetBoardModel().Init();
        GetSwapCollBoardModel().Init();
        GetOneCollBoardModel().Init();
        UsersManager& users = UsersManager::Instance();
        auto* player = new PlayerProfile();
        player->mName = "Tess";
        users.AddUser(player);
        users.mCurrentMode = mApp->mGameMode;
        users.SetStageSource([this] { return mApp->CurrentStageList(); });
        users.ResetProgress();
        users.SetGameType(0);
        users.CurrentMode()->mLevel = levelIndex;
        // Help pages and tips seen: they would cover the board.
        for (bool& shown : users.CurrentMode()->mTipsShown) shown = true;
        mBoard = new BoardWidjet_t(mApp.get());
        auto panels = std::make_unique<StandInPanels>(&mLevelCompletePanels, &mPausePanels);
        mPanels = panels.get();
        mBoard->mPanels = std::move(panels);
        mBoard->mPlaySound = [this](const std::string& name) {
            mSounds.push_back(name);
            return int(mSounds.size());
        };
        mBoard->mIsSoundPlaying = [](int) { return false; };
        mBoard->Resize(0, 0, 1024, 768);
        mApp->mWidgetManager->AddWidget(mBoard);
    }
    ~BoardFixture() {
        mApp->mWidgetManager->RemoveAllWidgets(false, false);
        delete mBoard;
        for (auto& [id, dialog] : mApp->mDialogMap) delete dialog;
        mApp->mDialogMap.clear();
        mApp.reset();
        UsersManager::Release();
        TheBackgrounds().Clear();
        TheBackgrounds().mCurrent.ReleaseImage();
        TheJewelCatalogue().Clear();
        TheClothesCatalogue().Clear();
        GetTilesetRegistry().Clear();
        fs::current_path(mOld);
        fs::remove_all(mDir);
    }
    ModeProgress& Progress() { return *UsersManager::Instance().CurrentMode(); }
    Layout_t& Model() { return mBoard->GetLayout(); }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) mBoard->Update();
    }
    // A tick with its smooth update, as the application's loop runs them:
    // flyers move in the smooth updates.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            mBoard->Update();
            mBoard->UpdateFrac(1.0f);
        }
    }
    bool Heard(const std::string& name) const {
        return std::find(mSounds.begin(), mSounds.end(), name) != mSounds.end();
    }
    // Entered, banner closed, board appeared: in play.
    void Play() {
        mBoard->OnEnter();
        Tick(150);
        mBoard->DialogButtonClicked(BoardWidjet_t::kDlgLevelName, 0);
        for (int i = 0; i < 300 && mBoard->mState != 3; ++i) Tick();
    }
    // Two tiles of the model take these kinds (1-based) and become a pair.
    void SetKinds(int a, int ka, int b, int kb) {
        Model().SetTileKind(a, ka);
        Model().SetTileKind(b, kb);
        Model().FindRemovablePairs();
    }
    void ClickTile(int t) {
        const CellRecord* c = Model().Tile(t);
        mBoard->MouseMove(int(c->x), int(c->y));
        mBoard->MouseUpCode(int(c->x), int(c->y), 1);
    }
    void TakePair(int a, int b) {
        ClickTile(a);
        ClickTile(b);
    }
    // A press and release of the left button at (x, y) through the widget
    // manager, as a player clicks.
    void ClickAt(int x, int y) {
        WidgetManager* manager = mApp->mWidgetManager;
        manager->MouseMove(x, y);
        manager->MouseDown(x, y, 1);
        manager->MouseUp(x, y, 1);
    }
    // The same as the window delivers it: a move, a press and a release
    // through the application's window procedure (on a message-only main
    // window the application owns) and its input queue.
    void ClickThroughWindow(int x, int y) {
        if (mApp->mHWnd == nullptr) {
            plat::WindowStyle style;
            style.invisible = true;
            mApp->mHWnd = plat::CreateWindow("board", 0, 0, 0, 0, style, Kavo::MainWindowProc);
            plat::SetUserData(mApp->mHWnd, mApp.get());
        }
        for (uint32_t message : {plat::WM_MOUSEMOVE, plat::WM_LBUTTONDOWN, plat::WM_LBUTTONUP})
            plat::DispatchMessage(plat::Msg{mApp->mHWnd, message, message == plat::WM_LBUTTONDOWN ? plat::MK_LBUTTON : 0,
                                            plat::MakeLParam(x, y)});
        while (mApp->ProcessDeferredInput(true)) {
        }
    }
    void PlayerClicksTile(int t) {
        const CellRecord* c = Model().Tile(t);
        ClickAt(int(c->x), int(c->y));
    }
    void PlayerPresses(const ButtonWidget* button) {
        ClickAt(button->mX + button->mWidth / 2, button->mY + button->mHeight / 2);
    }
    // Kinds (by match) with an odd number of present ordinary tiles: those
    // tiles can never all be taken.
    int KindsWithoutPartner() {
        Layout_t& m = Model();
        int lone = 0;
        for (int t = 0; t < m.GetItemsCount(); ++t) {
            if (!m.Tile(t)->present || m.Tile(t)->special != 0) continue;
            bool seen = false;
            int n = 0;
            for (int o = 0; o < m.GetItemsCount(); ++o) {
                if (!m.Tile(o)->present || m.Tile(o)->special != 0 || !m.TilesMatch(t, o)) continue;
                if (o < t) seen = true;
                ++n;
            }
            if (!seen) lone += n % 2;
        }
        return lone;
    }
    // The level about to start plays this layout as this game type.
    void UseLayout(const std::string& layout, int type) {
        LevelEntry* level =
            mApp->CurrentStageList()->GetStage(0)->GetLevel(UsersManager::Instance().CurrentLayoutIndex(), 0);
        level->mLayout = layout;
        level->mType = type;
    }
    // The tiles are present and show their faces (none hidden for a flight).
    int HiddenPictures() {
        int hidden = 0;
        for (int t = 0; t < Model().GetItemsCount(); ++t) {
            const CellRecord* c = Model().Tile(t);
            if (c->present && c->picture != nullptr && !c->picture->shown) ++hidden;
        }
        return hidden;
    }
    // Undo, Shuffle and Hint all refuse.
    void ExpectNoMoveButtons(const char* when) {
        EXPECT_TRUE(mBoard->mUndoButton->mDisabled) << when;
        EXPECT_TRUE(mBoard->mShuffleButton->mDisabled) << when;
        EXPECT_TRUE(mBoard->mHintButton->mDisabled) << when;
    }
};

// Tiles 0 and 1 share a row (each with a free side), so do 2 and 3.
constexpr int kOrdinary = 1, kOtherOrdinary = 2, kSeasonA = 36, kSeasonB = 37;

}  // namespace

// ---- states and time ----

TEST(BoardScreenStates, EnterBannerAppearPlayClearPanelOnce) {
    BoardFixture f(true);
    f.mBoard->OnEnter();
    EXPECT_EQ(f.mBoard->mState, 4);
    f.Tick(149);
    EXPECT_EQ(f.mBoard->mState, 4);
    f.Tick();
    EXPECT_EQ(f.mBoard->mState, 0);
    EXPECT_NE(f.mApp->GetDialog(BoardWidjet_t::kDlgLevelName), nullptr);
    f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgLevelName, 0);
    EXPECT_EQ(f.mBoard->mState, 1);
    int ticks = 0;
    while (f.mBoard->mState == 1 && ticks < 400) f.Tick(), ++ticks;
    EXPECT_EQ(f.mBoard->mState, 3);
    EXPECT_LE(ticks, 226);  // the last tile is visible after at most 225 ticks
    // Clear the board pair by pair through clicks.
    for (int guard = 0; guard < 20 && f.Model().GetTilesPresent() > 0; ++guard) {
        ASSERT_FALSE(f.Model().GetPairs().empty());
        const TilePair p = f.Model().GetPairs()[0];
        f.TakePair(p.first, p.second);
        f.Tick(260);  // slow enough that no combo adds to the score
    }
    EXPECT_EQ(f.Model().GetTilesPresent(), 0);
    for (int i = 0; i < 2000 && f.mBoard->mState != 8; ++i) f.Tick();
    EXPECT_EQ(f.mBoard->mState, 8);
    EXPECT_TRUE(f.mBoard->mLevelEnded);
    EXPECT_EQ(f.Progress().mScore, f.Progress().mPearls);
    f.Tick(400);
    EXPECT_EQ(f.mLevelCompletePanels, 1);
    f.mBoard->CheckBoardState();
    f.Tick(100);
    EXPECT_EQ(f.mLevelCompletePanels, 1);
}

// On a full disk the level start's save fails; the "progress could not be
// saved" notice must never lie under the level-name banner, which would hide
// its text: through the real level start and the application's updates, the
// notice is shown once the banner has gone (or above it), and it is shown.
TEST(BoardScreenStates, ASaveFailureNoticeIsNeverCoveredByTheLevelBanner) {
    BoardFixture f(false);
    fs::copy(kSourceUi / "noticebox.txt", f.mDir / "ui" / "noticebox.txt");
    UsersManager& users = UsersManager::Instance();
    // Every save fails: the list lives in a "folder" that is a file, and the
    // player's file cannot be replaced.
    std::ofstream(f.mDir / "blocked") << "x";
    users.mListPath = (f.mDir / "blocked" / "users.dat").string();
    const std::string savedFolder = GetAppDataFolder();
    SetAppDataFolder(f.mDir.string() + "/");
    fs::create_directories(f.mDir / "Tess.dat");
    f.mApp->mLoadingThreadCompleted = true;
    f.mApp->mVSyncUpdates = false;  // panels fly in the updates
    f.mApp->mBoardScreen = f.mBoard;  // the application's board screen (the fixture deletes it)

    auto order = [&](int id) {
        Dialog* d = f.mApp->GetDialog(id);
        if (d == nullptr || d->mParent != f.mApp->mWidgetManager) return -1;
        const auto& list = f.mApp->mWidgetManager->mWidgets;
        return int(std::distance(list.begin(), std::find(list.begin(), list.end(), d)));
    };
    f.mBoard->OnEnter();  // the level start saves, and the save fails
    bool bannerSeen = false, noticeSeen = false;
    for (int tick = 0; tick < 1200 && !(bannerSeen && noticeSeen); ++tick) {
        f.mApp->UpdateFrames();
        f.mApp->ProcessDeferredDeletes();
        const int banner = order(BoardWidjet_t::kDlgLevelName), notice = order(1005);
        bannerSeen = bannerSeen || banner >= 0;
        noticeSeen = noticeSeen || notice >= 0;
        if (banner >= 0 && notice >= 0) ASSERT_GT(notice, banner) << "the banner covers the notice at tick " << tick;
    }
    EXPECT_TRUE(bannerSeen);
    ASSERT_TRUE(noticeSeen);
    auto* box = dynamic_cast<MessageDialog*>(f.mApp->GetDialog(1005));
    ASSERT_NE(box, nullptr);
    auto* text = dynamic_cast<ButtonWidget*>(box->mMessage);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->mLabel.find("could not be saved"), std::string::npos) << text->mLabel;
    SetAppDataFolder(savedFolder);
    f.mApp->mBoardScreen = nullptr;
}

// The level start deals as the model deals with ensureMove: a first attempt
// without a pair is followed by more (up to eleven). "Layer by Layer" dealt
// as an ordinary board has two free tiles only, so its first attempt almost
// never gives a pair; a start whose first attempt gives none begins with a
// pair and without the no-pair notice when a later attempt found one.
TEST(BoardScreenStates, AStartWhoseFirstDealHasNoPairDealsAgain) {
    BoardFixture f(false);
    {
        std::ifstream in(kSourceUi / ".." / ".." / "layouts" / "layers.lay");
        std::stringstream recipe;
        recipe << in.rdbuf();
        layoutrecipe::Layout layout;
        std::string error;
        ASSERT_TRUE(layoutrecipe::Parse(recipe.str(), layout, error)) << error;
        std::ofstream(f.mDir / "Layouts" / "layers.txt") << layoutrecipe::Write(layout);
    }
    Layout_t lone;
    lone.Init();
    auto kinds = [](const Layout_t& m) {
        std::vector<int> k;
        for (int t = 0; t < m.GetItemsCount(); ++t) k.push_back(m.Tile(t)->kind);
        return k;
    };
    // A lone model's deal from the generator seeded with `seed` and `skip`
    // numbers drawn.
    auto deal = [&](const char* layout, unsigned seed, int skip, bool ensureMove) {
        plat::CrtSrand(seed);
        for (int i = 0; i < skip; ++i) plat::CrtRand();
        EXPECT_TRUE(lone.Load(layout));
        lone.Shuffle(ensureMove);
        return kinds(lone);
    };
    // The numbers the level start draws before its deal (the jewels and
    // their timer), found on the 16-tile board, whose first attempt always
    // gives pairs: the lone model dealt from that point deals the same.
    f.UseLayout("board16.txt", 0);
    plat::CrtSrand(1);
    f.mBoard->OnEnter();
    const std::vector<int> sixteen = kinds(f.Model());
    int skip = 0;
    while (skip < 100 && deal("board16.txt", 1, skip, true) != sixteen) ++skip;
    ASSERT_LT(skip, 100) << "the level start deals from a point no lone deal finds";

    f.UseLayout("layers.txt", 0);
    unsigned seed = 1;
    for (; seed < 100; ++seed) {
        deal("layers.txt", seed, skip, false);
        if (!lone.GetPairs().empty()) continue;  // the first attempt found a pair
        deal("layers.txt", seed, skip, true);
        if (!lone.GetPairs().empty()) break;     // a later one did
    }
    ASSERT_LT(seed, 100u);
    const std::vector<int> dealt = kinds(lone);
    plat::CrtSrand(seed);
    f.Play();
    ASSERT_EQ(f.mBoard->mState, 3) << "seed " << seed;
    EXPECT_EQ(kinds(f.Model()), dealt) << "seed " << seed;
    EXPECT_FALSE(f.Model().GetPairs().empty()) << "seed " << seed;
    EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgOnePairLeft), nullptr) << "seed " << seed;
    EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgDeadEnd), nullptr) << "seed " << seed;
}

TEST(BoardScreenStates, SimpleTimerStartsAtOneAndCountsUp) {
    BoardFixture f(false);
    f.Play();
    ASSERT_EQ(f.mBoard->mState, 3);
    const int start = f.mBoard->mTimer;
    EXPECT_LE(start, 2);
    f.Tick(10);
    EXPECT_EQ(f.mBoard->mTimer, start + 10);
}

TEST(BoardScreenStates, TimeTexts) {
    const struct {
        int ticks;
        const char* text;
    } cases[] = {{6500, "1 : 05"}, {1000, "0 : 10"}, {120050, "20 : 00"}, {119999, "19 : 59"}, {0, "0 : 00"}};
    for (const auto& c : cases) EXPECT_EQ(BoardWidjet_t::TimeText(c.ticks), c.text) << c.ticks;
}

TEST(BoardScreenStates, AdventureTimeShowsItsFullMinutesForHalfASecond) {
    BoardFixture f(true);
    f.mBoard->OnEnter();
    f.Tick(150);
    EXPECT_EQ(f.mBoard->mTimer, 20 * 6000 + 50);
    f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgLevelName, 0);
    // The displayed time climbs 2000 a tick: full after 61 ticks.
    f.Tick(60);
    EXPECT_LT(f.mBoard->mDisplayedTime, f.mBoard->mTimer);
    f.Tick();
    EXPECT_EQ(f.mBoard->mDisplayedTime, f.mBoard->mTimer);
    for (int i = 0; i < 300 && f.mBoard->mState != 3; ++i) f.Tick();
    f.Tick(50);
    EXPECT_EQ(f.mBoard->mTimeLabel->mLabel, "20 : 00");
    f.Tick(2);
    EXPECT_EQ(f.mBoard->mTimeLabel->mLabel, "19 : 59");
}

TEST(BoardScreenStates, PausedNothingMovesAndTheHintStops) {
    BoardFixture f(true);
    f.Play();
    f.mBoard->mHintButton->MouseUpCode(1, 1, 1);  // a recharge starts
    const int timer = f.mBoard->mTimer, remaining = f.mBoard->mHintButton->mRemaining;
    f.mBoard->KeyUp(32);
    EXPECT_EQ(f.mBoard->mPauseCount, 1);
    EXPECT_EQ(f.mPausePanels, 1);
    for (int i = 0; i < 100; ++i) {
        f.Tick();
        f.mBoard->mHintButton->Update();
    }
    EXPECT_EQ(f.mBoard->mTimer, timer);
    EXPECT_EQ(f.mBoard->mHintButton->mRemaining, remaining);
    EXPECT_EQ(f.mBoard->mState, 3);
    f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgPause, 0);
    EXPECT_EQ(f.mBoard->mPauseCount, 0);
    f.Tick(5);
    EXPECT_EQ(f.mBoard->mTimer, timer - 5);
}

TEST(BoardScreenStates, TheModelFollowsTheLevelType) {
    BoardFixture f(true);
    f.mBoard->mMode = 1;
    EXPECT_EQ(&f.mBoard->GetLayout(), static_cast<Layout_t*>(&GetSwapCollBoardModel()));
    f.mBoard->mMode = 2;
    EXPECT_EQ(&f.mBoard->GetLayout(), static_cast<Layout_t*>(&GetOneCollBoardModel()));
    f.mBoard->mMode = 7;
    EXPECT_EQ(&f.mBoard->GetLayout(), &GetBoardModel());
}

// ---- scoring ----

TEST(BoardScreenScoring, PairsEarnByGroupAndUndoTakesBackWhatWasEarned) {
    const struct {
        const char* what;
        int ka, kb;
        int group;  // the face group forced on kind ka - 1 (-1 keeps the set's)
        int pearls;
    } cases[] = {
        {"seasons", kSeasonA, kSeasonB, -1, 800},
        {"ordinary", kOrdinary, kOrdinary, -1, 300},
        {"gold group", kOtherOrdinary, kOtherOrdinary, 3, 1000},
    };
    for (const auto& c : cases) {
        BoardFixture f(true);
        if (c.group >= 0) GetTilesetRegistry().Get(0)->Face(c.ka - 1)->group = c.group;
        f.Play();
        f.SetKinds(0, c.ka, 1, c.kb);
        f.TakePair(0, 1);
        EXPECT_EQ(f.Progress().mPearls, c.pearls) << c.what;
        EXPECT_TRUE(f.Heard("RemoveColl")) << c.what;
        f.mBoard->ButtonClicked(BoardWidjet_t::kBtnUndo);
        EXPECT_EQ(f.Progress().mPearls, 0) << c.what;
        EXPECT_EQ(f.Model().GetTilesPresent(), 16) << c.what;
    }
}

TEST(BoardScreenScoring, ACollectionOfFiveEarns1500And300AtEachTile) {
    BoardFixture f(true);
    f.Play();
    CellList tiles;
    for (int t = 0; t < 5; ++t) tiles.push_back(f.Model().Tile(t));
    const int before = f.mBoard->mScoreEffects.Count();
    f.mBoard->OnTargetsChanged(tiles, 0);
    EXPECT_EQ(f.Progress().mPearls, 1500);
    ASSERT_EQ(f.mBoard->mScoreEffects.Count(), before + 5);
    for (int i = before; i < before + 5; ++i)
        EXPECT_EQ(static_cast<ScoreEffect2*>(f.mBoard->mScoreEffects.ObjectAt(i))->mScore, 300);
}

TEST(BoardScreenScoring, ComboModeScores100AndItsUndoTakesItBack) {
    BoardFixture f(true);
    f.Play();
    f.SetKinds(0, kOrdinary, 1, kOrdinary);
    f.TakePair(0, 1);
    f.mBoard->OnComboMode(f.Model().Tile(0));
    EXPECT_EQ(f.Progress().mScore, 100);
    EXPECT_EQ(f.Progress().mPearls, 300);  // the combo adds to the score only
    f.mBoard->ButtonClicked(BoardWidjet_t::kBtnUndo);
    EXPECT_EQ(f.Progress().mScore, 0);
    EXPECT_EQ(f.Progress().mPearls, 0);
}

TEST(BoardScreenScoring, PearlsNeverGoBelowZero) {
    BoardFixture f(true);
    f.Play();
    f.SetKinds(0, kSeasonA, 1, kSeasonB);
    f.TakePair(0, 1);
    f.Progress().mPearls = 100;  // spent elsewhere meanwhile
    f.mBoard->ButtonClicked(BoardWidjet_t::kBtnUndo);
    EXPECT_EQ(f.Progress().mPearls, 0);
}

TEST(BoardScreenScoring, ScoreJewelsAndClothesJewels) {
    BoardFixture f(true);
    f.Play();
    BoardJewel score;
    score.mType = 0;
    f.mBoard->OnJewelFound(&score);
    EXPECT_EQ(f.Progress().mPearls, 100);
    EXPECT_EQ(f.mBoard->mLevelResults[1], 1);
    EXPECT_EQ(f.mBoard->mLevelResults[2], 100);
    EXPECT_TRUE(f.Heard("jewelfoundscore"));
    BoardJewel clothes;
    clothes.mType = 1;
    ASSERT_EQ(f.mBoard->mClothesCost, 1);
    f.mBoard->OnJewelFound(&clothes);
    EXPECT_TRUE(f.Heard("jewelfound"));
    // The scarf costs one jewel: it is won at once.
    ASSERT_EQ(f.Progress().mGarmentsWon.size(), 1u);
    EXPECT_EQ(f.Progress().mGarmentJewels, 0);
    EXPECT_EQ(f.Progress().mLevelGarmentJewels, 0);
    EXPECT_EQ(f.mBoard->FirstObtainableClothes(), nullptr);
    EXPECT_EQ(f.mBoard->mLevelResults[1], 2);
}

TEST(BoardScreenScoring, WithoutAnObtainableGarmentTheClothesBarStaysEmpty) {
    BoardFixture f(true);
    std::ofstream("clothes.txt") << "[Scarf]\nCount=0\n";
    TheClothesCatalogue().Load("clothes.txt");
    f.Progress().mGarmentJewels = 3;
    f.Play();
    EXPECT_EQ(f.mBoard->mClothesCost, 0);
    EXPECT_EQ(f.mBoard->mClothesBar.mValue, 0.0f);
    BoardJewel clothes;
    clothes.mType = 1;
    f.mBoard->OnJewelFound(&clothes);
    f.Tick(100);
    EXPECT_EQ(f.mBoard->mClothesBar.mValue, 0.0f);
}

TEST(BoardScreenScoring, TimeBonusInBothModes) {
    BoardFixture adventure(true);
    adventure.Play();
    adventure.mBoard->mTimer = 6000;
    EXPECT_EQ(adventure.mBoard->TimeBonus(), 1000);  // (6001 x 1000 / 6000) truncated
    BoardFixture simple(false);
    simple.Play();
    simple.mBoard->mTimer = 60000;
    EXPECT_EQ(simple.mBoard->TimeBonus(), 10000);
    simple.mBoard->mTimer = 200000;  // slower than the level's time
    EXPECT_EQ(simple.mBoard->TimeBonus(), 0);
}

// ---- input and dialogs ----

TEST(BoardScreenInput, SpaceOpensThePausePanelOnlyWhenNothingPauses) {
    BoardFixture f(true);
    f.Play();
    f.mBoard->mPauseCount = 1;  // a panel covers the board
    f.mBoard->KeyUp(32);
    EXPECT_EQ(f.mPausePanels, 0);
    EXPECT_EQ(f.mBoard->mPauseCount, 0);
    f.mBoard->KeyUp(32);
    EXPECT_EQ(f.mPausePanels, 1);
    EXPECT_EQ(f.mBoard->mPauseCount, 1);
}

// The lit (hovered) tile goes dark once the pointer leaves the board through
// the widget manager: a mouse exit (out of the window or off the picture), or
// a move to where the board is not (below the screen).
TEST(BoardScreenInput, TheLitTileGoesDarkWhenThePointerLeavesTheBoard) {
    const struct {
        const char* what;
        bool exit;  // a mouse exit, else a move below the screen
    } cases[] = {{"mouse exit", true}, {"a move below the screen", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoardFixture f(true);
        f.Play();
        WidgetManager& wm = *f.mApp->mWidgetManager;
        const CellRecord* tile = f.Model().Tile(0);
        wm.MouseMove(int(tile->x), int(tile->y));
        ASSERT_EQ(wm.mOverWidget, f.mBoard);
        ASSERT_EQ(f.Model().GetHovered(), 0);
        if (c.exit) wm.MouseExit(int(tile->x), int(tile->y));
        else wm.MouseMove(int(tile->x), 790);
        EXPECT_EQ(wm.mOverWidget, nullptr);
        EXPECT_EQ(f.Model().GetHovered(), -1);
        EXPECT_EQ(f.Model().GetUnderMouse(), -1);
        // Back over the tile, it is lit again.
        wm.MouseMove(int(tile->x), int(tile->y));
        EXPECT_EQ(f.Model().GetHovered(), 0);
    }
}

TEST(BoardScreenInput, HintMarksThePartnerThenAPairAndANewSelectionStartsOver) {
    BoardFixture f(true);
    f.Play();
    f.SetKinds(0, kOrdinary, 3, kOrdinary);
    f.ClickTile(0);
    ASSERT_EQ(f.Model().GetSelected(), 0);
    f.mBoard->ButtonClicked(BoardWidjet_t::kBtnHint);
    EXPECT_EQ(f.mBoard->mSelectionEffects.Count(), 1);
    f.mBoard->ButtonClicked(BoardWidjet_t::kBtnHint);
    EXPECT_EQ(f.mBoard->mSelectionEffects.Count(), 2);
    f.mBoard->OnSelect(f.Model().Tile(0));
    f.mBoard->ButtonClicked(BoardWidjet_t::kBtnHint);
    EXPECT_EQ(f.mBoard->mSelectionEffects.Count(), 1);
}

TEST(BoardScreenInput, TheGameMenuOverAHelpPageKeepsThePauseCount) {
    BoardFixture f(true);
    f.Play();
    f.mApp->AddDialogObject(new StandInPanel(BoardWidjet_t::kDlgHelp));
    f.mBoard->mPauseCount = 1;
    f.mBoard->KeyUp(27);
    EXPECT_EQ(f.mBoard->mPauseCount, 1);
    EXPECT_NE(f.mApp->GetDialog(BoardWidjet_t::kDlgGameMenu), nullptr);
    f.mApp->ProcessDeferredDeletes();
    EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgHelp), nullptr);
}

TEST(BoardScreenInput, LosePanelHidesNewBoardOnTheLastLevelAndInSimpleMode) {
    const struct {
        bool adventure;
        int levelsLeft;
        bool shown;
    } cases[] = {{true, 2, true}, {true, 1, false}, {false, 2, false}};
    for (const auto& c : cases) {
        BoardFixture f(c.adventure);
        f.Play();
        if (c.levelsLeft == 1) f.Progress().mLevelOrder = {-1, 1};
        f.mBoard->ShowLosePanel();
        auto* panel = dynamic_cast<FlyWidget_t*>(f.mApp->GetDialog(BoardWidjet_t::kDlgLose));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetUiLoader()->GetWidget("NewBoardLbl")->mVisible, c.shown);
        EXPECT_EQ(panel->GetUiLoader()->GetWidget("ReplayNewBoard")->mVisible, c.shown);
    }
}

TEST(BoardScreenInput, AnIgnoredLeftClickCanFindAJewel) {
    BoardFixture f(true);
    f.Play();
    std::unique_ptr<MemoryImage> image(SolidImage(20, 20, 0xFFFF0000));
    auto jewel = std::make_unique<BoardJewel>();
    jewel->mX = 950, jewel->mY = 300;
    jewel->mPicture.SetImage(image.get());
    jewel->mPicture.mAlpha = 255;
    f.mBoard->mJewels.mJewels.clear();
    f.mBoard->mJewels.mJewels.push_back(std::move(jewel));
    f.mBoard->MouseMove(955, 305);
    f.mBoard->MouseUpCode(955, 305, 1);
    EXPECT_EQ(f.Progress().mPearls, 100);
    EXPECT_TRUE(f.mBoard->mJewels.mJewels[0]->mFound);
}

TEST(BoardScreenInput, RightClickLeavesABonusModeOnlyWhileItsTileWaits) {
    BoardFixture f(true);
    f.UseLayout("bonus16.txt", 0);  // tile 0 is a swap bonus
    f.Play();
    f.ClickTile(0);
    ASSERT_EQ(f.Model().GetBonusMode(), 1);
    f.mBoard->MouseUpCode(500, 300, -1);
    EXPECT_EQ(f.Model().GetBonusMode(), 0);
    // Again, and this time the swap starts: its tiles fly.
    f.ClickTile(0);
    f.ClickTile(5);
    f.ClickTile(6);
    ASSERT_TRUE(f.Model().IsMoveInFlight());
    f.mBoard->MouseUpCode(500, 300, -1);
    EXPECT_EQ(f.Model().GetBonusMode(), 1);
    f.ExpectNoMoveButtons("during the swap");
    for (int i = 0; i < 500 && f.Model().IsMoveInFlight(); ++i) f.Frame();
    EXPECT_FALSE(f.Model().IsMoveInFlight());
    EXPECT_EQ(f.Model().GetBonusMode(), 0);
    EXPECT_EQ(f.HiddenPictures(), 0);
    EXPECT_FALSE(f.mBoard->mUndoButton->mDisabled);
}

TEST(BoardScreenInput, AnExchangeInFlightTakesNoSecondExchange) {
    BoardFixture f(true);
    f.UseLayout("swap24.txt", 1);
    f.Play();
    ASSERT_EQ(f.mBoard->mMode, 1);
    Layout_t& m = f.Model();
    ASSERT_FALSE(m.GetPairs().empty());
    const TilePair first = m.GetPairs()[0];
    // A second useful exchange of two other tiles.
    TilePair second{-1, -1};
    for (const TilePair& p : m.GetPairs())
        if (p.first != first.first && p.first != first.second && p.second != first.first && p.second != first.second)
            second = p;
    ASSERT_GE(second.first, 0);
    const int kindFirst = m.Tile(first.first)->kind, kindSecond = m.Tile(first.second)->kind;
    f.TakePair(first.first, first.second);
    ASSERT_TRUE(m.IsMoveInFlight());
    f.ExpectNoMoveButtons("during the exchange");
    f.TakePair(second.first, second.second);  // before the first exchange lands
    f.mBoard->ButtonClicked(BoardWidjet_t::kBtnUndo);
    for (int i = 0; i < 2000 && (m.IsMoveInFlight() || f.mBoard->mEffectsRunning); ++i) f.Frame();
    EXPECT_FALSE(m.IsMoveInFlight());
    EXPECT_EQ(f.HiddenPictures(), 0);
    // The first exchange took place: each tile went or holds the other's kind.
    EXPECT_TRUE(!m.Tile(first.first)->present || m.Tile(first.first)->kind == kindSecond);
    EXPECT_TRUE(!m.Tile(first.second)->present || m.Tile(first.second)->kind == kindFirst);
    EXPECT_FALSE(m.GetHistory().empty());
    EXPECT_FALSE(f.mBoard->mUndoButton->mDisabled);
}

TEST(BoardScreenInput, AClearedBoardTakesNoMoreMoves) {
    BoardFixture f(true);
    f.UseLayout("gold6.txt", 0);  // cleared once its two gold tiles are gone
    f.Play();
    f.SetKinds(2, kOrdinary, 3, kOrdinary);
    f.TakePair(0, 1);
    for (int i = 0; i < 100 && !f.mBoard->mLevelEnded; ++i) f.Tick();
    ASSERT_TRUE(f.mBoard->mLevelEnded);
    ASSERT_EQ(f.mBoard->mState, 3);  // the level-complete picture plays
    const int pearls = f.Progress().mPearls, score = f.Progress().mScore;
    f.ExpectNoMoveButtons("level cleared");
    f.TakePair(2, 3);
    f.mBoard->ButtonClicked(BoardWidjet_t::kBtnUndo);
    f.mBoard->ButtonClicked(BoardWidjet_t::kBtnShuffle);
    EXPECT_EQ(f.Model().GetTilesPresent(), 4);
    EXPECT_EQ(f.Progress().mPearls, pearls);
    EXPECT_EQ(f.Progress().mScore, score);
    EXPECT_EQ(f.Model().GetShufflePhase(), 0);
}

TEST(BoardScreenInput, AfterTheTimeIsUpTheBoardTakesNoMoves) {
    BoardFixture f(true, 1);  // a level of one minute
    f.Play();
    f.SetKinds(0, kOrdinary, 1, kOrdinary);
    for (int i = 0; i < 7000 && !f.Heard("timeup"); ++i) f.Tick();
    ASSERT_TRUE(f.Heard("timeup"));
    ASSERT_EQ(f.mBoard->mState, 3);  // the time-up picture plays
    f.ExpectNoMoveButtons("time up");
    f.TakePair(0, 1);
    f.mBoard->ButtonClicked(BoardWidjet_t::kBtnShuffle);
    EXPECT_EQ(f.Model().GetTilesPresent(), 16);
    EXPECT_EQ(f.Model().GetSelected(), -1);
    EXPECT_EQ(f.Progress().mPearls, 0);
}

TEST(BoardScreenInput, EveryDialogClose) {
    const struct {
        int id;
        int button;
        int state;      // expected state afterwards, -1 any
        int dialog;     // a dialog expected open afterwards, 0 none
        int pauseFrom;  // pause count before
        int pauseTo;
    } cases[] = {
        {BoardWidjet_t::kDlgNoMoreMoves, 0, -1, BoardWidjet_t::kDlgLose, 0, 0},
        {BoardWidjet_t::kDlgTryMoreAsk, 0, -1, BoardWidjet_t::kDlgTryMore, 0, 0},
        {BoardWidjet_t::kDlgNone14, 0, 3, 0, 0, 0},
        {BoardWidjet_t::kDlgTryMore, 0, 11, 0, 0, 0},
        {BoardWidjet_t::kDlgGameMenu, 1, 3, 0, 1, 0},
        {BoardWidjet_t::kDlgGameMenu, 5, 0, BoardWidjet_t::kDlgLevelName, 1, 0},
        {BoardWidjet_t::kDlgOnePairLeft, 0, 3, 0, 1, 0},
        {BoardWidjet_t::kDlgPause, 0, 3, 0, 1, 0},
        {BoardWidjet_t::kDlgLose, 1, 0, BoardWidjet_t::kDlgLevelName, 0, 0},
        {BoardWidjet_t::kDlgHelp, 0, 3, 0, 1, 0},
        {BoardWidjet_t::kDlgLevelName, 0, 1, 0, 0, 0},
        {4242, 0, 3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        BoardFixture f(true);
        f.Play();
        f.mBoard->mPauseCount = c.pauseFrom;
        f.mBoard->DialogButtonClicked(c.id, c.button);
        if (c.state >= 0) EXPECT_EQ(f.mBoard->mState, c.state) << c.id << " " << c.button;
        if (c.dialog != 0) EXPECT_NE(f.mApp->GetDialog(c.dialog), nullptr) << c.id << " " << c.button;
        EXPECT_EQ(f.mBoard->mPauseCount, c.pauseTo) << c.id << " " << c.button;
    }
}

TEST(BoardScreenInput, TheFirstPlayOfABoardKindOpensItsHelpPageOnce) {
    BoardFixture f(true);
    f.Progress().mTipsShown[15] = false;
    f.Play();
    EXPECT_EQ(f.mBoard->mPauseCount, 1);
    EXPECT_NE(f.mApp->GetDialog(BoardWidjet_t::kDlgHelp), nullptr);
    EXPECT_TRUE(f.Progress().mTipsShown[15]);
    f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgHelp, 1);
    EXPECT_EQ(f.mBoard->mPauseCount, 0);
    f.mBoard->ShowHelpPage(15);
    EXPECT_EQ(f.mBoard->mPauseCount, 0);
}

TEST(BoardScreenInput, ALastPairStackedIsADeadEndThatNoShuffleIsOfferedFor) {
    // stack4: tile 1 lies on tile 0; tiles 2 and 3 lie side by side.
    const struct {
        const char* what;
        int kinds[4];
        int take[2];
        bool deadEnd;
    } cases[] = {
        {"the last pair stacked", {kOrdinary, kOrdinary, kOtherOrdinary, kOtherOrdinary}, {2, 3}, true},
        {"two free tiles of two kinds", {3, kOrdinary, 4, kOrdinary}, {1, 3}, false},
    };
    for (const auto& c : cases) {
        BoardFixture f(true);
        f.UseLayout("stack4.txt", 0);
        f.Play();
        f.SetKinds(0, c.kinds[0], 1, c.kinds[1]);
        f.SetKinds(2, c.kinds[2], 3, c.kinds[3]);
        f.TakePair(c.take[0], c.take[1]);
        ASSERT_EQ(f.Model().GetTilesPresent(), 2) << c.what;
        f.Tick(60);  // the pair's effects end and the board is checked
        EXPECT_TRUE(f.Heard("nomoremoves")) << c.what;
        EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgDeadEnd) != nullptr, c.deadEnd) << c.what;
        EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgOnePairLeft) != nullptr, !c.deadEnd) << c.what;
        EXPECT_EQ(f.mBoard->mPauseCount, 1) << c.what;
        if (!c.deadEnd) continue;
        // The clock stands while the panel asks; its Undo brings the pair back.
        const int timer = f.mBoard->mTimer;
        f.Tick(100);
        EXPECT_EQ(f.mBoard->mTimer, timer);
        f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgDeadEnd, BoardWidjet_t::kDeadEndUndo);
        EXPECT_EQ(f.Model().GetTilesPresent(), 4);
        EXPECT_EQ(f.Progress().mPearls, 0);
        EXPECT_EQ(f.mBoard->mPauseCount, 0);
        EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgDeadEnd), nullptr);
        EXPECT_FALSE(f.Model().GetPairs().empty());
    }
}

TEST(BoardScreenInput, TheDeadEndPanelReplaysOrDealsANewBoard) {
    for (int button : {1, 2}) {
        BoardFixture f(true);
        f.UseLayout("stack4.txt", 0);
        f.Play();
        f.SetKinds(0, kOrdinary, 1, kOrdinary);
        f.SetKinds(2, kOtherOrdinary, 3, kOtherOrdinary);
        f.TakePair(2, 3);
        f.Tick(60);
        ASSERT_NE(f.mApp->GetDialog(BoardWidjet_t::kDlgDeadEnd), nullptr);
        f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgDeadEnd, button);
        EXPECT_EQ(f.mBoard->mState, 0) << button;  // the level starts again with its banner
        EXPECT_EQ(f.mBoard->mPauseCount, 0) << button;
        EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgDeadEnd), nullptr) << button;
        if (button == 1) EXPECT_EQ(f.Model().GetTilesPresent(), 4);
    }
}

// The dead-end panel offers Undo only with a move to take back. Pressed as a
// player presses it (mouse messages through the window procedure, the panel
// at rest), it takes
// the last pair back and the panel goes; on a deal with no pair from its start
// it is shown disabled, and a press on it leaves the same panel open and the
// board as it was. Replay and the menu stay offered either way.
TEST(BoardScreenInput, TheDeadEndPanelOffersUndoOnlyWithAMoveToTakeBack) {
    const struct {
        const char* what;
        const char* layout;
        bool takePair;  // stack4: the side pair taken leaves the stacked pair
        bool undoOffered;
    } cases[] = {
        {"a pair taken before the dead end", "stack4.txt", true, true},
        {"a dead end from the deal", "stack3free.txt", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<BoardFixture> f;
        // stack3free: a seed whose deal leaves no pair from the start.
        for (unsigned seed = 1; seed <= 12; ++seed) {
            f.reset();  // one fixture at a time: it owns the process's board state
            f = std::make_unique<BoardFixture>(true);
            f->UseLayout(c.layout, 0);
            plat::CrtSrand(seed);
            f->Play();
            if (c.takePair || f->Model().GetPairs().empty()) break;
        }
        if (c.takePair) {
            f->SetKinds(0, kOrdinary, 1, kOrdinary);
            f->SetKinds(2, kOtherOrdinary, 3, kOtherOrdinary);
            f->PlayerClicksTile(2);
            f->PlayerClicksTile(3);
        }
        ASSERT_TRUE(f->Model().GetPairs().empty());
        ASSERT_EQ(f->Model().GetHistory().empty(), !c.undoOffered);
        WidgetManager* manager = f->mApp->mWidgetManager;
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                manager->UpdateFrame();
                manager->UpdateFrameFrac(1.0f);
                f->mApp->ProcessDeferredDeletes();
            }
        };
        auto* panel = dynamic_cast<FlyWidget_t*>(f->mApp->GetDialog(BoardWidjet_t::kDlgDeadEnd));
        for (int i = 0; i < 300 && (panel == nullptr || panel->mState != 1); ++i) {
            frames(1);
            panel = dynamic_cast<FlyWidget_t*>(f->mApp->GetDialog(BoardWidjet_t::kDlgDeadEnd));
        }
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->mState, 1);  // at rest
        auto button = [&](const char* name) { return dynamic_cast<ButtonWidget*>(panel->GetUiLoader()->GetWidget(name)); };
        ButtonWidget* undo = button("Undo");
        ASSERT_NE(undo, nullptr);
        EXPECT_TRUE(undo->mVisible);
        EXPECT_EQ(undo->mDisabled, !c.undoOffered);
        for (const char* other : {"Replay", "Quit"}) EXPECT_FALSE(button(other)->mDisabled) << other;

        const int tiles = f->Model().GetTilesPresent();
        f->ClickThroughWindow(panel->mX + undo->mX + undo->mWidth / 2, panel->mY + undo->mY + undo->mHeight / 2);
        frames(100);
        EXPECT_EQ(f->Heard("undo"), c.undoOffered);
        if (c.undoOffered) {
            EXPECT_EQ(f->Model().GetTilesPresent(), 4);
            EXPECT_FALSE(f->Model().GetPairs().empty());
            EXPECT_EQ(f->mApp->GetDialog(BoardWidjet_t::kDlgDeadEnd), nullptr);
            EXPECT_EQ(f->mBoard->mPauseCount, 0);
        } else {
            EXPECT_EQ(f->Model().GetTilesPresent(), tiles);
            // The same panel, still at rest, not one flown in anew.
            Dialog* shown = f->mApp->GetDialog(BoardWidjet_t::kDlgDeadEnd);
            ASSERT_EQ(shown, panel);
            EXPECT_EQ(panel->mState, 1);
            EXPECT_EQ(f->mBoard->mPauseCount, 1);
        }
    }
}

// No pair left, and a shuffle can free one: the notice tells what to do with
// the game's own texts (press the button that the Shuffle button's caption
// names), asks no question, offers OK alone and rests clear of the Shuffle
// button. Its OK only closes it; the Shuffle button then shuffles.
TEST(BoardScreenInput, TheNoPairNoticeNamesTheShuffleButtonAndLeavesItFree) {
    for (bool adventure : {true, false}) {
        BoardFixture f(adventure);
        ASSERT_TRUE(TermTable::Instance()->Load((kSourceUi / ".." / "termins.txt").string()));
        f.UseLayout("stack4.txt", 0);  // tile 1 lies on tile 0; 2 and 3 side by side
        f.Play();
        f.SetKinds(0, 3, 1, kOrdinary);
        f.SetKinds(2, 4, 3, kOrdinary);
        f.PlayerClicksTile(1);
        f.PlayerClicksTile(3);
        WidgetManager* manager = f.mApp->mWidgetManager;
        auto* panel = dynamic_cast<FlyWidget_t*>(f.mApp->GetDialog(BoardWidjet_t::kDlgOnePairLeft));
        for (int i = 0; i < 200 && (panel == nullptr || panel->mState != 1); ++i) {
            manager->UpdateFrame();
            manager->UpdateFrameFrac(1.0f);
            panel = dynamic_cast<FlyWidget_t*>(f.mApp->GetDialog(BoardWidjet_t::kDlgOnePairLeft));
        }
        ASSERT_NE(panel, nullptr) << adventure;
        ASSERT_EQ(panel->mState, 1) << adventure;  // at rest

        const ButtonWidget* shuffle = f.mBoard->mShuffleButton;
        const std::string text = dynamic_cast<ButtonWidget*>(panel->GetUiLoader()->GetWidget("Message1"))->mLabel;
        EXPECT_EQ(text.find('?'), std::string::npos) << text;
        EXPECT_NE(text.find("press " + shuffle->mLabel), std::string::npos) << text << " / " << shuffle->mLabel;
        ButtonWidget* ok = nullptr;
        int answers = 0;
        for (Widget* w : panel->mWidgets)
            if (auto* b = dynamic_cast<ButtonWidget*>(w); b != nullptr && b->mId != -1 && b->mVisible) ++answers, ok = b;
        EXPECT_EQ(answers, 1) << adventure;
        const Rect place(panel->mX, panel->mY, panel->mWidth, panel->mHeight);
        const Rect button(shuffle->mX, shuffle->mY, shuffle->mWidth, shuffle->mHeight);
        EXPECT_EQ(place.Intersection(button).mWidth, 0)
            << place.mX << "," << place.mY << " " << place.mWidth << "x" << place.mHeight;
        EXPECT_TRUE(place.mX >= 0 && place.mY >= 0 && place.mX + place.mWidth <= 1024 && place.mY + place.mHeight <= 768);

        // OK (clicked as a player does) closes the notice and shuffles nothing.
        ASSERT_NE(ok, nullptr);
        const std::vector<int> kinds = {f.Model().Tile(0)->kind, f.Model().Tile(2)->kind};
        const int x = panel->mX + ok->mX + ok->mWidth / 2, y = panel->mY + ok->mY + ok->mHeight / 2;
        manager->MouseMove(x, y);
        manager->MouseDown(x, y, 1);
        manager->MouseUp(x, y, 1);
        for (int i = 0; i < 200 && f.mApp->GetDialog(BoardWidjet_t::kDlgOnePairLeft) != nullptr; ++i) {
            manager->UpdateFrame();
            manager->UpdateFrameFrac(1.0f);
            f.mApp->ProcessDeferredDeletes();
        }
        EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgOnePairLeft), nullptr) << adventure;
        EXPECT_EQ(f.mBoard->mPauseCount, 0) << adventure;
        EXPECT_EQ(f.Model().GetShufflePhase(), 0) << adventure;
        EXPECT_EQ((std::vector<int>{f.Model().Tile(0)->kind, f.Model().Tile(2)->kind}), kinds) << adventure;
        const int sx = shuffle->mX + shuffle->mWidth / 2, sy = shuffle->mY + shuffle->mHeight / 2;
        manager->MouseMove(sx, sy);
        manager->MouseDown(sx, sy, 1);
        manager->MouseUp(sx, sy, 1);
        EXPECT_EQ(f.Model().GetShufflePhase(), 1) << adventure;
        TermTable::Release();
    }
}

TEST(BoardScreenInput, AStuckBoardOffersTheOnePairPanelOnce) {
    BoardFixture f(true);
    f.Play();
    f.mBoard->ShowOnePairLeft();
    f.mBoard->ShowOnePairLeft();
    EXPECT_EQ(f.mBoard->mPauseCount, 1);
    auto* panel = dynamic_cast<FlyWidget_t*>(f.mApp->GetDialog(BoardWidjet_t::kDlgOnePairLeft));
    ASSERT_NE(panel, nullptr);
    dynamic_cast<Checkbox*>(panel->GetUiLoader()->GetWidget("DontShow"))->mChecked = true;
    f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgOnePairLeft, 1);
    EXPECT_TRUE(f.Progress().mOnePairHidden);
    EXPECT_EQ(f.mBoard->mPauseCount, 0);
}

// Three tiles stacked on layers 0, 1 and 2 (a deal group each) beside a free
// tile: every deal gives the free tile the kind of the tile under the stack
// and the two upper tiles one kind, so no shuffle can free a pair.
TEST(BoardScreenInput, WhenAShuffleIsOfferedItFreesAPairElseTheDeadEndPanelOpens) {
    int offered = 0, deadEnds = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        BoardFixture f(true);
        f.UseLayout("stack3free.txt", 0);
        plat::CrtSrand(seed);
        f.Play();
        Layout_t& m = f.Model();
        ASSERT_EQ(m.GetTilesPresent(), 4);
        if (!m.GetPairs().empty()) {  // the deck dealt one kind twice
            const TilePair p = m.GetPairs()[0];
            f.PlayerClicksTile(p.first);
            f.PlayerClicksTile(p.second);
        }
        f.Tick(60);
        ASSERT_TRUE(m.GetPairs().empty()) << "seed " << seed;
        if (f.mApp->GetDialog(BoardWidjet_t::kDlgDeadEnd) != nullptr) {
            ++deadEnds;
            EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgOnePairLeft), nullptr) << "seed " << seed;
            continue;
        }
        ASSERT_NE(f.mApp->GetDialog(BoardWidjet_t::kDlgOnePairLeft), nullptr) << "seed " << seed;
        ++offered;
        // Offered: the player shuffles until a pair is free.
        for (int shuffle = 0; shuffle < 20 && m.GetPairs().empty(); ++shuffle) {
            if (f.mApp->GetDialog(BoardWidjet_t::kDlgOnePairLeft) != nullptr)
                f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgOnePairLeft, 1);
            f.PlayerPresses(f.mBoard->mShuffleButton);
            for (int i = 0; i < 500 && m.GetShufflePhase() != 0; ++i) f.Frame();
        }
        EXPECT_FALSE(m.GetPairs().empty()) << "seed " << seed << ": a shuffle was offered, 20 freed no pair";
    }
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(deadEnds, 12);
}

// The shuffle deals the kinds anew half-way through its snowflakes. Until
// then it is a move in flight: no tile, remover, Undo or Hint is taken, so
// no move works on kinds that are about to change.
TEST(BoardScreenInput, NoMoveIsTakenWhileAShuffleHasNotDealtYet) {
    int kindsLost = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        BoardFixture f(true);
        f.UseLayout("remover17.txt", 0);  // tile 16 is a remover bonus
        plat::CrtSrand(seed);
        f.Play();
        Layout_t& m = f.Model();
        auto settle = [&] {
            for (int i = 0; i < 3000 && (m.GetShufflePhase() != 0 || m.IsMoveInFlight() || f.mBoard->mEffectsRunning);
                 ++i)
                f.Frame();
        };
        // A pair first, so that Undo has a move to take back.
        ASSERT_FALSE(m.GetPairs().empty());
        const TilePair p = m.GetPairs()[0];
        f.PlayerClicksTile(p.first);
        f.PlayerClicksTile(p.second);
        settle();
        ASSERT_EQ(m.GetTilesPresent(), 15);
        f.mSounds.clear();

        auto firstOrdinary = [&] {
            for (int t = 0; t < 16; ++t)
                if (m.Tile(t)->present) return t;
            return -1;
        };
        f.PlayerPresses(f.mBoard->mShuffleButton);
        ASSERT_TRUE(f.Heard("Shuffle")) << "seed " << seed;
        f.Frame(5);  // the kinds are dealt some twenty ticks in
        // The remover and a tile for it, then Undo, Hint and a tile.
        f.PlayerClicksTile(16);
        f.PlayerClicksTile(firstOrdinary());
        f.Frame(2);
        f.PlayerPresses(f.mBoard->mUndoButton);
        f.PlayerPresses(f.mBoard->mHintButton);
        f.PlayerClicksTile(firstOrdinary());
        EXPECT_EQ(m.GetTilesPresent(), 15) << "seed " << seed;
        EXPECT_TRUE(m.Tile(16)->present) << "seed " << seed;
        EXPECT_EQ(m.GetBonusMode(), 0) << "seed " << seed;
        EXPECT_EQ(m.GetSelected(), -1) << "seed " << seed;
        EXPECT_FALSE(f.Heard("undo")) << "seed " << seed;
        EXPECT_FALSE(f.Heard("Hint")) << "seed " << seed;
        EXPECT_TRUE(f.mBoard->mSelectionEffects.IsEmpty()) << "seed " << seed;
        settle();
        kindsLost += f.KindsWithoutPartner();

        // Once dealt, the remover takes one kind whole.
        if (!m.Tile(16)->present) continue;
        f.PlayerClicksTile(16);
        EXPECT_EQ(m.GetBonusMode(), 3) << "seed " << seed;
        f.PlayerClicksTile(firstOrdinary());
        settle();
        EXPECT_LT(m.GetTilesPresent(), 14) << "seed " << seed;
        kindsLost += f.KindsWithoutPartner();
    }
    EXPECT_EQ(kindsLost, 0) << "kinds left without a partner over 6 seeds";
}

// The whole shuffle through the screen: the snowflakes run forty ticks, the
// kinds are dealt half-way, and the board takes moves again. Without its
// animation (the file missing or damaged) the shuffle deals and ends at once.
TEST(BoardScreenInput, AShuffleDealsAndEndsWithOrWithoutItsAnimation) {
    const struct {
        const char* what;
        const char* file;  // null: the game's own, "": none
        int minTicks, maxTicks;
    } cases[] = {
        {"the game's Shuffle.anim", nullptr, 30, 50},
        {"no Shuffle.anim", "", 1, 2},
        {"a Shuffle.anim without frames", "[Main]\nSprite=ShuffleSnow\nNeverEnding=0\n", 1, 2},
        {"a Shuffle.anim of no sections", "\x01\x02 snow\n", 1, 2},
    };
    for (const auto& c : cases) {
        BoardFixture f(true);
        if (c.file != nullptr) {
            fs::remove(f.mDir / "data" / "Shuffle.anim");
            if (*c.file) std::ofstream(f.mDir / "data" / "Shuffle.anim", std::ios::binary) << c.file;
        }
        plat::CrtSrand(3);
        f.Play();
        Layout_t& m = f.Model();
        std::vector<int> before;
        for (int t = 0; t < 16; ++t) before.push_back(m.Tile(t)->kind);
        f.PlayerPresses(f.mBoard->mShuffleButton);
        ASSERT_EQ(m.GetShufflePhase(), 1) << c.what;
        int ticks = 0;
        for (; ticks < 1000 && m.GetShufflePhase() != 0; ++ticks) f.Frame();
        EXPECT_EQ(m.GetShufflePhase(), 0) << c.what;
        EXPECT_GE(ticks, c.minTicks) << c.what;
        EXPECT_LE(ticks, c.maxTicks) << c.what;
        std::vector<int> after;
        for (int t = 0; t < 16; ++t) after.push_back(m.Tile(t)->kind);
        EXPECT_NE(after, before) << c.what << ": dealt anew";
        EXPECT_EQ(f.KindsWithoutPartner(), 0) << c.what;
        EXPECT_FALSE(m.GetPairs().empty()) << c.what;
        f.Frame();
        EXPECT_FALSE(f.mBoard->mShuffleButton->mDisabled) << c.what;
        // Play goes on: a pair is taken.
        const TilePair p = m.GetPairs()[0];
        f.PlayerClicksTile(p.first);
        f.PlayerClicksTile(p.second);
        EXPECT_EQ(m.GetTilesPresent(), 14) << c.what;
    }
}

// The badge's tip, offered after a pair on the fourth level of the first
// stage, opens where it lies on no tile: its own place below the badge would
// lie over the board's upper tiles (two tiles high up, as at the top of "The
// Diamond", and two low down).
TEST(BoardScreenInput, TheBadgesTipOpensBesideTheTilesNotOnThem) {
    BoardFixture f(true, 3);
    std::ofstream(f.mDir / "Layouts" / "top4.txt") << "[info]\nLAYOUTNAME=Top\nITEMSCOUNT=4\nLAYERCOUNT=1\n"
                                                       "ROWCOUNT=16\nCOLCOUNT=25\n0=0;1;14;1;0\n1=0;1;16;1;0\n"
                                                       "2=0;10;14;1;0\n3=0;10;16;1;0\n";
    Stage* stage = f.mApp->CurrentStageList()->GetStage(0);
    while (stage->mLevels[0].size() < 4) stage->mLevels[0].push_back(std::make_unique<LevelEntry>(*stage->mLevels[0][0]));
    stage->mLevels[0][3]->mLayout = "top4.txt";
    f.Progress().mTipsShown[14] = false;
    f.Play();
    ASSERT_EQ(f.mBoard->mState, 3);
    ASSERT_EQ(f.mBoard->mLevelIndex, 3);
    f.SetKinds(0, kOtherOrdinary, 1, 3);
    f.SetKinds(2, kOrdinary, 3, kOrdinary);
    f.PlayerClicksTile(2);
    f.PlayerClicksTile(3);
    ASSERT_EQ(f.Model().GetTilesPresent(), 2);
    auto* tip = dynamic_cast<TipWidget*>(f.mApp->GetDialog(TipWidget::kDialogId));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->mTipNumber, 14);
    const Rect place(tip->mX, tip->mY, tip->mWidth, tip->mHeight);
    for (int t = 0; t < f.Model().GetItemsCount(); ++t) {
        const CellRecord* c = f.Model().Tile(t);
        if (!c->present) continue;
        const Rect tile(int(c->x) - 29, int(c->y) - 34, 58, 69);
        const Rect o = place.Intersection(tile);
        EXPECT_FALSE(o.mWidth > 0 && o.mHeight > 0) << "tip at " << place.mX << "," << place.mY << " " << place.mWidth
                                                   << "x" << place.mHeight << " on tile " << t;
    }
}

// ---- parts ----

TEST(BoardJewelsTest, PlacingFadingAndFinding) {
    JewelCatalogue catalogue;
    catalogue.Parse("[ruby]\nImage=r.png\n[pearl]\nImage=p.png\n[glass]\nImage=\n");
    std::unique_ptr<MemoryImage> image(SolidImage(20, 10, 0xFF00FF00));
    catalogue.mKinds[1].mImage = image.get();  // pearl
    catalogue.mKinds[2].mImage = image.get();  // ruby
    BoardJewels jewels;
    jewels.mCatalogue = &catalogue;
    // No positions: no jewels. An unknown name is skipped.
    jewels.Place(2, 1, {}, {"ruby"});
    EXPECT_TRUE(jewels.mJewels.empty());
    jewels.Place(2, 1, {Point(100, 100)}, {"ruby", "opal"});
    ASSERT_EQ(jewels.mJewels.size(), 3u);
    int clothes = 0;
    for (auto& j : jewels.mJewels) {
        clothes += j->mType;
        EXPECT_EQ(j->mX, 90);
        EXPECT_EQ(j->mY, 95);
    }
    EXPECT_EQ(clothes, 1);
    // Defaults: every delay is 0 once the countdown ends.
    jewels.mStartCountdown = 1;
    jewels.Update();
    for (auto& j : jewels.mJewels) EXPECT_EQ(j->mPicture.mDelay, 0);
    // Alpha 20 or less misses.
    for (auto& j : jewels.mJewels) j->mPicture.mAlpha = 20, j->mPicture.mStep = 0;
    EXPECT_FALSE(jewels.HitTest(95, 98));
    // Two overlapping: the first in list order is found.
    for (auto& j : jewels.mJewels) j->mPicture.mAlpha = 255;
    EXPECT_TRUE(jewels.HitTest(95, 98));
    EXPECT_TRUE(jewels.mJewels[0]->mFound);
    EXPECT_FALSE(jewels.mJewels[1]->mFound);
    EXPECT_EQ(jewels.mJewels[0]->mPicture.mTarget, 0);
}

TEST(BoardJewelsTest, PointsAtTheEdgesOfTheIntRangeStayInRange) {
    JewelCatalogue catalogue;
    catalogue.Parse("[ruby]\nImage=r.png\n");
    std::unique_ptr<MemoryImage> image(SolidImage(20, 10, 0xFF00FF00));
    catalogue.mKinds[0].mImage = image.get();
    BoardJewels jewels;
    jewels.mCatalogue = &catalogue;
    jewels.Place(1, 0, {Point(-2147483647 - 1, 2147483647)}, {"ruby"});
    ASSERT_EQ(jewels.mJewels.size(), 1u);
    EXPECT_EQ(jewels.mJewels[0]->mX, -2147483647 - 1);
    EXPECT_EQ(jewels.mJewels[0]->mY, 2147483647 - 5);
    jewels.mJewels[0]->mPicture.mAlpha = 255;
    EXPECT_FALSE(jewels.HitTest(0, 0));
    EXPECT_TRUE(jewels.HitTest(-2147483647 - 1, 2147483647));
}

TEST(BoardJewelsTest, AJewelWithoutImageIsNeitherDrawnNorFound) {
    JewelCatalogue catalogue;
    catalogue.Parse("[glass]\nImage=\n");
    BoardJewels jewels;
    jewels.mCatalogue = &catalogue;
    jewels.Place(1, 0, {Point(50, 50)}, {"glass"});
    ASSERT_EQ(jewels.mJewels.size(), 1u);
    jewels.mJewels[0]->mPicture.mAlpha = 255;
    EXPECT_FALSE(jewels.HitTest(50, 50));
}

TEST(BackgroundsTest, PointsShadowRampsAndReselect) {
    BackgroundRegistry backs;
    backs.Parse("[b]\nImage=b.png\nPoints=10,20;30,40\n[a]\nImage=a.png\n");
    ASSERT_NE(backs.Find("b"), nullptr);
    EXPECT_EQ(backs.Find("b")->mPoints, (std::vector<Point>{Point(10, 20), Point(30, 40)}));
    EXPECT_TRUE(backs.Find("a")->mPoints.empty());
    EXPECT_EQ(backs.Find("c"), nullptr);
    // The current picture holds b's image: selecting b again keeps it.
    backs.mCurrent.mImageName = "images/backs/b.png";
    MemoryImage* held = SolidImage(4, 4, 0xFF000000);
    backs.mCurrent.mImage = held;
    backs.Select("b");
    EXPECT_EQ(backs.mCurrent.mImage, held);
    backs.Select("nothing");
    EXPECT_EQ(backs.mCurrent.mImage, held);
    backs.mCurrent.ReleaseImage();

    BackShadow shadow;
    int rise = 0;
    while (!shadow.mDone) shadow.Update(), ++rise;
    EXPECT_EQ(rise, 40);
    shadow.mAlpha = 255;
    shadow.FadeOut();
    int fall = 0;
    while (!shadow.mDone) shadow.Update(), ++fall;
    EXPECT_EQ(fall, 255);
}

TEST(BoardAppearTest, WholeBoardWithin225TicksOneSoundAtATimeSpecialsNone) {
    BoardFixture f(true);
    f.mBoard->OnEnter();
    f.Tick(150);
    struct Listener : BoardAppearEffect2Listener {
        int finished = 0;
        void OnAppearFinished() override { ++finished; }
    } listener;
    BoardAppearEffect2 effect(&f.Model(), &listener);
    EXPECT_EQ(effect.mPictures.size(), 16u);
    int plays = 0;
    bool playing = false;
    effect.mPlay = [&](const char*) {
        ++plays;
        playing = true;
        return 7;
    };
    effect.mIsPlaying = [&](int) { return playing; };
    int ticks = 0;
    while (listener.finished == 0 && ticks < 400) effect.Update(), ++ticks;
    EXPECT_LE(ticks, 226);
    EXPECT_LE(plays, 1);  // the first sound never ends here

    // A board of only special tiles: no pictures, done on the first update.
    for (int t = 0; t < f.Model().GetItemsCount(); ++t) f.Model().SetPresent(t, false);
    Listener none;
    BoardAppearEffect2 empty(&f.Model(), &none);
    empty.Update();
    EXPECT_EQ(none.finished, 1);
}

TEST(ButtonHintTest, RechargeCountsRunningTicksAndDrawsTheBar) {
    struct Listener : ButtonListener {
        int recharged = 0;
        void ButtonRecharged(int) override { ++recharged; }
    } listener;
    ButtonHint hint(2, &listener);
    hint.mPeriod = 3000;
    std::unique_ptr<MemoryImage> normal(SolidImage(40, 10, 0xFFFF0000)), disabled(SolidImage(40, 10, 0xFF0000FF));
    hint.mButtonImage = normal.get();
    hint.mDisabledImage = disabled.get();
    hint.Resize(0, 0, 40, 10);
    hint.MouseUpCode(1, 1, 1);
    EXPECT_TRUE(hint.IsRecharging());
    hint.MouseUpCode(1, 1, 1);  // a click while recharging starts nothing new
    EXPECT_EQ(hint.mRemaining, 3000);
    hint.mRunning = false;
    for (int i = 0; i < 500; ++i) hint.Update();
    EXPECT_EQ(hint.mRemaining, 3000);
    hint.mRunning = true;
    for (int i = 0; i < 1500; ++i) hint.Update();
    // Half way: the left half normal, the right half disabled.
    MemoryImage canvas;
    canvas.Create(40, 10);
    Graphics g(&canvas);
    hint.Draw(&g);
    const uint32_t* bits = canvas.GetBits();
    auto red = [](uint32_t c) { return int(c >> 16 & 0xFF); };
    auto blue = [](uint32_t c) { return int(c & 0xFF); };
    EXPECT_GT(red(bits[5 * 40 + 5]), 240);
    EXPECT_LT(blue(bits[5 * 40 + 5]), 16);
    EXPECT_GT(blue(bits[5 * 40 + 35]), 240);
    EXPECT_LT(red(bits[5 * 40 + 35]), 16);
    for (int i = 0; i < 1499; ++i) hint.Update();
    EXPECT_TRUE(hint.IsRecharging());
    hint.Update();
    EXPECT_FALSE(hint.IsRecharging());
    EXPECT_EQ(listener.recharged, 1);
    // A period of 0 ends the recharge at once.
    hint.mPeriod = 0;
    hint.MouseUpCode(1, 1, 1);
    hint.Update();
    EXPECT_FALSE(hint.IsRecharging());
}

TEST(LevelNameBannerTest, TypesAndAnUnknownType) {
    BoardFixture f(true);
    LayoutNameWidget banner("ui/LevelName.txt");
    banner.mGameTypeLabel->mLabel = "as built";
    banner.SetGameType(3);
    EXPECT_EQ(banner.mGameTypeLabel->mLabel, "as built");
    banner.SetGameType(1);
    EXPECT_EQ(banner.mGameTypeLabel->mLabel, "GameSwapColl");
    EXPECT_EQ(banner.mId, 444);
}

// ---- music ----

TEST(BoardMusicTest, ATrackQueuedFromAnotherThreadPlaysOnTheNextUpdate) {
    BoardFixture f(true);
    TheMusicList().mGroups = {{"board1", "board2"}};
    f.mBoard->mTrackCounter = -1;
    f.mBoard->PlayBoardMusic();
    EXPECT_EQ(f.mBoard->mTrackCounter, 0);
    std::thread worker([&] { f.mBoard->mNextTrackQueued = true; });
    worker.join();
    EXPECT_EQ(f.mBoard->mTrackCounter, 0);
    f.Tick();
    EXPECT_EQ(f.mBoard->mTrackCounter, 1);
    TheMusicList().mGroups = {{}};
    f.mBoard->PlayBoardMusic();  // an empty group plays nothing
    EXPECT_EQ(f.mBoard->mTrackCounter, 1);
    TheMusicList().mGroups.clear();
}

// ---- minigame hosting ----

namespace {

struct FakeGame : MiniGame {
    std::vector<std::string>* log;
    explicit FakeGame(std::vector<std::string>* l) : log(l) {}
    void Start() override { log->push_back("start"); }
    void Stop() override { log->push_back("stop"); }
    void Update() override { log->push_back("update"); }
    void Hint() override { log->push_back("hint"); }
    void Skip() override {
        MiniGame::Skip();
        ReportFinished();
    }
};

// The level with a minigame after it, in adventure mode; room: the factory
// says it is a room game; none: the factory gives no game.
struct HostFixture : BoardFixture {
    std::vector<std::string> log;
    FakeGame* game = nullptr;
    HostFixture(bool room, bool none) : BoardFixture(true) {
        mBoard->mIsRoomGame = [room](int) { return room; };
        mBoard->mMakeMiniGame = [this, none](int) -> MiniGame* {
            if (none) return nullptr;
            game = new FakeGame(&log);
            return game;
        };
        mBoard->OnEnter();
        mBoard->mMiniGameType = 3;
    }
    // Runs until the state changes from `from` (at most n ticks).
    void RunWhile(int from, int n = 2000) {
        for (int i = 0; i < n && mBoard->mState == from; ++i) Tick();
    }
};

}  // namespace

TEST(BoardHosting, AGameThatIsNoRoomStartsAtOnceAndItsEndPaysTheBonus) {
    HostFixture f(false, false);
    f.mBoard->OnBookEnd();
    EXPECT_EQ(f.mBoard->mState, 15);
    ASSERT_NE(f.game, nullptr);
    EXPECT_TRUE(f.Progress().mMiniGames[3] == 1);
    EXPECT_TRUE(f.mBoard->mSkipGameButton->mVisible);
    f.mBoard->ButtonClicked(BoardWidjet_t::kBtnHint);
    EXPECT_EQ(f.log.back(), "hint");
    f.game->ReportFinished();
    EXPECT_TRUE(f.Progress().mMiniGames[3] == 2);
    EXPECT_TRUE(f.game->closing);
    EXPECT_EQ(f.Progress().mPearls, 2000);  // the minigame bonus
    // The banner follows the bonus announcement.
    for (int i = 0; i < 1000 && f.mBoard->mState != 0; ++i) f.Tick();
    EXPECT_EQ(f.mBoard->mState, 0);
}

TEST(BoardHosting, ARoomGameRunsBetweenTwoDarkShadows) {
    HostFixture f(true, false);
    f.mBoard->OnBookEnd();
    EXPECT_EQ(f.mBoard->mState, 16);
    EXPECT_EQ(f.game, nullptr);
    f.RunWhile(16);
    EXPECT_EQ(f.mBoard->mState, 15);
    ASSERT_NE(f.game, nullptr);
    EXPECT_EQ(f.log.front(), "start");
    f.game->ReportFinished();
    EXPECT_EQ(f.mBoard->mState, 17);
    f.RunWhile(17);
    EXPECT_EQ(f.mBoard->mState, 18);
    EXPECT_TRUE(f.game->closing);
    f.RunWhile(18);
    EXPECT_EQ(f.mBoard->mTransitionShadow, nullptr);
    EXPECT_EQ(f.Progress().mPearls, 2000);
    for (int i = 0; i < 1000 && f.mBoard->mState != 0; ++i) f.Tick();
    EXPECT_EQ(f.mBoard->mState, 0);
}

TEST(BoardHosting, ASkippedGameOrNoGameGoesOnWithTheBanner) {
    {
        HostFixture f(false, false);
        f.mBoard->OnBookEnd();
        f.mBoard->ButtonClicked(BoardWidjet_t::kBtnSkipGame);
        EXPECT_EQ(f.mBoard->mState, 0);
        EXPECT_EQ(f.Progress().mPearls, 0);
        EXPECT_TRUE(f.Progress().mMiniGames[3] == 2);
    }
    for (bool room : {false, true}) {
        HostFixture f(room, true);
        f.mBoard->OnBookEnd();
        f.RunWhile(16);
        f.RunWhile(18);
        EXPECT_EQ(f.mBoard->mState, 0) << room;
        EXPECT_TRUE(f.Progress().mMiniGames[3] == 0) << room;
    }
}

// ---- the open items: built, started by nothing in the game ----

TEST(BoardOpenItems, AScatterBonusPaysByTypeAndKeepsTheLevelsPearls) {
    BoardFixture f(true);
    f.Play();
    f.mBoard->OnScatterBonus(2, 100, 100);
    EXPECT_EQ(f.Progress().mPearls, 400);
    EXPECT_EQ(f.mBoard->mLevelResults[3], 400);
    f.mBoard->OnScatterBonus(9, 100, 100);
    EXPECT_EQ(f.Progress().mPearls, 900);
    EXPECT_EQ(f.mBoard->mPairValue, 500);
}

TEST(BoardOpenItems, TargetFlyersArriveIn30TicksAndTellTheModel) {
    BoardFixture f(true);
    f.Play();
    SwapMove move;
    move.tile = 5;
    move.targetColumn = 2, move.targetRow = 2, move.targetLayer = 0;
    const int before = f.mBoard->mScoreEffects.Count();
    f.mBoard->OnTargetAppear({move, move});
    ASSERT_EQ(f.mBoard->mScoreEffects.Count(), before + 2);
    auto* flyer = dynamic_cast<LineMoveObj*>(f.mBoard->mScoreEffects.ObjectAt(before + 1));
    ASSERT_NE(flyer, nullptr);
    EXPECT_EQ(flyer->mTag, 1);
    for (int i = 0; i < 31; ++i) flyer->UpdateF(1.0f);
    EXPECT_TRUE(flyer->HasArrived());
}

TEST(BoardOpenItems, TheLastCollectionBurstChecksTheBoard) {
    BoardFixture f(true);
    f.Play();
    for (int t = 0; t < f.Model().GetItemsCount(); ++t) f.Model().SetPresent(t, false);
    auto blow = std::make_unique<CollectionBlowEffect>();
    blow->mFinished = true;
    f.mBoard->mBlowEffects.push_back(std::move(blow));
    f.mBoard->UpdateBlowEffects();
    EXPECT_TRUE(f.mBoard->mBlowEffects.empty());
    EXPECT_TRUE(f.mBoard->mLevelEnded);  // the empty board was found cleared
}

TEST(BoardOpenItems, AnAddedLayoutJoinsTheBoardAndTileOverlaysDrawNothing) {
    BoardFixture f(true);
    f.Play();
    f.mBoard->OnLoadNextLayout("board16.txt");
    EXPECT_EQ(f.mBoard->mStagingModel.GetTilesPresent(), 16);
    f.mBoard->OnAddLayoutDone();
    EXPECT_TRUE(f.Heard("AddLayout"));
    EXPECT_EQ(f.mBoard->mStagingModel.GetTilesPresent(), 0);
    EXPECT_EQ(f.Model().GetTilesPresent(), 32);
    MemoryImage canvas;
    canvas.Create(8, 8);
    Graphics g(&canvas);
    f.mBoard->DrawTileOverlay(&g, f.Model().Tile(0));
    EXPECT_EQ(canvas.GetBits()[0], 0u);
}

TEST(BoardScreenStates, TimeUpBringsTheLosePanel) {
    BoardFixture f(true, 1);  // the second level lasts one minute
    f.Play();
    ASSERT_EQ(f.mBoard->mState, 3);
    EXPECT_LE(f.mBoard->mTimer, 6000 + 50);
    EXPECT_GE(f.mBoard->mTimer, 6000 + 40);
    f.Tick(6100);
    EXPECT_TRUE(f.Heard("timeup"));
    EXPECT_FALSE(f.Progress().mSavedBoard);
    for (int i = 0; i < 400 && f.mApp->GetDialog(BoardWidjet_t::kDlgLose) == nullptr; ++i) f.Tick();
    EXPECT_NE(f.mApp->GetDialog(BoardWidjet_t::kDlgLose), nullptr);
    // Replay starts the level again with its banner.
    f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgLose, 1);
    EXPECT_EQ(f.mBoard->mState, 0);
    EXPECT_EQ(f.mBoard->mTimer, 6050);
}

// ---- the saved board ----

// The player files of the fixture's player go to a folder of its own.
struct SavingFixture : BoardFixture {
    SavingFixture() : BoardFixture(true) {
        fs::create_directories(mDir / "appdata");
        SetAppDataFolder((mDir / "appdata").string());
        UsersManager::Instance().mListPath = GetAppDataFolder() + "users.dat";
    }
    ~SavingFixture() { SetAppDataFolder(""); }
    // The board bytes of the adventure record in the player file on disk.
    std::vector<uint8_t> BoardInFile() {
        Buffer file;
        EXPECT_TRUE(ReadSaveFile(GetAppDataFolder() + "Tess.dat", file));
        PlayerProfile read;
        EXPECT_TRUE(UsersManager::ReadProfile(&read, file));
        return read.mModes[1].mBoardBytes;
    }
    static std::vector<uint8_t> Saved(const Layout_t& model) {
        Buffer b;
        model.SaveState(b);
        return std::vector<uint8_t>(b.GetBytes(), b.GetBytes() + b.GetByteSize());
    }
};

TEST(BoardScreenSavedBoard, ASaveDuringPlayWritesTheModelsTilesAndALoadRestoresThem) {
    SavingFixture f;
    f.Play();
    ASSERT_EQ(f.mBoard->mState, 3);
    ASSERT_TRUE(f.Progress().mSavedBoard);
    ASSERT_FALSE(f.Model().GetPairs().empty());
    const TilePair p = f.Model().GetPairs()[0];
    f.TakePair(p.first, p.second);
    const std::vector<uint8_t> played = SavingFixture::Saved(f.Model());
    // The pair's scoring saved the board with the pair's step.
    EXPECT_EQ(f.BoardInFile(), played);
    UsersManager::Instance().Save();
    EXPECT_EQ(f.BoardInFile(), played);

    // Read back, the player file puts the level into the board model.
    std::vector<int> kinds;
    for (int t = 0; t < 16; ++t) kinds.push_back(f.Model().Tile(t)->present ? f.Model().Tile(t)->kind : 0);
    f.Model().ClearTiles();
    ASSERT_TRUE(UsersManager::Instance().LoadProfile());
    EXPECT_EQ(f.Model().GetTilesPresent(), 14);
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(f.Model().Tile(t)->present ? f.Model().Tile(t)->kind : 0, kinds[size_t(t)]) << "tile " << t;
    ASSERT_EQ(f.Model().GetHistory().size(), 1u);
    f.Model().Undo();
    EXPECT_EQ(f.Model().GetTilesPresent(), 16);

    // Once the screen is left, a save no longer reads the board: the bytes
    // of the level stay as they were.
    f.mBoard->OnLeave();
    f.Model().ClearTiles();
    UsersManager::Instance().Save();
    EXPECT_EQ(f.BoardInFile(), played);
}

// Taking tiles saves the player files at once (the pair's or collection's
// scoring): the board they hold is the board after the move, its tiles taken
// and the one undo step that brings them back, in every kind of board.
TEST(BoardScreenSavedBoard, TheSaveAtAMoveHoldsItsTakenTilesAndTheirUndoStep) {
    const struct {
        const char* what;
        const char* layout;
        int type;
    } cases[] = {
        {"a pair", "board16.txt", 0},
        {"a pair that takes its layer", "board16.txt", 2},
        {"an exchange that collects", "swap24.txt", 1},
    };
    for (const auto& c : cases) {
        SavingFixture f;
        f.UseLayout(c.layout, c.type);
        f.Play();
        ASSERT_EQ(f.mBoard->mState, 3) << c.what;
        ASSERT_FALSE(f.Model().GetPairs().empty()) << c.what;
        const TilePair p = f.Model().GetPairs()[0];
        f.PlayerClicksTile(p.first);
        f.PlayerClicksTile(p.second);
        // An exchange collects when its flyers land.
        for (int i = 0; i < 500 && f.Model().GetHistory().empty(); ++i) f.Frame();
        ASSERT_EQ(f.Model().GetHistory().size(), 1u) << c.what;
        ASSERT_LT(f.Model().GetTilesPresent(), f.Model().GetItemsCount()) << c.what;

        const std::vector<uint8_t> bytes = f.BoardInFile();
        Buffer buffer;
        buffer.SetData(bytes.data(), int(bytes.size()));
        Layout_t saved;
        saved.Init();
        ASSERT_TRUE(saved.LoadState(buffer)) << c.what;
        EXPECT_EQ(saved.GetTilesPresent(), f.Model().GetTilesPresent()) << c.what;
        EXPECT_EQ(saved.GetHistory().size(), 1u) << c.what;
        // The step names every tile the save shows taken (an exchange also
        // names the tile that changed its kind).
        std::set<int> taken, stepped;
        for (int t = 0; t < saved.GetItemsCount(); ++t)
            if (!saved.Tile(t)->present) taken.insert(t);
        for (const UndoStep& step : saved.GetHistory())
            for (const MoveRecord& rec : step.moves) stepped.insert(rec.tile);
        EXPECT_FALSE(taken.empty()) << c.what;
        EXPECT_TRUE(std::includes(stepped.begin(), stepped.end(), taken.begin(), taken.end())) << c.what;
        EXPECT_EQ(bytes, SavingFixture::Saved(f.Model())) << c.what;
    }
}

// ---- a level that cannot be played ----

TEST(BoardScreenRefusedLevel, AMissingLayoutIsToldAndLeftWithoutScoreOrProgress) {
    BoardFixture f(true);
    fs::remove(f.mDir / "Layouts" / "board16.txt");
    auto* map = new StandInPanel(2);
    f.mApp->mMapScreen = map;
    f.mApp->mBoardScreen = f.mBoard;
    f.mApp->mLastTransition = 15;  // in from the map
    const ModeProgress before = f.Progress();
    f.mBoard->OnEnter();
    EXPECT_EQ(f.mBoard->mState, 2);
    EXPECT_NE(f.mPanels->mDataError.find("Layouts/board16.txt"), std::string::npos) << f.mPanels->mDataError;
    EXPECT_NE(f.mPanels->mDataError.find("missing"), std::string::npos) << f.mPanels->mDataError;
    EXPECT_NE(f.mApp->GetDialog(BoardWidjet_t::kDlgLayoutError), nullptr);
    f.Tick(600);
    EXPECT_EQ(f.mBoard->mState, 2);
    EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgLevelName), nullptr);
    EXPECT_FALSE(f.mBoard->mLevelEnded);
    f.mBoard->CheckBoardState();
    EXPECT_FALSE(f.mBoard->mLevelEnded);
    EXPECT_FALSE(f.Heard("LevelComplete"));
    EXPECT_EQ(f.Progress().mScore, before.mScore);
    EXPECT_EQ(f.Progress().mLevel, before.mLevel);
    EXPECT_EQ(f.Progress().mLevelOrder, before.mLevelOrder);
    EXPECT_EQ(f.Progress().mSavedBoard, before.mSavedBoard);
    // Its Ok goes back to the map.
    f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgLayoutError, 1);
    EXPECT_EQ(f.mApp->mLastTransition, 14);
    EXPECT_EQ(f.mApp->mIncoming, map);
    f.mApp->mMapScreen = nullptr;
    f.mApp->mBoardScreen = nullptr;
    f.mApp->mWidgetManager->RemoveWidget(map);
    delete map;
}

TEST(BoardScreenRefusedLevel, ALayoutWithoutTilesIsRefusedAndReplayDoesNotStartIt) {
    BoardFixture f(false);
    f.Play();
    ASSERT_EQ(f.mBoard->mState, 3);
    std::ofstream(f.mDir / "Layouts" / "board16.txt") << "[info]\nLAYOUTNAME=Empty\nITEMSCOUNT=0\nLAYERCOUNT=1\n";
    f.mBoard->DialogButtonClicked(BoardWidjet_t::kDlgLose, 1);  // replay
    EXPECT_EQ(f.mBoard->mState, 2);
    EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgLevelName), nullptr);
    EXPECT_NE(f.mPanels->mDataError.find("no tiles"), std::string::npos) << f.mPanels->mDataError;
    f.Tick(600);
    EXPECT_FALSE(f.mBoard->mLevelEnded);
    EXPECT_EQ(f.Progress().mScore, 0);
}

// ---- drawing ----

namespace {

int gBoardWindowTag = 0;

// The board drawn through the 3D renderer onto an in-memory display, as the
// game draws it.
struct BoardOnDisplay : BoardFixture {
    BoardOnDisplay() : BoardFixture(true) {
        plat::ResetDisplayConfig();
        plat::GetDisplayConfig().mDesktopFormat = plat::PixelFormat::X8R8G8B8();
        auto* display = new DDInterface(mApp.get());
        mApp->mDDInterface = display;
        display->mSettings.mWidth = 1024;
        display->mSettings.mHeight = 768;
        display->mIs3D = true;
        EXPECT_EQ(display->InitDisplay(&gBoardWindowTag, true), RESULT_OK);
        mApp->mWidgetManager->mImage = display->GetScreenImage();
    }
    ~BoardOnDisplay() {
        mApp->mWidgetManager->mImage = nullptr;
        delete mApp->mDDInterface;
        mApp->mDDInterface = nullptr;
        plat::ResetDisplayConfig();
    }
    // One tick of the game through the widget manager (which marks the
    // screen dirty) and the frame drawn for it.
    void Step() {
        mApp->mWidgetManager->UpdateFrame();
        mApp->mWidgetManager->UpdateFrameFrac(1.0f);
        EXPECT_TRUE(mApp->mWidgetManager->DrawScreen());
    }
    std::vector<uint32_t> Pixels() {
        const auto& surface = mApp->mDDInterface->mDrawSurface;
        plat::SurfaceDesc d;
        EXPECT_EQ(surface->Lock(d, plat::LOCK_WAIT | plat::LOCK_READONLY), plat::DD_OK);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                pixels.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(d.mPixels) + y * d.mPitch)[x] &
                                 0xFFFFFF);
        surface->Unlock();
        return pixels;
    }
    void Poke(int x, int y, uint32_t value) {
        const auto& surface = mApp->mDDInterface->mDrawSurface;
        plat::SurfaceDesc d;
        ASSERT_EQ(surface->Lock(d, plat::LOCK_WAIT), plat::DD_OK);
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.mPixels) + y * d.mPitch)[x] = value;
        surface->Unlock();
    }
};

}  // namespace

// Over the frame it left, the board draws just where what it draws changed
// (tiles flying off, the clock): every frame is the picture a whole redraw
// of the same moment gives, and a frame where nothing changed is left as it
// was.
TEST(BoardScreenDrawing, RedrawingWhatChangedGivesTheWholePicture) {
    BoardOnDisplay f;
    f.Play();
    f.Step();  // the first frame is whole
    WidgetManager* manager = f.mApp->mWidgetManager;
    const int kMarkX = 1, kMarkY = 1;
    for (int round = 0; round < 3; ++round) {
        f.Step();
        // Nothing moved: the frame is kept, a mark on it stays.
        f.Poke(kMarkX, kMarkY, 0x00FE01u);
        f.Step();
        ASSERT_EQ(f.Pixels()[kMarkY * 1024 + kMarkX], 0x00FE01u) << "round " << round;
        f.Poke(kMarkX, kMarkY, 0);
        // A pair taken: its tiles fly off over a few frames.
        f.SetKinds(2 * round, kOrdinary, 2 * round + 1, kOrdinary);
        f.TakePair(2 * round, 2 * round + 1);
        for (int i = 0; i < 12; ++i) {
            f.Step();
            if (i % 4 != 3) continue;
            const std::vector<uint32_t> kept = f.Pixels();
            f.mBoard->MarkAllDirty();  // the whole screen again
            EXPECT_TRUE(manager->DrawScreen());
            const std::vector<uint32_t> whole = f.Pixels();
            for (size_t p = 0; p < whole.size(); ++p)
                ASSERT_EQ(kept[p], whole[p]) << "pixel " << p % 1024 << "," << p / 1024 << " in round " << round
                                             << " frame " << i;
        }
    }
}

namespace {

// The in-game menu's flight and place, with a frame whose edges are
// see-through (written into the test's folder): a panel drawn again over
// itself without the board under it would show.
struct MenuPanels : StandInPanels {
    using StandInPanels::StandInPanels;
    Dialog* MakeGameMenu(DialogListener* listener) override {
        auto* panel = new FlyWidget_t("ui/menupanel.txt", 55, true);
        panel->mDialogListener = listener;
        return panel;
    }
    static void Write() {
        std::ofstream("ui/menupanel.txt") << "[Main]\nBeginX=512\nBeginY=-260\nEndX=512\nEndY=1028\nSpeed=40\n"
                                             "Position=512,384,360,470\nImage=ui/menupanel.png\nID=55\nModal=1\n";
        ImageLib::Image frame;
        frame.mWidth = 48;
        frame.mHeight = 48;
        frame.mBits = new uint32_t[48 * 48];
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const int edge = std::min(std::min(x, 47 - x), std::min(y, 47 - y));
                frame.mBits[y * 48 + x] = edge < 4 ? 0x00000000u : edge < 10 ? 0x80E0C080u : 0xF0304070u;
            }
        ASSERT_TRUE(ImageLib::WritePngFile("ui/menupanel.png", frame));
    }
};

}  // namespace

// The in-game menu flies in over the board, which darkens under its shadow
// and dims its tiles, rests, and flies out again. Over the frame it left the
// board draws, with the panel and the shadow, just where something changed:
// every frame is the picture a whole redraw of the same moment gives, and
// at rest nothing is drawn again.
TEST(BoardScreenDrawing, APanelOverTheBoardRedrawnByWhatChangedIsTheWholePicture) {
    BoardOnDisplay f;
    MenuPanels::Write();
    auto panels = std::make_unique<MenuPanels>(&f.mLevelCompletePanels, &f.mPausePanels);
    f.mPanels = panels.get();
    f.mBoard->mPanels = std::move(panels);
    f.Play();
    WidgetManager* manager = f.mApp->mWidgetManager;
    for (int i = 0; i < 220; ++i) manager->UpdateFrame();  // the HUD faded in
    f.Step();
    auto sameAsWhole = [&](const std::string& when) {
        const std::vector<uint32_t> kept = f.Pixels();
        f.mBoard->MarkAllDirty();  // the whole screen again
        EXPECT_TRUE(manager->DrawScreen());
        const std::vector<uint32_t> whole = f.Pixels();
        for (size_t p = 0; p < whole.size(); ++p)
            ASSERT_EQ(kept[p], whole[p]) << "pixel " << p % 1024 << "," << p / 1024 << " " << when;
    };
    // A frame drawn over the last without anything drawn again: a mark on it
    // stays, and nothing is told changed.
    auto atRest = [&](int x, int y, const std::string& when) {
        f.Poke(x, y, 0x00FE01u);
        f.Step();
        EXPECT_EQ(f.Pixels()[size_t(y) * 1024 + size_t(x)], 0x00FE01u) << when;
        EXPECT_TRUE(manager->mChangedAreasKnown) << when;
        EXPECT_TRUE(manager->mChangedAreas.empty()) << when;
        f.Poke(x, y, 0);
        f.mBoard->MarkAllDirty();
        f.Step();
    };
    f.Step();
    atRest(1, 1, "the board before the panel");
    manager->SetFocus(f.mBoard);
    manager->KeyDown(27);
    manager->KeyUp(27);
    auto* panel = dynamic_cast<FlyWidget_t*>(f.mApp->GetDialog(BoardWidjet_t::kDlgGameMenu));
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 60; ++i) {
        f.Step();
        if (i % 5 == 4) sameAsWhole("flying in, frame " + std::to_string(i));
    }
    ASSERT_EQ(panel->mState, 1);
    f.Step();
    atRest(1, 1, "beside the panel");
    atRest(512, 384, "on the panel");
    atRest(512, 384 - 235 + 2, "on the panel's see-through edge");
    // Away again: the panel flies out, the shadow lifts.
    panel->ButtonClicked(4);
    for (int i = 0; i < 80 && f.mApp->GetDialog(BoardWidjet_t::kDlgGameMenu) != nullptr; ++i) {
        f.Step();
        f.mApp->ProcessDeferredDeletes();
        if (i % 5 == 4) sameAsWhole("flying out, frame " + std::to_string(i));
    }
    EXPECT_EQ(f.mApp->GetDialog(BoardWidjet_t::kDlgGameMenu), nullptr);
    for (int i = 0; i < 60; ++i) {
        f.Step();
        if (i % 10 == 9) sameAsWhole("the shadow lifting, frame " + std::to_string(i));
    }
    f.Step();
    atRest(1, 1, "the board alone again");
}
