// The display back end: initialisation, surfaces, pixel-format tables, the
// screen image and the live image set. Presentation and the cursor are in
// DDPresent.cpp.
#include "graphics/DDInterface.h"

#include <algorithm>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"

namespace Kavo {

// Written by CreateSurface each time a surface is created and read by the software blit paths.
// True when blue's mask is below green's and green's is below red's.
std::atomic<uint8_t> gRGBOrder{0};

NativeDisplay::~NativeDisplay() = default;

// Compares by integer cross-multiplication and returns true if either truncated test says theRatio
// is smaller; a zero denominator gives false. Example: 4:3 against 16:9 gives 4*9/3 = 12 < 16, so
// true. 16:9 against 4:3 fails both tests.
bool DDInterface::RatioIsLessThan(const Ratio& theRatio, const Ratio& theOther) {
    int a = theRatio.mNumerator, b = theRatio.mDenominator, c = theOther.mNumerator,
        d = theOther.mDenominator;
    if (b == 0 || d == 0) return false;
    return a * d / b < c || a < c * b / d;
}

namespace {

// Index of the lowest set bit, 0 for an empty mask. Example: 0xF800 gives 11.
int LowestBit(uint32_t theMask) {
    if (theMask == 0) return 0;
    int n = 0;
    while (!(theMask & 1)) {
        theMask >>= 1;
        n++;
    }
    return n;
}

// Index of the highest set bit, -1 for an empty mask. Example: 0xF800 gives 15, so that channel is
// 15 - 11 + 1 = 5 bits wide.
int HighestBit(uint32_t theMask) {
    int n = -1;
    while (theMask) {
        theMask >>= 1;
        n++;
    }
    return n;
}

}  // namespace

DDInterface::DDInterface(KavoAppBase* theApp) : mApp(theApp) {
    // Owned by this object and deleted in the destructor after Cleanup, which still calls it.
    mD3DInterface = new D3DInterface();
}

DDInterface::~DDInterface() {
    delete[] mRedAddTable;
    delete[] mGreenAddTable;
    delete[] mBlueAddTable;
    mRedAddTable = mGreenAddTable = mBlueAddTable = nullptr;
    Cleanup();
    delete mD3DInterface;
    mD3DInterface = nullptr;
    delete mD3DTester;
    mD3DTester = nullptr;
}

// Returns true on failure and records the context with the error name. Success leaves mErrorString
// as it was.
bool DDInterface::CheckDXResult(plat::DDResult theResult, const char* theContext) {
    if (!plat::DDFailed(theResult)) return false;
    mErrorString = std::string(theContext) + ": " + GetDirectXErrorName(theResult);
    return true;
}

// Codes not listed, such as RESULT_3D_FAIL, come out as RESULT_UNKNOWN.
std::string DDInterface::ResultCodeName(int theResult) {
    switch (theResult) {
        case RESULT_OK: return "RESULT_OK";
        case RESULT_FAIL: return "RESULT_FAIL";
        case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
        case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
        case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
        case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
        case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
        default: return "RESULT_UNKNOWN";
    }
}

// The image set shares the recursive mutex held through initialisation and cleanup.
void DDInterface::AddImage(DDImage* theImage) {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    mDDImageSet.insert(theImage);
}

void DDInterface::RemoveImage(DDImage* theImage) {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    mDDImageSet.erase(theImage);
}

void DDInterface::RemoveImageTexture(MemoryImage* theImage) {
    if (mD3DInterface != nullptr) mD3DInterface->RemoveImageTexture(theImage);
}

// mD3DTester is kept until the destructor, since Cleanup does not clear it. Returns true when a
// test ran.
bool DDInterface::Run3DTest(plat::WindowHandle theWindow) {
    if (mD3DTester != nullptr) return false;  // once per display
    if (!mSettings.m3DTestWanted && !mSettings.m3DChosen) return false;
    mD3DTester = new D3DTester();
    mD3DTester->mMinVidMemory = mSettings.mMinVidMemory3D;
    mD3DTester->mRecommendedVidMemory = mSettings.mRecommendedVidMemory3D;
    mD3DTester->Test3DAcceleration(theWindow, mDD7);
    const bool aFailed = !mD3DTester->mFailureReason.empty();
    const bool aWarned = !mD3DTester->mWarning.empty();
    // 3D is switched on only for a wanted test that neither failed nor warned. A failure always
    // switches it off; a warning does so only on a fresh result, otherwise leaving mIs3D
    // unchanged.
    if (mSettings.m3DTestWanted && !aFailed && !aWarned) mIs3D = true;
    if (aFailed) mIs3D = false;
    if (mD3DTester->mFresh && (aFailed || aWarned)) mIs3D = false;
    return true;
}

plat::DDResult DDInterface::CreateSurface(const plat::SurfaceDesc& theDesc,
                                          std::shared_ptr<plat::Surface>& theSurface) {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    // Cleared first, so any failure leaves an empty pointer.
    theSurface.reset();
    plat::DisplayDevice* aDevice = mDD7 ? mDD7.get() : mDD.get();
    if (aDevice == nullptr) return plat::DDERR_GENERIC;
    plat::DDResult aResult = aDevice->CreateSurface(theDesc, theSurface);
    if (plat::DDFailed(aResult)) return aResult;

    // The pixel format comes from the existing primary, else from the new surface if it is the
    // primary, else from the display mode.
    plat::PixelFormat aFormat;
    if (mPrimarySurface) {
        aFormat = mPrimarySurface->Format();
    } else if (theSurface->Caps() & plat::CAPS_PRIMARY) {
        aFormat = theSurface->Format();
    } else {
        int w, h;
        aDevice->GetDisplayMode(w, h, aFormat);
    }
    gRGBOrder = aFormat.mBlueMask < aFormat.mGreenMask && aFormat.mGreenMask < aFormat.mRedMask;
    // Formats other than 16 or 32 bits per pixel release the new surface and return
    // DDERR_INVALIDPIXELFORMAT.
    if (aFormat.mBitsPerPixel != 16 && aFormat.mBitsPerPixel != 32) {
        theSurface.reset();
        return plat::DDERR_INVALIDPIXELFORMAT;
    }
    return aResult;
}

plat::DDResult DDInterface::MakeSurface(int theWidth, int theHeight, uint32_t theCaps,
                                        std::shared_ptr<plat::Surface>& theSurface) {
    plat::SurfaceDesc aDesc;
    aDesc.mFlags = plat::DESC_CAPS | plat::DESC_HEIGHT | plat::DESC_WIDTH;
    aDesc.mWidth = theWidth;
    aDesc.mHeight = theHeight;
    aDesc.mCaps = theCaps;
    return CreateSurface(aDesc, theSurface);
}

void DDInterface::ClearSurface(plat::Surface* theSurface) {
    if (theSurface == nullptr) return;
    plat::SurfaceDesc aDesc;
    if (plat::DDFailed(theSurface->Lock(aDesc, plat::LOCK_WAIT | plat::LOCK_WRITEONLY))) return;
    // Only width times bytes per pixel is zeroed on each row, and a failed lock leaves the surface
    // untouched.
    size_t aRowBytes = size_t(aDesc.mWidth) * size_t(aDesc.mFormat.mBitsPerPixel) / 8;
    for (int y = 0; y < aDesc.mHeight; y++)
        std::fill_n(static_cast<uint8_t*>(aDesc.mPixels) + size_t(y) * size_t(aDesc.mPitch),
                    aRowBytes, uint8_t(0));
    theSurface->Unlock();
}

// Images wrapping the cursor surfaces are deleted before those surfaces are reset. The cooperative
// level is returned to normal before the device is released.
void DDInterface::Cleanup() {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    mInitialized = false;
    if (mD3DInterface != nullptr) mD3DInterface->ReleaseAll();
    mHasOldCursorArea = false;
    delete mOldCursorAreaImage;
    mOldCursorAreaImage = nullptr;
    delete mNewCursorAreaImage;
    mNewCursorAreaImage = nullptr;
    mOldCursorArea.reset();
    mNewCursorArea.reset();
    delete mScreenImage;
    mScreenImage = nullptr;
    mDrawSurface.reset();
    mSecondarySurface.reset();
    mPrimarySurface.reset();
    if (mDD) {
        mDD->SetCooperativeLevel(mHWnd, plat::COOP_NORMAL);
        mDD.reset();
    }
    mDD7.reset();
}

void DDInterface::BuildTables() {
    delete[] mRedAddTable;
    delete[] mGreenAddTable;
    delete[] mBlueAddTable;
    // Saturating add tables: indices 0..2*max clamp to max, so the sum of two channel values never
    // indexes past the end. Example: 5 bits gives 63 entries and table[40] = 31.
    auto aMake = [](int theBits) {
        int aMax = (1 << theBits) - 1;
        int* aTable = new int[size_t(2 * aMax + 1)];
        for (int i = 0; i <= 2 * aMax; i++) aTable[i] = std::min(i, aMax);
        return aTable;
    };
    mRedAddTable = aMake(mRedBits);
    mGreenAddTable = aMake(mGreenBits);
    mBlueAddTable = aMake(mBlueBits);
    for (uint32_t v = 0; v < 256; v++) {
        // Maps an 8-bit value to the channel's masked position, using 64-bit math for wide masks.
        // Example: green mask 0x07E0 and v 128 give 1011 & 0x7E0 = 0x3E0, level 31 of 63.
        mRedConvTable[v] = int(uint32_t(uint64_t(mRedMask) * v / 255) & mRedMask);
        mGreenConvTable[v] = int(uint32_t(uint64_t(mGreenMask) * v / 255) & mGreenMask);
        mBlueConvTable[v] = int(uint32_t(uint64_t(mBlueMask) * v / 255) & mBlueMask);
    }
}

// Non-null only for the current screen image, on an initialised 3D display that is not drawing
// video-only.
D3DInterface* DDInterface::KeptFrameRenderer(const Image* image) const {
    return mInitialized && mIs3D && !mVideoOnlyDraw && image != nullptr &&
                   image == static_cast<const Image*>(mScreenImage)
               ? mD3DInterface
               : nullptr;
}

DisplayResult DDInterface::InitDisplay(plat::WindowHandle theWindow, bool isWindowed) {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    // The Locked variant expects mCritSect to be held; the mutex is recursive, so Cleanup can lock
    // again.
    return InitDisplayLocked(theWindow, isWindowed);
}

DisplayResult DDInterface::InitDisplayLocked(plat::WindowHandle theWindow, bool isWindowed) {
    using namespace plat;
    mInitialized = false;
    Cleanup();
    // Incremented on every attempt, even one that fails later.
    mDisplayGeneration++;
    mFrontInStep = false;
    mBackInStep = false;
    mPresentedAreas.clear();
    mPresentedAreasKnown = false;
    mHWnd = theWindow;

    // 1. The display objects.
    DDResult aLegacyCreate = DD_OK;
    if (DisplayHasCreateEx()) {
        if (CheckDXResult(CreateDisplayDevice(mDD7, false), "DirectDrawCreateEx"))
            return RESULT_DD_CREATE_FAIL;
        if (CheckDXResult(mDD7->QueryLegacyInterface(), "QueryrInterface IID_IDirectDraw"))
            return RESULT_DD_CREATE_FAIL;
        mDD = mDD7;
    } else {
        aLegacyCreate = CreateDisplayDevice(mDD, true);
    }

    if (Run3DTest(theWindow) && mD3DTester->mFresh && mApp != nullptr) mApp->SpareHook();

    // 2. Sizes.
    const DisplayConfig& aConfig = GetDisplayConfig();
    mWidth = mSettings.mWidth;
    mHeight = mSettings.mHeight;
    mAspect.Set(mWidth, mHeight);
    mDesktopWidth = aConfig.mDesktopWidth;
    mDesktopHeight = aConfig.mDesktopHeight;
    mDesktopAspect.Set(mDesktopWidth, mDesktopHeight);
    mDisplayWidth = mWidth;
    mDisplayHeight = mHeight;
    mDisplayAspect = mAspect;
    mPresentationRect = Rect(0, 0, mWidth, mHeight);
    mFullscreenBits = mSettings.mColorDepth;
    mIsWindowed = isWindowed;
    mIsWidescreen = false;
    auto aLog = [](const char* theLabel, int w, int h, const Ratio& r) {
        OutputDebug("%s%4lu x %4lu [%2d:%2d]\n", theLabel, (unsigned long)w, (unsigned long)h,
                    r.mNumerator, r.mDenominator);
    };
    aLog("Application requests ", mWidth, mHeight, mAspect);

    if (CheckDXResult(aLegacyCreate, "DirectDrawCreate")) return RESULT_DD_CREATE_FAIL;

    const uint32_t aDrawCaps = mIs3D ? (CAPS_OFFSCREEN | CAPS_3DDEVICE | CAPS_VIDEOMEMORY)
                                     : (CAPS_OFFSCREEN | CAPS_SYSTEMMEMORY);
    // Failing to create a clipper aborts initialisation. A failed SetWindow just leaves the
    // primary without one.
    auto aMakeClipper = [&](const char* theContext) {
        std::shared_ptr<Clipper> aClipper;
        if (CheckDXResult(mDD->CreateClipper(aClipper), theContext)) return false;
        if (!DDFailed(aClipper->SetWindow(theWindow))) mPrimarySurface->SetClipper(aClipper);
        return true;
    };

    if (isWindowed) {
        OutputDebug("Hack aspect is                   [%2d:%2d]\n", mSettings.mAspectHack.mNumerator,
                    mSettings.mAspectHack.mDenominator);
        aLog("Window is            ", mDisplayWidth, mDisplayHeight, mDisplayAspect);
        mDD->SetCooperativeLevel(theWindow, COOP_NORMAL);
        SurfaceDesc aDesc;
        aDesc.mFlags = DESC_CAPS;
        aDesc.mCaps = CAPS_PRIMARY | (mIs3D ? CAPS_3DDEVICE : 0);
        DDResult aResult = CreateSurface(aDesc, mPrimarySurface);
        if (aResult == DDERR_INVALIDPIXELFORMAT) {
            CheckDXResult(aResult, "CreateSurface Windowed Primary");
            return RESULT_INVALID_COLORDEPTH;
        }
        if (CheckDXResult(aResult, "CreateSurface Windowed Primary")) return RESULT_SURFACE_FAIL;
        if (CheckDXResult(MakeSurface(mWidth, mHeight, aDrawCaps, mDrawSurface),
                          "CreateSurface Windowed DrawSurface"))
            return RESULT_SURFACE_FAIL;
        if (!aMakeClipper("CreateClipper Windowed")) return RESULT_FAIL;
    } else {
        aLog("Desktop is           ", mDesktopWidth, mDesktopHeight, mDesktopAspect);
        // Widescreen only for 3D fullscreen with an app aspect narrower than the desktop's.
        // Example: 800x600 on 1920x1080 gives w 1440 and a rect at x 240, 1440 wide and 1080 high.
        if (mIs3D && RatioIsLessThan(mAspect, mDesktopAspect)) {
            mIsWidescreen = true;
            mDisplayWidth = mDesktopWidth;
            mDisplayHeight = mDesktopHeight;
            mDisplayAspect = mDesktopAspect;
            int w = mDesktopHeight * mWidth / mHeight;
            mPresentationRect = Rect((mDesktopWidth - w) / 2, 0, w, mDesktopHeight);
        }
        aLog("Display is           ", mDisplayWidth, mDisplayHeight, mDisplayAspect);
        if (CheckDXResult(mDD->SetCooperativeLevel(theWindow, COOP_FULLSCREEN | COOP_EXCLUSIVE),
                          "SetCooperativeLevel FullScreen"))
            return RESULT_EXCLUSIVE_FAIL;
        if (CheckDXResult(mDD->SetDisplayMode(mDisplayWidth, mDisplayHeight, mFullscreenBits),
                          "SetDisplayMode FullScreen"))
            return RESULT_DISPCHANGE_FAIL;
        SurfaceDesc aDesc;
        aDesc.mFlags = DESC_CAPS | DESC_BACKBUFFERCOUNT;
        aDesc.mBackBufferCount = 1;
        aDesc.mCaps = CAPS_PRIMARY | CAPS_FLIP | CAPS_COMPLEX | (mIs3D ? CAPS_3DDEVICE : 0);
        if (CheckDXResult(CreateSurface(aDesc, mPrimarySurface), "CreateSurface FullScreen Primary"))
            return RESULT_SURFACE_FAIL;
        if (CheckDXResult(mPrimarySurface->GetAttachedSurface(CAPS_BACKBUFFER, mSecondarySurface),
                          "GetAttachedSurface"))
            return RESULT_SURFACE_FAIL;
        // Both buffers start zeroed, covering the area outside the presentation rect.
        if (mIsWidescreen) {
            ClearSurface(mPrimarySurface.get());
            ClearSurface(mSecondarySurface.get());
        }
        if (CheckDXResult(MakeSurface(mWidth, mHeight, aDrawCaps, mDrawSurface),
                          "CreateSurface FullScreen DrawSurface"))
            return RESULT_SURFACE_FAIL;
        if (!aMakeClipper("CreateClipper FullScreen")) return RESULT_FAIL;
        if (!mSettings.mSoftwareCursorAllowed) mDD->FlipToGDISurface();
    }

    aLog("Draw buffer is       ", mWidth, mHeight, mAspect);

    // 3. Refresh rate, kept within 60..100 Hz.
    uint32_t aHz = 0;
    DDResult aFreq = mDD->GetMonitorFrequency(aHz);
    // Example: 50 Hz becomes 60 and 120 Hz becomes 100, both flagging vsync as unreliable. 60 Hz
    // gives 16 ms per frame.
    if (DDFailed(aFreq) || aHz < 60) {
        mRefreshRate = 60;
        mSettings.mVSyncUnreliable = true;
    } else if (aHz > 100) {
        mRefreshRate = 100;
        mSettings.mVSyncUnreliable = true;
    } else {
        mRefreshRate = aHz;
    }
    mMillisecondsPerFrame = int(1000u / mRefreshRate);

    // 4. Cursor areas.
    const uint32_t aAreaCaps = CAPS_OFFSCREEN | CAPS_SYSTEMMEMORY;
    // Cursor save areas always live in system memory and are wrapped in images without alpha or
    // transparency.
    if (CheckDXResult(MakeSurface(mCursorWidth, mCursorHeight, aAreaCaps, mOldCursorArea),
                      "CreateSurface OldCursorArea"))
        return RESULT_SURFACE_FAIL;
    if (CheckDXResult(MakeSurface(mCursorWidth, mCursorHeight, aAreaCaps, mNewCursorArea),
                      "CreateSurface NewCursorArea"))
        return RESULT_SURFACE_FAIL;
    mOldCursorAreaImage = new DDImage(this);
    mOldCursorAreaImage->SetSurface(mOldCursorArea);
    mOldCursorAreaImage->ForceTransAlpha(false, false);
    mNewCursorAreaImage = new DDImage(this);
    mNewCursorAreaImage->SetSurface(mNewCursorArea);
    mNewCursorAreaImage->ForceTransAlpha(false, false);

    // 5. Pixel format and tables.
    SurfaceDesc aPrimaryDesc;
    mPrimarySurface->GetDesc(aPrimaryDesc);
    if (aPrimaryDesc.mFormat.mBitsPerPixel != 16 && aPrimaryDesc.mFormat.mBitsPerPixel != 32) {
        CheckDXResult(DDERR_INVALIDPIXELFORMAT, "GetSurfaceDesc Primary");
        return RESULT_INVALID_COLORDEPTH;
    }
    mRGBBits = aPrimaryDesc.mFormat.mBitsPerPixel;
    mRedMask = aPrimaryDesc.mFormat.mRedMask;
    mGreenMask = aPrimaryDesc.mFormat.mGreenMask;
    mBlueMask = aPrimaryDesc.mFormat.mBlueMask;
    // Example: a 565 red mask 0xF800 gives shift 11 and 5 bits. BuildTables depends on these
    // values.
    mRedShift = LowestBit(mRedMask);
    mGreenShift = LowestBit(mGreenMask);
    mBlueShift = LowestBit(mBlueMask);
    mRedBits = HighestBit(mRedMask) - mRedShift + 1;
    mGreenBits = HighestBit(mGreenMask) - mGreenShift + 1;
    mBlueBits = HighestBit(mBlueMask) - mBlueShift + 1;
    BuildTables();

    RecreateScreenImage(mVideoOnlyDraw);

    // A 3D init failure returns with mInitialized false while the surfaces stay created.
    if (mIs3D && !mD3DInterface->Init(this)) {
        mErrorString = "3D init error: " + gLast3DError;
        return RESULT_3D_FAIL;
    }
    mInitialized = true;
    return RESULT_OK;
}

void DDInterface::RecreateScreenImage(bool inVideoMemory) {
    std::lock_guard<std::recursive_mutex> aLock(mCritSect);
    mVideoOnlyDraw = inVideoMemory;
    // A missing secondary surface is created in video memory whenever a device exists, even when
    // inVideoMemory is false. If creation fails, or there is no device, drawing falls back to the
    // draw surface.
    if (!mSecondarySurface && mDD) {
        if (plat::DDFailed(MakeSurface(mWidth, mHeight, plat::CAPS_VIDEOMEMORY, mSecondarySurface)))
            mVideoOnlyDraw = false;
    } else if (!mSecondarySurface) {
        mVideoOnlyDraw = false;
    }
    // The screen image is replaced on each call, so its pointer changes.
    delete mScreenImage;
    mScreenImage = new DDImage(this);
    mScreenImage->SetSurface(mVideoOnlyDraw ? mSecondarySurface : mDrawSurface);
    mScreenImage->mVideoOnly = mVideoOnlyDraw;
    mScreenImage->mWantVideoMemory = mVideoOnlyDraw;
    mScreenImage->ForceTransAlpha(false, false);
}

}  // namespace Kavo
