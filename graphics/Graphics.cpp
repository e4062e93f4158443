/*
 * Turns drawing requests into calls on a destination image, applying a float translation and an
 * integer clip rectangle that it keeps as copyable state. Most calls add mTransX/mTransY to the
 * coordinates, intersect the result with mClipRect and hand what is left to the image's matching
 * method: FillRect, Blit, StretchBlit, BlitRotated, BlitMatrix, FillSpans and so on. PushState and
 * PopState save and restore the whole GraphicsState on mStateStack, and copying a Graphics copies
 * only that state. Polygons are scan-converted here into clipped spans. Image draws choose among
 * plain, stretched, mirrored, rotated and matrix blits from the scale fields and the transform's
 * flags.
 */
#include "graphics/Graphics.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <vector>

#include "app/Matrix.h"
#include "graphics/DDImage.h"
#include "graphics/SourceSpan.h"
#include "graphics/TruncToInt.h"

namespace Kavo {

namespace {
// Adds in 64 bits and clamps to the int range, so rectangle arithmetic such as width + 1 cannot
// wrap; SatAdd(INT_MAX, 1) gives INT_MAX and SatAdd(INT_MIN, -1) gives INT_MIN.
int SatAdd(int a, int b) {
    const int64_t r = int64_t(a) + b;
    return r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : int(r);
}
}  // namespace

// A null destination is replaced by NullImage, so mDestImage is never null afterwards. The clip
// starts as the whole image, and mIs3D is set only for a DDImage that reports itself as a 3D
// target.
Graphics::Graphics(Image* theDestImage) {
    mDestImage = theDestImage != nullptr ? theDestImage : &NullImage;
    mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
    DDImage* aSurfaceImage = dynamic_cast<DDImage*>(mDestImage);
    mIs3D = aSurfaceImage != nullptr && aSurfaceImage->Is3DTarget();
}

// Only the GraphicsState base is copied, so the new context starts with an empty mStateStack.
Graphics::Graphics(const Graphics& theGraphics) : GraphicsState(theGraphics) {}

Graphics::~Graphics() = default;

// The copy shares the destination image but not the saved states; the caller owns and deletes it.
Graphics* Graphics::Create() { return new Graphics(*this); }

// *this is sliced to its GraphicsState, so the saved copy holds the destination, translation,
// clip, colour, font, mode and flags.
void Graphics::PushState() { mStateStack.push_back(*this); }

// Popping with nothing pushed does nothing. Otherwise the most recent push is restored, including
// its destination image.
void Graphics::PopState() {
    if (mStateStack.empty()) return;
    CopyFrom(&mStateStack.back());
    mStateStack.pop_back();
}

// Translations accumulate rather than replace, and integer offsets are added to the float
// translation.
void Graphics::Translate(int theTransX, int theTransY) {
    mTransX += float(theTransX);
    mTransY += float(theTransY);
}

void Graphics::TranslateF(float theTransX, float theTransY) {
    mTransX += theTransX;
    mTransY += theTransY;
}

// Resets the clip to the whole destination in device coordinates, with no translation applied.
void Graphics::ClearClipRect() {
    mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
}

// Replaces the clip instead of narrowing it: the rectangle is translated and then bounded only by
// the image. For example, with translation (10, 5), SetClipRect(0, 0, 50, 50) on a 40x40 image
// gives (10, 5, 30, 35).
void Graphics::SetClipRect(int theX, int theY, int theWidth, int theHeight) {
    mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight())
                    .Intersection(Rect(TruncToInt(float(theX) + mTransX), TruncToInt(float(theY) + mTransY),
                                       theWidth, theHeight));
}

