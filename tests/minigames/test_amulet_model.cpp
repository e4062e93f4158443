// The amulet model: reading the layout, picking by visible pixels, the drop
// rule, completion, skipping, a movable jewel and the fades.
#include <gtest/gtest.h>

#include <memory>

#include "PlayTestUtil.h"
#include "graphics/Graphics.h"
#include "minigames/AmuletModel.h"

using Kavo::AmuletItem;
using Kavo::AmuletModel;

namespace {

// The fixture layout, loaded with pieces made in memory. Items in end-tag
// order: stone 1, stone 2, jewel A (fixed), stone 3, jewel B (movable).
class AmuletModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.Load(512, 384, mgtest::kDataDir + "/data/jewels.xml", &events);
        ASSERT_EQ(model.ItemCount(), 5);
        model.LoadImages(mgtest::FixturePieces);
        s1 = model.mItems[0];
        s2 = model.mItems[1];
        a = model.mItems[2];
        s3 = model.mItems[3];
        b = model.mItems[4];
    }
    // Picks the stone up at its centre, moves its centre to (x, y), drops.
    std::string DropAt(AmuletItem* stone, int x, int y) {
        model.PickUp(stone->mX, stone->mY);
        EXPECT_EQ(model.mDragged, stone);
        model.Drag(x, y);
        events.events.clear();
        model.Drop();
        return events.Last();
    }

    mgtest::AmuletEvents events;
    AmuletModel model;
    AmuletItem *s1 = nullptr, *s2 = nullptr, *a = nullptr, *s3 = nullptr, *b = nullptr;
};

TEST_F(AmuletModelTest, RecordsComeInEndTagOrderWithOneSocketPerPlace) {
    EXPECT_FALSE(s1->IsJewel());
    EXPECT_FALSE(s2->IsJewel());
    EXPECT_TRUE(a->IsJewel());
    EXPECT_FALSE(s3->IsJewel());
    EXPECT_TRUE(b->IsJewel());
    ASSERT_EQ(model.mJewels.size(), 2u);
    EXPECT_EQ(model.mJewels[0], a);
    EXPECT_EQ(model.mJewels[1], b);
    EXPECT_EQ(a->mStones, (std::vector<AmuletItem*>{s1, s2}));
    EXPECT_EQ(s1->mOwner, a);
    EXPECT_EQ(s3->mOwner, b);
    EXPECT_EQ(a->mSockets.size(), 2u);
    EXPECT_EQ(b->mSockets.size(), 1u);
    ASSERT_EQ(s2->mPlaces.size(), 2u);
    EXPECT_EQ(s2->mPlaces[0].x, 500);
    // Positions became centres; the amulet centre is the last jewel's.
    EXPECT_EQ(s1->mX, 310);
    EXPECT_EQ(s1->mY, 110);
    EXPECT_EQ(a->mX, 130);
    EXPECT_EQ(a->mY, 120);
    EXPECT_EQ(model.mAmuletX, 430);
    EXPECT_EQ(model.mAmuletY, 320);
    EXPECT_EQ(model.mAmuletWidth, 60);
    EXPECT_EQ(model.mAmuletHeight, 40);
    EXPECT_EQ(a->mPicture.mTint.mAlpha, 127);
}

TEST_F(AmuletModelTest, ADropTakesTheFirstFreeOwnSocketUnderTheCentre) {
    const struct {
        int stone;  // 1 or 2
        int x, y;   // the stone's centre when dropped
        const char* result;
    } cases[] = {
        {1, 105, 110, "placed"},    // left and top edges are inside
        {1, 124, 129, "placed"},
        {1, 125, 115, "returned"},  // right edge: place x + width
        {1, 110, 130, "returned"},  // bottom edge
        {1, 104, 115, "returned"},
        {2, 110, 115, "returned"},  // a socket of its jewel, not in its own list
        {2, 500, 500, "returned"},  // in its own list, not a socket of its jewel
        {2, 140, 115, "placed"},
    };
    for (const auto& c : cases) {
        mgtest::AmuletEvents fresh;
        AmuletModel m;
        m.Load(0, 0, mgtest::kDataDir + "/data/jewels.xml", &fresh);
        m.LoadImages(mgtest::FixturePieces);
        AmuletItem* stone = m.mItems[size_t(c.stone - 1)];
        m.PickUp(stone->mX, stone->mY);
        m.Drag(c.x, c.y);
        m.Drop();
        EXPECT_EQ(fresh.Last(), c.result) << "stone " << c.stone << " at " << c.x << "," << c.y;
        EXPECT_EQ(m.mDragged, nullptr);
        if (std::string(c.result) == "returned") {
            EXPECT_EQ(stone->mX, stone->mHomeX);
            EXPECT_EQ(stone->mY, stone->mHomeY);
            EXPECT_FALSE(stone->mPlaced);
        } else {
            EXPECT_TRUE(stone->mPlaced);
        }
    }
}

