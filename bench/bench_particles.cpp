// Particle cost: one emitter holding 10,000 live particles with every graph
// set (one emission tick and one motion step); 1,000 particles of 16 x 16
// drawn additively into a 1024 x 768 image through the emitter, "Intense" off
// and on, beside bare additive blits of the same cells at the same places and
// beside pixman adding the same cells (plain, and scaled, turned and tinted as
// the emitter draws them); and the simple system's 500-particle pool updated
// and drawn.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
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

// pixman doing the same work: the cells premultiplied, added at the same
// places into a 1024 x 768 picture with its own alpha, as a MemoryImage is.
struct PixmanScene {
    PixmanScene() : cellBits(16 * 16, 0xC0C0C0C0u), dest(1024 * 768, 0) {  // 0xC0FFFFFF premultiplied
        cell = pixman_image_create_bits(PIXMAN_a8r8g8b8, 16, 16, cellBits.data(), 16 * 4);
        target = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 768, dest.data(), 1024 * 4);
        em.MoveTo(512, 384, false);
        em.Emit();
    }
    ~PixmanScene() {
        pixman_image_unref(target);
        pixman_image_unref(cell);
    }
    PixmanScene(const PixmanScene&) = delete;
    PixmanScene& operator=(const PixmanScene&) = delete;

    std::vector<uint32_t> cellBits, dest;
    pixman_image_t* cell = nullptr;
    pixman_image_t* target = nullptr;
    ParticleEmitter em{Definition(EveryGraph(1000)), 2.0f};
};

void BM_PixmanAdd1000(benchmark::State& state) {
    PixmanScene scene;
    for (auto _ : state) {
        for (const EmitterParticle& q : scene.em.particles)
            pixman_image_composite32(PIXMAN_OP_ADD, scene.cell, nullptr, scene.target, 0, 0, 0, 0, int(q.x) - 8,
                                     int(q.y) - 8, 16, 16);
        benchmark::DoNotOptimize(scene.dest.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PixmanAdd1000)->Unit(benchmark::kMillisecond);

// The emitter's draw as pixman does it: every cell scaled and turned about the
// particle, tinted by its colour (a solid component-alpha mask) and added; with
// "Intense" (argument 1) the white core at 0.4 of the size once more.
void BM_PixmanEmitterDraw1000(benchmark::State& state) {
    PixmanScene scene;
    struct Placed {
        pixman_transform_t t;
        pixman_image_t* mask;
        int x, y, size;
    };
    std::vector<Placed> placed;
    auto place = [&](const EmitterParticle& q, float scale, Color tint) {
        const double c = std::cos(q.angle), sn = std::sin(q.angle), k = scale > 0 ? 1.0 / scale : 0.0;
        // Destination pixels back into the cell.
        pixman_f_transform ft;
        ft.m[0][0] = c * k, ft.m[0][1] = sn * k, ft.m[1][0] = -sn * k, ft.m[1][1] = c * k;
        ft.m[0][2] = 8 - (ft.m[0][0] * q.x + ft.m[0][1] * q.y);
        ft.m[1][2] = 8 - (ft.m[1][0] * q.x + ft.m[1][1] * q.y);
        ft.m[2][0] = 0, ft.m[2][1] = 0, ft.m[2][2] = 1;
        Placed p;
        pixman_transform_from_pixman_f_transform(&p.t, &ft);
        const int a = tint.mAlpha;
        const pixman_color_t colour = {uint16_t(tint.mRed * a * 257 / 255), uint16_t(tint.mGreen * a * 257 / 255),
                                       uint16_t(tint.mBlue * a * 257 / 255), uint16_t(a * 257)};
        p.mask = pixman_image_create_solid_fill(&colour);
        pixman_image_set_component_alpha(p.mask, 1);
        const int half = int(std::ceil(8 * 1.4143 * scale)) + 1;
        p.x = int(q.x) - half, p.y = int(q.y) - half, p.size = 2 * half;
        placed.push_back(p);
    };
    for (const EmitterParticle& q : scene.em.particles) {
        place(q, q.size, q.color);
        if (state.range(0) != 0) place(q, 0.4f * q.size, Color(255, 255, 255, q.color.mAlpha));
    }
    for (auto _ : state) {
        for (const Placed& p : placed) {
            pixman_image_set_transform(scene.cell, &p.t);
            pixman_image_composite32(PIXMAN_OP_ADD, scene.cell, p.mask, scene.target, p.x, p.y, 0, 0, p.x, p.y,
                                     p.size, p.size);
        }
        benchmark::DoNotOptimize(scene.dest.data());
        benchmark::ClobberMemory();
    }
    for (const Placed& p : placed) pixman_image_unref(p.mask);
}
BENCHMARK(BM_PixmanEmitterDraw1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
