#pragma once
// The two closed music libraries the framework can drive, loaded at run time
// entry point by entry point from the program's own folder. One table of each
// exists per process, shared with a reference count by everything that uses
// it; the last user to let go frees the library.
//
// A missing library or entry point shows the library's message and ends the
// program with code 1. Tests install a resolver in place of the library.
#include <atomic>
#include <cstdint>
#include <string>

namespace Kavo {

using BASS_DWORD = uint32_t;
using BASS_QWORD = uint64_t;
using BASS_BOOL = int;
using FSOUND_BOOL = signed char;
struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FMUSIC_MODULE;

// Looks an entry up by name; null when the library has none.
using LibraryResolver = void* (*)(const char* name);

// The folder name resolver for tests (null: the real library in the program
// folder). Also forgets whether a library was found.
void SetBassResolver(LibraryResolver resolver);
void SetFmodResolver(LibraryResolver resolver);

struct BASS_INSTANCE {
    // Takes a reference (loading the library on first use).
    static BASS_INSTANCE* Acquire();
    // Drops one; the last frees the library.
    static void Release();
    static int RefCount();

    void* mModule = nullptr;
    bool mNewer = false;  // BASS_SetConfig exists: the newer call forms

    BASS_BOOL (*BASS_InitNew)(int device, BASS_DWORD freq, BASS_DWORD flags, void* win, const void* clsid) = nullptr;
    BASS_BOOL (*BASS_InitOld)(int device, BASS_DWORD freq, BASS_DWORD flags, void* win) = nullptr;
    BASS_BOOL (*BASS_Free)() = nullptr;
    BASS_BOOL (*BASS_Stop)() = nullptr;
    BASS_BOOL (*BASS_Start)() = nullptr;
    BASS_BOOL (*BASS_SetGlobalVolumes)(int music, int sample, int stream) = nullptr;
    BASS_BOOL (*BASS_SetVolume)(BASS_DWORD volume) = nullptr;
    BASS_DWORD (*BASS_SetConfig)(BASS_DWORD option, BASS_DWORD value) = nullptr;
    BASS_DWORD (*BASS_GetConfig)(BASS_DWORD option) = nullptr;
    BASS_BOOL (*BASS_ChannelStop)(BASS_DWORD handle) = nullptr;
    BASS_BOOL (*BASS_ChannelPlay)(BASS_DWORD handle, BASS_BOOL restart) = nullptr;
    BASS_BOOL (*BASS_ChannelPause)(BASS_DWORD handle) = nullptr;
    BASS_BOOL (*BASS_ChannelSetAttributes)(BASS_DWORD handle, int freq, int volume, int pan) = nullptr;
    BASS_BOOL (*BASS_ChannelSetPosition)(BASS_DWORD handle, BASS_QWORD pos) = nullptr;
    BASS_DWORD (*BASS_ChannelIsActive)(BASS_DWORD handle) = nullptr;
    BASS_BOOL (*BASS_ChannelSetFlags)(BASS_DWORD handle, BASS_DWORD flags) = nullptr;
    BASS_DWORD (*BASS_MusicLoadNew)(BASS_BOOL mem, const void* file, BASS_QWORD offset, BASS_DWORD length,
                                    BASS_DWORD flags, BASS_DWORD freq) = nullptr;
    BASS_DWORD (*BASS_MusicLoadOld)(BASS_BOOL mem, const void* file, BASS_DWORD offset, BASS_DWORD length,
                                    BASS_DWORD flags) = nullptr;
    BASS_BOOL (*BASS_MusicFree)(BASS_DWORD handle) = nullptr;
    BASS_DWORD (*BASS_MusicSetAttribute)(BASS_DWORD handle, BASS_DWORD attrib, BASS_DWORD value) = nullptr;
    BASS_DWORD (*BASS_StreamCreateFile)(BASS_BOOL mem, const void* file, BASS_DWORD offset, BASS_DWORD length,
                                        BASS_DWORD flags) = nullptr;
    BASS_BOOL (*BASS_StreamFree)(BASS_DWORD handle) = nullptr;
    // Resolved as the newer generation's optional entries.
    void* BASS_PluginLoad = nullptr;
    void* BASS_ChannelGetLength = nullptr;
    void* BASS_ChannelPreBuf = nullptr;
};

struct FMOD_INSTANCE {
    static FMOD_INSTANCE* Acquire();
    static void Release();
    static int RefCount();

