#pragma once
// The in-memory display device: what the framework's display back end needs
// of a video driver (display object, cooperative level, display modes,
// surfaces in a pixel format, lock/unlock, rectangle blits with source colour
// key and stretching, clipper, flip chain, palettes, vertical-blank queries),
// implemented on plain memory. The primary surface is the "front buffer": the
// window code of the shell copies it to the screen with CopyFront.
//
// Every call answers with a DDResult; the failure codes keep the values and
// names of the DirectDraw error codes so that the framework's error texts are
// what the player would have seen.
//
// Tests configure the device (desktop size and format, monitor frequency,
// video memory, vertical-blank answers) through DisplayConfig() and inject a
// failure into any call through InjectDisplayFailure().
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

using DDResult = int32_t;

constexpr DDResult DD_OK = 0;
constexpr DDResult DDResultCode(uint32_t low) { return DDResult(0x88760000u | low); }
constexpr DDResult DDERR_UNSUPPORTED = DDResult(0x80004001u);
constexpr DDResult DDERR_GENERIC = DDResult(0x80004005u);
constexpr DDResult DDERR_OUTOFMEMORY = DDResult(0x8007000Eu);
constexpr DDResult DDERR_INVALIDPARAMS = DDResult(0x80070057u);
constexpr DDResult DDERR_INVALIDCAPS = DDResultCode(100);
constexpr DDResult DDERR_INVALIDMODE = DDResultCode(120);
constexpr DDResult DDERR_INVALIDPIXELFORMAT = DDResultCode(145);
constexpr DDResult DDERR_INVALIDRECT = DDResultCode(150);
constexpr DDResult DDERR_NOCOLORKEY = DDResultCode(215);
constexpr DDResult DDERR_NOEXCLUSIVEMODE = DDResultCode(225);
constexpr DDResult DDERR_NOTFOUND = DDResultCode(255);
constexpr DDResult DDERR_OUTOFVIDEOMEMORY = DDResultCode(380);
constexpr DDResult DDERR_SURFACEBUSY = DDResultCode(430);
constexpr DDResult DDERR_SURFACELOST = DDResultCode(450);
constexpr DDResult DDERR_VERTICALBLANKINPROGRESS = DDResultCode(537);
constexpr DDResult DDERR_PRIMARYSURFACEALREADYEXISTS = DDResultCode(564);
constexpr DDResult DDERR_NOTFLIPPABLE = DDResultCode(582);
constexpr DDResult DDERR_NOTLOCKED = DDResultCode(584);
constexpr DDResult DDERR_NOTPALETTIZED = DDResultCode(589);

inline bool DDFailed(DDResult r) { return r < 0; }

// Channel masks of a surface; 8 bits per pixel means palette indices.
struct PixelFormat {
    int mBitsPerPixel = 0;
    uint32_t mRedMask = 0, mGreenMask = 0, mBlueMask = 0, mAlphaMask = 0;
    bool mPalette = false;

    bool operator==(const PixelFormat&) const = default;

    static PixelFormat X8R8G8B8() { return {32, 0xFF0000, 0xFF00, 0xFF, 0, false}; }
    static PixelFormat X8B8G8R8() { return {32, 0xFF, 0xFF00, 0xFF0000, 0, false}; }
    static PixelFormat R5G6B5() { return {16, 0xF800, 0x07E0, 0x001F, 0, false}; }
    static PixelFormat X1R5G5B5() { return {16, 0x7C00, 0x03E0, 0x001F, 0, false}; }
    static PixelFormat R8G8B8() { return {24, 0xFF0000, 0xFF00, 0xFF, 0, false}; }
    static PixelFormat A8R8G8B8() { return {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, false}; }
    static PixelFormat A4R4G4B4() { return {16, 0x0F00, 0x00F0, 0x000F, 0xF000, false}; }
    static PixelFormat Palette8() { return {8, 0, 0, 0, 0, true}; }
};

// Surface capabilities (bit set).
constexpr uint32_t CAPS_PRIMARY = 1u << 0;
constexpr uint32_t CAPS_OFFSCREEN = 1u << 1;
constexpr uint32_t CAPS_SYSTEMMEMORY = 1u << 2;
constexpr uint32_t CAPS_VIDEOMEMORY = 1u << 3;
constexpr uint32_t CAPS_FLIP = 1u << 4;
constexpr uint32_t CAPS_COMPLEX = 1u << 5;
constexpr uint32_t CAPS_3DDEVICE = 1u << 6;
constexpr uint32_t CAPS_BACKBUFFER = 1u << 7;
constexpr uint32_t CAPS_FRONTBUFFER = 1u << 8;
constexpr uint32_t CAPS_TEXTURE = 1u << 9;

