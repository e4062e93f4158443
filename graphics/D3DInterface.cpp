/*
 * Draws 2D images, lines, rectangles and polygons through a transformed-vertex 3D device, working
 * on the surfaces a DDInterface already owns. Init takes the display's surfaces and creates the
 * device, whose reported limits and formats are copied into the global texture settings. Every
 * draw call first runs StartScene, which begins a scene lazily and sets the fixed blend, filter
 * and addressing states once per scene until FinishScene ends it. Images get textures on demand
 * through PrepareImageTexture, and each one is kept in mImageSet under the display's lock so
 * ReleaseAll and RemoveImageTexture free each texture once. Failed results go through
 * CheckD3DResult, and polygons with a clip rectangle are cut against its four edges by
 * ClipVertexList passes before drawing.
 */
#include "graphics/D3DInterface.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "graphics/DDInterface.h"
#include "graphics/ImageTexture.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

// Text of the latest failure as "context: error name"; Init and FinishScene clear it.
std::string gLast3DError;
// Set to 1 when StartScene cannot bind the draw surface and back to 0 once it can.
uint8_t gDeviceLost = 0;
// The filter SetFiltering last chose (0 point, 1 linear); CreateDevice and StartScene reset it to
// 0 because they set point filtering on the device.
uint8_t gLinearFilter = 0;

namespace {

// Guards the set of messages already written, so a failure repeated every frame reaches the
// registry once per distinct text until ResetD3DErrorLog empties it.
std::mutex gErrorLogLock;
std::set<std::string> gErrorsWritten;

// The application's registry value "Test3D\RuntimeError".
void WriteRuntimeError(const std::string& theText) {
    if (gAppBase != nullptr) gAppBase->RegistryWriteString("Test3D\\RuntimeError", theText);
}

bool AppMinimized() { return gAppBase != nullptr && gAppBase->mMinimized; }

uint32_t Pack(const Color& c) { return c.ToInt(); }

}  // namespace

// True means the call failed and was recorded, which lets callers write "if (CheckD3DResult(...))
// return false"; success returns false and leaves gLast3DError alone.
bool CheckD3DResult(plat::DDResult theResult, const char* theContext) {
    if (!plat::DDFailed(theResult)) return false;
    gLast3DError = std::string(theContext) + ": " + GetDirectXErrorName(theResult);
    bool aNew;
    {
        std::lock_guard<std::mutex> aLock(gErrorLogLock);
        aNew = gErrorsWritten.insert(gLast3DError).second;
    }
    // Writing happens after the lock is released; a repeat of an already written text only updates
    // gLast3DError.
    if (aNew) WriteRuntimeError(gLast3DError);
    return true;
}

void ResetD3DErrorLog() {
    std::lock_guard<std::mutex> aLock(gErrorLogLock);
    gErrorsWritten.clear();
}

// ---- clip lists ----

ClipVertexList::~ClipVertexList() {
    // The inline room belongs to the object and is never freed; only a heap buffer from Add is.
    if (mData != mInline) delete[] mData;
}

void ClipVertexList::Add(const plat::TLVertex& theVertex) {
    // When full, capacity doubles: the vertices are copied to a new heap buffer and the old one is
    // freed unless it was the inline room, so appends stay cheap on average.
    if (mSize == mCapacity) {
        plat::TLVertex* aData = new plat::TLVertex[size_t(mCapacity) * 2];
        std::copy(mData, mData + mSize, aData);
        if (mData != mInline) delete[] mData;
        mData = aData;
        mCapacity *= 2;
    }
    mData[mSize++] = theVertex;
}

void ClipVertexList::Swap(ClipVertexList& theOther) {
    // Copy through a temporary: either side may use its inline room.
    ClipVertexList aTemp;
    for (int i = 0; i < mSize; i++) aTemp.Add(mData[i]);
    Clear();
    for (int i = 0; i < theOther.mSize; i++) Add(theOther.mData[i]);
    theOther.Clear();
    for (int i = 0; i < aTemp.mSize; i++) theOther.Add(aTemp.mData[i]);
}

