// Particle emitters: graphs, colour graphs, population, birth shapes and
// directions, progress reports, noise and the emitters' own random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/ParticleEmitter.h"
#include "effects/ParticleSystemListener.h"
#include "graphics/MemoryImage.h"
#include "platform/CrtRand.h"
#include "resources/IniFile.h"

using Kavo::ColorGraph;
using Kavo::EmitterDefinition;
using Kavo::EmitterGraph;
using Kavo::ParticleEmitter;

namespace {

// Wraps the keys in an [Item1] section with CRLF line ends, parses it and loads an
// EmitterDefinition from that section, so any key left out takes its default.
EmitterDefinition Definition(const std::string& keys) {
    const std::string text = "[Item1]\r\n" + keys;
    IniFile_t ini;
    ini.Parse(text.c_str(), text.size(), true);
    EmitterDefinition def;
    def.Load(*ini.GetSection("Item1"));
    return def;
}

// Records each reported progress value in order, ignoring the emitter index.
struct Recorder : Kavo::ParticleSystemListener {
    std::vector<float> progress;
    void OnEmitterProgress(int, float p) override { progress.push_back(p); }
};

}  // namespace

// Graph text is time,value pairs split by semicolons and read by linear interpolation: in the case
// (0.5,10);(1,20), x 0.1 reads as 0.6 on the graph, giving 10 + 0.1 / 0.5 × 10 = 12.
TEST(EmitterGraph, Evaluates) {
    struct Case {
        const char* text;
        float x;
        float expected;
    } cases[] = {
        {"0,10;1,20", 0.5f, 15.0f},
        {"0,10;1,20", 1.0f, 10.0f},  // at the end: the first value
        {"0,10;1,20", 1.7f, 10.0f},
        {"0.5,10;1,20", 0.1f, 12.0f},  // times count from the first point
        {"0.3,7", 0.9f, 7.0f},
        {"", 0.5f, 0.0f},
        {"0,10;junk;1;1,20", 0.5f, 15.0f},  // parts without two numbers skipped
        {"0,5;0,9;1,20", -0.1f, 5.0f},      // zero-width segment divides by nothing
        {"0,1e999;1,20", 1.0f, 0.0f},       // non-finite reads as 0
    };
    for (const Case& c : cases) {
        EmitterGraph g;
        g.Parse(c.text);
        EXPECT_FLOAT_EQ(g.Evaluate(c.x), c.expected) << c.text << " at " << c.x;
    }
}

// Red, green and blue interpolate between entries: red 0x10 to 0x20 at 0.5 gives 0x18, and green
// 0x20 to 0x30 gives 0x28.
TEST(ColorGraph, HexDecimalAndPastTheEnd) {
    ColorGraph g;
    g.Parse("0,0x80102030;1,0xFF203040");
    Kavo::Color c = g.Evaluate(0.5f);
    EXPECT_EQ(c.mRed, 0x18);
    EXPECT_EQ(c.mGreen, 0x28);
    EXPECT_EQ(c.mBlue, 0x38);
    EXPECT_EQ(c.mAlpha, 0x80);  // alpha of the entry below

    g.Parse("0,16711680");  // decimal red, alpha byte 0 stays 0
    c = g.Evaluate(0.3f);
    EXPECT_EQ(c.mRed, 255);
    EXPECT_EQ(c.mAlpha, 0);

    g.Parse("0,0xFF000000;0.5,0xFF00FF00");
    c = g.Evaluate(0.7f);  // past the last entry: the last colour
    EXPECT_EQ(c.mGreen, 255);
    EXPECT_EQ(c.mRed, 0);

    g.Parse("0;0.5,-1");  // the part without a colour is skipped
    ASSERT_EQ(g.Entries().size(), 1u);
    EXPECT_EQ(g.Evaluate(0).mBlue, 255);

    // An empty colour graph evaluates to opaque black.
    g.Parse("");
    c = g.Evaluate(0.2f);
    EXPECT_EQ(c.mRed, 0);
    EXPECT_EQ(c.mAlpha, 255);
}

