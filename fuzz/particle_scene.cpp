// Particle scene files from untrusted bytes: loaded, positioned, run for a
// while with its lines and drawn.
#include <cstdint>
#include <memory>

#include "effects/ParticleSystem.h"
#include "effects/ResourceImages.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/IniFile.h"

namespace {

// Resolves names that start with IMAGE_ to one shared 4 x 4 image, built on first use. Pixels 0,
// 3, 6, 9, 12 and 15 are 0xFFFFFFFF and the rest 0x00FFFFFF; any other name gets null.
Kavo::MemoryImage* Spark(const std::string& name) {
    static Kavo::MemoryImage* sImage = [] {
        auto* anImage = new Kavo::MemoryImage();
        anImage->Create(4, 4);
        for (int i = 0; i < 16; ++i) anImage->GetBits()[i] = i % 3 == 0 ? 0xFFFFFFFF : 0x00FFFFFF;
        return anImage;
    }();
    return name.rfind("IMAGE_", 0) == 0 ? sImage : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The lookup is installed once, in the same first-call initialiser that makes the 32 x 32
    // target every run draws into.
    static Kavo::MemoryImage* sTarget = [] {
        Kavo::SetResourceImageLookup(Spark);
        auto* anImage = new Kavo::MemoryImage();
        anImage->Create(32, 32);
        return anImage;
    }();
    IniFile_t ini;
    ini.Parse(reinterpret_cast<const char*>(data), size, true);
    Kavo::ParticleSystem scene;
    scene.Load(ini);
    scene.SetPosition(16, 16);
    Kavo::Graphics g(sTarget);
    // Runs at most twelve steps, each an Update plus a half-step UpdateF, and stops early once the
    // scene reports finished.
    for (int i = 0; i < 12 && !scene.IsFinished(); ++i) {
        scene.Update();
        scene.UpdateF(0.5f);
    }
    scene.Draw(&g);
    return 0;
}
