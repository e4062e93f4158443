#pragma once
// The display back end: the display device objects, the surfaces shown on the
// screen (primary, back buffer or video copy, draw surface), the description
// of the display's pixel format that every surface drawer works from, the
// screen image that the widget manager draws into, the set of live surface
// images, the software cursor and presentation.
//
// Threads: the main thread does everything except SetCursorPos, which the
// cursor thread calls. The display lock (mCritSect, re-entrant) guards the
// surfaces, the live image set, the cursor and presentation.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>
#include <string>

#include "app/Matrix.h"
#include "graphics/Color.h"
#include "platform/DisplayDevice.h"

namespace Kavo {

class KavoAppBase;
class DDImage;
class Image;
class MemoryImage;
class D3DInterface;
class D3DTester;

// Base of the display back ends.
class NativeDisplay {
public:
    NativeDisplay() = default;
    virtual ~NativeDisplay();
};

enum DisplayResult {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7
};

// True when the primary surface's masks are ordered blue < green < red; set by
// every DDInterface::CreateSurface (on whichever thread makes a surface), read by
// the surface drawers on the main thread: hence atomic.
extern std::atomic<uint8_t> gRGBOrder;

class DDInterface : public NativeDisplay {
public:
    // a/b against c/d: a * d / b < c or a < c * b / d (truncating divisions).
    static bool RatioIsLessThan(const Ratio& theRatio, const Ratio& theOther);

    // What the display reads from the application; the application fills it
    // before DDInterface::InitDisplay and reads mVSyncUnreliable afterwards.
    struct AppSettings {
        int mWidth = 1024;
        int mHeight = 768;
        int mColorDepth = 32;              // requested bits per pixel in full screen
        Ratio mAspectHack{4, 3};           // logged in windowed mode
        bool m3DTestWanted = false;
        bool m3DChosen = false;
        int mMinVidMemory3D = 6, mRecommendedVidMemory3D = 14;  // MB, for the 3D test
        bool mSoftwareCursorAllowed = true;
        bool mSysBoxShown = false;         // a system message box is up (full screen)
        bool mWaitForVSync = false;
        bool mTimedVSyncInWindow = false;  // vertical sync is wanted when the first is set and this not
        bool mVSyncUnreliable = false;     // set by InitDisplay when the refresh rate was adjusted
    };

    explicit DDInterface(KavoAppBase* theApp);
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;
    ~DDInterface() override;

    DisplayResult InitDisplay(plat::WindowHandle theWindow, bool isWindowed);
    void Cleanup();
    plat::DDResult CreateSurface(const plat::SurfaceDesc& theDesc,
                                 std::shared_ptr<plat::Surface>& theSurface);
    void ClearSurface(plat::Surface* theSurface);
    void RecreateScreenImage(bool inVideoMemory);
    DDImage* GetScreenImage() { return mScreenImage; }
    void AddImage(DDImage* theImage);
    void RemoveImage(DDImage* theImage);
    void RemoveImageTexture(MemoryImage* theImage);
    bool Run3DTest(plat::WindowHandle theWindow);
    // False for success; otherwise records "<context>: <error name>" and true.
    bool CheckDXResult(plat::DDResult theResult, const char* theContext);
    static std::string ResultCodeName(int theResult);

    // ---- presentation and the software cursor ----
    // Shows the draw buffer; theRect limits the copy (null = everything).
    bool PresentFrame(const Rect* theRect = nullptr);
    bool SetCursorImage(MemoryImage* theImage);
    void SetCursorPos(int theX, int theY);
    void DrawCursor(plat::Surface* theSurface, bool screenCoords);
    void MoveCursor(plat::Surface* theSurface, bool screenCoords, int theX, int theY);
    void RemoveCursor(plat::Surface* theSurface, bool screenCoords);

    // ---- pixel format of the primary surface ----
    int mRGBBits = 0;
    uint32_t mRedMask = 0, mGreenMask = 0, mBlueMask = 0;
    int mRedBits = 0, mGreenBits = 0, mBlueBits = 0;
    int mRedShift = 0, mGreenShift = 0, mBlueShift = 0;

    KavoAppBase* mApp;
    AppSettings mSettings;
    D3DInterface* mD3DInterface = nullptr;  // the 3D renderer, owned
    D3DTester* mD3DTester = nullptr;
    bool mIs3D = false;

    std::recursive_mutex mCritSect;  // the display lock
    std::atomic<bool> mInRedraw{false};

    std::shared_ptr<plat::DisplayDevice> mDD;   // older interface
    std::shared_ptr<plat::DisplayDevice> mDD7;  // null without the newer entry point
    std::shared_ptr<plat::Surface> mPrimarySurface;
    std::shared_ptr<plat::Surface> mSecondarySurface;
    std::shared_ptr<plat::Surface> mDrawSurface;

