/*
 * Implements a software 3D device that answers with DirectDraw-style result codes. Configuration,
 * failure injection and draw recording sit in one process-wide object. Textures keep their raw
 * pixels and, where needed, an ARGB copy that the rasteriser reads. Each draw checks the device
 * state, locks the target and rasterises clipped to the viewport or to each limit rectangle. In
 * measuring mode, draws and clears put no pixels: they only grow a bounding box and can list
 * hashed per-draw rectangles, shrunk to a texture's non-clear texels when its mapping allows.
 */
#include "platform/TriangleDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/CallFailures.h"
#include "platform/TriangleRaster.h"

namespace plat {

namespace {

// The mutex guards the failure table and the recording. The config is handed out by reference and
// read without the lock.
struct Globals3D {
    std::mutex mMutex;
    Device3DConfig mConfig;
    CallFailures<int(Device3DCall::Count)> mFailures;
    bool mRecording = false;
    std::vector<RecordedDraw> mRecorded;
};

// As a function-local static, it is built on first use, whatever order the other statics are built
// in.
Globals3D& G() {
    static Globals3D g;
    return g;
}

// Counts the call and answers with an injected failure, or DD_OK.
DDResult Injected(Device3DCall call) {
    Globals3D& g = G();
    // A true answer from CountUnarmed lets the call succeed without taking the mutex. Otherwise
    // Next, under the lock, picks the injected result.
    if (g.mFailures.CountUnarmed(int(call))) return DD_OK;
    std::lock_guard<std::mutex> lock(g.mMutex);
    return g.mFailures.Next(int(call));
}

// Gives the position of the lowest set bit, for example 0x07E0 gives 5. A zero mask gives 0.
int LowBit(uint32_t m) {
    int s = 0;
    while (m != 0 && !(m & 1)) {
        m >>= 1;
        s++;
    }
    return s;
}
// Each step clears the lowest set bit, so 0xF800 takes 5 steps.
int BitCount(uint32_t m) {
    int n = 0;
    for (; m; m &= m - 1) n++;
    return n;
}

// Ids start at 1 and only grow, so each write or palette change gives a texture a content id that
// no earlier state had. StateHash relies on this.
uint64_t NextTextureContent() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// A 64-bit hash, one word at a time.
struct Hasher {
    // Mixes one 64-bit word at a time into the running value.
    uint64_t mValue = 0x9E3779B97F4A7C15ull;
    void Add(uint64_t word) {
        mValue ^= word + 0x9E3779B97F4A7C15ull + (mValue << 6) + (mValue >> 2);
        mValue *= 0xFF51AFD7ED558CCDull;
        mValue ^= mValue >> 33;
    }
    void Add(const void* data, size_t bytes) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (; bytes >= 8; bytes -= 8, p += 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            Add(w);
        }
        uint64_t rest = 0;
        std::memcpy(&rest, p, bytes);
        // Tail bytes are zero-padded, and the byte count goes into the top byte, so inputs that
        // differ only by trailing zero bytes still hash differently.
        Add(rest ^ (uint64_t(bytes) << 56));
    }
};

// Only these four formats pass CreateTexture.
bool IsTextureFormat(const PixelFormat& f) {
    return f == PixelFormat::A8R8G8B8() || f == PixelFormat::A4R4G4B4() ||
           f == PixelFormat::R5G6B5() || f == PixelFormat::Palette8();
}

}  // namespace

Device3DConfig& Get3DConfig() { return G().mConfig; }

// Puts back the default config and also clears failures, counts and recording, all under the lock.
void Reset3DConfig() {
    Globals3D& g = G();
    std::lock_guard<std::mutex> lock(g.mMutex);
    g.mConfig = Device3DConfig();
    g.mFailures.Reset();
    g.mRecording = false;
    g.mRecorded.clear();
}

void Inject3DFailure(Device3DCall call, DDResult code, int skip, int times) {
    Globals3D& g = G();
    std::lock_guard<std::mutex> lock(g.mMutex);
    g.mFailures.Add(int(call), code, skip, times);
}

void Clear3DFailures() {
    Globals3D& g = G();
    std::lock_guard<std::mutex> lock(g.mMutex);
    g.mFailures.Clear();
}

int Device3DCallCount(Device3DCall call) {
    Globals3D& g = G();
    std::lock_guard<std::mutex> lock(g.mMutex);
    return g.mFailures.Count(int(call));
}

void Record3DDraws(bool on) {
    Globals3D& g = G();
    std::lock_guard<std::mutex> lock(g.mMutex);
    g.mRecording = on;
    g.mRecorded.clear();
}

// Returns the live vector, with no lock held.
std::vector<RecordedDraw>& Recorded3DDraws() { return G().mRecorded; }

DDResult GetAdapterIdentifier(DeviceIdentity& id) {
    if (DDResult r = Injected(Device3DCall::AdapterIdentifier)) return r;
    const Device3DConfig& cfg = G().mConfig;
    // DDERR_UNSUPPORTED when the config says the adapter has no identifier.
    if (!cfg.mHasAdapterIdentifier) return DDERR_UNSUPPORTED;
    id.mDescription = cfg.mAdapterDescription;
    id.mDriver = cfg.mAdapterDriver;
    std::memcpy(id.mGuid, cfg.mAdapterGuid, 16);
    id.mVendorId = 0;
    id.mDeviceId = 0;
    return DD_OK;
}

