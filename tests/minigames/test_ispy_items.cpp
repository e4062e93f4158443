// Hidden-object items: the pixel hit test, reading the XML item file, the
// store's look-ups, the container rectangle and the saved state.
#include <gtest/gtest.h>

#include <climits>

#include "ISpyTestSupport.h"
#include "app/Buffer.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/RoomItems.h"
#include "resources/IniFile.h"

using Kavo::Item_t;
using Kavo::RoomItems;

namespace {

class ItemTest : public ispytest::ISpyTest {};

// HitTest is true only for a point inside mImageRect that also lies on a pixel that is not
// transparent. With a 3-pixel margin on a 20 x 10 picture at (100, 50), the opaque block spans x
// 103 to 116 (100 + 20 - 1 - 3) and y 53 to 56 (50 + 10 - 1 - 3). So 117 is the first transparent
// column on the right.
TEST_F(ItemTest, HitOnlyOnNonTransparentPixelsOfTheRectangle) {
    // 20 x 10 at (100, 50), 3 transparent pixels around an opaque block.
    app.mImages["cup"] = ispytest::FakeImage{20, 10, 3};
    Item_t item;
    item.mImageFile = "cup";
    item.SetPosition(100, 50);
    // An empty folder prefix loads mImageFile as it stands. After loading, mImageRect is the
    // position set above with the picture's width and height.
    item.LoadImages("");
    ASSERT_NE(item.GetImage(), nullptr);
    EXPECT_EQ(item.mImageRect, Kavo::Rect(100, 50, 20, 10));

    const struct {
        int x, y;
        bool hit;
        const char* what;
    } cases[] = {
        {110, 55, true, "opaque middle"},
        {101, 51, false, "transparent margin inside the rectangle"},
        {103, 53, true, "first opaque pixel"},
        {116, 56, true, "last opaque pixel"},
        {117, 56, false, "first transparent pixel on the right"},
        {99, 55, false, "one left of the rectangle"},
        {120, 55, false, "one right of the rectangle"},
        {110, 60, false, "one below the rectangle"},
        {INT_MIN, INT_MIN, false, "extreme negative"},
        {INT_MAX, INT_MAX, false, "extreme positive"},
    };
    // The streamed text names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(item.HitTest(c.x, c.y), c.hit) << c.what;
}

// The rectangle is half-open. Width 8 from x = -4 covers -4 to 3, and height 6 from y = -3 covers
// -3 to 2. So (3, 2) is the last pixel, and (4, 2) and (3, 3) each lie one past it.
TEST_F(ItemTest, LastColumnAndRowOfAnOpaqueImageHit) {
    app.mImages["block"] = ispytest::FakeImage{8, 6, 0};
    Item_t item;
    item.mImageFile = "block";
    item.SetPosition(-4, -3);
    item.LoadImages("");
    EXPECT_TRUE(item.HitTest(3, 2));    // last column, last row
    EXPECT_FALSE(item.HitTest(4, 2));   // one past the last column
    EXPECT_FALSE(item.HitTest(3, 3));   // one past the last row
    EXPECT_TRUE(item.HitTest(-4, -3));  // first pixel
}

TEST_F(ItemTest, ItemsAtTheCoordinateLimitsHitWithoutOverflow) {
    app.mImages["block"] = ispytest::FakeImage{8, 6, 0};
    // The item is placed at both ends of the allowed coordinate range. Its last opaque pixel is
    // corner + 7, corner + 5, and points at the int limits must still be misses.
    for (int corner : {Kavo::kRoomCoordinateLimit, -Kavo::kRoomCoordinateLimit}) {
        Item_t item;
        item.mImageFile = "block";
        item.SetPosition(corner, corner);
        item.LoadImages("");
        EXPECT_TRUE(item.HitTest(corner + 7, corner + 5));
        EXPECT_FALSE(item.HitTest(INT_MIN, INT_MIN));
        EXPECT_FALSE(item.HitTest(INT_MAX, INT_MAX));
    }
}

// An image name the app cannot supply leaves GetImage null and mImageRect the empty Rect. HitTest
// then misses even at the origin.
TEST_F(ItemTest, AnItemWithoutImageIsNeverHit) {
    Item_t item;
    item.mImageFile = "nothing";
    item.LoadImages("");
    EXPECT_EQ(item.GetImage(), nullptr);
    EXPECT_EQ(item.mImageRect, Kavo::Rect());
    EXPECT_FALSE(item.HitTest(0, 0));
}

// FindHitPoint writes a point on an opaque pixel into x and y and returns true. An item without an
// image returns false.
TEST_F(ItemTest, AHitPointLiesOnThePictureNearItsMiddle) {
    // A ring: the middle of the rectangle is transparent.
    app.mImages["ring"] = ispytest::FakeImage{9, 9, 0};
    Item_t item;
    item.mImageFile = "ring";
    item.SetPosition(50, 60);
    item.LoadImages("");
    // The bits are the 9 x 9 picture row by row, so pixel (x, y) is bits[y * 9 + x]. Writing 0
    // clears the 5 x 5 middle, columns and rows 2 to 6.
    uint32_t* bits = item.GetImage()->GetBits();
    for (int y = 2; y <= 6; y++)
        for (int x = 2; x <= 6; x++) bits[y * 9 + x] = 0;
    // The bits were edited directly, so the image is told before FindHitPoint and HitTest read it.
    item.GetImage()->BitsChanged();
    int x = -1, y = -1;
    ASSERT_TRUE(item.FindHitPoint(x, y));
    EXPECT_TRUE(item.HitTest(x, y));
    // Row 4 of the ring (y = 60 + 4) keeps its opaque columns 0, 1, 7 and 8. The accepted answers
    // 51 and 57 are columns 1 and 7, the opaque pixels nearest the middle column.
    EXPECT_EQ(y, 64);  // the middle row still has its edge pixels
    EXPECT_TRUE(x == 51 || x == 57) << x;

    // A default item has loaded no image, so there is no point to find.
    Item_t empty;
    EXPECT_FALSE(empty.FindHitPoint(x, y));
}

// Each path is the folder and the file name joined with no separator added. The picture is loaded
// first and the ready picture second.
TEST_F(ItemTest, ImagesComeFromFolderPlusFileName) {
    Item_t item;
    item.mImageFile = "cup";
    item.mReadyImageFile = "cup_ready";
    item.LoadImages("rooms\\kitchen\\");
    EXPECT_EQ(app.mLoaded, (std::vector<std::string>{"rooms\\kitchen\\cup", "rooms\\kitchen\\cup_ready"}));
}

// Each item start element in the fixture file gives one item, in file order. The name doubles as
// the image file, and the read position is also the home position. The item starts neither in a
// set nor found, with no ready image.
TEST_F(ItemTest, ItemFileReadsOnlyItemStartElements) {
    RoomItems items;
    items.ReadItemsFile("items/Items.txt");
    const struct {
        const char* name;
        float x, y;
    } expected[] = {
        {"cup", 12, 34},
        {"key", -5, 6},                   // folder and extension cut away
        {"cup", 500, 600},                // a second item of the same name
        {"", 7, 0},                       // missing attributes
        {"far", 100000, -100000},         // overflowing numbers held at the limit
        {"edge", 100000, -100000},
        {"lamp.old", 42, 3},              // atoi: blanks, sign, digits up to the first other
        {"nested", 1, 2},                 // any nesting
    };
    ASSERT_EQ(items.Count(), int(std::size(expected)));
    // A freshly read store draws its items in file order.
    ASSERT_EQ(items.mDrawOrder, items.mItems);
    for (size_t i = 0; i < std::size(expected); i++) {
        const Item_t* item = items.mItems[i];
        EXPECT_EQ(item->mName, expected[i].name) << i;
        EXPECT_EQ(item->mImageFile, expected[i].name) << i;
        EXPECT_EQ(item->mX, expected[i].x) << i;
        EXPECT_EQ(item->mY, expected[i].y) << i;
        EXPECT_EQ(item->mHomeX, expected[i].x) << i;
        EXPECT_FALSE(item->mInSet) << i;
        EXPECT_FALSE(item->mFound) << i;
        EXPECT_TRUE(item->mReadyImageFile.empty()) << i;
    }
}

// A file that cannot be opened leaves the store empty rather than failing.
TEST_F(ItemTest, MissingItemFileAddsNothing) {
    RoomItems items;
    items.ReadItemsFile("items/none.txt");
    EXPECT_EQ(items.Count(), 0);
}

// FindByName compares whole names, case included, and returns the first match. That is the cup at
// (12, 34), not the later one at (500, 600). The stored "key" was cut from a path, so the path
// form no longer matches.
TEST_F(ItemTest, FindByNameGivesTheFirstInFileOrderAndMatchesCase) {
    RoomItems items;
    items.ReadItemsFile("items/Items.txt");
    Item_t* cup = items.FindByName("cup");
    ASSERT_NE(cup, nullptr);
    EXPECT_EQ(cup, items.mItems[0]);
    EXPECT_EQ(items.FindByName("Cup"), nullptr);
    EXPECT_EQ(items.FindByName("sub/key.png"), nullptr);
    EXPECT_EQ(items.FindByName("key"), items.mItems[1]);
}

// ResetPositions puts each item back at its home position, sets mIndex to its place in mItems, and
// copies mItems into mDrawOrder. The first item moved to (1, 1) returns to x = 12.
TEST_F(ItemTest, ResetPositionsNumbersItemsAndRestoresDrawOrder) {
    RoomItems items;
    items.ReadItemsFile("items/Items.txt");
    items.mItems[0]->SetPosition(1, 1);
    std::swap(items.mDrawOrder[0], items.mDrawOrder[1]);
    items.ResetPositions();
    EXPECT_EQ(items.mDrawOrder, items.mItems);
    EXPECT_EQ(items.mItems[0]->mX, 12);
    for (int i = 0; i < items.Count(); i++) EXPECT_EQ(items.mItems[size_t(i)]->mIndex, i);
}

// ReadSection takes the image names without folder or extension, X and Y as both position and
// home, the container fields and Dummy. A section gives no name. Without ContainerW and ContainerH
// the container stays the empty Rect, so even its corner (30, 40) misses.
TEST_F(ItemTest, ContainerOfNoSizeIsAllZero) {
    IniFile_t file;
    const std::string text =
        "[Empty]\nImage=pics/cup.png\nContainerX=30\nContainerY=40\n"
        "[Sized]\nImage=cup\nImageReady=cup_ready.png\nX=5\nY=6\nContainerX=30\nContainerY=40\n"
        "ContainerW=50\nContainerH=60\nDummy=1\n";
    file.Parse(text.data(), text.size(), true);

    Item_t empty;
    empty.ReadSection(file.GetSection("Empty"));
    EXPECT_FALSE(empty.mInSet);
    EXPECT_EQ(empty.mImageFile, "cup");
    empty.LoadImages("");
    EXPECT_EQ(empty.mContainerRect, Kavo::Rect());
    EXPECT_FALSE(empty.HitContainer(30, 40));

    Item_t sized;
    sized.ReadSection(file.GetSection("Sized"));
    EXPECT_EQ(sized.mReadyImageFile, "cup_ready");
    EXPECT_EQ(sized.mX, 5);
    EXPECT_EQ(sized.mHomeY, 6);
    EXPECT_TRUE(sized.mDummy);
    EXPECT_TRUE(sized.mName.empty());
    sized.LoadImages("");
    // The sized container spans x 30 to 79 and y 40 to 99, so (79, 99) hits and (80, 99) is one
    // past.
    EXPECT_EQ(sized.mContainerRect, Kavo::Rect(30, 40, 50, 60));
    EXPECT_TRUE(sized.HitContainer(79, 99));
    EXPECT_FALSE(sized.HitContainer(80, 99));
}

// SaveState writes mFound, mInSet, mFindable and mIndex. LoadState reads them back into a fresh
// item in the same order. A negative index checks that the sign survives the round trip.
TEST_F(ItemTest, SavedStateReadsBackInOrder) {
    Item_t item;
    item.mFound = true;
    item.mInSet = false;
    item.mFindable = true;
    item.mIndex = -123456;
    Kavo::Buffer buffer;
    item.SaveState(&buffer);

    Item_t copy;
    copy.LoadState(&buffer);
    EXPECT_TRUE(copy.mFound);
    EXPECT_FALSE(copy.mInSet);
    EXPECT_TRUE(copy.mFindable);
    EXPECT_EQ(copy.mIndex, -123456);
}

}  // namespace
