// The sound device's mixer on the memory output: gains, pan, formats,
// resampling, clamping, buffer ends, notifications and duplicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/SoundDevice.h"

using namespace plat;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Routes the sound device to in-memory output at 44100 Hz, so Render returns mixed samples
// directly. Injected failures are cleared on both sides of each test, and the output is set back
// to SDL afterwards.
struct DeviceFixture : ::testing::Test {
    SoundDevice* dev = nullptr;
    void SetUp() override {
        ClearSoundFailures();
        SetSoundOutput(SoundOutput::Memory, 44100);
        ASSERT_EQ(SoundDevice::Create(&dev), DS_OK);
    }
    void TearDown() override {
        if (dev != nullptr) dev->Release();
        SetSoundOutput(SoundOutput::Sdl);
        ClearSoundFailures();
    }

    // A buffer holding `frames` frames of a sine (amplitude `amp` of full
    // scale) at `hz`, in the given format.
    SoundBuffer* Sine(uint32_t rate, int channels, int bits, double hz, double amp, uint32_t frames,
                      uint32_t flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY |
                                       DSBCAPS_CTRLPOSITIONNOTIFY) {
        // Also used for 8-bit sources, which the fill loop writes as unsigned bytes around 128 and
        // 16-bit sources as signed samples. Only the 8- and 16-bit paths exist here.
        WaveFormat f;
        f.channels = uint16_t(channels);
        f.samplesPerSec = rate;
        f.bitsPerSample = uint16_t(bits);
        // For example, stereo 16-bit gives 2*16/8 = 4 bytes per frame, so 4410 frames make a
        // 17640-byte buffer.
        f.blockAlign = uint16_t(channels * bits / 8);
        f.avgBytesPerSec = rate * f.blockAlign;
        BufferDesc d;
        d.flags = flags;
        d.bufferBytes = frames * f.blockAlign;
        d.format = &f;
        SoundBuffer* b = nullptr;
        EXPECT_EQ(dev->CreateSoundBuffer(d, &b), DS_OK);
        if (b == nullptr) return nullptr;
        void *p1, *p2;
        uint32_t n1, n2;
        EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        auto* bytes = static_cast<uint8_t*>(p1);
        for (uint32_t i = 0; i < frames; ++i) {
            const double v = amp * std::sin(2 * kPi * hz * i / rate);
            for (int c = 0; c < channels; ++c) {
                if (bits == 16) {
                    const int16_t s = int16_t(std::lround(v * 32767));
                    std::memcpy(bytes + (size_t(i) * channels + c) * 2, &s, 2);
                } else {
                    bytes[size_t(i) * channels + c] = uint8_t(std::lround(128 + v * 127));
                }
            }
        }
        b->Unlock(p1, n1, p2, n2);
        return b;
    }

    // The device's mix is always stereo 16-bit with left and right interleaved, so frames*2
    // samples are allocated.
    std::vector<int16_t> Render(uint32_t frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        dev->Render(out.data(), frames);
        return out;
    }
};

// Largest absolute sample on one channel, starting at frame from. Every second sample is read
// because left and right are interleaved.
int Peak(const std::vector<int16_t>& s, int channel, size_t from = 0) {
    int p = 0;
    for (size_t i = from * 2 + channel; i < s.size(); i += 2) p = std::max(p, std::abs(int(s[i])));
    return p;
}

// Zero crossings upward on one channel per second of output.
double Frequency(const std::vector<int16_t>& s, int channel, uint32_t rate) {
    // Counts upward crossings. For example, 4410 frames of a 441 Hz sine at 44100 Hz give 44
    // crossings, and 44*44100/4410 = 440, within the tests' tolerances.
    int crossings = 0;
    for (size_t i = 2 + channel; i < s.size(); i += 2)
        if (s[i - 2] < 0 && s[i] >= 0) crossings++;
    return crossings * double(rate) / double(s.size() / 2);
}

