// 500 frame animations updated and drawn through their transforms into a
// 1024 x 768 software image, beside bare DrawImageTransform calls for the same
// cells and transforms: what the animation layer adds on top of the drawing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "effects/AnimObject2.h"
#include "effects/SpriteDescription.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/rasteriser/Rasteriser.h"

namespace {

using namespace Kavo;

// kCount animations share one sheet of kCells cells, each kCell pixels square and laid side by
// side, so the sheet is 256 x 64.
constexpr int kCount = 500, kCell = 64, kCells = 4;

struct Scene {
    MemoryImage target;
    MemoryImage sheet;
    SpriteDescription sprite;
    std::vector<std::unique_ptr<AnimObject2>> anims;

    Scene() {
        InitTriangleFuncTable();
        target.Create(1024, 768);
        // One row of 64 * 4 = 256 pixels by 64 rows; each pixel gets alpha 0xC0 and low 24 bits
        // taken from its index times a constant, shifted right by 8.
        std::vector<uint32_t> aBits(size_t(kCell) * kCells * kCell);
        for (size_t i = 0; i < aBits.size(); i++)
            aBits[i] = 0xC0000000u | uint32_t(i * 2654435761u >> 8 & 0xFFFFFF);
        sheet.SetBits(aBits.data(), kCell * kCells, kCell, true);
        sprite.mImage = &sheet;
        for (int i = 0; i < kCells; i++) sprite.mCells.emplace_back(i * kCell, 0, kCell, kCell);
        sprite.mActiveRect = sprite.mCells[0];
        for (int i = 0; i < kCount; i++) {
            auto anim = std::make_unique<AnimObject2>();
            anim->SetSprite(&sprite);
            anim->mFrames = {0, 1, 2, 3};
            anim->mFrameCount = 4;
            anim->mDelays = {3, 3, 3, 3};
            anim->mScales = {0.8f, 1.2f, 1.0f, 0.9f};
            anim->mAngles = {0.0f, 0.5f, 1.0f, 1.5f};
            // Positions spread over the target: for i = 30, x = 40 + 1110 % 940 = 210 and y = 40 +
            // 1590 % 690 = 250; x stays in 40..979 and y in 40..729.
            anim->mX = float(40 + (i * 37) % 940);
            anim->mY = float(40 + (i * 53) % 690);
            anim->Restart();
            // Animation i is stepped i % 12 times (0 to 11) after Restart, so the animations do
            // not all start on the same frame.
            for (int k = 0; k < i % 12; k++) anim->Update();
            anims.push_back(std::move(anim));
        }
    }
};

Scene& TheScene() {
    static Scene sScene;
    return sScene;
}

void BM_AnimationsUpdateAndDrawTransformed(benchmark::State& state) {
    Scene& s = TheScene();
    Graphics g(&s.target);
    for (auto _ : state) {
        // Each iteration both advances and draws every animation; ClobberMemory keeps the writes
        // into the target from being dropped.
        for (auto& anim : s.anims) {
            anim->Update();
            anim->DrawTransformed(&g);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AnimationsUpdateAndDrawTransformed)->Unit(benchmark::kMillisecond);

// The same cells through the same transforms, without the animations.
void BM_BareDrawImageTransform(benchmark::State& state) {
    Scene& s = TheScene();
    Graphics g(&s.target);
    std::vector<Transform2D> transforms;
    std::vector<Rect> cells;
    // Takes each animation's transform and the cell of its current frame as they stand when this
    // benchmark starts, so the timed loop redraws one fixed picture with no updates.
    for (auto& anim : s.anims) {
        transforms.push_back(anim->mTransform);
        cells.push_back(s.sprite.mCells[size_t(anim->mFrames[size_t(anim->mFrame)])]);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < transforms.size(); i++)
            g.DrawImageTransform(&s.sheet, transforms[i], cells[i], 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BareDrawImageTransform)->Unit(benchmark::kMillisecond);

}  // namespace
