// The panels over the game: pause, in-game menu and its quit question, tips,
// high scores and the player dialogs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/BoardStatus.h"
#include "game/GameApp.h"
#include "game/GameMenuWidjet.h"
#include "game/HighScoresDialog.h"
#include "game/NewUserDialog.h"
#include "game/PauseDialog.h"
#include "game/ScoreTable.h"
#include "game/TipWidget.h"
#include "game/UsersManager.h"
#include "graphics/MemoryImage.h"
#include "ui/UiLoader.h"
#include "widgets/EditWidget.h"
#include "widgets/ListWidget.h"
#include "widgets/WidgetManager.h"

using namespace Kavo;

namespace {

// Fixture folder for the panel layouts, from the QUILLORY_TEST_DATA build definition.
const std::string kUi = std::string(QUILLORY_TEST_DATA) + "/game/ui/";

// Runs the test in an empty folder of its own with the named fixtures copied
// in under the paths the game opens.
struct PanelFolder {
    // Initialized before the constructor body, so it is the folder the test started in.
    std::filesystem::path mOld = std::filesystem::current_path();
    std::filesystem::path mPath;
    PanelFolder() {
        char pattern[] = "/tmp/quillory-panels-XXXXXX";
        mPath = mkdtemp(pattern);
        std::filesystem::current_path(mPath);
    }
    ~PanelFolder() {
        std::filesystem::current_path(mOld);
        std::filesystem::remove_all(mPath);
    }
    void Copy(const std::string& fixture, const std::string& rel) {
        // copy_file makes no folders, so the parent is created first. With default options it also
        // fails when the target exists, so each fixture goes into a folder once.
        std::filesystem::create_directories((mPath / rel).parent_path());
        std::filesystem::copy_file(kUi + fixture, mPath / rel);
    }
};

// A board stand-in: its state, pause and whether a level is in play.
class FakeBoard : public BaseDialogWidget, public BoardStatus {
public:
    // mState starts at 3, the state the focus-loss cases use for a board in play, and the board
    // starts unpaused.
    explicit FakeBoard(bool running) : BaseDialogWidget(2, false), mRunning(running) {}
    int GetBoardState() const override { return mState; }
    bool IsPaused() const override { return mPaused; }
    void SetPaused(bool paused) override { mPaused = paused; }
    bool IsLevelRunning() const override { return mRunning; }
    bool mRunning;
    int mState = 3;
    bool mPaused = false;
};

// Updates the panel until it has flown out (at most 100 updates).
void FlyOut(FlyWidget_t* panel) {
    // Stops at state 3 or after 100 updates. Callers then read mResult, so a panel that has not
    // flown out by then fails on that check.
    for (int i = 0; i < 100 && panel->mState != 3; ++i) panel->Update();
}

PlayerProfile* AddPlayer(const std::string& name) {
    auto* player = new PlayerProfile();
    player->mName = name;
    // Marked as having a file before it is added. The tests below treat the last player added as
    // the current one.
    player->mFileKnown = true;
    UsersManager::Instance().AddUser(player);
    return player;
}

}  // namespace

// Each case builds a fresh panel, still flying in (state 0) after one update. Space and either
// mouse release start the flight out (state 2) while Enter does not, and every closing path,
// button 7 included, ends with result 1.
TEST(PausePanel, AnyInputSendsItOutWithResultOne) {
    const struct {
        const char* what;
        int key;        // 0: a mouse release instead
        int clickCode;  // of the release
        bool closes;
    } cases[] = {
        {"space", 32, 0, true},
        {"enter", 13, 0, false},
        {"left release", 0, 1, true},
        {"right release", 0, -1, true},
    };
    for (const auto& c : cases) {
        PauseDialog pause(kUi + "pause.txt");
        pause.Update();  // still flying in
        ASSERT_EQ(pause.mState, 0);
        if (c.key != 0) pause.KeyUp(c.key);
        else pause.MouseUpCode(10, 10, c.clickCode);
        EXPECT_EQ(pause.mState, c.closes ? 2 : 0) << c.what;
        if (!c.closes) continue;
        FlyOut(&pause);
        EXPECT_EQ(pause.mResult, 1) << c.what;
    }
    PauseDialog pause(kUi + "pause.txt");
    pause.ButtonClicked(7);
    FlyOut(&pause);
    EXPECT_EQ(pause.mResult, 1);
}

