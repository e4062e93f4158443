#pragma once
// The remover bonus: a flyer per target tile on an arc from the bonus tile,
// leaving a trail of lightning sparks; the listener hears each target reached
// and the end. The flyers themselves are never drawn, only their sparks.
#include <memory>
#include <vector>

#include "effects/DrawObject.h"
#include "graphics/Color.h"

namespace Kavo {

class EffectRemover;
class Particle;
class TrajectoryAnimObject;
struct Trajectory;

class EffectRemoverListener {
public:
    virtual ~EffectRemoverListener() = default;
    virtual void OnRemoverFinished() = 0;
    virtual void OnRemoverTargetReached(EffectRemover* remover, int targetIndex) = 0;
};

class EffectRemover : public DrawObject {
public:
    EffectRemover(int x, int y, const std::vector<Point>& targets, EffectRemoverListener* listener);
    EffectRemover(const EffectRemover&) = delete;
    EffectRemover& operator=(const EffectRemover&) = delete;
    ~EffectRemover() override;

    bool Update() override;
    void UpdateF(float frac) override;
    // Every spark in 3D mode; every second one (0, 2, 4, ...) in 2D mode.
    void Draw(Graphics* g) override;

    // The tint of flyer i's coloured sparks; the five colours repeat.
    static Color FlyerColor(int i);

    EffectRemoverListener* mListener;
    bool mAllArrived = false;
    int mTicks = 0;
    std::vector<Particle*> mSparks;  // owned
    std::vector<TrajectoryAnimObject*> mFlyers;  // owned
    std::vector<std::unique_ptr<Trajectory>> mPaths;  // the flyers' paths, by flyer
    std::vector<bool> mReached;

private:
    void Spark(float px, float py, int flyer);
};

}  // namespace Kavo
