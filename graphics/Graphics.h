#pragma once
// The drawing context: a destination image plus a drawing state (translation,
// clip, colour, font, mode, flags). Coordinates are translated and clipped
// here and the work is handed to the destination image's drawing slots.
#include <cstddef>
#include <list>
#include <string>

#include "graphics/Color.h"
#include "graphics/Image.h"

namespace Kavo {

class Font;
class Matrix3x3;
class Transform2D;

class GraphicsState {
public:
    GraphicsState() = default;
    GraphicsState(const GraphicsState& theState) = default;
    GraphicsState& operator=(const GraphicsState& theState) = default;
    void CopyFrom(const GraphicsState* theState) { *this = *theState; }

    Image* mDestImage = &NullImage;
    float mTransX = 0;
    float mTransY = 0;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mScaleOrigX = 0;
    float mScaleOrigY = 0;
    Rect mClipRect;
    Color mColor;  // (0, 0, 0, 255)
    Font* mFont = nullptr;
    int mDrawMode = DRAWMODE_NORMAL;
    bool mColorizeImages = false;
    bool mFastStretch = false;
    bool mWriteColoredString = true;  // text drawing interprets colour tags
    bool mLinearBlend = false;        // bilinear matrix draws
    bool mIs3D = false;               // destination is the display's 3D draw surface
};

class Graphics : public GraphicsState {
public:
    // Spans a polygon fill hands to the image at most.
    static constexpr size_t kMaxPolygonSpans = 8192;

    explicit Graphics(Image* theDestImage = nullptr);
    Graphics(const Graphics& theGraphics);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    // A heap copy of this context (state only); the caller deletes it.
    Graphics* Create();

    void PushState();
    void PopState();

    void SetFont(Font* theFont) { mFont = theFont; }
    Font* GetFont() const { return mFont; }
    void SetColor(const Color& theColor) { mColor = theColor; }
    const Color& GetColor() const { return mColor; }
    void SetDrawMode(int theDrawMode) { mDrawMode = theDrawMode; }
    int GetDrawMode() const { return mDrawMode; }
    void SetColorizeImages(bool colorizeImages) { mColorizeImages = colorizeImages; }
    bool GetColorizeImages() const { return mColorizeImages; }
    void SetFastStretch(bool fastStretch) { mFastStretch = fastStretch; }
    bool GetFastStretch() const { return mFastStretch; }
    void SetBilinear(bool bilinear) { mLinearBlend = bilinear; }
    bool GetBilinear() const { return mLinearBlend; }

    void Translate(int theTransX, int theTransY);
    void TranslateF(float theTransX, float theTransY);

    void ClearClipRect();
    void SetClipRect(int theX, int theY, int theWidth, int theHeight);
    void SetClipRect(const Rect& theRect);
    void ClipRect(int theX, int theY, int theWidth, int theHeight);
    void ClipRect(const Rect& theRect);
    const Rect& GetClipRect() const { return mClipRect; }

    void FillRect(int theX, int theY, int theWidth, int theHeight);
    void FillRect(const Rect& theRect);
    void ClearRect(int theX, int theY, int theWidth, int theHeight);
    void ClearRect(const Rect& theRect);
    void DrawRect(int theX, int theY, int theWidth, int theHeight);
    void DrawRect(const Rect& theRect);
    void DrawLine(int theStartX, int theStartY, int theEndX, int theEndY);
    void DrawLineAA(int theStartX, int theStartY, int theEndX, int theEndY);
    // Clips the segment to the clip rect in place; false when nothing is left.
    bool ClipLine(double& theStartX, double& theStartY, double& theEndX, double& theEndY);
    void FillPolygon(const Point* theVertexList, int theNumVertices, bool convex = false);