TEST(GameMenu, ColumnGapsAreEqualAboveBetweenAndBelow) {
    // The free room is split into equal gaps. With a top of 100 and height 250, 150 is free over
    // three gaps of 50, giving tops 150 and 240. With 50 free over six gaps each gap is 8, giving
    // tops 8, 66, 124, 182 and 240, and the 2 left over join the gap below.
    EXPECT_EQ(ButtonColumn::Tops(100, 250, {40, 60}), (std::vector<int>{150, 240}));
    EXPECT_EQ(ButtonColumn::Tops(0, 300, {50, 50, 50, 50, 50}), (std::vector<int>{8, 66, 124, 182, 240}));
}

// Replay shows only when a running board is set. Help and Replay keep the same places in both
// passes, so hiding Replay moves nothing.
TEST(GameMenu, ReplayShowsOnlyWhileALevelIsInPlayAndKeepsItsSlot) {
    PanelFolder folder;
    GameApp app;
    for (bool running : {false, true}) {
        FakeBoard board(running);
        // The board is local to the loop, so mBoardScreen is cleared at the end of each pass
        // before the board is destroyed.
        app.mBoardScreen = running ? &board : nullptr;
        GameMenuWidjet_t menu(kUi + "gamemenu.txt", &app);
        EXPECT_TRUE(menu.mIsModal);
        Widget* help = menu.GetUiLoader()->GetWidget("Help");
        Widget* replay = menu.GetUiLoader()->GetWidget("Replay");
        EXPECT_EQ(replay->mVisible, running);
        EXPECT_EQ(help->mY, 30 + 50);
        EXPECT_EQ(replay->mY, 30 + 140);
        EXPECT_EQ(help->mX, 20 + 50);
        EXPECT_EQ(replay->mX, 20 + 70);
        app.mBoardScreen = nullptr;
    }
}

TEST(GameMenu, EscapeContinues) {
    PanelFolder folder;
    GameApp app;
    app.mVSyncUpdates = false;  // panels move in their own update
    GameMenuWidjet_t menu(kUi + "gamemenu.txt", &app);
    // Key 117 leaves the menu in place. Key 27 (Escape) starts its flight out, which ends with
    // result 4.
    menu.KeyUp(117);
    EXPECT_EQ(menu.mState, 0);
    menu.KeyUp(27);
    EXPECT_EQ(menu.mState, 2);
    FlyOut(&menu);
    EXPECT_EQ(menu.mResult, 4);
}

// Menu button 3 opens the quit question as dialog 301, listening to the menu and holding the
// focus. Answer 3 cancels and the saved board stays. Answer 2 leaves for the main menu and keeps
// it. Answer 4 leaves for simple mode and clears it. In every case the question goes away and the
// menu gets the focus back.
TEST(GameMenu, QuitQuestionAnswers) {
    const struct {
        int answer;
        bool menuLeaves;
        bool toMain, toSimple, savedBoardAfter;
    } cases[] = {
        {3, false, false, false, true},  // cancel: the menu stays and has the focus
        {2, true, true, false, true},
        {4, true, false, true, false},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, app and player, since the quit layout is copied into the
        // folder and each case ends by removing all widgets and releasing the users.
        PanelFolder folder;
        folder.Copy("quit.txt", "UI/QuitGameSimple.txt");
        GameApp app;
        app.mVSyncUpdates = false;
        PlayerProfile* player = AddPlayer("Ada");
        UsersManager::Instance().mCurrentMode = 0;
        player->mModes[0].mSavedBoard = true;
        auto* menu = new GameMenuWidjet_t(kUi + "gamemenu.txt", &app);
        app.AddDialogObject(menu);
        app.mWidgetManager->SetFocus(menu);
        menu->ButtonClicked(3);
        auto* question = dynamic_cast<FlyWidget_t*>(app.GetDialog(301));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->mDialogListener, menu);
        EXPECT_EQ(app.mWidgetManager->mFocusWidget, question);
        question->ButtonClicked(c.answer);
        FlyOut(question);
        question->Update();  // reports to the menu, which kills it
        EXPECT_EQ(app.GetDialog(301), nullptr) << c.answer;
        EXPECT_EQ(app.mWidgetManager->mFocusWidget, menu) << c.answer;
        EXPECT_EQ(menu->mState == 2, c.menuLeaves) << c.answer;
        EXPECT_EQ(menu->mLeaveToMainMenu, c.toMain) << c.answer;
        EXPECT_EQ(menu->mLeaveToSimpleMode, c.toSimple) << c.answer;
        EXPECT_EQ(player->mModes[0].mSavedBoard, c.savedBoardAfter) << c.answer;
        if (c.menuLeaves) {
            FlyOut(menu);
            EXPECT_EQ(menu->mResult, 3);  // the quit button's id
        }
        app.mWidgetManager->RemoveAllWidgets(false, false);
        UsersManager::Release();
    }
}

