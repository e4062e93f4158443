// Pictures: the fading alpha per update, placing and tinting when drawn in
// both display modes, and who deletes the image.
#include <gtest/gtest.h>

#include "EffectsTestUtil.h"
#include "effects/Picture.h"

using Kavo::FadingPicture;
using Kavo::Picture;

namespace {

class DelayProbe : public Kavo::AlphaStaticImageListener {
public:
    explicit DelayProbe(const FadingPicture& p) : mPicture(p) {}
    void OnDelayElapsed() override {
        mCalls++;
        mAlphaThen = mPicture.mAlpha;
    }
    const FadingPicture& mPicture;
    int mCalls = 0;
    float mAlphaThen = -1;
};

}  // namespace

TEST(FadingPictureSteps, AlphaMovesToItsTargetAndStays) {
    const struct {
        float alpha, target, step;
        int doneAt;  // first update that reports true; 0 never (within 40)
    } cases[] = {
        {0, 255, 15, 17},
        {0, 255, 0, 0},       // no step: never done
        {255, 0, -20, 13},    // clamps at exactly 0
        {100, 100, 5, 1},     // already there
        {0, 255, -5, 1},      // a step down while below the target lands on it at once
    };
    for (const auto& c : cases) {
        FadingPicture p;
        p.mAlpha = c.alpha;
        p.mTarget = c.target;
        p.mStep = c.step;
        int doneAt = 0;
        for (int i = 1; i <= 40; i++) {
            const bool done = p.Update();
            if (done && doneAt == 0) doneAt = i;
            if (doneAt != 0) ASSERT_TRUE(done) << "stays done, update " << i;
        }
        EXPECT_EQ(doneAt, c.doneAt) << c.alpha << " -> " << c.target << " by " << c.step;
        if (c.doneAt != 0) EXPECT_EQ(p.mAlpha, c.target);
    }
}

TEST(FadingPictureSteps, TheDelayRunsOutBeforeTheAlphaMoves) {
    FadingPicture p;
    DelayProbe probe(p);
    p.mListener = &probe;
    p.mDelay = 3;
    p.mStep = 10;
    p.Update();
    p.Update();
    EXPECT_EQ(probe.mCalls, 0);
    p.Update();
    EXPECT_EQ(probe.mCalls, 1);
    EXPECT_EQ(probe.mAlphaThen, 0);
    p.Update();
    EXPECT_EQ(p.mAlpha, 10);
    for (int i = 0; i < 30; i++) p.Update();
    EXPECT_EQ(probe.mCalls, 1);
}

TEST(PicturePlaces, CentredPicturesReportTheirCentre) {
    Picture p;
    p.mX = 100;
    p.mY = 100;
    p.mCentred = true;
    p.mSourceRect = Kavo::Rect(0, 0, 40, 20);
    EXPECT_FLOAT_EQ(p.GetX(), 120);
    EXPECT_FLOAT_EQ(p.GetY(), 110);
    p.mCentred = false;
    EXPECT_FLOAT_EQ(p.GetX(), 100);
    FadingPicture f;
    f.mX = 7;
    f.mCentred = true;  // no source rect: the position as it is
    EXPECT_FLOAT_EQ(f.GetX(), 7);
    p.SetAlpha(100.7f);
    EXPECT_EQ(p.mTint, Kavo::Color(255, 255, 255, 100));
}

class PictureDrawTest : public fxtest::EffectsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        Set3D(GetParam());
        white.reset(fxtest::MakeFilled(40, 20, fxtest::kWhite));
    }
    std::unique_ptr<Kavo::MemoryImage> white;
};

