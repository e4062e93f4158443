/*
 * Tests whether the 3D hardware can run the renderer, and keeps the verdict in the user registry
 * under the app's key. Test3DAcceleration drives a run: RunHardwareTest opens the display, reads
 * the adapter identity, checks video memory, the card lists and texture formats, and builds a
 * 100x100 render target with two 64x64 textures. When that succeeds, RunBlendTests draws five test
 * scenes and reads each one back into mTestImage to compare pixels. A failed device call throws
 * TestException, whose message becomes mFailureReason. A stored result without a failure, for the
 * same adapter and memory limits, skips the tests; results are then written back and every device
 * object is released.
 */
#include "graphics/D3DTester.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/ImageTexture.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/WinDefs.h"

namespace Kavo {

namespace {

// Stored as "Version". A cached result carrying any other value is ignored, so the hardware is
// tested again.
constexpr uint32_t kCacheVersion = 2;
// Byte limit for each cached string read back from the registry.
constexpr uint32_t kStringBufferSize = 4096;

// Only the first "%s" is replaced; a format without one comes back unchanged.
std::string Format(const char* theFormat, const std::string& theArg) {
    std::string aText = theFormat;
    const size_t at = aText.find("%s");
    if (at != std::string::npos) aText.replace(at, 2, theArg);
    return aText;
}

// The text lines of a card list, trimmed, empty ones dropped; false when the
// file cannot be opened.
bool ReadCardList(const char* theFileName, std::vector<std::string>& theEntries) {
    // fgets reads at most 4000 characters per call, so a longer line turns into several entries.
    FILE* aFile = plat::OpenFile(theFileName, "rb");
    if (aFile == nullptr) return false;
    char aLine[4001];
    while (std::fgets(aLine, sizeof(aLine), aFile) != nullptr) {
        std::string anEntry = Trim(aLine);
        if (!anEntry.empty()) theEntries.push_back(anEntry);
    }
    std::fclose(aFile);
    return true;
}

// True when any entry occurs in the description as a case-insensitive substring. Empty entries
// were dropped when the list was read, so they never match everything.
bool Lists(const std::vector<std::string>& theEntries, const std::string& theDescription) {
    for (const std::string& anEntry : theEntries)
        if (StrFindNoCase(theDescription.c_str(), anEntry.c_str()) >= 0) return true;
    return false;
}

// One blend check. mFirst is drawn with a white vertex colour, then mSecond is drawn over it with
// mSecondVertex under the blend factors named here. The result must match mExpected in RGB.
// mFailure is used when it does not match, and mWarning when the checked area is not uniform.
struct BlendTest {
    uint32_t mSrcBlend, mDestBlend;
    const char* mSrcName;
    const char* mDestName;
    bool mModulateAlpha;
    uint32_t mFirst, mSecond, mSecondVertex, mExpected;
    const char* mFailure;
    const char* mWarning;
};

// Indexed by the test number 0 to 3. Test 4, the clip test, borrows entry 0's blend factors.
const BlendTest kBlendTests[4] = {
    {plat::BLEND_SRCALPHA, plat::BLEND_INVSRCALPHA, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA",
     "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA", false, 0xFF0000FF, 0x80FF0000, 0xFFFFFFFF,
     0x7F007F, "Alpha blend Not Supported", "Alpha blend test not uniform."},
    {plat::BLEND_ONE, plat::BLEND_ONE, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE",
     "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", false, 0xFF404040, 0xFF404040, 0xFFFFFFFF, 0x808080,
     "Additive blend not supported.", "Additive blend test not uniform."},
    {plat::BLEND_SRCALPHA, plat::BLEND_ONE, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA",
     "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", false, 0xFF404040, 0x80808080, 0xFFFFFFFF, 0x808080,
     "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform."},
    {plat::BLEND_SRCALPHA, plat::BLEND_INVSRCALPHA, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA",
     "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA", true, 0xFF0000FF, 0xFFFF0000, 0x80FFFFFF,
     0x7F007F, "AlphaModulated blend not supported.", "AlphaModulated blend test not uniform."},
};

// Squared RGB distance over the low 24 bits; alpha is ignored. Every channel off by 16 gives 3*256
// = 768, which still passes, while one channel off by 28 gives 784 and fails.
bool Mismatch(uint32_t thePixel, uint32_t theExpected) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = int((thePixel >> shift) & 255) - int((theExpected >> shift) & 255);
        d += c * c;
    }
    return d > 768;
}