TEST_F(DeviceFixture, VolumeAndPanScaleEachChannel) {
    struct Case {
        int32_t volume, pan;
        double left, right;  // expected peak as a part of the source's
    };
    // Volume and pan are in hundredths of a decibel. -602 gives about 10^(-6.02/20) = 0.5 of the
    // amplitude, -10000 gives silence, and a positive pan lowers only the left channel.
    const Case cases[] = {
        {0, 0, 1.0, 1.0},    {-602, 0, 0.5, 0.5},     {0, 602, 0.5, 1.0},
        {0, -602, 1.0, 0.5}, {0, -10000, 1.0, 0.0},   {-10000, 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SoundBuffer* b = Sine(44100, 1, 16, 441, 0.5, 4410);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        ASSERT_EQ(b->Play(DSBPLAY_LOOPING), DS_OK);
        const auto out = Render(4410);
        // The source sine has half of full scale, so peaks are divided by this value to get the
        // fraction in the table.
        const double full = 0.5 * 32767;
        EXPECT_NEAR(Peak(out, 0) / full, c.left, 0.01) << c.volume << "/" << c.pan;
        EXPECT_NEAR(Peak(out, 1) / full, c.right, 0.01) << c.volume << "/" << c.pan;
        b->Release();
    }
}

// An 8-bit full-scale sine, written as 128±127, must still map to a peak above 32000, and a mono
// source must fill both output channels.
TEST_F(DeviceFixture, EightBitAndStereoSourcesReachFullScale) {
    for (int bits : {8, 16}) {
        for (int ch : {1, 2}) {
            SoundBuffer* b = Sine(44100, ch, bits, 441, 1.0, 4410);
            ASSERT_NE(b, nullptr);
            b->Play(DSBPLAY_LOOPING);
            const auto out = Render(4410);
            EXPECT_GT(Peak(out, 0), 32000) << bits << " bits, " << ch << " channels";
            EXPECT_GT(Peak(out, 1), 32000);
            EXPECT_NEAR(Frequency(out, 0, 44100), 441, 15);
            b->Release();
        }
    }
}

TEST_F(DeviceFixture, SlowerSourceIsResampledAtItsPitch) {
    // One second of a 440 Hz sine at 22050 Hz, played on the 44100 Hz device, must keep its pitch
    // and amplitude after resampling.
    SoundBuffer* b = Sine(22050, 1, 16, 440, 0.5, 22050);
    b->Play(DSBPLAY_LOOPING);
    const auto out = Render(44100);
    EXPECT_NEAR(Frequency(out, 0, 44100), 440, 5);
    EXPECT_NEAR(Peak(out, 0), 0.5 * 32767, 300);
    // A raised frequency raises the pitch.
    ASSERT_EQ(b->SetFrequency(44100), DS_OK);
    // Doubling the playback rate from 22050 to 44100 doubles the pitch, 440 to 880 Hz.
    EXPECT_NEAR(Frequency(Render(44100), 0, 44100), 880, 10);
    // 99 and 100001 lie just outside the accepted range and must be refused.
    EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(100001), DSERR_INVALIDPARAM);
    b->Release();
}

TEST_F(DeviceFixture, SumIsClampedOnce) {
    SoundBuffer* a = Sine(44100, 1, 16, 441, 1.0, 4410);
    SoundBuffer* b = Sine(44100, 1, 16, 441, 1.0, 4410);
    a->Play(DSBPLAY_LOOPING);
    b->Play(DSBPLAY_LOOPING);
    const auto out = Render(4410);
    // Two full-scale sines sum to about twice full scale. The negative peak clamps to -32768,
    // whose absolute value is the 32768 expected.
    EXPECT_EQ(Peak(out, 0), 32768);
    // The clamped sum keeps the sign of the sine: no wrap-around.
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        // The sign check skips samples near zero crossings, |sin| ≤ 0.2, where rounding could give
        // either sign.
        const double s = std::sin(2 * kPi * 441 * double(i / 2) / 44100);
        if (s > 0.2) EXPECT_GT(out[i], 0) << i;
        if (s < -0.2) EXPECT_LT(out[i], 0) << i;
    }
    a->Release();
    b->Release();
}

TEST_F(DeviceFixture, NonLoopingEndDropsStatusInThatRenderAndFiresStopOnce) {
    WakeSignal wake;
    SoundEvent stopped(&wake);
    // 1000 frames, not looping: the first 600-frame render stays inside the buffer and the second
    // reaches its end after 400 frames.
    SoundBuffer* b = Sine(44100, 1, 16, 441, 0.5, 1000);
    NotifyPosition n{DSBPN_OFFSETSTOP, &stopped};
    ASSERT_EQ(b->QueryNotify(), DS_OK);
    ASSERT_EQ(b->SetNotificationPositions(1, &n), DS_OK);
    ASSERT_EQ(b->Play(0), DS_OK);
    const uint32_t before = wake.Value();
    // Status is still playing after the first render, and the stop event is not yet set.
    auto out = Render(600);
    uint32_t status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    EXPECT_FALSE(stopped.IsSet());
    out = Render(600);  // the end lies inside this render
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(stopped.IsSet());
    EXPECT_EQ(wake.Value(), before + 1);
    // The rest of that render is silence.
    EXPECT_EQ(Peak(out, 0, 401), 0);
    EXPECT_GT(Peak(out, 0), 0);
    // A third render past the end must not fire the stop notification again.
    Render(600);
    EXPECT_EQ(wake.Value(), before + 1);
    b->Release();
}

