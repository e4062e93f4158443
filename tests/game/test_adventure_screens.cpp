#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AdventureTestUtil.h"
#include "game/ClothesWidget.h"
#include "game/ComixWidget.h"
#include "game/GameOverWidget.h"
#include "game/SimpleWidget.h"
#include "game/TermTable.h"
#include "board/Tileset.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"
#include "widgets/WidgetManager.h"

using namespace Kavo;

namespace {

// A screen that only stands where a transition leads.
class StandIn : public BaseDialogWidget {
public:
    // It has no behaviour of its own; it only gives a transition an address to land on.
    StandIn() : BaseDialogWidget(1, false) {}
};

// A story book of n items of one tick shown and one held, one page.
std::string QuickBook(int n) {
    std::string text = "[Main]\nPagesCount=1\n[Page0]\n";
    // Item i shows the text "K" plus its number in a 10 x 10 box at the origin; by the helper's
    // description each item takes one tick shown and one held, which the comic tests turn into
    // their tick counts.
    for (int i = 0; i < n; ++i) text += "Text" + std::to_string(i) + "=0,0,10,10,K" + std::to_string(i) + ",ff,0,1,1\n";
    return text;
}

class Screens : public advtest::AdventureTest {
protected:
    void SetUp() override {
        AdventureTest::SetUp();
        app->mMapScreen = &mMap;
        app->mMainScreen = &mMenu;
        app->mBoardScreen = &mBoard;
        app->mHighScores = &mScores;
        // Each UI file holds just the button of ID 1 that the tests press, either through
        // ButtonClicked(1) or by a click through the widget manager; comix.txt also places one
        // panel point.
        Write("UI/History.txt", "[Next]\nType=Button\nID=1\nPosition=900,700,100,40\n");
        Write("UI/gameover.txt", "[Done]\nType=Button\nID=1\nPosition=900,700,100,40\n");
        Write("UI/comix.txt", "[Skip]\nType=Button\nID=1\nPosition=900,700,100,40\n[Comix2]\nType=Point\nX=500\nY=20\n");
    }
    void TearDown() override {
        app->mWidgetManager->RemoveAllWidgets(false, false);
        app->mMapScreen = app->mMainScreen = app->mBoardScreen = app->mHighScores = nullptr;
        app->mComicScreen = app->mGameOverScreen = app->mHistoryScreen = app->mClothesScreen = nullptr;
        app->mSimpleScreen = nullptr;
        // The term table is a singleton loaded by SimpleScreen; releasing it keeps one test's
        // terms out of the next.
        TermTable::Release();
        AdventureTest::TearDown();
    }
    // Reads a button's caption; the widget passed must be a ButtonWidget.
    static std::string Label(Widget* w) { return static_cast<ButtonWidget*>(w)->mLabel; }
    StandIn mMap, mMenu, mBoard, mScores;
};

}  // namespace

// ---------------------------------------------------------------- comic

TEST_F(Screens, ComicPanelsFollowTheItemEndsAndTheLastOneBlacksOut) {
    Write("data/comix.txt", QuickBook(20));
    ComixWidget comic(app.get());
    app->mComicScreen = &comic;
    comic.OnEnter();
    std::vector<std::pair<int, int>> changes;  // tick, new state
    int state = comic.mState;
    // Records the tick of each state change, stopping once state 4 is reached or after 40 ticks,
    // whichever comes first.
    for (int tick = 1; tick <= 40 && state < 4; ++tick) {
        comic.Update();
        if (comic.mState != state) changes.push_back({tick, state = comic.mState});
    }
    // Item k ends on tick 2k + 2 (its start is reported a tick after the last end).
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{10, 1}, {20, 2}, {24, 3}, {34, 4}}));
    // With a step of -8.5 per update, panel 0 falls from 255 to its target 0 in 255 / 8.5 = 30
    // updates; panel 2 is heading up to full alpha.
    EXPECT_FLOAT_EQ(comic.mPanels[0].mTarget, 0.0f);
    EXPECT_FLOAT_EQ(comic.mPanels[0].mStep, -8.5f);
    EXPECT_FLOAT_EQ(comic.mPanels[2].mTarget, 255.0f);
}