TEST(EmitterDefinition, ReadsKeysAndDefaults) {
    // TextRect with three numbers fills only the first three slots, leaving the fourth at 0;
    // Intense, FixSize and framesCount default to true, true and 1 when absent.
    EmitterDefinition def = Definition("Intense=2\r\nFixSize=0\r\nTextRect=1,2,3\r\nShape=3\r\nImage=spark\r\n");
    EXPECT_FALSE(def.intense);  // only exactly 1 is true
    EXPECT_FALSE(def.fixSize);
    EXPECT_EQ(def.shape, 3);
    EXPECT_EQ(def.imageName, "spark");
    EXPECT_EQ(def.textRect[2], 3);
    EXPECT_EQ(def.textRect[3], 0);
    EmitterDefinition plain = Definition("");
    EXPECT_TRUE(plain.intense);
    EXPECT_TRUE(plain.fixSize);
    EXPECT_EQ(plain.framesCount, 1);
}

TEST(ParticleEmitter, KeepsTargetPopulationAndTrimsOldest) {
    // The second Emit keeps the count at 25 rather than adding to it; x is then set to each
    // particle's index so the test can see which ones the trim removes.
    ParticleEmitter em(Definition("NUMBER=0,50\r\nEMISSION_RANGE=0,0.5\r\nLIFE=0,100\r\n"), 10.0f);
    em.Emit();
    ASSERT_EQ(em.particles.size(), 25u);
    em.Emit();
    EXPECT_EQ(em.particles.size(), 25u);  // a population, not a rate
    for (size_t i = 0; i < em.particles.size(); ++i) em.particles[i].x = float(i);
    em.def.number.Parse("0,10");
    em.Emit();
    ASSERT_EQ(em.particles.size(), 10u);
    EXPECT_FLOAT_EQ(em.particles.front().x, 15.0f);  // the 15 oldest went at once
}

TEST(ParticleEmitter, DamagedNumberIsBounded) {
    // A NUMBER of 1e9 is clamped to kMaxLiveParticles within a single Emit.
    ParticleEmitter em(Definition("NUMBER=0,1e9\r\nEMISSION_RANGE=0,1\r\nLIFE=0,100\r\n"), 10.0f);
    em.Emit();
    EXPECT_EQ(int(em.particles.size()), ParticleEmitter::kMaxLiveParticles);
}

TEST(ParticleEmitter, DeltaAngleStepsEvenly) {
    // With UseDeltaAngle the START_DIRECTION of 6.28 is shared out over NUMBER 12, a step of 6.28
    // / 12 ≈ 0.523333, and particle k points at k steps.
    ParticleEmitter em(
        Definition("UseDeltaAngle=1\r\nSTART_DIRECTION=0,6.28\r\nNUMBER=0,12\r\nEMISSION_RANGE=0,1\r\nLIFE=0,100\r\n"),
        10.0f);
    em.Emit();
    ASSERT_EQ(em.particles.size(), 12u);
    for (size_t k = 0; k < 12; ++k) {
        const float a = float(k) * 0.523333f;
        EXPECT_NEAR(em.particles[k].dirX, std::cos(a), 1e-4) << k;
        EXPECT_NEAR(em.particles[k].dirY, std::sin(a), 1e-4) << k;
    }
    // NUMBER 0 leaves the delta at 0 instead of dividing by it.
    ParticleEmitter none(Definition("UseDeltaAngle=1\r\nSTART_DIRECTION=0,6.28\r\n"), 1.0f);
    // SpawnParticle(0) adds one particle without Emit; with no NUMBER the delta stays 0, so the
    // direction is angle 0, that is (1, 0).
    none.SpawnParticle(0);
    EXPECT_FLOAT_EQ(none.deltaAngle, 0.0f);
    EXPECT_FLOAT_EQ(none.particles[0].dirX, 1.0f);
}

TEST(ParticleEmitter, OutlineShapeCyclesSides) {
    // Outline placement around the centre (200, 100) in a 100×50 box: half sizes of 50 and 25 put
    // the top at 75, the right at 250, the bottom at 125 and the left at 150, cycling every four
    // spawns.
    ParticleEmitter em(Definition("Shape=2\r\nWIDTH=0,100\r\nHEIGHT=0,50\r\n"), 1.0f);
    em.Restart(200, 100);
    for (int i = 0; i < 8; ++i) em.SpawnParticle(0);
    for (int i = 0; i < 8; ++i) {
        const Kavo::EmitterParticle& q = em.particles[size_t(i)];
        switch (i % 4) {
            case 0: EXPECT_FLOAT_EQ(q.y, 75) << i; break;   // top
            case 1: EXPECT_FLOAT_EQ(q.x, 250) << i; break;  // right
            case 2: EXPECT_FLOAT_EQ(q.y, 125) << i; break;  // bottom
            case 3: EXPECT_FLOAT_EQ(q.x, 150) << i; break;  // left
        }
    }
}