// Which fields of a SurfaceDesc are meaningful (bit set).
constexpr uint32_t DESC_CAPS = 1u << 0;
constexpr uint32_t DESC_WIDTH = 1u << 1;
constexpr uint32_t DESC_HEIGHT = 1u << 2;
constexpr uint32_t DESC_PIXELFORMAT = 1u << 3;
constexpr uint32_t DESC_BACKBUFFERCOUNT = 1u << 4;

struct SurfaceDesc {
    uint32_t mFlags = 0;
    int mWidth = 0, mHeight = 0;
    int mPitch = 0;  // bytes between rows, a multiple of the pixel size
    int mBackBufferCount = 0;
    uint32_t mCaps = 0;
    PixelFormat mFormat;
    void* mPixels = nullptr;  // valid while locked
};

// Right and bottom are exclusive.
struct DDRect {
    int mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
    int Width() const { return mRight - mLeft; }
    int Height() const { return mBottom - mTop; }
};

constexpr uint32_t BLT_WAIT = 1u << 0;
constexpr uint32_t BLT_KEYSRC = 1u << 1;
constexpr uint32_t BLT_ARITHSTRETCHY = 1u << 2;  // smooth vertical stretch (linear between rows)

constexpr uint32_t COOP_NORMAL = 1u << 0;
constexpr uint32_t COOP_FULLSCREEN = 1u << 1;
constexpr uint32_t COOP_EXCLUSIVE = 1u << 2;

constexpr uint32_t LOCK_WAIT = 1u << 0;
constexpr uint32_t LOCK_READONLY = 1u << 1;
constexpr uint32_t LOCK_WRITEONLY = 1u << 2;

// The calls that failures can be injected into.
enum class DisplayCall {
    Create,
    QueryLegacy,
    SetCooperativeLevel,
    SetDisplayMode,
    CreateSurface,
    GetAttachedSurface,
    CreateClipper,
    SetClipperWindow,
    CreatePalette,
    Lock,
    Blt,
    Flip,
    GetMonitorFrequency,
    GetScanLine,
    WaitForVerticalBlank,
    Count
};

// Opaque window identity given by the window code; only its geometry matters.
using WindowHandle = const void*;

struct DisplayConfig {
    int mDesktopWidth = 1024, mDesktopHeight = 768;
    PixelFormat mDesktopFormat = PixelFormat::X8R8G8B8();
    // Formats taken by a full-screen display mode of 16 and 32 bits.
    PixelFormat mFormat16 = PixelFormat::R5G6B5();
    PixelFormat mFormat32 = PixelFormat::X8R8G8B8();
    // 0 means the frequency cannot be read.
    uint32_t mMonitorHz = 60;
    uint32_t mVideoMemoryBytes = 64u << 20;
    bool mHasCreateEx = true;  // the newer creation entry point exists
    bool mVerticalBlankSupported = true;
    // Scan line answer; when empty the line is derived from a steady clock.
    // The function returns a result code and sets the line.
    std::function<DDResult(uint32_t& line)> mScanLine;
    bool mScanLineSupported = true;
    // Geometry of a window: its client area in desktop coordinates. Without
    // it every window has its client area at (0, 0) of the display's size.
    std::function<bool(WindowHandle, int& x, int& y, int& w, int& h)> mWindowGeometry;
};

// The process-wide device configuration (tests change it before creating a
// device; a device reads it when made and for the desktop when asked).
DisplayConfig& GetDisplayConfig();
// Back to the defaults and no injected failures.
void ResetDisplayConfig();

// The call `call` fails with `code` after `skip` successful calls of that kind;
// `times` failures in a row (negative = every later call).
void InjectDisplayFailure(DisplayCall call, DDResult code, int skip = 0, int times = 1);
void ClearDisplayFailures();
// Number of calls of that kind made since the last reset (for tests).
int DisplayCallCount(DisplayCall call);

class DisplayDevice;
class Palette;