TEST_F(AmuletModelTest, AnOccupiedSocketSendsTheStoneHome) {
    EXPECT_EQ(DropAt(s2, 140, 115), "placed");
    EXPECT_EQ(a->mSockets[1], s2);
    EXPECT_EQ(s2->mX, 145);  // snapped: place + half the size
    EXPECT_EQ(s2->mY, 120);
    EXPECT_EQ(DropAt(s1, 140, 115), "returned");
    EXPECT_EQ(s1->mX, 310);
}

TEST_F(AmuletModelTest, TheLastStoneCompletesWithoutAPlacedEvent) {
    EXPECT_EQ(DropAt(s1, 110, 115), "placed");
    EXPECT_EQ(DropAt(s2, 140, 115), "placed");
    EXPECT_EQ(model.mComplete, 0);
    EXPECT_FALSE(model.AllPlaced());
    EXPECT_EQ(DropAt(s3, 425, 315), "complete");
    EXPECT_EQ(events.events, std::vector<std::string>{"complete"});
    EXPECT_EQ(model.mComplete, 1);
    EXPECT_TRUE(model.AllPlaced());
}

TEST_F(AmuletModelTest, APlacedStoneBlocksThePressEvenOverAPickablePiece) {
    EXPECT_EQ(DropAt(s3, 425, 315), "placed");
    ASSERT_TRUE(s3->mPlaced);
    events.events.clear();
    // The stone lies on the movable jewel: its opaque middle picks nothing.
    model.PickUp(s3->mX, s3->mY);
    EXPECT_EQ(model.mDragged, nullptr);
    EXPECT_TRUE(events.events.empty());
    // Its see-through corner lets the press through to the jewel below.
    model.PickUp(420, 310);
    EXPECT_EQ(model.mDragged, b);
    EXPECT_EQ(events.events, std::vector<std::string>{"selected"});
}

TEST_F(AmuletModelTest, PiecesAreHitByTheirVisiblePixels) {
    // Stone 1 at home spans 300..319 x 100..119 with nothing below.
    model.PickUp(300, 100);
    EXPECT_EQ(model.mDragged, nullptr);
    model.PickUp(304, 100);
    EXPECT_EQ(model.mDragged, s1);
    model.PickUp(320, 110);  // one past the right edge
    EXPECT_EQ(model.mDragged, nullptr);
    // The fixed jewel is hit but cannot be picked up.
    model.PickUp(130, 120);
    EXPECT_EQ(model.mDragged, nullptr);
}

TEST_F(AmuletModelTest, APressEndsTheDragAndLeavesThePieceWhereItLies) {
    model.PickUp(310, 110);
    model.Drag(200, 250);
    model.PickUp(5, 5);
    EXPECT_EQ(model.mDragged, nullptr);
    model.Drop();
    EXPECT_EQ(s1->mX, 200);
    EXPECT_EQ(s1->mY, 250);
    EXPECT_FALSE(s1->mPlaced);
    // Picked up again, the stone goes back to the end of the items.
    model.PickUp(200, 250);
    EXPECT_EQ(model.mItems.back(), s1);
}

TEST_F(AmuletModelTest, AMovableJewelCarriesItsSocketsAndStones) {
    EXPECT_FALSE(a->mPickable);
    EXPECT_TRUE(b->mPickable);
    model.PickUp(440, 320);
    ASSERT_EQ(model.mDragged, b);
    EXPECT_EQ(b->mGrabX, 10);
    model.Drag(450, 325);  // jewel moves by (+10, +5)
    model.Drop();
    EXPECT_EQ(b->mX, 440);
    EXPECT_EQ(b->mY, 325);
    EXPECT_EQ(b->mPlaces[0].x, 430);
    EXPECT_EQ(b->mPlaces[0].y, 315);
    // The loose stone fits the moved socket, and then moves along with it.
    EXPECT_EQ(DropAt(s3, 435, 320), "placed");
    EXPECT_EQ(s3->mX, 440);
    EXPECT_EQ(s3->mY, 325);
    model.PickUp(430, 315);  // the jewel's opaque part beside the stone
    ASSERT_EQ(model.mDragged, b);
    model.Drag(400, 315);
    EXPECT_EQ(s3->mX, 410);
    EXPECT_EQ(s3->mY, 325);
    EXPECT_EQ(model.mJewels.back(), b);
}