namespace {

// CLIP_V and any other value read v.
float Component(const plat::TLVertex& v, ClipComponent c) {
    switch (c) {
        case CLIP_X: return v.x;
        case CLIP_Y: return v.y;
        case CLIP_Z: return v.z;
        case CLIP_U: return v.u;
        default: return v.v;
    }
}

// One clipping pass against the line where the component equals theLimit: Min keeps vertices at or
// above it, Max keeps those below it. Each edge runs from the previous vertex a (wrapping from the
// last) to b, adding the crossing point when they differ in side and b when b is inside. Example,
// Min on x at 5 for (0,0),(10,0),(10,10): the result is (5,5),(5,0),(10,0),(10,10).
template <bool Min>
void ClipPolygon(ClipVertexList& theList, ClipComponent theComponent, float theLimit) {
    // An empty or one-vertex list is left exactly as it is.
    if (theList.Size() < 2) return;
    auto inside = [&](const plat::TLVertex& v) {
        return Min ? Component(v, theComponent) >= theLimit : Component(v, theComponent) < theLimit;
    };
    ClipVertexList anOut;
    const int n = theList.Size();
    for (int i = 0; i < n; i++) {
        const plat::TLVertex& a = theList[(i + n - 1) % n];
        const plat::TLVertex& b = theList[i];
        const bool ina = inside(a), inb = inside(b);
        if (inb) {
            if (!ina) anOut.Add(InterpolateVertex(a, b, theComponent, theLimit));
            anOut.Add(b);
        } else if (ina) {
            anOut.Add(InterpolateVertex(a, b, theComponent, theLimit));
        }
    }
    // The result may be empty when every vertex was outside.
    theList.Swap(anOut);
}

}  // namespace

plat::TLVertex InterpolateVertex(const plat::TLVertex& a, const plat::TLVertex& b,
                                 ClipComponent theComponent, float theLimit) {
    // t is the fraction of the way from a to b where the component meets theLimit; ca 0, cb 10,
    // limit 5 gives 0.5, and equal components give 0, a copy of a.
    const float ca = Component(a, theComponent), cb = Component(b, theComponent);
    const float t = cb != ca ? (theLimit - ca) / (cb - ca) : 0;
    // Fields not blended below, such as z, come from a.
    plat::TLVertex r = a;
    r.x = a.x + (b.x - a.x) * t;
    r.y = a.y + (b.y - a.y) * t;
    r.u = a.u + (b.u - a.u) * t;
    r.v = a.v + (b.v - a.v) * t;
    // Each of the four colour bytes is blended on its own and clamped to 0..255 so a value cannot
    // spill into the neighbouring byte; equal colours are kept without work.
    if (a.diffuse != b.diffuse) {
        uint32_t c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float fa = float((a.diffuse >> shift) & 255), fb = float((b.diffuse >> shift) & 255);
            const float f = std::clamp(fa + (fb - fa) * t, 0.0f, 255.0f);
            c |= uint32_t(f) << shift;
        }
        r.diffuse = c;
    }
    return r;
}

void ClipPolygonMin(ClipVertexList& theList, ClipComponent theComponent, float theLimit) {
    ClipPolygon<true>(theList, theComponent, theLimit);
}

void ClipPolygonMax(ClipVertexList& theList, ClipComponent theComponent, float theLimit) {
    ClipPolygon<false>(theList, theComponent, theLimit);
}

// ---- life ----

D3DInterface::D3DInterface() {
    // Conservative 64-pixel square limits hold until CreateDevice reads the device's real ones.
    gMinTextureWidth = gMinTextureHeight = 64;
    gMaxTextureWidth = gMaxTextureHeight = 64;
    gMaxTextureAspectRatio = 1;
}

D3DInterface::~D3DInterface() { ReleaseAll(); }