class Clipper {
public:
    DDResult SetWindow(WindowHandle window);
    WindowHandle GetWindow() const { return mWindow; }

private:
    friend class DisplayDevice;
    friend class Surface;
    explicit Clipper(DisplayDevice* device) : mDevice(device) {}
    DisplayDevice* mDevice;
    WindowHandle mWindow = nullptr;
};

struct PaletteEntry {
    uint8_t mRed = 0, mGreen = 0, mBlue = 0, mFlags = 0;
};

class Palette {
public:
    DDResult SetEntries(int first, int count, const PaletteEntry* entries);
    DDResult GetEntries(int first, int count, PaletteEntry* entries) const;
    const PaletteEntry* Entries() const { return mEntries; }
    bool HasAlpha() const { return mAlpha; }
    // Changes whenever the entries change, and differs between palettes:
    // what was worked out from one state of a palette holds while it stays.
    uint64_t Serial() const { return mSerial; }

private:
    friend class DisplayDevice;
    static uint64_t NextSerial();
    PaletteEntry mEntries[256];
    bool mAlpha = false;
    uint64_t mSerial = NextSerial();
};

// Palette capabilities.
constexpr uint32_t PAL_8BIT = 1u << 0;
constexpr uint32_t PAL_ALLOW256 = 1u << 1;
constexpr uint32_t PAL_ALPHA = 1u << 2;

class Surface : public std::enable_shared_from_this<Surface> {
public:
    ~Surface();

    DDResult GetDesc(SurfaceDesc& desc) const;
    // Locks the whole surface: pixels, pitch, format and size in desc.
    DDResult Lock(SurfaceDesc& desc, uint32_t lockFlags);
    DDResult Unlock();
    bool IsLocked() const { return mLocked; }
    // Counts what may have changed the pixels: locks not read-only, Blts
    // into the surface, flips, restores.
    uint64_t Writes() const { return mWrites; }

    // Copies srcRect of src (whole source when null) to dstRect of this
    // surface (whole surface when null); sizes may differ (nearest neighbour,
    // smooth vertically with BLT_ARITHSTRETCHY). A rectangle that is empty or
    // reaches outside its surface fails with DDERR_INVALIDRECT, except that
    // the destination of a surface with a clipper is clipped to the window.
    DDResult Blt(const DDRect* dstRect, Surface* src, const DDRect* srcRect, uint32_t bltFlags);

    // Source colour key: pixels whose whole stored word equals the key are
    // not copied by a Blt with BLT_KEYSRC.
    DDResult SetColorKey(uint32_t low, uint32_t high);
    DDResult ClearColorKey();
    DDResult GetColorKey(uint32_t& low, uint32_t& high) const;

    DDResult SetClipper(const std::shared_ptr<Clipper>& clipper);
    DDResult SetPalette(const std::shared_ptr<Palette>& palette);
    std::shared_ptr<Palette> GetPalette() const { return mPalette; }

    // The back buffer of a flip chain.
    DDResult GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out);
    // Primary of a flip chain: exchange the front and back buffers' memory.
    DDResult Flip(uint32_t flags);

    bool IsLost() const { return mLost; }
    DDResult Restore();

    uint32_t Caps() const { return mCaps; }
    const PixelFormat& Format() const { return mFormat; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Pitch() const { return mPitch; }

private:
    friend class DisplayDevice;
    Surface(DisplayDevice* device, int w, int h, const PixelFormat& fmt, uint32_t caps);
    uint8_t* Row(int y) { return mPixels.data() + size_t(y) * size_t(mPitch); }
    const uint8_t* Row(int y) const { return mPixels.data() + size_t(y) * size_t(mPitch); }
    bool ClipToWindow(DDRect& dst) const;
    void Touched();

    DisplayDevice* mDevice;
    int mWidth, mHeight, mPitch;
    PixelFormat mFormat;
    uint32_t mCaps;
    std::vector<uint8_t> mPixels;
    bool mLocked = false;
    bool mLockedForWrite = false;
    uint64_t mWrites = 0;
    bool mLost = false;
    bool mHasKey = false;
    uint32_t mKeyLow = 0, mKeyHigh = 0;
    std::shared_ptr<Clipper> mClipper;
    std::shared_ptr<Palette> mPalette;
    std::shared_ptr<Surface> mBackBuffer;  // primary of a flip chain only
    uint32_t mVideoBytes = 0;              // charged against video memory
};

