// The main menu on the bundled content (main.pak of the build): one whole
// frame (the menu's update tick, WidgetManager::DrawScreen and PresentFrame)
// at 1024 x 768 in 2D and 3D mode, for the menu itself and for the two halves
// of a screen switch (the black rising over the copy of the last frame, and
// falling over the menu); beside pixman compositing the same pictures.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchScreen.h"
#include "effects/EffectWings.h"
#include "effects/SpriteDescription.h"
#include "game/GameApp.h"
#include "game/IceWidget.h"
#include "game/MainScreen.h"
#include "game/ResourceIds.h"
#include "game/UsersManager.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/DisplayDevice.h"
#include "platform/TriangleDevice.h"
#include "resources/ResourceManager.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kavo;
namespace fs = std::filesystem;

using benchscreen::kH;
using benchscreen::kW;
using benchscreen::SilentSounds;

// The game application without a window over the bundled content, its
// resources loaded as the game loads them, a player, and the main menu shown.
struct MenuScene {
    fs::path mOld = fs::current_path();
    std::unique_ptr<GameApp> mApp;
    std::unique_ptr<BaseDialogWidget> mOther;  // the screen a switch goes to
    bool mOk = false;
    std::string mError = "no main.pak (build the content target, or set QUILLORY_BENCH_CONTENT)";

    MenuScene() {
        const fs::path dir = benchscreen::ContentDir();
        if (!fs::exists(dir / "main.pak")) return;
        if (!benchscreen::OpenContentPak((dir / "main.pak").string())) return;
        mError = "the content's resources do not load";
        fs::current_path(dir);
        mApp = std::make_unique<GameApp>();
        mApp->mBuildScreens = false;
        mApp->mIsWindowed = true;
        if (mApp->mSoundManager == nullptr) mApp->mSoundManager = new SilentSounds();  // the application's
        mApp->InitHook();
        mApp->LoadResourceManifest();
        ResourceManager& resources = *mApp->mResourceManager;
        if (!resources.LoadResources("Init") || !TakeInitResources(resources) ||
            !resources.LoadResources("TitleScreen") || !TakeTitleScreenResources(resources) ||
            !resources.LoadResources("Game") || !TakeGameResources(resources)) {
            mError += ": " + resources.GetErrorText();
            return;
        }
        UsersManager& users = UsersManager::Instance();
        auto* player = new PlayerProfile();
        player->mName = "Bench";
        users.AddUser(player);
        mApp->mMainScreen = new MainScreen(mApp.get());
        mApp->mMainScreen->Resize(0, 0, kW, kH);
        static_cast<MainScreen*>(mApp->mMainScreen)->mAskForName = false;
        mOther = std::make_unique<BaseDialogWidget>(1, false);
        mApp->mHighScores = mOther.get();
        mApp->mIceWidget = new IceWidget(mApp.get());
        mApp->mIceWidget->Resize(0, 0, kW, kH);
        mApp->mWidgetManager->AddWidget(mApp->mMainScreen);
        mApp->mIncoming = mApp->mMainScreen;
        mOk = true;
    }
    ~MenuScene() {
        if (mApp != nullptr) {
            mApp->mWidgetManager->mImage = nullptr;
            mApp->mWidgetManager->RemoveAllWidgets(false, false);
            mApp->mHighScores = nullptr;
            for (ResourceGroup g : {ResourceGroup::Init, ResourceGroup::TitleScreen, ResourceGroup::Game})
                ReleaseResourceGroup(g);
            mApp.reset();
        }
        UsersManager::Release();
        fs::current_path(mOld);
    }
    MainScreen* Menu() { return static_cast<MainScreen*>(mApp->mMainScreen); }
};

// Arg 0: 2D (0) or 3D (1). Arg 1: the menu (0), the black rising over the
// last frame's copy (1), the black falling over the menu (2); the cover is
// held at the middle of its fade.
void BM_ScreenFrame(benchmark::State& state) {
    const bool is3D = state.range(0) != 0;
    const int phase = int(state.range(1));
    auto display = benchscreen::OpenDisplayOrSkip(state, is3D);
    if (display == nullptr) return;
    {
        MenuScene scene;
        if (!scene.mOk) {
            state.SkipWithError(scene.mError.c_str());
            return;
        }
        WidgetManager* manager = scene.mApp->mWidgetManager;
        manager->mImage = display->GetScreenImage();
        for (int i = 0; i < 200; ++i) manager->UpdateFrame();  // clouds, butterflies and a wings scene running
        manager->DrawScreen();
        IceWidget* ice = scene.mApp->mIceWidget;
        if (phase >= 1) scene.mApp->SwitchScreen(2);
        if (phase == 2) {
            scene.mApp->SwitchScreen(30);  // back to the menu
            while (ice->mState == 0) manager->UpdateFrame();
        }
        for (auto _ : state) {
            if (phase >= 1) {
                ice->mOverlay.mAlpha = 128;
                ice->mOverlay.mDone = false;
            }
            manager->UpdateFrame();
            manager->DrawScreen();
            display->PresentFrame();
        }
        if (phase == 1 && ice->mLastFrame == nullptr) state.SkipWithError("the cover has no copy of the frame");
        manager->mImage = nullptr;
    }
    benchscreen::CountFps(state);
    display.reset();
}
BENCHMARK(BM_ScreenFrame)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"3D", "phase"})
    ->Unit(benchmark::kMillisecond);

