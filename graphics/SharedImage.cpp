/*
 * Counts references on shared image entries: each handle holding an entry adds one, and dropping
 * the last one only flags the application to clean its shared images, so the entry is not freed
 * here. A handle may instead hold an unshared image, deleted on release only when mOwnsUnshared is
 * set.
 */
#include "graphics/SharedImage.h"

#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"

namespace Kavo {

SharedImageHandle::SharedImageHandle(SharedImage* theSharedImage) : mSharedImage(theSharedImage) {
    if (mSharedImage != nullptr) mSharedImage->mRefCount++;
}

// The copy gets the unshared pointer with mOwnsUnshared left false, so only the source handle can
// delete it.
SharedImageHandle::SharedImageHandle(const SharedImageHandle& theHandle)
    : mSharedImage(theHandle.mSharedImage), mUnsharedImage(theHandle.mUnsharedImage) {
    if (mSharedImage != nullptr) mSharedImage->mRefCount++;
}

SharedImageHandle::~SharedImageHandle() { Release(); }

void SharedImageHandle::Release() {
    if (mOwnsUnshared && mUnsharedImage != nullptr) delete mUnsharedImage;
    mUnsharedImage = nullptr;
    if (mSharedImage != nullptr) {
        if (--mSharedImage->mRefCount == 0 && gAppBase != nullptr)
            gAppBase->mCleanSharedImages = true;
        mSharedImage = nullptr;
    }
}

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& theHandle) {
    if (this == &theHandle) return *this;
    SharedImage* anEntry = theHandle.mSharedImage;
    // Count the new entry first so that assigning a handle on the same entry
    // never lets the count touch 0.
    if (anEntry != nullptr) anEntry->mRefCount++;
    // Release also drops any unshared image, so afterwards this handle holds only the entry.
    Release();
    mSharedImage = anEntry;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(SharedImage* theSharedImage) {
    // Counting before Release keeps an entry already held here above 0.
    if (theSharedImage != nullptr) theSharedImage->mRefCount++;
    Release();
    mSharedImage = theSharedImage;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(MemoryImage* theUnsharedImage) {
    Release();
    // Whether this image gets deleted follows mOwnsUnshared, which this operator leaves as it was.
    mUnsharedImage = theUnsharedImage;
    return *this;
}

MemoryImage* SharedImageHandle::GetImage() const {
    if (mUnsharedImage != nullptr) return mUnsharedImage;
    if (mSharedImage != nullptr) return mSharedImage->mImage;
    return nullptr;
}

DDImage* SharedImageHandle::GetDDImage() const {
    // An unshared image is never returned here, so a handle holding only one yields null.
    return mSharedImage != nullptr ? mSharedImage->mImage : nullptr;
}

}  // namespace Kavo
