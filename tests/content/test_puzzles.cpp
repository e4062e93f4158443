// The picture puzzles of the built content: every type the stages name opens
// on its definition, the pictures divide evenly into their grids and fit the
// screen beside their thumbnails, and the finishing particles end.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "ContentTestUtil.h"
#include "app/KavoAppBase.h"
#include "effects/ParticleSystem.h"
#include "game/StageList.h"
#include "minigames/MinigameFactory.h"
#include "minigames/PuzzleCatalogue.h"
#include "minigames/PuzzleScreens.h"

namespace {

using namespace contenttest;
using namespace Kavo;

// Runs from the content folder so that relative paths like data/puzzles.txt resolve, sizes the app
// to a 1024 x 768 screen, and requires the catalogue to report exactly 8 definitions before any
// test runs.
class ContentPuzzles : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::current_path(PakDir());
        app.mWidth = 1024;
        app.mHeight = 768;
        ASSERT_EQ(PuzzleCatalogue::Load("data/puzzles.txt"), 8);
    }
    void TearDown() override {
        // The catalogue is loaded through a static call, so teardown loads it again with an empty
        // path rather than leaving this test's definitions for the next one.
        PuzzleCatalogue::Load("");
        TempDirTest::TearDown();
    }
    KavoAppBase app;
};

// What a screen shows, whatever its board.
struct Shown {
    const PuzzleDefinition* def = nullptr;
    int originX = 0, originY = 0;
    Image* picture = nullptr;
    MemoryImage* thumbnail = nullptr;
    float thumbX = 0, thumbY = 0;
};

// Casts the game to one screen class and copies what it shows into `out`; a game of another class
// gives false, so a wrong kind in the case table fails the assertion instead of reading the wrong
// members.
template <class Screen>
bool Read(MiniGame* game, Shown& out) {
    auto* s = dynamic_cast<Screen*>(game);
    if (s == nullptr) return false;
    out = {s->definition, s->board.originX, s->board.originY, s->picture.get(), s->thumbnail.mImage,
           s->thumbnail.mX, s->thumbnail.mY};
    return true;
}

}  // namespace

TEST_F(ContentPuzzles, EveryPictureTypeOpensAndFitsTheScreen) {
    struct Case {
        int type;
        const char* kind;
    } cases[] = {{0, "jigsaw"},  {1, "jigsaw"},  {2, "fifteen"}, {3, "fifteen"},
                 {5, "anyswap"}, {6, "anyswap"}, {7, "anyswap"}, {8, "anyswap"}};
    // Rotate is added as a bool, so each counter is the number of turning definitions of its kind.
    int turningAnySwap = 0, turningJigsaw = 0;
    for (const Case& c : cases) {
        std::unique_ptr<MiniGame> game(MinigameFactory::Create(c.type));
        ASSERT_NE(game, nullptr) << "type " << c.type;
        Shown s;
        const std::string kind = c.kind;
        // Any kind other than jigsaw or anyswap is read as the fifteen screen.
        ASSERT_TRUE(kind == "jigsaw" ? Read<PuzzleWidjet_t>(game.get(), s)
                    : kind == "anyswap" ? Read<PuzzleAnyWidjet_t>(game.get(), s)
                                        : Read<P15Widjet_t>(game.get(), s))
            << "type " << c.type;
        const PuzzleDefinition& def = *s.def;
        ASSERT_NE(s.picture, nullptr) << def.name;
        ASSERT_NE(s.thumbnail, nullptr) << def.name << ": no thumbnail";
        const int w = s.picture->GetWidth(), h = s.picture->GetHeight();
        EXPECT_EQ(w % def.Cols, 0) << def.name;
        EXPECT_EQ(h % def.Rows, 0) << def.name;
        // The board plus its 10-pixel shadow must fit: origin 200 and width 800 end at 1010,
        // inside 1024; width 816 would end at 1026 and fail.
        EXPECT_LE(s.originX + w + 10, 1024) << def.name;  // the shadow too
        EXPECT_LE(s.originY + h + 10, 768) << def.name;
        // The thumbnail must end at or before the board's left edge: thumbX 20 and width 150 end
        // at 170, so the origin must be at least 170.
        EXPECT_LE(int(s.thumbX) + s.thumbnail->GetWidth(), s.originX) << def.name;
        // Equal piece sides: 600 / 6 and 400 / 4 both give 100.
        if (def.Rotate) EXPECT_EQ(w / def.Cols, h / def.Rows) << def.name << ": turning pieces are square";
        if (kind == "fifteen") {
            EXPECT_GE(def.Rows, 3) << def.name;
            EXPECT_GE(def.Cols, 3) << def.name;
            EXPECT_FALSE(def.Rotate) << def.name << ": a turning fifteen-puzzle takes no moves";
        }
        if (kind == "anyswap") turningAnySwap += def.Rotate;
        if (kind == "jigsaw") turningJigsaw += def.Rotate;
    }
    // Of jigsaw types 0 and 1 exactly one turns, and of anyswap types 5 to 8 exactly two.
    EXPECT_EQ(turningJigsaw, 1);
    EXPECT_EQ(turningAnySwap, 2);
}

