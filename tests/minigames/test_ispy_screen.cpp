// The hidden-object screen: starting a room, clicks and found items, the
// room-cleared message and the one report of the end, hints, tips, F5, and
// the room games the factory refuses to make.
#include <gtest/gtest.h>

#include <memory>

#include "ISpyScreenSupport.h"
#include "game/PlayerProfile.h"
#include "graphics/Graphics.h"
#include "game/UsersManager.h"
#include "minigames/ISpy/RoomClearMessage.h"
#include "minigames/MinigameBuilders.h"
#include "minigames/MinigameFactory.h"
#include "widgets/WidgetManager.h"

using Kavo::ISpyWidget;
using ispytest::TestISpyWidget;

namespace {

class ISpyScreenTest : public ispytest::ScreenTest {
protected:
    // The widget is destroyed first, while the user manager and the base fixture are still in
    // place.
    void TearDown() override {
        screen.reset();
        Kavo::UsersManager::Release();
        ScreenTest::TearDown();
    }
    TestISpyWidget& Start(const char* roomSet) {
        // StartGame hands over a started screen, which the fixture owns until TearDown or the next
        // Start.
        screen.reset(StartGame(roomSet));
        return *screen;
    }
    std::vector<std::string> SetNames() {
        std::vector<std::string> names;
        screen->mRoom->SetNames(names);
        return names;
    }
    // Each name of the current set is clicked through the screen, finding the whole set.
    void FindAll() {
        for (const std::string& name : SetNames()) ClickItem(*screen, name);
    }
    std::unique_ptr<TestISpyWidget> screen;
};

// The position values are read from the fixture's UI data when the widget is built. The screen is
// not yet running and has no room.
TEST_F(ISpyScreenTest, ConstructionReadsTheUiAndCoversTheScreen) {
    TestISpyWidget s;
    EXPECT_EQ(s.mId, 1);
    EXPECT_FALSE(s.mIsModal);
    EXPECT_TRUE(s.coversWholeScreen);
    EXPECT_EQ(s.mWidth, 1024);
    EXPECT_EQ(s.mHeight, 768);
    EXPECT_EQ(s.mListX, 77);
    EXPECT_EQ(s.mListY, 660);
    EXPECT_EQ(s.mPanel.mX, 62.0f);
    EXPECT_EQ(s.mPanel.mY, 650.0f);
    EXPECT_EQ(s.mHintXY, Kavo::Point(20, 700));
    EXPECT_EQ(s.mNames.mColor, Kavo::Color(0x20, 0x40, 0x60, 255));
    EXPECT_EQ(s.mRunning, 0);
    EXPECT_EQ(s.mRoom, nullptr);
}

TEST_F(ISpyScreenTest, MissingUiPointsGiveTheOriginAndBlack) {
    // With the working directory in roomA no UI data is found, so the points read as 0 and the
    // colour as black.
    std::filesystem::current_path(ispytest::kDataDir + "/roomA");  // no UI folder here
    TestISpyWidget s;
    EXPECT_EQ(s.mListX, 0);
    EXPECT_EQ(s.mPanel.mY, 0.0f);
    EXPECT_EQ(s.mNames.mColor, Kavo::Color::Black);
}

// Start marks the screen running, takes the room from the catalogue and registers itself as the
// room's listener. The names are laid out from the list point, 870 / 6 = 145 apart per column.
TEST_F(ISpyScreenTest, StartShowsTheRoomAndListsItsSet) {
    TestISpyWidget& s = Start("ispy1");
    EXPECT_EQ(s.mRunning, 1);
    EXPECT_EQ(s.mRoom, catalogue().FindRoom("ispy1"));
    EXPECT_EQ(s.mRoom->mListener, static_cast<Kavo::RoomListener*>(&s));
    EXPECT_EQ(s.mListWidth, 870);
    EXPECT_EQ(s.mListHeight, 90);
    ASSERT_NE(s.mPanel.mImage, nullptr);
    EXPECT_EQ(s.mPanel.mImage->GetWidth(), 900);
    ASSERT_EQ(s.mNames.mEntries.size(), 12u);
    EXPECT_EQ(s.mNames.mEntries[0]->mName, SetNames()[0]);
    EXPECT_EQ(s.mNames.mEntries[0]->mCellX, 77);
    EXPECT_EQ(s.mNames.mEntries[1]->mCellX, 77 + 145);
}

// Finding an item plays one sound, starts one EffectRemoveItem flying to the room's end point, and
// begins the strike of its listed name.
TEST_F(ISpyScreenTest, AFoundItemPlaysStrikesSavesAndFlies) {
    TestISpyWidget& s = Start("ispy1");
    const std::string name = SetNames()[0];
    ClickItem(s, name);
    EXPECT_TRUE(s.mRoom->mItems.FindByName(name)->mFound);
    EXPECT_EQ(ispytest::PlayedSounds(), (std::vector<std::string>{"ispyright"}));
    EXPECT_EQ(s.mEffects.Count(), 1);
    auto* effect = dynamic_cast<Kavo::EffectRemoveItem*>(s.mEffects.ObjectAt(0));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->mTargetX, 700.0f);  // EndX, EndY of the room
    EXPECT_EQ(effect->mTargetY, 50.0f);
    EXPECT_EQ(s.mNames.Find(name)->mState, 1);
}

