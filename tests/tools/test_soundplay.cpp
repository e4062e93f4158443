// The sound player tool through SDL's disk audio driver: the raw output
// holds a 440 Hz tone at the level the group volume gives, and a background
// track that fades in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// Runs soundplay with the fixture folders; the left channel of the output.
std::vector<int16_t> PlayToDisk(const std::string& args, int* status) {
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    std::random_device r;
    const fs::path out = fs::temp_directory_path() / ("soundplay_" + std::to_string(r()) + ".raw");
    const std::string data = std::string(QUILLORY_TEST_DATA) + "/sound/";
    const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + out.string() + " " +
                            (build / "tools" / "soundplay").string() + " " + data + "sounddescr " + data + "sounds " +
                            args + " 2>/dev/null";
    *status = std::system(cmd.c_str());
    std::vector<uint8_t> bytes;
    plat::ReadWholeFile(out.string(), bytes);
    std::error_code e;
    fs::remove(out, e);
    std::vector<int16_t> left;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) left.push_back(int16_t(bytes[i] | (bytes[i + 1] << 8)));
    return left;
}

int PeakOf(const std::vector<int16_t>& s, size_t from, size_t to) {
    int p = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(int(s[i])));
    return p;
}

TEST(SoundPlay, ToneAtTheGroupVolume) {
    int status = 0;
    const auto s = PlayToDisk("tone --volume 50", &status);
    ASSERT_EQ(status, 0);
    size_t first = 0, last = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0) continue;
        if (first == 0) first = i;
        last = i;
    }
    ASSERT_GT(last, first + 44100 / 4);
    // The wave is half scale; 50 % is -602 hundredths of a decibel: a quarter.
    EXPECT_NEAR(PeakOf(s, first, last), 0.25 * 32767, 0.03 * 8192);
    int crossings = 0;
    for (size_t i = first + 1; i <= last; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) crossings++;
    EXPECT_NEAR(crossings * 44100.0 / double(last - first), 440, 5);
}

TEST(SoundPlay, BackgroundTrackFadesIn) {
    int status = 0;
    const auto s = PlayToDisk("music/a --music --fade 1000 --seconds 1.6", &status);
    ASSERT_EQ(status, 0);
    size_t first = 0;
    while (first < s.size() && s[first] == 0) ++first;
    ASSERT_LT(first + 44100 * 1.2, s.size());
    // Peaks of 100 ms windows rise through the second of the fade, then hold.
    std::vector<int> peaks;
    for (size_t w = first; w + 4410 <= first + 44100; w += 4410) peaks.push_back(PeakOf(s, w, w + 4410));
    for (size_t i = 1; i < peaks.size(); ++i) EXPECT_GE(peaks[i] * 1.1 + 10, peaks[i - 1]) << i;
    EXPECT_LT(peaks[0], peaks.back() / 20);
    EXPECT_NEAR(PeakOf(s, first + 44100 + 4410, first + 44100 * 1.2), 0.5 * 32767, 0.05 * 16384);
}

}  // namespace
