// The simple particle system: stepping by rate, emission carried by the
// remainder, the pool limit, stopping, colours, rectangles and areas.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EffectsTestUtil.h"
#include "effects/SimpleParticleSystem.h"
#include "platform/CrtRand.h"

using Kavo::SimpleParticleSystem;

namespace {

class SimpleParticleTest : public fxtest::EffectsTest {
protected:
    // A system of the given rate reading section "Default" from text.
    std::unique_ptr<SimpleParticleSystem> Make(const std::string& keys, float rate) {
        auto sys = std::make_unique<SimpleParticleSystem>("", rate);
        sys->Load(Ini("[Default]\r\n" + keys), "Default");
        return sys;
    }
};

}  // namespace

TEST_F(SimpleParticleTest, StepsByRate) {
    struct Case {
        float rate;
        std::vector<float> fractions;
        int born;
    } cases[] = {
        {0, {1, 1, 1}, 3},        // a step per call with the call's own dt (100/s x 0.01)
        {50, {1}, 0},             // 0.01 s is not yet a period of 0.02 s
        {50, {1, 1}, 2},          // one step of 0.02 s: two particles at 100/s
        {50, {10}, 2},            // a long call still runs one step
        {50, {10, 1}, 2},         // and drops the surplus periods
        {-50, {1, 1, 1}, 3},      // a negative rate steps as the rate 0 does
        {-1e-30f, {1, 1}, 2},
        {1e30f, {1, 1}, 0},       // a tiny period: one step of it per call, surplus dropped
    };
    for (const Case& c : cases) {
        auto sys = Make("nEmission=100\r\nfParticleLifeMin=50\r\nfParticleLifeMax=50\r\n", c.rate);
        sys->Start(0, 0);
        for (float f : c.fractions) sys->UpdateF(f);
        EXPECT_EQ(sys->LiveCount(), c.born) << "rate " << c.rate << " calls " << c.fractions.size();
    }
}

TEST_F(SimpleParticleTest, RemainderCarriesEmission) {
    auto steady = Make("nEmission=50\r\nfParticleLifeMin=50\r\nfParticleLifeMax=50\r\n", 50);
    steady->Start(0, 0);
    for (int i = 1; i <= 10; ++i) {
        steady->UpdateF(2);
        EXPECT_EQ(steady->LiveCount(), i);
    }
    auto slow = Make("nEmission=30\r\nfParticleLifeMin=50\r\nfParticleLifeMax=50\r\n", 0);
    slow->Start(0, 0);
    int last = 0, lastBirth = 0;
    for (int step = 1; step <= 40; ++step) {
        slow->UpdateF(1);
        if (slow->LiveCount() != last) {
            if (last > 0) {
                EXPECT_GE(step - lastBirth, 3);
                EXPECT_LE(step - lastBirth, 4);
            }
            last = slow->LiveCount();
            lastBirth = step;
        }
    }
    EXPECT_GE(last, 11);
}

TEST_F(SimpleParticleTest, PoolHoldsFiveHundred) {
    auto sys = Make("nEmission=100000\r\nfParticleLifeMin=0.015\r\nfParticleLifeMax=0.015\r\n", 0);
    sys->Start(0, 0);
    sys->UpdateF(1);
    EXPECT_EQ(sys->LiveCount(), SimpleParticleSystem::kMaxParticles);
    sys->UpdateF(1);  // the oldest die at 0.02 s: room again, refilled at once
    EXPECT_EQ(sys->LiveCount(), SimpleParticleSystem::kMaxParticles);
}

TEST_F(SimpleParticleTest, LifetimeStopsEmission) {
    auto endless = Make("fLifetime=-1\r\n", 0);
    EXPECT_TRUE(endless->IsStopped());  // stopped until started
    endless->Start(0, 0);
    for (int i = 0; i < 300; ++i) endless->UpdateF(1);
    EXPECT_FALSE(endless->IsStopped());

    auto timed = Make("fLifetime=2.0\r\nfParticleLifeMin=50\r\nfParticleLifeMax=50\r\n", 0);
    timed->Start(0, 0);
    int steps = 0;
    while (!timed->IsStopped() && steps < 1000) {
        timed->UpdateF(10);  // 0.1 s a step
        ++steps;
    }
    EXPECT_GE(steps, 19);
    EXPECT_LE(steps, 21);
    const int live = timed->LiveCount();
    timed->UpdateF(10);
    EXPECT_EQ(timed->LiveCount(), live);  // no more births, particles live on
}