// Only code 1 finds anything. Codes 2, 3, 0 and the negatives leave the item unfound and play no
// sound.
TEST_F(ISpyScreenTest, OnlyASingleLeftClickFindsAnything) {
    TestISpyWidget& s = Start("ispy1");
    const std::string name = SetNames()[0];
    for (int code : {2, 3, -1, -2, 0}) ClickItem(s, name, code);
    EXPECT_FALSE(s.mRoom->mItems.FindByName(name)->mFound);
    EXPECT_TRUE(ispytest::PlayedSounds().empty());
    ClickItem(s, name, 1);
    EXPECT_TRUE(s.mRoom->mItems.FindByName(name)->mFound);
}

TEST_F(ISpyScreenTest, TheMessageOpensOnlyAfterTheLastEffectEnds) {
    TestISpyWidget& s = Start("ispy1");
    FindAll();
    EXPECT_EQ(s.mRoom->RemainingCount(), 0);
    EXPECT_EQ(Message(), nullptr);
    EXPECT_FALSE(s.mRoomClearRequested);
    int ticks = 0;
    // The 2000-tick cap turns an effect that never ends into a failure instead of an endless loop.
    while (s.mEffects.Count() > 0 && ticks < 2000) {
        ASSERT_EQ(Message(), nullptr) << "tick " << ticks;
        Run(s, 1);
        ticks++;
    }
    EXPECT_LT(ticks, 2000);
    ASSERT_NE(Message(), nullptr);
    EXPECT_NE(dynamic_cast<Kavo::RoomClearMessage*>(Message()), nullptr);
    EXPECT_EQ(Message()->mDialogListener, static_cast<Kavo::DialogListener*>(&s));
    // Esc and Enter reach it: the keys go to the focus.
    EXPECT_EQ(app.mWidgetManager->mFocusWidget, Message());
    EXPECT_EQ(board.finished, 0);  // the player closes the message first
}

// The first item still flies when the last is found: its landing must not
// open the message over the last item's flight.
TEST_F(ISpyScreenTest, TheMessageWaitsForTheLastOfStaggeredEffects) {
    TestISpyWidget& s = Start("ispy1");
    const std::vector<std::string> names = SetNames();
    ASSERT_GE(names.size(), 2u);
    ClickItem(s, names[0]);
    // The first flight is 60 ticks along when the others start, so the landings are staggered.
    Run(s, 60);
    for (size_t i = 1; i < names.size(); i++) ClickItem(s, names[i]);
    // One effect per found item, the first still among them.
    ASSERT_EQ(s.mEffects.Count(), int(names.size()));
    int ticks = 0;
    while (s.mEffects.Count() > 0 && ticks < 2000) {
        ASSERT_EQ(Message(), nullptr) << "tick " << ticks << ", " << s.mEffects.Count() << " effects left";
        Run(s, 1);
        ticks++;
    }
    EXPECT_LT(ticks, 2000);
    EXPECT_NE(Message(), nullptr);
    EXPECT_TRUE(s.mRoomClearRequested);
}