    int mWidth = 0, mHeight = 0;  // draw buffer
    Ratio mAspect;
    int mDesktopWidth = 0, mDesktopHeight = 0;
    Ratio mDesktopAspect;
    bool mIsWidescreen = false;  // aspect-corrected
    int mDisplayWidth = 0, mDisplayHeight = 0;
    Ratio mDisplayAspect;
    Rect mPresentationRect;
    int mFullscreenBits = 0;
    uint32_t mRefreshRate = 60;
    int mMillisecondsPerFrame = 16;
    int mScanLineFailCount = 0;

    int* mRedAddTable = nullptr;  // saturation tables: 2 * max + 1 entries
    int* mGreenAddTable = nullptr;
    int* mBlueAddTable = nullptr;
    int mRedConvTable[256] = {};  // component tables
    int mGreenConvTable[256] = {};
    int mBlueConvTable[256] = {};

    bool mInitialized = false;
    plat::WindowHandle mHWnd = nullptr;
    bool mIsWindowed = true;
    DDImage* mScreenImage = nullptr;
    std::set<DDImage*> mDDImageSet;
    bool mVideoOnlyDraw = false;  // screen image in video memory
    // Counts the displays made: the draw surface of another one holds
    // nothing drawn before it.
    int mDisplayGeneration = 0;
    // Given by the caller of PresentFrame: the areas of the draw surface that
    // changed since the last presentation; empty means anywhere unless
    // mChangedAreasKnown says that nothing else changed (then empty: nothing).
    // When the front buffer holds the last presentation and the cursor has
    // not changed since, PresentFrame copies just those in a window, and in
    // full screen (where the whole frame is flipped in) tells them; with
    // nothing changed it copies nothing. mPresentedAreas then holds what
    // differs from the last presentation in front-buffer pixels, the cursor's
    // places among them, and mPresentedAreasKnown is set (both cleared after
    // a whole presentation).
    std::vector<Rect> mChangedAreas;
    bool mChangedAreasKnown = false;
    std::vector<Rect> mPresentedAreas;
    bool mPresentedAreasKnown = false;
    // Counts the cursor's moves and changes of picture.
    std::atomic<uint32_t> mCursorChanges{0};
    // Whether the front buffer holds the last presentation, from a window at
    // mFrontOrigin (0, 0 in full screen) with the cursor as it was after
    // mFrontCursorChanges, drawn in the frame at mFrontCursorAt.
    bool mFrontInStep = false;
    Point mFrontOrigin;
    uint32_t mFrontCursorChanges = 0;
    Point mFrontCursorAt;
    // In full screen: whether the back buffer holds the presentation before
    // the front buffer's, untouched since, with the cursor at mBackCursorAt;
    // mBackAreas are the areas the front buffer's presentation changed over
    // it (cursor places included).
    bool mBackInStep = false;
    std::vector<Rect> mBackAreas;
    Point mBackCursorAt;

    // The 3D renderer when `image` is the screen image, drawn through it onto
    // a draw surface that presenting leaves as it is (what a frame drew is
    // still there for the next); null otherwise.
    D3DInterface* KeptFrameRenderer(const Image* image) const;

    int mCursorWidth = 64, mCursorHeight = 64;
    std::atomic<int> mCursorX{0}, mCursorY{0};
    std::atomic<int> mCursorDrawnX{0}, mCursorDrawnY{0};
    MemoryImage* mCursorImage = nullptr;
    std::atomic<bool> mHasOldCursorArea{false};  // cursor shown
    std::shared_ptr<plat::Surface> mOldCursorArea, mNewCursorArea;
    DDImage* mOldCursorAreaImage = nullptr;
    DDImage* mNewCursorAreaImage = nullptr;

    std::string mErrorString;

private:
    DisplayResult InitDisplayLocked(plat::WindowHandle theWindow, bool isWindowed);
    plat::DDResult MakeSurface(int theWidth, int theHeight, uint32_t theCaps,
                               std::shared_ptr<plat::Surface>& theSurface);
    void BuildTables();
    Point ClientOrigin() const;
    bool VSyncWanted() const { return mSettings.mWaitForVSync && !mSettings.mTimedVSyncInWindow; }
    bool SplitBlit(const plat::DDRect& theDest, plat::DDResult& theResult);
    void DrawCursorImage(DDImage* theTarget, int theX, int theY);
    plat::DDResult CursorBlt(plat::Surface* theDest, const plat::DDRect& theDestRect,
                             plat::Surface* theSrc, const plat::DDRect& theSrcRect);
};

}  // namespace Kavo
