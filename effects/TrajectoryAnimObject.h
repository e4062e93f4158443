#pragma once
// An animation that moves along a path at an even speed: the distance grows by
// speed x step on every fractional update (step = frac x 0.01), so a path is
// crossed in 100 / (speed / totalLength) units of frame fraction. It does not
// turn with the path.
#include <vector>

#include "effects/AnimObject2.h"
#include "effects/Trajectory.h"

namespace Kavo {

class TrajectoryAnimObject : public AnimObject2 {
public:
    // path is the creator's. With relative the path is shifted so that its
    // first point lands on (x, y). With reverse it is walked from its last
    // point back to its first.
    TrajectoryAnimObject(int x, int y, float speed, Trajectory* path, bool relative, Rect rect,
                         bool reverse = false);

    bool Update() override;
    void UpdateF(float frac) override;
    // One step along the path, then the transform at the new place.
    void UpdateTransform() override;
    void Restart() override;
    virtual bool HasArrived() { return mArrived; }
    virtual bool IsMoving() { return !mArrived; }

    void SetTrajectory(int x, int y, Trajectory* path, bool relative);

    Trajectory* mPath = nullptr;  // not owned
    float mDistanceParam = 0;
    int mPointCount = 0;
    float mSpeed = 0;
    float mStep = 0.01f;
    std::vector<float> mXSpline, mYSpline;
    Rect mRect;
    bool mArrived = false;
    bool mReverse = false;

private:
    void MoveToFirstPoint();
};

}  // namespace Kavo
