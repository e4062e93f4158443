/*
 * Emulates a page-flipping display API entirely in memory. A device keeps raw pointers to its
 * surfaces, each surface holds its pixels in a byte vector, and palettes and clippers are plain
 * shared objects. Most calls first pass through Injected, which counts calls and can return a
 * failure armed by tests. The process-wide configuration stands in for the monitor, the desktop
 * mode and the video memory. Blits, flips and unlocks on the primary run under the device's front
 * mutex and then call FrontChanged, so a presenter can read the front image through ReadFront or
 * CopyFront.
 */
#include "platform/DisplayDevice.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/CallFailures.h"

namespace plat {

namespace {

// Process-wide state shared by every device: the configuration, the failure injector and a weak
// reference to the last created device. mMutex guards the injector, mCurrent and
// ResetDisplayConfig's replacement of mConfig.
struct DisplayGlobals {
    std::mutex mMutex;
    DisplayConfig mConfig;
    CallFailures<int(DisplayCall::Count)> mFailures;
    std::weak_ptr<DisplayDevice> mCurrent;
};

// As a function-local static, the globals are built on first use, whatever the order of static
// construction.
DisplayGlobals& Globals() {
    static DisplayGlobals g;
    return g;
}

// Counts the call and answers with an injected failure, or DD_OK.
DDResult Injected(DisplayCall call) {
    DisplayGlobals& g = Globals();
    // When CountUnarmed returns true, the call answers DD_OK without taking the mutex; otherwise
    // Next, under the lock, gives the answer.
    if (g.mFailures.CountUnarmed(int(call))) return DD_OK;
    std::lock_guard<std::mutex> lock(g.mMutex);
    return g.mFailures.Next(int(call));
}

// Bits are rounded up to whole bytes: 15 bits gives 2 bytes, 24 gives 3.
int BytesPerPixel(const PixelFormat& f) { return (f.mBitsPerPixel + 7) / 8; }

// 8-bit formats must be palettized, 16, 24 and 32-bit formats must not be, and every other depth
// is refused.
bool ValidFormat(const PixelFormat& f) {
    switch (f.mBitsPerPixel) {
        case 8: return f.mPalette;
        case 16:
        case 24:
        case 32: return !f.mPalette;
        default: return false;
    }
}

// Pixels are read little-endian from possibly unaligned bytes, hence the memcpy. Any bpp other
// than 1 to 3 reads four bytes.
inline uint32_t ReadPixel(const uint8_t* p, int bpp) {
    switch (bpp) {
        case 1: return p[0];
        case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
        case 3: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        default: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    }
}

// The counterpart of ReadPixel: the low bpp bytes of v are stored little-endian, and any bpp other
// than 1 to 3 writes four bytes.
inline void WritePixel(uint8_t* p, int bpp, uint32_t v) {
    switch (bpp) {
        case 1: p[0] = uint8_t(v); break;
        case 2: { uint16_t w = uint16_t(v); std::memcpy(p, &w, 2); break; }
        case 3: p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); break;
        default: std::memcpy(p, &v, 4); break;
    }
}

// Index of the lowest set bit; an empty mask gives 0, the same as bit 0.
int LowBit(uint32_t m) {
    if (m == 0) return 0;
    int n = 0;
    while (!(m & 1)) { m >>= 1; ++n; }
    return n;
}

// Counts the bits from the lowest set bit up to the highest, holes included, so 0x7E0 gives 6.
int Width(uint32_t m) {
    if (m == 0) return 0;
    m >>= LowBit(m);
    int n = 0;
    while (m) { m >>= 1; ++n; }
    return n;
}

// A channel widened to 8 bits with its top bits repeated below.
uint32_t Expand(uint32_t p, uint32_t mask) {
    if (mask == 0) return 0;
    int w = Width(mask);
    uint32_t c = (p & mask) >> LowBit(mask);
    // Wider channels keep their top eight bits; a 10-bit channel is shifted right by 2.
    if (w >= 8) return (c >> (w - 8)) & 0xFF;
    uint32_t v = c << (8 - w);
    // Example: a 5-bit channel of 22 gives v = 176, then 176 >> 5 = 5 is or-ed in, giving 181. The
    // loop stops at s = 10.
    for (int s = w; s < 8; s += w) v |= (c << (8 - w)) >> s;
    return v & 0xFF;
}

// 32-bit pixels whose colours are 0x00RRGGBB (the top byte, alpha or not,
// means nothing to the screen).
bool IsXRGB32(const PixelFormat& f) {
    return f.mBitsPerPixel == 32 && f.mRedMask == 0xFF0000 && f.mGreenMask == 0xFF00 && f.mBlueMask == 0xFF;
}

// Linear mix of two pixels channel by channel; frac in 0..65536.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t frac, const PixelFormat& f) {
    // Bits outside the three colour masks, such as alpha or padding, come from a unchanged.
    uint32_t out = a & ~(f.mRedMask | f.mGreenMask | f.mBlueMask);
    for (uint32_t m : {f.mRedMask, f.mGreenMask, f.mBlueMask}) {
        int64_t ca = a & m, cb = b & m;
        // Channels are mixed in place without shifting down, and frac 65536 yields b's channel.
        // Bits below the channel that the floor leaves behind are dropped by & m. Example: mask
        // 0xFF00, a 0, b 0x0100, frac 32768 gives 0x0080, which becomes 0.
        int64_t c = ca + (((cb - ca) * int64_t(frac)) >> 16);
        out |= uint32_t(c) & m;
    }
    return out;
}

