// The board's effects: blinking and fading cells, the growing ring, the
// announcement, the bonus-mode sign and the hint highlight.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EffectsTestUtil.h"
#include "effects/BoardEffects.h"
#include "platform/CrtRand.h"

using namespace Kavo;

namespace {

class GoProbe : public EffectGoListener {
public:
    void OnEffectGoFinished(EffectGo*) override { mFinished++; }
    void OnEffectGoDelayElapsed(EffectGo* e) override {
        mElapsed++;
        mAlphaThen = e->mAlphaFader.mValue;
    }
    int mFinished = 0, mElapsed = 0;
    float mAlphaThen = -1;
};

class DoneProbe : public EffectChangeCallback {
public:
    void OnEffectDone() override { mCalls++; }
    int mCalls = 0;
};

class BoardEffectsTest : public fxtest::EffectsTest {
protected:
    std::unique_ptr<MemoryImage> white{fxtest::MakeFilled(8, 8, fxtest::kWhite)};
};

}  // namespace

// With a step of 4 toward 10, the first two steps fall short and report not done. The third step
// would pass 10, so it is clamped to 10 and reports done. Later steps stay at 10 even with a huge
// step, and a fader whose start already equals its end is done at its first step.
TEST(ValueFaderSteps, StepsClampAndStayDone) {
    ValueFader f{0, 10, 4, false};
    EXPECT_FALSE(f.Step());
    EXPECT_FALSE(f.Step());
    EXPECT_TRUE(f.Step());
    EXPECT_EQ(f.mValue, 10);
    f.mStep = 100;
    EXPECT_TRUE(f.Step());
    EXPECT_EQ(f.mValue, 10);
    ValueFader still{1, 1, 0, false};
    EXPECT_TRUE(still.Step());
}

// The step is 255 / 20 = 12 in integer division. After the two delay updates, 21 rises give 21 ×
// 12 = 252. The 22nd rise is clamped to 255 and flips the target to 0 and the step to -12.
TEST_F(BoardEffectsTest, BlinkCellRisesInIntegerStepsAndCountsItsBlinks) {
    EffectBlinkCell blink(10, 10, white.get(), 2, 20, true, 2);
    EXPECT_EQ(blink.mPicture.mStep, 12);  // 255 / 20 in integers
    blink.Update();
    blink.Update();
    EXPECT_EQ(blink.mPicture.mAlpha, 0);  // the start delay
    for (int i = 1; i <= 21; i++) blink.Update();
    EXPECT_EQ(blink.mPicture.mAlpha, 252);
    blink.Update();  // the 22nd after the delay reaches 255 and turns
    EXPECT_EQ(blink.mPicture.mAlpha, 255);
    EXPECT_EQ(blink.mPicture.mTarget, 0);
    EXPECT_EQ(blink.mPicture.mStep, -12);
    // The cap of 200 updates keeps a fader that never finishes from hanging the test.
    int updates = 0;
    while (!blink.IsFinished() && updates < 200) {
        blink.Update();
        updates++;
    }
    // Down (22), up (22), down (22): finished on reaching 0 the second time.
    EXPECT_EQ(updates, 66);
    EXPECT_EQ(blink.mBlinks, 2);
    EXPECT_EQ(blink.mPicture.mAlpha, 0);

    // maxBlinks 0 blinks for ever.
    EffectBlinkCell endless(0, 0, white.get(), 0, 1, false, 0);
    // With one tick per ramp the step is 255, so each update reaches the target and turns.
    for (int i = 0; i < 500; i++) endless.Update();
    EXPECT_FALSE(endless.IsFinished());
    EXPECT_GT(endless.mBlinks, 100);
}

// A delay of 3 and a fade of 20 ticks; the tag is 1 and the owner pointer is stored as given.
TEST_F(BoardEffectsTest, SimpleFadeEndsAfterItsTicks) {
    int marker = 0;
    SimpleEffect2 fade(20, 20, white.get(), &marker, 3, 20);
    EXPECT_EQ(fade.mTag, 1);
    EXPECT_EQ(fade.mOwner, &marker);
    for (int i = 0; i < 3; i++) fade.Update();
    EXPECT_EQ(fade.mPicture.mAlpha, 255);
    for (int i = 1; i < 20; i++) {
        fade.Update();
        ASSERT_FALSE(fade.IsFinished()) << i;
    }
    fade.Update();
    EXPECT_TRUE(fade.IsFinished());
    // A finished fade draws nothing.
    Graphics g(&target);
    // Raising the alpha again shows that the finished state, not the alpha, stops the drawing.
    fade.mPicture.mAlpha = 255;
    fade.Draw(&g);
    EXPECT_TRUE(Near(20, 20, fxtest::kBlack));
}

