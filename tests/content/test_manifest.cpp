// The resource manifest of main.pak, read and loaded as the game does: the
// groups in the game's order, every id of the resource table taken into its
// slot, and the shapes the readers of each picture rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "ContentTestUtil.h"
#include "app/KavoAppBase.h"
#include "graphics/MemoryImage.h"
#include "game/ResourceIds.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "sound/SoundManager.h"

namespace {

using namespace contenttest;
using namespace Kavo;

// Sound resources are only counted: the game plays nothing through the
// framework's sound manager.
class CountingSounds : public DSoundManager {
public:
    CountingSounds() : DSoundManager(nullptr, false) {}
    int GetFreeSoundId() override { return mNext < 256 ? mNext : -1; }
    bool LoadSoundAt(int id, const std::string& name) override {
        mNames[id] = name;
        mNext = id + 1;
        return true;
    }
    bool SetBaseVolume(int, double) override { return true; }
    bool SetBasePan(int, int) override { return true; }
    void ReleaseSound(int) override {}
    std::map<int, std::string> mNames;
    int mNext = 1;
};

class Manifest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Everything comes from the archive: the working folder is empty.
        ASSERT_TRUE(GetPakInterface() != nullptr || (mPak = std::make_unique<PakInterface>()));
        ASSERT_NE(GetPakInterface(), nullptr);
        ASSERT_TRUE(GetPakInterface()->AddPakFile((BuildDir() / "main.pak").string()));
        fs::current_path(mDir);
        app.mSoundManager = sounds;
    }
    std::unique_ptr<PakInterface> mPak;
    KavoAppBase app;
    CountingSounds* sounds = new CountingSounds();  // owned by app
};

MemoryImage* Img(int id) { return dynamic_cast<MemoryImage*>(ResourceImageById(id)); }

// Nine-part frames are cut in equal thirds, and the middle row and column
// repeat, so every column of the middle third of the rows is one colour
// from top to bottom, and every row of the middle third of the columns.
void ExpectNinePart(const char* name) {
    SCOPED_TRACE(name);
    MemoryImage* img = Img(ResourceIdByName(name));
    ASSERT_NE(img, nullptr);
    const int w = img->GetWidth(), h = img->GetHeight();
    EXPECT_EQ(w % 3, 0);
    EXPECT_EQ(h % 3, 0);
    const uint32_t* bits = img->GetBits();
    int uneven = 0;
    for (int x = 0; x < w; ++x)
        for (int y = h / 3 + 1; y < 2 * h / 3; ++y)
            if (bits[y * w + x] != bits[(h / 3) * w + x]) ++uneven;
    for (int y = 0; y < h; ++y)
        for (int x = w / 3 + 1; x < 2 * w / 3; ++x)
            if (bits[y * w + x] != bits[y * w + w / 3]) ++uneven;
    EXPECT_EQ(uneven, 0);
}