// A resource picture's pixels, premultiplied for pixman.
benchscreen::PixmanPicture ResourcePicture(Image* image) {
    auto* memory = dynamic_cast<MemoryImage*>(image);
    if (memory == nullptr) return benchscreen::PixmanPicture(nullptr, 0, 0);
    return benchscreen::PixmanPicture(memory->GetBits(), memory->GetWidth(), memory->GetHeight());
}

// The menu's pictures composited by pixman where the menu draws them: the
// background copied, the two cloud bands tiled, the title, the butterflies,
// the heroine and the six buttons blended (no text: pixman draws none); with
// Arg 1 the frame of the black rising over a copy: the copy and the black.
void BM_ScreenFramePixman(benchmark::State& state) {
    const bool cover = state.range(0) != 0;
    MenuScene scene;
    if (!scene.mOk) {
        state.SkipWithError("no bundled content (build the content target, or set QUILLORY_BENCH_CONTENT)");
        return;
    }
    auto image = [](const char* name) { return ResourceImageById(ResourceIdByName(name)); };
    const benchscreen::PixmanPicture back = ResourcePicture(image("IMAGE_GAME_BACK")),
                                     clouds1 = ResourcePicture(image("IMAGE_MAIN_CLOUDS1")),
                                     clouds2 = ResourcePicture(image("IMAGE_MAIN_CLOUDS2")),
                                     title = ResourcePicture(image("IMAGE_MAIN_TITLE")),
                                     girl = ResourcePicture(image("IMAGE_MAIN_GIRL1")),
                                     button = ResourcePicture(image("IMAGE_BUTTON_PLAY"));
    MainScreen* menu = scene.Menu();
    const benchscreen::PixmanPicture wings1 =
        ResourcePicture(menu->mWings1.mSprite != nullptr ? menu->mWings1.mSprite->mImage : nullptr);
    const benchscreen::PixmanPicture wings2 =
        ResourcePicture(menu->mWings2.mSprite != nullptr ? menu->mWings2.mSprite->mImage : nullptr);
    std::vector<uint32_t> screen(size_t(kW) * kH, 0);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, screen.data(), kW * 4);
    std::vector<uint32_t> copyBits(size_t(kW) * kH, 0xFF808080u);
    pixman_image_t* copy = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, copyBits.data(), kW * 4);
    const pixman_color_t black{0, 0, 0, 0x8080};
    pixman_image_t* shade = pixman_image_create_solid_fill(&black);
    int offset = 0;
    for (auto _ : state) {
        if (cover) {
            pixman_image_composite32(PIXMAN_OP_SRC, copy, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
            pixman_image_composite32(PIXMAN_OP_OVER, shade, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        } else {
            offset = (offset + 1) % 512;
            if (back.mImage != nullptr)
                pixman_image_composite32(PIXMAN_OP_SRC, back.mImage, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
            for (int x = offset - 512; x < kW; x += 512) {
                clouds1.Over(dst, 0, 0, x, 30, 512, 160);
                clouds2.Over(dst, 0, 0, x, 160, 512, 140);
            }
            title.Over(dst, 0, 0, 24, 24, title.mW, title.mH);
            wings1.Over(dst, 0, 0, 852, 380, 64, 56);
            girl.Over(dst, 0, 0, 660, 240, girl.mW, girl.mH);
            wings2.Over(dst, 0, 0, 696, 450, 64, 56);
            for (int i = 0; i < 6; ++i) button.Over(dst, 0, 0, 140, 200 + 76 * i, 260, 56);
        }
        benchmark::DoNotOptimize(screen.data());
    }
    for (pixman_image_t* p : {dst, copy, shade}) pixman_image_unref(p);
    benchscreen::CountFps(state);
}
BENCHMARK(BM_ScreenFramePixman)->Arg(0)->Arg(1)->ArgNames({"cover"})->Unit(benchmark::kMillisecond);

}  // namespace
