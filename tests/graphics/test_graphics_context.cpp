/*
 * Tests Graphics, the drawing context, mostly against Recorder. Recorder is an Image whose draw
 * methods only log each call in mCalls. This lets the tests check how Graphics translates, clips,
 * chooses a blit method and sizes its arguments. The polygon and extreme-coordinate tests instead
 * draw into real MemoryImage pixels made by MakeFilled and compare the result from Pixels.
 * SizedImage supplies a source image that has only a size, which is enough because the Recorder
 * overrides ignore the source image.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImageTestUtil.h"
#include "app/Matrix.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

using namespace Kavo;
using testutil::MakeFilled;
using testutil::Pixels;

namespace {

// Records which slots the context calls and with what.
struct Call {
    // slot names the method called. a is the main rect: the destination for fills and stretches,
    // the source for blits. x and y are the destination, and count is the span count.
    std::string slot;
    Rect a, b;
    Color color;
    int x = 0, y = 0, count = 0;
};

class Recorder : public Image {
public:
    Recorder(int w, int h) { mWidth = w, mHeight = h; }
    void FillRect(const Rect& r, const Color& c, int) override { mCalls.push_back({"fill", r, {}, c}); }
    void DrawRect(const Rect& r, const Color& c, int) override { mCalls.push_back({"rect", r, {}, c}); }
    void ClearRect(const Rect& r) override { mCalls.push_back({"clear", r, {}, {}}); }
    void DrawLine(double x1, double y1, double, double, const Color& c, int) override {
        mCalls.push_back({"line", {}, {}, c, int(x1), int(y1)});
    }
    void FillSpans(const Span*, int n, const Color& c, int) override {
        mCalls.push_back({"spans", {}, {}, c, 0, 0, n});
    }
    void Blit(Image*, int x, int y, const Rect& src, const Color& c, int) override {
        mCalls.push_back({"blit", src, {}, c, x, y});
    }
    void BlitMirrored(Image*, int x, int y, const Rect& src, const Color& c, int) override {
        mCalls.push_back({"mirror", src, {}, c, x, y});
    }
    void StretchBlit(Image*, const Rect& d, const Rect& s, const Rect&, const Color& c, int,
                     bool) override {
        mCalls.push_back({"stretch", d, s, c});
    }
    void BlitRotated(Image*, float x, float y, const Rect& s, const Rect&, const Color& c, int,
                     double theRot, float cx, float cy) override {
        // b packs the rotation centre into its position and the angle times 100 into its width, so
        // 0.5 rad is recorded as 50.
        mCalls.push_back({"rotated", s, Rect(int(cx), int(cy), int(theRot * 100), 0), c, int(x),
                          int(y)});
    }
    void BlitF(Image*, float x, float y, const Rect& s, const Rect&, const Color& c,
               int) override {
        // Float positions are stored times ten, so 95.5 becomes 955.
        mCalls.push_back({"blitf", s, {}, c, int(x * 10), int(y * 10)});
    }
    void StretchBlitMirrored(Image*, const Rect& d, const Rect& s, const Rect&, const Color& c,
                             int, bool) override {
        mCalls.push_back({"stretchmirror", d, s, c});
    }
    void BlitMatrix(Image*, float x, float y, const Matrix3x3&, const Rect&, const Color& c, int,
                    const Rect& s, bool) override {
        mCalls.push_back({"matrix", s, {}, c, int(x), int(y)});
    }
    std::vector<Call> mCalls;
};

Image* SizedImage(int w, int h) {
    // Only width and height are set; the caller owns the result.
    auto* anImage = new Image();
    anImage->mWidth = w, anImage->mHeight = h;
    return anImage;
}

}  // namespace

TEST(GraphicsState, ConstructionClipAndStack) {
    Recorder r(40, 30);
    Graphics g(&r);
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 40, 30));
    EXPECT_EQ(g.mColor, Color(0, 0, 0, 255));
    Graphics aNull(nullptr);
    EXPECT_EQ(aNull.mDestImage, &NullImage);

    g.Translate(5, 5);
    g.SetClipRect(-10, 0, 100, 10);  // translated, then cut by the image
    EXPECT_EQ(g.GetClipRect(), Rect(0, 5, 40, 10));
    // The clip is translated by (5,5) and intersected with the current clip: (5,7,10,100) ∩
    // (0,5,40,10) = (5,7,10,8).
    g.ClipRect(0, 2, 10, 100);
    EXPECT_EQ(g.GetClipRect(), Rect(5, 7, 10, 8));

    g.PushState();
    g.SetColor(Color(1, 2, 3, 4));
    g.TranslateF(0.5f, 0);
    g.ClearClipRect();
    // One push and two pops. The first pop restores colour, translation and clip; the second, on
    // an empty stack, changes nothing.
    g.PopState();
    EXPECT_EQ(g.mColor, Color(0, 0, 0, 255));
    EXPECT_EQ(g.mTransX, 5.0f);
    EXPECT_EQ(g.GetClipRect(), Rect(5, 7, 10, 8));
    g.PopState();  // empty stack: unchanged
    EXPECT_EQ(g.GetClipRect(), Rect(5, 7, 10, 8));

    // Create returns a new heap Graphics carrying the same clip, owned here by unique_ptr.
    std::unique_ptr<Graphics> aCopy(g.Create());
    EXPECT_EQ(aCopy->GetClipRect(), g.GetClipRect());
}

TEST(GraphicsFill, AlphaZeroFillsNothingButLinesStillGo) {
    Recorder r(20, 20);
    Graphics g(&r);
    // With alpha 0, fills and outlines make no call at all, while DrawLine still does.
    g.SetColor(Color(255, 0, 0, 0));
    g.FillRect(0, 0, 5, 5);
    g.DrawRect(0, 0, 5, 5);
    EXPECT_TRUE(r.mCalls.empty());
    g.DrawLine(1, 1, 5, 7);
    ASSERT_EQ(r.mCalls.size(), 1u);
    EXPECT_EQ(r.mCalls[0].slot, "line");
}

TEST(GraphicsFill, FillAndClearAreTranslatedAndClipped) {
    Recorder r(20, 20);
    Graphics g(&r);
    // Translate(3,4) moves the fill to (18,4,10,2), which the 20-wide image cuts to (18,4,2,2).
    // The clear moves to (-7,-6,12,12), which is cut to (0,0,5,6).
    g.Translate(3, 4);
    g.SetColor(Color::White);
    g.FillRect(15, 0, 10, 2);
    g.ClearRect(Rect(-10, -10, 12, 12));
    ASSERT_EQ(r.mCalls.size(), 2u);
    EXPECT_EQ(r.mCalls[0].a, Rect(18, 4, 2, 2));
    EXPECT_EQ(r.mCalls[1].a, Rect(0, 0, 5, 6));
}

TEST(GraphicsFill, DrawRectUsesOneSlotOnlyWhenWhollyInside) {
    Recorder r(20, 20);
    Graphics g(&r);
    g.SetColor(Color::White);
    // A 10 x 5 outline covers x 0..10 and y 0..5, so a clip 11 wide holds it and one DrawRect call
    // is made. With a clip 10 wide the column x = 10 falls outside, and the outline is drawn as
    // four separate edges.
    g.SetClipRect(0, 0, 11, 6);
    g.DrawRect(0, 0, 10, 5);
    ASSERT_EQ(r.mCalls.size(), 1u);
    EXPECT_EQ(r.mCalls[0].slot, "rect");
    EXPECT_EQ(r.mCalls[0].a, Rect(0, 0, 10, 5));
    r.mCalls.clear();
    g.SetClipRect(0, 0, 10, 6);
    g.DrawRect(0, 0, 10, 5);
    ASSERT_EQ(r.mCalls.size(), 4u);
    EXPECT_EQ(r.mCalls[0].a, Rect(0, 0, 10, 1));
    EXPECT_EQ(r.mCalls[3].a, Rect(10, 1, 0, 4));  // right edge only touches the clip
}

TEST(GraphicsLine, ClipLineTable) {
    Recorder r(10, 10);
    Graphics g(&r);
    struct Case {
        double x1, y1, x2, y2;
        bool inside;
        double wx1, wy1, wx2, wy2;
    } cases[] = {
        {2, 2, 5, 5, true, 2, 2, 5, 5},
        {-5, 0, 5, 10, true, 0, 5, 4, 9},      // cut at the left, then the bottom
        {5, 5, 20, 5, true, 5, 5, 9, 5},        // right edge R - 1
        {-5, -5, -1, 20, false, 0, 0, 0, 0},
        {0, 12, 9, 10, false, 0, 0, 0, 0},
        {9, 0, 0, 9, true, 9, 0, 0, 9},         // ordered by x, then by y
    };
    // ClipLine moves the endpoints in place and returns false when the line misses the 10 x 10
    // clip. Endpoints are checked only when it returns true; the two false cases lie wholly left
    // and wholly below.
    for (const Case& c : cases) {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(g.ClipLine(x1, y1, x2, y2), c.inside) << c.x1 << "," << c.y1;
        if (!c.inside) continue;
        EXPECT_DOUBLE_EQ(x1, c.wx1);
        EXPECT_DOUBLE_EQ(y1, c.wy1);
        EXPECT_DOUBLE_EQ(x2, c.wx2);
        EXPECT_DOUBLE_EQ(y2, c.wy2);
    }
}

TEST(GraphicsImage, SourceRectMustLieInsideTheImage) {
    Recorder r(100, 100);
    Graphics g(&r);
    std::unique_ptr<Image> anImage(SizedImage(32, 20));
    // Rejected source rects: wider than 32, bottom at 21 past 20, negative x or y, zero width,
    // negative height. Neither DrawImage nor DrawImageMirror may make a call for any of them.
    const Rect bad[] = {Rect(0, 0, 33, 10), Rect(0, 15, 10, 6), Rect(-1, 0, 5, 5),
                        Rect(0, -2, 5, 5), Rect(0, 0, 0, 5), Rect(3, 3, 5, -1)};
    for (const Rect& src : bad) {
        g.DrawImage(anImage.get(), 0, 0, src);
        g.DrawImageMirror(anImage.get(), 0, 0, src, true);
    }
    EXPECT_TRUE(r.mCalls.empty());
    g.DrawImage(anImage.get(), 0, 0, Rect(0, 0, 32, 20));
    EXPECT_EQ(r.mCalls.size(), 1u);
}

TEST(GraphicsImage, BlitsTheVisiblePartWithTheRightColour) {
    Recorder r(50, 50);
    Graphics g(&r);
    std::unique_ptr<Image> anImage(SizedImage(20, 10));
    g.SetColor(Color(10, 20, 30, 40));
    // At (-5,45) the 20 x 10 image loses 5 columns on the left and 5 rows below 50, so source
    // (5,0,15,5) goes to (0,45). Without colourizing, the blit gets white instead of the set
    // colour.
    g.Translate(-5, 45);
    g.DrawImage(anImage.get(), 0, 0);
    ASSERT_EQ(r.mCalls.size(), 1u);
    EXPECT_EQ(r.mCalls[0].x, 0);
    EXPECT_EQ(r.mCalls[0].y, 45);
    EXPECT_EQ(r.mCalls[0].a, Rect(5, 0, 15, 5));
    EXPECT_EQ(r.mCalls[0].color, Color::White);
    g.SetColorizeImages(true);
    g.DrawImage(anImage.get(), 10, 0, Rect(2, 3, 10, 4));
    EXPECT_EQ(r.mCalls[1].a, Rect(2, 3, 10, 4));
    // Drawn at y 3, the destination is y 48, so only 2 of the 4 source rows fit above 50.
    g.DrawImage(anImage.get(), 10, 3, Rect(2, 3, 10, 4));
    EXPECT_EQ(r.mCalls[2].a, Rect(2, 3, 10, 2));
    EXPECT_EQ(r.mCalls[1].color, Color(10, 20, 30, 40));
}

TEST(GraphicsImage, ScaledDrawStretches) {
    Recorder r(100, 100);
    Graphics g(&r);
    std::unique_ptr<Image> anImage(SizedImage(10, 10));
    // With scale 2 the draw becomes a stretch: x (5 + 3) * 2 = 16 and size 10 * 2 = 20.
    g.mScaleX = g.mScaleY = 2;
    g.Translate(3, 0);
    g.DrawImage(anImage.get(), 5, 0, Rect(0, 0, 10, 10));
    ASSERT_EQ(r.mCalls.size(), 1u);
    EXPECT_EQ(r.mCalls[0].slot, "stretch");
    EXPECT_EQ(r.mCalls[0].a, Rect(16, 0, 20, 20));
}

TEST(GraphicsImage, MirrorTakesTheVisiblePartFromTheMirroredSide) {
    Recorder r(50, 50);
    Graphics g(&r);
    std::unique_ptr<Image> anImage(SizedImage(20, 10));
    g.SetClipRect(0, 0, 50, 50);
    // The 5 columns left of the screen show the right end of the flipped source. The source rect
    // therefore keeps x 0 and shrinks to width 15.
    g.DrawImageMirror(anImage.get(), -5, 0, Rect(0, 0, 20, 10), true);
    ASSERT_EQ(r.mCalls.size(), 1u);
    EXPECT_EQ(r.mCalls[0].slot, "mirror");
    EXPECT_EQ(r.mCalls[0].a, Rect(0, 0, 15, 10));
    EXPECT_EQ(r.mCalls[0].x, 0);
}

TEST(GraphicsImage, NinePartBoxTilesEdgesAndCentre) {
    Recorder r(200, 200);
    Graphics g(&r);
    std::unique_ptr<Image> anImage(SizedImage(30, 30));
    // Corner and middle pieces are split so that the middle band of the 30-pixel source starts at
    // 10. Inner width 85 takes 9 top tiles, the last at x 90 cut to 5; inner height 35 takes 4
    // left tiles, the last at y 40 cut to 5. That gives 4 corners, 9 × 2 top and bottom, 4 × 2
    // sides and a 9 × 4 centre, 66 calls in all.
    g.DrawImageBox(Rect(0, 0, 105, 55), anImage.get());
    int aTop = 0, aLeft = 0, aCentre = 0, aCorners = 0;
    bool aLastTopCut = false, aLastLeftCut = false;
    for (const Call& c : r.mCalls) {
        ASSERT_EQ(c.slot, "blit");
        bool aMidX = c.a.mX == 10, aMidY = c.a.mY == 10;
        if (aMidX && aMidY) aCentre++;
        else if (aMidX && c.y == 0) {
            aTop++;
            if (c.x == 90) aLastTopCut = c.a.mWidth == 5;
        } else if (aMidY && c.x == 0) {
            aLeft++;
            if (c.y == 40) aLastLeftCut = c.a.mHeight == 5;
        } else if (!aMidX && !aMidY) aCorners++;
    }
    EXPECT_EQ(aCorners, 4);
    EXPECT_EQ(aTop, 9);
    EXPECT_EQ(aLeft, 4);
    EXPECT_EQ(aCentre, 36);
    EXPECT_TRUE(aLastTopCut);
    EXPECT_TRUE(aLastLeftCut);
    EXPECT_EQ(r.mCalls.size(), 4u + 18u + 8u + 36u);
}

TEST(GraphicsImage, NinePartBoxOfTinySourceNeverDivides) {
    Recorder r(50, 50);
    Graphics g(&r);
    std::unique_ptr<Image> anImage(SizedImage(2, 1));
    g.DrawImageBox(Rect(0, 0, 7, 3), anImage.get());
    EXPECT_EQ(r.mCalls.size(), 12u);  // no corners or edges; the 2 x 1 centre 4 x 3 times
    // With a zero-width destination and a separate source rect, the call only has to return.
    g.DrawImageBox(Rect(0, 0, 0, 5), Rect(0, 0, 10, 10), anImage.get());
}

TEST(GraphicsImage, RotatedAndFloatDrawsAreTranslated) {
    Recorder r(50, 50);
    Graphics g(&r);
    std::unique_ptr<Image> anImage(SizedImage(20, 10));
    g.Translate(4, 6);
    // Position (1+4, 2+6) = (5,8), with the whole image as source.
    g.DrawImageRotated(anImage.get(), 1, 2, 0.5, 3, 4);
    ASSERT_EQ(r.mCalls.size(), 1u);
    EXPECT_EQ(r.mCalls[0].x, 5);
    EXPECT_EQ(r.mCalls[0].y, 8);
    EXPECT_EQ(r.mCalls[0].a, Rect(0, 0, 20, 10));
}

// ---------------------------------------------------------------- polygons

std::vector<uint32_t> PolygonMap(int w, int h, const std::vector<Point>& thePoints) {
    // Fills the polygon in white on an opaque black w x h image and returns its pixels row by row.
    std::unique_ptr<MemoryImage> anImage(MakeFilled(w, h, 0xFF000000));
    Graphics g(anImage.get());
    g.SetColor(Color::White);
    g.FillPolygon(thePoints.data(), int(thePoints.size()));
    return Pixels(anImage.get());
}

TEST(GraphicsPolygon, GoldenPixels) {
    const uint32_t o = 0xFF000000, X = 0xFFFFFFFF;
    // The square's right and bottom edges at 4 are excluded, so pixels 1..3 are filled.
    EXPECT_EQ(PolygonMap(5, 5, {{1, 1}, {4, 1}, {4, 4}, {1, 4}}),
              (std::vector<uint32_t>{o, o, o, o, o,  //
                                     o, X, X, X, o,  //
                                     o, X, X, X, o,  //
                                     o, X, X, X, o,  //
                                     o, o, o, o, o}));
    // A concave U: two spans on the lower rows.
    EXPECT_EQ(PolygonMap(5, 4, {{0, 0}, {1, 0}, {1, 2}, {4, 2}, {4, 0}, {5, 0}, {5, 4}, {0, 4}}),
              (std::vector<uint32_t>{X, o, o, o, X,  //
                                     X, o, o, o, X,  //
                                     X, X, X, X, X,  //
                                     X, X, X, X, X}));
    // A triangle sampled at pixel centres.
    EXPECT_EQ(PolygonMap(4, 4, {{0, 0}, {4, 4}, {0, 4}}),
              (std::vector<uint32_t>{X, o, o, o,  //
                                     X, X, o, o,  //
                                     X, X, X, o,  //
                                     X, X, X, X}));
}

TEST(GraphicsPolygon, ClippedAndTranslated) {
    std::unique_ptr<MemoryImage> anImage(MakeFilled(4, 4, 0xFF000000));
    Graphics g(anImage.get());
    g.SetColor(Color::White);
    // The clip becomes (1,1,2,2) after translation. The huge square therefore fills just pixels 5,
    // 6, 9 and 10 of the 4 x 4 image.
    g.Translate(2, 2);
    const Point aSquare[] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    g.ClipRect(-1, -1, 2, 2);
    g.FillPolygon(aSquare, 4);
    auto p = Pixels(anImage.get());
    EXPECT_EQ(std::count(p.begin(), p.end(), 0xFFFFFFFFu), 4);
    EXPECT_EQ(p[5], 0xFFFFFFFFu);
    EXPECT_EQ(p[10], 0xFFFFFFFFu);
}

TEST(GraphicsPolygon, AtMost8192Spans) {
    // A polygon 10000 rows tall reaches FillSpans in one call capped at 8192 spans. A zero-point
    // polygon makes no call.
    Recorder r(4, 10000);
    Graphics g(&r);
    g.SetColor(Color::White);
    const Point aTall[] = {{0, 0}, {3, 0}, {3, 10000}, {0, 10000}};
    g.FillPolygon(aTall, 4);
    ASSERT_EQ(r.mCalls.size(), 1u);
    EXPECT_EQ(r.mCalls[0].count, 8192);
    g.FillPolygon(aTall, 0);
    EXPECT_EQ(r.mCalls.size(), 1u);
}

// The image is centred on (100,50), an offset of (-10,-5) for 20 x 10. Translation alone gives
// Blit at (95,48), or BlitF at 95.5, 48.5. Rotation alone gives BlitRotated, and mirroring gives
// BlitMirrored at (90,45). Scale(2,3) stretches to (80,35,40,30), and mirror plus scale gives a
// mirrored stretch. A vertical flip or rotation with scale falls back to BlitMatrix.
TEST(GraphicsTransform, SimpleTransformsTakeCheaperBlits) {
    std::unique_ptr<Image> anImage(SizedImage(20, 10));
    struct Case {
        const char* name;
        void (*build)(Transform2D&);
        bool useFloat;
        std::string slot;
        Rect a;
        int x, y;
    } cases[] = {
        {"translate", [](Transform2D& t) { t.Translate(5, 3); }, false, "blit", Rect(0, 0, 20, 10),
         100 + 5 - 10, 50 + 3 - 5},
        {"translate float", [](Transform2D& t) { t.Translate(5, 3); }, true, "blitf",
         Rect(0, 0, 20, 10), 955, 485},
        {"rotate", [](Transform2D& t) { t.Rotate(0.5f); }, false, "rotated", Rect(0, 0, 20, 10),
         100 - 10, 50 - 5},
        {"mirror", [](Transform2D& t) { t.Scale(-1, 1); }, false, "mirror", Rect(0, 0, 20, 10),
         90, 45},
        {"scale", [](Transform2D& t) { t.Scale(2, 3); }, false, "stretch", Rect(80, 35, 40, 30),
         0, 0},
        {"mirror scale", [](Transform2D& t) { t.Scale(-1, 1), t.Scale(2, 1); }, false, "stretchmirror",
         Rect(80, 45, 40, 10), 0, 0},
        {"flip", [](Transform2D& t) { t.Scale(1, -1); }, false, "matrix", Rect(0, 0, 20, 10),
         100, 50},
        {"complex", [](Transform2D& t) { t.Rotate(0.5f), t.Scale(2, 2); }, false, "matrix",
         Rect(0, 0, 20, 10), 100, 50},
    };
    for (const Case& c : cases) {
        Recorder r(200, 200);
        Graphics g(&r);
        Transform2D t;
        c.build(t);
        if (c.useFloat) g.DrawImageTransformF(anImage.get(), t, 100, 50);
        else g.DrawImageTransform(anImage.get(), t, 100, 50);
        ASSERT_EQ(r.mCalls.size(), 1u) << c.name;
        const Call& k = r.mCalls[0];
        EXPECT_EQ(k.slot, c.slot) << c.name;
        EXPECT_EQ(k.a, c.a) << c.name;
        // The stretch slots record no position, so only their rects are compared.
        if (c.slot != "stretch" && c.slot != "stretchmirror") {
            EXPECT_EQ(k.x, c.x) << c.name;
            EXPECT_EQ(k.y, c.y) << c.name;
        }
        if (c.slot == "rotated") {
            // The rotation centre is the image centre (10,5) and the angle is 0.5 × 100.
            EXPECT_EQ(k.b, Rect(10, 5, 50, 0));
        }
    }
}

TEST(GraphicsImage, MissingImagesDrawNothing) {
    Recorder r(20, 20);
    Graphics g(&r);
    Transform2D t;
    // Every draw entry point given a null image makes no call.
    g.DrawImage(nullptr, 0, 0);
    g.DrawImage(nullptr, 0, 0, Rect(0, 0, 1, 1));
    g.DrawImage(nullptr, 0, 0, 5, 5);
    g.DrawImageF(nullptr, 0, 0);
    g.DrawImageRotated(nullptr, 0, 0, 1.0, 0, 0);
    g.DrawImageMirror(nullptr, Rect(0, 0, 4, 4), Rect(0, 0, 1, 1));
    g.DrawImageMatrix(nullptr, t.GetMatrix());
    g.DrawImageTransformF(nullptr, t);
    g.DrawImageBox(Rect(0, 0, 9, 9), nullptr);
    EXPECT_TRUE(r.mCalls.empty());
}

// Coordinates and translations at the ends of the int range (and float
// translations past it) draw nothing off screen and never overflow.
TEST(GraphicsExtremes, CoordinatesNearTheIntRangeSaturateAndClip) {
    std::unique_ptr<MemoryImage> aSprite(MakeFilled(4, 4, 0xFFFF0000));
    const int kMax = INT_MAX, kMin = INT_MIN;
    struct Case {
        const char* name;
        std::function<void(Graphics&)> draw;
        bool fillsAll;
    } cases[] = {
        {"fill at the far corner", [&](Graphics& g) { g.FillRect(kMax - 2, kMax - 2, 10, 10); }, false},
        {"fill from the low end", [&](Graphics& g) { g.FillRect(kMin, kMin, kMax, kMax); }, false},
        {"translated past the range",
         [&](Graphics& g) {
             // Two maximal translations must not wrap into the image; the case expects nothing
             // drawn.
             g.Translate(kMax, kMax);
             g.Translate(kMax, kMax);
             g.FillRect(kMax, 0, 5, 5);
             g.DrawImage(aSprite.get(), 0, 0);
         },
         false},
        {"float translation far out",
         [&](Graphics& g) {
             g.TranslateF(1e30f, -1e30f);
             g.FillRect(0, 0, 5, 5);
             g.DrawImage(aSprite.get(), 0, 0, 8, 8);
             g.DrawImageF(aSprite.get(), 0.0f, 0.0f);
         },
         false},
        {"clip beyond the edge",
         [&](Graphics& g) {
             g.SetClipRect(kMax - 1, 0, kMax, 5);
             g.FillRect(0, 0, 8, 8);
         },
         false},
        {"clip intersected at the low end",
         [&](Graphics& g) {
             // kMin + kMax is -1, so this clip ends left of and above the image and the
             // intersection is empty.
             g.ClipRect(kMin, kMin, kMax, kMax);
             g.FillRect(0, 0, 8, 8);
         },
         false},
        {"outline of maximal size", [&](Graphics& g) { g.DrawRect(kMax - 1, kMax - 1, kMax, kMax); }, false},
        {"images at the far corner",
         [&](Graphics& g) {
             g.DrawImage(aSprite.get(), kMax - 3, kMax - 3);
             g.DrawImage(aSprite.get(), kMin, kMin, kMax, kMax);
         },
         false},
        {"huge fill covering the image", [&](Graphics& g) { g.FillRect(-5, -5, kMax, kMax); }, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MemoryImage> anImage(MakeFilled(8, 8, 0));
        Graphics g(anImage.get());
        g.SetColor(Color(0, 0, 255));
        c.draw(g);
        // 64 pixels, all opaque blue when the case fills everything, else left at 0.
        const std::vector<uint32_t> expected(64, c.fillsAll ? 0xFF0000FFu : 0u);
        EXPECT_EQ(Pixels(anImage.get()), expected) << c.name;
    }
}
