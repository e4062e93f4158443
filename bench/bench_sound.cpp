// The sound device's mixer: 32 looping buffers of 44.1 kHz 16-bit stereo
// mixed into one output, beside SDL_MixAudioFormat adding the same sources;
// 22050 Hz sources resampled on the way; and Ogg decoding in stream-sized
// segments, reported as a multiple of real time.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/SoundDevice.h"
#include "sound/WaveFile.h"

namespace {

// Thirty-two sources are mixed in each block; the items counted per iteration are frames times
// sources.
constexpr int kSources = 32;
constexpr uint32_t kFrames = 1024;  // one output block

// Builds `frames` stereo frames, interleaved left and right with the same sample, of a sine at
// `hz` with amplitude 2000; called with frames equal to rate, so it holds one second of tone.
std::vector<int16_t> Sine(uint32_t frames, double hz, uint32_t rate) {
    std::vector<int16_t> v(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i)
        v[2 * i] = v[2 * i + 1] = int16_t(2000 * std::sin(2 * 3.14159265 * hz * i / rate));
    return v;
}

struct Mix {
    plat::SoundDevice* dev = nullptr;
    std::vector<plat::SoundBuffer*> buffers;
    std::vector<std::vector<int16_t>> sources;
    // Sets up memory output at 44100 Hz, then gives each source one second of its own tone at 100
    // + 37·s Hz (100 Hz for source 0, 1247 for source 31) in a looping buffer with volume control.
    explicit Mix(uint32_t sourceRate) {
        plat::SetSoundOutput(plat::SoundOutput::Memory, 44100);
        plat::SoundDevice::Create(&dev);
        for (int s = 0; s < kSources; ++s) {
            sources.push_back(Sine(sourceRate, 100.0 + 37 * s, sourceRate));
            plat::WaveFormat f;
            f.channels = 2;
            f.samplesPerSec = sourceRate;
            f.bitsPerSample = 16;
            // Two channels of 2 bytes each make 4 bytes a frame.
            f.blockAlign = 4;
            f.avgBytesPerSec = sourceRate * 4;
            plat::BufferDesc d;
            d.flags = plat::DSBCAPS_CTRLVOLUME;
            // Two bytes a sample: at 44100 Hz, 88200 samples take 176400 bytes.
            d.bufferBytes = uint32_t(sources.back().size() * 2);
            d.format = &f;
            plat::SoundBuffer* b = nullptr;
            dev->CreateSoundBuffer(d, &b);
            void *p1, *p2;
            uint32_t n1, n2;
            // The whole buffer is locked, and the source is copied into the first span returned.
            b->Lock(0, 0, &p1, &n1, &p2, &n2, plat::DSBLOCK_ENTIREBUFFER);
            std::memcpy(p1, sources.back().data(), n1);
            b->Unlock(p1, n1, p2, n2);
            b->Play(plat::DSBPLAY_LOOPING);
            buffers.push_back(b);
        }
    }
    // The buffers are released before the device that made them.
    ~Mix() {
        for (auto* b : buffers) b->Release();
        dev->Release();
    }
};

// Our mixer; the argument is the sources' rate (22050: resampled to 44100).
void BM_MixOurs(benchmark::State& state) {
    // Sources at 22050 Hz must be resampled to the 44100 Hz output inside Render.
    Mix mix(uint32_t(state.range(0)));
    std::vector<int16_t> out(kFrames * 2);
    for (auto _ : state) {
        mix.dev->Render(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kSources);
}
BENCHMARK(BM_MixOurs)->Arg(44100)->Arg(22050);

// Sums the same 44100 Hz sources with SDL_MixAudioFormat at full volume, with no resampling or
// volume control, walking each source as a loop.
void BM_MixSdlPeer(benchmark::State& state) {
    Mix mix(44100);
    std::vector<int16_t> out(kFrames * 2);
    // One read position shared by all sources; each source is 44100 frames long.
    uint32_t pos = 0;
    const uint32_t frames = 44100;
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size() * 2);
        for (int s = 0; s < kSources; ++s) {
            // The same looping walk over each source.
            uint32_t done = 0;
            while (done < kFrames) {
                // At pos 44032, the first span is p = 44032 with n = 68 frames to the source's
                // end; the next is p = 0 with n = 956.
                const uint32_t p = (pos + done) % frames;
                const uint32_t n = std::min(kFrames - done, frames - p);
                // The output offset is in samples (two a frame), and the length is in bytes (four
                // a frame).
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data() + done * 2),
                                   reinterpret_cast<const Uint8*>(mix.sources[size_t(s)].data() + p * 2), AUDIO_S16SYS,
                                   n * 4, SDL_MIX_MAXVOLUME);
                done += n;
            }
        }
        pos = (pos + kFrames) % frames;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kSources);
}
BENCHMARK(BM_MixSdlPeer);

// Each iteration opens the Ogg from memory and decodes it segment by segment to the end.
void BM_OggDecodeSegments(benchmark::State& state) {
    std::vector<uint8_t> ogg;
    plat::ReadWholeFile(std::string(QUILLORY_SOURCE_DIR) + "/tests/data/sound/mono.ogg", ogg);
    std::vector<uint8_t> segment(88200);
    double audioSeconds = 0;
    for (auto _ : state) {
        Sound::WaveOggFile_t o;
        o.OpenMemory(ogg.data(), unsigned(ogg.size()));
        unsigned got = 0;
        do {
            o.Read(segment.data(), unsigned(segment.size()), &got);
            // Converts the bytes read to seconds at the format's byte rate.
            audioSeconds += double(got) / o.Format().avgBytesPerSec;
        } while (got == segment.size());
    }
    // Seconds of sound decoded per second of work.
    state.counters["x_real_time"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OggDecodeSegments);

}  // namespace