// The board opens a level's minigame when the story pages before the level
// end: a game of a level without story pages is never played.
TEST_F(ContentPuzzles, TheAdventureOffersEveryMinigameAfterStoryPages) {
    StageList stages;
    stages.Load("stages/stages.txt");
    std::set<int> types;
    for (const auto& stage : stages.mStages)
        for (const StageGame& g : stage->mGames) {
            EXPECT_TRUE(stage->HasDialogBefore(g.mLevel)) << "level " << g.mLevel + 1 << " of " << stage->mName;
            // Only games that have story pages before them are collected, so the loop below fails
            // for any type 0 to 15 reached only through a level without them.
            if (stage->HasDialogBefore(g.mLevel)) types.insert(g.mMiniGame);
        }
    for (int type = 0; type <= 15; ++type) EXPECT_TRUE(types.count(type)) << "type " << type;
}

// Every shipped scene, run for ten seconds: its live particles stay far
// below the budget that stops a damaged scene.
TEST_F(ContentPuzzles, EveryShippedSceneStaysFarBelowTheParticleBudget) {
    int scenes = 0;
    for (const auto& entry : fs::directory_iterator(PakDir() / "particles")) {
        // Only .ini scenes are run, and highscores.ini is left out.
        if (entry.path().extension() != ".ini" || entry.path().stem() == "highscores") continue;
        ParticleSystem scene;
        scene.Load("particles/" + entry.path().filename().string());
        scene.SetPosition(512, 384);
        int peak = 0;
        // At most 1000 ticks, stopping early once the scene reports it is finished; the peak is
        // the highest live count seen after any tick.
        for (int tick = 0; tick < 1000 && !scene.IsFinished(); ++tick) {
            scene.UpdateF(1.0f);
            scene.Update();
            peak = std::max(peak, scene.LiveParticles());
        }
        EXPECT_LT(peak, ParticleSystem::kMaxSceneParticles / 10) << entry.path().filename();
        ++scenes;
    }
    // Requiring more than 10 scenes keeps an empty or misplaced particles folder from passing with
    // no checks.
    EXPECT_GT(scenes, 10);
}

TEST_F(ContentPuzzles, TheFinishingParticlesEndInAboutTwoSeconds) {
    ParticleSystem scene;
    scene.Load("particles/finishpuzzle.ini");
    ASSERT_GT(scene.EmitterCount(), 0);
    scene.SetPosition(512, 384);
    int ticks = 0;
    // The 1000-tick cap stops a scene that never finishes, and the resulting count of 1000 then
    // fails the upper bound of 300.
    while (!scene.IsFinished() && ticks < 1000) {
        scene.UpdateF(1.0f);
        scene.Update();
        ++ticks;
    }
    EXPECT_GE(ticks, 100);
    EXPECT_LE(ticks, 300);
}
