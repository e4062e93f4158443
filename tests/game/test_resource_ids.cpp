/*
 * Tests the fixed table that ties each resource name to a numeric id, a kind and a load group, and
 * the global slots filled by taking a group's resources from a ResourceManager. Name lookup is
 * case-sensitive, and unknown names give 113, one past the last id. Each Take function copies the
 * manager's records into the slots of its group in id order and fails at the first name it lacks.
 * ReleaseResourceGroup empties that group's slots, and the fixture releases every group after each
 * test so filled slots do not carry over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/ResourceIds.h"
#include "graphics/Font.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceManager.h"

using namespace Kavo;

// Every id round-trips through its name and no two ids share one; lowercase or unknown names give
// 113, and ids outside 0..112 have no name.
TEST(ResourceIds, NamesAndIds) {
    EXPECT_EQ(ResourceIdByName("IMAGE_WINGS"), 55);
    EXPECT_EQ(ResourceIdByName("image_wings"), 113);
    EXPECT_EQ(ResourceIdByName(""), 113);
    EXPECT_EQ(ResourceIdByName("FONT_DEFAULT"), 0);
    EXPECT_EQ(ResourceIdByName("IMAGE_HELP_BACK"), 112);
    EXPECT_STREQ(ResourceIdName(113), "");
    EXPECT_STREQ(ResourceIdName(-1), "");
    EXPECT_STREQ(ResourceIdName(16), "IMAGE_CHECKBOX");
    std::set<std::string> seen;
    for (int id = 0; id < kResourceIdCount; ++id) {
        EXPECT_EQ(ResourceIdByName(ResourceIdName(id)), id) << id;
        EXPECT_TRUE(seen.insert(ResourceIdName(id)).second) << ResourceIdName(id);
    }
}

TEST(ResourceIds, KindsAndGroups) {
    // A kind follows the name prefix (FONT_, SOUND_, otherwise image), and the group counts of 12
    // + 2 + 99 cover all 113 ids.
    int counts[3] = {0, 0, 0};
    for (int id = 0; id < kResourceIdCount; ++id) {
        const ResourceIdEntry* e = ResourceIdInfo(id);
        ASSERT_NE(e, nullptr);
        counts[int(e->mGroup)]++;
        const std::string name = e->mName;
        const ResourceKind expected = name.rfind("FONT_", 0) == 0    ? ResourceKind::Font
                                      : name.rfind("SOUND_", 0) == 0 ? ResourceKind::Sound
                                                                      : ResourceKind::Image;
        EXPECT_EQ(e->mKind, expected) << name;
    }
    EXPECT_EQ(counts[int(ResourceGroup::Init)], 12);
    EXPECT_EQ(counts[int(ResourceGroup::TitleScreen)], 2);
    EXPECT_EQ(counts[int(ResourceGroup::Game)], 99);
    EXPECT_EQ(ResourceIdInfo(1)->mGroup, ResourceGroup::Init);  // FONT_TOLVANE comes with "Init"
    EXPECT_EQ(ResourceIdInfo(14)->mGroup, ResourceGroup::Game);  // the sounds with "Game"
    EXPECT_EQ(ResourceIdInfo(113), nullptr);
}

namespace {

// Reports zero width for every string and duplicates by copying, so font records need no font
// file.
class NullFont : public Font {
public:
    int StringWidth(const std::string&) override { return 0; }
    Font* Duplicate() override { return new NullFont(*this); }
};

// A manager whose records are made here rather than read from a manifest.
class TakeTest : public ::testing::Test {
protected:
    // The slots are global, so every group is released after each test to keep it from seeing the
    // previous test's pointers.
    void TearDown() override {
        for (ResourceGroup g : {ResourceGroup::Init, ResourceGroup::TitleScreen, ResourceGroup::Game})
            ReleaseResourceGroup(g);
    }
    // Registers a record under the resource's name and returns its font, so a test can compare a
    // filled slot with that exact pointer.
    Font* AddFont(const std::string& id) {
        auto* res = new ResourceManager::FontRes();
        res->mId = id;
        res->mFont = new NullFont();
        mgr.mFontMap[id] = res;
        return res->mFont;
    }
    MemoryImage* AddImage(const std::string& id) {
        auto* res = new ResourceManager::ImageRes();
        res->mId = id;
        // The images are owned by this vector; the manager's records only point at them.
        images.push_back(std::make_unique<MemoryImage>());
        res->mImage = images.back().get();
        mgr.mImageMap[id] = res;
        return images.back().get();
    }
    void AddSound(const std::string& id, int soundId) {
        auto* res = new ResourceManager::SoundRes();
        res->mId = id;
        res->mSoundId = soundId;
        mgr.mSoundMap[id] = res;
    }
    std::vector<std::unique_ptr<MemoryImage>> images;  // outlive the manager
    ResourceManager mgr{nullptr};
};

}  // namespace

TEST_F(TakeTest, TakingFillsTheSlotsAndReleasingClearsThem) {
    std::vector<Font*> fonts;
    // Ids 0..7 are the Init fonts and 8..11 the Init images; taking stores the very same pointers
    // in their slots.
    for (int id = 0; id < 8; ++id) fonts.push_back(AddFont(ResourceIdName(id)));
    std::vector<MemoryImage*> cursors;
    for (int id = 8; id < 12; ++id) cursors.push_back(AddImage(ResourceIdName(id)));
    ASSERT_TRUE(TakeInitResources(mgr));
    for (int id = 0; id < 8; ++id) EXPECT_EQ(ResourceFontById(id), fonts[size_t(id)]);
    for (int id = 8; id < 12; ++id) EXPECT_EQ(ResourceImageById(id), cursors[size_t(id - 8)]);

    AddImage("IMAGE_TITLE_BACK");
    AddImage("IMAGE_TITLE_PROGRESS");
    ASSERT_TRUE(TakeTitleScreenResources(mgr));
    EXPECT_NE(ResourceImageById(12), nullptr);
    // Releasing the title group empties ids 12 and 13 but leaves the Init slots filled.
    ReleaseResourceGroup(ResourceGroup::TitleScreen);
    EXPECT_EQ(ResourceImageById(12), nullptr);
    EXPECT_EQ(ResourceImageById(13), nullptr);
    EXPECT_EQ(ResourceFontById(0), fonts[0]);  // other groups keep theirs
}

TEST_F(TakeTest, AMissingNameStopsTheGroupAndKeepsEarlierSlots) {
    // Registers every Game resource except id 20; each sound gets 40 + id, so sound 14 carries 54.
    for (int id = 0; id < kResourceIdCount; ++id) {
        const ResourceIdEntry* e = ResourceIdInfo(id);
        if (e->mGroup != ResourceGroup::Game || id == 20) continue;  // IMAGE_BUTTON_BOARD missing
        if (e->mKind == ResourceKind::Sound) AddSound(e->mName, 40 + id);
        else AddImage(e->mName);
    }
    // Taking fails at id 20, keeps the slots filled before it, and leaves 20 and every later slot
    // empty.
    EXPECT_FALSE(TakeGameResources(mgr));
    EXPECT_EQ(ResourceById(14).mSoundId, 54);
    EXPECT_NE(ResourceImageById(19), nullptr);
    EXPECT_EQ(ResourceImageById(20), nullptr);
    EXPECT_EQ(ResourceImageById(21), nullptr);  // after the missing one: not taken
}

TEST(ResourceIds, OutsideTheTableGivesNothing) {
    // Negative, past-the-end and the most negative int ids all yield an empty slot: no image, no
    // font and sound id 0.
    for (int id : {-1, 113, 500, -2147483647 - 1}) {
        ResourceSlot slot = ResourceById(id);
        EXPECT_EQ(slot.mImage, nullptr) << id;
        EXPECT_EQ(slot.mFont, nullptr) << id;
        EXPECT_EQ(slot.mSoundId, 0) << id;
    }
}
