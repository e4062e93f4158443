// The board screen in play on a 144-tile board: one whole frame (background,
// tiles, HUD strips, labels and buttons) through WidgetManager::DrawScreen and
// PresentFrame at 1024 x 768 in 2D and 3D mode, to set beside BM_GameFrame
// (the same background and 144 tiles drawn directly); and one update tick
// with tile, score and selection effects running.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "BenchScreen.h"
#include "board/Backgrounds.h"
#include "board/BoardWidjet.h"
#include "board/Tileset.h"
#include "game/GameApp.h"
#include "game/UsersManager.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/DisplayDevice.h"
#include "platform/TriangleDevice.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kavo;
namespace fs = std::filesystem;

using benchscreen::kH;
using benchscreen::kW;

// Red follows x*4 and green y*3, with blue fixed at 0x40. With edges, the 6 left columns and the
// rows where y > h-6 get alpha 96. For a 58 x 69 face that is x 0..5 and y 64..68.
std::unique_ptr<MemoryImage> MakeImage(int w, int h, bool edges) {
    auto image = std::make_unique<MemoryImage>();
    std::vector<uint32_t> bits(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t a = edges && (x < 6 || y > h - 6) ? 96 : 255;
            bits[size_t(y) * size_t(w) + size_t(x)] = (a << 24) | uint32_t(((x * 4) & 255) << 16 | ((y * 3) & 255) << 8 | 0x40);
        }
    image->SetBits(bits.data(), w, h);
    return image;
}

// The game application without a window, a player in free play and the
// board screen in play on the 144-tile layout of the board tests.
struct Scene {
    fs::path mOld = fs::current_path();
    fs::path mDir;
    std::unique_ptr<GameApp> mApp;
    BoardWidjet_t* mBoard = nullptr;
    std::vector<std::unique_ptr<MemoryImage>> mImages;

    Scene() {
        char pattern[] = "/tmp/quillory-bench-board-XXXXXX";
        mDir = mkdtemp(pattern);
        const fs::path source = QUILLORY_SOURCE_DIR;
        // The application's loaders read relative paths, so the needed UI texts, the layout and
        // two written stage files go into a temporary folder made current below.
        fs::create_directories(mDir / "ui");
        fs::create_directories(mDir / "Layouts");
        fs::create_directories(mDir / "stages");
        for (const char* f : {"board.txt", "LevelName.txt", "flywindowUI.txt", "OneParaLeft.txt", "LoseGameUI.txt"})
            fs::copy(source / "data/text/ui" / f, mDir / "ui" / f);
        fs::copy(source / "tests/data/board/Layouts/five144.lay", mDir / "Layouts/five144.lay");
        std::ofstream(mDir / "stages/stages.txt") << "[Stages]\nS01=stages/s.txt\n";
        // One stage with one level on five144.lay.
        std::ofstream(mDir / "stages/s.txt") << "[Main]\nBack=b\n[Level01]\nLayout=five144.lay\nTime=20\n";
        fs::current_path(mDir);
        mApp = std::make_unique<GameApp>();
        mApp->mBuildScreens = false;
        mApp->mSimpleStages.Load("stages/stages.txt");
        mApp->mGameMode = 0;
        TilesetRegistry& sets = GetTilesetRegistry();
        sets.Clear();
        sets.Add(Tileset::MakeDefault());
        sets.Select(0);
        // Every face gets a generated 58 x 69 picture, so no image files are read.
        for (int i = 0; i < sets.Get(0)->FaceCount(); ++i) sets.Get(0)->Face(i)->faceImage = MakeImage(58, 69, true);
        GetBoardModel().Init();
        UsersManager& users = UsersManager::Instance();
        auto* player = new PlayerProfile();
        player->mName = "Bench";
        users.AddUser(player);
        users.mCurrentMode = 0;
        users.SetStageSource([this] { return mApp->CurrentStageList(); });
        users.ResetProgress();
        // Marks every tip of the current mode as already shown.
        for (bool& shown : users.CurrentMode()->mTipsShown) shown = true;
        // mImages owns the background and HUD pictures; the backgrounds and strips keep only raw
        // pointers to them.
        mImages.push_back(MakeImage(kW, kH, false));
        TheBackgrounds().mCurrent.SetImage(mImages.back().get());
        mBoard = new BoardWidjet_t(mApp.get());
        // Sound calls are stubbed: play returns 0 and nothing is ever playing.
        mBoard->mPlaySound = [](const std::string&) { return 0; };
        mBoard->mIsSoundPlaying = [](int) { return false; };
        for (FadingPicture& strip : mBoard->mHudPictures) {
            mImages.push_back(MakeImage(kW, 60, false));
            strip.SetImage(mImages.back().get());
        }
        // Moves the second HUD strip to the bottom 60 rows (y 708).
        mBoard->mHudPictures[1].mY = kH - 60;
        mBoard->Resize(0, 0, kW, kH);
        mApp->mWidgetManager->AddWidget(mBoard);
        mBoard->OnEnter();
        // The board is brought into play in steps. First 150 updates. Then the level-name dialog
        // is answered with button 0. Then up to 400 updates until mState is 3, the state the frame
        // benchmark checks. Then 300 more updates.
        for (int i = 0; i < 150; ++i) mBoard->Update();
        mBoard->DialogButtonClicked(BoardWidjet_t::kDlgLevelName, 0);
        for (int i = 0; i < 400 && mBoard->mState != 3; ++i) mBoard->Update();
        for (int i = 0; i < 300; ++i) mBoard->Update();  // the labels faded in
    }
    ~Scene() {
        // The screen image is detached and the widgets removed before the board is deleted, so the
        // manager keeps no pointer to freed widgets. Dialogs in mDialogMap are deleted here by
        // hand.
        mApp->mWidgetManager->mImage = nullptr;
        mApp->mWidgetManager->RemoveAllWidgets(false, false);
        delete mBoard;
        for (auto& [id, dialog] : mApp->mDialogMap) delete dialog;
        mApp->mDialogMap.clear();
        TheBackgrounds().mCurrent.SetImage(nullptr);
        GetTilesetRegistry().Clear();
        mImages.clear();  // before the application they are registered with
        mApp.reset();
        UsersManager::Release();
        fs::current_path(mOld);
        fs::remove_all(mDir);
    }
};

