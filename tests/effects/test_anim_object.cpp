// Frame animations: reading ".anim" and ".spr" descriptions, frame and colour
// progress per tick, the transform, copies, and drawing in both display modes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "EffectsTestUtil.h"
#include "effects/AnimObject2.h"
#include "effects/SpriteDescription.h"
#include "platform/CrtRand.h"

using Kavo::AnimObject2;
using Kavo::Color;
using Kavo::Rect;
using Kavo::SpriteDescription;

namespace {

const char* const kSheet =
    "[Sheet]\nImageFile=sheet.png\nRects=0,0,8,8\nColCount=2\nRowCount=2\n";

class AnimTest : public fxtest::EffectsTest {
protected:
    // Reads "[Main]\n" + main, with the fixture sheet as its sprite section.
    void Read(AnimObject2& anim, const std::string& main, const std::string& key = "inline.anim") {
        IniFile_t file = Ini("[Main]\nSprite=Sheet\n" + main + "\n" + kSheet);
        anim.ReadSection(file.GetSection("Main"), file.GetSection("Sheet"), key);
    }
};

bool SameColor(const Color& a, const Color& b) { return a == b; }

// The colour went through HSL and back: a step or two off per channel.
bool NearColor(const Color& a, const Color& b) {
    return std::abs(a.mRed - b.mRed) <= 3 && std::abs(a.mGreen - b.mGreen) <= 3 &&
           std::abs(a.mBlue - b.mBlue) <= 3 && a.mAlpha == b.mAlpha;
}

}  // namespace

TEST_F(AnimTest, FramesAdvanceByTheirDelaysAndEndAsTheKeysSay) {
    const struct {
        const char* keys;
        std::vector<int> frames;       // frame after each update
        std::vector<bool> finished;    // finished after each update
    } cases[] = {
        // A delay of 0 takes one frame per tick.
        {"Frames=0,1,2\nFrameDelay=0", {1, 2, 0, 1}, {false, false, false, false}},
        {"Frames=0,1,2\nFrameDelay=2", {0, 1, 1, 2, 2, 0}, {false, false, false, false, false, false}},
        // Not looping: shows frame 2, then reports finished.
        {"Frames=0,1,2\nFrameDelay=1\nNeverEnding=0", {1, 2, 2}, {false, false, true}},
        // Staying on the last frame never finishes.
        {"Frames=0,1,2\nFrameDelay=1\nNeverEnding=0\nStayOnLast=1", {1, 2, 2, 2, 2},
         {false, false, false, false, false}},
        // Per-frame delays: the missing ones are 0.
        {"Frames=0,1,2\nFrameDelays=2", {0, 1, 2, 0, 0}, {false, false, false, false, false}},
        {"Frames=0,1,2\nFrameDelay=1\nStartFrame=1", {2, 0, 1}, {false, false, false}},
    };
    for (const auto& c : cases) {
        AnimObject2 anim;
        Read(anim, c.keys);
        EXPECT_TRUE(anim.IsFinished()) << "a loaded animation waits for Restart";
        anim.Update();
        EXPECT_TRUE(anim.IsNotStarted());
        anim.Restart();
        for (size_t t = 0; t < c.frames.size(); t++) {
            anim.Update();
            EXPECT_EQ(anim.mFrame, c.frames[t]) << c.keys << " tick " << t + 1;
            EXPECT_EQ(anim.IsFinished(), c.finished[t]) << c.keys << " tick " << t + 1;
        }
    }
}