struct DeviceIdentity {
    std::string mDriver;
    std::string mDescription;
    uint8_t mGuid[16];
    uint32_t mVendorId, mDeviceId;
};

// The display object. Made by CreateDisplayDevice; shared by the surfaces it
// made (they hold a plain pointer: release every surface before the device).
class DisplayDevice {
public:
    ~DisplayDevice();

    DDResult SetCooperativeLevel(WindowHandle window, uint32_t level);
    uint32_t GetCooperativeLevel() const { return mLevel; }
    // Needs the exclusive level; bits 16 and 32 (and 24 when the desktop is).
    DDResult SetDisplayMode(int width, int height, int bitsPerPixel);
    DDResult RestoreDisplayMode();
    void GetDisplayMode(int& width, int& height, PixelFormat& format) const;

    // The older interface of the same object (only its answer matters).
    DDResult QueryLegacyInterface();

    DDResult CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out);
    DDResult CreateClipper(std::shared_ptr<Clipper>& out);
    DDResult CreatePalette(uint32_t caps, const PaletteEntry entries[256],
                           std::shared_ptr<Palette>& out);

    DDResult GetMonitorFrequency(uint32_t& hz);
    DDResult GetAvailableVidMem(uint32_t& total, uint32_t& free) const;
    DDResult GetDeviceIdentifier(DeviceIdentity& id) const;
    DDResult WaitForVerticalBlank(uint32_t flags);
    DDResult GetScanLine(uint32_t& line);
    DDResult FlipToGDISurface();

    // Client area of a window in desktop coordinates.
    bool WindowClientRect(WindowHandle window, int& x, int& y, int& w, int& h) const;

    // ---- hand-off to the window code (any thread) ----
    // Changes to the front buffer count up; the shell redraws when it moved.
    uint64_t FrontSerial() const { return mFrontSerial.load(); }
    // Called (on the thread that changed it) when the front buffer changed.
    // Must not block; the shell may use it to wake its main thread.
    void SetFrontChangedCallback(std::function<void()> cb);
    // Copies the area (x, y, w, h) of the front buffer as 0xFFRRGGBB words
    // (the top byte of 32-bit pixels is ignored) into dst, pitch in pixels.
    // The area is clipped to the front buffer; returns false without one.
    bool CopyFront(uint32_t* dst, int dstPitchPixels, int x, int y, int w, int h);
    // Hands `use` the front buffer's own pixels (0x00RRGGBB words, pitch in
    // bytes; the top byte means nothing) while no one else may change them, when it is an X8R8G8B8
    // surface; false (and `use` is not called) otherwise: CopyFront then.
    bool ReadFront(const std::function<void(const uint32_t* pixels, int width, int height, int pitch)>& use);
    // Size of the front buffer (0 x 0 without a primary).
    void FrontSize(int& w, int& h);
    bool IsFullScreen() const { return (mLevel & COOP_EXCLUSIVE) != 0; }
    WindowHandle Window() const { return mWindow; }

    // Makes every video-memory surface lost (what a mode change does).
    void LoseVideoSurfaces();

private:
    friend class Surface;
    friend DDResult CreateDisplayDevice(std::shared_ptr<DisplayDevice>& out, bool legacy);
    DisplayDevice();
    void FrontChanged();
    void Forget(Surface* s);

    uint32_t mLevel = 0;
    WindowHandle mWindow = nullptr;
    int mModeWidth = 0, mModeHeight = 0;
    PixelFormat mModeFormat;
    bool mModeSet = false;
    uint32_t mVideoUsed = 0;
    Surface* mPrimary = nullptr;
    std::vector<Surface*> mSurfaces;
    // Guards mSurfaces and mVideoUsed: images may be made and dropped on the
    // loading thread while the main thread makes others.
    mutable std::recursive_mutex mSurfacesMutex;
    std::recursive_mutex mFrontMutex;
    std::atomic<uint64_t> mFrontSerial{0};
    std::function<void()> mFrontChanged;
};

// Makes a display object: the newer entry point (legacy false) or the legacy
// one. A second call gives a second, independent device.
DDResult CreateDisplayDevice(std::shared_ptr<DisplayDevice>& out, bool legacy = false);
// Is the newer entry point there (configuration)?
bool DisplayHasCreateEx();

// The device most recently made, for the window code to show (null when none).
std::shared_ptr<DisplayDevice> CurrentDisplayDevice();

}  // namespace plat
