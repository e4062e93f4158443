// The animated bar: the part of the image shown, the motion towards a new
// value and the hold before the listener hears of it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/ProgressBar.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "tests/game/GameDataTestUtil.h"

using Kavo::ProgressBar;
using Kavo::Rect;

namespace {

struct CountingListener : Kavo::StuffValueListener {
    // Counts each notification and keeps the bar that sent it.
    void OnValueReached(ProgressBar* bar) override {
        calls++;
        last = bar;
    }
    int calls = 0;
    ProgressBar* last = nullptr;
};

// The source part starts at (4, 6) and is 10 wide. Bars stay vertical unless mVertical is cleared,
// as the horizontal case below does.
ProgressBar VerticalBar(float maximum, int height) {
    ProgressBar bar;
    bar.mMaximum = maximum;
    bar.mSource = Rect(4, 6, 10, height);
    return bar;
}

}  // namespace

// Fill is the value as a whole percentage of the maximum, kept within 0..100. 5 of 20 gives 25,
// and 0.1 of 20 (0.5%) gives 0. A maximum of zero or below, NaN or infinity gives 0, while 1e30
// over 1e-30 stops at 100 instead of overflowing.
TEST(ProgressBar, FillFollowsTheValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float maximum, value;
        int fill;
    } cases[] = {
        {20, 5, 25},  {20, 20, 100}, {20, 50, 100}, {20, 0, 0},   {20, -3, 0},  {20, 0.1f, 0},
        {0, 5, 0},    {-4, 5, 0},    {20, nan, 0},  {20, inf, 0}, {1e-30f, 1e30f, 100},
    };
    for (const auto& c : cases) {
        ProgressBar bar = VerticalBar(c.maximum, 100);
        bar.mValue = c.value;
        bar.GetFillRect();
        EXPECT_EQ(bar.mFill, c.fill) << c.maximum << " " << c.value;
        if (c.fill == 0) EXPECT_TRUE(bar.mFillRect.mWidth == 0 && bar.mFillRect.mHeight == 0);
    }
}

// Maximum 20, height 100, value 5: the bottom quarter at y + offset + 75.
TEST(ProgressBar, VerticalAndHorizontalParts) {
    ProgressBar bar = VerticalBar(20, 100);
    bar.mX = 30;
    bar.mY = 40;
    bar.mYOffset = 2;
    bar.mValue = 5;
    // Filling grows from the bottom: 25% of height 100 shows the lowest 25 rows, so both the
    // source top and the draw position move down by 75.
    bar.GetFillRect();
    EXPECT_EQ(bar.mFillRect, Rect(4, 6 + 75, 10, 25));
    EXPECT_FLOAT_EQ(bar.mDrawX, 30);
    EXPECT_FLOAT_EQ(bar.mDrawY, 40 + 2 + 75);
    bar.mVertical = false;
    bar.mSource = Rect(0, 0, 80, 8);
    // Horizontally, 25% of width 80 keeps the leftmost 20 columns, and the draw position no longer
    // shifts.
    bar.GetFillRect();
    EXPECT_EQ(bar.mFillRect, Rect(0, 0, 20, 8));
    EXPECT_FLOAT_EQ(bar.mDrawY, 42);
}

TEST(ProgressBar, DrawsOnlyTheFilledPart) {
    gametest::RecordingApp app;
    Kavo::MemoryImage image(&app), target(&app);
    const std::vector<uint32_t> white(10 * 100, 0xFFFFFFFFu), black(20 * 120, 0xFF000000u);
    image.SetBits(white.data(), 10, 100, true);
    // Repaints the target black, draws the whole image scaled by the fill at y 10, and returns the
    // first non-black row in column 0 together with the count of such rows.
    auto drawn = [&](float maximum, float value) {
        target.SetBits(black.data(), 20, 120, true);
        ProgressBar bar;
        bar.SetImage(&image, Rect());  // width 0: the whole image
        bar.mMaximum = maximum;
        bar.mY = 10;
        bar.SetValue(value, true);
        Kavo::Graphics g(&target);
        bar.Draw(&g);
        int first = -1, rows = 0;
        for (int y = 0; y < 120; y++) {
            if ((target.GetBits()[y * 20] & 0xFFFFFF) == 0) continue;
            if (first < 0) first = y;
            rows++;
        }
        return std::make_pair(first, rows);
    };
    // 5 of 20 colours rows 85..109; a zero maximum draws nothing, giving (-1, 0).
    EXPECT_EQ(drawn(20, 5), std::make_pair(10 + 75, 25));
    EXPECT_EQ(drawn(0, 5), std::make_pair(-1, 0));
}

// Speed 0.5 from 0 to 2: arrival on the 4th update, the listener hears on the
// 53rd and only then.
TEST(ProgressBar, ArrivesThenHoldsThenTells) {
    ProgressBar bar = VerticalBar(20, 100);
    CountingListener listener;
    bar.mListener = &listener;
    bar.mSpeed = 0.5f;
    // Steps of 0.5 reach 0.5, 1, 1.5 and 2, so the value arrives on update 4; the bar then holds
    // through update 52 and notifies exactly once, on update 53.
    bar.SetValue(2, false);
    int arrival = 0;
    for (int update = 1; update <= 60; update++) {
        bar.Update();
        if (arrival == 0 && bar.mValue == 2) arrival = update;
        if (update == 52) EXPECT_EQ(listener.calls, 0);
        if (update == 53) EXPECT_EQ(listener.calls, 1);
    }
    EXPECT_EQ(arrival, 4);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.last, &bar);

    bar.SetValue(1, false);  // downwards: the speed turns negative
    EXPECT_FLOAT_EQ(bar.mSpeed, -0.5f);
    bar.Update();
    EXPECT_FLOAT_EQ(bar.mValue, 1.5f);
    bar.SetValue(1.5f, false);  // the current value stops the bar
    EXPECT_FLOAT_EQ(bar.mSpeed, 0);
    EXPECT_FLOAT_EQ(bar.mTarget, 1.5f);
    // Passing true jumps straight to the value and resets the hold counter.
    bar.SetValue(7, true);
    EXPECT_FLOAT_EQ(bar.mValue, 7);
    EXPECT_EQ(bar.mHoldCounter, 0);
}
