#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Common.h"
#include "effects/EffectWings.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "game/FlyWidget.h"
#include "game/GameApp.h"
#include "game/IceWidget.h"
#include "game/LogosScreen.h"
#include "game/MainScreen.h"
#include "game/OptionsDialog.h"
#include "game/UsersManager.h"
#include "widgets/Checkbox.h"
#include "game/TitleScreen.h"
#include "graphics/DDImage.h"
#include "resources/ImageLib.h"
#include "graphics/DDInterface.h"
#include "platform/DisplayDevice.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/WidgetManager.h"
#include "platform/Registry.h"

using namespace Kavo;

namespace {

const std::string kUi = std::string(QUILLORY_TEST_DATA) + "/game/ui/";

// Runs the test in an empty folder of its own (the game reads relative paths).
struct TempFolder {
    std::filesystem::path mOld = std::filesystem::current_path();
    std::filesystem::path mPath;
    TempFolder() {
        char pattern[] = "/tmp/quillory-screens-XXXXXX";
        mPath = mkdtemp(pattern);
        std::filesystem::current_path(mPath);
    }
    ~TempFolder() {
        std::filesystem::current_path(mOld);
        std::filesystem::remove_all(mPath);
    }
    void Touch(const std::string& rel) {
        std::filesystem::create_directories((mPath / rel).parent_path());
        std::ofstream(mPath / rel) << "x";
    }
};

// A screen that logs what the switcher tells it.
class LogScreen : public BaseDialogWidget {
public:
    LogScreen(std::string name, std::vector<std::string>* log) : BaseDialogWidget(1, false), mName(name), mLog(log) {}
    void OnEnter() override { mLog->push_back("enter " + mName + " " + std::to_string(mScreenArgs[0])); }
    void OnLeave() override { mLog->push_back("leave " + mName); }
    std::string mName;
    std::vector<std::string>* mLog;
};

struct SwitchFixture {
    TempFolder mFolder;
    GameApp mApp;
    std::vector<std::string> mLog;
    LogScreen mMenu{"menu", &mLog}, mScores{"scores", &mLog}, mTitle{"title", &mLog}, mClothes{"clothes", &mLog},
        mBoard{"board", &mLog};
    IceWidget* mIce = new IceWidget(&mApp);
    SwitchFixture() {
        mApp.mMainScreen = &mMenu;
        mApp.mHighScores = &mScores;
        mApp.mClothesScreen = &mClothes;
        mApp.mBoardScreen = &mBoard;
        mApp.mIceWidget = mIce;
    }
    ~SwitchFixture() {
        mApp.mWidgetManager->RemoveAllWidgets(false, false);
        mApp.mMainScreen = mApp.mHighScores = mApp.mClothesScreen = mApp.mBoardScreen = nullptr;
    }
    bool Shown(Widget* w) { return w->mParent == mApp.mWidgetManager && w->mVisible; }
    // Runs the cover to its end; the number of ticks it took.
    int RunCover() {
        int ticks = 0;
        while (mIce->mParent != nullptr && ticks < 1000) {
            mIce->Update();
            ++ticks;
        }
        return ticks;
    }
};

}  // namespace

TEST(GameStartup, WithoutTermsTheTitleNamesTheKey) {
    TempFolder folder;
    GameApp app;
    EXPECT_EQ(app.mTitle, "GameName - 1.0");
}

TEST(GameStartup, MissingSettingsGiveTheDefaultBonuses) {
    IniFile_t empty;
    GameBonuses bonuses;
    bonuses.mTimeBonus = 0;
    bonuses.Read(empty);
    EXPECT_EQ(bonuses.mTimeBonus, 1000);
    EXPECT_EQ(bonuses.mBonusMinigame, 2000);
    IniFile_t file;
    const std::string text = "[Bonuses]\nTimeBonus=70\nBonusGold=x\n";
    file.Parse(text.data(), text.size(), true);
    bonuses.Read(file);
    EXPECT_EQ(bonuses.mTimeBonus, 70);
    EXPECT_EQ(bonuses.mBonusGold, 0);  // atoi of a word, the default only when missing
    EXPECT_EQ(bonuses.mBonusSeason, 400);
}

TEST(ScreenSwitch, TitleToMenuIsAtOnceWithoutCover) {
    SwitchFixture f;
    f.mApp.mTitleScreen = nullptr;
    f.mApp.mWidgetManager->AddWidget(&f.mTitle);
    // The title screen is a TitleScreen in the game; the pair is what counts.
    f.mApp.mIncoming = &f.mTitle;
    f.mApp.SwitchScreen(13);
    EXPECT_TRUE(f.Shown(&f.mMenu));
    EXPECT_EQ(f.mIce->mParent, nullptr);
    EXPECT_EQ(f.mLog, (std::vector<std::string>{"enter menu 0"}));
}

TEST(ScreenSwitch, CoverEntersAtTick85AndLeavesAt170) {
    SwitchFixture f;
    f.mApp.mWidgetManager->AddWidget(&f.mMenu);
    f.mApp.SwitchScreen(2);
    EXPECT_EQ(f.mLog, (std::vector<std::string>{"leave menu"}));
    EXPECT_FALSE(f.Shown(&f.mScores));
    for (int tick = 1; tick <= 85; ++tick) {
        f.mIce->Update();
        EXPECT_EQ(f.Shown(&f.mScores), tick == 85) << tick;
    }
    EXPECT_EQ(f.mLog, (std::vector<std::string>{"leave menu", "enter scores 0"}));
    EXPECT_EQ(f.RunCover(), 85);
    EXPECT_EQ(f.mIce->mParent, nullptr);
    EXPECT_EQ(f.mIce->mOverlay.mAlpha, 0);
}