TEST_F(Manifest, GroupsLoadInTheGamesOrderAndFillEverySlot) {
    ResourceManager mgr(&app);
    ASSERT_TRUE(mgr.ParseResourcesFile("properties\\resources.xml")) << mgr.GetErrorText();
    ASSERT_TRUE(mgr.LoadResources("Init")) << mgr.GetErrorText();
    ASSERT_TRUE(TakeInitResources(mgr)) << mgr.GetErrorText();
    ASSERT_TRUE(mgr.LoadResources("TitleScreen")) << mgr.GetErrorText();
    ASSERT_TRUE(TakeTitleScreenResources(mgr)) << mgr.GetErrorText();
    mgr.StartLoadResources("Game");
    int loaded = 0;
    while (mgr.LoadNextResource()) ++loaded;
    ASSERT_FALSE(mgr.HadError()) << mgr.GetErrorText();
    EXPECT_EQ(loaded, mgr.GetNumResources("Game"));
    ASSERT_TRUE(TakeGameResources(mgr)) << mgr.GetErrorText();
    EXPECT_TRUE(mgr.LoadResources("Tolvane")) << mgr.GetErrorText();
    EXPECT_EQ(mgr.GetNumResources("Init"), 12);
    EXPECT_EQ(mgr.GetNumResources("TitleScreen"), 2);
    EXPECT_EQ(mgr.GetNumResources("Game"), 99);

    for (int id = 0; id < kResourceIdCount; ++id) {
        const ResourceIdEntry* e = ResourceIdInfo(id);
        ResourceSlot slot = ResourceById(id);
        if (e->mKind == ResourceKind::Font) EXPECT_NE(slot.mFont, nullptr) << e->mName;
        if (e->mKind == ResourceKind::Image) EXPECT_NE(slot.mImage, nullptr) << e->mName;
        if (e->mKind == ResourceKind::Sound) EXPECT_GT(slot.mSoundId, 0) << e->mName;
    }

    // Shapes the readers rely on.
    for (const char* cursor : {"IMAGE_CUSTOM_POINTER", "IMAGE_CUSTOM_HAND", "IMAGE_CUSTOM_DRAGGING", "IMAGE_CUSTOM_TEXT"}) {
        MemoryImage* c = Img(ResourceIdByName(cursor));
        ASSERT_NE(c, nullptr) << cursor;
        EXPECT_LE(c->GetWidth(), 64) << cursor;
        EXPECT_LE(c->GetHeight(), 64) << cursor;
        // The hot spot is the centre: something is drawn there.
        EXPECT_NE(c->GetBits()[(c->GetHeight() / 2) * c->GetWidth() + c->GetWidth() / 2] >> 24, 0u) << cursor;
    }
    struct Size {
        const char* name;
        int w, h;
    } sizes[] = {{"IMAGE_OVER", 58, 69},       {"IMAGE_BLINK_COLL", 58, 69}, {"IMAGE_MAP_BACK1", 1024, 768},
                 {"IMAGE_MAP_BACK2", 1024, 768}, {"IMAGE_GAME_BACK", 1024, 768}, {"IMAGE_TITLE_BACK", 1024, 768}};
    for (const Size& s : sizes) {
        MemoryImage* img = Img(ResourceIdByName(s.name));
        ASSERT_NE(img, nullptr) << s.name;
        EXPECT_EQ(img->GetWidth(), s.w) << s.name;
        EXPECT_EQ(img->GetHeight(), s.h) << s.name;
    }
    MemoryImage* sparkle = Img(ResourceIdByName("IMAGE_SPARKLE"));
    EXPECT_LT(sparkle->GetWidth(), 40);
    EXPECT_LT(sparkle->GetHeight(), 50);
    // Two halves, three cells, two columns, three columns.
    EXPECT_EQ(Img(ResourceIdByName("IMAGE_CHECKBOX"))->GetWidth(), 2 * Img(ResourceIdByName("IMAGE_CHECKBOX"))->GetHeight());
    EXPECT_EQ(Img(ResourceIdByName("IMAGE_SLIDER_TRACK"))->GetWidth() % 3, 0);
    EXPECT_EQ(Img(ResourceIdByName("IMAGE_POLLEN"))->GetWidth(), 2 * Img(ResourceIdByName("IMAGE_POLLEN"))->GetHeight());
    EXPECT_EQ(Img(ResourceIdByName("IMAGE_GAMETYPE"))->GetWidth() % 3, 0);
    for (const char* frame : {"IMAGE_DIALOG_BOX", "IMAGE_DIALOG_SELECTUSER", "IMAGE_DIALOG_USER", "IMAGE_DIALOG",
                              "IMAGE_DIALOG_RECT", "IMAGE_TIP"})
        ExpectNinePart(frame);

    // The two map halves join without a seam: the right edge of each half
    // continues at the left edge of the next.
    MemoryImage* m1 = Img(ResourceIdByName("IMAGE_MAP_BACK1"));
    MemoryImage* m2 = Img(ResourceIdByName("IMAGE_MAP_BACK2"));
    auto seam = [](MemoryImage* a, MemoryImage* b) {
        int worst = 0;
        for (int y = 0; y < 768; ++y) {
            uint32_t p = a->GetBits()[y * 1024 + 1023], q = b->GetBits()[y * 1024];
            for (int s = 0; s < 24; s += 8) worst = std::max(worst, std::abs(int((p >> s) & 255) - int((q >> s) & 255)));
        }
        return worst;
    };
    EXPECT_LE(seam(m1, m2), 24);
    EXPECT_LE(seam(m2, m1), 24);

    // The two sound resources load from the loose sounds folder.
    EXPECT_EQ(sounds->mNames.size(), 2u);

    mgr.DeleteResources("");
    for (ResourceGroup g : {ResourceGroup::Init, ResourceGroup::TitleScreen, ResourceGroup::Game}) ReleaseResourceGroup(g);
}

}  // namespace