TEST_P(PictureDrawTest, ACentredSourceRectIsPlacedByItsHalves) {
    Picture p;
    p.SetImage(white.get());
    p.mX = 30;
    p.mY = 30;
    p.mCentred = true;
    p.mSourceRect = Kavo::Rect(0, 0, 40, 20);
    Kavo::Graphics g(&target);
    p.Draw(&g, 255);
    EXPECT_TRUE(Near(11, 21, fxtest::kWhite));
    EXPECT_TRUE(Near(48, 38, fxtest::kWhite));
    EXPECT_TRUE(Near(8, 30, fxtest::kBlack));
    EXPECT_TRUE(Near(30, 42, fxtest::kBlack));
    if (!GetParam()) {
        EXPECT_TRUE(Near(10, 20, fxtest::kWhite));
        EXPECT_TRUE(Near(9, 20, fxtest::kBlack));
    }
    // Hidden pictures and pictures without an image draw nothing.
    Clear(fxtest::kBlack);
    p.mVisible = false;
    p.Draw(&g, 255);
    Picture none;
    none.Draw(&g, 255);
    EXPECT_TRUE(Near(30, 30, fxtest::kBlack));
}

TEST_P(PictureDrawTest, AlphaAndTintScaleWhatIsDrawn) {
    Kavo::Graphics g(&target);
    const struct {
        float alpha, factor;
        uint32_t expected;
    } fades[] = {
        {255, 255, fxtest::kWhite},
        {255, 127.5f, 0xFF7F7F7F},  // a = 127
        {127.5f, 255, 0xFF7F7F7F},
        {0, 255, fxtest::kBlack},   // nothing at alpha 0
    };
    for (const auto& c : fades) {
        Clear(fxtest::kBlack);
        FadingPicture f;
        f.SetImage(white.get());
        f.mX = 12;
        f.mY = 12;
        f.mAlpha = c.alpha;
        f.Draw(&g, c.factor);
        EXPECT_TRUE(Near(30, 20, c.expected)) << c.alpha << " x " << c.factor;
        // Colourising is put back; the colour stays set.
        EXPECT_FALSE(g.GetColorizeImages());
        if (c.alpha > 0 && (c.alpha < 255 || c.factor < 255)) {
            EXPECT_EQ(g.GetColor(), Kavo::Color(255, 255, 255, 127));
        }
    }
    // An opaque tint is ignored, whatever the factor; a translucent one modulates.
    Picture p;
    p.SetImage(white.get());
    p.mX = 12;
    p.mY = 12;
    Clear(fxtest::kBlack);
    p.Draw(&g, 10);
    EXPECT_TRUE(Near(30, 20, fxtest::kWhite));
    p.mTint = Kavo::Color(255, 0, 0, 254);
    p.Draw(&g, 255);
    EXPECT_TRUE(Near(30, 20, fxtest::kRed, 5));
    Clear(fxtest::kBlack);
    p.mTint = Kavo::Color(0, 0, 255, 128);
    p.Draw(&g, 255);
    EXPECT_TRUE(Near(30, 20, 0xFF000080, 2));
}

INSTANTIATE_TEST_SUITE_P(Modes, PictureDrawTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "3D" : "2D"; });

class PictureImagesTest : public fxtest::EffectsTest {};

TEST_F(PictureImagesTest, LoadedImagesAreFreedOnceAndBorrowedOnesNever) {
    std::unique_ptr<Kavo::MemoryImage> borrowed(fxtest::MakeFilled(4, 4, fxtest::kRed));
    {
        Picture p;
        p.LoadImage("sheet.png");
        ASSERT_NE(p.mImage, nullptr);
        EXPECT_EQ(p.mImage->GetWidth(), 16);
        p.LoadImage("sheet.png");  // the first copy goes
        p.ReleaseImage();
        EXPECT_EQ(p.mImage, nullptr);
        p.SetImage(borrowed.get());
    }
    {
        FadingPicture f;
        f.LoadImage("sheet.png");
        ASSERT_NE(f.mImage, nullptr);
        f.ReleaseImage();
        // After a release the picture owns nothing: a borrowed image survives it.
        f.SetImage(borrowed.get());
    }
    {
        FadingPicture f;
        f.LoadImage("missing.png");
        EXPECT_EQ(f.mImage, nullptr);
        f.mAlpha = 255;
        Kavo::Graphics g(&target);
        f.Draw(&g, 255);
    }
    EXPECT_EQ(borrowed->GetWidth(), 4);  // ASan reports a use after free otherwise
}