TEST(ScreenSwitch, BackGoesBetweenTheLastPair) {
    SwitchFixture f;
    f.mApp.mWidgetManager->AddWidget(&f.mMenu);
    const struct {
        int id;
        Widget* shown;
    } steps[] = {{2, &f.mScores}, {30, &f.mMenu}, {30, &f.mScores}, {9, &f.mScores}};
    for (const auto& s : steps) {
        f.mApp.SwitchScreen(s.id);
        f.RunCover();
        EXPECT_TRUE(f.Shown(s.shown)) << s.id;
        EXPECT_EQ(f.mApp.mLastTransition, s.id);
    }
    // The unknown id 9 ran the last pair (menu -> scores) again.
    EXPECT_FALSE(f.Shown(&f.mMenu));
}

TEST(ScreenSwitch, ClothesArgumentIsSetBeforeEnter) {
    SwitchFixture f;
    f.mApp.mWidgetManager->AddWidget(&f.mBoard);
    f.mApp.SwitchScreen(29);
    f.RunCover();
    EXPECT_EQ(f.mLog, (std::vector<std::string>{"leave board", "enter clothes 1"}));
}

TEST(ScreenSwitch, AMissingScreenSwitchesNothing) {
    SwitchFixture f;
    f.mApp.mWidgetManager->AddWidget(&f.mMenu);
    f.mApp.SwitchScreen(17);  // no map screen
    EXPECT_TRUE(f.Shown(&f.mMenu));
    EXPECT_TRUE(f.mLog.empty());
    EXPECT_EQ(f.mIce->mParent, nullptr);
}

namespace {

// A screen painted in one colour; it draws only when marked dirty.
class PaintedScreen : public BaseDialogWidget {
public:
    explicit PaintedScreen(Color color) : BaseDialogWidget(1, false), mColor(color) {}
    void Draw(Graphics* g) override {
        g->SetColor(mColor);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    Color mColor;
};

// The application over a 32 x 24 window image, with a red menu and a blue
// high-score screen; frames are updated and drawn as the main loop does.
struct PaintedSwitch {
    TempFolder mFolder;
    GameApp mApp;
    MemoryImage mWindow{&mApp};
    PaintedScreen mMenu{Color(200, 0, 0)}, mScores{Color(0, 0, 250)};
    IceWidget* mIce = new IceWidget(&mApp);
    int mTick = 0;
    PaintedSwitch() {
        mApp.mWidth = 32, mApp.mHeight = 24;
        mWindow.Create(32, 24);
        mApp.mWidgetManager->mImage = &mWindow;
        mIce->Resize(0, 0, 32, 24);
        mApp.mMainScreen = &mMenu;
        mApp.mHighScores = &mScores;
        mApp.mIceWidget = mIce;
        mMenu.Resize(0, 0, 32, 24);
        mApp.mWidgetManager->AddWidget(&mMenu);
        mApp.mIncoming = &mMenu;
        mApp.mWidgetManager->DrawScreen();
    }
    ~PaintedSwitch() {
        mApp.mWidgetManager->RemoveAllWidgets(false, false);
        mApp.mWidgetManager->mImage = nullptr;
        mApp.mMainScreen = mApp.mHighScores = nullptr;
    }
    void RunTo(int tick) {
        while (mTick < tick) {
            mApp.mWidgetManager->UpdateFrame();
            mApp.mWidgetManager->DrawScreen();
            ++mTick;
        }
    }
    uint32_t Pixel() {
        mWindow.CommitBits();
        return mWindow.GetBits()[5 * 32 + 7];
    }
};

struct SwitchSample {
    int tick, red, blue;
};

void ExpectSamples(PaintedSwitch& f, const std::vector<SwitchSample>& samples) {
    for (const SwitchSample& s : samples) {
        f.RunTo(s.tick);
        const uint32_t pixel = f.Pixel();
        EXPECT_NEAR(int((pixel >> 16) & 0xFF), s.red, 2) << "tick " << s.tick;
        EXPECT_NEAR(int(pixel & 0xFF), s.blue, 2) << "tick " << s.tick;
    }
}

}  // namespace

// The window darkens and clears linearly: each frame shows the screen at
// (1 - alpha) whatever the frames before it left on the window. The screen
// being left is gone from the manager, so the cover draws the copy of the
// last frame taken at the switch; the screen coming in redraws under the
// fading cover.
TEST(ScreenSwitch, TheCoverFadesLinearlyOverTheLastFrameAndTheNewScreen) {
    PaintedSwitch f;
    ASSERT_EQ(f.Pixel() & 0xFFFFFF, 0xC80000u);
    f.mApp.SwitchScreen(2);
    // alpha 3 x tick while covering (85 ticks), then 255 - 3 x (tick - 85).
    ExpectSamples(f, {{1, 198, 0},
                      {20, 153, 0},
                      {40, 106, 0},
                      {60, 59, 0},
                      {84, 2, 0},
                      {86, 0, 3},
                      {100, 0, 44},
                      {130, 0, 132},
                      {160, 0, 221},
                      {169, 0, 247}});
    f.RunTo(170);  // the cover leaves
    EXPECT_EQ(f.mIce->mParent, nullptr);
    EXPECT_EQ(f.mIce->mLastFrame, nullptr);  // dropped once the window was black
}

// A switch while the black falls goes on from the picture shown: the copy
// holds the black of that moment, and the window darkens from there at the
// cover's pace (alpha 210 at tick 100, + 3 a tick, black at tick 115).
TEST(ScreenSwitch, ASwitchWhileTheBlackFallsDarkensFromThePictureShown) {
    PaintedSwitch f;
    f.mApp.SwitchScreen(2);
    f.RunTo(100);
    f.mApp.SwitchScreen(30);
    ExpectSamples(f, {{101, 0, 41}, {105, 0, 29}, {110, 0, 15}, {114, 0, 3}});
    f.RunTo(115);
    EXPECT_EQ(f.Pixel() & 0xFFFFFF, 0u);
    ExpectSamples(f, {{116, 3, 0}, {200, 200, 0}});
}

namespace {

class DialogLog : public DialogListener {
public:
    std::vector<std::pair<int, int>> mReports;
    void DialogButtonClicked(int dialogId, int buttonId) override { mReports.push_back({dialogId, buttonId}); }
};

int CentreY(const FlyWidget_t& w) { return w.mY + w.mHeight / 2; }

}  // namespace

TEST(SlidingPanel, FliesInAtSpeedAndArrivesOnTheFourthUpdate) {
    FlyWidget_t panel(kUi + "fly.txt", 77, true);
    EXPECT_EQ(panel.mId, 0);  // no ID in the file
    EXPECT_FALSE(panel.mIsModal);
    EXPECT_EQ(CentreY(panel), 550);
    const int expected[] = {450, 350, 250, 200};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel.mState, 0) << i;
        panel.Update();
        EXPECT_EQ(CentreY(panel), expected[i]) << i;
    }
    EXPECT_EQ(panel.mState, 1);
}