TEST_F(AnimTest, ListKeysFillOneEntryPerFrame) {
    const struct {
        const char* keys;
        std::vector<int> delays;
        std::vector<float> scales;
        std::vector<float> anglesDeg;
    } cases[] = {
        {"Frames=0,1,2\nFrameDelays=5", {5, 0, 0}, {1, 1, 1}, {0, 0, 0}},
        {"Frames=0,1,2\nFrameDelay=5", {5, 5, 5}, {1, 1, 1}, {0, 0, 0}},
        // Delay items beyond the frames are dropped; float lists keep them all.
        {"Frames=0,1\nFrameDelays=1,2,3\nScales=1,2,3\nAngles=10,20,30", {1, 2}, {1, 2, 3},
         {10, 20, 30}},
        {"Frames=0,1,2\nScale=0.5\nAngle=90", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {90, 90, 90}},
        // A list wins over the single key.
        {"Frames=0,1\nFrameDelays=4\nFrameDelay=9", {4, 0}, {1, 1}, {0, 0}},
        // Delta angles: a turn spread over the frames.
        {"Frames=0,1,2,3\nUseDeltaAngle=1\nAngle=300", {0, 0, 0, 0}, {1, 1, 1, 1},
         {300, 30, 120, 210}},
        {"Frames=0,1,2,3\nUseDeltaAngle=-1\nAngle=0", {0, 0, 0, 0}, {1, 1, 1, 1},
         {0, -90, -180, -270}},
    };
    for (const auto& c : cases) {
        AnimObject2 anim;
        Read(anim, c.keys);
        EXPECT_EQ(anim.mDelays, c.delays) << c.keys;
        EXPECT_EQ(anim.mScales, c.scales) << c.keys;
        ASSERT_EQ(anim.mAngles.size(), c.anglesDeg.size()) << c.keys;
        for (size_t i = 0; i < c.anglesDeg.size(); i++)
            EXPECT_NEAR(anim.mAngles[i], c.anglesDeg[i] * 0.017453292f, 1e-5) << c.keys << " " << i;
    }
}

TEST_F(AnimTest, ColourKeysGiveTheFrameColours) {
    const Color black(0, 0, 0, 255);
    const struct {
        const char* keys;
        std::vector<Color> colors;
    } cases[] = {
        // Fewer items than frames: the rest stay opaque black (a black tint).
        {"Frames=0,1,2\nColors=0xff0000,-1", {Color(255, 0, 0, 255), Color(255, 255, 255, 255), black}},
        {"Frames=0,1\nColors=16711680,0x80112233,zz", {Color(255, 0, 0, 255), Color(0x11, 0x22, 0x33, 0x80)}},
        {"Frames=0,1\nColors=bad", {black, black}},
        {"Frames=0,1\nColor=ff00ff00", {Color(0, 255, 0), Color(0, 255, 0)}},
        // Color=0 or no colour key: no list, the sprite is drawn untinted.
        {"Frames=0,1\nColor=0", {}},
        {"Frames=0,1", {}},
        {"Frames=0,1\nStartColor=ff000000\nEndColor=ffffffff\nColorDelay=40",
         {black, Color::White, black}},
    };
    for (const auto& c : cases) {
        AnimObject2 anim;
        Read(anim, c.keys);
        ASSERT_EQ(anim.mColors.size(), c.colors.size()) << c.keys;
        for (size_t i = 0; i < c.colors.size(); i++)
            EXPECT_TRUE(SameColor(anim.mColors[i], c.colors[i])) << c.keys << " colour " << i;
    }
}

TEST_F(AnimTest, AnOpaqueBlackStartColourDoesNotPingPong) {
    // The colour list [start, end, start] is then used frame by frame.
    AnimObject2 anim;
    Read(anim, "Frames=0,1,2,3\nFrameDelay=1\nStartColor=ff000000\nEndColor=ff00ff00\nColorDelay=40");
    anim.Restart();
    const Color expected[] = {Color(0, 255, 0), Color(0, 0, 0), Color(0, 0, 0)};
    for (const Color& c : expected) {
        anim.Update();
        EXPECT_TRUE(SameColor(anim.mCurrentColor, c)) << anim.mFrame;
    }
}

TEST_F(AnimTest, StartAndEndColoursPingPongOverTheColourDelay) {
    AnimObject2 anim;
    Read(anim, "Frames=0\nFrameDelay=1000\nStartColor=ffff0000\nEndColor=800000ff\nColorDelay=20");
    anim.Restart();
    std::map<int, Color> seen;
    for (int t = 1; t <= 30; t++) {
        anim.Update();
        seen[t] = anim.mCurrentColor;
    }
    EXPECT_TRUE(NearColor(seen[10], Color(0, 0, 255, 128)));
    EXPECT_TRUE(NearColor(seen[20], Color(255, 0, 0, 255)));
    EXPECT_TRUE(NearColor(seen[30], Color(0, 0, 255, 128)));
    // Halfway out the hue is halfway (through green), the alpha halfway down.
    const uint32_t mid = Kavo::KavoAppBase::HSLToRGB(85, 255, 127);
    EXPECT_TRUE(SameColor(seen[5], Color(int(mid >> 16 & 255), int(mid >> 8 & 255), int(mid & 255), 192)));
    // Halfway back the alpha climbs again.
    EXPECT_EQ(seen[15].mAlpha, 128 + 63);
}

