// Hidden-object rooms: drawing a set, selecting its items, clicks, hints and
// the names to list, and what a room does with items that cannot be found.
#include <gtest/gtest.h>

#include <algorithm>

#include "ISpyTestSupport.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/Room.h"
#include "minigames/ISpy/RoomCatalogue.h"

using Kavo::Item_t;
using Kavo::Room_t;
using Kavo::RoomDefinition;

namespace {

// The listener records each room event in order. OnItemFound also checks that its second argument
// is 0 and that the item is already marked found when it is called.
class RecordingRoomListener : public Kavo::RoomListener {
public:
    void OnNothingFound() override { mEvents.push_back("nothing"); }
    void OnItemFound(Item_t* item, int unused) override {
        mEvents.push_back("found " + item->mName);
        EXPECT_EQ(unused, 0);
        EXPECT_TRUE(item->mFound);
    }
    std::vector<std::string> mEvents;
};

class RoomTest : public ispytest::ISpyTest {
protected:
    void SetUp() override {
        ISpyTest::SetUp();
        // Puts the fixture room's pictures into the fake app before any room loads them.
        AddRoomImages();
    }
    // A definition of the fixture room A with the given sets.
    static RoomDefinition RoomA(std::vector<std::string> sets) {
        // Builds a definition of room A, whose background and item file sit under roomA/.
        RoomDefinition d;
        d.mName = "A";
        d.mFolder = "roomA/";
        d.mBackgroundPath = "roomA/back";
        d.mItemsPath = "roomA/Items.txt";
        d.mSets = std::move(sets);
        return d;
    }
    // Set up with sets picked, images loaded, listener attached.
    void Prepare(Room_t& room, const RoomDefinition& d) {
        room.Setup(&d, true);
        room.LoadImages();
        room.mListener = &listener;
    }
    // A point on the opaque block of an item.
    static std::pair<int, int> Inside(const Item_t* item) {
        // The fixture items carry a 4-pixel transparent margin, so 10 in from the corner falls on
        // the opaque block.
        return {item->mImageRect.mX + 10, item->mImageRect.mY + 10};
    }
    void ClickOn(Room_t& room, const std::string& name) {
        auto [x, y] = Inside(room.mItems.FindByName(name));
        room.Click(x, y);
    }
    static std::vector<std::string> Names(const Room_t& room) {
        std::vector<std::string> names;
        room.SetNames(names);
        return names;
    }