// A channel moved so that the highest bit of its mask lands on bit 7 of its byte.
uint32_t Channel(uint32_t thePixel, uint32_t theMask) {
    // A channel missing from the format reads as 0.
    if (theMask == 0) return 0;
    int aHigh = 31;
    while (!(theMask & (1u << aHigh))) aHigh--;
    const uint32_t v = thePixel & theMask;
    // Example for a 16-bit 565 format: red mask 0xF800 has its top bit at 15 and is shifted right
    // by 8, while blue mask 0x001F has its top bit at 4 and is shifted left by 3. The low bits
    // stay 0, so 16-bit white reads back as F8,FC,F8, which Mismatch still accepts.
    return (aHigh >= 7 ? v >> (aHigh - 7) : v << (7 - aHigh)) & 255;
}

}  // namespace

// Turns a failed result into a TestException carrying the context and the error name. Callers
// catch it and store the message as mFailureReason.
void ThrowOnDXError(plat::DDResult theResult, const char* theContext) {
    if (!plat::DDFailed(theResult)) return;
    throw D3DTester::TestException("DXError - " + std::string(theContext) + ": " +
                                   GetDirectXErrorName(theResult));
}

// ---- test image ----

void D3DTestImage::Allocate(int theWidth, int theHeight) {
    // Non-positive sizes are ignored, and the previous pixels and size are kept.
    if (theWidth <= 0 || theHeight <= 0) return;
    mPixels.assign(size_t(theWidth) * size_t(theHeight), 0);
    mWidth = theWidth;
    mHeight = theHeight;
}

void D3DTestImage::Fill(uint32_t theColor) { std::fill(mPixels.begin(), mPixels.end(), theColor); }

// The rectangle is clamped to the image, so parts outside it add nothing.
int D3DTestImage::CountMismatches(int x, int y, int w, int h, uint32_t theExpected) const {
    int n = 0;
    for (int j = std::max(y, 0); j < std::min(y + h, mHeight); j++)
        for (int i = std::max(x, 0); i < std::min(x + w, mWidth); i++)
            n += Mismatch(mPixels[size_t(j) * size_t(mWidth) + size_t(i)], theExpected);
    return n;
}

// Pixels are compared with pixel (0,0) of the whole image, not with the first pixel of the
// rectangle. An empty image counts as uniform.
bool D3DTestImage::IsUniform(int x, int y, int w, int h) const {
    if (mPixels.empty()) return true;
    for (int j = std::max(y, 0); j < std::min(y + h, mHeight); j++)
        for (int i = std::max(x, 0); i < std::min(x + w, mWidth); i++)
            if (mPixels[size_t(j) * size_t(mWidth) + size_t(i)] != mPixels[0]) return false;
    return true;
}

// ---- tester ----

D3DTester::~D3DTester() { ReleaseObjects(); }

// Released in dependency order: textures, then the device, the 3D interface, the target surface
// and finally the display. The key is treated as closed afterwards, so a later WriteResults does
// nothing until RunHardwareTest opens it again.
void D3DTester::ReleaseObjects() {
    mTextureSurface.reset();
    mTextureSurface2.reset();
    mD3DDevice.reset();
    mD3D.reset();
    mPrimarySurface.reset();
    mDD.reset();
    mKeyOpen = false;
}