TEST_F(AnimTest, ShortAndOddColourCyclesStayInsideTheColours) {
    for (const char* delay : {"1", "3", "-2", "7"}) {
        AnimObject2 anim;
        Read(anim, std::string("Frames=0,1\nFrameDelay=1\nStartColor=ffff0000\nEndColor=ff0000ff\nColorDelay=") + delay);
        anim.Restart();
        for (int t = 0; t < 20; t++) anim.Update();  // ASan/UBSan watch the indices
        EXPECT_FALSE(anim.IsFinished()) << delay;
    }
    // A cycle below two ticks takes the frame colours instead.
    AnimObject2 anim;
    Read(anim, "Frames=0,1,2\nFrameDelay=1\nStartColor=ffff0000\nEndColor=ff0000ff\nColorDelay=1");
    anim.Restart();
    anim.Update();
    EXPECT_TRUE(SameColor(anim.mCurrentColor, Color(0, 0, 255)));
}

TEST_F(AnimTest, AFramePastTheColourListTakesTheLastColour) {
    AnimObject2 anim;
    Read(anim, "Frames=0,1,2,3\nFrameDelay=1\nStartColor=ff000000\nEndColor=ff00ff00");
    anim.Restart();
    for (int t = 0; t < 3; t++) anim.Update();
    EXPECT_EQ(anim.mFrame, 3);
    EXPECT_TRUE(SameColor(anim.mCurrentColor, Color(0, 0, 0)));
}

TEST_F(AnimTest, ScalesInterpolateWithinAFrameAndWrapWithTheScaleList) {
    AnimObject2 anim;
    Read(anim, "Frames=0,1\nFrameDelay=4\nScales=1,2,3");
    anim.Restart();
    EXPECT_FLOAT_EQ(anim.mScale, 1.0f);
    anim.Update();
    EXPECT_FLOAT_EQ(anim.mScale, 1.25f);
    for (int t = 0; t < 4; t++) anim.Update();  // frame 1, one tick in
    EXPECT_EQ(anim.mFrame, 1);
    EXPECT_FLOAT_EQ(anim.mScale, 2.25f);
    for (int t = 0; t < 3; t++) anim.Update();  // frame 0 again
    EXPECT_EQ(anim.mFrame, 0);

    // Frame 1 of a two-frame animation with three scales heads for the third.
    AnimObject2 wrap;
    Read(wrap, "Frames=0,1\nFrameDelay=2\nScales=1,2,4\nStartFrame=1");
    wrap.Restart();
    wrap.Update();
    EXPECT_FLOAT_EQ(wrap.mScale, 3.0f);
}

TEST_F(AnimTest, ZeroDelaysAndDeltaAnglesNeverMakeNaN) {
    const char* cases[] = {
        "Frames=0,1\nFrameDelay=0\nScales=1,2\nAngles=0,90",
        "Frames=0,1\nFrameDelay=0\nUseDeltaAngle=2",
        "Frames=0,1\nFrameDelay=3\nUseDeltaAngle=0",
        "Scales=1,2\nAngles=0,90",  // lists without frames
        "Frames=0,1\nFrameDelay=-4\nScales=1,2",
    };
    for (const char* keys : cases) {
        AnimObject2 anim;
        Read(anim, keys);
        anim.Restart();
        for (int t = 0; t < 5; t++) {
            anim.Update();
            ASSERT_TRUE(std::isfinite(anim.mScale)) << keys;
            ASSERT_TRUE(std::isfinite(anim.mAngle)) << keys;
        }
    }
    // A delta angle steps the angle by degrees per frame as radians.
    AnimObject2 anim;
    Read(anim, "Frames=0,1,2,3\nFrameDelay=2\nUseDeltaAngle=1");
    anim.Restart();  // Restart steps it once
    EXPECT_FLOAT_EQ(anim.mAngle, 45.0f);
    anim.Update();
    EXPECT_FLOAT_EQ(anim.mAngle, 90.0f);
    // A value of 0 gives every frame the start angle and no steps.
    AnimObject2 still;
    Read(still, "Frames=0,1\nFrameDelay=1\nUseDeltaAngle=0\nAngle=30");
    EXPECT_EQ(still.mAngles[0], still.mAngles[1]);
}