TEST(ParticleEmitter, OvalOutlineAndFlatOval) {
    // Without Restart the emitter sits at the origin, so dividing by the half sizes 50 and 30 must
    // give a point within the unit circle.
    ParticleEmitter em(Definition("Shape=3\r\nWIDTH=0,100\r\nHEIGHT=0,60\r\n"), 1.0f);
    for (int i = 0; i < 20; ++i) em.SpawnParticle(0);
    for (size_t i = 0; i < em.particles.size(); ++i) {
        const float nx = em.particles[i].x / 50, ny = em.particles[i].y / 30;
        EXPECT_LE(nx * nx + ny * ny, 1.0f + 1e-4f) << i;
        // The lower half first, then the upper, in turn.
        if (i % 2 == 0) EXPECT_GE(em.particles[i].y, 0) << i;
        else EXPECT_LE(em.particles[i].y, 0) << i;
    }
    // With no HEIGHT the oval is flat, and the particle lands on the emitter position itself.
    ParticleEmitter flat(Definition("Shape=3\r\nWIDTH=0,100\r\n"), 1.0f);
    flat.Restart(3, 4);
    flat.SpawnParticle(0);
    EXPECT_FLOAT_EQ(flat.particles[0].x, 3);
    EXPECT_FLOAT_EQ(flat.particles[0].y, 4);
}

TEST(ParticleEmitter, ShapeImagePlacesOnMaskOrGivesUp) {
    Kavo::MemoryImage mask;
    mask.Create(4, 4);
    uint32_t* bits = mask.GetBits();
    for (int i = 0; i < 16; ++i) bits[i] = 0x00FFFFFF;  // transparent, blue set: skipped
    bits[1 * 4 + 2] = 0xFF000001;                       // the one pixel to land on
    // WIDTH and HEIGHT of 4 give a half size of 2, so the mask pixel at column 2, row 1 lands at
    // (10 + 2 − 2, 20 + 1 − 2) = (10, 19) every time.
    EmitterDefinition def = Definition("Shape=1\r\nWIDTH=0,4\r\nHEIGHT=0,4\r\n");
    def.shapeImage = &mask;
    ParticleEmitter em(def, 1.0f);
    em.Restart(10, 20);
    for (int i = 0; i < 5; ++i) em.SpawnParticle(0);
    for (const auto& q : em.particles) {
        EXPECT_FLOAT_EQ(q.x, 10 + 2 - 2);
        EXPECT_FLOAT_EQ(q.y, 20 + 1 - 2);
    }
    Kavo::MemoryImage empty;
    empty.Create(4, 4);
    // Every pixel of this mask has alpha 0, so no spot qualifies and the particle falls back to
    // the emitter position (7, 9).
    for (int i = 0; i < 16; ++i) empty.GetBits()[i] = 0x000000FF;
    def.shapeImage = &empty;
    ParticleEmitter lost(def, 1.0f);
    lost.Restart(7, 9);
    lost.SpawnParticle(0);
    EXPECT_FLOAT_EQ(lost.particles[0].x, 7);
    EXPECT_FLOAT_EQ(lost.particles[0].y, 9);
}

TEST(ParticleEmitter, ProgressReportsThenFinishesOnce) {
    Recorder rec;
    // Progress is elapsed time over the period of 2. Report 1 at 0.005 means each Emit advances
    // 0.01, so report 200 reaches 1. Reports then pass 1 while the last particles live out their
    // LIFE of 0.5, and the final one is exactly 1.
    ParticleEmitter em(Definition("NUMBER=0,1\r\nEMISSION_RANGE=0,1\r\nLIFE=0,0.5\r\n"), 2.0f);
    em.listener = &rec;
    for (int i = 0; i < 400; ++i) em.Emit();
    ASSERT_GT(rec.progress.size(), 202u);
    EXPECT_FLOAT_EQ(rec.progress[0], 0.0f);
    EXPECT_NEAR(rec.progress[1], 0.005f, 1e-5);
    EXPECT_NEAR(rec.progress[200], 1.0f, 1e-3);
    EXPECT_GT(rec.progress[rec.progress.size() - 2], 1.0f);  // dying after the period
    EXPECT_FLOAT_EQ(rec.progress.back(), 1.0f);
    EXPECT_TRUE(em.finished);
    const size_t reports = rec.progress.size();
    em.Emit();
    EXPECT_EQ(rec.progress.size(), reports);  // nothing more until restarted
}