// Tick counts of 0 and -5 behave like 1, so every effect ends well within 100 updates and no
// division gives an infinite or NaN scale.
TEST_F(BoardEffectsTest, TickCountsBelowOneCountAsOne) {
    for (int ticks : {0, -5}) {
        EffectBlinkCell blink(0, 0, white.get(), 0, ticks, false, 1);
        SimpleEffect2 fade(0, 0, white.get(), nullptr, 0, ticks);
        EffectGo go(white.get(), 0, 0, 0, nullptr, ticks);
        // The grow ticks are set directly, past whatever the constructor made of the bad count.
        go.mGrowTicks = float(ticks);
        for (int i = 0; i < 100; i++) {
            blink.Update();
            fade.Update();
            go.Update();
        }
        EXPECT_TRUE(blink.IsFinished()) << ticks;
        EXPECT_TRUE(fade.IsFinished()) << ticks;
        EXPECT_TRUE(go.IsFinished()) << ticks;
        EXPECT_TRUE(std::isfinite(go.mScaleFader.mValue)) << ticks;
    }
}

// Each ring image is registered under its resource name so the constructor's lookup finds it.
TEST_F(BoardEffectsTest, RingTakesItsThreeDrawsInOrder) {
    MemoryImage* rings[5];
    const char* names[] = {"IMAGE_RING_BLUE", "IMAGE_RING_GREEN", "IMAGE_RING_PURPLE",
                           "IMAGE_RING_YELLOW", "IMAGE_RING_RED"};
    std::vector<std::unique_ptr<MemoryImage>> keep;
    for (int i = 0; i < 5; i++) {
        keep.emplace_back(fxtest::MakeFilled(4, 4, fxtest::kWhite));
        rings[i] = keep.back().get();
        fxtest::FakeResources()[names[i]] = rings[i];
    }
    // Reseeding replays the same three draws, which the ring takes in order: image, scale, then
    // scale step. The modulo keeps the top value in range: r1 = 32767 gives 32767 × 5 / 32767 = 5,
    // and 5 % 5 = 0.
    for (unsigned seed : {1u, 2u, 99u, 12345u}) {
        plat::CrtSrand(seed);
        const int r1 = plat::CrtRand(), r2 = plat::CrtRand(), r3 = plat::CrtRand();
        plat::CrtSrand(seed);
        EffectChange3One ring(100, 50, nullptr, false);
        EXPECT_EQ(ring.mImage, rings[(r1 * 5 / 32767) % 5]) << seed;
        EXPECT_FLOAT_EQ(ring.mScale, 0.35f + float(r2) * 0.05f / 32767) << seed;
        EXPECT_FLOAT_EQ(ring.mScaleStep, 0.02f + float(r3) * 0.01f / 32767) << seed;
        // The ring sits at (+5, -5) from the given cell, so (100, 50) becomes (105, 45).
        EXPECT_EQ(ring.mX, 105);
        EXPECT_EQ(ring.mY, 45);
    }
}

// The scale and step are forced, so the run no longer depends on the random draws.
TEST_F(BoardEffectsTest, RingGrowsFadesAndTellsItsCallbackOnce) {
    DoneProbe done;
    plat::CrtSrand(5);
    EffectChange3One ring(0, 0, &done, true);
    ring.mScale = 0.4f;
    ring.mScaleStep = 0.025f;
    int ticks = 0;
    while (!ring.IsFinished() && ticks < 1000) {
        ring.Update();
        ticks++;
        if (ticks == 51) {
            EXPECT_EQ(ring.mAlpha, 0);
        }
    }
    // The scale grows 0.4 + 84 × 0.025 = 2.5 before the ring finishes. The alpha has already
    // reached 0 by update 51, while the ring keeps growing.
    EXPECT_EQ(ticks, 84);
    EXPECT_GE(ring.mScale, 2.5f);
    EXPECT_EQ(done.mCalls, 1);
    // One extra update after the end must not call the callback a second time.
    ring.Update();
    EXPECT_EQ(done.mCalls, 1);
}

