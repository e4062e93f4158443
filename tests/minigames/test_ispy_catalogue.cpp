// The room catalogue: reading "rooms.txt", activating the rooms of a game
// (set drawn anew or kept), selecting, loading and releasing images, clearing.
#include <gtest/gtest.h>

#include <thread>

#include "ISpyTestSupport.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/Room.h"
#include "minigames/ISpy/RoomCatalogue.h"

using Kavo::Room_t;
using Kavo::RoomCatalogue;

namespace {

class CatalogueTest : public ispytest::ISpyTest {
protected:
    void SetUp() override {
        ISpyTest::SetUp();
        AddRoomImages();
        ASSERT_TRUE(catalogue.Load("rooms.txt"));
    }
    // What a room game does before its screen starts.
    Room_t* PrepareGame(const std::string& name) {
        catalogue.ActivateRooms({name}, true);
        Room_t* room = catalogue.SelectRoom(name);
        catalogue.LoadActiveRooms();
        return room;
    }
    RoomCatalogue catalogue;
};

TEST_F(CatalogueTest, DefinitionsComeFromTheSections) {
    // Sections in the file's name order; "ISPY1" is the same section as "ispy1".
    std::vector<std::string> names;
    for (const Kavo::RoomDefinition& d : catalogue.mDefinitions) names.push_back(d.mName);
    ASSERT_EQ(names, (std::vector<std::string>{"big", "blind", "ispy1", "ispy2", "nosets", "three"}));
    ASSERT_EQ(catalogue.mRooms.size(), names.size());
    const Kavo::RoomDefinition& one = catalogue.mDefinitions[2];
    EXPECT_EQ(one.mName, "ispy1");
    EXPECT_EQ(one.mFolder, "roomA/");
    EXPECT_EQ(one.mBackgroundPath, "roomA/back");
    EXPECT_EQ(one.mItemsPath, "roomA/Items.txt");
    EXPECT_EQ(one.mSets, (std::vector<std::string>{"a , b", "c,d", "e , f, f"}));
    EXPECT_EQ(one.mEndX, 700);
    EXPECT_EQ(one.mEndY, 50);

    const Kavo::RoomDefinition& two = catalogue.mDefinitions[3];
    EXPECT_EQ(two.mName, "ispy2");
    EXPECT_EQ(two.mEndX, 512);  // half the application's screen
    EXPECT_EQ(two.mEndY, 384);

    const Kavo::RoomDefinition& none = catalogue.mDefinitions[4];
    EXPECT_EQ(none.mName, "nosets");
    EXPECT_TRUE(none.mSets.empty());

    for (size_t i = 0; i < catalogue.mRooms.size(); i++) {
        EXPECT_EQ(catalogue.mRooms[i]->mName, catalogue.mDefinitions[i].mName);
        EXPECT_FALSE(catalogue.mRooms[i]->mActive);
        EXPECT_EQ(catalogue.mRooms[i]->mItems.Count(), 0);
    }
}

TEST_F(CatalogueTest, SetEntriesAreTrimmedAndEmptyOnesDropped) {
    Room_t* room = PrepareGame("ispy1");
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->mSets.size(), 3u);
    EXPECT_EQ(room->mSets[0], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(room->mSets[1], (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(room->mSets[2], (std::vector<std::string>{"e", "f", "f"}));
}

TEST_F(CatalogueTest, RoomNamesMatchExactly) {
    EXPECT_NE(catalogue.FindRoom("ispy1"), nullptr);
    EXPECT_EQ(catalogue.FindRoom("ISPY1"), nullptr);
    EXPECT_EQ(catalogue.SelectRoom("Ispy2"), nullptr);
    EXPECT_EQ(catalogue.CurrentRoom(), nullptr);
    EXPECT_EQ(catalogue.SelectRoom("ispy2"), catalogue.FindRoom("ispy2"));
    EXPECT_EQ(catalogue.CurrentRoom(), catalogue.FindRoom("ispy2"));
}

TEST_F(CatalogueTest, PlayingTheSameRoomAgainKeepsItsSet) {
    Room_t* room = PrepareGame("ispy1");
    const int set = room->mCurrentSet;
    Kavo::Item_t* first = room->mItems.mItems[0];
    first->mPlaced = true;  // setup never touches it: a marker of the same item objects
    for (int i = 0; i < 10; i++) {
        room->mItems.mItems[0]->mFound = true;
        EXPECT_EQ(PrepareGame("ispy1"), room);
        EXPECT_EQ(room->mCurrentSet, set);
        EXPECT_EQ(room->mItems.mItems[0], first);
        EXPECT_TRUE(first->mPlaced);
        EXPECT_FALSE(first->mFound);
        EXPECT_EQ(room->RemainingCount(), 2);  // every set names two items
    }
}

TEST_F(CatalogueTest, AnotherRoomInBetweenMakesTheNextPlaySetUpAgain) {
    Room_t* room = PrepareGame("ispy1");
    room->mItems.mItems[0]->mPlaced = true;
    Room_t* other = PrepareGame("ispy2");
    EXPECT_FALSE(room->mActive);
    EXPECT_EQ(room->mItems.Count(), 0);  // released
    EXPECT_TRUE(other->mActive);
    EXPECT_EQ(PrepareGame("ispy1"), room);
    ASSERT_GT(room->mItems.Count(), 0);
    EXPECT_FALSE(room->mItems.mItems[0]->mPlaced);  // fresh items: a new setup
    EXPECT_FALSE(other->mActive);

    // Over many alternations every set comes up: each play drew anew.
    bool seen[3] = {};
    for (int i = 0; i < 30; i++) {
        seen[PrepareGame("ispy1")->mCurrentSet] = true;
        PrepareGame("ispy2");
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(CatalogueTest, ImagesStayUntilTheNextRoomGame) {
    Room_t* room = PrepareGame("ispy1");
    EXPECT_NE(room->mBackground, nullptr);
    EXPECT_NE(room->mItems.mItems[0]->GetImage(), nullptr);
    // The game ends: nothing happens to the room until the next room game.
    catalogue.ActivateRooms({"ispy2"}, true);
    EXPECT_EQ(room->mBackground, nullptr);  // released with the room
    Room_t* other = catalogue.SelectRoom("ispy2");
    EXPECT_EQ(other->mBackground, nullptr);  // not loaded before LoadActiveRooms
    catalogue.LoadActiveRooms();
    EXPECT_NE(other->mBackground, nullptr);
    // Playing it again reloads its images rather than keeping two copies.
    const size_t loads = app.mLoaded.size();
    PrepareGame("ispy2");
    EXPECT_NE(other->mBackground, nullptr);
    EXPECT_EQ(app.mLoaded.size() - loads, 3u);  // back, x, y
}

TEST_F(CatalogueTest, ClearDeletesTheRoomsAndKeepsTheDefinitions) {
    PrepareGame("ispy1");
    catalogue.Clear();
    EXPECT_TRUE(catalogue.mRooms.empty());
    EXPECT_EQ(catalogue.mDefinitions.size(), 6u);
    EXPECT_EQ(catalogue.CurrentRoom(), nullptr);
    EXPECT_EQ(catalogue.FindRoom("ispy1"), nullptr);
    catalogue.ActivateRooms({"ispy1"}, true);  // nothing left to activate
    catalogue.LoadActiveRooms();
}

TEST_F(CatalogueTest, ALoadAfterClearPairsEachRoomWithItsOwnDefinition) {
    catalogue.Clear();
    ASSERT_TRUE(catalogue.Load("rooms.txt"));
    Room_t* room = PrepareGame("ispy2");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->mDefinition->mName, "ispy2");
    EXPECT_EQ(room->mItems.Count(), 2);
}

TEST_F(CatalogueTest, AMissingOrEmptyFileGivesNoRooms) {
    RoomCatalogue other;
    EXPECT_FALSE(other.Load("nothing.txt"));
    EXPECT_FALSE(other.Load("roomA/Items.txt"));  // no section in it
    EXPECT_TRUE(other.mRooms.empty());
    EXPECT_TRUE(other.mDefinitions.empty());
    EXPECT_EQ(other.SelectRoom("ispy1"), nullptr);
}

TEST_F(CatalogueTest, LoadsOnAnotherThread) {
    RoomCatalogue other;
    bool loaded = false;
    std::thread loader([&] { loaded = other.Load("rooms.txt"); });
    loader.join();  // the main thread waits for the loading thread's end
    EXPECT_TRUE(loaded);
    ASSERT_EQ(other.mRooms.size(), 6u);
    other.ActivateRooms({"ispy2"}, true);
    EXPECT_EQ(other.FindRoom("ispy2")->mItems.Count(), 2);
}

}  // namespace
