// What a present works out in memory: the changes between frames and the
// frame scaled into the window, in the SSE2 form of the loops and the AVX2
// form.
#include "platform/FramePresenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/platform/PixelLoopForms.h"

using plat::FrameDiff;
using plat::ScaledArea;
using plat::ScaleFrame;
using plat::ScreenRect;

namespace {

std::vector<uint32_t> Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (uint32_t& p : px) p = 0xFF000000u | (rng() & 0xFFFFFF);
    return px;
}

bool Inside(const ScreenRect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// Where destination pixel d of `to` samples `from` source pixels: the two it
// mixes and the share of the second.
void Tap(int d, int from, int to, int& a, int& b, uint32_t& f) {
    const int64_t s = ((int64_t(2 * d + 1) * from) << 16) / (2 * int64_t(to)) - 32768;
    a = int(std::clamp<int64_t>(s >> 16, 0, from - 1));
    b = int(std::clamp<int64_t>((s >> 16) + 1, 0, from - 1));
    f = uint32_t(s >> 8) & 255;
}

uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t r = 0;
    for (int shift : {0, 8, 16, 24}) r |= ((((a >> shift) & 255) * (256 - f) + ((b >> shift) & 255) * f) >> 8) << shift;
    return r;
}

// Pixel x, y of a w x h source scaled to dw x dh, exactly: each source row
// mixed across between the two pixels nearest the column's centre
// (truncating, eight-bit weights), then the two nearest rows mixed down the
// same way.
uint32_t Scaled(const std::vector<uint32_t>& src, int w, int h, int dw, int dh, int x, int y) {
    int ya, yb, xa, xb;
    uint32_t fy, fx;
    Tap(y, h, dh, ya, yb, fy);
    Tap(x, w, dw, xa, xb, fx);
    auto across = [&](int row) { return Mix(src[size_t(row * w + xa)], src[size_t(row * w + xb)], fx); };
    return fy == 0 || ya == yb ? across(ya) : Mix(across(ya), across(yb), fy);
}

class FrameDiffTest : public PixelLoopFormTest {};
INSTANTIATE_PIXEL_LOOP_FORMS(FrameDiffTest);
class ScaleFrameTest : public PixelLoopFormTest {};
INSTANTIATE_PIXEL_LOOP_FORMS(ScaleFrameTest);

}  // namespace

TEST_P(FrameDiffTest, FindsWhatChangedBandByBand) {
    constexpr int W = 64, H = 48;
    FrameDiff diff;
    std::vector<uint32_t> frame = Noise(W, H, 1);
    // The first frame is new everywhere; the same frame again changes nothing.
    std::vector<ScreenRect> c = diff.Changes(frame.data(), W, H, W * 4);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].width, W);
    EXPECT_EQ(c[0].height, H);
    EXPECT_TRUE(diff.Changes(frame.data(), W, H, W * 4).empty());

    // Two pixels far apart in one band make one rectangle; one in a band
    // further down makes another.
    frame[size_t(3 * W + 5)] ^= 1;
    frame[size_t(9 * W + 40)] ^= 1;
    frame[size_t(40 * W + 20)] ^= 1;
    c = diff.Changes(frame.data(), W, H, W * 4);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].x, 5);
    EXPECT_EQ(c[0].y, 3);
    EXPECT_EQ(c[0].width, 36);
    EXPECT_EQ(c[0].height, 7);
    EXPECT_EQ(c[1].x, 20);
    EXPECT_EQ(c[1].y, 40);
    EXPECT_EQ(c[1].width, 1);
    EXPECT_EQ(c[1].height, 1);
    EXPECT_TRUE(diff.Changes(frame.data(), W, H, W * 4).empty());

    // A change running on across bands is one rectangle.
    for (int y = 10; y < 30; y++) frame[size_t(y * W + 8)] ^= 2;
    c = diff.Changes(frame.data(), W, H, W * 4);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].y, 10);
    EXPECT_EQ(c[0].height, 20);

    // Only the area the caller names is looked at; the rest is seen later.
    frame[size_t(2 * W + 2)] ^= 4;
    frame[size_t(30 * W + 30)] ^= 4;
    const ScreenRect within{0, 0, 16, 16};
    c = diff.Changes(frame.data(), W, H, W * 4, &within);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].x, 2);
    c = diff.Changes(frame.data(), W, H, W * 4);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].x, 30);

    // A frame of another size, or after Forget, is new everywhere.
    std::vector<uint32_t> small = Noise(W / 2, H, 2);
    c = diff.Changes(small.data(), W / 2, H, W * 2);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].width, W / 2);
    diff.Forget();
    EXPECT_EQ(diff.Changes(small.data(), W / 2, H, W * 2).size(), 1u);
}

