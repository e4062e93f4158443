#pragma once
// Sounds the effects play by name through the game application's "base"
// description. Tests put a hook in place to hear them instead.
#include <string>

namespace Kavo {

using EffectSoundHook = void (*)(const std::string& name);

void PlayEffectSound(const std::string& name);
// Puts a hook in place and returns the one before; null plays through the game again.
EffectSoundHook SetEffectSoundHook(EffectSoundHook hook);

}  // namespace Kavo
