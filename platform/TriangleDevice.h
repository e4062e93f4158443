#pragma once
// The textured-triangle device: what the framework's 3D renderer needs of a
// Direct3D 7 device, done in software into the display device's surfaces.
//
// - Capabilities (texture size limits and aspect, palette-with-alpha), the
//   texture formats A8R8G8B8, A4R4G4B4, R5G6B5 and palette8.
// - Managed textures: lockable for upload and read-back; palette8 textures
//   take an attached palette (with alpha in the entries' flags byte).
// - A switchable render target (a display surface with CAPS_3DDEVICE),
//   viewport (clamped to the target), clear, begin and end of a scene.
// - Render and stage states: alpha blending with any of the usual factors,
//   texture x diffuse modulation of colour and alpha (diffuse alone without a
//   texture), Gouraud interpolation, point or linear filtering, clamp
//   addressing. No z, no culling, no lighting: those states are stored only.
// - Pre-transformed vertices {x, y, z, rhw, diffuse, specular, u, v} as
//   triangle lists, strips and fans, line lists and strips, into 16-, 24- or
//   32-bit targets. Rasterisation
//   rules: pixel centres at integer coordinates, top-left fill rule (a pixel
//   whose centre lies on a left or top edge is drawn, on a right or bottom
//   edge it is not), texel i centred at (i + 0.5) / size. Lines light the
//   pixels whose centre column (row, for steep lines) they cross, start
//   included, end excluded. Texture coordinates are interpolated linearly in
//   screen space (the renderer always sends rhw 1).
//
// Result codes keep the Direct3D / DirectDraw numbers. Tests configure the
// device (Device3DConfig), inject a failure into any call (Inject3DFailure)
// and can record every draw call with its vertices (Record3DDraws).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DisplayDevice.h"

namespace plat {

constexpr DDResult D3DERR_TEXTURE_LOCKED = DDResult(0x887602D7u);
constexpr DDResult D3DERR_TEXTURE_NOT_LOCKED = DDResult(0x887602D8u);
constexpr DDResult D3DERR_INVALIDPRIMITIVETYPE = DDResult(0x887602E0u);
constexpr DDResult D3DERR_TEXTURE_BADSIZE = DDResult(0x887602E2u);
constexpr DDResult D3DERR_SCENE_IN_SCENE = DDResult(0x887602F8u);
constexpr DDResult D3DERR_SCENE_NOT_IN_SCENE = DDResult(0x887602F9u);
constexpr DDResult D3DERR_INVALIDVERTEXFORMAT = DDResult(0x88760800u);
constexpr DDResult D3DERR_WRONGTEXTUREFORMAT = DDResult(0x88760818u);

// Render states (the Direct3D 7 numbers).
enum RenderState : uint32_t {
    RS_ZENABLE = 7,
    RS_ZWRITEENABLE = 14,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_SPECULARENABLE = 29,
    RS_LIGHTING = 137,
    RS_COUNT = 256
};
// Blend factors.
enum BlendFactor : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
};
constexpr uint32_t CULL_NONE = 1;

// Texture stage states.
enum StageState : uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_ADDRESS = 12,
    TSS_ADDRESSU = 13,
    TSS_ADDRESSV = 14,
    TSS_MAGFILTER = 16,
    TSS_MINFILTER = 17,
    TSS_MIPFILTER = 18,
    TSS_COUNT = 32
};
// Stage operations (arguments are fixed: texture and diffuse).
enum TextureOp : uint32_t { TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4 };
constexpr uint32_t TADDRESS_WRAP = 1, TADDRESS_CLAMP = 3;
constexpr uint32_t FILTER_POINT = 1, FILTER_LINEAR = 2;

enum PrimitiveType : uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6
};

// The one vertex format: XYZRHW | DIFFUSE | SPECULAR | TEX1.
constexpr uint32_t FVF_TLVERTEX = 0x1C4;
struct TLVertex {
    float x, y, z, rhw;
    uint32_t diffuse;  // 0xAARRGGBB
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(TLVertex) == 32);

constexpr uint32_t CLEAR_TARGET = 1;
constexpr uint32_t DP_WAIT = 1;

// Texture capabilities.
constexpr uint32_t TEXCAPS_POW2 = 0x2;
constexpr uint32_t TEXCAPS_ALPHA = 0x4;
constexpr uint32_t TEXCAPS_ALPHAPALETTE = 0x80;

struct DeviceCaps3D {
    uint32_t mMinTextureWidth = 1, mMinTextureHeight = 1;
    uint32_t mMaxTextureWidth = 2048, mMaxTextureHeight = 2048;
    uint32_t mMaxTextureAspectRatio = 2048;
    uint32_t mTextureCaps = TEXCAPS_POW2 | TEXCAPS_ALPHA | TEXCAPS_ALPHAPALETTE;
};