TEST_F(AnimTest, RandomAngleTakesOneDraw) {
    plat::CrtSrand(77);
    const int first = plat::CrtRand();
    const int second = plat::CrtRand();
    plat::CrtSrand(77);
    AnimObject2 anim;
    Read(anim, "Frames=0\nRandomAngle=");
    EXPECT_FLOAT_EQ(anim.mAngle, float(first) * 0.00019165624591230046f);
    EXPECT_EQ(plat::CrtRand(), second);
}

TEST_F(AnimTest, SheetCellsComeFromRectsThenTheGridRowByRow) {
    const struct {
        const char* keys;
        std::vector<Rect> cells;
        Rect active;
    } cases[] = {
        {"Rects=0,0,8,8\nColCount=2\nRowCount=2\nActiveRect=3",
         {{0, 0, 8, 8}, {8, 0, 8, 8}, {0, 8, 8, 8}, {8, 8, 8, 8}}, {8, 8, 8, 8}},
        // Every Rects item first, then the grid of the first one without (0, 0).
        {"Rects=2,2,4,4; 1,1,3,3 ;;\nColCount=3\nRowCount=1",
         {{2, 2, 4, 4}, {1, 1, 3, 3}, {6, 2, 4, 4}, {10, 2, 4, 4}}, {2, 2, 4, 4}},
        // A part without four integers is skipped.
        {"Rects=1,2,3;4,5,6,7;x", {{4, 5, 6, 7}}, {4, 5, 6, 7}},
        // A grid that large is damage: only the Rects cells stay.
        {"Rects=0,0,1,1\nColCount=1000\nRowCount=1000", {{0, 0, 1, 1}}, {0, 0, 1, 1}},
        // No cells, or an active index outside them: nothing active.
        {"ColCount=2\nRowCount=2", {}, {}},
        {"Rects=0,0,8,8\nActiveRect=5", {{0, 0, 8, 8}}, {}},
        {"Rects=0,0,8,8\nActiveRect=-1", {{0, 0, 8, 8}}, {}},
    };
    for (const auto& c : cases) {
        IniFile_t file = Ini(std::string("[Main]\n") + c.keys);
        SpriteDescription desc;
        EXPECT_TRUE(desc.ReadSection(file.GetSection("Main")));
        ASSERT_EQ(desc.mCells.size(), c.cells.size()) << c.keys;
        for (size_t i = 0; i < c.cells.size(); i++)
            EXPECT_EQ(desc.mCells[i], c.cells[i]) << c.keys << " cell " << i;
        EXPECT_EQ(desc.mActiveRect, c.active) << c.keys;
    }
}

TEST_F(AnimTest, AnimationsOfOneFileShareTheirSheet) {
    AnimObject2 a, b;
    a.Load("cycle.anim");
    b.Load("cycle.anim");
    ASSERT_NE(a.mSprite, nullptr);
    EXPECT_EQ(a.mSprite, b.mSprite);
    EXPECT_EQ(a.mSprite->mName, "cycle.anim");
    ASSERT_NE(a.mSprite->mImage, nullptr);
    EXPECT_EQ(a.mSprite->mImage->GetWidth(), 16);
    EXPECT_FLOAT_EQ(a.mX, 20);
    EXPECT_FLOAT_EQ(a.mY, 30);
    EXPECT_EQ(Kavo::SpriteCache::Count(), 1);

    // Without a sprite section the Sprite key names a ".spr" file, cached
    // under its own name.
    IniFile_t file = Ini("[Main]\nSprite=grid.spr\nFrames=3,2\n");
    AnimObject2 c;
    c.ReadSection(file.GetSection("Main"), nullptr, "usesspr.anim");
    ASSERT_NE(c.mSprite, nullptr);
    EXPECT_EQ(c.mSprite->mName, "grid.spr");
    EXPECT_EQ(c.mSprite->mActiveRect, Rect(8, 8, 8, 8));
    EXPECT_EQ(Kavo::GetSprite("grid.spr", false, false), c.mSprite);
    EXPECT_EQ(Kavo::SpriteCache::Count(), 2);
}

