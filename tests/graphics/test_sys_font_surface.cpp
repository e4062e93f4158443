/*
 * Tests how SysFont draws text onto display surfaces. Each test opens a display through
 * DisplayFixture, then draws with a Graphics on a surface-backed image or on the screen. Pixels
 * are read back with Get and compared against a coverage mask that the font's own face renders for
 * the same text. The cases cover per-pixel blending, a clip and lock state that survive the draw,
 * images with no surface, a 3D screen whose open scene must end first, and point sizes too large
 * to draw.
 */
#include <gtest/gtest.h>

#include "DisplayTestUtil.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "graphics/D3DInterface.h"
#include "platform/FontFace.h"
#include "platform/TriangleDevice.h"

using namespace Kavo;
using displaytest::DisplayFixture;

namespace {
class SysFontSurface : public DisplayFixture {
protected:
    // The coverage the face gives the text with its cell top at (x, top).
    static std::vector<uint8_t> Mask(SysFont& f, const std::string& s, int x, int top, int w,
                                     int h) {
        // Zeroed w x h bytes with stride w, so pixels the face leaves alone read as zero coverage.
        std::vector<uint8_t> m(size_t(w) * h, 0);
        f.mFace->RenderCoverage(s, x, top, m.data(), w, h, w);
        return m;
    }
};
}  // namespace

TEST_F(SysFontSurface, BlendsByCoverageOneLineLowerThanOnMemory) {
    ASSERT_EQ(Open(plat::PixelFormat::X8R8G8B8(), 96, 40), RESULT_OK);
    auto img = SurfaceImage(96, 40, 0x204060);
    SysFont f("DejaVu Sans", 12);
    Graphics g(img.get());
    g.Translate(2, 1);
    f.DrawString(&g, 3, 20, "Hog", Color(200, 100, 50, 7), g.GetClipRect());
    EXPECT_EQ(img->mBits, nullptr);  // the surface holds the pixels
    // Left edge 2 + 3, top 1 + 20 - ascent + 1.
    auto m = Mask(f, "Hog", 5, 1 + 20 - f.GetAscent() + 1, 96, 40);
    int full = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 96; ++x) {
            uint32_t a = m[size_t(y) * 96 + x];
            // Integer blend per channel, truncated: coverage 128 over red 0x20 gives (200*128 +
            // 32*127) / 255 = 116.
            auto ch = [&](uint32_t c, uint32_t old) { return (c * a + old * (255 - a)) / 255; };
            // Only the coverage weighs the colour, so the colour's own alpha of 7 never lowers it.
            uint32_t want = (ch(200, 0x20) << 16) | (ch(100, 0x40) << 8) | ch(50, 0x60);
            // The top byte is unused in X8R8G8B8, so only the three colour channels are compared.
            ASSERT_EQ(Get(*img, x, y) & 0xFFFFFF, want) << x << "," << y;
            full += a == 255;
        }
    EXPECT_GT(full, 10);  // opaque whatever the colour's alpha
}

TEST_F(SysFontSurface, ClipAndLockStateAreKept) {
    ASSERT_EQ(Open(plat::PixelFormat::R5G6B5(), 64, 32), RESULT_OK);
    auto img = SurfaceImage(64, 32, 0);
    SysFont f("DejaVu Sans", 14);
    f.mDrawShadow = true;
    Graphics g(img.get());
    g.SetClipRect(0, 0, 64, 12);
    ASSERT_TRUE(img->LockSurface());
    f.DrawString(&g, 2, 20, "Wy", Color(255, 255, 255), g.GetClipRect());
    // The lock taken before drawing is still held exactly once, so DrawString neither released it
    // nor left an extra lock.
    EXPECT_EQ(img->mLockCount, 1);
    EXPECT_TRUE(img->mSurface->IsLocked());
    ASSERT_TRUE(img->UnlockSurface());
    int white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t v = Get(*img, x, y);
            // The baseline at 20 puts most of each glyph below the clip's bottom edge at 12.
            if (y >= 12) {
                EXPECT_EQ(v, 0u) << x << "," << y;  // below the clip
            }
            // 0xFFFF is full white in R5G6B5; with the shadow on, only some glyph pixels stay
            // white.
            white += v == 0xFFFF;
        }
    EXPECT_GT(white, 3);
}

TEST_F(SysFontSurface, ImageWithoutASurfaceReceivesNothing) {
    SysFont f("Arial", 12);
    DDImage img(nullptr);  // no display: no surface can be made
    img.Create(32, 16);
    Graphics g(&img);
    f.DrawString(&g, 0, 12, "abc", Color::Black, g.GetClipRect());
    // The surface is still null after drawing, so drawing did not create one.
    EXPECT_EQ(img.mSurface, nullptr);
}

TEST_F(SysFontSurface, TextOnThe3DScreenEndsTheOpenScene) {
    // Cleared before and after so no other test inherits this 3D setup.
    plat::Reset3DConfig();
    mDisplay = std::make_unique<DDInterface>(nullptr);
    mDisplay->mSettings.mWidth = 96;
    mDisplay->mSettings.mHeight = 40;
    mDisplay->mIs3D = true;
    ASSERT_EQ(mDisplay->InitDisplay(&displaytest::gWindowTag, true), RESULT_OK);
    Graphics g(Screen());
    g.SetColor(Color(0, 0, 255));
    g.FillRect(0, 0, 96, 40);  // drawn by the renderer inside a scene
    // The renderer's fill has opened a scene, which the text draw is expected to close.
    ASSERT_TRUE(mDisplay->mD3DInterface->mSceneBegun);
    SysFont f("DejaVu Sans", 12);
    f.DrawString(&g, 3, 20, "Hog", Color(255, 255, 255), g.GetClipRect());
    EXPECT_FALSE(mDisplay->mD3DInterface->mSceneBegun);
    // The text is in the draw surface, over the renderer's fill.
    int aWhite = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 96; ++x) aWhite += (Get(*Screen(), x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(aWhite, 10);
    // The display goes before the config reset, while the 3D setup it was built with is still in
    // place.
    mDisplay.reset();
    plat::Reset3DConfig();
}

TEST_F(SysFontSurface, AbsurdPointSizesLeaveTheSurfaceAlone) {
    ASSERT_EQ(Open(plat::PixelFormat::R5G6B5(), 96, 40), RESULT_OK);
    auto img = SurfaceImage(96, 40, 0x1234);
    // A point size this large must leave every pixel at its fill value of 0x1234.
    SysFont f("DejaVu Sans", 100000);
    Graphics g(img.get());
    f.DrawString(&g, 0, 30, "Hello", Color(255, 255, 255), g.GetClipRect());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(Get(*img, x, y), 0x1234u) << x << "," << y;
}