// Mix of two rows of 32-bit pixels whose colours are the three low bytes, as
// Mix makes it (a + floor((b - a) * frac / 65536) a byte at a time, the top
// byte a's); frac in 1..65535.
void MixRowBytes(const uint32_t* a, const uint32_t* b, uint32_t frac, int n, uint32_t* out) {
    int i = 0;
#if defined(__SSE2__)
    // a * (65536 - frac) + b * frac, in two sixteen-bit halves per channel:
    // the high halves summed, plus the carry of the low ones.
    const __m128i zero = _mm_setzero_si128(), sign = _mm_set1_epi16(short(0x8000));
    // Both weights fit sixteen-bit lanes only because frac is 1..65535; with frac 0 the first
    // weight would wrap to 0.
    const __m128i wa = _mm_set1_epi16(short(65536 - frac)), wb = _mm_set1_epi16(short(frac));
    const __m128i top = _mm_set1_epi32(int(0xFF000000u));
    auto half = [&](__m128i x, __m128i y) {
        const __m128i loA = _mm_mullo_epi16(x, wa), loB = _mm_mullo_epi16(y, wb);
        // a*wa + b*wb equals a*65536 + (b-a)*frac, so its high sixteen bits are a +
        // floor((b-a)*frac/65536), the scalar result.
        const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(x, wa), _mm_mulhi_epu16(y, wb));
        const __m128i lo = _mm_add_epi16(loA, loB);
        // Unsigned overflow test: lo wrapped below loA exactly when the low halves carried.
        // Flipping the sign bit turns the signed compare into an unsigned one, and subtracting the
        // all-ones mask adds 1.
        const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(loA, sign), _mm_xor_si128(lo, sign));
        return _mm_sub_epi16(hi, carry);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // The low and high pairs of pixels are widened to 16-bit lanes, mixed and packed back.
        // Each result is at most 255, so the saturating pack changes nothing.
        const __m128i r = _mm_packus_epi16(half(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero)),
                                           half(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero)));
        // Each output's top byte is taken from a, as in the scalar loop.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_andnot_si128(top, r), _mm_and_si128(top, x)));
    }
#endif
    // Scalar tail: the last n mod 4 pixels, or all of them without SSE2.
    const int f = int(frac);
    for (; i < n; ++i) {
        uint32_t p = a[i] & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = int((a[i] >> shift) & 255), cb = int((b[i] >> shift) & 255);
            // (cb - ca) * f fits an int, since it is at most 255 * 65535. The shift of a negative
            // product floors, matching the SSE path.
            p |= uint32_t(ca + (((cb - ca) * f) >> 16)) << shift;
        }
        out[i] = p;
    }
}

}  // namespace

// The reference is handed out without the mutex; only ResetDisplayConfig replaces the whole
// configuration under the lock.
DisplayConfig& GetDisplayConfig() { return Globals().mConfig; }

// Puts back the default configuration and resets the failure injector in one locked step.
void ResetDisplayConfig() {
    DisplayGlobals& g = Globals();
    std::lock_guard<std::mutex> lock(g.mMutex);
    g.mConfig = DisplayConfig();
    g.mFailures.Reset();
}

void InjectDisplayFailure(DisplayCall call, DDResult code, int skip, int times) {
    DisplayGlobals& g = Globals();
    std::lock_guard<std::mutex> lock(g.mMutex);
    g.mFailures.Add(int(call), code, skip, times);
}

void ClearDisplayFailures() {
    DisplayGlobals& g = Globals();
    std::lock_guard<std::mutex> lock(g.mMutex);
    g.mFailures.Clear();
}

int DisplayCallCount(DisplayCall call) {
    DisplayGlobals& g = Globals();
    std::lock_guard<std::mutex> lock(g.mMutex);
    return g.mFailures.Count(int(call));
}

bool DisplayHasCreateEx() { return GetDisplayConfig().mHasCreateEx; }

// Legacy creation is always allowed, while the newer entry point is refused when the configuration
// says it is absent. That refusal comes before Injected, so it is not counted.
DDResult CreateDisplayDevice(std::shared_ptr<DisplayDevice>& out, bool legacy) {
    out.reset();
    if (!legacy && !DisplayHasCreateEx()) return DDERR_UNSUPPORTED;
    if (DDResult r = Injected(DisplayCall::Create)) return r;
    out.reset(new DisplayDevice());
    std::lock_guard<std::mutex> lock(Globals().mMutex);
    // Only a weak reference is kept: once callers drop the device, CurrentDisplayDevice returns
    // null.
    Globals().mCurrent = out;
    return DD_OK;
}

std::shared_ptr<DisplayDevice> CurrentDisplayDevice() {
    std::lock_guard<std::mutex> lock(Globals().mMutex);
    return Globals().mCurrent.lock();
}

// ---------------------------------------------------------------- Clipper

DDResult Clipper::SetWindow(WindowHandle window) {
    // The clipper only remembers the window; ClipToWindow asks the device for that window's client
    // rectangle at each Blt.
    if (DDResult r = Injected(DisplayCall::SetClipperWindow)) return r;
    mWindow = window;
    return DD_OK;
}

// ---------------------------------------------------------------- Palette

DDResult Palette::SetEntries(int first, int count, const PaletteEntry* entries) {
    // first + count may not pass 256. A zero count with null entries is accepted and still takes a
    // new serial.
    if (first < 0 || count < 0 || first + count > 256 || (count && !entries))
        return DDERR_INVALIDPARAMS;
    std::copy(entries, entries + count, mEntries + first);
    // Each successful call takes a fresh serial from the process-wide counter, so no two changes,
    // on any palette, share one.
    mSerial = NextSerial();
    return DD_OK;
}