TEST_F(AnimTest, MissingFilesLeaveTheAnimationAsItWas) {
    AnimObject2 anim;
    Read(anim, "Frames=2,1\nFrameDelay=3");
    anim.Load("missing.anim");
    EXPECT_EQ(anim.mFrames, (std::vector<int>{2, 1}));
    EXPECT_EQ(Kavo::GetSprite("missing.spr", true, true), nullptr);
    EXPECT_EQ(Kavo::SpriteCache::Count(), 1);  // only the inline sheet
    // An animation without a sheet or frames draws and updates nothing.
    AnimObject2 empty;
    empty.Load("missing.anim");
    empty.Restart();
    empty.Update();
    empty.Draw(nullptr);
    empty.DrawTransformed(nullptr);
}

// With no frames there is nothing to count: a running animation without
// frames ends at its first update unless it loops over a sheet, which it
// then shows still (the map's clouds and waves).
TEST_F(AnimTest, AnAnimationWithoutFramesEndsAtOnceUnlessItIsAStillPicture) {
    const struct {
        const char* what;
        const char* keys;  // null: a file that is not there
        bool finished;
    } cases[] = {
        {"no file", nullptr, true},
        {"no frames, not looping", "NeverEnding=0", true},
        {"no frames, looping over a sheet", "NeverEnding=1", false},
        {"frames, not looping", "Frames=0,1\nFrameDelay=3\nNeverEnding=0", false},
    };
    for (const auto& c : cases) {
        AnimObject2 anim;
        if (c.keys != nullptr)
            Read(anim, c.keys);
        else
            anim.Load("missing.anim");
        anim.Restart();
        EXPECT_FALSE(anim.IsFinished()) << c.what << ": restarted";
        anim.Update();
        EXPECT_EQ(anim.IsFinished(), c.finished) << c.what;
        anim.Update();
        EXPECT_EQ(anim.IsFinished(), c.finished) << c.what;
    }
}

TEST_F(AnimTest, AttributeWordsSetTheImageFlags) {
    const struct {
        const char* attributes;
        bool is3D;
        bool palletize, purge, a4, a8, minSub, dd, noAlpha;
    } cases[] = {
        {"", false, true, false, false, false, false, false, false},
        {"nopal a4r4g4b4 ddsurface", false, false, false, true, false, false, true, false},
        {"nobits3d", false, true, true, false, false, false, false, false},
        {"nobits2d", true, true, true, false, false, false, false, false},
        {"a8r8g8b8,minsubdivide,noalpha", true, true, false, false, true, true, false, true},
    };
    for (const auto& c : cases) {
        Set3D(c.is3D);
        const std::string id = std::string("img_") + c.attributes;
        Kavo::RegisterSpriteImage(id, "alpha.png", c.attributes);
        auto* res = static_cast<Kavo::ResourceManager::ImageRes*>(images.mImageMap.at(id));
        EXPECT_EQ(res->mPath, id);
        EXPECT_EQ(res->mAlphaImage, "alpha.png");
        EXPECT_EQ(res->mPalletize, c.palletize) << c.attributes;
        EXPECT_EQ(res->mPurgeBits, c.purge) << c.attributes;
        EXPECT_EQ(res->mA4R4G4B4, c.a4) << c.attributes;
        EXPECT_EQ(res->mA8R8G8B8, c.a8) << c.attributes;
        EXPECT_EQ(res->mMinSubdivide, c.minSub) << c.attributes;
        EXPECT_EQ(res->mDDSurface, c.dd) << c.attributes;
        EXPECT_EQ(res->mNoAlpha, c.noAlpha) << c.attributes;
    }
}

TEST_F(AnimTest, LoadAllGivesEveryCachedSheetItsImage) {
    IniFile_t file = Ini(kSheet);
    SpriteDescription* desc = Kavo::GetSpriteFromSection("later.anim", file.GetSection("Sheet"), false, true);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->mImage, nullptr);
    Kavo::SpriteCache::LoadAllImages();
    ASSERT_NE(desc->mImage, nullptr);
    EXPECT_EQ(desc->mImage->GetHeight(), 16);
}