// The panels drawn per state, in pixels: each of four solid panels at its
// point of the UI file, blended over black by its alpha; the states add the
// panels in turn (state 2 draws panel 2 under panel 1), and the black-out
// darkens everything drawn.
TEST_F(Screens, ComicPanelsAreDrawnPerStateWithTheirAlpha) {
    // Four panel points: 200 x 150 panels at (100,100), (600,100), (100,400) and (620,120), so
    // panel 4 covers x 620 to 819 and y 120 to 269, overlapping panel 2 (x 600 to 799, y 100 to
    // 249).
    Write("UI/comix.txt",
          "[Skip]\nType=Button\nID=1\nPosition=900,700,100,40\n[Comix1]\nType=Point\nX=100\nY=100\n"
          "[Comix2]\nType=Point\nX=600\nY=100\n[Comix3]\nType=Point\nX=100\nY=400\n"
          "[Comix4]\nType=Point\nX=620\nY=120\n");
    Write("data/comix.txt", QuickBook(20));
    ComixWidget comic(app.get());
    app->mComicScreen = &comic;
    // The screen is sized to the 1024 x 768 image it draws into, so the UI points are read as
    // pixel positions.
    comic.Resize(0, 0, 1024, 768);
    comic.OnEnter();
    // Solid 200 x 150 panels: red, green, blue, white (panel 4 overlaps panel 2).
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    MemoryImage panels[4];
    for (int i = 0; i < 4; ++i) {
        std::vector<uint32_t> bits(200 * 150, colours[i]);
        panels[i].SetBits(bits.data(), 200, 150);
        comic.mPanels[i].SetImage(&panels[i]);
    }
    MemoryImage screen;
    screen.Create(1024, 768);
    // Sets the state, black-out and alphas directly instead of running Update, then redraws from a
    // cleared image so nothing carries over from the previous state.
    auto draw = [&](int state, std::vector<float> alphas, float blackout) {
        comic.mState = state;
        comic.mBlackout = blackout;
        for (int i = 0; i < 4; ++i) comic.mPanels[i].mAlpha = alphas[size_t(i)];
        screen.Clear();
        Graphics g(&screen);
        comic.Draw(&g);
    };
    // The alpha byte is masked off; only the colour is compared.
    auto at = [&](int x, int y) { return screen.GetBits()[y * 1024 + x] & 0xFFFFFF; };
    // Each channel may differ by up to 3, leaving room for rounding in the alpha blend.
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 3) return false;
        return true;
    };
    // Centres of panels 1 to 3, panel 4 apart from panel 2, and an empty place.
    const int px[4] = {200, 700, 200, 810}, py[4] = {175, 175, 475, 260};

    draw(0, {255, 255, 255, 255}, 0);  // state 0: panel 1 alone
    EXPECT_TRUE(near(at(px[0], py[0]), 0xFF0000)) << std::hex << at(px[0], py[0]);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(near(at(px[i], py[i]), 0)) << "panel " << i;
    EXPECT_TRUE(near(at(500, 700), 0));

    // An alpha of 102 is 40 % of 255, so full green blended over black gives 255 * 102 / 255 =
    // 102, that is 0x66.
    draw(1, {255, 102, 255, 255}, 0);  // state 1: panel 2 fading in at 40 %
    EXPECT_TRUE(near(at(px[0], py[0]), 0xFF0000));
    EXPECT_TRUE(near(at(px[1], py[1]), 0x006600)) << std::hex << at(px[1], py[1]);
    EXPECT_TRUE(near(at(px[2], py[2]), 0));

    // Alpha 51 turns red into 0x33 and alpha 153 turns blue into 0x99; panel 4 is not drawn yet in
    // state 2.
    draw(2, {51, 255, 153, 255}, 0);  // state 2: panel 1 fading out, panel 3 in
    EXPECT_TRUE(near(at(px[0], py[0]), 0x330000)) << std::hex << at(px[0], py[0]);
    EXPECT_TRUE(near(at(px[1], py[1]), 0x00FF00));
    EXPECT_TRUE(near(at(px[2], py[2]), 0x000099)) << std::hex << at(px[2], py[2]);
    EXPECT_TRUE(near(at(px[3], py[3]), 0));

    // With panel 1 at alpha 0 its centre stays black; the points (610,110) and (700,200) tell the
    // drawing order of panels 2 and 4 apart.
    draw(3, {0, 255, 255, 255}, 0);  // state 3: panel 4 over panel 2
    EXPECT_TRUE(near(at(px[0], py[0]), 0));
    EXPECT_TRUE(near(at(px[3], py[3]), 0xFFFFFF));
    EXPECT_TRUE(near(at(610, 110), 0x00FF00));  // panel 2 outside panel 4
    EXPECT_TRUE(near(at(700, 200), 0xFFFFFF));  // panel 4 drawn over panel 2

    // A black-out of 128 leaves 255 - 128 = 127 of each channel: white becomes 0x7F7F7F and blue
    // 0x00007F.
    draw(4, {255, 255, 255, 255}, 128);  // the black-out half way
    EXPECT_TRUE(near(at(px[3], py[3]), 0x7F7F7F)) << std::hex << at(px[3], py[3]);
    EXPECT_TRUE(near(at(px[2], py[2]), 0x00007F)) << std::hex << at(px[2], py[2]);
    draw(4, {255, 255, 255, 255}, 255);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(at(px[i], py[i]), 0)) << "panel " << i;
    // The panels hold the addresses of the local images, so they are given none before those
    // images go out of scope.
    for (FadingPicture& p : comic.mPanels) p.SetImage(nullptr);
}

