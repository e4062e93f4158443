// MemoryImage: buffers, flags and the derived caches.
#include "graphics/MemoryImage.h"

#include <algorithm>
#include <cstring>

#include "app/KavoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/ImageTexture.h"

namespace Kavo {

namespace {

// Zero for a non-positive side, so a bad size allocates no pixels; the product is taken in size_t
// so large sides do not overflow int.
size_t PixelCount(int theWidth, int theHeight) {
    if (theWidth <= 0 || theHeight <= 0) return 0;
    return size_t(theWidth) * size_t(theHeight);
}

// A null source gives null, so buffers the other image lacks stay absent in the copy. The caller
// gives the count, including any guard word.
template <typename T>
T* CopyArray(const T* theSrc, size_t theCount) {
    if (theSrc == nullptr) return nullptr;
    T* aCopy = new T[theCount];
    std::memcpy(aCopy, theSrc, theCount * sizeof(T));
    return aCopy;
}

// One byte per pixel: how many pixels from it to the end of its run (at most
// 255); a run is a maximal sequence of one class within a row.
template <typename ClassOf>
uint8_t* BuildRunLengths(int theWidth, int theHeight, ClassOf theClassOf) {
    // Rows are walked right to left so each pixel's run end is already known. Example: a row of
    // classes 0,0,1 gives 2,1,1. Longer runs are capped at 255, so a reader must step again after
    // a 255.
    size_t aCount = PixelCount(theWidth, theHeight);
    // At least one byte, so an empty image still gets a non-null table.
    uint8_t* aRuns = new uint8_t[aCount > 0 ? aCount : 1];
    for (int y = 0; y < theHeight; y++) {
        size_t aRow = size_t(y) * size_t(theWidth);
        int aRunEnd = theWidth;  // exclusive end of the current run
        for (int x = theWidth - 1; x >= 0; x--) {
            if (x < theWidth - 1 && theClassOf(aRow + size_t(x)) != theClassOf(aRow + size_t(x) + 1))
                aRunEnd = x + 1;
            aRuns[aRow + size_t(x)] = uint8_t(std::min(aRunEnd - x, 255));
        }
    }
    return aRuns;
}

}  // namespace

// Each channel is multiplied by alpha+1 and shifted down by 8, which premultiplies it, then cut to
// the display's bit count and shifted into place. Example: 0x80FF0000 in 8888 gives red 255*129>>8
// = 128, so 0x80800000. Alpha 255 keeps channels exact; alpha 0 zeroes them.
uint32_t NativeFromPixel(uint32_t thePixel, const NativeFormat& theFormat) {
    uint32_t h = (thePixel >> 24) + 1;
    auto aChannel = [h](uint32_t c, int theBits, int theShift, uint32_t theMask) {
        return ((((c * h) >> 8) >> (8 - theBits)) << theShift) & theMask;
    };
    return aChannel((thePixel >> 16) & 0xFF, theFormat.mRedBits, theFormat.mRedShift,
                    theFormat.mRedMask) |
           aChannel((thePixel >> 8) & 0xFF, theFormat.mGreenBits, theFormat.mGreenShift,
                    theFormat.mGreenMask) |
           aChannel(thePixel & 0xFF, theFormat.mBlueBits, theFormat.mBlueShift,
                    theFormat.mBlueMask) |
           (thePixel & 0xFF000000);
}

// Each masked channel is scaled by 256/(A+1), re-masked, then brought to 8 bits by
// (x*256)>>(bits+shift). The round trip can lose a step: 0x80800000 in 8888 gives red 254, not
// 255.
uint32_t PixelFromNative(uint32_t theNative, const NativeFormat& theFormat) {
    uint32_t A = theNative >> 24;
    auto aChannel = [&](uint32_t theMask, int theBits, int theShift) -> uint32_t {
        uint32_t x = (uint32_t(uint64_t(theNative & theMask) * 256 / (A + 1))) & theMask;
        int aDown = theBits + theShift;
        return uint32_t((uint64_t(x) * 256) >> aDown) & 0xFF;
    };
    return (A << 24) | (aChannel(theFormat.mRedMask, theFormat.mRedBits, theFormat.mRedShift) << 16) |
           (aChannel(theFormat.mGreenMask, theFormat.mGreenBits, theFormat.mGreenShift) << 8) |
           aChannel(theFormat.mBlueMask, theFormat.mBlueBits, theFormat.mBlueShift);
}

// Binds to the global application object and registers like the other constructor.
MemoryImage::MemoryImage() : MemoryImage(gAppBase) {}

MemoryImage::MemoryImage(KavoAppBase* theApp) : mApp(theApp) {
    if (mApp != nullptr) mApp->AddMemoryImage(this);
}

// Flags and counts are copied as they are; the pixel buffers are deep-copied in the body.
MemoryImage::MemoryImage(const MemoryImage& theImage)
    : Image(theImage),
      mBitsChangedCount(theImage.mBitsChangedCount),
      mTextureHints(theImage.mTextureHints),
      mColorTableCount(theImage.mColorTableCount),
      mForcedMode(theImage.mForcedMode),
      mHasTrans(theImage.mHasTrans),
      mHasAlpha(theImage.mHasAlpha),
      mIsVolatile(theImage.mIsVolatile),
      mPurgeBits(theImage.mPurgeBits),
      mWantPal(theImage.mWantPal),
      mBitsChanged(theImage.mBitsChanged),
      mApp(theImage.mApp) {
    // GetBits below changes the source image, so the const is cast away.
    MemoryImage& anOther = const_cast<MemoryImage&>(theImage);
    size_t aCount = PixelCount(mWidth, mHeight);
    if (anOther.mBits != nullptr) {
        // Copies the guard word with the pixels.
        mBits = CopyArray(anOther.mBits, aCount + 1);
    } else if (anOther.mColorTable == nullptr) {
        // Bring the other's pixels back from whatever form it holds, copy them,
        // and leave the other as it was.
        uint32_t* aBits = anOther.GetBits();
        // The bits GetBits built in the other image are freed again, so it keeps its old form.
        // When the other holds only a palette, this copy gets no bits either.
        mBits = CopyArray(aBits, aCount + 1);
        delete[] anOther.mBits;
        anOther.mBits = nullptr;
    }
    // A palette is always 256 entries, whatever mColorTableCount says.
    mColorTable = CopyArray(anOther.mColorTable, 256);
    mColorIndices = CopyArray(anOther.mColorIndices, aCount);
    if (anOther.mNativeAlphaData != nullptr)
        mNativeAlphaData =
            CopyArray(anOther.mNativeAlphaData, anOther.mColorTable != nullptr ? 256 : aCount);
    mRLAlphaData = CopyArray(anOther.mRLAlphaData, aCount);
    mRLAdditiveData = CopyArray(anOther.mRLAdditiveData, aCount);
    // Registered only after every buffer is in place.
    if (mApp != nullptr) mApp->AddMemoryImage(this);
}

MemoryImage::~MemoryImage() {
    if (mApp != nullptr) mApp->RemoveMemoryImage(this);
    // An image without an application still leaves the renderer's texture set.
    if (mTexture != nullptr && mTexture->mInterface != nullptr)
        mTexture->mInterface->RemoveImageTexture(this);
    delete[] mBits;
    delete[] mNativeAlphaData;
    delete[] mRLAlphaData;
    delete[] mRLAdditiveData;
    delete[] mColorIndices;
    delete[] mColorTable;
}

// Pixels are left uninitialised and an existing mBits is not freed; callers clear or fill them and
// release the old buffer first.
void MemoryImage::AllocBits() {
    size_t aCount = PixelCount(mWidth, mHeight);
    mBits = new uint32_t[aCount + 1];
    mBits[aCount] = kBitsGuardWord;
}

void MemoryImage::FreePalette() {
    delete[] mColorTable;
    mColorTable = nullptr;
    delete[] mColorIndices;
    mColorIndices = nullptr;
    // With the count reset, PaletteEntryCount falls back to 256.
    mColorTableCount = 0;
}

void MemoryImage::FreeCaches() {
    // Derived caches only; each getter rebuilds its own on the next call.
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAlphaData;
    mRLAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
}

// Bits win over the palette. The index is not checked and must be below width*height.
uint32_t MemoryImage::PixelAt(int theIndex) const {
    if (mBits != nullptr) return mBits[theIndex];
    if (mColorIndices != nullptr) return mColorTable[mColorIndices[theIndex]];
    return 0;
}

// Sources are tried in order: palette, native cache, texture, and zeros when none is left.
uint32_t* MemoryImage::GetBits() {
    if (mBits != nullptr) return mBits;
    size_t aCount = PixelCount(mWidth, mHeight);
    // Allocated before ReadBack, which needs the bits to exist.
    AllocBits();
    if (mColorTable != nullptr) {
        for (size_t i = 0; i < aCount; i++) mBits[i] = mColorTable[mColorIndices[i]];
        // The native cache of a palette image has 256 entries indexed by palette, so it would be
        // wrong for the bits form and is dropped with the palette.
        FreePalette();
        delete[] mNativeAlphaData;
        mNativeAlphaData = nullptr;
    } else if (mNativeAlphaData != nullptr) {
        NativeFormat aFormat = GetNativeFormat(mApp != nullptr ? mApp->mDDInterface : nullptr);
        for (size_t i = 0; i < aCount; i++) mBits[i] = PixelFromNative(mNativeAlphaData[i], aFormat);
    } else if (mTexture != nullptr && mTexture->ReadBack(this)) {
        // The texture was the only form left.
    } else {
        std::memset(mBits, 0, aCount * sizeof(uint32_t));
    }
    return mBits;
}

void MemoryImage::SetBits(const uint32_t* theBits, int theWidth, int theHeight, bool commitBits) {
    // Passing the image's own buffer changes nothing and skips the copy onto itself.
    if (theBits == mBits && theBits != nullptr) return;
    FreePalette();
    // The buffer is reused when the size matches; a null source clears the pixels.
    if (mBits == nullptr || theWidth != mWidth || theHeight != mHeight) {
        delete[] mBits;
        mWidth = theWidth;
        mHeight = theHeight;
        AllocBits();
    }
    size_t aCount = PixelCount(mWidth, mHeight);
    if (theBits != nullptr) std::memcpy(mBits, theBits, aCount * sizeof(uint32_t));
    else std::memset(mBits, 0, aCount * sizeof(uint32_t));
    mBits[aCount] = kBitsGuardWord;
    BitsChanged();
    // Without commitBits the alpha flags stay stale until the next CommitBits.
    if (commitBits) CommitBits();
}

// No pixels are allocated; a later GetBits builds them. Both flags are set until a commit scans
// real pixels.
void MemoryImage::Create(int theWidth, int theHeight) {
    delete[] mBits;
    mBits = nullptr;
    // A palette form of the old size would no longer match the new size.
    FreePalette();
    mWantPal = false;
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    mWidth = theWidth;
    mHeight = theHeight;
    mHasTrans = true;
    mHasAlpha = true;
    BitsChanged();
}

void MemoryImage::Clear() {
    // GetBits first, so a palette or cached form turns into bits before they are cleared.
    uint32_t* aBits = GetBits();
    std::memset(aBits, 0, PixelCount(mWidth, mHeight) * sizeof(uint32_t));
    BitsChanged();
}

void MemoryImage::BitsChanged() {
    mBitsChangedCount++;
    mBitsChanged = true;
    // Every change drops the native and run-length caches, so no reader sees pixels from before
    // the change.
    FreeCaches();
}

void MemoryImage::CommitBits() {
    // While forced, the flags from ForceTransAlpha are kept. Alpha 0 marks transparency, 1 to 254
    // marks partial alpha, and 255 marks neither.
    if (!mBitsChanged || mForcedMode) return;
    mHasAlpha = false;
    if (mBits != nullptr) {
        mHasTrans = false;
        size_t aCount = PixelCount(mWidth, mHeight);
        for (size_t i = 0; i < aCount; i++) {
            uint32_t a = mBits[i] >> 24;
            if (a == 0) mHasTrans = true;
            else if (a != 255) mHasAlpha = true;
        }
    } else if (mColorTable != nullptr) {
        mHasTrans = false;
        // Only filled palette entries are scanned, so unused zero entries do not count as
        // transparent.
        for (int i = 0; i < PaletteEntryCount(); i++) {
            uint32_t a = mColorTable[i] >> 24;
            if (a == 0) mHasTrans = true;
            else if (a != 255) mHasAlpha = true;
        }
    } else {
        // With no pixel form the image is taken as transparent.
        mHasTrans = true;
    }
    mBitsChanged = false;
}

void MemoryImage::ForceTransAlpha(bool hasTrans, bool hasAlpha) {
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
    // Stays in force for CommitBits until mForcedMode is cleared.
    mForcedMode = true;
}

void MemoryImage::SetVolatile(bool isVolatile) { mIsVolatile = isVolatile; }

uint32_t* MemoryImage::GetNativeAlphaData(DDInterface* theDisplay) {
    if (mNativeAlphaData != nullptr) return mNativeAlphaData;
    // Flags are committed before the cache is built from the pixels.
    CommitBits();
    NativeFormat aFormat = GetNativeFormat(theDisplay);
    if (mColorTable != nullptr) {
        mNativeAlphaData = new uint32_t[256];
        for (int i = 0; i < 256; i++)
            mNativeAlphaData[i] = i < PaletteEntryCount() ? NativeFromPixel(mColorTable[i], aFormat) : 0;
    } else {
        uint32_t* aBits = GetBits();
        size_t aCount = PixelCount(mWidth, mHeight);
        mNativeAlphaData = new uint32_t[aCount > 0 ? aCount : 1];
        for (size_t i = 0; i < aCount; i++) mNativeAlphaData[i] = NativeFromPixel(aBits[i], aFormat);
    }
    return mNativeAlphaData;
}

uint8_t* MemoryImage::GetRLAlphaData() {
    if (mRLAlphaData != nullptr) return mRLAlphaData;
    CommitBits();
    // PixelAt sees only bits or a palette, so an image held only as a native cache or texture is
    // brought back first.
    if (!HasPixelForm()) GetBits();
    mRLAlphaData = BuildRunLengths(mWidth, mHeight, [this](size_t i) {
        uint32_t a = PixelAt(int(i)) >> 24;
        // Class 0 is transparent, 1 opaque, 2 partial.
        return a == 0 ? 0 : a == 255 ? 1 : 2;
    });
    return mRLAlphaData;
}

uint8_t* MemoryImage::GetRLAdditiveData(DDInterface* theDisplay) {
    if (mRLAdditiveData != nullptr) return mRLAdditiveData;
    uint32_t* aNative = GetNativeAlphaData(theDisplay);
    const bool aPalette = mColorTable != nullptr;
    mRLAdditiveData = BuildRunLengths(mWidth, mHeight, [&](size_t i) {
        uint32_t v = aPalette ? aNative[mColorIndices[i]] : aNative[i];
        // Class is whether the premultiplied colour is zero, ignoring alpha, so alpha-0 pixels
        // always count as empty.
        return (v & 0xFFFFFF) == 0 ? 0 : 1;
    });
    return mRLAdditiveData;
}

void MemoryImage::DeleteNativeData() {
    // Pixels are restored first because the native cache may be their only form. The run-length
    // alpha table does not depend on it and stays.
    if (!HasPixelForm()) GetBits();
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
}

void MemoryImage::DeleteSWBuffers() {
    if (!HasPixelForm()) GetBits();
    FreeCaches();
}

void MemoryImage::Delete3DBuffers() {
    if (mApp != nullptr) mApp->ReleaseImageTexture(this);
}

void MemoryImage::DeleteExtraBuffers() {
    DeleteSWBuffers();
    Delete3DBuffers();
}

void MemoryImage::PurgeBits() {
    mPurgeBits = true;
    if (mApp != nullptr && mApp->Is3DAccelerated()) {
        // Bits are dropped only when a texture can give them back.
        if (mTexture == nullptr) return;
        delete[] mBits;
        mBits = nullptr;
        FreePalette();
        return;
    }
    if (!HasPixelForm()) return;
    // The native cache is built before the bits go, so the pixels survive in it.
    GetNativeAlphaData(mApp != nullptr ? mApp->mDDInterface : nullptr);
    delete[] mBits;
    mBits = nullptr;
    if (mTexture != nullptr) FreePalette();
}

void MemoryImage::ReapplyOptions() {
    // Palette first, so PurgeBits acts on the palette form.
    if (mWantPal) Palletize();
    if (mPurgeBits) PurgeBits();
}

bool MemoryImage::Palletize() {
    // Flags are committed before the bits are freed.
    CommitBits();
    if (mColorTable != nullptr) return true;
    GetBits();
    if (mBits == nullptr) return false;

    size_t aCount = PixelCount(mWidth, mHeight);
    mColorIndices = new uint8_t[aCount > 0 ? aCount : 1];
    mColorTable = new uint32_t[256];
    std::memset(mColorTable, 0, 256 * sizeof(uint32_t));

    // Distinct colours kept sorted, each with its palette index.
    uint32_t aSorted[256];
    uint8_t aSortedIndex[256];
    int aNumColors = 0;
    for (size_t i = 0; i < aCount; i++) {
        uint32_t aPixel = mBits[i];
        // Binary search over the sorted distinct colours. Example: colours 5 then 2 give sorted
        // 2,5 with indices 1,0 and a palette of 5,2.
        uint32_t* aPos = std::lower_bound(aSorted, aSorted + aNumColors, aPixel);
        int aSlot = int(aPos - aSorted);
        if (aSlot < aNumColors && *aPos == aPixel) {
            mColorIndices[i] = aSortedIndex[aSlot];
            continue;
        }
        // A 257th distinct colour stops the attempt: the palette is freed, the bits stay, and
        // mWantPal is cleared so ReapplyOptions does not try again.
        if (aNumColors == 256) {
            FreePalette();
            mWantPal = false;
            return false;
        }
        // Opens slot aSlot in both sorted arrays; 4 is the size of a colour word.
        std::memmove(aSorted + aSlot + 1, aSorted + aSlot, size_t(aNumColors - aSlot) * 4);
        std::memmove(aSortedIndex + aSlot + 1, aSortedIndex + aSlot, size_t(aNumColors - aSlot));
        aSorted[aSlot] = aPixel;
        aSortedIndex[aSlot] = uint8_t(aNumColors);
        mColorTable[aNumColors] = aPixel;
        mColorIndices[i] = uint8_t(aNumColors);
        aNumColors++;
    }
    mColorTableCount = aNumColors;
    // On success the palette is the only form; the old native cache matched the bits and is
    // dropped.
    delete[] mBits;
    mBits = nullptr;
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    mWantPal = true;
    return true;
}

int MemoryImage::GetRasterPixelFormat() const {
    // Opaque 0x888 only when flags are forced with neither transparency nor alpha.
    return (mForcedMode && !mHasAlpha && !mHasTrans) ? 0x888 : 0x8888;
}

}  // namespace Kavo