bool D3DInterface::Init(DDInterface* theDisplay) {
    gLast3DError.clear();
    mDisplay = theDisplay;
    mDD = theDisplay->mDD7;
    mHWnd = theDisplay->mHWnd;
    mWidth = theDisplay->mWidth;
    mHeight = theDisplay->mHeight;
    mDrawSurface = theDisplay->mDrawSurface;
    // A missing draw surface is logged through the same path as a device error before Init fails.
    if (CheckD3DResult(mDrawSurface ? plat::DD_OK : plat::DDERR_INVALIDPARAMS, "Query DrawSurface"))
        return false;
    return CreateDevice();
}

void D3DInterface::ReleaseAll() {
    // The scene is ended while the device still exists.
    FinishScene();
    {
        // The lock is taken only when a display is attached; it is held across the walk so a
        // RemoveImageTexture on another thread cannot free the same texture. Each image's pointer
        // is cleared, so a later PrepareImageTexture builds a new texture.
        std::unique_lock<std::recursive_mutex> aLock;
        if (mDisplay != nullptr) aLock = std::unique_lock<std::recursive_mutex>(mDisplay->mCritSect);
        for (MemoryImage* anImage : mImageSet) {
            delete anImage->mTexture;
            anImage->mTexture = nullptr;
        }
        mImageSet.clear();
    }
    // Released from the device outward: device, 3D interface, draw surface, then the display
    // interface.
    mD3DDevice.reset();
    mD3D.reset();
    mDrawSurface.reset();
    mDD.reset();
}

bool D3DInterface::CreateDevice() {
    // Each of the three steps logs its context and makes CreateDevice return false, leaving later
    // steps undone.
    if (CheckD3DResult(plat::QueryDirect3D(mDD.get(), mD3D), "QueryInterface IID_IDirect3D7"))
        return false;
    if (CheckD3DResult(mD3D->CreateDevice(mDrawSurface, mD3DDevice),
                       "CreateDevice IID_IDirect3DHALDevice"))
        return false;
    plat::DeviceCaps3D aCaps;
    if (CheckD3DResult(mD3DDevice->GetCaps(aCaps), "")) return false;

    // A reported maximum width of 0 means no usable limits, so 64-pixel square textures are
    // assumed. Otherwise sizes are capped at 1024 (a 2048 cap becomes 1024), minimums are kept
    // within 1..1024, and an aspect ratio of 0 counts as 65536.
    if (aCaps.mMaxTextureWidth == 0) {
        gMinTextureWidth = gMinTextureHeight = gMaxTextureWidth = gMaxTextureHeight = 64;
        gMaxTextureAspectRatio = 1;
    } else {
        gMaxTextureWidth = int(std::min<uint32_t>(aCaps.mMaxTextureWidth, 1024));
        gMaxTextureHeight = int(std::min<uint32_t>(aCaps.mMaxTextureHeight, 1024));
        gMinTextureWidth = int(std::clamp<uint32_t>(aCaps.mMinTextureWidth, 1, 1024));
        gMinTextureHeight = int(std::clamp<uint32_t>(aCaps.mMinTextureHeight, 1, 1024));
        gMaxTextureAspectRatio =
            aCaps.mMaxTextureAspectRatio == 0 ? 65536 : int(std::min<uint32_t>(aCaps.mMaxTextureAspectRatio, 65536));
    }

    // Every format the device lists is added to the bitmask; 8-bit palette textures are dropped
    // unless the device can take alpha in palettes.
    gTextureFormats = 0;
    std::vector<plat::PixelFormat> aFormats;
    mD3DDevice->EnumTextureFormats(aFormats);
    for (const plat::PixelFormat& f : aFormats) gTextureFormats |= PixelFormatToTextureFormat(f);
    if (!(aCaps.mTextureCaps & plat::TEXCAPS_ALPHAPALETTE)) gTextureFormats &= ~TEXFMT_PALETTE8;

    SetupViewport();
    // Starts with the target cleared to opaque black.
    mD3DDevice->Clear(plat::CLEAR_TARGET, 0xFF000000u, 1.0f);
    gLinearFilter = 0;
    return true;
}