TEST_F(Screens, SkipBlacksOutInAbout128TicksThenGoesToTheMap) {
    Write("data/comix.txt", QuickBook(20));
    ComixWidget comic(app.get());
    app->mComicScreen = &comic;
    comic.OnEnter();
    // Three updates put the book under way before the skip.
    for (int i = 0; i < 3; ++i) comic.Update();
    // Button ID 1 is Skip in the comic's UI file; a null Skip button counts as hidden in the next
    // check.
    comic.ButtonClicked(1);
    EXPECT_FALSE(comic.mSkip == nullptr ? false : comic.mSkip->mVisible);
    const int item = comic.mBook->mItem;
    int ticks = 0;
    // Transition 28 is the one that leads to the map, as the check of mIncoming below shows; 500
    // ticks bound the wait.
    while (app->mLastTransition != 28 && ticks < 500) {
        comic.Update(), ++ticks;
        if (ticks == 60) EXPECT_EQ(comic.mBook->mItem, item);  // the book stopped at once
    }
    // The whole black-out after a skip takes exactly 128 updates, during which the book's item
    // does not advance.
    EXPECT_EQ(ticks, 128);
    EXPECT_EQ(app->mIncoming, &mMap);
    EXPECT_EQ(comic.mBook, nullptr);  // left: the book is gone
}

TEST_F(Screens, AShortComicBookStillReachesTheMap) {
    Write("data/comix.txt", QuickBook(3));
    ComixWidget comic(app.get());
    app->mComicScreen = &comic;
    comic.OnEnter();
    int ticks = 0;
    while (app->mLastTransition != 28 && ticks < 500) comic.Update(), ++ticks;
    EXPECT_EQ(app->mLastTransition, 28);
    // With three items, the last (k = 2) ends on tick 2 * 2 + 2 = 6; that update starts the
    // black-out, and 127 more reach the map, 133 in all.
    EXPECT_EQ(ticks, 6 + 127);  // the book ends on tick 6, whose update starts the black-out
}

// ---------------------------------------------------------------- history

TEST_F(Screens, AnEmptyHistoryBookShowsNextAndTheFirstClickGoesToTheMap) {
    // No history file is written for this test, so the book opens empty.
    HistoryWidjet2_t history(app.get());
    app->mHistoryScreen = &history;
    // Stage 3 selects history4.txt: the file number is the stage index plus one.
    Mode().mStage = 3;
    history.OnEnter();
    EXPECT_EQ(history.mBookPath, "history/history4.txt");
    EXPECT_EQ(Label(history.mNext), "HistoryNext");
    // With an empty book, a press anywhere on the screen leaves at once through transition 24.
    history.MouseDownCode(5, 5, 1);
    EXPECT_EQ(app->mLastTransition, 24);
}

TEST_F(Screens, HistoryPagesTurnWithNextAndTheLastReadsDone) {
    // Two pages: the first press of Next turns the page and relabels the button Done without
    // leaving; the second leaves by transition 24.
    Write("history/history1.txt", "[Main]\nPagesCount=2\n[Page0]\nText0=0,0,9,9,A,ff,0\n[Page1]\nText0=0,0,9,9,B,ff,0\n");
    HistoryWidjet2_t history(app.get());
    app->mHistoryScreen = &history;
    history.OnEnter();
    EXPECT_EQ(Label(history.mNext), "HistoryNext");
    history.ButtonClicked(1);
    EXPECT_EQ(Label(history.mNext), "HistoryDone");
    EXPECT_EQ(app->mLastTransition, 0);
    history.ButtonClicked(1);
    EXPECT_EQ(app->mLastTransition, 24);
}

// ---------------------------------------------------------------- game over