// Arg 0: 2D mode; arg 1: 3D mode.
void BM_BoardScreenFrame(benchmark::State& state) {
    auto display = benchscreen::OpenDisplayOrSkip(state, state.range(0) != 0);
    if (display == nullptr) return;
    {
        Scene scene;
        // Frames are only timed on the full board in play; anything else is reported as skipped.
        if (scene.mBoard->mState != 3 || scene.mBoard->GetLayout().GetTilesPresent() != 144) {
            state.SkipWithError("the board is not in play with 144 tiles");
            return;
        }
        // MarkDirty each frame makes the board redraw every frame.
        benchscreen::TimeFrames(state, *display, *scene.mApp->mWidgetManager, [&] { scene.mBoard->MarkDirty(); });
    }
    benchscreen::CountFps(state);
    display.reset();
}
BENCHMARK(BM_BoardScreenFrame)->Arg(0)->Arg(1)->ArgNames({"3D"})->Unit(benchmark::kMillisecond);

// One update tick in play while a pair's effects (fading faces, particle
// scenes, rising numbers) and a hint mark run.
void BM_BoardScreenUpdate(benchmark::State& state) {
    // No display is opened: only Update is timed.
    Scene scene;
    BoardWidjet_t& board = *scene.mBoard;
    Layout_t& model = board.GetLayout();
    int tick = 0;
    for (auto _ : state) {
        // Every 50 ticks (0, 50, 100, ...) new effects start on tiles 0 and 1: a fade over 20, a
        // multiply effect and a rising score of 150.
        if (tick++ % 50 == 0) {
            for (int t = 0; t < 2; ++t) {
                const CellRecord* c = model.Tile(t);
                board.FadeTile(c, 0, 20);
                board.mTileEffects.Add(new EffectMultiply(int(c->x), int(c->y), -1), 0);
                board.mScoreEffects.Add(new ScoreEffect2({150, int(c->x), int(c->y)}), 0);
            }
            // Cleared first, so only one hint mark on tile 3 runs at a time.
            board.mSelectionEffects.Clear();
            board.mSelectionEffects.Add(new HintEffect(model.Tile(3)->x, model.Tile(3)->y), 0);
        }
        board.Update();
    }
}
BENCHMARK(BM_BoardScreenUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