TEST(SlidingPanel, ReportsTheClosingButtonOnEveryUpdateAfterFlyingOut) {
    FlyWidget_t panel(kUi + "fly.txt", 0, false);
    DialogLog log;
    panel.mDialogListener = &log;
    panel.ButtonClicked(-1);
    EXPECT_EQ(panel.mState, 0);
    panel.ButtonClicked(4);  // while flying in: out at once
    EXPECT_EQ(panel.mState, 2);
    for (int i = 0; i < 4; ++i) panel.Update();
    EXPECT_EQ(panel.mState, 3);
    EXPECT_EQ(panel.mResult, 4);
    panel.Update();
    panel.Update();
    EXPECT_EQ(log.mReports, (std::vector<std::pair<int, int>>{{0, 4}, {0, 4}}));
}

TEST(SlidingPanel, AMissingFileGivesTheFallbackPanel) {
    FlyWidget_t panel(kUi + "none.txt", 9, false);
    EXPECT_EQ(panel.mRest[0], 400);
    EXPECT_EQ(panel.mRest[1], 300);
    EXPECT_EQ(panel.mSpeed, 10);
    EXPECT_EQ(panel.mWidth, 200);
    EXPECT_EQ(panel.mHeight, 250);
}

// Positions, sizes and the speed beyond int's range (or at its ends) are
// held inside the UI coordinate range: the panel centres itself and flies
// without a sum outside int.
TEST(SlidingPanel, NumbersAtTheEndsOfIntAreHeldInsideTheCoordinateRange) {
    constexpr int kLimit = kUiCoordinateLimit;
    FlyWidget_t panel(kUi + "fly_extreme.txt", 0, false);
    EXPECT_EQ(panel.mBegin[0], -kLimit);
    EXPECT_EQ(panel.mBegin[1], kLimit);
    EXPECT_EQ(panel.mEnd[0], kLimit);
    EXPECT_EQ(panel.mEnd[1], -kLimit);
    EXPECT_EQ(panel.mSpeed, kLimit);
    EXPECT_EQ(panel.mRest[0], kLimit);
    EXPECT_EQ(panel.mRest[1], -kLimit);
    EXPECT_EQ(panel.mWidth, kLimit);
    EXPECT_EQ(panel.mHeight, kLimit);
    EXPECT_EQ(panel.mX, -kLimit - kLimit / 2);
    for (int i = 0; i < 10 && panel.mState == 0; ++i) panel.Update();
    EXPECT_EQ(panel.mState, 1);
    EXPECT_EQ(panel.mX, kLimit - kLimit / 2);
    panel.ButtonClicked(1);
    for (int i = 0; i < 10 && panel.mState == 2; ++i) panel.Update();
    EXPECT_EQ(panel.mState, 3);
}

