/*
 * Moves an animation straight toward its target in UpdateF and tells the listener once when it
 * gets there.
 */
#include "effects/LineMoveObj.h"

namespace Kavo {

LineMoveObj::LineMoveObj(int x0, int y0, int x1, int y1, float speed,
                         LineMoveObjListener* listener)
    : mListener(listener), mSpeed(speed), mStartX(float(x0)), mStartY(float(y0)),
      mTargetX(float(x1)), mTargetY(float(y1)), mCurrentX(float(x0)), mCurrentY(float(y0)) {
    mX = mCurrentX;
    mY = mCurrentY;
}

void LineMoveObj::UpdateF(float frac) {
    if (mFinished) return;
    const Vector2 u = Vector2(mTargetX - mCurrentX, mTargetY - mCurrentY).Normalize();
    mCurrentX += u.x * (frac * mSpeed);
    mCurrentY += u.y * (frac * mSpeed);
    const float tx = mTargetX - mStartX, ty = mTargetY - mStartY;
    const float cx = mCurrentX - mStartX, cy = mCurrentY - mStartY;
    // Arrival compares the distance travelled from the start with the full distance, both squared.
    // Start (0,0), target (10,0) and a step of 4 reach 4, then 8, then 12, which snaps to 10 on
    // the third call.
    if (tx * tx + ty * ty <= cx * cx + cy * cy) {
        mCurrentX = mTargetX;
        mCurrentY = mTargetY;
        mArrived = true;
        mFinished = true;
        if (mListener != nullptr) mListener->OnLineMoveArrived(this);
    }
    SetPosition(mCurrentX, mCurrentY);
}

void LineMoveObj::Restart() {
    AnimRestart();
    mArrived = false;
}

}  // namespace Kavo
