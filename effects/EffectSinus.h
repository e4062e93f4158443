#pragma once
// The swap bonus: a flyer (the creator gives it a tile's sprite) on an arc
// from one tile to the other, throwing bursts of sparkles on its way; the
// listener hears the arrival at once, the effect ends when the last sparkle
// has faded.
#include <memory>
#include <vector>

#include "effects/DrawObject.h"

namespace Kavo {

class Particle;
class TrajectoryAnimObject;
struct Trajectory;

class SwapListener {
public:
    virtual ~SwapListener() = default;
    virtual void OnSwapEffectDone() = 0;
};

class EffectSinus : public DrawObject {
public:
    // unused is taken and ignored.
    EffectSinus(int x0, int y0, int x1, int y1, int unused, SwapListener* listener);
    EffectSinus(const EffectSinus&) = delete;
    EffectSinus& operator=(const EffectSinus&) = delete;
    ~EffectSinus() override;

    bool Update() override;
    void UpdateF(float frac) override;
    void Draw(Graphics* g) override;

    // The sparkle offset inside the 40 x 50 box of a tile: Rand() mod
    // (range - size), 0 when the image leaves no room.
    static int SparkOffset(int range, int size);

    std::unique_ptr<Trajectory> mPath;
    TrajectoryAnimObject* mFlyer = nullptr;  // owned
    SwapListener* mListener;
    int mTicks = 0;
    std::vector<Particle*> mSparks;  // owned
    bool mReported = false;

private:
    void Burst(float px, float py);
};

}  // namespace Kavo