// A changed run anywhere in a row of any width, its ends on and off the
// four- and eight-pixel steps the comparison takes: the rectangle is exactly
// the run.
TEST_P(FrameDiffTest, FindsTheEndsOfAChangedRunWherever) {
    for (int width : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 33, 40}) {
        for (int left = 0; left < width; left++) {
            for (int right = left; right < width; right++) {
                std::vector<uint32_t> frame(size_t(width) * 2, 0x102030u);
                plat::FrameDiff diff;
                diff.Changes(frame.data(), width, 2, width * 4);
                frame[size_t(width + left)] ^= 1;
                frame[size_t(width + right)] ^= 0x100;
                const auto changes = diff.Changes(frame.data(), width, 2, width * 4);
                ASSERT_EQ(changes.size(), 1u) << width << " " << left << " " << right;
                EXPECT_EQ(changes[0].x, left) << width << " " << left << " " << right;
                EXPECT_EQ(changes[0].width, right - left + 1) << width << " " << left << " " << right;
                EXPECT_EQ(changes[0].y, 1);
                EXPECT_TRUE(diff.Changes(frame.data(), width, 2, width * 4).empty());
            }
        }
    }
}

// Inside an area that starts anywhere in the row, the ends of a changed run
// are found from the area's start.
TEST_P(FrameDiffTest, FindsTheEndsOfAChangedRunInsideAnArea) {
    constexpr int W = 48;
    for (int from : {1, 3, 5, 8}) {
        const ScreenRect within{from, 0, W - from, 2};
        for (int left = from; left < W; left++) {
            for (int right = left; right < W; right++) {
                std::vector<uint32_t> frame(size_t(W) * 2, 0x102030u);
                plat::FrameDiff diff;
                diff.Changes(frame.data(), W, 2, W * 4);
                frame[size_t(W + left)] ^= 1;
                frame[size_t(W + right)] ^= 0x10000;
                const auto changes = diff.Changes(frame.data(), W, 2, W * 4, &within);
                ASSERT_EQ(changes.size(), 1u) << from << " " << left << " " << right;
                EXPECT_EQ(changes[0].x, left) << from << " " << left << " " << right;
                EXPECT_EQ(changes[0].width, right - left + 1) << from << " " << left << " " << right;
            }
        }
    }
}

TEST_P(FrameDiffTest, ReadsRowsThroughThePitch) {
    // A frame inside a wider buffer: the padding is not part of it.
    constexpr int W = 10, H = 20, Pitch = 16;
    std::vector<uint32_t> buffer(size_t(Pitch) * H, 7);
    FrameDiff diff;
    diff.Changes(buffer.data(), W, H, Pitch * 4);
    for (int y = 0; y < H; y++) buffer[size_t(y * Pitch + 12)] = 9;
    EXPECT_TRUE(diff.Changes(buffer.data(), W, H, Pitch * 4).empty());
    buffer[size_t(19 * Pitch + 9)] = 9;
    const std::vector<ScreenRect> c = diff.Changes(buffer.data(), W, H, Pitch * 4);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].x, 9);
    EXPECT_EQ(c[0].y, 19);
}

