/*
 * Holds the sound system's global state: one description list, one engine, group volume percents,
 * the wave storages, and the current and previous background ids with the background wave name.
 * SoundInit builds the list and the engine, and SoundShutdown stops the backgrounds and deletes
 * both. The play functions find a description by name, create a streamed or static sound through
 * the engine, start it and return its id. The background functions stop or fade the old tracks,
 * then play the new one. Code that touches descriptions, storages or the background name holds the
 * engine lock through EngineGuard.
 */
#include "sound/SoundSystem.h"

#include <atomic>
#include <string>

#include "resources/Storage.h"
#include "sound/SoundDescr.h"
#include "sound/SoundEngine.h"
#include "sound/SoundErrors.h"
#include "sound/WaveFile.h"

namespace Sound {

namespace {

// Set and read on the main thread; the ids and the name also change inside
// finish callbacks on the worker, which run with the engine lock held, so the
// background functions take that lock too.
SoundDescrList_t* gList = nullptr;
SoundEngine* gEngine = nullptr;
// Percents read by GroupVolumePercent without the engine lock, hence atomics.
std::atomic<int> gDialogVolume{0}, gEffectVolume{0}, gMusicVolume{0};
Stg_t* gDescrStorage = nullptr;
Stg_t* gWaveStorage = nullptr;
Stg_t* gDialogWaveStorage = nullptr;  // nothing sets it: dialog waves never load
// 0 means none; current is the track now playing, previous the one fading out after a switch.
std::atomic<int> gCurrentBackground{0}, gPreviousBackground{0};
std::string gBackgroundName;
// Kept from SoundInit; music stays streamed all the same (see StartBackground).
bool gLoadMusicWhole = false;
bool gInitialized = false;
bool gManualTicks = false;

// Holds the engine lock, when there is an engine, for a scope.
class EngineGuard {
public:
    // The engine is captured once, so the destructor unlocks the engine it locked. The lock is
    // taken again in nested calls (PlaySoundWave into PlaySoundDescr, the catch in
    // PlaySoundDescr), so it must allow one thread to lock it repeatedly.
    EngineGuard() : mEngine(gEngine) {
        if (mEngine != nullptr) mEngine->Lock().Lock();
    }
    ~EngineGuard() {
        if (mEngine != nullptr) mEngine->Lock().Unlock();
    }
    EngineGuard(const EngineGuard&) = delete;
    EngineGuard& operator=(const EngineGuard&) = delete;

private:
    SoundEngine* mEngine;
};

}  // namespace

void SetDescrStorage(Stg_t* storage) { gDescrStorage = storage; }
void SetWaveStorage(Stg_t* storage) { gWaveStorage = storage; }
Stg_t* WaveStorage() { return gWaveStorage; }
Stg_t* DialogWaveStorage() { return gDialogWaveStorage; }
SoundEngine* GetEngine() { return gEngine; }
SoundDescrList_t* GetDescrList() { return gList; }
int CurrentBackgroundId() { return gCurrentBackground.load(); }
int PreviousBackgroundId() { return gPreviousBackground.load(); }
void SetManualTicksForTests(bool manual) { gManualTicks = manual; }

// World and interface sounds share the effect percent; any other group gives 0.
int GroupVolumePercent(int group) {
    switch (group) {
        case GroupDialog: return gDialogVolume.load();
        case GroupEffect:
        case GroupWorld:
        case GroupInterf: return gEffectVolume.load();
        case GroupMusic: return gMusicVolume.load();
        default: return 0;
    }
}

bool SoundInit(plat::Window* window, bool loadMusicWhole) {
    if (gInitialized) return true;
    // gList already points at the new list while it loads and the engine starts. On any exception
    // both are deleted and gList is reset, so a later SoundInit can try again.
    auto* list = new SoundDescrList_t();
    SoundEngine* engine = nullptr;
    try {
        gList = list;
        list->Load(gDescrStorage);
        engine = new SoundEngine(gManualTicks);
        engine->Init(window, 2, 2, 22050, 16);
    } catch (...) {
        delete engine;
        delete list;
        gList = nullptr;
        throw;
    }
    gEngine = engine;
    gLoadMusicWhole = loadMusicWhole;
    gInitialized = true;
    return true;
}

void SoundShutdown() {
    if (gEngine != nullptr) {
        EngineGuard guard;
        // Both backgrounds are cut at once with no fade and deleted when stopped.
        for (std::atomic<int>* id : {&gPreviousBackground, &gCurrentBackground}) {
            const int v = id->load();
            if (v != 0) gEngine->StopSound(v, 0, true);
        }
    }
    // Cleared even when there was no engine.
    gPreviousBackground = 0;
    gCurrentBackground = 0;
    // The engine goes first: its sounds may still read description waves.
    delete gEngine;
    gEngine = nullptr;
    delete gList;
    gList = nullptr;
    gInitialized = false;
}

bool SoundIsInitialized() { return gInitialized; }

// Only dialog, effect and music percents are stored, but any group other than GroupInvalid, world
// and interface included, still sends its attenuation to the engine.
void SetGroupVolume(int group, int percent) {
    if (group == GroupInvalid) return;
    if (group == GroupDialog) gDialogVolume = percent;
    if (group == GroupEffect) gEffectVolume = percent;
    if (group == GroupMusic) gMusicVolume = percent;
    if (gEngine != nullptr) gEngine->SetGroupAttenuation(group, PercentToAttenuation(percent));
}

int GetGroupVolume(int group) {
    if (group == GroupDialog || group == GroupEffect || group == GroupMusic) return GroupVolumePercent(group);
    return 0;
}

int PlaySound(const char* descrName, unsigned fadeInMs, SoundPositionSource* source) {
    if (gList == nullptr) return 0;
    SoundDescr_t* d = gList->Find(descrName);
    return d != nullptr ? PlaySoundDescr(d, fadeInMs, source) : 0;
}

int PlaySoundWave(const char* descrName, const char* waveName, unsigned fadeInMs, SoundPositionSource* source) {
    if (gList == nullptr) return 0;
    EngineGuard guard;
    SoundDescr_t* d = gList->Find(descrName);
    if (d == nullptr) return 0;
    // The override is written into the shared description, so later plays of that description keep
    // this wave; a null or empty name leaves the old one.
    if (waveName != nullptr && *waveName != 0) d->SetWaveName(waveName);
    return PlaySoundDescr(d, fadeInMs, source);
}

int PlaySoundDescr(SoundDescr_t* d, unsigned fadeInMs, SoundPositionSource* source) {
    if (gEngine == nullptr || d == nullptr) return 0;
    // Finish callbacks on the worker play too: the storages and descriptions
    // are used under the engine lock only.
    EngineGuard guard;
    Sound_t* sound = nullptr;
    try {
        // A streamed wave prefers "<name>.ogg" when the storage holds it and otherwise opens
        // "<name>.wav". For "Theme" that is "Theme.ogg", else "Theme.wav".
        if (d->Has(IsStreamed)) {
            Stg_t* storage = gWaveStorage;
            if (storage == nullptr) return 0;
            FileDescr_t* file;
            int kind;
            if (storage->IsFilePresent(d->mWaveName + ".ogg")) {
                file = storage->OpenFile(d->mWaveName + ".ogg", 0);
                kind = WaveOgg;
            } else {
                file = storage->OpenFile(d->mWaveName + ".wav", 0);
                kind = WaveWav;
            }
            d->ComputeGroupAttenuation();
            d->SetWaveKind(kind);
            sound = gEngine->CreateStreamingSound(d, file);
            if (sound == nullptr) return 0;
        } else {
            // Wave data is loaded on the first play, or on the next play after ReleaseWave emptied
            // it.
            if (d->WaveDataSize() == 0) d->LoadWave();
            d->ComputeGroupAttenuation();
            sound = gEngine->CreateStaticSound(d);
            if (sound == nullptr) return 0;
            sound->SetFinishCallback(nullptr, 0);
            // The wave is freed right after the sound is made, so the next play of this
            // description loads it again.
            if (d->Has(PlayIfPlay)) d->ReleaseWave();
            // With a position source, 3D parameters are set even without Is3D, and the source is
            // attached before the start.
            if (source != nullptr) {
                gEngine->Set3DParameters(sound, &d->mParams3D);
                sound->ApplyPositionSource(source, d->mParams3D.position, d->mParams3D.coneOrientation);
                gEngine->StartSound(sound->Id(), fadeInMs);
                return sound->Id();
            }
        }
        if (d->Has(Is3D)) gEngine->Set3DParameters(sound, &d->mParams3D);
        gEngine->StartSound(sound->Id(), fadeInMs);
        return sound->Id();
    } catch (...) {
        // A sound that was made but cannot start leaves with the next rebuild.
        if (sound != nullptr) {
            plat::LockGuard lock(gEngine->Lock());
            sound->SetDeleteWhenStopped();
            sound->MarkFinished();
            gEngine->SignalRebuild();
        }
        return 0;
    }
}

// Engine errors of type err_e are dropped; other exceptions still reach the caller.
void StopSound(int id, unsigned fadeMs, bool deleteWhenStopped) {
    if (gEngine == nullptr) return;
    try {
        gEngine->StopSound(id, fadeMs, deleteWhenStopped);
    } catch (const err_e&) {
    }
}

void StopGroup(int group, unsigned fadeMs) {
    if (gEngine != nullptr) gEngine->StopGroup(group, fadeMs);
}

bool IsSoundPlaying(int id) { return gEngine != nullptr && gEngine->IsPlaying(id); }

namespace {

// The common part of the two background starts.
bool StartBackground(const char* descrName, const char* waveName, unsigned fadeInMs, unsigned fadeOutMs,
                     SoundFinishCallback onFinished, int arg) {
    // Given A as previous and B as current, starting C stops A at once, fades B over fadeOutMs,
    // then leaves previous = B and current = C's id.
    EngineGuard guard;
    const int previous = gPreviousBackground.load();
    if (previous != 0) StopSound(previous, 0, true);
    const int current = gCurrentBackground.load();
    gPreviousBackground = current;
    if (current != 0) StopSound(current, fadeOutMs, true);
    SoundDescr_t* d = gList != nullptr ? gList->Find(descrName) : nullptr;
    if (d == nullptr) return false;
    // Music stays streamed even when whole loading was asked for: decoding a
    // whole track at once would stall the caller.
    const std::string wave = waveName != nullptr ? waveName : "";
    d->SetWaveName(wave.c_str());
    const int id = PlaySoundDescr(d, fadeInMs, nullptr);
    // Stored even when 0, so a failed start leaves no current track while the old one still fades.
    gCurrentBackground = id;
    // The guard is still held, and finish callbacks on the worker run under the same lock, so no
    // worker callback for this id can run before the callback is attached.
    if (id != 0 && onFinished != nullptr && gEngine != nullptr) gEngine->SetFinishCallback(id, onFinished, arg);
    // The name is cleared when nothing started.
    gBackgroundName = id != 0 ? wave : std::string();
    return id != 0;
}

}  // namespace

bool PlayBackgroundMusic(const char* waveName, unsigned fadeInMs, unsigned fadeOutMs) {
    return StartBackground("Background", waveName, fadeInMs, fadeOutMs, nullptr, 0);
}

bool PlayMusicNotify(const char* descrName, const char* waveName, SoundFinishCallback onFinished, int arg) {
    return StartBackground(descrName, waveName, 0, 0, onFinished, arg);
}

// Callbacks are detached before each stop, so stopping on purpose fires no notification.
void StopBackgroundMusic(unsigned fadeMs) {
    EngineGuard guard;
    for (std::atomic<int>* id : {&gCurrentBackground, &gPreviousBackground}) {
        const int v = id->load();
        if (v == 0) continue;
        if (gEngine != nullptr) gEngine->SetFinishCallback(v, nullptr, 0);
        StopSound(v, fadeMs, true);
    }
    gCurrentBackground = 0;
    gPreviousBackground = 0;
}

std::string GetBackgroundMusicName() {
    EngineGuard guard;
    return gBackgroundName;
}

}  // namespace Sound