// A speed of 0 or below would leave the panel short of its rest for good (a
// modal panel nobody can close) or fly it off past int's range, and a speed
// of 1 stalls on a slant (each step is cut back to whole pixels): the panel
// comes in and goes out at the least speed that arrives.
TEST(SlidingPanel, ASpeedBelowTwoStillBringsThePanelInAndOut) {
    for (const char* file : {"fly_speed_zero.txt", "fly_speed_one.txt", "fly_speed_negative.txt"}) {
        SCOPED_TRACE(file);
        FlyWidget_t panel(kUi + file, 0, false);
        EXPECT_EQ(panel.mSpeed, 2);
        for (int i = 0; i < 2000 && panel.mState == 0; ++i) panel.Update();
        EXPECT_EQ(panel.mState, 1);
        EXPECT_EQ(panel.mX, 100 - 25);
        EXPECT_EQ(panel.mY, 100 - 25);
        panel.ButtonClicked(1);
        for (int i = 0; i < 2000 && panel.mState == 2; ++i) panel.Update();
        EXPECT_EQ(panel.mState, 3);
    }
}

TEST(SlidingPanel, MessageLeavesAfter100ShownUpdates) {
    FlyMessage message(kUi + "message.txt", "Well done");
    EXPECT_TRUE(message.mIsModal);
    auto* label = dynamic_cast<ButtonWidget*>(message.GetUiLoader()->GetWidget("Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->mLabel, "Well done");
    message.Update();  // begins at its rest centre: shown and counted at once
    EXPECT_EQ(message.mState, 1);
    for (int i = 0; i < 98; ++i) message.Update();
    EXPECT_EQ(message.mState, 1);
    message.Update();
    EXPECT_EQ(message.mState, 2);
}

TEST(MessageBox, KeysAnswerByTheButtonsTheBoxHas) {
    const struct {
        const char* file;
        int key;
        int result;
    } cases[] = {
        {"box1.txt", 13, 1},
        {"box1.txt", 27, Dialog::NO_RESULT},
        {"box2.txt", 27, 1001},
        {"box2.txt", 13, 1},
        {"box2.txt", 65, Dialog::NO_RESULT},
    };
    for (const auto& c : cases) {
        MessageDialog box(kUi + c.file, "Caption", "Message");
        box.KeyUp(c.key);
        EXPECT_EQ(box.mResult, c.result) << c.file << " key " << c.key;
    }
}

TEST(MessageBox, CancelAnswersOnlyAfterFlyingOut) {
    MessageDialog box(kUi + "box2.txt", "Caption", "Message");
    box.Update();
    box.ButtonClicked(2);
    EXPECT_EQ(box.mResult, Dialog::NO_RESULT);
    for (int i = 0; i < 20 && box.mState != 3; ++i) box.Update();
    EXPECT_EQ(box.mResult, 2);
}

TEST(PlayerNames, OnlyLettersAndDigitsAreTyped) {
    UserNameDialog dialog(kUi + "none.txt");
    const struct {
        char c;
        bool allowed;
    } cases[] = {{'a', true}, {'Z', true}, {'7', true}, {' ', false}, {',', false}, {'_', false}, {'\xe9', false}};
    for (const auto& c : cases) EXPECT_EQ(dialog.AllowChar(5, c.c), c.allowed) << int(c.c);
}

TEST(MainMenu, ButtonsShareTheColumnsFreeHeight) {
    EXPECT_EQ(MainScreen::ColumnTops(200, 456, {56, 56, 56, 56, 56, 56}),
              (std::vector<int>{200, 276, 352, 428, 504, 580}));
    EXPECT_EQ(MainScreen::ColumnTops(0, 100, {40, 60}), (std::vector<int>{0, 40}));
    EXPECT_EQ(MainScreen::ColumnTops(10, 300, {40, 60}), (std::vector<int>{10, 150}));
}

namespace {

MemoryImage* gMenuPictures[3] = {nullptr, nullptr, nullptr};  // clouds, heroine, her second picture

MemoryImage* MenuPicture(const std::string& name) {
    if (name == "IMAGE_MAIN_CLOUDS1") return gMenuPictures[0];
    if (name == "IMAGE_MAIN_GIRL1") return gMenuPictures[1];
    if (name == "IMAGE_MAIN_GIRL2") return gMenuPictures[2];
    return nullptr;
}

// The main menu over small files of its own: a 32 x 4 cloud band of 8 x 4
// cells drifting one pixel an update, a 40 x 40 heroine at (30, 10), and a
// butterfly's 4 x 4 cells behind her and before her on the same spot.
struct MenuFixture {
    TempFolder mFolder;
    GameApp mApp;
    std::unique_ptr<MemoryImage> mCloud, mGirl, mWing1, mWing2;
    std::unique_ptr<MainScreen> mMenu;
    MemoryImage mWindow;
    ResourceImageLookup mOldLookup;
    static void Write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(rel).parent_path());
        std::ofstream(rel) << text;
    }
    static std::unique_ptr<MemoryImage> Filled(int w, int h, uint32_t pixel) {
        auto image = std::make_unique<MemoryImage>();
        std::vector<uint32_t> bits(size_t(w) * size_t(h), pixel);
        image->SetBits(bits.data(), w, h, true);
        return image;
    }
    MenuFixture() {
        Write("ui/main.txt", "[Girl]\nType=Point\nX=30\nY=10\n");
        Write("data/clouds1.anim",
              "[Main]\nSprite=C1\nX=0\nY=0\nWidth=32\nHeight=4\nSpeedX=1\nNeverEnding=1\n[C1]\nRects=0,0,8,4\n");
        Write("data/wings1.anim",
              "[Main]\nSprite=W1\nX=50\nY=30\nFrames=0,1\nFrameDelays=5,5\nNeverEnding=1\n"
              "[W1]\nRects=0,0,4,4\nColCount=2\nRowCount=1\n");
        Write("data/wings2.anim",
              "[Main]\nSprite=W2\nX=50\nY=30\nFrames=0\nFrameDelay=5\nNeverEnding=1\n[W2]\nRects=0,0,4,4\n");
        // One green column at the left of each cloud cell.
        mCloud = Filled(8, 4, 0xFF000000u);
        for (int y = 0; y < 4; ++y) mCloud->GetBits()[y * 8] = 0xFF00FF00u;
        mCloud->BitsChanged();
        mGirl = Filled(40, 40, 0xFF0000FFu);
        gMenuPictures[0] = mCloud.get();
        gMenuPictures[1] = gMenuPictures[2] = mGirl.get();
        mOldLookup = SetResourceImageLookup(MenuPicture);
        mMenu = std::make_unique<MainScreen>(&mApp);
        mMenu->mAskForName = false;
        mMenu->mWingsEffect->mSpawnsParticles = false;
        mWing1 = Filled(8, 4, 0xFFFF0000u);
        mWing2 = Filled(4, 4, 0xFFFFFFFFu);
        mWindow.Create(64, 64);
    }
    ~MenuFixture() {
        mMenu.reset();
        SpriteCache::FreeAll();
        SetResourceImageLookup(mOldLookup);
        gMenuPictures[0] = gMenuPictures[1] = gMenuPictures[2] = nullptr;
    }
    uint32_t Pixel(int x, int y) {
        std::fill_n(mWindow.GetBits(), 64 * 64, 0xFF000000u);
        mWindow.BitsChanged();
        Graphics g(&mWindow);
        mMenu->Draw(&g);
        mWindow.CommitBits();
        // Blending may be a step off full intensity.
        const uint32_t p = mWindow.GetBits()[y * 64 + x];
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            if (((p >> shift) & 255) > 200) out |= 255u << shift;
        return out;
    }
};

}  // namespace

