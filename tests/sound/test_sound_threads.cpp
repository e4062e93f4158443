// The sound system on SDL's audio thread (dummy driver) and its own worker
// with real 20 ms ticks, driven hard from the main thread: plays, stops,
// fades, volumes and track changes race the worker's fades and refills and
// the mixer; shutdown happens with streams playing, several times over.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SoundTestSupport.h"
#include "platform/CrtRand.h"
#include "platform/Time.h"
#include "sound/SoundEngine.h"
#include "sound/SoundSystem.h"

using namespace soundtest;

namespace {

int gChained = 0;
int Chain(int, int arg) {
    gChained++;
    if (arg > 0) Sound::PlayMusicNotify("background2", "music/b", Chain, arg - 1);
    return 0;
}

TEST(SoundThreads, MainThreadRacesTheWorkerAndTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SetSoundOutput(plat::SoundOutput::Sdl);
    Sound::SetManualTicksForTests(false);
    Stg_t* descr = OpenStorage(DataPath("sounddescr"), 0);
    Stg_t* waves = OpenStorage(DataPath("sounds"), 0);
    Sound::SetDescrStorage(descr);
    Sound::SetWaveStorage(waves);
    plat::CrtSrand(7);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Sound::SoundInit(nullptr, false));
        ASSERT_TRUE(Sound::GetEngine()->HasDevice());
        Sound::SetGroupVolume(1, 80);
        Sound::SetGroupVolume(3, 80);
        Sound::PlayMusicNotify("background2", "music/b", Chain, 3);
        std::vector<int> ids;
        for (int i = 0; i < 120; ++i) {
            switch (plat::CrtRand() % 7) {
                case 0: ids.push_back(Sound::PlaySound("tone", unsigned(plat::CrtRand() % 200))); break;
                case 1: ids.push_back(Sound::PlaySoundWave("base", "click")); break;
                case 2:
                    if (!ids.empty()) Sound::StopSound(ids[size_t(plat::CrtRand()) % ids.size()], unsigned(plat::CrtRand() % 100), true);
                    break;
                case 3: Sound::SetGroupVolume(1 + 2 * (plat::CrtRand() % 2), plat::CrtRand() % 101); break;
                case 4: Sound::PlayBackgroundMusic(plat::CrtRand() % 2 ? "music/a" : "music/b", 100, 60); break;
                case 5: Sound::StopGroup(5, unsigned(plat::CrtRand() % 2) * 40); break;
                default:
                    for (int id : ids) Sound::IsSoundPlaying(id);
                    break;
            }
            plat::Sleep(3);
        }
        Sound::PlayBackgroundMusic("music/a", 0, 0);
        plat::Sleep(50);
        Sound::SoundShutdown();  // with a stream playing
        EXPECT_EQ(Sound::GetEngine(), nullptr);
    }
    Sound::SetDescrStorage(nullptr);
    Sound::SetWaveStorage(nullptr);
    descr->Release();
    waves->Release();
    Sound::SetGroupVolume(1, 0);
    Sound::SetGroupVolume(3, 0);
}

}  // namespace