TEST_F(AmuletModelTest, SnapAllMovesEveryStonePlacedOrNotToItsFirstOwnPlace) {
    EXPECT_EQ(DropAt(s2, 140, 115), "placed");
    events.events.clear();
    model.SnapAll();
    EXPECT_EQ(events.events, std::vector<std::string>{"complete"});
    EXPECT_EQ(model.mComplete, 1);
    EXPECT_EQ(s1->mX, 115);
    EXPECT_EQ(s1->mY, 120);
    EXPECT_EQ(s2->mX, 510);  // its first own place, although it sat in the second
    EXPECT_EQ(s2->mY, 510);
    EXPECT_EQ(s3->mX, 430);
    EXPECT_TRUE(s1->mPlaced && s2->mPlaced && s3->mPlaced);
    EXPECT_EQ(a->mSockets[0], nullptr);  // sockets untouched
}

TEST_F(AmuletModelTest, PiecesFadeInOverFiftyTicksAndOutOverThreeHundredFifty) {
    for (int i = 0; i < 49; i++) model.UpdateFade();
    EXPECT_LT(s1->mPicture.mTint.mAlpha, 255);
    model.UpdateFade();
    EXPECT_EQ(s1->mPicture.mTint.mAlpha, 255);
    EXPECT_EQ(a->mPicture.mTint.mAlpha, 127);
    model.StartFadeOut();
    for (int i = 0; i < 340; i++) model.UpdateFade();
    EXPECT_GT(s1->mPicture.mTint.mAlpha, 0);
    EXPECT_GT(a->mPicture.mTint.mAlpha, 0);
    for (int i = 0; i < 10; i++) model.UpdateFade();
    EXPECT_EQ(s1->mPicture.mTint.mAlpha, 0);
    EXPECT_EQ(a->mPicture.mTint.mAlpha, 0);
}

TEST(AmuletModelFiles, OddLayoutsLoadWhatTheyCan) {
    // Jewels without stones: all placed at once, yet only SnapAll completes.
    {
        mgtest::AmuletEvents events;
        AmuletModel m;
        m.Load(7, 9, mgtest::WriteTemp("bare.xml",
                                       R"(<A><Jewel X="1" Y="2" Image="jewel.png"/>)"
                                       R"(<jewel X="5"/><Stone X="3"/></A>)"),
               &events);
        ASSERT_EQ(m.ItemCount(), 1);  // names match in exact case; a stone needs a jewel
        EXPECT_EQ(m.mAmuletX, 7);
        EXPECT_TRUE(m.mItems[0]->mPickable);
        EXPECT_TRUE(m.AllPlaced());
        m.Drop();
        EXPECT_TRUE(events.events.empty());
        m.SnapAll();
        EXPECT_EQ(events.Last(), "complete");
    }
    // A missing file: no pieces, the centre stays.
    {
        AmuletModel m;
        m.Load(7, 9, mgtest::kDataDir + "/none.xml", nullptr);
        EXPECT_EQ(m.ItemCount(), 0);
        EXPECT_EQ(m.mAmuletX, 0);
        m.PickUp(0, 0);
        m.SnapAll();
    }
    // A stone without a place of its own, an image that does not load, a
    // non-numeric X and a file that breaks off inside a jewel.
    {
        mgtest::AmuletEvents events;
        AmuletModel m;
        m.Load(0, 0, mgtest::WriteTemp("broken.xml",
                                       R"(<Jewel X="ten" Y="20" Image="jewel.png" Removable="0">)"
                                       R"(<Place X="0" Y="0"/>)"
                                       R"(<Stone X="200" Y="200" Image="missing.png"></Stone>)"
                                       R"(<Stone X="300" Y="300" Image="stone.png">)"),
               &events);
        ASSERT_EQ(m.ItemCount(), 3);
        m.LoadImages(mgtest::FixturePieces);
        AmuletItem* unseen = m.mItems[0];
        AmuletItem* placeless = m.mItems[1];
        EXPECT_EQ(m.mItems[2]->mX, 30);  // "ten" reads as 0, plus half the width
        EXPECT_EQ(unseen->mWidth, 0);
        m.PickUp(200, 200);
        EXPECT_EQ(m.mDragged, nullptr);
        Kavo::MemoryImage target;
        target.Create(400, 400);
        Kavo::Graphics g(&target);
        m.Draw(&g);  // the piece without an image draws nothing
        m.SnapAll();
        EXPECT_EQ(placeless->mX, 310);  // left where it lay
        EXPECT_EQ(events.Last(), "complete");
    }
}

}  // namespace
