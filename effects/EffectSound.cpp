/*
 * Sends effect sound names to the test hook when one is set, otherwise to the game application;
 * with neither, the sound is dropped.
 */
#include "effects/EffectSound.h"

#include "game/GameApp.h"

namespace Kavo {

namespace {
EffectSoundHook sHook = nullptr;
}  // namespace

void PlayEffectSound(const std::string& name) {
    if (sHook != nullptr) {
        sHook(name);
        return;
    }
    if (gGameApp != nullptr) gGameApp->PlaySound(name, true);
}

EffectSoundHook SetEffectSoundHook(EffectSoundHook hook) {
    EffectSoundHook before = sHook;
    sHook = hook;
    return before;
}

}  // namespace Kavo