// Numbers with a tip give its term key; 15 to 18, 22, -1 and 100 give an empty string.
TEST(Tips, NamesByNumber) {
    EXPECT_EQ(TipName(0), "TipGreatTree1");
    EXPECT_EQ(TipName(4), "TipPuzzl15eWrongSwap");
    EXPECT_EQ(TipName(14), "TipGameTypeTumb");
    for (int n : {15, 16, 17, 18, 22, -1, 100}) EXPECT_EQ(TipName(n), "") << n;
    EXPECT_EQ(TipName(19), "TipPerls");
    EXPECT_EQ(TipName(21), "TipHint");
}

// The tip goes on the side of the point with more room: left of x 900 and right of x 100, above y
// 700 and below y 100. The arrow's outer edge lands on the point. At x 900 the tip's left is 900 +
// 80 - 350 = 630 and the arrow sits at 350 - 80 - 32 = 238, ending at 630 + 238 + 32 = 900. At x
// 100 the left is 20, and the arrow at 80 starts at 100.
TEST(Tips, PlacedBesideThePointOnTheSideWithMoreRoom) {
    PanelFolder folder;
    folder.Copy("tip.txt", "ui/tip.txt");
    GameApp app;
    MemoryImage arrow(&app);
    arrow.Create(32, 24);
    const struct {
        int x, y;
        int arrowX, arrowY;
        float m00, m11;
        int left, top;
    } cases[] = {
        // w = 350: the tip's width; h its height, filled in below.
        {900, 700, 350 - 80 - 32, -1, -1, 1, 900 + 80 - 350, -1},  // left and above
        {900, 100, 350 - 80 - 32, -23, -1, -1, 900 + 80 - 350, 100 + 24},
        {100, 700, 80, -1, 1, 1, 100 - 80, -1},  // right and above
        {100, 100, 80, -23, 1, -1, 100 - 80, 100 + 24},
    };
    for (const auto& c : cases) {
        TipWidget tip("A tip");
        tip.mArrowImage = &arrow;
        tip.mSoundOnPlacement = false;
        tip.PlaceBeside(c.x, c.y);
        const int h = tip.mHeight;
        EXPECT_EQ(tip.mWidth, 350);
        EXPECT_EQ(tip.mArrowX, c.arrowX) << c.x << "," << c.y;
        EXPECT_EQ(tip.mArrowY, c.arrowY == -1 ? h - 25 : c.arrowY) << c.x << "," << c.y;
        // m00 is -1 when the tip is left of the point and m11 is -1 when it is below. The
        // translation is the arrow's place plus half its 32 by 24 size.
        EXPECT_EQ(tip.mArrowMatrix.m[0][0], c.m00);
        EXPECT_EQ(tip.mArrowMatrix.m[1][1], c.m11);
        EXPECT_EQ(tip.mArrowMatrix.m[0][2], tip.mArrowX + 16);
        EXPECT_EQ(tip.mArrowMatrix.m[1][2], tip.mArrowY + 12);
        EXPECT_EQ(tip.mX, c.left) << c.x << "," << c.y;
        // Above the point, the tip's bottom sits the arrow's height, 24, above y; below it, the
        // top is at y + 24.
        EXPECT_EQ(tip.mY, c.top == -1 ? c.y - 24 - h : c.top) << c.x << "," << c.y;
    }
    TipWidget plain("A tip");
    plain.mArrowShown = false;
    plain.mSoundOnPlacement = false;
    // Without the arrow, the tip is placed at the point itself.
    plain.PlaceBeside(500, 400);
    EXPECT_EQ(plain.mX, 500);
    EXPECT_EQ(plain.mY, 400);
}