// The cloud band wears the resource picture, tiles it across its width and
// drifts with the fractional updates, starting over after one cell.
TEST(MainMenu, CloudsTileTheirBandAndDrift) {
    MenuFixture f;
    ASSERT_NE(f.mMenu->mClouds1.mSprite, nullptr);
    EXPECT_EQ(f.mMenu->mClouds1.mSprite->mImage, f.mCloud.get());
    const struct {
        int updates;
        int greenAt;  // first green column
    } steps[] = {{0, 0}, {3, 3}, {4, 7}, {1, 0}};
    for (const auto& s : steps) {
        for (int i = 0; i < s.updates; ++i) f.mMenu->UpdateF(1.0f);
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(f.Pixel(x, 2), (x % 8 == s.greenAt) ? 0x00FF00u : 0u) << "x " << x << " after " << s.updates;
    }
    EXPECT_EQ(f.Pixel(5, 4), 0u);  // the band ends at its height
}

// The butterfly of wings1 flutters behind the heroine, the one of wings2
// before her; both run from the start and beat with the menu's updates.
TEST(MainMenu, ButterfliesFlankTheHeroine) {
    MenuFixture f;
    ASSERT_NE(f.mMenu->mWings1.mSprite, nullptr);
    ASSERT_NE(f.mMenu->mWings2.mSprite, nullptr);
    f.mMenu->mWings1.mSprite->mImage = f.mWing1.get();
    f.mMenu->mWings2.mSprite->mImage = f.mWing2.get();
    EXPECT_TRUE(f.mMenu->mWings1.IsRunning());
    EXPECT_TRUE(f.mMenu->mWings2.IsRunning());
    // She floats within ten pixels of her point: (50, 30) stays on her.
    EXPECT_EQ(f.Pixel(50, 30), 0xFFFFFFu);  // wings2 over her
    f.mMenu->mWings2.Stop();
    EXPECT_EQ(f.Pixel(50, 30), 0x0000FFu);  // wings1 under her
    f.mMenu->mWingsEffect->mFinished = true;
    EXPECT_EQ(f.Pixel(50, 30), 0xFF0000u);
    for (int i = 0; i < 5; ++i) f.mMenu->Update();
    EXPECT_EQ(f.mMenu->mWings1.mFrame, 1);
}

