/*
 * Keeps the application's set of live software images and its cache of shared images, loads images
 * from files, copies images and converts colours between packed RGB and HSL. Both containers sit
 * under the recursive mImageLock, and walks over every image take the display lock first.
 * GetSharedImage makes one entry per upper-cased (file, variant) pair and loads it outside the
 * lock while other callers wait on mSharedImageLoaded. PurgeSharedImages later deletes entries
 * nobody holds once mCleanSharedImages is set.
 */
#include "app/KavoAppBase.h"

#include <algorithm>
#include <memory>

#include "app/Common.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "resources/ImageLib.h"

namespace Kavo {

void KavoAppBase::AddMemoryImage(MemoryImage* theMemoryImage) {
    std::lock_guard<std::recursive_mutex> aLock(mImageLock);
    mMemoryImageSet.insert(theMemoryImage);
}

void KavoAppBase::RemoveMemoryImage(MemoryImage* theMemoryImage) {
    {
        std::lock_guard<std::recursive_mutex> aLock(mImageLock);
        mMemoryImageSet.erase(theMemoryImage);
    }
    // The texture is released after the image lock is let go, so this call into the display never
    // holds the image lock.
    ReleaseImageTexture(theMemoryImage);
}

void KavoAppBase::ReleaseImageTexture(MemoryImage* theMemoryImage) {
    if (mDDInterface != nullptr) mDDInterface->RemoveImageTexture(theMemoryImage);
}

bool KavoAppBase::Is3DAccelerated() const { return mDDInterface != nullptr && mDDInterface->mIs3D; }

std::unique_lock<std::recursive_mutex> KavoAppBase::LockDisplay() {
    // Without a display the returned lock owns no mutex, and the callers' walks still run under
    // the image lock alone.
    if (mDDInterface == nullptr) return std::unique_lock<std::recursive_mutex>();
    return std::unique_lock<std::recursive_mutex>(mDDInterface->mCritSect);
}

// The walks over every image take the display lock before the image lock, the
// order in which the display itself registers new images.
void KavoAppBase::DeleteNativeImageData() {
    auto aDisplayLock = LockDisplay();
    std::lock_guard<std::recursive_mutex> aLock(mImageLock);
    for (MemoryImage* anImage : mMemoryImageSet) anImage->DeleteNativeData();
}

void KavoAppBase::DeleteExtraImageBuffers() {
    auto aDisplayLock = LockDisplay();
    std::lock_guard<std::recursive_mutex> aLock(mImageLock);
    for (MemoryImage* anImage : mMemoryImageSet) anImage->DeleteExtraBuffers();
}

void KavoAppBase::ReInitImages() {
    auto aDisplayLock = LockDisplay();
    std::lock_guard<std::recursive_mutex> aLock(mImageLock);
    for (MemoryImage* anImage : mMemoryImageSet) anImage->ReapplyOptions();
}

DDImage* KavoAppBase::GetImage(const std::string& thePath, bool commitBits) {
    return GetImageWith(thePath, commitBits, true, ImageLib::kDefaultAlphaImageColor);
}

DDImage* KavoAppBase::GetImageWith(const std::string& thePath, bool commitBits, bool lookForAlpha,
                                   uint32_t theAlphaColor) {
    std::unique_ptr<ImageLib::Image> aLoaded(
        ImageLib::LoadImageFile(thePath, lookForAlpha, theAlphaColor));
    if (aLoaded == nullptr) return nullptr;
    // The caller owns the new image; a load failure above returns null before any image is made.
    DDImage* anImage = new DDImage(mDDInterface);
    anImage->mFilePath = thePath;
    anImage->SetBits(aLoaded->mBits, aLoaded->mWidth, aLoaded->mHeight, commitBits);
    anImage->mFilePath = thePath;
    return anImage;
}

SharedImageHandle KavoAppBase::GetSharedImage(const std::string& theFileName,
                                              const std::string& theVariant, bool* isNew,
                                              bool lookForAlpha, uint32_t theAlphaColor) {
    // Upper-casing both parts makes "bg.png" and "BG.PNG" share one entry.
    std::pair<std::string, std::string> aKey(StringToUpper(theFileName), StringToUpper(theVariant));
    SharedImageHandle aHandle;
    bool aCreated = false;
    SharedImage* anEntry = nullptr;
    {
        std::unique_lock<std::recursive_mutex> aLock(mImageLock);
        auto anItr = mSharedImageMap.find(aKey);
        if (anItr == mSharedImageMap.end()) {
            anItr = mSharedImageMap.try_emplace(aKey).first;
            // The caller that creates the entry is the one that loads it; later callers find
            // mLoading set and wait.
            anItr->second.mLoading = true;
            aCreated = true;
        }
        anEntry = &anItr->second;
        aHandle = anEntry;
        // Another thread is reading this file: wait for its image.
        mSharedImageLoaded.wait(aLock, [&] { return aCreated || !anEntry->mLoading; });
    }
    if (isNew != nullptr) *isNew = aCreated;
    if (aCreated) {
        DDImage* anImage;
        if (!theFileName.empty() && theFileName[0] == '!')
            anImage = new DDImage(mDDInterface);
        else if (lookForAlpha && theAlphaColor == ImageLib::kDefaultAlphaImageColor)
            anImage = GetImage(theFileName, false);
        else
            anImage = GetImageWith(theFileName, false, lookForAlpha, theAlphaColor);
        {
            std::lock_guard<std::recursive_mutex> aLock(mImageLock);
            // A file that could not be read stores a null image, yet the entry is still marked
            // loaded so that waiters wake.
            anEntry->mImage = anImage;
            anEntry->mLoading = false;
        }
        // Notified after the lock is released, so woken waiters can take it at once.
        mSharedImageLoaded.notify_all();
    }
    return aHandle;
}

void KavoAppBase::PurgeSharedImages() {
    auto aDisplayLock = LockDisplay();
    std::lock_guard<std::recursive_mutex> aLock(mImageLock);
    if (!mCleanSharedImages) return;
    for (auto anItr = mSharedImageMap.begin(); anItr != mSharedImageMap.end();) {
        // An entry still loading is kept even with no holders, because its loader writes through a
        // pointer to it.
        if (anItr->second.mRefCount == 0 && !anItr->second.mLoading) {
            delete anItr->second.mImage;
            anItr = mSharedImageMap.erase(anItr);
        } else {
            ++anItr;
        }
    }
    mCleanSharedImages = false;
}

DDImage* KavoAppBase::CopyImageRect(Image* theImage, const Rect& theRect) {
    DDImage* anImage = new DDImage(mDDInterface);
    anImage->Create(theRect.mWidth, theRect.mHeight);
    Graphics g(anImage);
    // Drawing the source at the negated origin puts the rectangle's top-left at (0, 0). For the
    // rectangle (10, 20, 30, 40) a 30 by 40 image gets the source drawn at (-10, -20).
    g.DrawImage(theImage, -theRect.mX, -theRect.mY);
    anImage->CopyAttributes(theImage);
    return anImage;
}

DDImage* KavoAppBase::CopyImage(Image* theImage) {
    return CopyImageRect(theImage, Rect(0, 0, theImage->GetWidth(), theImage->GetHeight()));
}

uint32_t KavoAppBase::HSLToRGB(int h, int s, int l) {
    int aHigh = l < 128 ? l * (s + 255) / 255 : s + l - s * l / 255;
    int aLow = 2 * l - aHigh;
    // The hue picks one of six sectors of about 43 steps each. Example h=128, s=255, l=128: high
    // 255, low 1, sector 3, offset 0, so r=1, g=255, b=255 and the result is 0xFF01FFFF.
    int aSector = h * 6 / 256;
    int anOffset = (h - aSector * 256 / 6) * 6;
    double t = (aHigh - aLow) * anOffset * (1.0 / 255);
    int anUp = std::min(int(aLow + t), 255);
    int aDown = std::max(int(aHigh - t), 0);
    int r = 0, g = 0, b = 0;
    switch (aSector) {
        case 0: r = aHigh, g = anUp, b = aLow; break;
        case 1: r = aDown, g = aHigh, b = aLow; break;
        case 2: r = aLow, g = aHigh, b = anUp; break;
        case 3: r = aLow, g = aDown, b = aHigh; break;
        case 4: r = anUp, g = aLow, b = aHigh; break;
        default: r = aHigh, g = aLow, b = aDown; break;
    }
    return 0xFF000000u | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
}

uint32_t KavoAppBase::RGBToHSL(int r, int g, int b) {
    int aMax = std::max(r, std::max(g, b));
    int aMin = std::min(r, std::min(g, b));
    int l = (aMax + aMin) / 2;
    int s = 0, h = 0;
    if (aMax != aMin) {
        int d = aMax - aMin;
        // Saturation is scaled by 256 and can reach 256, hence the clamp below. Pure red gives
        // l=127, d=255 and s=256, clamped to 255.
        s = l <= 128 ? d * 256 / (aMax + aMin) : d * 256 / (512 - aMax - aMin);
        if (s > 255) s = 255;
        int aHue;
        if (r == aMax) aHue = g == aMin ? 1280 + (aMax - b) * 256 / d : 256 + (g - aMax) * 256 / d;
        else if (g == aMax) aHue = b == aMin ? 256 + (aMax - r) * 256 / d : 768 + (b - aMax) * 256 / d;
        else aHue = r == aMin ? 768 + (aMax - g) * 256 / d : 1280 + (r - aMax) * 256 / d;
        h = aHue / 6;
        // Pure red's hue comes out as (1280 + 256) / 6 = 256, which wraps to 0.
        if (h == 256) h = 0;
    }
    // Only h is masked; l and s stay within 0..255 as long as the inputs do.
    return 0xFF000000u | (uint32_t(l) << 16) | (uint32_t(s) << 8) | uint32_t(h & 0xFF);
}

}  // namespace Kavo
