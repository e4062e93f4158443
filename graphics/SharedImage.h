#pragma once
// Images loaded from files are shared: the application keeps one SharedImage
// per (path, variant) and every user holds a SharedImageHandle counting as one
// reference. A handle may instead hold a private, unshared image.
#include <atomic>

namespace Kavo {

class DDImage;
class MemoryImage;

class SharedImage {
public:
    SharedImage() = default;
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    DDImage* mImage = nullptr;       // owned by the application's map
    std::atomic<int> mRefCount = 0;  // handles holding this entry
    bool mLoading = false;           // the first requester is still reading the file
};

class SharedImageHandle {
public:
    SharedImageHandle() = default;
    SharedImageHandle(SharedImage* theSharedImage);
    // Shares the entry and also takes the other's unshared image (not its ownership).
    SharedImageHandle(const SharedImageHandle& theHandle);
    ~SharedImageHandle();

    void Release();
    // Shares the other's entry only; its unshared image is not taken over.
    SharedImageHandle& operator=(const SharedImageHandle& theHandle);
    SharedImageHandle& operator=(SharedImage* theSharedImage);
    SharedImageHandle& operator=(MemoryImage* theUnsharedImage);

    // The unshared image when there is one, else the shared entry's image.
    MemoryImage* GetImage() const;
    DDImage* GetDDImage() const;

    SharedImage* mSharedImage = nullptr;
    MemoryImage* mUnsharedImage = nullptr;
    bool mOwnsUnshared = false;  // releasing deletes the unshared image
};

}  // namespace Kavo