// Enter on KeyUp sends the message flying out. The loop drives the dialog and the screen together
// until it is gone, capped at 400 ticks. The report comes once, not by skip, and a late second
// report through DialogButtonClicked is ignored.
TEST_F(ISpyScreenTest, ClosingTheMessageReportsOnce) {
    TestISpyWidget& s = Start("ispy2");
    FindAll();
    RunUntilEffectsEnd(s);
    Kavo::Dialog* message = Message();
    ASSERT_NE(message, nullptr);
    message->KeyUp(13);  // Enter: it flies out and reports once it is out
    for (int i = 0; i < 400 && Message() != nullptr; i++) {
        message->Update();
        message->UpdateFrac(1.0f);
        Run(s, 1);
    }
    EXPECT_EQ(Message(), nullptr);
    EXPECT_EQ(board.finished, 1);
    EXPECT_FALSE(s.finishedBySkip);
    s.DialogButtonClicked(Kavo::kRoomClearDialogId, 1);  // a late second report
    Run(s, 10);
    EXPECT_EQ(board.finished, 1);
}

// Skip with finishedBySkip set reports at once. The effects that end afterwards request no
// message, and Stop adds no second report.
TEST_F(ISpyScreenTest, ASkipReportsAtOnceAndALaterEffectOpensNothing) {
    TestISpyWidget& s = Start("ispy2");
    FindAll();  // the last effects are still running
    s.finishedBySkip = true;  // the board's skip button, then Skip
    s.Skip();
    EXPECT_EQ(board.finished, 1);
    RunUntilEffectsEnd(s);
    EXPECT_EQ(Message(), nullptr);
    EXPECT_FALSE(s.mRoomClearRequested);
    s.Stop();
    Run(s, 10);
    EXPECT_EQ(board.finished, 1);
}

// Stop removes the open message and releases the panel picture without reporting the end.
TEST_F(ISpyScreenTest, StopTakesDownTheScreensMessage) {
    TestISpyWidget& s = Start("ispy2");
    FindAll();
    RunUntilEffectsEnd(s);
    ASSERT_NE(Message(), nullptr);
    s.Stop();
    EXPECT_EQ(Message(), nullptr);
    EXPECT_EQ(s.mPanel.mImage, nullptr);
    EXPECT_EQ(board.finished, 0);
}

// The list shows twelve names, i1 to i12, but all thirteen items count. The message waits until
// i13 is found.
TEST_F(ISpyScreenTest, AThirteenItemSetListsTwelveAndNeedsAllThirteen) {
    TestISpyWidget& s = Start("big");
    ASSERT_EQ(s.mRoom->RemainingCount(), 13);
    EXPECT_EQ(s.mNames.mEntries[11]->mName, "i12");
    EXPECT_EQ(s.mNames.Find("i13"), nullptr);
    for (int n = 1; n <= 12; n++) ClickItem(s, "i" + std::to_string(n));
    RunUntilEffectsEnd(s);
    EXPECT_EQ(Message(), nullptr);  // i13 is still to find
    ClickItem(s, "i13");
    EXPECT_EQ(s.mRoom->RemainingCount(), 0);
    RunUntilEffectsEnd(s);
    EXPECT_NE(Message(), nullptr);
}

// The old marker's life is cut to 5, so a fresh kHintLifeTicks shows that the hint button made a
// new one. A click that finds nothing and a click that finds x both remove the marker.
TEST_F(ISpyScreenTest, HintsMarkAnUnfoundItemAndAnyClickRemovesThem) {
    TestISpyWidget& s = Start("ispy2");
    s.Hint();
    ASSERT_NE(s.mHint, nullptr);
    s.mHint->mLife = 5;
    s.ButtonClicked(1);  // the UI's hint button: a new marker replaces the old
    ASSERT_NE(s.mHint, nullptr);
    EXPECT_EQ(s.mHint->mLife, Kavo::kHintLifeTicks);
    s.MouseDown(1000, 10, 1);  // a click that finds nothing
    EXPECT_EQ(s.mHint, nullptr);
    s.Hint();
    ClickItem(s, "x");
    EXPECT_EQ(s.mHint, nullptr);
    s.ButtonClicked(2);  // other buttons do nothing
    EXPECT_EQ(s.mHint, nullptr);
}

// Cell i starts at x 20 + 54 i (44 wide plus 10 apart), so the fifth cell is at 236. Without a
// player, two cells are enabled.
TEST_F(ISpyScreenTest, HintCellsAreLaidOutFromHintXYAndTheFirstTwoServeANewPlayer) {
    TestISpyWidget& s = Start("ispy1");
    ASSERT_EQ(s.mHintBar.mCells.size(), 5u);
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        // 44 x 44 cells (a third of the picture's width), 10 apart, from HintXY.
        EXPECT_EQ(s.mHintBar.mCells[size_t(i)].rect, Kavo::Rect(20 + i * 54, 700, 44, 44));
        EXPECT_EQ(s.mHintBar.mCells[size_t(i)].enabled, i < 2);  // no player: a new player's two
    }
}

