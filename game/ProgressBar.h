#pragma once
// A bar image that shows a value between 0 and a maximum by drawing only part
// of the image: from the bottom up when vertical, from the left otherwise.
// A changed value is reached at the set speed; on arrival the bar holds for
// a while and then tells its listener.
#include "graphics/Color.h"

namespace Kavo {

class Graphics;
class Image;
class ProgressBar;

class StuffValueListener {
public:
    virtual ~StuffValueListener() = default;
    virtual void OnValueReached(ProgressBar* bar) = 0;
};

class ProgressBar {
public:
    // The image is not owned. A source width of 0 takes the whole image.
    void SetImage(Image* image, const Rect& source);
    // immediate: shown at once. Otherwise the bar moves towards v at the
    // speed's size, its sign pointing at v; v equal to the value stops it.
    void SetValue(float v, bool immediate);
    // One update tick.
    void Update();
    // The filled length, the part of the image drawn and where it is drawn.
    // A maximum of 0 or less, or a value that is not a number, fills nothing.
    void GetFillRect();
    void Draw(Graphics* g);

    bool mVertical = true;
    float mX = 0;
    float mY = 0;
    int mFill = 0;
    float mYOffset = 0;
    float mSpeed = 0;  // per tick
    float mMaximum = 0;
    float mValue = 0;
    float mTarget = 0;
    Image* mImage = nullptr;
    Rect mSource;
    int mHoldCounter = 0;
    int mHoldTicks = 50;
    Rect mFillRect;
    float mDrawX = 0;  // computed with the fill
    float mDrawY = 0;
    StuffValueListener* mListener = nullptr;
};

}  // namespace Kavo
