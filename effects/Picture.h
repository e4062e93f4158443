#pragma once
// Single positioned images. A Picture has an optional source rectangle, tint
// and visibility; a FadingPicture moves its alpha toward a target by a fixed
// step per update after an optional delay. An image set directly belongs to
// somebody else; one loaded by name belongs to the picture.
#include <string>

#include "graphics/Color.h"

namespace Kavo {

class Graphics;
class MemoryImage;

class AlphaStaticImageListener {
public:
    virtual ~AlphaStaticImageListener() = default;
    // The delay of a FadingPicture ran out.
    virtual void OnDelayElapsed() = 0;
};

class FadingPicture {
public:
    FadingPicture() = default;
    FadingPicture(const FadingPicture&) = delete;
    FadingPicture& operator=(const FadingPicture&) = delete;
    ~FadingPicture();

    // One step; true once alpha equals target.
    bool Update();
    // alphaFactor 0..255 scales the picture's own alpha. The colour it sets
    // stays in g afterwards.
    void Draw(Graphics* g, float alphaFactor);
    float GetX() const;
    float GetY() const;
    // The picture's own copy of the file's image (none when it cannot be read).
    void LoadImage(const std::string& name);
    void ReleaseImage();
    // Not owned.
    void SetImage(MemoryImage* image) { mImage = image; }

    bool mCentred = false;
    float mX = 0, mY = 0;
    bool mFloatCoords = true;  // float coordinates in 3D mode
    AlphaStaticImageListener* mListener = nullptr;
    int mDelay = 0;
    std::string mImageName;  // not empty: the image is ours
    float mAlpha = 0;
    float mTarget = 255.0f;
    float mStep = 0.01f;
    MemoryImage* mImage = nullptr;
    Rect mSourceRect;  // width 0: the whole image
};

class Picture {
public:
    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() { ReleaseImage(); }

    // Nothing without an image or when hidden. An opaque tint draws the image
    // as it is, whatever alphaFactor says.
    void Draw(Graphics* g, float alphaFactor);
    void SetImage(MemoryImage* image) { mImage = image; }
    // A white tint of that alpha.
    void SetAlpha(float alpha);
    float GetX() const;
    float GetY() const;
    void LoadImage(const std::string& name);
    void ReleaseImage();

    float mX = 0, mY = 0;
    bool mCentred = false;
    bool mFloatCoords = true;
    std::string mImageName;
    MemoryImage* mImage = nullptr;
    Rect mSourceRect;
    // Applied only when its alpha is not 255; a fade through the alpha alone
    // leaves a black silhouette.
    Color mTint = Color::Black;
    bool mVisible = true;
};

}  // namespace Kavo
