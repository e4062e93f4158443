// Particle scenes: loading order, lines, restarts, finishing, drawing, and
// that a scene never disturbs the game's random numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectsTestUtil.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemListener.h"
#include "platform/CrtRand.h"

using Kavo::ParticleSystem;

namespace {

// Keeps only which emitter reported, in call order.
struct Recorder : Kavo::ParticleSystemListener {
    std::vector<int> indexes;
    void OnEmitterProgress(int index, float) override { indexes.push_back(index); }
};

// Four particles that live 100 seconds, far longer than any test here runs.
const char* const kLongLife = "NUMBER=0,4\r\nEMISSION_RANGE=0,1\r\nLIFE=0,100\r\n";

class ParticleSystemTest : public fxtest::EffectsTest {};

}  // namespace

TEST_F(ParticleSystemTest, ItemsInNameOrderAndListenerIndexes) {
    ParticleSystem scene;
    // Items load in string order of their section names, so Item10 comes before Item2; [Main] Time
    // sets the emission period, checked here on the last emitter.
    scene.Load(Ini("[Item2]\r\nShape=2\r\n[Item10]\r\nShape=10\r\n[Item1]\r\nShape=1\r\n[Main]\r\nTime=3\r\n"));
    ASSERT_EQ(scene.EmitterCount(), 3);
    EXPECT_EQ(scene.Emitter(0)->def.shape, 1);
    EXPECT_EQ(scene.Emitter(1)->def.shape, 10);
    EXPECT_EQ(scene.Emitter(2)->def.shape, 2);
    EXPECT_FLOAT_EQ(scene.Emitter(2)->emissionPeriod, 3.0f);
    Recorder rec;
    scene.SetListener(&rec);
    scene.Update();
    // One Update reports progress once per emitter, in load order.
    EXPECT_EQ(rec.indexes, (std::vector<int>{0, 1, 2}));
}

TEST_F(ParticleSystemTest, LineIndexCountsOnlyMadeLines) {
    ParticleSystem scene;
    // Type 7 is not a line kind, so LineA is never made. LineIndex counts only made lines, so
    // index 0 means LineB, the open polyline from (100, 100) to (300, 100), and index 1 is out of
    // range.
    scene.Load(Ini("[LineA]\r\nType=7\r\nPoints=1,0,0,10,10\r\n"
                   "[LineB]\r\nType=3\r\nPoints=1;0;100,100,300,100\r\n"
                   "[Item1]\r\nLineIndex=0\r\nTRAJECTORY_SPEED=0,1\r\nTrMoveItems=1\r\n"
                   "[Item2]\r\nLineIndex=1\r\n"));
    ASSERT_EQ(scene.LineCount(), 1);
    EXPECT_EQ(scene.Line(0)->GetKind(), 3);
    EXPECT_EQ(scene.Emitter(0)->line, scene.Line(0));
    // TrMoveItems=1 sets moveParticlesWithLine.
    EXPECT_TRUE(scene.Emitter(0)->moveParticlesWithLine);
    EXPECT_EQ(scene.Emitter(1)->line, nullptr);  // out of range: stays put
    scene.SetPosition(5, 6);
    for (int i = 0; i < 100; ++i) {
        scene.Update();
        scene.UpdateF(1.0f);
    }
    // Half of the 2-second period: half-way along the 200-unit line.
    EXPECT_NEAR(scene.Emitter(0)->x, 200, 2);
    // Halfway along the line is 100 + 0.5 × 200 = 200 in x, and the line is level, so y stays 100;
    // the emitter with no line keeps the scene's x of 5.
    EXPECT_FLOAT_EQ(scene.Emitter(0)->y, 100);
    EXPECT_FLOAT_EQ(scene.Emitter(1)->x, 5);
}

TEST_F(ParticleSystemTest, SetPositionRestartsEveryEmitter) {
    ParticleSystem scene;
    scene.Load(Ini(std::string("[Item1]\r\n") + kLongLife + "[Item2]\r\n" + kLongLife));
    // SetPosition restarts each emitter: with two emitters of four particles each, moving clears
    // all eight, moves the emitters and sets elapsed back to 0.
    scene.SetPosition(10, 10);
    scene.Update();
    EXPECT_EQ(scene.LiveParticles(), 8);
    scene.SetPosition(50, 60);
    EXPECT_EQ(scene.LiveParticles(), 0);
    EXPECT_FLOAT_EQ(scene.Emitter(1)->x, 50);
    EXPECT_FLOAT_EQ(scene.Emitter(1)->elapsed, 0);
}

