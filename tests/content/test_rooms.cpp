// The shipped hidden-object rooms through the game's own readers: both room
// games can be made, every object of every set has its picture on the screen
// above the list panel and a click on it finds it, the list shows its names,
// and the room, panel and objects show in a drawn frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "ContentTestUtil.h"
#include "app/KavoAppBase.h"
#include "effects/SpriteDescription.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/rasteriser/Rasteriser.h"
#include "minigames/ISpy/ISpyWidget.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/Room.h"
#include "minigames/ISpy/RoomCatalogue.h"
#include "minigames/MinigameBuilders.h"

namespace {

using namespace contenttest;

class RecordingBoard : public Kavo::MiniGameListener {
public:
    void OnMiniGameFinished() override { finished++; }
    int finished = 0;
};

class ShippedRooms : public ::testing::Test {
protected:
    void SetUp() override {
        static bool sTable = (Kavo::InitTriangleFuncTable(), true);
        (void)sTable;
        mOldDir = fs::current_path();
        fs::current_path(PakDir());
        app.mWidth = 1024;
        app.mHeight = 768;
        app.mDDInterface = new Kavo::DDInterface(&app);
        app.mVSyncUpdates = true;
        catalogue().Clear();
        catalogue().mDefinitions.clear();
        ASSERT_TRUE(catalogue().Load("data/rooms.txt"));
    }
    void TearDown() override {
        Kavo::SpriteCache::FreeAll();  // the animations' sheets
        catalogue().Clear();
        catalogue().mDefinitions.clear();
        fs::current_path(mOldDir);
    }
    static Kavo::RoomCatalogue& catalogue() { return Kavo::RoomCatalogue::Instance(); }

    Kavo::KavoAppBase app;
    fs::path mOldDir;
};

TEST_F(ShippedRooms, EveryObjectOfEverySetLoadsOnScreenAndIsFound) {
    for (const char* roomSet : {"ispy1", "ispy2"}) {
        SCOPED_TRACE(roomSet);
        Kavo::Room_t* room = catalogue().FindRoom(roomSet);
        ASSERT_NE(room, nullptr);
        const Kavo::RoomDefinition* definition = nullptr;
        for (const Kavo::RoomDefinition& d : catalogue().mDefinitions)
            if (d.mName == roomSet) definition = &d;
        ASSERT_NE(definition, nullptr);
        ASSERT_EQ(definition->mSets.size(), 3u);
        // Every set in turn: set the room up on it and click every object.
        for (int set = 0; set < 3; set++) {
            catalogue().ActivateRooms({"none"}, true);  // releases the room: a fresh setup
            catalogue().ActivateRooms({roomSet}, true);
            room->mCurrentSet = set;
            room->SelectSetItems();
            catalogue().SelectRoom(roomSet);
            catalogue().LoadActiveRooms();
            ASSERT_NE(room->mBackground, nullptr);
            EXPECT_EQ(room->mBackground->GetWidth(), 1024);
            EXPECT_EQ(room->mBackground->GetHeight(), 768);
            std::vector<std::string> names;
            room->SetNames(names);
            const std::set<std::string> listed(room->mSets[size_t(set)].begin(), room->mSets[size_t(set)].end());
            EXPECT_EQ(names.size(), listed.size()) << "set " << set << ": every name in the set is an object";
            EXPECT_LE(names.size(), 12u);
            EXPECT_EQ(room->RemainingCount(), int(listed.size()));

            std::unique_ptr<Kavo::ISpyWidget> screen(new Kavo::ISpyWidget());
            RecordingBoard board;
            screen->listener = &board;
            screen->Start();
            for (Kavo::Item_t* item : room->mItems.mItems) {
                if (!item->mInSet) continue;
                const Kavo::Rect& r = item->mImageRect;
                EXPECT_GE(r.mX, 0) << item->mName;
                EXPECT_GE(r.mY, 0) << item->mName;
                EXPECT_LE(r.mX + r.mWidth, 1024) << item->mName;
                EXPECT_GE(r.mY, 118) << item->mName;               // below the list panel
                EXPECT_LE(r.mY + r.mHeight, 650) << item->mName;  // above the board's buttons
                // The transparent margin is not the object.
                EXPECT_FALSE(item->HitTest(r.mX, r.mY)) << item->mName;
                int x = 0, y = 0;
                ASSERT_TRUE(item->FindHitPoint(x, y)) << item->mName;
                EXPECT_LE(std::abs(x - (r.mX + r.mWidth / 2)) + std::abs(y - (r.mY + r.mHeight / 2)),
                          r.mWidth / 3 + r.mHeight / 3)
                    << item->mName << ": the picture is near its middle";
                screen->MouseDown(x, y, 1);
                EXPECT_TRUE(item->mFound) << item->mName << " is not found where it lies";
            }
            EXPECT_EQ(room->RemainingCount(), 0);
            screen->Stop();
        }
    }
}

TEST_F(ShippedRooms, BothRoomGamesAreMadeAndDrawTheirRoomAndPanel) {
    for (const char* roomSet : {"ispy1", "ispy2"}) {
        SCOPED_TRACE(roomSet);
        std::unique_ptr<Kavo::MiniGame> game(Kavo::BuildRoomGame(roomSet));
        ASSERT_NE(game, nullptr);
        game->Start();
        Kavo::MemoryImage frame;
        frame.Create(1024, 768);
        Kavo::Graphics g(&frame);
        game->Draw(&g);
        const uint32_t* bits = frame.GetBits();
        // The panel's teal frame at its left edge, the room below it.
        const uint32_t panelEdge = bits[size_t(60) * 1024 + 64];
        EXPECT_LT((panelEdge >> 16) & 0xFF, 0x40u) << std::hex << panelEdge;
        EXPECT_GT(panelEdge & 0xFF, 0x50u) << std::hex << panelEdge;
        int coloured = 0;
        for (int y = 0; y < 640; y += 16)
            for (int x = 0; x < 1024; x += 16) coloured += (bits[size_t(y) * 1024 + size_t(x)] & 0xFFFFFF) != 0;
        EXPECT_EQ(coloured, 64 * 40);
        game->Stop();
    }
}

}  // namespace
