#pragma once
// One object of a hidden-object room: a named picture at a fixed place, hit
// only where the picture is not transparent, with the flags the room drives
// (in the searched set, found, findable). Main thread only, except that the
// room catalogue reads rooms on the loading thread before anything else
// touches them.
#include <string>

#include "graphics/Color.h"

class IniSection;

namespace Kavo {

class Buffer;
class Graphics;
class MemoryImage;

// Item and end-point coordinates from data files are held inside this range,
// so that sums, hit tests and float conversions stay defined.
constexpr int kRoomCoordinateLimit = 100000;

// The number at the start of text read as atoi reads it (blanks, sign,
// digits), saturated and then held inside +-kRoomCoordinateLimit.
int ClampedRoomCoordinate(const std::string& text);
int ClampRoomCoordinate(long long value);

class Item_t {
public:
    Item_t() = default;
    Item_t(const Item_t&) = delete;
    Item_t& operator=(const Item_t&) = delete;

    virtual bool IsInSet() { return mInSet; }
    // True on a pixel of the image whose alpha is not 0; an item without an
    // image is never hit.
    virtual bool HitTest(int x, int y);
    virtual bool HitContainer(int x, int y);
    virtual void Draw(Graphics* g);
    virtual void SaveState(Buffer* buffer);
    // One item description of a sectioned text file (the name is not set).
    virtual void ReadSection(IniSection* section);
    virtual void LoadState(Buffer* buffer);
    virtual void Update() {}
    virtual void UpdateF(float frac) { (void)frac; }
    // The image (and the ready image) from folder + file name; fixes the
    // image rectangle.
    virtual void LoadImages(const std::string& folder);
    virtual void SetPosition(int x, int y);
    virtual MemoryImage* GetImage() { return mImage; }
    virtual void ReleaseImages();
    virtual ~Item_t();

    // A screen point on the picture that a click finds: the hit pixel nearest
    // the middle of the image rectangle, searched row by row from the middle
    // row outwards. False when the picture has none.
    bool FindHitPoint(int& x, int& y);

    MemoryImage* mImage = nullptr;       // owned
    MemoryImage* mReadyImage = nullptr;  // owned
    float mHomeX = 0, mHomeY = 0;
    float mContainerX = 0, mContainerY = 0, mContainerW = 0, mContainerH = 0;
    Rect mContainerRect;
    float mX = 0, mY = 0;
    std::string mName;
    std::string mImageFile;
    std::string mReadyImageFile;
    Rect mImageRect;
    bool mFound = false;
    bool mInSet = true;
    bool mFindable = false;
    int mIndex = 0;
    bool mPlaced = false;  // a found item drawn in its container; the room never sets it
    bool mDummy = false;
};

}  // namespace Kavo
