/*
 * Provides a gtest fixture that runs the sound system on the memory output with manual ticks, so
 * tests render audio and advance the engine by hand. SetUp switches the output and tick mode. A
 * test then picks memory storages or the fixture folders and calls Start. TearDown shuts the
 * system down before detaching and releasing the storages and restoring the SDL output.
 */
#pragma once
// A running sound system on the memory output with ticks fired by hand:
// descriptions and waves in memory storages or the fixture folders.
#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "platform/Threads.h"
#include "sound/Sound.h"
#include "sound/SoundDescr.h"
#include "sound/SoundEngine.h"
#include "sound/SoundSystem.h"

namespace soundtest {

struct SoundSystemFixture : ::testing::Test {
    Stg_t* descr = nullptr;
    Stg_t* waves = nullptr;
    // The sample rate SetUp hands to the memory output.
    static constexpr uint32_t kRate = 22050;

    void SetUp() override {
        plat::ClearSoundFailures();
        plat::SetSoundOutput(plat::SoundOutput::Memory, kRate);
        Sound::SetManualTicksForTests(true);
    }
    void TearDown() override {
        // Shutdown comes before the storages are detached and released. The group volumes Start
        // set are reset to 0, so the next test starts from the same state.
        Sound::SoundShutdown();
        for (int g : {0, 1, 3}) Sound::SetGroupVolume(g, 0);
        Sound::SetDescrStorage(nullptr);
        Sound::SetWaveStorage(nullptr);
        if (descr != nullptr) descr->Release();
        if (waves != nullptr) waves->Release();
        plat::SetSoundOutput(plat::SoundOutput::Sdl);
        plat::ClearSoundFailures();
        Sound::SetManualTicksForTests(false);
    }

    // Memory storages the test fills.
    void UseMemory() {
        descr = new MemStg_t(nullptr, "Mem");
        waves = new MemStg_t(nullptr, "Mem");
    }
    // The fixture folders tests/data/sound/sounddescr and sounds.
    void UseFixtureFolders() {
        descr = OpenStorage(DataPath("sounddescr"), 0);
        waves = OpenStorage(DataPath("sounds"), 0);
    }
    void Start(int effect = 100, int music = 100) {
        // The storages must be set before SoundInit. Group 1 takes the effect volume and group 3
        // the music volume.
        Sound::SetDescrStorage(descr);
        Sound::SetWaveStorage(waves);
        ASSERT_TRUE(Sound::SoundInit(nullptr, false));
        Sound::SetGroupVolume(1, effect);
        Sound::SetGroupVolume(3, music);
    }
    Sound::SoundEngine* Engine() { return Sound::GetEngine(); }

    std::vector<int16_t> Render(uint32_t frames) {
        // The output is interleaved stereo, two samples per frame, so 1000 frames need 2000 int16
        // values.
        std::vector<int16_t> out(size_t(frames) * 2);
        uint32_t done = 0;
        // In slices, so the worker refills streams as a real device would let it.
        while (done < frames) {
            const uint32_t n = std::min<uint32_t>(frames - done, 2048);
            Engine()->Device()->Render(out.data() + size_t(done) * 2, n);
            // WaitIdle after each slice of at most 2048 frames gives the worker time to refill its
            // streams before the next slice.
            Engine()->WaitIdle();
            done += n;
        }
        return out;
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Engine()->Tick();
    }
    Sound::Sound_t* Find(int id) {
        plat::LockGuard lock(Engine()->Lock());
        return Engine()->FindSound(id);
    }
    int BufferVolume(int id) {
        plat::LockGuard lock(Engine()->Lock());
        Sound::Sound_t* s = Engine()->FindSound(id);
        // 1 is returned both when the sound is missing and when it has no buffer.
        int32_t v = 1;
        if (s != nullptr && s->Buffer() != nullptr) s->Buffer()->GetVolume(&v);
        return v;
    }
};

}  // namespace soundtest