struct Viewport3D {
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    float mMinZ = 0, mMaxZ = 1;
};

// The calls that failures can be injected into.
enum class Device3DCall {
    QueryDirect3D,
    CreateDevice,
    GetCaps,
    EnumTextureFormats,
    SetRenderTarget,
    SetViewport,
    Clear,
    BeginScene,
    EndScene,
    SetRenderState,
    SetTextureStageState,
    SetTexture,
    DrawPrimitive,
    CreateTexture,
    LockTexture,
    UnlockTexture,
    AdapterIdentifier,
    Count
};

struct Device3DConfig {
    DeviceCaps3D mCaps;
    // The texture formats offered, in order (R5G6B5 only to 16-bit targets).
    std::vector<PixelFormat> mTextureFormats{PixelFormat::A8R8G8B8(), PixelFormat::A4R4G4B4(),
                                             PixelFormat::R5G6B5(), PixelFormat::Palette8()};
    // The adapter as the newer identification entry point reports it; when
    // that entry point is missing, callers fall back to the display device.
    bool mHasAdapterIdentifier = true;
    std::string mAdapterDescription = "Quillory Software Triangles";
    std::string mAdapterDriver = "qtriangles.drv";
    uint8_t mAdapterGuid[16] = {0x3d, 0x7a, 0x11, 0xc4, 0x52, 0x0e, 0x4b, 0x9a,
                                0xa1, 0x6f, 0x2b, 0x88, 0x05, 0xd3, 0x71, 0xe6};
    // The folder that driver files named without a folder are found in.
    std::string mDriverFolder = "/usr/lib";
};

Device3DConfig& Get3DConfig();
// Back to the defaults, no injected failures, recording off.
void Reset3DConfig();
// The call `call` fails with `code` after `skip` successful calls of that
// kind; `times` failures in a row (negative = every later call).
void Inject3DFailure(Device3DCall call, DDResult code, int skip = 0, int times = 1);
void Clear3DFailures();
int Device3DCallCount(Device3DCall call);

// One recorded DrawPrimitive.
struct RecordedDraw {
    uint32_t mType;
    std::vector<TLVertex> mVertices;
    const void* mTexture;  // the Texture3D bound to stage 0, or null
};
void Record3DDraws(bool on);
std::vector<RecordedDraw>& Recorded3DDraws();

// The adapter identity (description, driver file, GUID) from the newer
// identification entry point; DDERR_UNSUPPORTED when it is not there.
DDResult GetAdapterIdentifier(DeviceIdentity& id);

struct TextureDesc {
    int mWidth = 0, mHeight = 0;
    int mPitch = 0;  // bytes
    PixelFormat mFormat;
    void* mPixels = nullptr;  // valid while locked
};

// A managed texture: its pixels live in memory in the texture's format.
class Texture3D {
public:
    DDResult Lock(TextureDesc& desc, uint32_t lockFlags);
    DDResult Unlock();
    DDResult SetPalette(const std::shared_ptr<Palette>& palette);
    std::shared_ptr<Palette> GetPalette() const { return mPalette; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const PixelFormat& Format() const { return mFormat; }
    bool IsLocked() const { return mLocked; }

private:
    friend class TriangleDevice;
    Texture3D(int w, int h, const PixelFormat& fmt);
    void RebuildShadow();

    int mWidth, mHeight, mPitch;
    PixelFormat mFormat;
    std::vector<uint8_t> mPixels;
    // ARGB words for the 16-bit formats (the 32-bit format is read in place),
    // and for the palette format once drawn: its indices looked up in the
    // palette of serial mShadowSerial (0: to be looked up again).
    std::vector<uint32_t> mShadow;
    uint64_t mShadowSerial = 0;
    // For each row of ARGB words drawn from, the first texel that is not
    // clear (alpha 0) and the one after the last; both 0 for a clear row.
    // Empty until drawn, and again after a change.
    std::vector<uint16_t> mRowSpans;
    // With them: the box of the texels that are not clear (left, top,
    // right, bottom; empty when left >= right).
    int mTexelBox[4] = {};
    std::shared_ptr<Palette> mPalette;
    bool mLocked = false;
    bool mLockedForWrite = false;
    // Names the texture's content: new for every texture made, written or
    // given another palette (never reused).
    uint64_t mContent;
};

class TriangleDevice;

// One draw call as measuring saw it (see TriangleDevice::BeginMeasure).
struct MeasuredDraw {
    uint64_t mHash;
    int mX, mY, mWidth, mHeight;
};

// The 3D object of a display device.
class Direct3D {
public:
    // A device drawing into `target` (a surface made with CAPS_3DDEVICE).
    DDResult CreateDevice(const std::shared_ptr<Surface>& target,
                          std::shared_ptr<TriangleDevice>& out);
    DisplayDevice* Display() const { return mDisplay; }

private:
    friend DDResult QueryDirect3D(DisplayDevice* display, std::shared_ptr<Direct3D>& out);
    explicit Direct3D(DisplayDevice* display) : mDisplay(display) {}
    DisplayDevice* mDisplay;
};

// The 3D interface of a display device.
DDResult QueryDirect3D(DisplayDevice* display, std::shared_ptr<Direct3D>& out);

class TriangleDevice {
public:
    ~TriangleDevice();