// ---- textures ----

Texture3D::Texture3D(int w, int h, const PixelFormat& fmt)
    : mWidth(w), mHeight(h), mPitch(w * (fmt.mBitsPerPixel / 8)), mFormat(fmt), mContent(NextTextureContent()) {
    // Rows have no padding: a 10-wide 16-bit texture has a pitch of 20 bytes.
    mPixels.assign(size_t(mPitch) * size_t(h), 0);
    // A 16-bit texture gets an ARGB copy that matches its zeroed pixels: opaque black for R5G6B5,
    // and fully clear for A4R4G4B4, whose zero alpha nibble means clear.
    if (fmt.mBitsPerPixel == 16) mShadow.assign(size_t(w) * size_t(h), 0xFF000000u);
    if (fmt == PixelFormat::A4R4G4B4()) std::fill(mShadow.begin(), mShadow.end(), 0u);
}

DDResult Texture3D::Lock(TextureDesc& desc, uint32_t lockFlags) {
    if (DDResult r = Injected(Device3DCall::LockTexture)) return r;
    // One lock at a time; a second Lock fails until Unlock.
    if (mLocked) return DDERR_SURFACEBUSY;
    desc.mWidth = mWidth;
    desc.mHeight = mHeight;
    desc.mPitch = mPitch;
    desc.mFormat = mFormat;
    desc.mPixels = mPixels.data();
    mLocked = true;
    // A read-only lock leaves the content id and the ARGB copy alone when it is unlocked.
    mLockedForWrite = !(lockFlags & LOCK_READONLY);
    return DD_OK;
}

DDResult Texture3D::Unlock() {
    if (DDResult r = Injected(Device3DCall::UnlockTexture)) return r;
    if (!mLocked) return DDERR_NOTLOCKED;
    mLocked = false;
    // After a write lock, a new content id changes the measured-draw hashes, and the ARGB copy is
    // rebuilt from the new pixels.
    if (mLockedForWrite) {
        mContent = NextTextureContent();
        RebuildShadow();
    }
    return DD_OK;
}

DDResult Texture3D::SetPalette(const std::shared_ptr<Palette>& palette) {
    if (!mFormat.mPalette) return DDERR_NOTPALETTIZED;
    mPalette = palette;
    mContent = NextTextureContent();
    return DD_OK;
}

void Texture3D::RebuildShadow() {
    // Zeroing the serial makes a palettised texture expand again on its next draw. Clearing the
    // spans makes RowSpans scan again.
    mShadowSerial = 0;
    mRowSpans.clear();
    // A 32-bit texture is read as it is, and a palettised one is expanded by ArgbTexels, so
    // neither is converted here.
    if (mShadow.empty() || mFormat.mPalette) return;
    const size_t n = size_t(mWidth) * size_t(mHeight);
    const uint16_t* src = reinterpret_cast<const uint16_t*>(mPixels.data());
    if (mFormat == PixelFormat::A4R4G4B4()) {
        for (size_t i = 0; i < n; i++) {
            const uint32_t p = src[i];
            // Multiplying a 4-bit channel by 17 spreads it over 8 bits: 0xF gives 255, and 0x8
            // gives 136.
            mShadow[i] = ((p >> 12) * 17) << 24 | (((p >> 8) & 15) * 17) << 16 |
                         (((p >> 4) & 15) * 17) << 8 | ((p & 15) * 17);
        }
    } else {
        for (size_t i = 0; i < n; i++) {
            const uint32_t p = src[i];
            const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            // Copying the top bits into the low bits widens each channel so that full scale stays
            // full. For example, 5-bit 31 gives 248|7 = 255, 6-bit 63 gives 252|3 = 255, and 5-bit
            // 16 gives 128|4 = 132.
            mShadow[i] = 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 |
                         ((b << 3) | (b >> 2));
        }
    }
}

// ---- 3D object and device ----

DDResult QueryDirect3D(DisplayDevice* display, std::shared_ptr<Direct3D>& out) {
    // Clearing the output first means any failure returns with it null.
    out.reset();
    if (DDResult r = Injected(Device3DCall::QueryDirect3D)) return r;
    if (display == nullptr) return DDERR_INVALIDPARAMS;
    out.reset(new Direct3D(display));
    return DD_OK;
}

