// The engine, its sounds and streams on the memory output with hand-fired
// ticks: volumes and fades, natural ends, stream refills and loops, the
// worker's watch list, initialization failures and closing.
#include <gtest/gtest.h>

#include <mutex>

#include "SoundSystemFixture.h"
#include "platform/Threads.h"
#include "sound/SoundErrors.h"

using namespace Sound;
using namespace soundtest;

namespace {

// Records each finish callback with its id, argument and calling thread. The mutex guards `calls`
// because callbacks arrive on the sound worker while the test thread reads them.
struct FinishLog {
    struct Call {
        int id, arg;
        uint32_t thread;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    void Clear() {
        std::lock_guard<std::mutex> l(mutex);
        calls.clear();
    }
    size_t Size() {
        std::lock_guard<std::mutex> l(mutex);
        return calls.size();
    }
};
FinishLog gLog;

// Returns 7 so that FinishCallbackRunsOnce can tell a real call (7) from a repeated one (0).
int LogFinish(int id, int arg) {
    std::lock_guard<std::mutex> l(gLog.mutex);
    gLog.calls.push_back({id, arg, plat::CurrentThreadId()});
    return 7;
}

struct EngineTest : SoundSystemFixture {
    void SetUp() override {
        SoundSystemFixture::SetUp();
        // The log is global and outlives each test, so it is emptied before every test.
        gLog.Clear();
        UseMemory();
    }
    void Descr(const std::string& name, const std::string& text) { WriteMemFile(descr, name, text); }
    void Wave(const std::string& name, const std::vector<uint8_t>& bytes) { WriteMemFile(waves, name, bytes); }
    // A 440 Hz tone of `seconds` at half scale.
    std::vector<uint8_t> Tone(double seconds, int channels = 1) {
        return MakeWav(SinePcm(kRate, channels, 440, 0.5, uint32_t(kRate * seconds)), kRate, channels);
    }
};

// With output None the system still counts as initialized but has no device. PlaySound gives id 0
// and background music is refused.
TEST_F(EngineTest, NoDeviceStartsAndPlaysNothing) {
    plat::SetSoundOutput(plat::SoundOutput::None);
    Descr("tone", "Group=Effect\nWaveName=tone");
    Wave("tone.wav", Tone(0.1));
    Start();
    EXPECT_TRUE(SoundIsInitialized());
    EXPECT_FALSE(Engine()->HasDevice());
    const int id = PlaySound("tone");
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(IsSoundPlaying(id));
    EXPECT_FALSE(PlayBackgroundMusic("tone", 0, 0));
    SoundShutdown();
    EXPECT_FALSE(SoundIsInitialized());
}

TEST_F(EngineTest, StaticVolumeIsGroupPlusDescription) {
    struct Case {
        int effectPercent, descrVolume;
        int bufferVolume;
        double amplitude;  // of the half-scale tone
    };
    // A -602 buffer volume halves the 0.5 amplitude to 0.25, whether it comes from the
    // description's Volume or from the group's 50%. A group at 0% gives -9000 and silence.
    const Case cases[] = {{100, 0, 0, 0.5}, {100, -602, -602, 0.25}, {50, 0, -602, 0.25}, {0, 0, -9000, 0.0}};
    Wave("tone.wav", Tone(0.5));
    for (const Case& c : cases) Descr("t" + std::to_string(c.descrVolume), "Group=Effect\nWaveName=tone\nVolume=" + std::to_string(c.descrVolume));
    Start();
    for (const Case& c : cases) {
        // The trace key packs both inputs: for example, 50% with volume 0 gives 5000000.
        SCOPED_TRACE(c.effectPercent * 100000 + c.descrVolume);
        SetGroupVolume(1, c.effectPercent);
        const int id = PlaySound(("t" + std::to_string(c.descrVolume)).c_str());
        ASSERT_NE(id, 0);
        EXPECT_EQ(BufferVolume(id), c.bufferVolume);
        const auto out = Render(2205);
        EXPECT_NEAR(Peak(out, 0) / 32767.0, c.amplitude, 0.01);
        // Stopped at once so that the next case renders only its own sound.
        StopSound(id, 0, true);
    }
}

// A Volume at the low end of int (or beyond) plus the group's attenuation:
// the quietest volume, never a sum wrapped round to full volume.
TEST_F(EngineTest, VolumeAtTheEndOfIntStaysTheQuietest) {
    Wave("tone.wav", Tone(0.5));
    // -2147483648 is the lowest int, and Start(50) adds the group's -602 on top, which an int sum
    // could not hold. "below" lies outside the int range altogether.
    Descr("min", "Group=Effect\nWaveName=tone\nVolume=-2147483648");
    Descr("below", "Group=Effect\nWaveName=tone\nVolume=-99999999999");
    Start(50);
    for (const char* name : {"min", "below"}) {
        SCOPED_TRACE(name);
        const int id = PlaySound(name);
        ASSERT_NE(id, 0);
        EXPECT_EQ(BufferVolume(id), -9000);
        EXPECT_NEAR(Peak(Render(2205), 0) / 32767.0, 0.0, 0.01);
        StopSound(id, 0, true);
    }
}

TEST_F(EngineTest, StaticSoundEndsOnItsOwnAndIsDeletedAfterPlay) {
    Descr("keep", "Group=Effect\nWaveName=tone");
    Descr("once", "Group=Effect\nWaveName=tone\nDelAfterPlay=1");
    Wave("tone.wav", Tone(0.1));
    Start();
    const int keep = PlaySound("keep");
    const int once = PlaySound("once");
    ASSERT_NE(keep, 0);
    // Ids are handed out one after the other.
    ASSERT_EQ(once, keep + 1);
    Engine()->SetFinishCallback(once, LogFinish, 5);
    // The first render ends within the tone; the second goes past its end.
    Render(100);
    EXPECT_TRUE(IsSoundPlaying(keep));
    Render(2205);
    EXPECT_FALSE(IsSoundPlaying(keep));
    ASSERT_EQ(gLog.Size(), 1u);
    EXPECT_EQ(gLog.calls[0].id, once);
    EXPECT_EQ(gLog.calls[0].arg, 5);
    EXPECT_NE(gLog.calls[0].thread, plat::CurrentThreadId());  // the worker stopped it
    EXPECT_EQ(Find(once), nullptr);
    ASSERT_NE(Find(keep), nullptr);
    // Without DelAfterPlay the ended sound stays in the engine, marked as finished.
    EXPECT_TRUE(Find(keep)->IsFinished());
}

TEST_F(EngineTest, LoopingStaticSoundHasNoEventAndKeepsPlaying) {
    Descr("loop", "Group=Effect\nWaveName=tone\nIsLoop=1");
    Wave("tone.wav", Tone(0.05));
    Start();
    const int id = PlaySound("loop");
    ASSERT_NE(id, 0);
    // A looping static sound gets no notify event. After 22050 frames, far longer than the 0.05 s
    // tone, frames past 20000 still come near the half-scale peak of 16383.
    EXPECT_EQ(Find(id)->GetNotifyEvent(), nullptr);
    const auto out = Render(22050);
    EXPECT_TRUE(IsSoundPlaying(id));
    EXPECT_GT(Peak(out, 0, 20000), 16000);
}

TEST_F(EngineTest, EightBitWaveIsPaddedWithMidpointSilence) {
    // 1000 bytes of 8-bit samples at 200 are loaded. The buffer is larger than the data, and every
    // byte from 1000 to its end holds 0x80.
    std::vector<uint8_t> pcm(1000, 200);
    Wave("w8.wav", MakeWav(pcm, kRate, 1, 8));
    Descr("w8", "Group=Effect\nWaveName=w8\nIsStreamed=1");
    Start();
    const int id = PlaySound("w8");
    ASSERT_NE(id, 0);
    // The engine lock is held while the sound and its buffer are touched directly.
    plat::LockGuard lock(Engine()->Lock());
    Sound_t* s = Engine()->FindSound(id);
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(s->Buffer()->Lock(0, 0, &p1, &n1, &p2, &n2, plat::DSBLOCK_ENTIREBUFFER), plat::DS_OK);
    const auto* b = static_cast<const uint8_t*>(p1);
    EXPECT_EQ(b[999], 200);
    EXPECT_EQ(b[1000], 0x80);
    EXPECT_EQ(b[n1 - 1], 0x80);
    s->Buffer()->Unlock(p1, n1, p2, n2);
}

TEST_F(EngineTest, FadesStepOncePerTick) {
    Descr("loop", "Group=Effect\nWaveName=tone\nIsLoop=1");
    Wave("tone.wav", Tone(0.05));
    Start();
    // A fade-in shorter than a tick takes one step to the target.
    const int a = PlaySoundWave("loop", nullptr, 10);
    EXPECT_EQ(BufferVolume(a), -9000);
    Ticks(1);
    EXPECT_EQ(BufferVolume(a), 0);
    EXPECT_FALSE(Find(a)->IsFading());
    // A fade-out of 300 ms: -600 per tick, stopped at the 15th.
    StopSound(a, 300, false);
    Ticks(1);
    EXPECT_EQ(BufferVolume(a), -600);
    // At -600 per tick, 300 ms takes 15 ticks. Fourteen steps give -8400 with the sound still
    // playing; the fifteenth reaches -9000 and ends it.
    Ticks(13);
    EXPECT_EQ(BufferVolume(a), -8400);
    EXPECT_TRUE(IsSoundPlaying(a));
    Ticks(1);
    EXPECT_EQ(BufferVolume(a), -9000);
    EXPECT_FALSE(IsSoundPlaying(a));
    EXPECT_TRUE(Find(a)->IsFinished());
}

TEST_F(EngineTest, FadeInEndsExactlyOnItsTarget) {
    Descr("loop", "Group=Effect\nWaveName=tone\nIsLoop=1\nVolume=-100");
    Wave("tone.wav", Tone(0.05));
    Start();
    const int id = PlaySoundWave("loop", nullptr, 140);  // 7 steps of (8900 / 7) truncated
    Ticks(6);
    // -9000 + 6 × 1271 = -1374. The seventh step sets -100 exactly instead of -9000 + 7 × 1271 =
    // -103.
    EXPECT_EQ(BufferVolume(id), -9000 + 6 * 1271);
    Ticks(1);
    EXPECT_EQ(BufferVolume(id), -100);
}

TEST_F(EngineTest, GroupVolumeCutsFadeInButNotFadeOut) {
    Descr("loop", "Group=Effect\nWaveName=tone\nIsLoop=1");
    Wave("tone.wav", Tone(0.05));
    Start(0);
    // Fading in to -9000 (volume 0): the increment is 0 and a new group
    // volume does not cut it short.
    const int silent = PlaySoundWave("loop", nullptr, 1000);
    SetGroupVolume(1, 50);
    EXPECT_TRUE(Find(silent)->IsFading());
    EXPECT_EQ(BufferVolume(silent), -9000);
    StopSound(silent, 0, true);
    // A real fade-in is cut and the volume set at once.
    const int in = PlaySoundWave("loop", nullptr, 1000);
    Ticks(2);
    SetGroupVolume(1, 100);
    EXPECT_FALSE(Find(in)->IsFading());
    EXPECT_EQ(BufferVolume(in), 0);
    // A fade-out keeps going; the value is only stored.
    StopSound(in, 100, false);
    Ticks(1);
    SetGroupVolume(1, 50);
    EXPECT_TRUE(Find(in)->IsFading());
    EXPECT_EQ(Find(in)->GroupAttenuation(), -602);
    // A 100 ms fade-out is five steps of -1800. After one tick the buffer is at -1800, while the
    // new group value only changes the stored attenuation to -602.
    EXPECT_EQ(BufferVolume(in), -1800);
}

TEST_F(EngineTest, TickStopsAtTheFirstFadeThatEndsASound) {
    Descr("loop", "Group=Effect\nWaveName=tone\nIsLoop=1");
    Wave("tone.wav", Tone(0.05));
    Start();
    const int a = PlaySound("loop");
    const int b = PlaySound("loop");
    StopSound(a, 20, false);   // one step
    StopSound(b, 100, false);  // five steps
    // Within one tick, once a fade ends sound a, the fades after it are not stepped, so b keeps 0
    // until the next tick.
    Ticks(1);
    EXPECT_FALSE(IsSoundPlaying(a));
    EXPECT_EQ(BufferVolume(b), 0);  // skipped in that tick
    Ticks(1);
    EXPECT_EQ(BufferVolume(b), -1800);
}

TEST_F(EngineTest, ShortStreamStopsAtTheFirstNotificationOnTheWorker) {
    Descr("s", "Group=Music\nWaveName=tone\nIsStreamed=1\nDelAfterPlay=1");
    Wave("tone.wav", Tone(0.1));
    Start();
    const int id = PlaySound("s");
    ASSERT_NE(id, 0);
    Engine()->SetFinishCallback(id, LogFinish, 1);
    EXPECT_TRUE(Find(id)->IsStreaming());
    // The 0.1 s tone is far shorter than the segment. The stream runs on to the notification at
    // the segment's end, 88200 bytes or 44100 mono 16-bit frames, and stops there.
    Render(44100 - 10);  // just before the end of the first segment (88200 bytes)
    EXPECT_TRUE(IsSoundPlaying(id));
    EXPECT_EQ(gLog.Size(), 0u);
    Render(20);
    EXPECT_FALSE(IsSoundPlaying(id));
    ASSERT_EQ(gLog.Size(), 1u);
    // The callback ran on the worker thread, and DelAfterPlay removed the sound.
    EXPECT_NE(gLog.calls[0].thread, plat::CurrentThreadId());
    EXPECT_EQ(Find(id), nullptr);
}

TEST_F(EngineTest, LongStreamPlaysEveryByteInOrder) {
    // A ramp longer than the ring: every sample must come out once, in order.
    std::vector<uint8_t> pcm;
    const uint32_t frames = 100000;
    for (uint32_t i = 0; i < frames; ++i) Put16(pcm, uint16_t(int16_t(i % 20000)));
    Wave("ramp.wav", MakeWav(pcm, kRate, 1));
    Descr("ramp", "Group=Music\nWaveName=ramp\nIsStreamed=1");
    Start();
    const int id = PlaySound("ramp");
    ASSERT_NE(id, 0);
    const auto out = Render(frames);
    // `out` is interleaved stereo, so the left channel of frame i is out[2i].
    for (uint32_t i = 0; i < frames; ++i) ASSERT_EQ(out[size_t(i) * 2], int16_t(i % 20000)) << i;
    // Rendering far past the data lets the stream reach its end.
    Render(200000);
    EXPECT_FALSE(IsSoundPlaying(id));
}

TEST_F(EngineTest, LoopingStreamRunsFromLastSampleToFirstWithoutGap) {
    std::vector<uint8_t> pcm;
    const uint32_t frames = 30001;  // not a divisor of the ring
    // Samples start at 1 so that silence can never match. The loop plays 30001 frames, and 8 ×
    // 44100 + 50000 = 402800 frames cross the loop point 13 times, each of which must be seamless.
    for (uint32_t i = 0; i < frames; ++i) Put16(pcm, uint16_t(int16_t(1 + i % 30001)));
    Wave("loop.wav", MakeWav(pcm, kRate, 1));
    Descr("loop", "Group=Music\nWaveName=loop\nIsStreamed=1\nIsLoop=1");
    Start();
    const int id = PlaySound("loop");
    const uint32_t total = 8 * 44100 + 50000;  // once round the ring and more
    const auto out = Render(total);
    for (uint32_t i = 0; i < total; ++i) ASSERT_EQ(out[size_t(i) * 2], int16_t(1 + i % frames)) << i;
    EXPECT_TRUE(IsSoundPlaying(id));
}

TEST_F(EngineTest, ManyStaticSoundsDoNotStopAStreamFromRefilling) {
    Descr("keep", "Group=Effect\nWaveName=click");
    Wave("click.wav", MakeWav(SinePcm(kRate, 1, 880, 0.01, 200), kRate, 1));
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < 200000; ++i) Put16(pcm, uint16_t(int16_t(i % 1000 + 1)));
    Wave("long.wav", MakeWav(pcm, kRate, 1));
    Descr("long", "Group=Music\nWaveName=long\nIsStreamed=1");
    Start();
    // 100 short, quiet clicks plus one stream fill the watch list, so after 1000 frames the count
    // is 101.
    for (int i = 0; i < 100; ++i) ASSERT_NE(PlaySound("keep"), 0);
    const int stream = PlaySound("long");
    Render(1000);
    EXPECT_EQ(Engine()->WatchedCount(), 101u);
    const auto out = Render(150000);
    // The first 1000 frames are already consumed, so frame i of this render is stream sample 1000
    // + i, whose value is i % 1000 + 1. The 200-frame clicks have ended by then.
    for (uint32_t i = 0; i < 150000; ++i) ASSERT_EQ(out[size_t(i) * 2], int16_t((i + 1000) % 1000 + 1)) << i;
    EXPECT_TRUE(IsSoundPlaying(stream));
}

TEST_F(EngineTest, FinishCallbackRunsOnce) {
    Descr("loop", "Group=Effect\nWaveName=tone\nIsLoop=1");
    Wave("tone.wav", Tone(0.05));
    Start();
    const int id = PlaySound("loop");
    plat::LockGuard lock(Engine()->Lock());
    Sound_t* s = Engine()->FindSound(id);
    s->SetFinishCallback(LogFinish, 3);
    // The first call runs LogFinish and returns its 7. The callback is then cleared, so the second
    // call gives 0 and the log holds one entry.
    EXPECT_EQ(s->CallFinishCallback(), 7);
    EXPECT_EQ(s->CallFinishCallback(), 0);
    EXPECT_EQ(gLog.Size(), 1u);
}

TEST_F(EngineTest, InitFailuresRaiseTheirCodes) {
    Start();
    SoundShutdown();
    struct Case {
        plat::SoundCall call;
        uint32_t code;
    };
    // Each platform call that fails inside SoundInit raises errSnd_e with its own code. The system
    // then stays uninitialized with no engine.
    const Case cases[] = {{plat::SoundCall::SetCooperativeLevel, 2},
                          {plat::SoundCall::CreatePrimary, 3},
                          {plat::SoundCall::SetFormat, 4},
                          {plat::SoundCall::QueryListener, 5}};
    for (const Case& c : cases) {
        plat::InjectSoundFailure(c.call, plat::DSERR_GENERIC);
        uint32_t got = 0;
        try {
            SoundInit(nullptr, false);
        } catch (const errSnd_e& e) {
            got = e.code;
        }
        EXPECT_EQ(got, c.code);
        EXPECT_FALSE(SoundIsInitialized());
        EXPECT_EQ(GetEngine(), nullptr);
    }
    // A failed worker thread start raises Thread_t::NotCreated_e instead of an errSnd_e code.
    SoundEngine::FailNextThreadStart();
    EXPECT_THROW(SoundInit(nullptr, false), Thread_t::NotCreated_e);
    // And it starts again afterwards.
    EXPECT_TRUE(SoundInit(nullptr, false));
}

TEST_F(EngineTest, CreationFailuresGiveZero) {
    Descr("tone", "Group=Effect\nWaveName=tone");
    Descr("s", "Group=Music\nWaveName=tone\nIsStreamed=1");
    Wave("tone.wav", Tone(0.1));
    Start();
    const plat::SoundCall calls[] = {plat::SoundCall::CreateBuffer, plat::SoundCall::QueryNotify,
                                     plat::SoundCall::SetNotificationPositions, plat::SoundCall::Lock,
                                     plat::SoundCall::Play, plat::SoundCall::SetCurrentPosition};
    for (plat::SoundCall call : calls) {
        for (const char* name : {"tone", "s"}) {
            plat::InjectSoundFailure(call, plat::DSERR_GENERIC);
            // Each injected failure, for both a static and a streamed description, makes PlaySound
            // return 0. Failures are cleared after every attempt.
            EXPECT_EQ(PlaySound(name), 0) << int(call) << name;
            plat::ClearSoundFailures();
        }
    }
    Render(100);  // sounds made but not started leave with the rebuild
    EXPECT_EQ(Engine()->SoundCount(), 0u);
    // With failures cleared, a new sound plays, so the engine still creates sounds after all the
    // failed attempts.
    EXPECT_NE(PlaySound("tone"), 0);
}

TEST_F(EngineTest, RefillErrorStopsThatSound) {
    // 400000 bytes make 200000 16-bit mono frames, so the stream needs refills. The injected Lock
    // failure makes a refill fail, which stops the sound and runs its callback once.
    std::vector<uint8_t> pcm(400000, 1);
    Wave("long.wav", MakeWav(pcm, kRate, 1));
    Descr("long", "Group=Music\nWaveName=long\nIsStreamed=1");
    Start();
    const int id = PlaySound("long");
    Engine()->SetFinishCallback(id, LogFinish, 0);
    plat::InjectSoundFailure(plat::SoundCall::Lock, plat::DSERR_GENERIC);
    Render(44100);
    EXPECT_FALSE(IsSoundPlaying(id));
    EXPECT_EQ(gLog.Size(), 1u);
}

TEST_F(EngineTest, CloseDuringAFadeCallsNoCallback) {
    Descr("loop", "Group=Effect\nWaveName=tone\nIsLoop=1");
    Wave("tone.wav", Tone(0.05));
    Start();
    const int id = PlaySound("loop");
    Engine()->SetFinishCallback(id, LogFinish, 0);
    // The fade is still running when Close is called; no callback runs and every sound is removed.
    StopSound(id, 1000, true);
    Ticks(3);
    Engine()->Close();
    EXPECT_EQ(gLog.Size(), 0u);
    EXPECT_EQ(Engine()->SoundCount(), 0u);
}

TEST_F(EngineTest, PlayingSoundOutlivesItsDescriptionsWave) {
    Descr("base", "Group=Interf\nDelAfterPlay=1");
    Wave("a.wav", Tone(0.2));
    Wave("b.wav", Tone(0.1));
    Start();
    const int a = PlaySoundWave("base", "a");
    ASSERT_NE(a, 0);
    ASSERT_NE(PlaySoundWave("base", "b"), 0);  // drops the cached "a" block
    // The first sound reads its source again (as after a lost buffer).
    plat::LockGuard lock(Engine()->Lock());
    Sound_t* s = Engine()->FindSound(a);
    ASSERT_NE(s, nullptr);
    // Fill re-reads sound a's source. A duration of 200 ms shows it still holds the 0.2 s tone,
    // not the 0.1 s wave now cached for the description.
    s->Fill(false);
    EXPECT_EQ(s->GetDuration(), 200);
}

}  // namespace
