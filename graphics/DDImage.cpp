// DDImage: the surface, its making from the bits, read-back, buffer
// management and the dispatch of the drawing slots.
#include "graphics/DDImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"

namespace Kavo {

// The base MemoryImage takes the interface's app, or gAppBase when no interface is given, and the
// image registers itself with the interface so that the interface can track it.
DDImage::DDImage(DDInterface* theDDInterface)
    : MemoryImage(theDDInterface != nullptr ? theDDInterface->mApp : gAppBase),
      mDDInterface(theDDInterface) {
    if (mDDInterface != nullptr) mDDInterface->AddImage(this);
}

// The surface is released before the image unregisters, so the interface never holds a registered
// image that still owns a surface.
DDImage::~DDImage() {
    mSurface.reset();
    if (mDDInterface != nullptr) mDDInterface->RemoveImage(this);
}

// True only in 3D mode when this image's surface is the interface's draw surface. In that case
// drawing goes through the D3D interface and locking is refused.
bool DDImage::Is3DTarget() const {
    return mDDInterface != nullptr && mDDInterface->mIs3D && mSurface &&
           mSurface == mDDInterface->mDrawSurface;
}

// Cursor-area images are the old and new cursor-area images held by the interface. In 3D mode Blit
// still draws them on the surface instead of in software.
bool DDImage::IsCursorArea() const {
    return mDDInterface != nullptr &&
           (this == mDDInterface->mOldCursorAreaImage || this == mDDInterface->mNewCursorAreaImage);
}

// Adopts an external surface. mAdopted stops DeleteSurface, PurgeBits, DeleteExtraBuffers and
// DeleteNativeData from discarding it, and makes BitsChanged write into it instead. A null surface
// leaves the old size in place.
void DDImage::SetSurface(const std::shared_ptr<plat::Surface>& theSurface) {
    mAdopted = true;
    mSurface = theSurface;
    mVideoOnly = false;
    if (mSurface) {
        mWidth = mSurface->Width();
        mHeight = mSurface->Height();
    }
}

// The surface is built from the bits on first use. The result stays null if CreateSurfaceFromBits
// fails, for example for an image with alpha.
plat::Surface* DDImage::GetSurface() {
    if (!mSurface) CreateSurfaceFromBits();
    return mSurface.get();
}

// Locks are counted: only the first lock really locks, and nested locks share the same
// mLockedSurfaceDesc. For example, two LockSurface calls followed by one UnlockSurface leave the
// surface locked. A missing surface is created first.
bool DDImage::LockSurface() {
    if (Is3DTarget()) return false;
    if (mLockCount == 0) {
        mLockedSurfaceDesc = plat::SurfaceDesc();
        if (!mSurface) CreateSurfaceFromBits();
        if (!mSurface) return false;
        if (plat::DDFailed(mSurface->Lock(mLockedSurfaceDesc, plat::LOCK_WAIT))) return false;
    }
    mLockCount++;
    return true;
}

// An unbalanced unlock returns false without touching the count. The surface is unlocked only when
// the count drops back to zero.
bool DDImage::UnlockSurface() {
    if (Is3DTarget()) return false;
    if (mLockCount <= 0) return false;
    if (--mLockCount == 0 && mSurface) mSurface->Unlock();
    return true;
}

namespace {

// 0xAARRGGBB to the display's format; the alpha byte is dropped.
struct Converter {
    // These are the display's bit width, shift and mask for each channel, copied once so that the
    // per-pixel conversion reads no members of the interface.
    int rw, gw, bw, rs, gs, bs;
    uint32_t rm, gm, bm;
    explicit Converter(const DDInterface& d)
        : rw(d.mRedBits), gw(d.mGreenBits), bw(d.mBlueBits), rs(d.mRedShift),
          gs(d.mGreenShift), bs(d.mBlueShift), rm(d.mRedMask), gm(d.mGreenMask),
          bm(d.mBlueMask) {}
    // Each 8-bit channel is shifted right until its top w bits sit at bit 0, moved up to the
    // channel's shift, and masked so that neighbouring channels and alpha fall away. For 565 red
    // (w 5, shift 11), 0xFF8040C0 >> 19 keeps 10000 at the bottom, << 11 gives 0x8000, and &
    // 0xF800 keeps 0x8000.
    uint32_t operator()(uint32_t p) const {
        return (((p >> (8 - bw)) << bs) & bm) | (((p >> (16 - gw)) << gs) & gm) |
               (((p >> (24 - rw)) << rs) & rm);
    }
};

}  // namespace

// An existing surface is reported as success. Without an interface or a known RGB depth nothing is
// made. Images with alpha never get a surface, and mWantSurface records the wish so that PurgeBits
// and ReapplyOptions can retry.
bool DDImage::CreateSurfaceFromBits() {
    if (mSurface) return true;
    if (mDDInterface == nullptr || mDDInterface->mRGBBits == 0) return false;
    CommitBits();
    if (mHasAlpha) return false;
    mWantSurface = true;
    // A palettised image expands its indices into mBits here so that the copy loops below have
    // 32-bit source pixels.
    if (mColorTable != nullptr) MemoryImage::GetBits();
    if (mWidth <= 0 || mHeight <= 0) return false;

    // The interface's recursive mutex is held for the creation and the fill, so surface creation
    // on the interface is serialised with other users of mCritSect.
    std::lock_guard<std::recursive_mutex> aLock(mDDInterface->mCritSect);
    plat::SurfaceDesc aDesc;
    aDesc.mFlags = plat::DESC_CAPS | plat::DESC_HEIGHT | plat::DESC_WIDTH;
    aDesc.mWidth = mWidth;
    aDesc.mHeight = mHeight;
    aDesc.mCaps = mWantVideoMemory ? plat::CAPS_VIDEOMEMORY : plat::CAPS_SYSTEMMEMORY;
    if (plat::DDFailed(mDDInterface->CreateSurface(aDesc, mSurface))) {
        mSurface.reset();
        return false;
    }
    // A new surface starts with no locks, so the count is reset before the one lock taken for the
    // fill.
    mLockCount = 0;
    if (!LockSurface()) {
        mSurface.reset();
        return false;
    }

    const Converter aConvert(*mDDInterface);
    const int aCount = mWidth * mHeight;
    const int aPitch = mLockedSurfaceDesc.mPitch;
    uint8_t* aPixels = static_cast<uint8_t*>(mLockedSurfaceDesc.mPixels);
    const uint32_t* aBits = mBits;
    // Only 16- and 32-bit displays are filled. For any other depth, or when mBits is null, the
    // surface is created but left unwritten, and the function still returns true.
    if (mDDInterface->mRGBBits == 16 && aBits != nullptr) {
        std::vector<uint16_t> aConverted(static_cast<size_t>(aCount));
        uint32_t aKey = 0;
        bool aFoundKey = false;
        for (int i = 0; i < aCount; i++) {
            aConverted[size_t(i)] = uint16_t(aConvert(aBits[i]));
            // The colour key starts as the converted value of the first pixel that is not fully
            // opaque, or 0 if every pixel is opaque.
            if (!aFoundKey && (aBits[i] >> 24) < 255) {
                aKey = aConverted[size_t(i)];
                aFoundKey = true;
            }
        }
        // With transparency, the key must not equal any opaque pixel's converted value. For
        // example, a clear pixel 0x00000000 and an opaque black 0xFF000000 both convert to 0. The
        // lowest 16-bit value that no visible pixel (alpha above 0) converts to is then taken. If
        // every value is used, the first key stays.
        if (mHasTrans) {
            bool aCollides = false;
            for (int i = 0; i < aCount && !aCollides; i++)
                aCollides = (aBits[i] >> 24) == 255 && aConverted[size_t(i)] == aKey;
            if (aCollides) {
                std::vector<bool> aUsed(65536, false);
                for (int i = 0; i < aCount; i++)
                    if ((aBits[i] >> 24) > 0) aUsed[aConverted[size_t(i)]] = true;
                for (uint32_t v = 0; v < 65536; v++)
                    if (!aUsed[v]) {
                        aKey = v;
                        break;
                    }
            }
            // Every pixel that is not fully opaque becomes the key, and the key is set as both the
            // low and high bound of the source colour key, so keyed blits skip those pixels.
            for (int i = 0; i < aCount; i++)
                if ((aBits[i] >> 24) < 255) aConverted[size_t(i)] = uint16_t(aKey);
            mSurface->SetColorKey(aKey, aKey);
        }
        // Rows are copied one at a time because the surface pitch may be wider than mWidth * 2
        // bytes.
        for (int y = 0; y < mHeight; y++)
            std::memcpy(aPixels + size_t(y) * size_t(aPitch), &aConverted[size_t(y) * size_t(mWidth)],
                        size_t(mWidth) * 2);
    } else if (mDDInterface->mRGBBits == 32 && aBits != nullptr) {
        // In 32-bit mode the key is taken from the first non-opaque pixel's raw value. The
        // collision check compares it with the low 24 bits of each opaque pixel, and the search
        // walks all 2^24 values using a bitmap of about 2 MB.
        uint32_t aKey = 0;
        if (mHasTrans) {
            for (int i = 0; i < aCount; i++)
                if ((aBits[i] >> 24) < 255) {
                    aKey = aBits[i];
                    break;
                }
            bool aCollides = false;
            for (int i = 0; i < aCount && !aCollides; i++)
                aCollides = (aBits[i] >> 24) == 255 && (aBits[i] & 0xFFFFFF) == aKey;
            if (aCollides) {
                std::vector<bool> aUsed(1u << 24, false);
                for (int i = 0; i < aCount; i++)
                    if ((aBits[i] >> 24) > 0) aUsed[aBits[i] & 0xFFFFFF] = true;
                for (uint32_t v = 0; v < (1u << 24); v++)
                    if (!aUsed[v]) {
                        aKey = v;
                        break;
                    }
            }
            mSurface->SetColorKey(aKey, aKey);
        }
        for (int y = 0; y < mHeight; y++) {
            uint32_t* aRow = reinterpret_cast<uint32_t*>(aPixels + size_t(y) * size_t(aPitch));
            const uint32_t* aSrc = aBits + size_t(y) * size_t(mWidth);
            for (int x = 0; x < mWidth; x++)
                aRow[x] = (mHasTrans && (aSrc[x] >> 24) < 255) ? aKey : aConvert(aSrc[x]);
        }
    }
    // This balances the LockSurface call above. The surface is kept as the image's pixel data.
    UnlockSurface();
    return true;
}

// Memory bits win if they exist. Without a surface the base class supplies them. A video-only
// surface is not read, and the result is null.
uint32_t* DDImage::GetBits() {
    if (mBits != nullptr) return mBits;
    if (!mSurface) return MemoryImage::GetBits();
    if (mVideoOnly || mDDInterface == nullptr || !LockSurface()) return nullptr;
    AllocBits();
    const DDInterface& d = *mDDInterface;
    const int aBpp = mLockedSurfaceDesc.mFormat.mBitsPerPixel;
    const uint8_t* aPixels = static_cast<const uint8_t*>(mLockedSurfaceDesc.mPixels);
    for (int y = 0; y < mHeight; y++) {
        const uint8_t* aRow = aPixels + size_t(y) * size_t(mLockedSurfaceDesc.mPitch);
        for (int x = 0; x < mWidth; x++) {
            uint32_t p;
            if (aBpp == 16) {
                uint16_t v;
                std::memcpy(&v, aRow + size_t(x) * 2, 2);
                p = v;
            } else {
                std::memcpy(&p, aRow + size_t(x) * 4, 4);
            }
            // Each field is shifted down to bit 0 and then up so that its top bit becomes bit 7,
            // and & 0xFF drops the other channels. With 565, red 0x1F gives 0xF8 and the low three
            // bits stay zero. Alpha is always set to opaque.
            uint32_t r = ((p >> d.mRedShift) << (8 - d.mRedBits)) & 0xFF;
            uint32_t g = ((p >> d.mGreenShift) << (8 - d.mGreenBits)) & 0xFF;
            uint32_t b = ((p >> d.mBlueShift) << (8 - d.mBlueBits)) & 0xFF;
            mBits[size_t(y) * size_t(mWidth) + size_t(x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    UnlockSurface();
    return mBits;
}

// An adopted surface is never dropped. When no colour table, bits or texture would hold the image,
// the pixels are read back first so that the content survives the drop.
void DDImage::DeleteSurface() {
    if (!mSurface || mAdopted) return;
    if (mColorTable == nullptr && mBits == nullptr && mTexture == nullptr) GetBits();
    mSurface.reset();
    mLockCount = 0;
}

// After drawing straight onto the surface, the memory bits, caches and palette no longer match it,
// so they are freed. A later GetBits reads the pixels back from the surface.
void DDImage::DropMemoryCopies() {
    delete[] mBits;
    mBits = nullptr;
    FreeCaches();
    FreePalette();
}

// GetBits saves the pixels before the surface is dropped, so the next CreateSurfaceFromBits
// rebuilds the surface in the newly chosen memory pool.
void DDImage::SetVideoMemory(bool wantVideoMemory) {
    if (wantVideoMemory == mWantVideoMemory) return;
    mWantVideoMemory = wantVideoMemory;
    GetBits();
    DeleteSurface();
}

// The result is the mVideoOnly flag once a surface exists, and false when no surface can be made.
bool DDImage::ApplySurfaceColourKey() {
    if (!CreateSurfaceFromBits()) return false;
    return mVideoOnly;
}

// ---------------------------------------------------------------- buffer management

void DDImage::PurgeBits() {
    // An adopted surface keeps its bits. mPurgeBits is remembered so that ReapplyOptions can purge
    // again later.
    if (mAdopted) return;
    mPurgeBits = true;
    CommitBits();
    // In 3D mode the surface's pixels are pulled into memory before the surface is dropped, and
    // the base class then purges as usual.
    if (mDDInterface != nullptr && mDDInterface->mIs3D) {
        if (mSurface) {
            GetBits();
            mSurface.reset();
        }
        MemoryImage::PurgeBits();
        return;
    }
    // Otherwise, once a surface exists it becomes the only copy, and the bits and palette are
    // freed. If no surface can be made, the base class purge applies.
    if (mWantSurface && CreateSurfaceFromBits()) {
        delete[] mBits;
        mBits = nullptr;
        FreePalette();
    } else {
        MemoryImage::PurgeBits();
    }
}

// The software and 3D buffers go first. DeleteSurface then reads the pixels back if no other copy
// remains.
void DDImage::DeleteExtraBuffers() {
    if (mAdopted) return;
    MemoryImage::DeleteSWBuffers();
    MemoryImage::Delete3DBuffers();
    DeleteSurface();
}

// The order matters: Palletize drops the surface and PurgeBits may rebuild it, so the final
// CreateSurfaceFromBits restores a surface whenever one is wanted.
void DDImage::ReapplyOptions() {
    if (mWantPal) Palletize();
    if (mPurgeBits) PurgeBits();
    if (mWantSurface) CreateSurfaceFromBits();
}

// A surface that is not adopted is now stale, so it is dropped and rebuilt from the bits on
// demand.
void DDImage::BitsChanged() {
    MemoryImage::BitsChanged();
    if (!mSurface) return;
    if (!mAdopted) {
        mSurface.reset();
        mLockCount = 0;
        return;
    }
    // An adopted surface stays: the changed bits are written into it.
    if (mBits == nullptr || mDDInterface == nullptr || mVideoOnly || !LockSurface()) return;
    // The bits are converted and written into the adopted surface, clipped to the smaller of the
    // image size and the surface size. Any depth other than 16 is written as 4 bytes per pixel.
    const Converter aConvert(*mDDInterface);
    uint8_t* aPixels = static_cast<uint8_t*>(mLockedSurfaceDesc.mPixels);
    const int aBpp = mLockedSurfaceDesc.mFormat.mBitsPerPixel;
    const int aWidth = std::min(mWidth, mSurface->Width()), aHeight = std::min(mHeight, mSurface->Height());
    for (int y = 0; y < aHeight; y++) {
        uint8_t* aRow = aPixels + size_t(y) * size_t(mLockedSurfaceDesc.mPitch);
        for (int x = 0; x < aWidth; x++) {
            uint32_t v = aConvert(mBits[size_t(y) * size_t(mWidth) + size_t(x)]);
            if (aBpp == 16) {
                uint16_t w = uint16_t(v);
                std::memcpy(aRow + size_t(x) * 2, &w, 2);
            } else {
                std::memcpy(aRow + size_t(x) * 4, &v, 4);
            }
        }
    }
    UnlockSurface();
}

// While a surface exists, the base class commit is skipped.
void DDImage::CommitBits() {
    if (mSurface) return;
    MemoryImage::CommitBits();
}

void DDImage::DeleteNativeData() {
    if (mAdopted) return;
    // A pixel copy is secured, reading back from the surface if needed, before the native alpha
    // data, the run-length additive data and the surface are freed.
    if (mBits == nullptr && mColorIndices == nullptr) GetBits();
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
    DeleteSurface();
}

// The old bits are freed and the new size recorded. BitsChanged drops a surface that is not
// adopted, so the next surface is built at the new size.
void DDImage::Create(int theWidth, int theHeight) {
    delete[] mBits;
    mBits = nullptr;
    mWidth = theWidth;
    mHeight = theHeight;
    BitsChanged();
}

bool DDImage::Palletize() {
    bool aResult = MemoryImage::Palletize();
    // After a successful Palletize a colour table exists, so DeleteSurface drops the surface
    // without reading it back.
    if (aResult) DeleteSurface();
    return aResult;
}

// ---------------------------------------------------------------- dispatch

namespace {
// Software drawing is used when there is no interface, when the image has alpha or transparency
// that the surface does not carry, or in 3D mode.
bool SoftwareFor(const DDImage& theImage) {
    return theImage.mDDInterface == nullptr || theImage.mHasAlpha || theImage.mHasTrans ||
           theImage.mDDInterface->mIs3D;
}
}  // namespace

bool DDImage::FillConvexPolygon3D(const Point* theVertices, int theNumVertices,
                                  const Rect& theClipRect, const Color& theColor, int theDrawMode,
                                  int theTransX, int theTransY) {
    // Only the 3D renderer fills polygons itself; elsewhere the caller scan-converts.
    if (!Is3DTarget()) return false;
    // Returning false elsewhere tells the caller to do the scan conversion itself.
    mDDInterface->mD3DInterface->FillPolygon(theVertices, theNumVertices, &theClipRect, theColor,
                                             theDrawMode, theTransX, theTransY);
    return true;
}

void DDImage::FillRect(const Rect& theRect, const Color& theColor, int theDrawMode) {
    if (Is3DTarget()) {
        mDDInterface->mD3DInterface->FillRect(theRect, theColor, theDrawMode);
        return;
    }
    CommitBits();
    if (SoftwareFor(*this)) {
        MemoryImage::FillRect(theRect, theColor, theDrawMode);
        return;
    }
    // Only normal and additive modes touch the surface. Other modes leave it as it was, but the
    // memory copies are still dropped.
    if (theDrawMode == DRAWMODE_NORMAL) SurfaceFillRect(theRect, theColor);
    else if (theDrawMode == DRAWMODE_ADDITIVE) SurfaceFillRectAdditive(theRect, theColor);
    if (mSurface) DropMemoryCopies();
}

void DDImage::ClearRect(const Rect& theRect) {
    if (Is3DTarget()) {  // an opaque black fill through the renderer
        // Clearing means an opaque black fill, both through the renderer and on the surface.
        mDDInterface->mD3DInterface->FillRect(theRect, Color(0, 0, 0, 255), DRAWMODE_NORMAL);
        return;
    }
    CommitBits();
    if (SoftwareFor(*this)) {
        MemoryImage::ClearRect(theRect);
        return;
    }
    SurfaceFillRect(theRect, Color(0, 0, 0, 255));
    if (mSurface) DropMemoryCopies();
}

bool DDImage::StraightLineAsFill(double theStartX, double theStartY, double theEndX,
                                 double theEndY, const Color& theColor, int theDrawMode) {
    // Coordinates are truncated. An exactly horizontal or vertical line becomes a one-pixel-wide
    // rectangle that includes both ends; for example, (2,5) to (7,5) gives Rect(2,5,6,1). FillRect
    // then handles commit, dispatch and the dropping of memory copies.
    int x1 = int(theStartX), y1 = int(theStartY), x2 = int(theEndX), y2 = int(theEndY);
    if (theStartY == theEndY) {
        FillRect(Rect(std::min(x1, x2), y1, std::abs(x2 - x1) + 1, 1), theColor, theDrawMode);
        return true;
    }
    if (theStartX == theEndX) {
        FillRect(Rect(x1, std::min(y1, y2), 1, std::abs(y2 - y1) + 1), theColor, theDrawMode);
        return true;
    }
    return false;
}

bool DDImage::LineOn3DTarget(double theStartX, double theStartY, double theEndX, double theEndY,
                             const Color& theColor, int theDrawMode) {
    if (!Is3DTarget()) return false;
    mDDInterface->mD3DInterface->DrawLine(theStartX, theStartY, theEndX, theEndY, theColor,
                                          theDrawMode);
    return true;
}

void DDImage::DrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                       const Color& theColor, int theDrawMode) {
    // The order of checks is: the 3D renderer first, then software, then straight lines as fills,
    // and only then the surface's own line drawing.
    if (LineOn3DTarget(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode)) return;
    if (SoftwareFor(*this)) {
        MemoryImage::DrawLine(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode);
        return;
    }
    if (StraightLineAsFill(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode)) return;
    CommitBits();
    if (theDrawMode == DRAWMODE_NORMAL)
        SurfaceDrawLine(theStartX, theStartY, theEndX, theEndY, theColor);
    else if (theDrawMode == DRAWMODE_ADDITIVE)
        SurfaceDrawLineAdditive(theStartX, theStartY, theEndX, theEndY, theColor);
    if (mSurface) DropMemoryCopies();
}

void DDImage::DrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                         const Color& theColor, int theDrawMode) {
    // The antialiased path follows the same order as DrawLine. Straight lines are filled and so
    // are not antialiased.
    if (LineOn3DTarget(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode)) return;
    if (SoftwareFor(*this)) {
        MemoryImage::DrawLineAA(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode);
        return;
    }
    if (StraightLineAsFill(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode)) return;
    CommitBits();
    if (theDrawMode == DRAWMODE_NORMAL)
        SurfaceDrawLineAA(theStartX, theStartY, theEndX, theEndY, theColor);
    else if (theDrawMode == DRAWMODE_ADDITIVE)
        SurfaceDrawLineAAAdditive(theStartX, theStartY, theEndX, theEndY, theColor);
    if (mSurface) DropMemoryCopies();
}

void DDImage::SurfaceDrawLineAAAdditive(double, double, double, double, const Color&) {}

void DDImage::FillSpansWithCoverage(const Span* theSpans, int theSpanCount, const Color& theColor,
                                    int theDrawMode, const uint8_t* theCoverage, int theCoverX,
                                    int theCoverY, int theCoverPitch) {
    // Each span is one row high. On a 3D target the bounding box of the spans is found, for
    // example spans (10,20,w5) and (8,21,w4) give x 8..15 and y 20..22, so a 7 x 2 image.
    if (theSpanCount <= 0 || theSpans == nullptr || theCoverage == nullptr) return;
    if (Is3DTarget()) {
        int aMinX = theSpans[0].mX, aMinY = theSpans[0].mY;
        int aMaxX = aMinX + theSpans[0].mWidth, aMaxY = aMinY + 1;
        for (int i = 1; i < theSpanCount; i++) {
            aMinX = std::min(aMinX, theSpans[i].mX);
            aMinY = std::min(aMinY, theSpans[i].mY);
            aMaxX = std::max(aMaxX, theSpans[i].mX + theSpans[i].mWidth);
            aMaxY = std::max(aMaxY, theSpans[i].mY + 1);
        }
        // The spans and the coverage origin are moved by the same offset. The temporary image is
        // rendered in software with alpha, and Blit then hands it to the renderer.
        std::vector<Span> aMoved(theSpans, theSpans + theSpanCount);
        for (Span& s : aMoved) {
            s.mX -= aMinX;
            s.mY -= aMinY;
        }
        MemoryImage aTemp(mApp);
        aTemp.Create(aMaxX - aMinX, aMaxY - aMinY);
        aTemp.ForceTransAlpha(true, true);
        aTemp.FillSpansWithCoverage(aMoved.data(), theSpanCount, theColor, theDrawMode,
                                    theCoverage, theCoverX - aMinX, theCoverY - aMinY,
                                    theCoverPitch);
        Blit(&aTemp, aMinX, aMinY, Rect(0, 0, aTemp.mWidth, aTemp.mHeight), Color::White,
             theDrawMode);
        return;
    }
    // Only 16- and 32-bit surfaces are blended. Other depths still unlock and drop the memory
    // copies.
    if (mDDInterface == nullptr || mVideoOnly || !LockSurface()) return;
    const int aBpp = mLockedSurfaceDesc.mFormat.mBitsPerPixel;
    if (aBpp == 16 || aBpp == 32) {
        const uint32_t aMasks[3] = {mLockedSurfaceDesc.mFormat.mRedMask,
                                    mLockedSurfaceDesc.mFormat.mGreenMask,
                                    mLockedSurfaceDesc.mFormat.mBlueMask};
        const uint32_t aChannels[3] = {uint32_t(theColor.mRed), uint32_t(theColor.mGreen),
                                       uint32_t(theColor.mBlue)};
        uint32_t C = 0;
        // Each channel is scaled into its field as mask * value >> 8, masked. For example, 32-bit
        // red at 128 gives 0xFF0000 * 128 >> 8 = 0x800000.
        for (int k = 0; k < 3; k++) C += ((aMasks[k] * aChannels[k]) >> 8) & aMasks[k];
        const uint32_t aAlpha = uint32_t(theColor.mAlpha);
        uint8_t* aPixels = static_cast<uint8_t*>(mLockedSurfaceDesc.mPixels);
        const int aPitch = mLockedSurfaceDesc.mPitch;
        for (int i = 0; i < theSpanCount; i++) {
            const Span& s = theSpans[i];
            for (int x = s.mX; x < s.mX + s.mWidth; x++) {
                uint32_t c = theCoverage[(s.mY - theCoverY) * theCoverPitch + (x - theCoverX)];
                // A = (coverage + 1) * alpha >> 8 lies between 0 and 255. Each field is mixed as
                // (src * A + dst * (256 - A)) >> 8, and even 0xFF0000 * 256 still fits in 32 bits.
                uint32_t A = ((c + 1) * aAlpha) >> 8;
                uint8_t* aAt = aPixels + ptrdiff_t(s.mY) * aPitch + ptrdiff_t(x) * (aBpp / 8);
                uint32_t d = 0;
                std::memcpy(&d, aAt, size_t(aBpp / 8));
                uint32_t aOut = 0;
                for (uint32_t M : aMasks) aOut += (((C & M) * A + (d & M) * (256 - A)) >> 8) & M;
                std::memcpy(aAt, &aOut, size_t(aBpp / 8));
            }
        }
    }
    UnlockSurface();
    DropMemoryCopies();
}

void DDImage::Blit(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                   const Color& theColor, int theDrawMode) {
    if (theImage == nullptr) return;
    SetDrawn(theImage);
    // On a 3D target a DDImage source with a surface, drawn in normal mode with white and no
    // alpha, is copied by a surface Blt with its x/y/width/height rectangles turned into edges.
    // Other MemoryImage sources go to the renderer, and any other Image type draws nothing.
    if (Is3DTarget()) {
        DDImage* aSrc = dynamic_cast<DDImage*>(theImage);
        if (aSrc != nullptr && aSrc->mSurface && theDrawMode == DRAWMODE_NORMAL &&
            theColor == Color::White && !aSrc->mHasAlpha) {
            BltFrom(aSrc,
                    {theSrcRect.mX, theSrcRect.mY, theSrcRect.mX + theSrcRect.mWidth,
                     theSrcRect.mY + theSrcRect.mHeight},
                    {theX, theY, theX + theSrcRect.mWidth, theY + theSrcRect.mHeight});
            return;
        }
        if (MemoryImage* aMemSrc = dynamic_cast<MemoryImage*>(theImage))
            mDDInterface->mD3DInterface->DrawImage(aMemSrc, float(theX), float(theY), theSrcRect,
                                                   theColor, theDrawMode, false);
        return;
    }
    CommitBits();
    // Cursor-area images are the only ones drawn on the surface in 3D mode. Everything else in 3D
    // mode, and any target with alpha or transparency, is drawn in software.
    if (mDDInterface == nullptr || mHasAlpha || mHasTrans ||
        (mDDInterface->mIs3D && !IsCursorArea())) {
        MemoryImage::Blit(theImage, theX, theY, theSrcRect, theColor, theDrawMode);
        return;
    }
    if (theDrawMode == DRAWMODE_NORMAL) SurfaceBlit(theImage, theX, theY, theSrcRect, theColor);
    else if (theDrawMode == DRAWMODE_ADDITIVE)
        SurfaceBlitAdditive(theImage, theX, theY, theSrcRect, theColor);
    if (mSurface) DropMemoryCopies();
}

// The surface is unlocked for the Blt and locked again afterwards, which refreshes
// mLockedSurfaceDesc because the pixel pointer may change. The result reflects only the relock,
// and a source with transparency blits with its colour key.
bool DDImage::BltFrom(DDImage* theSrc, const plat::DDRect& theFrom, const plat::DDRect& theTo) {
    const bool aWasLocked = mLockCount > 0;
    if (aWasLocked) mSurface->Unlock();
    mSurface->Blt(&theTo, theSrc->mSurface.get(), &theFrom,
                  plat::BLT_WAIT | (theSrc->mHasTrans ? plat::BLT_KEYSRC : 0));
    if (!aWasLocked) return true;
    return !plat::DDFailed(mSurface->Lock(mLockedSurfaceDesc, plat::LOCK_WAIT));
}

void DDImage::BlitF(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                    const Rect& theClipRect, const Color& theColor, int theDrawMode) {
    if (Is3DTarget()) {
        SetDrawn(theImage);
        MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage);
        if (aSrc == nullptr) return;
        // The placed source rectangle is clipped. If it lies fully inside the clip it is drawn
        // whole, if partly inside it is drawn with the clip, and if fully outside nothing is
        // drawn.
        const DRect aPlaced(theX, theY, theSrcRect.mWidth, theSrcRect.mHeight);
        const DRect aCut = aPlaced.Intersection(
            DRect(theClipRect.mX, theClipRect.mY, theClipRect.mWidth, theClipRect.mHeight));
        if (aCut == aPlaced)
            mDDInterface->mD3DInterface->DrawImage(aSrc, theX, theY, theSrcRect, theColor,
                                                   theDrawMode, true);
        else if (aCut.mWidth > 0 && aCut.mHeight > 0)
            mDDInterface->mD3DInterface->DrawImageF(aSrc, theX, theY, theSrcRect, theClipRect,
                                                    theColor, theDrawMode);
        return;
    }
    // Outside the 3D target this hands off to BlitRotated, with zero for its last three arguments.
    BlitRotated(theImage, theX, theY, theSrcRect, theClipRect, theColor, theDrawMode, 0, 0, 0);
}

namespace {
// Any 32-bit format counts as 0x888 whatever its masks. Only exact 565 and 555 masks are
// recognised for 16-bit, and 0 means the raster helpers are skipped.
int RasterFormatOf(const plat::SurfaceDesc& d) {
    if (d.mFormat.mBitsPerPixel == 32) return 0x888;
    if (d.mFormat.mRedMask == 0xF800 && d.mFormat.mGreenMask == 0x07E0 && d.mFormat.mBlueMask == 0x001F)
        return 0x565;
    if (d.mFormat.mRedMask == 0x7C00 && d.mFormat.mGreenMask == 0x03E0 && d.mFormat.mBlueMask == 0x001F)
        return 0x555;
    return 0;
}
}  // namespace

void DDImage::BlitMatrix(Image* theImage, float x, float y, const Matrix3x3& theMatrix,
                         const Rect& theClipRect, const Color& theColor, int theDrawMode,
                         const Rect& theSrcRect, bool blend) {
    if (theImage == nullptr) return;
    SetDrawn(theImage);
    MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theImage);
    if (Is3DTarget()) {
        if (aSrc != nullptr)
            mDDInterface->mD3DInterface->DrawImageMatrix(aSrc, &theClipRect, theColor, theDrawMode,
                                                         theSrcRect, theMatrix, blend, x, y, true);
        return;
    }
    // The surface is rasterised into directly while it is locked. The memory copies are dropped
    // even when the format was not recognised and nothing was drawn.
    if (aSrc == nullptr || mVideoOnly || !LockSurface()) return;
    int aFormat = RasterFormatOf(mLockedSurfaceDesc);
    if (aFormat != 0)
        MemoryImage::BlitMatrixHelper(aSrc, x, y, theMatrix, theClipRect, theColor, theDrawMode,
                                      theSrcRect, mLockedSurfaceDesc.mPixels,
                                      mLockedSurfaceDesc.mPitch, aFormat, blend, mWidth, mHeight);
    UnlockSurface();
    DropMemoryCopies();
}

void DDImage::BlitTriangles(Image* theTexture, const TriVertex* theVertices, int theNumTriangles,
                            const Rect& theClipRect, const Color& theColor, int theDrawMode,
                            float tx, float ty, bool blend) {
    if (theTexture == nullptr) return;
    SetDrawn(theTexture);
    MemoryImage* aSrc = dynamic_cast<MemoryImage*>(theTexture);
    if (Is3DTarget()) {
        if (aSrc != nullptr)
            mDDInterface->mD3DInterface->DrawTriangles(theVertices, theNumTriangles, theColor,
                                                       theDrawMode, aSrc, blend, tx, ty);
        return;
    }
    // The triangles are rasterised into the locked surface as in BlitMatrix, and are drawn only
    // for the 888, 565 and 555 formats.
    if (aSrc == nullptr || mVideoOnly || !LockSurface()) return;
    int aFormat = RasterFormatOf(mLockedSurfaceDesc);
    if (aFormat != 0)
        MemoryImage::BlitTrianglesHelper(aSrc, theVertices, theNumTriangles, theClipRect, theColor,
                                         theDrawMode, tx, ty, mLockedSurfaceDesc.mPixels,
                                         mLockedSurfaceDesc.mPitch, aFormat, blend, mWidth, mHeight);
    UnlockSurface();
    DropMemoryCopies();
}

}  // namespace Kavo