TEST_F(ParticleSystemTest, MissingOrEmptyFileFinishesAfterOneTick) {
    ParticleSystem missing;
    // Neither a missing file nor an empty ini finishes the scene at load; the first Update does.
    missing.Load("particles/nosuchscene.ini");
    EXPECT_FALSE(missing.IsFinished());
    missing.Update();
    EXPECT_TRUE(missing.IsFinished());
    ParticleSystem empty;
    empty.Load(Ini(""));
    empty.Update();
    EXPECT_TRUE(empty.IsFinished());
}

TEST_F(ParticleSystemTest, FinishesWhenEveryEmitterHas) {
    ParticleSystem scene;
    // At about 0.01 s per tick, as the line tests' timings imply, 0.05 s of emission and 0.03 s of
    // life end in roughly 8 ticks, well under the bound of 20.
    scene.Load(Ini("[Main]\r\nTime=0.05\r\n[Item1]\r\nNUMBER=0,2\r\nEMISSION_RANGE=0,1\r\nLIFE=0,0.03\r\n"));
    scene.SetPosition(0, 0);
    int ticks = 0;
    while (!scene.IsFinished() && ticks < 1000) {
        scene.Update();
        ++ticks;
    }
    EXPECT_TRUE(scene.IsFinished());
    EXPECT_LT(ticks, 20);
    EXPECT_EQ(scene.LiveParticles(), 0);
}

TEST_F(ParticleSystemTest, ImagesFromResourcesAndTextureRectangle) {
    std::unique_ptr<Kavo::MemoryImage> spark(fxtest::MakeFilled(16, 8, fxtest::kWhite));
    // Image names go through the resource table. A found image sets def.image and a texture
    // rectangle covering all of it, 16×8. An unknown name leaves image null, while ShapeName can
    // still take a mask from the same table.
    fxtest::FakeResources()["IMAGE_SPARKLE"] = spark.get();
    ParticleSystem scene;
    scene.Load(Ini("[Item1]\r\nImage=IMAGE_SPARKLE\r\n[Item2]\r\nImage=IMAGE_NONE\r\nShapeName=IMAGE_SPARKLE\r\n"));
    EXPECT_EQ(scene.Emitter(0)->def.image, spark.get());
    EXPECT_EQ(scene.Emitter(0)->def.textRect[2], 16);
    EXPECT_EQ(scene.Emitter(0)->def.textRect[3], 8);
    EXPECT_EQ(scene.Emitter(1)->def.image, nullptr);
    EXPECT_EQ(scene.Emitter(1)->def.shapeImage, spark.get());
    scene.SetPosition(30, 30);
    scene.Update();
    Kavo::Graphics g(&target);
    scene.Draw(&g);  // the emitter without an image draws nothing and does not fail
}

TEST_F(ParticleSystemTest, IntenseAddsAWhiteCoreInBothModes) {
    std::unique_ptr<Kavo::MemoryImage> spark(fxtest::MakeFilled(16, 16, fxtest::kWhite));
    fxtest::FakeResources()["IMAGE_SPARKLE"] = spark.get();
    // Each pair of mode and intensity builds a fresh scene on a black target, with one white spark
    // tinted red and drawn additively.
    for (bool in3D : {false, true}) {
        for (bool intense : {false, true}) {
            Set3D(in3D);
            Clear(fxtest::kBlack);
            ParticleSystem scene;
            scene.Load(Ini(std::string("[Item1]\r\nImage=IMAGE_SPARKLE\r\nDrawAdditive=1\r\nCOLOR=0,0xFFFF0000\r\n"
                                       "ALPHA=0,255\r\nSIZE=0,1\r\nNUMBER=0,1\r\nEMISSION_RANGE=0,1\r\nLIFE=0,10\r\n"
                                       "Intense=") +
                           (intense ? "1" : "0") + "\r\n"));
            scene.SetPosition(20, 20);
            scene.Update();
            Kavo::Graphics g(&target);
            scene.Draw(&g);
            EXPECT_TRUE(Near(14, 14, fxtest::kRed, 8)) << in3D;  // outside the core (the cell is centred)
            EXPECT_TRUE(Near(20, 20, intense ? fxtest::kWhite : fxtest::kRed, 8))
                << "3D " << in3D << " intense " << intense;
        }
    }
}

