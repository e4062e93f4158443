/*
 * Reads one item description from a sectioned text file, loads its pictures, hit-tests clicks
 * against the picture's alpha, draws it, and saves or loads its flags. ReadSection must run before
 * LoadImages, because the image rectangle is built from the position read there and the loaded
 * image's size. HitTest and FindHitPoint then work in screen coordinates through that rectangle.
 * SaveState and LoadState write and read the same four fields in the same order.
 */
#include "minigames/ISpy/Item.h"

#include <cctype>
#include <cstdint>

#include "app/Buffer.h"
#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "effects/Picture.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/IniFile.h"

namespace Kavo {

// Values past the limit collapse to the nearest bound; 250000 gives 100000 and -250000 gives
// -100000.
int ClampRoomCoordinate(long long value) {
    if (value > kRoomCoordinateLimit) return kRoomCoordinateLimit;
    if (value < -kRoomCoordinateLimit) return -kRoomCoordinateLimit;
    return int(value);
}

// Example: "  -250000x" skips the blanks and takes the minus, then reads 2, 25, 250, 2500, 25000,
// 250000 and clamps -250000 to -100000. Empty or non-numeric text gives 0.
int ClampedRoomCoordinate(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps a long run of digits from overflowing the long long.
        if (value > kRoomCoordinateLimit) break;  // already past the limit
    }
    return ClampRoomCoordinate(negative ? -value : value);
}

namespace {

MemoryImage* LoadRoomImage(const std::string& path) {
    return gAppBase != nullptr ? gAppBase->GetImage(path, true) : nullptr;
}

// True when v lies in [start, start + length), computed without overflow.
bool InSpan(int v, int start, int length) {
    // The subtraction is widened first, since v - start in int could overflow for far-apart
    // values.
    const long long d = static_cast<long long>(v) - start;
    return d >= 0 && d < length;
}

}  // namespace

bool Item_t::HitTest(int x, int y) {
    if (mImage == nullptr) return false;
    // Rejects points outside the image rectangle before any pixel is read.
    if (!InSpan(x, mImageRect.mX, mImageRect.mWidth) || !InSpan(y, mImageRect.mY, mImageRect.mHeight))
        return false;
    const int w = mImage->GetWidth();
    const int col = x - mImageRect.mX, row = y - mImageRect.mY;
    // Keeps the pixel index inside the bitmap if the image is smaller than the rectangle.
    if (col >= w || row >= mImage->GetHeight()) return false;
    const uint32_t* bits = mImage->GetBits();
    if (bits == nullptr) return false;
    // The top byte of the 32-bit pixel is the alpha, so only non-transparent pixels count as hits.
    return (bits[size_t(row) * size_t(w) + size_t(col)] >> 24) != 0;
}

bool Item_t::HitContainer(int x, int y) {
    // A half-open box, like the image test: the right and bottom edges are outside.
    return float(x) >= mContainerX && float(x) < mContainerX + mContainerW && float(y) >= mContainerY &&
           float(y) < mContainerY + mContainerH;
}

void Item_t::Draw(Graphics* g) {
    g->PushState();
    Picture picture;
    // A found and placed item shows its ready image, centred on the container point. Any other
    // item shows its main image at its current position.
    if (mFound && mPlaced) {
        picture.SetImage(mReadyImage);
        picture.mX = mContainerX;
        picture.mY = mContainerY;
        picture.mCentred = true;
    } else {
        picture.SetImage(mImage);
        picture.mX = mX;
        picture.mY = mY;
    }
    picture.Draw(g, 255.0f);
    g->PopState();
}

bool Item_t::FindHitPoint(int& x, int& y) {
    const int w = mImageRect.mWidth, h = mImageRect.mHeight;
    // Offsets 0, -1, +1, -2, +2, ... around the middle.
    auto around = [](int middle, int i) { return middle + ((i % 2 == 0) ? i / 2 : -(i / 2 + 1)); };
    for (int i = 0; i < h; i++) {
        const int row = around(h / 2, i);
        if (row < 0 || row >= h) continue;
        for (int j = 0; j < w; j++) {
            const int col = around(w / 2, j);
            if (col < 0 || col >= w) continue;
            // Offsets are inside the picture, so the image rectangle's corner is added to make
            // screen points for HitTest.
            if (HitTest(mImageRect.mX + col, mImageRect.mY + row)) {
                x = mImageRect.mX + col;
                y = mImageRect.mY + row;
                return true;
            }
        }
    }
    return false;
}

// The order must match LoadState exactly, or the flags are read into the wrong fields.
void Item_t::SaveState(Buffer* buffer) {
    buffer->WriteBoolean(mFound);
    buffer->WriteBoolean(mInSet);
    buffer->WriteBoolean(mFindable);
    buffer->WriteLong(mIndex);
}

// A newly read item starts outside the searched set; the room adds it later by name.
void Item_t::ReadSection(IniSection* section) {
    mInSet = false;
    std::string value;
    section->GetString("Image", "", value);
    mImageFile = GetFileName(value, true);
    value.clear();
    section->GetString("ImageReady", "", value);
    mReadyImageFile = GetFileName(value, true);
    auto coordinate = [section](const char* key) {
        std::string text;
        section->GetString(key, "0", text);
        return float(ClampedRoomCoordinate(text));
    };
    // The read position is also kept as the home position.
    mHomeX = mX = coordinate("X");
    mHomeY = mY = coordinate("Y");
    mContainerX = coordinate("ContainerX");
    mContainerY = coordinate("ContainerY");
    mContainerW = coordinate("ContainerW");
    mContainerH = coordinate("ContainerH");
    // Only a value of exactly 1 marks the item as a dummy.
    mDummy = section->GetInt("Dummy", 0) == 1;
}

void Item_t::LoadState(Buffer* buffer) {
    mFound = buffer->ReadBoolean();
    mInSet = buffer->ReadBoolean();
    mFindable = buffer->ReadBoolean();
    mIndex = buffer->ReadLong();
}

void Item_t::LoadImages(const std::string& folder) {
    mImage = LoadRoomImage(folder + mImageFile);
    // Without an image the rectangle has zero size, so HitTest and FindHitPoint never find a
    // point.
    mImageRect = Rect(int(mX), int(mY), mImage != nullptr ? mImage->GetWidth() : 0,
                      mImage != nullptr ? mImage->GetHeight() : 0);
    if (!mReadyImageFile.empty()) mReadyImage = LoadRoomImage(folder + mReadyImageFile);
    // When both sizes are zero the container rectangle is left empty.
    if (mContainerW == 0 && mContainerH == 0)
        mContainerRect = Rect();
    else
        mContainerRect = Rect(int(mContainerX), int(mContainerY), int(mContainerW), int(mContainerH));
}

void Item_t::SetPosition(int x, int y) {
    mX = float(x);
    mY = float(y);
}

void Item_t::ReleaseImages() {
    // Both images are owned, so they are deleted here and the pointers cleared against a second
    // delete.
    delete mImage;
    delete mReadyImage;
    mImage = nullptr;
    mReadyImage = nullptr;
}

Item_t::~Item_t() { ReleaseImages(); }

}  // namespace Kavo