uint64_t Palette::NextSerial() {
    // Starts at 1; relaxed order suffices because only uniqueness is needed.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

DDResult Palette::GetEntries(int first, int count, PaletteEntry* entries) const {
    if (first < 0 || count < 0 || first + count > 256 || (count && !entries))
        return DDERR_INVALIDPARAMS;
    std::copy(mEntries + first, mEntries + first + count, entries);
    return DD_OK;
}

// ---------------------------------------------------------------- Surface

Surface::Surface(DisplayDevice* device, int w, int h, const PixelFormat& fmt, uint32_t caps)
    : mDevice(device), mWidth(w), mHeight(h), mFormat(fmt), mCaps(caps) {
    int bpp = BytesPerPixel(fmt);
    // Example: width 5 at 3 bytes per pixel gives a pitch of 8 * 3 = 24 bytes.
    int alignedWidth = (w + 3) & ~3;  // rows padded to four pixels
    mPitch = alignedWidth * bpp;
    // Pixels start zeroed, so a new surface is black.
    mPixels.assign(size_t(mPitch) * size_t(h), 0);
}

Surface::~Surface() {
    // When the device dies first, its destructor clears mDevice, so the surface skips Forget.
    if (mDevice) mDevice->Forget(this);
}

DDResult Surface::GetDesc(SurfaceDesc& desc) const {
    // Pitch and back-buffer count are filled although their flags are not set; the pixel pointer
    // is only given out by Lock.
    desc.mFlags = DESC_CAPS | DESC_WIDTH | DESC_HEIGHT | DESC_PIXELFORMAT;
    desc.mWidth = mWidth;
    desc.mHeight = mHeight;
    desc.mPitch = mPitch;
    desc.mCaps = mCaps;
    desc.mFormat = mFormat;
    desc.mBackBufferCount = mBackBuffer ? 1 : 0;
    desc.mPixels = nullptr;
    return DD_OK;
}

DDResult Surface::Lock(SurfaceDesc& desc, uint32_t lockFlags) {
    // The injected failure is checked before the state checks, so the call is counted even on a
    // lost or busy surface.
    if (DDResult r = Injected(DisplayCall::Lock)) return r;
    if (mLost || !mDevice) return DDERR_SURFACELOST;
    if (mLocked) return DDERR_SURFACEBUSY;
    GetDesc(desc);
    desc.mPixels = mPixels.data();
    mLocked = true;
    mLockedForWrite = !(lockFlags & LOCK_READONLY);
    return DD_OK;
}

DDResult Surface::Unlock() {
    if (!mLocked) return DDERR_NOTLOCKED;
    mLocked = false;
    if (mLockedForWrite) mWrites++;
    // Touched runs on every unlock, read-only locks included, so unlocking the primary always
    // fires the front-changed path.
    Touched();
    return DD_OK;
}

void Surface::Touched() {
    // Only the primary reports changes; a back buffer's drawing shows after Flip.
    if (mDevice && mDevice->mPrimary == this) mDevice->FrontChanged();
}

// The bounds are the whole surface, or, with a clipper window, that window's client rectangle cut
// to the surface; dst is then intersected with them. Example: surface 640x480 and window at
// (600,400) sized 100x100 give bounds (600,400)-(640,480). Returns false when nothing is left.
bool Surface::ClipToWindow(DDRect& dst) const {
    DDRect bounds{0, 0, mWidth, mHeight};
    if (mClipper && mClipper->mWindow && mDevice) {
        int x, y, w, h;
        if (mDevice->WindowClientRect(mClipper->mWindow, x, y, w, h)) {
            bounds.mLeft = std::max(0, x);
            bounds.mTop = std::max(0, y);
            bounds.mRight = std::min(mWidth, x + w);
            bounds.mBottom = std::min(mHeight, y + h);
        }
    }
    dst.mLeft = std::max(dst.mLeft, bounds.mLeft);
    dst.mTop = std::max(dst.mTop, bounds.mTop);
    dst.mRight = std::min(dst.mRight, bounds.mRight);
    dst.mBottom = std::min(dst.mBottom, bounds.mBottom);
    return dst.mLeft < dst.mRight && dst.mTop < dst.mBottom;
}

DDResult Surface::Blt(const DDRect* dstRect, Surface* src, const DDRect* srcRect,
                      uint32_t flags) {
    if (DDResult r = Injected(DisplayCall::Blt)) return r;
    if (!src) return DDERR_INVALIDPARAMS;
    if (mLost || src->mLost || !mDevice || !src->mDevice) return DDERR_SURFACELOST;
    if (mLocked || src->mLocked) return DDERR_SURFACEBUSY;
    if (mFormat != src->mFormat) return DDERR_INVALIDPIXELFORMAT;
    // The write is counted even when the rectangles are then refused or clipped away.
    mWrites++;

    DDRect s = srcRect ? *srcRect : DDRect{0, 0, src->mWidth, src->mHeight};
    DDRect d = dstRect ? *dstRect : DDRect{0, 0, mWidth, mHeight};
    // The source rectangle must lie inside the source. Here the destination need only be
    // non-empty, because it may still be clipped.
    if (s.Width() <= 0 || s.Height() <= 0 || s.mLeft < 0 || s.mTop < 0 ||
        s.mRight > src->mWidth || s.mBottom > src->mHeight)
        return DDERR_INVALIDRECT;
    if (d.Width() <= 0 || d.Height() <= 0) return DDERR_INVALIDRECT;

    DDRect clipped = d;
    if (mClipper) {
        // With a clipper, a destination wholly outside the window succeeds with nothing drawn;
        // without one, the destination must lie within the surface.
        if (!ClipToWindow(clipped)) return DD_OK;
    } else if (d.mLeft < 0 || d.mTop < 0 || d.mRight > mWidth || d.mBottom > mHeight) {
        return DDERR_INVALIDRECT;
    }

    std::unique_lock<std::recursive_mutex> front;
    // Drawing into the primary holds the front mutex, so ReadFront and CopyFront never see a
    // half-drawn blit.
    if (mDevice->mPrimary == this) front = std::unique_lock<std::recursive_mutex>(mDevice->mFrontMutex);

    const int bpp = BytesPerPixel(mFormat);
    // A source overlapping this surface is read from a copy.
    std::vector<uint8_t> copy;
    const uint8_t* srcBase = src->mPixels.data();
    int srcPitch = src->mPitch;
    if (src == this || src->mPixels.data() == mPixels.data()) {
        srcPitch = s.Width() * bpp;
        copy.resize(size_t(srcPitch) * size_t(s.Height()));
        for (int y = 0; y < s.Height(); ++y)
            std::memcpy(copy.data() + size_t(y) * srcPitch,
                        src->Row(s.mTop + y) + size_t(s.mLeft) * bpp, size_t(srcPitch));
        // srcBase is biased back so that srcRow(s.mTop + y) + s.mLeft * bpp lands on the copy's
        // row y. The copy is thus addressed with the source's own coordinates.
        srcBase = copy.data() - size_t(s.mTop) * srcPitch - size_t(s.mLeft) * bpp;
    }
    auto srcRow = [&](int y) { return srcBase + ptrdiff_t(y) * srcPitch; };

    // The key applies only when asked for and the source has one. A source pixel whose value lies
    // in [keyLow, keyHigh] is skipped, leaving the destination pixel as it was.
    const bool keyed = (flags & BLT_KEYSRC) && src->mHasKey;
    const uint32_t keyLow = src->mKeyLow, keyHigh = src->mKeyHigh;
    const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    // Rows are mixed vertically only when asked, when the heights differ and the format has colour
    // channels; palette indices cannot be mixed.
    const bool smoothY = (flags & BLT_ARITHSTRETCHY) && sh != dh && !mFormat.mPalette;
    const bool sameSize = dw == sw && dh == sh;

    // 32-bit pixels without a key, stretched: the source column of each
    // destination column once, and the mix worked on whole words.
    std::vector<int> columns;
    // Column map for unkeyed 32-bit stretches: destination column x takes source column s.mLeft +
    // (x - d.mLeft) * sw / dw, rounded down. Example: sw 4 and dw 8 map destination columns 0..7
    // to 0,0,1,1,2,2,3,3.
    if (bpp == 4 && !keyed && !sameSize) {
        columns.resize(size_t(clipped.Width()));
        for (int x = clipped.mLeft; x < clipped.mRight; ++x)
            columns[size_t(x - clipped.mLeft)] = s.mLeft + int((int64_t(x - d.mLeft) * sw) / dw);
    }
    std::vector<uint32_t> mixed;
    auto isByte = [](uint32_t m) { return m == 0xFF || m == 0xFF00 || m == 0xFF0000; };
    // True for 0x00RRGGBB in any channel order: the three masks are single bytes that together
    // cover the low 24 bits, which MixRowBytes requires.
    const bool byteChannels = isByte(mFormat.mRedMask) && isByte(mFormat.mGreenMask) && isByte(mFormat.mBlueMask) &&
                              (mFormat.mRedMask | mFormat.mGreenMask | mFormat.mBlueMask) == 0xFFFFFF;

    for (int y = clipped.mTop; y < clipped.mBottom; ++y) {
        // j counts from the unclipped destination top, so clipped rows sample as they would in the
        // full image.
        int j = y - d.mTop;
        int sy0, sy1 = 0;
        uint32_t frac = 0;
        if (smoothY) {
            // Maps destination row centres onto source rows in 16.16 fixed point, half a row back.
            // Example: sh 2, dh 4 gives -16384 (clamped to 0), 16384, 49152 and 81920 (clamped to
            // 65536). So row 0 copies source 0, rows 1 and 2 mix source rows 0 and 1 by a quarter
            // and three quarters, and row 3 copies source 1.
            int64_t pos = ((int64_t(j) * 2 + 1) * sh * 32768) / dh - 32768;
            pos = std::clamp<int64_t>(pos, 0, int64_t(sh - 1) << 16);
            sy0 = int(pos >> 16);
            // At the last source row both rows are the same, so the mix changes nothing.
            sy1 = std::min(sy0 + 1, sh - 1);
            frac = uint32_t(pos & 0xFFFF);
        } else {
            // Nearest source row, rounded down; the product is taken in 64 bits so large sizes
            // cannot overflow.
            sy0 = sameSize ? j : int((int64_t(j) * sh) / dh);
        }
        const uint8_t* row0 = srcRow(s.mTop + sy0);
        const uint8_t* row1 = smoothY ? srcRow(s.mTop + sy1) : nullptr;
        uint8_t* out = Row(y);
        if (sameSize && !keyed) {
            // Same-size unkeyed rows are one memcpy; the source offset skips the columns clipped
            // off the destination's left.
            std::memcpy(out + size_t(clipped.mLeft) * bpp,
                        row0 + size_t(s.mLeft + clipped.mLeft - d.mLeft) * bpp,
                        size_t(clipped.Width()) * bpp);
            continue;
        }
        if (!columns.empty()) {
            const uint32_t* in0 = reinterpret_cast<const uint32_t*>(row0);
            const uint32_t* in1 = reinterpret_cast<const uint32_t*>(row1);
            uint32_t* out32 = reinterpret_cast<uint32_t*>(out) + clipped.mLeft;
            const int n = clipped.Width();
            // frac 0 means the sample falls exactly on a source row, so columns are copied
            // unmixed; this also keeps MixRowBytes's frac within 1..65535.
            if (!(smoothY && frac)) {
                for (int i = 0; i < n; ++i) out32[i] = in0[columns[size_t(i)]];
            } else if (byteChannels) {
                // The two source rows mixed over the columns they give, then
                // spread across.
                mixed.resize(size_t(sw));
                // The two source rows are mixed once over the whole source width, then spread by
                // the column map. m is biased so it is indexed with source columns.
                MixRowBytes(in0 + s.mLeft, in1 + s.mLeft, frac, sw, mixed.data());
                const uint32_t* m = mixed.data() - s.mLeft;
                for (int i = 0; i < n; ++i) out32[i] = m[columns[size_t(i)]];
            } else {
                for (int i = 0; i < n; ++i)
                    out32[i] = Mix(in0[columns[size_t(i)]], in1[columns[size_t(i)]], frac, mFormat);
            }
            continue;
        }
        // General path for 8, 16 and 24-bit pixels and for keyed blits, one pixel at a time.
        for (int x = clipped.mLeft; x < clipped.mRight; ++x) {
            int i = x - d.mLeft;
            int sx = s.mLeft + (sameSize ? i : int((int64_t(i) * sw) / dw));
            uint32_t p = ReadPixel(row0 + size_t(sx) * bpp, bpp);
            // The key is tested on the upper source row's pixel, before any mix.
            if (keyed && p >= keyLow && p <= keyHigh) continue;
            if (smoothY && frac) p = Mix(p, ReadPixel(row1 + size_t(sx) * bpp, bpp), frac, mFormat);
            WritePixel(out + size_t(x) * bpp, bpp, p);
        }
    }
    // The front mutex is released before Touched, so FrontChanged runs the callback with it free.
    // Only blits into the primary notify, and a blit clipped away entirely returns before this
    // point.
    if (front.owns_lock()) {
        front.unlock();
        Touched();
    }
    return DD_OK;
}

DDResult Surface::SetColorKey(uint32_t low, uint32_t high) {
    mHasKey = true;
    mKeyLow = low;
    // A high value below low is raised to low, giving a key of one value.
    mKeyHigh = std::max(low, high);
    return DD_OK;
}

DDResult Surface::ClearColorKey() {
    mHasKey = false;
    return DD_OK;
}

DDResult Surface::GetColorKey(uint32_t& low, uint32_t& high) const {
    if (!mHasKey) return DDERR_NOCOLORKEY;
    low = mKeyLow;
    high = mKeyHigh;
    return DD_OK;
}

DDResult Surface::SetClipper(const std::shared_ptr<Clipper>& clipper) {
    mClipper = clipper;
    return DD_OK;
}

DDResult Surface::SetPalette(const std::shared_ptr<Palette>& palette) {
    // Only palettized formats take a palette.
    if (!mFormat.mPalette) return DDERR_NOTPALETTIZED;
    mPalette = palette;
    return DD_OK;
}

DDResult Surface::GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out) {
    out.reset();
    if (DDResult r = Injected(DisplayCall::GetAttachedSurface)) return r;
    if (!(caps & CAPS_BACKBUFFER) || !mBackBuffer) return DDERR_NOTFOUND;
    out = mBackBuffer;
    return DD_OK;
}