void D3DInterface::SetupViewport() {
    // Defaults to the whole display; with a display interface present the window's client
    // rectangle replaces it, and only width and height are written into a fresh viewport.
    int x = 0, y = 0, w = mWidth, h = mHeight;
    if (mDD) mDD->WindowClientRect(mHWnd, x, y, w, h);
    mD3DViewport = plat::Viewport3D();
    mD3DViewport.mWidth = w;
    mD3DViewport.mHeight = h;
    if (mD3DDevice) mD3DDevice->SetViewport(mD3DViewport);
}

void D3DInterface::BeginMeasure(std::vector<plat::MeasuredDraw>* draws) {
    if (mD3DDevice) mD3DDevice->BeginMeasure(draws);
}

Rect D3DInterface::EndMeasure() {
    Rect r;
    // An empty Rect is returned when there is no device or the device reports no measurement.
    if (!mD3DDevice || !mD3DDevice->EndMeasure(r.mX, r.mY, r.mWidth, r.mHeight)) return Rect();
    return r;
}

bool D3DInterface::Measuring() const { return mD3DDevice && mD3DDevice->Measuring(); }

void D3DInterface::AddMeasured(uint64_t hash, const Rect& place) {
    if (mD3DDevice) mD3DDevice->AddMeasured(hash, place.mX, place.mY, place.mWidth, place.mHeight);
}

// Null lifts every limit (an empty list is passed on); otherwise each area is cut to the viewport,
// areas left empty are dropped, and the survivors are kept in mLimits.
void D3DInterface::LimitDrawing(const std::vector<Rect>* areas) {
    mLimited = areas != nullptr;
    mLimits.clear();
    if (!mD3DDevice) return;
    const plat::Viewport3D& v = mD3DViewport;
    std::vector<plat::Viewport3D> limits;
    if (areas != nullptr)
        for (const Rect& area : *areas) {
            const Rect r = area.Intersection(Rect(v.mX, v.mY, v.mWidth, v.mHeight));
            if (r.mWidth <= 0 || r.mHeight <= 0) continue;
            mLimits.push_back(r);
            plat::Viewport3D l;
            l.mX = r.mX;
            l.mY = r.mY;
            l.mWidth = r.mWidth;
            l.mHeight = r.mHeight;
            limits.push_back(l);
        }
    // Limited to nothing: a limit no pixel is inside.
    if (mLimited && limits.empty()) {
        plat::Viewport3D none;
        none.mX = v.mX;
        none.mY = v.mY;
        none.mWidth = 1;
        none.mHeight = 0;
        limits.push_back(none);
    }
    mD3DDevice->SetLimits(limits);
}

// ---- scene and states ----

