#pragma once
// The full-screen black layer whose alpha ramps up to a maximum and, after
// FadeOut, back down to 0. The board darkens the screen with it around the
// minigames; the screen switch covers the window with it.
namespace Kavo {

class Graphics;

class BackShadow {
public:
    BackShadow() = default;
    virtual ~BackShadow() = default;
    // Nothing while the alpha is 0; else the whole screen in black at the
    // alpha (truncated).
    virtual void Draw(Graphics* g);
    // One tick of the ramp: a rise stops at the maximum, a fall at 0, each
    // setting done.
    virtual void Update();
    // From now on the alpha falls by 1 a tick.
    void FadeOut() {
        mStep = -1.0f;
        mDone = false;
    }

    float mAlpha = 0;
    bool mDone = false;
    float mMaximum = 80.0f;
    float mStep = 2.0f;
};

}  // namespace Kavo
