// Particle cost: one emitter holding 10,000 live particles with every graph
// set (one emission tick and one motion step); 1,000 particles of 16 x 16
// drawn additively into a 1024 x 768 image through the emitter, "Intense" off
// and on, beside bare additive blits of the same cells at the same places; and
// the simple system's 500-particle pool updated and drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/ParticleEmitter.h"
#include "effects/SimpleParticleSystem.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/rasteriser/Rasteriser.h"
#include "resources/IniFile.h"

namespace {

using namespace Kavo;

EmitterDefinition Definition(const std::string& keys) {
    const std::string text = "[Item1]\r\n" + keys;
    IniFile_t ini;
    ini.Parse(text.c_str(), text.size(), true);
    EmitterDefinition def;
    def.Load(*ini.GetSection("Item1"));
    return def;
}

std::string EveryGraph(int number) {
    return "NUMBER=0," + std::to_string(number) + ";1," + std::to_string(number) +
           "\r\nEMISSION_RANGE=0,1;1,1\r\nLIFE=0,1000;1,1000\r\nSIZE=0,1;1,0.5\r\nVELOCITY=0,1;1,0.5\r\n"
           "WEIGHT=0,0.1;1,0.2\r\nSPIN=0,0.01;1,0.02\r\nMOTION_RAND=0,1;1,1\r\nTANGENT_ACCEL=0,0.1;1,0.1\r\n"
           "LIFE_VAR=0,1;1,1\r\nSIZE_VAR=0,0.1;1,0.1\r\nWEIGHT_VAR=0,0.1;1,0.1\r\nSPIN_VAR=0,0.1;1,0.1\r\n"
           "START_SPREAD=0,6.28;1,6.28\r\nSTART_DIRECTION=0,0;1,0\r\nWIDTH=0,800;1,800\r\nHEIGHT=0,600;1,600\r\n"
           "ALPHA=0,255;1,0\r\nCOLOR=0,0xFFFF8040;1,0xFF4080FF\r\nDrawAdditive=1\r\n";
}

MemoryImage* Cell() {
    auto* image = new MemoryImage();
    std::vector<uint32_t> bits(16 * 16, 0xC0FFFFFFu);
    image->SetBits(bits.data(), 16, 16, true);
    return image;
}

void BM_EmitterTickAndMove10000(benchmark::State& state) {
    ParticleEmitter em(Definition(EveryGraph(10000)), 2.0f);
    em.MoveTo(512, 384, false);
    em.Emit();
    for (auto _ : state) {
        em.Emit();
        em.Move(1.0f);
    }
    state.counters["live"] = double(em.particles.size());
}
BENCHMARK(BM_EmitterTickAndMove10000)->Unit(benchmark::kMillisecond);

void BM_EmitterDraw1000(benchmark::State& state) {
    InitTriangleFuncTable();
    std::unique_ptr<MemoryImage> cell(Cell());
    MemoryImage target;
    target.Create(1024, 768);
    ParticleEmitter em(Definition(EveryGraph(1000) + (state.range(0) ? "Intense=1\r\n" : "Intense=0\r\n")), 2.0f);
    em.def.image = cell.get();
    em.def.textRect[2] = em.def.textRect[3] = 16;
    em.MoveTo(512, 384, false);
    em.Emit();
    Graphics g(&target);
    for (auto _ : state) em.Draw(&g);
    state.counters["live"] = double(em.particles.size());
}
BENCHMARK(BM_EmitterDraw1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same cells at the same places as plain additive blits: the floor.
void BM_AdditiveBlits1000(benchmark::State& state) {
    std::unique_ptr<MemoryImage> cell(Cell());
    MemoryImage target;
    target.Create(1024, 768);
    ParticleEmitter em(Definition(EveryGraph(1000)), 2.0f);
    em.MoveTo(512, 384, false);
    em.Emit();
    Graphics g(&target);
    g.SetDrawMode(DRAWMODE_ADDITIVE);
    for (auto _ : state)
        for (const EmitterParticle& q : em.particles) g.DrawImage(cell.get(), int(q.x) - 8, int(q.y) - 8);
}
BENCHMARK(BM_AdditiveBlits1000)->Unit(benchmark::kMillisecond);

void BM_SimpleSystem500(benchmark::State& state) {
    InitTriangleFuncTable();
    std::unique_ptr<MemoryImage> cell(Cell());
    MemoryImage target;
    target.Create(1024, 768);
    SimpleParticleSystem system("", 0.0f);
    system.nEmission = 500;
    system.SetImage(cell.get());
    system.Start(512, 384);
    // Fill the pool before measuring.
    for (int i = 0; i < 300; ++i) system.UpdateF(1.0f);
    Graphics g(&target);
    for (auto _ : state) {
        system.UpdateF(1.0f);
        system.Draw(&g);
    }
    system.SetImage(nullptr);
}
BENCHMARK(BM_SimpleSystem500)->Unit(benchmark::kMillisecond);

}  // namespace