bool D3DInterface::StartScene() {
    // While minimized or without a device every draw call drops out here; a scene already begun
    // returns at once, so the states below are set once per scene.
    if (AppMinimized() || !mD3DDevice) return false;
    if (mSceneBegun) return true;
    // Failing to bind the draw surface marks the device as lost and begins no scene.
    if (CheckD3DResult(mD3DDevice->SetRenderTarget(mDrawSurface), "SetRenderTarget")) {
        gDeviceLost = 1;
        return false;
    }
    gDeviceLost = 0;
    plat::TriangleDevice& d = *mD3DDevice;
    CheckD3DResult(d.BeginScene(), "BeginScene");
    // Fixed states for 2D work: source-alpha over inverse-source-alpha blending, no lighting,
    // point filtering, texture alpha modulated by vertex alpha, clamped addressing, and no
    // dithering, specular, depth writes, depth test or culling.
    CheckD3DResult(d.SetRenderState(plat::RS_ALPHABLENDENABLE, 1), "SetRenderState ALPHABLENDENABLE");
    CheckD3DResult(d.SetRenderState(plat::RS_SRCBLEND, plat::BLEND_SRCALPHA), "SetRenderState SRCBLEND");
    CheckD3DResult(d.SetRenderState(plat::RS_DESTBLEND, plat::BLEND_INVSRCALPHA), "SetRenderState DESTBLEND");
    CheckD3DResult(d.SetRenderState(plat::RS_LIGHTING, 0), "SetRenderState LIGHTING");
    CheckD3DResult(d.SetTextureStageState(0, plat::TSS_MINFILTER, plat::FILTER_POINT), "SetTextureStageState MINFILTER");
    CheckD3DResult(d.SetTextureStageState(0, plat::TSS_MAGFILTER, plat::FILTER_POINT), "SetTextureStageState MAGFILTER");
    CheckD3DResult(d.SetTextureStageState(0, plat::TSS_MIPFILTER, plat::FILTER_POINT), "SetTextureStageState MIPFILTER");
    CheckD3DResult(d.SetTextureStageState(0, plat::TSS_ALPHAOP, plat::TOP_MODULATE), "SetTextureStageState ALPHAOP");
    CheckD3DResult(d.SetTextureStageState(0, plat::TSS_ADDRESSU, plat::TADDRESS_CLAMP), "SetTextureStageState ADDRESSU");
    CheckD3DResult(d.SetTextureStageState(0, plat::TSS_ADDRESSV, plat::TADDRESS_CLAMP), "SetTextureStageState ADDRESSV");
    CheckD3DResult(d.SetRenderState(plat::RS_DITHERENABLE, 0), "SetRenderState DITHERENABLE");
    CheckD3DResult(d.SetRenderState(plat::RS_SPECULARENABLE, 0), "SetRenderState SPECULARENABLE");
    CheckD3DResult(d.SetRenderState(plat::RS_ZWRITEENABLE, 0), "SetRenderState ZWRITEENABLE");
    CheckD3DResult(d.SetRenderState(plat::RS_ZENABLE, 0), "SetRenderState ZENABLE");
    CheckD3DResult(d.SetRenderState(plat::RS_CULLMODE, plat::CULL_NONE), "SetRenderState CULLMODE");
    mSceneBegun = true;
    // Matches the point filters just set, so SetFiltering's cache agrees with the device.
    gLinearFilter = 0;
    return true;
}

void D3DInterface::FinishScene() {
    if (!mSceneBegun) return;
    if (mD3DDevice) CheckD3DResult(mD3DDevice->EndScene(), "EndScene");
    mSceneBegun = false;
    // The next scene's failures start from an empty error text.
    gLast3DError.clear();
}

// Both blend factors are set on every call; additive keeps the destination at full weight, giving
// source times alpha plus destination.
void D3DInterface::SetBlendMode(int theDrawMode) {
    if (!mD3DDevice) return;
    CheckD3DResult(mD3DDevice->SetRenderState(plat::RS_SRCBLEND, plat::BLEND_SRCALPHA), "SetRenderState SRCBLEND");
    CheckD3DResult(mD3DDevice->SetRenderState(plat::RS_DESTBLEND, theDrawMode == DRAWMODE_ADDITIVE
                                                                      ? plat::BLEND_ONE
                                                                      : plat::BLEND_INVSRCALPHA),
                   "SetRenderState DESTBLEND");
}

void D3DInterface::SetFiltering(bool linear) {
    // Skips the three state changes when the cached filter already matches.
    if (!mD3DDevice || uint8_t(linear) == gLinearFilter) return;
    const uint32_t aValue = linear ? plat::FILTER_LINEAR : plat::FILTER_POINT;
    const char* aContext = linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
    CheckD3DResult(mD3DDevice->SetTextureStageState(0, plat::TSS_MINFILTER, aValue), aContext);
    CheckD3DResult(mD3DDevice->SetTextureStageState(0, plat::TSS_MAGFILTER, aValue), aContext);
    CheckD3DResult(mD3DDevice->SetTextureStageState(0, plat::TSS_MIPFILTER, aValue), aContext);
    gLinearFilter = uint8_t(linear);
}