TEST_P(ScaleFrameTest, CopiesUnscaledAndWritesOnlyInsideTheClip) {
    constexpr int W = 20, H = 10, DW = 32, DH = 16;
    const std::vector<uint32_t> src = Noise(W, H, 3);
    std::vector<uint32_t> dest(size_t(DW) * DH, 0x12345678);
    const ScreenRect placed{6, 3, W, H}, clip{0, 5, 30, 4};
    ScaleFrame(src.data(), W, H, W * 4, dest.data(), DW, DH, DW * 4, placed, clip);
    for (int y = 0; y < DH; y++)
        for (int x = 0; x < DW; x++) {
            const uint32_t got = dest[size_t(y * DW + x)];
            if (Inside(placed, x, y) && Inside(clip, x, y))
                EXPECT_EQ(got, src[size_t((y - 3) * W + x - 6)]) << x << "," << y;
            else
                EXPECT_EQ(got, 0x12345678u) << x << "," << y;
        }
}

// Scaled up, down and unevenly, every pixel is the bilinear mix of the four
// source pixels around its centre (edges repeated), to within rounding.
TEST_P(ScaleFrameTest, MixesTheFourNearestPixels) {
    struct Case {
        int w, h, dw, dh;
    };
    const Case cases[] = {{256, 192, 320, 240}, {64, 48, 40, 30}, {33, 17, 100, 61}, {50, 50, 50, 77}, {7, 5, 1, 1}};
    for (const Case& k : cases) {
        const std::vector<uint32_t> src = Noise(k.w, k.h, unsigned(k.w * k.dh));
        std::vector<uint32_t> dest(size_t(k.dw) * size_t(k.dh), 0);
        const ScreenRect placed{0, 0, k.dw, k.dh};
        ScaleFrame(src.data(), k.w, k.h, k.w * 4, dest.data(), k.dw, k.dh, k.dw * 4, placed, placed);
        int worst = 0;
        for (int y = 0; y < k.dh; y++)
            for (int x = 0; x < k.dw; x++) {
                const double sx = (x + 0.5) * k.w / k.dw - 0.5, sy = (y + 0.5) * k.h / k.dh - 0.5;
                const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
                const double fx = sx - x0, fy = sy - y0;
                auto at = [&](int xx, int yy, int shift) {
                    xx = std::clamp(xx, 0, k.w - 1);
                    yy = std::clamp(yy, 0, k.h - 1);
                    return double((src[size_t(yy * k.w + xx)] >> shift) & 255);
                };
                for (int shift : {0, 8, 16}) {
                    const double want = (at(x0, y0, shift) * (1 - fx) + at(x0 + 1, y0, shift) * fx) * (1 - fy) +
                                        (at(x0, y0 + 1, shift) * (1 - fx) + at(x0 + 1, y0 + 1, shift) * fx) * fy;
                    const int got = int((dest[size_t(y * k.dw + x)] >> shift) & 255);
                    worst = std::max(worst, std::abs(got - int(std::lround(want))));
                }
            }
        EXPECT_LE(worst, 3) << k.w << "x" << k.h << " -> " << k.dw << "x" << k.dh;
    }
}

// Exactly: each source row mixed across between the two pixels nearest each
// column's centre (truncating, eight-bit weights), then the two nearest rows
// mixed down the same way.
TEST_P(ScaleFrameTest, EachPixelIsTheMixAcrossThenDownOfItsNearestPixels) {
    struct Case {
        int w, h, dw, dh;
    };
    const Case cases[] = {{256, 192, 320, 240}, {256, 192, 360, 270}, {64, 48, 40, 30}, {33, 17, 100, 61}, {9, 5, 13, 3}};
    for (const Case& k : cases) {
        const std::vector<uint32_t> src = Noise(k.w, k.h, unsigned(k.dw + k.dh));
        std::vector<uint32_t> dest(size_t(k.dw) * size_t(k.dh), 0);
        const ScreenRect placed{0, 0, k.dw, k.dh};
        ScaleFrame(src.data(), k.w, k.h, k.w * 4, dest.data(), k.dw, k.dh, k.dw * 4, placed, placed);
        for (int y = 0; y < k.dh; y++)
            for (int x = 0; x < k.dw; x++)
                ASSERT_EQ(dest[size_t(y * k.dw + x)], Scaled(src, k.w, k.h, k.dw, k.dh, x, y))
                    << k.w << "x" << k.h << " -> " << k.dw << "x" << k.dh << " at " << x << "," << y;
    }
}

