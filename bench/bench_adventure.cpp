// The adventure's map screen with the built content (main.pak of the build, or of
// $QUILLORY_BENCH_CONTENT): one update and one whole frame (sea, ripples, islands, mist,
// clouds, the person, the girl, the title strip, buttons and labels) through
// WidgetManager::DrawScreen and PresentFrame at 1024 x 768, in 2D and 3D mode;
// beside it pixman compositing the same pictures at the same places.
// Skipped when the content is not built.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchScreen.h"
#include "effects/SpriteDescription.h"
#include "game/GameApp.h"
#include "game/MapWidget.h"
#include "game/PersonCatalogue.h"
#include "game/ResourceIds.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/DisplayDevice.h"
#include "platform/TriangleDevice.h"
#include "resources/ImageLib.h"
#include "resources/ResourceManager.h"
#include "sound/SoundManager.h"
#include "ui/UiStyleRegistry.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kavo;
namespace fs = std::filesystem;

using benchscreen::kH;
using benchscreen::kW;
using benchscreen::SilentSounds;

// The game application without a window over main.pak, its resources
// loaded as the game loads them, a player in the adventure's first stage and
// the map screen entered.
struct MapScene {
    fs::path mOld = fs::current_path();
    fs::path mDir;
    std::unique_ptr<GameApp> mApp;
    std::unique_ptr<ResourceManager> mResources;
    std::unique_ptr<MapWidget_t> mMap;
    std::string mError;

    explicit MapScene(DDInterface* display) {
        const fs::path pak = benchscreen::ContentDir() / "main.pak";
        if (!fs::exists(pak)) {
            mError = "no " + pak.string() + " (build the content target)";
            return;
        }
        if (!benchscreen::OpenContentPak(pak.string())) {
            mError = "main.pak does not open";
            return;
        }
        // Everything comes from the archive: the working folder is empty.
        char pattern[] = "/tmp/quillory-bench-map-XXXXXX";
        mDir = mkdtemp(pattern);
        fs::current_path(mDir);
        mApp = std::make_unique<GameApp>();
        mApp->mBuildScreens = false;
        mApp->mDDInterface = display;  // for the 2D or 3D drawing paths; not owned here
        mApp->mWidth = kW;
        mApp->mHeight = kH;
        mApp->mSoundManager = new SilentSounds();  // owned by the application
        mApp->mAdventureStages.Load("stages/stages.txt");
        UiStyleRegistry::Global().Load("ui/interf.txt");
        ThePersonCatalogue().Load("data/Pers.txt");
        TermTable::Instance()->Load("termins.txt");
        mResources = std::make_unique<ResourceManager>(mApp.get());
        if (!mResources->ParseResourcesFile("properties\\resources.xml") || !mResources->LoadResources("Init") ||
            !TakeInitResources(*mResources) || !mResources->LoadResources("Game") ||
            !TakeGameResources(*mResources)) {
            mError = "resources: " + mResources->GetErrorText();
            return;
        }
        UsersManager& users = UsersManager::Instance();
        auto* player = new PlayerProfile();
        player->mName = "Bench";
        users.AddUser(player);
        users.mCurrentMode = 1;
        mApp->mGameMode = 1;
        users.SetStageSource([this] { return mApp->CurrentStageList(); });
        users.ResetProgress();
        mMap = std::make_unique<MapWidget_t>(mApp.get());
        SpriteCache::LoadAllImages();
        mMap->Resize(0, 0, kW, kH);
        mApp->mWidgetManager->AddWidget(mMap.get());
        mMap->OnEnter();
        for (int i = 0; i < 50; ++i) mMap->Update();
    }
    ~MapScene() {
        if (mApp != nullptr) {
            mApp->mWidgetManager->mImage = nullptr;
            mApp->mWidgetManager->RemoveAllWidgets(false, false);
            mMap.reset();
            mResources.reset();
            mApp->mDDInterface = nullptr;
            mApp.reset();
        }
        UsersManager::Release();
        TermTable::Release();
        fs::current_path(mOld);
        if (!mDir.empty()) fs::remove_all(mDir);
    }
};