// ---- textures ----

bool D3DInterface::PrepareImageTexture(MemoryImage* theImage) {
    if (theImage == nullptr) return false;
    bool isNew = false;
    // A new texture is tied to this interface and entered in mImageSet under the display's lock,
    // the same lock ReleaseAll and RemoveImageTexture take.
    if (theImage->mTexture == nullptr) {
        theImage->mTexture = new ImageTexture();
        theImage->mTexture->mInterface = this;
        isNew = true;
        std::unique_lock<std::recursive_mutex> aLock;
        if (mDisplay != nullptr) aLock = std::unique_lock<std::recursive_mutex>(mDisplay->mCritSect);
        mImageSet.insert(theImage);
    }
    ImageTexture* aTexture = theImage->mTexture;
    // Uploads when the texture has no format yet (never uploaded or failed), or the image's size,
    // change counter or texture hints differ from what was uploaded.
    if (aTexture->mFormat == TEXFMT_NONE || theImage->mWidth != aTexture->mWidth ||
        theImage->mHeight != aTexture->mHeight ||
        theImage->mBitsChangedCount != aTexture->mBitsChangedCount ||
        theImage->mTextureHints != aTexture->mTextureHints)
        aTexture->Upload(this, theImage);
    // Pixel bits are purged only after the first upload, and only when the image asks for it.
    if (isNew && theImage->mPurgeBits) theImage->PurgeBits();
    // True only when a usable texture exists after the upload.
    return aTexture->mFormat != TEXFMT_NONE;
}

void D3DInterface::RemoveImageTexture(MemoryImage* theImage) {
    if (theImage == nullptr) return;
    // Images are destroyed on the loading thread too: the texture goes under
    // the same lock as ReleaseAll's walk over the set, so it is freed once.
    std::unique_lock<std::recursive_mutex> aLock;
    if (mDisplay != nullptr) aLock = std::unique_lock<std::recursive_mutex>(mDisplay->mCritSect);
    // Checked under the lock, so when ReleaseAll has already freed the texture nothing is freed
    // twice.
    if (theImage->mTexture == nullptr) return;
    delete theImage->mTexture;
    theImage->mTexture = nullptr;
    mImageSet.erase(theImage);
}

// ---- drawing ----

void D3DInterface::DrawImage(MemoryImage* theImage, float x, float y, const Rect& theSrcRect,
                             const Color& theColor, int theDrawMode, bool bilinear) {
    if (!StartScene() || !PrepareImageTexture(theImage)) return;
    SetBlendMode(theDrawMode);
    SetFiltering(bilinear);
    // The plain path draws the texture pieces at x, y without a matrix.
    theImage->mTexture->DrawPieces(mD3DDevice.get(), x, y, theSrcRect, Pack(theColor));
}

void D3DInterface::DrawImageF(MemoryImage* theImage, float x, float y, const Rect& theSrcRect,
                              const Rect& theClipRect, const Color& theColor, int theDrawMode) {
    // Translation only, always with linear filtering and the given clip rectangle.
    Matrix3x3 m;
    m.Translate(x, y);
    DrawImageMatrix(theImage, &theClipRect, theColor, theDrawMode, theSrcRect, m, true, 0, 0, false);
}

void D3DInterface::DrawImageMirrored(MemoryImage* theImage, float x, float y, const Rect& theSrcRect,
                                     const Color& theColor, int theDrawMode, bool bilinear) {
    // Flips about the source's own width so the mirrored image still covers x .. x + width: for a
    // 32-wide source, local x 0 lands at x + 32 and local 32 at x.
    Matrix3x3 m;
    m.Translate(-float(theSrcRect.mWidth), 0);
    m.Scale(-1, 1);
    m.Translate(x, y);
    DrawImageMatrix(theImage, nullptr, theColor, theDrawMode, theSrcRect, m, bilinear, 0, 0, false);
}