// The enabled count follows the mode's mRoomGameValue, held within 0 to 5: 9 gives 5 and -1 gives
// 0.
TEST_F(ISpyScreenTest, HintCellsFollowThePlayersModeRecord) {
    auto* player = new Kavo::PlayerProfile();
    player->mName = "Tester";
    Kavo::UsersManager::Instance().AddUser(player);
    Kavo::ModeProgress* mode = Kavo::UsersManager::Instance().CurrentMode();
    ASSERT_NE(mode, nullptr);
    struct Case {
        int value, enabled;
    } cases[] = {{0, 0}, {3, 3}, {5, 5}, {9, 5}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        mode->mRoomGameValue = c.value;
        TestISpyWidget& s = Start("ispy1");
        EXPECT_EQ(s.mHintBar.EnabledCount(), c.enabled);
    }
}

// Hovering marks only the cell under the pointer. A code 1 release on an enabled cell places a
// marker and disables that cell. The third cell is not enabled, since only two serve a new player.
// Offset 43 is the cell's last pixel and 44 lies outside it.
TEST_F(ISpyScreenTest, ASingleLeftClickOnAnAvailableCellPlacesAHintAndUsesTheCell) {
    TestISpyWidget& s = Start("ispy1");
    const Kavo::Rect first = s.mHintBar.mCells[0].rect, third = s.mHintBar.mCells[2].rect;
    s.MouseMove(first.mX + 5, first.mY + 5);
    EXPECT_TRUE(s.mHintBar.mCells[0].hovered);
    EXPECT_FALSE(s.mHintBar.mCells[1].hovered);
    // A double click, another button, a cell not available: nothing.
    for (int code : {2, -1, 3}) s.MouseUp(first.mX + 5, first.mY + 5, code);
    s.MouseUp(third.mX + 5, third.mY + 5, 1);
    EXPECT_EQ(s.mHint, nullptr);
    EXPECT_EQ(s.mHintBar.EnabledCount(), 2);
    s.MouseUp(first.mX + 5, first.mY + 5, 1);
    ASSERT_NE(s.mHint, nullptr);
    EXPECT_FALSE(s.mHintBar.mCells[0].enabled);
    EXPECT_TRUE(s.mHintBar.mCells[1].enabled);
    // A used cell places no second hint; the other one does.
    Kavo::EffectHint* marker = s.mHint;
    s.MouseUp(first.mX + 5, first.mY + 5, 1);
    EXPECT_EQ(s.mHint, marker);
    s.MouseUp(s.mHintBar.mCells[1].rect.mX + 43, s.mHintBar.mCells[1].rect.mY + 43, 1);
    EXPECT_EQ(s.mHintBar.EnabledCount(), 0);
    // One pixel past the cell is not the cell.
    EXPECT_EQ(s.mHintBar.CellAt(first.mX + 44, first.mY), -1);
}

// One tick after the whole set is found no cell is enabled, and a click places no marker. F5 (key
// 116) brings back a new player's two cells.
TEST_F(ISpyScreenTest, NoHintCellServesOnceNothingIsLeftAndF5BringsThemBack) {
    TestISpyWidget& s = Start("ispy1");
    FindAll();
    Run(s, 1);
    EXPECT_EQ(s.mHintBar.EnabledCount(), 0);
    const Kavo::Rect first = s.mHintBar.mCells[0].rect;
    s.MouseUp(first.mX + 5, first.mY + 5, 1);
    EXPECT_EQ(s.mHint, nullptr);
    s.KeyUp(116);
    EXPECT_EQ(s.mHintBar.EnabledCount(), 2);
}

TEST_F(ISpyScreenTest, HintCellsAreDrawnFromTheirThreeCellPicture) {
    TestISpyWidget& s = Start("ispy1");
    Kavo::MemoryImage frame;
    frame.Create(1024, 768);
    Kavo::Graphics g(&frame);
    s.Draw(&g);
    const uint32_t* bits = frame.GetBits();
    const Kavo::Rect cell = s.mHintBar.mCells[4].rect;
    // The pixel 20 in from the fifth cell's corner is compared with a colour of the fixture's cell
    // picture.
    EXPECT_TRUE(ispytest::NearPixel(bits[size_t(cell.mY + 20) * 1024 + size_t(cell.mX + 20)], 0xFF2A8C8C));
    s.Stop();
    // Stop releases the cell picture.
    EXPECT_EQ(s.mHintBar.mPicture.mImage, nullptr);
}