TEST_F(Screens, GameOverPressesCompleteTheItemThenTurnToTheEnd) {
    // "Long text here" is 14 characters long, the count the first press completes the item to.
    Write("data/gameover.txt",
          "[Main]\nPagesCount=2\n[Page0]\nText0=0,0,99,9,Long text here,ff,0,100,50\n"
          "[Page1]\nText0=0,0,99,9,End,ff,0,100,50\n");
    for (int entered : {1, 0}) {
        SCOPED_TRACE(entered);
        GameOverWidget over(app.get());
        app->mGameOverScreen = &over;
        app->mLastTransition = 0;
        mScores.mScreenArgs[0] = entered;
        over.OnEnter();
        // Ten updates leave the first item mid-typing, so the press completes it rather than
        // turning the page.
        for (int i = 0; i < 10; ++i) over.Update();
        over.MouseDownCode(1, 1, 1);  // mid-typing: the whole item, same page
        EXPECT_EQ(over.mBook->mVisibleChars, 14);
        EXPECT_EQ(over.mBook->mPage, 0);
        EXPECT_EQ(Label(over.mDone), "HelpNext");
        // Left alone for 50 updates, the book turns to its last page by itself.
        for (int i = 0; i < 50; ++i) over.Update();
        EXPECT_EQ(over.mBook->mPage, 1);
        over.OnButtonClick(1);
        EXPECT_EQ(Label(over.mDone), "HelpDone");
        // Runs until the book finishes, bounded at 200 updates; finishing alone does not leave the
        // screen.
        for (int i = 0; i < 200 && !over.mBook->mFinished; ++i) over.Update();
        EXPECT_EQ(app->mLastTransition, 0);
        over.OnButtonClick(1);
        EXPECT_EQ(app->mLastTransition, entered == 1 ? 4 : 26);
        over.OnLeave();
    }
}