TEST_F(SimpleParticleTest, VelocityIsPerStep) {
    for (float fraction : {0.5f, 1.0f, 4.0f}) {
        auto sys = Make("nEmission=100\r\nfDirection=0\r\nfSpread=0\r\nfSpeedMin=1\r\nfSpeedMax=1\r\n"
                        "fParticleLifeMin=50\r\nfParticleLifeMax=50\r\nAppearMode=1\r\n",
                        0);
        sys->Start(10, 10);
        sys->UpdateF(fraction * 2);  // at least one birth
        const float y0 = sys->Particle(0).y;
        sys->UpdateF(fraction);
        EXPECT_NEAR(sys->Particle(0).y, y0 - 1, 1e-4) << fraction;  // direction 0 points up
    }
}

TEST_F(SimpleParticleTest, ColourTables) {
    auto sys = Make("nEmission=100\r\nfColorVar=0\r\ncolColorStart=1,0,0,0\r\ncolColorEnd=0,0,1,1\r\n", 0);
    sys->Start(0, 0);
    sys->UpdateF(1);
    EXPECT_FLOAT_EQ(sys->startColors[0].a, 0.005f);  // raised at the first birth
    EXPECT_FLOAT_EQ(sys->Particle(0).r, 1.0f);

    // One start colour, three ends: the end is drawn; three of each: same index.
    auto mixed = Make("nEmission=10000\r\nfColorVar=1\r\ncolColorStart=0,0,0,1\r\n"
                      "colColorEnd=1,0,0,1;0,1,0,1;0,0,1,1\r\nfParticleLifeMin=50\r\nfParticleLifeMax=50\r\n",
                      0);
    mixed->Start(0, 0);
    mixed->UpdateF(1);
    std::set<int> ends;
    for (int i = 0; i < mixed->LiveCount(); ++i) {
        const auto& p = mixed->Particle(i);
        ends.insert(p.dr > 0 ? 0 : (p.dg > 0 ? 1 : 2));
    }
    EXPECT_EQ(ends.size(), 3u);
    auto paired = Make("nEmission=10000\r\nfColorVar=0\r\ncolColorStart=1,0,0,1;0,1,0,1;0,0,1,1\r\n"
                       "colColorEnd=1,0,0,1;0,1,0,1;0,0,1,1\r\nfParticleLifeMin=50\r\nfParticleLifeMax=50\r\n",
                       0);
    paired->Start(0, 0);
    paired->UpdateF(1);
    for (int i = 0; i < paired->LiveCount(); ++i) {
        const auto& p = paired->Particle(i);
        EXPECT_EQ(p.dr + p.dg + p.db, 0.0f) << i;  // end colour equals start colour
    }
    // No colours at all: opaque white.
    auto plain = Make("nEmission=100\r\n", 0);
    plain->Start(0, 0);
    plain->UpdateF(1);
    EXPECT_FLOAT_EQ(plain->Particle(0).r, 1.0f);
    EXPECT_FLOAT_EQ(plain->Particle(0).a, 1.0f);
}