TEST_F(AnimTest, CopyFromLeavesSixFieldsAlone) {
    AnimObject2 source;
    Read(source, "Frames=0,1,2\nFrameDelay=2\nScales=1,3\nStartColor=ffff0000\nEndColor=ff00ff00\nColorDelay=10\nNeverEnding=0\nStartFrame=1");
    source.Restart();
    source.Update();
    source.mHidden = 1;
    source.mStayedOnLast = true;
    source.mUseDeltaAngle = 3;
    source.mAngle = 1.5f;

    AnimObject2 copy;
    copy.mTotalTick = 42;
    copy.mAngle = 0.25f;
    copy.mScale = 0.5f;
    copy.mUseDeltaAngle = -1;
    copy.mCurrentColor = Color(1, 2, 3, 4);
    copy.mStayedOnLast = false;
    copy.CopyFrom(source);

    // Left as they were.
    EXPECT_EQ(copy.mTotalTick, 42);
    EXPECT_FLOAT_EQ(copy.mAngle, 0.25f);
    EXPECT_FLOAT_EQ(copy.mScale, 0.5f);
    EXPECT_EQ(copy.mUseDeltaAngle, -1);
    EXPECT_TRUE(SameColor(copy.mCurrentColor, Color(1, 2, 3, 4)));
    EXPECT_FALSE(copy.mStayedOnLast);
    // Taken over.
    EXPECT_FALSE(copy.IsFinished());
    EXPECT_FALSE(copy.IsNotStarted());
    EXPECT_EQ(copy.mSprite, source.mSprite);
    EXPECT_EQ(copy.mFrame, source.mFrame);
    EXPECT_EQ(copy.mFrameTick, source.mFrameTick);
    EXPECT_EQ(copy.mFrames, source.mFrames);
    EXPECT_EQ(copy.mDelays, source.mDelays);
    EXPECT_EQ(copy.mScales, source.mScales);
    EXPECT_EQ(copy.mColors.size(), 3u);
    EXPECT_EQ(copy.mHidden, 1);
    EXPECT_EQ(copy.mColorDelay, 10);
    EXPECT_EQ(copy.mStartFrame, 1);
    EXPECT_FALSE(copy.mNeverEnding);
    EXPECT_FLOAT_EQ(copy.mX, source.mX);
}

TEST_F(AnimTest, CopiesOwnTheirArraysAndTheirPrivateSheets) {
    AnimObject2 source;
    Read(source, "Frames=0,1,2\nFrameDelay=2\nColor=ff00ff00");
    source.CopySprite(*source.mSprite);
    SpriteDescription* shared = Kavo::GetSprite("inline.anim", false, false);
    ASSERT_NE(source.mSprite, shared);
    source.mSprite->SelectCell(2);
    EXPECT_NE(shared->mActiveRect, source.mSprite->mActiveRect);

    auto* copy = new AnimObject2(source);
    source.mFrames[0] = 9;
    source.mColors[0] = Color(1, 1, 1);
    EXPECT_EQ(copy->mFrames[0], 0);
    EXPECT_TRUE(SameColor(copy->mColors[0], Color(0, 255, 0)));
    // Each deletes its own private sheet (ASan reports a double free otherwise).
    EXPECT_NE(copy->mSprite, source.mSprite);
    EXPECT_EQ(copy->mSprite->mActiveRect, source.mSprite->mActiveRect);
    delete copy;

    // A second private copy replaces the first.
    source.CopySprite(*shared);
    EXPECT_EQ(source.mSprite->mActiveRect, shared->mActiveRect);
    // Taking another's sheet with CopyFrom lets go of the private one (LSan
    // reports it otherwise) and only borrows the other's.
    AnimObject2 borrower;
    borrower.CopySprite(*shared);
    borrower.CopyFrom(source);
    EXPECT_EQ(borrower.mSprite, source.mSprite);
    EXPECT_FALSE(borrower.mOwnsSprite);
}

TEST_F(AnimTest, SetColorFillsOneColourPerFrame) {
    AnimObject2 anim;
    Read(anim, "Frames=0,1,2");
    anim.SetColor(Color(9, 8, 7, 6));
    ASSERT_EQ(anim.mColors.size(), 3u);
    EXPECT_TRUE(SameColor(anim.mColors[2], Color(9, 8, 7, 6)));
    EXPECT_TRUE(SameColor(anim.mCurrentColor, Color(9, 8, 7, 6)));
    AnimObject2 bare;
    bare.SetColor(Color::White);
    EXPECT_EQ(bare.mColors.size(), 1u);
}

class AnimDrawTest : public AnimTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        Set3D(GetParam());
    }
};