TEST_F(DeviceFixture, OffsetCrossingsBeforeResetWakeOnce) {
    WakeSignal wake;
    SoundEvent ev(&wake);
    SoundBuffer* b = Sine(44100, 1, 16, 441, 0.5, 1000);
    // The offsets are in bytes, 2 per mono 16-bit frame, so they sit at frames 499 and 999.
    NotifyPosition pos[2] = {{499 * 2, &ev}, {999 * 2, &ev}};
    ASSERT_EQ(b->SetNotificationPositions(2, pos), DS_OK);
    b->Play(DSBPLAY_LOOPING);
    const uint32_t before = wake.Value();
    Render(400);
    EXPECT_FALSE(ev.IsSet());
    // The event stays set from the first crossing, so repeated crossings add only one wake.
    Render(3000);  // crosses both offsets several times
    EXPECT_TRUE(ev.IsSet());
    EXPECT_EQ(wake.Value(), before + 1);
    // After Reset, the play position is at frame 3400 mod 1000 = 400. The next 600 frames cross
    // both offsets again and wake once more.
    ev.Reset();
    Render(600);
    EXPECT_TRUE(ev.IsSet());
    EXPECT_EQ(wake.Value(), before + 2);
    // Positions cannot change while playing; Stop fires nothing without a stop position.
    EXPECT_EQ(b->SetNotificationPositions(2, pos), DSERR_INVALIDCALL);
    b->Release();
}

TEST_F(DeviceFixture, StopKeepsPositionAndFiresStopNotification) {
    SoundEvent ev;
    SoundBuffer* b = Sine(44100, 1, 16, 441, 0.5, 4410);
    NotifyPosition n{DSBPN_OFFSETSTOP, &ev};
    b->SetNotificationPositions(1, &n);
    b->Play(0);
    Render(1000);
    uint32_t play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    // 1000 frames of mono 16-bit are 2000 bytes, and Stop must keep that position instead of
    // rewinding.
    EXPECT_EQ(play, 2000u);
    EXPECT_EQ(b->Stop(), DS_OK);
    EXPECT_TRUE(ev.IsSet());
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 2000u);
    ev.Reset();
    b->Stop();  // not playing: nothing fires
    EXPECT_FALSE(ev.IsSet());
    b->Release();
}

TEST_F(DeviceFixture, DuplicateSharesBytesButKeepsItsOwnPosition) {
    SoundBuffer* a = Sine(44100, 1, 16, 441, 0.5, 4410);
    SoundBuffer* d = nullptr;
    ASSERT_EQ(dev->DuplicateSoundBuffer(a, &d), DS_OK);
    void *p1, *p2;
    uint32_t n1, n2;
    // Locking two bytes at offset 0 in the original and in the duplicate must return the same
    // address, so their sample memory is shared.
    a->Lock(0, 2, &p1, &n1, &p2, &n2, 0);
    void* q1;
    d->Lock(0, 2, &q1, &n1, &p2, &n2, 0);
    EXPECT_EQ(p1, q1);
    a->Play(0);
    Render(100);
    uint32_t pa = 0, pd = 0;
    a->GetCurrentPosition(&pa, nullptr);
    d->GetCurrentPosition(&pd, nullptr);
    // Only a played: 100 frames move it to byte 200, while the duplicate stays at 0.
    EXPECT_EQ(pa, 200u);
    EXPECT_EQ(pd, 0u);
    a->Release();  // the duplicate still plays the shared bytes
    d->Play(0);
    EXPECT_GT(Peak(Render(441), 0), 10000);
    d->Release();
}