void Graphics::SetClipRect(const Rect& theRect) {
    SetClipRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

// Narrows the current clip, so repeated calls can only shrink it; only SetClipRect, ClearClipRect
// or PopState widen it again.
void Graphics::ClipRect(int theX, int theY, int theWidth, int theHeight) {
    mClipRect = mClipRect.Intersection(
        Rect(TruncToInt(float(theX) + mTransX), TruncToInt(float(theY) + mTransY), theWidth, theHeight));
}

void Graphics::ClipRect(const Rect& theRect) {
    ClipRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

// A fully transparent colour returns before any work, since it would change nothing.
void Graphics::FillRect(int theX, int theY, int theWidth, int theHeight) {
    if (mColor.mAlpha == 0) return;
    Rect aRect = Rect(TruncToInt(float(theX) + mTransX), TruncToInt(float(theY) + mTransY), theWidth,
                      theHeight)
                     .Intersection(mClipRect);
    mDestImage->FillRect(aRect, mColor, mDrawMode);
}

void Graphics::FillRect(const Rect& theRect) {
    FillRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

// Unlike FillRect there is no alpha check, because clearing does not use the current colour.
void Graphics::ClearRect(int theX, int theY, int theWidth, int theHeight) {
    Rect aRect = Rect(TruncToInt(float(theX) + mTransX), TruncToInt(float(theY) + mTransY), theWidth,
                      theHeight)
                     .Intersection(mClipRect);
    mDestImage->ClearRect(aRect);
}

void Graphics::ClearRect(const Rect& theRect) {
    ClearRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

// The outline covers theWidth + 1 by theHeight + 1 pixels, so the right and bottom edges sit at x
// + width and y + height.
void Graphics::DrawRect(int theX, int theY, int theWidth, int theHeight) {
    if (mColor.mAlpha == 0) return;
    Rect aRect(TruncToInt(float(theX) + mTransX), TruncToInt(float(theY) + mTransY), theWidth, theHeight);
    Rect anOutline(aRect.mX, aRect.mY, SatAdd(theWidth, 1), SatAdd(theHeight, 1));
    // When the whole outline lies inside the clip, one image call draws it; otherwise the four
    // sides are drawn as clipped fills.
    if (anOutline.Intersection(mClipRect) == anOutline) {
        mDestImage->DrawRect(aRect, mColor, mDrawMode);
        return;
    }
    // The sides take untranslated coordinates because FillRect adds the translation itself.
    // DrawRect(0, 0, 10, 5) fills (0,0,11,1), (0,5,11,1), (0,1,1,4) and (10,1,1,4).
    FillRect(theX, theY, SatAdd(theWidth, 1), 1);
    FillRect(theX, SatAdd(theY, theHeight), SatAdd(theWidth, 1), 1);
    FillRect(theX, SatAdd(theY, 1), 1, SatAdd(theHeight, -1));
    FillRect(SatAdd(theX, theWidth), SatAdd(theY, 1), 1, SatAdd(theHeight, -1));
}

void Graphics::DrawRect(const Rect& theRect) {
    DrawRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

namespace {

// Orders the segment by its first coordinate a and cuts it to lo .. hi - 1 along a,
// moving b along the line; false when it lies wholly outside.
bool ClipAxis(double& a1, double& b1, double& a2, double& b2, double lo, double hi) {
    if (a1 > a2) std::swap(a1, a2), std::swap(b1, b2);
    if (a1 < lo) {
        if (a2 < lo) return false;
        // The division is safe here: a1 < lo <= a2 means a2 > a1. For a from -10 to 10 and b from
        // 0 to 20 with lo = 0, b1 becomes 0 + 20 / 20 * 10 = 10.
        b1 += (b2 - b1) / (a2 - a1) * (lo - a1);
        a1 = lo;
    }
    // hi is exclusive, so the last kept coordinate is hi - 1. Because a1 < hi <= a2 here, a2 - a1
    // is never zero, and the slope is unchanged by any cut at lo.
    if (a2 >= hi) {
        if (a1 >= hi) return false;
        b2 += (b2 - b1) / (a2 - a1) * (hi - 1 - a2);
        a2 = hi - 1;
    }
    return true;
}

}  // namespace

// Clips x first and then y, passing y as the leading coordinate for the second pass. Because
// ClipAxis sorts each pass, the returned start and end can be swapped relative to the input, and
// the arguments are written back only when some part survives.
bool Graphics::ClipLine(double& theStartX, double& theStartY, double& theEndX, double& theEndY) {
    double x1 = theStartX, y1 = theStartY, x2 = theEndX, y2 = theEndY;
    const double L = mClipRect.mX, T = mClipRect.mY;
    // The right and bottom limits are formed in double so that mX + mWidth cannot overflow int.
    const double R = double(mClipRect.mX) + mClipRect.mWidth;
    const double B = double(mClipRect.mY) + mClipRect.mHeight;
    if (!ClipAxis(x1, y1, x2, y2, L, R) || !ClipAxis(y1, x1, y2, x2, T, B)) return false;
    theStartX = x1, theStartY = y1, theEndX = x2, theEndY = y2;
    return true;
}

// The translation is added in double and not truncated, so a fractional translation reaches the
// image's line drawer.
void Graphics::DrawLine(int theStartX, int theStartY, int theEndX, int theEndY) {
    double x1 = double(theStartX) + mTransX, y1 = double(theStartY) + mTransY;
    double x2 = double(theEndX) + mTransX, y2 = double(theEndY) + mTransY;
    if (ClipLine(x1, y1, x2, y2)) mDestImage->DrawLine(x1, y1, x2, y2, mColor, mDrawMode);
}

void Graphics::DrawLineAA(int theStartX, int theStartY, int theEndX, int theEndY) {
    double x1 = double(theStartX) + mTransX, y1 = double(theStartY) + mTransY;
    double x2 = double(theEndX) + mTransX, y2 = double(theEndY) + mTransY;
    if (ClipLine(x1, y1, x2, y2)) mDestImage->DrawLineAA(x1, y1, x2, y2, mColor, mDrawMode);
}

namespace {

struct ActiveEdge {
    double mX;   // x at the current scan line's sample
    double mDx;  // change of x per scan line
    int mIndex;  // edge from vertex mIndex to the next vertex
};

}  // namespace

// For a convex polygon the image's FillConvexPolygon3D is tried first, with the translation
// truncated to ints; only when that returns false does the scan conversion below run. Pixel
// centres lie at y + 0.5, and a row is filled where its centre falls between the top and bottom
// vertices.
void Graphics::FillPolygon(const Point* theVertexList, int theNumVertices, bool convex) {
    if (convex && mDestImage->FillConvexPolygon3D(theVertexList, theNumVertices, mClipRect, mColor,
                                                  mDrawMode, TruncToInt(mTransX), TruncToInt(mTransY)))
        return;
    if (theNumVertices < 1) return;

    // The vertex order lives in this call only, so fills on several threads
    // cannot disturb each other.
    const Point* p = theVertexList;
    const int n = theNumVertices;
    std::vector<int> anOrder(size_t(n), 0);
    for (int i = 0; i < n; i++) anOrder[size_t(i)] = i;
    // Vertex indices are sorted by y, so vertices can be consumed in order as the scan line moves
    // down.
    std::stable_sort(anOrder.begin(), anOrder.end(),
                     [p](int a, int b) { return p[a].mY < p[b].mY; });

    const double tx = mTransX, ty = mTransY;
    const int aClipRight = mClipRect.mX + mClipRect.mWidth - 1;
    // The first row is the first centre at or below the top vertex, and the last is the last
    // centre above the bottom vertex, both limited by the clip. With mY from 3 to 7 and ty = 0,
    // this gives ceil(2.5) = 3 and floor(6.5) = 6, so rows 3 to 6 are filled.
    int y0 = std::max(mClipRect.mY, TruncToInt(std::ceil(p[anOrder.front()].mY + ty - 0.5)));
    int y1 = std::min(mClipRect.mY + mClipRect.mHeight - 1,
                      TruncToInt(std::floor(p[anOrder.back()].mY + ty - 0.5)));

    std::vector<ActiveEdge> anActive;
    std::vector<Span> aSpans;
    // Finds the active edge by its index. An edge that was never inserted is not found, which
    // happens when rows above the clip were skipped, and then nothing changes.
    auto aRemove = [&](int theEdge) {
        for (size_t j = 0; j < anActive.size(); j++) {
            if (anActive[j].mIndex == theEdge) {
                anActive.erase(anActive.begin() + std::ptrdiff_t(j));
                return;
            }
        }
    };
    auto anInsert = [&](int theEdge, int y) {
        // Edge theEdge runs from vertex theEdge to the next vertex, wrapping from the last vertex
        // to vertex 0.
        int j = theEdge < n - 1 ? theEdge + 1 : 0;
        const Point *aTop, *aBottom;
        if (p[theEdge].mY < p[j].mY) aTop = &p[theEdge], aBottom = &p[j];
        else aTop = &p[j], aBottom = &p[theEdge];
        // The two end y values always differ here, because anInsert is called only when one end is
        // at or above this row's centre and the other is below it.
        double aDx = double(aBottom->mX - aTop->mX) / double(aBottom->mY - aTop->mY);
        // The starting x is evaluated at this row's centre, so an edge inserted partway down,
        // after clipped rows, still starts at the right place.
        anActive.push_back({aDx * (y + 0.5 - aTop->mY - ty) + tx + aTop->mX, aDx, theEdge});
    };

    int k = 0;
    for (int y = y0; y <= y1; y++) {
        // k persists across rows, so each vertex is visited once, in the first row whose centre
        // reaches it. Each of its two edges is removed if its other end was passed in an earlier
        // row, inserted if that end lies below this centre, and skipped if both ends fall within
        // the same row band.
        for (; k < n && p[anOrder[size_t(k)]].mY + ty <= y + 0.5; k++) {
            int i = anOrder[size_t(k)];
            int aPrev = i > 0 ? i - 1 : n - 1;
            if (p[aPrev].mY + ty <= y - 0.5) aRemove(aPrev);
            else if (p[aPrev].mY + ty > y + 0.5) anInsert(aPrev, y);
            int aNext = i < n - 1 ? i + 1 : 0;
            if (p[aNext].mY + ty <= y - 0.5) aRemove(i);
            else if (p[aNext].mY + ty > y + 0.5) anInsert(i, y);
        }
        // Sorting by current x pairs the edges left to right. Each pair bounds one inside run, as
        // in the even-odd rule.
        std::sort(anActive.begin(), anActive.end(),
                  [](const ActiveEdge& a, const ActiveEdge& b) { return a.mX < b.mX; });
        for (size_t j = 0; j + 1 < anActive.size(); j += 2) {
            // Pixel columns whose centres lie between the two edge crossings are kept and clamped
            // to the clip. Crossings at 2.0 and 5.0 give ceil(1.5) = 2 to floor(4.5) = 4, a span
            // of width 3.
            int xl = std::max(TruncToInt(std::ceil(anActive[j].mX - 0.5)), mClipRect.mX);
            int xr = std::min(TruncToInt(std::floor(anActive[j + 1].mX - 0.5)), aClipRight);
            // Once kMaxPolygonSpans spans are collected, later spans are dropped, but edges keep
            // advancing.
            if (xl <= xr && aSpans.size() < kMaxPolygonSpans) {
                Span aSpan;
                aSpan.mY = y, aSpan.mX = xl, aSpan.mWidth = xr - xl + 1;
                aSpans.push_back(aSpan);
            }
            anActive[j].mX += anActive[j].mDx;
            anActive[j + 1].mX += anActive[j + 1].mDx;
        }
    }
    // All spans go to the image in a single FillSpans call.
    if (!aSpans.empty()) mDestImage->FillSpans(aSpans.data(), int(aSpans.size()), mColor, mDrawMode);
}

// ---------------------------------------------------------------- image draws

namespace {

}  // namespace

// A non-unit scale is sent through the source-rectangle overload, which applies the scale.
void Graphics::DrawImage(Image* theImage, int theX, int theY) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    if (mScaleX != 1.0f || mScaleY != 1.0f) {
        DrawImage(theImage, theX, theY, Rect(0, 0, theImage->GetWidth(), theImage->GetHeight()));
        return;
    }
    int x = TruncToInt(float(theX) + mTransX), y = TruncToInt(float(theY) + mTransY);
    Rect aDest = Rect(x, y, theImage->GetWidth(), theImage->GetHeight()).Intersection(mClipRect);
    if (aDest.mWidth <= 0 || aDest.mHeight <= 0) return;
    // The source offset is how far clipping moved the destination; drawing at x = -5 with the clip
    // starting at 0 blits from source x 5.
    mDestImage->Blit(theImage, aDest.mX, aDest.mY,
                     Rect(aDest.mX - x, aDest.mY - y, aDest.mWidth, aDest.mHeight), ImageColor(),
                     mDrawMode);
}

void Graphics::DrawImage(Image* theImage, int theX, int theY, const Rect& theSrcRect) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    // Returns without drawing when SourceRectInside rejects theSrcRect for this image's size.
    if (!SourceRectInside(theSrcRect, theImage->GetWidth(), theImage->GetHeight())) return;
    int x = TruncToInt(float(theX) + mTransX), y = TruncToInt(float(theY) + mTransY);
    if (mScaleX == 1.0f && mScaleY == 1.0f) {
        Rect aDest = Rect(x, y, theSrcRect.mWidth, theSrcRect.mHeight).Intersection(mClipRect);
        if (aDest.mWidth <= 0 || aDest.mHeight <= 0) return;
        Rect aSrc(theSrcRect.mX + aDest.mX - x, theSrcRect.mY + aDest.mY - y, aDest.mWidth,
                  aDest.mHeight);
        mDestImage->Blit(theImage, aDest.mX, aDest.mY, aSrc, ImageColor(), mDrawMode);
        return;
    }
    // The translated position is scaled about (mScaleOrigX, mScaleOrigY) and the size is rounded
    // up; StretchBlit does the clipping. For x = 110, origin 100 and scale 2, the destination x is
    // floor(20) + 100 = 120, and a width of 15 becomes 30.
    Rect aDest(TruncToInt(std::floor((float(x) - mScaleOrigX) * mScaleX) + mScaleOrigX),
               TruncToInt(std::floor((float(y) - mScaleOrigY) * mScaleY) + mScaleOrigY),
               TruncToInt(std::ceil(float(theSrcRect.mWidth) * mScaleX)),
               TruncToInt(std::ceil(float(theSrcRect.mHeight) * mScaleY)));
    mDestImage->StretchBlit(theImage, aDest, theSrcRect, mClipRect, ImageColor(), mDrawMode,
                            mFastStretch);
}

// Stretches the whole image to the given size. Only the translation is applied here, not mScaleX
// or mScaleY.
void Graphics::DrawImage(Image* theImage, int theX, int theY, int theStretchedWidth,
                         int theStretchedHeight) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    Rect aDest(TruncToInt(float(theX) + mTransX), TruncToInt(float(theY) + mTransY), theStretchedWidth,
               theStretchedHeight);
    mDestImage->StretchBlit(theImage, aDest,
                            Rect(0, 0, theImage->GetWidth(), theImage->GetHeight()), mClipRect,
                            ImageColor(), mDrawMode, mFastStretch);
}

// The destination rectangle is translated but not scaled; any clipping against mClipRect is left
// to StretchBlit.
void Graphics::DrawImage(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    Rect aDest(TruncToInt(float(theDestRect.mX) + mTransX), TruncToInt(float(theDestRect.mY) + mTransY),
               theDestRect.mWidth, theDestRect.mHeight);
    mDestImage->StretchBlit(theImage, aDest, theSrcRect, mClipRect, ImageColor(), mDrawMode,
                            mFastStretch);
}

void Graphics::DrawImageF(Image* theImage, float theX, float theY) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    DrawImageF(theImage, theX, theY, Rect(0, 0, theImage->GetWidth(), theImage->GetHeight()));
}

// The position stays fractional, and the clip rect is passed for BlitF to apply.
void Graphics::DrawImageF(Image* theImage, float theX, float theY, const Rect& theSrcRect) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    mDestImage->BlitF(theImage, theX + mTransX, theY + mTransY, theSrcRect, mClipRect,
                      ImageColor(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                               bool mirror) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    if (!mirror) {
        DrawImage(theImage, theX, theY, theSrcRect);
        return;
    }
    if (!SourceRectInside(theSrcRect, theImage->GetWidth(), theImage->GetHeight())) return;
    int x = TruncToInt(float(theX) + mTransX), y = TruncToInt(float(theY) + mTransY);
    Rect C = Rect(x, y, theSrcRect.mWidth, theSrcRect.mHeight).Intersection(mClipRect);
    if (C.mWidth <= 0 || C.mHeight <= 0) return;
    // Mirroring maps the destination's left side to the source's right side, so source columns are
    // counted from the right end. For a 20-wide source at x = 0 with the clip starting at 5, C is
    // 15 wide and aSrc.mX is 0 + 20 - 5 - 15 = 0.
    Rect aSrc(theSrcRect.mX + theSrcRect.mWidth - (C.mX - x) - C.mWidth,
              theSrcRect.mY + (C.mY - y), C.mWidth, C.mHeight);
    mDestImage->BlitMirrored(theImage, C.mX, C.mY, aSrc, ImageColor(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                               bool mirror) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    if (!mirror) {
        DrawImage(theImage, theDestRect, theSrcRect);
        return;
    }
    // Only the translation is applied to the destination rectangle; the mirrored stretch and its
    // clipping happen in the image.
    Rect aDest(TruncToInt(float(theDestRect.mX) + mTransX), TruncToInt(float(theDestRect.mY) + mTransY),
               theDestRect.mWidth, theDestRect.mHeight);
    mDestImage->StretchBlitMirrored(theImage, aDest, theSrcRect, mClipRect, ImageColor(),
                                    mDrawMode, mFastStretch);
}

void Graphics::DrawImageRotated(Image* theImage, int theX, int theY, double theRot,
                                int theRotCenterX, int theRotCenterY) {
    // The integer forms widen to float and draw through the float path.
    DrawImageRotatedF(theImage, float(theX), float(theY), theRot, float(theRotCenterX),
                      float(theRotCenterY));
}

void Graphics::DrawImageRotated(Image* theImage, int theX, int theY, double theRot,
                                int theRotCenterX, int theRotCenterY, const Rect& theSrcRect) {
    DrawImageRotatedF(theImage, float(theX), float(theY), theRot, float(theRotCenterX),
                      float(theRotCenterY), theSrcRect);
}

void Graphics::DrawImageRotatedF(Image* theImage, float theX, float theY, double theRot,
                                 float theRotCenterX, float theRotCenterY) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    DrawImageRotatedF(theImage, theX, theY, theRot, theRotCenterX, theRotCenterY,
                      Rect(0, 0, theImage->GetWidth(), theImage->GetHeight()));
}

void Graphics::DrawImageRotatedF(Image* theImage, float theX, float theY, double theRot,
                                 float theRotCenterX, float theRotCenterY,
                                 const Rect& theSrcRect) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    // Only the position is translated; the angle and rotation centre pass through unchanged.
    mDestImage->BlitRotated(theImage, theX + mTransX, theY + mTransY, theSrcRect, mClipRect,
                            ImageColor(), mDrawMode, theRot, theRotCenterX, theRotCenterY);
}