TEST_P(AnimDrawTest, TheFramesCellIsDrawnCentredOnThePosition) {
    AnimObject2 anim;
    anim.Load("cycle.anim");  // red, green, blue at (20, 30)
    anim.Restart();
    Kavo::Graphics g(&target);
    const uint32_t expected[] = {fxtest::kRed, fxtest::kGreen, fxtest::kBlue};
    for (uint32_t colour : expected) {
        Clear(fxtest::kBlack);
        anim.Draw(&g);
        EXPECT_TRUE(Near(19, 29, colour));
        EXPECT_TRUE(Near(20, 30, colour));
        EXPECT_TRUE(Near(15, 26, fxtest::kBlack));
        EXPECT_TRUE(Near(24, 34, fxtest::kBlack));
        if (!GetParam()) {
            // Integer coordinates: the cell's corners land exactly.
            EXPECT_TRUE(Near(16, 26, colour));
            EXPECT_TRUE(Near(23, 33, colour));
        }
        anim.Update();
    }
    // The context is left as it was found.
    EXPECT_FALSE(g.GetColorizeImages());
    EXPECT_EQ(g.GetDrawMode(), Kavo::DRAWMODE_NORMAL);
}

TEST_P(AnimDrawTest, TransformedDrawingScalesAboutThePosition) {
    AnimObject2 anim;
    // One Scale entry does not scale: the interpolation needs two.
    Read(anim, "X=32\nY=32\nFrames=3\nScales=2,2");
    anim.Restart();
    Kavo::Graphics g(&target);
    anim.DrawTransformed(&g);
    EXPECT_TRUE(Near(26, 26, fxtest::kWhite));
    EXPECT_TRUE(Near(37, 37, fxtest::kWhite));
    EXPECT_TRUE(Near(22, 32, fxtest::kBlack));
    EXPECT_TRUE(Near(42, 32, fxtest::kBlack));
}

TEST_P(AnimDrawTest, TintAndAdditiveDrawing) {
    Kavo::Graphics g(&target);
    // The white cell tinted red.
    AnimObject2 tinted;
    Read(tinted, "X=10\nY=10\nFrames=3\nColor=ffff0000");
    tinted.Restart();
    tinted.Update();
    tinted.Draw(&g);
    EXPECT_TRUE(Near(10, 10, fxtest::kRed));
    // The red cell added onto green gives yellow.
    Clear(fxtest::kGreen);
    AnimObject2 additive;
    Read(additive, "X=10\nY=10\nFrames=0\nDrawAdditive=1");
    additive.Restart();
    additive.Draw(&g);
    EXPECT_TRUE(Near(10, 10, 0xFFFFFF00u));
    EXPECT_TRUE(Near(30, 30, fxtest::kGreen));
}

TEST_P(AnimDrawTest, FramesOutsideTheSheetDrawNothing) {
    const char* cases[] = {"X=10\nY=10\nFrames=4", "X=10\nY=10\nFrames=-1"};
    Kavo::Graphics g(&target);
    for (const char* keys : cases) {
        AnimObject2 anim;
        Read(anim, keys);
        anim.Restart();
        anim.Draw(&g);
        anim.DrawTransformed(&g);
        EXPECT_EQ(At(10, 10), fxtest::kBlack) << keys;
    }
    // A sheet without cells draws nothing either.
    IniFile_t file = Ini("[Main]\nSprite=S\nX=10\nY=10\n[S]\nImageFile=sheet.png\n");
    AnimObject2 anim;
    anim.ReadSection(file.GetSection("Main"), file.GetSection("S"), "nocells.anim");
    anim.Restart();
    anim.Draw(&g);
    anim.DrawTransformed(&g);
    EXPECT_EQ(At(10, 10), fxtest::kBlack);
}

INSTANTIATE_TEST_SUITE_P(Modes, AnimDrawTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "3D" : "2D"; });

TEST_P(AnimDrawTest, PositionsFarOutsideTheIntRangeDrawNothing) {
    // Positions come from files: huge or not-a-number ones must not overflow.
    Kavo::Graphics g(&target);
    for (const char* keys : {"X=1e30\nY=-1e30\nFrames=0", "X=nan\nY=5\nFrames=0",
                             "X=5\nY=5\nFrames=0\nUseDeltaAngle=-2147483648"}) {
        AnimObject2 anim;
        Read(anim, keys);
        anim.Restart();
        anim.Update();
        anim.Draw(&g);
        anim.DrawTransformed(&g);
    }
    EXPECT_EQ(Kavo::TruncToInt(3e9f), 1 << 30);
    EXPECT_EQ(Kavo::TruncToInt(-3e9f), -(1 << 30));
    EXPECT_EQ(Kavo::TruncToInt(-2.7f), -2);
}