    void* mModule = nullptr;

    FSOUND_BOOL (*FSOUND_SetBufferSize)(int ms) = nullptr;
    FSOUND_BOOL (*FSOUND_SetHWND)(void* window) = nullptr;
    FSOUND_BOOL (*FSOUND_Init)(int mixRate, int maxChannels, unsigned flags) = nullptr;
    void (*FSOUND_Close)() = nullptr;
    FSOUND_SAMPLE* (*FSOUND_Sample_Load)(int index, const char* name, unsigned mode, int length) = nullptr;
    FSOUND_SAMPLE* (*FSOUND_Sample_Alloc)(int index, int length, unsigned mode, int freq, int vol, int pan,
                                          int pri) = nullptr;
    void (*FSOUND_Sample_Free)(FSOUND_SAMPLE* sample) = nullptr;
    FSOUND_BOOL (*FSOUND_Sample_Lock)(FSOUND_SAMPLE* sample, int offset, int length, void** ptr1, void** ptr2,
                                      unsigned* len1, unsigned* len2) = nullptr;
    FSOUND_BOOL (*FSOUND_Sample_Unlock)(FSOUND_SAMPLE* sample, void* ptr1, void* ptr2, unsigned len1,
                                        unsigned len2) = nullptr;
    FSOUND_BOOL (*FSOUND_Sample_SetLoopPoints)(FSOUND_SAMPLE* sample, int start, int end) = nullptr;
    unsigned (*FSOUND_Sample_GetLength)(FSOUND_SAMPLE* sample) = nullptr;
    FSOUND_BOOL (*FSOUND_Sample_GetDefaults)(FSOUND_SAMPLE* sample, int* freq, int* vol, int* pan, int* pri) = nullptr;
    unsigned (*FSOUND_Sample_GetMode)(FSOUND_SAMPLE* sample) = nullptr;
    int (*FSOUND_PlaySound)(int channel, FSOUND_SAMPLE* sample) = nullptr;
    FSOUND_BOOL (*FSOUND_StopSound)(int channel) = nullptr;
    FSOUND_BOOL (*FSOUND_SetVolume)(int channel, int volume) = nullptr;
    FSOUND_BOOL (*FSOUND_SetPaused)(int channel, FSOUND_BOOL paused) = nullptr;
    FSOUND_BOOL (*FSOUND_SetLoopMode)(int channel, unsigned mode) = nullptr;
    FSOUND_BOOL (*FSOUND_IsPlaying)(int channel) = nullptr;
    FSOUND_STREAM* (*FSOUND_Stream_OpenFile)(const char* name, unsigned mode, int length) = nullptr;
    FSOUND_BOOL (*FSOUND_Stream_Close)(FSOUND_STREAM* stream) = nullptr;
    int (*FSOUND_Stream_Play)(int channel, FSOUND_STREAM* stream) = nullptr;
    FMUSIC_MODULE* (*FMUSIC_LoadSong)(const char* name) = nullptr;
    FSOUND_BOOL (*FMUSIC_PlaySong)(FMUSIC_MODULE* mod) = nullptr;
    FSOUND_BOOL (*FMUSIC_StopSong)(FMUSIC_MODULE* mod) = nullptr;
    FSOUND_BOOL (*FMUSIC_SetLooping)(FMUSIC_MODULE* mod, FSOUND_BOOL loop) = nullptr;
    FSOUND_BOOL (*FMUSIC_SetOrder)(FMUSIC_MODULE* mod, int order) = nullptr;
    FSOUND_BOOL (*FMUSIC_SetPaused)(FMUSIC_MODULE* mod, FSOUND_BOOL paused) = nullptr;
    FSOUND_BOOL (*FMUSIC_SetMasterVolume)(FMUSIC_MODULE* mod, int volume) = nullptr;
    FSOUND_BOOL (*FMUSIC_IsPlaying)(FMUSIC_MODULE* mod) = nullptr;
};

constexpr int FSOUND_FREE = -1;
constexpr unsigned FSOUND_LOOP_OFF = 1;
constexpr unsigned FSOUND_LOOP_NORMAL = 2;
constexpr unsigned FSOUND_8BITS = 8;
constexpr unsigned FSOUND_MONO = 0x20;

}  // namespace Kavo
