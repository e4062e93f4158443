#pragma once
// An animation that moves in a straight line at a fixed speed (pixels per
// unit of frame fraction) and finishes where it arrives.
#include "effects/AnimObject2.h"

namespace Kavo {

class LineMoveObj;

class LineMoveObjListener {
public:
    virtual ~LineMoveObjListener() = default;
    virtual void OnLineMoveArrived(LineMoveObj* obj) = 0;
};

class LineMoveObj : public AnimObject2 {
public:
    LineMoveObj(int x0, int y0, int x1, int y1, float speed, LineMoveObjListener* listener);

    void UpdateF(float frac) override;
    // Frames start again; the place does not.
    void Restart() override;
    virtual bool HasArrived() { return mArrived; }
    virtual bool IsMoving() { return !mArrived; }

    LineMoveObjListener* mListener = nullptr;
    bool mArrived = false;
    float mSpeed = 0;
    float mStartX = 0, mStartY = 0;
    float mTargetX = 0, mTargetY = 0;
    float mCurrentX = 0, mCurrentY = 0;
};

}  // namespace Kavo
