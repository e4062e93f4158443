#pragma once
// The abstract drawable image: a size, a grid of cels, an optional cel
// animation and the drawing slots that the drawing context calls with the
// destination image as receiver. A plain Image draws nothing.
#include <string>
#include <vector>

#include "graphics/Color.h"

namespace Kavo {

class Matrix3x3;

// How the cels of an image are played.
class CelAnimation {
public:
    enum AnimType { AnimType_None = 0, AnimType_Once = 1, AnimType_PingPong = 2, AnimType_Loop = 3 };

    int mAnimType = AnimType_None;
    int mFrameDelay = 1;  // delay of a frame without a delay of its own
    int mNumFrames = 1;
    std::vector<int> mPerFrameDelay;  // empty, or one delay per played frame
    std::vector<int> mFrameMap;       // empty, or the cel of each played frame
    int mTotalAnimTime = 0;           // sum of the delays of one pass

    // Normalises the description and computes the total time.
    void BuildFrameMap(int theNumFrames, int theBeginDelay, int theEndDelay);
};

class Image {
public:
    Image();
    Image(const Image& theImage);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // --- drawing slots; the receiver is the destination ---
    // Tried first by convex polygon fills; true when the polygon was drawn.
    virtual bool FillConvexPolygon3D(const Point* theVertices, int theNumVertices,
                                     const Rect& theClipRect, const Color& theColor,
                                     int theDrawMode, int theTransX, int theTransY);
    virtual void FillRect(const Rect& theRect, const Color& theColor, int theDrawMode);
    // Outline of w + 1 by h + 1 pixels as four fills.
    virtual void DrawRect(const Rect& theRect, const Color& theColor, int theDrawMode);
    virtual void ClearRect(const Rect& theRect);
    virtual void DrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                          const Color& theColor, int theDrawMode);
    virtual void DrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                            const Color& theColor, int theDrawMode);
    // One fill per span.
    virtual void FillSpans(const Span* theSpans, int theSpanCount, const Color& theColor,
                           int theDrawMode);
    virtual void FillSpansWithCoverage(const Span* theSpans, int theSpanCount,
                                       const Color& theColor, int theDrawMode,
                                       const uint8_t* theCoverage, int theCoverX, int theCoverY,
                                       int theCoverPitch);
    // No clipping: the caller clips.
    virtual void Blit(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                      const Color& theColor, int theDrawMode);
    virtual void BlitF(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                       const Rect& theClipRect, const Color& theColor, int theDrawMode);
    virtual void BlitRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                             const Rect& theClipRect, const Color& theColor, int theDrawMode,
                             double theRot, float theRotCenterX, float theRotCenterY);
    virtual void StretchBlit(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                             const Rect& theClipRect, const Color& theColor, int theDrawMode,
                             bool fastStretch);
    virtual void BlitMatrix(Image* theImage, float x, float y, const Matrix3x3& theMatrix,
                            const Rect& theClipRect, const Color& theColor, int theDrawMode,
                            const Rect& theSrcRect, bool blend);
    // Three vertices per triangle.
    virtual void BlitTriangles(Image* theTexture, const TriVertex* theVertices,
                               int theNumTriangles, const Rect& theClipRect,
                               const Color& theColor, int theDrawMode, float tx, float ty,
                               bool blend);
    virtual void BlitMirrored(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                              const Color& theColor, int theDrawMode);
    virtual void StretchBlitMirrored(Image* theImage, const Rect& theDestRect,
                                     const Rect& theSrcRect, const Rect& theClipRect,
                                     const Color& theColor, int theDrawMode, bool fastStretch);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetCelWidth() const;   // width / cols; 0 when cols is 0
    int GetCelHeight() const;  // height / rows; 0 when rows is 0
    int GetCelCount() const { return mNumRows * mNumCols; }
    Rect GetCelRect(int theCel) const;
    Rect GetCelRect(int theCol, int theRow) const;
    // Takes rows, cols and a deep copy of the animation of another image.
    void CopyAttributes(const Image* theImage);

    bool mDrawn = false;  // set on the source of every blit
    std::string mFilePath;
    int mWidth = 0;
    int mHeight = 0;
    int mNumRows = 1;
    int mNumCols = 1;
    CelAnimation* mAnimInfo = nullptr;  // owned
};

// The destination of a drawing context made without an image.
extern Image NullImage;

}  // namespace Kavo
