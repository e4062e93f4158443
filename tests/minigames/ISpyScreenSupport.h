#pragma once
// The hidden-object screen under test: the global room catalogue read from
// the fixtures, every picture made in memory, the effects' sounds and the
// screen's tips recorded, a board that records the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ISpyTestSupport.h"
#include "effects/EffectSound.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "graphics/DDInterface.h"
#include "graphics/rasteriser/Rasteriser.h"
#include "minigames/ISpy/ISpyWidget.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/RoomCatalogue.h"
#include "minigames/MiniGame.h"
#include "resources/ImagesManager.h"

namespace ispytest {

inline std::vector<std::string>& PlayedSounds() {
    static std::vector<std::string> sSounds;
    return sSounds;
}
inline void RecordSound(const std::string& name) { PlayedSounds().push_back(name); }

inline std::map<std::string, Kavo::MemoryImage*>& ResourceImages() {
    static std::map<std::string, Kavo::MemoryImage*> sImages;
    return sImages;
}
inline Kavo::MemoryImage* ResourceLookup(const std::string& name) {
    auto it = ResourceImages().find(name);
    return it == ResourceImages().end() ? nullptr : it->second;
}

class RecordingBoard : public Kavo::MiniGameListener {
public:
    void OnMiniGameFinished() override { finished++; }
    int finished = 0;
};

struct TipRequest {
    int tip, x, y;
    bool force, arrow;
};

// The screen with its tips recorded instead of opened.
class TestISpyWidget : public Kavo::ISpyWidget {
public:
    void ShowTip(int tip, int x, int y, bool force, bool arrow) override {
        mTips.push_back({tip, x, y, force, arrow});
    }
    std::vector<TipRequest> mTips;
};

class ScreenTest : public ISpyTest {
protected:
    void SetUp() override {
        ISpyTest::SetUp();
        static bool sTable = (Kavo::InitTriangleFuncTable(), true);  // transformed drawing
        (void)sTable;
        AddRoomImages();
        for (int n = 1; n <= 13; n++) app.mImages["roomC/i" + std::to_string(n)] = FakeImage{30, 30, 5};
        app.mImages["roomC/back"] = FakeImage{64, 48, 0};
        app.mImages["images/minigames/ispy1/ispypanel"] = FakeImage{900, 110, 0, 0xFF5A3A1A};
        app.mImages["images/minigames/ispy1/hintcells"] = FakeImage{132, 44, 0, 0xFF2A8C8C};
        app.mDDInterface = new Kavo::DDInterface(&app);
        app.mVSyncUpdates = true;  // the board hands out the fractional updates
        Kavo::SpriteCache::SetImagesManager(&images);
        sparkle.Create(8, 8);
        ResourceImages()["IMAGE_SPARKLE"] = &sparkle;
        Kavo::SetResourceImageLookup(ResourceLookup);
        PlayedSounds().clear();
        mOldHook = Kavo::SetEffectSoundHook(RecordSound);
        catalogue().Clear();
        catalogue().mDefinitions.clear();
        ASSERT_TRUE(catalogue().Load("rooms.txt"));
    }
    void TearDown() override {
        catalogue().Clear();
        catalogue().mDefinitions.clear();
        Kavo::SetEffectSoundHook(mOldHook);
        Kavo::SetResourceImageLookup(nullptr);
        ResourceImages().clear();
        Kavo::SpriteCache::FreeAll();
        Kavo::SpriteCache::SetImagesManager(nullptr);
        ISpyTest::TearDown();
    }
    static Kavo::RoomCatalogue& catalogue() { return Kavo::RoomCatalogue::Instance(); }

    // What the factory and the board do for a room game: build, listen, start.
    TestISpyWidget* StartGame(const char* roomSet) {
        auto* screen = new TestISpyWidget();
        catalogue().ActivateRooms({roomSet}, true);
        catalogue().SelectRoom(roomSet);
        catalogue().LoadActiveRooms();
        screen->listener = &board;
        screen->Start();
        return screen;
    }
    // A click on the opaque middle of the named item.
    static void ClickItem(Kavo::ISpyWidget& screen, const std::string& name, int clickCode = 1) {
        Kavo::Item_t* item = screen.mRoom->mItems.FindByName(name);
        ASSERT_NE(item, nullptr) << name;
        screen.MouseDown(item->mImageRect.mX + item->mImageRect.mWidth / 2,
                         item->mImageRect.mY + item->mImageRect.mHeight / 2, clickCode);
    }
    // Ticks with a whole fractional update each, as the board gives them.
    static void Run(Kavo::ISpyWidget& screen, int ticks) {
        for (int i = 0; i < ticks; i++) {
            screen.Update();
            screen.UpdateF(1.0f);
        }
    }
    // Runs until the screen's effects are gone (at most `limit` ticks).
    static int RunUntilEffectsEnd(Kavo::ISpyWidget& screen, int limit = 2000) {
        int ticks = 0;
        while (!screen.mEffects.IsEmpty() && ticks < limit) {
            Run(screen, 1);
            ticks++;
        }
        return ticks;
    }
    Kavo::Dialog* Message() { return app.GetDialog(Kavo::kRoomClearDialogId); }

    Kavo::ImagesManager images{&app};
    Kavo::MemoryImage sparkle;
    RecordingBoard board;
    Kavo::EffectSoundHook mOldHook = nullptr;
};

}  // namespace ispytest