void Graphics::DrawImageMatrix(Image* theImage, const Matrix3x3& theMatrix, float x, float y) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    DrawImageMatrix(theImage, theMatrix, Rect(0, 0, theImage->GetWidth(), theImage->GetHeight()),
                    x, y);
}

void Graphics::DrawImageMatrix(Image* theImage, const Matrix3x3& theMatrix,
                               const Rect& theSrcRect, float x, float y) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    // x and y are translated, and mLinearBlend selects bilinear sampling for the matrix draw.
    mDestImage->BlitMatrix(theImage, x + mTransX, y + mTransY, theMatrix, mClipRect, ImageColor(),
                           mDrawMode, theSrcRect, mLinearBlend);
}

void Graphics::DrawImageTransform(Image* theImage, const Transform2D& theTransform, float x,
                                  float y) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    // useFloat false makes the helper truncate positions to ints where it has a choice.
    DrawImageTransformHelper(theImage, theTransform,
                             Rect(0, 0, theImage->GetWidth(), theImage->GetHeight()), x, y, false);
}

void Graphics::DrawImageTransform(Image* theImage, const Transform2D& theTransform,
                                  const Rect& theSrcRect, float x, float y) {
    DrawImageTransformHelper(theImage, theTransform, theSrcRect, x, y, false);
}

