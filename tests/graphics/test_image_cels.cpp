/*
 * Checks Image's cel grid arithmetic, the deep copy of its CelAnimation, the frame and delay
 * tables built by CelAnimation::BuildFrameMap, and how DrawRect splits an outline into FillRect
 * calls, seen through an Image subclass that records fills instead of drawing.
 */
#include <gtest/gtest.h>

#include "graphics/Image.h"

using namespace Kavo;

TEST(ImageCels, RectsCountRowByRow) {
    Image anImage;
    anImage.mWidth = 100, anImage.mHeight = 60, anImage.mNumRows = 2, anImage.mNumCols = 5;
    // 100 px over 5 columns and 60 px over 2 rows give 20 by 30 cels.
    EXPECT_EQ(anImage.GetCelWidth(), 20);
    EXPECT_EQ(anImage.GetCelHeight(), 30);
    // Cels are numbered row by row: 7 is row 7 / 5 = 1, column 7 % 5 = 2, so x 40 and y 30.
    EXPECT_EQ(anImage.GetCelRect(7), Rect(40, 30, 20, 30));
    EXPECT_EQ(anImage.GetCelRect(4, 1), Rect(80, 30, 20, 30));
}

TEST(ImageCels, ZeroRowsOrColsNeverDivide) {
    Image anImage;
    anImage.mWidth = 10, anImage.mHeight = 10, anImage.mNumRows = 0, anImage.mNumCols = 0;
    EXPECT_EQ(anImage.GetCelWidth(), 0);
    EXPECT_EQ(anImage.GetCelHeight(), 0);
    EXPECT_EQ(anImage.GetCelRect(3), Rect());
}

TEST(ImageCels, CopyAttributesDeepCopiesAnimation) {
    Image a, b;
    a.mNumRows = 3, a.mNumCols = 4;
    a.mAnimInfo = new CelAnimation();
    a.mAnimInfo->mFrameMap = {2, 1};
    b.CopyAttributes(&a);
    ASSERT_NE(b.mAnimInfo, nullptr);
    // The copy gets its own CelAnimation with the same frame map, so a change to one image's
    // animation does not show in the other's.
    EXPECT_NE(b.mAnimInfo, a.mAnimInfo);
    EXPECT_EQ(b.mAnimInfo->mFrameMap, (std::vector<int>{2, 1}));
    EXPECT_EQ(b.mNumRows, 3);
    Image c(a);
    EXPECT_NE(c.mAnimInfo, a.mAnimInfo);
    EXPECT_TRUE(c.mFilePath.empty());
}

struct FrameMapCase {
    int type, frameDelay, count, begin, end;
    std::vector<int> perFrame;
    int wantFrames;
    std::vector<int> wantMap;
    std::vector<int> wantDelays;
    int wantTotal;
};

// Each row sets type, default delay and optional per-frame delays, then calls BuildFrameMap(count,
// begin, end). Ping-pong over 4 cels plays 0 to 3 and back for 6 frames. A begin of 50 replaces
// the first frame's delay, and an end of 9 replaces the last. Per-frame delays of 0 or below fall
// back to the default, and entries past the count are dropped, so {0, 7, −1, 3} gives {5, 7, 5},
// totalling 17.
TEST(CelAnimation, BuildFrameMapTable) {
    const FrameMapCase cases[] = {
        {CelAnimation::AnimType_PingPong, 1, 4, 0, 0, {}, 6, {0, 1, 2, 3, 2, 1}, {}, 6},
        {CelAnimation::AnimType_PingPong, 1, 1, 0, 0, {}, 1, {}, {}, 1},
        {CelAnimation::AnimType_Loop, 0, 0, 0, 0, {}, 1, {}, {}, 1},
        {CelAnimation::AnimType_Loop, 10, 5, 50, 0, {}, 5, {}, {50, 10, 10, 10, 10}, 90},
        {CelAnimation::AnimType_Once, 4, 3, 0, 9, {}, 3, {}, {4, 4, 9}, 17},
        {CelAnimation::AnimType_Loop, 5, 3, 0, 0, {0, 7, -1, 3}, 3, {}, {5, 7, 5}, 17},
    };
    for (const FrameMapCase& c : cases) {
        CelAnimation anim;
        anim.mAnimType = c.type;
        anim.mFrameDelay = c.frameDelay;
        anim.mPerFrameDelay = c.perFrame;
        anim.BuildFrameMap(c.count, c.begin, c.end);
        EXPECT_EQ(anim.mNumFrames, c.wantFrames) << c.count;
        EXPECT_EQ(anim.mFrameMap, c.wantMap) << c.count;
        EXPECT_EQ(anim.mPerFrameDelay, c.wantDelays) << c.count;
        EXPECT_EQ(anim.mTotalAnimTime, c.wantTotal) << c.count;
    }
}

// Records the fills that DrawRect and FillSpans make.
class FillRecorder : public Image {
public:
    void FillRect(const Rect& theRect, const Color&, int) override { mFills.push_back(theRect); }
    std::vector<Rect> mFills;
};

TEST(ImageCels, DrawRectIsFourFillsAndEmptyRectFillsOnePixelTwice) {
    FillRecorder r;
    // The outline covers width + 1 by height + 1 pixels: top and bottom rows 5 wide at y 3 and y
    // 8, then side columns filling the 4 rows between.
    r.DrawRect(Rect(2, 3, 4, 5), Color::White, 0);
    EXPECT_EQ(r.mFills, (std::vector<Rect>{Rect(2, 3, 5, 1), Rect(2, 8, 5, 1), Rect(2, 4, 1, 4),
                                            Rect(6, 4, 1, 4)}));
    r.mFills.clear();
    r.DrawRect(Rect(1, 1, 0, 0), Color::White, 0);
    EXPECT_EQ(r.mFills[0], Rect(1, 1, 1, 1));
    EXPECT_EQ(r.mFills[1], Rect(1, 1, 1, 1));
    // For a zero-size rect both rows are single pixels on the same spot, and the sides get height
    // 0 − 1 = −1.
    EXPECT_EQ(r.mFills[2].mHeight, -1);
}