    DDResult GetCaps(DeviceCaps3D& caps) const;
    DDResult EnumTextureFormats(std::vector<PixelFormat>& formats) const;
    DDResult CreateTexture(int width, int height, const PixelFormat& format,
                           std::shared_ptr<Texture3D>& out);

    DDResult SetRenderTarget(const std::shared_ptr<Surface>& target);
    Surface* GetRenderTarget() const { return mTarget.get(); }
    // Clamped to the render target.
    DDResult SetViewport(const Viewport3D& viewport);
    const Viewport3D& GetViewport() const { return mViewport; }
    // Draws and clears put pixels only inside these rectangles (that do not
    // overlap) of the viewport, or in all of it for none (an empty rectangle
    // lets none through); inside, the pixels come out as they would without
    // them.
    void SetLimits(const std::vector<Viewport3D>& limits);
    // Fills the viewport with the colour (0xAARRGGBB); z is ignored.
    DDResult Clear(uint32_t flags, uint32_t color, float z);
    DDResult BeginScene();
    DDResult EndScene();
    bool InScene() const { return mInScene; }

    DDResult SetRenderState(uint32_t state, uint32_t value);
    uint32_t GetRenderState(uint32_t state) const;
    DDResult SetTextureStageState(int stage, uint32_t type, uint32_t value);
    uint32_t GetTextureStageState(int stage, uint32_t type) const;
    DDResult SetTexture(int stage, const std::shared_ptr<Texture3D>& texture);
    Texture3D* GetTexture(int stage) const;

    DDResult DrawPrimitive(uint32_t type, uint32_t fvf, const TLVertex* vertices, int count,
                           uint32_t flags);

    // Measuring: until EndMeasure, draw calls put no pixel and the device
    // only widens the bounds of the pixels they would put, within the
    // viewport (a pixel or two to spare, never short). EndMeasure gives
    // those bounds, false when no pixel would have been put.
    // Given `draws`, each draw call that would put a pixel is also listed
    // there: its bounds and a hash of everything that makes its pixels (the
    // primitive, vertices, texture content, palette, states, viewport). The
    // same draw over the same texture content gives the same hash.
    void BeginMeasure(std::vector<MeasuredDraw>* draws = nullptr);
    bool EndMeasure(int& x, int& y, int& width, int& height);
    bool Measuring() const { return mMeasuring; }
    // While measuring: pixels put by other means than this device (hash:
    // what makes them), within the viewport, counted as a draw.
    void AddMeasured(uint64_t hash, int x, int y, int width, int height);

private:
    friend class Direct3D;
    explicit TriangleDevice(const std::shared_ptr<Surface>& target);
    void Measure(uint32_t type, const TLVertex* vertices, int count);
    // The pixels a draw may put, within the viewport (see Measure); false
    // for none.
    bool PlaceOf(const TLVertex* vertices, int count, int box[4]) const;
    // The measured bounds widened to hold `box` (left, top, right, bottom).
    void Widen(const int box[4]);
    // Where a draw of the bound texture blended by its alpha puts pixels:
    // within `box` (left, top, right, bottom), narrowed to where its texels
    // that are not clear land when it lies on the target unturned and not
    // repeated. False when it puts none.
    bool NarrowToTexels(uint32_t type, const TLVertex* vertices, int count, int box[4]);
    // The texture's texels as ARGB words, or null for a palette texture
    // without a palette (every index opaque black).
    const uint32_t* ArgbTexels(Texture3D& tex);
    // For each row of those, the first texel that is not clear and the one
    // after the last (see Texture3D::mRowSpans); null when not kept.
    const uint16_t* RowSpans(Texture3D& tex, const uint32_t* texels);
    uint64_t StateHash() const;

    std::shared_ptr<Surface> mTarget;
    Viewport3D mViewport;
    std::vector<Viewport3D> mLimits;
    bool mInScene = false;
    uint32_t mRenderStates[RS_COUNT] = {};
    uint32_t mStageStates[TSS_COUNT] = {};
    std::shared_ptr<Texture3D> mTexture;
    // The ARGB words of the palette last drawn with (by its serial).
    uint64_t mPaletteSerial = 0;
    uint32_t mPaletteARGB[256] = {};
    bool mMeasuring = false;
    int mMeasured[4] = {};  // left, top, right, bottom; empty when left >= right
    std::vector<MeasuredDraw>* mMeasuredDraws = nullptr;
};

}  // namespace plat
