#pragma once
// The 3D capability test: decides whether the graphics device can be trusted
// with 3D mode. It checks the adapter's identity against the card lists
// "vhwb.dat" (refused) and "vhw.dat" (accepted), the driver's age, the video
// memory and the texture formats, then renders five small blending tests into
// a 100 x 100 surface and reads the pixels back. The verdict (a failure
// reason, a warning) is cached in the registry under "Test3D", keyed by the
// adapter's GUID and the memory limits, so the rendering runs once per card.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/DisplayDevice.h"
#include "platform/TriangleDevice.h"

namespace Kavo {

// A plain 32-bit ARGB pixel buffer.
class D3DTestImage {
public:
    D3DTestImage() = default;
    virtual ~D3DTestImage() = default;
    // Replaces the buffer (nothing for a size <= 0).
    void Allocate(int theWidth, int theHeight);
    void Fill(uint32_t theColor);
    // Pixels of the region whose red, green and blue are farther than a
    // squared distance of 768 from the expected colour.
    int CountMismatches(int x, int y, int w, int h, uint32_t theExpected) const;
    // Every pixel of the region equals the image's first pixel.
    bool IsUniform(int x, int y, int w, int h) const;

    std::vector<uint32_t> mPixels;
    int mWidth = 0, mHeight = 0;
};

class D3DTester {
public:
    class TestException : public std::exception {
    public:
        explicit TestException(std::string theMessage) : mMessage(std::move(theMessage)) {}
        const char* what() const noexcept override { return mMessage.c_str(); }
        std::string mMessage;
    };

    D3DTester() = default;
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;
    virtual ~D3DTester();

    // Fills the failure reason, the warning and fresh.
    void Test3DAcceleration(plat::WindowHandle theWindow,
                            const std::shared_ptr<plat::DisplayDevice>& theDD);
    bool RunHardwareTest(plat::WindowHandle theWindow,
                         const std::shared_ptr<plat::DisplayDevice>& theDD);
    bool RunBlendTests();
    bool ReadCachedResults();
    void WriteResults();
    bool IsCardSupported(const std::string& theDescription);
    void ReleaseObjects();

    void DrawTestImage(const D3DTestImage& theImage, int x, int y, uint32_t theVertexColor);
    void CopyPrimaryToImage();

    std::shared_ptr<plat::DisplayDevice> mDD;
    std::shared_ptr<plat::Surface> mPrimarySurface;  // the 100 x 100 render target
    std::shared_ptr<plat::Texture3D> mTextureSurface, mTextureSurface2;
    std::shared_ptr<plat::Direct3D> mD3D;
    std::shared_ptr<plat::TriangleDevice> mD3DDevice;
    bool mKeyOpen = false;   // the cache key (a registry path) is open
    std::string mKeyPath;
    uint8_t mDisplayGUID[16] = {};
    std::string mDriver;
    std::string mDescription;
    D3DTestImage mTestImage;
    std::string mFailureReason;
    std::string mWarning;
    uint32_t mMinVidMemory = 0;
    uint32_t mRecommendedVidMemory = 0;
    bool mShouldWriteResults = false;
    bool mFresh = false;
    int mDriverYear = 0;

private:
    void DrawTestPiece(const D3DTestImage& theImage, int theBlockX, int theBlockY, int w, int h,
                       int x, int y, uint32_t theVertexColor);
    void UploadTestTexture(const D3DTestImage& theImage, int theBlockX, int theBlockY, int w, int h);
    bool RunBlendTest(int theTest);
    bool mUseA8R8G8B8 = true;
};

// Throws a D3DTester::TestException "DXError - <context>: <error name>" for a
// failure code.
void ThrowOnDXError(plat::DDResult theResult, const char* theContext);

}  // namespace Kavo