// A clip of every width from 0 to 40 (around the four and eight pixels the
// loops take at a time), starting anywhere, at the picture's edges (where
// the columns repeat the edge pixel) and inside: each pixel in it is the
// exact mix, and nothing outside it is written.
TEST_P(ScaleFrameTest, EveryClipWidthGivesTheExactMix) {
    struct Case {
        int w, h, dw, dh;
    };
    const Case cases[] = {{256, 192, 320, 240}, {33, 17, 100, 61}, {64, 48, 40, 30}};
    constexpr uint32_t kUntouched = 0x5A5A5A5Au;
    for (const Case& k : cases) {
        const std::vector<uint32_t> src = Noise(k.w, k.h, unsigned(k.w + k.dh));
        const ScreenRect placed{0, 0, k.dw, k.dh};
        for (int width = 0; width <= 40; width++) {
            for (int x : {0, 1, 2, 3, 5, 8, 9, 17, k.dw - width - 1, k.dw - width}) {
                std::vector<uint32_t> dest(size_t(k.dw) * size_t(k.dh), kUntouched);
                const ScreenRect clip{x, 3, width, 3};
                ScaleFrame(src.data(), k.w, k.h, k.w * 4, dest.data(), k.dw, k.dh, k.dw * 4, placed, clip);
                for (int y = 2; y < 7; y++)
                    for (int dx = 0; dx < k.dw; dx++) {
                        const uint32_t want =
                            Inside(clip, dx, y) ? Scaled(src, k.w, k.h, k.dw, k.dh, dx, y) : kUntouched;
                        ASSERT_EQ(dest[size_t(y * k.dw + dx)], want) << k.w << "x" << k.h << " -> " << k.dw << "x"
                                                                     << k.dh << " clip " << x << " + " << width
                                                                     << " at " << dx << "," << y;
                    }
            }
        }
    }
}

// Redoing only ScaledArea of a changed source area gives the picture a whole
// scale of the changed frame gives.
TEST_P(ScaleFrameTest, TheScaledAreaHoldsEveryPixelAChangeReaches) {
    struct Case {
        int w, h;
        ScreenRect placed;
        int dw, dh;
    };
    // The ratios of 1024 x 768 shown at 1280 x 960, 1440 x 1080 and 800 x 600.
    const Case cases[] = {{256, 192, {0, 8, 320, 240}, 320, 256},
                          {256, 192, {35, 0, 360, 270}, 430, 270},
                          {256, 192, {0, 0, 200, 150}, 200, 150},
                          {40, 30, {5, 5, 40, 30}, 50, 40},
                          {37, 23, {1, 2, 91, 47}, 95, 50}};
    std::mt19937 rng(5);
    for (const Case& k : cases) {
        std::vector<uint32_t> src = Noise(k.w, k.h, 7);
        std::vector<uint32_t> shown(size_t(k.dw) * size_t(k.dh), 0), whole(shown.size(), 0);
        ScaleFrame(src.data(), k.w, k.h, k.w * 4, shown.data(), k.dw, k.dh, k.dw * 4, k.placed, k.placed);
        for (int round = 0; round < 20; round++) {
            ScreenRect c;
            c.x = int(rng() % unsigned(k.w));
            c.y = int(rng() % unsigned(k.h));
            c.width = 1 + int(rng() % unsigned(std::min(9, k.w - c.x)));
            c.height = 1 + int(rng() % unsigned(std::min(9, k.h - c.y)));
            for (int y = c.y; y < c.y + c.height; y++)
                for (int x = c.x; x < c.x + c.width; x++) src[size_t(y * k.w + x)] = 0xFF000000u | (rng() & 0xFFFFFF);
            const ScreenRect d = ScaledArea(c, k.w, k.h, k.placed);
            ScaleFrame(src.data(), k.w, k.h, k.w * 4, shown.data(), k.dw, k.dh, k.dw * 4, k.placed, d);
            ScaleFrame(src.data(), k.w, k.h, k.w * 4, whole.data(), k.dw, k.dh, k.dw * 4, k.placed, k.placed);
            ASSERT_EQ(shown, whole) << "round " << round << " of " << k.w << "x" << k.h << " in " << k.placed.width
                                    << "x" << k.placed.height;
        }
    }
}
