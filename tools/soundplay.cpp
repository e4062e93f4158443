// Plays one sound through the game's sound system and the real audio output:
//   soundplay DESCRDIR WAVEDIR NAME [--music] [--volume PERCENT] [--fade MS] [--seconds S]
// NAME is a sound description, or with --music the wave of the background
// track (description "Background"). The group volume applies to the effect
// or music group; --fade is the fade-in. Ends when the sound has stopped, or
// after S seconds (music: always S seconds, 2 by default).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Time.h"
#include "resources/FileStg.h"
#include "resources/Storage.h"
#include "sound/SoundErrors.h"
#include "sound/SoundSystem.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: soundplay DESCRDIR WAVEDIR NAME [--music] [--volume PERCENT] [--fade MS] [--seconds S]\n");
        return 2;
    }
    bool music = false;
    int volume = 100;
    unsigned fade = 0;
    double seconds = -1;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--music") {
            music = true;
        } else if (a == "--volume" && i + 1 < argc) {
            volume = std::atoi(argv[++i]);
        } else if (a == "--fade" && i + 1 < argc) {
            fade = unsigned(std::atoi(argv[++i]));
        } else if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "soundplay: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    Stg_t* descr = OpenStorage(std::string(argv[1]), 0);
    Stg_t* waves = OpenStorage(std::string(argv[2]), 0);
    if (descr == nullptr || waves == nullptr) {
        std::fprintf(stderr, "soundplay: cannot open the folders\n");
        return 1;
    }
    Sound::SetDescrStorage(descr);
    Sound::SetWaveStorage(waves);
    try {
        Sound::SoundInit(nullptr, false);
    } catch (const err_e& e) {
        std::fprintf(stderr, "soundplay: %s: %s\n", e.GetCategory(), e.GetMessage());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "soundplay: the sound system did not start\n");
        return 1;
    }
    Sound::SetGroupVolume(1, volume);
    Sound::SetGroupVolume(3, volume);
    int id = 0;
    if (music) {
        if (!Sound::PlayBackgroundMusic(argv[3], fade, 0)) {
            std::fprintf(stderr, "soundplay: no track %s\n", argv[3]);
            Sound::SoundShutdown();
            return 1;
        }
        if (seconds < 0) seconds = 2;
    } else {
        id = Sound::PlaySound(argv[3], fade);
        if (id == 0) {
            std::fprintf(stderr, "soundplay: nothing plays for %s\n", argv[3]);
            Sound::SoundShutdown();
            return 1;
        }
        if (seconds < 0) seconds = 30;
    }
    const uint32_t start = plat::GetTickCount();
    while (plat::TickDiff(plat::GetTickCount(), start) < int32_t(seconds * 1000)) {
        if (!music && !Sound::IsSoundPlaying(id)) break;
        plat::Sleep(10);
    }
    plat::Sleep(100);  // the device's last buffer
    Sound::SoundShutdown();
    descr->Release();
    waves->Release();
    return 0;
}