DDResult Surface::Flip(uint32_t) {
    if (DDResult r = Injected(DisplayCall::Flip)) return r;
    // Only a primary created with a flip chain has a back buffer.
    if (!mBackBuffer || !mDevice) return DDERR_NOTFLIPPABLE;
    if (mLost || mBackBuffer->mLost) return DDERR_SURFACELOST;
    if (mLocked || mBackBuffer->mLocked) return DDERR_SURFACEBUSY;
    {
        std::lock_guard<std::recursive_mutex> front(mDevice->mFrontMutex);
        // Only the pixel buffers swap: each object keeps its caps, key and lock state, and the
        // back buffer now holds the old front image.
        mPixels.swap(mBackBuffer->mPixels);
    }
    // Both surfaces count a write, since each now holds different pixels.
    mWrites++;
    mBackBuffer->mWrites++;
    Touched();
    return DD_OK;
}

DDResult Surface::Restore() {
    if (!mDevice) return DDERR_SURFACELOST;
    // A lost surface is cleared to black and counted as a write; a surface that is not lost is
    // left unchanged. Once the device is gone, no surface can be restored.
    if (mLost) {
        std::fill(mPixels.begin(), mPixels.end(), 0);
        mWrites++;
        mLost = false;
    }
    return DD_OK;
}