void D3DTester::Test3DAcceleration(plat::WindowHandle theWindow,
                                   const std::shared_ptr<plat::DisplayDevice>& theDD) {
    KavoAppBase* anApp = gAppBase;
    // During demo playback nothing is tested, and the three results come only from the DemoSync
    // calls below.
    if (anApp == nullptr || !anApp->mPlayingDemo) {
        mShouldWriteResults = false;
        // The return value of RunBlendTests is ignored, because a failing test has already stored
        // its reason in mFailureReason.
        if (RunHardwareTest(theWindow, theDD)) {
            RunBlendTests();
        } else if (!mShouldWriteResults) {
            // Reached when the run stopped before new results were started: an early failure, or a
            // cached success. mFresh then tells whether any FailureReason was stored before, and
            // the current results are written anyway.
            uint32_t aType = 0, aSize = 0;
            mFresh = !mKeyOpen ||
                     !plat::UserRegistry().QueryValue(mKeyPath, "FailureReason", &aType, nullptr, &aSize);
            mShouldWriteResults = true;
        }
        if (mShouldWriteResults) WriteResults();
        ReleaseObjects();
    }
    if (anApp != nullptr) {
        anApp->DemoSyncString(mFailureReason);
        anApp->DemoSyncString(mWarning);
        anApp->DemoSyncBool(mFresh);
    }
}

bool D3DTester::RunHardwareTest(plat::WindowHandle theWindow,
                                const std::shared_ptr<plat::DisplayDevice>& theDD) {
    // Drops objects from any earlier run, and resets the driver year because IsCardSupported
    // treats an unknown year (0) as old.
    ReleaseObjects();
    mDriverYear = 0;
    if (gAppBase != nullptr && !gAppBase->mRegKey.empty()) {
        mKeyPath = RemoveTrailingSlash("SOFTWARE\\" + gAppBase->mRegKey) + "\\Test3D";
        mKeyOpen = plat::UserRegistry().CreateKey(mKeyPath);
    }
    try {
        // The display object.
        if (theDD) {
            mDD = theDD;
        } else {
            if (!plat::DisplayHasCreateEx()) {
                mFailureReason = "No DirectDrawCreateEx";
                return false;
            }
            // Without a shared display object, a new one is created and owned by the tester.
            ThrowOnDXError(plat::CreateDisplayDevice(mDD, false), "DirectDrawCreateEx");
        }

        // The adapter's identity.
        plat::DeviceIdentity anId;
        if (plat::DDFailed(plat::GetAdapterIdentifier(anId)))
            ThrowOnDXError(mDD->GetDeviceIdentifier(anId), "GetDeviceIdentifier");
        std::memcpy(mDisplayGUID, anId.mGuid, 16);
        mDriver = anId.mDriver;
        mDescription = anId.mDescription;

        // Video memory, including what the screen occupies. The notes of this
        // step stay in the results.
        mFailureReason.clear();
        mWarning.clear();
        int aScreenW = 0, aScreenH = 0;
        plat::PixelFormat aScreenFormat;
        mDD->GetDisplayMode(aScreenW, aScreenH, aScreenFormat);
        uint32_t aTotal = 0, aFree = 0;
        const plat::DDResult aMemResult = mDD->GetAvailableVidMem(aTotal, aFree);
        if (plat::DDFailed(aMemResult)) {
            // A failed memory query is only a warning, and testing continues.
            mWarning = Format("GetAvailableVidMem failed: %s", GetDirectXErrorName(aMemResult));
        } else {
            // Free-standing total plus the screen's own size. Example: a total of 29 MB with a
            // 1024x768 screen at 32 bits (3 MB) gives 32 MB; the shift by 20 rounds down.
            const uint64_t aBytes = uint64_t(aTotal) + uint64_t(aScreenFormat.mBitsPerPixel / 8) *
                                                           uint64_t(aScreenW) * uint64_t(aScreenH);
            const uint64_t aMB = aBytes >> 20;
            if (aMB < mMinVidMemory) {
                mFailureReason = "Not enough video memory.";
                return false;
            }
            if (aMB < mRecommendedVidMemory) mWarning = "Low video memory.";
        }
        // Saved so the memory warning survives a partly read cache.
        const std::string aMemoryWarning = mWarning;

        // A cached success for this adapter ends the test here. A cached failure returns false
        // from ReadCachedResults, so the hardware is tested again.
        if (ReadCachedResults()) return false;  // the cached results stand
        mShouldWriteResults = true;
        mFailureReason.clear();
        mWarning = aMemoryWarning;

        // The driver's age.
        std::string aDriverPath = mDriver;
        if (aDriverPath.find_first_of("/\\") == std::string::npos)
            aDriverPath = plat::Get3DConfig().mDriverFolder + "/" + aDriverPath;
        int64_t aSeconds = 0;
        if (!mDriver.empty() && plat::GetWriteTime(aDriverPath, aSeconds)) {
            std::time_t t = std::time_t(aSeconds);
            std::tm aTm{};
            // The year comes from the driver file's write time in UTC. It stays 0 when the file or
            // its time cannot be read.
            if (gmtime_r(&t, &aTm) != nullptr) mDriverYear = aTm.tm_year + 1900;
        }

        // Must run after the year step, because the fallback rule in IsCardSupported depends on
        // mDriverYear. This warning replaces the memory warning.
        if (!IsCardSupported(mDescription))
            mWarning = Format("Unsupported video card: %s", mDescription);

        // The device and its render target.
        ThrowOnDXError(plat::QueryDirect3D(mDD.get(), mD3D), "QueryInterface IID_IDirect3D7");
        ThrowOnDXError(mDD->SetCooperativeLevel(theWindow, plat::COOP_NORMAL), "SetCooperativeLevel");
        plat::SurfaceDesc aDesc;
        aDesc.mFlags = plat::DESC_CAPS | plat::DESC_WIDTH | plat::DESC_HEIGHT;
        // The render target is a 100x100 offscreen surface rather than the screen. mTestImage gets
        // the same size so read-back pixels map one to one.
        aDesc.mCaps = plat::CAPS_OFFSCREEN | plat::CAPS_3DDEVICE;
        aDesc.mWidth = aDesc.mHeight = 100;
        ThrowOnDXError(mDD->CreateSurface(aDesc, mPrimarySurface), "CreateSurface (Primary)");
        mTestImage.Allocate(100, 100);
        ThrowOnDXError(mD3D->CreateDevice(mPrimarySurface, mD3DDevice), "CreateDevice");
        std::vector<plat::PixelFormat> aFormats;
        ThrowOnDXError(mD3DDevice->EnumTextureFormats(aFormats), "EnumTextureFormats");
        int aFormatSet = 0;
        // ORs the renderer's format bit of every pixel format the device offers into one set.
        for (const plat::PixelFormat& f : aFormats) aFormatSet |= PixelFormatToTextureFormat(f);

        // Losing only A8R8G8B8 is a warning, and 4-bit-per-channel textures are used instead.
        // Losing both formats fails the test.
        if (!(aFormatSet & TEXFMT_A8R8G8B8)) {
            mWarning = "A8R8G8B8 texture format not supported.";
            if (!(aFormatSet & TEXFMT_A4R4G4B4)) {
                mFailureReason = "A4R4G4B4 and A8R8G8B8 texture formats not supported.";
                return false;
            }
        }
        mUseA8R8G8B8 = (aFormatSet & TEXFMT_A8R8G8B8) != 0;
        const plat::PixelFormat aTexFormat =
            TextureFormatToPixelFormat(mUseA8R8G8B8 ? TEXFMT_A8R8G8B8 : TEXFMT_A4R4G4B4);
        ThrowOnDXError(mD3DDevice->CreateTexture(64, 64, aTexFormat, mTextureSurface),
                       "CreateSurface (TextureSurface1)");
        ThrowOnDXError(mD3DDevice->CreateTexture(64, 64, aTexFormat, mTextureSurface2),
                       "CreateSurface (TextureSurfacd2)");
        return true;
    } catch (const TestException& e) {
        mFailureReason = e.mMessage;
        return false;
    }
}