    void DrawImage(Image* theImage, int theX, int theY);
    void DrawImage(Image* theImage, int theX, int theY, const Rect& theSrcRect);
    void DrawImage(Image* theImage, int theX, int theY, int theStretchedWidth,
                   int theStretchedHeight);
    void DrawImage(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect);
    void DrawImageF(Image* theImage, float theX, float theY);
    void DrawImageF(Image* theImage, float theX, float theY, const Rect& theSrcRect);
    void DrawImageMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                         bool mirror = true);
    void DrawImageMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                         bool mirror = true);
    void DrawImageRotated(Image* theImage, int theX, int theY, double theRot, int theRotCenterX,
                          int theRotCenterY);
    void DrawImageRotated(Image* theImage, int theX, int theY, double theRot, int theRotCenterX,
                          int theRotCenterY, const Rect& theSrcRect);
    void DrawImageRotatedF(Image* theImage, float theX, float theY, double theRot,
                           float theRotCenterX, float theRotCenterY);
    void DrawImageRotatedF(Image* theImage, float theX, float theY, double theRot,
                           float theRotCenterX, float theRotCenterY, const Rect& theSrcRect);
    void DrawImageMatrix(Image* theImage, const Matrix3x3& theMatrix, float x = 0,
                         float y = 0);
    void DrawImageMatrix(Image* theImage, const Matrix3x3& theMatrix, const Rect& theSrcRect,
                         float x = 0, float y = 0);
    void DrawImageTransform(Image* theImage, const Transform2D& theTransform, float x = 0,
                            float y = 0);
    void DrawImageTransform(Image* theImage, const Transform2D& theTransform,
                            const Rect& theSrcRect, float x = 0, float y = 0);
    void DrawImageTransformF(Image* theImage, const Transform2D& theTransform, float x = 0,
                             float y = 0);
    void DrawImageTransformF(Image* theImage, const Transform2D& theTransform,
                             const Rect& theSrcRect, float x = 0, float y = 0);
    // Nine-part box: corners drawn once, edges and centre tiled.
    void DrawImageBox(const Rect& theSrcRect, const Rect& theDestRect, Image* theImage);
    void DrawImageBox(const Rect& theDestRect, Image* theImage);

    // ---- text drawing (added by the fonts code) ----
    // Justification: 0 centred, 1 right-aligned, anything else (-1) left-aligned.
    // y is the baseline. Nothing without a font; no colour tags are read.
    void DrawString(const std::string& theString, int theX, int theY);
    // Draws (or only measures) length characters from offset (negative or too
    // long: to the end), interpreting colour tags when mWriteColoredString is
    // on; returns the width of the whole piece. theOldColor is 0xAARRGGBB, -1
    // for the current colour. Tag colours stay in the context afterwards.
    int DrawColourTaggedString(const std::string& theString, int theX, int theY, int theWidth,
                               int theJustification, bool drawString = true, int theOffset = 0,
                               int theLength = -1, int theOldColor = -1);
    // Word-wrapped text in theRect's width, first baseline at the rect's top
    // plus ascent minus ascent padding; returns the height used. A line spacing
    // of -1 takes the font's; theMaxChars < 0 means all. theLastWidth is the
    // first line's indent on input and the last line's width on output.
    int DrawWordWrappedInRect(const Rect& theRect, const std::string& theLine,
                              int theLineSpacing = -1, int theJustification = -1,
                              int* theMaxWidth = nullptr, int theMaxChars = -1,
                              int* theLastWidth = nullptr);
    // The same with the first baseline at y.
    int DrawWordWrapped(const std::string& theLine, int theX, int theY, int theWrapWidth = 10000000,
                        int theLineSpacing = -1, int theJustification = -1,
                        int* theMaxWidth = nullptr);
    // The height DrawWordWrappedInRect would use for (0, 0, width, 0); draws nothing.
    int MeasureWordWrappedHeight(int theWidth, const std::string& theLine, int theLineSpacing = -1,
                                 int* theMaxWidth = nullptr);
    // ---- end of text drawing ----

protected:
    // The colour image draws pass: the current colour when colorizing, else white.
    const Color& ImageColor() const { return mColorizeImages ? mColor : Color::White; }
    void DrawImageTransformHelper(Image* theImage, const Transform2D& theTransform,
                                  const Rect& theSrcRect, float x, float y, bool useFloat);

    std::list<GraphicsState> mStateStack;
};

}  // namespace Kavo