TEST_F(DeviceFixture, LockGivesTwoRegionsAcrossTheEnd) {
    SoundBuffer* b = Sine(44100, 1, 16, 441, 0.5, 100);
    void *p1, *p2;
    uint32_t n1, n2;
    // The buffer is 100 frames * 2 bytes = 200 bytes. 100 bytes from offset 150 split into 50 at
    // the end and 50 from the start.
    ASSERT_EQ(b->Lock(150, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 50u);
    EXPECT_EQ(n2, 50u);
    EXPECT_NE(p2, nullptr);
    // An offset equal to the buffer size, 200, lies outside the buffer.
    EXPECT_EQ(b->Lock(200, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    b->Release();
}

TEST_F(DeviceFixture, BadBufferDescriptionsAreRefused) {
    WaveFormat f;
    f.channels = 2;
    f.samplesPerSec = 44100;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    struct Case {
        uint16_t channels, bits;
        uint32_t bytes;
    };
    // Refused cases: 0 channels, 3 channels, 12-bit samples and an empty buffer.
    const Case cases[] = {{0, 16, 400}, {3, 16, 400}, {2, 12, 400}, {2, 16, 0}};
    for (const Case& c : cases) {
        WaveFormat g = f;
        g.channels = c.channels;
        g.bitsPerSample = c.bits;
        g.blockAlign = uint16_t(c.channels * c.bits / 8);
        BufferDesc d;
        d.bufferBytes = c.bytes;
        d.format = &g;
        SoundBuffer* b = nullptr;
        EXPECT_EQ(dev->CreateSoundBuffer(d, &b), DSERR_INVALIDPARAM);
        EXPECT_EQ(b, nullptr);
    }
}

TEST_F(DeviceFixture, InjectedFailuresReachTheCaller) {
    // The injected failure applies to the next CreateBuffer only, so the repeated call with the
    // same description succeeds.
    InjectSoundFailure(SoundCall::CreateBuffer, DSERR_OUTOFMEMORY);
    SoundBuffer* b = nullptr;
    WaveFormat f;
    f.channels = 1;
    f.samplesPerSec = 22050;
    f.bitsPerSample = 8;
    f.blockAlign = 1;
    BufferDesc d;
    d.bufferBytes = 10;
    d.format = &f;
    EXPECT_EQ(dev->CreateSoundBuffer(d, &b), DSERR_OUTOFMEMORY);
    EXPECT_EQ(dev->CreateSoundBuffer(d, &b), DS_OK);
    // With these arguments the first Play succeeds and only the second returns the injected error.
    InjectSoundFailure(SoundCall::Play, DSERR_GENERIC, 1, 1);
    EXPECT_EQ(b->Play(0), DS_OK);
    EXPECT_EQ(b->Play(0), DSERR_GENERIC);
    b->Release();
    // With no output selected, creating a device must fail and leave the pointer null. TearDown
    // then releases nothing new.
    SetSoundOutput(SoundOutput::None);
    SoundDevice* none = nullptr;
    EXPECT_NE(SoundDevice::Create(&none), DS_OK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DeviceFixture, ProcessMasterVolumeScalesTheMix) {
    SoundBuffer* b = Sine(44100, 1, 16, 441, 0.5, 4410);
    b->Play(DSBPLAY_LOOPING);
    // A half-scale sine at master volume 0.5 peaks near 0.25 of full scale. The volume is set back
    // to 1.0 so later tests are unaffected.
    SetProcessMasterVolume(0.5);
    EXPECT_DOUBLE_EQ(GetProcessMasterVolume(), 0.5);
    EXPECT_NEAR(Peak(Render(4410), 0), 0.25 * 32767, 100);
    SetProcessMasterVolume(1.0);
    b->Release();
}

TEST_F(DeviceFixture, DistantThreeDSoundIsQuieter) {
    // Only volume and 3D control are requested, which is why SetPan below must answer
    // DSERR_CONTROLUNAVAIL.
    SoundBuffer* b = Sine(44100, 1, 16, 441, 0.5, 4410, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D);
    ASSERT_EQ(b->Query3D(), DS_OK);
    Buffer3DParams p;
    p.minDistance = 1;
    p.maxDistance = 100;
    p.position = {0, 0, 1};
    ASSERT_EQ(b->Set3DParameters(p), DS_OK);
    b->Play(DSBPLAY_LOOPING);
    const int near = Peak(Render(4410), 0);
    p.position = {0, 0, 10};
    b->Set3DParameters(p);
    const int far = Peak(Render(4410), 0);
    // With minDistance 1, moving from distance 1 to 10 must cut the peak to about a tenth.
    EXPECT_NEAR(double(far) / near, 0.1, 0.02);
    EXPECT_EQ(b->SetPan(100), DSERR_CONTROLUNAVAIL);
    b->Release();
}

}  // namespace