void Graphics::DrawImageTransformF(Image* theImage, const Transform2D& theTransform, float x,
                                   float y) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    DrawImageTransformHelper(theImage, theTransform,
                             Rect(0, 0, theImage->GetWidth(), theImage->GetHeight()), x, y, true);
}

void Graphics::DrawImageTransformF(Image* theImage, const Transform2D& theTransform,
                                   const Rect& theSrcRect, float x, float y) {
    DrawImageTransformHelper(theImage, theTransform, theSrcRect, x, y, true);
}

void Graphics::DrawImageTransformHelper(Image* theImage, const Transform2D& theTransform,
                                        const Rect& theSrcRect, float x, float y,
                                        bool useFloat) {
    const Transform2D& t = theTransform;
    // Half the source size, used to place the image so that its centre lands at the transformed
    // point.
    const float hw = float(theSrcRect.mWidth) / 2, hh = float(theSrcRect.mHeight) / 2;

    // A vertical mirror has no blit of its own: the matrix draws it, as it
    // draws every general transform.
    if (t.mComplex || (useFloat && mIs3D) || (t.mScaled && t.mScaleY < 0)) {
        DrawImageMatrix(theImage, t.GetMatrix(), theSrcRect, x, y);
        return;
    }
    // The rotation centre is the source centre less the pre-translation. The +0.5 makes the int
    // path round to the nearest pixel rather than truncate.
    if (t.mRotated) {
        const float cx = hw - t.mPreTransX, cy = hh - t.mPreTransY;
        const float px = x + t.mPostTransX - cx + 0.5f, py = y + t.mPostTransY - cy + 0.5f;
        if (useFloat)
            DrawImageRotatedF(theImage, px, py, t.mAngle, cx, cy, theSrcRect);
        else
            DrawImageRotated(theImage, TruncToInt(px), TruncToInt(py), t.mAngle, TruncToInt(cx), TruncToInt(cy), theSrcRect);
        return;
    }
    if (t.mScaled) {
        // An exact horizontal flip at native size uses the mirrored blit with no stretch.
        if (t.mScaleX == -1.0f && t.mScaleY == 1.0f) {
            DrawImageMirror(theImage, TruncToInt(x + t.mPostTransX + t.mPreTransX - hw + 0.5f),
                            TruncToInt(y + t.mPostTransY + t.mPreTransY - hh + 0.5f), theSrcRect, true);
            return;
        }
        // A negative x scale mirrors into the rectangle of its size.
        const bool aMirror = t.mScaleX < 0;
        // The destination is centred on x + post-translation with half-extents scaled by the
        // factors. A 32x20 source with scales 2 and 1.5 at (100, 50) gives Rect(68, 35, 64, 30).
        const float w2 = hw * std::fabs(t.mScaleX), h2 = hh * t.mScaleY;
        DrawImageMirror(theImage,
                        Rect(TruncToInt(x + t.mPostTransX - w2), TruncToInt(y + t.mPostTransY - h2),
                             TruncToInt(2 * w2), TruncToInt(2 * h2)),
                        theSrcRect, aMirror);
        return;
    }
    // With no rotation or scale, the top-left is set so that the centre lands at x + post + pre.
    // With hw = 16, x = 100 and no offsets, px = 84.5, which truncates to 84.
    const float px = x + t.mPostTransX + t.mPreTransX - hw + 0.5f;
    const float py = y + t.mPostTransY + t.mPreTransY - hh + 0.5f;
    if (useFloat) DrawImageF(theImage, px, py, theSrcRect);
    else DrawImage(theImage, TruncToInt(px), TruncToInt(py), theSrcRect);
}