// Arg 0: 2D mode; arg 1: 3D mode.
void BM_ScreenFrame_map(benchmark::State& state) {
    auto display = benchscreen::OpenDisplayOrSkip(state, state.range(0) != 0);
    if (display == nullptr) return;
    {
        MapScene scene(display.get());
        if (!scene.mError.empty()) {
            state.SkipWithError(scene.mError.c_str());
            return;
        }
        benchscreen::TimeFrames(state, *display, *scene.mApp->mWidgetManager, [&] { scene.mMap->Update(); });
    }
    benchscreen::CountFps(state);
    display.reset();
}
BENCHMARK(BM_ScreenFrame_map)->Name("BM_ScreenFrame/map")->Arg(0)->Arg(1)->ArgNames({"3D"})->Unit(benchmark::kMillisecond);

// A content picture as a premultiplied pixman image (none when the file
// does not load).
benchscreen::PixmanPicture FilePicture(const std::string& path) {
    std::unique_ptr<ImageLib::Image> image(ImageLib::LoadImageFile(path, false));
    if (image == nullptr) return benchscreen::PixmanPicture(nullptr, 0, 0);
    return benchscreen::PixmanPicture(image->mBits, image->mWidth, image->mHeight);
}

// pixman on the map's layers at their places: the sea strip and the ripple
// tile repeated over the screen, the islands, the mist band, two clouds, the
// person, one frame of the girl, the title strip and both scroll arrows.
void BM_ScreenFrame_map_pixman(benchmark::State& state) {
    const fs::path dir = benchscreen::ContentDir() / "content/pak/images/map";
    if (!fs::exists(dir / "back1.png")) {
        state.SkipWithError("the content is not built");
        return;
    }
    const benchscreen::PixmanPicture sea = FilePicture((dir / "sea.png").string()),
                                     waves = FilePicture((dir / "waves.png").string()),
                                     back = FilePicture((dir / "back1.png").string()),
                                     mist = FilePicture((dir / "mist.png").string()),
                                     cloud = FilePicture((dir / "cloud.png").string()),
                                     person = FilePicture((dir / "Lina.png").string()),
                                     girl = FilePicture((dir / "gerda.png").string()),
                                     frame = FilePicture((dir / "frame.png").string()),
                                     arrow1 = FilePicture((dir / "arrow1.png").string()),
                                     arrow2 = FilePicture((dir / "arrow2.png").string());
    std::vector<uint32_t> screen(size_t(kW) * kH);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, screen.data(), kW * 4);
    auto over = [dst](const benchscreen::PixmanPicture& p, int x, int y, int w = 0, int h = 0) {
        p.Over(dst, 0, 0, x, y, w > 0 ? w : p.mW, h > 0 ? h : p.mH);
    };
    int tick = 0;
    for (auto _ : state) {
        const int shift = tick++ % 256;
        for (int x = -shift; x < kW; x += sea.mW) over(sea, x, 0);
        for (int y = -shift / 4; y < kH; y += waves.mH)
            for (int x = -shift; x < kW; x += waves.mW) over(waves, x, y);
        over(back, 0, 0);
        for (int x = -shift * 2; x < kW; x += mist.mW) over(mist, x, 600);
        over(cloud, 200 + shift, 120);
        over(cloud, 600 - shift, 300);
        over(person, 250, 205);
        over(girl, 176, 352, 24, 72);
        over(frame, 0, 0);
        over(arrow1, 12, 360);
        over(arrow2, 964, 360);
        benchmark::DoNotOptimize(screen.data());
    }
    pixman_image_unref(dst);
    benchscreen::CountFps(state);
}
BENCHMARK(BM_ScreenFrame_map_pixman)->Name("BM_ScreenFrame/map/pixman")->Unit(benchmark::kMillisecond);

}  // namespace
