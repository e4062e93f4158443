#pragma once
// The 3D renderer: draws the screen image of 3D mode through the
// textured-triangle device into the display's draw surface. Images become
// textures cut into 2^n pieces (ImageTexture) drawn as textured, blended
// quads and triangles with pre-transformed vertices; rectangles, lines and
// polygons are drawn untextured.
//
// Threads: drawing runs on the main thread. The set of textured images is
// changed under the display lock, since images are made and destroyed on the
// loading thread too.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "app/Matrix.h"
#include "graphics/Color.h"
#include "platform/DisplayDevice.h"
#include "platform/TriangleDevice.h"

namespace Kavo {

class DDInterface;
class MemoryImage;

// Text of the last failed 3D call ("<context>: <error name>"); empty when none.
extern std::string gLast3DError;
// The render target could not be set at the start of the last scene.
extern uint8_t gDeviceLost;
// The sampling the device is set to (true = linear).
extern uint8_t gLinearFilter;

// False for success. A failure records "<context>: <error name>" in
// gLast3DError and in the registry value "Test3D\RuntimeError" (once per
// distinct text), and returns true.
bool CheckD3DResult(plat::DDResult theResult, const char* theContext);
// Forgets which error texts were already written to the registry.
void ResetD3DErrorLog();

// A polygon of device vertices: room for 100 inside, then the heap, doubling.
class ClipVertexList {
public:
    ClipVertexList() = default;
    ClipVertexList(const ClipVertexList&) = delete;
    ClipVertexList& operator=(const ClipVertexList&) = delete;
    ~ClipVertexList();

    void Add(const plat::TLVertex& theVertex);
    void Clear() { mSize = 0; }
    int Size() const { return mSize; }
    plat::TLVertex* Data() { return mData; }
    const plat::TLVertex& operator[](int i) const { return mData[i]; }
    plat::TLVertex& operator[](int i) { return mData[i]; }
    void Swap(ClipVertexList& theOther);

private:
    plat::TLVertex mInline[100];
    plat::TLVertex* mData = mInline;
    int mSize = 0;
    int mCapacity = 100;
};

// Components a polygon can be clipped on.
enum ClipComponent { CLIP_X, CLIP_Y, CLIP_Z, CLIP_U, CLIP_V };
// Sutherland-Hodgman against component >= limit (Min) or < limit (Max); a
// list of fewer than 2 vertices is left as it is.
void ClipPolygonMin(ClipVertexList& theList, ClipComponent theComponent, float theLimit);
void ClipPolygonMax(ClipVertexList& theList, ClipComponent theComponent, float theLimit);
// The vertex at t = (limit - a) / (b - a) of the component between a and b.
plat::TLVertex InterpolateVertex(const plat::TLVertex& a, const plat::TLVertex& b,
                                 ClipComponent theComponent, float theLimit);
// The device vertex of a point: z 0, rhw 1, no specular.
inline plat::TLVertex MakeVertex(float x, float y, uint32_t theColor, float u = 0, float v = 0) {
    return plat::TLVertex{x, y, 0, 1, theColor, 0, u, v};
}

class D3DInterface {
public:
    D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;
    virtual ~D3DInterface();

    bool Init(DDInterface* theDisplay);
    void ReleaseAll();
    bool CreateDevice();
    void SetupViewport();
    // Measuring: until EndMeasure, draws put no pixel; EndMeasure gives the
    // bounds (device pixels) of those they would put, empty for none. Given
    // `draws`, each draw that would put a pixel is listed there too, with its
    // bounds and a hash of what makes its pixels.
    void BeginMeasure(std::vector<plat::MeasuredDraw>* draws = nullptr);
    Rect EndMeasure();
    // Draws put pixels only inside `areas` (device pixels, not overlapping)
    // of the viewport, or in all of it again for null; the pixels inside come
    // out as they would without the limit.
    void LimitDrawing(const std::vector<Rect>* areas);
    // What drawing by other means onto the target (text drawn into the
    // surface) keeps to: while measuring, it puts nothing and tells its
    // place (and a hash of what makes its pixels); while limited, it puts
    // pixels only inside the limits (null: none).
    bool Measuring() const;
    void AddMeasured(uint64_t hash, const Rect& place);
    const std::vector<Rect>* DrawingLimits() const { return mLimited ? &mLimits : nullptr; }

    bool StartScene();
    void FinishScene();
    void SetBlendMode(int theDrawMode);
    void SetFiltering(bool linear);

    bool PrepareImageTexture(MemoryImage* theImage);
    void RemoveImageTexture(MemoryImage* theImage);

    void DrawImage(MemoryImage* theImage, float x, float y, const Rect& theSrcRect,
                   const Color& theColor, int theDrawMode, bool bilinear);
    void DrawImageF(MemoryImage* theImage, float x, float y, const Rect& theSrcRect,
                    const Rect& theClipRect, const Color& theColor, int theDrawMode);
    void DrawImageMirrored(MemoryImage* theImage, float x, float y, const Rect& theSrcRect,
                           const Color& theColor, int theDrawMode, bool bilinear);
    void DrawImageStretched(MemoryImage* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                            const Rect& theClipRect, const Color& theColor, int theDrawMode,
                            bool fast, bool mirror);
    void DrawImageRotated(MemoryImage* theImage, float x, float y, const Rect& theSrcRect,
                          const Rect& theClipRect, const Color& theColor, int theDrawMode,
                          double theAngle, float theCenterX, float theCenterY);
    void DrawImageMatrix(MemoryImage* theImage, const Rect* theClipRect, const Color& theColor,
                         int theDrawMode, const Rect& theSrcRect, const Matrix3x3& theMatrix,
                         bool bilinear, float x, float y, bool centred);
    void DrawTriangles(const TriVertex* theVertices, int theNumTriangles,
                       const Color& theDefaultColor, int theDrawMode, MemoryImage* theTexture,
                       bool bilinear, float tx, float ty);
    void DrawLine(double x1, double y1, double x2, double y2, const Color& theColor,
                  int theDrawMode);
    void FillRect(const Rect& theRect, const Color& theColor, int theDrawMode);
    void FillPolygon(const Point* thePoints, int theCount, const Rect* theClipRect,
                     const Color& theColor, int theDrawMode, int tx, int ty);
    // Clips the list to the rectangle and draws what remains as a fan.
    void DrawClippedPolygon(ClipVertexList& theList, const Rect& theClipRect);

    int mWidth = 640, mHeight = 480;
    DDInterface* mDisplay = nullptr;
    std::shared_ptr<plat::DisplayDevice> mDD;
    std::shared_ptr<plat::Surface> mDrawSurface;
    std::shared_ptr<plat::Direct3D> mD3D;
    std::shared_ptr<plat::TriangleDevice> mD3DDevice;
    plat::Viewport3D mD3DViewport;
    bool mLimited = false;
    std::vector<Rect> mLimits;
    bool mSceneBegun = false;
    std::set<MemoryImage*> mImageSet;  // images holding an ImageTexture
    plat::WindowHandle mHWnd = nullptr;
};

}  // namespace Kavo
