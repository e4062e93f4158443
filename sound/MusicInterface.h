/*
 * Declares a base player whose methods are all virtual, and two back ends that override them. Each
 * back end keeps a std::map from song id to a Song record holding that library's handles and fade
 * state, plus a pointer to the library's shared table of entry points. The Bass back end chooses
 * one playback handle per song. The FMod back end adds loaders for samples and intro/loop pairs.
 */
#pragma once
// The framework's music player: songs loaded under integer ids, played,
// paused, faded and stopped by id. The base class plays nothing (the game's
// choice: its music goes through its own sound system); the two back ends
// drive closed music libraries loaded at run time (sound/MusicLibraries.h).
#include <map>
#include <string>

#include "sound/MusicLibraries.h"

namespace plat {
// Only a pointer to the window crosses this header, so a forward declaration is enough.
class Window;
}

namespace Kavo {

class MusicInterface {
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    virtual bool LoadMusic(int songId, const std::string& path);
    // Default arguments are bound to the static type. The overrides declare none, so PlayMusic(id)
    // compiles through a MusicInterface reference but not through a BassMusicInterface or
    // FModMusicInterface pointer.
    virtual void PlayMusic(int songId, int offset = 0, bool noLoop = false);
    virtual void StopMusic(int songId);
    virtual void PauseMusic(int songId);
    virtual void ResumeMusic(int songId);
    virtual void StopAllMusic();
    virtual void UnloadMusic(int songId);
    virtual void UnloadAllMusic();
    virtual void PauseAllMusic();
    virtual void ResumeAllMusic();
    virtual void FadeIn(int songId, int offset = -1, double speed = 0.002, bool noLoop = false);
    virtual void FadeOut(int songId, bool stopWhenFaded = true, double speed = 0.004);
    virtual void FadeOutAll(bool stopWhenFaded = true, double speed = 0.004);
    virtual void SetSongVolume(int songId, double volume);
    virtual void SetSongMaxVolume(int songId, double maxVolume);
    virtual bool IsPlaying(int songId);
    virtual void SetVolume(double volume);
    virtual void SetMusicAmplify(int songId, double amount);
    // Once per frame: advances fades.
    virtual void Update();
};

// Overrides every virtual of the base class and adds a const lookup of a song's record.
class BassMusicInterface : public MusicInterface {
public:
    // volume, volumeChange, maxVolume and stopWhenFaded carry the fade state. Handle shows that a
    // song is played through its module handle when that is nonzero, else through its stream
    // handle.
    struct Song {
        BASS_DWORD module = 0;
        BASS_DWORD stream = 0;
        double volume = 0;
        double volumeChange = 0;
        double maxVolume = 1.0;
        bool stopWhenFaded = false;
    };

    explicit BassMusicInterface(plat::Window* window);
    ~BassMusicInterface() override;
    bool LoadMusic(int songId, const std::string& path) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopWhenFaded, double speed) override;
    void FadeOutAll(bool stopWhenFaded, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double maxVolume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void SetMusicAmplify(int songId, double amount) override;
    void Update() override;

    const Song* FindSong(int songId) const;

private:
    Song* Find(int songId);
    // A song with both handles zero yields 0.
    static BASS_DWORD Handle(const Song& s) { return s.module != 0 ? s.module : s.stream; }
    void ApplyAttributes(const Song& s);
    void StartModule(Song& s, int offset, bool noLoop, bool fadeForm);
    void StartStream(Song& s, int offset, bool noLoop);

    BASS_INSTANCE* mBass;
    std::map<int, Song> mSongs;
    int mGlobalVolumeScale = 40;
    BASS_DWORD mModuleFlags;
};

// UnloadMusic, UnloadAllMusic, PauseAllMusic, ResumeAllMusic, SetSongMaxVolume and SetMusicAmplify
// are not overridden here, so calls to them run the base class's versions.
class FModMusicInterface : public MusicInterface {
public:
    struct Song {
        FSOUND_SAMPLE* sample = nullptr;
        FMUSIC_MODULE* module = nullptr;
        double volume = 0;
        double volumeChange = 0;
        double maxVolume = 1.0;
        bool stopWhenFaded = false;
        bool loop = false;
    };

    explicit FModMusicInterface(plat::Window* window);
    ~FModMusicInterface() override;
    bool LoadMusic(int songId, const std::string& path) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopWhenFaded, double speed) override;
    void FadeOutAll(bool stopWhenFaded, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void Update() override;
    // Neither loader exists in the base class, so they are reachable only through an
    // FModMusicInterface reference or pointer.
    virtual bool LoadIntroLoopMusic(int songId, const std::string& introPath, const std::string& loopPath, bool loop);
    virtual bool LoadSampleMusic(int songId, const std::string& path, bool loop);

    const Song* FindSong(int songId) const;
    // The cached WAV of a sample path (without extension), decoding the
    // ".ogg" and writing the cache when there is none.
    FSOUND_SAMPLE* LoadCachedSample(const std::string& path);

private:
    Song* Find(int songId);
    void ApplyVolume(int songId, const Song& s);
    void StartSample(int songId, Song& s);

    FMOD_INSTANCE* mFmod;
    std::map<int, Song> mSongs;
    // Samples and modules get separate integer volume scales, next to one overall volume.
    double mGlobalVolume = 1.0;
    int mSampleVolumeScale = 100;
    int mModuleVolumeScale = 100;
};

}  // namespace Kavo
