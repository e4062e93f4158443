#pragma once
// A memory image that can also keep its pixels in a display surface in the
// display's own pixel format. Its pixels move between the 32-bit bits (or
// palette), the surface and, in 3D mode, a texture. Drawing into the surface
// goes through the surface drawers (DDImageBlit.cpp, DDImageTransform.cpp,
// DDImageFill.cpp), which write straight into the locked surface memory.
#include <memory>

#include "graphics/MemoryImage.h"
#include "platform/DisplayDevice.h"

namespace Kavo {

class DDInterface;

class DDImage : public MemoryImage {
public:
    explicit DDImage(DDInterface* theDDInterface = nullptr);
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;
    ~DDImage() override;

    // ---- dispatching drawing slots ----
    bool FillConvexPolygon3D(const Point* theVertices, int theNumVertices, const Rect& theClipRect,
                             const Color& theColor, int theDrawMode, int theTransX,
                             int theTransY) override;
    void FillRect(const Rect& theRect, const Color& theColor, int theDrawMode) override;
    // A fill of the surface with black (the bits only when there is no surface).
    void ClearRect(const Rect& theRect) override;
    void DrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                  const Color& theColor, int theDrawMode) override;
    void DrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                    const Color& theColor, int theDrawMode) override;
    void FillSpansWithCoverage(const Span* theSpans, int theSpanCount, const Color& theColor,
                               int theDrawMode, const uint8_t* theCoverage, int theCoverX,
                               int theCoverY, int theCoverPitch) override;
    void Blit(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor,
              int theDrawMode) override;
    void BlitF(Image* theImage, float theX, float theY, const Rect& theSrcRect,
               const Rect& theClipRect, const Color& theColor, int theDrawMode) override;
    void BlitRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                     const Rect& theClipRect, const Color& theColor, int theDrawMode,
                     double theRot, float theRotCenterX, float theRotCenterY) override;
    void StretchBlit(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                     const Rect& theClipRect, const Color& theColor, int theDrawMode,
                     bool fastStretch) override;
    void BlitMatrix(Image* theImage, float x, float y, const Matrix3x3& theMatrix,
                    const Rect& theClipRect, const Color& theColor, int theDrawMode,
                    const Rect& theSrcRect, bool blend) override;
    void BlitTriangles(Image* theTexture, const TriVertex* theVertices, int theNumTriangles,
                       const Rect& theClipRect, const Color& theColor, int theDrawMode, float tx,
                       float ty, bool blend) override;
    void BlitMirrored(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                      const Color& theColor, int theDrawMode) override;
    void StretchBlitMirrored(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                             const Rect& theClipRect, const Color& theColor, int theDrawMode,
                             bool fastStretch) override;

    // ---- buffer management ----
    void PurgeBits() override;
    void DeleteExtraBuffers() override;
    void ReapplyOptions() override;
    void BitsChanged() override;
    void CommitBits() override;
    void DeleteNativeData() override;
    void Create(int theWidth, int theHeight) override;
    uint32_t* GetBits() override;
    bool Palletize() override;

    // ---- surface slots ----
    virtual void SetVideoMemory(bool wantVideoMemory);
    virtual bool ApplySurfaceColourKey();
    virtual void SurfaceFillRect(const Rect& theRect, const Color& theColor);
    virtual void SurfaceFillRectAdditive(const Rect& theRect, const Color& theColor);
    virtual void SurfaceBlit(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                             const Color& theColor);
    virtual void SurfaceBlitAdditive(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                                     const Color& theColor);
    virtual void SurfaceDrawLine(double theStartX, double theStartY, double theEndX,
                                 double theEndY, const Color& theColor);
    virtual void SurfaceDrawLineAdditive(double theStartX, double theStartY, double theEndX,
                                         double theEndY, const Color& theColor);
    virtual void SurfaceDrawLineAA(double theStartX, double theStartY, double theEndX,
                                   double theEndY, const Color& theColor);
    // The additive anti-aliased surface line draws nothing.
    virtual void SurfaceDrawLineAAAdditive(double theStartX, double theStartY, double theEndX,
                                           double theEndY, const Color& theColor);
    virtual void SurfaceBlitMirrored(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                                     const Color& theColor);
    virtual void SurfaceBlitMirroredAdditive(Image* theImage, int theX, int theY,
                                             const Rect& theSrcRect, const Color& theColor);
    virtual bool LockSurface();
    virtual bool UnlockSurface();
    virtual void SetSurface(const std::shared_ptr<plat::Surface>& theSurface);

    // The surface, made from the bits when missing (null when that fails).
    plat::Surface* GetSurface();
    bool CreateSurfaceFromBits();
    void DeleteSurface();
    void DropMemoryCopies();
    static bool CalcMirroredStretchRects(const Rect& theSrcRect, const Rect& theClipRect,
                                         const Rect& theDestRect, DRect& theClippedSrc,
                                         Rect& theClippedDest);

    DDInterface* mDDInterface = nullptr;
    std::shared_ptr<plat::Surface> mSurface;
    bool mAdopted = false;       // adopted surface: never released or rebuilt by buffer management
    bool mVideoOnly = false;    // software never locks, reads or draws this surface
    bool mWantVideoMemory = false;  // make the surface in video memory
    bool mWantSurface = false;   // a surface is wanted (image without alpha)
    int mLockCount = 0;
    plat::SurfaceDesc mLockedSurfaceDesc;

    // The display is in 3D mode and this image's surface is its draw surface.
    bool Is3DTarget() const;
    bool IsCursorArea() const;

private:
    // A horizontal or vertical line drawn as a one-pixel fill; false for others.
    bool StraightLineAsFill(double theStartX, double theStartY, double theEndX, double theEndY,
                            const Color& theColor, int theDrawMode);
    // The display's Blt from another surface image into this surface (unlocked for the
    // copy, locked again when it was); false when the relock failed.
    bool BltFrom(DDImage* theSrc, const plat::DDRect& theFrom, const plat::DDRect& theTo);
    void SetDrawn(Image* theImage) { theImage->mDrawn = true; }
    // On the 3D target: the line goes to the renderer; true when so.
    bool LineOn3DTarget(double theStartX, double theStartY, double theEndX, double theEndY,
                        const Color& theColor, int theDrawMode);
    // Common start of both stretches (marks the source drawn, commits the bits; on the 3D target
    // the renderer draws it); true when nothing is left to draw.
    bool BeginStretch(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                      const Rect& theClipRect, const Color& theColor, int theDrawMode,
                      bool fastStretch, bool mirror);
    void StretchNearest(MemoryImage* theSrc, const Rect& theClipped, const DRect& theSrcRect,
                        const Color& theColor, int theDrawMode, bool mirrored);
};

}  // namespace Kavo