// ---------------------------------------------------------------- Device

DisplayDevice::DisplayDevice() {}

// Surfaces may outlive the device through their shared pointers. Each is detached and marked lost,
// so its calls fail with DDERR_SURFACELOST and its destructor skips Forget.
DisplayDevice::~DisplayDevice() {
    std::lock_guard<std::recursive_mutex> lock(mSurfacesMutex);
    for (Surface* s : mSurfaces) {
        s->mDevice = nullptr;
        s->mLost = true;
    }
}

void DisplayDevice::Forget(Surface* s) {
    std::lock_guard<std::recursive_mutex> lock(mSurfacesMutex);
    mSurfaces.erase(std::remove(mSurfaces.begin(), mSurfaces.end(), s), mSurfaces.end());
    // The min keeps the counter from wrapping below zero; surfaces not charged to video memory
    // have mVideoBytes 0.
    mVideoUsed -= std::min(mVideoUsed, s->mVideoBytes);
    if (mPrimary == s) {
        // mPrimary changes under the front mutex, which the front-buffer readers hold.
        std::lock_guard<std::recursive_mutex> front(mFrontMutex);
        mPrimary = nullptr;
    }
}

void DisplayDevice::FrontChanged() {
    // The serial rises before the callback runs, so a callback reading it sees the new value.
    mFrontSerial.fetch_add(1);
    std::function<void()> cb;
    {
        std::lock_guard<std::recursive_mutex> front(mFrontMutex);
        // The callback is copied under the lock and run without it, so it may replace itself or
        // read the front buffer.
        cb = mFrontChanged;
    }
    if (cb) cb();
}