namespace {

int gRedrawWindowTag = 0;

// The menu drawn as the game draws it: through the widget manager onto the
// screen image of a 3D display on the in-memory device, over an opaque
// backdrop, with clouds drifting by fractions of a pixel and the heroine
// floating between her butterflies.
struct MenuRedraw : MenuFixture {
    static constexpr int kSize = 64;
    MenuRedraw() {
        Write("ui/main.txt", "[_Back]\nType=Image\nImage=back.png\nLevel=0\nPosition=0,0,0,0\n"
                             "[Girl]\nType=Point\nX=30\nY=16\n");
        Write("data/clouds1.anim",
              "[Main]\nSprite=C1\nX=0\nY=2\nWidth=64\nHeight=4\nSpeedX=0.35\nNeverEnding=1\n[C1]\nRects=0,0,8,4\n");
        // A backdrop of its own colour at every pixel: a piece redrawn in
        // the wrong place shows.
        {
            ImageLib::Image back;
            back.mWidth = back.mHeight = kSize;
            back.mBits = new uint32_t[kSize * kSize];
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    back.mBits[y * kSize + x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x40;
            EXPECT_TRUE(ImageLib::WritePngFile("back.png", back));
        }
        // See-through cloud edges, a half-clear heroine.
        for (int y = 0; y < 4; ++y) mCloud->GetBits()[y * 8 + 3] = 0x80FFFFFFu;
        mCloud->BitsChanged();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 20; ++x) mGirl->GetBits()[y * 40 + x] = 0x60FF8000u;
        mGirl->BitsChanged();

        plat::ResetDisplayConfig();
        plat::GetDisplayConfig().mDesktopFormat = plat::PixelFormat::X8R8G8B8();
        auto* display = new DDInterface(&mApp);
        mApp.mDDInterface = display;
        display->mSettings.mWidth = kSize;
        display->mSettings.mHeight = kSize;
        display->mIs3D = true;
        EXPECT_EQ(display->InitDisplay(&gRedrawWindowTag, true), RESULT_OK);
        mApp.mWidgetManager->mImage = display->GetScreenImage();
        mApp.mWidgetManager->mWidth = mApp.mWidgetManager->mHeight = kSize;

        mMenu.reset();
        SpriteCache::FreeAll();
        mMenu = std::make_unique<MainScreen>(&mApp);
        mMenu->mAskForName = false;
        mMenu->mWingsEffect->mSpawnsParticles = false;
        mMenu->mWings1.mSprite->mImage = mWing1.get();
        mMenu->mWings2.mSprite->mImage = mWing2.get();
        mMenu->Resize(0, 0, kSize, kSize);
        mApp.mWidgetManager->AddWidget(mMenu.get());
    }
    ~MenuRedraw() {
        mApp.mWidgetManager->RemoveWidget(mMenu.get());
        mApp.mWidgetManager->mImage = nullptr;
        mMenu.reset();  // its backdrop is an image of the display
        delete mApp.mDDInterface;
        mApp.mDDInterface = nullptr;
        plat::ResetDisplayConfig();
    }

    // One update of the game (the fractional one with it) and the frame
    // drawn for it.
    void Step() {
        mMenu->Update();
        mMenu->UpdateFrac(1.0f);
        EXPECT_TRUE(mApp.mWidgetManager->DrawScreen());
    }
    std::vector<uint32_t> Frame() {
        const auto& surface = mApp.mDDInterface->mDrawSurface;
        plat::SurfaceDesc d;
        EXPECT_EQ(surface->Lock(d, plat::LOCK_WAIT | plat::LOCK_READONLY), plat::DD_OK);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                pixels.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(d.mPixels) + y * d.mPitch)[x] & 0xFFFFFF);
        surface->Unlock();
        return pixels;
    }
    void Poke(int x, int y, uint32_t value) {
        const auto& surface = mApp.mDDInterface->mDrawSurface;
        plat::SurfaceDesc d;
        ASSERT_EQ(surface->Lock(d, plat::LOCK_WAIT), plat::DD_OK);
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.mPixels) + y * d.mPitch)[x] = value;
        surface->Unlock();
    }
};

}  // namespace

// Between whole redraws the menu draws just where the clouds and the heroine's
// group were and are: each such frame is the picture a whole redraw of the
// same moment gives, and what lies outside those places is left alone.
TEST(MainMenu, RedrawingWhatMovedGivesTheWholePicture) {
    MenuRedraw f;
    f.Step();  // the first frame is whole
    for (int round = 0; round < 6; ++round) {
        // A mark where nothing moves (below the clouds, left of the heroine)
        // and one in the cloud band: a frame drawn only where things moved
        // keeps the first and paints over the second.
        f.Poke(1, 62, 0x00FE01u);
        f.Poke(40, 3, 0x00FE01u);
        for (int i = 0; i < 7; ++i) {
            // She floats a pixel or so a frame; here by leaps, so that a
            // place she left and not drawn again would show.
            f.mMenu->mWingsEffect->mX += round % 2 ? 2 : -2;
            f.Step();
        }
        const std::vector<uint32_t> moved = f.Frame();
        EXPECT_EQ(moved[62 * MenuRedraw::kSize + 1], 0x00FE01u) << "round " << round;
        EXPECT_NE(moved[3 * MenuRedraw::kSize + 40], 0x00FE01u) << "round " << round;
        f.Poke(1, 62, moved[0]);
        f.mMenu->MarkDirty();  // anything else: the whole screen again
        EXPECT_TRUE(f.mApp.mWidgetManager->DrawScreen());
        const std::vector<uint32_t> whole = f.Frame();
        for (size_t i = 0; i < whole.size(); ++i) {
            if (i == 62 * MenuRedraw::kSize + 1) continue;
            ASSERT_EQ(moved[i], whole[i]) << "pixel " << i % MenuRedraw::kSize << "," << i / MenuRedraw::kSize
                                          << " in round " << round;
        }
        EXPECT_NE(whole[62 * MenuRedraw::kSize + 1], 0x00FE01u);
    }
}