    RecordingRoomListener listener;
};

// From a fixed seed, 3000 set-ups must give each of the three sets between 900 (30 %) and 1080 (36
// %) draws, around the even 1000.
TEST_F(RoomTest, ThreeSetsAreDrawnAboutEquallyOften) {
    Kavo::RoomCatalogue catalogue;
    ASSERT_TRUE(catalogue.Load("rooms.txt"));
    plat::CrtSrand(20261214);
    int counts[3] = {};
    const int kSetups = 3000;
    for (int i = 0; i < kSetups; i++) {
        catalogue.ActivateRooms({"three"}, true);
        Room_t* room = catalogue.FindRoom("three");
        ASSERT_GE(room->mCurrentSet, 0);
        ASSERT_LT(room->mCurrentSet, 3);
        counts[room->mCurrentSet]++;
        catalogue.ActivateRooms({"ispy2"}, true);  // releases it: the next play draws again
    }
    for (int c : counts) {
        EXPECT_GT(c, kSetups * 30 / 100) << counts[0] << " " << counts[1] << " " << counts[2];
        EXPECT_LT(c, kSetups * 36 / 100) << counts[0] << " " << counts[1] << " " << counts[2];
    }
}

// SeedGiving chooses a seed whose first draw is the given value. The cases pin the draw-to-set
// edges: 10923 gives set 1, 21845 and 32766 give set 2, and the top draw 32767 gives set 0 rather
// than a fourth index.
TEST_F(RoomTest, TheTopDrawOfTheGeneratorGivesTheFirstSet) {
    const RoomDefinition d = RoomA({"a", "b", "c"});
    const struct {
        int draw;
        int set;
    } cases[] = {{32767, 0}, {32766, 2}, {0, 0}, {10923, 1}, {21845, 2}};
    for (const auto& c : cases) {
        plat::CrtSrand(SeedGiving(c.draw));
        Room_t room;
        room.Setup(&d, true);
        EXPECT_EQ(room.mCurrentSet, c.set) << "draw " << c.draw;
    }
}

TEST_F(RoomTest, SetupSelectsTheDrawnSetOnly) {
    // Sets are comma-separated names with blanks trimmed, so "c ,d" becomes c and d.
    const RoomDefinition d = RoomA({"a, b", "c ,d"});
    plat::CrtSrand(SeedGiving(20000));  // set 1
    Room_t room;
    Prepare(room, d);
    EXPECT_EQ(room.mName, "A");
    EXPECT_EQ(room.mCurrentSet, 1);
    ASSERT_EQ(room.mSets.size(), 2u);
    EXPECT_EQ(room.mSets[1], (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(Names(room), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(room.RemainingCount(), 2);
    // After set-up every item of the room has mFindable set, not only c and d.
    for (Item_t* item : room.mItems.mItems) EXPECT_TRUE(item->mFindable);
}

// Refresh keeps the drawn set and brings found items back. It is repeated 20 times to show that it
// never draws a new set.
TEST_F(RoomTest, RefreshKeepsTheSetAndBringsEveryItemBack) {
    const RoomDefinition d = RoomA({"a,b", "c,d", "e,f"});
    Room_t room;
    Prepare(room, d);
    const int set = room.mCurrentSet;
    const std::vector<std::string> names = Names(room);
    for (const std::string& name : names) ClickOn(room, name);
    EXPECT_EQ(room.RemainingCount(), 0);
    for (int i = 0; i < 20; i++) {
        room.Refresh();
        EXPECT_EQ(room.mCurrentSet, set);
        EXPECT_EQ(Names(room), names);
        EXPECT_EQ(room.RemainingCount(), 2);
    }
}

// A name repeated in a set counts once. The listed names come out as e then f, not in the set's
// written order.
TEST_F(RoomTest, AnItemListedTwiceIsSelectedOnce) {
    const RoomDefinition d = RoomA({"f, e, f"});
    Room_t room;
    Prepare(room, d);
    EXPECT_EQ(Names(room), (std::vector<std::string>{"e", "f"}));
    EXPECT_EQ(room.RemainingCount(), 2);
}

// "extra" is in the item file but in no set, while "nosuchitem" has no item, so only a and b
// count. A click on extra reports nothing found and leaves it unfound.
TEST_F(RoomTest, AnItemInNoSetIsNeverHitHintedOrListed) {
    const RoomDefinition d = RoomA({"a,b,nosuchitem"});
    Room_t room;
    Prepare(room, d);
    ClickOn(room, "extra");
    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"nothing"}));
    EXPECT_FALSE(room.mItems.FindByName("extra")->mFound);
    for (int i = 0; i < 50; i++) {
        Item_t* hint = room.PickHintItem();
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->mName == "a" || hint->mName == "b") << hint->mName;
    }
    EXPECT_EQ(Names(room), (std::vector<std::string>{"a", "b"}));
}

// The first click finds under, the earlier of the two overlapping items. A found item no longer
// takes clicks, so the second click finds over and the third finds nothing. The same holds for a
// clicked twice.
TEST_F(RoomTest, ClicksFindEachItemOnceAndTheEarlierOfAnOverlap) {
    const RoomDefinition d = RoomA({"a,under,over"});
    Room_t room;
    Prepare(room, d);
    // under at (10, 200) and over at (20, 210), both 20 x 20 with a 4-pixel
    // margin: (25, 215) is opaque in both.
    room.Click(25, 215);
    room.Click(25, 215);
    room.Click(25, 215);
    ClickOn(room, "a");
    ClickOn(room, "a");
    EXPECT_EQ(listener.mEvents,
              (std::vector<std::string>{"found under", "found over", "nothing", "found a", "nothing"}));
    EXPECT_EQ(room.RemainingCount(), 0);
}

