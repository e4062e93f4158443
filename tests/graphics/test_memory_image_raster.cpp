/*
 * Checks MemoryImage drawing through the rasteriser. It covers matrix blits centred on a position
 * and cut by a clip, the pixel-format word handed to the rasteriser, and triangles drawn from
 * vertex colours when the texture is a plain Image. It also checks that a plain image drawn
 * through a matrix changes nothing. Each test builds small filled images, draws once and reads the
 * destination pixels back with Pixels.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ImageTestUtil.h"
#include "app/Matrix.h"
#include "graphics/MemoryImage.h"
#include "graphics/rasteriser/Rasteriser.h"

using namespace Kavo;
using testutil::MakeFilled;
using testutil::Pixels;
using Img = std::unique_ptr<MemoryImage>;

class MemoryImageRaster : public ::testing::Test {
protected:
    // gtest calls SetUp before every TEST_F body, so each test here starts after
    // InitTriangleFuncTable has run.
    void SetUp() override { InitTriangleFuncTable(); }
};

TEST_F(MemoryImageRaster, MatrixDrawCentresTheSourceOnThePosition) {
    Img aSrc(MakeFilled(4, 4, 0xFFFF0000));
    Img aDest(MakeFilled(8, 8, 0xFF000000));
    Matrix3x3 anIdentity;
    // The change counter is read before drawing so that the blit can be shown to bump it.
    int aCount = aDest->mBitsChangedCount;
    // With the identity matrix the 4×4 source is centred on (4, 4) and spans pixels 2 to 5. So (3,
    // 3) turns red while the corners (0, 0) and (7, 7) stay black.
    aDest->BlitMatrix(aSrc.get(), 4, 4, anIdentity, Rect(0, 0, 8, 8), Color::White, 0,
                      Rect(0, 0, 4, 4), false);
    auto p = Pixels(aDest.get());
    EXPECT_EQ(p[3 * 8 + 3], 0xFFFF0000u);
    EXPECT_EQ(p[0], 0xFF000000u);
    EXPECT_EQ(p[7 * 8 + 7], 0xFF000000u);
    EXPECT_TRUE(aSrc->mDrawn);
    EXPECT_GT(aDest->mBitsChangedCount, aCount);
}

TEST_F(MemoryImageRaster, MatrixDrawHonoursTheClip) {
    Img aSrc(MakeFilled(8, 8, 0xFFFF0000));
    Img aDest(MakeFilled(8, 8, 0xFF000000));
    Matrix3x3 aScale;
    // Scaled by 4, the 8×8 source spans 32 pixels around (4, 4) and covers the whole destination.
    // Only the clip Rect(2, 2, 3, 3) bounds the drawing, to x and y from 2 to 4.
    aScale.Scale(4, 4);
    aDest->BlitMatrix(aSrc.get(), 4, 4, aScale, Rect(2, 2, 3, 3), Color::White, 0,
                      Rect(0, 0, 8, 8), true);
    auto p = Pixels(aDest.get());
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            bool anInside = x >= 2 && x < 5 && y >= 2 && y < 5;
            // The red channel above 0xF0 marks a drawn pixel, so the check holds whatever blending
            // the edges get.
            EXPECT_EQ(((p[size_t(y * 8 + x)] >> 16) & 0xFF) > 0xF0, anInside) << x << "," << y;
        }
}

TEST_F(MemoryImageRaster, PixelFormatWordFollowsTheForcedFlags) {
    Img aDest(MakeFilled(2, 2, 0xFF000000));
    EXPECT_EQ(aDest->GetRasterPixelFormat(), 0x8888);
    aDest->ForceTransAlpha(false, false);
    EXPECT_EQ(aDest->GetRasterPixelFormat(), 0x888);
    aDest->ForceTransAlpha(true, false);
    EXPECT_EQ(aDest->GetRasterPixelFormat(), 0x8888);
}

TEST_F(MemoryImageRaster, TrianglesWithoutAMemoryTextureUseVertexColours) {
    Img aDest(MakeFilled(8, 8, 0xFF000000));
    Image aPlain;
    TriVertex aTriangle[3];
    // The legs of 16 reach past the 8×8 destination, so pixel (2, 2) lies well inside the
    // triangle.
    const float aCorners[3][2] = {{0, 0}, {16, 0}, {0, 16}};
    for (int i = 0; i < 3; i++) {
        aTriangle[i].x = aCorners[i][0];
        aTriangle[i].y = aCorners[i][1];
        aTriangle[i].color = 0xFF00FF00;
    }
    aDest->BlitTriangles(&aPlain, aTriangle, 1, Rect(0, 0, 8, 8), Color::White, 0, -1, -1, false);
    EXPECT_EQ(aDest->GetBits()[2 * 8 + 2], 0xFF00FF00u);
    EXPECT_TRUE(aPlain.mDrawn);
}

TEST_F(MemoryImageRaster, MatrixDrawOfAPlainImageDrawsNothing) {
    Img aDest(MakeFilled(4, 4, 0xFF000000));
    Image aPlain;
    aPlain.mWidth = aPlain.mHeight = 4;
    Matrix3x3 anIdentity;
    aDest->BlitMatrix(&aPlain, 2, 2, anIdentity, Rect(0, 0, 4, 4), Color::White, 0,
                      Rect(0, 0, 4, 4), false);
    EXPECT_EQ(Pixels(aDest.get()), std::vector<uint32_t>(16, 0xFF000000));
}