// Whatever else drew on the screen since (another widget, an overlay) or a
// child that changed brings the whole screen back.
TEST(MainMenu, AnythingElseOnTheScreenRedrawsItWhole) {
    MenuRedraw f;
    f.Step();
    f.Step();
    auto marked = [&](const std::function<void()>& between) {
        f.Poke(1, 62, 0x00FE01u);
        between();
        f.Step();
        return f.Frame()[62 * MenuRedraw::kSize + 1] == 0x00FE01u;
    };
    EXPECT_TRUE(marked([] {}));  // nothing else: just what moved
    EXPECT_FALSE(marked([&] { f.mApp.mWidgetManager->mDrawnAlone = nullptr; }));
    EXPECT_TRUE(marked([] {}));
    ButtonWidget* child = new ButtonWidget(77, nullptr);
    child->Resize(0, 40, 10, 10);
    f.mMenu->AddWidget(child);
    EXPECT_FALSE(marked([] {}));
    EXPECT_TRUE(marked([] {}));
    EXPECT_FALSE(marked([&] { child->MarkDirty(); }));
    f.mMenu->RemoveWidget(child);
    delete child;
    EXPECT_FALSE(marked([] {}));
    // A new display holds nothing drawn before it: its first frame is whole.
    EXPECT_TRUE(marked([] {}));
    ASSERT_EQ(f.mApp.mDDInterface->InitDisplay(&gRedrawWindowTag, true), RESULT_OK);
    f.mApp.mWidgetManager->mImage = f.mApp.mDDInterface->GetScreenImage();
    f.Step();
    EXPECT_EQ(f.Frame()[62 * MenuRedraw::kSize + 1], 0x04F840u);  // the backdrop there
}

TEST(TitleScreen, BarFillsWithTheProgress) {
    EXPECT_EQ(TitleScreen::BarFill(0.5, 400), 200);
    EXPECT_EQ(TitleScreen::BarFill(0.0, 400), 0);
    EXPECT_EQ(TitleScreen::BarFill(0.999, 400), 399);
    EXPECT_EQ(TitleScreen::BarFill(1.0, 400), 400);
}

TEST(LogosScreen, FindsNumberedSplashesUntilTheFirstGap) {
    const struct {
        std::vector<std::string> files;
        std::vector<std::string> found;
    } cases[] = {
        {{"branding/splash1.jpg", "branding/splash2.png"}, {"branding/splash1.jpg", "branding/splash2.png"}},
        {{"branding/splash2.jpg"}, {}},
        {{"branding/splash1.jpg", "branding/splash1.png"}, {"branding/splash1.jpg"}},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        for (const auto& file : c.files) folder.Touch(file);
        GameApp app;
        LogosScreen logos;
        std::vector<std::string> found;
        for (const auto& s : logos.mSplashes) found.push_back(s.mPath);
        EXPECT_EQ(found, c.found);
    }
}

TEST(LogosScreen, APressInTheHoldGivesFiftyBlackTicksThenTheTitle) {
    TempFolder folder;
    folder.Touch("branding/splash1.jpg");
    GameApp app;
    LogosScreen logos;
    int finishedAt = 0, tick = 0;
    logos.mOnFinished = [&] { finishedAt = tick; };
    for (tick = 1; tick <= 150; ++tick) logos.Update();  // 100 to fade in, then holding
    EXPECT_EQ(logos.mState, 1);
    logos.MouseDownCode(5, 5, 1);
    EXPECT_EQ(logos.mState, 2);
    logos.MouseDownCode(5, 5, 1);  // ignored while fading out
    for (tick = 1; tick <= 60 && finishedAt == 0; ++tick) logos.Update();
    EXPECT_EQ(logos.mPicture.mAlpha, 0);
    EXPECT_EQ(finishedAt, 50);  // the image vanishes in the first of 50 black ticks
}

TEST(LogosScreen, WithoutSplashesTheFirstUpdateEndsTheShow) {
    TempFolder folder;
    GameApp app;
    LogosScreen logos;
    bool finished = false;
    logos.mOnFinished = [&] { finished = true; };
    logos.Update();
    EXPECT_TRUE(finished);
}

TEST(OptionsPanel, WithoutAPlayerOnlyTheApplicationsVolumesChange) {
    TempFolder folder;
    GameApp app;
    UsersManager::Instance();  // no players
    OptionsDialog options(kUi + "options.txt", &app);
    ASSERT_NE(options.mMusic, nullptr);
    EXPECT_DOUBLE_EQ(options.mMusic->mVal, app.GetMusicVolume());
    options.SliderValueChanged(1, 0.25);
    options.SliderValueChanged(2, 0.5);
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.25);
    EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.5);
    EXPECT_EQ(UsersManager::Instance().UserCount(), 0);
}

TEST(OptionsPanel, AVolumeGoesToTheCurrentPlayer) {
    TempFolder folder;
    GameApp app;
    auto* player = new PlayerProfile();
    player->mName = "Ada";
    player->mMusicVolume = 0.75f;
    UsersManager::Instance().AddUser(player);
    OptionsDialog options(kUi + "options.txt", &app);
    EXPECT_DOUBLE_EQ(options.mMusic->mVal, 0.75);
    options.SliderValueChanged(1, 0.5);
    EXPECT_FLOAT_EQ(player->mMusicVolume, 0.5f);
    options.ButtonClicked(3);  // not the accepting button
    EXPECT_EQ(options.mState, 0);
    UsersManager::Release();
}