void D3DInterface::DrawImageStretched(MemoryImage* theImage, const Rect& theDestRect,
                                      const Rect& theSrcRect, const Rect& theClipRect,
                                      const Color& theColor, int theDrawMode, bool fast,
                                      bool mirror) {
    // A zero-sized source would divide by zero in the scale factors, so nothing is drawn.
    if (theSrcRect.mWidth == 0 || theSrcRect.mHeight == 0) return;
    Matrix3x3 m;
    // A 64-wide destination over a 32-wide source gives a scale of 2; mirroring shifts by the
    // source width first, as in DrawImageMirrored, and fast selects point filtering.
    float sx = float(theDestRect.mWidth) / float(theSrcRect.mWidth);
    const float sy = float(theDestRect.mHeight) / float(theSrcRect.mHeight);
    if (mirror) {
        m.Translate(-float(theSrcRect.mWidth), 0);
        sx = -sx;
    }
    m.Scale(sx, sy);
    m.Translate(float(theDestRect.mX), float(theDestRect.mY));
    DrawImageMatrix(theImage, &theClipRect, theColor, theDrawMode, theSrcRect, m, !fast, 0, 0, false);
}

void D3DInterface::DrawImageRotated(MemoryImage* theImage, float x, float y, const Rect& theSrcRect,
                                    const Rect& theClipRect, const Color& theColor, int theDrawMode,
                                    double theAngle, float theCenterX, float theCenterY) {
    Matrix3x3 m;
    // Rotates about theCenterX, theCenterY: that point is moved to the origin, rotated, then
    // placed at its own position offset by x, y.
    m.Translate(-theCenterX, -theCenterY);
    m.Rotate(float(theAngle));
    m.Translate(theCenterX + x, theCenterY + y);
    DrawImageMatrix(theImage, &theClipRect, theColor, theDrawMode, theSrcRect, m, true, 0, 0, false);
}

void D3DInterface::DrawImageMatrix(MemoryImage* theImage, const Rect* theClipRect,
                                   const Color& theColor, int theDrawMode, const Rect& theSrcRect,
                                   const Matrix3x3& theMatrix, bool bilinear, float x, float y,
                                   bool centred) {
    // The shared path for every matrix draw: scene, texture, blend mode and filter, then the
    // transformed draw with the optional clip.
    if (!StartScene() || !PrepareImageTexture(theImage)) return;
    SetBlendMode(theDrawMode);
    SetFiltering(bilinear);
    theImage->mTexture->DrawTransformed(this, theMatrix, theSrcRect, Pack(theColor), theClipRect, x,
                                        y, centred);
}

void D3DInterface::DrawTriangles(const TriVertex* theVertices, int theNumTriangles,
                                 const Color& theDefaultColor, int theDrawMode,
                                 MemoryImage* theTexture, bool bilinear, float tx, float ty) {
    // A null texture makes PrepareImageTexture fail, so nothing is drawn.
    if (!StartScene() || !PrepareImageTexture(theTexture)) return;
    SetBlendMode(theDrawMode);
    SetFiltering(bilinear);
    theTexture->mTexture->DrawTriangles(this, theVertices, theNumTriangles, Pack(theDefaultColor),
                                        tx, ty);
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& theColor,
                            int theDrawMode) {
    if (!StartScene()) return;
    SetBlendMode(theDrawMode);
    const uint32_t c = Pack(theColor);
    // Three vertices make a strip of two segments: the requested line and a short one half a pixel
    // past its end.
    plat::TLVertex v[3] = {MakeVertex(float(x1), float(y1), c), MakeVertex(float(x2), float(y2), c),
                           MakeVertex(float(x2 + 0.5), float(y2 + 0.5), c)};
    // Unbinding the texture draws in the plain vertex colour.
    CheckD3DResult(mD3DDevice->SetTexture(0, nullptr), "SetTexture NULL");
    CheckD3DResult(mD3DDevice->DrawPrimitive(plat::PT_LINESTRIP, plat::FVF_TLVERTEX, v, 3, plat::DP_WAIT),
                   "DrawPrimitive (Line)");
}

