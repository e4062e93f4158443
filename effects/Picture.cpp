/*
 * Draws single images with a fade or a tint, both through DrawPlaced. That function centres the
 * image, skips places IsDrawablePosition rejects and picks the float call only in 3D mode.
 * Ownership follows mImageName: LoadImage sets the name and takes the app's image, and
 * ReleaseImage deletes only when a name is set. An image given through SetImage is never deleted.
 */
#include "effects/Picture.h"

#include "app/KavoAppBase.h"
#include "effects/SpriteDescription.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

namespace {

constexpr float kByteScale = 0.003921569f;  // 1 / 255

MemoryImage* LoadOwnImage(const std::string& name) {
    // Gives null when there is no app base, which leaves the picture without an image.
    return gAppBase != nullptr ? gAppBase->GetImage(name, true) : nullptr;
}

// Shared drawing of both kinds of picture: centring and the 2D or 3D call.
void DrawPlaced(Graphics* g, MemoryImage* image, float x, float y, bool centred,
                bool floatCoords, const Rect& src) {
    const bool aHasSource = src.mWidth != 0;
    if (centred) {
        // Integer halves: a 101-pixel source moves the image back 50 pixels.
        x -= float(aHasSource ? src.mWidth / 2 : image->GetWidth() / 2);
        y -= float(aHasSource ? src.mHeight / 2 : image->GetHeight() / 2);
    }
    if (!IsDrawablePosition(x, y)) return;
    const bool aFloat = floatCoords && EffectsIn3DMode();
    if (aHasSource) {
        if (aFloat)
            g->DrawImageF(image, x, y, src);
        else
            g->DrawImage(image, TruncToInt(x), TruncToInt(y), src);
    } else {
        if (aFloat)
            g->DrawImageF(image, x, y);
        else
            g->DrawImage(image, TruncToInt(x), TruncToInt(y));
    }
}

// Only the source rectangle's size is used, so a picture drawing the whole image (width 0) reports
// its top-left even when centred.
float CentreOf(float pos, bool centred, int size) { return centred && size != 0 ? pos + float(size) * 0.5f : pos; }

}  // namespace

FadingPicture::~FadingPicture() { ReleaseImage(); }

bool FadingPicture::Update() {
    // Once at the target the picture stays there, and the delay is no longer counted.
    if (mAlpha == mTarget) return true;
    if (mDelay < 1) {
        mAlpha += mStep;
        if ((mStep > 0 && mAlpha >= mTarget) || (mStep < 0 && mAlpha <= mTarget)) mAlpha = mTarget;
        // Overshoot snaps to the target. Example: alpha 250, step 10, target 255 gives 255 and
        // true. A step of 0 never arrives.
        return mAlpha == mTarget;
    }
    mDelay--;
    // The listener hears once, on the update that brings the delay to 0; the fade starts on the
    // next update.
    if (mDelay == 0 && mListener != nullptr) mListener->OnDelayElapsed();
    return false;
}

void FadingPicture::Draw(Graphics* g, float alphaFactor) {
    // The negated test also skips an alpha that is NaN.
    if (mImage == nullptr || !(mAlpha > 0)) return;
    const bool aColorize = g->GetColorizeImages();
    if (mAlpha < 255 || alphaFactor < 255) {
        g->SetColorizeImages(true);
        // Example: alphaFactor 255 and alpha 128 give 255·128/255 = 128.
        g->SetColor(Color(255, 255, 255, TruncToInt(alphaFactor * mAlpha * kByteScale)));
    }
    DrawPlaced(g, mImage, mX, mY, mCentred, mFloatCoords, mSourceRect);
    g->SetColorizeImages(aColorize);
}

float FadingPicture::GetX() const { return CentreOf(mX, mCentred, mSourceRect.mWidth); }
float FadingPicture::GetY() const { return CentreOf(mY, mCentred, mSourceRect.mHeight); }

void FadingPicture::LoadImage(const std::string& name) {
    ReleaseImage();
    mImageName = name;
    mImage = LoadOwnImage(name);
}

void FadingPicture::ReleaseImage() {
    // Only a loaded image is deleted; one given through SetImage has an empty name and stays.
    if (!mImageName.empty()) delete mImage;
    mImageName.clear();
    mImage = nullptr;
}

void Picture::Draw(Graphics* g, float alphaFactor) {
    if (mImage == nullptr || !mVisible) return;
    const bool aColorize = g->GetColorizeImages();
    // Any tint alpha other than 255 colourises, even a non-white tint.
    if (mTint.mAlpha != 255) {
        g->SetColorizeImages(true);
        Color aColor = mTint;
        // The tint's colour is kept; only its alpha is scaled by alphaFactor/255.
        aColor.mAlpha = TruncToInt(float(mTint.mAlpha) * alphaFactor * kByteScale);
        g->SetColor(aColor);
    }
    DrawPlaced(g, mImage, mX, mY, mCentred, mFloatCoords, mSourceRect);
    g->SetColorizeImages(aColorize);
}

// An alpha of 255 or more makes the tint opaque, so Draw no longer colourises.
void Picture::SetAlpha(float alpha) { mTint = Color(255, 255, 255, TruncToInt(alpha)); }

float Picture::GetX() const { return CentreOf(mX, mCentred, mSourceRect.mWidth); }
float Picture::GetY() const { return CentreOf(mY, mCentred, mSourceRect.mHeight); }

void Picture::LoadImage(const std::string& name) {
    ReleaseImage();
    mImageName = name;
    mImage = LoadOwnImage(name);
}

void Picture::ReleaseImage() {
    if (!mImageName.empty()) {
        mImageName.clear();
        delete mImage;
    }
    mImage = nullptr;
}

}  // namespace Kavo