// Sets mFresh to false only when every value was read. It returns true only for a complete cache,
// with matching version, memory limits and adapter GUID, that holds no failure.
bool D3DTester::ReadCachedResults() {
    mFresh = true;
    if (!mKeyOpen) return false;
    plat::Registry& aReg = plat::UserRegistry();
    auto dword = [&](const char* theName, uint32_t theWanted) {
        uint32_t aType = 0, aValue = 0, aSize = 4;
        return aReg.QueryValue(mKeyPath, theName, &aType, &aValue, &aSize) && aSize == 4 &&
               aValue == theWanted;
    };
    auto text = [&](const char* theName, std::string& theOut) {
        std::vector<char> aBuf(kStringBufferSize);
        uint32_t aType = 0, aSize = kStringBufferSize;
        if (!aReg.QueryValue(mKeyPath, theName, &aType, aBuf.data(), &aSize)) return false;
        // strnlen caps the text at the returned size, in case the stored string has no terminator.
        theOut.assign(aBuf.data(), strnlen(aBuf.data(), aSize));
        return true;
    };
    if (!dword("Version", kCacheVersion) || !dword("MinVidMemory", mMinVidMemory) ||
        !dword("RecVidMemory", mRecommendedVidMemory))
        return false;
    uint8_t aGuid[16];
    uint32_t aType = 0, aSize = 16;
    if (!aReg.QueryValue(mKeyPath, "DisplayGUID", &aType, aGuid, &aSize) || aSize != 16 ||
        std::memcmp(aGuid, mDisplayGUID, 16) != 0)
        return false;
    if (!text("FailureReason", mFailureReason) || !text("Warning", mWarning)) return false;
    mFresh = false;
    // A complete cache that holds a failure still returns false, so the caller runs the tests
    // again instead of trusting it.
    return mFailureReason.empty();
}

