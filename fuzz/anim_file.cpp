// ".anim" files from untrusted bytes: the sections read as the game reads
// them, then the animation run for a while and drawn.
#include <cstdint>
#include <string>

#include "effects/AnimObject2.h"
#include "effects/SpriteDescription.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The target and the sprite sheet are made once and kept for every input.
    static Kavo::MemoryImage* sTarget = [] {
        auto* anImage = new Kavo::MemoryImage();
        anImage->Create(32, 32);
        return anImage;
    }();
    static Kavo::MemoryImage* sSheet = [] {
        auto* anImage = new Kavo::MemoryImage();
        anImage->Create(16, 16);
        return anImage;
    }();
    IniFile_t ini;
    ini.Parse(reinterpret_cast<const char*>(data), size, true);
    IniSection* aMain = ini.GetSection("Main");
    std::string aSpriteName;
    aMain->GetString("Sprite", "", aSpriteName);
    Kavo::AnimObject2 anim;
    anim.ReadSection(aMain, ini.GetSection(aSpriteName), "fuzz.anim");
    // The in-memory sheet replaces the image the section named, so drawing never needs a file.
    if (anim.mSprite != nullptr) anim.mSprite->mImage = sSheet;
    anim.Restart();
    Kavo::Graphics g(sTarget);
    // Each of the 64 updates is followed by a draw, so every frame reached is also drawn.
    for (int i = 0; i < 64; i++) {
        anim.Update();
        anim.Draw(&g);
    }
    anim.DrawTransformed(&g);
    // Both copy routes run on the animation as played, and then the copy takes one step.
    Kavo::AnimObject2 copy(anim);
    copy.CopyFrom(anim);
    copy.Update();
    // Sprites cached during this input are freed before the next input runs.
    Kavo::SpriteCache::FreeAll();
    return 0;
}
