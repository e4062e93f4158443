// The display's pixel layout as seen by the native caches of memory images.
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

NativeFormat GetNativeFormat(const DDInterface* theDisplay) {
    NativeFormat aFormat;
    if (theDisplay == nullptr || theDisplay->mRGBBits == 0) return aFormat;
    aFormat.mBitsPerPixel = theDisplay->mRGBBits;
    aFormat.mRedMask = theDisplay->mRedMask;
    aFormat.mGreenMask = theDisplay->mGreenMask;
    aFormat.mBlueMask = theDisplay->mBlueMask;
    aFormat.mRedBits = theDisplay->mRedBits;
    aFormat.mGreenBits = theDisplay->mGreenBits;
    aFormat.mBlueBits = theDisplay->mBlueBits;
    aFormat.mRedShift = theDisplay->mRedShift;
    aFormat.mGreenShift = theDisplay->mGreenShift;
    aFormat.mBlueShift = theDisplay->mBlueShift;
    return aFormat;
}

}  // namespace Kavo
