/*
 * Builds one table of function pointers per library. Each entry is resolved by name, either
 * through a test resolver or from the library file in the program's folder. Any missing required
 * entry ends the process through Fatal. Acquire creates the table on first use and counts each
 * user. Release frees the module and the table when the last user lets go. Every change to the
 * resolvers, tables and counts happens under a single mutex.
 */
#include "sound/MusicLibraries.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/Desktop.h"
#include "platform/Folders.h"
#include "platform/Modules.h"
#include "platform/WinDefs.h"

namespace Kavo {

namespace {

// Table creation and the reference counts are changed under this lock (the
// counts themselves are atomic for the readers).
std::mutex gLibraryLock;
// A null resolver means the real library file. When a resolver is set, the loader never loads a
// module, and the table's mModule stays null.
LibraryResolver gBassResolver = nullptr;
LibraryResolver gFmodResolver = nullptr;
BASS_INSTANCE* gBass = nullptr;
FMOD_INSTANCE* gFmod = nullptr;
// Atomic so that RefCount can read the count without taking the lock. gBass is non-null exactly
// while gBassRefs is at least one.
std::atomic<int> gBassRefs{0};
std::atomic<int> gFmodRefs{0};

// The message box has no owner window. fflush(nullptr) flushes every C output stream before exit
// runs the process's exit handlers.
[[noreturn]] void Fatal(const std::string& text) {
    plat::MessageBox(nullptr, text, "Error", plat::MB_OK | plat::MB_ICONERROR);
    std::fflush(nullptr);
    std::exit(1);
}

// Finds entries in the loaded module or through the test resolver.
struct Lookup {
    void* module;
    LibraryResolver resolver;
    // A resolver, when set, takes precedence, and the module is then ignored.
    void* Find(const char* name) const {
        return resolver != nullptr ? resolver(name) : plat::GetModuleEntry(module, name);
    }
};

// format must hold one %s for the name. snprintf cuts the message at 255 characters rather than
// overrunning the buffer.
template <typename F>
void Required(const Lookup& l, F& out, const char* name, const char* format) {
    void* p = l.Find(name);
    if (p == nullptr) {
        char text[256];
        std::snprintf(text, sizeof text, format, name);
        Fatal(text);
    }
    out = reinterpret_cast<F>(p);
}

// A missing entry leaves out null, and the caller decides whether that is allowed.
template <typename F>
void Optional(const Lookup& l, F& out, const char* name) {
    out = reinterpret_cast<F>(l.Find(name));
}

BASS_INSTANCE* LoadBass() {
    Lookup l{nullptr, gBassResolver};
    if (l.resolver == nullptr) {
        // Only the program's own folder, never the current folder or the
        // system's search path.
        l.module = plat::LoadModule(plat::GetProgramFolder() + "bass.dll");
        if (l.module == nullptr) Fatal("Can't find bass.dll.");
    }
    auto* b = new BASS_INSTANCE();
    b->mModule = l.module;
    const char* fmt = "%s function not found in bass.dll";
    void* init = nullptr;
    Required(l, init, "BASS_Init", fmt);
    Required(l, b->BASS_Free, "BASS_Free", fmt);
    Required(l, b->BASS_Stop, "BASS_Stop", fmt);
    Required(l, b->BASS_Start, "BASS_Start", fmt);
    Optional(l, b->BASS_SetGlobalVolumes, "BASS_SetGlobalVolumes");
    Optional(l, b->BASS_SetVolume, "BASS_SetVolume");
    // Either volume entry is accepted, but at least one must exist.
    if (b->BASS_SetGlobalVolumes == nullptr && b->BASS_SetVolume == nullptr)
        Fatal("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
    Optional(l, b->BASS_SetConfig, "BASS_SetConfig");
    Optional(l, b->BASS_GetConfig, "BASS_GetConfig");
    b->mNewer = b->BASS_SetConfig != nullptr;
    // Entries the framework does not call are still required to be there.
    static const char* const kPresent[] = {"BASS_GetVolume", "BASS_GetInfo", "BASS_GetVersion"};
    for (const char* name : kPresent) {
        void* p = nullptr;
        Required(l, p, name, fmt);
    }
    Required(l, b->BASS_ChannelStop, "BASS_ChannelStop", fmt);
    Required(l, b->BASS_ChannelPlay, "BASS_ChannelPlay", fmt);
    Required(l, b->BASS_ChannelPause, "BASS_ChannelPause", fmt);
    Required(l, b->BASS_ChannelSetAttributes, "BASS_ChannelSetAttributes", fmt);
    // Scratch slot for entries that are only checked for presence. Each lookup overwrites it, and
    // the value is never used.
    void* p = nullptr;
    Required(l, p, "BASS_ChannelGetAttributes", fmt);
    Required(l, b->BASS_ChannelSetPosition, "BASS_ChannelSetPosition", fmt);
    Required(l, p, "BASS_ChannelGetPosition", fmt);
    Required(l, b->BASS_ChannelIsActive, "BASS_ChannelIsActive", fmt);
    Required(l, b->BASS_ChannelSetFlags, "BASS_ChannelSetFlags", fmt);
    static const char* const kChannel[] = {"BASS_ChannelSlideAttributes", "BASS_ChannelIsSliding",
                                           "BASS_ChannelGetLevel",        "BASS_ChannelSetSync",
                                           "BASS_ChannelRemoveSync",      "BASS_ChannelGetData",
                                           "BASS_FXSetParameters",        "BASS_FXGetParameters",
                                           "BASS_ChannelSetFX",           "BASS_ChannelRemoveFX"};
    for (const char* name : kChannel) Required(l, p, name, fmt);
    void* musicLoad = nullptr;
    Required(l, musicLoad, "BASS_MusicLoad", fmt);
    Required(l, b->BASS_MusicFree, "BASS_MusicFree", fmt);
    Required(l, p, "BASS_MusicGetAttribute", fmt);
    Required(l, b->BASS_MusicSetAttribute, "BASS_MusicSetAttribute", fmt);
    Required(l, b->BASS_StreamCreateFile, "BASS_StreamCreateFile", fmt);
    Required(l, b->BASS_StreamFree, "BASS_StreamFree", fmt);
    static const char* const kRest[] = {"BASS_MusicGetOrders",  "BASS_MusicGetOrderPosition", "BASS_SampleLoad",
                                        "BASS_SampleFree",      "BASS_SampleSetInfo",         "BASS_SampleGetInfo",
                                        "BASS_SampleGetChannel", "BASS_SampleStop",           "BASS_ErrorGetCode"};
    for (const char* name : kRest) Required(l, p, name, fmt);
    // Newer generation: init takes an extra clsid argument, and music load takes a 64-bit offset
    // plus a frequency. Older generation: a four-argument init and a 32-bit offset.
    if (b->mNewer) {
        b->BASS_InitNew = reinterpret_cast<decltype(b->BASS_InitNew)>(init);
        b->BASS_MusicLoadNew = reinterpret_cast<decltype(b->BASS_MusicLoadNew)>(musicLoad);
        Optional(l, b->BASS_PluginLoad, "BASS_PluginLoad");
        Optional(l, b->BASS_ChannelGetLength, "BASS_ChannelGetLength");
        Optional(l, b->BASS_ChannelPreBuf, "BASS_ChannelPreBuf");
    } else {
        b->BASS_InitOld = reinterpret_cast<decltype(b->BASS_InitOld)>(init);
        b->BASS_MusicLoadOld = reinterpret_cast<decltype(b->BASS_MusicLoadOld)>(musicLoad);
    }
    return b;
}

// Every entry here is required. The names are looked up in stdcall-decorated form, where the
// suffix is the argument byte count. For example, _FSOUND_Init@12 covers three 4-byte arguments.
FMOD_INSTANCE* LoadFmod() {
    Lookup l{nullptr, gFmodResolver};
    if (l.resolver == nullptr) {
        l.module = plat::LoadModule(plat::GetProgramFolder() + "fmod.dll");
        if (l.module == nullptr) Fatal("Can't find fmod.dll.");
    }
    auto* f = new FMOD_INSTANCE();
    f->mModule = l.module;
    const char* fmt = "\"%s\" function not found in fmod.dll";
    Required(l, f->FSOUND_SetBufferSize, "_FSOUND_SetBufferSize@4", fmt);
    Required(l, f->FSOUND_SetHWND, "_FSOUND_SetHWND@4", fmt);
    Required(l, f->FSOUND_Init, "_FSOUND_Init@12", fmt);
    Required(l, f->FSOUND_Close, "_FSOUND_Close@0", fmt);
    Required(l, f->FSOUND_Sample_Load, "_FSOUND_Sample_Load@16", fmt);
    Required(l, f->FSOUND_Sample_Alloc, "_FSOUND_Sample_Alloc@28", fmt);
    Required(l, f->FSOUND_Sample_Free, "_FSOUND_Sample_Free@4", fmt);
    Required(l, f->FSOUND_Sample_Lock, "_FSOUND_Sample_Lock@28", fmt);
    Required(l, f->FSOUND_Sample_Unlock, "_FSOUND_Sample_Unlock@20", fmt);
    Required(l, f->FSOUND_Sample_SetLoopPoints, "_FSOUND_Sample_SetLoopPoints@12", fmt);
    Required(l, f->FSOUND_Sample_GetLength, "_FSOUND_Sample_GetLength@4", fmt);
    Required(l, f->FSOUND_Sample_GetDefaults, "_FSOUND_Sample_GetDefaults@20", fmt);
    Required(l, f->FSOUND_Sample_GetMode, "_FSOUND_Sample_GetMode@4", fmt);
    Required(l, f->FSOUND_PlaySound, "_FSOUND_PlaySound@8", fmt);
    Required(l, f->FSOUND_StopSound, "_FSOUND_StopSound@4", fmt);
    Required(l, f->FSOUND_SetVolume, "_FSOUND_SetVolume@8", fmt);
    Required(l, f->FSOUND_SetPaused, "_FSOUND_SetPaused@8", fmt);
    Required(l, f->FSOUND_SetLoopMode, "_FSOUND_SetLoopMode@8", fmt);
    Required(l, f->FSOUND_IsPlaying, "_FSOUND_IsPlaying@4", fmt);
    Required(l, f->FSOUND_Stream_OpenFile, "_FSOUND_Stream_OpenFile@12", fmt);
    Required(l, f->FSOUND_Stream_Close, "_FSOUND_Stream_Close@4", fmt);
    Required(l, f->FSOUND_Stream_Play, "_FSOUND_Stream_Play@8", fmt);
    Required(l, f->FMUSIC_LoadSong, "_FMUSIC_LoadSong@4", fmt);
    Required(l, f->FMUSIC_PlaySong, "_FMUSIC_PlaySong@4", fmt);
    Required(l, f->FMUSIC_StopSong, "_FMUSIC_StopSong@4", fmt);
    Required(l, f->FMUSIC_SetLooping, "_FMUSIC_SetLooping@8", fmt);
    Required(l, f->FMUSIC_SetOrder, "_FMUSIC_SetOrder@8", fmt);
    Required(l, f->FMUSIC_SetPaused, "_FMUSIC_SetPaused@8", fmt);
    Required(l, f->FMUSIC_SetMasterVolume, "_FMUSIC_SetMasterVolume@8", fmt);
    Required(l, f->FMUSIC_IsPlaying, "_FMUSIC_IsPlaying@4", fmt);
    return f;
}

}  // namespace

// Takes effect only when the next table is built. A table that already exists keeps the entries it
// resolved.
void SetBassResolver(LibraryResolver resolver) {
    std::lock_guard<std::mutex> lock(gLibraryLock);
    gBassResolver = resolver;
}

void SetFmodResolver(LibraryResolver resolver) {
    std::lock_guard<std::mutex> lock(gLibraryLock);
    gFmodResolver = resolver;
}

// Loading under the lock means concurrent first calls build only one table. Each call adds one
// reference, even when the table already exists.
BASS_INSTANCE* BASS_INSTANCE::Acquire() {
    std::lock_guard<std::mutex> lock(gLibraryLock);
    if (gBass == nullptr) gBass = LoadBass();
    gBassRefs.fetch_add(1);
    return gBass;
}

// fetch_sub returns the old count. Going from 2 to 1 returns early. Going from 1 to 0 frees the
// module and deletes the table. When no table exists, the count is left alone, so extra calls
// cannot drive it below zero.
void BASS_INSTANCE::Release() {
    std::lock_guard<std::mutex> lock(gLibraryLock);
    if (gBass == nullptr || gBassRefs.fetch_sub(1) != 1) return;
    plat::FreeModule(gBass->mModule);
    delete gBass;
    gBass = nullptr;
}

// Read without the lock, so the value can be stale by the time the caller uses it.
int BASS_INSTANCE::RefCount() { return gBassRefs.load(); }

// Same pattern as the Bass table, using its own pointer and count under the shared lock.
FMOD_INSTANCE* FMOD_INSTANCE::Acquire() {
    std::lock_guard<std::mutex> lock(gLibraryLock);
    if (gFmod == nullptr) gFmod = LoadFmod();
    gFmodRefs.fetch_add(1);
    return gFmod;
}

void FMOD_INSTANCE::Release() {
    std::lock_guard<std::mutex> lock(gLibraryLock);
    if (gFmod == nullptr || gFmodRefs.fetch_sub(1) != 1) return;
    plat::FreeModule(gFmod->mModule);
    delete gFmod;
    gFmod = nullptr;
}

int FMOD_INSTANCE::RefCount() { return gFmodRefs.load(); }

}  // namespace Kavo