// Many emitters, each asking for all it may hold: the scene as a whole
// stops at its budget, and the emitters after the first get what is left.
TEST_F(ParticleSystemTest, ManyEmittersShareOneBudgetOfLiveParticles) {
    // Emitters fill in load order, so the first one alone reaches kMaxSceneParticles.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "[Item" + std::to_string(i) + "]\r\nNUMBER=0,1e9\r\nEMISSION_RANGE=0,1\r\nLIFE=0,100\r\n";
    ParticleSystem scene;
    scene.Load(Ini(text));
    ASSERT_EQ(scene.EmitterCount(), 40);
    scene.Update();
    EXPECT_EQ(scene.LiveParticles(), ParticleSystem::kMaxSceneParticles);
    EXPECT_EQ(int(scene.Emitter(0)->particles.size()), ParticleSystem::kMaxSceneParticles);
    EXPECT_TRUE(scene.Emitter(1)->particles.empty());
    // Room made by the first emitter goes to the next ones.
    scene.Emitter(0)->particles.resize(100);
    // After the first emitter is cut to 100, the next Update refills the freed room up to the
    // budget; UpdateF then has to move a full scene.
    scene.Update();
    EXPECT_EQ(scene.LiveParticles(), ParticleSystem::kMaxSceneParticles);
    scene.UpdateF(1.0f);
}

TEST_F(ParticleSystemTest, AScenesEmittersAreCutAtTheirLimit) {
    std::string text;
    for (int i = 0; i < ParticleSystem::kMaxSceneEmitters + 50; ++i)
        text += "[Item" + std::to_string(i) + "]\r\nNUMBER=0,10\r\nEMISSION_RANGE=0,1\r\nLIFE=0,100\r\nLineIndex=0\r\n";
    text += "[Line0]\r\nType=0\r\nPoints=0,0;10,10\r\n";
    ParticleSystem scene;
    scene.Load(Ini(text));
    EXPECT_EQ(scene.EmitterCount(), ParticleSystem::kMaxSceneEmitters);
    scene.Update();
    scene.UpdateF(1.0f);
}

TEST_F(ParticleSystemTest, SceneLeavesTheGameGeneratorAlone) {
    const std::string text =
        "[Item1]\r\nNUMBER=0,30\r\nEMISSION_RANGE=0,1\r\nLIFE=0,0.4\r\nLIFE_VAR=0,0.3\r\nWIDTH=0,40\r\nHEIGHT=0,40\r\n"
        "START_SPREAD=0,6\r\nVELOCITY=0,2\r\nMOTION_RAND=0,1\r\nSIZE=0,1\r\nSIZE_VAR=0,0.5\r\n";
    // deal draws twenty card numbers from the game's CRT generator.
    auto deal = [] {
        std::vector<int> cards;
        for (int i = 0; i < 20; ++i) cards.push_back(plat::CrtRand() % 144);
        return cards;
    };
    auto play = [&](int gameDraws) {
        ParticleSystem scene;
        scene.Load(Ini(text));
        scene.SetPosition(100, 100);
        for (int i = 0; i < 80; ++i) {
            for (int k = 0; k < gameDraws; ++k) plat::CrtRand();
            scene.Update();
            scene.UpdateF(1.0f);
        }
        std::vector<float> out;
        for (const auto& q : scene.Emitter(0)->particles) {
            out.push_back(q.x);
            out.push_back(q.y);
        }
        return out;
    };
    // With the same seed, the deal after a whole scene matches the plain deal only if the scene
    // leaves the game generator's state as it found it; play(5) adds game draws between ticks and
    // must not change the particles.
    plat::CrtSrand(2024);
    const std::vector<int> plain = deal();
    plat::CrtSrand(2024);
    const std::vector<float> first = play(0);
    EXPECT_EQ(deal(), plain);  // the same deal after a scene
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(play(5), first);  // the same scene whatever the game drew
}

namespace {

// Scenes from the files of the particle fixtures, whose images are files too.
class SceneFileTest : public fxtest::EffectsTest {
protected:
    void SetUp() override {
        fxtest::EffectsTest::SetUp();
        // Changes the working directory to the test data folder, so relative scene paths such as
        // particles/sparks.ini, and the image files they name, resolve.
        std::filesystem::current_path(QUILLORY_TEST_DATA);
    }
};

}  // namespace

