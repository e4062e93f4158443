#pragma once
// The application object: one per process, reached through gAppBase. This
// holds the application's image services: the additive clamp table, the set
// of live software images and the shared-image map.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "graphics/Color.h"
#include "graphics/SharedImage.h"

namespace Kavo {

class DDInterface;
class DDImage;
class Image;
class MemoryImage;

class KavoAppBase {
public:
    KavoAppBase();
    KavoAppBase(const KavoAppBase&) = delete;
    KavoAppBase& operator=(const KavoAppBase&) = delete;
    virtual ~KavoAppBase();

    // ---- image services ----
    virtual void ReInitImages();
    virtual void DeleteNativeImageData();
    virtual void DeleteExtraImageBuffers();
    // Loads an image file into a new display image; null when it cannot be read.
    virtual DDImage* GetImage(const std::string& thePath, bool commitBits = true);
    // GetImage with the load's options: lookForAlpha merges an alpha companion
    // beside the file; theAlphaColor colours an image that exists only as its
    // alpha companion.
    DDImage* GetImageWith(const std::string& thePath, bool commitBits, bool lookForAlpha,
                          uint32_t theAlphaColor);
    // Counted image by (path, variant), letter case ignored. A path beginning
    // with '!' gives a blank image and reads no file. The last two arguments
    // go to GetImage when the image is read now.
    virtual SharedImageHandle GetSharedImage(const std::string& theFileName,
                                             const std::string& theVariant = "",
                                             bool* isNew = nullptr, bool lookForAlpha = true,
                                             uint32_t theAlphaColor = 0xFFFFFF);
    // Deletes the shared images nobody holds any more (end of every update).
    void PurgeSharedImages();

    void AddMemoryImage(MemoryImage* theMemoryImage);
    void RemoveMemoryImage(MemoryImage* theMemoryImage);
    void ReleaseImageTexture(MemoryImage* theMemoryImage);
    bool Is3DAccelerated() const;
    // The display's lock when there is a display; empty otherwise.
    std::unique_lock<std::recursive_mutex> LockDisplay();

    DDImage* CopyImage(Image* theImage);
    DDImage* CopyImageRect(Image* theImage, const Rect& theRect);
    // Packed 0xFF000000 | r << 16 | g << 8 | b, and 0xFF000000 | l << 16 | s << 8 | h.
    uint32_t HSLToRGB(int h, int s, int l);
    uint32_t RGBToHSL(int r, int g, int b);

    // entry i = i below 256, 255 from 256 to 511
    uint8_t mAdd8BitMaxTable[512];

    DDInterface* mDDInterface = nullptr;  // the display, owned

    // Guarded by mImageLock.
    std::set<MemoryImage*> mMemoryImageSet;
    std::map<std::pair<std::string, std::string>, SharedImage> mSharedImageMap;
    std::atomic<bool> mCleanSharedImages = false;

    // Held by the image walks after the display lock; taken alone by the
    // registration of single images.
    std::recursive_mutex mImageLock;
    std::condition_variable_any mSharedImageLoaded;
};

extern KavoAppBase* gAppBase;

}  // namespace Kavo