// The default form keeps width 350 through a resize and grows in height with wrapped text. A tip
// made with a size, here 300 by 120, takes the width of later resizes.
TEST(Tips, TheTipFormKeepsItsWidthAndGrowsWithItsText) {
    PanelFolder folder;
    folder.Copy("tip.txt", "ui/tip.txt");
    GameApp app;
    TipWidget shortTip("Short.");
    // 60 x's, then 400 y's broken by spaces at 10 and 200, make words that cannot fit on one line
    // of 350.
    TipWidget longTip(std::string(60, 'x') + " " + std::string(400, 'y').replace(10, 1, " ").replace(200, 1, " "));
    EXPECT_EQ(longTip.mWidth, 350);
    EXPECT_GT(longTip.mHeight, shortTip.mHeight);
    longTip.Resize(5, 6, 900, 10);
    EXPECT_EQ(longTip.mWidth, 350);
    EXPECT_EQ(longTip.GetColor(Dialog::COLOR_LINES), Color(0x10, 0x20, 0x30));
    // The Ok button sits centred under the text.
    Widget* ok = longTip.mOkButton;
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->mX, (350 - 100) / 2);
    // Centred: (350 - 100) / 2 = 125 across, with its top 80 above the bottom of the tip.
    EXPECT_EQ(ok->mY, longTip.mHeight - 40 - 40);
    TipWidget page("Page", 300, 120);
    EXPECT_EQ(page.mWidth, 300);
    EXPECT_EQ(page.mHeight, 120);
    page.Resize(0, 0, 200, 90);
    EXPECT_EQ(page.mWidth, 200);
}

// ShowTip gives null in game mode 0 and for a tip the player has seen, unless the last argument
// forces it. Only one tip lives as dialog 1024, and the newest takes that place.
TEST(Tips, OpenedOncePerPlayerInAdventureModeAndClosedWhenOld) {
    PanelFolder folder;
    folder.Copy("tip.txt", "ui/tip.txt");
    GameApp app;
    PlayerProfile* player = AddPlayer("Ada");
    UsersManager::Instance().mCurrentMode = 1;
    app.mGameMode = 0;
    EXPECT_EQ(ShowTip(nullptr, 3, 100, 100), nullptr);  // simple mode
    app.mGameMode = 1;
    player->mModes[1].mTipsShown[3] = true;
    EXPECT_EQ(ShowTip(nullptr, 3, 100, 100), nullptr);  // seen
    // After a refused tip, the current tip number reads 22, a number TipName has no name for.
    EXPECT_EQ(app.CurrentTipNumber(), 22);
    TipWidget* tip = ShowTip(nullptr, 3, 100, 100, true, true);  // forced
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(app.CurrentTipNumber(), 3);
    tip = ShowTip(nullptr, 5, 100, 100);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(app.GetDialog(1024), tip);  // one tip at a time
    for (int i = 0; i < 500; ++i) tip->Update();
    // After 500 updates, CloseTip(true) still leaves the tip open. After one more update it closes
    // the tip and records tip 5 as shown for the player.
    app.CloseTip(true);
    EXPECT_EQ(app.GetDialog(1024), tip);
    tip->Update();
    app.CloseTip(true);
    EXPECT_EQ(app.GetDialog(1024), nullptr);
    EXPECT_TRUE(player->mModes[1].mTipsShown[5]);
    app.mWidgetManager->RemoveAllWidgets(false, false);
    UsersManager::Release();
}