void D3DTester::WriteResults() {
    // Does nothing without an open key, for example when the app has no registry key.
    if (!mKeyOpen) return;
    plat::Registry& aReg = plat::UserRegistry();
    auto dword = [&](const char* theName, uint32_t theValue) {
        aReg.SetValue(mKeyPath, theName, plat::REG_DWORD, &theValue, 4);
    };
    dword("Version", kCacheVersion);
    dword("MinVidMemory", mMinVidMemory);
    dword("RecVidMemory", mRecommendedVidMemory);
    aReg.SetValue(mKeyPath, "DisplayGUID", plat::REG_BINARY, mDisplayGUID, 16);
    // The string sizes include the terminating zero.
    aReg.SetValue(mKeyPath, "FailureReason", plat::REG_SZ, mFailureReason.c_str(),
                  uint32_t(mFailureReason.size() + 1));
    aReg.SetValue(mKeyPath, "Warning", plat::REG_SZ, mWarning.c_str(), uint32_t(mWarning.size() + 1));
}

bool D3DTester::IsCardSupported(const std::string& theDescription) {
    std::vector<std::string> aRefused, anAccepted;
    // A listed refusal wins over everything else.
    if (ReadCardList("vhwb.dat", aRefused) && Lists(aRefused, theDescription)) return false;
    // When an accepted list exists, only the cards it lists count as supported.
    if (ReadCardList("vhw.dat", anAccepted)) return Lists(anAccepted, theDescription);
    // Without lists, an old or unknown driver year (0) is accepted only for descriptions naming
    // one of these vendors.
    if (mDriverYear < 2002) {
        return StrFindNoCase(theDescription.c_str(), "nvidia") >= 0 ||
               StrFindNoCase(theDescription.c_str(), "radeon") >= 0 ||
               StrFindNoCase(theDescription.c_str(), "ati ") >= 0;
    }
    return true;
}

bool D3DTester::RunBlendTests() {
    // Stops at the first failed test, leaving the later tests unrun.
    for (int aTest = 0; aTest < 5; aTest++)
        if (!RunBlendTest(aTest)) return false;
    return true;
}