TEST_F(ISpyScreenTest, AHintWithNothingLeftKeepsTheMarker) {
    TestISpyWidget& s = Start("ispy2");
    ClickItem(s, "x");
    s.Hint();
    ASSERT_NE(s.mHint, nullptr);
    // With x found, the marker goes to y.
    EXPECT_EQ(s.mHint->mCentreX, 150 + 10);  // y is the only one left
    // Find y without a click through the screen, so the marker stays.
    s.mRoom->mItems.FindByName("y")->mFound = true;
    Kavo::EffectHint* marker = s.mHint;
    s.Hint();
    EXPECT_EQ(s.mHint, marker);
}

// A marker lasts exactly kHintLifeTicks: it is still there one tick before and gone on that tick.
TEST_F(ISpyScreenTest, TheMarkerGoesAfterItsLife) {
    TestISpyWidget& s = Start("ispy2");
    s.Hint();
    Run(s, Kavo::kHintLifeTicks - 1);
    EXPECT_NE(s.mHint, nullptr);
    Run(s, 1);
    EXPECT_EQ(s.mHint, nullptr);
}

// F5 drops the running effects, brings every item of the same set back and resets every strike.
// Key 117 changes nothing.
TEST_F(ISpyScreenTest, F5BringsEveryItemBack) {
    TestISpyWidget& s = Start("ispy1");
    const std::vector<std::string> names = SetNames();
    ClickItem(s, names[0]);
    Run(s, 100);
    ClickItem(s, names[1]);  // its effect still flies
    ASSERT_GT(s.mEffects.Count(), 0);
    s.KeyUp(116);
    EXPECT_EQ(s.mEffects.Count(), 0);
    EXPECT_EQ(SetNames(), names);  // the same set
    EXPECT_EQ(s.mRoom->RemainingCount(), int(names.size()));
    for (const auto& entry : s.mNames.mEntries) EXPECT_EQ(entry->mState, 0);
    s.KeyUp(117);  // other keys do nothing
    EXPECT_EQ(s.mRoom->RemainingCount(), int(names.size()));
}

// Rules tip 11 opens on tick 1000, at 200 right of the list point and below the list (660 + 90).
// It is not forced and has an arrow, and it does not open again.
TEST_F(ISpyScreenTest, TheRulesTipOpensAtTick1000Once) {
    TestISpyWidget& s = Start("ispy1");
    Run(s, 999);
    EXPECT_TRUE(s.mTips.empty());
    Run(s, 1);
    ASSERT_EQ(s.mTips.size(), 1u);
    EXPECT_EQ(s.mTips[0].tip, 11);
    EXPECT_EQ(s.mTips[0].x, 77 + 200);
    EXPECT_EQ(s.mTips[0].y, 660 + 90);
    EXPECT_FALSE(s.mTips[0].force);
    EXPECT_TRUE(s.mTips[0].arrow);
    Run(s, 1500);
    EXPECT_EQ(s.mTips.size(), 1u);
}

// Hint tip 12 needs tip 11 marked as seen in the player's mode. After 3200 ticks with it unseen,
// only tip 11 is open. Once it is marked, the next tick opens tip 12 at the screen's bottom
// centre, and only once.
TEST_F(ISpyScreenTest, TheHintTipOpensOnceAfter3000TicksWhenTheRulesTipWasSeen) {
    auto* player = new Kavo::PlayerProfile();
    Kavo::UsersManager::Instance().AddUser(player);
    Kavo::ModeProgress* mode = Kavo::UsersManager::Instance().CurrentMode();
    ASSERT_NE(mode, nullptr);
    TestISpyWidget& s = Start("ispy1");
    Run(s, 3200);
    ASSERT_EQ(s.mTips.size(), 1u);  // tip 11 only: it has not been seen
    mode->mTipsShown[11] = true;
    Run(s, 1);
    ASSERT_EQ(s.mTips.size(), 2u);
    EXPECT_EQ(s.mTips[1].tip, 12);
    EXPECT_FALSE(s.mTips[1].force);
    EXPECT_TRUE(s.mTips[1].arrow);
    EXPECT_EQ(s.mTips[1].x, 512);  // no board here: the bottom centre
    EXPECT_EQ(s.mTips[1].y, 768);
    Run(s, 100);
    EXPECT_EQ(s.mTips.size(), 2u);
}

