// Simple particle system files from untrusted bytes: section "Default" read,
// started, stepped and drawn.
#include <cstdint>

#include "effects/SimpleParticleSystem.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both images are created once and reused by every run: a 32 x 32 target and an 8 x 8 cell for
    // the particles.
    static Kavo::MemoryImage* sTarget = [] {
        auto* anImage = new Kavo::MemoryImage();
        anImage->Create(32, 32);
        return anImage;
    }();
    static Kavo::MemoryImage* sCell = [] {
        auto* anImage = new Kavo::MemoryImage();
        anImage->Create(8, 8);
        return anImage;
    }();
    IniFile_t ini;
    ini.Parse(reinterpret_cast<const char*>(data), size, true);
    Kavo::SimpleParticleSystem sys("", 50);
    sys.Load(ini, "Default");
    sys.SetImage(sCell);
    sys.Start(16, 16);
    Kavo::Graphics g(sTarget);
    // Eight steps whose sizes cycle through 0.5, 1.5 and 2.5.
    for (int i = 0; i < 8; ++i) sys.UpdateF(float(i % 3) + 0.5f);
    sys.Draw(&g);
    // Detaches the shared cell image before the system goes out of scope at the end of the run.
    sys.SetImage(nullptr);
    return 0;
}
