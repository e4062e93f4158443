#pragma once
// The game's sound system: plain functions over one hidden engine. Callers
// play sound descriptions by name and get a sound id (0: nothing plays), stop
// sounds by id or group, set group volumes in percent, and run one background
// track at a time (with the previous one fading out). Called from the main
// thread; a finish callback runs on the thread that stopped its sound, with
// the engine's lock held, and may call back into these functions.
#include <string>

#include "sound/Sound.h"

class Stg_t;
namespace plat {
class Window;
}

namespace Sound {

class SoundDescr_t;
class SoundDescrList_t;
class SoundEngine;

void SetDescrStorage(Stg_t* storage);
void SetWaveStorage(Stg_t* storage);
// Reads the descriptions and starts the engine. A missing device is no
// error (every play then gives 0); device set-up errors, thread and storage
// errors reach the caller. A second call while running does nothing.
bool SoundInit(plat::Window* window, bool loadMusicWhole);
void SoundShutdown();
bool SoundIsInitialized();
void SetGroupVolume(int group, int percent);
int GetGroupVolume(int group);
int PlaySound(const char* descrName, unsigned fadeInMs = 0, SoundPositionSource* source = nullptr);
int PlaySoundWave(const char* descrName, const char* waveName, unsigned fadeInMs = 0,
                  SoundPositionSource* source = nullptr);
int PlaySoundDescr(SoundDescr_t* description, unsigned fadeInMs, SoundPositionSource* source);
void StopSound(int id, unsigned fadeMs, bool deleteWhenStopped);
void StopGroup(int group, unsigned fadeMs);
bool IsSoundPlaying(int id);
bool PlayBackgroundMusic(const char* waveName, unsigned fadeInMs, unsigned fadeOutMs);
bool PlayMusicNotify(const char* descrName, const char* waveName, SoundFinishCallback onFinished, int arg);
void StopBackgroundMusic(unsigned fadeMs);
// A copy, taken under the engine lock: a finish callback on the worker may
// change the name at any time.
std::string GetBackgroundMusicName();

// What descriptions read: the storages of their waves and the group volumes.
Stg_t* WaveStorage();
Stg_t* DialogWaveStorage();
int GroupVolumePercent(int group);

// Tests: the running engine and descriptions (null when not initialized),
// the background ids, and ticks fired by hand in the next SoundInit.
SoundEngine* GetEngine();
SoundDescrList_t* GetDescrList();
int CurrentBackgroundId();
int PreviousBackgroundId();
void SetManualTicksForTests(bool manual);

}  // namespace Sound