// The fade-in rises 255 / 40 = 6.375 per update and reaches 255 at update 40. The effect holds at
// 255 until update 100, then grows for 51 ticks and finishes at 100 + 51 = 151.
TEST_F(BoardEffectsTest, AnnouncementFadesInHoldsAndGrowsAway) {
    GoProbe probe;
    EffectGo go(white.get(), 32, 32, 100, &probe, 51);
    std::vector<float> alpha(200);
    int finishedAt = 0;
    for (int t = 1; t < 200 && finishedAt == 0; t++) {
        go.Update();
        alpha[size_t(t)] = go.mAlphaFader.mValue;
        if (go.IsFinished()) finishedAt = t;
    }
    EXPECT_LT(alpha[39], 255);
    for (int t = 40; t <= 100; t++) ASSERT_EQ(alpha[size_t(t)], 255) << t;
    EXPECT_LT(alpha[101], 255);
    EXPECT_EQ(finishedAt, 151);
    EXPECT_EQ(probe.mFinished, 1);
    // Without a wait, the delay-elapsed notice is never sent.
    EXPECT_EQ(probe.mElapsed, 0);
    // At the end the scale has grown by 0.1 × 51 / 75 above 1.
    EXPECT_NEAR(go.mScaleFader.mValue, 1.0f + 0.1f * 51 / 75, 1e-5);
    go.Update();
    EXPECT_EQ(probe.mFinished, 1);
}

TEST_F(BoardEffectsTest, AnnouncementWaitsBeforeItsFadeIn) {
    GoProbe probe;
    EffectGo go(white.get(), 32, 32, 100, &probe, 51);
    // The wait is set after construction. The notice comes on the 200th update, with the alpha
    // still 0.
    go.mWaitTicks = 200;
    for (int t = 1; t < 200; t++) go.Update();
    EXPECT_EQ(probe.mElapsed, 0);
    go.Update();
    EXPECT_EQ(probe.mElapsed, 1);
    EXPECT_EQ(probe.mAlphaThen, 0);
    go.Update();
    // The first update after the wait is the first fade-in step, 255 / 40.
    EXPECT_FLOAT_EQ(go.mAlphaFader.mValue, 6.375f);
    int t = 0;
    while (!go.IsFinished() && t < 1000) {
        go.Update();
        t++;
    }
    EXPECT_EQ(t, 150);  // hold counts again from the end of the wait
    EXPECT_EQ(probe.mElapsed, 1);
}

// Each drawing test runs once with the 2D path and once with the 3D path.
class BoardEffectsDrawTest : public BoardEffectsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        BoardEffectsTest::SetUp();
        Set3D(GetParam());
    }
};

// The 8-pixel image centred on (32, 32) covers 28 to 35, which is between the inside probes at 29
// and 34 and the outside probes at 26 and 38. After 40 updates the fade-in has reached full alpha.
TEST_P(BoardEffectsDrawTest, ImagesAreCentredOnTheEffect) {
    Graphics g(&target);
    EffectGo go(white.get(), 32, 32, 100, nullptr, 51);
    for (int t = 0; t < 40; t++) go.Update();
    go.Draw(&g);
    EXPECT_TRUE(Near(29, 29, fxtest::kWhite));
    EXPECT_TRUE(Near(34, 34, fxtest::kWhite));
    EXPECT_TRUE(Near(26, 32, fxtest::kBlack));
    EXPECT_TRUE(Near(38, 32, fxtest::kBlack));

    // The ring: scale 2 makes the 8-pixel image 16 wide around (x + 5, y - 5).
    Clear(fxtest::kBlack);
    fxtest::FakeResources()["IMAGE_RING_BLUE"] = white.get();
    plat::CrtSrand(1);  // the first draw picks index 0
    EffectChange3One ring(27, 37, nullptr, false);
    ASSERT_EQ(ring.mImage, white.get());
    ring.mScale = 2.0f;
    ring.Draw(&g);
    EXPECT_TRUE(Near(25, 25, fxtest::kWhite));
    EXPECT_TRUE(Near(38, 38, fxtest::kWhite));
    EXPECT_TRUE(Near(21, 32, fxtest::kBlack));
    EXPECT_TRUE(Near(43, 32, fxtest::kBlack));
    // Half faded, added onto grey: brighter than the grey.
    Clear(0xFF404040);
    // Half alpha with additive drawing must brighten the ring's area without changing pixels
    // outside it. The drawing must also leave the colourise flag off afterwards.
    ring.mAlpha = 128;
    ring.mAdditive = true;
    ring.Draw(&g);
    EXPECT_GT(At(32, 32) & 0xFF, 0x60u);
    EXPECT_TRUE(Near(10, 10, 0xFF404040));
    EXPECT_FALSE(g.GetColorizeImages());
}

