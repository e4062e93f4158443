/*
 * Gives the base image its cel grid, derived from its size and row and column counts, and a cel
 * animation it owns and deep-copies on copy construction and CopyAttributes.
 * CelAnimation::BuildFrameMap normalises a frame description and totals its delays. Of the drawing
 * slots only DrawRect and FillSpans do work, and both reduce to FillRect calls, so a subclass
 * overriding FillRect gets outlines and spans as well.
 */
#include "graphics/Image.h"

namespace Kavo {

Image NullImage;

// Ping-pong with 4 frames yields the map 0 1 2 3 2 1, i.e. 6 played frames; the end frame is not
// repeated when the sequence wraps.
void CelAnimation::BuildFrameMap(int theNumFrames, int theBeginDelay, int theEndDelay) {
    // At least one frame and a delay of at least 1 keep every frame timed and the total positive.
    mNumFrames = theNumFrames > 0 ? theNumFrames : 1;
    if (mFrameDelay <= 0) mFrameDelay = 1;

    if (mAnimType == AnimType_PingPong && mNumFrames > 1) {
        mFrameMap.clear();
        for (int i = 0; i < mNumFrames; i++) mFrameMap.push_back(i);
        for (int i = mNumFrames - 2; i >= 1; i--) mFrameMap.push_back(i);
    }
    // A frame map, from ping-pong or set beforehand, fixes how many frames are played.
    if (!mFrameMap.empty()) mNumFrames = int(mFrameMap.size());

    if (theBeginDelay > 0) {
        if (mPerFrameDelay.empty()) mPerFrameDelay.resize(1, 0);
        mPerFrameDelay[0] = theBeginDelay;
    }
    // The delay list is padded with zeros up to the frame count so the last frame can take the end
    // delay.
    if (theEndDelay > 0) {
        if (int(mPerFrameDelay.size()) < mNumFrames) mPerFrameDelay.resize(size_t(mNumFrames), 0);
        mPerFrameDelay[size_t(mNumFrames - 1)] = theEndDelay;
    }
    // Delays below 1, including the zero padding, fall back to mFrameDelay: 6 frames, begin 10,
    // end 20 and frame delay 3 give 10 + 4 × 3 + 20 = 42.
    if (!mPerFrameDelay.empty()) {
        mPerFrameDelay.resize(size_t(mNumFrames), 0);
        mTotalAnimTime = 0;
        for (int& aDelay : mPerFrameDelay) {
            if (aDelay < 1) aDelay = mFrameDelay;
            mTotalAnimTime += aDelay;
        }
    } else {
        // Without per-frame delays every frame takes mFrameDelay: 6 frames at 3 give 18.
        mTotalAnimTime = mNumFrames * mFrameDelay;
    }
    if (!mFrameMap.empty()) mFrameMap.resize(size_t(mNumFrames));
}

Image::Image() = default;

// File path and mDrawn are not copied; they start at their defaults.
Image::Image(const Image& theImage)
    : mWidth(theImage.mWidth),
      mHeight(theImage.mHeight),
      mNumRows(theImage.mNumRows),
      mNumCols(theImage.mNumCols) {
    if (theImage.mAnimInfo != nullptr) mAnimInfo = new CelAnimation(*theImage.mAnimInfo);
}

Image::~Image() { delete mAnimInfo; }

// Rows or cols of 0 give cels of size 0 rather than a division by zero.
int Image::GetCelWidth() const { return mNumCols != 0 ? mWidth / mNumCols : 0; }
int Image::GetCelHeight() const { return mNumRows != 0 ? mHeight / mNumRows : 0; }

// Cels are numbered row by row: with 4 columns, cel 6 is column 2 of row 1.
Rect Image::GetCelRect(int theCel) const {
    if (mNumCols == 0) return Rect();
    return GetCelRect(theCel % mNumCols, theCel / mNumCols);
}

Rect Image::GetCelRect(int theCol, int theRow) const {
    int aCelWidth = GetCelWidth();
    int aCelHeight = GetCelHeight();
    // A 128×64 image with 4 columns and 2 rows has 32×32 cels; column 2, row 1 starts at (64, 32).
    return Rect(theCol * aCelWidth, theRow * aCelHeight, aCelWidth, aCelHeight);
}

void Image::CopyAttributes(const Image* theImage) {
    mNumRows = theImage->mNumRows;
    mNumCols = theImage->mNumCols;
    // The old animation is freed before the copy replaces it; width, height and path are
    // untouched.
    delete mAnimInfo;
    mAnimInfo = theImage->mAnimInfo != nullptr ? new CelAnimation(*theImage->mAnimInfo) : nullptr;
}

bool Image::FillConvexPolygon3D(const Point*, int, const Rect&, const Color&, int, int, int) {
    return false;
}

void Image::FillRect(const Rect&, const Color&, int) {}

void Image::DrawRect(const Rect& theRect, const Color& theColor, int theDrawMode) {
    const int x = theRect.mX, y = theRect.mY, w = theRect.mWidth, h = theRect.mHeight;
    // The top and bottom rows span w + 1 pixels and the sides fill only the h - 1 rows between
    // them, so no corner pixel is filled twice.
    FillRect(Rect(x, y, w + 1, 1), theColor, theDrawMode);
    FillRect(Rect(x, y + h, w + 1, 1), theColor, theDrawMode);
    FillRect(Rect(x, y + 1, 1, h - 1), theColor, theDrawMode);
    FillRect(Rect(x + w, y + 1, 1, h - 1), theColor, theDrawMode);
}

void Image::ClearRect(const Rect&) {}
void Image::DrawLine(double, double, double, double, const Color&, int) {}
void Image::DrawLineAA(double, double, double, double, const Color&, int) {}

// Each span becomes a one-pixel-high FillRect on its row, so spans appear only where a subclass
// implements FillRect.
void Image::FillSpans(const Span* theSpans, int theSpanCount, const Color& theColor,
                      int theDrawMode) {
    for (int i = 0; i < theSpanCount; i++)
        FillRect(Rect(theSpans[i].mX, theSpans[i].mY, theSpans[i].mWidth, 1), theColor,
                 theDrawMode);
}

void Image::FillSpansWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int,
                                  int) {}
void Image::Blit(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BlitF(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void Image::BlitRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double,
                        float, float) {}
void Image::StretchBlit(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BlitMatrix(Image*, float, float, const Matrix3x3&, const Rect&, const Color&, int,
                       const Rect&, bool) {}
void Image::BlitTriangles(Image*, const TriVertex*, int, const Rect&, const Color&, int, float,
                          float, bool) {}
void Image::BlitMirrored(Image*, int, int, const Rect&, const Color&, int) {}
void Image::StretchBlitMirrored(Image*, const Rect&, const Rect&, const Rect&, const Color&, int,
                                bool) {}

}  // namespace Kavo