TEST_F(SimpleParticleTest, TextureRectangles) {
    auto sys = Make("TextureRect0=0,0,8,8\r\nTextureRect1=8,0,8\r\nTextureRect2=x,1,2,3\r\nTextureRect3=8,8,8,8\r\n"
                    "TextureRect4=1,2,3,4,5\r\nTextureRect5=\r\nTextureRect6=1,1,1,1\r\n",
                    0);
    ASSERT_EQ(sys->textureRects.size(), 2u);  // bad ones skipped, stops at the empty one
    EXPECT_EQ(sys->textureRects[1].x, 8);
    EXPECT_EQ(sys->textureRects[1].y, 8);

    // Two sequential systems share one counter and interleave.
    SimpleParticleSystem::RectCounter() = 0;
    const std::string keys = "bUseRandomRect=0\r\nnEmission=100\r\nTextureRect0=0,0,1,1\r\nTextureRect1=1,0,1,1\r\n"
                             "TextureRect2=2,0,1,1\r\nfParticleLifeMin=50\r\nfParticleLifeMax=50\r\n";
    auto a = Make(keys, 0), b = Make(keys, 0);
    a->Start(0, 0);
    b->Start(0, 0);
    a->UpdateF(1);
    b->UpdateF(1);
    a->UpdateF(1);
    EXPECT_EQ(a->Particle(0).rectX, 1);  // the first sequential choice is rectangle 1
    EXPECT_EQ(b->Particle(0).rectX, 2);
    EXPECT_EQ(a->Particle(1).rectX, 0);
}

TEST_F(SimpleParticleTest, AreasWithoutRoomUseThePathPoint) {
    for (const char* keys : {"AppearMode=2\r\nSizeX=0\r\nSizeY=10\r\n", "AppearMode=7\r\n"}) {
        auto sys = Make(std::string("nEmission=100\r\n") + keys, 0);
        sys->Start(40, 30);
        sys->UpdateF(1);
        ASSERT_EQ(sys->LiveCount(), 1) << keys;
        EXPECT_FLOAT_EQ(sys->Particle(0).x, 40) << keys;
        EXPECT_FLOAT_EQ(sys->Particle(0).y, 30) << keys;
    }
    auto oval = Make("nEmission=5000\r\nAppearMode=2\r\nSizeX=20\r\nSizeY=10\r\nfSpeedMin=0\r\nfSpeedMax=0\r\n", 0);
    oval->Start(0, 0);
    oval->UpdateF(1);
    for (int i = 0; i < oval->LiveCount(); ++i) {
        const float x = oval->Particle(i).x / 10, y = oval->Particle(i).y / 5;
        EXPECT_LE(x * x + y * y, 1.0f + 1e-5f);
    }
}

TEST_F(SimpleParticleTest, MissingFileKeepsDefaultsAndDrawsNothing) {
    SimpleParticleSystem sys("particles/none.ini", 50);
    EXPECT_EQ(sys.nEmission, 50);
    EXPECT_EQ(sys.GetImage(), nullptr);
    EXPECT_FALSE(sys.Load("particles/none.ini", "Default"));
    sys.Start(5, 5);
    sys.UpdateF(2);
    Kavo::Graphics g(&target);
    sys.Draw(&g);
    EXPECT_TRUE(Near(5, 5, fxtest::kBlack));
}

TEST_F(SimpleParticleTest, DrawsTintedWhereTheParticleIs) {
    std::unique_ptr<Kavo::MemoryImage> cell(fxtest::MakeFilled(4, 4, fxtest::kWhite));
    for (bool in3D : {false, true}) {
        Set3D(in3D);
        Clear(fxtest::kBlack);
        auto sys = Make("nEmission=100\r\nfSpeedMin=0\r\nfSpeedMax=0\r\nfSizeVar=0\r\nfColorVar=0\r\nfAlphaVar=0\r\n"
                        "iDrawMode=1\r\ncolColorStart=0,1,0,1\r\ncolColorEnd=0,1,0,1\r\nAppearMode=1\r\nfParticleLifeMin=50\r\n"
                        "fParticleLifeMax=50\r\n",
                        0);
        sys->SetImage(cell.get());
        sys->Start(30, 30);
        sys->UpdateF(1);
        ASSERT_EQ(sys->LiveCount(), 1);
        EXPECT_FLOAT_EQ(sys->Particle(0).r, 0) << sys->Particle(0).g << " " << sys->Particle(0).a;
        Kavo::Graphics g(&target);
        sys->Draw(&g);
        EXPECT_TRUE(Near(30, 30, fxtest::kGreen, 8)) << in3D;
        EXPECT_TRUE(Near(50, 50, fxtest::kBlack)) << in3D;
        sys->SetImage(nullptr);
    }
}