TEST_F(RoomTest, AClickOnATransparentMarginFindsNothing) {
    const RoomDefinition d = RoomA({"a"});
    Room_t room;
    Prepare(room, d);
    room.Click(11, 11);  // inside a's rectangle, in its margin
    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"nothing"}));
}

// PickHintItem picks only unfound items of the set and gives null once all are found.
TEST_F(RoomTest, NoHintOnceEveryItemOfTheSetIsFound) {
    const RoomDefinition d = RoomA({"a,b"});
    Room_t room;
    Prepare(room, d);
    ClickOn(room, "a");
    for (int i = 0; i < 20; i++) EXPECT_EQ(room.PickHintItem()->mName, "b");
    ClickOn(room, "b");
    EXPECT_EQ(room.PickHintItem(), nullptr);
    EXPECT_EQ(Names(room), (std::vector<std::string>{"a", "b"}));  // found names stay listed
}

// RemainingCount counts 3 after Setup. LoadImages then drops the item whose picture cannot load
// and the one off screen, leaving only a to find, hint and list.
TEST_F(RoomTest, UnloadableAndOffScreenItemsLeaveTheSet) {
    const RoomDefinition d = RoomA({"a, offscreen, missing"});
    Room_t room;
    room.Setup(&d, true);
    EXPECT_EQ(room.RemainingCount(), 3);
    room.LoadImages();
    room.mListener = &listener;
    EXPECT_EQ(Names(room), (std::vector<std::string>{"a"}));
    EXPECT_EQ(room.RemainingCount(), 1);
    for (int i = 0; i < 20; i++) EXPECT_EQ(room.PickHintItem()->mName, "a");
    ClickOn(room, "a");
    EXPECT_EQ(room.RemainingCount(), 0);
}

// Without sets, the set index is 0, nothing is to find, and Refresh changes nothing.
TEST_F(RoomTest, ARoomWithoutSetsSearchesNothing) {
    const RoomDefinition d = RoomA({});
    Room_t room;
    Prepare(room, d);
    EXPECT_EQ(room.mCurrentSet, 0);
    EXPECT_EQ(room.RemainingCount(), 0);
    EXPECT_EQ(room.PickHintItem(), nullptr);
    EXPECT_TRUE(Names(room).empty());
    room.Refresh();
    EXPECT_EQ(room.RemainingCount(), 0);
}

// Without an item file the set's names have no items, so nothing remains and a click finds
// nothing.
TEST_F(RoomTest, AMissingItemFileGivesAnEmptyRoom) {
    RoomDefinition d = RoomA({"a"});
    d.mItemsPath = "roomA/none.txt";
    Room_t room;
    Prepare(room, d);
    EXPECT_EQ(room.mItems.Count(), 0);
    EXPECT_EQ(room.RemainingCount(), 0);
    room.Click(15, 15);
    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"nothing"}));
}

// Release frees the background and the items but keeps the parsed sets and the definition pointer.
TEST_F(RoomTest, ReleaseDropsImagesAndItemsButKeepsTheSets) {
    const RoomDefinition d = RoomA({"a,b"});
    Room_t room;
    Prepare(room, d);
    EXPECT_NE(room.mBackground, nullptr);
    room.Release();
    EXPECT_EQ(room.mBackground, nullptr);
    EXPECT_EQ(room.mItems.Count(), 0);
    EXPECT_EQ(room.mSets.size(), 1u);
    EXPECT_EQ(room.mDefinition, &d);
}

}  // namespace