void DisplayDevice::SetFrontChangedCallback(std::function<void()> cb) {
    std::lock_guard<std::recursive_mutex> front(mFrontMutex);
    mFrontChanged = std::move(cb);
}

DDResult DisplayDevice::SetCooperativeLevel(WindowHandle window, uint32_t level) {
    if (DDResult r = Injected(DisplayCall::SetCooperativeLevel)) return r;
    bool exclusive = (level & COOP_EXCLUSIVE) != 0;
    // Exclusive and full-screen must be requested together or not at all.
    if (exclusive != ((level & COOP_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
    // Leaving exclusive mode puts the desktop mode back, which loses video surfaces if a mode had
    // been set.
    if (!exclusive && (mLevel & COOP_EXCLUSIVE)) RestoreDisplayMode();
    mLevel = level;
    mWindow = window;
    return DD_OK;
}

DDResult DisplayDevice::SetDisplayMode(int width, int height, int bitsPerPixel) {
    if (DDResult r = Injected(DisplayCall::SetDisplayMode)) return r;
    if (!(mLevel & COOP_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return DDERR_INVALIDMODE;
    const DisplayConfig& cfg = GetDisplayConfig();
    PixelFormat f;
    // 16 and 32 bits take the configured formats. Any other depth is accepted only when it equals
    // the desktop's, such as 8 bits on an 8-bit desktop.
    if (bitsPerPixel == 16) f = cfg.mFormat16;
    else if (bitsPerPixel == 32) f = cfg.mFormat32;
    else if (bitsPerPixel == cfg.mDesktopFormat.mBitsPerPixel) f = cfg.mDesktopFormat;
    else return DDERR_INVALIDMODE;
    mModeWidth = width;
    mModeHeight = height;
    mModeFormat = f;
    mModeSet = true;
    // Every video-memory, primary and back-buffer surface is lost, even when the new mode equals
    // the old one.
    LoseVideoSurfaces();
    return DD_OK;
}

DDResult DisplayDevice::RestoreDisplayMode() {
    if (mModeSet) {
        mModeSet = false;
        LoseVideoSurfaces();
    }
    return DD_OK;
}

void DisplayDevice::GetDisplayMode(int& width, int& height, PixelFormat& format) const {
    // Without a set mode, the desktop's size and format from the configuration are used.
    if (mModeSet) {
        width = mModeWidth;
        height = mModeHeight;
        format = mModeFormat;
        return;
    }
    const DisplayConfig& cfg = GetDisplayConfig();
    width = cfg.mDesktopWidth;
    height = cfg.mDesktopHeight;
    format = cfg.mDesktopFormat;
}

void DisplayDevice::LoseVideoSurfaces() {
    std::lock_guard<std::recursive_mutex> lock(mSurfacesMutex);
    // System-memory surfaces survive a mode change.
    for (Surface* s : mSurfaces)
        if (s->mCaps & (CAPS_VIDEOMEMORY | CAPS_PRIMARY | CAPS_BACKBUFFER)) s->mLost = true;
}

DDResult DisplayDevice::CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out) {
    out.reset();
    if (DDResult r = Injected(DisplayCall::CreateSurface)) return r;
    // Without DESC_CAPS, a surface is a plain off-screen one.
    uint32_t caps = (desc.mFlags & DESC_CAPS) ? desc.mCaps : CAPS_OFFSCREEN;
    if ((caps & CAPS_VIDEOMEMORY) && (caps & CAPS_SYSTEMMEMORY)) return DDERR_INVALIDCAPS;

    int modeW, modeH;
    PixelFormat modeFmt;
    GetDisplayMode(modeW, modeH, modeFmt);

    if (caps & CAPS_PRIMARY) {
        if (mPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        // The primary always takes the current mode's size and format, so giving any of them is an
        // error.
        if (desc.mFlags & (DESC_WIDTH | DESC_HEIGHT | DESC_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
        bool chain = (caps & CAPS_FLIP) != 0;
        int backBuffers = (desc.mFlags & DESC_BACKBUFFERCOUNT) ? desc.mBackBufferCount : 0;
        if (chain) {
            // A flip chain needs CAPS_COMPLEX, exactly one back buffer and exclusive mode; back
            // buffers without CAPS_FLIP are refused.
            if (!(caps & CAPS_COMPLEX) || backBuffers != 1) return DDERR_INVALIDCAPS;
            if (!(mLevel & COOP_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
        } else if (backBuffers) {
            return DDERR_INVALIDCAPS;
        }
        // The primary is marked as video memory but is never charged to mVideoUsed, since its
        // mVideoBytes stays 0.
        uint32_t frontCaps = (caps & ~CAPS_SYSTEMMEMORY) | CAPS_VIDEOMEMORY |
                             (chain ? CAPS_FRONTBUFFER : 0);
        std::shared_ptr<Surface> primary(new Surface(this, modeW, modeH, modeFmt, frontCaps));
        if (chain) {
            uint32_t backCaps = (frontCaps & ~(CAPS_PRIMARY | CAPS_FRONTBUFFER)) | CAPS_BACKBUFFER;
            primary->mBackBuffer.reset(new Surface(this, modeW, modeH, modeFmt, backCaps));
        }
        {
            std::lock_guard<std::recursive_mutex> lock(mSurfacesMutex);
            // The back buffer is registered too, so mode changes lose it and the device's
            // destructor detaches it.
            if (primary->mBackBuffer) mSurfaces.push_back(primary->mBackBuffer.get());
            mSurfaces.push_back(primary.get());
        }
        {
            std::lock_guard<std::recursive_mutex> front(mFrontMutex);
            mPrimary = primary.get();
        }
        out = primary;
        // A new primary notifies at once, since its zeroed pixels are now the front image.
        FrontChanged();
        return DD_OK;
    }

    if (!(desc.mFlags & DESC_WIDTH) || !(desc.mFlags & DESC_HEIGHT)) return DDERR_INVALIDPARAMS;
    if (desc.mWidth <= 0 || desc.mHeight <= 0 || desc.mWidth > 16384 || desc.mHeight > 16384)
        return DDERR_INVALIDPARAMS;
    if (caps & (CAPS_FLIP | CAPS_BACKBUFFER | CAPS_FRONTBUFFER)) return DDERR_INVALIDCAPS;
    PixelFormat fmt = (desc.mFlags & DESC_PIXELFORMAT) ? desc.mFormat : modeFmt;
    if (!ValidFormat(fmt)) return DDERR_INVALIDPIXELFORMAT;

    std::shared_ptr<Surface> s(new Surface(this, desc.mWidth, desc.mHeight, fmt, caps));
    // bytes is the padded size, pitch times height: at most 16384 * 4 * 16384 = 1 GiB, which fits
    // in 32 bits.
    uint32_t bytes = uint32_t(s->mPixels.size());
    std::lock_guard<std::recursive_mutex> lock(mSurfacesMutex);
    const uint32_t total = GetDisplayConfig().mVideoMemoryBytes;
    // Written so that no subtraction wraps: the used amount must not exceed the total, then bytes
    // must fit in the room left.
    bool fits = mVideoUsed <= total && bytes <= total - mVideoUsed;
    // Explicit video memory fails when full, and explicit system memory is never charged. With
    // neither, the surface goes to video memory when it fits and to system memory otherwise, and
    // its caps record which.
    if (caps & CAPS_VIDEOMEMORY) {
        if (!fits) return DDERR_OUTOFVIDEOMEMORY;
    } else if (!(caps & CAPS_SYSTEMMEMORY)) {
        s->mCaps |= fits ? CAPS_VIDEOMEMORY : CAPS_SYSTEMMEMORY;
    }
    if (s->mCaps & CAPS_VIDEOMEMORY) {
        s->mVideoBytes = bytes;
        mVideoUsed += bytes;
    }
    mSurfaces.push_back(s.get());
    out = s;
    return DD_OK;
}

DDResult DisplayDevice::QueryLegacyInterface() { return Injected(DisplayCall::QueryLegacy); }

DDResult DisplayDevice::CreateClipper(std::shared_ptr<Clipper>& out) {
    out.reset();
    if (DDResult r = Injected(DisplayCall::CreateClipper)) return r;
    out.reset(new Clipper(this));
    return DD_OK;
}

DDResult DisplayDevice::CreatePalette(uint32_t caps, const PaletteEntry entries[256],
                                      std::shared_ptr<Palette>& out) {
    out.reset();
    if (DDResult r = Injected(DisplayCall::CreatePalette)) return r;
    // PAL_8BIT is required, and entries must hold all 256 colours; PAL_ALPHA only sets mAlpha.
    if (!(caps & PAL_8BIT) || !entries) return DDERR_INVALIDPARAMS;
    out.reset(new Palette());
    std::copy(entries, entries + 256, out->mEntries);
    out->mAlpha = (caps & PAL_ALPHA) != 0;
    return DD_OK;
}

DDResult DisplayDevice::GetMonitorFrequency(uint32_t& hz) {
    hz = 0;
    if (DDResult r = Injected(DisplayCall::GetMonitorFrequency)) return r;
    uint32_t f = GetDisplayConfig().mMonitorHz;
    // A configured rate of 0 means unknown.
    if (f == 0) return DDERR_UNSUPPORTED;
    hz = f;
    return DD_OK;
}

DDResult DisplayDevice::GetAvailableVidMem(uint32_t& total, uint32_t& free) const {
    std::lock_guard<std::recursive_mutex> lock(mSurfacesMutex);
    total = GetDisplayConfig().mVideoMemoryBytes;
    // free is clamped at 0 if the configured total is lowered below what is in use.
    free = total > mVideoUsed ? total - mVideoUsed : 0;
    return DD_OK;
}

DDResult DisplayDevice::GetDeviceIdentifier(DeviceIdentity& id) const {
    id.mDriver = "qmemdisp.drv";
    id.mDescription = "Quillory Memory Display";
    static const uint8_t guid[16] = {0x5a, 0x1c, 0x7e, 0x30, 0x9b, 0x42, 0x4d, 0x11,
                                     0x8f, 0x63, 0x0c, 0x51, 0xd2, 0x7a, 0xe4, 0x09};
    std::memcpy(id.mGuid, guid, 16);
    id.mVendorId = 0;
    id.mDeviceId = 0;
    return DD_OK;
}

namespace {
// Beam position derived from a steady clock: the visible lines, then 45 lines
// of vertical blank, once per refresh period.
uint32_t ClockScanLine(int height, uint32_t hz, bool& inBlank, int64_t& nanosToBlank) {
    if (hz == 0) hz = 60;
    const int64_t period = 1000000000LL / hz;
    const int64_t lines = int64_t(height) + 45;
    int64_t t = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count() % period;
    int64_t line = t * lines / period;
    inBlank = line >= height;
    nanosToBlank = inBlank ? 0 : (int64_t(height) * period) / lines - t;
    return uint32_t(line);
}
}  // namespace

DDResult DisplayDevice::WaitForVerticalBlank(uint32_t) {
    if (DDResult r = Injected(DisplayCall::WaitForVerticalBlank)) return r;
    const DisplayConfig& cfg = GetDisplayConfig();
    // Sleeps until the blank begins, or returns at once when already in it; the flags argument is
    // ignored.
    if (!cfg.mVerticalBlankSupported) return DDERR_UNSUPPORTED;
    int w, h;
    PixelFormat f;
    GetDisplayMode(w, h, f);
    bool inBlank;
    int64_t wait;
    ClockScanLine(h, cfg.mMonitorHz, inBlank, wait);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    return DD_OK;
}

DDResult DisplayDevice::GetScanLine(uint32_t& line) {
    line = 0;
    if (DDResult r = Injected(DisplayCall::GetScanLine)) return r;
    const DisplayConfig& cfg = GetDisplayConfig();
    if (!cfg.mScanLineSupported) return DDERR_UNSUPPORTED;
    // A configured scan-line hook replaces the clock and gives both the line and the result.
    if (cfg.mScanLine) return cfg.mScanLine(line);
    int w, h;
    PixelFormat f;
    GetDisplayMode(w, h, f);
    bool inBlank;
    int64_t wait;
    line = ClockScanLine(h, cfg.mMonitorHz, inBlank, wait);
    // During the blank, the line reported is past the visible height, up to height + 44.
    return inBlank ? DDERR_VERTICALBLANKINPROGRESS : DD_OK;
}

DDResult DisplayDevice::FlipToGDISurface() { return DD_OK; }

bool DisplayDevice::WindowClientRect(WindowHandle window, int& x, int& y, int& w, int& h) const {
    const DisplayConfig& cfg = GetDisplayConfig();
    // Tests may supply window geometry; otherwise the window is taken to cover the whole display
    // mode at the origin.
    if (cfg.mWindowGeometry && cfg.mWindowGeometry(window, x, y, w, h)) return true;
    PixelFormat f;
    x = y = 0;
    GetDisplayMode(w, h, f);
    return true;
}

// Hands the primary's pixels to use under the front mutex, so no blit, flip or Forget runs
// meanwhile. Only 0x00RRGGBB primaries are offered; other formats are read through CopyFront.
bool DisplayDevice::ReadFront(const std::function<void(const uint32_t*, int, int, int)>& use) {
    std::lock_guard<std::recursive_mutex> front(mFrontMutex);
    Surface* p = mPrimary;
    if (!p || p->mWidth <= 0 || p->mHeight <= 0) return false;
    if (!IsXRGB32(p->mFormat)) return false;
    use(reinterpret_cast<const uint32_t*>(p->Row(0)), p->mWidth, p->mHeight, p->Pitch());
    return true;
}

void DisplayDevice::FrontSize(int& w, int& h) {
    std::lock_guard<std::recursive_mutex> front(mFrontMutex);
    w = mPrimary ? mPrimary->mWidth : 0;
    h = mPrimary ? mPrimary->mHeight : 0;
}

// Copies the requested rectangle, cut to the primary, into dst as pixels with alpha 0xFF. Parts
// outside the primary are left untouched in dst, and the result is true whenever a primary and dst
// exist, even for an empty rectangle.
bool DisplayDevice::CopyFront(uint32_t* dst, int dstPitchPixels, int x, int y, int w, int h) {
    std::lock_guard<std::recursive_mutex> front(mFrontMutex);
    Surface* p = mPrimary;
    if (!p || !dst) return false;
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + w, p->mWidth), y1 = std::min(y + h, p->mHeight);
    const PixelFormat& f = p->mFormat;
    const int bpp = BytesPerPixel(f);
    const bool xrgb = IsXRGB32(f);
    for (int yy = y0; yy < y1; ++yy) {
        const uint8_t* in = p->Row(yy);
        // out is biased so it is indexed with surface columns: element xx lands at dst[(yy - y) *
        // dstPitchPixels + (xx - x)].
        uint32_t* out = dst + size_t(yy - y) * size_t(dstPitchPixels) - x;
        if (xrgb) {
            const uint32_t* in32 = reinterpret_cast<const uint32_t*>(in);
            for (int xx = x0; xx < x1; ++xx) out[xx] = in32[xx] | 0xFF000000u;
            continue;
        }
        for (int xx = x0; xx < x1; ++xx) {
            uint32_t v = ReadPixel(in + size_t(xx) * bpp, bpp);
            if (xrgb) {
                out[xx] = 0xFF000000u | (v & 0x00FFFFFFu);
            } else if (f.mPalette) {
                // A palettized primary without an attached palette uses a default PaletteEntry for
                // every index.
                const PaletteEntry& e = p->mPalette ? p->mPalette->mEntries[v & 0xFF] : PaletteEntry();
                out[xx] = 0xFF000000u | (uint32_t(e.mRed) << 16) | (uint32_t(e.mGreen) << 8) | e.mBlue;
            } else {
                // Other direct-colour formats widen each channel to 8 bits with Expand, so a 5-bit
                // red of 31 becomes 255.
                out[xx] = 0xFF000000u | (Expand(v, f.mRedMask) << 16) |
                          (Expand(v, f.mGreenMask) << 8) | Expand(v, f.mBlueMask);
            }
        }
    }
    return true;
}

}  // namespace plat