// Options -> Accept keeps the application's own volumes (the settings) in
// step with the player file at once: after a kill, with no shutdown to write
// them, a fresh start plays at what Options shows. Played with clicks through
// the widget manager: the music track at 3/4, the effects track at 1/4, Accept.
TEST(OptionsPanelDeathTest, AcceptedVolumesSurviveAKill) {
    GTEST_FLAG_SET(death_test_style, "fast");
    TempFolder folder;
    std::filesystem::create_directories(folder.mPath / "ui");
    std::filesystem::copy_file(kUi + "options.txt", folder.mPath / "ui/options.txt");
    plat::SetUserRegistryFile((folder.mPath / "registry.dat").string());
    // The first run, ended by SIGKILL once Accept is clicked.
    auto firstRun = [&] {
        GameApp app;
        app.ReadFromRegistry();  // as a start does
        app.mVSyncUpdates = false;  // panels move in the update, as when windowed
        SetAppDataFolder(folder.mPath.string() + "/");
        auto* player = new PlayerProfile();
        player->mName = "Ada";
        UsersManager::Instance().AddUser(player);
        auto* options = new OptionsDialog("ui/options.txt", &app);
        app.AddDialogObject(options);
        WidgetManager& m = *app.mWidgetManager;
        for (int i = 0; i < 500 && options->mState != 1; ++i) m.UpdateFrame();
        if (options->mState != 1) std::exit(10);
        auto click = [&](Widget* w, int x) {
            const int ax = options->mX + w->mX + x, ay = options->mY + w->mY + w->mHeight / 2;
            m.MouseMove(ax, ay);
            m.MouseDown(ax, ay, 1);
            m.MouseUp(ax, ay, 1);
            m.UpdateFrame();
        };
        click(options->mMusic, options->mMusic->mWidth * 3 / 4);
        click(options->mEffects, options->mEffects->mWidth / 4);
        if (player->mMusicVolume != 0.75f || player->mSfxVolume != 0.25f) std::exit(11);
        Widget* accept = options->GetUiLoader()->GetWidget("Accept");
        click(accept, accept->mWidth / 2);
        if (options->mState != 2) std::exit(12);
        raise(SIGKILL);
    };
    EXPECT_EXIT(firstRun(), ::testing::KilledBySignal(SIGKILL), "");
    GameApp fresh;
    fresh.ReadFromRegistry();
    EXPECT_DOUBLE_EQ(fresh.GetMusicVolume(), 0.75);
    EXPECT_DOUBLE_EQ(fresh.GetSfxVolume(), 0.25);
    plat::SetUserRegistryFile("");
    UsersManager::Release();
}

// Accept with a changed mode stores the mode and the volumes before the
// display switches: a kill during the switch (SIGKILL raised from inside it)
// leaves them for the next start. Played with clicks through the widget
// manager from full screen: the music track at 3/4, "Full screen" unchecked,
// Accept.
TEST(OptionsPanelDeathTest, AcceptedModeAndVolumesSurviveAKillDuringTheSwitch) {
    GTEST_FLAG_SET(death_test_style, "fast");
    TempFolder folder;
    std::filesystem::create_directories(folder.mPath / "ui");
    std::filesystem::copy_file(kUi + "options.txt", folder.mPath / "ui/options.txt");
    plat::SetUserRegistryFile((folder.mPath / "registry.dat").string());
    struct KilledInTheSwitch : GameApp {
        void SwitchScreenMode(bool, bool, bool) override { raise(SIGKILL); }
    };
    {
        GameApp before;  // a full-screen run stored its mode and volumes at its end
        before.mIsWindowed = false;
        before.WriteToRegistry();
    }
    auto firstRun = [&] {
        KilledInTheSwitch app;
        app.ReadFromRegistry();
        if (app.mIsWindowed) std::exit(9);
        app.mVSyncUpdates = false;
        SetAppDataFolder(folder.mPath.string() + "/");
        auto* options = new OptionsDialog("ui/options.txt", &app);
        app.AddDialogObject(options);
        WidgetManager& m = *app.mWidgetManager;
        for (int i = 0; i < 500 && options->mState != 1; ++i) m.UpdateFrame();
        if (options->mState != 1 || !options->mFullScreen->mChecked) std::exit(10);
        auto click = [&](Widget* w, int x) {
            const int ax = options->mX + w->mX + x, ay = options->mY + w->mY + w->mHeight / 2;
            m.MouseMove(ax, ay);
            m.MouseDown(ax, ay, 1);
            m.MouseUp(ax, ay, 1);
            m.UpdateFrame();
        };
        click(options->mMusic, options->mMusic->mWidth * 3 / 4);
        click(options->mFullScreen, options->mFullScreen->mWidth / 2);
        if (app.GetMusicVolume() != 0.75 || options->mFullScreen->mChecked) std::exit(11);
        Widget* accept = options->GetUiLoader()->GetWidget("Accept");
        click(accept, accept->mWidth / 2);
        std::exit(12);  // the switch was never asked for
    };
    EXPECT_EXIT(firstRun(), ::testing::KilledBySignal(SIGKILL), "");
    GameApp fresh;
    fresh.ReadFromRegistry();
    EXPECT_TRUE(fresh.mIsWindowed);
    EXPECT_DOUBLE_EQ(fresh.GetMusicVolume(), 0.75);
    plat::SetUserRegistryFile("");
}