bool D3DTester::RunBlendTest(int theTest) {
    plat::TriangleDevice& d = *mD3DDevice;
    try {
        // An empty context is used because this failure happens before any render state is set.
        ThrowOnDXError(d.BeginScene(), "");
        try {
            // Starts each test from opaque black.
            ThrowOnDXError(d.Clear(plat::CLEAR_TARGET, 0xFF000000u, 1.0f), "Clear");
            ThrowOnDXError(d.SetRenderState(plat::RS_ALPHABLENDENABLE, 1),
                           "D3DRENDERSTATE_ALPHABLENDENABLE, TRUE");
            const BlendTest& t = kBlendTests[theTest < 4 ? theTest : 0];
            ThrowOnDXError(d.SetRenderState(plat::RS_SRCBLEND, t.mSrcBlend), t.mSrcName);
            ThrowOnDXError(d.SetRenderState(plat::RS_DESTBLEND, t.mDestBlend), t.mDestName);
            ThrowOnDXError(d.SetRenderState(plat::RS_CULLMODE, plat::CULL_NONE),
                           "D3DRENDERSTATE_CULLMODE, D3DCULL_NONE");
            // Only the entry with mModulateAlpha (test 3) multiplies texture alpha by vertex
            // alpha, so its vertex colour supplies the alpha.
            if (theTest < 4 && t.mModulateAlpha)
                ThrowOnDXError(d.SetTextureStageState(0, plat::TSS_ALPHAOP, plat::TOP_MODULATE),
                               "D3DTSS_ALPHAOP, D3DTOP_MODULATE");
            D3DTestImage anImage;
            anImage.Allocate(64, 64);
            if (theTest < 4) {
                anImage.Fill(t.mFirst);
                DrawTestImage(anImage, 0, 0, 0xFFFFFFFFu);
                anImage.Fill(t.mSecond);
                DrawTestImage(anImage, 0, 0, t.mSecondVertex);
            } else {
                // One-pixel vertical stripes. The 64x64 image is drawn at (-2,-2) so that part of
                // it lies off the target and must be clipped.
                for (int y = 0; y < 64; y++)
                    for (int x = 0; x < 64; x++)
                        anImage.mPixels[size_t(y * 64 + x)] = (x % 2) ? 0xFFFFFFFFu : 0xFF000000u;
                DrawTestImage(anImage, -2, -2, 0xFFFFFFFFu);
            }
        } catch (const TestException&) {
            // Ends the scene before rethrowing, so the device is never left inside a scene.
            d.EndScene();
            throw;
        }
        ThrowOnDXError(d.EndScene(), "EndScene");
        // The read-back happens only after EndScene, once the scene has been drawn.
        CopyPrimaryToImage();
    } catch (const TestException& e) {
        mFailureReason = e.mMessage;
        return false;
    }

    if (theTest == 4) {
        // One-pixel stripes: black in even, white in odd columns.
        for (int y = 0; y < 62; y++)
            for (int x = 0; x < 62; x++)
                if (Mismatch(mTestImage.mPixels[size_t(y * 100 + x)],
                             (x % 2) ? 0xFFFFFFu : 0x000000u)) {
                    // A clip error is only a warning, and the test still passes.
                    mWarning = "Clip problem detected.";
                    return true;
                }
        return true;
    }
    const BlendTest& t = kBlendTests[theTest];
    // Only the top-left 10x10 pixels are checked. Any mismatching pixel fails the test.
    if (mTestImage.CountMismatches(0, 0, 10, 10, t.mExpected) > 0) {
        mFailureReason = t.mFailure;
        return false;
    }
    if (!mTestImage.IsUniform(0, 0, 10, 10)) mWarning = t.mWarning;
    return true;
}

void D3DTester::DrawTestImage(const D3DTestImage& theImage, int x, int y, uint32_t theVertexColor) {
    // Cuts the image into pieces of at most 64x64, one per texture upload, each drawn at its own
    // offset.
    for (int by = 0; by < theImage.mHeight; by += 64)
        for (int bx = 0; bx < theImage.mWidth; bx += 64)
            DrawTestPiece(theImage, bx, by, std::min(64, theImage.mWidth - bx),
                          std::min(64, theImage.mHeight - by), x + bx, y + by, theVertexColor);
}

void D3DTester::UploadTestTexture(const D3DTestImage& theImage, int theBlockX, int theBlockY, int w,
                                  int h) {
    plat::TextureDesc aDesc;
    ThrowOnDXError(mTextureSurface->Lock(aDesc, plat::LOCK_WAIT | plat::LOCK_WRITEONLY), "Lock Texture");
    uint8_t* aPixels = static_cast<uint8_t*>(aDesc.mPixels);
    // For a piece smaller than the texture, the whole texture is zeroed first, so texels outside
    // the piece are 0.
    if (w < 64 || h < 64) std::memset(aPixels, 0, size_t(aDesc.mPitch) * size_t(aDesc.mHeight));
    for (int j = 0; j < h; j++) {
        const uint32_t* aRow = &theImage.mPixels[size_t(theBlockY + j) * size_t(theImage.mWidth) + size_t(theBlockX)];
        uint8_t* anOut = aPixels + size_t(j) * size_t(aDesc.mPitch);
        for (int i = 0; i < w; i++) {
            const uint32_t p = aRow[i];
            if (mUseA8R8G8B8) {
                std::memcpy(anOut + i * 4, &p, 4);
            } else {
                // Keeps the top 4 bits of each byte. Example: 0xFF336699 becomes 0xF369.
                const uint16_t q = uint16_t((p >> 16 & 0xF000) | (p >> 12 & 0x0F00) |
                                            (p >> 8 & 0x00F0) | (p >> 4 & 0x000F));
                std::memcpy(anOut + i * 2, &q, 2);
            }
        }
    }
    ThrowOnDXError(mTextureSurface->Unlock(), "Texture Unlock");
}