void D3DInterface::FillRect(const Rect& theRect, const Color& theColor, int theDrawMode) {
    if (!StartScene()) return;
    SetBlendMode(theDrawMode);
    const uint32_t c = Pack(theColor);
    // Shifted by half a pixel onto the device's pixel centres; the four corners, in strip order
    // top-left, bottom-left, top-right, bottom-right, make two triangles. A rectangle at 10, 20
    // sized 5 by 5 spans 9.5 .. 14.5 and 19.5 .. 24.5.
    const float x = float(theRect.mX) - 0.5f, y = float(theRect.mY) - 0.5f;
    const float w = float(theRect.mWidth), h = float(theRect.mHeight);
    plat::TLVertex v[4] = {MakeVertex(x, y, c), MakeVertex(x, y + h, c), MakeVertex(x + w, y, c),
                           MakeVertex(x + w, y + h, c)};
    CheckD3DResult(mD3DDevice->SetTexture(0, nullptr), "SetTexture NULL");
    CheckD3DResult(mD3DDevice->DrawPrimitive(plat::PT_TRIANGLESTRIP, plat::FVF_TLVERTEX, v, 4,
                                             plat::DP_WAIT),
                   "DrawPrimitive (Rect)");
}

void D3DInterface::FillPolygon(const Point* thePoints, int theCount, const Rect* theClipRect,
                               const Color& theColor, int theDrawMode, int tx, int ty) {
    // Fewer than three points cannot fill anything; every point is offset by tx, ty and the
    // polygon is drawn as a fan from its first point.
    if (thePoints == nullptr || theCount <= 2 || !StartScene()) return;
    SetBlendMode(theDrawMode);
    CheckD3DResult(mD3DDevice->SetTexture(0, nullptr), "SetTexture NULL");
    const uint32_t c = Pack(theColor);
    ClipVertexList aList;
    for (int i = 0; i < theCount; i++)
        aList.Add(MakeVertex(float(thePoints[i].mX + tx), float(thePoints[i].mY + ty), c));
    if (theClipRect != nullptr) {
        // The clipped path draws itself, so the unclipped draw is skipped.
        DrawClippedPolygon(aList, *theClipRect);
        return;
    }
    CheckD3DResult(mD3DDevice->DrawPrimitive(plat::PT_TRIANGLEFAN, plat::FVF_TLVERTEX, aList.Data(),
                                             aList.Size(), plat::DP_WAIT),
                   "DrawPrimitive (FillPoly)");
}

void D3DInterface::DrawClippedPolygon(ClipVertexList& theList, const Rect& theClipRect) {
    // Four passes keep x and y at or above the left and top edges and below the right and bottom
    // ones: a clip of 0, 0, 100, 50 keeps 0 <= x < 100 and 0 <= y < 50.
    ClipPolygonMin(theList, CLIP_X, float(theClipRect.mX));
    ClipPolygonMin(theList, CLIP_Y, float(theClipRect.mY));
    ClipPolygonMax(theList, CLIP_X, float(theClipRect.mX + theClipRect.mWidth));
    ClipPolygonMax(theList, CLIP_Y, float(theClipRect.mY + theClipRect.mHeight));
    // Clipping may leave fewer than three vertices, which cover no area, so nothing is drawn.
    if (theList.Size() <= 2 || !mD3DDevice) return;
    CheckD3DResult(mD3DDevice->DrawPrimitive(plat::PT_TRIANGLEFAN, plat::FVF_TLVERTEX, theList.Data(),
                                             theList.Size(), plat::DP_WAIT),
                   "DrawPrimitive (Tri) 2");
}

}  // namespace Kavo
