#include "graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Kavo {

namespace {
int Trunc(float v) { return int(v); }
}  // namespace

Graphics::Graphics(Image* theDestImage) {
    mDestImage = theDestImage != nullptr ? theDestImage : &NullImage;
    mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
    mIs3D = false;
}

Graphics::Graphics(const Graphics& theGraphics) : GraphicsState(theGraphics) {}

Graphics::~Graphics() = default;

Graphics* Graphics::Create() { return new Graphics(*this); }

void Graphics::PushState() { mStateStack.push_back(*this); }

void Graphics::PopState() {
    if (mStateStack.empty()) return;
    CopyFrom(&mStateStack.back());
    mStateStack.pop_back();
}

void Graphics::Translate(int theTransX, int theTransY) {
    mTransX += float(theTransX);
    mTransY += float(theTransY);
}

void Graphics::TranslateF(float theTransX, float theTransY) {
    mTransX += theTransX;
    mTransY += theTransY;
}

void Graphics::ClearClipRect() {
    mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
}

void Graphics::SetClipRect(int theX, int theY, int theWidth, int theHeight) {
    mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight())
                    .Intersection(Rect(Trunc(float(theX) + mTransX), Trunc(float(theY) + mTransY),
                                       theWidth, theHeight));
}

void Graphics::SetClipRect(const Rect& theRect) {
    SetClipRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

void Graphics::ClipRect(int theX, int theY, int theWidth, int theHeight) {
    mClipRect = mClipRect.Intersection(
        Rect(Trunc(float(theX) + mTransX), Trunc(float(theY) + mTransY), theWidth, theHeight));
}

void Graphics::ClipRect(const Rect& theRect) {
    ClipRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

void Graphics::FillRect(int theX, int theY, int theWidth, int theHeight) {
    if (mColor.mAlpha == 0) return;
    Rect aRect = Rect(Trunc(float(theX) + mTransX), Trunc(float(theY) + mTransY), theWidth,
                      theHeight)
                     .Intersection(mClipRect);
    mDestImage->FillRect(aRect, mColor, mDrawMode);
}

void Graphics::FillRect(const Rect& theRect) {
    FillRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

void Graphics::ClearRect(int theX, int theY, int theWidth, int theHeight) {
    Rect aRect = Rect(Trunc(float(theX) + mTransX), Trunc(float(theY) + mTransY), theWidth,
                      theHeight)
                     .Intersection(mClipRect);
    mDestImage->ClearRect(aRect);
}

void Graphics::ClearRect(const Rect& theRect) {
    ClearRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

void Graphics::DrawRect(int theX, int theY, int theWidth, int theHeight) {
    if (mColor.mAlpha == 0) return;
    Rect aRect(Trunc(float(theX) + mTransX), Trunc(float(theY) + mTransY), theWidth, theHeight);
    Rect anOutline(aRect.mX, aRect.mY, theWidth + 1, theHeight + 1);
    if (anOutline.Intersection(mClipRect) == anOutline) {
        mDestImage->DrawRect(aRect, mColor, mDrawMode);
        return;
    }
    FillRect(theX, theY, theWidth + 1, 1);
    FillRect(theX, theY + theHeight, theWidth + 1, 1);
    FillRect(theX, theY + 1, 1, theHeight - 1);
    FillRect(theX + theWidth, theY + 1, 1, theHeight - 1);
}

void Graphics::DrawRect(const Rect& theRect) {
    DrawRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

bool Graphics::ClipLine(double& theStartX, double& theStartY, double& theEndX, double& theEndY) {
    double x1 = theStartX, y1 = theStartY, x2 = theEndX, y2 = theEndY;
    const double L = mClipRect.mX, T = mClipRect.mY;
    const double R = double(mClipRect.mX) + mClipRect.mWidth;
    const double B = double(mClipRect.mY) + mClipRect.mHeight;

    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    if (x1 < L) {
        if (x2 < L) return false;
        y1 += (y2 - y1) / (x2 - x1) * (L - x1);
        x1 = L;
    }
    if (x2 >= R) {
        if (x1 >= R) return false;
        y2 += (y2 - y1) / (x2 - x1) * (R - 1 - x2);
        x2 = R - 1;
    }
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    if (y1 < T) {
        if (y2 < T) return false;
        x1 += (x2 - x1) / (y2 - y1) * (T - y1);
        y1 = T;
    }
    if (y2 >= B) {
        if (y1 >= B) return false;
        x2 += (x2 - x1) / (y2 - y1) * (B - 1 - y2);
        y2 = B - 1;
    }
    theStartX = x1, theStartY = y1, theEndX = x2, theEndY = y2;
    return true;
}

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

void Graphics::FillPolygon(const Point*, int, bool) {}

void Graphics::DrawImage(Image*, int, int) {}
void Graphics::DrawImage(Image*, int, int, const Rect&) {}
void Graphics::DrawImage(Image*, int, int, int, int) {}
void Graphics::DrawImage(Image*, const Rect&, const Rect&) {}
void Graphics::DrawImageF(Image*, float, float) {}
void Graphics::DrawImageF(Image*, float, float, const Rect&) {}
void Graphics::DrawImageMirror(Image*, int, int, const Rect&, bool) {}
void Graphics::DrawImageMirror(Image*, const Rect&, const Rect&, bool) {}
void Graphics::DrawImageRotated(Image*, int, int, double, int, int) {}
void Graphics::DrawImageRotated(Image*, int, int, double, int, int, const Rect&) {}
void Graphics::DrawImageRotatedF(Image*, float, float, double, float, float) {}
void Graphics::DrawImageRotatedF(Image*, float, float, double, float, float, const Rect&) {}
void Graphics::DrawImageMatrix(Image*, const Matrix3x3&, float, float) {}
void Graphics::DrawImageMatrix(Image*, const Matrix3x3&, const Rect&, float, float) {}
void Graphics::DrawImageTransform(Image*, const Transform2D&, float, float) {}
void Graphics::DrawImageTransform(Image*, const Transform2D&, const Rect&, float, float) {}
void Graphics::DrawImageTransformF(Image*, const Transform2D&, float, float) {}
void Graphics::DrawImageTransformF(Image*, const Transform2D&, const Rect&, float, float) {}
void Graphics::DrawImageTransformHelper(Image*, const Transform2D&, const Rect&, float, float,
                                        bool) {}
void Graphics::DrawImageBox(const Rect&, const Rect&, Image*) {}
void Graphics::DrawImageBox(const Rect&, Image*) {}

}  // namespace Kavo
