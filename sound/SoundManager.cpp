#include "sound/SoundManager.h"

namespace Kavo {

DSoundManager::DSoundManager(const void* window, bool useFMod) {
    (void)window;
    (void)useFMod;
}

SoundInstance* DSoundManager::GetSoundInstance(int id) {
    (void)id;
    return nullptr;  // nothing is loaded without a device
}

void DSoundManager::SetCooperativeWindow(const void* window, bool windowed) {
    (void)window;
    (void)windowed;
}

int DSoundManager::GetNumSounds() {
    int n = 0;
    for (const Slot& s : mSlots) n += s.loaded ? 1 : 0;
    return n;
}

int DSoundManager::GetFreeSoundId() {
    for (int i = 0; i < MAX_SOUNDS; ++i)
        if (!mSlots[i].loaded) return i;
    return -1;
}

bool DSoundManager::LoadSoundAt(int id, const std::string& name) {
    if (!Valid(id)) return false;
    ReleaseSound(id);
    (void)name;  // no device: nothing to load into
    return true;
}

bool DSoundManager::SetBaseVolume(int id, double volume) {
    if (!Valid(id)) return false;
    mSlots[id].baseVolume = volume;
    return true;
}

bool DSoundManager::SetBasePan(int id, int pan) {
    if (!Valid(id)) return false;
    mSlots[id].basePan = pan;
    return true;
}

void DSoundManager::ReleaseSound(int id) {
    if (!Valid(id) || !mSlots[id].loaded) return;
    mSlots[id].loaded = false;
    mSlots[id].name.clear();
}

}  // namespace Kavo