DDResult Direct3D::CreateDevice(const std::shared_ptr<Surface>& target,
                                std::shared_ptr<TriangleDevice>& out) {
    out.reset();
    if (DDResult r = Injected(Device3DCall::CreateDevice)) return r;
    if (!target) return DDERR_INVALIDPARAMS;
    // The target needs the 3D-device capability and 16, 24 or 32 bits per pixel.
    if (!(target->Caps() & CAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
    const int bpp = target->Format().mBitsPerPixel;
    if (bpp != 16 && bpp != 24 && bpp != 32) return DDERR_INVALIDPIXELFORMAT;
    out.reset(new TriangleDevice(target));
    return DD_OK;
}

// Defaults: z test and z write on, blend ONE/ZERO, which replaces the pixel, and lighting on.
// Stage 0 modulates colour, selects alpha from its first argument, wraps, and filters by point.
TriangleDevice::TriangleDevice(const std::shared_ptr<Surface>& target) : mTarget(target) {
    mViewport.mWidth = target->Width();
    mViewport.mHeight = target->Height();
    mRenderStates[RS_ZENABLE] = 1;
    mRenderStates[RS_ZWRITEENABLE] = 1;
    mRenderStates[RS_SRCBLEND] = BLEND_ONE;
    mRenderStates[RS_DESTBLEND] = BLEND_ZERO;
    mRenderStates[RS_CULLMODE] = 3;
    mRenderStates[RS_DITHERENABLE] = 0;
    mRenderStates[RS_ALPHABLENDENABLE] = 0;
    mRenderStates[RS_LIGHTING] = 1;
    mStageStates[TSS_COLOROP] = TOP_MODULATE;
    mStageStates[TSS_ALPHAOP] = TOP_SELECTARG1;
    mStageStates[TSS_ADDRESSU] = TADDRESS_WRAP;
    mStageStates[TSS_ADDRESSV] = TADDRESS_WRAP;
    mStageStates[TSS_MAGFILTER] = FILTER_POINT;
    mStageStates[TSS_MINFILTER] = FILTER_POINT;
    mStageStates[TSS_MIPFILTER] = FILTER_POINT;
}

TriangleDevice::~TriangleDevice() = default;

DDResult TriangleDevice::GetCaps(DeviceCaps3D& caps) const {
    if (DDResult r = Injected(Device3DCall::GetCaps)) return r;
    caps = G().mConfig.mCaps;
    return DD_OK;
}

DDResult TriangleDevice::EnumTextureFormats(std::vector<PixelFormat>& formats) const {
    // Cleared first, so a failure returns an empty list.
    formats.clear();
    if (DDResult r = Injected(Device3DCall::EnumTextureFormats)) return r;
    formats = G().mConfig.mTextureFormats;
    // Drawing into a 32-bit target, a 16-bit opaque format would only band
    // smooth images: opaque images then take the 32-bit format, as in 2D.
    if (mTarget && mTarget->Format().mBitsPerPixel == 32)
        std::erase(formats, PixelFormat::R5G6B5());
    return DD_OK;
}

DDResult TriangleDevice::CreateTexture(int width, int height, const PixelFormat& format,
                                       std::shared_ptr<Texture3D>& out) {
    out.reset();
    if (DDResult r = Injected(Device3DCall::CreateTexture)) return r;
    if (!IsTextureFormat(format)) return D3DERR_WRONGTEXTUREFORMAT;
    const DeviceCaps3D& caps = G().mConfig.mCaps;
    // A limit of zero in the caps means 4096.
    const uint32_t maxW = caps.mMaxTextureWidth ? caps.mMaxTextureWidth : 4096;
    const uint32_t maxH = caps.mMaxTextureHeight ? caps.mMaxTextureHeight : 4096;
    if (width <= 0 || height <= 0 || uint32_t(width) > maxW || uint32_t(height) > maxH)
        return D3DERR_TEXTURE_BADSIZE;
    // w & (w-1) is zero only for powers of two: 128 & 127 = 0 passes, but 96 & 95 = 64 is refused.
    if ((caps.mTextureCaps & TEXCAPS_POW2) && ((width & (width - 1)) || (height & (height - 1))))
        return D3DERR_TEXTURE_BADSIZE;
    out.reset(new Texture3D(width, height, format));
    return DD_OK;
}

DDResult TriangleDevice::SetRenderTarget(const std::shared_ptr<Surface>& target) {
    if (DDResult r = Injected(Device3DCall::SetRenderTarget)) return r;
    if (!target) return DDERR_INVALIDPARAMS;
    if (target->IsLost()) return DDERR_SURFACELOST;
    if (!(target->Caps() & CAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
    const int bpp = target->Format().mBitsPerPixel;
    if (bpp != 16 && bpp != 24 && bpp != 32) return DDERR_INVALIDPIXELFORMAT;
    // Setting the same target again keeps the viewport; a new target resets it to cover the whole
    // surface.
    if (target != mTarget) {
        mTarget = target;
        mViewport = Viewport3D();
        mViewport.mWidth = target->Width();
        mViewport.mHeight = target->Height();
    }
    return DD_OK;
}

DDResult TriangleDevice::SetViewport(const Viewport3D& viewport) {
    if (DDResult r = Injected(Device3DCall::SetViewport)) return r;
    Viewport3D v = viewport;
    // Clamped to the target: with a target 640 wide, x = -10 becomes 0, and x = 600 with width 100
    // becomes width 40.
    const int tw = mTarget->Width(), th = mTarget->Height();
    v.mX = std::clamp(v.mX, 0, tw);
    v.mY = std::clamp(v.mY, 0, th);
    v.mWidth = std::clamp(v.mWidth, 0, tw - v.mX);
    v.mHeight = std::clamp(v.mHeight, 0, th - v.mY);
    mViewport = v;
    return DD_OK;
}

void TriangleDevice::SetLimits(const std::vector<Viewport3D>& limits) { mLimits = limits; }

DDResult TriangleDevice::Clear(uint32_t flags, uint32_t color, float) {
    if (DDResult r = Injected(Device3DCall::Clear)) return r;
    // Only the target flag does anything; the depth value is ignored.
    if (!(flags & CLEAR_TARGET)) return DD_OK;
    if (mMeasuring) {
        // The viewport, filled: a rectangle of the colour.
        const float x0 = float(mViewport.mX), y0 = float(mViewport.mY);
        const float x1 = x0 + float(mViewport.mWidth), y1 = y0 + float(mViewport.mHeight);
        const TLVertex corners[4] = {{x0, y0, 0, 1, color, 0, 0, 0}, {x1, y0, 0, 1, color, 0, 0, 0},
                                     {x0, y1, 0, 1, color, 0, 0, 0}, {x1, y1, 0, 1, color, 0, 0, 0}};
        // Measured as a four-vertex draw of type 0, which is not a triangle type, so the box is
        // never shrunk to texels.
        Measure(0, corners, 4);
        return DD_OK;
    }
    SurfaceDesc desc;
    if (DDResult r = mTarget->Lock(desc, LOCK_WAIT | LOCK_WRITEONLY)) return r;
    const PixelFormat& f = desc.mFormat;
    const uint32_t masks[4] = {f.mAlphaMask, f.mRedMask, f.mGreenMask, f.mBlueMask};
    uint32_t px = 0;
    for (int k = 0; k < 4; k++) {
        if (masks[k] == 0) continue;
        // Takes the ARGB channel from alpha down to blue, keeps its top bits to fit the mask, and
        // shifts it into place. For R5G6B5 red, 255>>3 = 31 is shifted left by 11.
        const uint32_t ch = (color >> (24 - 8 * k)) & 255;
        px |= ((ch >> (8 - std::min(8, BitCount(masks[k])))) << LowBit(masks[k])) & masks[k];
    }
    uint8_t* base = static_cast<uint8_t*>(desc.mPixels);
    const int bytes = f.mBitsPerPixel / 8;
    auto fill = [&](const Viewport3D& v) {
        for (int y = v.mY; y < v.mY + v.mHeight; y++) {
            uint8_t* row = base + size_t(y) * size_t(desc.mPitch) + size_t(v.mX) * bytes;
            // Writes the low bytes of px, so the layout is taken to be little-endian.
            for (int x = 0; x < v.mWidth; x++) std::memcpy(row + x * bytes, &px, size_t(bytes));
        }
    };
    // Without limits the whole viewport is filled. With limits, each limit's overlap with the
    // viewport is filled, and empty overlaps are skipped.
    if (mLimits.empty()) fill(mViewport);
    for (const Viewport3D& l : mLimits) {
        Viewport3D v;
        v.mX = std::max(l.mX, mViewport.mX);
        v.mY = std::max(l.mY, mViewport.mY);
        v.mWidth = std::min(l.mX + l.mWidth, mViewport.mX + mViewport.mWidth) - v.mX;
        v.mHeight = std::min(l.mY + l.mHeight, mViewport.mY + mViewport.mHeight) - v.mY;
        if (v.mWidth > 0 && v.mHeight > 0) fill(v);
    }
    return mTarget->Unlock();
}

DDResult TriangleDevice::BeginScene() {
    if (DDResult r = Injected(Device3DCall::BeginScene)) return r;
    // Scenes do not nest: a second BeginScene is refused until EndScene.
    if (mInScene) return D3DERR_SCENE_IN_SCENE;
    mInScene = true;
    return DD_OK;
}

DDResult TriangleDevice::EndScene() {
    if (DDResult r = Injected(Device3DCall::EndScene)) return r;
    if (!mInScene) return D3DERR_SCENE_NOT_IN_SCENE;
    mInScene = false;
    return DD_OK;
}

DDResult TriangleDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (DDResult r = Injected(Device3DCall::SetRenderState)) return r;
    if (state >= RS_COUNT) return DDERR_INVALIDPARAMS;
    mRenderStates[state] = value;
    return DD_OK;
}

uint32_t TriangleDevice::GetRenderState(uint32_t state) const {
    // States out of range read as 0.
    return state < RS_COUNT ? mRenderStates[state] : 0;
}

DDResult TriangleDevice::SetTextureStageState(int stage, uint32_t type, uint32_t value) {
    if (DDResult r = Injected(Device3DCall::SetTextureStageState)) return r;
    // Only stage 0 exists.
    if (stage != 0 || type >= TSS_COUNT) return DDERR_INVALIDPARAMS;
    mStageStates[type] = value;
    return DD_OK;
}

uint32_t TriangleDevice::GetTextureStageState(int stage, uint32_t type) const {
    return stage == 0 && type < TSS_COUNT ? mStageStates[type] : 0;
}

DDResult TriangleDevice::SetTexture(int stage, const std::shared_ptr<Texture3D>& texture) {
    if (DDResult r = Injected(Device3DCall::SetTexture)) return r;
    if (stage != 0) return DDERR_INVALIDPARAMS;
    mTexture = texture;
    return DD_OK;
}

Texture3D* TriangleDevice::GetTexture(int stage) const {
    return stage == 0 ? mTexture.get() : nullptr;
}

// Returns ARGB words for the texture. A 32-bit texture gives its own pixels and a 16-bit texture
// gives its ARGB copy. A palettised texture is expanded through the device's cached palette table,
// or gives null when it has no palette.
const uint32_t* TriangleDevice::ArgbTexels(Texture3D& tex) {
    if (tex.mFormat.mPalette) {
        // Serial 0 stands for "no palette": every index opaque black.
        const uint64_t serial = tex.mPalette ? tex.mPalette->Serial() : 0;
        // The table is cached by palette serial, but serial 0 is rebuilt every time.
        if (serial != mPaletteSerial || serial == 0) {
            for (int i = 0; i < 256; i++) {
                uint32_t argb = 0xFF000000u;
                if (tex.mPalette) {
                    const PaletteEntry& e = tex.mPalette->Entries()[i];
                    // Alpha comes from the entry's flags byte only when the palette has alpha;
                    // otherwise the entry is opaque.
                    argb = (tex.mPalette->HasAlpha() ? uint32_t(e.mFlags) << 24 : 0xFF000000u) |
                           uint32_t(e.mRed) << 16 | uint32_t(e.mGreen) << 8 | e.mBlue;
                }
                mPaletteARGB[i] = argb;
            }
            mPaletteSerial = serial;
        }
        // With no palette, DrawPrimitive reads the indices through the all-black table.
        if (serial == 0) return nullptr;
        // Drawn again and again with the same palette: the indices are
        // looked up once, and the texture is read as ARGB words (the same
        // texels).
        if (tex.mShadowSerial != serial) {
            // The expansion is tied to the palette serial. A write unlock resets the serial, so
            // new indices are expanded again.
            const size_t n = size_t(tex.mWidth) * size_t(tex.mHeight);
            tex.mShadow.resize(n);
            for (size_t i = 0; i < n; i++) tex.mShadow[i] = mPaletteARGB[tex.mPixels[i]];
            tex.mShadowSerial = serial;
            // The texels' alpha may have changed, so the spans must be scanned again.
            tex.mRowSpans.clear();
        }
        return tex.mShadow.data();
    }
    if (tex.mFormat.mBitsPerPixel == 32) return reinterpret_cast<const uint32_t*>(tex.mPixels.data());
    return tex.mShadow.data();
}

const uint16_t* TriangleDevice::RowSpans(Texture3D& tex, const uint32_t* texels) {
    // Span ends are stored as 16-bit values, so wider textures get no spans.
    if (texels == nullptr || tex.mWidth > 65535) return nullptr;
    // Where each row has texels that are not clear: blending leaves the
    // pixels under the rest as they are.
    std::vector<uint16_t>& spans = tex.mRowSpans;
    if (spans.empty()) {
        // Two entries per row, first and end of the non-clear texels. An all-clear row stays
        // (0,0); for example, a row with alpha 0,0,255,255,0 gives (2,4).
        spans.assign(size_t(tex.mHeight) * 2, 0);
        int* box = tex.mTexelBox;
        // The box starts inverted, so a texture with no non-clear texel leaves box[0] >= box[2].
        // NarrowToTexels reads that as a draw that puts nothing.
        box[0] = tex.mWidth, box[1] = tex.mHeight, box[2] = 0, box[3] = 0;
        for (int y = 0; y < tex.mHeight; y++) {
            const uint32_t* row = texels + size_t(y) * size_t(tex.mWidth);
            int first = 0, end = tex.mWidth;
            while (first < end && (row[first] >> 24) == 0) first++;
            while (end > first && (row[end - 1] >> 24) == 0) end--;
            if (first < end) {
                spans[size_t(y) * 2] = uint16_t(first);
                spans[size_t(y) * 2 + 1] = uint16_t(end);
                box[0] = std::min(box[0], first);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], end);
                // Rows are scanned top-down, so the last non-clear row plus one ends the box.
                box[3] = y + 1;
            }
        }
    }
    return spans.data();
}

DDResult TriangleDevice::DrawPrimitive(uint32_t type, uint32_t fvf, const TLVertex* vertices,
                                       int count, uint32_t) {
    if (DDResult r = Injected(Device3DCall::DrawPrimitive)) return r;
    if (fvf != FVF_TLVERTEX) return D3DERR_INVALIDVERTEXFORMAT;
    if (type < PT_LINELIST || type > PT_TRIANGLEFAN) return D3DERR_INVALIDPRIMITIVETYPE;
    if (!mInScene) return D3DERR_SCENE_NOT_IN_SCENE;
    if (vertices == nullptr || count < 0) return DDERR_INVALIDPARAMS;
    if (mMeasuring) {
        Measure(type, vertices, count);
        return DD_OK;
    }
    {
        Globals3D& g = G();
        std::lock_guard<std::mutex> lock(g.mMutex);
        if (g.mRecording)
            g.mRecorded.push_back({type, std::vector<TLVertex>(vertices, vertices + count), mTexture.get()});
    }
    if (mTexture && mTexture->IsLocked()) return D3DERR_TEXTURE_LOCKED;
    if (mTarget->IsLost()) return DDERR_SURFACELOST;
    // Wholly beyond the viewport (a screen drawn again just in places): no
    // pixel to put.
    int place[4];
    // The place box is also used below to narrow each limit rectangle.
    if (!PlaceOf(vertices, count, place)) return DD_OK;

    SurfaceDesc desc;
    if (DDResult r = mTarget->Lock(desc, LOCK_WAIT)) return r;

    raster3d::Target t;
    t.mPixels = static_cast<uint8_t*>(desc.mPixels);
    t.mPitch = desc.mPitch;
    t.mBytesPerPixel = desc.mFormat.mBitsPerPixel / 8;
    const uint32_t masks[4] = {desc.mFormat.mAlphaMask, desc.mFormat.mRedMask,
                               desc.mFormat.mGreenMask, desc.mFormat.mBlueMask};
    // For each channel: its mask, the shift of its lowest bit, and its width capped at 8 bits.
    for (int k = 0; k < 4; k++) {
        t.mMask[k] = masks[k];
        t.mShift[k] = LowBit(masks[k]);
        t.mBits[k] = std::min(8, BitCount(masks[k]));
    }
    // The texture stage: colour and alpha each from the texture, the diffuse
    // colour or their product; diffuse alone without a texture.
    auto argOf = [](uint32_t op) { return op == TOP_MODULATE ? 0 : op == TOP_SELECTARG1 ? 1 : 2; };
    raster3d::Pipeline p;
    const uint32_t colorOp = mStageStates[TSS_COLOROP];
    if (mTexture && colorOp != TOP_DISABLE) {
        const Texture3D& tex = *mTexture;
        p.mTexWidth = tex.mWidth;
        p.mTexHeight = tex.mHeight;
        p.mTexels = ArgbTexels(*mTexture);
        // For a palettised texture with no palette, the rasteriser gets the indices and a copy of
        // the all-black table.
        if (tex.mFormat.mPalette && p.mTexels == nullptr) {
            p.mIndices = tex.mPixels.data();
            std::memcpy(p.mPaletteARGB, mPaletteARGB, sizeof mPaletteARGB);
        }
        p.mRowSpans = RowSpans(*mTexture, p.mTexels);
        // Linear filtering when either the magnification or the minification filter asks for it.
        p.mLinear = mStageStates[TSS_MAGFILTER] == FILTER_LINEAR ||
                    mStageStates[TSS_MINFILTER] == FILTER_LINEAR;
        p.mColorArg = argOf(colorOp);
        p.mAlphaArg = argOf(mStageStates[TSS_ALPHAOP]);
    }
    // Blending applies with or without a texture.
    p.mBlend = mRenderStates[RS_ALPHABLENDENABLE] != 0;
    p.mSrcBlend = mRenderStates[RS_SRCBLEND];
    p.mDestBlend = mRenderStates[RS_DESTBLEND];

    // Within the viewport, or each of the limits.
    auto rasterise = [&](int left, int top, int right, int bottom) {
        t.mClipLeft = left;
        t.mClipTop = top;
        t.mClipRight = right;
        t.mClipBottom = bottom;
        raster3d::Rasteriser r(t, p, vertices, count);
        switch (type) {
            case PT_TRIANGLELIST:
                // A list takes whole triples and ignores leftover vertices, a strip takes each run
                // of three, and a fan turns around vertex 0. With 7 vertices that is 2, 5 and 5
                // triangles.
                for (int i = 0; i + 2 < count; i += 3) r.Triangle(vertices[i], vertices[i + 1], vertices[i + 2]);
                break;
            case PT_TRIANGLESTRIP:
                for (int i = 0; i + 2 < count; i++) r.Triangle(vertices[i], vertices[i + 1], vertices[i + 2]);
                break;
            case PT_TRIANGLEFAN:
                for (int i = 1; i + 1 < count; i++) r.Triangle(vertices[0], vertices[i], vertices[i + 1]);
                break;
            case PT_LINELIST:
                // Lines follow the same rule: a list takes whole pairs, and a strip joins each
                // vertex to the next.
                for (int i = 0; i + 1 < count; i += 2) r.Line(vertices[i], vertices[i + 1]);
                break;
            case PT_LINESTRIP:
                for (int i = 0; i + 1 < count; i++) r.Line(vertices[i], vertices[i + 1]);
                break;
            default: break;
        }
    };
    // Without limits the draw is clipped to the viewport only. With limits, each one is also cut
    // to the viewport and the place box, and empty ones are skipped.
    if (mLimits.empty()) {
        rasterise(mViewport.mX, mViewport.mY, mViewport.mX + mViewport.mWidth, mViewport.mY + mViewport.mHeight);
    } else {
        for (const Viewport3D& l : mLimits) {
            const int left = std::max({l.mX, mViewport.mX, place[0]}), top = std::max({l.mY, mViewport.mY, place[1]});
            const int right = std::min({l.mX + l.mWidth, mViewport.mX + mViewport.mWidth, place[2]});
            const int bottom = std::min({l.mY + l.mHeight, mViewport.mY + mViewport.mHeight, place[3]});
            if (left < right && top < bottom) rasterise(left, top, right, bottom);
        }
    }
    return mTarget->Unlock();
}

// Until EndMeasure, draws and target clears only measure. The zeroed box counts as empty.
void TriangleDevice::BeginMeasure(std::vector<MeasuredDraw>* draws) {
    mMeasuring = true;
    mMeasuredDraws = draws;
    mMeasured[0] = mMeasured[1] = mMeasured[2] = mMeasured[3] = 0;
}

// Gives the union of all measured boxes, and false when nothing was measured.
bool TriangleDevice::EndMeasure(int& x, int& y, int& width, int& height) {
    mMeasuring = false;
    mMeasuredDraws = nullptr;
    x = mMeasured[0];
    y = mMeasured[1];
    width = mMeasured[2] - mMeasured[0];
    height = mMeasured[3] - mMeasured[1];
    return width > 0 && height > 0;
}

void TriangleDevice::AddMeasured(uint64_t hash, int x, int y, int width, int height) {
    if (!mMeasuring) return;
    // Clipped to the viewport, with 64-bit sums so that x + width cannot overflow. With the
    // viewport at 0,0,640,480, x = 600 and width 100 give 600..640.
    const int box[4] = {std::max(x, mViewport.mX), std::max(y, mViewport.mY),
                        int(std::min(int64_t(x) + width, int64_t(mViewport.mX) + mViewport.mWidth)),
                        int(std::min(int64_t(y) + height, int64_t(mViewport.mY) + mViewport.mHeight))};
    if (box[0] >= box[2] || box[1] >= box[3]) return;
    if (mMeasuredDraws != nullptr) mMeasuredDraws->push_back({hash, box[0], box[1], box[2] - box[0], box[3] - box[1]});
    Widen(box);
}

void TriangleDevice::Widen(const int box[4]) {
    // An empty current box is replaced outright; otherwise the two boxes are joined.
    if (mMeasured[0] >= mMeasured[2] || mMeasured[1] >= mMeasured[3]) {
        std::copy(box, box + 4, mMeasured);
        return;
    }
    for (int k = 0; k < 2; k++) {
        mMeasured[k] = std::min(mMeasured[k], box[k]);
        mMeasured[k + 2] = std::max(mMeasured[k + 2], box[k + 2]);
    }
}

// Shrinks box to the pixels that can show a non-clear texel, and returns false only when the draw
// puts nothing. With SRCALPHA/INVSRCALPHA blending and alpha taken from the texture, either alone
// or multiplied, a clear texel leaves the target as it was.
bool TriangleDevice::NarrowToTexels(uint32_t type, const TLVertex* vertices, int count, int box[4]) {
    // Blended by the texture's alpha: a clear texel puts nothing.
    const uint32_t alphaOp = mStageStates[TSS_ALPHAOP];
    if (!mTexture || mStageStates[TSS_COLOROP] == TOP_DISABLE || mRenderStates[RS_ALPHABLENDENABLE] == 0 ||
        mRenderStates[RS_SRCBLEND] != BLEND_SRCALPHA || mRenderStates[RS_DESTBLEND] != BLEND_INVSRCALPHA ||
        (alphaOp != TOP_MODULATE && alphaOp != TOP_SELECTARG1) || mTexture->IsLocked())
        return true;
    // Only triangle draws with at least three vertices are narrowed.
    if ((type != PT_TRIANGLELIST && type != PT_TRIANGLESTRIP && type != PT_TRIANGLEFAN) || count < 3) return true;
    Texture3D& tex = *mTexture;
    if (RowSpans(tex, ArgbTexels(tex)) == nullptr) return true;
    // The texels that are not clear: columns [c0, c1), rows [r0, r1).
    const int c0 = tex.mTexelBox[0], r0 = tex.mTexelBox[1], c1 = tex.mTexelBox[2], r1 = tex.mTexelBox[3];
    // Every texel is clear, so the draw changes no pixel.
    if (c0 >= c1) return false;
    // The texture on the target, from the first triangle: u (texels) grows
    // with x alone, v with y alone; every corner lies on that mapping, inside
    // the texture (nothing repeated).
    const double tw = tex.mWidth, th = tex.mHeight;
    const TLVertex &a = vertices[0], &b = vertices[1], &c = vertices[2];
    // Twice the signed area of the first triangle; a degenerate triangle is not narrowed.
    const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
    if (!(std::fabs(area) > 1e-9)) return true;
    // Solves the gradient of a per-vertex value over screen x and y from the triangle's three
    // corners.
    auto plane = [&](double va, double vb, double vc, double& ddx, double& ddy) {
        ddx = ((vb - va) * (double(c.y) - a.y) - (vc - va) * (double(b.y) - a.y)) / area;
        ddy = ((vc - va) * (double(b.x) - a.x) - (vb - va) * (double(c.x) - a.x)) / area;
    };
    double dudx, dudy, dvdx, dvdy;
    plane(a.u * tw, b.u * tw, c.u * tw, dudx, dudy);
    plane(a.v * th, b.v * th, c.v * th, dvdx, dvdy);
    // The mapping must be axis-aligned: u changes with x only and v with y only, each at a nonzero
    // rate.
    if (!std::isfinite(dudx) || !std::isfinite(dvdy) || std::fabs(dudx) < 1e-6 || std::fabs(dvdy) < 1e-6 ||
        std::fabs(dudy) > 1e-9 || std::fabs(dvdx) > 1e-9)
        return true;
    for (int i = 0; i < count; i++) {
        const TLVertex& v = vertices[i];
        if (!(v.u >= 0 && v.u <= 1 && v.v >= 0 && v.v <= 1)) return true;
        const double u = a.u * tw + dudx * (double(v.x) - a.x), w = a.v * th + dvdy * (double(v.y) - a.y);
        // Each vertex must sit within 1e-3 texel of the mapping found from the first triangle.
        if (std::fabs(u - v.u * tw) > 1e-3 || std::fabs(w - v.v * th) > 1e-3) return true;
    }
    // A pixel reads the texels within one of where its centre falls: the
    // pixels whose centres fall within a texel of those not clear, and a
    // pixel to spare on each side.
    auto span = [](double from, double to, int& lo, int& hi) {
        // Clamping before the int conversion keeps the bounds in range.
        lo = int(std::clamp(std::floor(std::min(from, to)), -1e9, 1e9)) - 1;
        hi = int(std::clamp(std::ceil(std::max(from, to)), -1e9, 1e9)) + 1;
    };
    int x0, x1, y0, y1;
    // Inverts u = a.u*tw + dudx*(x - a.x). With a.x = 100, a.u = 0 and dudx = 1, texels 10..20
    // give x from 109 to 121, and after the extra pixel, 108..122.
    span(a.x + (c0 - 1 - a.u * tw) / dudx, a.x + (c1 + 1 - a.u * tw) / dudx, x0, x1);
    span(a.y + (r0 - 1 - a.v * th) / dvdy, a.y + (r1 + 1 - a.v * th) / dvdy, y0, y1);
    box[0] = std::max(box[0], x0);
    box[1] = std::max(box[1], y0);
    box[2] = std::min(box[2], x1);
    box[3] = std::min(box[3], y1);
    return box[0] < box[2] && box[1] < box[3];
}

// Covers the blend states, stage ops, filters, address modes, viewport, texture content id and
// palette serial. The z states and the texture's identity are not included.
uint64_t TriangleDevice::StateHash() const {
    Hasher h;
    for (uint32_t rs : {RS_ALPHABLENDENABLE, RS_SRCBLEND, RS_DESTBLEND}) h.Add(mRenderStates[rs]);
    for (uint32_t ts : {TSS_COLOROP, TSS_ALPHAOP, TSS_MAGFILTER, TSS_MINFILTER, TSS_ADDRESSU, TSS_ADDRESSV})
        h.Add(mStageStates[ts]);
    // Packs x and y into one word, and width and height into the next.
    h.Add(uint64_t(uint32_t(mViewport.mX)) | uint64_t(uint32_t(mViewport.mY)) << 32);
    h.Add(uint64_t(uint32_t(mViewport.mWidth)) | uint64_t(uint32_t(mViewport.mHeight)) << 32);
    if (mTexture) {
        h.Add(mTexture->mContent);
        h.Add(mTexture->mPalette ? mTexture->mPalette->Serial() : 0);
    }
    return h.mValue;
}

bool TriangleDevice::PlaceOf(const TLVertex* vertices, int count, int box[4]) const {
    // With no vertices there is no place.
    if (count <= 0) return false;
    // A triangle puts the pixels whose centres lie within ceil() of its
    // corners, a line those its rounding reaches: a pixel beyond the
    // corners' box on each side holds them all.
    double lo[2] = {vertices[0].x, vertices[0].y}, hi[2] = {lo[0], lo[1]};
    bool finite = true;
    for (int i = 0; i < count; i++) {
        const double v[2] = {vertices[i].x, vertices[i].y};
        for (int k = 0; k < 2; k++) {
            if (!std::isfinite(v[k])) finite = false;
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    const int view[4] = {mViewport.mX, mViewport.mY, mViewport.mX + mViewport.mWidth,
                         mViewport.mY + mViewport.mHeight};
    for (int k = 0; k < 2; k++) {
        // Beyond the viewport nothing is put; the clamp also keeps the
        // conversions in range.
        box[k] = finite ? int(std::clamp(std::floor(lo[k]) - 1, double(view[k]), double(view[k + 2]))) : view[k];
        box[k + 2] =
            finite ? int(std::clamp(std::ceil(hi[k]) + 1, double(view[k]), double(view[k + 2]))) : view[k + 2];
    }
    return box[0] < box[2] && box[1] < box[3];
}

void TriangleDevice::Measure(uint32_t type, const TLVertex* vertices, int count) {
    int box[4];
    if (!PlaceOf(vertices, count, box)) return;
    int narrow[4] = {box[0], box[1], box[2], box[3]};
    // The listed entry gets the narrowed box and a hash of state, type, count and raw vertex
    // bytes. An all-clear draw is not listed.
    if (mMeasuredDraws != nullptr && NarrowToTexels(type, vertices, count, narrow)) {
        Hasher h;
        h.Add(StateHash());
        // Type goes in the high word and count in the low word.
        h.Add(uint64_t(type) << 32 | uint32_t(count));
        h.Add(vertices, sizeof(TLVertex) * size_t(count));
        mMeasuredDraws->push_back({h.mValue, narrow[0], narrow[1], narrow[2] - narrow[0], narrow[3] - narrow[1]});
    }
    // The union always grows by the full place box, not the narrowed one.
    Widen(box);
}

}  // namespace plat