TEST_F(SceneFileTest, ImagesAndShapesFromFilesBelongToTheScene) {
    ParticleSystem scene;
    // sparks.ini gives one emitter whose 8-wide image supplies a cell starting at x 4 and 4 wide,
    // and 20 live particles after one Update.
    scene.Load("particles/sparks.ini");
    ASSERT_EQ(scene.EmitterCount(), 1);
    Kavo::ParticleEmitter* e = scene.Emitter(0);
    ASSERT_NE(e->def.image, nullptr);
    EXPECT_EQ(e->def.image->GetWidth(), 8);
    EXPECT_EQ(e->def.textRect[0], 4);
    EXPECT_EQ(e->def.textRect[2], 4);
    scene.SetPosition(32, 32);
    scene.Update();
    EXPECT_EQ(scene.LiveParticles(), 20);
    // Red cells, three times their size, drawn additively around the emitter.
    for (bool threeD : {false, true}) {
        Set3D(threeD);
        Clear(fxtest::kBlack);
        Kavo::Graphics g(&target);
        scene.Draw(&g);
        int red = 0;
        // The red count covers a 24×24 box centred on the emitter at (32, 32), while the corner
        // (2, 2) must stay black.
        for (int y = 20; y < 44; ++y)
            for (int x = 20; x < 44; ++x) red += fxtest::NearPixel(At(x, y), 0xFFFF0000, 40) ? 1 : 0;
        EXPECT_GT(red, 20) << threeD;
        EXPECT_TRUE(Near(2, 2, fxtest::kBlack)) << threeD;
    }
    // Still red a few ticks on.
    for (int i = 0; i < 10; ++i) {
        scene.Update();
        scene.UpdateF(1.0f);
    }
    Set3D(false);
    Clear(fxtest::kBlack);
    Kavo::Graphics g(&target);
    scene.Draw(&g);
    int red = 0;
    // After ten more ticks the whole 64×64 target is scanned, since the particles may have moved
    // away.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) red += fxtest::NearPixel(At(x, y), 0xFFFF0000, 40) ? 1 : 0;
    EXPECT_GT(red, 20);
}

TEST_F(SceneFileTest, ShapeMaskPlacesOnItsPixelsAndAnEmptyMaskGivesUp) {
    ParticleSystem scene;
    scene.Load("particles/masked.ini");
    ASSERT_EQ(scene.EmitterCount(), 2);
    ASSERT_NE(scene.Emitter(0)->def.shapeImage, nullptr);
    ASSERT_NE(scene.Emitter(1)->def.shapeImage, nullptr);
    // Emitter 1's mask has no usable pixel, so all five of its particles fall back to the scene
    // position (100, 200).
    scene.SetPosition(100, 200);
    scene.Update();
    ASSERT_EQ(scene.Emitter(0)->particles.size(), 30u);
    for (const auto& q : scene.Emitter(0)->particles) {
        // Mask pixel (c, c) for c in 1..6, less half the 8-pixel area.
        const int cx = int(q.x) - 100 + 4, cy = int(q.y) - 200 + 4;
        // A particle on pixel (3, 3) sits at 100 + 3 − 4 = 99, so adding 4 back recovers column 3,
        // and the row must come out the same.
        EXPECT_EQ(cx, cy);
        EXPECT_GE(cx, 1);
        EXPECT_LE(cx, 6);
    }
    ASSERT_EQ(scene.Emitter(1)->particles.size(), 5u);
    for (const auto& q : scene.Emitter(1)->particles) {
        EXPECT_FLOAT_EQ(q.x, 100);
        EXPECT_FLOAT_EQ(q.y, 200);
    }
}

TEST_F(SceneFileTest, EmitterAlongALineCarriesItsSparksAndTheSceneEnds) {
    ParticleSystem scene;
    scene.Load("particles/line.ini");
    ASSERT_EQ(scene.LineCount(), 1);
    scene.SetPosition(0, 0);
    int ticks = 0;
    while (!scene.IsFinished() && ticks < 1000) {
        scene.Update();
        scene.UpdateF(1.0f);
        ++ticks;
        if (ticks == 100) {
            // At tick 100 the emitter is expected near x 250 on the level line at y 330, with 15
            // particles alive.
            EXPECT_NEAR(scene.Emitter(0)->x, 250, 3);
            EXPECT_FLOAT_EQ(scene.Emitter(0)->y, 330);
            EXPECT_EQ(scene.LiveParticles(), 15);
        }
    }
    // Two seconds of emission, then the last sparks' 0.3 s.
    EXPECT_GT(ticks, 200);
    // At 0.01 s a tick, that comes to about 230 ticks, inside the window of 200 to 240.
    EXPECT_LT(ticks, 240);
    EXPECT_EQ(scene.LiveParticles(), 0);
}
