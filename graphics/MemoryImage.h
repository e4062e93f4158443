#pragma once
// The software image: 32-bit straight-alpha ARGB bits (or a palette form),
// with derived caches in the display's format and run-length tables of the
// alpha classes. Every write into the bits is followed by BitsChanged().
#include <cstdint>

#include "graphics/Image.h"

namespace Kavo {

class KavoAppBase;
class DDInterface;
class ImageTexture;

// Guard word written after the last pixel of every bits allocation.
constexpr uint32_t kBitsGuardWord = 0x4BEEFADE;

// Channel layout of the display's pixels, the target of the native caches.
struct NativeFormat {
    int mBitsPerPixel = 32;
    uint32_t mRedMask = 0x00FF0000, mGreenMask = 0x0000FF00, mBlueMask = 0x000000FF;
    int mRedBits = 8, mGreenBits = 8, mBlueBits = 8;
    int mRedShift = 16, mGreenShift = 8, mBlueShift = 0;
};

// The pixel layout the native caches are built for; ARGB 8888 without a display.
NativeFormat GetNativeFormat(const DDInterface* theDisplay);
// A straight-alpha ARGB pixel as a premultiplied native word (alpha in the top byte).
uint32_t NativeFromPixel(uint32_t thePixel, const NativeFormat& theFormat);
// The premultiplication undone: a native word back to straight-alpha ARGB.
uint32_t PixelFromNative(uint32_t theNative, const NativeFormat& theFormat);

class MemoryImage : public Image {
public:
    // Texture hint bits (resource words "minsubdivide", "a4r4g4b4", "a8r8g8b8").
    enum { TextureHint_MinSubdivide = 1, TextureHint_A4R4G4B4 = 4, TextureHint_A8R8G8B8 = 8 };

    MemoryImage();
    explicit MemoryImage(KavoAppBase* theApp);
    MemoryImage(const MemoryImage& theImage);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // --- drawing slots (software renderer) ---
    void FillRect(const Rect& theRect, const Color& theColor, int theDrawMode) override;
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

    // --- buffer management ---
    virtual uint32_t* GetNativeAlphaData(DDInterface* theDisplay);
    virtual uint8_t* GetRLAlphaData();
    virtual uint8_t* GetRLAdditiveData(DDInterface* theDisplay);
    virtual void PurgeBits();
    virtual void DeleteSWBuffers();
    virtual void Delete3DBuffers();
    virtual void DeleteExtraBuffers();
    virtual void ReapplyOptions();
    virtual void BitsChanged();
    virtual void CommitBits();
    virtual void DeleteNativeData();
    virtual void Clear();
    virtual void SetBits(const uint32_t* theBits, int theWidth, int theHeight,
                         bool commitBits = true);
    virtual void Create(int theWidth, int theHeight);
    virtual uint32_t* GetBits();
    virtual void ForceTransAlpha(bool hasTrans, bool hasAlpha);
    virtual void SetVolatile(bool isVolatile);
    // True when the image holds the palette form afterwards.
    virtual bool Palletize();

    // --- pieces shared with the surface image ---
    // Bounds of a rotated source rect placed at (x, y), before clipping.
    static DRect CalcRotatedBlitBounds(float theX, float theY, const Rect& theSrcRect,
                                       double theRot, float theRotCenterX, float theRotCenterY);
    // Clipped destination and the matching fractional source; false when empty.
    static bool CalcStretchRects(const Rect& theDestRect, const Rect& theSrcRect,
                                 const Rect& theClipRect, Rect& theClippedDest,
                                 DRect& theClippedSrc);
    // Smooth separable resample of theSrc (S) into theDestBits over the clipped D.
    static void SlowStretchBlit(uint32_t* theDestBits, int theDestPitchWords, int theDestWidth,
                                int theDestHeight, const Rect& theClippedDest,
                                MemoryImage* theSrc, const DRect& theClippedSrc);
    // Draw through the triangle rasteriser into a surface of theSurfaceWidth x
    // theSurfaceHeight pixels, thePitch bytes per row.
    static void BlitMatrixHelper(MemoryImage* theSrc, float x, float y,
                                 const Matrix3x3& theMatrix, const Rect& theClipRect,
                                 const Color& theColor, int theDrawMode, const Rect& theSrcRect,
                                 void* theSurface, int thePitch, int thePixelFormat, bool blend,
                                 int theSurfaceWidth, int theSurfaceHeight);
    static void BlitTrianglesHelper(MemoryImage* theTexture, const TriVertex* theVertices,
                                    int theNumTriangles, const Rect& theClipRect,
                                    const Color& theColor, int theDrawMode, float tx, float ty,
                                    void* theSurface, int thePitch, int thePixelFormat,
                                    bool blend, int theSurfaceWidth, int theSurfaceHeight);
    // 0x888 when forced opaque, otherwise 0x8888.
    int GetRasterPixelFormat() const;
    // Pixel i of the current form (bits or palette), 0 when there is neither.
    uint32_t PixelAt(int theIndex) const;

    uint32_t* mBits = nullptr;  // width * height + 1 words, guard word last
    int mBitsChangedCount = 0;
    ImageTexture* mTexture = nullptr;
    int mTextureHints = 0;
    uint32_t* mColorTable = nullptr;    // 256 entries
    uint8_t* mColorIndices = nullptr;   // width * height
    int mColorTableCount = 0;           // entries of the palette that Palletize filled
    bool mForcedMode = false;
    bool mHasTrans = false;
    bool mHasAlpha = false;
    bool mIsVolatile = false;
    bool mPurgeBits = false;
    bool mWantPal = false;
    uint32_t* mNativeAlphaData = nullptr;
    uint8_t* mRLAlphaData = nullptr;
    uint8_t* mRLAdditiveData = nullptr;
    bool mBitsChanged = false;  // needs a commit
    KavoAppBase* mApp = nullptr;

protected:
    void NormalBlit(MemoryImage* theImage, int theX, int theY, const Rect& theSrcRect,
                    const Color& theColor);
    void AdditiveBlit(MemoryImage* theImage, int theX, int theY, const Rect& theSrcRect,
                      const Color& theColor);
    void NormalDrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                        const Color& theColor);
    void AdditiveDrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                          const Color& theColor);
    void NormalDrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                          const Color& theColor);
    void FastStretchBlit(MemoryImage* theImage, const Rect& theClippedDest,
                         const DRect& theClippedSrc, const Color& theColor);

    void AllocBits();
    void FreePalette();
    void FreeCaches();
    // Entries of the palette in use: those Palletize filled, all 256 when unknown.
    int PaletteEntryCount() const { return mColorTableCount > 0 ? mColorTableCount : 256; }
    bool HasPixelForm() const { return mBits != nullptr || mColorIndices != nullptr; }
};

}  // namespace Kavo