TEST(ParticleEmitter, NeverEndingRepeats) {
    // NeverEnding wraps elapsed back at the end of the 0.1 period instead of finishing.
    ParticleEmitter em(Definition("NeverEnding=1\r\nNUMBER=0,3\r\nEMISSION_RANGE=0,1\r\nLIFE=0,0.05\r\n"), 0.1f);
    for (int i = 0; i < 100; ++i) em.Emit();
    EXPECT_FALSE(em.finished);
    EXPECT_LE(em.elapsed, 0.11f);
}

TEST(ParticleEmitter, MoveToShiftsParticlesOnRequest) {
    ParticleEmitter em(Definition(""), 1.0f);
    em.SpawnParticle(0);
    // MoveTo always moves the emitter, but it shifts live particles by the same delta only when
    // its third argument is true: going from 10 to 15 moves x from 0 to 5.
    em.MoveTo(10, 5, false);
    EXPECT_FLOAT_EQ(em.particles[0].x, 0);
    em.MoveTo(15, 5, true);
    EXPECT_FLOAT_EQ(em.particles[0].x, 5);
    em.Restart(0, 0);
    EXPECT_TRUE(em.particles.empty());
}

TEST(ParticleRandom, NoiseTablesAndEmittersUseTheirOwnGenerator) {
    // Seeding the game generator, drawing once and then reseeding lets the test check that emitter
    // work leaves the next game draw where it would have been.
    plat::CrtSrand(77);
    const int first = plat::CrtRand();
    plat::CrtSrand(77);
    ParticleEmitter em(Definition("NUMBER=0,5\r\nEMISSION_RANGE=0,1\r\nLIFE=0,1\r\nMOTION_RAND=0,1\r\nVELOCITY=0,2\r\n"), 1.0f);
    em.Emit();
    em.Move(1.0f);
    // The emitter reseeded and drew only from its own generator.
    EXPECT_EQ(plat::CrtRand(), first);
    // The noise tables were built at the first motion step: seed 1241, 7167 draws.
    plat::CrtLcg expected(1241);
    // A fresh CrtLcg replays the expected particle draws, so the next value from ParticleRandom
    // can be compared.
    for (int i = 0; i < 7167; ++i) expected.Next();
    // One weight draw per particle came after the tables.
    for (int i = 0; i < 5; ++i) expected.Next();
    EXPECT_EQ(Kavo::ParticleRandom().Next(), expected.Next());
}

TEST(ParticleRandom, SameRunWhateverTheGameDrawsBetween) {
    // Each run builds a new emitter and makes gameDraws calls to the game generator between
    // frames; the runs can only match if every emitter starts its own draws from the same state
    // and never touches the game's.
    auto run = [](int gameDraws) {
        ParticleEmitter em(Definition("NUMBER=0,20\r\nEMISSION_RANGE=0,1\r\nLIFE=0,0.3\r\nLIFE_VAR=0,0.2\r\n"
                                      "WIDTH=0,50\r\nHEIGHT=0,50\r\nSTART_SPREAD=0,3\r\nVELOCITY=0,1\r\n"
                                      "MOTION_RAND=0,1\r\nSIZE=0,1\r\nSIZE_VAR=0,0.5\r\n"),
                           1.0f);
        for (int i = 0; i < 60; ++i) {
            for (int k = 0; k < gameDraws; ++k) plat::CrtRand();
            em.Emit();
            em.Move(0.5f);
        }
        std::vector<float> out;
        for (const auto& q : em.particles) {
            out.push_back(q.x);
            out.push_back(q.y);
            out.push_back(q.size);
        }
        return out;
    };
    const std::vector<float> a = run(0);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(run(3), a);
}