void D3DTester::DrawTestPiece(const D3DTestImage& theImage, int theBlockX, int theBlockY, int w,
                              int h, int x, int y, uint32_t theVertexColor) {
    UploadTestTexture(theImage, theBlockX, theBlockY, w, h);
    // Shifts the quad by half a pixel so that texel centres land on pixel centres under the
    // device's pixel-centre rule.
    const float x0 = float(x) - 0.5f, y0 = float(y) - 0.5f;
    // The piece fills the texture's top-left corner, so the coordinates run only over w/64 by h/64
    // of it.
    const float u1 = float(w) / 64, v1 = float(h) / 64;
    // Strip order: top-left, bottom-left, top-right, bottom-right, giving two triangles that cover
    // the rectangle.
    plat::TLVertex q[4] = {MakeVertex(x0, y0, theVertexColor, 0, 0),
                           MakeVertex(x0, y0 + float(h), theVertexColor, 0, v1),
                           MakeVertex(x0 + float(w), y0, theVertexColor, u1, 0),
                           MakeVertex(x0 + float(w), y0 + float(h), theVertexColor, u1, v1)};
    ThrowOnDXError(mD3DDevice->SetTexture(0, mTextureSurface), "SetTexture theTexture");
    ThrowOnDXError(mD3DDevice->DrawPrimitive(plat::PT_TRIANGLESTRIP, plat::FVF_TLVERTEX, q, 4, plat::DP_WAIT),
                   "DrawPrimitive");
    // Unbinds the texture so that later draws are untextured unless they set one again.
    ThrowOnDXError(mD3DDevice->SetTexture(0, nullptr), "SetTexture NULL");
}

void D3DTester::CopyPrimaryToImage() {
    plat::SurfaceDesc aDesc;
    ThrowOnDXError(mPrimarySurface->Lock(aDesc, plat::LOCK_WAIT | plat::LOCK_READONLY),
                   "CopyPrimary Lock");
    const int aBits = aDesc.mFormat.mBitsPerPixel;
    // The surface is unlocked before throwing, so it is not left locked. A 24-bit mode gets its
    // own message.
    if (aBits != 16 && aBits != 32) {
        mPrimarySurface->Unlock();
        throw TestException(aBits == 24 ? "Can't test 24-bit mode." : "Invalid Color Depth");
    }
    const int aBytes = aBits / 8;
    // Copies only the area shared by the surface and mTestImage.
    const int w = std::min(aDesc.mWidth, mTestImage.mWidth), h = std::min(aDesc.mHeight, mTestImage.mHeight);
    for (int y = 0; y < h; y++) {
        const uint8_t* aRow = static_cast<const uint8_t*>(aDesc.mPixels) + size_t(y) * size_t(aDesc.mPitch);
        for (int x = 0; x < w; x++) {
            uint32_t p = 0;
            std::memcpy(&p, aRow + x * aBytes, size_t(aBytes));
            // Each pixel becomes opaque 8-bit RGB whatever the surface format, so results can be
            // compared with the expected colours.
            mTestImage.mPixels[size_t(y) * size_t(mTestImage.mWidth) + size_t(x)] =
                0xFF000000u | Channel(p, aDesc.mFormat.mRedMask) << 16 |
                Channel(p, aDesc.mFormat.mGreenMask) << 8 | Channel(p, aDesc.mFormat.mBlueMask);
        }
    }
    mPrimarySurface->Unlock();
}

}  // namespace Kavo
