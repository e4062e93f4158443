#pragma once
// Shared pieces of the surface drawers: pixel addressing in a locked surface,
// the 16-bit spread forms and the display's channel description.
#include <cstdint>
#include <cstring>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"

namespace Kavo::surface {

constexpr uint32_t kSpread565 = 0x07E0F81F;
constexpr uint32_t kSpread555 = 0x03E07C1F;

inline uint32_t Spread(uint32_t p, uint32_t k) { return (p | (p << 16)) & k; }
inline uint32_t Fold(uint32_t q) { return (q | (q >> 16)) & 0xFFFF; }

// One channel: its mask, shift and the display's saturation table.
struct Channel {
    uint32_t mMask;
    int mShift;
    int mBits;
    const int* mAdd;
};

// What the drawers read from the locked destination and the display.
struct Target {
    uint8_t* mPixels = nullptr;
    int mPitch = 0;
    int mBpp = 0;  // 16 or 32
    uint32_t mRedMask = 0, mGreenMask = 0, mBlueMask = 0;
    Channel mChannels[3];  // red, green, blue
    uint32_t mSpread = 0;  // spread mask of a 5-6-5 or 5-5-5 layout, 0 for others

    // False for a depth other than 16 or 32 bits.
    bool Init(const DDImage& theImage) {
        const plat::SurfaceDesc& d = theImage.mLockedSurfaceDesc;
        const DDInterface& dd = *theImage.mDDInterface;
        mPixels = static_cast<uint8_t*>(d.mPixels);
        mPitch = d.mPitch;
        mBpp = d.mFormat.mBitsPerPixel;
        mRedMask = d.mFormat.mRedMask;
        mGreenMask = d.mFormat.mGreenMask;
        mBlueMask = d.mFormat.mBlueMask;
        mChannels[0] = {mRedMask, dd.mRedShift, dd.mRedBits, dd.mRedAddTable};
        mChannels[1] = {mGreenMask, dd.mGreenShift, dd.mGreenBits, dd.mGreenAddTable};
        mChannels[2] = {mBlueMask, dd.mBlueShift, dd.mBlueBits, dd.mBlueAddTable};
        mSpread = mBpp != 16             ? 0
                  : mGreenMask == 0x07E0 ? kSpread565
                  : mGreenMask == 0x03E0 ? kSpread555
                                         : 0;
        return mPixels != nullptr && (mBpp == 16 || mBpp == 32) && mChannels[0].mAdd != nullptr &&
               mChannels[1].mAdd != nullptr && mChannels[2].mAdd != nullptr;
    }

    // Pixel (x, y): index y * pitch / B + x from the surface pointer.
    template <typename T>
    T* At(int x, int y) const {
        return reinterpret_cast<T*>(mPixels) + (ptrdiff_t(y) * mPitch / ptrdiff_t(sizeof(T)) + x);
    }
    uint32_t Get(int x, int y) const {
        return mBpp == 16 ? uint32_t(*At<uint16_t>(x, y)) : *At<uint32_t>(x, y);
    }
    void Put(int x, int y, uint32_t v) const {
        if (mBpp == 16) *At<uint16_t>(x, y) = uint16_t(v);
        else *At<uint32_t>(x, y) = v;
    }

    // Saturating additive of per-channel terms already in channel units.
    uint32_t AddTerms(uint32_t d, const uint32_t theTerms[3]) const {
        uint32_t out = 0;
        for (int k = 0; k < 3; k++) {
            const Channel& c = mChannels[k];
            out += uint32_t(c.mAdd[((d & c.mMask) >> c.mShift) + theTerms[k]]) << c.mShift;
        }
        return out;
    }
};

// Locks the destination for a surface drawer; unlocks on destruction.
class SurfaceLock {
public:
    explicit SurfaceLock(DDImage& theImage) : mImage(theImage) {
        mLocked = theImage.mDDInterface != nullptr && theImage.GetSurface() != nullptr &&
                  theImage.LockSurface();
        mValid = mLocked && mTarget.Init(theImage);
    }
    ~SurfaceLock() {
        if (mLocked) mImage.UnlockSurface();
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    bool Valid() const { return mValid; }
    const Target& Get() const { return mTarget; }

private:
    DDImage& mImage;
    Target mTarget;
    bool mLocked = false;
    bool mValid = false;
};

}  // namespace Kavo::surface