// With tip 11 already seen, tip 12 waits until after tick 3000 and opens on tick 3001.
TEST_F(ISpyScreenTest, TheHintTipWaitsUntilTick3001) {
    auto* player = new Kavo::PlayerProfile();
    Kavo::UsersManager::Instance().AddUser(player);
    Kavo::UsersManager::Instance().CurrentMode()->mTipsShown[11] = true;
    TestISpyWidget& s = Start("ispy1");
    Run(s, 3000);
    EXPECT_EQ(s.mTips.size(), 1u);
    Run(s, 1);
    ASSERT_EQ(s.mTips.size(), 2u);
    EXPECT_EQ(s.mTips[1].tip, 12);
}

// Skip ends the game, so no tip opens even past tick 1000.
TEST_F(ISpyScreenTest, NoTipOpensOnceTheGameIsOver) {
    TestISpyWidget& s = Start("ispy1");
    s.Skip();
    Run(s, 1200);
    EXPECT_TRUE(s.mTips.empty());
}

TEST_F(ISpyScreenTest, DrawingShowsRoomPanelAndNames) {
    TestISpyWidget& s = Start("ispy2");
    Kavo::MemoryImage target;
    target.Create(1024, 768);
    Kavo::Graphics g(&target);
    s.Draw(&g);
    // The panel's colour beside the hint cells; item x's opaque middle.
    EXPECT_TRUE(ispytest::NearPixel(target.GetBits()[size_t(700) * 1024 + 300], 0xFF5A3A1Au));
    EXPECT_TRUE(ispytest::NearPixel(target.GetBits()[size_t(60) * 1024 + 60], 0xFF804020u));
    ClickItem(s, "x");
    Run(s, 200);  // the item has flown off
    // The target is cleared and BitsChanged is called before the second draw, so pixels from the
    // first draw cannot pass the check.
    std::fill(target.GetBits(), target.GetBits() + 1024 * 768, 0u);
    target.BitsChanged();
    s.Draw(&g);
    EXPECT_FALSE(ispytest::NearPixel(target.GetBits()[size_t(60) * 1024 + 60], 0xFF804020u));
}

TEST_F(ISpyScreenTest, RoomGamesThatCannotBePlayedAreNotMade) {
    // Each of these set names gives no game, "ISPY1" among them, which differs from ispy1 only in
    // case. A playable room gives an ISpyWidget, becomes the current room and has its background
    // loaded.
    for (const char* set : {"nosuch", "nosets", "blind", "ISPY1"}) {
        EXPECT_EQ(Kavo::BuildRoomGame(set), nullptr) << set;
    }
    std::unique_ptr<Kavo::MiniGame> game(Kavo::BuildRoomGame("ispy2"));
    ASSERT_NE(game, nullptr);
    EXPECT_NE(dynamic_cast<ISpyWidget*>(game.get()), nullptr);
    EXPECT_EQ(catalogue().CurrentRoom(), catalogue().FindRoom("ispy2"));
    EXPECT_NE(catalogue().FindRoom("ispy2")->mBackground, nullptr);
}

TEST_F(ISpyScreenTest, TheFactoryMakesRoomGamesWithoutStartingThem) {
    // The catalogue is emptied and reloaded from rooms.txt before the factory is used.
    catalogue().Clear();
    catalogue().mDefinitions.clear();
    ASSERT_TRUE(catalogue().Load("rooms.txt"));
    // Factory id 10 makes a screen for ispy2 that has not started.
    std::unique_ptr<Kavo::MiniGame> game(Kavo::MinigameFactory::Create(10));
    ASSERT_NE(game, nullptr);
    auto* screen = dynamic_cast<ISpyWidget*>(game.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mRunning, 0);  // the board starts it
    EXPECT_EQ(catalogue().CurrentRoom()->mName, "ispy2");
    // Id 11 makes a game for ispy1 and leaves ispy2 inactive.
    std::unique_ptr<Kavo::MiniGame> other(Kavo::MinigameFactory::Create(11));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(catalogue().CurrentRoom()->mName, "ispy1");
    EXPECT_FALSE(catalogue().FindRoom("ispy2")->mActive);
}

}  // namespace