void Graphics::DrawImageBox(const Rect& theSrcRect, const Rect& theDestRect, Image* theImage) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    const Rect& S = theSrcRect;
    const Rect& D = theDestRect;
    if (S.mWidth <= 0 || S.mHeight <= 0) return;
    // The corners are a third of the source each way, and the middle pieces get the remainder. For
    // a width of 10, cw = 3 and mw = 4; any size of at least 1 leaves mw and mh at least 1, so the
    // tile counts never divide by zero.
    const int cw = S.mWidth / 3, ch = S.mHeight / 3;
    const int mw = S.mWidth - 2 * cw, mh = S.mHeight - 2 * ch;  // both at least 1
    // Rounds up, so the last tile may overrun and is trimmed by the sub-context's clip. A length
    // of 25 with 4-pixel tiles draws 7 tiles. When the destination is no wider than its two
    // corners, the count is 0 and only the corners are drawn.
    auto aTiles = [](int theLength, int thePiece) {
        return theLength > 0 ? (theLength + thePiece - 1) / thePiece : 0;
    };

    // Corners, drawn once.
    DrawImage(theImage, D.mX, D.mY, Rect(S.mX, S.mY, cw, ch));
    DrawImage(theImage, D.mX + D.mWidth - cw, D.mY, Rect(S.mX + S.mWidth - cw, S.mY, cw, ch));
    DrawImage(theImage, D.mX, D.mY + D.mHeight - ch, Rect(S.mX, S.mY + S.mHeight - ch, cw, ch));
    DrawImage(theImage, D.mX + D.mWidth - cw, D.mY + D.mHeight - ch,
              Rect(S.mX + S.mWidth - cw, S.mY + S.mHeight - ch, cw, ch));

    // Top and bottom edges, tiled.
    {
        // The copy narrows its own clip, so the caller's clip and translation are left untouched
        // when this block ends; ClipRect on the copy applies the same translation as the corner
        // draws.
        Graphics g(*this);
        g.ClipRect(D.mX + cw, D.mY, D.mWidth - 2 * cw, D.mHeight);
        int aCount = aTiles(D.mWidth - 2 * cw, mw);
        for (int k = 0; k < aCount; k++) {
            g.DrawImage(theImage, D.mX + cw + k * mw, D.mY, Rect(S.mX + cw, S.mY, mw, ch));
            g.DrawImage(theImage, D.mX + cw + k * mw, D.mY + D.mHeight - ch,
                        Rect(S.mX + cw, S.mY + S.mHeight - ch, mw, ch));
        }
    }
    // Left and right edges, tiled.
    {
        Graphics g(*this);
        g.ClipRect(D.mX, D.mY + ch, D.mWidth, D.mHeight - 2 * ch);
        // The same tiling down the left and right edges, between the top and bottom corners.
        int aCount = aTiles(D.mHeight - 2 * ch, mh);
        for (int k = 0; k < aCount; k++) {
            g.DrawImage(theImage, D.mX, D.mY + ch + k * mh, Rect(S.mX, S.mY + ch, cw, mh));
            g.DrawImage(theImage, D.mX + D.mWidth - cw, D.mY + ch + k * mh,
                        Rect(S.mX + S.mWidth - cw, S.mY + ch, cw, mh));
        }
    }
    // Centre, tiled both ways.
    {
        Graphics g(*this);
        // The centre is clipped to the area inside all four edges and tiled in rows and columns.
        g.ClipRect(D.mX + cw, D.mY + ch, D.mWidth - 2 * cw, D.mHeight - 2 * ch);
        int aCols = aTiles(D.mWidth - 2 * cw, mw), aRows = aTiles(D.mHeight - 2 * ch, mh);
        for (int row = 0; row < aRows; row++)
            for (int col = 0; col < aCols; col++)
                g.DrawImage(theImage, D.mX + cw + col * mw, D.mY + ch + row * mh,
                            Rect(S.mX + cw, S.mY + ch, mw, mh));
    }
}

void Graphics::DrawImageBox(const Rect& theDestRect, Image* theImage) {
    if (theImage == nullptr) return;  // a missing image draws nothing
    // Uses the whole image as the nine-part source.
    DrawImageBox(Rect(0, 0, theImage->GetWidth(), theImage->GetHeight()), theDestRect, theImage);
}

}  // namespace Kavo