TEST(Tips, TheOkButtonReportsToTheOpener) {
    PanelFolder folder;
    folder.Copy("tip.txt", "ui/tip.txt");
    GameApp app;
    struct Log : DialogListener {
        std::vector<std::pair<int, int>> mReports;
        void DialogButtonClicked(int dialogId, int buttonId) override { mReports.push_back({dialogId, buttonId}); }
    } log;
    TipWidget tip("Tip");
    tip.mDialogListener = &log;
    // Button -1 makes no report; button 1 reports as dialog 1024 and sets the result to 1.
    tip.ButtonClicked(-1);
    tip.ButtonClicked(1);
    EXPECT_EQ(log.mReports, (std::vector<std::pair<int, int>>{{1024, 1}}));
    EXPECT_EQ(tip.mResult, 1);
}

namespace {

// The application with the player's answers to message boxes given in
// advance; the boxes asked are logged.
class AnsweringApp : public GameApp {
public:
    // Each message box is answered with mAnswer without showing anything, and its kind and subject
    // are logged in order.
    bool ShowMessageBox(int kind, const std::string& subject) override {
        mSubjects.push_back(subject);
        mAsked.push_back(kind);
        return mAnswer;
    }
    bool mAnswer = true;
    std::vector<int> mAsked;
    std::vector<std::string> mSubjects;
};

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The highlighted row gets the bar at x 530 and the particles: row 0 at y 239 and row 9 at 599, 40
// px a row. With row -1 there are no particles. The list colour and caption place come from the
// layout.
TEST(HighScores, TheNewRowCarriesTheBarAndTheSparkles) {
    PanelFolder folder;
    folder.Copy("highscores.txt", "UI/HighScores.txt");
    GameApp app;
    const struct {
        int row;
        float y;
    } cases[] = {{0, 239}, {9, 599}};
    for (const auto& c : cases) {
        HighScoresDialog scores(&app, c.row);
        EXPECT_EQ(scores.mHighlightedRow, c.row);
        EXPECT_EQ(scores.mBar.mX, 530);
        EXPECT_EQ(scores.mBar.mY, c.y);
        ASSERT_NE(scores.mParticles, nullptr);
    }
    HighScoresDialog plain(&app, -1);
    EXPECT_EQ(plain.mParticles, nullptr);
    EXPECT_EQ(plain.mListColor, Color(0x11, 0x22, 0x33, 255));
    EXPECT_EQ(plain.mCaption.mY, 77);
    EXPECT_EQ(plain.mCaption.mX, 512);
    EXPECT_EQ(HighScoresDialog::RowY(9), 606);
}

TEST(HighScores, AConfirmedResetClearsTheRowAndTheTable) {
    PanelFolder folder;
    folder.Copy("highscores.txt", "UI/HighScores.txt");
    AnsweringApp app;
    ScoreTable& table = ScoreTable::Instance();
    // The table starts from its defaults, and Ada's 20000 goes in at the top, matching highlighted
    // row 0.
    table.ResetDefaults();
    table.Insert("Ada", 20000, 1, 1);
    HighScoresDialog scores(&app, 0);
    app.mAnswer = false;
    // Button 2 asks a message box of kind 4. Refused, nothing changes; confirmed, the particles
    // and the highlight go and the first score is the default 10000 again.
    scores.ButtonClicked(2);
    EXPECT_NE(scores.mParticles, nullptr);
    EXPECT_EQ(table.GetEntry(0)->mName, "Ada");
    app.mAnswer = true;
    scores.ButtonClicked(2);
    EXPECT_EQ(app.mAsked, (std::vector<int>{4, 4}));
    EXPECT_EQ(scores.mParticles, nullptr);
    EXPECT_EQ(scores.mHighlightedRow, -1);
    EXPECT_EQ(table.GetEntry(0)->mScore, 10000);
    ScoreTable::Release();
}

// Back on the instance set as app.mHighScores starts a screen transition: 30 with mScreenArgs[0]
// at 0, 3 with it at 1. Another instance reports {111, 1} to its listener instead and starts no
// transition.
TEST(HighScores, BackSwitchesTheScreenOrReportsFromTheBoardsInstance) {
    PanelFolder folder;
    folder.Copy("highscores.txt", "UI/HighScores.txt");
    GameApp app;
    BaseDialogWidget menu(1, false), board(2, false);
    auto* screen = new HighScoresDialog(&app, -1);
    app.mHighScores = screen;
    app.mMainScreen = &menu;
    app.mIncoming = screen;
    app.mOutgoing = &board;
    screen->ButtonClicked(1);
    EXPECT_EQ(app.mLastTransition, 30);
    screen->mScreenArgs[0] = 1;
    screen->ButtonClicked(1);
    EXPECT_EQ(app.mLastTransition, 3);
    HighScoresDialog boards(&app, 2);
    struct Log : DialogListener {
        std::vector<std::pair<int, int>> mReports;
        void DialogButtonClicked(int dialogId, int buttonId) override { mReports.push_back({dialogId, buttonId}); }
    } log;
    boards.mDialogListener = &log;
    app.mLastTransition = 0;
    boards.ButtonClicked(1);
    EXPECT_EQ(log.mReports, (std::vector<std::pair<int, int>>{{111, 1}}));
    EXPECT_EQ(app.mLastTransition, 0);
    app.mWidgetManager->RemoveAllWidgets(false, false);
    app.mMainScreen = nullptr;
}

// With no players the list holds only the create line, and Delete and Select are disabled.
TEST(PlayerDialogs, WithoutPlayersOnlyTheCreateLineAndNoDeleteOrSelect) {
    PanelFolder folder;
    GameApp app;
    NewUserDialog dialog(kUi + "changeuser.txt", &app);
    EXPECT_EQ(dialog.mList->GetLineCount(), 1);
    EXPECT_TRUE(dialog.mDelete->mDisabled);
    EXPECT_TRUE(dialog.mSelect->mDisabled);
    EXPECT_EQ(dialog.mList->mX, 20);
    EXPECT_EQ(dialog.mList->mWidth, 300);
    UsersManager::Release();
}

TEST(PlayerDialogs, DeletingTheCurrentPlayerLeavesTheOthersFiles) {
    PanelFolder folder;
    AnsweringApp app;
    UsersManager& users = UsersManager::Instance();
    // With the users file in the temporary folder, Save writes the player files there, where
    // Ada.dat is read back.
    users.LoadUsers((folder.mPath / "users.dat").string());
    AddPlayer("Ada");
    users.Save();
    AddPlayer("Bob");  // current
    users.Save();
    const std::string ada = FileBytes(folder.mPath / "Ada.dat");
    ASSERT_FALSE(ada.empty());
    NewUserDialog dialog(kUi + "changeuser.txt", &app);
    EXPECT_EQ(dialog.mList->mSelectIdx, 2);
    EXPECT_FALSE(dialog.mDelete->mDisabled);
    app.mAnswer = false;
    // Delete asks a message box of kind 3; refused, both players stay.
    dialog.ButtonClicked(1);
    EXPECT_EQ(users.UserCount(), 2);
    app.mAnswer = true;
    dialog.ButtonClicked(1);
    EXPECT_EQ(app.mAsked, (std::vector<int>{3, 3}));
    EXPECT_EQ(users.UserCount(), 1);
    EXPECT_EQ(dialog.mList->mSelectIdx, 1);
    // Deleting Bob moves the selection to Ada and leaves her file byte for byte as it was.
    EXPECT_EQ(FileBytes(folder.mPath / "Ada.dat"), ada);
    dialog.ButtonClicked(1);  // the last player
    EXPECT_EQ(dialog.mList->GetLineCount(), 1);
    EXPECT_EQ(dialog.mList->mSelectIdx, -1);
    EXPECT_TRUE(dialog.mDelete->mDisabled);
    // With the selection gone, Delete asks nothing, so there are still three questions.
    dialog.ButtonClicked(1);  // the create line: nothing to delete
    EXPECT_EQ(app.mAsked.size(), 3u);
    UsersManager::Release();
}

TEST(PlayerDialogs, SelectMakesThePlayerCurrentAndFliesOut) {
    PanelFolder folder;
    GameApp app;
    UsersManager& users = UsersManager::Instance();
    users.LoadUsers((folder.mPath / "users.dat").string());
    AddPlayer("Ada");
    AddPlayer("Bob");
    NewUserDialog dialog(kUi + "changeuser.txt", &app);
    dialog.ListClicked(0, 1, 2);  // a double click on Ada
    // Ada becomes the current player (index 0) and the dialog flies out with result 0.
    EXPECT_EQ(users.CurrentUserIndex(), 0);
    EXPECT_EQ(dialog.mState, 2);
    EXPECT_EQ(dialog.mFlyResult, 0);
    UsersManager::Release();
}

TEST(PlayerDialogs, ANameTakenInOtherLetterCaseAsksAgain) {
    PanelFolder folder;
    folder.Copy("newuser.txt", "UI/NewUser.txt");
    AnsweringApp app;
    UsersManager& users = UsersManager::Instance();
    users.LoadUsers((folder.mPath / "users.dat").string());
    AddPlayer("Ada");
    auto* dialog = new NewUserDialog(kUi + "changeuser.txt", &app);
    app.AddDialogObject(dialog);
    // A click on the create line opens name dialog 101 with this dialog as its listener.
    dialog->ListClicked(0, 0, 1);  // the create line
    UserNameDialog* first = app.CurrentNameDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mDialogListener, dialog);
    first->mEdit->SetText("ADA");
    // "ADA" matches Ada in another letter case, so a message box of kind 2 is asked, a new name
    // dialog opens, and no player is added.
    dialog->DialogButtonClicked(101, 1);
    EXPECT_EQ(app.mAsked, (std::vector<int>{2}));
    UserNameDialog* second = app.CurrentNameDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(users.UserCount(), 1);
    second->mEdit->SetText("Cleo");
    dialog->DialogButtonClicked(101, 1);
    EXPECT_EQ(users.UserCount(), 2);
    EXPECT_EQ(dialog->mList->GetLine(2), "Cleo");
    EXPECT_EQ(dialog->mList->mSelectIdx, 2);
    EXPECT_EQ(app.GetDialog(101), nullptr);
    app.mWidgetManager->RemoveAllWidgets(false, false);
    UsersManager::Release();
}