TEST_P(BoardEffectsDrawTest, BlinkingCellDrawsItsPictureAtItsAlpha) {
    Graphics g(&target);
    // Two ticks give a step of 127 and no delay. The first draw is at alpha 0, and after one
    // update white at 127 over black gives 0x7F grey.
    EffectBlinkCell blink(32, 32, white.get(), 0, 2, true, 0);
    blink.Draw(&g);
    EXPECT_TRUE(Near(32, 32, fxtest::kBlack));  // alpha 0
    blink.Update();
    blink.Draw(&g);
    EXPECT_TRUE(Near(32, 32, 0xFF7F7F7F, 2));
    EXPECT_TRUE(Near(40, 40, fxtest::kBlack));
}

INSTANTIATE_TEST_SUITE_P(Modes, BoardEffectsDrawTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "3D" : "2D"; });

// The object list owns the hint once it is added. The hint stays for 501 updates and is removed by
// the list on the 502nd.
TEST_F(BoardEffectsTest, HintIsRemovedByItsListOnThe502ndUpdate) {
    auto* hint = new HintEffect(20, 20);
    EXPECT_EQ(hint->mDrawMode, 1);
    EXPECT_TRUE(hint->mAnimation.IsRunning());
    ObjectsManager list;
    list.Add(hint, 0);
    for (int i = 1; i <= 501; i++) {
        list.Update();
        ASSERT_EQ(list.Count(), 1) << i;
    }
    // Drawn through DrawTransformed, in white: the first frame is the green cell.
    Graphics g(&target);
    list.Draw(&g);
    EXPECT_TRUE(Near(20, 20, fxtest::kGreen) || Near(20, 20, fxtest::kWhite));
    list.Update();
    EXPECT_TRUE(list.IsEmpty());
}

// The sign image replaces the sheet of the shared cached sprite description. Loading the same file
// again therefore returns that same description, with the replaced image.
TEST_F(BoardEffectsTest, ModeSignTakesTheSharedSheetAndDrawsOnlyFaded) {
    std::unique_ptr<MemoryImage> sign(fxtest::MakeFilled(16, 16, fxtest::kBlue));
    fxtest::FakeResources()["IMAGE_EFFECTMODE"] = sign.get();
    EffectMode mode(32, 32, 3);
    EXPECT_EQ(mode.mLayer, 3);
    ASSERT_NE(mode.mAnimation.mSprite, nullptr);
    EXPECT_EQ(mode.mAnimation.mSprite->mImage, sign.get());
    // Every user of the file sees the replaced image.
    AnimObject2 other;
    other.Load("data/effectmode.anim");
    EXPECT_EQ(other.mSprite, mode.mAnimation.mSprite);

    Graphics g(&target);
    // The mode sign never finishes on its own, and its plain Draw and DrawTransformed leave the
    // target untouched.
    for (int i = 0; i < 1000; i++) mode.Update();
    EXPECT_FALSE(mode.IsFinished());
    mode.Draw(&g);
    mode.DrawTransformed(&g);
    EXPECT_TRUE(Near(32, 32, fxtest::kBlack));
    mode.DrawFaded(&g, 255);
    EXPECT_TRUE(Near(32, 32, fxtest::kBlue));
    Clear(fxtest::kBlack);
    // The fade 127.9 becomes alpha 127 in the current colour, and blue at that alpha over black
    // gives 0x7F in the blue channel.
    mode.DrawFaded(&g, 127.9f);
    EXPECT_TRUE(Near(32, 32, 0xFF00007F, 2));
    EXPECT_EQ(mode.mAnimation.mCurrentColor, Color(255, 255, 255, 127));
}

// The test has no fixture, so it restores the lookup itself before and after its checks.
TEST(ResourceImageLookup, TheGameResolvesNamesThroughTheResourceTable) {
    // Nothing is taken in a test: known and unknown names give no image, and
    // the lookup a test put in place is replaced by the game's again.
    SetResourceImageLookup(nullptr);
    EXPECT_EQ(ResourceImageByName("IMAGE_RING_BLUE"), nullptr);
    EXPECT_EQ(ResourceImageByName("image_ring_blue"), nullptr);
    EXPECT_EQ(ResourceImageByName(""), nullptr);
    // A capture-free lambda converts to the plain function pointer the setter takes.
    auto fake = [](const std::string& name) -> MemoryImage* {
        static MemoryImage sImage;
        return name == "X" ? &sImage : nullptr;
    };
    const ResourceImageLookup previous = SetResourceImageLookup(fake);
    EXPECT_NE(ResourceImageByName("X"), nullptr);
    // The setter returns the lookup it replaced, so putting back the previous one returns the
    // fake.
    EXPECT_EQ(SetResourceImageLookup(previous), fake);
}