// Entered from the board and left alone, the book turns its pages in the
// application's updates: the button reads Next on every page but the last and
// Done on the last one, however it got there, and waits there for the press
// that leaves for the main menu. A second visit starts again at Next.
TEST_F(Screens, GameOverButtonReadsDoneOnTheLastPageTurnedByItself) {
    // Per page count, the button's caption expected as each page is first seen.
    const struct {
        int pages;
        std::vector<std::pair<int, std::string>> labels;  // on entering each page
    } cases[] = {
        {1, {{0, "HelpDone"}}},
        {3, {{0, "HelpNext"}, {1, "HelpNext"}, {2, "HelpDone"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        std::string book = "[Main]\nPagesCount=" + std::to_string(c.pages) + "\n";
        for (int p = 0; p < c.pages; ++p)
            book += "[Page" + std::to_string(p) + "]\nText0=0,0,99,9,Page " + std::to_string(p) + ",ff,0,20,10\n";
        Write("data/gameover.txt", book);
        GameOverWidget over(app.get());
        app->mGameOverScreen = &over;
        WidgetManager* wm = app->mWidgetManager;
        for (int visit = 0; visit < 2; ++visit) {
            SCOPED_TRACE(visit);
            // Transition 25 brings the game-over screen in, which the parent check confirms before
            // any updates.
            app->SwitchScreen(25);
            ASSERT_EQ(over.mParent, wm);
            std::vector<std::pair<int, std::string>> seen;
            // Each page gets up to 40 updates; the caption is noted on the first tick a page is
            // seen.
            for (int tick = 0; tick < 40 * c.pages && over.mBook->mPage < c.pages; ++tick) {
                if (seen.empty() || seen.back().first != over.mBook->mPage)
                    seen.push_back({over.mBook->mPage, Label(over.mDone)});
                wm->UpdateFrame();
            }
            EXPECT_EQ(seen, c.labels);
            EXPECT_TRUE(over.mBook->mFinished);
            EXPECT_EQ(Label(over.mDone), "HelpDone");  // the book ended: it waits on Done
            app->mLastTransition = 0;
            // The press goes through the widget manager at the Done button's centre: move, down
            // and up, as a real click would arrive.
            const int x = over.mDone->mX + over.mDone->mWidth / 2, y = over.mDone->mY + over.mDone->mHeight / 2;
            wm->MouseMove(x, y);
            wm->MouseDown(x, y, 1);
            wm->MouseUp(x, y, 1);
            EXPECT_EQ(app->mLastTransition, 26);
            // Leaving takes the screen out of the manager, so the next visit starts from a fresh
            // entry.
            EXPECT_EQ(over.mParent, nullptr);
        }
        app->mGameOverScreen = nullptr;
    }
}

// ---------------------------------------------------------------- clothes

class ClothesScreen : public Screens {
protected:
    void SetUp() override {
        Screens::SetUp();
        // Garments are won in the order hat, blue dress, red dress; their catalogue indices go
        // into the mode's list.
        TheClothesCatalogue().Load(advtest::kFixtures + "clothes.txt");
        for (const char* name : {"hat", "bluedress", "reddress"})
            Mode().mGarmentsWon.push_back(TheClothesCatalogue().IndexOf(TheClothesCatalogue().FindByName(name)));
    }
    void TearDown() override {
        TheClothesCatalogue().Clear();
        Screens::TearDown();
    }
    static std::vector<std::string> Worn(ClothesWidget_t& screen) {
        std::vector<std::string> names;
        // Names are sorted so the check does not depend on the order of wearing.
        for (const ClothesItem* item : screen.mFigure.mWorn) names.push_back(item->mName);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ClothesScreen, ArrivingWithAGarmentFadesItInAfterThePause) {
    ClothesWidget_t screen(app.get());
    // Argument 1 means arriving with a new garment; OnEnter resets it to 0 and holds back the last
    // one won, the red dress, which is why the figure first wears the blue dress.
    screen.mScreenArgs[0] = 1;
    screen.OnEnter();
    EXPECT_EQ(screen.mScreenArgs[0], 0);
    EXPECT_EQ(Worn(screen), (std::vector<std::string>{"bluedress", "girl", "hat"}));
    int fadeStart = 0, wornAt = 0;
    for (int tick = 1; tick <= 400 && wornAt == 0; ++tick) {
        screen.Update();
        if (fadeStart == 0 && screen.mNewGarment != nullptr) fadeStart = tick;
        if (fadeStart != 0 && screen.mNewGarment == nullptr) wornAt = tick;
    }
    // The fade begins after a pause of 150 updates and takes 169 more, ending on update 319.
    EXPECT_EQ(fadeStart, 150);
    EXPECT_EQ(wornAt, 319);
    // The red dress replaces the blue one.
    EXPECT_EQ(Worn(screen), (std::vector<std::string>{"girl", "hat", "reddress"}));
}

TEST_F(ClothesScreen, ArrivingWithoutAGarmentWearsEverythingAtOnce) {
    ClothesWidget_t screen(app.get());
    screen.OnEnter();
    // With no garment to show there is no pause, and the red dress is worn from the start.
    EXPECT_EQ(screen.mPause, 0);
    EXPECT_EQ(Worn(screen), (std::vector<std::string>{"girl", "hat", "reddress"}));
    for (int i = 0; i < 300; ++i) screen.Update();
    EXPECT_EQ(screen.mNewGarment, nullptr);
}

TEST_F(ClothesScreen, LeavingDuringTheFadeKeepsTheGarment) {
    ClothesWidget_t screen(app.get());
    app->mClothesScreen = &screen;
    // The screen is set up as if it had just come in from the board, which Escape returns to.
    app->mIncoming = &screen;
    app->mOutgoing = &mBoard;
    screen.mScreenArgs[0] = 1;
    screen.OnEnter();
    for (int i = 0; i < 200; ++i) screen.Update();
    ASSERT_NE(screen.mNewGarment, nullptr);
    screen.KeyUp(27);  // Escape: back to the board
    // Transition 30 leads back to the board; the fading garment stays in the won list, so a second
    // entry, now with argument 0, wears it at once.
    EXPECT_EQ(app->mLastTransition, 30);
    EXPECT_EQ(app->mIncoming, &mBoard);
    EXPECT_EQ(Mode().mGarmentsWon.size(), 3u);
    screen.OnEnter();
    EXPECT_EQ(Worn(screen), (std::vector<std::string>{"girl", "hat", "reddress"}));
}

TEST_F(ClothesScreen, TheTestButtonOffersTheNextCatalogueGarmentUnlessWorn) {
    Mode().mGarmentsWon.clear();
    ClothesCatalogue& catalogue = TheClothesCatalogue();
    const int girl = catalogue.IndexOf(catalogue.FindByName("girl"));
    const int hat = catalogue.IndexOf(catalogue.FindByName("hat"));
    ClothesWidget_t screen(app.get());
    screen.OnEnter();
    // After OnEnter the counter stands at 1; a press of button 2 offers the garment at counter - 1
    // and moves the counter on by one.
    EXPECT_EQ(screen.mTestCounter, 1);
    screen.mTestCounter = girl + 1;
    // The bare figure is already worn, so nothing is won and only the counter advances.
    screen.ButtonClicked(2);  // the bare figure is worn already
    EXPECT_TRUE(Mode().mGarmentsWon.empty());
    EXPECT_EQ(screen.mTestCounter, girl + 2);
    screen.mTestCounter = hat + 1;
    // The hat is not worn, so it is won and becomes the garment that fades in.
    screen.ButtonClicked(2);
    EXPECT_EQ(Mode().mGarmentsWon, std::vector<int>{hat});
    EXPECT_EQ(screen.mNewGarment, catalogue.FindByName("hat"));
}

// ---------------------------------------------------------------- simple mode

class SimpleScreen : public Screens {
protected:
    void SetUp() override {
        Screens::SetUp();
        // Both the users manager and the application are moved to mode 0, the simple game.
        UsersManager::Instance().mCurrentMode = 0;
        app->mGameMode = 0;
        Copy("adventure/SimpleUI.txt", "UI/SimpleUI.txt");
        // Printf-style terms that format the score, time and level labels read by the tests.
        Write("termins.txt", "[T]\nBestTime=%d:%02d\nBestScore=Best %s\nLevelIndex=%d-%d\nNotPlayed=Not played\n");
        TermTable::Instance()->Load("termins.txt");
        // Two stages of four levels each: eight levels.
        for (int s = 0; s < 2; ++s) {
            auto stage = std::make_unique<Stage>();
            for (int i = 0; i < 4; ++i) {
                auto level = std::make_unique<LevelEntry>();
                level->mName = "L" + std::to_string(s * 4 + i);
                stage->mLevels[0].push_back(std::move(level));
            }
            app->mSimpleStages.mStages.push_back(std::move(stage));
        }
    }
    void Results(const std::vector<LevelResult>& results) { Mode().mLevelResults = results; }
    // The screen is registered with the application before OnEnter, which it may need while
    // entering.
    std::unique_ptr<SimpleWidget_t> Enter() {
        auto screen = std::make_unique<SimpleWidget_t>(app.get());
        app->mSimpleScreen = screen.get();
        screen->OnEnter();
        return screen;
    }
    // Every level on the four-tile layout, its tiles drawn in one opaque colour.
    void FourTileBoards(uint32_t colour) {
        // The layout comes from tests/data/adventure/, one folder up from the game fixtures.
        Copy("../adventure/Layouts/four.txt", "Layouts/four.txt");
        for (auto& stage : app->mSimpleStages.mStages)
            for (auto& level : stage->mLevels[0]) level->mLayout = "four.txt";
        TilesetRegistry& sets = GetTilesetRegistry();
        sets.Clear();
        sets.Add(Tileset::MakeDefault());
        sets.Select(0);
        // Every face is a 58 x 69 image of one opaque colour, so drawn tiles are easy to find by
        // alpha.
        std::vector<uint32_t> opaque(58 * 69, colour);
        for (int i = 0; i < sets.Get(0)->FaceCount(); ++i) {
            auto face = std::make_unique<MemoryImage>();
            face->SetBits(opaque.data(), 58, 69);
            sets.Get(0)->Face(i)->faceImage = std::move(face);
        }
    }
    static std::vector<int> Slots(SimpleWidget_t& s) {  // 0 hidden, 1 locked, 2 open
        std::vector<int> out;
        // Six slots per page; hidden slots are counted before disabled ones, so a hidden slot
        // reads 0 whatever its disabled flag.
        for (Widget* w : s.mLevelButtons) out.push_back(!w->mVisible ? 0 : (w->mDisabled ? 1 : 2));
        return out;
    }
};

TEST_F(SimpleScreen, BestTimeIsMinutesAndSeconds) {
    // 6100 becomes 1:01, 61 seconds, consistent with a value in hundredths of a second.
    EXPECT_EQ(SimpleWidget_t::FormatBestTime(6100), "1:01");
    EXPECT_EQ(SimpleWidget_t::FormatBestTime(0), "0:00");
}

TEST_F(SimpleScreen, ResultsAreFoundByLevelNumberAndLockedLevelsAreShownDisabled) {
    // Out of order in the file: level 1 first.
    Results({{1, 0, 0, false}, {0, 6100, 2500, false}});
    auto s = Enter();
    EXPECT_EQ(s->mPageCount, 1);
    // Two levels with results are open; the other four slots of the first page are shown but
    // locked.
    EXPECT_EQ(Slots(*s), (std::vector<int>{2, 2, 1, 1, 1, 1}));
    EXPECT_EQ(s->mPreviewCount, 5);
    EXPECT_EQ(Label(s->mScoreLabel), "Best 2,500");
    EXPECT_EQ(Label(s->mTimeLabel), "1:01");
    // Level 0 reads "1-1": stage and level within the stage, both counted from one; the score is
    // printed with a thousands separator.
    EXPECT_EQ(Label(s->mLevelLabel), "1-1");
    // Level 1 has a result but no score yet.
    s->OnLevelChecked(2, true);
    EXPECT_EQ(Label(s->mScoreLabel), "Not played");
    EXPECT_FALSE(s->mTimeLabel->mVisible);
    EXPECT_EQ(Mode().mLevel, 1);
    // A locked level is previewed and named but not chosen.
    s->OnLevelChecked(5, true);
    EXPECT_EQ(Label(s->mLevelLabel), "2-1");
    EXPECT_EQ(s->mChosenLevel, -1);
    EXPECT_EQ(Mode().mStage, 0);
    EXPECT_EQ(Mode().mLevel, 1);
    EXPECT_TRUE(static_cast<Checkbox*>(s->mLevelButtons[4])->mChecked);
    EXPECT_FALSE(static_cast<Checkbox*>(s->mLevelButtons[1])->mChecked);
    // One page: both page buttons off.
    EXPECT_TRUE(s->mPrevPage->mDisabled);
    EXPECT_TRUE(s->mNextPage->mDisabled);
}

TEST_F(SimpleScreen, TheLastPageHidesSlotsBeyondTheLastLevel) {
    std::vector<LevelResult> all;
    // All eight levels open: six slots per page gives two pages, the second holding levels 6 and
    // 7.
    for (int i = 0; i < 8; ++i) all.push_back({i, 100, 10, false});
    Results(all);
    auto s = Enter();
    EXPECT_EQ(s->mPageCount, 2);
    EXPECT_TRUE(s->mPrevPage->mDisabled);
    EXPECT_FALSE(s->mNextPage->mDisabled);
    // Button 6 turns to the next page and button 5 to the previous one; both wrap round at the
    // ends.
    s->OnButton(6);
    EXPECT_EQ(s->mPage, 1);
    EXPECT_EQ(Slots(*s), (std::vector<int>{2, 2, 0, 0, 0, 0}));
    EXPECT_EQ(s->mPreviewCount, 1);
    // The second page's first level, level 6, is the third of stage 2.
    EXPECT_EQ(Label(s->mLevelLabel), "2-3");  // level 6
    s->OnButton(6);  // from the last page to the first
    EXPECT_EQ(s->mPage, 0);
    s->OnButton(5);  // and back round to the last
    EXPECT_EQ(s->mPage, 1);
}

TEST_F(SimpleScreen, NoResultsNoPagesAndNoTileSetsChangeNothing) {
    auto s = Enter();
    // No results give no pages; the page buttons stay off and pressing them leaves page 0.
    EXPECT_EQ(s->mPageCount, 0);
    EXPECT_TRUE(s->mPrevPage->mDisabled);
    EXPECT_TRUE(s->mNextPage->mDisabled);
    s->OnButton(5);
    s->OnButton(6);
    EXPECT_EQ(s->mPage, 0);
    const int set = s->mTileSet;
    // Buttons 3 and 4 step the tile set, which does not move here.
    s->OnButton(3);
    s->OnButton(4);
    EXPECT_EQ(s->mTileSet, set);
    EXPECT_EQ(Slots(*s), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(s->mChosenLevel, -1);
}

TEST_F(SimpleScreen, AnEmptyStageListShowsNothing) {
    app->mSimpleStages.Clear();
    Results({{0, 100, 10, false}});
    auto s = Enter();
    // With no stages all six slots are hidden and the level label is empty.
    EXPECT_EQ(Slots(*s), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Label(s->mLevelLabel), "");
}

TEST_F(SimpleScreen, EscapeLeavesForTheMenuAndPlayClearsTheScore) {
    Results({{0, 100, 10, false}});
    auto s = Enter();
    s->KeyUp(27);
    // Escape leaves by transition 19, to the menu.
    EXPECT_EQ(app->mLastTransition, 19);
    Mode().mScore = 500;
    Mode().mPearls = 20;
    // Button 2 plays the chosen level by transition 20 and clears the mode's score and pearls
    // first.
    s->OnButton(2);
    EXPECT_EQ(app->mLastTransition, 20);
    EXPECT_EQ(Mode().mScore, 0);
    EXPECT_EQ(Mode().mPearls, 0);
}

// A card shows the whole board shrunk to its picture: the tiles' extent in the
// 1024 x 768 work image, scaled to 207 x 125, is where the preview is lit.
TEST_F(SimpleScreen, ThePreviewIsTheWholeBoardShrunk) {
    // A mid-grey colour; this test looks only at alpha, not at colour.
    FourTileBoards(0xFF808080);
    Results({{0, 100, 10, false}});
    auto s = Enter();
    // The lit extent of an image: left, top, right, bottom (exclusive).
    auto extent = [](MemoryImage& image) {
        // Starts with an empty box (left and top at the far edge, right and bottom at 0) that each
        // pixel over half alpha widens.
        int box[4] = {image.GetWidth(), image.GetHeight(), 0, 0};
        const uint32_t* bits = image.GetBits();
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if ((bits[y * image.GetWidth() + x] >> 24) > 128)
                    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y), box[2] = std::max(box[2], x + 1),
                    box[3] = std::max(box[3], y + 1);
        return std::vector<int>(box, box + 4);
    };
    const std::vector<int> board = extent(*s->mWorkImage);
    ASSERT_LT(board[0], board[2]) << "the board drew no tile";
    const std::vector<int> card = extent(*s->mPreviews[0]);
    // The card is 207 x 125, so for example a board edge at x = 400 should land near 400 * 207 /
    // 1024, about 80.9, give or take 2 pixels.
    const double sx = 207.0 / 1024, sy = 125.0 / 768;
    const double want[4] = {board[0] * sx, board[1] * sy, board[2] * sx, board[3] * sy};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(card[i], want[i], 2.0) << "edge " << i;
    // The tile-set registry is shared, so it is emptied before the next test.
    GetTilesetRegistry().Clear();
}

// A locked level's card shows its board in grey; an open one keeps the tiles'
// colour.
TEST_F(SimpleScreen, ALockedLevelsPictureIsGrey) {
    // 0x3A9D7A has three different channels, so any greying shows as r = g = b.
    FourTileBoards(0xFF3A9D7A);
    Results({{0, 100, 10, false}});
    auto s = Enter();
    // Only level 0 has a result, so card 0 is open and card 1 locked.
    ASSERT_EQ(Slots(*s), (std::vector<int>{2, 1, 1, 1, 1, 1}));
    // Counts of the lit pixels that are coloured and that are grey.
    auto kinds = [](MemoryImage& image) {
        int coloured = 0, grey = 0;
        const uint32_t* bits = image.GetBits();
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i) {
            // Fully transparent pixels are skipped; every other pixel counts as grey when its
            // three channels are equal.
            if ((bits[i] >> 24) == 0) continue;
            const int r = (bits[i] >> 16) & 255, g = (bits[i] >> 8) & 255, b = bits[i] & 255;
            (r == g && g == b ? grey : coloured)++;
        }
        return std::pair<int, int>(coloured, grey);
    };
    const auto open = kinds(*s->mPreviews[0]);
    const auto locked = kinds(*s->mPreviews[1]);
    EXPECT_GT(open.first, 100);
    EXPECT_GT(locked.second, 100);
    EXPECT_EQ(locked.first, 0);
    GetTilesetRegistry().Clear();
}

// Cards that are radio buttons (the game's own cards, which have a locked
// look): choosing one unchecks the others.
TEST_F(SimpleScreen, RadioButtonCardsAreChosenOneAtATime) {
    std::string ui;
    // Six radio buttons CB1 to CB6 with IDs 1 to 6, three to a row: x at 60, 377 and 694, y at 90
    // and 310, each 270 x 200.
    for (int i = 1; i <= 6; ++i)
        ui += "[CB" + std::to_string(i) + "]\nType=RadioButton\nID=" + std::to_string(i) + "\nPosition=" +
              std::to_string(60 + (i - 1) % 3 * 317) + "," + std::to_string(90 + (i - 1) / 3 * 220) + ",270,200\n";
    Write("UI/SimpleUI.txt", ui);
    Results({{0, 100, 10, false}, {1, 200, 10, false}});
    auto s = Enter();
    // dynamic_cast confirms the UI file's type was honoured; a plain checkbox would give null and
    // stop the test.
    auto* first = dynamic_cast<RadioButton*>(s->mLevelButtons[0]);
    auto* second = dynamic_cast<RadioButton*>(s->mLevelButtons[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->mChecked);
    // Choosing slot 2 checks the second card and unchecks the first.
    s->OnLevelChecked(2, true);
    EXPECT_FALSE(first->mChecked);
    EXPECT_TRUE(second->mChecked);
}