TEST(PlayerDialogs, TheNameTakesTwelveLettersOrDigits) {
    PanelFolder folder;
    GameApp app;
    UserNameDialog dialog(kUi + "newuser.txt");
    ASSERT_NE(dialog.mEdit, nullptr);
    // The field itself stops at its maximum (tested with the widgets).
    EXPECT_EQ(dialog.mEdit->mMaxChars, 12);
    EXPECT_EQ(dialog.mEdit->mEditListener, &dialog);
}

// In these cases the board is paused on focus loss when it is visible and not already paused, and
// either a saved board is in play in state 3 or the state is 13 or 14. An open dialog 333, 111 or
// 305 prevents the pause.
TEST(FocusLoss, PausesTheBoardOnlyWhereAGameWouldBeLost) {
    const struct {
        const char* what;
        bool visible, paused, savedBoard;
        int state;
        int openDialog;  // 0: none
        bool pausedAfter;
    } cases[] = {
        {"playing a saved board", true, false, true, 3, 0, true},
        {"hidden board", false, false, true, 3, 0, false},
        {"no saved board", true, false, false, 3, 0, false},
        {"story dialog without a saved board", true, false, false, 13, 0, true},
        {"story pages", true, false, false, 14, 0, true},
        {"help open", true, false, true, 3, 333, false},
        {"high scores open", true, false, true, 3, 111, false},
        {"lose panel open", true, false, true, 3, 305, false},
        {"already paused", true, true, true, 3, 0, true},
    };
    for (const auto& c : cases) {
        PanelFolder folder;
        GameApp app;
        PlayerProfile* player = AddPlayer("Ada");
        UsersManager::Instance().mCurrentMode = 1;
        player->mModes[1].mSavedBoard = c.savedBoard;
        FakeBoard board(true);
        board.mState = c.state;
        board.mPaused = c.paused;
        board.SetVisible(c.visible);
        app.mBoardScreen = &board;
        if (c.openDialog != 0) app.AddDialogObject(new BaseDialogWidget(c.openDialog, false));
        app.LostFocus();
        EXPECT_EQ(board.mPaused, c.pausedAfter) << c.what;
        app.mBoardScreen = nullptr;
        app.mWidgetManager->RemoveAllWidgets(false, false);
        UsersManager::Release();
    }
    // Without a board (the main menu) nothing happens.
    PanelFolder folder;
    GameApp app;
    // With no board set, LostFocus is only called, to check that it runs without one.
    app.LostFocus();
}
